/*
 * korfit point-to-point fit: the 2-D transform that maps one point set onto
 * a corresponding one. Records and their lifecycle.
 */
#ifndef KORFIT_POINT_TO_POINT_FIT_H
#define KORFIT_POINT_TO_POINT_FIT_H

#include "korfit/status.h"

KORFIT_BEGIN_C

/** Point-to-point fit parameters. Initialise with kmath_pointToPointFitParams_init. */
typedef struct kmath_pointToPointFitParams {
    double rmsThreshold; /**< accepted when rms is below this (default +infinity) */
    int32_t dof;         /**< 3 rigid, 4 similarity, 5 axis-scaled, 6 affine (default) */
} kmath_pointToPointFitParams;

/** Point-to-point fit result: plain data, owns nothing. */
typedef struct kmath_pointToPointFitResult {
    int32_t accepted;            /**< 1 when not (rms >= rmsThreshold), else 0 */
    kmath_xformLinear transform; /**< maps from-points onto to-points */
    double rms;                  /**< RMS distance after mapping */
} kmath_pointToPointFitResult;

/** Defaults: rmsThreshold +infinity, dof 6. Returns 0. */
KORFIT_API kStatus kmath_pointToPointFitParams_init(kmath_pointToPointFitParams* params);

/**
 * Returns the first failing test, the record unchanged: kmath_errRmsThreshold
 * (rmsThreshold < 0; NaN passes), then kmath_errBadMode (dof not 3..6); else 0.
 */
KORFIT_API kStatus kmath_pointToPointFitParams_validate(const kmath_pointToPointFitParams* params);

/** accepted 0, identity transform, then rms 0 if that succeeded. Returns the transform initialisation's status. */
KORFIT_API kStatus kmath_pointToPointFitResult_construct(kmath_pointToPointFitResult* result);

/** Initialises result as construct does (its failure returned), then copies other. */
KORFIT_API kStatus kmath_pointToPointFitResult_constructCopy(kmath_pointToPointFitResult* result,
                                                             const kmath_pointToPointFitResult* other);

/** Copies every field of other into result. Returns 0. */
KORFIT_API kStatus kmath_pointToPointFitResult_assign(kmath_pointToPointFitResult* result,
                                                      const kmath_pointToPointFitResult* other);

/** The record owns nothing: does nothing and returns 0. */
KORFIT_API kStatus kmath_pointToPointFitResult_destruct(kmath_pointToPointFitResult* result);

KORFIT_END_C

#endif /* KORFIT_POINT_TO_POINT_FIT_H */
