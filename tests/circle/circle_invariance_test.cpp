// Translation and scale: moving the points by 1e6 or 1e8, or scaling them by
// 1e-6 .. 1e6 about any point, moves and scales the fitted circle the same
// way on every path, and leaves the same points out. Plus the point sets
// that summing about (0, 0), an absolute collinearity test or an
// origin-dependent singularity test would lose.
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
    {"all points", CircleEntry::Vector, 0, 0},
    {"search k = 1", CircleEntry::Array, 1, 0},
    {"search k = 3", CircleEntry::Vector, 3, 0},
    {"Pratt", CircleEntry::Array, 0, 1},
    {"Taubin", CircleEntry::Vector, 0, 2},
    {"augmented Taubin", CircleEntry::Array, 0, 3},
    {"corrected augmented Taubin", CircleEntry::Vector, 0, 4},
    {"weighted least squares", CircleEntry::Weighted, 0, 0},
    {"weighted Taubin", CircleEntry::WeightedVector, 0, 2},
    {"weighted corrected", CircleEntry::Weighted, 0, 4},
};

// Noisy points on a circle of radius 2.3, with three outliers for the
// searches, on the 2^-20 grid.
std::vector<kmath_vect> basePoints() {
    std::vector<kmath_vect> points = pointsOnCircle({1.5, -0.7, 2.3}, 14, 0.3, 0.47, 0.02);
    points[4] = {1.6, -0.5};   // inside
    points[9] = {6.0, 2.0};    // outside
    points[12] = {1.5, 3.9};   // outside
    return onGrid(points);
}

std::vector<double> baseWeights(std::size_t n) {
    std::vector<double> w;
    for (std::size_t i = 0; i < n; ++i) {
        w.push_back(0.5 + 0.25 * static_cast<double>(i % 5));
    }
    return w;
}

struct Transform {
    const char* name;
    double scale;
    kmath_vect about;  // fixed point of the scaling
    kmath_vect shift;
    kmath_vect apply(const kmath_vect& p) const {
        return {about.x + scale * (p.x - about.x) + shift.x, about.y + scale * (p.y - about.y) + shift.y};
    }
    double offset() const { return std::fmax(std::fabs(shift.x), std::fabs(shift.y)) + std::fabs(about.x) * scale; }
};

const Transform kTransforms[] = {
    {"translation by (1e6, -7e5)", 1.0, {0.0, 0.0}, {1e6, -7e5}},
    {"translation by (1e8, -1e8)", 1.0, {0.0, 0.0}, {1e8, -1e8}},
    {"scale 1e-6 about (0.3, 0.2)", 1e-6, {0.3, 0.2}, {0.0, 0.0}},
    {"scale 1e-3 about (-2, 5)", 1e-3, {-2.0, 5.0}, {0.0, 0.0}},
    {"scale 1e3 about the origin", 1e3, {0.0, 0.0}, {0.0, 0.0}},
    {"scale 1e6 about (1, 1)", 1e6, {1.0, 1.0}, {0.0, 0.0}},
    {"scale 1e-6, then translation by 1e3", 1e-6, {0.0, 0.0}, {1e3, 1e3}},
};

TEST(CircleInvariance, TransformedPointsGiveTheTransformedCircleOnEveryPath) {
    const std::vector<kmath_vect> base = basePoints();
    const std::vector<double> weights = baseWeights(base.size());
    for (const Path& path : kPaths) {
        CircleResult reference;
        ASSERT_EQ(callCircle(path.entry, base, weights, circleParams(path.ignoreCount, path.algebraicMethod),
                             reference.get()),
                  0)
            << path.name;
        for (const Transform& t : kTransforms) {
            SCOPED_TRACE(testing::Message() << path.name << ", " << t.name);
            std::vector<kmath_vect> moved;
            for (const kmath_vect& p : base) {
                moved.push_back(t.apply(p));
            }
            CircleResult result;
            ASSERT_EQ(callCircle(path.entry, moved, weights, circleParams(path.ignoreCount, path.algebraicMethod),
                                 result.get()),
                      0);
            // The fits lose at most about 1e-10 of the spread to rounding;
            // far from the origin the coordinates themselves carry an
            // absolute rounding of one unit in the last place of the offset
            // (1.5e-8 at 1e8), which the centre and radius inherit.
            const double spread = 2.3 * t.scale;
            const double ulpOfOffset = std::nextafter(t.offset(), 1e300) - t.offset();
            const double tolerance = 1e-9 * spread + 16.0 * ulpOfOffset;
            const kmath_vect centre = t.apply(reference->center);
            EXPECT_NEAR(result->center.x, centre.x, tolerance);
            EXPECT_NEAR(result->center.y, centre.y, tolerance);
            EXPECT_NEAR(result->radius, reference->radius * t.scale, tolerance);
            EXPECT_NEAR(result->rms, reference->rms * t.scale, tolerance);
            EXPECT_EQ(result.ignored(), reference.ignored());
        }
    }
}

