// The failure rows of the form entries: the exact status of each bad input
// and what the record holds afterwards (untouched for the argument checks,
// its defaults for every later failure), and the cancellation poll.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "attention_script.h"
#include "form_reference.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The calls below that pass a literal 24 rely on this default count; change both together.
std::vector<kmath_vect> roundProfile(int n = 24) {
    return korform_test::lobedProfile(n, 5.0, 0.05, 0.01, 11);
}

// A record as an earlier evaluation left it.
kform_roundnessResult primedRoundness() {
    kform_roundnessResult r;
    // Construct first, so that the fields not set below hold defined values that can be compared
    // and copied.
    kform_roundnessResult_construct(&r);
    // The values set here differ from the defaults, for example radius 5 against 1 and kform_mzci
    // against kform_lsci, so a record left alone and a record reset cannot be mistaken for each
    // other.
    r.reference = kform_mzci;
    r.center = kmath_vect{3.0, -4.0};
    r.radius = 5.0;
    r.ront = 42.0;
    r.contactCount = 1;
    r.contacts[0] = 6;
    r.contactSides[0] = kform_sideOuter;
    return r;
}

// The doubles are compared with ==, so a NaN in one of them makes two records differ. The contacts
// and covariance arrays are compared bytewise over their full length, so slots beyond contactCount
// must match too.
bool sameRecord(const kform_roundnessResult& a, const kform_roundnessResult& b) {
    return a.reference == b.reference && a.center.x == b.center.x && a.center.y == b.center.y &&
           a.radius == b.radius && a.innerRadius == b.innerRadius && a.outerRadius == b.outerRadius &&
           a.ront == b.ront && a.ronp == b.ronp && a.ronv == b.ronv && a.ronq == b.ronq &&
           a.contactCount == b.contactCount && std::memcmp(a.contacts, b.contacts, sizeof a.contacts) == 0 &&
           std::memcmp(a.covariance, b.covariance, sizeof a.covariance) == 0 && a.pointCount == b.pointCount;
}

// Taken from the constructor rather than written out, so the failure tests follow the library's
// defaults; RecordLifecycle pins a few of the actual values.
kform_roundnessResult defaults() {
    kform_roundnessResult r;
    kform_roundnessResult_construct(&r);
    return r;
}

struct RoundnessRow {
    const char* name;
    std::vector<kmath_vect> points;
    int32_t reference;
    kStatus expected;
    bool untouched;  // the argument checks leave the record as it was
};

