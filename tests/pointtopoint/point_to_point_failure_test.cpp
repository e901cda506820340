// Failure rows of the point-to-point fit with their exact statuses and what
// each leaves in the result record; acceptance; null arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "korfit/korfit.h"
#include "pairwise_fits.h"
#include "pairwise_reference.h"
#include "runtime_vectors.h"

namespace korfit_test {
namespace {

const kmath_xformLinear kSentinelTransform = sentinelResult<kmath_pointToPointFitResult>().transform;

void expectUntouched(const kmath_pointToPointFitResult& r) {
    EXPECT_EQ(r.accepted, 7);
    EXPECT_EQ(r.rms, -123.0);
    expectTransformBitEqual(r.transform, kSentinelTransform);
}

// Failures after the solver leave accepted and rms as they were.
void expectAcceptedAndRmsUntouched(const kmath_pointToPointFitResult& r) {
    EXPECT_EQ(r.accepted, 7);
    EXPECT_EQ(r.rms, -123.0);
}

std::vector<kmath_vect> somePoints(int n) {
    std::vector<kmath_vect> p;
    for (int i = 0; i < n; ++i) {
        p.push_back({std::cos(1.3 * i) * (i + 1), std::sin(0.7 * i) * (2 + i)});
    }
    return p;
}

TEST(PointToPointFailure, TooFewPairs) {
    struct Case {
        int32_t dof;
        int pairs;
        kStatus status;
    };
    const Case cases[] = {
        {3, 2, kmath_errUnderdetermined}, {5, 2, kmath_errUnderdetermined}, {6, 2, kmath_errUnderdetermined},
        {4, 2, 0},                        {4, 1, kmath_errUnderdetermined}, {3, 0, kmath_errUnderdetermined},
        {4, 0, kmath_errUnderdetermined}, {5, 0, kmath_errUnderdetermined}, {6, 0, kmath_errUnderdetermined},
        {6, -1, kmath_errUnderdetermined},
    };
    const std::vector<kmath_vect> from = somePoints(3);
    const std::vector<kmath_vect> to = mapped(rotationScale(0.3, 2.0, 2.0, 1.0, 1.0), from);
    for (const Case& c : cases) {
        SCOPED_TRACE("dof " + std::to_string(c.dof) + " pairs " + std::to_string(c.pairs));
        kmath_pointToPointFitParams params;
        ASSERT_EQ(kmath_pointToPointFitParams_init(&params), 0);
        params.dof = c.dof;
        kmath_pointToPointFitResult r = sentinelResult<kmath_pointToPointFitResult>();
        ASSERT_EQ(kmath_pointToPointFit(&params, to.data(), from.data(), c.pairs, &r), c.status);
        if (c.status == 0) {
            // Two pairs determine the similarity exactly.
            expectAffineNear(Affine::of(r.transform), rotationScale(0.3, 2.0, 2.0, 1.0, 1.0), 1e-14, 1e-13);
            EXPECT_EQ(r.accepted, 1);
        } else {
            expectUntouched(r);
        }
    }
}

TEST(PointToPointFailure, WeightSums) {
    const std::vector<kmath_vect> from = somePoints(6);
    // Exact data of every family, so that each dof fits them exactly.
    const std::vector<kmath_vect> to = mapped(rotationScale(0.4, 1.0, 1.0, 3.0, 4.0), from);
    struct Case {
        const char* name;
        std::vector<double> weights;
        kStatus status;
    };
    const Case cases[] = {
        {"all zero", {0, 0, 0, 0, 0, 0}, kmath_errUnderdetermined},
        {"sum zero", {1, -1, 2, -2, 0.5, -0.5}, kmath_errUnderdetermined},
        {"sum negative", {1, 1, 1, 1, 1, -6}, kmath_errUnderdetermined},
        {"NaN", {1, 1, std::nan(""), 1, 1, 1}, kmath_errUnderdetermined},
        // The negative weight sits on a pair near the weighted centre, so the
        // weighted scatter stays positive definite (checked below).
        {"negative but positive sum", {-0.5, 1, 1, 1, 1, 1}, 0},
    };
    for (const Case& c : cases) {
        if (c.status == 0) {
            ASSERT_TRUE(weightedScatterIsPositiveDefinite(from, c.weights)) << c.name;
        }
        for (int32_t dof = 3; dof <= 6; ++dof) {
            SCOPED_TRACE(std::string(c.name) + " dof " + std::to_string(dof));
            const PointFit fit = fitPointPairs(dof, to, from, &c.weights);
            ASSERT_EQ(fit.status, c.status);
            if (c.status == 0) {
                // Exact data are fitted exactly whatever the weights; rounding
                // that a negative weight tips below zero counts as 0.
                EXPECT_LE(fit.result.rms, 1e-13);
                EXPECT_EQ(fit.result.accepted, 1);
            } else if (dof != 3) {
                expectUntouched(fit.result);
            } else {
                expectAcceptedAndRmsUntouched(fit.result);
            }
        }
    }
}

// Vector entries compare the sizes before any parameter is looked at.
TEST(PointToPointFailure, SizeMismatchComesBeforeParameterChecks) {
    PointVector five(somePoints(5));
    PointVector four(somePoints(4));
    DoubleVector fiveWeights(std::vector<double>(5, 1.0));
    DoubleVector fourWeights(std::vector<double>(4, 1.0));
    for (const int32_t dof : {7, 6}) {
        for (const double threshold : {-1.0, 1.0}) {
            SCOPED_TRACE("dof " + std::to_string(dof) + " threshold " + std::to_string(threshold));
            kmath_pointToPointFitParams params{threshold, dof};
            kmath_pointToPointFitResult r = sentinelResult<kmath_pointToPointFitResult>();
            EXPECT_EQ(kmath_pointToPointFitVector(&params, five.get(), four.get(), &r), kmath_errSizeMismatch);
            EXPECT_EQ(kmath_pointToPointFitVector(&params, four.get(), five.get(), &r), kmath_errSizeMismatch);
            EXPECT_EQ(kmath_pointToPointFitWeightedVector(&params, five.get(), four.get(), fiveWeights.get(), &r),
                      kmath_errSizeMismatch);
            EXPECT_EQ(kmath_pointToPointFitWeightedVector(&params, five.get(), five.get(), fourWeights.get(), &r),
                      kmath_errSizeMismatch);
            EXPECT_EQ(kmath_pointToPointFitWeightedVector(&params, four.get(), four.get(), fiveWeights.get(), &r),
                      kmath_errSizeMismatch);
            expectUntouched(r);
        }
    }
}

TEST(PointToPointFailure, ParametersRefusedBeforeAnySum) {
    struct Case {
        const char* name;
        double threshold;
        int32_t dof;
        kStatus status;
    };
    const Case cases[] = {
        {"dof 7", 1.0, 7, kmath_errBadMode},
        {"dof 2", 1.0, 2, kmath_errBadMode},
        {"dof -3", 1.0, -3, kmath_errBadMode},
        {"negative threshold", -1e-300, 6, kmath_errRmsThreshold},
        {"negative threshold first", -1.0, 9, kmath_errRmsThreshold},
        {"minus infinity", -kInfinity, 3, kmath_errRmsThreshold},
    };
    const std::vector<kmath_vect> from = somePoints(5);
    const std::vector<kmath_vect> to = from;
    const std::vector<double> weights(5, 1.0);
    PointVector toVector(to);
    PointVector fromVector(from);
    DoubleVector weightVector(weights);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kmath_pointToPointFitParams params{c.threshold, c.dof};
        EXPECT_EQ(kmath_pointToPointFitParams_validate(&params), c.status);
        kmath_pointToPointFitResult r = sentinelResult<kmath_pointToPointFitResult>();
        EXPECT_EQ(kmath_pointToPointFit(&params, to.data(), from.data(), 5, &r), c.status);
        EXPECT_EQ(kmath_pointToPointFitWeighted(&params, to.data(), from.data(), weights.data(), 5, &r), c.status);
        EXPECT_EQ(kmath_pointToPointFitVector(&params, toVector.get(), fromVector.get(), &r), c.status);
        EXPECT_EQ(kmath_pointToPointFitWeightedVector(&params, toVector.get(), fromVector.get(), weightVector.get(),
                                                      &r),
                  c.status);
        expectUntouched(r);
    }
}

// All from-points in one place (small integers, so the centred sums are
// exactly 0): every solver fails, and so do from-points all on the x axis
// for the affine solver while the similarity still succeeds.
TEST(PointToPointFailure, DegenerateFromPoints) {
    const std::vector<kmath_vect> same(5, kmath_vect{3.0, -2.0});
    const std::vector<kmath_vect> to = somePoints(5);
    for (int32_t dof = 3; dof <= 6; ++dof) {
        SCOPED_TRACE(dof);
        const PointFit fit = fitPointPairs(dof, to, same);
        EXPECT_EQ(fit.status, kmath_errUnderdetermined);
        expectUntouched(fit.result);
    }
    // Far from the origin the same holds: the sums about the first pair are 0.
    const std::vector<kmath_vect> farSame(5, kmath_vect{1e8 + 0.1, -3e7 + 0.7});
    for (int32_t dof = 3; dof <= 6; ++dof) {
        SCOPED_TRACE(dof);
        EXPECT_EQ(fitPointPairs(dof, to, farSame).status, kmath_errUnderdetermined);
    }

    std::vector<kmath_vect> onAxis;
    for (int i = 0; i < 6; ++i) {
        onAxis.push_back({static_cast<double>(i * i - 3), 0.0});
    }
    const Affine similarity = rotationScale(0.5, 2.0, 2.0, 1.0, -1.0);
    const PointFit affine = fitPointPairs(6, mapped(similarity, onAxis), onAxis);
    EXPECT_EQ(affine.status, kmath_errUnderdetermined);
    expectUntouched(affine.result);
    const PointFit fitted = fitPointPairs(4, mapped(similarity, onAxis), onAxis);
    ASSERT_EQ(fitted.status, 0);
    expectAffineNear(Affine::of(fitted.result.transform), similarity, 1e-14, 1e-13);
}

// Points that are not numbers fail instead of giving a NaN transform.
TEST(PointToPointFailure, NonFiniteDataFail) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double bad : {nan, kInfinity}) {
        for (int which = 0; which < 2; ++which) {
            std::vector<kmath_vect> from = somePoints(6);
            std::vector<kmath_vect> to = mapped(Affine{}, from);
            (which == 0 ? from : to)[3].y = bad;
            for (int32_t dof = 3; dof <= 6; ++dof) {
                SCOPED_TRACE("dof " + std::to_string(dof) + " which " + std::to_string(which));
                const PointFit fit = fitPointPairs(dof, to, from);
                EXPECT_EQ(fit.status, kmath_errUnderdetermined);
                expectAcceptedAndRmsUntouched(fit.result);
            }
        }
    }
}

