// Independent reference methods for the line fit tests: a total-least-squares
// line by singular value decomposition, enumeration of index subsets, the
// convex hull and its minimum width, and seeded point generators.
//
// Nothing here shares code with the library: the references are computed
// from the points with different algorithms (SVD instead of moments, hull
// widths instead of pair bands) and, where it matters, in long double.
#pragma once

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "korrt/geometry.h"

namespace korfit_test {

using Points = std::vector<kmath_vect>;

constexpr double kEps = std::numeric_limits<double>::epsilon();

// Unit in the last place of |x| (the spacing of doubles next to x).
inline double ulpOf(double x) {
    const double a = std::fabs(x);
    return std::nextafter(a, std::numeric_limits<double>::infinity()) - a;
}

// ---- total least squares ------------------------------------------------

// The line c*y - s*x = d through the centroid along the principal axis, with
// d >= 0 as the library normalises it, and the spectrum of the centred
// scatter.
struct TlsLine {
    double c = 1.0;
    double s = 0.0;
    double d = 0.0;
    double rms = 0.0;          // sqrt(smallest eigenvalue / n)
    double lambdaMax = 0.0;    // largest eigenvalue of the centred scatter
    double lambdaMin = 0.0;    // smallest eigenvalue of the centred scatter
    double spreadSquares = 0.0;  // sum of |p - p0|^2 about the first point
    kmath_vect centroid{0.0, 0.0};
};

inline TlsLine tlsLine(const Points& points) {
    TlsLine line;
    const auto n = static_cast<Eigen::Index>(points.size());
    if (n == 0) {
        return line;
    }
    long double sx = 0.0L;
    long double sy = 0.0L;
    for (const kmath_vect& p : points) {
        sx += p.x;
        sy += p.y;
    }
    const long double mx = sx / n;
    const long double my = sy / n;
    Eigen::MatrixXd centred(n, 2);
    long double spread = 0.0L;
    for (Eigen::Index i = 0; i < n; ++i) {
        const kmath_vect& p = points[static_cast<size_t>(i)];
        centred(i, 0) = static_cast<double>(p.x - mx);
        centred(i, 1) = static_cast<double>(p.y - my);
        const long double dx = static_cast<long double>(p.x) - points[0].x;
        const long double dy = static_cast<long double>(p.y) - points[0].y;
        spread += dx * dx + dy * dy;
    }
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(centred, Eigen::ComputeThinV);
    const Eigen::Vector2d sigma = svd.singularValues();
    const Eigen::Matrix2d v = svd.matrixV();
    double c = v(0, 0);
    double s = v(1, 0);
    double d = static_cast<double>(c * my - s * mx);
    if (d < 0.0) {
        c = -c;
        s = -s;
        d = -d;
    }
    line.c = c;
    line.s = s;
    line.d = d;
    line.lambdaMax = sigma(0) * sigma(0);
    line.lambdaMin = sigma(1) * sigma(1);
    line.rms = sigma(1) / std::sqrt(static_cast<double>(n));
    line.spreadSquares = static_cast<double>(spread);
    line.centroid = kmath_vect{static_cast<double>(mx), static_cast<double>(my)};
    return line;
}

// The signed residual s*x - c*y + d of p, evaluated in long double so that
// far from the origin the test adds no rounding of its own.
inline double residualOf(double c, double s, double d, const kmath_vect& p) {
    return static_cast<double>(static_cast<long double>(s) * p.x - static_cast<long double>(c) * p.y +
                               static_cast<long double>(d));
}

// |sin| of the angle between the directions (c1, s1) and (c2, s2): 0 when
// they are parallel, whatever their orientation.
inline double directionGap(double c1, double s1, double c2, double s2) {
    return std::fabs(c1 * s2 - s1 * c2);
}

// ---- subsets ------------------------------------------------------------

// Calls visit(indices) for every k-element subset of 0..n-1, in
// lexicographic order of the ascending index lists.
inline void forEachSubset(int32_t n, int32_t k, const std::function<void(const std::vector<int32_t>&)>& visit) {
    if (k < 0 || k > n) {
        return;
    }
    std::vector<int32_t> chosen(static_cast<size_t>(k));
    for (int32_t i = 0; i < k; ++i) {
        chosen[static_cast<size_t>(i)] = i;
    }
    while (true) {
        visit(chosen);
        int32_t position = k - 1;
        while (position >= 0 && chosen[static_cast<size_t>(position)] == n - k + position) {
            --position;
        }
        if (position < 0) {
            return;
        }
        ++chosen[static_cast<size_t>(position)];
        for (int32_t i = position + 1; i < k; ++i) {
            chosen[static_cast<size_t>(i)] = chosen[static_cast<size_t>(i - 1)] + 1;
        }
    }
}

// The points whose indices are not in `left` (ascending).
inline Points withoutIndices(const Points& points, const std::vector<int32_t>& left) {
    Points kept;
    size_t next = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        if (next < left.size() && static_cast<size_t>(left[next]) == i) {
            ++next;
            continue;
        }
        kept.push_back(points[i]);
    }
    return kept;
}

// The best and the runner-up value of score(subset) over all k-subsets, and
// the best subset; the gap between the two shows that the optimum is not a
// tie that rounding could decide.
struct SubsetOptimum {
    std::vector<int32_t> best;
    double bestValue = std::numeric_limits<double>::infinity();
    double secondValue = std::numeric_limits<double>::infinity();
};

