// Test support for the pairwise (point-to-point, point-to-line) fits: data
// generators with fixed, printed seeds, and independent least-squares
// references computed with Eigen from the residual equations (QR), the
// orthogonal Procrustes problem (SVD) and the axis-scaled problem reduced to
// a 2 x 2 eigenproblem. None of them shares a formula with the library.
#pragma once

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "korfit/korfit.h"

namespace korfit_test {

constexpr double kEps = 2.220446049250313e-16;  // machine epsilon of double, 2^-52

// An affine map (m00, m01, m10, m11, tx, ty) in plain doubles.
struct Affine {
    double m00 = 1.0, m01 = 0.0, m10 = 0.0, m11 = 1.0, tx = 0.0, ty = 0.0;

    kmath_vect apply(const kmath_vect& p) const { return {m00 * p.x + m01 * p.y + tx, m10 * p.x + m11 * p.y + ty}; }
    static Affine of(const kmath_xformLinear& t) {
        return {t.matrix.m00, t.matrix.m01, t.matrix.m10, t.matrix.m11, t.translation.x, t.translation.y};
    }
    double linearNorm() const { return std::sqrt(m00 * m00 + m01 * m01 + m10 * m10 + m11 * m11); }
};

inline Affine rotationScale(double theta, double sx, double sy, double tx, double ty) {
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    return {c * sx, -s * sy, s * sx, c * sy, tx, ty};
}

// A random engine whose seed is printed, so a failing case can be rerun.
class SeededRng {
public:
    explicit SeededRng(uint64_t seed) : engine_(seed) {
        std::cout << "[ seed     ] " << ::testing::UnitTest::GetInstance()->current_test_info()->name() << ": " << seed
                  << "\n";
    }
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine_); }
    double normal(double sigma) { return std::normal_distribution<double>(0.0, sigma)(engine_); }

private:
    std::mt19937_64 engine_;
};

inline std::vector<kmath_vect> randomPoints(SeededRng& rng, int n, double extent) {
    std::vector<kmath_vect> points(static_cast<size_t>(n));
    for (auto& p : points) {
        p = {rng.uniform(-extent, extent), rng.uniform(-extent, extent)};
    }
    return points;
}

inline std::vector<kmath_vect> mapped(const Affine& t, const std::vector<kmath_vect>& points) {
    std::vector<kmath_vect> out;
    out.reserve(points.size());
    for (const auto& p : points) {
        out.push_back(t.apply(p));
    }
    return out;
}

inline std::vector<kmath_vect> withNoise(SeededRng& rng, std::vector<kmath_vect> points, double sigma) {
    for (auto& p : points) {
        p.x += rng.normal(sigma);
        p.y += rng.normal(sigma);
    }
    return points;
}

// s * p + offset for every point.
inline std::vector<kmath_vect> scaledShifted(const std::vector<kmath_vect>& points, double s, kmath_vect offset) {
    std::vector<kmath_vect> out;
    out.reserve(points.size());
    for (const auto& p : points) {
        out.push_back({s * p.x + offset.x, s * p.y + offset.y});
    }
    return out;
}

// Condition number of the centred scatter of the points (the ratio of its
// eigenvalues): the moment-based solvers pass rounding on multiplied by it.
inline double scatterCondition(const std::vector<kmath_vect>& points) {
    Eigen::Vector2d mean = Eigen::Vector2d::Zero();
    for (const auto& p : points) {
        mean += Eigen::Vector2d(p.x, p.y);
    }
    mean /= static_cast<double>(points.size());
    Eigen::Matrix2d scatter = Eigen::Matrix2d::Zero();
    for (const auto& p : points) {
        const Eigen::Vector2d d = Eigen::Vector2d(p.x, p.y) - mean;
        scatter += d * d.transpose();
    }
    const Eigen::Vector2d e = Eigen::SelfAdjointEigenSolver<Eigen::Matrix2d>(scatter).eigenvalues();
    return e(1) / e(0);
}

