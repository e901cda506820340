// The four closed-form point-to-point solvers, one per degree of freedom.
//
// Each reads normalised sums (point_to_point_sums.h), checks the pair count
// and the weight sum, solves in the sums' frame and writes the transform
// folded back into the caller's coordinates. All failures of their own are
// kmath_errUnderdetermined; runtime failures are passed up.
//
// With the transform each solver reports its condition (>= 1): how many
// times the relative rounding of the sums the relative error of the
// transform's mapping can be, estimated from the sizes of the terms each
// denominator is formed from against the denominator itself. The weighted
// residual uses it to tell rounding from a truly negative weighted square
// sum (common/weighted_square_sum.h). It is written with the transform.
#pragma once

#include "pointtopoint/point_to_point_sums.h"

namespace korfit::pointtopoint {

// dof 3: the better (by RMS residual over the pairs) of the best rotation and
// the best reflection; the rotation stays on a tie. Writes the output only
// when a candidate wins, and then its rms (the residual of the fit, as the
// residual functions measure it) into *bestRms. weights.values may be null
// (unweighted residual).
kStatus kmath_pointToPointFitRigid(const kmath_pointToPointSums* sums, const PointToPointFrame* frame,
                                   kmath_xformLinear* transform, const kmath_vect* toPoints,
                                   const kmath_vect* fromPoints, const ScaledWeights& weights, int32_t count,
                                   double* condition, double* bestRms);

// dof 4: rotation with uniform scale.
kStatus kmath_pointToPointFitSimilarity(const kmath_pointToPointSums* sums, const PointToPointFrame* frame,
                                        kmath_xformLinear* transform, double* condition);

// dof 5: rotation or reflection times a separate scale along each from-axis.
kStatus kmath_pointToPointFitAxisScaled(const kmath_pointToPointSums* sums, const PointToPointFrame* frame,
                                        kmath_xformLinear* transform, double* condition);

// dof 6: general affine.
kStatus kmath_pointToPointFitAffine(const kmath_pointToPointSums* sums, const PointToPointFrame* frame,
                                    kmath_xformLinear* transform, double* condition);

}  // namespace korfit::pointtopoint
