// Helpers for the circle tests: an owned result record, calls of every
// circle entry on std::vector data, point sets on and near circles, and two
// independent references (the least-squares circle from the normal
// equations, and the generalised eigenproblem of the Pratt and Taubin fits).
#pragma once

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "korfit/korfit.h"
#include "runtime_vectors.h"

namespace korfit_test {

class CircleResult {
public:
    CircleResult() { EXPECT_EQ(kmath_circleFitResult_construct(&result_), 0); }
    ~CircleResult() { kmath_circleFitResult_destruct(&result_); }
    CircleResult(const CircleResult&) = delete;
    CircleResult& operator=(const CircleResult&) = delete;
    kmath_circleFitResult* get() { return &result_; }
    const kmath_circleFitResult& operator*() const { return result_; }
    const kmath_circleFitResult* operator->() const { return &result_; }
    std::vector<int32_t> ignored() const { return valuesOf(result_.ignoredIndices); }
    // A recognisable earlier state: accepted 1, centre (3, -4), radius 5,
    // rms 42, ignoredIndices (7, 8).
    void prime() {
        result_.accepted = 1;
        result_.center = kmath_vect{3.0, -4.0};
        result_.radius = 5.0;
        result_.rms = 42.0;
        ASSERT_EQ(kstd_vector32_resize(&result_.ignoredIndices, 0), 0);
        for (const int32_t i : {7, 8}) {
            ASSERT_EQ(kstd_vector32_pushBack(&result_.ignoredIndices, &i), 0);
        }
    }

private:
    kmath_circleFitResult result_{};
};

inline kmath_circleFitParams circleParams(int32_t ignoreCount = 0, int32_t algebraicMethod = 0) {
    kmath_circleFitParams p;
    kmath_circleFitParams_init(&p);
    p.ignoreCount = ignoreCount;
    p.algebraicMethod = algebraicMethod;
    return p;
}

// The four circle entries and the two algebraic ones, on std::vector data.
enum class CircleEntry { Array, Vector, Weighted, WeightedVector };

inline const char* nameOf(CircleEntry e) {
    switch (e) {
        case CircleEntry::Array: return "kmath_circleFit";
        case CircleEntry::Vector: return "kmath_circleFitVector";
        case CircleEntry::Weighted: return "kmath_circleFitWeighted";
        case CircleEntry::WeightedVector: return "kmath_circleFitWeightedVector";
    }
    return "";
}

inline kStatus callCircle(CircleEntry entry, const std::vector<kmath_vect>& points, const std::vector<double>& weights,
                          const kmath_circleFitParams& params, kmath_circleFitResult* result) {
    switch (entry) {
        case CircleEntry::Array:
            return kmath_circleFit(points.data(), static_cast<int32_t>(points.size()), &params, result);
        case CircleEntry::Vector: {
            PointVector v(points);
            return kmath_circleFitVector(v.get(), &params, result);
        }
        case CircleEntry::Weighted:
            return kmath_circleFitWeighted(points.data(), static_cast<int32_t>(points.size()), weights.data(), &params,
                                           result);
        case CircleEntry::WeightedVector: {
            PointVector v(points);
            DoubleVector w(weights);
            return kmath_circleFitWeightedVector(v.get(), w.get(), &params, result);
        }
    }
    return 0;
}

inline kStatus callAlgebraic(const std::vector<kmath_vect>& points, const std::vector<double>& weights,
                             uint32_t constraint, kmath_circleFitResult* result) {
    return kf_algebraicCircleFitWeighted(points.data(), static_cast<int32_t>(points.size()), weights.data(),
                                         constraint, result);
}

struct Circle {
    double x, y, r;
};

// n points on the circle at angles start + i*step, moved radially by
// noise(i) * amplitude with a fixed wobble pattern.
inline std::vector<kmath_vect> pointsOnCircle(const Circle& c, int n, double start = 0.3, double step = 0.61,
                                              double amplitude = 0.0) {
    std::vector<kmath_vect> points;
    for (int i = 0; i < n; ++i) {
        const double a = start + step * i;
        const double wobble = amplitude * (((i * 7) % 5) - 2) / 2.0;
        points.push_back({c.x + (c.r + wobble) * std::cos(a), c.y + (c.r + wobble) * std::sin(a)});
    }
    return points;
}

// Rounds coordinates to multiples of 2^-20, so that translating them by
// 1e6 or 1e8 (multiples of 2^-20 up to 2^32 are exact) is exact.
inline std::vector<kmath_vect> onGrid(std::vector<kmath_vect> points) {
    for (kmath_vect& p : points) {
        p.x = std::ldexp(std::round(std::ldexp(p.x, 20)), -20);
        p.y = std::ldexp(std::round(std::ldexp(p.y, 20)), -20);
    }
    return points;
}

inline std::vector<double> ones(std::size_t n) {
    return std::vector<double>(n, 1.0);
}

// The weighted least-squares circle x^2 + y^2 + D x + E y + F = 0 from the
// normal equations, about the weighted centroid, in long double.
inline Circle kasaReference(const std::vector<kmath_vect>& points, const std::vector<double>& weights) {
    using Real = long double;
    Real w = 0, mx = 0, my = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        w += weights[i];
        mx += weights[i] * static_cast<Real>(points[i].x);
        my += weights[i] * static_cast<Real>(points[i].y);
    }
    mx /= w;
    my /= w;
    Eigen::Matrix<Real, 3, 3> a = Eigen::Matrix<Real, 3, 3>::Zero();
    Eigen::Matrix<Real, 3, 1> b = Eigen::Matrix<Real, 3, 1>::Zero();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Real x = points[i].x - mx;
        const Real y = points[i].y - my;
        const Eigen::Matrix<Real, 3, 1> row(x, y, 1);
        a += weights[i] * row * row.transpose();
        b -= weights[i] * (x * x + y * y) * row;
    }
    const Eigen::Matrix<Real, 3, 1> s = a.ldlt().solve(b);
    const Real cx = -s(0) / 2;
    const Real cy = -s(1) / 2;
    return Circle{static_cast<double>(mx + cx), static_cast<double>(my + cy),
                  static_cast<double>(std::sqrt(cx * cx + cy * cy - s(2)))};
}

