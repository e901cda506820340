// The geometric refinement (refine nonzero) on every path that can end in
// it: exact circles come back exactly; on noisy arcs the refined circle is
// the geometric least-squares circle of an independent Gauss-Newton solve of
// the residuals |p - c| - r, short arcs included where the algebraic starts
// are biased; mode 1 holds the radius at exactly fixedRadius; the refinement
// sees only the points the search kept; and it never ends worse than its
// start.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "circle_refinement_harness.h"
#include "leak_check.h"

namespace korfit_test {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

struct Path {
    const char* name;
    CircleEntry entry;
    CircleSetup setup;  // fixedRadius is set per case in mode 1
};

// Every path that ends in the refinement (ignoreCount 0).
const Path kRefinedPaths[] = {
    {"free radius, all points", CircleEntry::Array, {0, 1.0, 0, 1, 0}},
    {"Pratt", CircleEntry::Vector, {0, 1.0, 1, 1, 0}},
    {"Taubin", CircleEntry::Array, {0, 1.0, 2, 1, 0}},
    {"constraint 3", CircleEntry::Vector, {0, 1.0, 3, 1, 0}},
    {"constraint 4", CircleEntry::Array, {0, 1.0, 4, 1, 0}},
    {"fixed radius, all points", CircleEntry::Vector, {1, 1.0, 0, 1, 0}},
    {"fixed radius from Pratt", CircleEntry::Array, {1, 1.0, 1, 1, 0}},
    {"fixed radius from Taubin", CircleEntry::Vector, {1, 1.0, 2, 1, 0}},
    {"fixed radius from constraint 3", CircleEntry::Array, {1, 1.0, 3, 1, 0}},
    {"fixed radius from constraint 4", CircleEntry::Vector, {1, 1.0, 4, 1, 0}},
    {"weighted Kasa", CircleEntry::Weighted, {0, 1.0, 0, 1, 0}},
    {"weighted Taubin", CircleEntry::WeightedVector, {0, 1.0, 2, 1, 0}},
    {"weighted fixed radius", CircleEntry::WeightedVector, {1, 1.0, 0, 1, 0}},
    {"weighted fixed radius from Pratt", CircleEntry::Weighted, {1, 1.0, 1, 1, 0}},
};

CircleSetup withRadius(CircleSetup setup, double radius) {
    setup.fixedRadius = radius;
    return setup;
}

CircleSetup unrefined(CircleSetup setup) {
    setup.refine = 0;
    return setup;
}

TEST(GeometricRefinement, ExactCirclesComeBackOnEveryPath) {
    const Circle truth{3.0, -2.0, 4.0};
    SeededRng rng(21);
    const std::vector<kmath_vect> points = noisyArc(rng, truth, 12, 200.0 * kDegree, 0.0);
    for (const Path& path : kRefinedPaths) {
        SCOPED_TRACE(path.name);
        RefinedCircleResult result;
        ASSERT_EQ(fitCircle(path.entry, points, withRadius(path.setup, truth.r), result.get()), 0);
        // The start is exact to rounding and Newton steps keep it there.
        EXPECT_NEAR(result->center.x, truth.x, 1e-12 * truth.r * 10);
        EXPECT_NEAR(result->center.y, truth.y, 1e-12 * truth.r * 10);
        EXPECT_NEAR(result->radius, truth.r, 1e-12 * truth.r * 10);
        EXPECT_LT(result->rms, 1e-12 * truth.r * 10);
        EXPECT_EQ(result->accepted, 1);
        EXPECT_TRUE(result.indices().empty());
    }
    // The searches with refine: two outliers left out, the rest exact.
    std::vector<kmath_vect> withOutliers = points;
    withOutliers[2] = {truth.x + 0.5, truth.y - 0.3};
    withOutliers[8] = {truth.x + 9.0, truth.y + 2.0};
    for (const int32_t mode : {0, 1}) {
        SCOPED_TRACE("search with refine, mode " + std::to_string(mode));
        RefinedCircleResult result;
        ASSERT_EQ(fitCircle(CircleEntry::Array, withOutliers, {mode, truth.r, 0, 1, 2}, result.get()), 0);
        EXPECT_NEAR(result->center.x, truth.x, 1e-12 * truth.r * 10);
        EXPECT_NEAR(result->center.y, truth.y, 1e-12 * truth.r * 10);
        EXPECT_NEAR(result->radius, truth.r, 1e-12 * truth.r * 10);
        EXPECT_LT(result->rms, 1e-12 * truth.r * 10);
        EXPECT_EQ(result.indices(), (std::vector<int32_t>{2, 8}));
    }
}

TEST(GeometricRefinement, NoisyArcsGiveTheGeometricLeastSquaresCircle) {
    const Circle truth{-1.5, 2.5, 2.0};
    const double spans[] = {45.0, 90.0, 180.0, 360.0};
    SeededRng rng(22);
    for (const double span : spans) {
        const std::vector<kmath_vect> points = noisyArc(rng, truth, 30, span * kDegree, 0.01 * truth.r);
        for (const Path& path : kRefinedPaths) {
            SCOPED_TRACE(std::string(path.name) + ", span " + std::to_string(span));
            const CircleSetup setup = withRadius(path.setup, truth.r);
            RefinedCircleResult result;
            ASSERT_EQ(fitCircle(path.entry, points, setup, result.get()), 0);
            const Circle expected = referenceGeometricCircle(points, truth, setup.mode == 1);
            // Both end at the same minimum of a smooth cost. The radius and
            // the centre's offset along the arc's axis are ill-conditioned on
            // short arcs (condition ~ 1/span^2, a few hundred at 45 degrees),
            // so the solvers' stopping points differ by up to that times
            // their rounding.
            const double tolerance = 1e-9 * truth.r;
            EXPECT_NEAR(result->center.x, expected.x, tolerance);
            EXPECT_NEAR(result->center.y, expected.y, tolerance);
            EXPECT_NEAR(result->radius, expected.r, tolerance);
            EXPECT_NEAR(result->rms, circleRms(expected, points), 1e-12 * truth.r);
        }
    }
}

TEST(GeometricRefinement, ShortArcRemovesTheAlgebraicBias) {
    // On a 45 degree arc with noise the algebraic circles are biased; the
    // geometric fit has a strictly smaller RMS than every algebraic start.
    const Circle truth{0.0, 0.0, 10.0};
    SeededRng rng(23);
    const std::vector<kmath_vect> points = noisyArc(rng, truth, 40, 45.0 * kDegree, 0.05);
    for (const int32_t method : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE("algebraicMethod " + std::to_string(method));
        RefinedCircleResult start;
        RefinedCircleResult refined;
        ASSERT_EQ(fitCircle(CircleEntry::Array, points, {0, 1.0, method, 0, 0}, start.get()), 0);
        ASSERT_EQ(fitCircle(CircleEntry::Array, points, {0, 1.0, method, 1, 0}, refined.get()), 0);
        EXPECT_LT(refined->rms, start->rms);
    }
}

TEST(GeometricRefinement, FixedRadiusModeReturnsExactlyTheFixedRadius) {
    SeededRng rng(24);
    const std::vector<kmath_vect> points = noisyArc(rng, {1.0, 1.0, 3.0}, 20, 150.0 * kDegree, 0.05);
    for (const double radius : {3.0, 2.5, 3.7, 0.0}) {
        for (const Path& path : kRefinedPaths) {
            if (path.setup.mode != 1) {
                continue;
            }
            SCOPED_TRACE(std::string(path.name) + ", fixedRadius " + std::to_string(radius));
            RefinedCircleResult result;
            ASSERT_EQ(fitCircle(path.entry, points, withRadius(path.setup, radius), result.get()), 0);
            EXPECT_EQ(result->radius, radius);
            // The centre is the geometric centre for that radius; for radius
            // 0, F = 1/2 sum |p - c|^2 is minimal at the centroid exactly.
            Circle expected = referenceGeometricCircle(points, {result->center.x, result->center.y, radius}, true);
            if (radius == 0.0) {
                expected = {0.0, 0.0, 0.0};
                for (const kmath_vect& p : points) {
                    expected.x += p.x / static_cast<double>(points.size());
                    expected.y += p.y / static_cast<double>(points.size());
                }
            }
            EXPECT_NEAR(result->center.x, expected.x, 1e-9 * 3.0);
            EXPECT_NEAR(result->center.y, expected.y, 1e-9 * 3.0);
        }
    }
}

TEST(GeometricRefinement, SeesOnlyTheKeptPoints) {
    const Circle truth{5.0, -3.0, 2.0};
    SeededRng rng(25);
    std::vector<kmath_vect> points = noisyArc(rng, truth, 14, 300.0 * kDegree, 0.01);
    points[4] = {truth.x + 0.3, truth.y - 0.2};   // inside, near the centre
    points[9] = {truth.x + 7.0, truth.y + 1.0};   // far outside
    for (const int32_t mode : {0, 1}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const CircleSetup searched{mode, truth.r, 0, 0, 2};
        CircleSetup refinedSetup = searched;
        refinedSetup.refine = 1;
        RefinedCircleResult start;
        RefinedCircleResult result;
        ASSERT_EQ(fitCircle(CircleEntry::Vector, points, searched, start.get()), 0);
        ASSERT_EQ(fitCircle(CircleEntry::Vector, points, refinedSetup, result.get()), 0);
        // The left-out indices are the search's, unchanged.
        EXPECT_EQ(result.indices(), (std::vector<int32_t>{4, 9}));
        EXPECT_EQ(result.indices(), start.indices());
        const std::vector<kmath_vect> kept = without(points, result.indices());
        const Circle expected = referenceGeometricCircle(kept, truth, mode == 1);
        EXPECT_NEAR(result->center.x, expected.x, 1e-9 * truth.r);
        EXPECT_NEAR(result->center.y, expected.y, 1e-9 * truth.r);
        EXPECT_NEAR(result->radius, expected.r, 1e-9 * truth.r);
        // rms covers the kept points only.
        EXPECT_NEAR(result->rms, circleRms(result.circle(), kept), 1e-14 * truth.r);
        EXPECT_LE(result->rms, start->rms);
    }
}

TEST(GeometricRefinement, PointAtTheCentreCountsInTheCostButGivesNoDirection) {
    // Eight points on a circle of radius 3 and one at its centre: by
    // symmetry every start is the true centre, where the centre point has no
    // direction. Its residual 0 - r counts in the cost and in the rms; it
    // adds nothing to the centre's derivatives (otherwise 0/0).
    const Circle truth{0.0, 0.0, 3.0};
    SeededRng rng(26);
    std::vector<kmath_vect> points = noisyArc(rng, truth, 8, 2.0 * std::numbers::pi, 0.0, 0.0);
    points.push_back({0.0, 0.0});

    // Mode 1: the centre stays, and rms = sqrt(3^2 / 9) = 1.
    RefinedCircleResult fixed;
    ASSERT_EQ(fitCircle(CircleEntry::Vector, points, {1, truth.r, 0, 1, 0}, fixed.get()), 0);
    EXPECT_NEAR(fixed->center.x, 0.0, 1e-12 * truth.r);
    EXPECT_NEAR(fixed->center.y, 0.0, 1e-12 * truth.r);
    EXPECT_EQ(fixed->radius, truth.r);
    EXPECT_NEAR(fixed->rms, 1.0, 1e-12);

    // Mode 0: from the algebraic start (radius sqrt(8), rms 0.957) the
    // centre stays and the radius becomes the mean distance, 8 * 3 / 9, with
    // rms sqrt((8 (1/3)^2 + (8/3)^2) / 9) = sqrt(8/9).
    RefinedCircleResult start;
    RefinedCircleResult free;
    ASSERT_EQ(fitCircle(CircleEntry::Vector, points, {0, 1.0, 0, 0, 0}, start.get()), 0);
    ASSERT_EQ(fitCircle(CircleEntry::Vector, points, {0, 1.0, 0, 1, 0}, free.get()), 0);
    EXPECT_NEAR(start->radius, std::sqrt(8.0), 1e-12);
    EXPECT_NEAR(free->center.x, 0.0, 1e-12 * truth.r);
    EXPECT_NEAR(free->center.y, 0.0, 1e-12 * truth.r);
    EXPECT_NEAR(free->radius, 8.0 / 3.0, 1e-12 * truth.r);
    EXPECT_NEAR(free->rms, std::sqrt(8.0 / 9.0), 1e-12);
    EXPECT_LT(free->rms, start->rms);
    EXPECT_EQ(free->accepted, 1);
}

// The circle a path's refinement starts from, and whether the path has one
// without the refinement: mode 1 with an algebraic method starts from that
// method's centre with the fixed radius.
bool startOf(const Path& path, const std::vector<kmath_vect>& points, const CircleSetup& setup, Circle* start) {
    CircleSetup first = unrefined(setup);
    const bool algebraicFixed = setup.mode == 1 && setup.algebraicMethod != 0;
    if (algebraicFixed) {
        first.mode = 0;
    }
    RefinedCircleResult result;
    if (fitCircle(path.entry, points, first, result.get()) < 0) {
        return false;
    }
    *start = result.circle();
    if (algebraicFixed) {
        start->r = setup.fixedRadius;
    }
    return true;
}

TEST(GeometricRefinement, NeverEndsWorseThanItsStart) {
    // Noisy arcs from 10 to 360 degrees, half with a point near the centre
    // (where the cost has a kink): whatever the solver does, the
    // reported circle fits the points at least as well as the start.
    SeededRng rng(27);
    for (int trial = 0; trial < 40; ++trial) {
        const double span = (10.0 + 350.0 * (trial % 8) / 7.0) * kDegree;
        const Circle truth{rng.uniform(-5.0, 5.0), rng.uniform(-5.0, 5.0), rng.uniform(0.5, 5.0)};
        std::vector<kmath_vect> points = noisyArc(rng, truth, 15, span, 0.2 * truth.r);
        if (trial % 2 == 1) {
            points.push_back({truth.x + rng.normal(0.1 * truth.r), truth.y + rng.normal(0.1 * truth.r)});
        }
        for (const Path& path : kRefinedPaths) {
            SCOPED_TRACE(std::string(path.name) + ", trial " + std::to_string(trial));
            const CircleSetup setup = withRadius(path.setup, truth.r);
            Circle start;
            if (!startOf(path, points, setup, &start)) {
                continue;  // no algebraic circle for these points
            }
            RefinedCircleResult result;
            ASSERT_EQ(fitCircle(path.entry, points, setup, result.get()), 0);
            // Both rms are sums over the same points; 1e-14 covers the
            // difference of hypot and sqrt rounding.
            EXPECT_LE(result->rms, circleRms(start, points) * (1.0 + 1e-14));
        }
    }
    expectNoLeaks();
}

}  // namespace
}  // namespace korfit_test
