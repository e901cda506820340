// An independent Levenberg-Marquardt minimiser of the geometric circle cost
//     F = 1/2 sum w_i (|p_i - c| - r)^2
// on its residuals, written the textbook way (Madsen, Nielsen and Tingleff,
// "Methods for non-linear least squares problems", 2004, algorithm 3.16):
// damping mu * I added to J^T J, mu starting at 1e-3 max diag(J^T J),
// Nielsen's update, LDLT solves with Eigen; or, with `marquardtScaling`,
// damping mu D with D the running maximum of diag(J^T J) (Marquardt's
// scaling, as in MINPACK), mu starting at 1e-3. It shares nothing with the
// library's solver but the cost. It works about the points' mean in units of
// their spread, and runs until the step or the gradient vanish to rounding
// (or 2000 iterations), so it ends at the minimum of F that descent from the
// start reaches.
//
// And the null-space construction of data sets whose least-squares circle is
// known exactly: points at angles t_i on a circle (c, r), moved radially by
// residuals e_i orthogonal to (1, cos t_i, sin t_i). Then grad F = 0 at
// (c, r) (the three components are sums of e_i times those vectors), and
// with |e_i| small against r the Hessian there is positive definite, so
// (c, r) is the geometric least-squares circle.
#pragma once

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <vector>

#include "circle_fit_harness.h"
#include "korfit/korfit.h"
#include "pairwise_reference.h"

namespace korfit_test {

struct LmCircle {
    Circle circle;
    double rms;  // sqrt(sum w e^2 / sum w) at circle
    int iterations;
};

// The LM minimum of F from `start` over (c, r), or over c with r = start.r
// when `fixedRadius`. Empty weights mean 1.
inline LmCircle lmGeometricCircle(const std::vector<kmath_vect>& points, const Circle& start, bool fixedRadius = false,
                                  const std::vector<double>& weights = {}, bool marquardtScaling = false) {
    const auto m = static_cast<Eigen::Index>(points.size());
    double mx = 0.0;
    double my = 0.0;
    for (const auto& p : points) {
        mx += p.x;
        my += p.y;
    }
    mx /= static_cast<double>(m);
    my /= static_cast<double>(m);
    double spread = 0.0;
    for (const auto& p : points) {
        spread = std::max({spread, std::fabs(p.x - mx), std::fabs(p.y - my)});
    }
    if (spread == 0.0) {
        spread = 1.0;
    }
    const Eigen::Index n = fixedRadius ? 2 : 3;
    const double heldRadius = start.r / spread;
    Eigen::MatrixXd q(m, 2);
    Eigen::VectorXd sw(m);
    for (Eigen::Index i = 0; i < m; ++i) {
        q(i, 0) = (points[static_cast<size_t>(i)].x - mx) / spread;
        q(i, 1) = (points[static_cast<size_t>(i)].y - my) / spread;
        sw(i) = std::sqrt(weights.empty() ? 1.0 : weights[static_cast<size_t>(i)]);
    }
    auto residuals = [&](const Eigen::VectorXd& t, Eigen::VectorXd& e, Eigen::MatrixXd* j) {
        e.resize(m);
        if (j != nullptr) {
            j->resize(m, n);
        }
        const double r = fixedRadius ? heldRadius : t(2);
        for (Eigen::Index i = 0; i < m; ++i) {
            const double dx = q(i, 0) - t(0);
            const double dy = q(i, 1) - t(1);
            const double d = std::hypot(dx, dy);
            e(i) = sw(i) * (d - r);
            if (j != nullptr) {
                (*j)(i, 0) = d > 0.0 ? -sw(i) * dx / d : 0.0;
                (*j)(i, 1) = d > 0.0 ? -sw(i) * dy / d : 0.0;
                if (!fixedRadius) {
                    (*j)(i, 2) = -sw(i);
                }
            }
        }
    };

    Eigen::VectorXd theta(n);
    theta(0) = (start.x - mx) / spread;
    theta(1) = (start.y - my) / spread;
    if (!fixedRadius) {
        theta(2) = start.r / spread;
    }
    Eigen::VectorXd e;
    Eigen::MatrixXd j;
    residuals(theta, e, &j);
    Eigen::MatrixXd a = j.transpose() * j;
    Eigen::VectorXd g = j.transpose() * e;
    Eigen::VectorXd scaling = marquardtScaling ? Eigen::VectorXd(a.diagonal()) : Eigen::VectorXd::Ones(n);
    double mu = marquardtScaling ? 1e-3 : 1e-3 * a.diagonal().maxCoeff();
    double nu = 2.0;
    int iteration = 0;
    for (; iteration < 2000; ++iteration) {
        if (g.lpNorm<Eigen::Infinity>() <= 1e-17 * (1.0 + e.norm())) {
            break;
        }
        const Eigen::MatrixXd damped = a + Eigen::MatrixXd((mu * scaling).asDiagonal());
        const Eigen::VectorXd h = damped.ldlt().solve(-g);
        if (h.norm() <= 1e-16 * (theta.norm() + 1e-16)) {
            break;
        }
        const Eigen::VectorXd trial = theta + h;
        Eigen::VectorXd trialE;
        residuals(trial, trialE, nullptr);
        const double gain = (e.squaredNorm() - trialE.squaredNorm()) / (h.dot(mu * scaling.cwiseProduct(h) - g));
        if (std::isfinite(gain) && gain > 0.0) {
            theta = trial;
            residuals(theta, e, &j);
            a = j.transpose() * j;
            g = j.transpose() * e;
            if (marquardtScaling) {
                scaling = scaling.cwiseMax(a.diagonal());
            }
            mu *= std::max(1.0 / 3.0, 1.0 - std::pow(2.0 * gain - 1.0, 3));
            nu = 2.0;
        } else {
            mu *= nu;
            nu *= 2.0;
            if (!(mu < 1e300)) {
                break;
            }
        }
    }
    // LM judges steps by the cost, which resolves the minimiser only to
    // about sqrt(eps) relative; Newton's method on grad F = 0 with the exact
    // Hessian then takes it to working precision (each step kept while it
    // shrinks the gradient).
    auto gradientAndHessian = [&](const Eigen::VectorXd& t, Eigen::VectorXd& grad, Eigen::MatrixXd& hess) {
        grad = Eigen::VectorXd::Zero(n);
        hess = Eigen::MatrixXd::Zero(n, n);
        const double r = fixedRadius ? heldRadius : t(2);
        for (Eigen::Index i = 0; i < m; ++i) {
            const double w = sw(i) * sw(i);
            const double dx = q(i, 0) - t(0);
            const double dy = q(i, 1) - t(1);
            const double d = std::hypot(dx, dy);
            if (!(d > 0.0)) {
                continue;
            }
            const double d3 = d * d * d;
            grad(0) += w * (r - d) * dx / d;
            grad(1) += w * (r - d) * dy / d;
            hess(0, 0) += w * (1.0 - r * dy * dy / d3);
            hess(1, 1) += w * (1.0 - r * dx * dx / d3);
            hess(0, 1) += w * r * dx * dy / d3;
            if (!fixedRadius) {
                grad(2) += w * (r - d);
                hess(0, 2) += w * dx / d;
                hess(1, 2) += w * dy / d;
                hess(2, 2) += w;
            }
        }
        hess(1, 0) = hess(0, 1);
        if (!fixedRadius) {
            hess(2, 0) = hess(0, 2);
            hess(2, 1) = hess(1, 2);
        }
    };
    Eigen::VectorXd grad;
    Eigen::MatrixXd hess;
    gradientAndHessian(theta, grad, hess);
    for (int newton = 0; newton < 8; ++newton) {
        const Eigen::LDLT<Eigen::MatrixXd> ldlt(hess);
        if (ldlt.info() != Eigen::Success || !(ldlt.vectorD().minCoeff() > 0.0)) {
            break;  // not at a minimum: keep the LM end
        }
        const Eigen::VectorXd trial = theta - ldlt.solve(grad);
        Eigen::VectorXd trialGrad;
        Eigen::MatrixXd trialHess;
        gradientAndHessian(trial, trialGrad, trialHess);
        if (!(trialGrad.norm() < grad.norm())) {
            break;
        }
        theta = trial;
        grad = trialGrad;
        hess = trialHess;
    }
    const Circle found{mx + spread * theta(0), my + spread * theta(1), fixedRadius ? start.r : spread * theta(2)};
    double sum = 0.0;
    double weightSum = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        const double w = weights.empty() ? 1.0 : weights[i];
        const double r = std::hypot(points[i].x - found.x, points[i].y - found.y) - found.r;
        sum += w * r * r;
        weightSum += w;
    }
    return {found, std::sqrt(sum / weightSum), iteration};
}

