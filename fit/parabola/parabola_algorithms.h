// The parabola fit's internal operations: the whole fit, the search over the
// axis angle from one start, the least-squares parabola at one angle and its
// normal equations.
#pragma once

#include <cstdint>

#include "korfit/parabola_fit.h"

namespace korfit::parabola {

// Points and their weights, read in step. weights is null for the
// unweighted fit, which counts every point once.
struct WeightedPoints {
    const kmath_vect* points;
    const double* weights;
    int32_t count;
};

// The whole fit: centroid, the starting line, the two searches and the
// translation back. weights is null for the unweighted fit. Writes pose,
// coefficient and rms (which point into the result record).
kStatus kmath_parabolaFitCore(const kstd_vector_kmath_vect* points, const kstd_vectord* weights, int32_t iterations,
                              kmath_xformRigid* pose, double* coefficient, double* rms);

// The search over the axis angle from *angle (read and updated), at most
// `iterations` passes. The outputs hold the fit at the angle where the last
// pass began.
kStatus kmath_parabolaAngleSearch(const WeightedPoints& points, int32_t iterations, double* angle,
                                  kmath_xformRigid* pose, double* coefficient, double* rms);

// The least-squares parabola whose own x axis points along `angle`: its pose
// (own frame onto the points' frame), coefficient and residual along the axis.
kStatus kmath_parabolaFitAtAngle(const WeightedPoints& points, double angle, kmath_xformRigid* pose,
                                 double* coefficient, double* rms);

// Least-squares coefficients of y = a*x*x + b*x + c for the points.
kStatus kmath_parabolaNormalEquations(const WeightedPoints& points, double* a, double* b, double* c);

}  // namespace korfit::parabola
