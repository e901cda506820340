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

// Draws random noisy circles, fits them through the harness calls and compares the answers with
// circles computed by separate formulas. Each test seeds its own generator from kSeed plus an
// offset, then takes points and weights from it in turn, so the order of the draws decides the
// data. The algebraic references solve an eigenproblem, while the search tests score subsets of
// the points with the least-squares reference. Tolerances mostly scale with the radius, so small
// and large circles are held to the same relative accuracy.
std::vector<kmath_vect> noisyCircle(std::mt19937& random, const Circle& c, int n, double noise) {
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
    std::normal_distribution<double> offset(0.0, noise);
    std::vector<kmath_vect> points;
    for (int i = 0; i < n; ++i) {
        // Angle and radius are drawn in separate statements, which fixes their order. The noise is
        // purely radial, so it moves a point off the circle but never along it.
        const double a = angle(random);
        const double r = c.r + offset(random);
        points.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return points;
}

// Weights stay between 0.2 and 3, so no point vanishes from a fit and the heaviest counts at most
// 15 times the lightest.
std::vector<double> randomWeights(std::mt19937& random, std::size_t n) {
    std::uniform_real_distribution<double> weight(0.2, 3.0);
    std::vector<double> w;
    for (std::size_t i = 0; i < n; ++i) {
        w.push_back(weight(random));
    }
    return w;
}

// The tests add 1 to 4 to this seed so that their data differ and a change in one leaves the
// others alone. The standard does not fix the algorithms of the distributions, so another standard
// library may draw other points from the same seed.
constexpr unsigned kSeed = 20261225;

TEST(CircleReference, LeastSquaresMatchesTheNormalEquations) {
    std::printf("seed %u\n", kSeed);
    std::mt19937 random(kSeed);
    for (int trial = 0; trial < 20; ++trial) {
        // Over the trials the radius grows from 0.5 to 6.2 and the point count from 6 to 25.
        const Circle c{std::uniform_real_distribution<double>(-5, 5)(random), 2.0, 0.5 + trial * 0.3};
        const std::vector<kmath_vect> points = noisyCircle(random, c, 6 + trial, 0.1 * c.r);
        const std::vector<double> weights = randomWeights(random, points.size());
        SCOPED_TRACE(trial);
        // Well-conditioned noisy data: agreement to 1e-10 of the radius.
        CircleResult plain;
        ASSERT_EQ(callCircle(CircleEntry::Vector, points, {}, circleParams(), plain.get()), 0);
        expectCircle(*plain, kasaReference(points, ones(points.size())), 1e-10 * c.r);
        // The rms is recomputed from the returned circle, not from the reference, so this checks
        // that the reported rms belongs to the reported circle.
        EXPECT_NEAR(plain->rms, circleRms({plain->center.x, plain->center.y, plain->radius}, points), 1e-12 * c.r);
        CircleResult weighted;
        ASSERT_EQ(callCircle(CircleEntry::Weighted, points, weights, circleParams(), weighted.get()), 0);
        expectCircle(*weighted, kasaReference(points, weights), 1e-10 * c.r);
        // Constraint 0 reaches the same least-squares circle through the algebraic fit, and is
        // allowed ten times the tolerance of the direct path.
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
        // Folds the lower half onto the upper one. With c.y = -3, a point at y = -4 moves to -2.
        // Its distance from the centre is unchanged, so the radial noise survives.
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
            // The general weighted entry with the matching algebraicMethod must give the same
            // circle as the direct call, which ties the method numbers 1 and 2 to the constraint
            // numbers.
            CircleResult viaEntry;
            ASSERT_EQ(callCircle(CircleEntry::Weighted, points, weights, circleParams(0, taubin ? 2 : 1),
                                 viaEntry.get()),
                      0);
            expectCircle(*viaEntry, expected, 1e-8 * c.r);
        }
    }
}

