// Running moments of a point set and the least-squares line they define.
//
// The sums are taken about `origin`, a point of the set (the first one), not
// about (0, 0): centred scatter formed from raw sums cancels catastrophically
// when the points lie far from the origin, whereas sums about a nearby point
// keep the full precision of the points' spread. Lines are converted back to
// the caller's coordinates when they are built.
#pragma once

#include <cstdint>

#include "korrt/shapes.h"

namespace korfit::line {

struct kmath_lineMoments {
    int32_t count = 0;
    double sumX = 0.0;   // sum of dx
    double sumY = 0.0;   // sum of dy
    double sumX2 = 0.0;  // sum of dx*dx
    double sumY2 = 0.0;  // sum of dy*dy
    double sumXY = 0.0;  // sum of dx*dy
    kmath_vect origin{0.0, 0.0};  // (dx, dy) = point - origin
};

inline kmath_lineMoments lineMomentsAbout(kmath_vect origin) {
    kmath_lineMoments moments;
    moments.origin = origin;
    return moments;
}

inline void lineMomentsAdd(kmath_lineMoments& m, const kmath_vect& p) {
    const double dx = p.x - m.origin.x;
    const double dy = p.y - m.origin.y;
    m.count += 1;
    m.sumX += dx;
    m.sumY += dy;
    m.sumX2 += dx * dx;
    m.sumY2 += dy * dy;
    m.sumXY += dx * dy;
}

inline void lineMomentsRemove(kmath_lineMoments& m, const kmath_vect& p) {
    const double dx = p.x - m.origin.x;
    const double dy = p.y - m.origin.y;
    m.count -= 1;
    m.sumX -= dx;
    m.sumY -= dy;
    m.sumX2 -= dx * dx;
    m.sumY2 -= dy * dy;
    m.sumXY -= dx * dy;
}

// Moments of `count` points about the first of them (about (0, 0) when the
// set is empty).
kmath_lineMoments lineMomentsOf(const kmath_vect* points, int32_t count);

// The same moments, accumulated in four interleaved partial sums (point i
// goes to sum i mod 4) that are added up in a fixed order at the end. One
// running sum per moment makes the pass wait on one addition per point;
// four independent ones let it run at the machine's throughput. The result
// differs from lineMomentsOf's in the last bits only, and is the same on
// every call. For the fit of all points; the searches compare candidates
// built from incrementally updated lineMomentsOf sums and keep those.
kmath_lineMoments lineMomentsInterleaved(const kmath_vect* points, int32_t count);

// The total-least-squares line of the set, in the caller's coordinates, with
// distance >= 0. kmath_errDegenerate for fewer than 2 points or an isotropic
// scatter; otherwise the status of the line construction.
kStatus kmath_lineFromMoments(const kmath_lineMoments* moments, kmath_shapeFLine* line);

// kmath_lineFromMoments with 1 / count (the same division) formed by the
// caller: a fit that forms it before summing the moments lets the division
// run during the pass instead of after it.
kStatus lineFromMomentsAndReciprocal(const kmath_lineMoments* moments, double reciprocal, kmath_shapeFLine* line);

// Sum of squared residuals of the set against `line` (caller's coordinates),
// from the moments alone. May come out slightly negative through rounding.
// Returns the status of the direction getters; `sum` is not written on failure.
kStatus kmath_lineResidualSum(const kmath_lineMoments* moments, const kmath_shapeFLine* line, double* sum);

// The line's signed distance measured from `origin` instead of from (0, 0):
// residuals of points p are s*(p.x - origin.x) - c*(p.y - origin.y) + localDistance.
inline double localDistance(const kmath_vect& origin, double c, double s, double distance) {
    return distance - (c * origin.y - s * origin.x);
}

}  // namespace korfit::line
