// Rules of the line searches beyond their candidate order:
// - a point with a NaN or infinite coordinate is the worst point there is:
//   a search that may leave out k >= 1 points (and the minimum zone for
//   every k) leaves such points out first and chooses the remaining
//   k - m among the finite ones; with more such points than k the fit fails
//   with kmath_errDegenerate;
// - the sorted-window search reports the residual of the kept points
//   themselves, not that of its running sums;
// - the searches poll for cancellation within a long pass, not only at its
//   start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "attention_script.h"
#include "line_fit_harness.h"
#include "line_reference.h"

namespace korfit_test {
namespace {

// Fourteen points near a line with two outliers, the base of the
// non-finite cases.
Points baseSet() {
    Random random(1401);
    Points points = noisyLine(random, 12, {4.0, -2.0}, 0.6, 30.0, 0.05);
    points.insert(points.begin() + 3, pointBeside({4.0, -2.0}, 0.6, 2.0, 9.0));
    points.insert(points.begin() + 9, pointBeside({4.0, -2.0}, 0.6, -5.0, -7.0));
    return points;
}

struct NonFiniteCase {
    const char* name;
    int32_t ignoreCount;
    int32_t mode;
    std::vector<int32_t> at;  // indices of the non-finite points in the input
    kmath_vect value;
};

TEST(LineSearchNonFinite, LeftOutFirstAndTheRestSearchedForTheRemainingCount) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<NonFiniteCase> cases = {
        {"k = 1, one NaN", 1, 0, {5}, {kNaN, 1.0}},
        {"k = 2, one NaN y", 2, 0, {0}, {3.0, kNaN}},
        {"k = 2, two infinities", 2, 0, {2, 15}, {inf, 0.0}},
        {"k = 3, one -infinity, last", 3, 0, {14}, {0.0, -inf}},
        {"k = 3, two NaN", 3, 0, {1, 7}, {kNaN, kNaN}},
        {"k = 3, three NaN", 3, 0, {0, 6, 16}, {kNaN, 2.0}},
        {"windows k = 6, two NaN", 6, 0, {4, 11}, {kNaN, 0.0}},
        {"windows k = 5, one infinity", 5, 0, {0}, {-inf, inf}},
        {"zone k = 1, one NaN", 1, 1, {8}, {kNaN, 1.0}},
        {"zone k = 3, two infinities", 3, 1, {0, 10}, {inf, inf}},
        {"zone k = 2, two NaN", 2, 1, {3, 4}, {kNaN, kNaN}},
    };
    for (const NonFiniteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Points finite = baseSet();
        Points points = finite;
        std::vector<int32_t> inputIndex(finite.size());
        for (size_t i = 0; i < inputIndex.size(); ++i) {
            inputIndex[i] = static_cast<int32_t>(i);
        }
        for (int32_t at : c.at) {
            points.insert(points.begin() + at, c.value);
            inputIndex.insert(inputIndex.begin() + at, -1);
        }
        // Input index of each finite point.
        std::vector<int32_t> finiteToInput;
        for (size_t i = 0; i < points.size(); ++i) {
            if (inputIndex[i] >= 0) {
                finiteToInput.push_back(static_cast<int32_t>(i));
            }
        }
        const auto remaining = c.ignoreCount - static_cast<int32_t>(c.at.size());
        LineResult expected;
        ASSERT_EQ(fitLine(finite, lineParams(remaining, c.mode), expected), 0);
        std::vector<int32_t> expectedIndices;
        for (int32_t i : expected.indices()) {
            expectedIndices.push_back(finiteToInput[static_cast<size_t>(i)]);
        }
        std::vector<int32_t> sortedAt = c.at;
        std::sort(sortedAt.begin(), sortedAt.end());
        // Inserting in order of c.at shifts nothing before it: c.at are the
        // final positions when ascending.
        expectedIndices.insert(expectedIndices.end(), sortedAt.begin(), sortedAt.end());
        if (c.mode == 0 && c.ignoreCount <= 3) {
            std::sort(expectedIndices.begin(), expectedIndices.end());  // the exhaustive search lists them ascending
        }

        for (Entry entry : {Entry::Vector, Entry::Array}) {
            SCOPED_TRACE(nameOf(entry));
            LineResult result;
            ASSERT_EQ(fitLine(entry, points, lineParams(c.ignoreCount, c.mode), result), 0);
            EXPECT_EQ(result->accepted, 1);
            EXPECT_TRUE(std::isfinite(result->rms));
            EXPECT_EQ(result->rms, expected->rms);
            EXPECT_EQ(result.cosine(), expected.cosine());
            EXPECT_EQ(result.sine(), expected.sine());
            EXPECT_EQ(result.distance(), expected.distance());
            EXPECT_EQ(result.indices(), expectedIndices);
        }
    }
}

// The example of a NaN among three points: leaving it out leaves the line
// through the other two.
TEST(LineSearchNonFinite, OneNaNAmongThreePointsIsTheLeftOutPoint) {
    const Points points = {{0.0, 0.0}, {1.0, 1.0}, {2.0, kNaN}};
    LineResult result;
    ASSERT_EQ(fitLine(points, lineParams(1), result), 0);
    EXPECT_EQ(result->accepted, 1);
    EXPECT_EQ(result->rms, 0.0);
    EXPECT_EQ(result.indices(), std::vector<int32_t>{2});
    EXPECT_NEAR(std::fabs(result.cosine()), std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(result.cosine(), result.sine(), 1e-15);
    EXPECT_EQ(result.distance(), 0.0);
}

// More non-finite points than may be left out: no finite candidate exists.
// The search fails before it evaluates anything: rms +infinity, the line,
// the indices and accepted as they were.
TEST(LineSearchNonFinite, MoreNonFinitePointsThanMayBeLeftOutFail) {
    struct Case {
        const char* name;
        int32_t ignoreCount;
        int32_t mode;
        int32_t nonFinite;
    };
    const Case cases[] = {
        {"k = 1, two NaN", 1, 0, 2},   {"k = 3, four NaN", 3, 0, 4}, {"windows k = 4, five NaN", 4, 0, 5},
        {"zone k = 0, one NaN", 0, 1, 1}, {"zone k = 2, three NaN", 2, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Points points = baseSet();
        for (int32_t i = 0; i < c.nonFinite; ++i) {
            points.insert(points.begin() + 2 * i + 1, kmath_vect{kNaN, 1.0});
        }
        LineResult result;
        result.scribble();
        const ResultSnapshot before(result);
        EXPECT_EQ(fitLine(points, lineParams(c.ignoreCount, c.mode), result), kmath_errDegenerate);
        const ResultSnapshot after(result);
        EXPECT_EQ(result->rms, kInf);
        expectSameFields(before, after, true, true, false, true);
    }
}

// Ten points within 2^-40 of a line and four outliers 1e4 away, two on each
// side. The winning window's running sums still carry the rounding of the
// outliers' squares (about eps * 1e8); the residual of the ten kept points
// themselves is below 1e-11.
TEST(LineSearchSortedWindows, ReportsTheResidualOfTheKeptPoints) {
    Points points;
    for (int32_t i = 0; i < 10; ++i) {
        const double wobble = (i % 3 - 1) * 0x1.0p-40;
        points.push_back(kmath_vect{1.5 * i - 4.0, 0.75 * i + 2.0 + wobble});
    }
    points.insert(points.begin() + 2, kmath_vect{3.0, 1e4});
    points.insert(points.begin() + 5, kmath_vect{-2.0, -1e4});
    points.insert(points.begin() + 8, kmath_vect{6.0, -1e4});
    points.insert(points.begin() + 12, kmath_vect{1.0, 1e4});
    LineResult result;
    ASSERT_EQ(fitLine(points, lineParams(4), result), 0);
    EXPECT_LT(result->rms, 1e-9);
    std::vector<int32_t> left = result.indices();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<int32_t>{2, 5, 8, 12}));
}

// A pass of the exhaustive k = 2 search over 200000 points has up to 199999
// candidates; it polls again after 65536 of them. Stopped at the second
// poll, the search has not yet reached leaving out the two outliers
// (indices 0 and 150000), so the best candidate so far still holds one.
TEST(LineSearchCancellation, PollsWithinALongPass) {
    Points points;
    for (int32_t i = 0; i < 200000; ++i) {
        points.push_back(kmath_vect{static_cast<double>(i), 0.0});
    }
    points[0].y = 1000.0;
    points[150000].y = -1000.0;
    AttentionScript script(2);
    LineResult result;
    EXPECT_EQ(fitLine(points, lineParams(2), result), kScriptedStop);
    EXPECT_EQ(script.polls(), 2);
    EXPECT_GT(result->rms, 1.0);
}

}  // namespace
}  // namespace korfit_test
