// Point sets shared by the peer comparisons: every library under test reads
// the same buffers (OpenCV's fitting functions take single-precision points,
// so they get a float copy made once, outside the timed loops).
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "korfit/korfit.h"

namespace peers {

inline constexpr double kPi = 3.14159265358979323846;

// Points along a line of direction (cos angle, sin angle) through `origin`,
// spread over +-halfLength, with a perpendicular noise of +-noise.
inline std::vector<kmath_vect> linePoints(int64_t count, kmath_vect origin, double angle, double halfLength,
                                          double noise, uint64_t seed) {
    std::mt19937_64 engine(seed);
    std::uniform_real_distribution<double> along(-halfLength, halfLength);
    std::uniform_real_distribution<double> across(-noise, noise);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    std::vector<kmath_vect> points(static_cast<size_t>(count));
    for (kmath_vect& p : points) {
        const double t = along(engine);
        const double e = noise > 0.0 ? across(engine) : 0.0;
        p = kmath_vect{origin.x + c * t - s * e, origin.y + s * t + c * e};
    }
    return points;
}

// Points on an ellipse with semi-axes a >= b, rotated by `angle`, at
// parameter values spread evenly over a full turn, with a radial noise of
// +-noise (relative to the point's distance from the centre).
inline std::vector<kmath_vect> ellipsePoints(int64_t count, kmath_vect center, double a, double b, double angle,
                                             double noise, uint64_t seed) {
    std::mt19937_64 engine(seed);
    std::uniform_real_distribution<double> jitter(-noise, noise);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    std::vector<kmath_vect> points(static_cast<size_t>(count));
    for (size_t i = 0; i < points.size(); ++i) {
        const double t = 2.0 * kPi * (static_cast<double>(i) + 0.5) / static_cast<double>(count);
        const double f = 1.0 + (noise > 0.0 ? jitter(engine) : 0.0);
        const double u = a * std::cos(t) * f;
        const double v = b * std::sin(t) * f;
        points[i] = kmath_vect{center.x + c * u - s * v, center.y + s * u + c * v};
    }
    return points;
}

// Pairs for the point-to-point fits: `from` uniform in a square of side
// 2*halfSide about `origin`, `to` = scale * R(angle) * from + shift, plus a
// noise of +-noise in each coordinate.
struct PointPairs {
    std::vector<kmath_vect> to;
    std::vector<kmath_vect> from;
};

inline PointPairs similarPairs(int64_t count, kmath_vect origin, double halfSide, double scale, double angle,
                               kmath_vect shift, double noise, uint64_t seed) {
    std::mt19937_64 engine(seed);
    std::uniform_real_distribution<double> coordinate(-halfSide, halfSide);
    std::uniform_real_distribution<double> jitter(-noise, noise);
    const double c = scale * std::cos(angle);
    const double s = scale * std::sin(angle);
    PointPairs pairs;
    pairs.to.resize(static_cast<size_t>(count));
    pairs.from.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < pairs.from.size(); ++i) {
        const kmath_vect f{origin.x + coordinate(engine), origin.y + coordinate(engine)};
        const double ex = noise > 0.0 ? jitter(engine) : 0.0;
        const double ey = noise > 0.0 ? jitter(engine) : 0.0;
        pairs.from[i] = f;
        pairs.to[i] = kmath_vect{c * f.x - s * f.y + shift.x + ex, s * f.x + c * f.y + shift.y + ey};
    }
    return pairs;
}

// Correspondences for the point-to-line fit: points p_i and lines through
// A(p_i) for a fixed affine A, in directions spread over a half turn.
struct PointLineSet {
    std::vector<kmath_vect> points;
    std::vector<kmath_shapeFLine> lines;
};

inline PointLineSet pointLineSet(int64_t count, kmath_vect origin, double halfSide, const kmath_xformLinear& map,
                                 double noise, uint64_t seed) {
    std::mt19937_64 engine(seed);
    std::uniform_real_distribution<double> coordinate(-halfSide, halfSide);
    std::uniform_real_distribution<double> direction(0.0, kPi);
    std::uniform_real_distribution<double> jitter(-noise, noise);
    PointLineSet set;
    set.points.resize(static_cast<size_t>(count));
    set.lines.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < set.points.size(); ++i) {
        const kmath_vect p{origin.x + coordinate(engine), origin.y + coordinate(engine)};
        const double mx = map.matrix.m00 * p.x + map.matrix.m01 * p.y + map.translation.x;
        const double my = map.matrix.m10 * p.x + map.matrix.m11 * p.y + map.translation.y;
        const double angle = direction(engine);
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        const double d = c * my - s * mx + (noise > 0.0 ? jitter(engine) : 0.0);  // c*y - s*x = d
        set.points[i] = p;
        kmath_shapeFLine_initCosSinDistance(&set.lines[i], c, s, d);
    }
    return set;
}

}  // namespace peers
