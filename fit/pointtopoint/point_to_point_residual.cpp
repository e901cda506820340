// RMS residual of the point-to-point fit, through the runtime's transform
// and vector operations.
#include "pointtopoint/point_to_point_residual.h"

#include <cmath>

#include "common/cleanup_scope.h"
#include "common/weighted_square_sum.h"
#include "korrt/geometry.h"

namespace korfit::pointtopoint {
namespace {

// |to - T(from)|^2 of one pair.
kStatus squaredResidual(const kmath_vect& to, const kmath_vect& from, const kmath_xformLinear* transform,
                        double* squared) {
    kmath_vect mapped;
    KORFIT_CHECK(kmath_xformLinear_mapPoint(transform, &from, &mapped));
    kmath_vect d;
    KORFIT_CHECK(kmath_vect_initSubtract(&d, &to, &mapped));
    *squared = d.x * d.x + d.y * d.y;
    return 0;
}

// The size of the terms the residual of a pair is computed from.
double residualMagnitude(const kmath_vect& to, const kmath_vect& from, const kmath_xformLinear& transform) {
    return std::fabs(to.x) + std::fabs(to.y) + mappingMagnitude(transform, from);
}

}  // namespace

kStatus kmath_pointToPointRms(const kmath_vect* toPoints, const kmath_vect* fromPoints, int32_t count,
                              const kmath_xformLinear* transform, double* rms) {
    if (count == 0) {
        return kmath_errUnderdetermined;
    }
    double sum = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        double squared = 0.0;
        KORFIT_CHECK(squaredResidual(toPoints[i], fromPoints[i], transform, &squared));
        sum += squared;
    }
    *rms = std::sqrt(sum / static_cast<double>(count));
    return 0;
}

kStatus kmath_pointToPointRmsWeighted(const kmath_vect* toPoints, const kmath_vect* fromPoints,
                                      const ScaledWeights& weights, int32_t count, const kmath_xformLinear* transform,
                                      double condition, double* rms) {
    if (count <= 0) {
        return kmath_errUnderdetermined;
    }
    WeightedSquareSum sum(condition);
    for (int32_t i = 0; i < count; ++i) {
        double squared = 0.0;
        KORFIT_CHECK(squaredResidual(toPoints[i], fromPoints[i], transform, &squared));
        sum.add(weights[i], squared, residualMagnitude(toPoints[i], fromPoints[i], *transform));
    }
    if (!(sum.total() > 0.0)) {
        return kmath_errUnderdetermined;
    }
    *rms = sum.rms();
    return 0;
}

}  // namespace korfit::pointtopoint
