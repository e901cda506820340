// Edge cases of the line fit through both entries: small and special point
// sets whose answer is known exactly, the failure rows with their exact
// status and what each leaves in the result record, and empty input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "allocation_refusal.h"
#include "line_fit_harness.h"
#include "line_reference.h"

namespace korfit_test {
namespace {

constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();

// A line given by its direction and distance, for expectations.
struct ExpectedLine {
    double c;
    double s;
    double d;
};

// A successful call. Points here have small integer or dyadic coordinates,
// so most results are exact; the tolerances bound the rest (0 means exact).
struct SuccessCase {
    const char* name;
    std::vector<kmath_vect> points;
    int32_t ignoreCount;
    int32_t mode;
    double rmsThreshold;
    double rms;
    std::optional<ExpectedLine> line;     // nullopt: the line must be unchanged
    std::vector<int32_t> indices;         // exact, in order
    bool indicesAsSet;                    // order among tied points left open
    int32_t accepted;
    double lineTolerance;
    double rmsTolerance;
};

std::vector<SuccessCase> successCases() {
    // Two distinct points: rounding in the direction (a unit vector built from
    // square roots) is a few eps, so the line's members, for points of size
    // |p| <= 5, are within 16 * eps * 5. The least-squares rms comes from the
    // moments: their residual sum carries an absolute rounding of a few eps
    // times sum |p - p0|^2 (here 25), and the square root turns that into
    // sqrt(16 * eps * 25 / n) for a set that is exactly on a line.
    const double twoPointLine = 16 * kEps * 5;
    const double twoPointRms = std::sqrt(16 * kEps * 25 / 2);
    const double root2 = std::sqrt(0.5);
    return {
        {"two distinct points, k = 0: the line through both",
         {{1.0, 2.0}, {4.0, 6.0}}, 0, 0, kInf, 0.0, ExpectedLine{0.6, 0.8, 0.4}, {}, false, 1, twoPointLine, twoPointRms},
        {"two points on the x axis: rms exactly 0 and the threshold 0 does not accept it",
         {{-2.0, 0.0}, {5.0, 0.0}}, 0, 0, 0.0, 0.0, ExpectedLine{1.0, 0.0, 0.0}, {}, false, 0, 0.0, 0.0},
        {"axis points and one outlier, k = 1: the last point left out",
         {{0.0, 0.0}, {1.0, 0.0}, {2.0, 0.0}, {3.0, 0.0}, {1.0, 5.0}}, 1, 0, kInf, 0.0, ExpectedLine{1.0, 0.0, 0.0},
         {4}, false, 1, 0.0, 0.0},
        {"a line through the origin has distance exactly 0",
         {{-1.0, -1.0}, {1.0, 1.0}, {2.0, 2.0}, {3.0, 3.0}}, 0, 0, kInf, 0.0, ExpectedLine{root2, root2, 0.0}, {},
         false, 1, 8 * kEps, 8 * kEps},
        {"a line below the origin is returned with d >= 0 (direction reversed)",
         {{0.0, -3.0}, {1.0, -3.0}, {2.0, -3.0}}, 0, 0, kInf, 0.0, ExpectedLine{-1.0, 0.0, 3.0}, {}, false, 1, 0.0, 0.0},
        {"k = 2: the indices ascending",
         {{0, 0}, {1, 0}, {2, 9}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, -7}, {8, 0}}, 2, 0, kInf, 0.0,
         ExpectedLine{1.0, 0.0, 0.0}, {2, 7}, false, 1, 0.0, 0.0},
        {"k = 3: the indices ascending",
         {{0, 0}, {1, 6}, {2, 0}, {3, 0}, {4, -8}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 5}}, 3, 0, kInf, 0.0,
         ExpectedLine{1.0, 0.0, 0.0}, {1, 4, 9}, false, 1, 0.0, 0.0},
        {"NaN threshold, k = 1: a finite rms is accepted",
         {{0.0, 0.0}, {1.0, 0.0}, {2.0, 0.0}, {3.0, 0.0}, {1.0, 5.0}}, 1, 0, kNaN, 0.0, ExpectedLine{1.0, 0.0, 0.0},
         {4}, false, 1, 0.0, 0.0},
        {"NaN threshold, mode 1: a finite half width is accepted",
         {{0, 0}, {1, 1}, {2, 0}, {3, 1}}, 0, 1, kNaN, 0.5, ExpectedLine{1.0, 0.0, 0.5}, {}, false, 1, 0.0, 0.0},
        {"threshold 0, k = 1: rms 0 equals it and is not accepted",
         {{0.0, 0.0}, {1.0, 0.0}, {2.0, 0.0}, {3.0, 0.0}, {1.0, 5.0}}, 1, 0, 0.0, 0.0, ExpectedLine{1.0, 0.0, 0.0},
         {4}, false, 0, 0.0, 0.0},
        {"mode 1, two points: the line through both, half width 0",
         {{0.0, 0.0}, {4.0, 0.0}}, 0, 1, kInf, 0.0, ExpectedLine{1.0, 0.0, 0.0}, {}, false, 1, 0.0, 0.0},
        {"mode 1, points on y = 0 and y = 2: the centre line, half width 1",
         {{0, 0}, {3, 0}, {1, 2}, {4, 2}, {2, 0}, {6, 2}}, 0, 1, kInf, 1.0, ExpectedLine{1.0, 0.0, 1.0}, {}, false, 1,
         0.0, 0.0},
        {"mode 1, a band with one far outlier, k = 1: its index, the half width of the rest",
         {{0, 0}, {1, 1}, {2, 0}, {3, 30}, {4, 1}, {5, 0}}, 1, 1, kInf, 0.5, ExpectedLine{1.0, 0.0, 0.5}, {3}, false,
         1, 0.0, 0.0},
        // The first pair runs along (3, 4); the third point has the highest key
        // across it and is the one kept. The first two tie on their key, so
        // their order in ignoredIndices is open.
        {"mode 1, one point kept: half width 0, the line through it along the first pair",
         {{0.0, 0.0}, {3.0, 4.0}, {-10.0, 2.0}}, 2, 1, kInf, 0.0, ExpectedLine{0.6, 0.8, 9.2}, {0, 1}, true, 1,
         16 * kEps * 10, 0.0},
        {"mode 1, half width exactly the threshold 0.5: not accepted",
         {{0, 0}, {1, 1}, {2, 0}, {3, 1}}, 0, 1, 0.5, 0.5, ExpectedLine{1.0, 0.0, 0.5}, {}, false, 0, 0.0, 0.0},
        {"mode 1, half width 0.5 just below the threshold: accepted",
         {{0, 0}, {1, 1}, {2, 0}, {3, 1}}, 0, 1, std::nextafter(0.5, 1.0), 0.5, ExpectedLine{1.0, 0.0, 0.5}, {},
         false, 1, 0.0, 0.0},
        {"ten collinear points and four outliers, k = 4: rms 0, outliers in key order",
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0},
          {2, 3}, {5, -4}, {7, 5}, {4, -2}},
         4, 0, kInf, 0.0, ExpectedLine{1.0, 0.0, 0.0}, {12, 10, 13, 11}, false, 1, 0.0, 0.0},
        // Seven of ten points left out: the window of three slides seven
        // times, further than its own length, and the best window is the
        // last one. Its line and rms come from rounded running sums, within
        // a few hundred eps of the exact line y = -5 for points of size 25.
        {"k = 7 of 10: the best window is three collinear points at the end of the order",
         {{0, 10}, {3, 14}, {5, 11}, {8, 17}, {2, 20}, {6, 13}, {9, 25}, {1, -5}, {4, -5}, {7, -5}}, 7, 0, kInf, 0.0,
         ExpectedLine{-1.0, 0.0, 5.0}, {0, 1, 2, 3, 4, 5, 6}, true, 1, 256 * kEps * 25, 256 * kEps * 25},
    };
}

