// RMS residual of a transform over point pairs.
#pragma once

#include "common/weight_scale.h"
#include "korfit/point_to_point_fit.h"

namespace korfit::pointtopoint {

// rms = sqrt(sum |toPoints[i] - T(fromPoints[i])|^2 / count), T(p) formed
// as the runtime's kmath_xformLinear_mapPoint forms it. count 0 gives
// kmath_errUnderdetermined. *rms is written only on success (it may be NaN
// or infinite for non-finite data).
kStatus kmath_pointToPointRms(const kmath_vect* toPoints, const kmath_vect* fromPoints, int32_t count,
                              const kmath_xformLinear* transform, double* rms);

// The rms of two transforms over the same pairs in one pass; each is
// bit-identical to what kmath_pointToPointRms gives for it alone.
kStatus kmath_pointToPointRmsOfTwo(const kmath_vect* toPoints, const kmath_vect* fromPoints, int32_t count,
                                   const kmath_xformLinear* first, const kmath_xformLinear* second,
                                   double* firstRms, double* secondRms);

// rms = sqrt(sum w |d|^2 / sum w), with the rescaled weights (the same rms
// as the caller's, without their underflow or overflow). count <= 0 or a
// weight sum that is not
// positive gives kmath_errUnderdetermined. Negative weights may make the
// weighted square sum negative: within the residuals' rounding it counts as
// 0, beyond it the rms is NaN (common/weighted_square_sum.h); `condition` is
// the solver's condition of the transform, part of that rounding.
kStatus kmath_pointToPointRmsWeighted(const kmath_vect* toPoints, const kmath_vect* fromPoints,
                                      const ScaledWeights& weights, int32_t count, const kmath_xformLinear* transform,
                                      double condition, double* rms);

}  // namespace korfit::pointtopoint