// The augmented constraints, built in the test from their definition in
// normalised coordinates (zero weighted mean, unit spread): constraint 3 is
// Taubin's matrix with 2*(m_i + m_j) added to every entry, m the mean
// monomial (z, X, Y, 1); constraint 4 subtracts, per point and with
// f = 1/n^2, f*(S + S^T) with S = V G xi xi^T, f*trace(G V)*xi xi^T and
// f*(xi^T G xi)*V, G the pseudo-inverse of M. The eigenvalue of smallest
// magnitude, found as the real eigenvalue of largest magnitude of M^-1 N.
Circle augmentedReference(const std::vector<kmath_vect>& points, const std::vector<double>& weights, bool corrected) {
    // The weighted mean is removed first, so the squares formed below do not lose digits to a
    // large common offset.
    double w = 0, mx = 0, my = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        w += weights[i];
        mx += weights[i] * points[i].x;
        my += weights[i] * points[i].y;
    }
    mx /= w;
    my /= w;
    double spread = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        spread += weights[i] / w * ((points[i].x - mx) * (points[i].x - mx) + (points[i].y - my) * (points[i].y - my));
    }
    // Scaling by t makes the weighted mean of x * x + y * y equal to 1. If every point is 2 from
    // the mean, spread is 4 and t is 0.5. The points must not all coincide, or spread would be
    // zero.
    const double t = 1.0 / std::sqrt(spread);
    std::vector<Eigen::Vector4d> xis;
    Eigen::Matrix4d m = Eigen::Matrix4d::Zero();
    Eigen::Vector4d mean = Eigen::Vector4d::Zero();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double x = (points[i].x - mx) * t;
        const double y = (points[i].y - my) * t;
        xis.emplace_back(x * x + y * y, x, y, 1.0);
        // Dividing by w makes the weights sum to 1, so the scale of the weights cancels out of
        // both m and mean.
        m += weights[i] / w * xis.back() * xis.back().transpose();
        mean += weights[i] / w * xis.back();
    }
    Eigen::Matrix4d n = Eigen::Matrix4d::Zero();
    n(0, 0) = 4 * mean(0);
    n(0, 1) = n(1, 0) = 2 * mean(1);
    n(0, 2) = n(2, 0) = 2 * mean(2);
    n(1, 1) = n(2, 2) = 1;
    // After normalisation mean is (1, 0, 0, 1) up to rounding. Entry (0, 0) therefore goes from 4
    // to 8 and entry (3, 3) from 0 to 4. Running over all i and j keeps n symmetric.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            n(i, j) += 2 * (mean(i) + mean(j));
        }
    }
    if (corrected) {
        const Eigen::JacobiSVD<Eigen::Matrix4d> svd(m, Eigen::ComputeFullU | Eigen::ComputeFullV);
        Eigen::Vector4d inverted = Eigen::Vector4d::Zero();
        for (int i = 0; i < 4; ++i) {
            // Eigen sorts singular values in decreasing order, so index 0 holds the largest. A
            // value at or below 1e-10 of it counts as zero and keeps a zero inverse; with a
            // largest value of 2, the cut is at 2e-10.
            if (svd.singularValues()(i) * 1e10 > svd.singularValues()(0)) {
                inverted(i) = 1.0 / svd.singularValues()(i);
            }
        }
        const Eigen::Matrix4d g = svd.matrixV() * inverted.asDiagonal() * svd.matrixU().transpose();
        const double f = 1.0 / (static_cast<double>(points.size()) * static_cast<double>(points.size()));
        for (const Eigen::Vector4d& xi : xis) {
            Eigen::Matrix4d v = Eigen::Matrix4d::Zero();
            v(0, 0) = 4 * xi(0);
            v(0, 1) = v(1, 0) = xi(1);
            v(0, 2) = v(2, 0) = xi(2);
            v(1, 1) = v(2, 2) = 1;
            const Eigen::Matrix4d s = v * g * (xi * xi.transpose());
            // s alone is not symmetric, so its transpose is subtracted with it to keep n
            // symmetric.
            n -= f * (s + s.transpose());
            n -= f * (g * v).trace() * (xi * xi.transpose());
            n -= f * xi.dot(g * xi) * v;
        }
    }
    // From M a = lambda N a follows M^-1 N a = (1 / lambda) a, which is why the largest value here
    // stands for the smallest lambda. The product is not symmetric in general, so the general
    // solver is needed. m must be invertible: points exactly on one circle would make it singular,
    // and the noise prevents that.
    Eigen::EigenSolver<Eigen::Matrix4d> solver(m.inverse() * n);
    int best = -1;
    for (int i = 0; i < 4; ++i) {
        const auto mu = solver.eigenvalues()(i);
        // The test for best < 0 comes first so that the first real eigenvalue is accepted without
        // reading index -1.
        if (std::fabs(mu.imag()) < 1e-12 &&
            (best < 0 || std::fabs(mu.real()) > std::fabs(solver.eigenvalues()(best).real()))) {
            best = i;
        }
    }
    EXPECT_GE(best, 0);
    const Eigen::Vector4d a = solver.eigenvectors().col(best).real();
    // The vector a describes a(0) * (x * x + y * y) + a(1) * x + a(2) * y + a(3) = 0. For (1, 0,
    // 0, -1) the centre is the mean and the normalised radius is sqrt(4) / 2 = 1; with t = 0.5
    // that becomes 2. Only ratios of the entries count, so the length and sign of the eigenvector
    // do not matter.
    return Circle{mx - a(1) / (2 * a(0)) / t, my - a(2) / (2 * a(0)) / t,
                  std::sqrt(a(1) * a(1) + a(2) * a(2) - 4 * a(0) * a(3)) / (2 * std::fabs(a(0))) / t};
}

