/*
 * korfit line fit: the straight line that fits a point set best.
 *
 * Two criteria (params.mode):
 *  - 0, total least squares: the line through the centroid minimising the sum
 *    of squared perpendicular distances; `rms` is the root mean square of those
 *    distances over the kept points. With ignoreCount k of 1 to 3 every subset
 *    of k points is tried as the left-out set (exhaustive search); with k of 4
 *    or more, for every direction through two points the N - k points that are
 *    consecutive across that direction are tried (sorted-window search).
 *  - 1, minimum zone: the centre line of the narrowest band holding all but k
 *    points; `rms` is then the band's half width (the largest distance of a
 *    kept point from the line), not a root mean square.
 *
 * The line is the set of points (x, y) with c*y - s*x = d for the unit
 * direction (c, s) and signed distance d = line.distance; the signed residual
 * of a point is s*x - c*y + d. Mode 0 returns d >= 0; mode 1 does not
 * normalise the sign.
 *
 * Typical use:
 *
 *     kmath_lineFitParams params;
 *     kmath_lineFitResult result;
 *     kmath_lineFitParams_init(&params);
 *     params.ignoreCount = 1;
 *     if (kmath_lineFitResult_construct(&result) < 0) return;
 *     if (kmath_lineFit(points, count, &params, &result) >= 0) {
 *         ... read result.line, result.rms, result.accepted, result.ignoredIndices ...
 *     }
 *     kmath_lineFitResult_destruct(&result);
 *
 * Accuracy: the moments are accumulated about the first point of the set, so
 * the fit does not lose precision when the points lie far from the origin;
 * the direction is as accurate as the points' spread allows, and the distance
 * and residuals carry an absolute rounding of a few units in the last place of
 * the coordinates' magnitude. The direction is found without squaring the
 * scatter beyond the double range, so offsets between the points from about
 * 1e-150 up to about 1e150 (beyond, their squares leave the double range)
 * fit as unit-sized ones do. Results are deterministic: the same points give the same bits on
 * every call.
 *
 * The searches over pair directions (ignoreCount >= 4, mode 1) sort the
 * points by descending offset across the direction; points with equal
 * offsets keep their input order (ascending index), so which of two equally
 * offset points a window keeps, and the order of ignoredIndices, do not
 * depend on the sort algorithm.
 *
 * Long searches (ignoreCount >= 1 or mode 1) poll ksys_attention_check once
 * per pass of their outer loop and stop with its negative status.
 */
#ifndef KORFIT_LINE_FIT_H
#define KORFIT_LINE_FIT_H

#include "korfit/status.h"

KORFIT_BEGIN_C

/** Line fit parameters. Initialise with kmath_lineFitParams_init. */
typedef struct kmath_lineFitParams {
    int32_t ignoreCount; /**< points the fit may leave out (default 0) */
    double rmsThreshold; /**< accepted when rms is below this (default +infinity) */
    int32_t mode;        /**< 0 least squares (default), 1 minimum zone */
} kmath_lineFitParams;

/** Line fit result. Construct before use, destruct afterwards. */
typedef struct kmath_lineFitResult {
    int32_t accepted;             /**< 1 when not (rms >= rmsThreshold), else 0 */
    kmath_shapeFLine line;        /**< the fitted line */
    double rms;                   /**< residual: RMS distance (mode 0) or half width (mode 1) */
    kstd_vector32 ignoredIndices; /**< owned: indices of the left-out points */
} kmath_lineFitResult;

/**
 * Fits a line to `count` points of a contiguous array (caller-owned, only
 * read), with the results, statuses and record writes of kmath_lineFitVector
 * on a vector holding the same points. A count of 0 or below fits an empty
 * set; points may then be null. Returns ksys_errNullPointer (result
 * untouched) when params or result is null, or points is null while count > 0.
 *
 * The least-squares fit of all points (mode 0, ignoreCount 0) runs on the
 * array itself and allocates nothing, so it never fails for lack of memory.
 * Every other parameter record has the points copied into a temporary
 * vector (released before return) first; when that copy cannot be created
 * the runtime's status is returned and the result is untouched.
 *
 * Returns 0 on success, else as kmath_lineFitVector.
 */
