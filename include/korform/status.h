/*
 * korform status codes and export macro.
 *
 * Every korform function returns a kStatus: 0 on success, a negative code on
 * failure, never a positive value. Besides the codes below a caller may see
 * the fit library's codes (korfit/status.h) and the runtime's (korrt/api.h:
 * out of memory, the cancellation poll's status ...), passed up unchanged.
 * korform's codes lie in 0x80000C01 .. 0x80000C0F and collide with neither.
 */
#ifndef KORFORM_STATUS_H
#define KORFORM_STATUS_H

#include "korfit/status.h"

#if defined(_WIN32)
#  if defined(KORFORM_BUILDING)
#    define KORFORM_API __declspec(dllexport)
#  else
#    define KORFORM_API __declspec(dllimport)
#  endif
#else
#  define KORFORM_API __attribute__((visibility("default")))
#endif

/** Fewer points (or, for the weighted fit, fewer points of positive weight)
 *  than the reference needs: 4 for the least-squares circle, 3 for the other
 *  circles, 3 for the least-squares line, 2 for the minimum-zone line. */
#define kform_errTooFewPoints KORRT_STATUS(0x80000C01)
/** Every point is the same point: there is no profile to evaluate. */
#define kform_errCoincident KORRT_STATUS(0x80000C02)
/** Maximum inscribed circle: the points do not surround a centre (an open
 *  arc, a cluster): the largest empty circle is not held by contacts around
 *  its centre. */
#define kform_errNotSurrounding KORRT_STATUS(0x80000C03)
/** A coordinate or weight is NaN or infinite. */
#define kform_errNonFinite KORRT_STATUS(0x80000C04)
/** The reference selector is not one of the family's references. */
#define kform_errBadReference KORRT_STATUS(0x80000C05)
/** A weight is below zero. */
#define kform_errNegativeWeight KORRT_STATUS(0x80000C06)
/** Roundness: the points lie on one straight line (or so nearly that the
 *  zone's centre leaves every bound): no reference circle exists. */
#define kform_errCollinear KORRT_STATUS(0x80000C07)
/** A figure of the evaluation is not finite (coordinates whose differences
 *  or squares overflow the double range); nothing is reported as success. */
#define kform_errOutOfRange KORRT_STATUS(0x80000C08)
/** The optimality check of a minimum-zone, inscribed or circumscribed
 *  reference failed after the search (ill-conditioned data at the limit of
 *  double precision); the result is not reported as a success. */
#define kform_errNotCertified KORRT_STATUS(0x80000C09)
/** Weights were given for a reference that takes none (only the
 *  least-squares circle is weighted). */
#define kform_errWeightsNotSupported KORRT_STATUS(0x80000C0A)

/** Contact sides (kform_roundnessResult.contactSides, kform_straightnessResult.contactSides). */
#define kform_sideOuter 1  /**< on the outer circle (all points inside it), or on the band's line the normal points to */
#define kform_sideInner -1 /**< on the inner circle (all points outside it), or on the band's other line */

#endif /* KORFORM_STATUS_H */
