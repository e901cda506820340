/*
 * korfit parabola fit: records and their lifecycle.
 *
 * The parabola lives in its own frame as y = coefficient * x^2; `pose` maps
 * that frame into the caller's. The fit entries arrive with the parabola
 * fitting work.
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

KORFIT_END_C

#endif /* KORFIT_PARABOLA_FIT_H */
