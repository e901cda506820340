// Validation orders, combination tests and failure rows of the circle
// entries and the algebraic fit: the exact status and what the record holds
// afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "circle_fit_harness.h"

namespace korfit_test {
namespace {

// The rmsThreshold that cannot reject a finite rms, so rows that leave it in place test something
// other than acceptance.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The defaults form a valid request, so a row spells out only the leading fields up to the last
// one it changes: {-1, kInf, 7} sets ignoreCount, rmsThreshold and mode. The rows depend on this
// field order. Swapping two fields would quietly make them test other parameters.
struct Modify {
    int32_t ignoreCount = 0;
    double rmsThreshold = kInf;
    int32_t mode = 0;
    double fixedRadius = 1.0;
    int32_t algebraicMethod = 0;
    int32_t refine = 0;
    // circleParams receives ignoreCount and the algebraic method, and the other four fields are
    // then overwritten. A row's parameters therefore do not depend on what the helper chose for
    // them.
    kmath_circleFitParams params() const {
        kmath_circleFitParams p = circleParams(ignoreCount, algebraicMethod);
        p.rmsThreshold = rmsThreshold;
        p.mode = mode;
        p.fixedRadius = fixedRadius;
        p.refine = refine;
        return p;
    }
};

// points is a count, and the test places that many points on the unit circle. With ignoreCount 4
// and 6 points, two would remain, one fewer than a circle needs.
struct Row {
    const char* name;
    Modify params;
    int points;
    kStatus unweighted;  // kmath_circleFit and kmath_circleFitVector
};

// Rejected before anything is touched, in the unweighted entries' order.
const Row kRows[] = {
    {"ignoreCount -1 with mode 7", {-1, kInf, 7}, 6, kmath_errIgnoreCount},
    {"threshold -1 with fixedRadius -1", {0, -1.0, 0, -1.0}, 6, kmath_errRmsThreshold},
    {"fixedRadius -1 with mode 7", {0, kInf, 7, -1.0}, 6, kmath_errNegativeRadius},
    {"mode 7 with method 9", {0, kInf, 7, 1.0, 9}, 6, kmath_errBadMode},
    {"method 5", {0, kInf, 0, 1.0, 5}, 6, kmath_errBadMethod},
    {"method -1", {0, kInf, 0, 1.0, -1}, 6, kmath_errBadMethod},
    {"ignoreCount n - 2", {4}, 6, kmath_errTooFewPoints},
    {"two points", {}, 2, kmath_errTooFewPoints},
    {"no points, Taubin", {0, kInf, 0, 1.0, 2}, 0, kmath_errTooFewPoints},
    {"too few points before the combination", {5, kInf, 0, 1.0, 2}, 6, kmath_errTooFewPoints},
    {"Taubin with ignoreCount 1", {1, kInf, 0, 1.0, 2}, 6, kmath_errParamCombination},
    {"mode 1, method 3, no refinement", {0, kInf, 1, 1.0, 3, 0}, 6, kmath_errParamCombination},
};

// memcmp makes this stricter than ==: a change from 0.0 to -0.0 counts as a difference, and a NaN
// left in place counts as equal to itself. The ignored indices are compared by content.
bool sameRecord(const kmath_circleFitResult& a, const kmath_circleFitResult& b) {
    return a.accepted == b.accepted && std::memcmp(&a.center, &b.center, sizeof a.center) == 0 &&
           std::memcmp(&a.radius, &b.radius, sizeof a.radius) == 0 && std::memcmp(&a.rms, &b.rms, sizeof a.rms) == 0 &&
           valuesOf(a.ignoredIndices) == valuesOf(b.ignoredIndices);
}

// Several rows carry two faults, and the expected status shows which check runs first. Mode 7 with
// fixedRadius -1 reports the radius, while mode 7 with method 9 reports the mode. When a check is
// moved, these rows fail even though the request is still refused.
TEST(CircleValidation, UnweightedEntriesRejectInOrderAndTouchNothing) {
    for (const Row& row : kRows) {
        const std::vector<kmath_vect> points = pointsOnCircle({0, 0, 1}, row.points);
        for (const CircleEntry entry : {CircleEntry::Array, CircleEntry::Vector}) {
            SCOPED_TRACE(testing::Message() << nameOf(entry) << ": " << row.name);
            CircleResult result;
            result.prime();
            // A second record, primed the same way and never handed to the entry, is the reference
            // for the unchanged state. Priming first matters: against a fresh record, a write of
            // default values would go unnoticed.
            CircleResult primed;
            primed.prime();
            EXPECT_EQ(callCircle(entry, points, {}, row.params.params(), result.get()), row.unweighted);
            EXPECT_TRUE(sameRecord(*result, *primed));
        }
    }
}

// The boundary next to the ignoreCount n - 2 row: 6 - 3 = 3 points remain, which is just enough,
// while leaving out 4 is refused.
TEST(CircleValidation, LeavingOutAllButThreeIsAllowed) {
    std::vector<kmath_vect> points = pointsOnCircle({0, 0, 1}, 6);
    CircleResult result;
    EXPECT_EQ(callCircle(CircleEntry::Array, points, {}, circleParams(3), result.get()), 0);
    // All six points lie on the same circle, so any three could be left out. Only the number is
    // checked, not which ones.
    EXPECT_EQ(result.ignored().size(), 3u);
}

// One weight is repeated for each point, so the weight list has the right length and a row cannot
// fail because of its count.
struct WeightedRow {
    const char* name;
    Modify params;
    int points;
    double weight;  // every weight
    kStatus status;
};

// kmath_circleFitWeighted: ignoredIndices emptied first, then its own order.
const WeightedRow kWeightedRows[] = {
    {"threshold -1", {0, -1.0}, 6, 1.0, kmath_errRmsThreshold},
    {"ignoreCount -1 with threshold -1", {-1, -1.0}, 6, 1.0, kmath_errIgnoreCount},
    {"two points with ignoreCount 1", {1}, 2, 1.0, kmath_errTooFewPoints},
    {"five points with ignoreCount 1", {1}, 5, 1.0, kmath_errIgnoreWithWeights},
    {"mode 1, Taubin, no refinement", {0, kInf, 1, 1.0, 2}, 5, 1.0, kmath_errParamCombination},
    {"weight -1e-300", {}, 5, -1e-300, kmath_errNegativeWeight},
};

// In contrast to the unweighted entries, a refused call does change the record here: the primed
// indices are gone, while accepted, rms and radius keep their primed values. The row with two
// points and ignoreCount 1 shows that the point count is checked before the ban on ignoring points
// with weights.
TEST(CircleValidation, WeightedEntryEmptiesTheIndicesThenRejectsInOrder) {
    for (const WeightedRow& row : kWeightedRows) {
        SCOPED_TRACE(row.name);
        const std::vector<kmath_vect> points = pointsOnCircle({0, 0, 1}, row.points);
        CircleResult result;
        result.prime();
        EXPECT_EQ(callCircle(CircleEntry::Weighted, points, std::vector<double>(points.size(), row.weight),
                             row.params.params(), result.get()),
                  row.status);
        EXPECT_TRUE(result.ignored().empty());
        EXPECT_EQ(result->accepted, 1);
        EXPECT_EQ(result->rms, 42.0);
        EXPECT_EQ(result->radius, 5.0);
    }
}

// Four weights for five points are wrong in each case, so a status other than kmath_errWeightCount
// proves that its check came earlier. With ignoreCount 3 only 5 - 3 = 2 points remain, and that is
// reported instead. The primed indices survive these refusals, unlike those of the array-based
// weighted entry.
TEST(CircleValidation, WeightedVectorChecksTheWeightCountAfterCountAndCombination) {
    const std::vector<kmath_vect> points = pointsOnCircle({0, 0, 1}, 5);
    const std::vector<double> shortWeights(4, 1.0);
    struct Case {
        const char* name;
        Modify params;
        std::size_t points;
        kStatus status;
    };
    const Case cases[] = {
        {"wrong length", {}, 5, kmath_errWeightCount},
        {"wrong length, too few points", {3}, 5, kmath_errTooFewPoints},
        {"wrong length, mode 1 with Pratt and no refinement", {0, kInf, 1, 1.0, 1}, 5, kmath_errParamCombination},
        {"wrong length, bad mode", {0, kInf, 3}, 5, kmath_errBadMode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CircleResult result;
        result.prime();
        PointVector v(std::vector<kmath_vect>(points.begin(), points.begin() + static_cast<long>(c.points)));
        DoubleVector w(shortWeights);
        const kmath_circleFitParams params = c.params.params();
        EXPECT_EQ(kmath_circleFitWeightedVector(v.get(), w.get(), &params, result.get()), c.status);
        EXPECT_EQ(result.ignored(), (std::vector<int32_t>{7, 8}));
    }
}

// The sign test is on the value, not the sign bit: -0.0 < 0 is false, so the weight passes and
// acts as zero. The other four points still determine the circle. NaN also compares false with 0,
// so it is not reported as negative and ends as a degenerate solve.
TEST(CircleValidation, WeightsOfMinusZeroPassAndZeroWeightsAreDegenerate) {
    const std::vector<kmath_vect> points = pointsOnCircle({1, 2, 3}, 5);
    CircleResult result;
    std::vector<double> weights(5, 1.0);
    weights[2] = -0.0;
    EXPECT_EQ(callCircle(CircleEntry::Weighted, points, weights, circleParams(), result.get()), 0);
    expectCircle(*result, {1, 2, 3}, 1e-12);
    CircleResult zero;
    zero.prime();
    EXPECT_EQ(callCircle(CircleEntry::Weighted, points, std::vector<double>(5, 0.0), circleParams(), zero.get()),
              kmath_errDegenerate);
    EXPECT_EQ(zero->accepted, 1);  // as it was: the solve failed before any field was written
    EXPECT_EQ(zero->radius, 5.0);
    CircleResult nan;
    EXPECT_EQ(callCircle(CircleEntry::Weighted, points, std::vector<double>(5, kNaN), circleParams(), nan.get()),
              kmath_errDegenerate);
}

// The points follow y = 3x - 1, but 0.1 and 0.3 have no exact binary form, so they are collinear
// only up to rounding. A test for an exactly zero determinant could miss them.
TEST(CircleValidation, CollinearPointsAreDegenerateOnEveryPath) {
    std::vector<kmath_vect> line;
    for (int i = 0; i < 8; ++i) {
        line.push_back({0.1 * i, 0.3 * i - 1.0});
    }
    for (const int32_t method : {0, 1, 2, 3, 4}) {
        for (const int32_t k : {0, 2}) {
            // Ignoring points is combined with method 0 only. With an algebraic method the call
            // would stop at kmath_errParamCombination and never reach the degenerate solve.
            if (method != 0 && k != 0) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "method " << method << ", k " << k);
            CircleResult result;
            result.prime();
            EXPECT_EQ(callCircle(CircleEntry::Vector, line, {}, circleParams(k, method), result.get()),
                      kmath_errDegenerate);
            // The point-based paths leave accepted as it was; the algebraic
            // path clears it.
            EXPECT_EQ(result->accepted, method == 0 ? 1 : 0);
            EXPECT_EQ(result->center.x, 3.0);
            // The indices are emptied on both kinds of path although the fit fails, so the primed
            // 7 and 8 must not survive.
            EXPECT_TRUE(result.ignored().empty());
        }
    }
}

// Nearly collinear points: a radius of about 1e13 times the spread. Without
// the curvature test constraints 3 and 4 return centres about 1e16 away.
TEST(CircleValidation, AlmostCollinearPointsAreDegenerateForTheAlgebraicFit) {
    std::vector<kmath_vect> points;
    for (int i = 0; i < 9; ++i) {
        const double x = i - 4.0;
        // The parabola y = a x^2 has radius 1 / (2a) at its vertex, here 5e12, and the end points
        // at x = -4 and 4 rise by only 1.6e-12. The points do have a curvature, but one too small
        // to give a usable circle.
        points.push_back({x, 1e-13 * x * x});
    }
    // Calling the fit directly also reaches constraint 0, which the circle entries do not pass on,
    // because their method 0 takes the point-based path.
    for (uint32_t constraint = 0; constraint <= 4; ++constraint) {
        SCOPED_TRACE(constraint);
        CircleResult result;
        result.prime();
        EXPECT_EQ(callAlgebraic(points, ones(points.size()), constraint, result.get()), kmath_errDegenerate);
        EXPECT_EQ(result->accepted, 0);
        EXPECT_EQ(result->radius, 5.0);
        EXPECT_EQ(result->rms, 42.0);
    }
}

// Each row ends with accepted 0 and the old circle still in the record, even the one with status
// 0. An empty input is a success without a circle, so a caller has to look at accepted as well as
// the status. Constraint 5 with no points shows that the constraint is checked before the empty
// case returns.
TEST(CircleValidation, AlgebraicFitFailureRows) {
    const std::vector<kmath_vect> points = pointsOnCircle({1, 1, 2}, 6);
    struct Case {
        const char* name;
        std::vector<kmath_vect> points;
        std::vector<double> weights;
        uint32_t constraint;
        kStatus status;
    };
    const std::vector<kmath_vect> coincident(5, kmath_vect{2.0, 3.0});
    // Four points but only two places, so infinitely many circles pass through them. The count
    // alone does not reveal this, and the solve has to report it.
    const std::vector<kmath_vect> twoDistinct{{0, 0}, {1, 1}, {0, 0}, {1, 1}};
    // Single negative weights are not refused as such here. In the last row the sum is 3 * 1 - 3 *
    // 3 = -6, and it gets the same status as a sum of zero.
    const Case cases[] = {
        {"constraint 5 with no points", {}, {}, 5, kmath_errBadMode},
        {"constraint 0xFFFFFFFF", points, ones(6), 0xFFFFFFFFu, kmath_errBadMode},
        {"no points", {}, {}, 2, 0},
        {"all weights zero", points, std::vector<double>(6, 0.0), 1, kmath_errTooFewPoints},
        {"coincident points", coincident, ones(5), 2, kmath_errDegenerate},
        {"two distinct points", twoDistinct, ones(4), 4, kmath_errDegenerate},
        {"negative weight sum", points, {1, -3, 1, -3, 1, -3}, 2, kmath_errTooFewPoints},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CircleResult result;
        result.prime();
        EXPECT_EQ(callAlgebraic(c.points, c.weights, c.constraint, result.get()), c.status);
        EXPECT_EQ(result->accepted, 0);
        EXPECT_EQ(result->center.x, 3.0);
        EXPECT_EQ(result->rms, 42.0);
        EXPECT_EQ(result.ignored(), (std::vector<int32_t>{7, 8}));
    }
}

// One record serves all three calls. The empty call clears accepted to 0, so the final 1 must come
// from the last fit. The lengths are not required to match: 5 weights for 6 points are refused,
// but 9 are accepted.
TEST(CircleValidation, AlgebraicVectorEntry) {
    const std::vector<kmath_vect> points = pointsOnCircle({1, 1, 2}, 6);
    CircleResult result;
    result.prime();
    PointVector empty(0);
    DoubleVector noWeights(0);
    EXPECT_EQ(kf_algebraicCircleFitWeightedVector(empty.get(), noWeights.get(), 2, result.get()), 0);
    EXPECT_EQ(result->accepted, 0);
    EXPECT_EQ(result->rms, 42.0);
    PointVector v(points);
    DoubleVector shortWeights(std::vector<double>(5, 1.0));
    EXPECT_EQ(kf_algebraicCircleFitWeightedVector(v.get(), shortWeights.get(), 2, result.get()),
              kmath_errWeightCount);
    DoubleVector longWeights(std::vector<double>(9, 1.0));
    EXPECT_EQ(kf_algebraicCircleFitWeightedVector(v.get(), longWeights.get(), 2, result.get()), 0);
    expectCircle(*result, {1, 1, 2}, 1e-12);
    EXPECT_EQ(result->accepted, 1);
}

// The comparison is strict: an rms equal to the threshold is rejected, and the next double above
// it is enough to accept. A NaN threshold accepts, so the rule behaves like "reject if rms >=
// threshold", which is false for NaN.
TEST(CircleValidation, AcceptanceRule) {
    const std::vector<kmath_vect> noisy = pointsOnCircle({0, 0, 1}, 8, 0.3, 0.7, 0.1);
    CircleResult result;
    ASSERT_EQ(callCircle(CircleEntry::Vector, noisy, {}, circleParams(), result.get()), 0);
    // Measured through the vector entry but used as a threshold for the array entry. The two
    // boundary cases therefore also need both entries to compute the same rms to the last bit.
    // nextafter towards 1.0 steps upwards because this rms is below 1.
    const double rms = result->rms;
    struct Case {
        double threshold;
        int32_t accepted;
    };
    for (const Case c : {Case{kInf, 1}, Case{0.0, 0}, Case{kNaN, 1}, Case{rms, 0}, Case{std::nextafter(rms, 1.0), 1}}) {
        SCOPED_TRACE(c.threshold);
        kmath_circleFitParams p = circleParams();
        p.rmsThreshold = c.threshold;
        CircleResult r;
        ASSERT_EQ(callCircle(CircleEntry::Array, noisy, {}, p, r.get()), 0);
        EXPECT_EQ(r->accepted, c.accepted);
    }
}

// The unweighted algebraic path passes weights of exactly 1 and replaces the
// fit's rms by the RMS radial residual.
TEST(CircleValidation, AlgebraicPathMatchesTheFitWithUnitWeights) {
    const std::vector<kmath_vect> noisy = pointsOnCircle({0, 0, 1}, 8, 0.3, 0.7, 0.1);
    // The method number is passed on as the constraint number. Centre and radius must match
    // exactly since both routes do the same arithmetic, and only the recomputed rms gets a
    // tolerance.
    for (int32_t method = 1; method <= 4; ++method) {
        CircleResult direct;
        ASSERT_EQ(callAlgebraic(noisy, ones(noisy.size()), static_cast<uint32_t>(method), direct.get()), 0);
        CircleResult viaEntry;
        ASSERT_EQ(callCircle(CircleEntry::Vector, noisy, {}, circleParams(0, method), viaEntry.get()), 0);
        EXPECT_EQ(viaEntry->center.x, direct->center.x);
        EXPECT_EQ(viaEntry->radius, direct->radius);
        EXPECT_NEAR(viaEntry->rms, circleRms({direct->center.x, direct->center.y, direct->radius}, noisy), 1e-15);
    }
}

// Not built yet: the fixed-radius path and the refinement refuse rather than
// return a circle that ignores the request.
TEST(CircleValidation, FixedRadiusAndRefinementRunOnEveryEntry) {
    // Once refused with kmath_errBadMode; the paths behind them are tested in
    // fixed_radius_fit_test.cpp, geometric_refinement_test.cpp and
    // weighted_fixed_radius_test.cpp.
    const std::vector<kmath_vect> points = pointsOnCircle({0, 0, 1}, 6);
    // fixedRadius keeps its default of 1.0, which is the radius of the points' circle, so both
    // variants share one expected result.
    Modify fixed;
    fixed.mode = 1;
    Modify refined;
    refined.refine = 1;
    for (const Modify& m : {fixed, refined}) {
        for (const CircleEntry entry : {CircleEntry::Vector, CircleEntry::Weighted}) {
            SCOPED_TRACE(nameOf(entry));
            CircleResult result;
            EXPECT_EQ(callCircle(entry, points, ones(6), m.params(), result.get()), 0);
            expectCircle(*result, {0, 0, 1}, 1e-12);
            EXPECT_EQ(result->accepted, 1);
        }
    }
}

}  // namespace
}  // namespace korfit_test
