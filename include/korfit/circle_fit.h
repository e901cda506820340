/*
 * korfit circle fit: the four circle fit entries, the stand-alone algebraic
 * weighted fit, the fixed-radius centre refinement, and the parameter and
 * result records.
 *
 * Typical use:
 *
 *     kmath_circleFitParams params;
 *     kmath_circleFitResult result;
 *     kmath_circleFitParams_init(&params);
 *     params.ignoreCount = 2;                      // leave the two worst points out
 *     kmath_circleFitResult_construct(&result);
 *     if (kmath_circleFit(points, count, &params, &result) == 0) {
 *         ... result.center, result.radius, result.rms, result.ignoredIndices ...
 *     }
 *     kmath_circleFitResult_destruct(&result);
 *
 * Every fit is invariant under translation and scaling of the data: the sums
 * are taken about a point of the set and the algebraic fit normalises the
 * points, so a circle 1e8 away from (0, 0) or of radius 1e-6 fits as well as
 * a unit circle at the origin.
 *
 * A successful fit (status 0) always has a finite centre, radius and rms.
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
 * Fits a circle to `count` points (array entry). Runs the five parameter
 * tests in the order of kmath_circleFitVector, then `ignoreCount` >
 * `count` - 3 (kmath_errTooFewPoints), then the two combination tests, and
 * only then copies the points into a local point vector and calls
 * kmath_circleFitVector, whose statuses it returns.
 *
 * points: in, `count` points, caller-owned (may be null when count <= 0).
 * A failed validation or point-count test leaves the result untouched.
 */
KORFIT_API kStatus kmath_circleFit(const kmath_vect* points, int32_t count, const kmath_circleFitParams* params,
                                   kmath_circleFitResult* result);

/**
 * Fits a circle to the points of a runtime vector.
 *
 * points: in, caller-owned. params: in. result: in/out, a constructed record.
 *
 * Tests, in order (the first failing one is returned, the result untouched):
 * ignoreCount < 0 (kmath_errIgnoreCount); rmsThreshold < 0
 * (kmath_errRmsThreshold; NaN passes); fixedRadius < 0
 * (kmath_errNegativeRadius); mode not 0/1 (kmath_errBadMode);
 * algebraicMethod not 0..4 (kmath_errBadMethod); n - 3 < ignoreCount
 * (kmath_errTooFewPoints); algebraicMethod != 0 with ignoreCount != 0, or
 * mode 1 with algebraicMethod != 0 and refine 0 (kmath_errParamCombination).
 * Then ignoredIndices is emptied and the path runs:
 *  - algebraicMethod 0, mode 0: the least-squares circle of all points
 *    (ignoreCount 0) or the outlier search leaving ignoreCount points out.
 *    ignoredIndices lists the left-out positions: first those nearer to the
 *    winning candidate centre than the kept points, in increasing distance,
 *    then those farther, in increasing distance (not sorted by position).
 *    Of two equidistant points the one earlier in the input sorts first.
 *  - algebraicMethod 1..4: kf_algebraicCircleFitWeighted with that
 *    constraint and every weight 1.0; rms is then the RMS radial residual.
 *  - algebraicMethod 0, mode 1: the radius is fixedRadius. Every triple of
 *    points proposes a centre (collinear triples, |sin| of the chords'
 *    angle <= 1e-12, are skipped), the points are sorted by their distance
 *    from it, and every window of n - ignoreCount consecutive points is
 *    fitted: its centre is the window's least-squares (Kasa) centre, its
 *    radius fixedRadius; a singular window is skipped. With ignoreCount 0
 *    the window is all points and the first usable triple ends the search.
 *    The best window's centre is then refined by
 *    kmath_refineCircleFixedRadiusCenterPosition over its points and the
 *    refined centre is kept only when its rms is strictly lower (with
 *    fixedRadius 0 nothing is refined). ignoredIndices as for mode 0.
 *  - refine nonzero, after the path: the geometric refinement minimises
 *    sum (|p - c| - r)^2 over the points the path kept (those not in
 *    ignoredIndices, which stays as it is), over c and r in mode 0 and over
 *    c alone in mode 1 (r = fixedRadius, also after an algebraic path), by
 *    the Levenberg-Marquardt solver on the residuals |p - c| - r themselves
 *    (one equation per kept point; every step it takes lowers the cost), to
 *    working precision, from the path's circle: the result is the minimum
 *    of that cost which descent from the start reaches (at most 1000
 *    iterations). A point within 1e-7 times the points' spread of the
 *    current centre keeps its residual but adds nothing to the centre's
 *    derivatives. If the refined circle's rms over the kept points is
 *    greater than the start circle's (a run cut short), the start circle is
 *    kept: in mode 1 that is the start centre with radius
 *    fixedRadius, so the radius is always exactly fixedRadius. rms is over
 *    the kept points.
 * accepted = 1 exactly when not (rms >= rmsThreshold).
 *
 * Other statuses: kmath_errDegenerate when the points determine no circle
 * (collinear or coincident points, every window of the search singular, or
 * a non-finite circle or rms; accepted is then 0); kmath_errTooFewPoints and
 * kmath_errDegenerate from the algebraic fit; the cancellation poll's status
 * (the search polls once per first point of its triples); runtime statuses
 * (ksys_errOutOfMemory). After a failure once the path has started the
 * result is part-written: the search leaves rms and ignoredIndices of the
 * best window found so far and the circle as it was (the fixed-radius path:
 * the best circle, if its centre refinement failed); accepted keeps its
 * value from before the call, except that the algebraic path clears it; a
 * failure inside the geometric refinement (runtime statuses, among them
 * the solver's kmath_errNotConverged for non-finite sums) leaves accepted 0
 * and the path's circle and rms.
 */