KORFIT_API kStatus kmath_lineFit(const kmath_vect* points, int32_t count, const kmath_lineFitParams* params,
                                 kmath_lineFitResult* result);

/**
 * Fits a line to the points of a runtime vector (caller-owned, not changed).
 *
 * result must be constructed; the fit writes line, rms, ignoredIndices and,
 * on success, accepted. ignoredIndices lists the left-out points: ascending
 * for ignoreCount 1 to 3 (mode 0); for ignoreCount >= 4 (mode 0) and mode 1
 * in the order across the winning direction (those trimmed from the high
 * side first, then those from the low side), not by index.
 *
 * Returns:
 *  - 0 on success.
 *  - kmath_errRmsThreshold (rmsThreshold < 0), then kmath_errIgnoreCount
 *    (ignoreCount < 0), then kmath_errBadMode (mode not 0 or 1): result untouched.
 *  - kmath_errDegenerate: fewer than 2 points (ignoreCount 0), a subset of
 *    fewer than 2 points (N = ignoreCount + 1 with ignoreCount 1 to 3), fewer
 *    than ignoreCount + 2 points (ignoreCount >= 4), ignoreCount >= N (mode 1),
 *    a point set whose scatter is isotropic (no principal direction), or all
 *    points coincident. Also, with accepted set to 0, when the search ended
 *    but the line or rms it produced is not finite: a NaN or infinite
 *    coordinate that no left-out set removes, offsets between the points so
 *    large that their squares overflow (about 1e154), or, with ignoreCount
 *    1 to 3 and N <= ignoreCount, no candidate at all (nothing is searched: rms
 *    +infinity, line unchanged, ignoredIndices empty). The record then holds
 *    what the search produced: line, rms (NaN or infinite, or finite with a
 *    non-finite line) and ignoredIndices as the search stored them.
 *  - a negative status of ksys_attention_check (cancellation) or of the runtime.
 * A success always has a finite line and a finite rms.
 * After any other failure accepted is unchanged; rms, line and
 * ignoredIndices hold the best candidate reached so far (rms is +infinity if
 * none was).
 */
KORFIT_API kStatus kmath_lineFitVector(const kstd_vector_kmath_vect* points, const kmath_lineFitParams* params,
                                       kmath_lineFitResult* result);

/** Writes the defaults: ignoreCount 0, rmsThreshold +infinity, mode 0. Returns 0. */
KORFIT_API kStatus kmath_lineFitParams_init(kmath_lineFitParams* params);

/**
 * Checks a parameter record without changing it. Returns the first failing
 * test: kmath_errRmsThreshold (rmsThreshold < 0; NaN passes),
 * kmath_errIgnoreCount (ignoreCount < 0), kmath_errBadMode (mode not 0/1); else 0.
 */
KORFIT_API kStatus kmath_lineFitParams_validate(const kmath_lineFitParams* params);

/**
 * Constructs a result: ignoredIndices empty (owned by the record), accepted 0,
 * the default line (the x axis), rms 0. On failure returns the runtime's
 * status; if the vector could not be created nothing needs destructing.
 */
KORFIT_API kStatus kmath_lineFitResult_construct(kmath_lineFitResult* result);

/**
 * Constructs result as a copy of other (constructed). Copying a record onto
 * itself leaves a freshly constructed record and returns 0. If copying the
 * indices fails, result is destroyed again and the status returned.
 */
KORFIT_API kStatus kmath_lineFitResult_constructCopy(kmath_lineFitResult* result, const kmath_lineFitResult* other);

/**
 * Copies other (constructed) into result (constructed). Self-assignment
 * returns 0 and changes nothing. Returns the status of copying the indices.
 */
KORFIT_API kStatus kmath_lineFitResult_assign(kmath_lineFitResult* result, const kmath_lineFitResult* other);

/** Back to the constructed state: accepted 0, default line, rms 0, no indices. */
KORFIT_API kStatus kmath_lineFitResult_reset(kmath_lineFitResult* result);

/**
 * Resets the record and releases ignoredIndices; construct it again before
 * any further use. Returns the first failure, else 0.
 */
KORFIT_API kStatus kmath_lineFitResult_destruct(kmath_lineFitResult* result);

KORFIT_END_C

#endif /* KORFIT_LINE_FIT_H */
