/*
 * korfit point-to-line fit: the affine transform that maps points onto
 * corresponding lines.
 *
 * Given correspondences of a point p[i] and a line L[i] (a kmath_shapeFLine),
 * optionally with a weight w[i], the fit finds the affine transform
 * T(x, y) = (m00*x + m01*y + tx, m10*x + m11*y + ty) that minimises
 * sum w[i] * dist(T(p[i]), L[i])^2. This is linear least squares in the six
 * parameters u = (m00, m01, m10, m11, tx, ty): the residual of one
 * correspondence is e = alpha*X + beta*Y + gamma with (X, Y) = T(p),
 * alpha = -sin, beta = cos of the line's direction and gamma = -(signed
 * distance of the origin from the line), so that e^2 is the squared distance
 * of the mapped point from its line. At least six correspondences in general
 * position (lines of at least two directions) are needed.
 *
 * Besides the fit entries the family exports its accumulator: a caller can
 * stream correspondences into a kfit_pointLineVals without storing them,
 * solve for T and evaluate the RMS of any transform from the sums alone:
 *
 *     kfit_pointLineVals vals;
 *     kmath_xformLinear t;
 *     double rms;
 *     kfit_pointLineVals_init_(&vals);
 *     for each correspondence:
 *         kmath_pointToLineFitUpdateValsWeighted_(-sin, cos, -delta, x, y, w, &vals);
 *     if (kmath_pointToLineFit6Dof_(&vals, &t) == 0)
 *         kmath_pointToLineFitRmsError_(&vals, &t, &rms);
 *
 * where (cos, sin) is the line's direction (kmath_shapeFLine_getCosine,
 * kmath_shapeFLine_getSine) and delta its signed distance from the origin
 * (kmath_shapeFLine_distanceFrom with the point (0, 0)).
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

/**
 * The point-to-line accumulator: the coefficients of the objective
 * E(u) = sum_{j <= k} q_jk*u_j*u_k + sum_j l_j*u_j + k0 over the parameters
 * u = (u0, ..., u5) = (m00, m01, m10, m11, tx, ty), plus the weight sum.
 * With phi = (alpha*x, alpha*y, beta*x, beta*y, alpha, beta), a
 * correspondence of weight w adds w*phi_j^2 to q_jj, 2*w*phi_j*phi_k to q_jk
 * (j < k), 2*w*gamma*phi_j to l_j, w*gamma^2 to k0 and w to weightSum.
 *
 * The layout (29 doubles, 232 bytes, in this order) is part of the
 * interface. An all-zero record is the empty accumulator.
 */
typedef struct kfit_pointLineVals {
    double q00; /**< m00^2 */
    double q01; /**< m00*m01 */
    double q02; /**< m00*m10 */
    double q03; /**< m00*m11 */
    double q04; /**< m00*tx */
    double q05; /**< m00*ty */
    double l0;  /**< m00 */
    double q11; /**< m01^2 */
    double q12; /**< m01*m10 */
    double q13; /**< m01*m11 */
    double q14; /**< m01*tx */
    double q15; /**< m01*ty */
    double l1;  /**< m01 */
    double q22; /**< m10^2 */
    double q23; /**< m10*m11 */
    double q24; /**< m10*tx */
    double q25; /**< m10*ty */
    double l2;  /**< m10 */
    double q33; /**< m11^2 */
    double q34; /**< m11*tx */
    double q35; /**< m11*ty */
    double l3;  /**< m11 */
    double q44; /**< tx^2 */
    double q45; /**< tx*ty */
    double l4;  /**< tx */
    double q55; /**< ty^2 */
    double l5;  /**< ty */
    double k0;  /**< constant term */
    double weightSum; /**< sum of the weights */
} kfit_pointLineVals;

/* The record's size is fixed by the interface: 29 doubles, 232 bytes. */
#if defined(__cplusplus)
static_assert(sizeof(kfit_pointLineVals) == 232, "kfit_pointLineVals must be 232 bytes");
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(kfit_pointLineVals) == 232, "kfit_pointLineVals must be 232 bytes");
#else
typedef char kfit_pointLineVals_sizeIs232[(sizeof(kfit_pointLineVals) == 232) ? 1 : -1];
#endif

