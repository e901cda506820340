// The RMS of the radial residuals |p - centre| - radius, shared by every
// circle path.
#pragma once

#include <cstdint>

#include "circle/circle_moments.h"
#include "korrt/vectors.h"

namespace korfit::circle {

// sqrt(sum (d_i - r)^2 / n) over a point vector. rms is set to 0 first; the
// size and begin queries' failures are returned. No guard against n = 0:
// every caller has at least 3 points.
kStatus kmath_circleFitRms(const kmath_circle* circle, const kstd_vector_kmath_vect* points, double* rms);

// sqrt(sum w_i*(d_i - r)^2 / sum w_i) over a point array; weights may be
// null (weight 1). Cannot fail; returns 0.
kStatus kmath_circleFitRmsWeighted(const kmath_circle* circle, const kmath_vect* points, int32_t count,
                                   const double* weights, double* rms);

// sum (d_i - r)^2 over a point array: the inner loop of both, also used by
// the searches for their windows.
double circleSquaredResidualSum(const kmath_circle& circle, const kmath_vect* points, int32_t count);

// sum w_i*(d_i - r)^2 over a point array with weights, and sum w_i into
// *weightSum.
double circleWeightedSquaredResidualSum(const kmath_circle& circle, const kmath_vect* points, const double* weights,
                                        int32_t count, double* weightSum);

}  // namespace korfit::circle
