// Parameter validation of the line fit: the order of the tests in
// kmath_lineFitParams_validate and in both fit entries, and that a rejected
// call leaves the result record as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "line_fit_harness.h"

namespace korfit_test {
namespace {

constexpr int32_t kMinInt = std::numeric_limits<int32_t>::min();
constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();

// Six points on no common line: every algorithm would succeed on them, so a
// failure can only come from validation.
const std::vector<kmath_vect> kGoodPoints = {{0.0, 0.0}, {1.0, 0.2}, {2.0, -0.1}, {3.0, 0.3}, {4.0, 0.1}, {5.0, -0.2}};

struct ValidationCase {
    const char* name;
    double rmsThreshold;
    int32_t ignoreCount;
    int32_t mode;
    kStatus expected;
};

// Tests in order: threshold below 0, ignoreCount below 0, mode not 0/1; the
// first failing one decides. Ordered comparisons: NaN and -0.0 are not below 0.
const ValidationCase kValidationCases[] = {
    {"defaults", kInf, 0, 0, 0},
    {"threshold 0", 0.0, 0, 0, 0},
    {"threshold -0.0 is not below zero", -0.0, 0, 0, 0},
    {"NaN threshold passes", kNaN, 0, 0, 0},
    {"mode 1", kInf, 0, 1, 0},
    {"large ignoreCount is valid", kInf, kMaxInt, 1, 0},
    {"threshold -1", -1.0, 0, 0, kmath_errRmsThreshold},
    {"threshold -infinity", -kInf, 0, 0, kmath_errRmsThreshold},
    {"smallest negative threshold", -std::numeric_limits<double>::denorm_min(), 0, 0, kmath_errRmsThreshold},
    {"ignoreCount -1", kInf, -1, 0, kmath_errIgnoreCount},
    {"ignoreCount INT32_MIN", kInf, kMinInt, 1, kmath_errIgnoreCount},
    {"mode 2", kInf, 0, 2, kmath_errBadMode},
    {"mode -1", kInf, 0, -1, kmath_errBadMode},
    {"mode INT32_MIN", kInf, 3, kMinInt, kmath_errBadMode},
    {"threshold before ignoreCount", -1.0, -1, 0, kmath_errRmsThreshold},
    {"threshold before mode", -1.0, 0, 5, kmath_errRmsThreshold},
    {"ignoreCount before mode", kInf, -3, 5, kmath_errIgnoreCount},
    {"threshold before both", -2.5, -3, 5, kmath_errRmsThreshold},
    {"NaN threshold, then ignoreCount", kNaN, -1, 5, kmath_errIgnoreCount},
    {"NaN threshold, then mode", kNaN, 0, 5, kmath_errBadMode},
};

kmath_lineFitParams paramsOf(const ValidationCase& c) {
    kmath_lineFitParams params;
    EXPECT_EQ(kmath_lineFitParams_init(&params), 0);
    params.rmsThreshold = c.rmsThreshold;
    params.ignoreCount = c.ignoreCount;
    params.mode = c.mode;
    return params;
}

TEST(LineParamsValidate, TestsInOrderAndChangesNothing) {
    for (const ValidationCase& c : kValidationCases) {
        SCOPED_TRACE(c.name);
        const kmath_lineFitParams params = paramsOf(c);
        kmath_lineFitParams copy;
        std::memcpy(&copy, &params, sizeof(copy));
        EXPECT_EQ(kmath_lineFitParams_validate(&params), c.expected);
        EXPECT_EQ(std::memcmp(&copy, &params, sizeof(copy)), 0) << "validate changed the record";
    }
}

TEST(LineParamsInit, WritesTheDefaults) {
    kmath_lineFitParams params;
    std::memset(&params, 0xA5, sizeof(params));
    EXPECT_EQ(kmath_lineFitParams_init(&params), 0);
    EXPECT_EQ(params.ignoreCount, 0);
    EXPECT_EQ(params.rmsThreshold, kInf);
    EXPECT_EQ(params.mode, 0);
    EXPECT_EQ(kmath_lineFitParams_validate(&params), 0);
}

// Both entries repeat the tests of kmath_lineFitParams_validate in the same
// order and return before touching the result; the mode test also comes
// before anything looks at the points (here: none, or a single one).
TEST(LineFitValidation, EntriesRejectLikeValidateAndTouchNothing) {
    const std::vector<std::vector<kmath_vect>> pointSets = {kGoodPoints, {}, {{1.0, 1.0}}};
    for (Entry entry : {Entry::Vector, Entry::Array}) {
        for (const std::vector<kmath_vect>& points : pointSets) {
            for (const ValidationCase& c : kValidationCases) {
                if (c.expected == 0) {
                    continue;
                }
                SCOPED_TRACE(testing::Message() << nameOf(entry) << ", " << points.size() << " points, " << c.name);
                LineResult result;
                result.scribble();
                const ResultSnapshot before(result);
                const kmath_lineFitParams params = paramsOf(c);
                EXPECT_EQ(fitLine(entry, points, params, result), c.expected);
                EXPECT_EQ(kmath_lineFitParams_validate(&params), c.expected);
                expectSameFields(before, ResultSnapshot(result), true, true, true, true);
            }
        }
    }
}

// The passing rows really pass in the entries: the fit runs and succeeds on
// the good points (large ignoreCount in mode 1 fails later, in the algorithm,
// with the status of a point set too small for it).
TEST(LineFitValidation, PassingRowsReachTheAlgorithm) {
    for (Entry entry : {Entry::Vector, Entry::Array}) {
        for (const ValidationCase& c : kValidationCases) {
            if (c.expected != 0) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << nameOf(entry) << ", " << c.name);
            LineResult result;
            const kStatus expected = c.ignoreCount >= static_cast<int32_t>(kGoodPoints.size()) ? kmath_errDegenerate : 0;
            EXPECT_EQ(fitLine(entry, kGoodPoints, paramsOf(c), result), expected);
        }
    }
}

}  // namespace
}  // namespace korfit_test