KORFIT_API kStatus kmath_circleFitVector(const kstd_vector_kmath_vect* points, const kmath_circleFitParams* params,
                                         kmath_circleFitResult* result);

/**
 * Fits a weighted circle to `count` points (array entry, does the work).
 *
 * points, weights: in, `count` each, caller-owned.
 *
 * Order: ignoredIndices is emptied first (its failure returned before any
 * test); kmath_circleFitParams_validate; count < 3 (kmath_errTooFewPoints);
 * ignoreCount != 0 (kmath_errIgnoreWithWeights); mode 1 with
 * algebraicMethod != 0 and refine 0 (kmath_errParamCombination); a weight
 * below 0 (kmath_errNegativeWeight; -0.0 and NaN pass).
 * Path: algebraicMethod 0 is the weighted least-squares circle about the
 * first point (weights scaled first by a power of two near 1 / mean weight,
 * which changes nothing but makes the singularity test independent of the
 * weights' unit); 1..4 the algebraic fit with these weights. rms is
 * sqrt(sum w*(d - r)^2 / sum w). mode 1 with algebraicMethod 0: the
 * weighted least-squares centre with radius fixedRadius. A nonzero refine
 * then runs the geometric refinement of kmath_circleFitVector with these
 * weights (minimising sum w*(|p - c| - r)^2; in mode 1 over the centre
 * alone, the radius held at fixedRadius), keeping the start circle when the
 * refined one's weighted rms is greater. rms is always the weighted RMS of
 * the final circle.
 *
 * kmath_errDegenerate: all weights 0, points that determine no circle, or a
 * non-finite circle or rms (NaN weights; accepted 0). On success
 * ignoredIndices is empty and accepted follows the acceptance rule.
 */
KORFIT_API kStatus kmath_circleFitWeighted(const kmath_vect* points, int32_t count, const double* weights,
                                           const kmath_circleFitParams* params, kmath_circleFitResult* result);

/**
 * Weighted circle fit from runtime vectors. The five tests of
 * kmath_circleFitVector in its order; n - 3 < ignoreCount
 * (kmath_errTooFewPoints); the weight count is read; mode 1 with
 * algebraicMethod != 0 and refine 0 (kmath_errParamCombination); a weight
 * count other than n (kmath_errWeightCount); then kmath_circleFitWeighted
 * with both begins and count n. Every runtime failure is returned at once;
 * the result is untouched by every test listed here.
 *
 * Every circle entry returns ksys_errNullPointer for a null record, vector
 * or (with a positive count) point or weight array, before anything else.
 */
KORFIT_API kStatus kmath_circleFitWeightedVector(const kstd_vector_kmath_vect* points, const kstd_vectord* weights,
                                                 const kmath_circleFitParams* params, kmath_circleFitResult* result);

/** The constraint of the algebraic weighted fit: 0 Kasa, 1 Pratt, 2 Taubin,
 *  3 augmented Taubin, 4 augmented Taubin with a per-point correction. */
typedef uint32_t kf_algebraicCircleConstraint;

