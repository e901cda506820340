// Exact geometry: points lying exactly on a parabola give rms 0 and a pose
// that maps the own frame onto that parabola, at any orientation and
// position; and the worked example y = 2x^2 + 1 for x = -3 .. 3.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "parabola_harness.h"

namespace korfit_test {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEpsilon = 2.220446049250313e-16;

// Own-frame parameters spanning [lo, hi].
std::vector<double> parametersOver(double lo, double hi) {
    return evenlySpaced(11, lo, hi);
}

double extentOf(const TrueParabola& truth, double lo, double hi) {
    const double reach = std::max(std::fabs(lo), std::fabs(hi));
    return std::fabs(truth.vertex.x) + std::fabs(truth.vertex.y) + reach + std::fabs(truth.coefficient) * reach * reach;
}

TEST(ParabolaExact, TheWorkedExampleComesOutAsCoefficientMinusTwoWithAHalfTurn) {
    std::vector<kmath_vect> points;
    for (int x = -3; x <= 3; ++x) {
        points.push_back({static_cast<double>(x), 2.0 * x * x + 1.0});
    }
    const ParabolaFit fit = fitParabola(points);
    ASSERT_EQ(fit.status, 0);
    EXPECT_EQ(fit.result.accepted, 1);
    // The least-squares line is vertical, so the winning start is the
    // quarter-turned one: own x axis pointing along -x, own y axis along -y.
    // The normal equations are solved to a few ulps of their condition
    // (about 1e3 here): 1e-13 on the coefficient and the vertex, 1e-13 on an
    // rms of values up to 19.
    EXPECT_NEAR(fit.result.parabola.coefficient, -2.0, 1e-13);
    EXPECT_NEAR(std::fabs(angleGap(turnOf(fit.result.parabola.pose), 0.0)), kPi, 1e-13);
    const kmath_vect vertex = vertexOf(fit.result.parabola.pose);
    EXPECT_NEAR(vertex.x, 0.0, 1e-13);
    EXPECT_NEAR(vertex.y, 1.0, 1e-13);
    EXPECT_LT(fit.result.rms, 1e-13);
    // Own-frame points map onto y = 2x^2 + 1.
    for (const double u : parametersOver(-4.0, 4.0)) {
        const kmath_vect p = mapThrough(fit.result.parabola.pose, {u, fit.result.parabola.coefficient * u * u});
        EXPECT_NEAR(p.y, 2.0 * p.x * p.x + 1.0, 1e-12) << "u = " << u;
    }
}

struct Placement {
    const char* name;
    TrueParabola truth;
};

const Placement kPlacements[] = {
    {"upright at the origin", {0.0, {0.0, 0.0}, 0.4}},
    {"turned 0.3, off the origin", {0.3, {5.0, -3.0}, 0.4}},
    {"turned 1.0, opening downwards", {1.0, {-2.0, 7.5}, -0.25}},
    {"a quarter turn", {kPi / 2.0, {1.0, 1.0}, 1.5}},
    {"turned 2.0, flat", {2.0, {-40.0, 12.0}, 0.05}},
    {"turned -2.5, steep", {-2.5, {3.0, 0.5}, 3.0}},
    {"a half turn, far away", {kPi, {-1e3, 2e3}, 0.7}},
    {"turned -0.9, at 1e6", {-0.9, {1e6, -1e6}, 0.3}},
};

// Points placed symmetrically about the axis: their least-squares line runs
// along the tangent at the vertex or along the axis, so one start lies on the
// exact angle and the default single pass already fits exactly.
TEST(ParabolaExact, SymmetricPointsAtAnyOrientationAndPositionFitExactly) {
    for (const Placement& placement : kPlacements) {
        SCOPED_TRACE(placement.name);
        const TrueParabola& truth = placement.truth;
        const std::vector<double> us = evenlySpaced(9, -4.0, 4.0);
        const ParabolaFit fit = fitParabola(pointsOn(truth, us));
        ASSERT_EQ(fit.status, 0);
        EXPECT_EQ(fit.result.accepted, 1);
        // The coordinates carry a rounding of eps * extent, which the solve
        // passes on with its condition (at most about 1e4 for these shapes).
        const double tolerance = 1e4 * kEpsilon * extentOf(truth, -4.0, 4.0);
        EXPECT_LE(fit.result.rms, tolerance);
        EXPECT_LE(curveGap(fit.result.parabola, truth, parametersOver(-4.0, 4.0)), tolerance);
        EXPECT_NEAR(std::fabs(fit.result.parabola.coefficient), std::fabs(truth.coefficient),
                    1e4 * kEpsilon * std::fabs(truth.coefficient) * extentOf(truth, -4.0, 4.0));
    }
}

// Points on one arm only: the line is tilted against the axis and the
// search walks to the exact angle. The residual of an exact parabola is a
// V in the angle (it is the root of a square), which the interpolated jump
// meets only within its last step; the search settles the angle to about
// 1e-7 and so the rms and the curve to about 1e-7 times the extent.
TEST(ParabolaExact, OneSidedPointsFitExactlyAfterTheSearch) {
    for (const Placement& placement : kPlacements) {
        SCOPED_TRACE(placement.name);
        const TrueParabola& truth = placement.truth;
        const ParabolaFit fit = fitParabola(pointsOn(truth, evenlySpaced(15, -1.0, 5.0)), 200);
        ASSERT_EQ(fit.status, 0);
        const double reach = 5.0 + std::fabs(truth.coefficient) * 25.0;  // the points' spread about the vertex
        EXPECT_LE(fit.result.rms, 1e-6 * reach);
        EXPECT_LE(curveGap(fit.result.parabola, truth, parametersOver(-1.0, 5.0)), 1e-5 * reach);
    }
}

}  // namespace
}  // namespace korfit_test
