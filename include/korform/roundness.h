/*
 * korform roundness: the four reference circles of a roundness profile and
 * the roundness deviations from each.
 *
 * A profile is a set of points in the plane (one revolution of a roundness
 * instrument, a hole measured on a coordinate machine). Four reference
 * circles are offered, selected by kform_roundnessParams.reference:
 *
 *   kform_lsci  least-squares circle: minimises sum w_i (|p_i - c| - r)^2
 *   kform_mzci  minimum-zone circles: two concentric circles of least
 *               radial separation that hold every point between them
 *   kform_mici  maximum inscribed circle: the largest circle with no point
 *               inside it whose centre the points surround
 *   kform_mcci  minimum circumscribed circle: the smallest circle holding
 *               every point
 *
 * For each, with d_i = |p_i - center| and the radial deviation
 * e_i = d_i - radius (positive outward):
 *
 *   RONt = max d_i - min d_i   peak-to-valley (= RONp + RONv)
 *   RONp = max e_i             deepest peak, >= 0 for every reference
 *   RONv = -min e_i            deepest valley, >= 0 for every reference
 *   RONq = sqrt(mean e_i^2)    root-mean-square deviation (weighted for a
 *                              weighted least-squares circle)
 *
 * (RONp, RONv and RONq are defined on the least-squares circle in the
 * standards' sense; they are given for every reference, relative to that
 * reference's circle.)
 *
 * The contacts: the minimum-zone, inscribed and circumscribed circles are
 * each fixed by a few points lying on them; the result names them
 * (contacts[], contactSides[]) together with a certificate, checked before a
 * result is returned and re-checkable with kform_roundnessVerify, that the
 * reference is optimal:
 *
 *   MZCI  two points on the outer circle and two on the inner whose
 *         directions from the centre alternate (outer, inner, outer, inner
 *         counterclockwise): no small move of the centre narrows the zone;
 *   MCCI  two to four points on the circle whose directions from the centre
 *         span it (the centre lies in their convex hull): the smallest
 *         enclosing circle, which is unique;
 *   MICI  three or four points on the circle, no point inside it, whose
 *         directions span the centre: no small move of the centre enlarges
 *         the circle.
 *
 * Typical use:
 *
 *     kform_roundnessParams params;
 *     kform_roundnessResult result;
 *     kform_roundnessParams_init(&params);
 *     params.reference = kform_mzci;
 *     kform_roundnessResult_construct(&result);
 *     if (kform_roundnessFit(points, count, &params, &result) == 0) {
 *         ... result.center, result.innerRadius, result.outerRadius, result.ront,
 *             result.contacts[0 .. result.contactCount - 1] ...
 *     }
 *     kform_roundnessResult_destruct(&result);
 *
 * Accuracy and invariance: the evaluation works in coordinates relative to a
 * point of the profile's bounding box, so translating the points by up to
 * 1e8 or scaling them by 1e-6 .. 1e6 gives the same figures up to the data's
 * own rounding (a few units in the last place of the coordinates' magnitude:
 * about 2e-16 * |p|). On profiles whose reference is known by construction
 * every radius and RONt agrees with it within 1e-12 of the radius plus that
 * rounding.
 *
 * Every function keeps no state, starts no threads and may be called from
 * any number of threads on distinct records. The searches (MZCI, MICI, MCCI)
 * poll ksys_attention_check (korrt/sys.h) at least once per pass over the
 * points and stop with its negative status, releasing every temporary.
 */
#ifndef KORFORM_ROUNDNESS_H
#define KORFORM_ROUNDNESS_H

#include "korform/status.h"

KORFIT_BEGIN_C

/** Reference selectors of kform_roundnessParams.reference. */
#define kform_lsci 0 /**< least-squares circle */
#define kform_mzci 1 /**< minimum-zone circles */
#define kform_mici 2 /**< maximum inscribed circle */
#define kform_mcci 3 /**< minimum circumscribed circle */

/** Roundness parameters. Initialise with kform_roundnessParams_init. */
typedef struct kform_roundnessParams {
    int32_t reference; /**< kform_lsci (default), kform_mzci, kform_mici or kform_mcci */
} kform_roundnessParams;

