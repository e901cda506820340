/*
 * korrt 3-vectors of doubles.
 *
 * A kmath_vect3 is three doubles (x, y, z) held by value and passed by
 * address; an array of three doubles has the same layout. Every function
 * returns 0, or ksys_errNullPointer for a null argument (nothing is written
 * then). Outputs may be the same object as an input.
 */
#ifndef KORRT_VECT3_H
#define KORRT_VECT3_H

#include "korrt/api.h"

KORRT_BEGIN_C

/** A vector of three doubles. */
typedef struct kmath_vect3 {
    double x;
    double y;
    double z;
} kmath_vect3;

/**
 * *length = sqrt(x^2 + y^2 + z^2), computed with an exact power-of-two
 * rescaling so that no finite vector overflows or underflows on the way; the
 * relative error is below 2 units of rounding. A vector with an infinite
 * component has length +inf; otherwise a NaN component gives NaN.
 */
KORRT_API kStatus kmath_vect3_getLength(const kmath_vect3* v, double* length);

/**
 * *out = v / |v|, each component divided by the length above. The zero
 * vector gives (0, 0, 0) rather than NaN, as the 2-D kmath_vect_getUnit
 * does; a non-finite length gives non-finite components.
 */
KORRT_API kStatus kmath_vect3_getUnit(const kmath_vect3* v, kmath_vect3* out);

/** *out = a x b = (ay*bz - az*by, az*bx - ax*bz, ax*by - ay*bx). */
KORRT_API kStatus kmath_vect3_cross(const kmath_vect3* a, const kmath_vect3* b, kmath_vect3* out);

/** *out = (0, 0, 0). */
KORRT_API kStatus kmath_vect3_initClear(kmath_vect3* out);

KORRT_END_C

#endif /* KORRT_VECT3_H */
