#include "circle/circle_moments.h"

#include <cmath>

#include "common/finite_result.h"
#include "korfit/status.h"

namespace korfit::circle {

namespace {

// Relative size below which det M counts as 0, against the squared scatter
// of the points about their centroid.
constexpr double kRelativeDeterminantTolerance = 1e-12;

}  // namespace

bool circleMomentMatrixIsSingular(double det, double sxx, double syy, double sx, double sy, double s) {
    // The scatter about the centroid: the same for every origin.
    const double scatter = sxx + syy - (sx * sx + sy * sy) / s;
    const double tolerance = scatter * scatter * kRelativeDeterminantTolerance;
    return kmath_double_epsilonEqual(det, 0.0, tolerance) != 0;
}

kStatus kmath_circleMoments_init(kmath_circleMoments* moments) {
    *moments = kmath_circleMoments{};
    return kmath_vect_init(&moments->origin, 0.0, 0.0);
}

kStatus kmath_circleMoments_solve(const kmath_circleMoments* moments, kmath_circle* circle) {
    const kmath_circleMoments& m = *moments;
    const double s = m.weightSum;
    if (s == 0.0 || std::isnan(s)) {
        return kmath_errDegenerate;
    }
    const double sx = m.sumX;
    const double sy = m.sumY;
    const double sxx = m.sumXX;
    const double syy = m.sumYY;
    const double sxy = m.sumXY;
    const double szz = sxx + syy;  // sum w*z

    // Cofactors of the symmetric M = ((Sxx, Sxy, Sx), (Sxy, Syy, Sy), (Sx, Sy, S)).
    const double c00 = syy * s - sy * sy;
    const double c01 = sx * sy - sxy * s;
    const double c02 = sxy * sy - syy * sx;
    const double c11 = sxx * s - sx * sx;
    const double c12 = sxy * sx - sxx * sy;
    const double c22 = sxx * syy - sxy * sxy;
    const double det = sxx * c00 + sxy * c01 + sx * c02;

    if (circleMomentMatrixIsSingular(det, sxx, syy, sx, sy, s)) {
        return kmath_errDegenerate;
    }

    // M * (D, E, F) = -(Szx, Szy, Szz) by Cramer's rule (M symmetric, so its
    // adjugate is the cofactor matrix).
    const double bx = -m.sumZX;
    const double by = -m.sumZY;
    const double bz = -szz;
    const double d = (c00 * bx + c01 * by + c02 * bz) / det;
    const double e = (c01 * bx + c11 * by + c12 * bz) / det;
    const double f = (c02 * bx + c12 * by + c22 * bz) / det;

    const double cx = m.origin.x - d / 2.0;
    const double cy = m.origin.y - e / 2.0;
    const double radius = std::sqrt(std::fabs(d * d / 4.0 + e * e / 4.0 - f));
    if (!allFinite(cx, cy, radius)) {
        return kmath_errDegenerate;
    }
    circle->center = kmath_vect{cx, cy};
    circle->radius = radius;
    return 0;
}

void kmath_circleMoments_addAll(kmath_circleMoments* moments, const kmath_vect* points, int32_t count) {
    kmath_circleMoments even;
    even.origin = moments->origin;
    kmath_circleMoments odd = even;
    int32_t i = 0;
    for (; i + 1 < count; i += 2) {
        kmath_circleMoments_add(&even, points[i]);
        kmath_circleMoments_add(&odd, points[i + 1]);
    }
    if (i < count) {
        kmath_circleMoments_add(&even, points[i]);
    }
    moments->weightSum += even.weightSum + odd.weightSum;
    moments->sumX += even.sumX + odd.sumX;
    moments->sumY += even.sumY + odd.sumY;
    moments->sumXX += even.sumXX + odd.sumXX;
    moments->sumYY += even.sumYY + odd.sumYY;
    moments->sumXY += even.sumXY + odd.sumXY;
    moments->sumZX += even.sumZX + odd.sumZX;
    moments->sumZY += even.sumZY + odd.sumZY;
}

kmath_circleMoments circleMomentsOf(const kmath_vect* points, int32_t count) {
    kmath_circleMoments moments;
    if (count > 0) {
        moments.origin = points[0];
    }
    kmath_circleMoments_addAll(&moments, points, count);
    return moments;
}

}  // namespace korfit::circle
