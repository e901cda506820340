// Failure rows of the point-to-line fit with their exact statuses and what
// each leaves in the result record; acceptance; null arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "korfit/korfit.h"
#include "pairwise_fits.h"
#include "pairwise_reference.h"
#include "point_line_data.h"
#include "runtime_vectors.h"

namespace korfit_test {
namespace {

const kmath_xformLinear kSentinelTransform = sentinelResult<kmath_pointToLineFitResult>().transform;

void expectUntouched(const kmath_pointToLineFitResult& r) {
    EXPECT_EQ(r.accepted, 7);
    EXPECT_EQ(r.rms, -123.0);
    expectTransformBitEqual(r.transform, kSentinelTransform);
}

Correspondences someData(int n, double sigma = 0.05) {
    SeededRng rng(6000 + static_cast<uint64_t>(n));
    return pointLineData(rng, Affine{1.0, 0.2, -0.1, 0.9, 2.0, 3.0}, n, 5.0, sigma);
}

// With every line parallel the normal equations are singular (the component
// along the lines is free): the solve's status, result untouched. So for too
// few correspondences, none at all, and all weights zero.
TEST(PointToLineFailure, SingularNormalEquations) {
    Correspondences parallel = someData(12);
    for (auto& line : parallel.lines) {
        line = lineThrough({line.distance, 1.0}, 0.7);
    }
    const Correspondences five = someData(5);
    const Correspondences twelve = someData(12);
    const std::vector<double> zeros(12, 0.0);
    struct Case {
        const char* name;
        const Correspondences* data;
        const std::vector<double>* weights;
        int count;
    };
    const Case cases[] = {
        {"parallel lines", &parallel, nullptr, 12},
        {"parallel lines weighted", &parallel, &zeros, -1},
        {"five correspondences", &five, nullptr, 5},
        {"no correspondences", &twelve, nullptr, 0},
        {"all weights zero", &twelve, &zeros, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kmath_pointToLineFitParams params;
        ASSERT_EQ(kmath_pointToLineFitParams_init(&params), 0);
        kmath_pointToLineFitResult r = sentinelResult<kmath_pointToLineFitResult>();
        kStatus status = 0;
        if (c.count < 0) {
            const std::vector<double> ones(12, 1.0);
            status = kmath_pointToLineFitWeighted(&params, c.data->points.data(), c.data->lines.data(), ones.data(),
                                                  12, &r);
        } else if (c.weights != nullptr) {
            status = kmath_pointToLineFitWeighted(&params, c.data->points.data(), c.data->lines.data(),
                                                  c.weights->data(), c.count, &r);
        } else {
            status = kmath_pointToLineFit(&params, c.data->points.data(), c.data->lines.data(), c.count, &r);
        }
        EXPECT_EQ(status, kmath_errMatrixSingular);
        expectUntouched(r);
    }
    // The streaming solve refuses the same systems, transform untouched.
    kfit_pointLineVals vals;
    ASSERT_EQ(kfit_pointLineVals_init_(&vals), 0);
    kmath_xformLinear t = kSentinelTransform;
    EXPECT_EQ(kmath_pointToLineFit6Dof_(&vals, &t), kmath_errMatrixSingular);
    expectTransformBitEqual(t, kSentinelTransform);
}

// A solve that succeeds but a total weight that is not positive: the
// transform is written, rms and accepted are not.
TEST(PointToLineFailure, TotalWeightNotPositiveAfterTheSolve) {
    const Correspondences c = someData(10, 0.0);
    for (const double last : {-9.0, -9.5}) {
        SCOPED_TRACE(last);
        std::vector<double> weights(10, 1.0);
        weights[9] = last;  // sum 0 or -0.5
        const LineFit fit = fitPointLines(c.points, c.lines, &weights);
        EXPECT_EQ(fit.status, kmath_errUnderdetermined);
        EXPECT_EQ(fit.result.accepted, 7);
        EXPECT_EQ(fit.result.rms, -123.0);
        // Exact data: the solve found the map despite the odd weights.
        expectAffineNear(Affine::of(fit.result.transform), Affine{1.0, 0.2, -0.1, 0.9, 2.0, 3.0}, 1e-9, 1e-8);
    }
}

// Weights may be negative one by one; with a positive total and exact data
// the fit is exact (rounding that the negative weight tips below zero counts
// as 0).
TEST(PointToLineFailure, NegativeWeightWithPositiveTotalIsAccepted) {
    const Correspondences c = someData(10, 0.0);
    std::vector<double> weights(10, 1.0);
    weights[4] = -0.5;
    const LineFit fit = fitPointLines(c.points, c.lines, &weights);
    ASSERT_EQ(fit.status, 0);
    EXPECT_LE(fit.result.rms, 1e-12);
    EXPECT_EQ(fit.result.accepted, 1);
}

// Six exact correspondences (the transform exactly determined) with one
// negative weight, near the origin and far from it: the solved transform's
// own rounding can tip the weighted square sum below zero, and the bound
// counts it (the solve's condition number), so every one fits.
TEST(PointToLineFailure, ExactlyDeterminedWithANegativeWeightFits) {
    SeededRng rng(2028);
    for (const double offset : {0.0, 1e6}) {
        int fitted = 0;
        for (int trial = 0; trial < 300; ++trial) {
            const Affine truth{rng.uniform(-2, 2), rng.uniform(-2, 2), rng.uniform(-2, 2),
                               rng.uniform(-2, 2), rng.uniform(-9, 9), rng.uniform(-9, 9)};
            const Correspondences c = placed(pointLineData(rng, truth, 6, 2.0), 1.0, {offset, 2.0 * offset},
                                             {0.0, 0.0});
            std::vector<double> weights;
            double total = 0.0;
            for (int i = 0; i < 6; ++i) {
                weights.push_back(rng.uniform(0.1, 3.0));
            }
            weights[static_cast<size_t>(trial) % 6] = -rng.uniform(0.01, 0.3);
            for (const double w : weights) {
                total += w;
            }
            if (!(total > 0.0)) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "offset " << offset << ", trial " << trial);
            const LineFit fit = fitPointLines(c.points, c.lines, &weights);
            if (fit.status == kmath_errMatrixSingular) {
                continue;  // six random lines too close to a degenerate set for the solve's limit
            }
            ASSERT_EQ(fit.status, 0);
            EXPECT_EQ(fit.result.accepted, 1);
            ++fitted;
        }
        EXPECT_GT(fitted, 200);
    }
}

// Negative weights whose weighted square sum is negative beyond rounding
// leave no rms: the fit fails instead of reporting NaN as accepted, with the
// transform written.
TEST(PointToLineFailure, NegativeWeightedMeanSquareFails) {
    Correspondences c = someData(10, 0.05);
    c.lines[3].distance += 50.0;  // far off, with a negative weight
    std::vector<double> weights(10, 1.0);
    weights[3] = -0.8;
    const LineFit fit = fitPointLines(c.points, c.lines, &weights);
    // The precondition: the solved map leaves sum w d^2 < 0.
    const Affine t = Affine::of(fit.result.transform);
    long double sum = 0;
    for (size_t i = 0; i < c.points.size(); ++i) {
        const kmath_vect q = t.apply(c.points[i]);
        const long double d = lineDistance(c.lines[i], q.x, q.y);
        sum += weights[i] * d * d;
    }
    ASSERT_LT(sum, -1.0L);
    EXPECT_EQ(fit.status, kmath_errUnderdetermined);
    EXPECT_EQ(fit.result.accepted, 7);
    EXPECT_EQ(fit.result.rms, -123.0);
}

TEST(PointToLineFailure, NonFiniteDataFail) {
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), kInfinity}) {
        for (int which = 0; which < 2; ++which) {
            SCOPED_TRACE(std::to_string(bad) + " in " + (which == 0 ? "a point" : "a line"));
            Correspondences c = someData(10);
            if (which == 0) {
                c.points[2].x = bad;
            } else {
                c.lines[2].distance = bad;
            }
            const LineFit fit = fitPointLines(c.points, c.lines);
            EXPECT_LT(fit.status, 0);
            EXPECT_EQ(fit.result.accepted, 7);
            EXPECT_EQ(fit.result.rms, -123.0);
        }
    }
}

