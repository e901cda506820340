// Test support for the circle refinements: noisy arcs with fixed, printed
// seeds (SeededRng), and independent least-squares references computed with
// Eigen by Gauss-Newton on the residual equations themselves (QR per step,
// step halving until the cost drops), never on a gradient system:
//
//  - the fixed-radius algebraic centre: residuals |p_i - c|^2 - R^2 in c;
//  - the geometric circle: residuals sqrt(w_i) (|p_i - c| - r) in (c, r), or
//    in c alone with r held fixed.
//
// Both work about the points' mean and in units of their spread, so that
// they are as accurate far from the origin as near it.
#pragma once

#include <Eigen/Dense>
#include <cmath>
#include <numbers>
#include <vector>

#include "circle_fit_harness.h"
#include "korfit/korfit.h"
#include "pairwise_reference.h"

namespace korfit_test {

// n points on the arc of `span` radians starting at angle `first` of the
// circle, evenly spaced (both ends included when the arc is not whole),
// moved radially and tangentially by Gaussian noise of `sigma`.
inline std::vector<kmath_vect> noisyArc(SeededRng& rng, const Circle& c, int n, double span, double sigma,
                                        double first = 0.3) {
    std::vector<kmath_vect> points;
    const bool whole = span >= 2.0 * std::numbers::pi;
    const double step = span / (whole ? n : n - 1);
    for (int i = 0; i < n; ++i) {
        const double t = first + step * i;
        points.push_back({c.x + c.r * std::cos(t) + rng.normal(sigma), c.y + c.r * std::sin(t) + rng.normal(sigma)});
    }
    return points;
}

// sqrt(sum w (|p - c| - r)^2 / sum w).
inline double weightedCircleRms(const Circle& c, const std::vector<kmath_vect>& points, const std::vector<double>& weights) {
    double sum = 0.0;
    double weightSum = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        const double w = weights[i];
        const double e = std::hypot(points[i].x - c.x, points[i].y - c.y) - c.r;
        sum += w * e * e;
        weightSum += w;
    }
    return std::sqrt(sum / weightSum);
}

namespace detail {

// The points' mean and a spread (largest coordinate distance from it).
inline void meanAndSpread(const std::vector<kmath_vect>& points, double& mx, double& my, double& spread) {
    mx = 0.0;
    my = 0.0;
    for (const auto& p : points) {
        mx += p.x;
        my += p.y;
    }
    mx /= static_cast<double>(points.size());
    my /= static_cast<double>(points.size());
    spread = 0.0;
    for (const auto& p : points) {
        spread = std::max({spread, std::fabs(p.x - mx), std::fabs(p.y - my)});
    }
    if (spread == 0.0) {
        spread = 1.0;
    }
}

// Gauss-Newton with step halving on residuals(theta) (m values, Jacobian
// m x n), from theta, until the step is below 1e-15 relative or 200 steps.
template <class Residuals>
Eigen::VectorXd gaussNewton(Eigen::VectorXd theta, Residuals&& residuals) {
    Eigen::VectorXd e;
    Eigen::MatrixXd j;
    residuals(theta, e, j);
    double cost = e.squaredNorm();
    for (int iteration = 0; iteration < 200; ++iteration) {
        const Eigen::VectorXd step = j.colPivHouseholderQr().solve(-e);
        double factor = 1.0;
        bool lowered = false;
        for (int halving = 0; halving < 60 && !lowered; ++halving, factor *= 0.5) {
            Eigen::VectorXd trialE;
            Eigen::MatrixXd trialJ;
            const Eigen::VectorXd trial = theta + factor * step;
            residuals(trial, trialE, trialJ);
            if (trialE.squaredNorm() <= cost) {
                theta = trial;
                e = trialE;
                j = trialJ;
                cost = e.squaredNorm();
                lowered = true;
            }
        }
        if (!lowered || step.norm() <= 1e-15 * (1.0 + theta.norm())) {
            break;
        }
    }
    return theta;
}

}  // namespace detail

// The centre minimising sum (|p_i - c|^2 - R^2)^2, from `start`.
inline kmath_vect referenceFixedRadiusAlgebraicCentre(const std::vector<kmath_vect>& points, double radius,
                                                      const kmath_vect& start) {
    double mx, my, spread;
    detail::meanAndSpread(points, mx, my, spread);
    const double r2 = (radius / spread) * (radius / spread);
    Eigen::VectorXd theta(2);
    theta << (start.x - mx) / spread, (start.y - my) / spread;
    theta = detail::gaussNewton(theta, [&](const Eigen::VectorXd& t, Eigen::VectorXd& e, Eigen::MatrixXd& j) {
        e.resize(static_cast<Eigen::Index>(points.size()));
        j.resize(static_cast<Eigen::Index>(points.size()), 2);
        for (size_t i = 0; i < points.size(); ++i) {
            const double dx = (points[i].x - mx) / spread - t(0);
            const double dy = (points[i].y - my) / spread - t(1);
            const auto row = static_cast<Eigen::Index>(i);
            e(row) = dx * dx + dy * dy - r2;
            j(row, 0) = -2.0 * dx;
            j(row, 1) = -2.0 * dy;
        }
    });
    return {mx + spread * theta(0), my + spread * theta(1)};
}

// The circle minimising sum w_i (|p_i - c| - r)^2 from `start`: over (c, r),
// or over c with r = start.r held when `fixedRadius`.
inline Circle referenceGeometricCircle(const std::vector<kmath_vect>& points, const Circle& start,
                                       bool fixedRadius = false, const std::vector<double>& weights = {}) {
    double mx, my, spread;
    detail::meanAndSpread(points, mx, my, spread);
    const Eigen::Index n = fixedRadius ? 2 : 3;
    Eigen::VectorXd theta(n);
    theta(0) = (start.x - mx) / spread;
    theta(1) = (start.y - my) / spread;
    if (!fixedRadius) {
        theta(2) = start.r / spread;
    }
    const double heldRadius = start.r / spread;
    theta = detail::gaussNewton(theta, [&](const Eigen::VectorXd& t, Eigen::VectorXd& e, Eigen::MatrixXd& j) {
        e.resize(static_cast<Eigen::Index>(points.size()));
        j.resize(static_cast<Eigen::Index>(points.size()), n);
        const double r = fixedRadius ? heldRadius : t(2);
        for (size_t i = 0; i < points.size(); ++i) {
            const double sw = std::sqrt(weights.empty() ? 1.0 : weights[i]);
            const double dx = (points[i].x - mx) / spread - t(0);
            const double dy = (points[i].y - my) / spread - t(1);
            const double d = std::hypot(dx, dy);
            const auto row = static_cast<Eigen::Index>(i);
            e(row) = sw * (d - r);
            j(row, 0) = d > 0.0 ? -sw * dx / d : 0.0;
            j(row, 1) = d > 0.0 ? -sw * dy / d : 0.0;
            if (!fixedRadius) {
                j(row, 2) = -sw;
            }
        }
    });
    return {mx + spread * theta(0), my + spread * theta(1), fixedRadius ? start.r : spread * theta(2)};
}

}  // namespace korfit_test