// Points at the angles `angles` of `circle`, moved radially by residuals
// e_i = amplitude * r * (u_i - projection of u_i on span{1, cos t_i, sin t_i})
// with u_i uniform in [-1, 1] (rescaled so that max |e_i| = amplitude * r):
// `circle` is their geometric least-squares circle (see above).
inline std::vector<kmath_vect> nullSpaceCircleData(SeededRng& rng, const Circle& circle,
                                                   const std::vector<double>& angles, double amplitude) {
    const auto m = static_cast<Eigen::Index>(angles.size());
    Eigen::MatrixXd basis(m, 3);
    Eigen::VectorXd u(m);
    for (Eigen::Index i = 0; i < m; ++i) {
        const double t = angles[static_cast<size_t>(i)];
        basis(i, 0) = 1.0;
        basis(i, 1) = std::cos(t);
        basis(i, 2) = std::sin(t);
        u(i) = rng.uniform(-1.0, 1.0);
    }
    // Two projections: the second removes what rounding left of the first.
    const Eigen::HouseholderQR<Eigen::MatrixXd> qr(basis);
    const Eigen::MatrixXd qThin = qr.householderQ() * Eigen::MatrixXd::Identity(m, 3);
    Eigen::VectorXd e = u - qThin * (qThin.transpose() * u);
    e -= qThin * (qThin.transpose() * e);
    e *= amplitude * circle.r / e.lpNorm<Eigen::Infinity>();
    std::vector<kmath_vect> points;
    for (Eigen::Index i = 0; i < m; ++i) {
        const double t = angles[static_cast<size_t>(i)];
        const double rho = circle.r + e(i);
        points.push_back({circle.x + rho * std::cos(t), circle.y + rho * std::sin(t)});
    }
    return points;
}

}  // namespace korfit_test
