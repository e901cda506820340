// The k nearest and the k farthest points from a candidate centre, in the
// order the circle searches sort by: ascending squared distance, equal
// distances by ascending input index. Only these 2k points change between
// the k + 1 windows of a candidate; the points between them enter every
// window, so they need no order at all.
#pragma once

#include <cstdint>

#include "circle/point_diff_dot_index.h"

namespace korfit::circle {

// The largest k selected by scanning; above it a candidate's points are
// sorted whole.
constexpr int32_t kMaxSelectedExtremes = 16;

// Fills low[0 .. k-1] with the k first elements of the sorted order
// (positions 0 .. k-1) and high[0 .. k-1] with the k last ones in position
// order (positions count-k .. count-1), each as (point, |point - centre|^2,
// index). Needs 1 <= k <= kMaxSelectedExtremes, 2k < count, and finite
// points and centre (so that no key is NaN); keys are formed as the sort's
// keys are, (x - cx)^2 + (y - cy)^2, so that the order is the same.
void selectExtremes(const kmath_vect& centre, const kmath_vect* points, int32_t count, int32_t k,
                    kmath_pointDiffDotIndex* low, kmath_pointDiffDotIndex* high);

}  // namespace korfit::circle
