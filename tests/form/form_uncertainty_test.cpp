// The least-squares uncertainties against a Monte Carlo over the noise
// (1e4 trials, GUM Supplement 1 style): the spread of the fitted parameters
// over the trials and the uncertainties the fits report must agree within
// 10 %. Fixed seeds; sizes chosen to keep the test short.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "form_reference.h"

namespace {

constexpr int kTrials = 10000;

struct Spread {
    double sum = 0.0, squares = 0.0, reported = 0.0;
    void add(double value, double u) {
        sum += value;
        squares += value * value;
        reported += u * u;
    }
    double empirical() const { return std::sqrt((squares - sum * sum / kTrials) / (kTrials - 1)); }
    double claimed() const { return std::sqrt(reported / kTrials); }
};

struct CircleCase {
    const char* name;
    int n;
    double arc;  // angular extent of the profile
    double noise;
};

TEST(FormUncertainty, LeastSquaresCircleAgreesWithMonteCarlo) {
    const CircleCase cases[] = {{"full_n20", 20, 2.0 * std::numbers::pi, 0.01}, {"arc_n24", 24, 2.0, 0.002}};
    for (const CircleCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 random(20270104);
        std::normal_distribution<double> noise(0.0, c.noise);
        std::vector<kmath_vect> points(c.n);
        Spread cx, cy, r;
        double correlation = 0.0, covarianceSum = 0.0;
        for (int t = 0; t < kTrials; ++t) {
            for (int i = 0; i < c.n; ++i) {
                const double a = c.arc * i / c.n;
                const double radius = 10.0 + noise(random);
                points[i] = {5.0 + radius * std::cos(a), -3.0 + radius * std::sin(a)};
            }
            kform_roundnessResult fit;
            ASSERT_EQ(korform_test::roundness(points, kform_lsci, &fit), 0);
            cx.add(fit.center.x, fit.uCenterX);
            cy.add(fit.center.y, fit.uCenterY);
            r.add(fit.radius, fit.uRadius);
            correlation += (fit.center.x - 5.0) * (fit.radius - 10.0);
            covarianceSum += fit.covariance[2];
        }
        EXPECT_NEAR(cx.claimed() / cx.empirical(), 1.0, 0.1);
        EXPECT_NEAR(cy.claimed() / cy.empirical(), 1.0, 0.1);
        EXPECT_NEAR(r.claimed() / r.empirical(), 1.0, 0.1);
        // The covariance of centre x and radius, where the arc makes it large.
        const double scale = cx.empirical() * r.empirical();
        EXPECT_NEAR(covarianceSum / kTrials / scale, correlation / kTrials / scale, 0.1);
    }
}

TEST(FormUncertainty, LeastSquaresLineAgreesWithMonteCarlo) {
    std::mt19937_64 random(7);
    std::normal_distribution<double> noise(0.0, 0.01);
    const int n = 20;
    std::vector<kmath_vect> points(n);
    Spread angle, offset;
    for (int t = 0; t < kTrials; ++t) {
        for (int i = 0; i < n; ++i) {
            const double x = 3.0 + 0.5 * i;
            points[i] = {x, 1.0 + 0.2 * x + noise(random)};
        }
        kform_straightnessResult fit;
        ASSERT_EQ(korform_test::straightness(points, kform_lsli, &fit), 0);
        // The same orientation on every trial, so that angle and offset average.
        const double sign = std::cos(fit.angle) < 0.0 ? -1.0 : 1.0;
        angle.add(sign > 0 ? fit.angle : fit.angle - std::copysign(std::numbers::pi, fit.angle), fit.uAngle);
        offset.add(sign * fit.offset, fit.uOffset);
    }
    EXPECT_NEAR(angle.claimed() / angle.empirical(), 1.0, 0.1);
    EXPECT_NEAR(offset.claimed() / offset.empirical(), 1.0, 0.1);
}

}  // namespace