/** Roundness result: one reference circle and its figures. */
typedef struct kform_roundnessResult {
    int32_t reference;        /**< the reference these figures belong to */
    kmath_vect center;        /**< the reference centre (default (0, 0)) */
    double radius;            /**< the reference radius; MZCI: the mean of innerRadius and outerRadius (default 1) */
    double innerRadius;       /**< MZCI: the inner circle; otherwise the least distance of a point from center */
    double outerRadius;       /**< MZCI: the outer circle; otherwise the largest distance of a point from center */
    double ront;              /**< RONt = outerRadius - innerRadius */
    double ronp;              /**< RONp = outerRadius - radius */
    double ronv;              /**< RONv = radius - innerRadius */
    double ronq;              /**< RONq: RMS of the radial deviations (weighted for a weighted LSCI) */
    int32_t contactCount;     /**< 0 (LSCI), 2 to 4 (MCCI), 3 or 4 (MICI), 4 (MZCI; 2 to 4 for a zone of width 0) */
    int32_t contacts[4];      /**< indices of the contacting points, counterclockwise around center */
    int32_t contactSides[4];  /**< kform_sideOuter or kform_sideInner per contact */
    double uCenterX;          /**< LSCI: standard uncertainty of center.x (others 0) */
    double uCenterY;          /**< LSCI: standard uncertainty of center.y (others 0) */
    double uRadius;           /**< LSCI: standard uncertainty of radius (others 0) */
    double covariance[9];     /**< LSCI: covariance of (center.x, center.y, radius), row-major (others 0) */
    int32_t pointCount;       /**< the number of points evaluated (with weights: of positive weight) */
    int32_t iterations;       /**< work done: exchanges (MZCI), ascent steps (MICI), circle updates (MCCI); 0 for LSCI */
} kform_roundnessResult;

/** Writes the defaults (reference kform_lsci). Returns 0; ksys_errNullPointer for a null record. */
KORFORM_API kStatus kform_roundnessParams_init(kform_roundnessParams* params);

/**
 * Checks a parameter record without changing it: kform_errBadReference when
 * reference is not one of kform_lsci, kform_mzci, kform_mici, kform_mcci;
 * ksys_errNullPointer for a null record; else 0.
 */
KORFORM_API kStatus kform_roundnessParams_validate(const kform_roundnessParams* params);

/**
 * Constructs a result: reference kform_lsci, center (0, 0), radius 1, every
 * other figure 0, no contacts. The record owns nothing; construct never
 * fails for a non-null record (ksys_errNullPointer otherwise).
 */
KORFORM_API kStatus kform_roundnessResult_construct(kform_roundnessResult* result);

/** Constructs result as a copy of other (onto itself: a fresh record). Returns 0 or ksys_errNullPointer. */
KORFORM_API kStatus kform_roundnessResult_constructCopy(kform_roundnessResult* result,
                                                        const kform_roundnessResult* other);

/** Copies other into result (both constructed). Returns 0 or ksys_errNullPointer. */
KORFORM_API kStatus kform_roundnessResult_assign(kform_roundnessResult* result, const kform_roundnessResult* other);

/** Back to the constructed state. Returns 0 or ksys_errNullPointer. */
KORFORM_API kStatus kform_roundnessResult_reset(kform_roundnessResult* result);

/** Ends the record's life (it owns nothing; the fields are reset). Returns 0 or ksys_errNullPointer. */
KORFORM_API kStatus kform_roundnessResult_destruct(kform_roundnessResult* result);

/**
 * Evaluates the roundness of `count` points against the reference that
 * params.reference selects.
 *
 * points: in, `count` points (caller-owned, only read; may be null when
 * count <= 0). params: in. result: out, a constructed record.
 *
 * The references and their cost (N points):
 *  - kform_lsci: the geometric least-squares circle of the fit library
 *    (kmath_circleFit with refine: an algebraic start, then Newton steps on
 *    the stationarity equations), O(N) per solver iteration; then one O(N)
 *    pass for the figures and the uncertainties: with the residuals e_i and
 *    J the N x 3 Jacobian of e_i with respect to (center.x, center.y,
 *    radius), covariance = s^2 (J^T J)^-1 with s^2 = sum e_i^2 / (N - 3),
 *    and uCenterX, uCenterY, uRadius the square roots of its diagonal.
 *    contactCount is 0.
 *  - kform_mcci: Welzl's randomised incremental algorithm over the points in
 *    a fixed pseudo-random order (the same on every call): expected O(N),
 *    O(N) extra memory.
 *  - kform_mzci: an exchange on two outer and two inner contacts from the
 *    least-squares (algebraic) centre: each exchange solves the four contacts'
 *    centre exactly (two perpendicular bisectors) and replaces one contact by
 *    the point that lies farthest outside the zone, keeping the alternation,
 *    until no point lies outside. It works on a small active subset and
 *    checks all points once per round, so the cost is O(N) per round plus
 *    O(m) per exchange on m active points; rounds and exchanges are few on
 *    roundness profiles (iterations reports the exchanges).
 *  - kform_mici: an ascent along the edges of the nearest-point Voronoi
 *    diagram from the same start: from each empty circle the centre moves
 *    along the bisector of two contacts, away from the third, until a
 *    further point touches; it stops when the contacts span the centre. One
 *    O(N) pass per step; steps grow slowly with N (iterations reports
 *    them). Profiles of at most 1024 points are then searched globally: a
 *    branch-and-bound over squares of the points' box (the nearest-point
 *    distance at a square's centre plus its half diagonal bounds the square;
 *    squares outside the hull or unable to beat the best circle are
 *    dropped, small ones start further ascents), so that a larger empty
 *    circle in another pocket of the profile is found; O(N) per square, a
 *    few hundred squares on roundness profiles.
 * The exchange and the ascent end at a reference whose certificate holds
 * (first-order optimality; for MCCI also global, the problem being convex).
 * On roundness profiles, whose deviations are small next to the radius (the
 * zone's width is then nearly convex and the nearest-point distance nearly
 * concave in the centre), that is the global optimum, as the tests check
 * against brute force over all triples and quadruples of points, full
 * circles and open arcs alike. Beyond 1024 points the MICI is the ascent's:
 * on a profile with concave stretches (deep lobes) it can end in a pocket,
 * an empty circle that no small move enlarges (its certificate holds) but
 * not the largest. The MZCI exchange on short arcs with lobes of several
 * percent of the radius can end without a certificate
 * (kform_errNotCertified), never with a wrong zone.
 *
 * On success every field of the record is written (the uncertainties and the
 * covariance are 0 for references other than kform_lsci) and every figure is
 * finite.
 *
 * Returns:
 *  - 0 on success.
 *  - ksys_errNullPointer (params or result null, or points null with count > 0),
 *    kform_errBadReference (result untouched).
 *  - kform_errTooFewPoints: fewer than 4 points (kform_lsci) or 3 (the others).
 *  - kform_errNonFinite: a coordinate is NaN or infinite.
 *  - kform_errCoincident: every point is the same.
 *  - kform_errCollinear: kform_lsci, kform_mzci, kform_mici on points on one
 *    line (kform_mcci evaluates them: the circle on the two extreme points).
 *  - kform_errNotSurrounding: kform_mici on points that surround no centre.
 *  - kform_errOutOfRange: a figure overflows (coordinate differences beyond
 *    about 1e150).
 *  - kform_errNotCertified: the search ended without its certificate
 *    (exhausted exchanges on data at the limit of double precision).
 *  - the statuses of kmath_circleFit (kform_lsci), the cancellation poll's
 *    status, runtime statuses (ksys_errOutOfMemory).
 * After a failure the record holds its defaults (as after
 * kform_roundnessResult_reset), except for the failures that leave it
 * untouched as listed.
 */
