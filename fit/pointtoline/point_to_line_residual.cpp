// RMS of the point-to-line fit over its correspondences: each point mapped
// by the transform, its signed distance from its line by the runtime.
#include "pointtoline/point_to_line_residual.h"

#include <cmath>

#include "common/cleanup_scope.h"
#include "common/weighted_square_sum.h"

namespace korfit::pointtoline {
namespace {

// T(point), formed as the runtime's mapping forms it (the transform's
// matrix and translation are read directly).
kmath_vect mapped(const kmath_xformLinear& t, const kmath_vect& p) {
    const kmath_matrix& m = t.matrix;
    return kmath_vect{m.m00 * p.x + m.m01 * p.y + t.translation.x, m.m10 * p.x + m.m11 * p.y + t.translation.y};
}

// The size of the terms the signed distance of the mapped point q from the
// line is computed from (the mapping's, q's and the distance's own), which
// bounds |d| and its rounding.
double distanceMagnitude(const kmath_xformLinear& t, const kmath_vect& p, const kmath_vect& q,
                         const kmath_shapeFLine& line) {
    return mappingMagnitude(t, p) + std::fabs(q.x) + std::fabs(q.y) + std::fabs(line.distance);
}

}  // namespace

kStatus pointToLineRms(const kmath_vect* points, const kmath_shapeFLine* lines, int32_t count,
                       const kmath_xformLinear* transform, double* rms) {
    // A negative count is as empty as 0 (the square root of 0 / count would
    // be taken otherwise).
    if (count <= 0) {
        return kmath_errUnderdetermined;
    }
    double sum = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const kmath_vect q = mapped(*transform, points[i]);
        double d = 0.0;
        KORFIT_CHECK(kmath_shapeFLine_distanceFrom(&lines[i], &q, &d));
        sum += d * d;
    }
    *rms = std::sqrt(sum / static_cast<double>(count));
    return 0;
}

kStatus pointToLineRmsWeighted(const kmath_vect* points, const kmath_shapeFLine* lines, const ScaledWeights& weights,
                               int32_t count, const kmath_xformLinear* transform, double condition, double* rms) {
    if (count <= 0) {
        return kmath_errUnderdetermined;
    }
    WeightedSquareSum sum(condition);
    for (int32_t i = 0; i < count; ++i) {
        const kmath_vect q = mapped(*transform, points[i]);
        double d = 0.0;
        KORFIT_CHECK(kmath_shapeFLine_distanceFrom(&lines[i], &q, &d));
        sum.add(weights[i], d * d, distanceMagnitude(*transform, points[i], q, lines[i]));
    }
    if (!(sum.total() > 0.0)) {
        return kmath_errUnderdetermined;
    }
    *rms = sum.rms();
    return 0;
}

}  // namespace korfit::pointtoline
