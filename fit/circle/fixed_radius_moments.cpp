/*
 * Turns running sums over a window of points into a circle centre by a closed-form 3x3 solve,
 * after the caller has initialised the record, stored origin and radius, and only then added
 * points, since each addition uses both.
 */
#include "circle/fixed_radius_moments.h"

#include "common/finite_result.h"
#include "korfit/status.h"

namespace korfit::circle {

kStatus kmath_circleFixedRadiusMoments_init(kmath_circleFixedRadiusMoments* moments) {
    *moments = kmath_circleFixedRadiusMoments{};
    return kmath_vect_init(&moments->origin, 0.0, 0.0);
}

kStatus kmath_circleFixedRadiusMoments_solve(const kmath_circleFixedRadiusMoments* moments, kmath_circle* circle) {
    const kmath_circleFixedRadiusMoments& m = *moments;
    const double n = m.count;
    const double sx = m.sumX;
    const double sy = m.sumY;
    const double sxx = m.sumXX;
    const double syy = m.sumYY;
    const double sxy = m.sumXY;
    const double scx = m.sumCX;
    const double scy = m.sumCY;
    // Follows from summing c over the points, so no separate sum is kept. Offsets (0, 0), (2, 0),
    // (0, 2) with R = 2 give 3 * 4 - 4 - 4 = 4.
    const double sc = n * m.radius * m.radius - sxx - syy;  // sum c

    // d = -4 det M, M = ((Sxx, Sxy, Sx), (Sxy, Syy, Sy), (Sx, Sy, n)).
    const double d = 4.0 * (sx * sx * syy - 2.0 * sx * sy * sxy - n * sxx * syy + n * sxy * sxy + sy * sy * sxx);
    // The shared test expects det M itself, so the factor -4 is undone first; those three offsets
    // give d = -64, det M = 16 and centre origin + (1, 1).
    if (circleMomentMatrixIsSingular(-d / 4.0, sxx, syy, sx, sy, n)) {
        return kmath_errDegenerate;
    }
    const double cx = m.origin.x + (-2.0 * (sx * syy - sxy * sy) * sc - 2.0 * (sy * sy - syy * n) * scx -
                                    2.0 * (sxy * n - sy * sx) * scy) / d;
    const double cy = m.origin.y + (2.0 * (sxy * sx - sy * sxx) * sc - 2.0 * (sxy * n - sy * sx) * scx -
                                    2.0 * (sx * sx - sxx * n) * scy) / d;
    if (!allFinite(cx, cy)) {
        return kmath_errDegenerate;
    }
    circle->center = kmath_vect{cx, cy};
    circle->radius = m.radius;
    return 0;
}

}  // namespace korfit::circle
