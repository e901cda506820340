// kmath_refineCircleFixedRadiusCenterPosition: the centre minimising
// sum (|p - c|^2 - R^2)^2, against an independent Gauss-Newton solve of those
// residuals; exact circles; invariance under translation and scale; and the
// failure rows, each leaving the output centre untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <vector>

#include "circle_geometric_reference.h"
#include "korfit/korfit.h"
#include "leak_check.h"
#include "sanitized_build.h"

namespace korfit_test {
namespace {

// Far from the centres the fits below should give, so a call that returns 0 without writing its
// output fails the tolerance checks. The failure rows compare with it exactly.
constexpr kmath_vect kUntouched{-123.0, 456.0};

// Takes the start by value and passes its address, so a null start cannot be expressed through it.
// An empty vector arrives as count 0, possibly with a null data pointer, and must still give the
// status for too few points.
kStatus refine(const std::vector<kmath_vect>& points, kmath_vect start, double radius, kmath_vect* center) {
    return kmath_refineCircleFixedRadiusCenterPosition(points.data(), static_cast<int32_t>(points.size()), &start,
                                                       radius, center);
}

// startOffset is an absolute distance, not a fraction of the radius: 0.3 on radius 3 is 0.1 R,
// while 0.5 on radius 10 is 0.05 R. The span is in radians, so the three points cover about 115
// degrees.
TEST(FixedRadiusCentreRefinement, ExactCircleGivesItsCentre) {
    struct Case {
        const char* name;
        Circle circle;
        int n;
        double span;
        kmath_vect startOffset;
    };
    const Case cases[] = {
        {"whole circle, start 0.1 R off", {2.0, -1.0, 3.0}, 12, 2.0 * std::numbers::pi, {0.3, -0.2}},
        {"half circle", {-5.0, 4.0, 0.5}, 9, std::numbers::pi, {0.05, 0.02}},
        {"three points", {1.0, 1.0, 2.0}, 3, 2.0, {0.1, 0.1}},
        {"60 degree arc", {0.0, 0.0, 10.0}, 20, std::numbers::pi / 3.0, {0.5, -0.5}},
    };
    SeededRng rng(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<kmath_vect> points = noisyArc(rng, c.circle, c.n, c.span, 0.0);
        kmath_vect centre = kUntouched;
        ASSERT_EQ(refine(points, {c.circle.x + c.startOffset.x, c.circle.y + c.startOffset.y}, c.circle.r, &centre),
                  0);
        // The objective is zero at the true centre; Newton steps end within
        // a few units of rounding of the coordinates' size.
        const double tolerance = 1e-12 * (c.circle.r + std::fabs(c.circle.x) + std::fabs(c.circle.y));
        EXPECT_NEAR(centre.x, c.circle.x, tolerance);
        EXPECT_NEAR(centre.y, c.circle.y, tolerance);
    }
}

// The radius given to the solver need not be the one the points were made with. For points at
// distance 5 and radius 6, each residual is about 25 - 36 = -11 at the true centre, so the minimum
// is not zero and a solver that relies on vanishing residuals would show an error.
TEST(FixedRadiusCentreRefinement, NoisyPointsGiveTheLeastSquaresCentre) {
    struct Case {
        const char* name;
        Circle circle;
        double radius;  // the radius handed to the refinement
        double span;
        double sigma;
    };
    const Case cases[] = {
        {"whole circle, right radius", {3.0, 2.0, 5.0}, 5.0, 2.0 * std::numbers::pi, 0.05},
        {"whole circle, radius 20% too large", {3.0, 2.0, 5.0}, 6.0, 2.0 * std::numbers::pi, 0.05},
        {"120 degree arc", {-1.0, 7.0, 2.0}, 2.0, 2.0 * std::numbers::pi / 3.0, 0.02},
        {"45 degree arc, radius too small", {0.0, 0.0, 4.0}, 3.5, std::numbers::pi / 4.0, 0.01},
    };
    // One generator runs through the cases, so adding or reordering a case changes the noisy
    // points of those after it.
    SeededRng rng(12);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<kmath_vect> points = noisyArc(rng, c.circle, 25, c.span, c.sigma);
        // The start is off by a fixed share of the radius: for the circle at (3, 2) with radius 5
        // it is (3.5, 1.75). The reference solve begins at the same place, so both head for the
        // same local minimum.
        const kmath_vect start{c.circle.x + 0.1 * c.circle.r, c.circle.y - 0.05 * c.circle.r};
        const kmath_vect expected = referenceFixedRadiusAlgebraicCentre(points, c.radius, start);
        kmath_vect centre = kUntouched;
        ASSERT_EQ(refine(points, start, c.radius, &centre), 0);
        // Both solve the same well-conditioned minimum to near rounding; the
        // solver stops on a relative step of 1e-8, after which its Newton
        // step leaves an error of about the square of that.
        EXPECT_NEAR(centre.x, expected.x, 1e-9 * c.circle.r);
        EXPECT_NEAR(centre.y, expected.y, 1e-9 * c.circle.r);
    }
}

// sum (|p - c|^2 - R^2)^2.
double algebraicCost(const std::vector<kmath_vect>& points, double radius, const kmath_vect& c) {
    double sum = 0.0;
    for (const kmath_vect& p : points) {
        const double e = (p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) - radius * radius;
        sum += e * e;
    }
    return sum;
}

// Hard cases: few noisy points, short arcs, a held radius off the points'
// own, starts up to two radii away. The objective is a quartic with saddles
// and a maximum besides its minima; the refinement never ends above the
// start's cost and ends at the minimum that descent on the residuals
// (Gauss-Newton with step halving, from the same start) reaches, in all but
// a few of the runs where the two descents part at a ridge.
TEST(FixedRadiusCentreRefinement, HardStartsEndAtTheMinimumDescentReaches) {
    // The sanitizer build runs the first 100 cases of the same sequence.
    constexpr int kCases = kSanitizedBuild ? 100 : 1000;
    SeededRng rng(2105);
    int runs = 0;
    int above = 0;
    int aboveStart = 0;
    for (int k = 0; k < kCases; ++k) {
        const double r = std::exp(rng.uniform(std::log(0.1), std::log(100.0)));
        const Circle truth{rng.uniform(-10.0, 10.0) * r, rng.uniform(-10.0, 10.0) * r, r};
        const int n = 3 + static_cast<int>(rng.uniform(0.0, 12.0));
        const std::vector<kmath_vect> points =
            noisyArc(rng, truth, n, rng.uniform(30.0, 360.0) * std::numbers::pi / 180.0, rng.uniform(0.0, 0.3) * r,
                     rng.uniform(0.0, 6.0));
        const double radius = r * rng.uniform(0.5, 1.5);
        const kmath_vect start{truth.x + rng.uniform(-2.0, 2.0) * r, truth.y + rng.uniform(-2.0, 2.0) * r};
        kmath_vect centre = kUntouched;
        ASSERT_EQ(refine(points, start, radius, &centre), 0) << "case " << k;
        const kmath_vect reference = referenceFixedRadiusAlgebraicCentre(points, radius, start);
        const double cost = algebraicCost(points, radius, centre);
        const double startCost = algebraicCost(points, radius, start);
        const double referenceCost = algebraicCost(points, radius, reference);
        ++runs;
        aboveStart += cost > startCost * (1.0 + 1e-12) ? 1 : 0;
        above += cost > referenceCost * (1.0 + 1e-9) + 1e-14 * std::pow(radius, 4) ? 1 : 0;
    }
    std::printf("%d runs: cost above the start's in %d, above the descent minimum in %d\n", runs, aboveStart, above);
    EXPECT_EQ(aboveStart, 0);
    EXPECT_LE(above * 200, runs);
}

// The problem is solved once near the origin, and each move then applies the same scale and shift
// to points and start. The solver must return the moved base centre, which would fail if it used
// absolute thresholds or squared large coordinates before centring them.
TEST(FixedRadiusCentreRefinement, MovesAndScalesWithThePoints) {
    SeededRng rng(13);
    const Circle circle{0.25, -0.5, 1.0};
    const std::vector<kmath_vect> points = noisyArc(rng, circle, 16, 2.0, 0.01);
    const kmath_vect start{0.3, -0.45};
    kmath_vect base = kUntouched;
    // Radius 0.9 on points made with radius 1 keeps the residuals away from zero, so the moves are
    // tested on a real compromise and not on an exact fit.
    ASSERT_EQ(refine(points, start, 0.9, &base), 0);

    struct Move {
        const char* name;
        double scale;
        double tx;
        double ty;
    };
    const Move moves[] = {
        {"translation by 1e6", 1.0, 1e6, -1e6},   {"translation by 1e8", 1.0, -1e8, 1e8},
        {"scale 1e-6", 1e-6, 0.0, 0.0},           {"scale 1e-4", 1e-4, 0.0, 0.0},
        {"scale 1e4", 1e4, 0.0, 0.0},             {"scale 1e6", 1e6, 0.0, 0.0},
        {"scale 1e4, translation 1e6", 1e4, 1e6, 3e6},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        std::vector<kmath_vect> moved;
        for (const auto& p : points) {
            moved.push_back({m.scale * p.x + m.tx, m.scale * p.y + m.ty});
        }
        kmath_vect centre = kUntouched;
        // The radius is a length, so it is scaled but not shifted.
        ASSERT_EQ(refine(moved, {m.scale * start.x + m.tx, m.scale * start.y + m.ty}, m.scale * 0.9, &centre), 0);
        // The moved coordinates carry an absolute rounding of about
        // eps * |offset|; the centre inherits it amplified by the fit's
        // condition (tens for a 115 degree arc).
        const double offset = std::max(std::fabs(m.tx), std::fabs(m.ty));
        // The first term follows the size of the figure, the second the position. Near 1e8
        // neighbouring doubles are about 1.5e-8 apart, so at that offset the second term dominates
        // and a bound of 1e-9 could not be met.
        const double tolerance = 1e-9 * m.scale + 1e3 * kEps * offset;
        EXPECT_NEAR(centre.x, m.scale * base.x + m.tx, tolerance);
        EXPECT_NEAR(centre.y, m.scale * base.y + m.ty, tolerance);
    }
}

// The objective holds only R^2, so the sign of the radius cannot move the minimum. Despite the
// name of kmath_errNegativeRadius, a finite negative radius is accepted here, while zero, infinity
// and NaN get that status.
TEST(FixedRadiusCentreRefinement, NegativeRadiusGivesTheSameCentre) {
    SeededRng rng(14);
    const std::vector<kmath_vect> points = noisyArc(rng, {1.0, 2.0, 3.0}, 10, 3.0, 0.05);
    kmath_vect positive = kUntouched;
    kmath_vect negative = kUntouched;
    ASSERT_EQ(refine(points, {1.2, 2.1}, 3.0, &positive), 0);
    ASSERT_EQ(refine(points, {1.2, 2.1}, -3.0, &negative), 0);
    // The scaled coordinates differ only in sign; the solve is the mirror image.
    EXPECT_NEAR(negative.x, positive.x, 1e-12 * 3.0);
    EXPECT_NEAR(negative.y, positive.y, 1e-12 * 3.0);
}

// The rows fall into two groups. A count below 3 or an unusable radius is refused up front, in
// that order, as the row with two points and radius 0 shows. NaN or infinity in the points or the
// start is found only by the iteration, which reports kmath_errNotConverged.
TEST(FixedRadiusCentreRefinement, FailuresLeaveTheCentreUntouched) {
    // Four exact points on the unit circle, started at their true centre: in the rows that use
    // them, the radius or the start is the only thing wrong.
    const std::vector<kmath_vect> circle = {{1.0, 0.0}, {0.0, 1.0}, {-1.0, 0.0}, {0.0, -1.0}};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<kmath_vect> points;
        kmath_vect start;
        double radius;
        kStatus status;
    };
    const Case cases[] = {
        {"no points", {}, {0.0, 0.0}, 1.0, kmath_errFailure},
        {"two points", {{1.0, 0.0}, {0.0, 1.0}}, {0.0, 0.0}, 1.0, kmath_errFailure},
        {"two points and radius 0: the count comes first", {{1.0, 0.0}, {0.0, 1.0}}, {0.0, 0.0}, 0.0,
         kmath_errFailure},
        {"radius 0", circle, {0.0, 0.0}, 0.0, kmath_errNegativeRadius},
        {"radius -0", circle, {0.0, 0.0}, -0.0, kmath_errNegativeRadius},
        {"radius +infinity", circle, {0.0, 0.0}, inf, kmath_errNegativeRadius},
        {"radius NaN", circle, {0.0, 0.0}, nan, kmath_errNegativeRadius},
        {"a NaN point", {{1.0, 0.0}, {nan, 1.0}, {-1.0, 0.0}}, {0.0, 0.0}, 1.0, kmath_errNotConverged},
        {"an infinite point", {{1.0, 0.0}, {inf, 1.0}, {-1.0, 0.0}}, {0.0, 0.0}, 1.0, kmath_errNotConverged},
        {"a NaN start", circle, {nan, 0.0}, 1.0, kmath_errNotConverged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kmath_vect centre = kUntouched;
        EXPECT_EQ(refine(c.points, c.start, c.radius, &centre), c.status);
        EXPECT_EQ(centre.x, kUntouched.x);
        EXPECT_EQ(centre.y, kUntouched.y);
    }
    // Null arguments need direct calls. The count of 4 is otherwise valid, so the null pointer
    // alone decides the status. One centre is shared by the calls that have an output, and it is
    // checked once after them.
    kmath_vect centre = kUntouched;
    const kmath_vect start{0.0, 0.0};
    EXPECT_EQ(kmath_refineCircleFixedRadiusCenterPosition(circle.data(), 4, nullptr, 1.0, &centre),
              ksys_errNullPointer);
    EXPECT_EQ(kmath_refineCircleFixedRadiusCenterPosition(circle.data(), 4, &start, 1.0, nullptr),
              ksys_errNullPointer);
    EXPECT_EQ(kmath_refineCircleFixedRadiusCenterPosition(nullptr, 4, &start, 1.0, &centre), ksys_errNullPointer);
    EXPECT_EQ(centre.x, kUntouched.x);
    expectNoLeaks();
}

}  // namespace
}  // namespace korfit_test