/**
 * Fits one circle to weighted points in closed form: in coordinates
 * normalised to zero mean and unit spread, (A, B, C, D) of
 * A*(X^2 + Y^2) + B*X + C*Y + D = 0 is the generalised eigenvector of the
 * weighted moment matrix against the constraint's matrix, for the
 * non-negative eigenvalue of smallest magnitude: among the real roots of
 * det(M - eta*N) with |det| < 1e-12, those with eta >= -1e-12 come first.
 * M is positive semi-definite, so a negative eta = xi^T M xi / xi^T N xi
 * belongs to a vector with xi^T N xi < 0, which cannot meet the constraint
 * xi^T N xi = 1 (for Pratt it is an imaginary radius); the tolerance admits
 * the rounding of an exact zero root. Only when every root is negative
 * (possible for constraint 4 alone) the negative one of smallest magnitude
 * is taken. Wherever the smallest-magnitude root is non-negative this is
 * that root. Of two roots of equal magnitude the first in the root finder's
 * order stays.
 *
 * Constraint 4 on low-noise data: its corrected N is indefinite and may
 * have up to three negative eigenvalues, and det(M - eta*N) then has
 * several roots near 0 of either sign. The negative ones are passed over;
 * among the non-negative ones the smallest is taken, which is usually the
 * circle the other constraints find but not always: on random short noisy
 * arcs constraint 4 still gives more than 1.5 times Taubin's rms in a few
 * per cent of cases (it did so about twice as often when negative roots were
 * admitted). Prefer constraint 2 or 3 where that matters, or refine.
 *
 * points: in, `count` points. weights: in, `count` doubles used as given (no
 * sign test); must not be null when count > 0. constraint: 0..4 (compared
 * unsigned). result: out, a constructed record; only accepted, center,
 * radius and rms are written, ignoredIndices is never touched.
 *
 * Statuses (accepted is cleared first in every case):
 *  - kmath_errBadMode: constraint > 4 (tested before the count);
 *  - 0 with accepted 0 and nothing else written: count <= 0;
 *  - kmath_errTooFewPoints: total weight not above 1e-12;
 *  - kmath_errDegenerate: the points determine no finite circle: collinear
 *    within rounding (the smaller scatter eigenvalue of the normalised
 *    points is at most 1e-24 of their unit trace, which covers zero spread
 *    and fewer than three distinct points), no eigenvalue found (no real
 *    root with |det(M - eta*N)| < 1e-12), |A| <= 1e-12 * max(|B|, |C|, |D|)
 *    (a radius above about 1e12 times the spread), or a non-finite centre,
 *    radius or rms (e.g. negative weights);
 *  - runtime statuses: the root finder's, and for constraint 4 the
 *    matrices' and the pseudo-inverse's (kmath_errMatrixShape cannot occur);
 *  - ksys_errNullPointer: a null result, or null points or weights with
 *    count > 0.
 * On every failure accepted is 0 and the circle and rms are untouched. On
 * success accepted is 1, the circle is in the caller's coordinates and rms is
 * sqrt(sum w*(r - |p - c|)^2 / sum w) (0 when sum w <= 0).
 */
KORFIT_API kStatus kf_algebraicCircleFitWeighted(const kmath_vect* points, int32_t count, const double* weights,
                                                 kf_algebraicCircleConstraint constraint,
                                                 kmath_circleFitResult* result);

/**
 * The algebraic weighted fit from runtime vectors. Clears accepted; reads the
 * points' begin and size (a failure is returned); for a size of 0 returns
 * that call's status with nothing else done (the weights are not read);
 * fewer weights than points gives kmath_errWeightCount; then the array entry
 * with the size as count. Extra weights are ignored.
 */
KORFIT_API kStatus kf_algebraicCircleFitWeightedVector(const kstd_vector_kmath_vect* points,
                                                       const kstd_vectord* weights,
                                                       kf_algebraicCircleConstraint constraint,
                                                       kmath_circleFitResult* result);

/**
 * Refines the centre of a circle of fixed radius: returns the centre c that
 * minimises sum over the points of (|p_i - c|^2 - radius^2)^2, searched from
 * the start centre by the runtime's Levenberg-Marquardt solver on those
 * residuals (in closed form from power sums of the points, so each step
 * costs the same for any count; step tolerance 1e-13, at most 100
 * iterations) in coordinates scaled by 1/radius and centred on the points'
 * mean, so the result does not depend on where the points lie or on their
 * unit. Every step lowers the objective: the result is never worse than the
 * start, and is the minimum that descent from the start reaches (a start
 * far from the data may reach another local minimum than the nearest).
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
