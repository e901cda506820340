/*
 * korfit parabola fit: the parabola of any orientation that fits a point set
 * best, optionally with one weight per point.
 *
 * The parabola lives in its own frame as y = coefficient * x^2 (vertex at the
 * origin, axis along the own y axis); `pose` maps that frame into the
 * caller's: the own-frame point (u, coefficient * u^2) lies at pose(u, ...).
 * The residual of a point p is measured in the own frame, along the axis:
 * with (u, v) = inverse(pose)(p), r = v - coefficient * u^2. `rms` is the root
 * mean square of r (weighted: sqrt(sum w*r^2 / sum w)).
 *
 * Method: the points are centred on their (weighted) centroid; their
 * least-squares line (kmath_lineFitVector with default parameters, weights
 * not used) gives two starting axis angles, the own x axis along the line and
 * a quarter turn further. From each, a search over the angle (steps of 0.1
 * radian, capped growth, a jump to the minimum of the parabola through three
 * residuals, until the step falls below 1e-7 or after `iterations` passes)
 * fits at each angle the least-squares parabola y = a*x*x + b*x + c of the
 * rotated points; the start with the smaller residual wins (on an exact tie
 * the start with the axis across the line, the first). With the default
 * iterations 1 the result is the better of the fits at those two angles. A
 * larger iterations never gives a larger rms.
 *
 * An angle at which the rotated points determine no parabola (the normal
 * equations singular or too ill-conditioned, e.g. the points at only two
 * distinct x there) is a candidate with residual +infinity: it never wins,
 * and the search goes on from the angles that have one. Collinear points
 * therefore give their line: coefficient exactly 0 (a fitted curvature that
 * bends the curve by no more than rounding over the points is taken as 0),
 * the own x axis along the line, rms 0 to rounding. When one pass began at
 * an angle without a fit and moved to a neighbour with one, that
 * neighbour's fit is the search's.
 *
 * The sign of `coefficient` goes with the direction in which `pose` turns the
 * own y axis: a parabola opening towards +y may come out as coefficient -c
 * with a half-turned pose. Compare parabolas through pose and coefficient
 * together.
 *
 * Scale: the 3 x 3 normal equations are formed on the centred, rotated points
 * divided by a power of two near their root-mean-square distance from the
 * centroid, and the coefficients scaled back. The solve's condition limit
 * (1e16) therefore refuses only point sets whose shape leaves the parabola
 * undetermined at an angle (e.g. all rotated points sharing one x), never
 * data for their unit: the fit gives the same parabola for data in
 * micrometres or metres, and scaling the points by a power of two scales
 * pose translation, rms and 1 / coefficient exactly.
 *
 * Typical use:
 *
 *     kmath_parabolaFitParams params;
 *     kmath_parabolaFitResult result;
 *     kmath_parabolaFitParams_init(&params);
 *     params.iterations = 50;
 *     kmath_parabolaFitResult_construct(&result);
 *     if (kmath_parabolaFitVector(&points, &params, &result) >= 0) {
 *         ... read result.parabola.pose, result.parabola.coefficient, result.rms ...
 *     }
 *     kmath_parabolaFitResult_destruct(&result);
 */
#ifndef KORFIT_PARABOLA_FIT_H
#define KORFIT_PARABOLA_FIT_H

#include "korfit/status.h"

KORFIT_BEGIN_C

/** Parabola fit parameters. Initialise with kmath_parabolaFitParams_init. */
typedef struct kmath_parabolaFitParams {
    int32_t iterations; /**< passes of the angle search per start (default 1, must be >= 1) */
} kmath_parabolaFitParams;

/** Parabola fit result: plain data, owns nothing. */
typedef struct kmath_parabolaFitResult {
    int32_t accepted;              /**< 1 after a successful fit, else 0 */
    kmath_shapeParabola parabola;  /**< the fitted parabola */
    double rms;                    /**< RMS residual along the axis */
} kmath_parabolaFitResult;

/** Defaults: iterations 1. Returns 0. */
KORFIT_API kStatus kmath_parabolaFitParams_init(kmath_parabolaFitParams* params);

