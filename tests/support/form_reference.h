// Helpers for the form tests: calls of the roundness and straightness
// entries on std::vector data, profiles built with known references, and
// independent brute-force references over all pairs, triples and quadruples
// of points (in long double, about the first point), small inputs only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "korform/korform.h"

namespace korform_test {

// The fit wrappers set up default parameters, construct the caller's result record and return the
// library's status, and the record then goes with the same points to the matching verified
// overload. Placement and lobedProfile make the input: a seeded profile, and moved, turned or
// scaled copies of it. The brute-force functions check the fits from outside: RefPoints shifts the
// points to the first one, candidate centres or directions come from pairs, triples or quadruples,
// and the best candidate is kept. Circle centres are shifted back to the caller's coordinates
// before they are returned. Nothing here destructs a result record, so that stays with the caller.
inline kStatus roundness(const std::vector<kmath_vect>& points, int32_t reference, kform_roundnessResult* result) {
    kform_roundnessParams params;
    kform_roundnessParams_init(&params);
    params.reference = reference;
    // EXPECT and not ASSERT, because ASSERT needs a void function. A failed construct is therefore
    // recorded and the fit still runs.
    EXPECT_EQ(kform_roundnessResult_construct(result), 0);
    return kform_roundnessFit(points.data(), static_cast<int32_t>(points.size()), &params, result);
}

inline kStatus straightness(const std::vector<kmath_vect>& points, int32_t reference,
                            kform_straightnessResult* result) {
    kform_straightnessParams params;
    kform_straightnessParams_init(&params);
    // Set after the init call, which fills in the defaults and would otherwise overwrite the
    // choice.
    params.reference = reference;
    EXPECT_EQ(kform_straightnessResult_construct(result), 0);
    return kform_straightnessFit(points.data(), static_cast<int32_t>(points.size()), &params, result);
}

inline bool verified(const std::vector<kmath_vect>& points, const kform_roundnessResult& result) {
    // Starts at -1, so a call that fails without writing the answer reads as not verified.
    int32_t holds = -1;
    EXPECT_EQ(kform_roundnessVerify(points.data(), static_cast<int32_t>(points.size()), &result, &holds), 0);
    return holds == 1;
}

inline bool verified(const std::vector<kmath_vect>& points, const kform_straightnessResult& result) {
    int32_t holds = -1;
    EXPECT_EQ(kform_straightnessVerify(points.data(), static_cast<int32_t>(points.size()), &result, &holds), 0);
    return holds == 1;
}

// A similarity applied to points: p -> scale * R(angle) p + offset.
struct Placement {
    double scale = 1.0;
    double angle = 0.0;
    kmath_vect offset{0.0, 0.0};

    // Turns first, then scales, then shifts, so the offset is not scaled. With scale 2, angle pi/2
    // and offset (1, 0), the point (1, 0) goes to (0, 1), then (0, 2), then (1, 2), up to
    // rounding.
    kmath_vect apply(const kmath_vect& p) const {
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        return kmath_vect{scale * (c * p.x - s * p.y) + offset.x, scale * (s * p.x + c * p.y) + offset.y};
    }
    std::vector<kmath_vect> apply(const std::vector<kmath_vect>& points) const {
        std::vector<kmath_vect> out;
        out.reserve(points.size());
        for (const kmath_vect& p : points) {
            out.push_back(apply(p));
        }
        return out;
    }
};

// A roundness profile about the origin: n points at angles 2 pi k / n plus a
// small jitter, radius + deviation, the deviation a few random lobes of
// total amplitude `form` plus noise of `noise`.
inline std::vector<kmath_vect> lobedProfile(int n, double radius, double form, double noise, uint32_t seed,
                                            double arc = 2.0 * std::numbers::pi) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    double amplitude[5];
    double phase[5];
    for (int k = 0; k < 5; ++k) {
        // unit gives -1 to 1, so each amplitude lies between 0 and a quarter of form. The lobes
        // have 2 to 6 waves per turn; one wave per turn is left out because it would act mostly as
        // a shift of the centre.
        amplitude[k] = form * 0.25 * (1.0 + unit(random)) / 2.0;
        phase[k] = std::numbers::pi * unit(random);
    }
    std::vector<kmath_vect> points;
    for (int i = 0; i < n; ++i) {
        const double full = arc >= 2.0 * std::numbers::pi - 1e-12;
        // A full turn divides by n, so the last point does not land on the first. A partial arc
        // divides by n - 1 to reach both ends, and so needs at least two points.
        const double step = full ? arc / n : arc / (n - 1);
        // The jitter is at most 0.3 of a step, so neighbours stay at least 0.4 of a step apart and
        // the angles keep their order. It is drawn only for a full turn, so the same seed gives
        // different noise on a partial arc.
        const double theta = step * (i + (full ? 0.3 * unit(random) : 0.0));
        double r = radius + noise * unit(random);
        for (int k = 0; k < 5; ++k) {
            r += amplitude[k] * std::cos((k + 2) * theta + phase[k]);
        }
        points.push_back({r * std::cos(theta), r * std::sin(theta)});
    }
    return points;
}

