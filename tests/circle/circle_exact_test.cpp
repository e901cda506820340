// Exact geometry: points on a circle give that circle, with rms 0 to
// rounding, on every path and for every algebraic constraint.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "circle_fit_harness.h"

namespace korfit_test {
namespace {

struct Path {
    const char* name;
    CircleEntry entry;
    int32_t ignoreCount;
    int32_t algebraicMethod;
};

const Path kPaths[] = {
    {"array, all points", CircleEntry::Array, 0, 0},
    {"vector, all points", CircleEntry::Vector, 0, 0},
    {"array, Pratt", CircleEntry::Array, 0, 1},
    {"array, Taubin", CircleEntry::Array, 0, 2},
    {"vector, augmented Taubin", CircleEntry::Vector, 0, 3},
    {"vector, corrected augmented Taubin", CircleEntry::Vector, 0, 4},
    {"weighted least squares", CircleEntry::Weighted, 0, 0},
    {"weighted vector, Pratt", CircleEntry::WeightedVector, 0, 1},
    {"weighted, Taubin", CircleEntry::Weighted, 0, 2},
    {"weighted, augmented Taubin", CircleEntry::Weighted, 0, 3},
    {"weighted vector, corrected", CircleEntry::WeightedVector, 0, 4},
};

const Circle kCircle{5.0, -2.0, 3.0};

// Exact data: the only error is the rounding of the points (about 1e-16 of
// the radius) and of the closed forms; 1e-12 of the radius leaves a wide
// margin and still fails any formula slip.
constexpr double kTolerance = 1e-12 * 3.0;

TEST(CircleExact, ThreePointsGiveTheirCircleOnEveryPath) {
    const std::vector<kmath_vect> points = pointsOnCircle(kCircle, 3, 0.2, 2.1);
    for (const Path& path : kPaths) {
        SCOPED_TRACE(path.name);
        CircleResult result;
        const std::vector<double> weights{0.5, 2.0, 1.25};
        ASSERT_EQ(callCircle(path.entry, points, weights, circleParams(path.ignoreCount, path.algebraicMethod),
                             result.get()),
                  0);
        expectCircle(*result, kCircle, kTolerance);
        EXPECT_LT(result->rms, kTolerance);
        EXPECT_EQ(result->accepted, 1);
        EXPECT_TRUE(result.ignored().empty());
    }
}

TEST(CircleExact, ManyPointsGiveTheirCircleOnEveryPath) {
    const std::vector<kmath_vect> points = pointsOnCircle(kCircle, 17);
    std::vector<double> weights;
    for (std::size_t i = 0; i < points.size(); ++i) {
        weights.push_back(0.25 + 0.5 * static_cast<double>(i % 4));
    }
    for (const Path& path : kPaths) {
        SCOPED_TRACE(path.name);
        CircleResult result;
        ASSERT_EQ(callCircle(path.entry, points, weights, circleParams(path.ignoreCount, path.algebraicMethod),
                             result.get()),
                  0);
        expectCircle(*result, kCircle, kTolerance);
        EXPECT_LT(result->rms, kTolerance);
    }
}

TEST(CircleExact, EveryConstraintOfTheAlgebraicFitGivesTheCircle) {
    for (const int n : {3, 4, 9, 40}) {
        const std::vector<kmath_vect> points = pointsOnCircle(kCircle, n, 0.1, 0.7);
        for (uint32_t constraint = 0; constraint <= 4; ++constraint) {
            SCOPED_TRACE(testing::Message() << n << " points, constraint " << constraint);
            CircleResult result;
            ASSERT_EQ(callAlgebraic(points, ones(points.size()), constraint, result.get()), 0);
            expectCircle(*result, kCircle, kTolerance);
            EXPECT_LT(result->rms, kTolerance);
            EXPECT_EQ(result->accepted, 1);
        }
    }
}

TEST(CircleExact, TheSearchLeavesOutliersAndFitsTheRestExactly) {
    std::vector<kmath_vect> points = pointsOnCircle(kCircle, 10);
    points[2] = {kCircle.x + 0.5, kCircle.y};         // near the centre
    points[7] = {kCircle.x + 9.0, kCircle.y + 4.0};   // far outside
    for (const CircleEntry entry : {CircleEntry::Array, CircleEntry::Vector}) {
        SCOPED_TRACE(nameOf(entry));
        CircleResult result;
        ASSERT_EQ(callCircle(entry, points, {}, circleParams(2), result.get()), 0);
        expectCircle(*result, kCircle, kTolerance);
        EXPECT_LT(result->rms, kTolerance);
        EXPECT_EQ(result.ignored(), (std::vector<int32_t>{2, 7}));
    }
}

// Any three points in general position fit exactly, so with n = k + 3 the
// best window's rms is 0 to rounding (of the size of the points, up to 20).
TEST(CircleExact, KeepingExactlyThreePointsFitsThemWithZeroResidual) {
    std::vector<kmath_vect> points = pointsOnCircle(kCircle, 3, 0.2, 2.1);
    points.push_back({20.0, 20.0});
    points.push_back({-7.0, 3.0});
    CircleResult result;
    ASSERT_EQ(callCircle(CircleEntry::Vector, points, {}, circleParams(2), result.get()), 0);
    EXPECT_LT(result->rms, 1e-12 * 20.0);
    EXPECT_EQ(result.ignored().size(), 2u);
    const std::vector<int32_t> ignored = result.ignored();
    std::vector<kmath_vect> kept;
    for (int32_t i = 0; i < 5; ++i) {
        if (i != ignored[0] && i != ignored[1]) {
            kept.push_back(points[static_cast<std::size_t>(i)]);
        }
    }
    expectCircle(*result, kasaReference(kept, ones(3)), 1e-9 * 20.0);
}

}  // namespace
}  // namespace korfit_test