TEST(PointToLineFailure, ParametersRefused) {
    struct Case {
        const char* name;
        double threshold;
        int32_t dof;
        kStatus status;
    };
    const Case cases[] = {
        {"dof 3", 1.0, 3, kmath_errBadMode},
        {"dof 4", 1.0, 4, kmath_errBadMode},
        {"dof 5", 1.0, 5, kmath_errBadMode},
        {"dof 7", 1.0, 7, kmath_errBadMode},
        {"negative threshold", -0.5, 6, kmath_errRmsThreshold},
        {"negative threshold first", -0.5, 3, kmath_errRmsThreshold},
    };
    const Correspondences c = someData(8);
    const std::vector<double> w(8, 1.0);
    PointVector points(c.points);
    LineVector lines(c.lines);
    DoubleVector weights(w);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        kmath_pointToLineFitParams params{k.threshold, k.dof};
        EXPECT_EQ(kmath_pointToLineFitParams_validate(&params), k.status);
        kmath_pointToLineFitResult r = sentinelResult<kmath_pointToLineFitResult>();
        EXPECT_EQ(kmath_pointToLineFit(&params, c.points.data(), c.lines.data(), 8, &r), k.status);
        EXPECT_EQ(kmath_pointToLineFitWeighted(&params, c.points.data(), c.lines.data(), w.data(), 8, &r), k.status);
        EXPECT_EQ(kmath_pointToLineFitVector(&params, points.get(), lines.get(), &r), k.status);
        EXPECT_EQ(kmath_pointToLineFitWeightedVector(&params, points.get(), lines.get(), weights.get(), &r), k.status);
        expectUntouched(r);
    }
}

