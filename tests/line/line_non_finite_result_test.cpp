// A line fit whose line or rms is not finite describes no fit: it fails with
// kmath_errDegenerate and accepted 0 on every path, whatever the threshold,
// and the record holds what the search produced.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "line_fit_harness.h"

namespace korfit_test {
namespace {

// What the search leaves besides the refused result.
enum class Left {
    NonFinite,       // a line or rms that is not finite
    NothingSearched  // rms +infinity, line unchanged, ignoredIndices empty
};

struct Case {
    const char* name;
    std::vector<kmath_vect> points;
    int32_t ignoreCount;
    int32_t mode;
    Left left;
};

std::vector<Case> cases() {
    const double huge = 1e300;
    return {
        {"k = 0, a NaN coordinate", {{0, 0}, {1, 1}, {2, kNaN}}, 0, 0, Left::NonFinite},
        {"k = 0, an infinite coordinate", {{0, 0}, {1, 1}, {kInf, 2}}, 0, 0, Left::NonFinite},
        // Finite points whose squared offsets overflow.
        {"k = 0, points near 1e300", {{huge, 0}, {-huge, 0.5 * huge}, {0.25 * huge, -0.75 * huge}}, 0, 0,
         Left::NonFinite},
        {"k = 0, points near -1e300 on a line", {{-huge, -huge}, {0, 0}, {huge, huge}, {0.5 * huge, 0.5 * huge}}, 0,
         0, Left::NonFinite},
        // A band of width 0 whose centre distance (top + bottom) / 2 overflows.
        {"mode 1, collinear points at y = 1.5e308", {{0, 1.5e308}, {1, 1.5e308}, {2, 1.5e308}}, 0, 1,
         Left::NonFinite},
        {"mode 1, k = 1, collinear points at y = 1.5e308 and an outlier",
         {{0, 1.5e308}, {1, 1.5e308}, {2, 0}, {3, 1.5e308}}, 1, 1, Left::NonFinite},
        {"k = 1, one point: nothing searched", {{1.0, 1.0}}, 1, 0, Left::NothingSearched},
        {"k = 1, no point: nothing searched", {}, 1, 0, Left::NothingSearched},
        {"k = 2, two points: nothing searched", {{1.0, 1.0}, {2.0, 3.0}}, 2, 0, Left::NothingSearched},
        {"k = 3, three points: nothing searched", {{1.0, 1.0}, {2.0, 3.0}, {0.0, 7.0}}, 3, 0, Left::NothingSearched},
    };
}

TEST(LineFitNonFiniteResult, RefusedWithAcceptedZeroOnEveryPath) {
    // A zero threshold, the default and NaN (which accepts every rms, even a
    // NaN one, under the acceptance rule) are all refused the same way.
    for (Entry entry : {Entry::Vector, Entry::Array}) {
        for (const Case& c : cases()) {
            for (const double threshold : {0.0, kInf, kNaN}) {
                SCOPED_TRACE(testing::Message() << nameOf(entry) << ": " << c.name << ", threshold " << threshold);
                LineResult result;
                result.scribble();
                const ResultSnapshot before(result);
                ASSERT_EQ(fitLine(entry, c.points, lineParams(c.ignoreCount, c.mode, threshold), result),
                          kmath_errDegenerate);
                EXPECT_EQ(result->accepted, 0);
                if (c.left == Left::NothingSearched) {
                    EXPECT_EQ(result->rms, kInf);
                    expectSameFields(before, ResultSnapshot(result), false, true, false, false);
                    EXPECT_TRUE(result.indices().empty());
                } else {
                    EXPECT_FALSE(std::isfinite(result->rms) && std::isfinite(result.distance()) &&
                                 std::isfinite(result.cosine()) && std::isfinite(result.sine()))
                        << "rms " << result->rms << ", d " << result.distance();
                }
            }
        }
    }
}

// The same points scaled down into range fit: the refusal is about the
// result, not about the size of the input.
TEST(LineFitNonFiniteResult, LargeButRepresentableSpreadsStillFit) {
    const std::vector<kmath_vect> points = {{1e150, 0}, {-1e150, 0.5e150}, {0.25e150, -0.75e150}};
    for (const int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        LineResult result;
        ASSERT_EQ(fitLine(points, lineParams(0, mode), result), 0);
        EXPECT_TRUE(std::isfinite(result->rms));
        EXPECT_EQ(result->accepted, 1);
    }
}

}  // namespace
}  // namespace korfit_test