// Exact data far from the origin with a negative weight: every residual is
// rounding noise of about eps*1e6, which the negative weight may tip below
// zero; that counts as an exact fit, not as a failure.
TEST(PointToPointFailure, NegativeWeightsOnExactDataFarAway) {
    SeededRng rng(516);
    for (int trial = 0; trial < 20; ++trial) {
        const std::vector<kmath_vect> from = scaledShifted(randomPoints(rng, 6, 10.0), 1.0, {1e6, 2e6});
        const std::vector<kmath_vect> to = mapped(rotationScale(rng.uniform(-3, 3), 1.0, 1.0, 5.0, 5.0), from);
        const std::vector<double> weights = {1, 1, 1, 1, 1, -0.25};
        if (!weightedScatterIsPositiveDefinite(from, weights)) {
            continue;  // an indefinite weighted problem has no minimum to find
        }
        for (int32_t dof = 3; dof <= 6; ++dof) {
            SCOPED_TRACE("trial " + std::to_string(trial) + " dof " + std::to_string(dof));
            const PointFit fit = fitPointPairs(dof, to, from, &weights);
            ASSERT_EQ(fit.status, 0);
            EXPECT_LE(fit.result.rms, 64 * kEps * 3e6);
            EXPECT_EQ(fit.result.accepted, 1);
        }
    }
}