// The textbook generalised eigenproblem M a = eta N a with M = <xi xi^T>,
// xi = (z, x, y, 1), about the centroid (Pratt and Taubin are invariant under
// translation): Pratt's N is B^2 + C^2 - 4AD, Taubin's the mean gradient
// norm. The eigenvector of the smallest non-negative eta, found as the
// largest positive eigenvalue 1/eta of M^-1 N.
inline Circle eigenReference(const std::vector<kmath_vect>& points, const std::vector<double>& weights, bool taubin) {
    double w = 0, mx = 0, my = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        w += weights[i];
        mx += weights[i] * points[i].x;
        my += weights[i] * points[i].y;
    }
    mx /= w;
    my /= w;
    Eigen::Matrix4d m = Eigen::Matrix4d::Zero();
    double zMean = 0, xMean = 0, yMean = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double x = points[i].x - mx;
        const double y = points[i].y - my;
        const Eigen::Vector4d xi(x * x + y * y, x, y, 1.0);
        m += weights[i] / w * xi * xi.transpose();
        zMean += weights[i] / w * xi(0);
        xMean += weights[i] / w * x;
        yMean += weights[i] / w * y;
    }
    Eigen::Matrix4d n = Eigen::Matrix4d::Zero();
    if (taubin) {
        n(0, 0) = 4 * zMean;
        n(0, 1) = n(1, 0) = 2 * xMean;
        n(0, 2) = n(2, 0) = 2 * yMean;
        n(1, 1) = n(2, 2) = 1;
    } else {
        n(0, 3) = n(3, 0) = -2;
        n(1, 1) = n(2, 2) = 1;
    }
    Eigen::EigenSolver<Eigen::Matrix4d> solver(m.inverse() * n);
    int best = -1;
    for (int i = 0; i < 4; ++i) {
        const auto mu = solver.eigenvalues()(i);
        if (std::fabs(mu.imag()) < 1e-12 && mu.real() > 0 && (best < 0 || mu.real() > solver.eigenvalues()(best).real())) {
            best = i;
        }
    }
    EXPECT_GE(best, 0);
    const Eigen::Vector4d v = solver.eigenvectors().col(best).real();
    const double cx = -v(1) / (2 * v(0));
    const double cy = -v(2) / (2 * v(0));
    return Circle{mx + cx, my + cy, std::sqrt(v(1) * v(1) + v(2) * v(2) - 4 * v(0) * v(3)) / (2 * std::fabs(v(0)))};
}

// The RMS radial residual of a circle over points.
inline double circleRms(const Circle& c, const std::vector<kmath_vect>& points) {
    double sum = 0;
    for (const kmath_vect& p : points) {
        const double d = std::hypot(p.x - c.x, p.y - c.y) - c.r;
        sum += d * d;
    }
    return std::sqrt(sum / static_cast<double>(points.size()));
}

inline void expectCircle(const kmath_circleFitResult& r, const Circle& c, double tolerance) {
    EXPECT_NEAR(r.center.x, c.x, tolerance);
    EXPECT_NEAR(r.center.y, c.y, tolerance);
    EXPECT_NEAR(r.radius, c.r, tolerance);
}

}  // namespace korfit_test