// Small circles far from the origin: raw first-pass sums (Sxx/W - mean^2)
// would cancel the spread away and make every constraint degenerate.
TEST(CircleInvariance, AlgebraicFitOfASmallCircleFarFromTheOrigin) {
    for (const Circle circle : {Circle{4e5 + 0.125, -3e5 + 0.375, 0.15}, Circle{1e6 + 0.5, 2e6 - 0.25, 1e-3}}) {
        const std::vector<kmath_vect> points = pointsOnCircle(circle, 12, 0.1, 0.5);
        for (uint32_t constraint = 0; constraint <= 4; ++constraint) {
            SCOPED_TRACE(testing::Message() << "radius " << circle.r << ", constraint " << constraint);
            CircleResult result;
            ASSERT_EQ(callAlgebraic(points, ones(points.size()), constraint, result.get()), 0);
            // Points rounded at 2e6 (2.3e-10) on circles of 1e-3 and more.
            expectCircle(*result, circle, 1e-8);
        }
    }
}

// A small circle far from the origin through the point-based paths: sums
// about (0, 0) lose its digits and the solve calls it degenerate.
TEST(CircleInvariance, PointBasedFitsOfASmallCircleFarFromTheOrigin) {
    const Circle circle{1e6 + 0.25, 2e6 - 0.5, 1e-3};
    std::vector<kmath_vect> points = pointsOnCircle(circle, 9, 0.2, 0.66);
    points.push_back({circle.x + 0.004, circle.y});
    for (const int32_t k : {0, 1}) {
        SCOPED_TRACE(k);
        std::vector<kmath_vect> set = points;
        if (k == 0) {
            set.pop_back();
        }
        CircleResult result;
        ASSERT_EQ(callCircle(CircleEntry::Vector, set, {}, circleParams(k), result.get()), 0);
        // Points rounded at 2e6 (2.3e-10) on a circle of 1e-3.
        expectCircle(*result, circle, 1e-8);
    }
}

// Point sets smaller than about 3e-3 units: an absolute collinearity test on
// X^2 (units of length^4) would skip every triple.
TEST(CircleInvariance, TheSearchFindsTinyCircles) {
    for (const double radius : {1e-3, 1e-6}) {
        SCOPED_TRACE(radius);
        const Circle circle{0.5, -0.25, radius};
        std::vector<kmath_vect> points = pointsOnCircle(circle, 8, 0.3, 0.7);
        points.push_back({circle.x + 3.0 * radius, circle.y + 2.0 * radius});
        CircleResult result;
        ASSERT_EQ(callCircle(CircleEntry::Array, points, {}, circleParams(1), result.get()), 0);
        expectCircle(*result, circle, 1e-9 * radius + 1e-15);
        EXPECT_EQ(result.ignored(), std::vector<int32_t>{8});
    }
}

// A unit cluster with its first point 1e6 away: the singularity test must
// not depend on the point the sums are taken about, and the weights' unit
// must not matter either.
TEST(CircleInvariance, WeightedLeastSquaresIndependentOfOriginAndWeightUnit) {
    std::vector<kmath_vect> points = pointsOnCircle({0.0, 0.0, 1.0}, 10, 0.0, 0.6, 0.01);
    points.insert(points.begin(), kmath_vect{1e6, 0.0});
    const Circle expected = kasaReference(points, ones(points.size()));
    for (const double unit : {1.0, 1e-13, 1e-11, 1e13}) {
        SCOPED_TRACE(unit);
        CircleResult result;
        ASSERT_EQ(callCircle(CircleEntry::Weighted, points, std::vector<double>(points.size(), unit), circleParams(),
                             result.get()),
                  0);
        // A circle of radius about 5e5 through a point 1e6 away: relative
        // agreement of 1e-9.
        expectCircle(*result, expected, 1e-9 * expected.r);
    }
}

}  // namespace
}  // namespace korfit_test