/**
 * Fits the affine transform that maps points[i] onto lines[i].
 *
 * params  in: threshold and dof (read only); only dof 6 is valid.
 * points  in: count points (caller-owned, read only).
 * lines   in: count lines, lines[i] corresponding to points[i] (caller-owned,
 *         read only).
 * count   number of correspondences.
 * result  out: a constructed result record (caller-owned).
 *
 * On success (0): result->transform is the fitted T, result->rms =
 * sqrt(sum dist(T(points[i]), lines[i])^2 / count) and result->accepted = 1
 * unless rms >= params->rmsThreshold. The fit works about the first point
 * and on a power-of-two scale of the points and folds both back into the
 * transform, so its conditioning does not depend on where the points lie or
 * on their unit.
 *
 * Failures:
 * - ksys_errNullPointer: params or result is null, or an array is null
 *   while count > 0; nothing is touched. A null array with count <= 0 is
 *   allowed (nothing is read from it): the call then ends as with any empty
 *   input, after the parameter checks.
 * - kmath_errRmsThreshold: params->rmsThreshold < 0 (NaN passes); nothing
 *   is touched.
 * - kmath_errBadMode: params->dof is not 6; nothing is touched.
 * - the runtime's solve status (kmath_errMatrixSingular with korrt): the
 *   6 x 6 normal equations are singular or too ill-conditioned (all lines
 *   parallel, fewer than six correspondences, no correspondences, points on
 *   one line); nothing is touched.
 * - kmath_errUnderdetermined: the solution is not finite (non-finite data),
 *   or the rms is not a finite number; result->transform holds the solution,
 *   rms and accepted are untouched.
 * - another runtime status (line query, point mapping) passed up unchanged;
 *   result->transform may then be written, rms and accepted are not.
 */
KORFIT_API kStatus kmath_pointToLineFit(const kmath_pointToLineFitParams* params, const kmath_vect* points,
                                        const kmath_shapeFLine* lines, int32_t count,
                                        kmath_pointToLineFitResult* result);

/**
 * As kmath_pointToLineFit with a weight per correspondence.
 *
 * weights  in: count weights (caller-owned, read only). A zero weight removes
 *          a correspondence from the fit and from the rms; weights may be
 *          negative one by one, only their sum is tested.
 *
 * On success result->rms = sqrt(sum w d^2 / sum w). Failures as for
 * kmath_pointToLineFit, and kmath_errUnderdetermined (transform written, rms
 * and accepted untouched) when the weight sum is not positive or negative
 * weights make the weighted mean square negative beyond rounding. The
 * rounding bound counts that of the residuals and that of the solved
 * transform (the solve's condition number, and the cancellation
 * sum |w| / |sum w| of the weights), so a negative sum of exact data, six
 * exactly determining correspondences included, counts as 0.
 * Scaling all weights by a common factor (subnormal to near overflow) does
 * not change the fit; by a power of two, not a bit of it.
 */
KORFIT_API kStatus kmath_pointToLineFitWeighted(const kmath_pointToLineFitParams* params,
                                                const kmath_vect* points, const kmath_shapeFLine* lines,
                                                const double* weights, int32_t count,
                                                kmath_pointToLineFitResult* result);

/**
 * As kmath_pointToLineFit on a runtime point vector and a runtime line vector
 * (caller-owned, read only). Reads the begin pointers, then the sizes; a
 * failing vector call is passed up. Sizes that differ give
 * kmath_errSizeMismatch before any parameter check, with the result
 * untouched.
 */
KORFIT_API kStatus kmath_pointToLineFitVector(const kmath_pointToLineFitParams* params,
                                              const kstd_vector_kmath_vect* points,
                                              const kstd_vector_kmath_shapeFLine* lines,
                                              kmath_pointToLineFitResult* result);

/**
 * As kmath_pointToLineFitWeighted on runtime vectors of points, lines and
 * weights (caller-owned, read only). Unless all three sizes are equal the call
 * fails with kmath_errSizeMismatch before any parameter check, with the
 * result untouched.
 */
KORFIT_API kStatus kmath_pointToLineFitWeightedVector(const kmath_pointToLineFitParams* params,
                                                      const kstd_vector_kmath_vect* points,
                                                      const kstd_vector_kmath_shapeFLine* lines,
                                                      const kstd_vectord* weights,
                                                      kmath_pointToLineFitResult* result);

/**
 * Empties an accumulator: fills all 232 bytes of *vals with zero.
 *
 * vals  out: caller-owned record.
 *
 * Returns 0, ksys_errNullPointer for a null vals, or the memory fill's
 * status (the record is then unspecified).
 */
