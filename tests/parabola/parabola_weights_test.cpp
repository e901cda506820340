// The weighted entry: unit weights give the unweighted fit, weights beyond
// the points are ignored, and the weights enter the centroid, the normal
// equations and the rms as an independent weighted reference computes them.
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

std::vector<kmath_vect> noisyPoints(uint64_t seed, const TrueParabola& truth, int32_t count) {
    std::mt19937_64 random(seed);
    return noisyParabola(random, truth, count, -3.0, 5.0, 0.1);
}

std::vector<double> randomWeights(uint64_t seed, size_t count) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> weight(0.2, 3.0);
    std::vector<double> weights(count);
    for (double& w : weights) {
        w = weight(random);
    }
    return weights;
}

void expectSameFit(const ParabolaFit& a, const ParabolaFit& b) {
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.result.accepted, b.result.accepted);
    EXPECT_TRUE(sameBytes(a.result.parabola, b.result.parabola));
    EXPECT_EQ(a.result.rms, b.result.rms);
}

TEST(ParabolaWeights, UnitWeightsGiveTheUnweightedFitBitForBit) {
    constexpr uint64_t kSeed = 4101;
    std::printf("[ seed     ] %llu\n", static_cast<unsigned long long>(kSeed));
    const TrueParabola shapes[] = {{0.4, {1.0, 2.0}, 0.5}, {-2.0, {1e6, -3e5}, 0.05}, {3.0, {0.0, 0.0}, -1.5}};
    for (const TrueParabola& truth : shapes) {
        const std::vector<kmath_vect> points = noisyPoints(kSeed, truth, 33);
        for (const int32_t iterations : {1, 50}) {
            SCOPED_TRACE("iterations " + std::to_string(iterations));
            // A product by 1 and a sum of ones are exact: the weighted fit
            // forms the very numbers of the unweighted one.
            expectSameFit(fitParabolaWeighted(points, std::vector<double>(points.size(), 1.0), iterations),
                          fitParabola(points, iterations));
        }
    }
}

TEST(ParabolaWeights, WeightsBeyondThePointsAreIgnored) {
    constexpr uint64_t kSeed = 4102;
    std::printf("[ seed     ] %llu\n", static_cast<unsigned long long>(kSeed));
    const std::vector<kmath_vect> points = noisyPoints(kSeed, {0.9, {2.0, -2.0}, 0.3}, 20);
    const std::vector<double> weights = randomWeights(kSeed, points.size());
    std::vector<double> longer = weights;
    longer.insert(longer.end(), {1e9, -5.0, std::nan("")});
    expectSameFit(fitParabolaWeighted(points, longer, 20), fitParabolaWeighted(points, weights, 20));
}

TEST(ParabolaWeights, OnePassAgreesWithTheWeightedReferenceAtBothStarts) {
    constexpr uint64_t kSeed = 4103;
    std::printf("[ seed     ] %llu\n", static_cast<unsigned long long>(kSeed));
    const TrueParabola shapes[] = {{0.4, {1.0, 2.0}, 0.5}, {-2.0, {1e3, -3e2}, 0.05}, {2.5, {-4.0, 0.0}, 1.2}};
    for (const TrueParabola& truth : shapes) {
        const std::vector<kmath_vect> points = noisyPoints(kSeed, truth, 40);
        const std::vector<double> weights = randomWeights(kSeed + 1, points.size());
        // The starting line is the unweighted one.
        const TlsLine line = tlsLine(points);
        const double lineAngle = std::atan2(line.s, line.c);
        const AngleFit across = referenceFitAtAngle(points, weights, lineAngle);
        const AngleFit along = referenceFitAtAngle(points, weights, lineAngle + kQuarterTurn);
        const AngleFit& better = along.rms < across.rms ? along : across;
        const ParabolaFit fit = fitParabolaWeighted(points, weights);
        ASSERT_EQ(fit.status, 0);
        EXPECT_EQ(fit.result.accepted, 1);
        // As for the unweighted reference test: the double normal equations
        // against the long double QR, and the line's rounding.
        EXPECT_NEAR(fit.result.rms, better.rms, 1e-9 * better.rms);
        EXPECT_NEAR(std::fabs(fit.result.parabola.coefficient), std::fabs(better.a), 1e-9 * std::fabs(better.a));
    }
}

TEST(ParabolaWeights, AZeroWeightTakesAPointOutOfTheFitButNotOutOfTheStart) {
    constexpr uint64_t kSeed = 4104;
    std::printf("[ seed     ] %llu\n", static_cast<unsigned long long>(kSeed));
    const TrueParabola truth{0.3, {1.0, 1.0}, 0.4};
    const std::vector<kmath_vect> points = noisyPoints(kSeed, truth, 30);
    std::vector<kmath_vect> withOutlier = points;
    withOutlier.push_back({truth.vertex.x + 3.0, truth.vertex.y - 2.0});
    std::vector<double> weights(points.size(), 1.0);
    weights.push_back(0.0);
    // Both searches end at the same minimum of the same weighted residual;
    // only their starting lines differ.
    const ParabolaFit weighted = fitParabolaWeighted(withOutlier, weights, 500);
    const ParabolaFit without = fitParabola(points, 500);
    ASSERT_EQ(weighted.status, 0);
    ASSERT_EQ(without.status, 0);
    EXPECT_NEAR(weighted.result.rms, without.result.rms, 1e-9 * without.result.rms);
    EXPECT_NEAR(std::fabs(weighted.result.parabola.coefficient), std::fabs(without.result.parabola.coefficient),
                1e-5 * std::fabs(without.result.parabola.coefficient));
    // The unweighted fit of all points is pulled away by the outlier.
    const ParabolaFit pulled = fitParabola(withOutlier, 500);
    ASSERT_EQ(pulled.status, 0);
    EXPECT_GT(pulled.result.rms, 2.0 * without.result.rms);
}

}  // namespace
}  // namespace korfit_test
