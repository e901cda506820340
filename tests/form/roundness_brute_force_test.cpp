// Every search reference against brute force over all pairs, triples and
// quadruples of points, with the certificate checked, on lobed profiles
// placed at offsets of 1e3 and 1e6 and scaled from 1e-3 to 1e3.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "form_reference.h"

namespace {

using korform_test::Placement;

constexpr double kEps = std::numeric_limits<double>::epsilon();

struct Case {
    const char* name;
    int n;
    double form;  // lobe amplitude relative to the radius
    double noise;
    double scale;
    double offset;
    // Selects the random profile and also sets its rotation, see profileOf.
    uint32_t seed;
};

constexpr Case kCases[] = {
    {"n12_unit", 12, 0.05, 0.01, 1.0, 0.0, 1},
    {"n20_offset1e3", 20, 0.02, 0.005, 1.0, 1e3, 2},
    {"n24_offset1e6_scale1e-3", 24, 0.03, 0.01, 1e-3, 1e6, 3},
    {"n31_scale1e3_offset1e6", 31, 0.01, 0.002, 1e3, 1e6, 4},
    {"n40_offset1e3_scale1e-3", 40, 0.002, 0.0005, 1e-3, 1e3, 5},
    {"n60_offset1e6", 60, 0.001, 0.0002, 1.0, 1e6, 6},
    {"n8_strong_lobes", 8, 0.2, 0.05, 10.0, 1e3, 7},
};

std::vector<kmath_vect> profileOf(const Case& c) {
    // The profile is built at unit radius and only then scaled, turned by 0.3 + seed radians and
    // moved, so form and noise stay relative to the radius.
    const Placement place{c.scale, 0.3 + c.seed, {c.offset, -0.5 * c.offset}};
    return place.apply(korform_test::lobedProfile(c.n, 1.0, c.form, c.noise, c.seed));
}

// The data's own rounding plus 1e-12 of the radius.
double radiusTolerance(const Case& c) {
    // For n24_offset1e6_scale1e-3 the rounding term is about 1.4e-8 and the radius term only
    // 1e-15: coordinates near 1e6 limit a circle of radius 1e-3.
    return 1e-12 * c.scale + 64.0 * kEps * (c.offset + c.scale);
}

TEST(RoundnessBruteForce, MinimumCircumscribedCircleIsTheSmallestEnclosing) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto points = profileOf(c);
        kform_roundnessResult r;
        ASSERT_EQ(korform_test::roundness(points, kform_mcci, &r), 0);
        const auto ref = korform_test::bruteForceCircumscribed(points, 8 * kEps * (c.offset + c.scale));
        ASSERT_TRUE(ref.found);
        EXPECT_NEAR(r.radius, static_cast<double>(ref.outer), radiusTolerance(c));
        // The centre is less sharply determined than the radius: with two contacts on a diameter,
        // moving it sideways by delta lengthens the radius by only about delta^2 / (2 r), 5e-11
        // for 1e-5 at r = 1. Hence the factor 1e3.
        EXPECT_NEAR(r.center.x, static_cast<double>(ref.x), 1e3 * radiusTolerance(c));
        EXPECT_NEAR(r.center.y, static_cast<double>(ref.y), 1e3 * radiusTolerance(c));
        EXPECT_EQ(r.outerRadius, r.radius);
        // Two contacts suffice when they span a diameter; otherwise three hold the circle.
        EXPECT_GE(r.contactCount, 2);
        EXPECT_TRUE(korform_test::verified(points, r));
    }
}

TEST(RoundnessBruteForce, MaximumInscribedCircleIsTheLargestEmpty) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto points = profileOf(c);
        kform_roundnessResult r;
        ASSERT_EQ(korform_test::roundness(points, kform_mici, &r), 0);
        const auto ref = korform_test::bruteForceInscribed(points, 8 * kEps * (c.offset + c.scale));
        ASSERT_TRUE(ref.found);
        EXPECT_NEAR(r.radius, static_cast<double>(ref.inner), radiusTolerance(c));
        EXPECT_EQ(r.innerRadius, r.radius);
        // With only two contacts the centre could slide along their bisector and the circle would
        // grow, so a largest empty circle rests on three.
        EXPECT_EQ(r.contactCount, 3);
        EXPECT_TRUE(korform_test::verified(points, r));
    }
}

TEST(RoundnessBruteForce, MinimumZoneIsTheNarrowest) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto points = profileOf(c);
        kform_roundnessResult r;
        ASSERT_EQ(korform_test::roundness(points, kform_mzci, &r), 0);
        const auto ref = korform_test::bruteForceMinimumZone(points);
        ASSERT_TRUE(ref.found);
        EXPECT_NEAR(r.ront, static_cast<double>(ref.outer - ref.inner), radiusTolerance(c));
        // Both radii are compared as well as the width, since a different pair could have the same
        // width.
        EXPECT_NEAR(r.innerRadius, static_cast<double>(ref.inner), radiusTolerance(c));
        EXPECT_NEAR(r.outerRadius, static_cast<double>(ref.outer), radiusTolerance(c));
        // Centre x, centre y and the two radii are four unknowns, so four contacts fix the zone.
        EXPECT_EQ(r.contactCount, 4);
        EXPECT_TRUE(korform_test::verified(points, r));
    }
}