// The weighted square sum of the returned transform, formed as the fit forms
// it (the runtime's mapping and subtraction, pairs in order).
double weightedSquareSum(const kmath_xformLinear& t, const std::vector<kmath_vect>& to,
                         const std::vector<kmath_vect>& from, const std::vector<double>& w) {
    double sum = 0.0;
    for (size_t i = 0; i < to.size(); ++i) {
        kmath_vect q;
        kmath_vect d;
        EXPECT_EQ(kmath_xformLinear_mapPoint(&t, &from[i], &q), 0);
        EXPECT_EQ(kmath_vect_initSubtract(&d, &to[i], &q), 0);
        sum += w[i] * (d.x * d.x + d.y * d.y);
    }
    return sum;
}

// Exact data at (1e6, 2e6) with one negative weight (seed 5150): in some
// trials the rounding noise of the residuals, weighted, sums to a negative
// number. That sum is within rounding, so it counts as 0: rms exactly 0,
// not NaN. The test checks that the branch is reached.
TEST(PointToPointFailure, NegativeSumWithinRoundingCountsAsZero) {
    SeededRng rng(5150);
    const std::vector<double> weights = {1, 1, 1, 1, 1, -0.25};
    int reached = 0;
    for (int trial = 0; trial < 40; ++trial) {
        const std::vector<kmath_vect> from = scaledShifted(randomPoints(rng, 6, 10.0), 1.0, {1e6, 2e6});
        const std::vector<kmath_vect> to = mapped(rotationScale(rng.uniform(-3, 3), 1.0, 1.0, 5.0, 5.0), from);
        if (!weightedScatterIsPositiveDefinite(from, weights)) {
            continue;
        }
        for (int32_t dof = 3; dof <= 6; ++dof) {
            SCOPED_TRACE("trial " + std::to_string(trial) + " dof " + std::to_string(dof));
            const PointFit fit = fitPointPairs(dof, to, from, &weights);
            ASSERT_EQ(fit.status, 0);
            if (weightedSquareSum(fit.result.transform, to, from, weights) < 0.0) {
                EXPECT_EQ(fit.result.rms, 0.0);
                EXPECT_EQ(fit.result.accepted, 1);
                ++reached;
            }
        }
    }
    EXPECT_GT(reached, 0) << "no trial had a negative weighted square sum";
}

