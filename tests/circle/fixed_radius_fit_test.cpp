// The fixed-radius circle path (algebraicMethod 0, mode 1): outliers found
// and reported in distance order, the radius always fixedRadius, the Kasa
// centre of the kept window, short arcs and collinear points, the failure
// rows and cancellation.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "attention_script.h"
#include "circle_refinement_harness.h"
#include "leak_check.h"

namespace korfit_test {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

CircleSetup fixedRadius(double radius, int32_t ignoreCount = 0, int32_t refine = 0) {
    return {1, radius, 0, refine, ignoreCount};
}

TEST(FixedRadiusFit, FindsTheOutliersInsideThenOutside) {
    const Circle truth{2.0, -1.0, 3.0};
    SeededRng rng(31);
    std::vector<kmath_vect> points = noisyArc(rng, truth, 12, 2.0 * std::numbers::pi, 0.0);
    points[2] = {truth.x + 5.0, truth.y + 6.0};  // far outside
    points[7] = {truth.x + 0.5, truth.y};         // near the centre
    points[10] = {truth.x - 0.9, truth.y + 1.0};  // inside, farther from the centre
    for (const CircleEntry entry : kUnweightedEntries) {
        SCOPED_TRACE(nameOf(entry));
        RefinedCircleResult result;
        ASSERT_EQ(fitCircle(entry, points, fixedRadius(truth.r, 3), result.get()), 0);
        EXPECT_NEAR(result->center.x, truth.x, 1e-12 * truth.r * 10);
        EXPECT_NEAR(result->center.y, truth.y, 1e-12 * truth.r * 10);
        EXPECT_EQ(result->radius, truth.r);
        EXPECT_LT(result->rms, 1e-12 * truth.r * 10);
        EXPECT_EQ(result->accepted, 1);
        // Nearer to the centre than the window first, in increasing distance, then farther.
        EXPECT_EQ(result.indices(), (std::vector<int32_t>{7, 10, 2}));
    }
}

TEST(FixedRadiusFit, NoisyInliersWithOutliersGiveTheInliersCentre) {
    const Circle truth{-4.0, 3.0, 1.5};
    SeededRng rng(32);
    std::vector<kmath_vect> points = noisyArc(rng, truth, 15, 250.0 * kDegree, 0.005);
    points[5] = {truth.x + 3.0, truth.y - 2.0};
    points[11] = {truth.x - 0.2, truth.y + 0.1};
    RefinedCircleResult result;
    ASSERT_EQ(fitCircle(CircleEntry::Vector, points, fixedRadius(truth.r, 2), result.get()), 0);
    EXPECT_EQ(result.indices(), (std::vector<int32_t>{11, 5}));
    EXPECT_EQ(result->radius, truth.r);
    // The kept points' algebraic fixed-radius centre, or the window's Kasa
    // centre, whichever fits them better: both within the noise of the truth.
    const std::vector<kmath_vect> kept = without(points, result.indices());
    EXPECT_NEAR(result->center.x, truth.x, 0.01);
    EXPECT_NEAR(result->center.y, truth.y, 0.01);
    EXPECT_NEAR(result->rms, circleRms(result.circle(), kept), 1e-14);
    const kmath_vect refined = referenceFixedRadiusAlgebraicCentre(kept, truth.r, result->center);
    EXPECT_LE(result->rms, circleRms({refined.x, refined.y, truth.r}, kept) * (1.0 + 1e-12));
}

TEST(FixedRadiusFit, WrongRadiusKeepsTheKasaCentre) {
    // Points on a circle of radius 2R: the Kasa centre does not depend on R,
    // the radius is R and rms is R; the centre refinement finds nothing
    // better on a whole symmetric circle.
    const Circle truth{1.0, 1.0, 2.0};
    SeededRng rng(33);
    const std::vector<kmath_vect> points = noisyArc(rng, truth, 16, 2.0 * std::numbers::pi, 0.0);
    RefinedCircleResult result;
    ASSERT_EQ(fitCircle(CircleEntry::Array, points, fixedRadius(1.0), result.get()), 0);
    EXPECT_NEAR(result->center.x, 1.0, 1e-12);
    EXPECT_NEAR(result->center.y, 1.0, 1e-12);
    EXPECT_EQ(result->radius, 1.0);
    EXPECT_NEAR(result->rms, 1.0, 1e-12);
}

TEST(FixedRadiusFit, ShortArcGivesItsCircle) {
    // Twelve exact points on a 0.5 degree arc: once the circle of radius 0
    // at (0, 0) with rms 4.9 (the window's determinant compared with an
    // absolute 1e-6).
    const Circle truth{10.0, 20.0, 10.0};
    SeededRng rng(34);
    const std::vector<kmath_vect> points = noisyArc(rng, truth, 12, 0.5 * kDegree, 0.0);
    for (const int32_t k : {0, 2}) {
        SCOPED_TRACE("ignoreCount " + std::to_string(k));
        RefinedCircleResult result;
        ASSERT_EQ(fitCircle(CircleEntry::Vector, points, fixedRadius(truth.r, k), result.get()), 0);
        EXPECT_EQ(result->radius, truth.r);
        // The arc's sagitta is 1e-4 R: the centre is determined to about
        // eps / (sagitta / R)^2 relative along the axis.
        EXPECT_NEAR(result->center.x, truth.x, 1e-6 * truth.r);
        EXPECT_NEAR(result->center.y, truth.y, 1e-6 * truth.r);
        EXPECT_LT(result->rms, 1e-9 * truth.r);
    }
}

TEST(FixedRadiusFit, CollinearPointsAreDegenerate) {
    // Not axis-aligned: the bisectors' exact parallel test let them through
    // with centres about 1e16 away.
    struct Case {
        const char* name;
        std::vector<kmath_vect> points;
        int32_t ignoreCount;
    };
    std::vector<kmath_vect> slanted;
    for (int i = 0; i < 7; ++i) {
        slanted.push_back({0.1 * i + 0.3, 0.7 * (0.1 * i + 0.3) - 0.2});
    }
    const Case cases[] = {
        {"axis-aligned, all points", {{0.0, 1.0}, {1.0, 1.0}, {2.0, 1.0}, {3.0, 1.0}}, 0},
        {"slanted, all points", slanted, 0},
        {"slanted, k = 2", slanted, 2},
        {"three points, two coincide", {{1.0, 1.0}, {1.0, 1.0}, {2.0, 3.0}}, 0},
        {"all coincident, k = 1", std::vector<kmath_vect>(5, kmath_vect{2.0, 2.0}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefinedCircleResult result;
        result.get()->center = {7.0, 8.0};
        result.get()->radius = 9.0;
        EXPECT_EQ(fitCircle(CircleEntry::Array, c.points, fixedRadius(1.0, c.ignoreCount), result.get()),
                  kmath_errDegenerate);
        // The circle is written only after the search.
        EXPECT_EQ(result->center.x, 7.0);
        EXPECT_EQ(result->center.y, 8.0);
        EXPECT_EQ(result->radius, 9.0);
    }
}

TEST(FixedRadiusFit, FirstPairCoincidentUsesTheNextTriple) {
    // p0 = p1: the pair (0, 1) is passed over, the triple (0, 2, 3) gives
    // the candidate; the window is all four points.
    const std::vector<kmath_vect> points = {{1.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {-1.0, 0.0}};
    RefinedCircleResult result;
    ASSERT_EQ(fitCircle(CircleEntry::Vector, points, fixedRadius(1.0), result.get()), 0);
    EXPECT_EQ(result->radius, 1.0);
    const kmath_vect refined = referenceFixedRadiusAlgebraicCentre(points, 1.0, result->center);
    EXPECT_LE(result->rms, circleRms({refined.x, refined.y, 1.0}, points) * (1.0 + 1e-9));
}

TEST(FixedRadiusFit, ZeroRadiusSkipsTheCentreRefinement) {
    // fixedRadius 0 is valid: the window's Kasa centre with radius 0; the
    // centre refinement cannot normalise by 0 and is not run.
    const Circle truth{3.0, 4.0, 2.0};
    SeededRng rng(35);
    const std::vector<kmath_vect> points = noisyArc(rng, truth, 9, 180.0 * kDegree, 0.01);
    RefinedCircleResult kasa;
    RefinedCircleResult result;
    ASSERT_EQ(fitCircle(CircleEntry::Vector, points, {0, 1.0, 0, 0, 0}, kasa.get()), 0);
    ASSERT_EQ(fitCircle(CircleEntry::Vector, points, fixedRadius(0.0), result.get()), 0);
    EXPECT_EQ(result->radius, 0.0);
    EXPECT_NEAR(result->center.x, kasa->center.x, 1e-12 * truth.r);
    EXPECT_NEAR(result->center.y, kasa->center.y, 1e-12 * truth.r);
    EXPECT_NEAR(result->rms, circleRms(result.circle(), points), 1e-14 * truth.r);
}

TEST(FixedRadiusFit, TooFewPointsTouchesNothing) {
    const std::vector<kmath_vect> points = {{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}};
    for (const CircleEntry entry : kUnweightedEntries) {
        SCOPED_TRACE(nameOf(entry));
        RefinedCircleResult result;
        result.get()->rms = 5.0;
        EXPECT_EQ(fitCircle(entry, points, fixedRadius(1.0, 2), result.get()), kmath_errTooFewPoints);
        EXPECT_EQ(result->rms, 5.0);
    }
}

TEST(FixedRadiusFit, CancellationStopsTheSearch) {
    const Circle truth{0.0, 0.0, 1.0};
    SeededRng rng(36);
    const std::vector<kmath_vect> points = noisyArc(rng, truth, 10, 2.0 * std::numbers::pi, 0.01);
    {
        // Stopped at the third pass: the first two passes have found a best window.
        AttentionScript script(3);
        RefinedCircleResult result;
        result.get()->center = {7.0, 8.0};
        EXPECT_EQ(fitCircle(CircleEntry::Vector, points, fixedRadius(1.0, 2), result.get()), kScriptedStop);
        EXPECT_EQ(script.polls(), 3);
        EXPECT_EQ(result->center.x, 7.0);
        EXPECT_LT(result->rms, 0.1);
        EXPECT_EQ(result.indices().size(), 2u);
    }
    {
        // k = 0 polls once.
        AttentionScript script;
        RefinedCircleResult result;
        EXPECT_EQ(fitCircle(CircleEntry::Vector, points, fixedRadius(1.0), result.get()), 0);
        EXPECT_EQ(script.polls(), 1);
    }
    expectNoLeaks();
}

}  // namespace
}  // namespace korfit_test
