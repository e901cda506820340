// Agreement with independent methods computed here: the weighted
// least-squares circle from the normal equations, the Pratt and Taubin
// circles from the textbook generalised eigenproblem, and the outlier search
// against a brute force over every subset of kept points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "circle_fit_harness.h"

namespace korfit_test {
namespace {

std::vector<kmath_vect> noisyCircle(std::mt19937& random, const Circle& c, int n, double noise) {
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
    std::normal_distribution<double> offset(0.0, noise);
    std::vector<kmath_vect> points;
    for (int i = 0; i < n; ++i) {
        const double a = angle(random);
        const double r = c.r + offset(random);
        points.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return points;
}

std::vector<double> randomWeights(std::mt19937& random, std::size_t n) {
    std::uniform_real_distribution<double> weight(0.2, 3.0);
    std::vector<double> w;
    for (std::size_t i = 0; i < n; ++i) {
        w.push_back(weight(random));
    }
    return w;
}

constexpr unsigned kSeed = 20261225;

TEST(CircleReference, LeastSquaresMatchesTheNormalEquations) {
    std::printf("seed %u\n", kSeed);
    std::mt19937 random(kSeed);
    for (int trial = 0; trial < 20; ++trial) {
        const Circle c{std::uniform_real_distribution<double>(-5, 5)(random), 2.0, 0.5 + trial * 0.3};
        const std::vector<kmath_vect> points = noisyCircle(random, c, 6 + trial, 0.1 * c.r);
        const std::vector<double> weights = randomWeights(random, points.size());
        SCOPED_TRACE(trial);
        // Well-conditioned noisy data: agreement to 1e-10 of the radius.
        CircleResult plain;
        ASSERT_EQ(callCircle(CircleEntry::Vector, points, {}, circleParams(), plain.get()), 0);
        expectCircle(*plain, kasaReference(points, ones(points.size())), 1e-10 * c.r);
        EXPECT_NEAR(plain->rms, circleRms({plain->center.x, plain->center.y, plain->radius}, points), 1e-12 * c.r);
        CircleResult weighted;
        ASSERT_EQ(callCircle(CircleEntry::Weighted, points, weights, circleParams(), weighted.get()), 0);
        expectCircle(*weighted, kasaReference(points, weights), 1e-10 * c.r);
        CircleResult kasa;
        ASSERT_EQ(callAlgebraic(points, weights, 0, kasa.get()), 0);
        expectCircle(*kasa, kasaReference(points, weights), 1e-9 * c.r);
    }
}

TEST(CircleReference, PrattAndTaubinMatchTheGeneralisedEigenproblem) {
    std::mt19937 random(kSeed + 1);
    for (int trial = 0; trial < 20; ++trial) {
        const Circle c{1.0, -3.0, 1.0 + 0.2 * trial};
        // An arc, so that the constraints give visibly different circles.
        std::vector<kmath_vect> points = noisyCircle(random, c, 8 + trial, 0.05 * c.r);
        for (kmath_vect& p : points) {
            p.y = c.y + std::fabs(p.y - c.y);
        }
        const std::vector<double> weights = randomWeights(random, points.size());
        for (const bool taubin : {false, true}) {
            SCOPED_TRACE(testing::Message() << "trial " << trial << (taubin ? " Taubin" : " Pratt"));
            const Circle expected = eigenReference(points, weights, taubin);
            CircleResult result;
            ASSERT_EQ(callAlgebraic(points, weights, taubin ? 2 : 1, result.get()), 0);
            // Two eigen-solvers on a 4x4 problem of moderate condition.
            expectCircle(*result, expected, 1e-8 * c.r);
            CircleResult viaEntry;
            ASSERT_EQ(callCircle(CircleEntry::Weighted, points, weights, circleParams(0, taubin ? 2 : 1),
                                 viaEntry.get()),
                      0);
            expectCircle(*viaEntry, expected, 1e-8 * c.r);
        }
    }
}

// Every subset of n - k points, fitted by the least-squares circle and
// scored by its rms over its own points: the smallest score and its
// left-out set.
struct BruteForce {
    double rms = 1e300;
    std::vector<int32_t> left;
};

BruteForce bruteForce(const std::vector<kmath_vect>& points, int k) {
    const int n = static_cast<int>(points.size());
    BruteForce best;
    std::vector<bool> out(static_cast<std::size_t>(n), false);
    std::fill(out.begin(), out.begin() + k, true);
    std::sort(out.begin(), out.end());
    do {
        std::vector<kmath_vect> kept;
        std::vector<int32_t> left;
        for (int i = 0; i < n; ++i) {
            if (out[static_cast<std::size_t>(i)]) {
                left.push_back(i);
            } else {
                kept.push_back(points[static_cast<std::size_t>(i)]);
            }
        }
        const double rms = circleRms(kasaReference(kept, ones(kept.size())), kept);
        if (rms < best.rms) {
            best = {rms, left};
        }
    } while (std::next_permutation(out.begin(), out.end()));
    return best;
}

TEST(CircleReference, TheSearchFindsTheBestSubsetWhenOutliersStandApart) {
    std::mt19937 random(kSeed + 2);
    for (int trial = 0; trial < 12; ++trial) {
        const int k = 1 + trial % 3;
        const Circle c{0.5, 0.5, 2.0};
        std::vector<kmath_vect> points = noisyCircle(random, c, 7, 0.01);
        for (int i = 0; i < k; ++i) {
            const double d = (i % 2 == 0) ? 0.3 + 0.2 * i : 4.0 + i;  // inside, then outside
            const double a = 1.0 + 2.0 * i;
            points.insert(points.begin() + (2 * i + trial) % static_cast<int>(points.size()),
                          kmath_vect{c.x + d * std::cos(a), c.y + d * std::sin(a)});
        }
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", k = " << k);
        const BruteForce expected = bruteForce(points, k);
        CircleResult result;
        ASSERT_EQ(callCircle(CircleEntry::Vector, points, {}, circleParams(k), result.get()), 0);
        EXPECT_NEAR(result->rms, expected.rms, 1e-9);
        std::vector<int32_t> left = result.ignored();
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, expected.left);
    }
}

// On any data the search scores windows, which are subsets: it can never
// beat the brute force.
TEST(CircleReference, TheSearchNeverBeatsTheBruteForce) {
    std::mt19937 random(kSeed + 3);
    std::uniform_real_distribution<double> coordinate(-3.0, 3.0);
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<kmath_vect> points;
        for (int i = 0; i < 7; ++i) {
            points.push_back({coordinate(random), coordinate(random)});
        }
        const int k = 1 + trial % 3;
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", k = " << k);
        CircleResult result;
        ASSERT_EQ(callCircle(CircleEntry::Vector, points, {}, circleParams(k), result.get()), 0);
        EXPECT_GE(result->rms, bruteForce(points, k).rms * (1.0 - 1e-9));
    }
}

}  // namespace
}  // namespace korfit_test