KORFIT_API kStatus kfit_pointLineVals_init_(kfit_pointLineVals* vals);

/**
 * Adds one correspondence to an accumulator: the point (x, y) with weight w,
 * and the line alpha*X + beta*Y + gamma = 0 (alpha = -sin, beta = cos of the
 * line's direction, gamma = minus its signed distance from the origin; see
 * the file comment). The terms added are those listed at kfit_pointLineVals.
 *
 * vals  in/out: caller-owned accumulator.
 *
 * Returns 0, or ksys_errNullPointer for a null vals (nothing added).
 *
 * Accuracy far from the origin: the accumulator holds raw moments of the
 * points about the origin, so the normal equations that
 * kmath_pointToLineFit6Dof_ builds from it have a condition number that
 * grows like (R/s)^4, where R is the points' distance from the origin and s
 * their spread (and like s^2 or 1/s^2 with the unit of the coordinates when
 * the points lie around the origin). For points of spread 1 it is about 1e1
 * around the origin, 3e9 at R = 100 and 3e13 at R = 1000; the solve refuses
 * a condition above 1e12, so from about 500 spreads away a well-posed fit
 * fails with kmath_errMatrixSingular, and before that the solution carries
 * a relative error of about the condition times 1e-16 (1e-10 at R = 100).
 * Callers streaming such data should stream (x - x0, y - y0) for a reference
 * point (x0, y0) among the points (the first one, say), preferably also
 * divided by a power of two k near their spread, and correct the solved
 * transform afterwards: divide its linear part M by k, then subtract
 * M*(x0, y0) from its translation. The fit entries do exactly that.
 */
KORFIT_API kStatus kmath_pointToLineFitUpdateValsWeighted_(double alpha, double beta, double gamma, double x,
                                                          double y, double w, kfit_pointLineVals* vals);

/**
 * Solves an accumulator for the transform that minimises its objective.
 *
 * vals       in: accumulator (read only).
 * transform  out: caller-owned; written only on success.
 *
 * Sets up the 6 x 6 stationarity conditions H*u = g (H_jj = 2*q_jj,
 * H_jk = H_kj = q_jk, g_j = -l_j) and solves them with the runtime's dense
 * solver (option 1, condition limit 1e12). Returns 0 with tx = u4, ty = u5,
 * m00 = u0, m01 = u1, m10 = u2, m11 = u3; the runtime's status (allocation,
 * or kmath_errMatrixSingular with korrt when H is singular or its condition
 * exceeds the limit, e.g. for an empty accumulator or parallel lines);
 * kmath_errUnderdetermined when the solution is not finite; or
 * ksys_errNullPointer for a null argument. On every failure the transform is
 * untouched. See kmath_pointToLineFitUpdateValsWeighted_ for the accuracy
 * far from the origin.
 */
KORFIT_API kStatus kmath_pointToLineFit6Dof_(const kfit_pointLineVals* vals, kmath_xformLinear* transform);

/**
 * The RMS point-to-line distance of a transform, from the sums alone.
 *
 * vals       in: accumulator (read only).
 * transform  in: the transform to evaluate (read only).
 * rms        out: caller-owned double.
 *
 * Evaluates E(u) for the transform's parameters (each coefficient once) and
 * sets *rms = sqrt(E / weightSum) when weightSum > 0 and E >= 0, else 0 (an
 * empty accumulator gives 0; so does an E that rounding made slightly
 * negative). For the transform solved from the same accumulator this equals
 * the rms measured over the correspondences up to rounding; E is a
 * difference of large terms, so for an rms much smaller than the data's
 * extent it carries an absolute error of about 1e-8 times that extent.
 * Returns 0; kmath_errUnderdetermined when E or the rms is not finite (sums
 * or a transform that overflow or are not numbers, or E / weightSum
 * overflowing for a tiny weight sum: no rms, neither infinity nor 0, is
 * reported for them); or ksys_errNullPointer for a null argument. On
 * failure rms is untouched.
 */
KORFIT_API kStatus kmath_pointToLineFitRmsError_(const kfit_pointLineVals* vals, const kmath_xformLinear* transform,
                                                 double* rms);

KORFIT_END_C

#endif /* KORFIT_POINT_TO_LINE_FIT_H */
