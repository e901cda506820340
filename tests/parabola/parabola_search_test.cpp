// The angle search against independent references: one pass gives the
// better of the two fits at the least-squares line's angle and a quarter
// turn further; more passes never give a larger rms; enough passes reach the
// local minimum of the residual over the angle.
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

constexpr double kQuarterTurn = 1.5707963267948966;

struct NoisyCase {
    const char* name;
    TrueParabola truth;
    double lo;
    double hi;
    double sigma;
    int32_t count;
};

const NoisyCase kNoisyCases[] = {
    {"tilted, one arm longer", {0.7, {3.0, -2.0}, 0.3}, -2.0, 5.0, 0.05, 40},
    {"flat, wide", {-1.2, {-10.0, 4.0}, 0.02}, -20.0, 25.0, 0.1, 60},
    {"steep, narrow", {2.4, {0.5, 0.5}, 4.0}, -1.0, 1.5, 0.01, 30},
    {"noisy, far away", {-2.9, {1e4, 2e4}, 0.5}, -3.0, 2.0, 0.3, 50},
    {"axis across the line", {0.1, {0.0, 0.0}, 0.1}, -10.0, 10.0, 0.2, 80},
};

std::vector<kmath_vect> noisyPoints(const NoisyCase& c, uint64_t seed) {
    std::mt19937_64 random(seed);
    return noisyParabola(random, c.truth, c.count, c.lo, c.hi, c.sigma);
}

// The spread of the points about their centroid, for absolute tolerances.
double spreadOf(const std::vector<kmath_vect>& points) {
    const TlsLine line = tlsLine(points);
    return std::sqrt((line.lambdaMax + line.lambdaMin) / static_cast<double>(points.size()));
}

TEST(ParabolaSearch, OnePassGivesTheBetterOfTheTwoStartingFits) {
    constexpr uint64_t kSeed = 1201;
    std::printf("[ seed     ] %llu\n", static_cast<unsigned long long>(kSeed));
    for (const NoisyCase& c : kNoisyCases) {
        SCOPED_TRACE(c.name);
        const std::vector<kmath_vect> points = noisyPoints(c, kSeed);
        const TlsLine line = tlsLine(points);
        const double lineAngle = std::atan2(line.s, line.c);
        const AngleFit across = referenceFitAtAngle(points, {}, lineAngle);
        const AngleFit along = referenceFitAtAngle(points, {}, lineAngle + kQuarterTurn);
        const AngleFit& better = along.rms < across.rms ? along : across;
        const double betterAngle = along.rms < across.rms ? lineAngle + kQuarterTurn : lineAngle;

        const ParabolaFit fit = fitParabola(points);
        ASSERT_EQ(fit.status, 0);
        // The library's line direction differs from the SVD one by rounding
        // (and possibly by a half turn, which negates the coefficient and
        // leaves the rms): relative 1e-9 covers the double-precision normal
        // equations against the long double QR at these conditions.
        EXPECT_NEAR(fit.result.rms, better.rms, 1e-9 * better.rms);
        EXPECT_NEAR(std::fabs(fit.result.parabola.coefficient), std::fabs(better.a), 1e-9 * std::fabs(better.a));
        const double turn = turnOf(fit.result.parabola.pose);
        EXPECT_LT(std::fabs(std::remainder(turn - betterAngle, kQuarterTurn * 2.0)), 1e-9);
    }
}

TEST(ParabolaSearch, MorePassesNeverGiveALargerRms) {
    constexpr uint64_t kSeed = 1202;
    std::printf("[ seed     ] %llu\n", static_cast<unsigned long long>(kSeed));
    for (const NoisyCase& c : kNoisyCases) {
        SCOPED_TRACE(c.name);
        const std::vector<kmath_vect> points = noisyPoints(c, kSeed);
        double previous = kParabolaInf;
        for (int32_t iterations = 1; iterations <= 40; ++iterations) {
            SCOPED_TRACE("iterations " + std::to_string(iterations));
            const ParabolaFit fit = fitParabola(points, iterations);
            ASSERT_EQ(fit.status, 0);
            // Each pass keeps its fit or moves to a strictly smaller
            // residual, evaluated identically: no tolerance.
            EXPECT_LE(fit.result.rms, previous);
            previous = fit.result.rms;
        }
    }
}

TEST(ParabolaSearch, EnoughPassesReachTheLocalMinimumOverTheAngle) {
    constexpr uint64_t kSeed = 1203;
    std::printf("[ seed     ] %llu\n", static_cast<unsigned long long>(kSeed));
    for (const NoisyCase& c : kNoisyCases) {
        SCOPED_TRACE(c.name);
        const std::vector<kmath_vect> points = noisyPoints(c, kSeed);
        const ParabolaFit fit = fitParabola(points, 500);
        ASSERT_EQ(fit.status, 0);
        const double minimum = referenceMinimumNear(points, {}, turnOf(fit.result.parabola.pose), 0.05, 100);
        // Off an exact parabola the residual is smooth in the angle; the
        // search stops with a step below 1e-7, so the angle is within a few
        // steps of the minimum and the rms above it by its square (1e-12
        // relative) plus the rounding of the solve.
        EXPECT_NEAR(fit.result.rms, minimum, 1e-9 * minimum + 1e-12 * spreadOf(points));
        // The fitted parabola lies near the one the points were drawn from.
        EXPECT_LT(curveGap(fit.result.parabola, c.truth, evenlySpaced(11, c.lo, c.hi)), 10.0 * c.sigma);
    }
}

}  // namespace
}  // namespace korfit_test
