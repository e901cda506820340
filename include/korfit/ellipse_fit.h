/*
 * korfit ellipse fit: the ellipse that fits a point set best.
 *
 * Method: the direct least-squares conic fit with the ellipse constraint
 * 4ac - b^2 = 1, in its reduced 3 x 3 form. The points are centred on their
 * mean and scaled by a power of two near their RMS distance from it (an exact
 * operation), the conic a*x^2 + b*x*y + c*y^2 + d*x + e*y + f = 0 is found in
 * those unit-sized coordinates and mapped back, so the result does not depend
 * on where the points lie or on their unit. Among the eigenvectors that
 * describe an ellipse the one with the smallest algebraic residual (under
 * a^2 + b^2/2 + c^2 = 4) wins.
 *
 * `rms` is the root mean square of the radial residuals of the kept points:
 * the distance of a point from the ellipse measured along the ray from the
 * ellipse's centre through it (a point at the centre counts as the smaller
 * radius), not the orthogonal distance.
 *
 * With ignoreCount k > 0 every subset of k points is a candidate left-out
 * set, and the subset whose direct fit of the kept points has the smallest
 * rms over them wins (the first in the enumeration order, the smallest
 * index changing slowest, on ties). The answer is that of fitting all
 * (N choose k) subsets, but most are decided without it: the best fit so
 * far (first from leaving out the farthest points one at a time) gives a
 * bound D = rms * sqrt(N - k) on every residual of a better subset; four
 * points with one deeper than 2 D inside the triangle of the others cannot
 * all lie within D of an ellipse, so every subset keeping all four is
 * rejected in O(k), and runs of such subsets at once. Of the rest, the kept
 * moments come from those of all points minus the left-out ones, a
 * closed-form estimate of the fit's conic is tested against the best fit on
 * the points farthest from it first, and only the subsets that come within
 * 1e-9 of the best (or whose estimate is near a decision of the fit) are
 * fitted from their points. Where two subsets' rms agree to rounding either
 * may be reported; the reported ellipse and rms are always the exact fit of
 * the reported subset. Cost on a scan of 1000 points with k gross outliers:
 * about 1 ms for k = 1 and 2, 11 ms for k = 3; on points without outliers
 * nothing can be rejected from a few points and each subset costs about a
 * pass over the points (k = 2: about 3 s). The search polls ksys_attention_check once per
 * run of subsets sharing all but their largest index, before each subset it
 * decides one by one and at least every 65536 subsets it passes over, and
 * stops with the first negative status.
 *
 * Typical use:
 *
 *     kmath_ellipseFitParams params;
 *     kmath_ellipseFitResult result;
 *     kmath_ellipseFitParams_init(&params);
 *     if (kmath_ellipseFitResult_construct(&result) < 0) return;
 *     if (kmath_ellipseFit(points, count, &params, &result) >= 0) {
 *         kmath_vect centre;
 *         double radii[2];
 *         kmath_shapeEllipse_getCenter(&result.ellipse, &centre);
 *         kmath_shapeEllipse_getRadii(&result.ellipse, radii);
 *         ... result.rms, result.accepted ...
 *     }
 *     kmath_ellipseFitResult_destruct(&result);
 *
 * A successful fit always has a finite ellipse and a finite rms; a fit that
 * would produce anything else fails with kmath_errDegenerate (the
 * fixed-point entry reports it as an unaccepted success in the reset state).
 * The moments are fourth powers of the centred coordinates, formed before
 * the scaling: spreads beyond about 1e75 overflow them and are reported as
 * degenerate, and spreads below about 1e-75 lose precision to underflow.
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

/** A point in 32-bit fixed point with 8 fraction bits: the value 256 stands for 1.0. */
typedef struct kmath_point32_8 {
    int32_t x;
    int32_t y;
} kmath_point32_8;

/**
 * Fits an ellipse to `count` points of a contiguous array (caller-owned, read
 * only). The points are copied into a temporary vector (released before
 * return) and fitted as by kmath_ellipseFitVector; a count of 0 or below fits
 * an empty set. Returns as kmath_ellipseFitVector, or the runtime's status
 * when the temporary cannot be created (the result is then untouched).
 */
KORFIT_API kStatus kmath_ellipseFit(const kmath_vect* points, int32_t count, const kmath_ellipseFitParams* params,
                                    kmath_ellipseFitResult* result);