// ---- brute-force references (long double, about the first point) ----------

struct RefCircle {
    long double x = 0.0L;
    long double y = 0.0L;
    long double inner = 0.0L;
    long double outer = 0.0L;
    bool found = false;
};

// Coordinates relative to the first point, which keeps squares and differences small when the data
// lies far from the origin. Needs at least one point; ox and oy must be added back to any centre
// found.
struct RefPoints {
    std::vector<long double> x, y;
    long double ox = 0.0L, oy = 0.0L;
    explicit RefPoints(const std::vector<kmath_vect>& points) {
        ox = points[0].x;
        oy = points[0].y;
        for (const kmath_vect& p : points) {
            x.push_back(static_cast<long double>(p.x) - ox);
            y.push_back(static_cast<long double>(p.y) - oy);
        }
    }
    size_t size() const { return x.size(); }
    long double dist(size_t i, long double cx, long double cy) const {
        return std::sqrt((x[i] - cx) * (x[i] - cx) + (y[i] - cy) * (y[i] - cy));
    }
};

// Solves for the point equally far from a, b and c by Cramer's rule, relative to a. For (0, 0),
// (2, 0), (0, 2): det = 8, uu = vv = 4, and the centre is (1, 1). Only an exactly zero det is
// refused, leaving the outputs unwritten; nearly collinear triples give a very distant centre.
inline bool refCircumcentre(const RefPoints& p, size_t a, size_t b, size_t c, long double* cx, long double* cy) {
    const long double ux = p.x[b] - p.x[a], uy = p.y[b] - p.y[a];
    const long double vx = p.x[c] - p.x[a], vy = p.y[c] - p.y[a];
    const long double det = 2.0L * (ux * vy - uy * vx);
    if (det == 0.0L) {
        return false;
    }
    const long double uu = ux * ux + uy * uy, vv = vx * vx + vy * vy;
    *cx = p.x[a] + (vy * uu - uy * vv) / det;
    *cy = p.y[a] + (ux * vv - vx * uu) / det;
    return true;
}

// The smallest circle through 2 (diameter) or 3 points holding every point.
inline RefCircle bruteForceCircumscribed(const std::vector<kmath_vect>& points, long double slack) {
    const RefPoints p(points);
    const size_t n = p.size();
    RefCircle best;
    best.outer = std::numeric_limits<long double>::infinity();
    const auto consider = [&](long double cx, long double cy, long double r) {
        // The cheap radius test comes before the scan over all points. Of equal circles the first
        // stays.
        if (r >= best.outer) {
            return;
        }
        for (size_t i = 0; i < n; ++i) {
            // slack is an absolute distance; it keeps rounding from rejecting a circle for the
            // very points that define it.
            if (p.dist(i, cx, cy) > r + slack) {
                return;
            }
        }
        best = RefCircle{cx, cy, 0.0L, r, true};
    };
    for (size_t a = 0; a < n; ++a) {
        for (size_t b = a + 1; b < n; ++b) {
            const long double cx = 0.5L * (p.x[a] + p.x[b]), cy = 0.5L * (p.y[a] + p.y[b]);
            consider(cx, cy, p.dist(a, cx, cy));
            for (size_t c = b + 1; c < n; ++c) {
                long double x, y;
                if (refCircumcentre(p, a, b, c, &x, &y)) {
                    consider(x, y, p.dist(a, x, y));
                }
            }
        }
    }
    best.x += p.ox;
    best.y += p.oy;
    return best;
}

