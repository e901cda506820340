// RMS residual of the point-to-point fit.
#include "pointtopoint/point_to_point_residual.h"

#include <cmath>

#include "common/lanes2.h"
#include "common/weighted_square_sum.h"
#include "korrt/geometry.h"

namespace korfit::pointtopoint {
namespace {

// T(p) as the runtime maps a point, (m00*x + m01*y) + tx and
// (m10*x + m11*y) + ty, for both coordinates at once.
struct LaneMapping {
    LaneMapping() = default;
    explicit LaneMapping(const kmath_xformLinear& t)
        : xColumn(Lanes2::of(t.matrix.m00, t.matrix.m10)),
          yColumn(Lanes2::of(t.matrix.m01, t.matrix.m11)),
          translation(Lanes2::of(t.translation.x, t.translation.y)) {}

    // to - T(from), lane by lane.
    Lanes2 residual(const kmath_vect& to, const kmath_vect& from) const {
        const Lanes2 f = Lanes2::load(from);
        const Lanes2 mapped = (xColumn * f.lowTwice() + yColumn * f.highTwice()) + translation;
        return Lanes2::load(to) - mapped;
    }

    Lanes2 xColumn = Lanes2::zero();
    Lanes2 yColumn = Lanes2::zero();
    Lanes2 translation = Lanes2::zero();
};

// sum |to - T(from)|^2 for each of `Count` transforms in one pass over the
// pairs. Each transform's squares go into two independent partial sums (even
// and odd pairs, x and y in their own lanes) that are added at the end; a
// transform's sum is therefore the same whether it is measured alone or
// together with others.
template <int Count>
void squaredResidualSums(const kmath_vect* toPoints, const kmath_vect* fromPoints, int32_t count,
                         const kmath_xformLinear* const (&transforms)[Count], double (&sums)[Count]) {
    LaneMapping mappings[Count];
    Lanes2 even[Count];
    Lanes2 odd[Count];
    for (int k = 0; k < Count; ++k) {
        mappings[k] = LaneMapping(*transforms[k]);
        even[k] = Lanes2::zero();
        odd[k] = Lanes2::zero();
    }
    int32_t i = 0;
    for (; i + 1 < count; i += 2) {
        for (int k = 0; k < Count; ++k) {
            const Lanes2 d0 = mappings[k].residual(toPoints[i], fromPoints[i]);
            const Lanes2 d1 = mappings[k].residual(toPoints[i + 1], fromPoints[i + 1]);
            even[k] += d0 * d0;
            odd[k] += d1 * d1;
        }
    }
    for (int k = 0; k < Count; ++k) {
        if (i < count) {
            const Lanes2 d = mappings[k].residual(toPoints[i], fromPoints[i]);
            even[k] += d * d;
        }
        sums[k] = (even[k] + odd[k]).laneSum();
    }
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
    const kmath_xformLinear* const transforms[1] = {transform};
    double sum[1];
    squaredResidualSums<1>(toPoints, fromPoints, count, transforms, sum);
    *rms = std::sqrt(sum[0] / static_cast<double>(count));
    return 0;
}

kStatus kmath_pointToPointRmsOfTwo(const kmath_vect* toPoints, const kmath_vect* fromPoints, int32_t count,
                                   const kmath_xformLinear* first, const kmath_xformLinear* second,
                                   double* firstRms, double* secondRms) {
    if (count == 0) {
        return kmath_errUnderdetermined;
    }
    const kmath_xformLinear* const transforms[2] = {first, second};
    double sums[2];
    squaredResidualSums<2>(toPoints, fromPoints, count, transforms, sums);
    *firstRms = std::sqrt(sums[0] / static_cast<double>(count));
    *secondRms = std::sqrt(sums[1] / static_cast<double>(count));
    return 0;
}

kStatus kmath_pointToPointRmsWeighted(const kmath_vect* toPoints, const kmath_vect* fromPoints,
                                      const ScaledWeights& weights, int32_t count, const kmath_xformLinear* transform,
                                      double condition, double* rms) {
    if (count <= 0) {
        return kmath_errUnderdetermined;
    }
    // w * d^2 summed in the lanes and order of the unweighted pass, so unit
    // weights give the unweighted rms bit for bit.
    const LaneMapping mapping(*transform);
    WeightedSquareSum sum(condition);
    Lanes2 even = Lanes2::zero();
    Lanes2 odd = Lanes2::zero();
    for (int32_t i = 0; i < count; ++i) {
        const double w = weights[i];
        const Lanes2 d = mapping.residual(toPoints[i], fromPoints[i]);
        ((i % 2 == 0) ? even : odd) += Lanes2::of(w, w) * (d * d);
        sum.addWeight(w, residualMagnitude(toPoints[i], fromPoints[i], *transform));
    }
    sum.addSquares((even + odd).laneSum());
    if (!(sum.total() > 0.0)) {
        return kmath_errUnderdetermined;
    }
    *rms = sum.rms();
    return 0;
}

}  // namespace korfit::pointtopoint