TEST(PointToLineFailure, SizeMismatchComesBeforeParameterChecks) {
    const Correspondences c = someData(8);
    PointVector eight(c.points);
    PointVector seven(std::vector<kmath_vect>(c.points.begin(), c.points.end() - 1));
    LineVector lines(c.lines);
    DoubleVector eightWeights(std::vector<double>(8, 1.0));
    DoubleVector nineWeights(std::vector<double>(9, 1.0));
    for (const int32_t dof : {3, 6}) {
        for (const double threshold : {-1.0, 1.0}) {
            SCOPED_TRACE("dof " + std::to_string(dof) + " threshold " + std::to_string(threshold));
            kmath_pointToLineFitParams params{threshold, dof};
            kmath_pointToLineFitResult r = sentinelResult<kmath_pointToLineFitResult>();
            EXPECT_EQ(kmath_pointToLineFitVector(&params, seven.get(), lines.get(), &r), kmath_errSizeMismatch);
            EXPECT_EQ(kmath_pointToLineFitWeightedVector(&params, seven.get(), lines.get(), eightWeights.get(), &r),
                      kmath_errSizeMismatch);
            EXPECT_EQ(kmath_pointToLineFitWeightedVector(&params, eight.get(), lines.get(), nineWeights.get(), &r),
                      kmath_errSizeMismatch);
            expectUntouched(r);
        }
    }
}