// An exactly determined weighted fit with a negative weight: the weighted
// square sum of the exact transform is 0, but the solved transform's own
// rounding (not only the residuals') can tip it below zero. The bound counts
// both, so exact data fit with rms 0.
TEST(PointToPointFailure, ExactlyDeterminedWithANegativeWeightFits) {
    const std::vector<kmath_vect> to = {{2.552632673931193, -6.274552819475326},
                                        {1.454375946420114, -7.471623911918975},
                                        {0.8540805440986532, -8.272733215199684}};
    const std::vector<kmath_vect> from = {{-0.5762245463622031, 1.4351837371653224},
                                          {0.32755027250152297, 0.7331211022396383},
                                          {0.7050978321526489, -0.009545439969233559}};
    const std::vector<double> weights = {0.1831707279032304, 2.8834255446527735, -0.05};
    const PointFit fit = fitPointPairs(6, to, from, &weights);
    ASSERT_EQ(fit.status, 0);
    EXPECT_EQ(fit.result.rms, 0.0);
    EXPECT_EQ(fit.result.accepted, 1);
    // The affine map through three pairs, solved independently.
    expectAffineNear(Affine::of(fit.result.transform), referenceAffine(to, from, std::vector<double>(3, 1.0)), 1e-13,
                     1e-13);
}

