/*
 * korfit ellipse fit: records and their lifecycle.
 *
 * The fit entries arrive with the ellipse fitting work; this header holds the
 * parameter and result records every ellipse fit uses.
 */
#ifndef KORFIT_ELLIPSE_FIT_H
#define KORFIT_ELLIPSE_FIT_H

#include "korfit/status.h"

KORFIT_BEGIN_C

/** Ellipse fit parameters. Initialise with kmath_ellipseFitParams_init. */
typedef struct kmath_ellipseFitParams {
    int32_t ignoreCount; /**< points to leave out (default 0) */
    double rmsThreshold; /**< accepted when rms is below this (default +infinity) */
} kmath_ellipseFitParams;

/** Ellipse fit result. Construct before use, destruct afterwards. */
typedef struct kmath_ellipseFitResult {
    int32_t accepted;             /**< 1 when not (rms >= rmsThreshold), else 0 */
    kmath_shapeEllipse ellipse;   /**< the fitted ellipse (default: unit circle at the origin) */
    double rms;                   /**< RMS residual over the kept points */
    kstd_vector32 ignoredIndices; /**< owned: indices of the left-out points */
} kmath_ellipseFitResult;

/** Defaults: ignoreCount 0, rmsThreshold +infinity. Returns 0. */
KORFIT_API kStatus kmath_ellipseFitParams_init(kmath_ellipseFitParams* params);

/**
 * Returns the first failing test, the record unchanged: kmath_errIgnoreCount
 * (ignoreCount < 0), then kmath_errRmsThreshold (rmsThreshold < 0; NaN passes); else 0.
 */
KORFIT_API kStatus kmath_ellipseFitParams_validate(const kmath_ellipseFitParams* params);

/**
 * Constructs a result: ignoredIndices empty (owned), accepted 0, the unit
 * circle at the origin, rms 0. On failure returns the runtime's status; if
 * the vector could not be created nothing needs destructing.
 */
KORFIT_API kStatus kmath_ellipseFitResult_construct(kmath_ellipseFitResult* result);

/** Constructs result as a copy of other; onto itself: a fresh record, 0. A failed copy leaves result destroyed. */
KORFIT_API kStatus kmath_ellipseFitResult_constructCopy(kmath_ellipseFitResult* result,
                                                        const kmath_ellipseFitResult* other);

/** Copies other into result (both constructed); self-assignment returns 0. Returns the index copy's status. */
KORFIT_API kStatus kmath_ellipseFitResult_assign(kmath_ellipseFitResult* result, const kmath_ellipseFitResult* other);

/** Back to the constructed state: accepted 0, unit circle, rms 0, no indices. */
KORFIT_API kStatus kmath_ellipseFitResult_reset(kmath_ellipseFitResult* result);

/** Resets the record and releases ignoredIndices. Returns the first failure, else 0. */
KORFIT_API kStatus kmath_ellipseFitResult_destruct(kmath_ellipseFitResult* result);

KORFIT_END_C

#endif /* KORFIT_ELLIPSE_FIT_H */
