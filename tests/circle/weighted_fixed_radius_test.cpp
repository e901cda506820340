// The weighted entries' mode 1 and refine: with weights 1 they agree with
// their unweighted counterparts; with other weights the refinement is the
// weighted geometric least-squares circle of an independent solve, and rms
// is the weighted RMS of the final circle.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "circle_refinement_harness.h"
#include "leak_check.h"

namespace korfit_test {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

TEST(WeightedFixedRadius, WeightsOneAgreeWithTheUnweightedPaths) {
    const Circle truth{-2.0, 1.0, 1.7};
    SeededRng rng(51);
    const std::vector<kmath_vect> points = noisyArc(rng, truth, 18, 130.0 * kDegree, 0.02);
    struct Case {
        const char* name;
        CircleSetup weighted;
        CircleSetup unweighted;
        double tolerance;  // relative to the radius
    };
    const Case cases[] = {
        // The weighted Kasa centre with the fixed radius is the Kasa centre
        // of all points (here taken from the free-radius fit), radius 1.5.
        {"mode 1", {1, 1.5, 0, 0, 0}, {0, 1.0, 0, 0, 0}, 1e-12},
        // Different algebraic starts, one geometric minimum: equal to the
        // solvers' stopping error.
        {"mode 1 + refine", {1, 1.5, 0, 1, 0}, {1, 1.5, 0, 1, 0}, 1e-9},
        {"mode 0 + refine", {0, 1.0, 0, 1, 0}, {0, 1.0, 0, 1, 0}, 1e-9},
        // The same start (weights exactly 1.0 both ways): the same steps.
        {"Taubin + refine", {0, 1.0, 2, 1, 0}, {0, 1.0, 2, 1, 0}, 1e-14},
        {"Pratt, mode 1 + refine", {1, 1.5, 1, 1, 0}, {1, 1.5, 1, 1, 0}, 1e-14},
    };
    for (const Case& c : cases) {
        for (const CircleEntry entry : kWeightedEntries) {
            SCOPED_TRACE(std::string(c.name) + ", " + nameOf(entry));
            RefinedCircleResult weighted;
            RefinedCircleResult unweighted;
            ASSERT_EQ(fitCircle(entry, points, c.weighted, weighted.get()), 0);
            ASSERT_EQ(fitCircle(CircleEntry::Vector, points, c.unweighted, unweighted.get()), 0);
            const double tolerance = c.tolerance * truth.r;
            EXPECT_NEAR(weighted->center.x, unweighted->center.x, tolerance);
            EXPECT_NEAR(weighted->center.y, unweighted->center.y, tolerance);
            if (c.weighted.mode == 1) {
                EXPECT_EQ(weighted->radius, c.weighted.fixedRadius);
                EXPECT_NEAR(weighted->rms, circleRms(weighted.circle(), points), 1e-14 * truth.r);
            } else {
                EXPECT_NEAR(weighted->radius, unweighted->radius, tolerance);
                EXPECT_NEAR(weighted->rms, unweighted->rms, tolerance);
            }
            EXPECT_EQ(weighted->accepted, 1);
            EXPECT_TRUE(weighted.indices().empty());
        }
    }
}

TEST(WeightedFixedRadius, RefinementUsesTheWeights) {
    // Two arcs of different circles, the second down-weighted: the refined
    // circle is the weighted geometric fit, not the unweighted one.
    const Circle near{0.0, 0.0, 2.0};
    SeededRng rng(52);
    std::vector<kmath_vect> points = noisyArc(rng, near, 16, 200.0 * kDegree, 0.01);
    std::vector<double> weights(points.size(), 1.0);
    const std::vector<kmath_vect> other = noisyArc(rng, {0.3, 0.2, 2.4}, 6, 90.0 * kDegree, 0.01, 4.0);
    for (const auto& p : other) {
        points.push_back(p);
        weights.push_back(0.05);
    }
    for (const int32_t mode : {0, 1}) {
        for (const CircleEntry entry : kWeightedEntries) {
            SCOPED_TRACE(std::string("mode ") + std::to_string(mode) + ", " + nameOf(entry));
            RefinedCircleResult result;
            ASSERT_EQ(fitCircle(entry, points, {mode, near.r, 0, 1, 0}, result.get(), weights), 0);
            const Circle expected = referenceGeometricCircle(points, near, mode == 1, weights);
            EXPECT_NEAR(result->center.x, expected.x, 1e-9 * near.r);
            EXPECT_NEAR(result->center.y, expected.y, 1e-9 * near.r);
            EXPECT_NEAR(result->radius, expected.r, 1e-9 * near.r);
            EXPECT_NEAR(result->rms, weightedCircleRms(expected, points, weights), 1e-12 * near.r);
            const Circle unweighted = referenceGeometricCircle(points, near, mode == 1);
            EXPECT_GT(std::hypot(result->center.x - unweighted.x, result->center.y - unweighted.y), 1e-3);
        }
    }
    expectNoLeaks();
}

TEST(WeightedFixedRadius, TheWeightsUnitDoesNotMatter) {
    // Multiplying every weight by one factor changes neither the minimum nor
    // the weighted rms: the refinement must reach the same circle (with the
    // weights' size in its equations the solver's damping once scaled with
    // the square of their sum and left it short of the minimum).
    const Circle truth{2.0, -3.0, 1.2};
    SeededRng rng(53);
    const std::vector<kmath_vect> points = noisyArc(rng, truth, 200, 240.0 * kDegree, 0.02);
    std::vector<double> weights;
    for (size_t i = 0; i < points.size(); ++i) {
        weights.push_back(0.5 + 0.01 * static_cast<double>(i % 7));
    }
    for (const int32_t mode : {0, 1}) {
        RefinedCircleResult base;
        ASSERT_EQ(fitCircle(CircleEntry::Weighted, points, {mode, truth.r, 0, 1, 0}, base.get(), weights), 0);
        for (const double factor : {1e-30, 1e-10, 1e10, 1e30}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ", weights times " + std::to_string(factor));
            std::vector<double> scaled = weights;
            for (double& w : scaled) {
                w *= factor;
            }
            RefinedCircleResult result;
            ASSERT_EQ(fitCircle(CircleEntry::Weighted, points, {mode, truth.r, 0, 1, 0}, result.get(), scaled), 0);
            // Both stop within the solver's relative step tolerance of the minimum.
            EXPECT_NEAR(result->center.x, base->center.x, 1e-9 * truth.r);
            EXPECT_NEAR(result->center.y, base->center.y, 1e-9 * truth.r);
            EXPECT_NEAR(result->radius, base->radius, 1e-9 * truth.r);
            EXPECT_NEAR(result->rms, base->rms, 1e-9 * truth.r);
        }
    }
}

TEST(WeightedFixedRadius, ZeroWeightsStayDegenerate) {
    const std::vector<kmath_vect> points = {{1.0, 0.0}, {0.0, 1.0}, {-1.0, 0.0}, {0.0, -1.0}};
    const std::vector<double> zeros(points.size(), 0.0);
    for (const int32_t refine : {0, 1}) {
        SCOPED_TRACE("refine " + std::to_string(refine));
        RefinedCircleResult result;
        EXPECT_EQ(fitCircle(CircleEntry::Weighted, points, {1, 1.0, 0, refine, 0}, result.get(), zeros),
                  kmath_errDegenerate);
    }
}

}  // namespace
}  // namespace korfit_test