// True when the weighted scatter of the points about their weighted mean is
// positive definite: then negative weights still leave a least-squares
// problem with a unique minimum.
inline bool weightedScatterIsPositiveDefinite(const std::vector<kmath_vect>& points, const std::vector<double>& w) {
    Eigen::Vector2d mean = Eigen::Vector2d::Zero();
    double total = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        mean += w[i] * Eigen::Vector2d(points[i].x, points[i].y);
        total += w[i];
    }
    mean /= total;
    Eigen::Matrix2d scatter = Eigen::Matrix2d::Zero();
    for (size_t i = 0; i < points.size(); ++i) {
        const Eigen::Vector2d d = Eigen::Vector2d(points[i].x, points[i].y) - mean;
        scatter += w[i] * d * d.transpose();
    }
    return Eigen::SelfAdjointEigenSolver<Eigen::Matrix2d>(scatter).eigenvalues()(0) > 0.0;
}

// ---- point-to-point references ----------------------------------------------

// Weighted means and centred data, accumulated in long double.
struct Centred {
    Eigen::Vector2d fromMean, toMean;
    std::vector<Eigen::Vector2d> from, to;
};

inline Centred centre(const std::vector<kmath_vect>& to, const std::vector<kmath_vect>& from,
                      const std::vector<double>& w) {
    long double sw = 0, fx = 0, fy = 0, tx = 0, ty = 0;
    for (size_t i = 0; i < to.size(); ++i) {
        sw += w[i];
        fx += w[i] * static_cast<long double>(from[i].x);
        fy += w[i] * static_cast<long double>(from[i].y);
        tx += w[i] * static_cast<long double>(to[i].x);
        ty += w[i] * static_cast<long double>(to[i].y);
    }
    Centred c;
    c.fromMean = {static_cast<double>(fx / sw), static_cast<double>(fy / sw)};
    c.toMean = {static_cast<double>(tx / sw), static_cast<double>(ty / sw)};
    for (size_t i = 0; i < to.size(); ++i) {
        c.from.emplace_back(static_cast<double>(from[i].x - fx / sw), static_cast<double>(from[i].y - fy / sw));
        c.to.emplace_back(static_cast<double>(to[i].x - tx / sw), static_cast<double>(to[i].y - ty / sw));
    }
    return c;
}

inline Affine withTranslationFromMeans(const Eigen::Matrix2d& m, const Centred& c) {
    const Eigen::Vector2d t = c.toMean - m * c.fromMean;
    return {m(0, 0), m(0, 1), m(1, 0), m(1, 1), t.x(), t.y()};
}

// Affine: QR solve of the 2n residual equations in (m00, m01, tx) and
// (m10, m11, ty), rows scaled by sqrt(w) (weights must be positive).
inline Affine referenceAffine(const std::vector<kmath_vect>& to, const std::vector<kmath_vect>& from,
                              const std::vector<double>& w) {
    const Eigen::Index n = static_cast<Eigen::Index>(to.size());
    Eigen::MatrixXd a(n, 3);
    Eigen::VectorXd bu(n), bv(n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const double r = std::sqrt(w[static_cast<size_t>(i)]);
        const auto& f = from[static_cast<size_t>(i)];
        a.row(i) << r * f.x, r * f.y, r;
        bu(i) = r * to[static_cast<size_t>(i)].x;
        bv(i) = r * to[static_cast<size_t>(i)].y;
    }
    const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(a);
    const Eigen::Vector3d pu = qr.solve(bu);
    const Eigen::Vector3d pv = qr.solve(bv);
    return {pu(0), pu(1), pv(0), pv(1), pu(2), pv(2)};
}

// Similarity: QR solve of the residual equations in (a, b, tx, ty) with
// linear part (a, -b, b, a).
inline Affine referenceSimilarity(const std::vector<kmath_vect>& to, const std::vector<kmath_vect>& from,
                                  const std::vector<double>& w) {
    const Eigen::Index n = static_cast<Eigen::Index>(to.size());
    Eigen::MatrixXd a(2 * n, 4);
    Eigen::VectorXd b(2 * n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const double r = std::sqrt(w[static_cast<size_t>(i)]);
        const auto& f = from[static_cast<size_t>(i)];
        a.row(2 * i) << r * f.x, -r * f.y, r, 0.0;
        a.row(2 * i + 1) << r * f.y, r * f.x, 0.0, r;
        b(2 * i) = r * to[static_cast<size_t>(i)].x;
        b(2 * i + 1) = r * to[static_cast<size_t>(i)].y;
    }
    const Eigen::Vector4d p = a.colPivHouseholderQr().solve(b);
    return {p(0), -p(1), p(1), p(0), p(2), p(3)};
}

