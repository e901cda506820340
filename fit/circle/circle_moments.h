// Circle moment sums and their closed-form algebraic least-squares circle
// (minimise sum w*(x^2 + y^2 + D*x + E*y + F)^2), shared by every circle path.
//
// The sums are taken about `origin`, a point of the set or a candidate
// centre near it, never about (0, 0): a small circle far from the origin
// would otherwise lose its digits to cancellation. Adding and removing a
// point are constant-time updates, so windows can slide over sorted points.
#pragma once

#include <cstdint>

#include "korrt/geometry.h"

namespace korfit::circle {

// A circle as the paths write it: centre x, centre y, radius.
struct kmath_circle {
    kmath_vect center{0.0, 0.0};
    double radius = 0.0;
};

struct kmath_circleMoments {
    kmath_vect origin{0.0, 0.0};  // (dx, dy) = point - origin
    double weightSum = 0.0;       // sum w
    double sumX = 0.0;            // sum w*dx
    double sumY = 0.0;            // sum w*dy
    double sumXX = 0.0;           // sum w*dx^2
    double sumYY = 0.0;           // sum w*dy^2
    double sumXY = 0.0;           // sum w*dx*dy
    double sumZX = 0.0;           // sum w*z*dx, z = dx^2 + dy^2
    double sumZY = 0.0;           // sum w*z*dy
};

// Origin (0, 0) through the runtime (its status is returned), all sums 0.
// Callers store their origin right after.
kStatus kmath_circleMoments_init(kmath_circleMoments* moments);

inline kStatus kmath_circleMoments_addWeighted(kmath_circleMoments* m, const kmath_vect& p, double w) {
    const double dx = p.x - m->origin.x;
    const double dy = p.y - m->origin.y;
    const double xx = dx * dx;
    const double yy = dy * dy;
    const double z = xx + yy;
    m->weightSum += w;
    m->sumX += w * dx;
    m->sumY += w * dy;
    m->sumXX += w * xx;
    m->sumYY += w * yy;
    m->sumXY += w * dx * dy;
    m->sumZX += w * z * dx;
    m->sumZY += w * z * dy;
    return 0;
}

inline kStatus kmath_circleMoments_add(kmath_circleMoments* m, const kmath_vect& p) {
    const double dx = p.x - m->origin.x;
    const double dy = p.y - m->origin.y;
    const double xx = dx * dx;
    const double yy = dy * dy;
    const double z = xx + yy;
    m->weightSum += 1.0;
    m->sumX += dx;
    m->sumY += dy;
    m->sumXX += xx;
    m->sumYY += yy;
    m->sumXY += dx * dy;
    m->sumZX += z * dx;
    m->sumZY += z * dy;
    return 0;
}

inline kStatus kmath_circleMoments_remove(kmath_circleMoments* m, const kmath_vect& p) {
    const double dx = p.x - m->origin.x;
    const double dy = p.y - m->origin.y;
    const double xx = dx * dx;
    const double yy = dy * dy;
    const double z = xx + yy;
    m->weightSum -= 1.0;
    m->sumX -= dx;
    m->sumY -= dy;
    m->sumXX -= xx;
    m->sumYY -= yy;
    m->sumXY -= dx * dy;
    m->sumZX -= z * dx;
    m->sumZY -= z * dy;
    return 0;
}

// The singularity test of the moment matrix M = ((Sxx, Sxy, Sx), (Sxy, Syy,
// Sy), (Sx, Sy, S)) with determinant det: true when
//     |det M| <= 1e-12 * (Sxx + Syy - (Sx^2 + Sy^2) / S)^2,
// the squared scatter about the points' centroid, so that the test, like
// det M, does not depend on the origin of the sums. Shared by every solve of
// such sums (the free- and the fixed-radius windows).
bool circleMomentMatrixIsSingular(double det, double sxx, double syy, double sx, double sy, double s);

// The least-squares circle of the sums, in the caller's coordinates.
//
// kmath_errDegenerate when the weight sum is 0 or NaN; when the system is
// singular relative to the points' scatter about their own centroid:
//     |det M| <= 1e-12 * (Sxx + Syy - (Sx^2 + Sy^2) / S)^2,
// a test that, like det M itself, does not depend on where `origin` lies
// (collinear or coincident points); and when the centre or the radius is not
// finite. The radius is sqrt(|D^2/4 + E^2/4 - F|), so rounding that makes the
// radicand slightly negative gives a small radius rather than NaN. `circle`
// is written only on success.
kStatus kmath_circleMoments_solve(const kmath_circleMoments* moments, kmath_circle* circle);

// Adds `count` points with weight 1: the sums of kmath_circleMoments_add
// point by point, but in two interleaved partial sums (even and odd
// positions) combined at the end, so that consecutive additions do not wait
// on each other. Differs from the point-by-point sums only by rounding.
void kmath_circleMoments_addAll(kmath_circleMoments* moments, const kmath_vect* points, int32_t count);

// The sums of all points about the first one (about (0, 0) for no points),
// each with weight 1.
kmath_circleMoments circleMomentsOf(const kmath_vect* points, int32_t count);

}  // namespace korfit::circle
