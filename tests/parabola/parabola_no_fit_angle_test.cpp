// Angles whose normal equations have no solution are candidates with
// residual +infinity that never win: exact data whose start along the line
// is singular fit exactly, collinear points give their line as a parabola
// with coefficient 0, a search whose starting angles both have no fit takes
// the neighbour that has one; and on a tie the start across the line stays.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "parabola_harness.h"

namespace korfit_test {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The largest |v - c u^2| of the points in the fit's own frame.
double largestAxialResidual(const kmath_parabolaFitResult& r, const std::vector<kmath_vect>& points) {
    kmath_xformRigid inverse;
    EXPECT_EQ(kmath_xformRigid_getInverse(&r.parabola.pose, &inverse), 0);
    double largest = 0.0;
    for (const kmath_vect& p : points) {
        const kmath_vect q = mapThrough(inverse, p);
        largest = std::max(largest, std::fabs(q.y - r.parabola.coefficient * q.x * q.x));
    }
    return largest;
}

TEST(ParabolaNoFitAngle, ThreePointsOnYEqualsXSquaredFitExactly) {
    // The least-squares line is horizontal; along it the three points have
    // two distinct abscissae, a singular system. Across it: y = x^2.
    const std::vector<kmath_vect> points = {{-1.0, 1.0}, {0.0, 0.0}, {1.0, 1.0}};
    for (const bool weighted : {false, true}) {
        for (const int32_t iterations : {1, 5}) {
            SCOPED_TRACE(testing::Message() << (weighted ? "weighted" : "unweighted") << ", " << iterations
                                            << " passes");
            const ParabolaFit fit = weighted ? fitParabolaWeighted(points, {1.0, 2.0, 1.0}, iterations)
                                             : fitParabola(points, iterations);
            ASSERT_EQ(fit.status, 0);
            EXPECT_EQ(fit.result.accepted, 1);
            EXPECT_LT(fit.result.rms, 1e-15);
            EXPECT_NEAR(std::fabs(fit.result.parabola.coefficient), 1.0, 1e-14);
            const kmath_vect vertex = vertexOf(fit.result.parabola.pose);
            EXPECT_NEAR(vertex.x, 0.0, 1e-14);
            EXPECT_NEAR(vertex.y, 0.0, 1e-14);
            EXPECT_LT(largestAxialResidual(fit.result, points), 1e-14);
        }
    }
}

TEST(ParabolaNoFitAngle, CollinearPointsGiveTheirLineWithCoefficientZero) {
    struct Case {
        const char* name;
        kmath_vect first;
        kmath_vect step;
        int count;
        double scale;
    };
    const Case kCases[] = {
        {"slope 1/2", {1.0, 2.0}, {1.0, 0.5}, 8, 1.0},
        {"horizontal", {-3.0, 4.0}, {0.5, 0.0}, 5, 1.0},
        {"vertical", {2.0, -1.0}, {0.0, 0.25}, 6, 1.0},
        {"three points, far and small", {1e6, -1e6}, {1e-3, 2e-3}, 3, 1e-3},
        {"steep, large", {0.0, 0.0}, {30.0, -400.0}, 12, 400.0},
    };
    for (const Case& c : kCases) {
        std::vector<kmath_vect> points;
        for (int i = 0; i < c.count; ++i) {
            points.push_back({c.first.x + c.step.x * i, c.first.y + c.step.y * i});
        }
        const double offset = std::max(std::fabs(c.first.x), std::fabs(c.first.y));
        // Rounding of the coordinates and of the rotation onto the line.
        const double tolerance = 64.0 * 2.2e-16 * (offset + c.scale * c.count);
        for (const bool weighted : {false, true}) {
            for (const int32_t iterations : {1, 10}) {
                SCOPED_TRACE(testing::Message() << c.name << (weighted ? ", weighted" : "") << ", " << iterations
                                                << " passes");
                const ParabolaFit fit = weighted
                                            ? fitParabolaWeighted(points, std::vector<double>(points.size(), 2.0),
                                                                  iterations)
                                            : fitParabola(points, iterations);
                ASSERT_EQ(fit.status, 0);
                EXPECT_EQ(fit.result.accepted, 1);
                EXPECT_LT(fit.result.rms, tolerance);
                EXPECT_LT(largestAxialResidual(fit.result, points), tolerance);
                // One pass: the fit across the line, whose own x axis lies
                // along it with every point on it. (Far from the origin the
                // rounded points are collinear only to rounding, and further
                // passes may follow that rounding to other angles, where
                // some flat parabola fits them as well.)
                if (iterations == 1 || offset == 0.0) {
                    EXPECT_LT(std::fabs(fit.result.parabola.coefficient) * c.scale * c.count * c.scale * c.count,
                              tolerance);
                    const double lineAngle = std::atan2(c.step.y, c.step.x);
                    EXPECT_NEAR(std::sin(angleGap(turnOf(fit.result.parabola.pose), lineAngle)), 0.0, 1e-12);
                }
            }
        }
    }
}

TEST(ParabolaNoFitAngle, BothStartingAnglesWithoutAFitTakeTheNeighbour) {
    // Rectangle corners: the line is horizontal, and both across and along
    // it the corners have two distinct abscissae. The neighbours a step
    // (0.1) away see four: with one pass each start ends at its better
    // neighbour, fitted there.
    const std::vector<kmath_vect> corners = {{-2.0, -1.0}, {2.0, -1.0}, {2.0, 1.0}, {-2.0, 1.0}, {0.0, 0.0}};
    const std::vector<kmath_vect> rectangle(corners.begin(), corners.begin() + 4);
    const ParabolaFit fit = fitParabola(rectangle, 1);
    ASSERT_EQ(fit.status, 0);
    EXPECT_EQ(fit.result.accepted, 1);
    EXPECT_TRUE(std::isfinite(fit.result.rms));
    EXPECT_GT(fit.result.rms, 0.0);
    // The fit is at 0.1 from one of the starting angles 0 and pi/2.
    const double turn = turnOf(fit.result.parabola.pose);
    const double fromStart = std::min(std::fabs(std::sin(angleGap(turn, 0.0))), std::fabs(std::cos(angleGap(turn, 0.0))));
    EXPECT_NEAR(fromStart, std::sin(0.1), 1e-12);
    // More passes never do worse.
    const ParabolaFit more = fitParabola(rectangle, 8);
    ASSERT_EQ(more.status, 0);
    EXPECT_LE(more.result.rms, fit.result.rms);
}

TEST(ParabolaNoFitAngle, OnATieTheStartAcrossTheLineStays) {
    // Point sets whose two starts (one pass each) give residuals equal to
    // the last bit, found by a search over small integer points: the fit is
    // the one across the line, its own x axis turned exactly by the line's
    // angle, not a quarter turn further.
    struct Case {
        const char* name;
        std::vector<kmath_vect> points;
        double lineAngle;
        double rms;
    };
    const Case kCases[] = {
        {"four points, line at 135 degrees", {{4, 0}, {2, 1}, {3, 2}, {3, 1}}, 3.0 * kPi / 4.0, 0.5},
        {"four points, vertical line", {{4, 2}, {0, -4}, {0, 4}, {-4, 2}}, kPi / 2.0, 2.8284271247461903},
        {"four points, horizontal line", {{-4, -1}, {3, -4}, {3, 2}, {2, -1}}, 0.0, 2.1213203435596424},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ParabolaFit fit = fitParabola(c.points, 1);
        ASSERT_EQ(fit.status, 0);
        EXPECT_EQ(fit.result.rms, c.rms);
        EXPECT_NEAR(angleGap(turnOf(fit.result.parabola.pose), c.lineAngle), 0.0, 1e-15);
    }
}

}  // namespace
}  // namespace korfit_test