void expectLine(const LineResult& result, const ExpectedLine& line, double tolerance) {
    EXPECT_NEAR(result.cosine(), line.c, tolerance);
    EXPECT_NEAR(result.sine(), line.s, tolerance);
    EXPECT_NEAR(result.distance(), line.d, tolerance);
}

TEST(LineFitEdgeCases, SuccessRows) {
    for (Entry entry : {Entry::Vector, Entry::Array}) {
        for (const SuccessCase& c : successCases()) {
            SCOPED_TRACE(testing::Message() << nameOf(entry) << ": " << c.name);
            LineResult result;
            result.scribble();
            const ResultSnapshot before(result);
            ASSERT_EQ(fitLine(entry, c.points, lineParams(c.ignoreCount, c.mode, c.rmsThreshold), result), 0);
            EXPECT_NEAR(result->rms, c.rms, c.rmsTolerance);
            if (c.line) {
                expectLine(result, *c.line, c.lineTolerance);
                if (c.mode == 0) {
                    EXPECT_GE(result.distance(), 0.0) << "least-squares lines have d >= 0";
                }
            } else {
                expectSameFields(before, ResultSnapshot(result), false, true, false, false);
            }
            std::vector<int32_t> indices = result.indices();
            std::vector<int32_t> expected = c.indices;
            if (c.indicesAsSet) {
                std::sort(indices.begin(), indices.end());
                std::sort(expected.begin(), expected.end());
            }
            EXPECT_EQ(indices, expected);
            EXPECT_EQ(result->accepted, c.accepted);
        }
    }
}