TEST(FormFailure, RoundnessRowsGiveTheirStatusAndLeaveDefaults) {
    const auto round = roundProfile();
    std::vector<kmath_vect> nan = round;
    // One bad coordinate among 24 good points, placed in x here and in y for the infinity, so both
    // coordinates have to be checked.
    nan[3].x = kNaN;
    std::vector<kmath_vect> inf = round;
    inf[7].y = -kInf;
    std::vector<kmath_vect> arc;  // an open arc of 100 degrees surrounds no centre
    for (int i = 0; i < 12; ++i) {
        // The last angle is 1.75 rad, about 100 degrees, which leaves a gap of some 260 degrees.
        const double a = 1.75 * i / 11.0;
        arc.push_back({4.0 * std::cos(a), 4.0 * std::sin(a)});
    }
    // All five points satisfy y = 2x exactly and are not sorted along the line.
    const std::vector<kmath_vect> collinear = {{0, 0}, {1, 2}, {2, 4}, {-3, -6}, {10, 20}};
    const std::vector<kmath_vect> coincident(6, kmath_vect{1e6, -1e6});
    // Each coordinate is finite, and so is the spread of 2e300, but squaring 1e300 overflows a
    // double. The expected status is therefore the range error and not kform_errNonFinite.
    const std::vector<kmath_vect> huge = {{-1e300, 0.0}, {1e300, 0.0}, {0.0, 1e300}, {1.0, -1e300}};
    // The rows for too few points pin the minimum counts from below: three points are not enough
    // for kform_lsci and two are not enough for kform_mzci.
    const RoundnessRow rows[] = {
        {"bad_reference", round, 4, kform_errBadReference, true},
        {"negative_reference", round, -1, kform_errBadReference, true},
        {"lsci_three_points", {round[0], round[5], round[10]}, kform_lsci, kform_errTooFewPoints, false},
        {"mzci_two_points", {round[0], round[5]}, kform_mzci, kform_errTooFewPoints, false},
        {"mcci_no_points", {}, kform_mcci, kform_errTooFewPoints, false},
        {"nan", nan, kform_mzci, kform_errNonFinite, false},
        {"infinity", inf, kform_mcci, kform_errNonFinite, false},
        {"coincident", coincident, kform_mici, kform_errCoincident, false},
        {"collinear_lsci", collinear, kform_lsci, kform_errCollinear, false},
        {"collinear_mzci", collinear, kform_mzci, kform_errCollinear, false},
        {"collinear_mici", collinear, kform_mici, kform_errCollinear, false},
        {"arc_mici", arc, kform_mici, kform_errNotSurrounding, false},
        {"huge", huge, kform_mcci, kform_errOutOfRange, false},
    };
    for (const RoundnessRow& row : rows) {
        SCOPED_TRACE(row.name);
        kform_roundnessParams params{row.reference};
        // Primed anew for each row, so what one row leaves behind cannot satisfy the next.
        kform_roundnessResult r = primedRoundness();
        const kform_roundnessResult before = r;
        // For the row without points data() may be null while the count is 0, and
        // kform_errTooFewPoints is still the status expected.
        EXPECT_EQ(kform_roundnessFit(row.points.data(), static_cast<int32_t>(row.points.size()), &params, &r),
                  row.expected);
        EXPECT_TRUE(sameRecord(r, row.untouched ? before : defaults()));
    }
}

// The other three references reject these same points as collinear. Here the circle stands on the
// two ends, (-3,-6) and (10,20), as its diameter: the differences are 13 and 26, so the radius is
// about 14.53.
TEST(FormFailure, CollinearPointsHaveACircumscribedCircleOnTheirExtremes) {
    const std::vector<kmath_vect> collinear = {{0, 0}, {1, 2}, {2, 4}, {-3, -6}, {10, 20}};
    kform_roundnessResult r;
    ASSERT_EQ(korform_test::roundness(collinear, kform_mcci, &r), 0);
    EXPECT_NEAR(r.radius, 0.5 * std::hypot(13.0, 26.0), 1e-14 * 30);
    EXPECT_EQ(r.contactCount, 2);
    EXPECT_TRUE(korform_test::verified(collinear, r));
}

TEST(FormFailure, NullArgumentsLeaveEverythingUntouched) {
    const auto round = roundProfile();
    kform_roundnessParams params;
    kform_roundnessParams_init(&params);
    kform_roundnessResult r = primedRoundness();
    // One snapshot serves all the calls that follow; the comparison after them shows that none of
    // them wrote to the record.
    const kform_roundnessResult before = r;
    EXPECT_EQ(kform_roundnessFit(nullptr, 5, &params, &r), ksys_errNullPointer);
    EXPECT_EQ(kform_roundnessFit(round.data(), 24, nullptr, &r), ksys_errNullPointer);
    EXPECT_EQ(kform_roundnessFit(round.data(), 24, &params, nullptr), ksys_errNullPointer);
    EXPECT_EQ(kform_roundnessFitWeighted(round.data(), nullptr, 24, &params, &r), ksys_errNullPointer);
    EXPECT_TRUE(sameRecord(r, before));
    // 7 is neither 0 nor 1, so a truth value written in spite of the null argument would show.
    int32_t holds = 7;
    EXPECT_EQ(kform_roundnessVerify(round.data(), 24, &r, nullptr), ksys_errNullPointer);
    EXPECT_EQ(kform_roundnessVerify(nullptr, 24, &r, &holds), ksys_errNullPointer);
    EXPECT_EQ(holds, 7);
    EXPECT_EQ(kform_roundnessParams_init(nullptr), ksys_errNullPointer);
    EXPECT_EQ(kform_roundnessResult_construct(nullptr), ksys_errNullPointer);
    EXPECT_EQ(kform_straightnessResult_construct(nullptr), ksys_errNullPointer);
}