/**
 * Fits an ellipse to the points of a runtime vector (caller-owned, not
 * changed), leaving out params->ignoreCount points as described above.
 * result must be constructed.
 *
 * Returns:
 *  - 0 on success: ellipse, rms over the kept points, accepted (1 exactly
 *    when not (rms >= rmsThreshold)), ignoredIndices the left-out indices in
 *    decreasing order (empty for ignoreCount 0).
 *  - kmath_errIgnoreCount (ignoreCount < 0), then kmath_errRmsThreshold
 *    (rmsThreshold < 0; NaN passes): result untouched.
 *  - kmath_errDegenerate with the result untouched: fewer than
 *    ignoreCount + 5 points.
 *  - kmath_errDegenerate after the result was reset: the points determine no
 *    ellipse (collinear points, a hyperbola, a non-finite coordinate ...);
 *    with ignoreCount > 0: no subset gives an ellipse.
 *  - kmath_errConicNotEllipse or kmath_errConicImaginary (ignoreCount 0 only)
 *    when the shape runtime cannot build the chosen conic.
 *  - the cancellation poll's negative status (ignoreCount > 0), or another
 *    runtime status (ksys_errOutOfMemory ...).
 * After a failure past the reset, accepted is 0 and the ellipse is the unit
 * circle; with ignoreCount > 0 rms holds the residual of the last subset
 * fitted from its points and ignoredIndices the best subset found before the
 * failure (possibly the first guess, made before the first poll).
 */
KORFIT_API kStatus kmath_ellipseFitVector(const kstd_vector_kmath_vect* points, const kmath_ellipseFitParams* params,
                                          kmath_ellipseFitResult* result);

/**
 * Fits an ellipse to `count` fixed-point points (8 fraction bits; caller-
 * owned, read only; may be null when count <= 0). The points are centred
 * on their mean rounded to the nearest count (halves upward: 2.5 counts give
 * 3, -2.5 give -2, -2.4 give -2), and the moment sums are formed in exact
 * 64-bit integer arithmetic with rounding to 8 fraction bits; the algebra after the moments works in double precision on
 * unit-spread coordinates (the integer moments convert exactly up to 2^53,
 * to 1 part in 2^53 beyond), and among the characteristic roots of the 3 x 3
 * problem the smallest in magnitude whose eigenvector describes an ellipse
 * (4ac - b^2 > 0, a*c > 0) is taken. rms is the radial residual over all
 * points, in units (the points divided by 256). params->ignoreCount must not
 * be negative and is otherwise ignored: no point is left out and
 * ignoredIndices stays empty.
 *
 * Accuracy: for points on an ellipse the result agrees with
 * kmath_ellipseFitVector on the same points (divided by 256) to within the
 * effect of the moments' rounding (each square, cube and fourth power of a
 * centred coordinate is rounded to 1/256 of a unit's power): centre and
 * radii within 2^-7 * (1/r + 1/r^4) units for a smaller semi-axis of r
 * units, tested from 0.5 to 3000 units (worst measured: half of that). Below
 * about 0.3 units the fourth powers are a few counts and thin ellipses may
 * come back as no ellipse. The 64-bit null vector is formed with 60 fraction
 * bits from rows carried at full double precision.
 *
 * Range: every centred coordinate, power, product and running sum must fit in
 * a signed 64-bit integer (checked exactly, never wrapped); a centred
 * coordinate of 881,744 counts (3444 units) overflows x^4, and with many
 * points the sums overflow sooner (a circle of that size holds about 700
 * points; 10,000 points stay in range up to about 1700 units).
 *
 * Returns:
 *  - 0 with accepted 1 or 0 (by the threshold rule), ellipse and rms set.
 *  - 0 with accepted 0 and the result reset (unit circle, rms 0, no
 *    indices) when the points determine no ellipse: fewer than five
 *    distinct points, count 0 or below, points on one horizontal or
 *    vertical line, every real root a hyperbola's. (Collinear points in
 *    another direction are not exactly singular once the products are
 *    rounded; they may give a needle-thin ellipse.)
 *  - kmath_errIgnoreCount, then kmath_errRmsThreshold: result untouched.
 *  - kmath_errFixedPointRange: the points leave the 64-bit range above;
 *    the result is reset and accepted is 0.
 *  - a runtime status (ksys_errOutOfMemory, kmath_errConicNotEllipse,
 *    kmath_errConicImaginary, the cubic solver's ...): result reset.
 */
KORFIT_API kStatus kmath_ellipseFit32_8(const kmath_point32_8* points, int32_t count,
                                        const kmath_ellipseFitParams* params, kmath_ellipseFitResult* result);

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
