/*
 * korfit circle fit: records and their lifecycle.
 *
 * The fit entries arrive with the circle fitting work; this header holds the
 * parameter and result records every circle fit uses.
 */
#ifndef KORFIT_CIRCLE_FIT_H
#define KORFIT_CIRCLE_FIT_H

#include "korfit/status.h"

KORFIT_BEGIN_C

/** Circle fit parameters. Initialise with kmath_circleFitParams_init. */
typedef struct kmath_circleFitParams {
    int32_t ignoreCount;     /**< points the fit may leave out (default 0) */
    double rmsThreshold;     /**< accepted when rms is below this (default +infinity) */
    int32_t mode;            /**< 0 radius fitted (default), 1 radius fixed to fixedRadius */
    double fixedRadius;      /**< the radius of mode 1 (default 1.0) */
    int32_t algebraicMethod; /**< 0 point-based (default), 1 to 4 algebraic constraints */
    int32_t refine;          /**< nonzero: geometric refinement after the fit (default 0) */
} kmath_circleFitParams;

/** Circle fit result. Construct before use, destruct afterwards. */
typedef struct kmath_circleFitResult {
    int32_t accepted;             /**< 1 when not (rms >= rmsThreshold), else 0 */
    kmath_vect center;            /**< the centre (default (0, 0)) */
    double radius;                /**< the radius (default 1.0) */
    double rms;                   /**< RMS radial residual */
    kstd_vector32 ignoredIndices; /**< owned: indices of the left-out points */
} kmath_circleFitResult;

/** Defaults: ignoreCount 0, rmsThreshold +infinity, mode 0, fixedRadius 1, algebraicMethod 0, refine 0. Returns 0. */
KORFIT_API kStatus kmath_circleFitParams_init(kmath_circleFitParams* params);

/**
 * Returns the first failing test, the record unchanged: kmath_errIgnoreCount
 * (ignoreCount < 0), kmath_errRmsThreshold (rmsThreshold < 0; NaN passes),
 * kmath_errNegativeRadius (fixedRadius < 0), kmath_errBadMode (mode not 0/1),
 * kmath_errBadMethod (algebraicMethod not 0..4); else 0.
 */
KORFIT_API kStatus kmath_circleFitParams_validate(const kmath_circleFitParams* params);

/**
 * Constructs a result: ignoredIndices empty (owned), accepted 0, centre (0, 0),
 * radius 1, rms 0. On failure returns the runtime's status and nothing needs
 * destructing.
 */
KORFIT_API kStatus kmath_circleFitResult_construct(kmath_circleFitResult* result);

/** Constructs result as a copy of other; onto itself: a fresh record, 0. A failed copy leaves result destroyed. */
KORFIT_API kStatus kmath_circleFitResult_constructCopy(kmath_circleFitResult* result,
                                                       const kmath_circleFitResult* other);

/** Copies other into result (both constructed); self-assignment returns 0. Returns the index copy's status. */
KORFIT_API kStatus kmath_circleFitResult_assign(kmath_circleFitResult* result, const kmath_circleFitResult* other);

/** Back to the constructed state: accepted 0, centre (0, 0), radius 1, rms 0, no indices. */
KORFIT_API kStatus kmath_circleFitResult_reset(kmath_circleFitResult* result);

/** Resets the record and releases ignoredIndices. Returns the first failure, else 0. */
KORFIT_API kStatus kmath_circleFitResult_destruct(kmath_circleFitResult* result);

/**
 * Refines the centre of a circle of fixed radius: returns the centre c that
 * minimises sum over the points of (|p_i - c|^2 - radius^2)^2, searched from
 * the start centre by the runtime's Levenberg-Marquardt solver (tolerances
 * 1e-8, at most 100 iterations) in coordinates scaled by 1/radius and centred
 * on the points' mean, so the result does not depend on where the points lie
 * or on their unit. A start far from the data may end at another stationary
 * point of the objective; compare the result's residual with the start's if
 * that matters.
 *
 * points  in: count points (read only, not kept).
 * count   in: number of points, at least 3.
 * start   in: the start centre (only x and y are read; a circle result's
 *         `center` may be passed).
 * radius  in: the fixed radius, nonzero and finite. A negative radius gives
 *         the same centre as its absolute value (only its square matters).
 * center  out: the refined centre, written only on success.
 *
 * Returns 0 on success; kmath_errFailure (fewer than 3 points);
 * kmath_errNegativeRadius (radius 0, infinite or NaN: no centre can be
 * normalised); kmath_errDegenerate (the centre came out non-finite, e.g.
 * from overflowing coordinates); kmath_errNotConverged (non-finite points or
 * start: the solver cannot start); ksys_errNullPointer (null start or
 * center, or null points with count > 0); ksys_errOutOfMemory. On every
 * failure `center` is untouched.
 */
KORFIT_API kStatus kmath_refineCircleFixedRadiusCenterPosition(const kmath_vect* points, int32_t count,
                                                               const kmath_vect* start, double radius,
                                                               kmath_vect* center);

KORFIT_END_C

#endif /* KORFIT_CIRCLE_FIT_H */
