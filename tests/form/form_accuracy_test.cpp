// Accuracy on profiles whose references are known by construction: radii of
// 1 to 500 mm, form deviations of 0.1 to 100 um, offsets up to 1 m (units:
// mm). Every radius and RONt must agree within 1e-12 of the radius plus the
// rounding the placed coordinates themselves carry.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "form_reference.h"

namespace {

using korform_test::Placement;

constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr double kPi = std::numbers::pi;

struct Case {
    const char* name;
    double radius;
    double form;  // the deviation amplitude a
    double offset;
    double angle;
};

constexpr Case kCases[] = {
    {"r1_a0.1um", 1.0, 1e-4, 0.0, 0.0},
    {"r1_a100um_offset1m", 1.0, 0.1, 1000.0, 0.4},
    {"r25_a1um_offset100", 25.0, 1e-3, 100.0, 1.1},
    {"r500_a10um_offset1m", 500.0, 1e-2, 1000.0, 2.9},
    {"r500_a0.1um", 500.0, 1e-4, -300.0, -0.7},
    {"r3_a50um_offset1m", 3.0, 0.05, -1000.0, 5.0},
};

double tolerance(const Case& c) {
    return 1e-12 * c.radius + 16.0 * kEps * (std::fabs(c.offset) * 1.5 + c.radius);
}

// 360 points at whole degrees, radius R + dev(k), placed.
template <class Deviation>
std::vector<kmath_vect> profile(const Case& c, Deviation dev) {
    const Placement place{1.0, c.angle, {c.offset, 0.5 * c.offset}};
    std::vector<kmath_vect> points;
    for (int k = 0; k < 360; ++k) {
        const double theta = 2.0 * kPi * k / 360.0;
        const double r = c.radius + dev(k, theta);
        points.push_back(place.apply(kmath_vect{r * std::cos(theta), r * std::sin(theta)}));
    }
    return points;
}

kmath_vect placedCentre(const Case& c) {
    return Placement{1.0, c.angle, {c.offset, 0.5 * c.offset}}.apply(kmath_vect{0.0, 0.0});
}

TEST(FormAccuracy, LeastSquaresCircleOfAThreeLobedProfile) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Three-fold symmetric with no first harmonic: the centre and the mean
        // radius are exact; the lobes reach +-a at 0 and 60 degrees.
        const auto points = profile(c, [&](int, double t) { return c.form * std::cos(3.0 * t); });
        kform_roundnessResult r;
        ASSERT_EQ(korform_test::roundness(points, kform_lsci, &r), 0);
        const double tol = tolerance(c);
        EXPECT_NEAR(r.radius, c.radius, tol);
        EXPECT_NEAR(r.center.x, placedCentre(c).x, tol);
        EXPECT_NEAR(r.center.y, placedCentre(c).y, tol);
        EXPECT_NEAR(r.ront, 2.0 * c.form, tol);
        EXPECT_NEAR(r.ronp, c.form, tol);
        EXPECT_NEAR(r.ronv, c.form, tol);
        EXPECT_NEAR(r.ronq, c.form / std::sqrt(2.0), tol + 1e-12 * c.form);
    }
}

TEST(FormAccuracy, MinimumZoneOfFourAlternatingExtremes) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // +a at 0 and 180 degrees, -a at 90 and 270, everything else within 0.9 a.
        const auto points = profile(c, [&](int k, double t) {
            if (k % 90 == 0) {
                return (k / 90) % 2 == 0 ? c.form : -c.form;
            }
            return 0.9 * c.form * std::sin(7.0 * t + 0.3);
        });
        kform_roundnessResult r;
        ASSERT_EQ(korform_test::roundness(points, kform_mzci, &r), 0);
        const double tol = tolerance(c);
        EXPECT_NEAR(r.outerRadius, c.radius + c.form, tol);
        EXPECT_NEAR(r.innerRadius, c.radius - c.form, tol);
        EXPECT_NEAR(r.radius, c.radius, tol);
        EXPECT_NEAR(r.ront, 2.0 * c.form, tol);
        EXPECT_NEAR(r.center.x, placedCentre(c).x, 1e3 * tol);
        ASSERT_EQ(r.contactCount, 4);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(r.contacts[k] % 90, 0);
        }
    }
}

TEST(FormAccuracy, CircumscribedAndInscribedCirclesOfThreeExtremes) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const double tol = tolerance(c);
        // +a at 0, 120 and 240 degrees, everything else below 0.8 a.
        const auto outside = profile(c, [&](int k, double t) {
            return k % 120 == 0 ? c.form : 0.8 * c.form * std::cos(5.0 * t + 1.0);
        });
        kform_roundnessResult mc;
        ASSERT_EQ(korform_test::roundness(outside, kform_mcci, &mc), 0);
        EXPECT_NEAR(mc.radius, c.radius + c.form, tol);
        EXPECT_NEAR(mc.center.x, placedCentre(c).x, 1e3 * tol);
        EXPECT_NEAR(mc.center.y, placedCentre(c).y, 1e3 * tol);
        EXPECT_EQ(mc.contactCount, 3);
        // -a at the same angles, everything else above -0.8 a.
        const auto inside = profile(c, [&](int k, double t) {
            return k % 120 == 0 ? -c.form : 0.8 * c.form * std::cos(5.0 * t + 1.0);
        });
        kform_roundnessResult mi;
        ASSERT_EQ(korform_test::roundness(inside, kform_mici, &mi), 0);
        EXPECT_NEAR(mi.radius, c.radius - c.form, tol);
        EXPECT_NEAR(mi.center.x, placedCentre(c).x, 1e3 * tol);
        EXPECT_EQ(mi.contactCount, 3);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(mc.contacts[k] % 120, 0);
            EXPECT_EQ(mi.contacts[k] % 120, 0);
        }
    }
}

TEST(FormAccuracy, StraightnessOfAProfileWithKnownZone) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Along a line of length 2 R: +a at both ends, -a in the middle, the
        // rest within 0.9 a; a symmetric profile, so the least-squares line
        // is parallel to the zone.
        const Placement place{1.0, c.angle, {c.offset, -0.25 * c.offset}};
        std::vector<kmath_vect> points;
        for (int k = 0; k <= 200; ++k) {
            const double x = c.radius * (k - 100) / 100.0;
            const double e = (k == 0 || k == 200) ? c.form : k == 100 ? -c.form : 0.9 * c.form * std::cos(0.3 * (k - 100));
            points.push_back(place.apply(kmath_vect{x, e}));
        }
        const double tol = tolerance(c);
        kform_straightnessResult mz;
        ASSERT_EQ(korform_test::straightness(points, kform_mzli, &mz), 0);
        EXPECT_NEAR(mz.strt, 2.0 * c.form, tol);
        EXPECT_NEAR(mz.strp, c.form, tol);
        EXPECT_NEAR(mz.strv, c.form, tol);
        ASSERT_EQ(mz.contactCount, 3);
        kform_straightnessResult ls;
        ASSERT_EQ(korform_test::straightness(points, kform_lsli, &ls), 0);
        // Both lines point the way the profile runs, the angle it was placed at.
        EXPECT_NEAR(std::remainder(ls.angle - c.angle, 2.0 * kPi), 0.0, tol / c.radius);
        EXPECT_NEAR(std::remainder(mz.angle - c.angle, 2.0 * kPi), 0.0, tol / c.radius);
        EXPECT_NEAR(ls.strt, 2.0 * c.form, 4.0 * tol);
    }
}

}  // namespace