inline SubsetOptimum bestSubset(int32_t n, int32_t k, const std::function<double(const std::vector<int32_t>&)>& score) {
    SubsetOptimum optimum;
    forEachSubset(n, k, [&](const std::vector<int32_t>& subset) {
        const double value = score(subset);
        if (value < optimum.bestValue) {
            optimum.secondValue = optimum.bestValue;
            optimum.bestValue = value;
            optimum.best = subset;
        } else if (value < optimum.secondValue) {
            optimum.secondValue = value;
        }
    });
    return optimum;
}

// ---- convex hull --------------------------------------------------------

inline long double crossOf(const kmath_vect& o, const kmath_vect& a, const kmath_vect& b) {
    return (static_cast<long double>(a.x) - o.x) * (static_cast<long double>(b.y) - o.y) -
           (static_cast<long double>(a.y) - o.y) * (static_cast<long double>(b.x) - o.x);
}

// Counter-clockwise hull without collinear vertices (monotone chain).
inline Points convexHull(Points points) {
    std::sort(points.begin(), points.end(),
              [](const kmath_vect& a, const kmath_vect& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    points.erase(std::unique(points.begin(), points.end(),
                             [](const kmath_vect& a, const kmath_vect& b) { return a.x == b.x && a.y == b.y; }),
                 points.end());
    if (points.size() < 3) {
        return points;
    }
    Points hull(2 * points.size());
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && crossOf(hull[k - 2], hull[k - 1], points[i]) <= 0) {
            --k;
        }
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && crossOf(hull[k - 2], hull[k - 1], points[i]) <= 0) {
            --k;
        }
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    return hull;
}

// The minimum width of the points' convex hull: the smallest, over the hull
// edges, of the largest distance of a hull vertex from the edge's line (the
// narrowest strip is always flush with an edge). 0 for collinear points.
inline double minimumHullWidth(const Points& points) {
    const Points hull = convexHull(points);
    if (hull.size() < 3) {
        return 0.0;
    }
    long double best = std::numeric_limits<long double>::infinity();
    for (size_t i = 0; i < hull.size(); ++i) {
        const kmath_vect& a = hull[i];
        const kmath_vect& b = hull[(i + 1) % hull.size()];
        const long double length = std::hypot(static_cast<long double>(b.x) - a.x, static_cast<long double>(b.y) - a.y);
        long double widest = 0.0L;
        for (const kmath_vect& p : hull) {
            widest = std::max(widest, std::fabs(crossOf(a, b, p)) / length);
        }
        best = std::min(best, widest);
    }
    return static_cast<double>(best);
}

// ---- seeded generators --------------------------------------------------

// Uniform doubles from the standard's fully specified 64-bit Mersenne
// twister, converted by hand so that a seed gives the same points with every
// standard library.
class Random {
public:
    explicit Random(uint64_t seed) : engine_(seed) {}

    double uniform(double lo, double hi) {
        const double unit = static_cast<double>(engine_() >> 11) * 0x1.0p-53;
        return lo + (hi - lo) * unit;
    }

    int32_t below(int32_t n) { return static_cast<int32_t>(engine_() % static_cast<uint64_t>(n)); }

private:
    std::mt19937_64 engine_;
};

// Rounds v to a multiple of 2^-20: such coordinates of magnitude below 2^20
// stay exact when translated by offsets up to 1e8 and back, so a translation
// test measures the fit and not the rounding of its input.
inline double onGrid(double v) {
    return std::ldexp(std::round(std::ldexp(v, 20)), -20);
}

enum class Along { Random, Ascending };

// `count` points along the line through `base` with direction angle `angle`,
// at positions spread uniformly over `length` (in index order when asked),
// offset across it by up to +-noise; on the 2^-20 grid.
inline Points noisyLine(Random& random, int32_t count, kmath_vect base, double angle, double length, double noise,
                        Along along = Along::Random) {
    std::vector<double> positions;
    std::vector<double> offsets;
    for (int32_t i = 0; i < count; ++i) {
        positions.push_back(random.uniform(-0.5 * length, 0.5 * length));
        offsets.push_back(random.uniform(-noise, noise));
    }
    if (along == Along::Ascending) {
        std::sort(positions.begin(), positions.end());
    }
    Points points;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (size_t i = 0; i < positions.size(); ++i) {
        const double t = positions[i];
        const double offset = offsets[i];
        points.push_back(kmath_vect{onGrid(base.x + t * c - offset * s), onGrid(base.y + t * s + offset * c)});
    }
    return points;
}

// The point at position t along and offset across the line through `base`
// with direction angle `angle`, on the 2^-20 grid.
inline kmath_vect pointBeside(kmath_vect base, double angle, double t, double offset) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return kmath_vect{onGrid(base.x + t * c - offset * s), onGrid(base.y + t * s + offset * c)};
}

// `count` points uniform in the box [lo, hi]^2, on the 2^-20 grid.
inline Points uniformPoints(Random& random, int32_t count, double lo, double hi) {
    Points points;
    for (int32_t i = 0; i < count; ++i) {
        const double x = random.uniform(lo, hi);
        const double y = random.uniform(lo, hi);
        points.push_back(kmath_vect{onGrid(x), onGrid(y)});
    }
    return points;
}

// Largest distance of a point from the origin.
inline double radiusOf(const Points& points) {
    double r = 0.0;
    for (const kmath_vect& p : points) {
        r = std::max(r, std::hypot(p.x, p.y));
    }
    return r;
}

}  // namespace korfit_test
