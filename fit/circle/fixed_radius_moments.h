// Moment sums of the fixed-radius window fit: the least-squares fit of
// c_i = R^2 - dx_i^2 - dy_i^2 by A*dx_i + B*dy_i + s, whose centre
// origin - (A/2, B/2) is the algebraic (Kasa) centre of the points; the
// circle it reports always has the radius R.
//
// Adding and removing a point are constant-time updates, so the window can
// slide over sorted points. The sums are taken about `origin`, a point of
// the set, so that a short arc's sums keep the digits of its spread.
#pragma once

#include <cstdint>

#include "circle/circle_moments.h"

namespace korfit::circle {

struct kmath_circleFixedRadiusMoments {
    int32_t count = 0;
    double sumX = 0.0;   // sum dx
    double sumY = 0.0;   // sum dy
    double sumXX = 0.0;  // sum dx^2
    double sumYY = 0.0;  // sum dy^2
    double sumXY = 0.0;  // sum dx*dy
    double sumCX = 0.0;  // sum c*dx, c = R^2 - dx^2 - dy^2
    double sumCY = 0.0;  // sum c*dy
    kmath_vect origin{0.0, 0.0};  // (dx, dy) = point - origin
    double radius = 0.0;          // R
};

// Origin (0, 0) through the runtime (its status is returned), radius 0,
// count and sums 0. Callers then store their origin and R.
kStatus kmath_circleFixedRadiusMoments_init(kmath_circleFixedRadiusMoments* moments);

inline kStatus kmath_circleFixedRadiusMoments_add(kmath_circleFixedRadiusMoments* m, const kmath_vect& p) {
    const double dx = p.x - m->origin.x;
    const double dy = p.y - m->origin.y;
    const double c = m->radius * m->radius - dx * dx - dy * dy;
    m->count += 1;
    m->sumX += dx;
    m->sumY += dy;
    m->sumXX += dx * dx;
    m->sumYY += dy * dy;
    m->sumXY += dx * dy;
    m->sumCX += c * dx;
    m->sumCY += c * dy;
    return 0;
}

inline kStatus kmath_circleFixedRadiusMoments_remove(kmath_circleFixedRadiusMoments* m, const kmath_vect& p) {
    const double dx = p.x - m->origin.x;
    const double dy = p.y - m->origin.y;
    const double c = m->radius * m->radius - dx * dx - dy * dy;
    m->count -= 1;
    m->sumX -= dx;
    m->sumY -= dy;
    m->sumXX -= dx * dx;
    m->sumYY -= dy * dy;
    m->sumXY -= dx * dy;
    m->sumCX -= c * dx;
    m->sumCY -= c * dy;
    return 0;
}

// The window circle: the Kasa centre of the summed points with radius R.
// kmath_errDegenerate (circle untouched) when the system is singular by the
// circle moment solve's test, relative to the points' scatter about their
// centroid (collinear or coincident points, fewer than three distinct), or
// when the centre is not finite; the search then skips the window.
kStatus kmath_circleFixedRadiusMoments_solve(const kmath_circleFixedRadiusMoments* moments, kmath_circle* circle);

}  // namespace korfit::circle
