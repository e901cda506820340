// Invariance of the parabola fit under translating, rotating and scaling the
// points: the fit works on points centred on their centroid and forms its
// normal equations on them scaled to unit spread, so the same shape gives
// the same coefficient (times the scale) and rms (over the scale) and a pose
// moved with the points, wherever and in whatever unit they lie.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "line_reference.h"
#include "parabola_harness.h"

namespace korfit_test {
namespace {

constexpr double kHalfTurn = 3.14159265358979323846;

// The direction in which the parabola opens: the pose's own y axis, turned
// round when the coefficient is negative. With |coefficient| and the vertex
// it names the curve whatever sign the fit chose.
double openingOf(const kmath_shapeParabola& parabola) {
    return turnOf(parabola.pose) + (parabola.coefficient >= 0.0 ? 0.5 : -0.5) * kHalfTurn;
}

// 16 points (so that 1/N and the centroid are exact) near a tilted parabola,
// on the 2^-20 grid: translating them by 1e6 or 1e8 and back is exact.
std::vector<kmath_vect> gridPoints(uint64_t seed) {
    std::mt19937_64 random(seed);
    const TrueParabola truth{0.6, {2.0, -1.0}, 0.35};
    std::vector<kmath_vect> points = noisyParabola(random, truth, 16, -3.0, 4.0, 0.05);
    for (kmath_vect& p : points) {
        p = {onGrid(p.x), onGrid(p.y)};
    }
    return points;
}

std::vector<kmath_vect> moved(const std::vector<kmath_vect>& points, double scale, double angle, kmath_vect offset) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    std::vector<kmath_vect> out;
    for (const kmath_vect& p : points) {
        out.push_back({scale * (c * p.x - s * p.y) + offset.x, scale * (s * p.x + c * p.y) + offset.y});
    }
    return out;
}

TEST(ParabolaInvariance, ExactTranslationsGiveTheSameCoefficientAndRmsAndAShiftedPose) {
    constexpr uint64_t kSeed = 3101;
    std::printf("[ seed     ] %llu\n", static_cast<unsigned long long>(kSeed));
    const std::vector<kmath_vect> points = gridPoints(kSeed);
    for (const int32_t iterations : {1, 50}) {
        const ParabolaFit base = fitParabola(points, iterations);
        ASSERT_EQ(base.status, 0);
        const kmath_vect vertex = vertexOf(base.result.parabola.pose);
        for (const kmath_vect offset : {kmath_vect{1e6, -1e6}, kmath_vect{-1e8, 1e8}, kmath_vect{1e8, 3e7}}) {
            SCOPED_TRACE("iterations " + std::to_string(iterations) + ", offset " + std::to_string(offset.x));
            const ParabolaFit shifted = fitParabola(moved(points, 1.0, 0.0, offset), iterations);
            ASSERT_EQ(shifted.status, 0);
            // The centred points are the same bits, so is everything fitted
            // from them; only adding the centroid back rounds, by half an ulp
            // of the offset.
            EXPECT_EQ(shifted.result.parabola.coefficient, base.result.parabola.coefficient);
            EXPECT_EQ(shifted.result.rms, base.result.rms);
            EXPECT_EQ(turnOf(shifted.result.parabola.pose), turnOf(base.result.parabola.pose));
            const kmath_vect v = vertexOf(shifted.result.parabola.pose);
            EXPECT_NEAR(v.x, vertex.x + offset.x, 2.0 * ulpOf(offset.x));
            EXPECT_NEAR(v.y, vertex.y + offset.y, 2.0 * ulpOf(offset.y));
        }
    }
}

// Scaling by a power of two is exact at every step (the centroid, the line,
// the spread and its power of two, the sums, the solve on the rescaled
// system, the residual), so the fit scales bit for bit. Without the scaling
// to unit spread the condition of the normal equations grows like the
// fourth power of the scale and the solve refuses 2^15 and beyond.
TEST(ParabolaInvariance, PowerOfTwoScalesScaleTheFitExactly) {
    constexpr uint64_t kSeed = 3102;
    std::printf("[ seed     ] %llu\n", static_cast<unsigned long long>(kSeed));
    const std::vector<kmath_vect> points = gridPoints(kSeed);
    const ParabolaFit base = fitParabola(points, 30);
    ASSERT_EQ(base.status, 0);
    const kmath_vect vertex = vertexOf(base.result.parabola.pose);
    for (const int exponent : {-30, -20, -13, -1, 3, 15, 20, 30}) {
        SCOPED_TRACE("scale 2^" + std::to_string(exponent));
        const double scale = std::ldexp(1.0, exponent);
        const ParabolaFit scaled = fitParabola(moved(points, scale, 0.0, {0.0, 0.0}), 30);
        EXPECT_EQ(scaled.status, 0);
        if (scaled.status < 0) {
            continue;
        }
        EXPECT_EQ(scaled.result.parabola.coefficient * scale, base.result.parabola.coefficient);
        EXPECT_EQ(scaled.result.rms, base.result.rms * scale);
        EXPECT_EQ(turnOf(scaled.result.parabola.pose), turnOf(base.result.parabola.pose));
        const kmath_vect v = vertexOf(scaled.result.parabola.pose);
        EXPECT_EQ(v.x, vertex.x * scale);
        EXPECT_EQ(v.y, vertex.y * scale);
    }
}

struct Motion {
    const char* name;
    double scale;
    double angle;
    kmath_vect offset;
};

// Units callers use: millimetre-sized data in micrometres (1e3 .. 3e4) or in
// metres (1e-3 .. 1e-4), and the library's range 1e-6 .. 1e6, with and
// without turns and far offsets.
const Motion kMotions[] = {
    {"scale 1e-6", 1e-6, 0.0, {0.0, 0.0}},
    {"scale 1e-4", 1e-4, 0.0, {0.0, 0.0}},
    {"scale 1e-3, translated by 1e2", 1e-3, 0.0, {1e2, -1e2}},
    {"scale 0.37", 0.37, 0.0, {0.0, 0.0}},
    {"scale 10, turned 1.3", 10.0, 1.3, {0.0, 0.0}},
    {"scale 1e3, translated by 1e6", 1e3, 0.0, {1e6, 2e6}},
    {"scale 1e4", 1e4, 0.0, {0.0, 0.0}},
    {"scale 3e4, turned -2.2", 3e4, -2.2, {0.0, 0.0}},
    {"scale 1e6, translated by 1e8", 1e6, 0.0, {1e8, -1e8}},
    {"turned 0.4, translated by 1e6", 1.0, 0.4, {1e6, -1e6}},
    {"turned 2.9, translated by 1e8", 1.0, 2.9, {-1e8, 1e8}},
};

TEST(ParabolaInvariance, ScaledTurnedAndTranslatedPointsGiveTheMovedFit) {
    constexpr uint64_t kSeed = 3103;
    std::printf("[ seed     ] %llu\n", static_cast<unsigned long long>(kSeed));
    std::mt19937_64 random(kSeed);
    const TrueParabola truth{-0.8, {4.0, 3.0}, 0.2};
    const std::vector<kmath_vect> points = noisyParabola(random, truth, 40, -6.0, 4.0, 0.1);
    const double extent = 12.0;  // the points' reach about the origin
    for (const int32_t iterations : {1, 100}) {
        const ParabolaFit base = fitParabola(points, iterations);
        ASSERT_EQ(base.status, 0);
        const kmath_vect vertex = vertexOf(base.result.parabola.pose);
        for (const Motion& m : kMotions) {
            SCOPED_TRACE(std::string(m.name) + ", iterations " + std::to_string(iterations));
            const ParabolaFit fit = fitParabola(moved(points, m.scale, m.angle, m.offset), iterations);
            EXPECT_EQ(fit.status, 0);
            if (fit.status < 0) {
                continue;
            }
            // Placing the points rounds each coordinate by eps * (scale *
            // extent + |offset|): relative to their spread a perturbation of
            // eps * (1 + |offset| / (scale * extent)), which the fit passes on
            // with its conditioning (1e4 here, the search's angle included).
            const double offset = std::max(std::fabs(m.offset.x), std::fabs(m.offset.y));
            const double relative = 1e4 * kEps * (1.0 + offset / (m.scale * extent));
            // After a search the angle is settled only to the last step
            // (below 1e-7): rounding-level differences of the residuals may
            // end it elsewhere within that step. The rms is flat there (a
            // minimum), the angle, coefficient and vertex move with it.
            const double settled = iterations > 1 ? 1e-7 : 0.0;
            const double coefficient = std::fabs(base.result.parabola.coefficient);
            EXPECT_NEAR(std::fabs(fit.result.parabola.coefficient) * m.scale, coefficient,
                        (relative + 10.0 * settled) * coefficient);
            EXPECT_NEAR(fit.result.rms, base.result.rms * m.scale, relative * m.scale * extent);
            EXPECT_NEAR(angleGap(openingOf(fit.result.parabola), openingOf(base.result.parabola) + m.angle), 0.0,
                        relative + settled);
            const kmath_vect v = vertexOf(fit.result.parabola.pose);
            const kmath_vect expected = moved({vertex}, m.scale, m.angle, m.offset)[0];
            const double vertexTolerance = relative * (m.scale * extent + offset) + 10.0 * settled * m.scale * extent;
            EXPECT_NEAR(v.x, expected.x, vertexTolerance);
            EXPECT_NEAR(v.y, expected.y, vertexTolerance);
        }
    }
}

}  // namespace
}  // namespace korfit_test