// What a failed fit leaves: `accepted` always as it was; rms +infinity from
// the start of the algorithm, or the best candidate reached; line and
// ignoredIndices as the search had got.
enum class RmsAfter { Infinite, BestReached };

struct FailureCase {
    const char* name;
    std::vector<kmath_vect> points;
    int32_t ignoreCount;
    int32_t mode;
    RmsAfter rms;
    bool lineWritten;
};

std::vector<FailureCase> failureCases() {
    const std::vector<kmath_vect> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::vector<kmath_vect> same = {{2.5, -1}, {2.5, -1}, {2.5, -1}, {2.5, -1}, {2.5, -1}, {2.5, -1}};
    return {
        {"k = 0, no point", {}, 0, 0, RmsAfter::Infinite, false},
        {"k = 0, one point", {{1, 2}}, 0, 0, RmsAfter::Infinite, false},
        {"k = 0, all points equal", same, 0, 0, RmsAfter::Infinite, false},
        {"k = 0, corners of a square (isotropic scatter)", square, 0, 0, RmsAfter::Infinite, false},
        {"k = 1, two points: every subset has one point", {{0, 0}, {1, 1}}, 1, 0, RmsAfter::Infinite, false},
        {"k = 2, three points", {{0, 0}, {1, 1}, {3, 0}}, 2, 0, RmsAfter::Infinite, false},
        {"k = 3, four points", {{0, 0}, {1, 1}, {3, 0}, {2, 5}}, 3, 0, RmsAfter::Infinite, false},
        // Leaving out the last point leaves the square; the candidates before
        // it were kept, and a degenerate subset is not skipped.
        {"k = 1, the last subset is a square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {5, 5}}, 1, 0, RmsAfter::BestReached,
         true},
        // The last pair {3, 4} leaves three equal points.
        {"k = 2, the last subset is three equal points", {{1, 1}, {1, 1}, {1, 1}, {9, 4}, {3, 7}}, 2, 0,
         RmsAfter::BestReached, true},
        {"k = 4, five points: every window has one point", {{0, 0}, {1, 2}, {3, 1}, {4, 4}, {6, 0}}, 4, 0,
         RmsAfter::Infinite, false},
        {"k = 4, no point", {}, 4, 0, RmsAfter::Infinite, false},
        {"k = 4, all points equal", same, 4, 0, RmsAfter::Infinite, false},
        {"k = 9, ten points", {{0, 0}, {1, 2}, {3, 1}, {4, 4}, {6, 0}, {1, 7}, {2, 2}, {8, 1}, {5, 5}, {3, 9}}, 9, 0,
         RmsAfter::Infinite, false},
        {"mode 1, no point", {}, 0, 1, RmsAfter::Infinite, false},
        {"mode 1, one point", {{1, 2}}, 0, 1, RmsAfter::Infinite, false},
        {"mode 1, k = N", {{0, 0}, {1, 2}, {3, 1}}, 3, 1, RmsAfter::Infinite, false},
        {"mode 1, k > N", {{0, 0}, {1, 2}}, 5, 1, RmsAfter::Infinite, false},
        {"mode 1, all points equal", same, 0, 1, RmsAfter::Infinite, false},
        {"mode 1, k = 2, all points equal", same, 2, 1, RmsAfter::Infinite, false},
    };
}

TEST(LineFitEdgeCases, FailureRowsLeaveWhatTheSearchHadReached) {
    for (Entry entry : {Entry::Vector, Entry::Array}) {
        for (const FailureCase& c : failureCases()) {
            SCOPED_TRACE(testing::Message() << nameOf(entry) << ": " << c.name);
            LineResult result;
            result.scribble();
            const ResultSnapshot before(result);
            EXPECT_EQ(fitLine(entry, c.points, lineParams(c.ignoreCount, c.mode), result), kmath_errDegenerate);
            const ResultSnapshot after(result);
            EXPECT_EQ(after.accepted, before.accepted) << "accepted is never touched by a failed fit";
            EXPECT_EQ(after.indices, before.indices) << "no search here got as far as storing indices";
            if (c.rms == RmsAfter::Infinite) {
                EXPECT_EQ(result->rms, kInf);
            } else {
                EXPECT_TRUE(std::isfinite(result->rms)) << result->rms;
            }
            EXPECT_EQ(!after.sameLine(before), c.lineWritten);
        }
    }
}