KORFORM_API kStatus kform_roundnessFit(const kmath_vect* points, int32_t count, const kform_roundnessParams* params,
                                       kform_roundnessResult* result);

/**
 * The weighted least-squares circle: minimises sum w_i (|p_i - c| - r)^2.
 * Only params.reference = kform_lsci takes weights (kform_errWeightsNotSupported
 * otherwise, result untouched).
 *
 * weights: in, `count` relative weights (caller-owned): multiplying every
 * weight by one factor changes nothing. Points of weight 0 take no part
 * (pointCount counts the others).
 *
 * The circle is the fit library's weighted fit with its geometric
 * refinement (kmath_circleFitWeighted with refine: a weighted algebraic
 * start, then the solver's steps on sum w_i (|p_i - c| - r)^2, O(N) per
 * step); iterations is 0, as for the unweighted circle.
 * The covariance is s^2 (J^T W J)^-1 with s^2 = sum w_i e_i^2 / (n - 3), n
 * the points of positive weight; RONq is sqrt(sum w_i e_i^2 / sum w_i);
 * RONt, RONp, RONv cover the points of positive weight.
 *
 * Returns as kform_roundnessFit, and kform_errNegativeWeight (a weight below
 * 0), kform_errNonFinite (a NaN or infinite weight), kform_errTooFewPoints
 * (fewer than 4 points of positive weight), ksys_errNullPointer (weights null
 * with count > 0).
 */
KORFORM_API kStatus kform_roundnessFitWeighted(const kmath_vect* points, const double* weights, int32_t count,
                                               const kform_roundnessParams* params, kform_roundnessResult* result);

/**
 * Checks the certificate of a roundness result against its points, with the
 * same predicate the fit applies before it reports success.
 *
 * points, count: in, the points the result was computed from. result: in.
 * holds: out, 1 when the certificate holds, else 0:
 *  - every point lies within [innerRadius - tol, outerRadius + tol] of the
 *    centre, tol = 64 * DBL_EPSILON * (the largest coordinate magnitude +
 *    outerRadius);
 *  - every contact is a valid index and lies within tol of its circle
 *    (outerRadius for kform_sideOuter, innerRadius for kform_sideInner);
 *  - kform_mzci: two outer and two inner contacts alternate around the
 *    centre (or the zone is at most tol wide); kform_mcci, kform_mici: the
 *    contacts' directions from the centre span it; kform_lsci: no contacts
 *    (the least-squares circle has no contact certificate; only the bounds
 *    and the figures' consistency are checked).
 * Cost O(N), no allocation, no poll.
 *
 * Returns 0 (holds written), ksys_errNullPointer (a null argument, or points
 * null with count > 0; holds untouched), kform_errBadReference (the record's
 * reference is out of range).
 */
KORFORM_API kStatus kform_roundnessVerify(const kmath_vect* points, int32_t count,
                                          const kform_roundnessResult* result, int32_t* holds);

KORFIT_END_C

#endif /* KORFORM_ROUNDNESS_H */
