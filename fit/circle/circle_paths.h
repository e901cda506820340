// The fitting paths behind the circle entries (circle_fit.cpp). Each path
// writes the circle, rms and (for the searches) ignoredIndices through the
// given pointers; what a failed path leaves there is the entry's part-written
// result.
#pragma once

#include <cstdint>

#include "circle/circle_moments.h"
#include "korfit/circle_fit.h"
#include "korrt/vectors.h"

namespace korfit::circle {

// Free radius: with ignoreCount 0 the two-pass least-squares circle of all
// points; otherwise the search over point triples and sorted windows that
// leaves ignoreCount points out.
kStatus kmath_circleFitIgnoring(const kstd_vector_kmath_vect* points, int32_t ignoreCount, kmath_circle* circle,
                                double* rms, kstd_vector32* ignoredIndices);

// Radius fixed to fixedRadius, with the same kind of outlier search.
kStatus kmath_circleFitFixedRadiusIgnoring(const kstd_vector_kmath_vect* points, double fixedRadius,
                                           int32_t ignoreCount, kmath_circle* circle, double* rms,
                                           kstd_vector32* ignoredIndices);

// The algebraic weighted fit with constraint algebraicMethod, its rms then
// replaced by the weighted RMS over the same points and weights.
kStatus kmath_circleFitAlgebraic(const kmath_vect* points, int32_t count, const double* weights,
                                 int32_t algebraicMethod, kmath_circleFitResult* result);

// The geometric refinement of start into out (they may be one record),
// dropping start's ignoredIndices first. weights may be null (weight 1).
kStatus kmath_circleFitRefineVector(const kstd_vector_kmath_vect* points, const kstd_vectord* weights,
                                    const kmath_circleFitParams* params, const kmath_circleFitResult* start,
                                    kmath_circleFitResult* out);
kStatus kmath_circleFitRefine(const kmath_vect* points, const double* weights, int32_t count,
                              const kmath_circleFitParams* params, const kmath_circleFitResult* start,
                              kmath_circleFitResult* out);

// The circle of a result record and back.
inline kmath_circle circleOf(const kmath_circleFitResult& result) {
    return kmath_circle{result.center, result.radius};
}
inline void storeCircle(kmath_circleFitResult* result, const kmath_circle& circle) {
    result->center = circle.center;
    result->radius = circle.radius;
}

}  // namespace korfit::circle
