// The three line-fit algorithms behind kmath_lineFitVector. Each takes the
// point vector and ignoreCount and writes the result's line, rms and
// ignoredIndices through the given pointers.
#pragma once

#include "korrt/vectors.h"

namespace korfit::line {

// Total least squares, leaving out every combination of 0 to 3 points.
kStatus kmath_lineFitLeastSquares(const kstd_vector_kmath_vect* points, int32_t ignoreCount, kmath_shapeFLine* line,
                                  double* rms, kstd_vector32* ignoredIndices);

// Total least squares over the windows of N - k consecutive points across
// every pair direction, for ignoreCount k >= 4.
kStatus kmath_lineFitSortedWindows(const kstd_vector_kmath_vect* points, int32_t ignoreCount, kmath_shapeFLine* line,
                                   double* rms, kstd_vector32* ignoredIndices);

// Centre line of the narrowest band holding all but ignoreCount points; rms
// receives the band's half width.
kStatus kmath_lineFitMinimumZone(const kstd_vector_kmath_vect* points, int32_t ignoreCount, kmath_shapeFLine* line,
                                 double* rms, kstd_vector32* ignoredIndices);

}  // namespace korfit::line