// Exact data with one negative weight, exactly determined (dof 6 with three
// pairs, dof 4 with two) and over-determined with a positive definite
// weighted scatter (every dof), near the origin and far from it: every one
// fits with an rms at rounding level, whatever the seed.
TEST(PointToPointFailure, ExactDataWithANegativeWeightAlwaysFit) {
    SeededRng rng(2027);
    struct Case {
        const char* name;
        int32_t dof;
        int pairs;
    };
    const Case cases[] = {{"dof 6, three pairs", 6, 3}, {"dof 4, two pairs", 4, 2}, {"dof 3, six pairs", 3, 6},
                          {"dof 4, six pairs", 4, 6},   {"dof 5, six pairs", 5, 6}, {"dof 6, six pairs", 6, 6}};
    for (const Case& c : cases) {
        for (const double offset : {0.0, 1e6}) {
            int fitted = 0;
            for (int trial = 0; trial < 300; ++trial) {
                const std::vector<kmath_vect> from =
                    scaledShifted(randomPoints(rng, c.pairs, 2.0), 1.0, {offset, 2.0 * offset});
                const Affine truth = (c.dof == 6)   ? Affine{rng.uniform(-2, 2), rng.uniform(-2, 2), rng.uniform(-2, 2),
                                                             rng.uniform(-2, 2), rng.uniform(-9, 9), rng.uniform(-9, 9)}
                                     : (c.dof == 5) ? rotationScale(rng.uniform(-3, 3), rng.uniform(0.5, 2),
                                                                    rng.uniform(0.5, 2), 3.0, -4.0)
                                     : (c.dof == 4) ? rotationScale(rng.uniform(-3, 3), 1.5, 1.5, 3.0, -4.0)
                                                    : rotationScale(rng.uniform(-3, 3), 1.0, 1.0, 3.0, -4.0);
                const std::vector<kmath_vect> to = mapped(truth, from);
                std::vector<double> weights;
                for (int i = 0; i < c.pairs; ++i) {
                    weights.push_back(rng.uniform(0.1, 3.0));
                }
                weights[static_cast<size_t>(trial) % weights.size()] = -rng.uniform(0.01, 0.3);
                const bool minimal = c.pairs * 2 <= std::max(c.dof, 4);
                double total = 0.0;
                for (const double w : weights) {
                    total += w;
                }
                if (!(total > 0.0) || (!minimal && !weightedScatterIsPositiveDefinite(from, weights))) {
                    continue;  // no positive total, or no minimum to find
                }
                SCOPED_TRACE(testing::Message() << c.name << ", offset " << offset << ", trial " << trial);
                const PointFit fit = fitPointPairs(c.dof, to, from, &weights);
                ASSERT_EQ(fit.status, 0);
                // Rounding of the data's own size (offset included), times
                // the from-points' conditioning (random triples may be
                // nearly collinear) and the weights' cancellation.
                const double conditioning = (c.pairs >= 3) ? scatterCondition(from) : 1.0;  // two pairs: a segment
                EXPECT_LE(fit.result.rms, 16384 * kEps * conditioning * (10.0 + offset));
                ++fitted;
            }
            EXPECT_GT(fitted, 100) << c.name;
        }
    }
}

// Negative weights may make the weighted mean square negative beyond any
// rounding; its square root is no rms, so the fit fails instead of
// reporting NaN as accepted.
TEST(PointToPointFailure, NegativeWeightedMeanSquareFails) {
    SeededRng rng(515);
    const std::vector<kmath_vect> from = randomPoints(rng, 8, 5.0);
    std::vector<kmath_vect> to = withNoise(rng, mapped(rotationScale(0.2, 1.0, 1.0, 0.0, 0.0), from), 0.5);
    // A heavy negative weight on one pair pulled far off.
    to[7] = {to[7].x + 40.0, to[7].y - 30.0};
    const std::vector<double> weights = {1, 1, 1, 1, 1, 1, 1, -0.9};
    for (int32_t dof = 3; dof <= 6; ++dof) {
        SCOPED_TRACE(dof);
        const PointFit fit = fitPointPairs(dof, to, from, &weights);
        // The precondition: the returned transform leaves sum w*d^2 < 0.
        if (fit.status == kmath_errUnderdetermined && dof != 3) {
            const Affine t = Affine::of(fit.result.transform);
            long double sum = 0;
            for (size_t i = 0; i < to.size(); ++i) {
                const kmath_vect q = t.apply(from[i]);
                sum += weights[i] * ((to[i].x - q.x) * (to[i].x - q.x) + (to[i].y - q.y) * (to[i].y - q.y));
            }
            EXPECT_LT(sum, 0.0L);
        }
        EXPECT_EQ(fit.status, kmath_errUnderdetermined);
        expectAcceptedAndRmsUntouched(fit.result);
    }
}

