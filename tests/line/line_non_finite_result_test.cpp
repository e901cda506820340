// A line fit whose line or rms is not finite describes no fit: it fails with
// kmath_errDegenerate and accepted 0 on every path, whatever the threshold,
// and the record holds what the search produced.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "line_fit_harness.h"
#include "line_reference.h"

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

// Large but finite results are not refused: the points of the 1e300 case
// scaled to 1e60 fit, both modes, with the line of the unit-sized points
// scaled up (the fit is invariant under scaling; the tolerance is rounding
// of a few eps).
TEST(LineFitNonFiniteResult, LargeFiniteResultsStillFit) {
    const double scale = 1e60;
    const std::vector<kmath_vect> unit = {{1, 0}, {-1, 0.5}, {0.25, -0.75}};
    std::vector<kmath_vect> large;
    for (const kmath_vect& p : unit) {
        large.push_back({p.x * scale, p.y * scale});
    }
    for (const int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        LineResult reference;
        LineResult result;
        ASSERT_EQ(fitLine(unit, lineParams(0, mode), reference), 0);
        ASSERT_EQ(fitLine(large, lineParams(0, mode), result), 0);
        EXPECT_EQ(result->accepted, 1);
        EXPECT_NEAR(result.cosine(), reference.cosine(), 64 * kEps);
        EXPECT_NEAR(result.sine(), reference.sine(), 64 * kEps);
        EXPECT_NEAR(result.distance() / scale, reference.distance(), 64 * kEps);
        EXPECT_NEAR(result->rms / scale, reference->rms, 64 * kEps);
    }
}

// Spreads whose scatter terms a = Sxx - Syy and b = 2 Sxy square beyond the
// double range (points of about 1e78 and more) or below its normal range
// (about 1e-100 and less) still have representable moments, residuals and
// rms: every least-squares path gives the fit of the unit-sized points,
// scaled, with the same left-out points. The scales are powers of two, so
// the scaled points are the unit points exactly and every rounding of the
// fit scales with them: the results must be the unit fit's, scaled, bit for
// bit. The unit set lies near y = 0.5 x + 1 with a small wobble and two far
// outliers (indices 3 and 8).
TEST(LineFitNonFiniteResult, HugeAndTinySpreadsGiveTheScaledFit) {
    std::vector<kmath_vect> unit;
    for (int i = 0; i < 12; ++i) {
        unit.push_back({static_cast<double>(i), 0.5 * i + 1.0 + 0.01 * ((i * 7) % 5 - 2)});
    }
    unit[3].y += 5.0;
    unit[8].y -= 4.0;
    for (const int32_t k : {0, 1, 2, 3, 4}) {
        LineResult reference;
        ASSERT_EQ(fitLine(unit, lineParams(k), reference), 0);
        for (const int exponent : {259, 400, 465, -332, -465}) {  // about 1e78, 1e120, 1e140, 1e-100, 1e-140
            const double scale = std::ldexp(1.0, exponent);
            std::vector<kmath_vect> scaled;
            for (const kmath_vect& p : unit) {
                scaled.push_back({p.x * scale, p.y * scale});
            }
            for (Entry entry : {Entry::Vector, Entry::Array}) {
                SCOPED_TRACE(testing::Message() << nameOf(entry) << ", k = " << k << ", scale 2^" << exponent);
                LineResult result;
                ASSERT_EQ(fitLine(entry, scaled, lineParams(k), result), 0);
                EXPECT_EQ(result->accepted, 1);
                EXPECT_EQ(result.cosine(), reference.cosine());
                EXPECT_EQ(result.sine(), reference.sine());
                EXPECT_EQ(result.distance(), reference.distance() * scale);
                EXPECT_EQ(result->rms, reference->rms * scale);
                EXPECT_EQ(result.indices(), reference.indices());
            }
        }
    }
}

}  // namespace
}  // namespace korfit_test
