// RMS point-to-line distance of a transform over the correspondences.
#pragma once

#include "common/weight_scale.h"
#include "korfit/point_to_line_fit.h"

namespace korfit::pointtoline {

// rms = sqrt(sum d_i^2 / count), d_i the signed distance of T(points[i])
// from lines[i]. count <= 0 gives kmath_errUnderdetermined; runtime failures
// are passed up. *rms is written only on success.
kStatus pointToLineRms(const kmath_vect* points, const kmath_shapeFLine* lines, int32_t count,
                       const kmath_xformLinear* transform, double* rms);

// rms = sqrt(sum w_i d_i^2 / sum w_i), with the rescaled weights (the same
// rms as the caller's, without their underflow or overflow). count <= 0, or
// a weight sum that is
// not positive, gives kmath_errUnderdetermined. A weighted square sum that
// negative weights made negative counts as 0 within the residuals' rounding
// and gives a NaN rms beyond it (common/weighted_square_sum.h); `condition`
// is the solve's condition number, part of that rounding.
kStatus pointToLineRmsWeighted(const kmath_vect* points, const kmath_shapeFLine* lines, const ScaledWeights& weights,
                               int32_t count, const kmath_xformLinear* transform, double condition, double* rms);

}  // namespace korfit::pointtoline
