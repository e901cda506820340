// Ellipse test data and an independent reference: points on an ellipse
// given by centre, semi-axes and angle; the geometry of a conic; and the
// textbook direct least-squares ellipse fit (the 6 x 6 generalised
// eigenproblem S a = lambda C a with the constraint 4ac - b^2 = 1), solved
// with Eigen on data normalised by its mean and standard deviation.
#pragma once

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

#include "korfit/ellipse_fit.h"
#include "runtime_vectors.h"

namespace korfit_test {

struct EllipseGeometry {
    double cx;
    double cy;
    double major;  // larger semi-axis
    double minor;  // smaller semi-axis
    double angle;  // direction of the major axis
};

inline kmath_vect pointOn(const EllipseGeometry& g, double t) {
    const double c = std::cos(g.angle);
    const double s = std::sin(g.angle);
    const double u = g.major * std::cos(t);
    const double v = g.minor * std::sin(t);
    return kmath_vect{g.cx + c * u - s * v, g.cy + s * u + c * v};
}

// `count` points at parameters from `from` to `to` (radians), evenly spaced,
// each moved along the ray from the centre by noise * uniform(-1, 1) times
// the minor axis.
inline std::vector<kmath_vect> ellipsePoints(const EllipseGeometry& g, int count, double from = 0.0,
                                             double to = 2.0 * std::numbers::pi, double noise = 0.0,
                                             uint64_t seed = 1) {
    std::mt19937_64 engine(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const bool closed = std::fabs(to - from - 2.0 * std::numbers::pi) < 1e-12;
    std::vector<kmath_vect> points;
    for (int i = 0; i < count; ++i) {
        const double t = from + (to - from) * i / (closed ? count : std::max(count - 1, 1));
        kmath_vect p = pointOn(g, t);
        if (noise != 0.0) {
            const double factor = 1.0 + noise * unit(engine) * g.minor / std::hypot(p.x - g.cx, p.y - g.cy);
            p = kmath_vect{g.cx + (p.x - g.cx) * factor, g.cy + (p.y - g.cy) * factor};
        }
        points.push_back(p);
    }
    return points;
}

// Centre, semi-axes and major-axis angle of the ellipse
// a x^2 + b x y + c y^2 + d x + e y + f = 0, or nothing for other conics.
inline std::optional<EllipseGeometry> geometryOfConic(const Eigen::Matrix<double, 6, 1>& k) {
    const double a = k[0], b = k[1], c = k[2], d = k[3], e = k[4], f = k[5];
    if (4.0 * a * c - b * b <= 0.0) {
        return std::nullopt;
    }
    Eigen::Matrix2d q;
    q << 2.0 * a, b, b, 2.0 * c;
    const Eigen::Vector2d centre = q.ldlt().solve(Eigen::Vector2d(-d, -e));
    const double constant = a * centre.x() * centre.x() + b * centre.x() * centre.y() + c * centre.y() * centre.y() +
                            d * centre.x() + e * centre.y() + f;
    Eigen::Matrix2d form;
    form << a, b / 2.0, b / 2.0, c;
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix2d> eigen(form);
    const Eigen::Vector2d values = eigen.eigenvalues();  // ascending
    const double r0 = std::sqrt(-constant / values[0]);
    const double r1 = std::sqrt(-constant / values[1]);
    if (!std::isfinite(r0) || !std::isfinite(r1)) {
        return std::nullopt;
    }
    // With values ascending in magnitude for a positive form, values[0] gives the larger radius.
    const bool firstLarger = r0 >= r1;
    const Eigen::Vector2d axis = eigen.eigenvectors().col(firstLarger ? 0 : 1);
    return EllipseGeometry{centre.x(), centre.y(), std::max(r0, r1), std::min(r0, r1),
                           std::atan2(axis.y(), axis.x())};
}

// The textbook direct least-squares ellipse: the design rows
// (x^2, xy, y^2, x, y, 1) of the normalised points, S = D^T D, and the
// eigenvector of S^-1 C with a positive eigenvalue (the only one with
// 4ac - b^2 > 0), mapped back to the caller's coordinates.
inline std::optional<EllipseGeometry> textbookEllipseFit(const std::vector<kmath_vect>& points) {
    const auto n = static_cast<double>(points.size());
    double mx = 0.0, my = 0.0;
    for (const kmath_vect& p : points) {
        mx += p.x / n;
        my += p.y / n;
    }
    double var = 0.0;
    for (const kmath_vect& p : points) {
        var += ((p.x - mx) * (p.x - mx) + (p.y - my) * (p.y - my)) / n;
    }
    const double sd = std::sqrt(var);
    Eigen::MatrixXd design(points.size(), 6);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double x = (points[i].x - mx) / sd;
        const double y = (points[i].y - my) / sd;
        design.row(static_cast<Eigen::Index>(i)) << x * x, x * y, y * y, x, y, 1.0;
    }
    const Eigen::Matrix<double, 6, 6> scatter = design.transpose() * design;
    Eigen::Matrix<double, 6, 6> constraint = Eigen::Matrix<double, 6, 6>::Zero();
    constraint(0, 2) = 2.0;
    constraint(2, 0) = 2.0;
    constraint(1, 1) = -1.0;
    const Eigen::Matrix<double, 6, 6> m = scatter.fullPivLu().solve(constraint);
    const Eigen::EigenSolver<Eigen::Matrix<double, 6, 6>> eigen(m);
    for (int i = 0; i < 6; ++i) {
        if (std::fabs(eigen.eigenvalues()[i].imag()) > 1e-12 * eigen.eigenvalues().norm()) {
            continue;
        }
        const Eigen::Matrix<double, 6, 1> v = eigen.eigenvectors().col(i).real();
        if (4.0 * v[0] * v[2] - v[1] * v[1] <= 0.0) {
            continue;
        }
        // Back to the caller's coordinates: x' = (x - mx) / sd.
        const double a = v[0], b = v[1], c = v[2], d = v[3] * sd, e = v[4] * sd, f = v[5] * sd * sd;
        Eigen::Matrix<double, 6, 1> k;
        k << a, b, c, d - 2.0 * a * mx - b * my, e - b * mx - 2.0 * c * my,
            a * mx * mx + b * mx * my + c * my * my - d * mx - e * my + f;
        return geometryOfConic(k);
    }
    return std::nullopt;
}

// The fitted ellipse of a result record as geometry.
inline EllipseGeometry geometryOf(const kmath_shapeEllipse& e) {
    kmath_vect centre;
    double radii[2];
    double angle = 0.0;
    EXPECT_EQ(kmath_shapeEllipse_getCenter(&e, &centre), 0);
    EXPECT_EQ(kmath_shapeEllipse_getRadii(&e, radii), 0);
    EXPECT_EQ(kmath_shapeEllipse_getAngle(&e, &angle), 0);
    return EllipseGeometry{centre.x, centre.y, radii[0], radii[1], angle};
}

// The difference of two axis angles (directions modulo pi), in [0, pi/2].
inline double axisAngleDifference(double a, double b) {
    double d = std::fmod(std::fabs(a - b), std::numbers::pi);
    return std::min(d, std::numbers::pi - d);
}

// A constructed ellipse result, destructed at the end of the scope.
class EllipseResult {
public:
    EllipseResult() { EXPECT_EQ(kmath_ellipseFitResult_construct(&result_), 0); }
    ~EllipseResult() { kmath_ellipseFitResult_destruct(&result_); }
    EllipseResult(const EllipseResult&) = delete;
    EllipseResult& operator=(const EllipseResult&) = delete;
    kmath_ellipseFitResult* get() { return &result_; }
    kmath_ellipseFitResult& operator*() { return result_; }
    kmath_ellipseFitResult* operator->() { return &result_; }

private:
    kmath_ellipseFitResult result_{};
};

inline kmath_ellipseFitParams ellipseParams(int32_t ignoreCount = 0,
                                            double threshold = std::numeric_limits<double>::infinity()) {
    kmath_ellipseFitParams params;
    kmath_ellipseFitParams_init(&params);
    params.ignoreCount = ignoreCount;
    params.rmsThreshold = threshold;
    return params;
}

// Fits with the array entry.
inline kStatus fitEllipse(const std::vector<kmath_vect>& points, kmath_ellipseFitResult* result,
                          int32_t ignoreCount = 0) {
    const kmath_ellipseFitParams params = ellipseParams(ignoreCount);
    return kmath_ellipseFit(points.data(), static_cast<int32_t>(points.size()), &params, result);
}

}  // namespace korfit_test
