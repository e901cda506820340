/*
 * korfit point-to-point fit: the 2-D transform that maps one point set onto
 * a corresponding one.
 *
 * Given pairs (toPoints[i], fromPoints[i]) and optionally a weight per pair,
 * the fit finds the transform T of the family chosen by params->dof that
 * minimises sum w * |toPoints[i] - T(fromPoints[i])|^2:
 *
 *   dof 3  rigid: a rotation or a reflection (whichever fits better; the
 *          rotation on a tie), plus translation. At least 3 pairs.
 *   dof 4  similarity: rotation with uniform scale, plus translation.
 *          At least 2 pairs.
 *   dof 5  axis-scaled: a rotation or reflection times a separate scale along
 *          each from-axis (a linear part with orthogonal columns), plus
 *          translation. At least 3 pairs.
 *   dof 6  affine (the default). At least 3 pairs.
 *
 * The fit is closed form: one pass forms moment sums, a solver turns them
 * into the transform, one more pass measures the RMS residual (for dof 3 it
 * measures the rotation and the reflection together; with weights, one pass
 * each). It allocates nothing and keeps no state.
 *
 * Accuracy: the sums are formed about the first pair and on a common
 * power-of-two scale of the point sets, with the weights brought to unit
 * sum, and the fit folds this back into the transform. The linear part is
 * therefore the same, up to rounding of the centred data, whatever the
 * unit of the coordinates, their distance from the origin or the unit of the
 * weights; scaling all points or all weights by a power of two changes no
 * bit of it. The translation and the rms carry the rounding of the caller's
 * coordinates (about 1e-16 times their magnitude).
 *
 * Typical use:
 *
 *     kmath_pointToPointFitParams params;
 *     kmath_pointToPointFitResult result;
 *     kmath_pointToPointFitParams_init(&params);
 *     params.dof = 3;
 *     kmath_pointToPointFitResult_construct(&result);
 *     if (kmath_pointToPointFit(&params, to, from, n, &result) == 0) {
 *         ... result.transform, result.rms, result.accepted ...
 *     }
 *     kmath_pointToPointFitResult_destruct(&result);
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

/**
 * Fits the transform of params->dof that maps fromPoints onto toPoints.
 *
 * params      in: threshold and dof (read only).
 * toPoints    in: count target points (caller-owned, read only).
 * fromPoints  in: count source points, fromPoints[i] corresponding to
 *             toPoints[i] (caller-owned, read only).
 * count       number of pairs.
 * result      out: a constructed result record (caller-owned).
 *
 * On success (0): result->transform maps fromPoints onto toPoints,
 * result->rms = sqrt(sum |toPoints[i] - T(fromPoints[i])|^2 / count) and
 * result->accepted = 1 unless rms >= params->rmsThreshold.
 *
 * Failures (result->accepted and result->rms are never changed by a failure):
 * - ksys_errNullPointer: params or result is null, or an array is null
 *   while count > 0; nothing is touched. A null array with count <= 0 is
 *   allowed (nothing is read from it): the call then ends as with any empty
 *   input, after the parameter checks.
 * - kmath_errRmsThreshold: params->rmsThreshold < 0 (NaN passes); nothing
 *   is touched.
 * - kmath_errBadMode: params->dof is not 3, 4, 5 or 6; nothing is touched.
 * - kmath_errUnderdetermined: too few pairs for the dof; all from-points in
 *   one place (or, for dof 6, on one line); no usable rotation (dof 3); the
 *   moments are singular or not finite (non-finite points); or the
 *   transform or the rms is not finite (a success always has both finite). When the solver fails the transform is untouched for
 *   dof 4 to 6 and may hold the better candidate found so far for dof 3;
 *   when the rms is at fault it holds the fitted transform.
 * - a runtime status (transform or vector operations) passed up unchanged;
 *   the transform may then be partly written.
 */
KORFIT_API kStatus kmath_pointToPointFit(const kmath_pointToPointFitParams* params, const kmath_vect* toPoints,
                                         const kmath_vect* fromPoints, int32_t count,
                                         kmath_pointToPointFitResult* result);

/**
 * As kmath_pointToPointFit with a weight per pair.
 *
 * weights  in: count weights (caller-owned, read only), used as they are:
 *          negative and zero weights are allowed as long as their sum is
 *          positive. Scaling all weights by a common factor (subnormal to
 *          near overflow) does not change the fit; by a power of two, not a
 *          bit of the transform or the rms.
 *
 * On success result->rms = sqrt(sum w |d|^2 / sum w). Failures as for
 * kmath_pointToPointFit; kmath_errUnderdetermined also when the weight sum
 * is not positive (or NaN), and when negative weights make the weighted mean
 * square negative beyond rounding (the rms would not be a number). The
 * rounding bound counts that of the residuals and that of the solved
 * transform (its condition, and the cancellation sum |w| / |sum w| of the
 * weights), so a negative sum of exact data, exactly determined ones
 * included, counts as 0. For dof 3 a candidate without a real rms never wins over one with.
 * Negative weights whose weighted scatter is not positive definite leave no
 * minimum to find; the result is then a stationary point at best.
 */
KORFIT_API kStatus kmath_pointToPointFitWeighted(const kmath_pointToPointFitParams* params,
                                                 const kmath_vect* toPoints, const kmath_vect* fromPoints,
                                                 const double* weights, int32_t count,
                                                 kmath_pointToPointFitResult* result);

/**
 * As kmath_pointToPointFit on two runtime point vectors (caller-owned, read
 * only). Reads the begin pointers (to-vector first), then the sizes; a
 * failing vector call is passed up. Sizes that differ give
 * kmath_errSizeMismatch before any parameter check, with the result
 * untouched. Otherwise the fit runs on the common size.
 */
KORFIT_API kStatus kmath_pointToPointFitVector(const kmath_pointToPointFitParams* params,
                                               const kstd_vector_kmath_vect* toPoints,
                                               const kstd_vector_kmath_vect* fromPoints,
                                               kmath_pointToPointFitResult* result);

/**
 * As kmath_pointToPointFitWeighted on two runtime point vectors and a runtime
 * double vector of weights (all caller-owned, read only). Unless all three
 * sizes are equal the call fails with kmath_errSizeMismatch before any
 * parameter check, with the result untouched.
 */
KORFIT_API kStatus kmath_pointToPointFitWeightedVector(const kmath_pointToPointFitParams* params,
                                                       const kstd_vector_kmath_vect* toPoints,
                                                       const kstd_vector_kmath_vect* fromPoints,
                                                       const kstd_vectord* weights,
                                                       kmath_pointToPointFitResult* result);

KORFIT_END_C

#endif /* KORFIT_POINT_TO_POINT_FIT_H */