// The largest empty circle through 3 points whose centre lies in their
// triangle (a local maximum of the nearest-point distance).
inline RefCircle bruteForceInscribed(const std::vector<kmath_vect>& points, long double slack) {
    const RefPoints p(points);
    const size_t n = p.size();
    RefCircle best;
    // Below any radius, so the first valid circle wins; it stays -1 with found false when there is
    // none.
    best.inner = -1.0L;
    for (size_t a = 0; a < n; ++a) {
        for (size_t b = a + 1; b < n; ++b) {
            for (size_t c = b + 1; c < n; ++c) {
                long double x, y;
                if (!refCircumcentre(p, a, b, c, &x, &y)) {
                    continue;
                }
                const long double r = p.dist(a, x, y);
                if (r <= best.inner) {
                    continue;
                }
                // The centre inside the triangle abc (closed).
                const auto side = [&](size_t i, size_t j) {
                    return (p.x[j] - p.x[i]) * (y - p.y[i]) - (p.y[j] - p.y[i]) * (x - p.x[i]);
                };
                const long double s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
                const long double e = slack * r;
                // The centre is inside when all three cross products share a sign; both signs are
                // accepted because the triple may run either way round. The tolerance grows with r
                // because these products are areas, not distances.
                if (!((s1 >= -e && s2 >= -e && s3 >= -e) || (s1 <= e && s2 <= e && s3 <= e))) {
                    continue;
                }
                bool empty = true;
                for (size_t i = 0; i < n && empty; ++i) {
                    empty = p.dist(i, x, y) >= r - slack;
                }
                if (empty) {
                    best = RefCircle{x, y, r, 0.0L, true};
                }
            }
        }
    }
    best.x += p.ox;
    best.y += p.oy;
    return best;
}

// The narrowest zone over every centre equidistant from two pairs of points
// (all quadruples, all three pairings) and every circumcentre of a triple.
inline RefCircle bruteForceMinimumZone(const std::vector<kmath_vect>& points) {
    const RefPoints p(points);
    const size_t n = p.size();
    RefCircle best;
    long double bestWidth = std::numeric_limits<long double>::infinity();
    const auto consider = [&](long double cx, long double cy) {
        long double lo = std::numeric_limits<long double>::infinity(), hi = 0.0L;
        for (size_t i = 0; i < n; ++i) {
            const long double d = p.dist(i, cx, cy);
            lo = std::min(lo, d);
            hi = std::max(hi, d);
            // The width can only grow as points are added, so a candidate that already matches the
            // best is dropped.
            if (hi - lo >= bestWidth) {
                return;
            }
        }
        bestWidth = hi - lo;
        best = RefCircle{cx, cy, lo, hi, true};
    };
    // Equidistant from a, b and from c, d: 2 (b - a).x = |b|^2 - |a|^2, same for c, d.
    const auto crossing = [&](size_t a, size_t b, size_t c, size_t d) {
        const long double ux = p.x[b] - p.x[a], uy = p.y[b] - p.y[a];
        const long double vx = p.x[d] - p.x[c], vy = p.y[d] - p.y[c];
        const long double e = 0.5L * (p.x[b] * p.x[b] + p.y[b] * p.y[b] - p.x[a] * p.x[a] - p.y[a] * p.y[a]);
        const long double f = 0.5L * (p.x[d] * p.x[d] + p.y[d] * p.y[d] - p.x[c] * p.x[c] - p.y[c] * p.y[c]);
        const long double det = ux * vy - uy * vx;
        if (det != 0.0L) {
            consider((e * vy - f * uy) / det, (ux * f - vx * e) / det);
        }
    };
    for (size_t a = 0; a < n; ++a) {
        for (size_t b = a + 1; b < n; ++b) {
            for (size_t c = b + 1; c < n; ++c) {
                long double x, y;
                if (refCircumcentre(p, a, b, c, &x, &y)) {
                    consider(x, y);
                }
                for (size_t d = c + 1; d < n; ++d) {
                    // Which two points share a circle is unknown, so all three ways to split four
                    // points into pairs are tried.
                    crossing(a, b, c, d);
                    crossing(a, c, b, d);
                    crossing(a, d, b, c);
                }
            }
        }
    }
    best.x += p.ox;
    best.y += p.oy;
    return best;
}

// The narrowest band over every direction of a pair of points.
inline long double bruteForceStraightness(const std::vector<kmath_vect>& points) {
    const RefPoints p(points);
    const size_t n = p.size();
    long double best = std::numeric_limits<long double>::infinity();
    for (size_t a = 0; a < n; ++a) {
        for (size_t b = a + 1; b < n; ++b) {
            const long double dx = p.x[b] - p.x[a], dy = p.y[b] - p.y[a];
            const long double length = std::sqrt(dx * dx + dy * dy);
            if (length == 0.0L) {
                continue;
            }
            long double lo = std::numeric_limits<long double>::infinity(), hi = -lo;
            for (size_t i = 0; i < n; ++i) {
                // Signed distance from the line through a and b; the sign is needed because points
                // may lie on both sides.
                const long double e = (dx * (p.y[i] - p.y[a]) - dy * (p.x[i] - p.x[a])) / length;
                lo = std::min(lo, e);
                hi = std::max(hi, e);
            }
            best = std::min(best, hi - lo);
        }
    }
    return best;
}

}  // namespace korform_test
