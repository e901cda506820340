// The algebraic weighted circle fit at its limits: only non-negative
// eigenvalues are admitted (a low-noise arc where constraint 4's
// smallest-magnitude root is negative), shallow arcs up to a radius of 1e11
// times their spread fit while 1e13 is degenerate, and the weighted rms
// counts the last point of an odd number of points.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "circle_fit_harness.h"
#include "korfit/korfit.h"

namespace korfit_test {
namespace {

struct AlgebraicFit {
    kStatus status;
    Circle circle;
    double rms;
    int32_t accepted;
};

AlgebraicFit algebraicFit(const std::vector<kmath_vect>& points, const std::vector<double>& weights,
                          uint32_t constraint) {
    kmath_circleFitResult result;
    EXPECT_EQ(kmath_circleFitResult_construct(&result), 0);
    AlgebraicFit fit{};
    fit.status = kf_algebraicCircleFitWeighted(points.data(), static_cast<int32_t>(points.size()), weights.data(),
                                               constraint, &result);
    fit.circle = {result.center.x, result.center.y, result.radius};
    fit.rms = result.rms;
    fit.accepted = result.accepted;
    EXPECT_EQ(kmath_circleFitResult_destruct(&result), 0);
    return fit;
}

TEST(AlgebraicLimits, NegativeRootsAreNotAdmitted) {
    // Eight points on a 106 degree arc with 2 % noise. Constraint 4's
    // corrected N has three negative eigenvalues here and its four real
    // roots all lie near 0 (-0.00141, +0.00162, -0.00173, -0.00191): the
    // smallest in magnitude, negative, gave centre (-14.69, -8.29), r 26.57,
    // rms 1.54. The admissible root +0.00162 gives the circle the other
    // constraints find.
    const std::vector<kmath_vect> points = {
        {7.871027098959898, 6.022148000435394},  {9.899351014218984, -0.15963029694140962},
        {8.676540566943885, 4.67466135124265},   {9.78177704607821, 2.094060936583146},
        {7.41050800837521, 6.791738976380872},   {-1.3959763216728467, 10.049397121119345},
        {2.341310345090945, 9.744621834742764},  {9.298662986279446, 2.982191077395894}};
    const std::vector<double> ones(points.size(), 1.0);
    const AlgebraicFit taubin = algebraicFit(points, ones, 2);
    ASSERT_EQ(taubin.status, 0);
    for (uint32_t constraint = 0; constraint <= 4; ++constraint) {
        SCOPED_TRACE(testing::Message() << "constraint " << constraint);
        const AlgebraicFit fit = algebraicFit(points, ones, constraint);
        ASSERT_EQ(fit.status, 0);
        EXPECT_EQ(fit.accepted, 1);
        EXPECT_NEAR(fit.circle.r, 10.13, 0.04);  // Kasa 10.11, the others 10.13 to 10.14
        EXPECT_LT(fit.rms, 0.08);
        EXPECT_NEAR(fit.circle.x, taubin.circle.x, 0.1);
        EXPECT_NEAR(fit.circle.y, taubin.circle.y, 0.1);
    }
}

TEST(AlgebraicLimits, ShallowArcsFitUpToARadiusOf1e11TimesTheirSpread) {
    // Arcs through the origin, centre (0, R), spread 1 (x in [-0.5, 0.5]),
    // y the sagitta x^2 / (R + sqrt(R^2 - x^2)). At R = 1e11 the sagitta is
    // about 1e-12: the collinearity bound (smaller scatter eigenvalue 1e-24
    // of the unit trace) and the curvature bound (|A| <= 1e-12 max(|B|, |C|,
    // |D|), a radius of about 1e12) both still pass; at 1e13 they refuse.
    struct Case {
        double radius;
        bool fits;
    };
    const Case kCases[] = {{1e9, true}, {1e10, true}, {1e11, true}, {1e13, false}};
    for (const Case& c : kCases) {
        std::vector<kmath_vect> points;
        for (int i = 0; i < 11; ++i) {
            const double x = -0.5 + 0.1 * i;
            points.push_back({x, x * x / (c.radius + std::sqrt(c.radius * c.radius - x * x))});
        }
        const std::vector<double> ones(points.size(), 1.0);
        for (uint32_t constraint = 0; constraint <= 4; ++constraint) {
            SCOPED_TRACE(testing::Message() << "radius " << c.radius << ", constraint " << constraint);
            const AlgebraicFit fit = algebraicFit(points, ones, constraint);
            if (!c.fits) {
                EXPECT_EQ(fit.status, kmath_errDegenerate);
                EXPECT_EQ(fit.accepted, 0);
                continue;
            }
            ASSERT_EQ(fit.status, 0);
            EXPECT_EQ(fit.accepted, 1);
            // The sagitta 1 / (8 R) carries the radius, against rounding of
            // eps in the coordinates: about 8 R eps relative, times the
            // conditioning of the solve.
            EXPECT_NEAR(fit.circle.r / c.radius, 1.0, 1024.0 * c.radius * 2.2e-16);
        }
    }
}

TEST(AlgebraicLimits, TheWeightedRmsOfAnOddNumberOfPointsCountsTheLastOne) {
    // The rms pass takes the points two at a time; with an odd count the
    // last point is added on its own. Here it lies off the circle through
    // the others with a large weight.
    for (const int n : {3, 5, 7, 9}) {
        SCOPED_TRACE(testing::Message() << n << " points");
        std::vector<kmath_vect> points;
        std::vector<double> weights;
        for (int i = 0; i < n - 1; ++i) {
            const double t = 0.7 * i;
            points.push_back({2.0 + 3.0 * std::cos(t), -1.0 + 3.0 * std::sin(t)});
            weights.push_back(1.0 + 0.25 * i);
        }
        points.push_back({2.0 + 3.5 * std::cos(5.0), -1.0 + 3.5 * std::sin(5.0)});
        weights.push_back(40.0);
        const auto expectedRms = [&](const Circle& c) {
            double sum = 0.0;
            double total = 0.0;
            for (size_t i = 0; i < points.size(); ++i) {
                const double e = std::hypot(points[i].x - c.x, points[i].y - c.y) - c.r;
                sum += weights[i] * e * e;
                total += weights[i];
            }
            return std::sqrt(sum / total);
        };
        for (uint32_t constraint = 0; constraint <= 4; ++constraint) {
            SCOPED_TRACE(testing::Message() << "constraint " << constraint);
            const AlgebraicFit fit = algebraicFit(points, weights, constraint);
            ASSERT_EQ(fit.status, 0);
            EXPECT_NEAR(fit.rms, expectedRms(fit.circle), 1e-13);
        }
        // The circle fit's own weighted rms (Kasa path and algebraic path).
        for (const int32_t method : {0, 2}) {
            SCOPED_TRACE(testing::Message() << "circle fit, method " << method);
            kmath_circleFitParams params;
            ASSERT_EQ(kmath_circleFitParams_init(&params), 0);
            params.algebraicMethod = method;
            kmath_circleFitResult result;
            ASSERT_EQ(kmath_circleFitResult_construct(&result), 0);
            ASSERT_EQ(kmath_circleFitWeighted(points.data(), n, weights.data(), &params, &result), 0);
            EXPECT_NEAR(result.rms, expectedRms({result.center.x, result.center.y, result.radius}), 1e-13);
            EXPECT_EQ(kmath_circleFitResult_destruct(&result), 0);
        }
    }
}

}  // namespace
}  // namespace korfit_test