// The weighted square sum of the best reflection (the one maximising
// trace(R^T S) for the weighted cross-covariance S), computed by SVD.
double bestReflectionSquareSum(const std::vector<kmath_vect>& to, const std::vector<kmath_vect>& from,
                               const std::vector<double>& w) {
    const Centred c = centre(to, from, w);
    Eigen::Matrix2d s = Eigen::Matrix2d::Zero();
    for (size_t i = 0; i < to.size(); ++i) {
        s += w[i] * c.to[i] * c.from[i].transpose();
    }
    const Eigen::JacobiSVD<Eigen::Matrix2d> svd(s, Eigen::ComputeFullU | Eigen::ComputeFullV);
    Eigen::Matrix2d flip = Eigen::Matrix2d::Identity();
    flip(1, 1) = -(svd.matrixU() * svd.matrixV().transpose()).determinant();
    const Affine t = withTranslationFromMeans(svd.matrixU() * flip * svd.matrixV().transpose(), c);
    long double sum = 0;
    for (size_t i = 0; i < to.size(); ++i) {
        const kmath_vect q = t.apply(from[i]);
        sum += w[i] * ((to[i].x - q.x) * (to[i].x - q.x) + (to[i].y - q.y) * (to[i].y - q.y));
    }
    return static_cast<double>(sum);
}

// A rigid candidate whose rms is not a number (here the reflection, whose
// weighted square sum a negative weight makes negative) never displaces a
// candidate with a real rms: the rotation is returned.
TEST(PointToPointFailure, RigidCandidateWithoutRmsNeverWins) {
    SeededRng rng(3);
    const std::vector<kmath_vect> from = randomPoints(rng, 5, 5.0);
    const std::vector<kmath_vect> to =
        withNoise(rng, mapped(rotationScale(rng.uniform(-3, 3), 1, 1, 1, 1), from), 0.3);
    const std::vector<double> weights = {1, 1, 1, 1, rng.uniform(-1.5, -0.1)};
    ASSERT_LT(bestReflectionSquareSum(to, from, weights), -1.0);
    const PointFit fit = fitPointPairs(3, to, from, &weights);
    ASSERT_EQ(fit.status, 0);
    const Affine m = Affine::of(fit.result.transform);
    EXPECT_NEAR(m.m00 * m.m11 - m.m01 * m.m10, 1.0, 8 * kEps);
    EXPECT_TRUE(std::isfinite(fit.result.rms));
    EXPECT_GT(fit.result.rms, 0.0);
}

