// The minimum circumscribed circle against CGAL's Min_circle_2 with exact
// rational arithmetic: the same circle (squared radius and centre, rounded
// once from the exact values) on random clouds, lobed profiles and
// near-cocircular points far from the origin.
#include <gtest/gtest.h>

#include <CGAL/Exact_rational.h>
#include <CGAL/Cartesian.h>
#include <CGAL/Min_circle_2.h>
#include <CGAL/Min_circle_2_traits_2.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "form_reference.h"

namespace {

using Kernel = CGAL::Cartesian<CGAL::Exact_rational>;
using Traits = CGAL::Min_circle_2_traits_2<Kernel>;
using MinCircle = CGAL::Min_circle_2<Traits>;

constexpr double kEps = std::numeric_limits<double>::epsilon();

struct Exact {
    double x, y, radius;
};

Exact exactCircle(const std::vector<kmath_vect>& points) {
    // Exact_rational holds every finite double exactly, so building the points adds no rounding
    // and CGAL sees the very coordinates the fit gets.
    std::vector<Kernel::Point_2> exact;
    for (const kmath_vect& p : points) {
        exact.emplace_back(p.x, p.y);
    }
    // The final true makes CGAL shuffle the points before inserting them one by one, which keeps
    // the expected time linear whatever order a profile comes in.
    const MinCircle circle(exact.begin(), exact.end(), true);
    const auto& c = circle.circle();
    // The root is taken after the conversion to double because the square root of a rational is in
    // general not rational.
    return Exact{CGAL::to_double(c.center().x()), CGAL::to_double(c.center().y()),
                 std::sqrt(CGAL::to_double(c.squared_radius()))};
}

struct Case {
    const char* name;
    std::vector<kmath_vect> points;
    // size and offset only set the tolerance; neither is passed to the fit.
    double size;
    double offset;
};

std::vector<Case> cases() {
    std::mt19937 random(99);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<Case> out;
    std::vector<kmath_vect> cloud;
    for (int i = 0; i < 500; ++i) {
        // Braced initialisers are evaluated left to right, so x is drawn before y and the fixed
        // seed repeats the same cloud on a given standard library.
        cloud.push_back({3.0 * unit(random), 2.0 * unit(random)});
    }
    out.push_back({"cloud", cloud, 3.0, 0.0});
    out.push_back({"lobed", korform_test::lobedProfile(720, 5.0, 0.02, 0.001, 3), 5.0, 0.0});
    auto far = korform_test::Placement{1.0, 0.2, {1e6, 2e6}}.apply(korform_test::lobedProfile(360, 1.0, 1e-4, 1e-5, 4));
    out.push_back({"lobed_far", far, 1.0, 2e6});
    std::vector<kmath_vect> cocircular;
    for (int i = 0; i < 64; ++i) {
        const double a = 2.0 * 3.141592653589793 * i / 64.0;
        // Rounding moves these points slightly off the circle of radius 7, so which of them carry
        // the minimum circle is decided in the last digits.
        cocircular.push_back({1e3 + 7.0 * std::cos(a), -1e3 + 7.0 * std::sin(a)});
    }
    out.push_back({"cocircular", cocircular, 7.0, 1e3});
    // The points (0,0), (4,0) and (2,3) form an acute triangle and fix the circle: centre (2,
    // 5/6), radius 13/6. The point (1,1) lies inside.
    out.push_back({"four", {{0, 0}, {4, 0}, {1, 1}, {2, 3}}, 4.0, 0.0});
    return out;
}

TEST(FormCgal, CircumscribedCircleMatchesMinCircle2) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const Exact exact = exactCircle(c.points);
        kform_roundnessResult r;
        ASSERT_EQ(korform_test::roundness(c.points, kform_mcci, &r), 0);
        // The data's rounding plus 1e-12 of the radius.
        const double tol = 1e-12 * c.size + 64.0 * kEps * (c.offset + c.size);
        // For lobed_far the offset term dominates: 64 * 2.2e-16 * 2e6 gives about 2.8e-8, against
        // 1e-12 from the radius term.
        EXPECT_NEAR(r.radius, exact.radius, tol);
        EXPECT_NEAR(r.center.x, exact.x, 1e3 * tol);
        EXPECT_NEAR(r.center.y, exact.y, 1e3 * tol);
        EXPECT_TRUE(korform_test::verified(c.points, r));
    }
}

}  // namespace