// Rigid (rotation or reflection): the orthogonal Procrustes solution U*V^T
// of the weighted cross-covariance S = sum w * to~ * from~^T = U S V^T.
inline Affine referenceRigid(const std::vector<kmath_vect>& to, const std::vector<kmath_vect>& from,
                             const std::vector<double>& w) {
    const Centred c = centre(to, from, w);
    Eigen::Matrix2d s = Eigen::Matrix2d::Zero();
    for (size_t i = 0; i < to.size(); ++i) {
        s += w[i] * c.to[i] * c.from[i].transpose();
    }
    const Eigen::JacobiSVD<Eigen::Matrix2d> svd(s, Eigen::ComputeFullU | Eigen::ComputeFullV);
    const Eigen::Matrix2d m = svd.matrixU() * svd.matrixV().transpose();
    return withTranslationFromMeans(m, c);
}

// Axis-scaled, M = R(theta) * diag(sx, sy): for a fixed theta the problem
// separates into one scalar least-squares problem per from-axis; eliminating
// sx and sy leaves the maximisation of a quadratic form in (cos, sin), whose
// maximiser is the top eigenvector of a 2 x 2 symmetric matrix.
inline Affine referenceAxisScaled(const std::vector<kmath_vect>& to, const std::vector<kmath_vect>& from,
                                  const std::vector<double>& w) {
    const Centred c = centre(to, from, w);
    double sxx = 0, syy = 0, ux = 0, vx = 0, uy = 0, vy = 0;
    for (size_t i = 0; i < to.size(); ++i) {
        sxx += w[i] * c.from[i].x() * c.from[i].x();
        syy += w[i] * c.from[i].y() * c.from[i].y();
        ux += w[i] * c.to[i].x() * c.from[i].x();
        vx += w[i] * c.to[i].y() * c.from[i].x();
        uy += w[i] * c.to[i].x() * c.from[i].y();
        vy += w[i] * c.to[i].y() * c.from[i].y();
    }
    // A(theta) = cos*ux + sin*vx, B(theta) = -sin*uy + cos*vy; maximise
    // A^2/sxx + B^2/syy over unit (cos, sin).
    const Eigen::Vector2d a(ux, vx);
    const Eigen::Vector2d b(vy, -uy);
    const Eigen::Matrix2d k = a * a.transpose() / sxx + b * b.transpose() / syy;
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix2d> eig(k);
    const Eigen::Vector2d cs = eig.eigenvectors().col(1);  // eigenvalues ascend
    const double sx = (cs.x() * ux + cs.y() * vx) / sxx;
    const double sy = (-cs.y() * uy + cs.x() * vy) / syy;
    Eigen::Matrix2d m;
    m << cs.x() * sx, -cs.y() * sy, cs.y() * sx, cs.x() * sy;
    return withTranslationFromMeans(m, c);
}

// sqrt(sum w |to - T(from)|^2 / sum w), in long double.
inline double pairRms(const Affine& t, const std::vector<kmath_vect>& to, const std::vector<kmath_vect>& from,
                      const std::vector<double>& w) {
    long double sum = 0, total = 0;
    for (size_t i = 0; i < to.size(); ++i) {
        const long double dx = to[i].x - (static_cast<long double>(t.m00) * from[i].x +
                                          static_cast<long double>(t.m01) * from[i].y + t.tx);
        const long double dy = to[i].y - (static_cast<long double>(t.m10) * from[i].x +
                                          static_cast<long double>(t.m11) * from[i].y + t.ty);
        sum += w[i] * (dx * dx + dy * dy);
        total += w[i];
    }
    return static_cast<double>(std::sqrt(sum / total));
}

// ---- point-to-line references -----------------------------------------------

inline kmath_shapeFLine lineThrough(const kmath_vect& p, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    kmath_shapeFLine line{};
    EXPECT_EQ(kmath_shapeFLine_initCosSinDistance(&line, c, s, c * p.y - s * p.x), 0);
    return line;
}

