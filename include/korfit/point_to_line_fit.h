/*
 * korfit point-to-line fit: the affine transform that maps points onto
 * corresponding lines. Records and their lifecycle.
 */
#ifndef KORFIT_POINT_TO_LINE_FIT_H
#define KORFIT_POINT_TO_LINE_FIT_H

#include "korfit/status.h"

KORFIT_BEGIN_C

/** Point-to-line fit parameters. Initialise with kmath_pointToLineFitParams_init. */
typedef struct kmath_pointToLineFitParams {
    double rmsThreshold; /**< accepted when rms is below this (default +infinity) */
    int32_t dof;         /**< degrees of freedom; only 6 (affine, the default) is valid */
} kmath_pointToLineFitParams;

/** Point-to-line fit result: plain data, owns nothing. */
typedef struct kmath_pointToLineFitResult {
    int32_t accepted;            /**< 1 when not (rms >= rmsThreshold), else 0 */
    kmath_xformLinear transform; /**< maps the points onto their lines */
    double rms;                  /**< weighted RMS point-to-line distance after mapping */
} kmath_pointToLineFitResult;

/** Defaults: rmsThreshold +infinity, dof 6. Returns 0. */
KORFIT_API kStatus kmath_pointToLineFitParams_init(kmath_pointToLineFitParams* params);

/**
 * Returns the first failing test, the record unchanged: kmath_errRmsThreshold
 * (rmsThreshold < 0; NaN passes), then kmath_errBadMode (dof not 6); else 0.
 */
KORFIT_API kStatus kmath_pointToLineFitParams_validate(const kmath_pointToLineFitParams* params);

/** accepted 0, identity transform, then rms 0 if that succeeded. Returns the transform initialisation's status. */
KORFIT_API kStatus kmath_pointToLineFitResult_construct(kmath_pointToLineFitResult* result);

/** Initialises result as construct does (its failure returned), then copies other. */
KORFIT_API kStatus kmath_pointToLineFitResult_constructCopy(kmath_pointToLineFitResult* result,
                                                            const kmath_pointToLineFitResult* other);

/** Copies every field of other into result. Returns 0. */
KORFIT_API kStatus kmath_pointToLineFitResult_assign(kmath_pointToLineFitResult* result,
                                                     const kmath_pointToLineFitResult* other);

/** The record owns nothing: does nothing and returns 0. */
KORFIT_API kStatus kmath_pointToLineFitResult_destruct(kmath_pointToLineFitResult* result);

KORFIT_END_C

#endif /* KORFIT_POINT_TO_LINE_FIT_H */
