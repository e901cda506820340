// Independent references for the parabola fit tests: parabolas given by
// their geometry (vertex, axis angle, coefficient), seeded point generators
// on them, and the least-squares parabola at a fixed axis angle solved by a
// QR decomposition of the design matrix in long double (the library solves
// normal equations in double), with the angle search replaced by a scan.
#pragma once

#include <Eigen/Dense>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "korrt/geometry.h"

namespace korfit_test {

// y = coefficient * x^2 in a frame whose x axis points along `angle` and
// whose origin is `vertex`.
struct TrueParabola {
    double angle = 0.0;
    kmath_vect vertex{0.0, 0.0};
    double coefficient = 1.0;

    // The point at parameter u (own-frame x).
    kmath_vect at(double u) const {
        const long double c = std::cos(static_cast<long double>(angle));
        const long double s = std::sin(static_cast<long double>(angle));
        const long double v = static_cast<long double>(coefficient) * u * u;
        return {static_cast<double>(vertex.x + c * u - s * v), static_cast<double>(vertex.y + s * u + c * v)};
    }
    // The offset of p along the axis from the curve: v - coefficient * u^2
    // with (u, v) the own-frame coordinates of p.
    double axialOffset(const kmath_vect& p) const {
        const long double c = std::cos(static_cast<long double>(angle));
        const long double s = std::sin(static_cast<long double>(angle));
        const long double dx = static_cast<long double>(p.x) - vertex.x;
        const long double dy = static_cast<long double>(p.y) - vertex.y;
        const long double u = c * dx + s * dy;
        const long double v = -s * dx + c * dy;
        return static_cast<double>(v - static_cast<long double>(coefficient) * u * u);
    }
};

inline std::vector<kmath_vect> pointsOn(const TrueParabola& parabola, const std::vector<double>& us) {
    std::vector<kmath_vect> points;
    for (const double u : us) {
        points.push_back(parabola.at(u));
    }
    return points;
}

// n parameters evenly spaced over [lo, hi].
inline std::vector<double> evenlySpaced(int32_t n, double lo, double hi) {
    std::vector<double> us;
    for (int32_t i = 0; i < n; ++i) {
        us.push_back(lo + (hi - lo) * i / (n - 1));
    }
    return us;
}

// Points on the parabola at uniform random parameters in [lo, hi], moved
// along the axis by normal noise of deviation sigma.
inline std::vector<kmath_vect> noisyParabola(std::mt19937_64& random, const TrueParabola& parabola, int32_t n,
                                             double lo, double hi, double sigma) {
    std::uniform_real_distribution<double> parameter(lo, hi);
    std::normal_distribution<double> noise(0.0, sigma);
    std::vector<kmath_vect> points;
    for (int32_t i = 0; i < n; ++i) {
        const kmath_vect p = parabola.at(parameter(random));
        const double e = noise(random);
        points.push_back({p.x - std::sin(parabola.angle) * e, p.y + std::cos(parabola.angle) * e});
    }
    return points;
}

// The least-squares parabola y = a x^2 + b x + c of the points centred on
// their (weighted) centroid and rotated by -angle, and its residual
// sqrt(sum w r^2 / sum w). Empty weights: all 1. Weights must be positive.
struct AngleFit {
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double rms = 0.0;
};

inline AngleFit referenceFitAtAngle(const std::vector<kmath_vect>& points, const std::vector<double>& weights,
                                    double angle) {
    using Matrix = Eigen::Matrix<long double, Eigen::Dynamic, Eigen::Dynamic>;
    using Vector = Eigen::Matrix<long double, Eigen::Dynamic, 1>;
    const auto n = static_cast<Eigen::Index>(points.size());
    auto weightOf = [&](Eigen::Index i) {
        return weights.empty() ? 1.0L : static_cast<long double>(weights[static_cast<size_t>(i)]);
    };
    long double total = 0.0L;
    long double mx = 0.0L;
    long double my = 0.0L;
    for (Eigen::Index i = 0; i < n; ++i) {
        total += weightOf(i);
        mx += weightOf(i) * points[static_cast<size_t>(i)].x;
        my += weightOf(i) * points[static_cast<size_t>(i)].y;
    }
    mx /= total;
    my /= total;
    const long double c = std::cos(static_cast<long double>(angle));
    const long double s = std::sin(static_cast<long double>(angle));
    Matrix design(n, 3);
    Vector rhs(n);
    std::vector<long double> xs(static_cast<size_t>(n));
    std::vector<long double> ys(static_cast<size_t>(n));
    for (Eigen::Index i = 0; i < n; ++i) {
        const long double dx = points[static_cast<size_t>(i)].x - mx;
        const long double dy = points[static_cast<size_t>(i)].y - my;
        const long double x = c * dx + s * dy;
        const long double y = -s * dx + c * dy;
        const long double root = std::sqrt(weightOf(i));
        design(i, 0) = root * x * x;
        design(i, 1) = root * x;
        design(i, 2) = root;
        rhs(i) = root * y;
        xs[static_cast<size_t>(i)] = x;
        ys[static_cast<size_t>(i)] = y;
    }
    const Vector solution = design.colPivHouseholderQr().solve(rhs);
    AngleFit fit;
    fit.a = static_cast<double>(solution(0));
    fit.b = static_cast<double>(solution(1));
    fit.c = static_cast<double>(solution(2));
    long double sum = 0.0L;
    for (Eigen::Index i = 0; i < n; ++i) {
        const long double x = xs[static_cast<size_t>(i)];
        const long double r = ys[static_cast<size_t>(i)] - (solution(0) * x * x + solution(1) * x + solution(2));
        sum += weightOf(i) * r * r;
    }
    fit.rms = static_cast<double>(std::sqrt(sum / total));
    return fit;
}

// The smallest reference residual over angles near `start` (within
// +-range): a scan of `steps` angles, then golden-section refinement of the
// best bracket. The residual is smooth in the angle for data off any exact
// parabola, so this finds the local minimum to about 1e-12 rad.
inline double referenceMinimumNear(const std::vector<kmath_vect>& points, const std::vector<double>& weights,
                                   double start, double range, int32_t steps) {
    auto f = [&](double angle) { return referenceFitAtAngle(points, weights, angle).rms; };
    double bestAngle = start;
    double best = f(start);
    const double h = 2.0 * range / steps;
    for (int32_t i = 0; i <= steps; ++i) {
        const double angle = start - range + h * i;
        const double value = f(angle);
        if (value < best) {
            best = value;
            bestAngle = angle;
        }
    }
    double lo = bestAngle - h;
    double hi = bestAngle + h;
    const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
    double x1 = hi - ratio * (hi - lo);
    double x2 = lo + ratio * (hi - lo);
    double f1 = f(x1);
    double f2 = f(x2);
    for (int i = 0; i < 100 && hi - lo > 1e-13; ++i) {
        if (f1 < f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - ratio * (hi - lo);
            f1 = f(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + ratio * (hi - lo);
            f2 = f(x2);
        }
    }
    return std::min(best, std::min(f1, f2));
}

}  // namespace korfit_test
