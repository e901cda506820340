/*
 * korfit status codes.
 *
 * Every korfit function returns a kStatus: 0 on success, a negative code on
 * failure, never a positive value. Statuses from the runtime (korrt/api.h:
 * out of memory, bad count, a matrix that cannot be solved, a conic that is
 * no ellipse, the cancellation poll's status ...) are passed up unchanged,
 * so a caller may see any of those as well as the codes below.
 */
#ifndef KORFIT_STATUS_H
#define KORFIT_STATUS_H

#include "korfit/export.h"

/** Generic failure: the fixed-radius centre refinement got fewer than 3 points. */
#define kmath_errFailure KORRT_STATUS(0x80000000)
/** The points do not determine the model: too few points for the fit, a
 *  point set whose scatter has no principal direction (line), a degenerate
 *  conic (ellipse) or a singular accumulated system (circle). */
#define kmath_errDegenerate KORRT_STATUS(0x80000582)
/** A runtime matrix does not have the 4 x 4 shape the algebraic circle fit expects. */
#define kmath_errMatrixShape KORRT_STATUS(0x8000058A)
/** rmsThreshold is below zero. A NaN threshold is not below zero and passes. */
#define kmath_errRmsThreshold KORRT_STATUS(0x80000B21)
/** ignoreCount is below zero. */
#define kmath_errIgnoreCount KORRT_STATUS(0x80000B22)
/** The weighted circle fit was asked to leave points out. */
#define kmath_errIgnoreWithWeights KORRT_STATUS(0x80000B23)
/** A weight vector's length does not match the points. */
#define kmath_errWeightCount KORRT_STATUS(0x80000B24)
/** The weighted circle fit received a weight below zero. */
#define kmath_errNegativeWeight KORRT_STATUS(0x80000B25)
/** A selector (mode, dof, method) is out of range. */
#define kmath_errBadMode KORRT_STATUS(0x80000B26)
/** The circle fit's fixedRadius is below zero. */
#define kmath_errNegativeRadius KORRT_STATUS(0x80000B27)
/** The correspondences do not determine the transform (too few pairs, no
 *  positive total weight, a singular system, no usable rotation). */
#define kmath_errUnderdetermined KORRT_STATUS(0x80000B28)
/** The point, target and weight vectors of a pairwise fit differ in length. */
#define kmath_errSizeMismatch KORRT_STATUS(0x80000B29)
/** The parabola fit's iterations is 0 or below. */
#define kmath_errIterationCount KORRT_STATUS(0x80000B2A)
/** Too few points (circle fits) or too little total weight (algebraic circle fit). */
#define kmath_errTooFewPoints KORRT_STATUS(0x80000B2D)
/** The circle fit's algebraicMethod is not 0 to 4. */
#define kmath_errBadMethod KORRT_STATUS(0x80000B2E)
/** The circle fit's parameters combine an algebraic method with an outlier
 *  search, or a fixed radius with an algebraic method and no refinement. */
#define kmath_errParamCombination KORRT_STATUS(0x80000B2F)
/** The fixed-point ellipse fit's points leave the range its 64-bit integer
 *  moments can hold (a centred coordinate, power, product or sum overflows). */
#define kmath_errFixedPointRange KORRT_STATUS(0x80000B30)

#endif /* KORFIT_STATUS_H */
