/*
 * korform straightness: the two reference lines of a straightness profile
 * and the straightness deviations from each.
 *
 *   kform_lsli  least-squares line: minimises the sum of squared
 *               perpendicular distances (total least squares)
 *   kform_mzli  minimum-zone line: the centre line of the narrowest band of
 *               two parallel lines that holds every point
 *
 * The line is c*y - s*x = d for the unit direction (c, s) and the signed
 * distance d (as the fit library's kmath_shapeFLine holds it). Both
 * references take the same orientation: (c, s) points the way the profile
 * runs, from its first point to its last (the last point's position along
 * the line is above the first's). Only when the two lie at the same
 * position along the line (a profile that ends where it started) does the
 * direction fall back to c > 0, or c = 0 and s > 0. The deviation of a
 * point is e_i = c*y_i - s*x_i - d: its signed distance from the line,
 * positive on the side the normal (-s, c) points to, which is the left of
 * the direction of travel (for a profile run along +x: above the line).
 * Reversing the order of the points thus turns the line by pi and swaps
 * STRp and STRv; rotating, translating or scaling the data changes neither
 * their meaning nor (beyond the scale) their values. Then
 *
 *   STRt = max e_i - min e_i   peak-to-valley (= STRp + STRv)
 *   STRp = max e_i             highest peak, >= 0
 *   STRv = -min e_i            deepest valley, >= 0
 *   STRq = sqrt(mean e_i^2)    root-mean-square deviation
 *
 * For the minimum-zone line STRp = STRv = STRt / 2. The zone is fixed by
 * three contacts: two points on one of the band's lines and one on the other
 * whose position along the line lies between them (contactSides: kform_sideOuter
 * for the side the normal points to, kform_sideInner for the other). That is
 * the certificate that no other direction gives a narrower band; it is
 * checked before success and can be checked again with
 * kform_straightnessVerify.
 *
 * The fit library computes both lines (kmath_lineFit, mode 0 and mode 1);
 * this library adds the figures, the contacts and, for the least-squares
 * line, the uncertainties. Invariance, accuracy, threads and cancellation as
 * in korform/roundness.h.
 *
 * Typical use:
 *
 *     kform_straightnessParams params;
 *     kform_straightnessResult result;
 *     kform_straightnessParams_init(&params);
 *     params.reference = kform_mzli;
 *     kform_straightnessResult_construct(&result);
 *     if (kform_straightnessFit(points, count, &params, &result) == 0) {
 *         ... result.angle, result.offset, result.strt, result.contacts ...
 *     }
 *     kform_straightnessResult_destruct(&result);
 */
#ifndef KORFORM_STRAIGHTNESS_H
#define KORFORM_STRAIGHTNESS_H

#include "korform/status.h"

KORFIT_BEGIN_C

/** Reference selectors of kform_straightnessParams.reference. */
#define kform_lsli 0 /**< least-squares line */
#define kform_mzli 1 /**< minimum-zone line */

/** Straightness parameters. Initialise with kform_straightnessParams_init. */
typedef struct kform_straightnessParams {
    int32_t reference; /**< kform_lsli (default) or kform_mzli */
} kform_straightnessParams;

/** Straightness result: one reference line and its figures. */
typedef struct kform_straightnessResult {
    int32_t reference;       /**< the reference these figures belong to */
    kmath_shapeFLine line;   /**< the reference line, c*y - s*x = d (default: the x axis) */
    double angle;            /**< the direction angle of (c, s), first point towards last, radians in (-pi, pi] */
    double offset;           /**< d, the signed distance of the line from the origin */
    double strt;             /**< STRt = STRp + STRv */
    double strp;             /**< STRp = max e_i */
    double strv;             /**< STRv = -min e_i */
    double strq;             /**< STRq: RMS of the deviations */
    int32_t contactCount;    /**< 0 (LSLI), 3 (MZLI; 2 for a band of width 0) */
    int32_t contacts[3];     /**< indices of the contacting points, in order along the line */
    int32_t contactSides[3]; /**< kform_sideOuter (on the normal's side) or kform_sideInner */
    double uAngle;           /**< LSLI: standard uncertainty of angle (others 0) */
    double uOffset;          /**< LSLI: standard uncertainty of offset (others 0) */
    double covariance[4];    /**< LSLI: covariance of (angle, offset), row-major (others 0) */
    int32_t pointCount;      /**< the number of points evaluated */
} kform_straightnessResult;

