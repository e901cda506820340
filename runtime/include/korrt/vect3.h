/*
 * korrt 3-vectors of doubles, and fixed-point 3-vectors of int64.
 *
 * A kmath_vect3 is three doubles (x, y, z) held by value and passed by
 * address; an array of three doubles has the same layout. Every function
 * on them returns 0, or ksys_errNullPointer for a null argument (nothing is written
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
 * relative error is below 2 * DBL_EPSILON. A vector with an infinite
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

/* ---- fixed-point 3-vectors ---------------------------------------------- */

/**
 * A vector of three signed 64-bit fixed-point values; the number of fraction
 * bits F (0 to 62) is passed to each function, so a component c stands for
 * c / 2^F. All arithmetic is exact in 128 bits; each result is rounded once
 * to the nearest representable value (halves away from zero). A result that
 * does not fit in 64 bits gives kmath_errFixedPointOverflow, a fraction bit
 * count outside 0..62 gives ksys_errBadCount, a null argument
 * ksys_errNullPointer; nothing is written on failure. Outputs may be the
 * same object as an input.
 */
typedef struct kmath_vect3Fixed64 {
    int64_t x;
    int64_t y;
    int64_t z;
} kmath_vect3Fixed64;

/** Largest number of fraction bits the fixed-point 3-vector functions accept. */
#define kmath_vect3Fixed64_maxFractionBits 62

/** *out = (0, 0, 0). */
KORRT_API kStatus kmath_vect3Fixed64_initClear(kmath_vect3Fixed64* out);

/**
 * *out = a x b with F fraction bits: each component is the exact 128-bit
 * difference of products (2F fraction bits) shifted right by F with rounding.
 */
KORRT_API kStatus kmath_vect3Fixed64_cross(const kmath_vect3Fixed64* a, const kmath_vect3Fixed64* b,
                                          int32_t fractionBits, kmath_vect3Fixed64* out);

/**
 * *length = sqrt(x^2 + y^2 + z^2) with the components' F fraction bits,
 * rounded to the nearest integer (the exact integer square root of the
 * 128-bit sum of squares, rounded). The sum of squares cannot overflow; a
 * length above INT64_MAX gives kmath_errFixedPointOverflow.
 */
KORRT_API kStatus kmath_vect3Fixed64_getLength(const kmath_vect3Fixed64* v, int32_t fractionBits, int64_t* length);

/**
 * *unit = v / length with F fraction bits (each component v * 2^F / length,
 * rounded), for the length from kmath_vect3Fixed64_getLength. A length of 0
 * or below gives the zero vector (as the floating-point unit vector of the
 * zero vector does).
 */
KORRT_API kStatus kmath_vect3Fixed64_getUnitFromLength(const kmath_vect3Fixed64* v, int64_t length,
                                                      int32_t fractionBits, kmath_vect3Fixed64* unit);

KORRT_END_C

#endif /* KORRT_VECT3_H */
