// Parameter records of all six families: the defaults Params_init writes, and
// the tests of Params_validate in each family's own order, as tables. The
// first failing test decides; comparisons with 0 are ordered, so NaN passes;
// validation changes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "korfit/korfit.h"

namespace {

// Each validation test hands a family's init function, its validate function and a table of rows
// to checkRows, which builds a new record per row, applies the row's change and compares the
// returned status. Init has to run before the change, since a row names just the fields that
// differ from the defaults. The tests after the tables write out results as literals: the defaults
// field by field, and the status codes as 32-bit patterns. No state passes from one row or test to
// the next.
constexpr double kInf = std::numeric_limits<double>::infinity();
// An ordered comparison with NaN is false, so these rows tell a test written as value < 0, which
// lets NaN through, from one written as !(value >= 0), which would reject it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The most negative value has no positive counterpart in int32_t, so a range test that negated its
// input or subtracted from it would overflow here.
constexpr int32_t kMinInt = std::numeric_limits<int32_t>::min();

// One table line. The change starts from valid defaults, so a row with a single bad field ties its
// code to that field, and a row with two bad fields shows which test runs first.
template <class Params>
struct Row {
    const char* name;
    // std::function gives lambdas of different types one common type, so they can share a vector.
    std::function<void(Params&)> change;  // applied to a record fresh from Params_init
    // 0 when the record is accepted, otherwise the negative code of the test that must decide.
    kStatus expected;
};

// Rows are independent: each gets its own record, and a failed EXPECT lets the loop go on to the
// next row.
template <class Params>
void checkRows(kStatus (*init)(Params*), kStatus (*validate)(const Params*), const std::vector<Row<Params>>& rows) {
    for (const Row<Params>& row : rows) {
        SCOPED_TRACE(row.name);
        Params params;
        // A field that init forgot would keep this pattern, not a zero that happens to look right.
        // In a 32-bit field it reads 1515870810, which the mode and dof ranges reject; a count or
        // threshold left like this is still non-negative and would pass, so the defaults test
        // below compares the fields themselves. The fill also gives padding bytes a known value.
        std::memset(&params, 0x5A, sizeof(params));
        // A failed ASSERT returns from checkRows, so the remaining rows of this table are skipped;
        // this form also requires the function to return void.
        ASSERT_EQ(init(&params), 0);
        row.change(params);
        Params copy;
        // memcpy takes padding along with the fields. Plain assignment need not preserve padding,
        // and the byte comparison below could then fail although no field had changed.
        std::memcpy(&copy, &params, sizeof(copy));
        EXPECT_EQ(validate(&params), row.expected);
        // Comparing bytes also works for the NaN rows, where == on the field would report a
        // difference even for an untouched record.
        EXPECT_EQ(std::memcmp(&copy, &params, sizeof(copy)), 0) << "validate changed the record";
    }
}

// ---- line: threshold, ignoreCount, mode ----------------------------------

TEST(ParamsValidate, Line) {
    using P = kmath_lineFitParams;
    // Modes 0 (the default) and 1 pass, while -1 and 2 fail just outside the range. The two
    // double-fault rows cover neighbouring tests: threshold before ignoreCount, then ignoreCount
    // before mode.
    checkRows<P>(kmath_lineFitParams_init, kmath_lineFitParams_validate,
                 {
                     {"defaults", [](P&) {}, 0},
                     {"NaN threshold", [](P& p) { p.rmsThreshold = kNaN; }, 0},
                     {"threshold 0", [](P& p) { p.rmsThreshold = 0.0; }, 0},
                     {"mode 1", [](P& p) { p.mode = 1; }, 0},
                     {"threshold -1", [](P& p) { p.rmsThreshold = -1.0; }, kmath_errRmsThreshold},
                     {"ignoreCount -1", [](P& p) { p.ignoreCount = -1; }, kmath_errIgnoreCount},
                     {"mode 2", [](P& p) { p.mode = 2; }, kmath_errBadMode},
                     {"mode -1", [](P& p) { p.mode = -1; }, kmath_errBadMode},
                     {"threshold and ignoreCount: threshold first",
                      [](P& p) {
                          // Both fields are bad, so the code shows which test ran first: swapping
                          // the two would return kmath_errIgnoreCount here while the single-fault
                          // rows still passed.
                          p.rmsThreshold = -1.0;
                          p.ignoreCount = -1;
                      },
                      kmath_errRmsThreshold},
                     {"ignoreCount and mode: ignoreCount first",
                      [](P& p) {
                          p.ignoreCount = -1;
                          p.mode = 9;
                      },
                      kmath_errIgnoreCount},
                 });
}

// ---- ellipse: ignoreCount, threshold -------------------------------------

TEST(ParamsValidate, Ellipse) {
    using P = kmath_ellipseFitParams;
    // An ignoreCount of 7 passes because validate receives the record alone and has no number of
    // points to compare it with.
    checkRows<P>(kmath_ellipseFitParams_init, kmath_ellipseFitParams_validate,
                 {
                     {"defaults", [](P&) {}, 0},
                     {"NaN threshold", [](P& p) { p.rmsThreshold = kNaN; }, 0},
                     {"ignoreCount 7", [](P& p) { p.ignoreCount = 7; }, 0},
                     {"ignoreCount -1", [](P& p) { p.ignoreCount = -1; }, kmath_errIgnoreCount},
                     {"threshold -1", [](P& p) { p.rmsThreshold = -1.0; }, kmath_errRmsThreshold},
                     {"threshold and ignoreCount: ignoreCount first",
                      [](P& p) {
                          p.rmsThreshold = -1.0;
                          p.ignoreCount = -1;
                      },
                      kmath_errIgnoreCount},
                 });
}

// ---- circle: ignoreCount, threshold, fixedRadius, mode, algebraicMethod ---

TEST(ParamsValidate, Circle) {
    using P = kmath_circleFitParams;
    // The radius -1 row leaves mode at its default 0 and still expects an error, so the radius is
    // tested whatever the mode. A radius of 0 passes, methods run from 0 to 4, and refine set to 1
    // is accepted.
    checkRows<P>(kmath_circleFitParams_init, kmath_circleFitParams_validate,
                 {
                     {"defaults", [](P&) {}, 0},
                     {"NaN threshold", [](P& p) { p.rmsThreshold = kNaN; }, 0},
                     {"NaN radius", [](P& p) { p.fixedRadius = kNaN; }, 0},
                     {"radius 0", [](P& p) { p.fixedRadius = 0.0; }, 0},
                     {"mode 1", [](P& p) { p.mode = 1; }, 0},
                     {"method 4", [](P& p) { p.algebraicMethod = 4; }, 0},
                     {"refine set", [](P& p) { p.refine = 1; }, 0},
                     {"ignoreCount -1", [](P& p) { p.ignoreCount = -1; }, kmath_errIgnoreCount},
                     {"threshold -1", [](P& p) { p.rmsThreshold = -1.0; }, kmath_errRmsThreshold},
                     {"radius -1", [](P& p) { p.fixedRadius = -1.0; }, kmath_errNegativeRadius},
                     {"mode 2", [](P& p) { p.mode = 2; }, kmath_errBadMode},
                     {"mode -1", [](P& p) { p.mode = -1; }, kmath_errBadMode},
                     {"method 5", [](P& p) { p.algebraicMethod = 5; }, kmath_errBadMethod},
                     {"method -1", [](P& p) { p.algebraicMethod = -1; }, kmath_errBadMethod},
                     {"threshold and ignoreCount: ignoreCount first",
                      [](P& p) {
                          p.rmsThreshold = -1.0;
                          p.ignoreCount = -1;
                      },
                      kmath_errIgnoreCount},
                     {"radius and threshold: threshold first",
                      [](P& p) {
                          // This and the next two rows step down the order one neighbouring pair
                          // at a time, so exchanging any two adjacent tests changes the code of at
                          // least one row.
                          p.fixedRadius = -1.0;
                          p.rmsThreshold = -1.0;
                      },
                      kmath_errRmsThreshold},
                     {"mode and radius: radius first",
                      [](P& p) {
                          p.mode = 3;
                          p.fixedRadius = -2.0;
                      },
                      kmath_errNegativeRadius},
                     {"method and mode: mode first",
                      [](P& p) {
                          p.algebraicMethod = 9;
                          p.mode = 3;
                      },
                      kmath_errBadMode},
                     {"everything wrong: ignoreCount first",
                      [](P& p) {
                          // All five tests would fail, at extreme values as well. Minus infinity,
                          // unlike NaN, does compare below 0, so the threshold is a real fault
                          // here and must still lose to ignoreCount.
                          p.ignoreCount = kMinInt;
                          p.rmsThreshold = -kInf;
                          p.fixedRadius = -1.0;
                          p.mode = -5;
                          p.algebraicMethod = 77;
                      },
                      kmath_errIgnoreCount},
                 });
}

// ---- parabola: iterations ------------------------------------------------

TEST(ParamsValidate, Parabola) {
    using P = kmath_parabolaFitParams;
    // Here 0 is rejected, unlike the counts and thresholds of the other families. The defaults row
    // covers the smallest accepted value, 1.
    checkRows<P>(kmath_parabolaFitParams_init, kmath_parabolaFitParams_validate,
                 {
                     {"defaults", [](P&) {}, 0},
                     {"iterations 100", [](P& p) { p.iterations = 100; }, 0},
                     {"iterations 0", [](P& p) { p.iterations = 0; }, kmath_errIterationCount},
                     {"iterations -1", [](P& p) { p.iterations = -1; }, kmath_errIterationCount},
                     {"iterations INT32_MIN", [](P& p) { p.iterations = kMinInt; }, kmath_errIterationCount},
                 });
}

// ---- point-to-point: threshold, dof 3..6 ---------------------------------

TEST(ParamsValidate, PointToPoint) {
    using P = kmath_pointToPointFitParams;
    // The defaults row covers dof 6, so 3 to 6 are all accepted, with 2 and 7 just outside. A bad
    // dof returns kmath_errBadMode, the same code as a bad mode in the line and circle records.
    checkRows<P>(kmath_pointToPointFitParams_init, kmath_pointToPointFitParams_validate, {
        {"defaults", [](P&) {}, 0},
        {"dof 3", [](P& p) { p.dof = 3; }, 0},
        {"dof 4", [](P& p) { p.dof = 4; }, 0},
        {"dof 5", [](P& p) { p.dof = 5; }, 0},
        {"NaN threshold", [](P& p) { p.rmsThreshold = kNaN; }, 0},
        {"threshold -1", [](P& p) { p.rmsThreshold = -1.0; }, kmath_errRmsThreshold},
        {"dof 2", [](P& p) { p.dof = 2; }, kmath_errBadMode},
        {"dof 7", [](P& p) { p.dof = 7; }, kmath_errBadMode},
        {"dof -1", [](P& p) { p.dof = -1; }, kmath_errBadMode},
        {"threshold and dof: threshold first",
         [](P& p) {
             p.rmsThreshold = -1.0;
             p.dof = 0;
         },
         kmath_errRmsThreshold},
    });
}

// ---- point-to-line: threshold, dof 6 only --------------------------------

TEST(ParamsValidate, PointToLine) {
    using P = kmath_pointToLineFitParams;
    // The values 3 and 5, accepted for point-to-point, must fail here, so the two families cannot
    // share one dof range test.
    checkRows<P>(kmath_pointToLineFitParams_init, kmath_pointToLineFitParams_validate,
                 {
                     {"defaults", [](P&) {}, 0},
                     {"NaN threshold", [](P& p) { p.rmsThreshold = kNaN; }, 0},
                     {"threshold -1", [](P& p) { p.rmsThreshold = -1.0; }, kmath_errRmsThreshold},
                     {"dof 3", [](P& p) { p.dof = 3; }, kmath_errBadMode},
                     {"dof 5", [](P& p) { p.dof = 5; }, kmath_errBadMode},
                     {"dof 7", [](P& p) { p.dof = 7; }, kmath_errBadMode},
                     {"threshold and dof: threshold first",
                      [](P& p) {
                          p.rmsThreshold = -1.0;
                          p.dof = 4;
                      },
                      kmath_errRmsThreshold},
                 });
}

// The same pair of faults, a negative threshold and a negative ignoreCount,
// gives different codes by family: the line tests the threshold first, the
// ellipse and circle the ignoreCount.
TEST(ParamsValidate, NegativeThresholdAndIgnoreCountByFamily) {
    kmath_lineFitParams line;
    kmath_ellipseFitParams ellipse;
    kmath_circleFitParams circle;
    ASSERT_EQ(kmath_lineFitParams_init(&line), 0);
    ASSERT_EQ(kmath_ellipseFitParams_init(&ellipse), 0);
    ASSERT_EQ(kmath_circleFitParams_init(&circle), 0);
    // The other fields keep their valid defaults, so only these two faults can decide the result.
    line.rmsThreshold = ellipse.rmsThreshold = circle.rmsThreshold = -1.0;
    line.ignoreCount = ellipse.ignoreCount = circle.ignoreCount = -1;
    // The codes are negative, and the cast to uint32_t wraps modulo 2^32 to the bit pattern:
    // -2147480799 becomes 0x80000B21. Literals are used instead of names, so renumbering a
    // constant also fails this test.
    EXPECT_EQ(static_cast<uint32_t>(kmath_lineFitParams_validate(&line)), 0x80000B21u);
    EXPECT_EQ(static_cast<uint32_t>(kmath_ellipseFitParams_validate(&ellipse)), 0x80000B22u);
    EXPECT_EQ(static_cast<uint32_t>(kmath_circleFitParams_validate(&circle)), 0x80000B22u);
}

// ---- defaults ------------------------------------------------------------

TEST(ParamsInit, DefaultsOfEveryFamily) {
    kmath_lineFitParams line;
    kmath_ellipseFitParams ellipse;
    kmath_circleFitParams circle;
    kmath_parabolaFitParams parabola;
    kmath_pointToPointFitParams pointToPoint;
    kmath_pointToLineFitParams pointToLine;
    // Many expected defaults are 0, which fresh stack memory may hold by chance; after this fill a
    // zero must have come from init.
    std::memset(&line, 0x5A, sizeof(line));
    std::memset(&ellipse, 0x5A, sizeof(ellipse));
    std::memset(&circle, 0x5A, sizeof(circle));
    std::memset(&parabola, 0x5A, sizeof(parabola));
    std::memset(&pointToPoint, 0x5A, sizeof(pointToPoint));
    std::memset(&pointToLine, 0x5A, sizeof(pointToLine));
    ASSERT_EQ(kmath_lineFitParams_init(&line), 0);
    ASSERT_EQ(kmath_ellipseFitParams_init(&ellipse), 0);
    ASSERT_EQ(kmath_circleFitParams_init(&circle), 0);
    ASSERT_EQ(kmath_parabolaFitParams_init(&parabola), 0);
    ASSERT_EQ(kmath_pointToPointFitParams_init(&pointToPoint), 0);
    ASSERT_EQ(kmath_pointToLineFitParams_init(&pointToLine), 0);

    EXPECT_EQ(line.ignoreCount, 0);
    // Infinity and 1.0 are represented exactly, so the defaults are compared without a tolerance.
    EXPECT_EQ(line.rmsThreshold, kInf);
    EXPECT_EQ(line.mode, 0);
    EXPECT_EQ(ellipse.ignoreCount, 0);
    EXPECT_EQ(ellipse.rmsThreshold, kInf);
    EXPECT_EQ(circle.ignoreCount, 0);
    EXPECT_EQ(circle.rmsThreshold, kInf);
    EXPECT_EQ(circle.mode, 0);
    EXPECT_EQ(circle.fixedRadius, 1.0);
    EXPECT_EQ(circle.algebraicMethod, 0);
    EXPECT_EQ(circle.refine, 0);
    // The default has to be at least 1, because validate rejects 0 iterations.
    EXPECT_EQ(parabola.iterations, 1);
    EXPECT_EQ(pointToPoint.rmsThreshold, kInf);
    EXPECT_EQ(pointToPoint.dof, 6);
    EXPECT_EQ(pointToLine.rmsThreshold, kInf);
    // The one dof this family accepts; any other default would make a fresh record fail
    // validation.
    EXPECT_EQ(pointToLine.dof, 6);
}

// ---- status codes --------------------------------------------------------

TEST(StatusCodes, NamesHaveTheirValues) {
    struct Code {
        const char* name;
        kStatus value;
        uint32_t pattern;
    };
    // The patterns are written out one by one because they are not consecutive: 0x80000B2A is
    // followed by 0x80000B2D. A number derived from a row's position would be wrong from there on.
    const Code codes[] = {
        {"kmath_errFailure", kmath_errFailure, 0x80000000u},
        {"kmath_errDegenerate", kmath_errDegenerate, 0x80000582u},
        {"kmath_errMatrixShape", kmath_errMatrixShape, 0x8000058Au},
        {"kmath_errRmsThreshold", kmath_errRmsThreshold, 0x80000B21u},
        {"kmath_errIgnoreCount", kmath_errIgnoreCount, 0x80000B22u},
        {"kmath_errIgnoreWithWeights", kmath_errIgnoreWithWeights, 0x80000B23u},
        {"kmath_errWeightCount", kmath_errWeightCount, 0x80000B24u},
        {"kmath_errNegativeWeight", kmath_errNegativeWeight, 0x80000B25u},
        {"kmath_errBadMode", kmath_errBadMode, 0x80000B26u},
        {"kmath_errNegativeRadius", kmath_errNegativeRadius, 0x80000B27u},
        {"kmath_errUnderdetermined", kmath_errUnderdetermined, 0x80000B28u},
        {"kmath_errSizeMismatch", kmath_errSizeMismatch, 0x80000B29u},
        {"kmath_errIterationCount", kmath_errIterationCount, 0x80000B2Au},
        {"kmath_errTooFewPoints", kmath_errTooFewPoints, 0x80000B2Du},
        {"kmath_errBadMethod", kmath_errBadMethod, 0x80000B2Eu},
        {"kmath_errParamCombination", kmath_errParamCombination, 0x80000B2Fu},
    };
    for (const Code& code : codes) {
        SCOPED_TRACE(code.name);
        // Every pattern has its top bit set, so as a signed 32-bit value it is below 0 and cannot
        // be confused with the success status 0.
        EXPECT_LT(code.value, 0);
        EXPECT_EQ(static_cast<uint32_t>(code.value), code.pattern);
    }
}

}  // namespace