// The best candidate a failed search had reached is the best of the
// candidates before the failing one: for the square plus (5, 5), the best of
// leaving out 0, 1, 2 or 3.
TEST(LineFitEdgeCases, FailedSearchKeepsTheBestCandidateBeforeTheFailure) {
    const std::vector<kmath_vect> points = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {5, 5}};
    double best = kInf;
    TlsLine bestLine;
    for (int32_t left = 0; left < 4; ++left) {
        const TlsLine line = tlsLine(withoutIndices(points, {left}));
        if (line.rms < best) {
            best = line.rms;
            bestLine = line;
        }
    }
    LineResult result;
    EXPECT_EQ(fitLine(points, lineParams(1), result), kmath_errDegenerate);
    // Small integer points: the moments are exact and the candidates differ
    // only by rounding of a few eps relative to their size (< 10).
    EXPECT_NEAR(result->rms, best, 64 * kEps * 10);
    EXPECT_LE(directionGap(result.cosine(), result.sine(), bestLine.c, bestLine.s), 64 * kEps * 10);
    EXPECT_NEAR(result.distance(), bestLine.d, 64 * kEps * 10);
}

// A huge ignoreCount is answered from the counts alone: neither the
// minimum-zone fit (scratch of k entries) nor the sorted-window search
// (windows of N - k points) may allocate for it. The call runs with every
// allocation request refused through the runtime's hook, so any request
// would give ksys_errOutOfMemory; getting kmath_errDegenerate, with the hook
// having seen no request at all, shows that nothing was allocated.
TEST(LineFitEdgeCases, HugeIgnoreCountFailsWithoutAllocating) {
    const std::vector<kmath_vect> points = {{0, 0}, {1, 2}, {3, 1}, {4, 4}, {6, 0}, {2, 9}};
    struct Case {
        const char* name;
        int32_t ignoreCount;
        int32_t mode;
    };
    const Case cases[] = {
        {"mode 1, k = INT32_MAX", kMaxInt, 1},
        {"mode 1, k = 2^30", 1 << 30, 1},
        {"mode 0, k = INT32_MAX", kMaxInt, 0},
        {"mode 0, k = 2^30", 1 << 30, 0},
    };
    PointVector vector(points);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineResult result;
        result.scribble();
        const ResultSnapshot before(result);
        const kmath_lineFitParams params = lineParams(c.ignoreCount, c.mode);
        const RefusalOutcome outcome =
            callRefusingEveryRequest([&] { return kmath_lineFitVector(vector.get(), &params, result.get()); });
        // The hook bites: a request made here is seen and refused.
        const RefusalOutcome probe = callRefusingEveryRequest([] {
            kstd_vector32 small{};
            const kStatus status = kstd_vector32_construct(&small, 1);
            kstd_vector32_destruct(&small);
            return status;
        });
        EXPECT_EQ(probe.status, ksys_errOutOfMemory);
        EXPECT_EQ(probe.requests, 1);
        EXPECT_EQ(outcome.requests, 0) << "the fit asked for memory";
        EXPECT_EQ(outcome.status, kmath_errDegenerate);
        EXPECT_EQ(result->rms, kInf);
        expectSameFields(before, ResultSnapshot(result), true, true, false, true);
    }
}

