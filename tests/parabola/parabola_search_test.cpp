// The angle search against independent references: one pass gives the
// better of the two fits at the least-squares line's angle and a quarter
// turn further; more passes never give a larger rms; enough passes reach the
// local minimum of the residual over the angle.
#include <gtest/gtest.h>

#include <algorithm>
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

// The search written out from its description, on the reference residual:
// the angle at which its last pass began (where the fit is reported), the
// residual there, and the smallest step it compared with.
struct ModelSearch {
    double angle = 0.0;
    double rms = 0.0;
    double smallestStep = 0.1;
};

ModelSearch modelSearch(const std::vector<kmath_vect>& points, const std::vector<double>& weights, double start,
                        int32_t iterations) {
    auto residual = [&](double angle) { return referenceFitAtAngle(points, weights, angle).rms; };
    ModelSearch out;
    double angle = start;
    double h = 0.1;
    double previous = angle + 1.0;
    double f0 = 0.0;
    for (int32_t pass = 1;; ++pass) {
        if (angle != previous) {
            f0 = residual(angle);
            out.angle = angle;
            out.rms = f0;
        }
        previous = angle;
        out.smallestStep = std::min(out.smallestStep, h);
        const double fm = residual(angle - h);
        const double fp = residual(angle + h);
        if (fp < f0 && fp < fm) {
            angle += h;
            h = 1.5 * h < 0.1 ? 1.5 * h : h;
        } else if (fm < f0 && fm < fp) {
            angle -= h;
            h = 1.5 * h < 0.1 ? 1.5 * h : h;
        } else {
            const double g1 = (fp - f0) / (0.5 * h);
            const double g0 = (f0 - fm) / (0.5 * h);
            const double k = (g1 - g0) / h;
            const double delta = std::fabs(k) > std::fabs(g1 + g0) * 1e-12 ? 0.5 * (g1 + g0) / k : 0.0;
            const double candidate = angle - delta;
            const double fc = std::fabs(std::remainder(candidate - angle, 2.0 * 3.14159265358979323846)) <= h
                                  ? residual(candidate)
                                  : kParabolaInf;
            if (fc < f0) {
                angle = candidate;
                h *= 0.1;
            } else {
                h *= 0.5;
            }
            if (h < 1e-7) {
                break;
            }
        }
        if (pass >= iterations) {
            break;
        }
    }
    return out;
}

// Pass by pass the fit follows the search as described: its steps and the
// growth cap, the interpolated jump and its within-one-step test, the two
// shrink factors, and which start wins. Compared while the steps stay above
// 1e-5, where the residual differences the search compares are far above
// the rounding of either residual.
TEST(ParabolaSearch, EachPassMovesAsTheSearchIsDescribed) {
    constexpr uint64_t kSeed = 1204;
    std::printf("[ seed     ] %llu\n", static_cast<unsigned long long>(kSeed));
    for (const NoisyCase& c : kNoisyCases) {
        const std::vector<kmath_vect> points = noisyPoints(c, kSeed);
        for (const bool weighted : {false, true}) {
            std::vector<double> weights;
            if (weighted) {
                for (size_t i = 0; i < points.size(); ++i) {
                    weights.push_back(0.5 + static_cast<double>((i * 5) % 7) / 4.0);
                }
            }
            const TlsLine line = tlsLine(points);
            const double lineAngle = std::atan2(line.s, line.c);
            int32_t lastCompared = 0;
            for (int32_t iterations = 1; iterations <= 25; ++iterations) {
                SCOPED_TRACE(std::string(c.name) + (weighted ? ", weighted" : "") + ", iterations " +
                             std::to_string(iterations));
                const ModelSearch across = modelSearch(points, weights, lineAngle, iterations);
                const ModelSearch along = modelSearch(points, weights, lineAngle + kQuarterTurn, iterations);
                if (std::min(across.smallestStep, along.smallestStep) < 1e-5 ||
                    std::fabs(across.rms - along.rms) < 1e-9 * across.rms) {
                    break;
                }
                const ModelSearch& better = along.rms < across.rms ? along : across;
                const ParabolaFit fit =
                    weighted ? fitParabolaWeighted(points, weights, iterations) : fitParabola(points, iterations);
                ASSERT_EQ(fit.status, 0);
                // A jump lands where the interpolation puts it; rounding of
                // the residuals moves it by about their error over the step
                // times the curvature: well below 1e-7 rad for steps above 1e-5.
                EXPECT_LT(std::fabs(std::remainder(turnOf(fit.result.parabola.pose) - better.angle, 2.0 * kQuarterTurn)),
                          1e-7);
                EXPECT_NEAR(fit.result.rms, better.rms, 1e-8 * better.rms);
                lastCompared = iterations;
            }
            // Every case is followed through its first steps and jumps.
            std::printf("[ passes   ] %s%s: %d\n", c.name, weighted ? ", weighted" : "", lastCompared);
            EXPECT_GE(lastCompared, 5) << c.name;
        }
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