/** kmath_errIterationCount when iterations is 0 or below, else 0; the record is unchanged. */
KORFIT_API kStatus kmath_parabolaFitParams_validate(const kmath_parabolaFitParams* params);

/**
 * accepted 0, the default parabola (identity pose, coefficient 1), then rms 0
 * if the shape was initialised. Returns the shape initialisation's status.
 */
KORFIT_API kStatus kmath_parabolaFitResult_construct(kmath_parabolaFitResult* result);

/** Constructs result, then copies other unless it is the same record. Returns 0 or the construction's failure. */
KORFIT_API kStatus kmath_parabolaFitResult_constructCopy(kmath_parabolaFitResult* result,
                                                         const kmath_parabolaFitResult* other);

/** Copies every field; self-assignment returns 0 at once. Returns 0. */
KORFIT_API kStatus kmath_parabolaFitResult_assign(kmath_parabolaFitResult* result,
                                                  const kmath_parabolaFitResult* other);

/** As kmath_parabolaFitResult_construct. */
KORFIT_API kStatus kmath_parabolaFitResult_reset(kmath_parabolaFitResult* result);

/** The record owns nothing: does nothing and returns 0. */
KORFIT_API kStatus kmath_parabolaFitResult_destruct(kmath_parabolaFitResult* result);

/**
 * Fits a parabola to the points of a runtime vector (caller-owned, not
 * changed). result must be constructed; the fit writes accepted, parabola and
 * rms.
 *
 * Returns:
 *  - 0 on success: accepted 1, parabola and rms the fit's (all finite).
 *  - kmath_errIterationCount (iterations 0 or below): only accepted (0) written.
 *  - kmath_errDegenerate: fewer than 2 points, points whose scatter has no
 *    principal direction (all equal, or spread equally in every direction),
 *    or a non-finite coordinate (nothing but accepted written); also, after
 *    the searches, when no start gave a finite residual (rms is then
 *    +infinity, pose and coefficient as they were) or the final pose would
 *    not be finite.
 *  - kmath_errMatrixSingular (runtime), or kmath_errNotConverged: at no
 *    angle tried do the normal equations have a solution (this is the first
 *    such solve's status): 2 points, 2 distinct points repeated,
 *    coordinates so large that their fourth powers overflow (beyond about
 *    1e75; the starting line may refuse them first). rms is then
 *    +infinity, pose and coefficient as they were.
 *  - ksys_errNullPointer for a null argument (nothing written), or another
 *    negative status of the runtime (allocation), unchanged.
 * After every failure but the null-argument one accepted is 0; pose,
 * coefficient and rms hold what the fit had stored when it stopped (rms is
 * +infinity once the searches have begun and none has finished). They may
 * describe no parabola: read them only after a success.
 */
KORFIT_API kStatus kmath_parabolaFitVector(const kstd_vector_kmath_vect* points, const kmath_parabolaFitParams* params,
                                           kmath_parabolaFitResult* result);

/**
 * As kmath_parabolaFitVector with one weight per point: weights[i] (a
 * caller-owned kstd_vectord, not changed) weighs point i in the centroid,
 * the normal equations and the rms; the starting line is unweighted. Weights
 * beyond the number of points are ignored. Weights are not checked for sign:
 * a non-finite weight or a total weight of 0 leaves no centroid and gives
 * kmath_errDegenerate (nothing but accepted written); weights under which
 * no start has a finite residual (a negative weighted mean square) give
 * kmath_errDegenerate after the searches, as above. With all weights 1 the result equals the unweighted fit's, bit
 * for bit.
 *
 * Returns the statuses of kmath_parabolaFitVector, and
 * kmath_errWeightCount when weights holds fewer values than there are points
 * (checked after iterations; only accepted (0) written).
 */
KORFIT_API kStatus kmath_parabolaFitWeightedVector(const kstd_vector_kmath_vect* points, const kstd_vectord* weights,
                                                   const kmath_parabolaFitParams* params,
                                                   kmath_parabolaFitResult* result);

KORFIT_END_C

#endif /* KORFIT_PARABOLA_FIT_H */
