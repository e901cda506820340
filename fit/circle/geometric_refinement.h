// Pieces of the geometric circle refinement (geometric_refinement.cpp) that
// stand on their own: dropping the points a search left out.
#pragma once

#include <cstdint>

#include "korfit/circle_fit.h"
#include "korrt/vectors.h"

namespace korfit::circle {

// Copies the points (and weights, when given) whose positions are not in
// start->ignoredIndices into keptPoints and keptWeights, in input order, and
// points *points, *weights and *count at the copies. The indices must be
// distinct positions of the input (as a search leaves them). Every runtime
// failure is returned; the in-out arguments are then unchanged.
kStatus kmath_circleFitDropIgnored(const kmath_circleFitResult* start, kstd_vector_kmath_vect* keptPoints,
                                   kstd_vectord* keptWeights, const kmath_vect** points, const double** weights,
                                   int32_t* count);

}  // namespace korfit::circle