// A count of 0 (or below) fits an empty set: the array entry gives the
// vector entry's answer for an empty vector.
TEST(LineFitEdgeCases, ArrayEntryWithNoPointsForwardsAnEmptyVector) {
    struct Case {
        const char* name;
        int32_t ignoreCount;
        int32_t mode;
        kStatus expected;
    };
    const Case cases[] = {
        {"k = 0: too few points", 0, 0, kmath_errDegenerate},
        {"k = 1: nothing to search", 1, 0, kmath_errDegenerate},
        {"k = 3: nothing to search", 3, 0, kmath_errDegenerate},
        {"k = 4: no window", 4, 0, kmath_errDegenerate},
        {"mode 1: no band", 0, 1, kmath_errDegenerate},
    };
    const kmath_vect somePoints[] = {{1, 1}, {2, 2}, {3, 5}};
    struct Input {
        const char* name;
        const kmath_vect* points;
        int32_t count;
    };
    const Input inputs[] = {{"count 0", somePoints, 0}, {"count 0, null points", nullptr, 0},
                            {"count -1", somePoints, -1}, {"count INT32_MIN", somePoints, std::numeric_limits<int32_t>::min()}};
    for (const Input& input : inputs) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << input.name << ", " << c.name);
            LineResult viaArray;
            LineResult viaVector;
            viaArray.scribble();
            viaVector.scribble();
            const kmath_lineFitParams params = lineParams(c.ignoreCount, c.mode);
            EXPECT_EQ(kmath_lineFit(input.points, input.count, &params, viaArray.get()), c.expected);
            PointVector empty;
            EXPECT_EQ(kmath_lineFitVector(empty.get(), &params, viaVector.get()), c.expected);
            expectSameFields(ResultSnapshot(viaVector), ResultSnapshot(viaArray), true, true, true, true);
            EXPECT_EQ(viaArray->rms, kInf);
        }
    }
}

// Both entries give bit-identical results: the array entry either copies the
// points into a vector or, for the fit of all points, runs the same fit on
// the array itself.
TEST(LineFitEdgeCases, ArrayAndVectorEntriesAgreeBitForBit) {
    Random random(20240611);
    const std::vector<kmath_vect> points = noisyLine(random, 14, {3.0, -2.0}, 0.4, 20.0, 0.3);
    struct Case {
        int32_t ignoreCount;
        int32_t mode;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{3, 0}, Case{4, 0}, Case{6, 0}, Case{0, 1}, Case{3, 1}}) {
        SCOPED_TRACE(testing::Message() << "seed 20240611, k = " << c.ignoreCount << ", mode " << c.mode);
        LineResult viaArray;
        LineResult viaVector;
        ASSERT_EQ(fitLine(Entry::Array, points, lineParams(c.ignoreCount, c.mode), viaArray), 0);
        ASSERT_EQ(fitLine(Entry::Vector, points, lineParams(c.ignoreCount, c.mode), viaVector), 0);
        expectSameFields(ResultSnapshot(viaVector), ResultSnapshot(viaArray), true, true, true, true);
    }
}

// The least-squares fit of all points (mode 0, ignoreCount 0) through the
// array entry reads the caller's array and asks for no memory: with every
// allocation request refused it still gives the vector entry's status and
// record, on successes and on each failure row of that path.
TEST(LineFitEdgeCases, AllPointsFitThroughTheArrayEntryAllocatesNothing) {
    Random random(7301);
    struct Case {
        const char* name;
        std::vector<kmath_vect> points;
        double rmsThreshold;
        kStatus expected;
    };
    const Case cases[] = {
        {"noisy line, seed 7301", noisyLine(random, 37, {-4.0, 9.0}, 1.1, 30.0, 0.2), kInf, 0},
        {"noisy line, threshold 0: not accepted", noisyLine(random, 5, {2.0, 2.0}, -0.3, 8.0, 0.1), 0.0, 0},
        {"one point", {{1.0, 2.0}}, kInf, kmath_errDegenerate},
        {"no points", {}, kInf, kmath_errDegenerate},
        {"isotropic square", {{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}}, kInf, kmath_errDegenerate},
        {"NaN point", {{0.0, 0.0}, {1.0, 1.0}, {kNaN, 2.0}}, kInf, kmath_errDegenerate},
        {"negative threshold", {{0.0, 0.0}, {1.0, 1.0}}, -1.0, kmath_errRmsThreshold},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kmath_lineFitParams params = lineParams(0, 0);
        params.rmsThreshold = c.rmsThreshold;
        LineResult viaArray;
        LineResult viaVector;
        viaArray.scribble();
        viaVector.scribble();
        PointVector vector(c.points);
        EXPECT_EQ(kmath_lineFitVector(vector.get(), &params, viaVector.get()), c.expected);
        const RefusalOutcome outcome = callRefusingEveryRequest([&] {
            return kmath_lineFit(c.points.data(), static_cast<int32_t>(c.points.size()), &params, viaArray.get());
        });
        EXPECT_EQ(outcome.requests, 0) << "the fit asked for memory";
        EXPECT_EQ(outcome.status, c.expected);
        expectSameFields(ResultSnapshot(viaVector), ResultSnapshot(viaArray), true, true, true, true);
    }
}

}  // namespace
}  // namespace korfit_test
