// The sums of a point-to-point fit, and the frame they are formed in.
//
// The sums are taken about reference points (the first from-point and the
// first to-point) and then brought onto one common scale for both point sets
// (a power of two near the from-points' spread) and unit total weight (a
// power of two near the weight sum). Every solver therefore sees centred,
// unit-sized data: the centred moments formed from the sums do not cancel
// far from the origin, and the solvers' fixed tolerances mean the same thing
// in every unit. The solvers fold the frame back into the transform they
// write.
#pragma once

#include <cstdint>

#include "common/weight_scale.h"
#include "korfit/point_to_point_fit.h"

namespace korfit::pointtopoint {

// Sums over the pairs (u, v) = toPoints[i], (x, y) = fromPoints[i] with
// weight w (1 when unweighted), in the frame below. The to-points' own
// second moments are not formed: no solver reads them.
struct kmath_pointToPointSums {
    int32_t count;       // number of pairs, as passed
    double weightSum;    // sum of w
    double sumToX;       // sum of w*u
    double sumToY;       // sum of w*v
    double sumFromX;     // sum of w*x
    double sumFromY;     // sum of w*y
    double sumFromXX;    // sum of w*x*x
    double sumFromYY;    // sum of w*y*y
    double sumFromXY;    // sum of w*x*y (SumSet::withFromXY only, else 0)
    double sumToXFromX;  // sum of w*u*x
    double sumToXFromY;  // sum of w*u*y
    double sumToYFromX;  // sum of w*v*x
    double sumToYFromY;  // sum of w*v*y
};

// The frame of the sums: a sum's point p stands for (p - reference) / scale
// of the caller's point, and its weight for the caller's weight rescaled on
// the way in (ScaledWeights) times weightScale. A transform (M, t') found in the frame maps the caller's
// points by M and t = toReference + scale * t' - M * fromReference.
struct PointToPointFrame {
    kmath_vect fromReference;
    kmath_vect toReference;
    double scale;
    double weightScale;
};

// Which sums a pass forms: sumFromXY is read by the affine solver alone, and
// the other solvers' passes leave it out (it stays 0).
enum class SumSet { withoutFromXY, withFromXY };

// Fills the record with zero bytes (ksys_memory_fill; its failure is
// returned), takes the first pair as the reference (the origin when count
// <= 0), adds every pair about it with weight 1, and stores count and
// weightSum = count. The frame's scales are 1. The pairs go in input order
// into two independent partial sums, of the even and of the odd pairs,
// added at the end: the same sums, without one long chain of dependent
// additions.
kStatus kmath_pointToPointSums_accumulate(const kmath_vect* toPoints, const kmath_vect* fromPoints, int32_t count,
                                          SumSet set, kmath_pointToPointSums* sums, PointToPointFrame* frame);

// As kmath_pointToPointSums_accumulate with the given weights, each rescaled
// by the weights' power-of-two scale on the way in (negative ones included);
// weightSum is the sum of the rescaled weights.
kStatus kmath_pointToPointSums_accumulateWeighted(const kmath_vect* toPoints, const kmath_vect* fromPoints,
                                                  const ScaledWeights& weights, int32_t count, SumSet set,
                                                  kmath_pointToPointSums* sums, PointToPointFrame* frame);

// Brings accumulated sums onto the common scale and unit weight: the scale
// is the power of two nearest the from-points' centred RMS spread, the
// weight scale the reciprocal of the power of two nearest the weight sum.
// Both are exact power-of-two multiplications. Sums without a usable spread
// or weight sum (zero, negative, NaN, infinite) keep the factor 1, so the
// solvers' own checks decide about them.
void normalisePointToPointSums(kmath_pointToPointSums* sums, PointToPointFrame* frame);

}  // namespace korfit::pointtopoint
