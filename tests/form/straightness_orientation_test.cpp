// Both reference lines point the way the profile runs, first point to last,
// so the deviations keep their sign (left of the direction of travel
// positive) in every direction, placement and scale, and reversing the
// points turns both lines by pi and swaps STRp and STRv.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "form_reference.h"

namespace {

using korform_test::Placement;

constexpr double kPi = std::numbers::pi;
constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr int kLast = 60;        // points 0 .. kLast along the profile
constexpr double kLength = 10.0; // of the unplaced profile
constexpr double kForm = 1e-3;

// Along +x from the origin: +kForm at both ends, -kForm in the middle, the
// rest within 0.9 kForm, mostly below the middle of the zone, and one
// raised point: the zone's contacts are the two ends above and the middle
// below, and the least-squares line lies low, so STRp > STRv for it.
std::vector<kmath_vect> profileAlongX() {
    std::vector<kmath_vect> points;
    for (int k = 0; k <= kLast; ++k) {
        const double e = (k == 0 || k == kLast) ? kForm
                         : k == kLast / 2     ? -kForm
                         : k == 17            ? 0.85 * kForm
                                              : -0.5 * kForm + 0.3 * kForm * std::cos(0.7 * k);
        points.push_back({kLength * k / kLast, e});
    }
    return points;
}

double deviation(const kform_straightnessResult& r, const kmath_vect& p) {
    double c = 0.0;
    double s = 0.0;
    EXPECT_EQ(kmath_shapeFLine_getCosine(&r.line, &c), 0);
    EXPECT_EQ(kmath_shapeFLine_getSine(&r.line, &s), 0);
    return c * p.y - s * p.x - r.line.distance;
}

// The directions: the axes, both diagonals, and within 1e-9 .. 1e-6 of
// vertical on either side, where the x component's sign is rounding.
constexpr double kDirections[] = {0.0,
                                  kPi / 6.0,
                                  kPi / 4.0,
                                  kPi / 2.0,
                                  kPi / 2.0 + 1e-9,
                                  kPi / 2.0 - 1e-9,
                                  kPi / 2.0 + 1e-6,
                                  2.0,
                                  3.0 * kPi / 4.0,
                                  kPi,
                                  kPi - 1e-9,
                                  -kPi / 2.0,
                                  -kPi / 2.0 + 1e-9,
                                  -kPi / 2.0 - 1e-7,
                                  -2.5,
                                  -kPi / 4.0};

struct Frame {
    double scale;
    kmath_vect offset;
};
constexpr Frame kFrames[] = {
    {1.0, {0.0, 0.0}},      {1.0, {1e6, -1e6}},     {0x1p20, {0.0, 0.0}},
    {0x1p20, {1e6, 3e6}},   {0x1p-20, {0.0, 0.0}},  {0x1p-20, {1.0, -1.0}},
};

TEST(StraightnessOrientation, BothLinesRunFromTheFirstPointToTheLastInEveryDirection) {
    const auto base = profileAlongX();
    kform_straightnessResult baseLs;
    ASSERT_EQ(korform_test::straightness(base, kform_lsli, &baseLs), 0);
    // Known by construction: the low mean makes the peak higher than the
    // valley is deep.
    ASSERT_GT(baseLs.strp, baseLs.strv + 0.1 * kForm);
    ASSERT_LT(std::fabs(baseLs.angle), 1e-3);
    for (const double direction : kDirections) {
        for (const Frame& frame : kFrames) {
            SCOPED_TRACE(testing::Message() << "direction " << direction << " scale " << frame.scale << " offset "
                                            << frame.offset.x);
            const Placement place{frame.scale, direction, frame.offset};
            const auto points = place.apply(base);
            const double far = std::max(std::fabs(frame.offset.x), std::fabs(frame.offset.y));
            const double tol = 1e-12 * frame.scale * kLength + 256.0 * kEps * far;
            for (const bool reversed : {false, true}) {
                SCOPED_TRACE(reversed ? "reversed" : "in order");
                auto run = points;
                if (reversed) {
                    std::reverse(run.begin(), run.end());
                }
                const double expected = reversed ? direction + kPi : direction;
                // The ends lie left of the direction of travel in order,
                // right of it reversed.
                const double endSign = reversed ? -1.0 : 1.0;
                for (const int32_t reference : {kform_lsli, kform_mzli}) {
                    SCOPED_TRACE(reference);
                    kform_straightnessResult r;
                    ASSERT_EQ(korform_test::straightness(run, reference, &r), 0);
                    // The zone lies along the profile; the least-squares line is tilted by the
                    // raised point, as on the unplaced profile.
                    const double tilt = reference == kform_lsli ? baseLs.angle : 0.0;
                    EXPECT_NEAR(std::remainder(r.angle - expected - tilt, 2.0 * kPi), 0.0, 1e-9);
                    EXPECT_GT(r.angle, -kPi);
                    EXPECT_LE(r.angle, kPi);
                    EXPECT_GT(endSign * deviation(r, run[0]), 0.5 * frame.scale * kForm);
                    EXPECT_GT(endSign * deviation(r, run[kLast]), 0.5 * frame.scale * kForm);
                    EXPECT_LT(endSign * deviation(r, run[kLast / 2]), -0.5 * frame.scale * kForm);
                    EXPECT_TRUE(korform_test::verified(run, r));
                    if (reference == kform_lsli) {
                        const double peak = reversed ? baseLs.strv : baseLs.strp;
                        const double valley = reversed ? baseLs.strp : baseLs.strv;
                        // Peak and valley differ by 0.9 kForm; the bound leaves room for
                        // the least-squares line's own rounding on the unturned profile.
                        const double figureTol = 1e-6 * frame.scale * kForm + tol;
                        EXPECT_NEAR(r.strp, frame.scale * peak, figureTol);
                        EXPECT_NEAR(r.strv, frame.scale * valley, figureTol);
                    } else {
                        EXPECT_NEAR(r.strt, 2.0 * frame.scale * kForm, tol);
                        ASSERT_EQ(r.contactCount, 3);
                        const int32_t endSide = reversed ? kform_sideInner : kform_sideOuter;
                        const int32_t middleSide = reversed ? kform_sideOuter : kform_sideInner;
                        // In order along the line: the first point, the middle, the last.
                        EXPECT_EQ(r.contacts[0], 0);
                        EXPECT_EQ(r.contacts[1], kLast / 2);
                        EXPECT_EQ(r.contacts[2], kLast);
                        EXPECT_EQ(r.contactSides[0], endSide);
                        EXPECT_EQ(r.contactSides[1], middleSide);
                        EXPECT_EQ(r.contactSides[2], endSide);
                    }
                }
            }
        }
    }
}

// A profile that ends on its first point has no direction of travel: both
// lines then point their x component positive.
TEST(StraightnessOrientation, AProfileEndingWhereItStartedPointsAlongPositiveX) {
    auto base = profileAlongX();
    base.push_back(base.front());
    kform_straightnessResult baseLs;
    ASSERT_EQ(korform_test::straightness(base, kform_lsli, &baseLs), 0);
    for (const double direction : {0.0, kPi / 3.0, 2.0, kPi, -2.5, -1.0}) {
        SCOPED_TRACE(direction);
        const auto points = Placement{1.0, direction, {3.0, -7.0}}.apply(base);
        const double expected = std::cos(direction) > 0.0 ? direction : direction + kPi;
        for (const int32_t reference : {kform_lsli, kform_mzli}) {
            SCOPED_TRACE(reference);
            kform_straightnessResult r;
            ASSERT_EQ(korform_test::straightness(points, reference, &r), 0);
            const double tilt = reference == kform_lsli ? baseLs.angle : 0.0;
            EXPECT_NEAR(std::remainder(r.angle - expected - tilt, 2.0 * kPi), 0.0, 1e-9);
        }
    }
}

}  // namespace