/** Writes the defaults (reference kform_lsli). Returns 0; ksys_errNullPointer for a null record. */
KORFORM_API kStatus kform_straightnessParams_init(kform_straightnessParams* params);

/** kform_errBadReference when reference is not kform_lsli or kform_mzli, ksys_errNullPointer, else 0. */
KORFORM_API kStatus kform_straightnessParams_validate(const kform_straightnessParams* params);

/**
 * Constructs a result: reference kform_lsli, the line of the runtime's
 * default (kmath_shapeFLine_init), every figure 0, no contacts. Returns 0,
 * ksys_errNullPointer, or the runtime's status of the line's initialisation.
 */
KORFORM_API kStatus kform_straightnessResult_construct(kform_straightnessResult* result);

/** Constructs result as a copy of other (onto itself: a fresh record). Returns 0 or a failure of construct. */
KORFORM_API kStatus kform_straightnessResult_constructCopy(kform_straightnessResult* result,
                                                           const kform_straightnessResult* other);

/** Copies other into result (both constructed). Returns 0 or ksys_errNullPointer. */
KORFORM_API kStatus kform_straightnessResult_assign(kform_straightnessResult* result,
                                                    const kform_straightnessResult* other);

/** Back to the constructed state. Returns 0 or a failure of the line's initialisation. */
KORFORM_API kStatus kform_straightnessResult_reset(kform_straightnessResult* result);

/** Ends the record's life (it owns nothing; the fields are reset). Returns as reset. */
KORFORM_API kStatus kform_straightnessResult_destruct(kform_straightnessResult* result);

/**
 * Evaluates the straightness of `count` points against the reference line
 * that params.reference selects.
 *
 * points: in, `count` points (caller-owned, only read; may be null when
 * count <= 0). params: in. result: out, a constructed record.
 *
 * The references and their cost (N points):
 *  - kform_lsli: kmath_lineFit in mode 0 (one O(N) pass of moments), then an
 *    O(N) pass for the figures and the uncertainties. With t_i the points'
 *    positions along the line, t their mean and S = sum (t_i - t)^2, the
 *    residual variance s^2 = sum e_i^2 / (N - 2) gives u(angle)^2 = s^2 / S,
 *    u(offset)^2 = s^2 (1/N + t^2 / S) and cov(angle, offset) = -s^2 t / S
 *    (the offset's uncertainty grows with the distance of the points from
 *    the foot of the origin on the line).
 *  - kform_mzli: kmath_lineFit in mode 1 (the fit library's minimum-zone
 *    search over hull pairs, with its own cost and cancellation poll), then
 *    an O(N) pass for the figures and the contacts.
 *
 * On success every field is written and every figure is finite.
 *
 * Returns:
 *  - 0 on success.
 *  - ksys_errNullPointer, kform_errBadReference (result untouched).
 *  - kform_errTooFewPoints: fewer than 3 points (kform_lsli) or 2 (kform_mzli).
 *  - kform_errNonFinite: a coordinate is NaN or infinite.
 *  - kform_errCoincident: every point is the same.
 *  - kform_errOutOfRange: a figure overflows.
 *  - kform_errNotCertified: the band's contacts do not certify it.
 *  - the statuses of kmath_lineFit (kmath_errDegenerate: a least-squares
 *    scatter without a principal direction, such as the corners of a
 *    square), the cancellation poll's status, runtime statuses.
 * After a failure the record holds its defaults, except for the failures
 * that leave it untouched as listed.
 */
KORFORM_API kStatus kform_straightnessFit(const kmath_vect* points, int32_t count,
                                          const kform_straightnessParams* params, kform_straightnessResult* result);

/**
 * Checks the certificate of a straightness result against its points.
 * holds: out, 1 when every point lies within tol of the band [-strv, strp]
 * around the line (tol = 64 * DBL_EPSILON * the largest coordinate
 * magnitude), every contact lies within tol of its side of the band, and for
 * kform_mzli the contacts' positions along the line are two on one side
 * with the third between them (or the band is at most tol wide); else 0.
 * Cost O(N), no allocation.
 *
 * Returns 0 (holds written), ksys_errNullPointer, kform_errBadReference.
 */
KORFORM_API kStatus kform_straightnessVerify(const kmath_vect* points, int32_t count,
                                             const kform_straightnessResult* result, int32_t* holds);

KORFIT_END_C

#endif /* KORFORM_STRAIGHTNESS_H */