TEST(FormFailure, WeightRows) {
    const auto round = roundProfile();
    std::vector<double> ones(round.size(), 1.0);
    struct Row {
        const char* name;
        std::vector<double> weights;
        int32_t reference;
        kStatus expected;
    };
    std::vector<double> negative = ones;
    // So small that adding it to any of the other weights changes nothing; the sign alone has to
    // cause the rejection.
    negative[4] = -1e-300;
    std::vector<double> nan = ones;
    nan[9] = kNaN;
    std::vector<double> threePositive(round.size(), 0.0);
    // The profile still has 24 points, but only three carry weight, one fewer than kform_lsci
    // needs. The status shows that the positive weights are counted, not the points.
    threePositive[0] = threePositive[8] = threePositive[16] = 1.0;
    std::vector<double> minusZero = ones;
    // -0.0 < 0.0 is false in IEEE arithmetic, so this weight counts as zero rather than negative,
    // even though its sign bit is set.
    minusZero[2] = -0.0;
    // The first row has all weights equal to one and is still refused, because the reference
    // itself takes no weights.
    const Row rows[] = {
        {"mzci_weighted", ones, kform_mzci, kform_errWeightsNotSupported},
        {"negative", negative, kform_lsci, kform_errNegativeWeight},
        {"nan", nan, kform_lsci, kform_errNonFinite},
        {"three_positive", threePositive, kform_lsci, kform_errTooFewPoints},
        {"all_zero", std::vector<double>(round.size(), 0.0), kform_lsci, kform_errTooFewPoints},
        {"minus_zero_is_zero", minusZero, kform_lsci, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        kform_roundnessParams params{row.reference};
        kform_roundnessResult r = primedRoundness();
        EXPECT_EQ(kform_roundnessFitWeighted(round.data(), row.weights.data(), static_cast<int32_t>(round.size()),
                                             &params, &r),
                  row.expected);
        if (row.expected == 0) {
            // The one row expected to succeed has a single zero weight, so 23 of the 24 points are
            // counted. A new successful row with another number of zero weights would need its own
            // count here.
            EXPECT_EQ(r.pointCount, static_cast<int32_t>(round.size()) - 1);
        }
    }
}

TEST(FormFailure, StraightnessRows) {
    std::vector<kmath_vect> line;
    for (int i = 0; i < 10; ++i) {
        // The heights run through 0, 0.02, 0.04, 0.01, 0.03 and repeat, so the points zigzag and
        // are not collinear.
        line.push_back({1.0 * i, 0.01 * ((i * 7) % 5)});
    }
    std::vector<kmath_vect> nan = line;
    nan[2].y = kNaN;
    // About its centre (0.5, 0.5) the square has equal second moments in x and y, both 1, and a
    // mixed moment of 0. No direction fits better than another, so the least-squares line is
    // undetermined.
    const std::vector<kmath_vect> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    struct Row {
        const char* name;
        std::vector<kmath_vect> points;
        int32_t reference;
        kStatus expected;
    };
    const Row rows[] = {
        {"bad_reference", line, 2, kform_errBadReference},
        {"lsli_two_points", {line[0], line[1]}, kform_lsli, kform_errTooFewPoints},
        {"mzli_one_point", {line[0]}, kform_mzli, kform_errTooFewPoints},
        {"nan", nan, kform_mzli, kform_errNonFinite},
        {"coincident", std::vector<kmath_vect>(4, kmath_vect{3.0, 3.0}), kform_mzli, kform_errCoincident},
        {"isotropic_square", square, kform_lsli, kmath_errDegenerate},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        kform_straightnessParams params{row.reference};
        kform_straightnessResult r;
        kform_straightnessResult_construct(&r);
        // A marker the constructor does not leave behind, which tells a record left alone from one
        // that was reset.
        r.strt = 42.0;
        const kform_straightnessResult before = r;
        EXPECT_EQ(kform_straightnessFit(row.points.data(), static_cast<int32_t>(row.points.size()), &params, &r),
                  row.expected);
        kform_straightnessResult fresh;
        kform_straightnessResult_construct(&fresh);
        // Only the bad reference is found before the record is touched, so 42 survives in that
        // row; the other failures must bring back the constructed value.
        EXPECT_EQ(r.strt, row.expected == kform_errBadReference ? before.strt : fresh.strt);
    }
}

TEST(FormFailure, SearchesStopWithThePollStatus) {
    const auto round = roundProfile(200);
    for (const int32_t reference : {kform_mzci, kform_mici, kform_mcci}) {
        SCOPED_TRACE(reference);
        // The script is not passed to the fit, so it has to exist before the call. Being local to
        // the loop body, it starts afresh for each reference and is gone before the counting
        // script below is made.
        korfit_test::AttentionScript stop(1);
        kform_roundnessResult r = primedRoundness();
        kform_roundnessParams params{reference};
        EXPECT_EQ(kform_roundnessFit(round.data(), 200, &params, &r), korfit_test::kScriptedStop);
        EXPECT_GE(stop.polls(), 1);
        // A stopped search counts as a late failure: the primed values are replaced by the
        // defaults and no partial result remains.
        EXPECT_TRUE(sameRecord(r, defaults()));
    }
    // With 0 the script lets the fit finish, which shows that polling alone does not disturb a
    // successful evaluation.
    korfit_test::AttentionScript counting(0);
    kform_roundnessResult r;
    ASSERT_EQ(korform_test::roundness(round, kform_mzci, &r), 0);
    EXPECT_GE(counting.polls(), 1);
}

TEST(FormFailure, RecordLifecycle) {
    kform_roundnessResult a = primedRoundness();
    kform_roundnessResult b;
    // b is raw storage up to here; constructCopy initialises it without a construct call first.
    ASSERT_EQ(kform_roundnessResult_constructCopy(&b, &a), 0);
    EXPECT_TRUE(sameRecord(a, b));
    // Copy-constructing a record from itself gives the defaults, whereas assigning it to itself,
    // further down, keeps its contents. That is why a has to be filled again from b in between.
    ASSERT_EQ(kform_roundnessResult_constructCopy(&a, &a), 0);
    EXPECT_TRUE(sameRecord(a, defaults()));
    ASSERT_EQ(kform_roundnessResult_assign(&a, &b), 0);
    EXPECT_TRUE(sameRecord(a, b));
    ASSERT_EQ(kform_roundnessResult_assign(&a, &a), 0);
    EXPECT_TRUE(sameRecord(a, b));
    ASSERT_EQ(kform_roundnessResult_reset(&a), 0);
    EXPECT_TRUE(sameRecord(a, defaults()));
    EXPECT_EQ(a.radius, 1.0);
    EXPECT_EQ(a.reference, kform_lsci);
    EXPECT_EQ(kform_roundnessResult_destruct(&b), 0);

    kform_straightnessResult s;
    ASSERT_EQ(kform_straightnessResult_construct(&s), 0);
    double c = 0.0;
    // A cosine of exactly 1 means that a freshly constructed line runs along the x axis, in the
    // positive direction.
    ASSERT_EQ(kmath_shapeFLine_getCosine(&s.line, &c), 0);
    EXPECT_EQ(c, 1.0);
    EXPECT_EQ(s.reference, kform_lsli);
    kform_straightnessParams sp{kform_mzli};
    EXPECT_EQ(kform_straightnessParams_validate(&sp), 0);
    sp.reference = 5;
    EXPECT_EQ(kform_straightnessParams_validate(&sp), kform_errBadReference);
}

}  // namespace
