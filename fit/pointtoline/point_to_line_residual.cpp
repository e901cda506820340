// RMS of the point-to-line fit over its correspondences, through the
// runtime's transform and line operations.
#include "pointtoline/point_to_line_residual.h"

#include <cmath>

#include "common/cleanup_scope.h"
#include "common/weighted_square_sum.h"

namespace korfit::pointtoline {
namespace {

// The signed distance of T(point) from the line, and the size of the terms
// it is computed from (the mapping's, the mapped point's and the distance's
// own, which bounds |d| and its rounding).
kStatus mappedDistance(const kmath_vect& point, const kmath_shapeFLine& line, const kmath_xformLinear* transform,
                       double* distance, double* magnitude) {
    kmath_vect mapped;
    KORFIT_CHECK(kmath_xformLinear_mapPoint(transform, &point, &mapped));
    KORFIT_CHECK(kmath_shapeFLine_distanceFrom(&line, &mapped, distance));
    *magnitude = mappingMagnitude(*transform, point) + std::fabs(mapped.x) + std::fabs(mapped.y) +
                 std::fabs(line.distance);
    return 0;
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
        double d = 0.0;
        double magnitude = 0.0;
        KORFIT_CHECK(mappedDistance(points[i], lines[i], transform, &d, &magnitude));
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
        double d = 0.0;
        double magnitude = 0.0;
        KORFIT_CHECK(mappedDistance(points[i], lines[i], transform, &d, &magnitude));
        sum.add(weights[i], d * d, magnitude);
    }
    if (!(sum.total() > 0.0)) {
        return kmath_errUnderdetermined;
    }
    *rms = sum.rms();
    return 0;
}

}  // namespace korfit::pointtoline