TEST(PointToLineFailure, Acceptance) {
    const Correspondences c = someData(15, 0.2);
    const LineFit free = fitPointLines(c.points, c.lines);
    ASSERT_EQ(free.status, 0);
    ASSERT_GT(free.result.rms, 0.0);
    struct Case {
        const char* name;
        double threshold;
        int32_t accepted;
    };
    const Case cases[] = {
        {"equal", free.result.rms, 0},
        {"just above", std::nextafter(free.result.rms, kInfinity), 1},
        {"NaN passes and accepts", std::nan(""), 1},
        {"zero", 0.0, 0},
        {"infinite", kInfinity, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const LineFit fit = fitPointLines(c.points, c.lines, nullptr, k.threshold);
        ASSERT_EQ(fit.status, 0);
        EXPECT_EQ(fit.result.rms, free.result.rms);
        EXPECT_EQ(fit.result.accepted, k.accepted);
    }
}

TEST(PointToLineFailure, NullArguments) {
    const Correspondences c = someData(8);
    const std::vector<double> w(8, 1.0);
    PointVector points(c.points);
    LineVector lines(c.lines);
    DoubleVector weights(w);
    kmath_pointToLineFitParams params;
    ASSERT_EQ(kmath_pointToLineFitParams_init(&params), 0);
    kmath_pointToLineFitResult r = sentinelResult<kmath_pointToLineFitResult>();
    EXPECT_EQ(kmath_pointToLineFit(nullptr, c.points.data(), c.lines.data(), 8, &r), ksys_errNullPointer);
    EXPECT_EQ(kmath_pointToLineFit(&params, nullptr, c.lines.data(), 8, &r), ksys_errNullPointer);
    EXPECT_EQ(kmath_pointToLineFit(&params, c.points.data(), nullptr, 8, &r), ksys_errNullPointer);
    EXPECT_EQ(kmath_pointToLineFit(&params, c.points.data(), c.lines.data(), 8, nullptr), ksys_errNullPointer);
    EXPECT_EQ(kmath_pointToLineFitWeighted(&params, c.points.data(), c.lines.data(), nullptr, 8, &r),
              ksys_errNullPointer);
    EXPECT_EQ(kmath_pointToLineFitVector(&params, nullptr, lines.get(), &r), ksys_errNullPointer);
    EXPECT_EQ(kmath_pointToLineFitVector(&params, points.get(), nullptr, &r), ksys_errNullPointer);
    EXPECT_EQ(kmath_pointToLineFitWeightedVector(&params, points.get(), lines.get(), nullptr, &r),
              ksys_errNullPointer);
    EXPECT_EQ(kmath_pointToLineFitWeightedVector(&params, points.get(), lines.get(), weights.get(), nullptr),
              ksys_errNullPointer);
    expectUntouched(r);
}

// A null array with a count of 0 or below is no null-pointer error: nothing is
// read from it, and the call ends as the same call with real arrays would
// (the parameter checks first, then the solve of the empty system), as in
// every family.
TEST(PointToLineFailure, NullArraysWithoutElementsAreNotNullPointers) {
    const Correspondences d = someData(8);
    const std::vector<double> w(8, 1.0);
    struct Case {
        const char* name;
        double threshold;
        int32_t dof;
        int32_t count;
        kStatus status;
    };
    const Case cases[] = {
        {"count 0", kInfinity, 6, 0, kmath_errMatrixSingular},
        {"count -1", kInfinity, 6, -1, kmath_errMatrixSingular},
        {"count 0, negative threshold: the threshold first", -1.0, 6, 0, kmath_errRmsThreshold},
        {"count 0, dof 3", kInfinity, 3, 0, kmath_errBadMode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const kmath_pointToLineFitParams params{c.threshold, c.dof};
        kmath_pointToLineFitResult r = sentinelResult<kmath_pointToLineFitResult>();
        EXPECT_EQ(kmath_pointToLineFit(&params, d.points.data(), d.lines.data(), c.count, &r), c.status);
        EXPECT_EQ(kmath_pointToLineFit(&params, nullptr, nullptr, c.count, &r), c.status);
        EXPECT_EQ(kmath_pointToLineFit(&params, d.points.data(), nullptr, c.count, &r), c.status);
        EXPECT_EQ(kmath_pointToLineFitWeighted(&params, d.points.data(), d.lines.data(), w.data(), c.count, &r),
                  c.status);
        EXPECT_EQ(kmath_pointToLineFitWeighted(&params, nullptr, nullptr, nullptr, c.count, &r), c.status);
        EXPECT_EQ(kmath_pointToLineFitWeighted(&params, d.points.data(), d.lines.data(), nullptr, c.count, &r),
                  c.status);
        expectUntouched(r);
    }
    // With elements to read a null array stays an error.
    const kmath_pointToLineFitParams params{kInfinity, 6};
    kmath_pointToLineFitResult r = sentinelResult<kmath_pointToLineFitResult>();
    EXPECT_EQ(kmath_pointToLineFit(&params, nullptr, d.lines.data(), 1, &r), ksys_errNullPointer);
    EXPECT_EQ(kmath_pointToLineFitWeighted(&params, d.points.data(), d.lines.data(), nullptr, 1, &r),
              ksys_errNullPointer);
    expectUntouched(r);
}

}  // namespace
}  // namespace korfit_test
