// The same profile translated by up to 1e8, rotated and scaled by 1e-6 ..
// 1e6 (and by powers of two, which are exact) gives the same figures, scaled,
// to the rounding of the placed coordinates, and the same contacts; down to
// 1e-100 and up to 1e100 as well.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <set>
#include <utility>

#include "form_reference.h"

namespace {

using korform_test::Placement;

constexpr double kEps = std::numeric_limits<double>::epsilon();

constexpr Placement kPlacements[] = {
    {1.0, 0.0, {1e8, -1e8}},
    {1e-6, 0.3, {0.0, 0.0}},
    {1e6, -1.2, {1e8, 3e7}},
    {1e-3, 2.0, {1e3, 1e3}},
    {0x1p-20, 0.0, {0.0, 0.0}},
    {0x1p20, 0.0, {0x1p40, -0x1p41}},
    // Far beyond the usual range: the evaluation works on an exact power-of-two
    // rescaling, so squares neither underflow nor overflow.
    {1e-100, 0.5, {0.0, 0.0}},
    {1e100, -0.5, {0.0, 1e100}},
};

std::set<std::pair<int32_t, int32_t>> contactSet(const kform_roundnessResult& r) {
    std::set<std::pair<int32_t, int32_t>> out;
    for (int32_t k = 0; k < r.contactCount; ++k) {
        out.insert({r.contacts[k], r.contactSides[k]});
    }
    return out;
}

// Rounding of the placed data: a few units in the last place of its magnitude.
double tolerance(const Placement& p, double size) {
    return 256.0 * kEps * (std::fabs(p.offset.x) + std::fabs(p.offset.y) + p.scale * size);
}

TEST(FormInvariance, RoundnessFiguresFollowThePlacement) {
    const auto base = korform_test::lobedProfile(90, 2.0, 0.05, 0.005, 21);
    for (const int32_t reference : {kform_lsci, kform_mzci, kform_mici, kform_mcci}) {
        SCOPED_TRACE(reference);
        kform_roundnessResult b;
        ASSERT_EQ(korform_test::roundness(base, reference, &b), 0);
        for (const Placement& place : kPlacements) {
            SCOPED_TRACE(place.scale);
            const auto points = place.apply(base);
            kform_roundnessResult r;
            ASSERT_EQ(korform_test::roundness(points, reference, &r), 0);
            const double tol = tolerance(place, 2.0);
            EXPECT_NEAR(r.radius, place.scale * b.radius, tol);
            EXPECT_NEAR(r.ront, place.scale * b.ront, tol);
            EXPECT_NEAR(r.ronq, place.scale * b.ronq, tol);
            EXPECT_NEAR(r.innerRadius, place.scale * b.innerRadius, tol);
            const kmath_vect centre = place.apply(b.center);
            EXPECT_NEAR(r.center.x, centre.x, 1e3 * tol);
            EXPECT_NEAR(r.center.y, centre.y, 1e3 * tol);
            if (reference == kform_lsci) {
                EXPECT_NEAR(r.uRadius, place.scale * b.uRadius, 1e-6 * place.scale * b.uRadius + tol);
            }
            // The same contacts (listed from another first direction once rotated).
            EXPECT_EQ(contactSet(r), contactSet(b));
            EXPECT_TRUE(korform_test::verified(points, r));
        }
    }
}

TEST(FormInvariance, StraightnessFiguresFollowThePlacement) {
    const auto round = korform_test::lobedProfile(120, 1.0, 0.05, 0.01, 5);
    std::vector<kmath_vect> base;
    for (size_t i = 0; i < round.size(); ++i) {
        base.push_back({0.05 * static_cast<double>(i), std::hypot(round[i].x, round[i].y) - 1.0});
    }
    for (const int32_t reference : {kform_lsli, kform_mzli}) {
        SCOPED_TRACE(reference);
        kform_straightnessResult b;
        ASSERT_EQ(korform_test::straightness(base, reference, &b), 0);
        for (const Placement& place : kPlacements) {
            SCOPED_TRACE(place.scale);
            const auto points = place.apply(base);
            kform_straightnessResult r;
            ASSERT_EQ(korform_test::straightness(points, reference, &r), 0);
            const double tol = tolerance(place, 6.0);
            EXPECT_NEAR(r.strt, place.scale * b.strt, tol);
            EXPECT_NEAR(r.strq, place.scale * b.strq, tol);
            EXPECT_NEAR(r.strp, place.scale * b.strp, tol);
            EXPECT_NEAR(r.strv, place.scale * b.strv, tol);
            // Turned with the data, not by pi: the line keeps the profile's direction of travel.
            EXPECT_NEAR(std::remainder(r.angle - b.angle - place.angle, 2.0 * std::numbers::pi), 0.0,
                        tol / (place.scale * 6.0));
            if (reference == kform_mzli) {
                ASSERT_EQ(r.contactCount, 3);
                EXPECT_EQ(r.contacts[1], b.contacts[1]);
            }
            EXPECT_TRUE(korform_test::verified(points, r));
        }
    }
}

}  // namespace
