// The circle outlier searches written out in full, as test references for
// the library's fast searches: every usable point triple proposes a centre,
// all points are sorted by their squared distance from it (qsort, ties by
// input index), and every window of n - k consecutive sorted points is
// fitted, its moment sums sliding with the window, and scored by the RMS of
// its own points. Strictly smaller wins, so the earliest of equal windows
// stays.
//
// Nothing here shares code with the library: the moment sums, the solves and
// the residual pass are restated from the circle family's own rules (the
// same formulas, so that equal windows give equal numbers up to rounding).
// The fixed-radius search ends, as the library's does, with the exported
// fixed-radius centre refinement, so that the two agree whatever that
// refinement does. Cost: n^3 / 6 triples, each a sort of n points and k + 1
// passes over n - k points; keep n to a few dozen.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <map>
#include <vector>

#include "korfit/korfit.h"

namespace korfit_test {

struct SearchOutcome {
    kStatus status = 0;
    kmath_vect centre{0.0, 0.0};
    double radius = 0.0;
    double rms = 0.0;
    std::vector<int32_t> ignored;
    double windowRms = 0.0;  // the best window's rms (before the fixed-radius refinement)
};

// Every window the full search scored: its left-out indices, in the order
// the search reports them, with the smallest rms any candidate gave it.
using ScoredWindows = std::map<std::vector<int32_t>, double>;

namespace circle_search_reference {

struct Element {
    kmath_vect point;
    double key;
    int32_t index;
    int32_t padding;
};

// Ascending key; equal keys (and two NaNs) by ascending index; NaN last.
inline int compareElements(const void* a, const void* b) {
    const auto& l = *static_cast<const Element*>(a);
    const auto& r = *static_cast<const Element*>(b);
    const bool nl = std::isnan(l.key);
    const bool nr = std::isnan(r.key);
    if (nl != nr) {
        return nl ? 1 : -1;
    }
    if (!nl) {
        const double t = l.key - r.key;
        if (t > 0.0) {
            return 1;
        }
        if (t < 0.0) {
            return -1;
        }
    }
    return (l.index > r.index) - (l.index < r.index);
}

inline void sortFrom(const kmath_vect& q, const std::vector<kmath_vect>& p, std::vector<Element>& sorted) {
    sorted.resize(p.size());
    for (size_t j = 0; j < p.size(); ++j) {
        const double dx = p[j].x - q.x;
        const double dy = p[j].y - q.y;
        sorted[j] = Element{p[j], dx * dx + dy * dy, static_cast<int32_t>(j), 0};
    }
    std::qsort(sorted.data(), sorted.size(), sizeof(Element), compareElements);
}

// Sums about an origin: n, x, y, xx, yy, xy, zx, zy (z = dx^2 + dy^2) and,
// for a fixed radius R, cx, cy (c = R^2 - dx^2 - dy^2).
struct Sums {
    kmath_vect origin{0.0, 0.0};
    double radius = 0.0;
    double n = 0.0, x = 0.0, y = 0.0, xx = 0.0, yy = 0.0, xy = 0.0, zx = 0.0, zy = 0.0, cx = 0.0, cy = 0.0;
    void add(const kmath_vect& p, double sign) {
        const double dx = p.x - origin.x;
        const double dy = p.y - origin.y;
        const double z = dx * dx + dy * dy;
        const double c = radius * radius - dx * dx - dy * dy;
        cx += sign * (c * dx);
        cy += sign * (c * dy);
        n += sign;
        x += sign * dx;
        y += sign * dy;
        xx += sign * (dx * dx);
        yy += sign * (dy * dy);
        xy += sign * (dx * dy);
        zx += sign * (z * dx);
        zy += sign * (z * dy);
    }
};

// |det M| <= 1e-12 * (squared scatter about the centroid).
inline bool singular(double det, const Sums& s) {
    const double scatter = s.xx + s.yy - (s.x * s.x + s.y * s.y) / s.n;
    return std::fabs(det) <= scatter * scatter * 1e-12;
}

// The least-squares circle x^2 + y^2 + D x + E y + F = 0 of the sums.
inline bool freeCircle(const Sums& s, kmath_vect* centre, double* radius) {
    if (s.n == 0.0 || std::isnan(s.n)) {
        return false;
    }
    const double c00 = s.yy * s.n - s.y * s.y;
    const double c01 = s.x * s.y - s.xy * s.n;
    const double c02 = s.xy * s.y - s.yy * s.x;
    const double c11 = s.xx * s.n - s.x * s.x;
    const double c12 = s.xy * s.x - s.xx * s.y;
    const double c22 = s.xx * s.yy - s.xy * s.xy;
    const double det = s.xx * c00 + s.xy * c01 + s.x * c02;
    if (singular(det, s)) {
        return false;
    }
    const double bx = -s.zx;
    const double by = -s.zy;
    const double bz = -(s.xx + s.yy);
    const double d = (c00 * bx + c01 * by + c02 * bz) / det;
    const double e = (c01 * bx + c11 * by + c12 * bz) / det;
    const double f = (c02 * bx + c12 * by + c22 * bz) / det;
    *centre = kmath_vect{s.origin.x - d / 2.0, s.origin.y - e / 2.0};
    *radius = std::sqrt(std::fabs(d * d / 4.0 + e * e / 4.0 - f));
    return std::isfinite(centre->x) && std::isfinite(centre->y) && std::isfinite(*radius);
}

// The fixed-radius window: c_i = R^2 - dx^2 - dy^2 fitted as A dx + B dy + s.
inline bool fixedCircle(const Sums& s, double radius, kmath_vect* centre) {
    const double n = s.n;
    const double scx = s.cx;
    const double scy = s.cy;
    const double sc = n * radius * radius - s.xx - s.yy;
    const double d = 4.0 * (s.x * s.x * s.yy - 2.0 * s.x * s.y * s.xy - n * s.xx * s.yy + n * s.xy * s.xy +
                            s.y * s.y * s.xx);
    if (singular(-d / 4.0, s)) {
        return false;
    }
    const double cx = s.origin.x + (-2.0 * (s.x * s.yy - s.xy * s.y) * sc - 2.0 * (s.y * s.y - s.yy * n) * scx -
                                    2.0 * (s.xy * n - s.y * s.x) * scy) / d;
    const double cy = s.origin.y + (2.0 * (s.xy * s.x - s.y * s.xx) * sc - 2.0 * (s.xy * n - s.y * s.x) * scx -
                                    2.0 * (s.x * s.x - s.xx * n) * scy) / d;
    *centre = kmath_vect{cx, cy};
    return std::isfinite(cx) && std::isfinite(cy);
}

inline double rmsOf(const kmath_vect& centre, double radius, const std::vector<kmath_vect>& points) {
    double sum = 0.0;
    for (const kmath_vect& p : points) {
        const double dx = p.x - centre.x;
        const double dy = p.y - centre.y;
        const double r = std::sqrt(dx * dx + dy * dy) - radius;
        sum += r * r;
    }
    return std::sqrt(sum / static_cast<double>(points.size()));
}

// The circle through a, b, c relative to b, or false (collinear, coincident).
inline bool tripleCentre(const kmath_vect& a, const kmath_vect& b, const kmath_vect& c, kmath_vect* q) {
    const double ux = c.x - b.x, uy = c.y - b.y, vx = a.x - b.x, vy = a.y - b.y;
    const double uu = ux * ux + uy * uy, vv = vx * vx + vy * vy, uv = ux * vx + uy * vy;
    const double x = uu * vv - uv * uv;
    const double size = uu * vv;
    if (!(x * x > 1e-20 * size * size)) {
        return false;
    }
    const double alpha = vv * (uu - uv) / (2.0 * x);
    const double beta = uu * (vv - uv) / (2.0 * x);
    *q = kmath_vect{b.x + alpha * ux + beta * vx, b.y + alpha * uy + beta * vy};
    return true;
}

// The best window of one candidate centre against the best so far.
struct Best {
    double rms = std::numeric_limits<double>::infinity();
    kmath_vect centre{0.0, 0.0};
    double radius = 0.0;
    std::vector<int32_t> ignored;
    std::vector<kmath_vect> kept;
    bool found = false;
};

// fixedRadius < 0: the free radius.
inline void scoreWindows(const std::vector<kmath_vect>& p, int32_t k, const kmath_vect& q, const kmath_vect& origin,
                         double fixedRadius, std::vector<Element>& sorted, Best& best, ScoredWindows* scored) {
    const auto n = static_cast<int32_t>(p.size());
    const int32_t m = n - k;
    sortFrom(q, p, sorted);
    Sums sums;
    sums.origin = origin;
    sums.radius = fixedRadius < 0.0 ? 0.0 : fixedRadius;
    std::vector<kmath_vect> ring(static_cast<size_t>(m));
    for (int32_t i = 0; i < m; ++i) {
        ring[i] = sorted[i].point;
        sums.add(sorted[i].point, 1.0);
    }
    for (int32_t w = 0; w <= k; ++w) {
        if (w > 0) {
            sums.add(sorted[w - 1].point, -1.0);
            sums.add(sorted[w + m - 1].point, 1.0);
            ring[(w - 1) % m] = sorted[w + m - 1].point;
        }
        kmath_vect centre;
        double radius = fixedRadius;
        const bool solved = fixedRadius < 0.0 ? freeCircle(sums, &centre, &radius) : fixedCircle(sums, radius, &centre);
        if (!solved) {
            continue;
        }
        const double rms = rmsOf(centre, radius, ring);
        if (scored != nullptr) {
            std::vector<int32_t> left;
            for (int32_t i = 0; i < w; ++i) {
                left.push_back(sorted[i].index);
            }
            for (int32_t i = w + m; i < n; ++i) {
                left.push_back(sorted[i].index);
            }
            const auto [at, fresh] = scored->emplace(left, rms);
            if (!fresh && rms < at->second) {
                at->second = rms;
            }
        }
        if (rms < best.rms) {
            best.rms = rms;
            best.centre = centre;
            best.radius = radius;
            best.found = true;
            best.kept = ring;
            best.ignored.clear();
            for (int32_t i = 0; i < w; ++i) {
                best.ignored.push_back(sorted[i].index);
            }
            for (int32_t i = w + m; i < n; ++i) {
                best.ignored.push_back(sorted[i].index);
            }
        }
    }
}

}  // namespace circle_search_reference

// The free-radius search leaving out k >= 1 points.
// scored (may be null) receives every window scored.
inline SearchOutcome referenceFreeRadiusSearch(const std::vector<kmath_vect>& p, int32_t k,
                                               ScoredWindows* scored = nullptr) {
    using namespace circle_search_reference;
    SearchOutcome out;
    const auto n = static_cast<int32_t>(p.size());
    if (n - 3 < k) {
        out.status = kmath_errTooFewPoints;
        return out;
    }
    Best best;
    std::vector<Element> sorted;
    for (int32_t a = 0; a <= n - 3; ++a) {
        for (int32_t b = a + 1; b <= n - 2; ++b) {
            for (int32_t c = b + 1; c <= n - 1; ++c) {
                kmath_vect q;
                if (tripleCentre(p[a], p[b], p[c], &q)) {
                    scoreWindows(p, k, q, p[0], -1.0, sorted, best, scored);
                }
            }
        }
    }
    if (!best.found) {
        out.status = kmath_errDegenerate;
        return out;
    }
    out.centre = best.centre;
    out.radius = best.radius;
    out.rms = best.rms;
    out.windowRms = best.rms;
    out.ignored = best.ignored;
    return out;
}

// The fixed-radius search leaving out k >= 0 points, then the exported
// centre refinement, kept when it lowers the RMS.
inline SearchOutcome referenceFixedRadiusSearch(const std::vector<kmath_vect>& p, double radius, int32_t k,
                                                ScoredWindows* scored = nullptr) {
    using namespace circle_search_reference;
    SearchOutcome out;
    const auto n = static_cast<int32_t>(p.size());
    if (n - 3 < k) {
        out.status = kmath_errTooFewPoints;
        return out;
    }
    Best best;
    std::vector<Element> sorted;
    bool searched = false;
    for (int32_t a = 0; a <= n - 3 && !searched; ++a) {
        for (int32_t b = a + 1; b <= n - 2 && !searched; ++b) {
            const kmath_vect n1{-(p[b].y - p[a].y), p[b].x - p[a].x};
            if (n1.x == 0.0 && n1.y == 0.0) {
                continue;
            }
            const kmath_vect m1{(p[a].x + p[b].x) / 2.0, (p[a].y + p[b].y) / 2.0};
            const double length = std::hypot(n1.x, n1.y);
            const kmath_vect u1{n1.x / length, n1.y / length};
            for (int32_t c = b + 1; c <= n - 1; ++c) {
                const kmath_vect d2{p[c].x - p[a].x, p[c].y - p[a].y};
                const kmath_vect n2{-d2.y, d2.x};
                const double u1d2 = u1.x * d2.x + u1.y * d2.y;
                if ((n2.x == 0.0 && n2.y == 0.0) || (n2.x == n1.x && n2.y == n1.y) ||
                    !(std::fabs(u1d2) > 1e-12 * std::hypot(d2.x, d2.y))) {
                    continue;
                }
                const kmath_vect m2{(p[a].x + p[c].x) / 2.0, (p[a].y + p[c].y) / 2.0};
                const double along = (m2.x - m1.x) * d2.x + (m2.y - m1.y) * d2.y;
                const double s = along / u1d2;
                scoreWindows(p, k, kmath_vect{m1.x + s * u1.x, m1.y + s * u1.y}, p[a], radius, sorted, best, scored);
            }
            searched = k == 0;
        }
    }
    if (!best.found) {
        out.status = kmath_errDegenerate;
        return out;
    }
    out.centre = best.centre;
    out.radius = best.radius;
    out.rms = best.rms;
    out.windowRms = best.rms;
    out.ignored = best.ignored;
    if (best.radius != 0.0) {
        kmath_vect refined;
        out.status = kmath_refineCircleFixedRadiusCenterPosition(best.kept.data(),
                                                                 static_cast<int32_t>(best.kept.size()),
                                                                 &best.centre, best.radius, &refined);
        if (out.status < 0) {
            return out;
        }
        const double refinedRms = rmsOf(refined, best.radius, best.kept);
        if (refinedRms < out.rms) {
            out.rms = refinedRms;
            out.centre = refined;
        }
    }
    return out;
}

}  // namespace korfit_test