inline double cosineOf(const kmath_shapeFLine& line) {
    double c = 0.0;
    EXPECT_EQ(kmath_shapeFLine_getCosine(&line, &c), 0);
    return c;
}

inline double sineOf(const kmath_shapeFLine& line) {
    double s = 0.0;
    EXPECT_EQ(kmath_shapeFLine_getSine(&line, &s), 0);
    return s;
}

// The image of the line under p -> s * p + offset (same direction).
inline kmath_shapeFLine scaledShiftedLine(const kmath_shapeFLine& line, double s, kmath_vect offset) {
    const double c = cosineOf(line);
    const double sn = sineOf(line);
    kmath_shapeFLine out{};
    EXPECT_EQ(kmath_shapeFLine_initCosSinDistance(&out, c, sn, s * line.distance + c * offset.y - sn * offset.x), 0);
    return out;
}

// Signed distance s*x - c*y + d of (x, y) from the line, in long double.
inline long double lineDistance(const kmath_shapeFLine& line, long double x, long double y) {
    return sineOf(line) * x - cosineOf(line) * y + line.distance;
}

// QR solve of the residual equations sqrt(w) * (phi . u + gamma) = 0 in
// u = (m00, m01, m10, m11, tx, ty) (weights must not be negative).
inline Affine referencePointToLine(const std::vector<kmath_vect>& points, const std::vector<kmath_shapeFLine>& lines,
                                   const std::vector<double>& w) {
    const Eigen::Index n = static_cast<Eigen::Index>(points.size());
    Eigen::MatrixXd a(n, 6);
    Eigen::VectorXd b(n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const auto& p = points[static_cast<size_t>(i)];
        const auto& l = lines[static_cast<size_t>(i)];
        const double r = std::sqrt(w[static_cast<size_t>(i)]);
        const double alpha = -sineOf(l);
        const double beta = cosineOf(l);
        const double gamma = -l.distance;
        a.row(i) << r * alpha * p.x, r * alpha * p.y, r * beta * p.x, r * beta * p.y, r * alpha, r * beta;
        b(i) = -r * gamma;
    }
    const Eigen::VectorXd u = a.colPivHouseholderQr().solve(b);
    return {u(0), u(1), u(2), u(3), u(4), u(5)};
}

// sqrt(sum w d^2 / sum w) of T(points) against the lines, in long double.
inline double lineRms(const Affine& t, const std::vector<kmath_vect>& points,
                      const std::vector<kmath_shapeFLine>& lines, const std::vector<double>& w) {
    long double sum = 0, total = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const long double x = static_cast<long double>(t.m00) * points[i].x +
                              static_cast<long double>(t.m01) * points[i].y + t.tx;
        const long double y = static_cast<long double>(t.m10) * points[i].x +
                              static_cast<long double>(t.m11) * points[i].y + t.ty;
        const long double d = lineDistance(lines[i], x, y);
        sum += w[i] * d * d;
        total += w[i];
    }
    return static_cast<double>(std::sqrt(sum / total));
}

// ---- comparisons --------------------------------------------------------------

// Every entry of the linear part within tolLinear, the translation within
// tolTranslation.
inline void expectAffineNear(const Affine& actual, const Affine& expected, double tolLinear, double tolTranslation) {
    EXPECT_NEAR(actual.m00, expected.m00, tolLinear);
    EXPECT_NEAR(actual.m01, expected.m01, tolLinear);
    EXPECT_NEAR(actual.m10, expected.m10, tolLinear);
    EXPECT_NEAR(actual.m11, expected.m11, tolLinear);
    EXPECT_NEAR(actual.tx, expected.tx, tolTranslation);
    EXPECT_NEAR(actual.ty, expected.ty, tolTranslation);
}

inline void expectTransformBitEqual(const kmath_xformLinear& a, const kmath_xformLinear& b) {
    EXPECT_EQ(a.translation.x, b.translation.x);
    EXPECT_EQ(a.translation.y, b.translation.y);
    EXPECT_EQ(a.matrix.m00, b.matrix.m00);
    EXPECT_EQ(a.matrix.m01, b.matrix.m01);
    EXPECT_EQ(a.matrix.m10, b.matrix.m10);
    EXPECT_EQ(a.matrix.m11, b.matrix.m11);
}

}  // namespace korfit_test
