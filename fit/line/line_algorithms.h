// The three line-fit algorithms behind kmath_lineFitVector. Each takes the
// point vector and ignoreCount and writes the result's line, rms and
// ignoredIndices through the given pointers.
//
// Points with a NaN or infinite coordinate: with ignoreCount k >= 1, and in
// the minimum zone for every k, such points are left out first (they fit no
// line, so they are the worst points there are) and the search chooses the
// remaining k - m points among the finite ones; the left-out non-finite
// indices are merged into the ascending list of the exhaustive search, and
// follow the trimmed points of the pair searches (ascending, where the index
// sort puts NaN keys). More non-finite points than k: kmath_errDegenerate
// before any candidate is evaluated (rms +infinity, line and ignoredIndices
// untouched). For finite points nothing changes.
#pragma once

#include "korrt/vectors.h"

namespace korfit::line {

// Total least squares of all `count` points of a contiguous array (count 0
// for none): the ignoreCount 0 case, which needs no storage of its own.
// Sets rms to +infinity, then writes line, rms and ignoredIndices (emptied).
kStatus kmath_lineFitAllPoints(const kmath_vect* points, int32_t count, kmath_shapeFLine* line, double* rms,
                               kstd_vector32* ignoredIndices);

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
