// The parabola fit's internal operations: the whole fit, the search over the
// axis angle from one start, the least-squares parabola at one angle and its
// normal equations.
#pragma once

#include <cstdint>

#include "korfit/parabola_fit.h"
#include "korrt/api.h"

namespace korfit::parabola {

// Points and their weights, read in step. weights is null for the
// unweighted fit, which counts every point once.
struct WeightedPoints {
    const kmath_vect* points;
    const double* weights;
    int32_t count;
};

// What the evaluations of one fit came to. An angle whose normal equations
// have no solution (singular, too ill-conditioned, or a non-finite
// solution) is a candidate with residual +infinity, which never wins; the
// fit fails with the first such status only when no evaluated angle
// succeeded. Every other failure ends the fit at once.
struct AngleEvaluations {
    int32_t succeeded = 0;
    kStatus firstFailure = 0;
};

// True for the statuses of a normal-equation solve that finds no parabola
// at an angle.
inline bool isNoFitAtAngle(kStatus status) {
    return status == kmath_errMatrixSingular || status == kmath_errNotConverged;
}

// The whole fit: centroid, the starting line, the two searches and the
// translation back. weights is null for the unweighted fit. Writes pose,
// coefficient and rms (which point into the result record).
kStatus kmath_parabolaFitCore(const kstd_vector_kmath_vect* points, const kstd_vectord* weights, int32_t iterations,
                              kmath_xformRigid* pose, double* coefficient, double* rms);

// The search over the axis angle from *angle (read and updated), at most
// `iterations` passes. The outputs hold the fit at the angle where the last
// pass began; rms is +infinity when that angle has no fit (pose and
// coefficient then keep what they held), unless the last pass moved to a
// neighbour that has one, which is then evaluated into the outputs.
// evaluations counts what the evaluations came to.
kStatus kmath_parabolaAngleSearch(const WeightedPoints& points, int32_t iterations, double* angle,
                                  kmath_xformRigid* pose, double* coefficient, double* rms,
                                  AngleEvaluations* evaluations);

// The least-squares parabola whose own x axis points along `angle`: its pose
// (own frame onto the points' frame), coefficient and residual along the axis.
kStatus kmath_parabolaFitAtAngle(const WeightedPoints& points, double angle, kmath_xformRigid* pose,
                                 double* coefficient, double* rms);

// Least-squares coefficients of y = a*x*x + b*x + c for the points; a is
// exactly 0 when the curvature bends the curve by no more than the solve's
// rounding over the points (they lie on a line). The solve's failure is
// returned.
kStatus kmath_parabolaNormalEquations(const WeightedPoints& points, double* a, double* b, double* c);

}  // namespace korfit::parabola
