// The failure rows of both entries: each with its exact status, accepted 0
// and the other fields as the fit left them (for every row here: as they
// were, since each fails before a search has stored anything, or, where no
// angle has a fit, pose and coefficient as they were and rms +infinity), and
// the record still valid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "attention_script.h"
#include "parabola_harness.h"

namespace korfit_test {
namespace {

// A constructed record holding what an earlier fit might have left.
kmath_parabolaFitResult primedResult() {
    kmath_parabolaFitResult result = constructedParabolaResult();
    result.accepted = 1;
    result.rms = 42.0;
    result.parabola.coefficient = -7.5;
    const double angle = 0.25;
    EXPECT_EQ(kmath_xformRigid_initAngleTransElements(&result.parabola.pose, &angle, 3.0, -4.0), 0);
    return result;
}

std::vector<kmath_vect> goodPoints() {
    return pointsOn({0.4, {1.0, 2.0}, 0.5}, evenlySpaced(9, -3.0, 4.0));
}

enum class Entry { Unweighted, Weighted };

struct FailureRow {
    const char* name;
    Entry entry;
    std::vector<kmath_vect> points;
    std::vector<double> weights;
    int32_t iterations;
    kStatus expected;
    bool untouched;  // pose, coefficient and rms as they were
};

std::vector<FailureRow> failureRows() {
    const std::vector<kmath_vect> good = goodPoints();
    const std::vector<double> ones(good.size(), 1.0);
    std::vector<kmath_vect> withNaN = good;
    withNaN[3].x = std::nan("");
    std::vector<kmath_vect> withInfinity = good;
    withInfinity[5].y = kParabolaInf;
    std::vector<double> nanWeight = ones;
    nanWeight[2] = std::nan("");
    std::vector<double> cancelling = ones;
    cancelling[0] = -8.0;  // the weights sum to 0
    const std::vector<kmath_vect> square = {{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}};
    return {
        {"iterations 0", Entry::Unweighted, good, {}, 0, kmath_errIterationCount, true},
        {"iterations -3, weighted", Entry::Weighted, good, ones, -3, kmath_errIterationCount, true},
        // iterations is checked before the weights.
        {"iterations 0 and too few weights", Entry::Weighted, good, {1.0}, 0, kmath_errIterationCount, true},
        {"too few weights", Entry::Weighted, good, std::vector<double>(good.size() - 1, 1.0), 1,
         kmath_errWeightCount, true},
        {"no weights", Entry::Weighted, good, {}, 5, kmath_errWeightCount, true},
        {"no points", Entry::Unweighted, {}, {}, 1, kmath_errDegenerate, true},
        {"no points, weighted", Entry::Weighted, {}, {}, 1, kmath_errDegenerate, true},
        {"one point", Entry::Unweighted, {{2.0, 3.0}}, {}, 1, kmath_errDegenerate, true},
        {"coincident points", Entry::Unweighted, std::vector<kmath_vect>(5, kmath_vect{2.0, 3.0}), {}, 1,
         kmath_errDegenerate, true},
        {"square corners: no principal direction", Entry::Unweighted, square, {}, 1, kmath_errDegenerate, true},
        {"a NaN coordinate", Entry::Unweighted, withNaN, {}, 1, kmath_errDegenerate, true},
        {"an infinite coordinate", Entry::Weighted, withInfinity, ones, 1, kmath_errDegenerate, true},
        {"a NaN weight", Entry::Weighted, good, nanWeight, 1, kmath_errDegenerate, true},
        {"weights summing to 0", Entry::Weighted, good, cancelling, 1, kmath_errDegenerate, true},
        {"all weights 0", Entry::Weighted, good, std::vector<double>(good.size(), 0.0), 1, kmath_errDegenerate,
         true},
        // Two points leave three coefficients undetermined at every angle:
        // no evaluated angle has a fit, and the first solve's status is the
        // fit's.
        {"two points", Entry::Unweighted, {{0.0, 0.0}, {1.0, 1.0}}, {}, 1, kmath_errMatrixSingular, false},
        {"two points, weighted, 10 passes", Entry::Weighted, {{0.0, 0.0}, {3.0, -1.0}}, {2.0, 0.5}, 10,
         kmath_errMatrixSingular, false},
        {"two distinct points, each twice", Entry::Unweighted, {{0.0, 0.0}, {1.0, 2.0}, {0.0, 0.0}, {1.0, 2.0}}, {},
         3, kmath_errMatrixSingular, false},
    };
}

kStatus callEntry(const FailureRow& row, kmath_parabolaFitResult* result) {
    PointVector points(row.points);
    DoubleVector weights(row.weights);
    const kmath_parabolaFitParams params = parabolaParams(row.iterations);
    return row.entry == Entry::Weighted ? kmath_parabolaFitWeightedVector(points.get(), weights.get(), &params, result)
                                        : kmath_parabolaFitVector(points.get(), &params, result);
}

TEST(ParabolaFailure, EveryRowGivesItsStatusAndAcceptedZero) {
    for (const FailureRow& row : failureRows()) {
        SCOPED_TRACE(row.name);
        const kmath_parabolaFitResult before = primedResult();
        kmath_parabolaFitResult result = before;
        EXPECT_EQ(callEntry(row, &result), row.expected);
        EXPECT_EQ(result.accepted, 0);
        if (row.untouched) {
            EXPECT_TRUE(sameBytes(result.parabola, before.parabola));
            EXPECT_TRUE(sameBytes(result.rms, before.rms));
        }
        // The record stays usable: a fit of good points succeeds on it.
        PointVector good(goodPoints());
        const kmath_parabolaFitParams params = parabolaParams();
        EXPECT_EQ(kmath_parabolaFitVector(good.get(), &params, &result), 0);
        EXPECT_EQ(result.accepted, 1);
        EXPECT_EQ(kmath_parabolaFitResult_destruct(&result), 0);
    }
}

TEST(ParabolaFailure, NoAngleWithAFitLeavesThePoseAndGivesAnInfiniteRms) {
    // Every evaluation of both starts fails its solve: nothing is stored but
    // the search's residual, +infinity.
    kmath_parabolaFitResult result = primedResult();
    const kmath_parabolaFitResult before = result;
    PointVector points(std::vector<kmath_vect>{{0.0, 0.0}, {1.0, 1.0}});
    const kmath_parabolaFitParams params = parabolaParams();
    EXPECT_EQ(kmath_parabolaFitVector(points.get(), &params, &result), kmath_errMatrixSingular);
    EXPECT_EQ(result.accepted, 0);
    EXPECT_EQ(result.rms, kParabolaInf);
    EXPECT_TRUE(sameBytes(result.parabola, before.parabola));
}

TEST(ParabolaFailure, NullArgumentsAreRefusedWithoutTouchingTheRecord) {
    PointVector points(goodPoints());
    DoubleVector weights(std::vector<double>(9, 1.0));
    const kmath_parabolaFitParams params = parabolaParams();
    const kmath_parabolaFitResult before = primedResult();
    kmath_parabolaFitResult result = before;
    EXPECT_EQ(kmath_parabolaFitVector(nullptr, &params, &result), ksys_errNullPointer);
    EXPECT_EQ(kmath_parabolaFitVector(points.get(), nullptr, &result), ksys_errNullPointer);
    EXPECT_EQ(kmath_parabolaFitVector(points.get(), &params, nullptr), ksys_errNullPointer);
    EXPECT_EQ(kmath_parabolaFitWeightedVector(nullptr, weights.get(), &params, &result), ksys_errNullPointer);
    EXPECT_EQ(kmath_parabolaFitWeightedVector(points.get(), nullptr, &params, &result), ksys_errNullPointer);
    EXPECT_EQ(kmath_parabolaFitWeightedVector(points.get(), weights.get(), nullptr, &result), ksys_errNullPointer);
    EXPECT_EQ(kmath_parabolaFitWeightedVector(points.get(), weights.get(), &params, nullptr), ksys_errNullPointer);
    EXPECT_TRUE(sameBytes(result, before));
}

TEST(ParabolaFailure, ASuccessAfterAFailureSetsAcceptedAgainAndEverythingIsFinite) {
    const std::vector<kmath_vect> good = goodPoints();
    kmath_parabolaFitResult result = primedResult();
    PointVector points(good);
    kmath_parabolaFitParams params = parabolaParams(0);
    EXPECT_EQ(kmath_parabolaFitVector(points.get(), &params, &result), kmath_errIterationCount);
    EXPECT_EQ(result.accepted, 0);
    params.iterations = 3;
    EXPECT_EQ(kmath_parabolaFitVector(points.get(), &params, &result), 0);
    EXPECT_EQ(result.accepted, 1);
    const kmath_vect vertex = vertexOf(result.parabola.pose);
    EXPECT_TRUE(std::isfinite(result.rms) && std::isfinite(result.parabola.coefficient) && std::isfinite(vertex.x) &&
                std::isfinite(vertex.y) && std::isfinite(turnOf(result.parabola.pose)));
}

// The parabola fit is no exhaustive search: it never polls, so a pending
// cancellation does not stop it.
TEST(ParabolaFailure, TheFitNeverPollsForCancellation) {
    const AttentionScript stopAtOnce(1);
    EXPECT_EQ(fitParabola(goodPoints(), 30).status, 0);
    EXPECT_EQ(fitParabolaWeighted(goodPoints(), std::vector<double>(9, 2.0), 30).status, 0);
    EXPECT_EQ(stopAtOnce.polls(), 0);
}

}  // namespace
}  // namespace korfit_test