TEST(PointToPointFailure, Acceptance) {
    SeededRng rng(12);
    const std::vector<kmath_vect> from = somePoints(7);
    const std::vector<kmath_vect> to = withNoise(rng, from, 0.3);
    const PointFit free = fitPointPairs(6, to, from);
    ASSERT_EQ(free.status, 0);
    ASSERT_GT(free.result.rms, 0.0);
    struct Case {
        const char* name;
        double threshold;
        int32_t accepted;
    };
    const Case cases[] = {
        {"threshold equal to rms", free.result.rms, 0},
        {"threshold just above", std::nextafter(free.result.rms, kInfinity), 1},
        {"threshold below", 0.5 * free.result.rms, 0},
        {"NaN threshold passes and accepts", std::nan(""), 1},
        {"zero threshold", 0.0, 0},
        {"infinite threshold", kInfinity, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PointFit fit = fitPointPairs(6, to, from, nullptr, c.threshold);
        ASSERT_EQ(fit.status, 0);
        EXPECT_EQ(fit.result.rms, free.result.rms);
        EXPECT_EQ(fit.result.accepted, c.accepted);
    }
}

TEST(PointToPointFailure, NullArguments) {
    const std::vector<kmath_vect> p = somePoints(4);
    const std::vector<double> w(4, 1.0);
    PointVector v(p);
    DoubleVector wv(w);
    kmath_pointToPointFitParams params;
    ASSERT_EQ(kmath_pointToPointFitParams_init(&params), 0);
    kmath_pointToPointFitResult r = sentinelResult<kmath_pointToPointFitResult>();
    EXPECT_EQ(kmath_pointToPointFit(nullptr, p.data(), p.data(), 4, &r), ksys_errNullPointer);
    EXPECT_EQ(kmath_pointToPointFit(&params, nullptr, p.data(), 4, &r), ksys_errNullPointer);
    EXPECT_EQ(kmath_pointToPointFit(&params, p.data(), nullptr, 4, &r), ksys_errNullPointer);
    EXPECT_EQ(kmath_pointToPointFit(&params, p.data(), p.data(), 4, nullptr), ksys_errNullPointer);
    EXPECT_EQ(kmath_pointToPointFitWeighted(&params, p.data(), p.data(), nullptr, 4, &r), ksys_errNullPointer);
    EXPECT_EQ(kmath_pointToPointFitWeighted(nullptr, p.data(), p.data(), w.data(), 4, &r), ksys_errNullPointer);
    EXPECT_EQ(kmath_pointToPointFitVector(&params, nullptr, v.get(), &r), ksys_errNullPointer);
    EXPECT_EQ(kmath_pointToPointFitVector(&params, v.get(), v.get(), nullptr), ksys_errNullPointer);
    EXPECT_EQ(kmath_pointToPointFitWeightedVector(&params, v.get(), v.get(), nullptr, &r), ksys_errNullPointer);
    EXPECT_EQ(kmath_pointToPointFitWeightedVector(nullptr, v.get(), v.get(), wv.get(), &r), ksys_errNullPointer);
    expectUntouched(r);
}

// A null array with a count of 0 or below is no null-pointer error: nothing is
// read from it, and the call ends as the same call with real arrays would
// (the parameter checks first, then the pair count), as in every family.
TEST(PointToPointFailure, NullArraysWithoutElementsAreNotNullPointers) {
    const std::vector<kmath_vect> p = somePoints(4);
    const std::vector<double> w(4, 1.0);
    struct Case {
        const char* name;
        double threshold;
        int32_t dof;
        int32_t count;
        kStatus status;
    };
    const Case cases[] = {
        {"count 0", kInfinity, 6, 0, kmath_errUnderdetermined},
        {"count -1, dof 4", kInfinity, 4, -1, kmath_errUnderdetermined},
        {"count 0, negative threshold: the threshold first", -1.0, 6, 0, kmath_errRmsThreshold},
        {"count 0, dof 7", kInfinity, 7, 0, kmath_errBadMode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const kmath_pointToPointFitParams params{c.threshold, c.dof};
        kmath_pointToPointFitResult r = sentinelResult<kmath_pointToPointFitResult>();
        EXPECT_EQ(kmath_pointToPointFit(&params, p.data(), p.data(), c.count, &r), c.status);
        EXPECT_EQ(kmath_pointToPointFit(&params, nullptr, nullptr, c.count, &r), c.status);
        EXPECT_EQ(kmath_pointToPointFit(&params, nullptr, p.data(), c.count, &r), c.status);
        EXPECT_EQ(kmath_pointToPointFitWeighted(&params, p.data(), p.data(), w.data(), c.count, &r), c.status);
        EXPECT_EQ(kmath_pointToPointFitWeighted(&params, nullptr, nullptr, nullptr, c.count, &r), c.status);
        EXPECT_EQ(kmath_pointToPointFitWeighted(&params, p.data(), p.data(), nullptr, c.count, &r), c.status);
        expectUntouched(r);
    }
    // With elements to read a null array stays an error.
    const kmath_pointToPointFitParams params{kInfinity, 6};
    kmath_pointToPointFitResult r = sentinelResult<kmath_pointToPointFitResult>();
    EXPECT_EQ(kmath_pointToPointFit(&params, nullptr, nullptr, 1, &r), ksys_errNullPointer);
    EXPECT_EQ(kmath_pointToPointFitWeighted(&params, p.data(), p.data(), nullptr, 1, &r), ksys_errNullPointer);
    expectUntouched(r);
}

// Empty vectors (possibly without storage) reach the body and fail on the
// pair count.
TEST(PointToPointFailure, EmptyVectors) {
    PointVector empty;
    DoubleVector noWeights;
    kmath_pointToPointFitParams params;
    ASSERT_EQ(kmath_pointToPointFitParams_init(&params), 0);
    kmath_pointToPointFitResult r = sentinelResult<kmath_pointToPointFitResult>();
    EXPECT_EQ(kmath_pointToPointFitVector(&params, empty.get(), empty.get(), &r), kmath_errUnderdetermined);
    EXPECT_EQ(kmath_pointToPointFitWeightedVector(&params, empty.get(), empty.get(), noWeights.get(), &r),
              kmath_errUnderdetermined);
    expectUntouched(r);
}

}  // namespace
}  // namespace korfit_test