TEST(CircleReference, AugmentedConstraintsMatchTheirDefinition) {
    std::mt19937 random(kSeed + 4);
    for (int trial = 0; trial < 20; ++trial) {
        const Circle c{-2.0, 4.0, 1.5 + 0.1 * trial};
        std::vector<kmath_vect> points = noisyCircle(random, c, 7 + trial, 0.05 * c.r);
        for (kmath_vect& p : points) {
            // Folds the left half onto the right one: with c.x = -2, a point at x = -3 moves to
            // -1.
            p.x = c.x + std::fabs(p.x - c.x);  // an arc
        }
        const std::vector<double> weights = randomWeights(random, points.size());
        for (const bool corrected : {false, true}) {
            SCOPED_TRACE(testing::Message() << "trial " << trial << (corrected ? ", constraint 4" : ", constraint 3"));
            CircleResult result;
            ASSERT_EQ(callAlgebraic(points, weights, corrected ? 4 : 3, result.get()), 0);
            expectCircle(*result, augmentedReference(points, weights, corrected), 1e-8 * c.r);
        }
    }
}

// Every subset of n - k points, fitted by the least-squares circle and
// scored by its rms over its own points: the smallest score and its
// left-out set.
struct BruteForce {
    // Starts above any realistic score, so the first subset with an ordinary rms replaces it.
    double rms = 1e300;
    std::vector<int32_t> left;
};

BruteForce bruteForce(const std::vector<kmath_vect>& points, int k) {
    const int n = static_cast<int>(points.size());
    BruteForce best;
    std::vector<bool> out(static_cast<std::size_t>(n), false);
    std::fill(out.begin(), out.begin() + k, true);
    // next_permutation reaches every arrangement only when it starts from the sorted one. For n =
    // 4 and k = 1 the mask starts as 0001 and takes 4 distinct forms, one for each point left out.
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
        // The strict comparison keeps the first subset on a tie, and a NaN score can never win.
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
            // With the radius at 2, the distances from the centre are 0.3, 5.0 and 0.7 for i = 0,
            // 1 and 2, all far beyond the noise of 0.01.
            const double d = (i % 2 == 0) ? 0.3 + 0.2 * i : 4.0 + i;  // inside, then outside
            const double a = 1.0 + 2.0 * i;
            // The remainder keeps the position inside the current vector: for trial 11 and i = 2
            // there are 9 points, and 15 % 9 gives 6. Later insertions may shift earlier outliers,
            // which is harmless because the brute force works on the finished vector.
            points.insert(points.begin() + (2 * i + trial) % static_cast<int>(points.size()),
                          kmath_vect{c.x + d * std::cos(a), c.y + d * std::sin(a)});
        }
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", k = " << k);
        const BruteForce expected = bruteForce(points, k);
        CircleResult result;
        ASSERT_EQ(callCircle(CircleEntry::Vector, points, {}, circleParams(k), result.get()), 0);
        EXPECT_NEAR(result->rms, expected.rms, 1e-9);
        std::vector<int32_t> left = result.ignored();
        // The search orders its indices by inner and outer distance, while bruteForce collects
        // them in ascending order, so they are sorted before comparing.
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
            // A braced list is evaluated from left to right, so x is always drawn before y.
            points.push_back({coordinate(random), coordinate(random)});
        }
        const int k = 1 + trial % 3;
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", k = " << k);
        CircleResult result;
        ASSERT_EQ(callCircle(CircleEntry::Vector, points, {}, circleParams(k), result.get()), 0);
        // Only a lower bound is checked, since these points have no clear outliers and the best
        // window may be worse than the best subset. The factor leaves room for rounding between
        // two separate rms calculations.
        EXPECT_GE(result->rms, bruteForce(points, k).rms * (1.0 - 1e-9));
    }
}

}  // namespace
}  // namespace korfit_test