TEST(RoundnessBruteForce, MinimumZoneLineIsTheNarrowestBand) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The profile unrolled: x along, y the radial deviation.
        const auto round = korform_test::lobedProfile(c.n, 1.0, c.form, c.noise, c.seed);
        std::vector<kmath_vect> line;
        for (size_t i = 0; i < round.size(); ++i) {
            // The index serves as x, so the unplaced line is n - 1 long, while the nominal radius
            // 1 is subtracted to leave the deviation.
            line.push_back({static_cast<double>(i), std::hypot(round[i].x, round[i].y) - 1.0});
        }
        const Placement place{c.scale, 0.7 * c.seed, {c.offset, 2.0 * c.offset}};
        const auto points = place.apply(line);
        kform_straightnessResult r;
        ASSERT_EQ(korform_test::straightness(points, kform_mzli, &r), 0);
        const long double ref = korform_test::bruteForceStraightness(points);
        // The line's length scales with n, and the coordinates reach about offset plus 2 offset,
        // hence the two terms. For n31_scale1e3_offset1e6 they give 3.1e-8 + 4.3e-8.
        EXPECT_NEAR(r.strt, static_cast<double>(ref), 1e-12 * c.scale * c.n + 64 * kEps * (3 * c.offset + c.scale * c.n));
        // Two contacts on one side with the third between them on the other fix the narrowest
        // band.
        EXPECT_EQ(r.contactCount, 3);
        EXPECT_TRUE(korform_test::verified(points, r));
    }
}

}  // namespace

namespace {

// Many small roundness profiles (6 to 35 points, form 0.2 to 0.7 % of the
// radius, every fourth an open arc of 200 degrees), each placed at an offset
// of 1e3 or 1e6 and scaled by 1e-3 .. 1e3: all three searches against brute
// force, seeds printed in the trace.
TEST(RoundnessBruteForce, SweepOfSmallProfiles) {
    constexpr double kScales[] = {1e-3, 1e-1, 1.0, 1e1, 1e3};
    constexpr double kOffsets[] = {1e3, 1e6};
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // seed % 30 gives 6 points at seeds 30 and 60, and 35 at seeds 29 and 59.
        const int n = 6 + static_cast<int>(seed % 30);
        const double form = 0.002 + 0.0001 * (seed % 50);
        const double arc = seed % 4 == 0 ? 3.5 : 2.0 * 3.141592653589793;
        const double scale = kScales[seed % 5];
        // The moduli 5 and 2 have no common factor, so the 60 seeds meet each of the ten scale and
        // offset pairs six times. Open arcs need a seed divisible by 4, which is even, so they
        // take offset 1e3.
        const double offset = kOffsets[seed % 2];
        const Placement place{scale, 0.1 * seed, {offset, offset * 0.25}};
        const auto points = place.apply(korform_test::lobedProfile(n, 1.0, form, 0.3 * form, seed, arc));
        const double tol = 1e-12 * scale + 64.0 * kEps * (1.25 * offset + scale);
        kform_roundnessResult r;
        // r is reused by the three searches, so its figures must be compared before the next call
        // overwrites them.
        ASSERT_EQ(korform_test::roundness(points, kform_mzci, &r), 0);
        const auto zone = korform_test::bruteForceMinimumZone(points);
        EXPECT_NEAR(r.ront, static_cast<double>(zone.outer - zone.inner), tol);
        ASSERT_EQ(korform_test::roundness(points, kform_mici, &r), 0);
        const auto inscribed = korform_test::bruteForceInscribed(points, 8 * kEps * (offset + scale));
        EXPECT_NEAR(r.radius, static_cast<double>(inscribed.inner), tol);
        ASSERT_EQ(korform_test::roundness(points, kform_mcci, &r), 0);
        const auto circumscribed = korform_test::bruteForceCircumscribed(points, 8 * kEps * (offset + scale));
        EXPECT_NEAR(r.radius, static_cast<double>(circumscribed.outer), tol);
    }
}

}  // namespace

namespace {

// Sparse profiles with lobes of 5 to 15 % of the radius, where the
// nearest-point distance has several local maxima (pockets): the inscribed
// circle must still be the largest, the zone the narrowest.
TEST(RoundnessBruteForce, StronglyLobedSparseProfiles) {
    for (const uint32_t seed : {1u, 17u, 22u, 40u, 43u, 47u}) {
        // An open arc of about 258 degrees and a closed profile.
        for (const double arc : {4.5, 2.0 * 3.141592653589793}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " arc " + std::to_string(arc));
            const int n = 8 + static_cast<int>(seed % 20);
            // The lobe amplitude runs from 0.052 at seed 1 to 0.144 at seed 47. The profile is not
            // placed, so coordinates stay near 1 and the bound can be 1e-13, about 450 eps.
            const auto points = korform_test::lobedProfile(n, 1.0, 0.05 + 0.002 * seed, 0.01, seed, arc);
            kform_roundnessResult r;
            ASSERT_EQ(korform_test::roundness(points, kform_mici, &r), 0);
            const auto inscribed = korform_test::bruteForceInscribed(points, 8 * kEps);
            EXPECT_NEAR(r.radius, static_cast<double>(inscribed.inner), 1e-13);
            EXPECT_TRUE(korform_test::verified(points, r));
            ASSERT_EQ(korform_test::roundness(points, kform_mzci, &r), 0);
            const auto zone = korform_test::bruteForceMinimumZone(points);
            EXPECT_NEAR(r.ront, static_cast<double>(zone.outer - zone.inner), 1e-13);
        }
    }
}

}  // namespace
