/*
 * korrt geometry values: 2-D vectors, 2 x 2 matrices, affine and rigid
 * transforms, and tolerance comparisons.
 *
 * Angles are in radians. A direction angle a stands for the unit vector
 * (cos a, sin a); getters return angles in (-pi, pi].
 */
#ifndef KORRT_GEOMETRY_H
#define KORRT_GEOMETRY_H

#include "korrt/api.h"

KORRT_BEGIN_C

/** A point or vector in the plane (16 bytes). Point arrays are contiguous. */
typedef struct kmath_vect {
    double x;
    double y;
} kmath_vect;

/** A row-major 2 x 2 matrix ((m00, m01), (m10, m11)). */
typedef struct kmath_matrix {
    double m00;
    double m01;
    double m10;
    double m11;
} kmath_matrix;

/**
 * An affine transform: translation first, then the row-major linear part.
 * Maps (x, y) to (m00*x + m01*y + tx, m10*x + m11*y + ty). 48 bytes.
 */
typedef struct kmath_xformLinear {
    kmath_vect translation;
    kmath_matrix matrix;
} kmath_xformLinear;

/**
 * A rigid transform: rotation by `angle` followed by `translation` (40 bytes).
 * The cosine and sine are cached; use the functions below rather than the
 * members.
 */
typedef struct kmath_xformRigid {
    double angle;
    double cosine;
    double sine;
    kmath_vect translation;
} kmath_xformRigid;

/* ---- vectors ---------------------------------------------------------- */

/** out = (x, y). Returns 0, or ksys_errNullPointer for a null out. */
KORRT_API kStatus kmath_vect_init(kmath_vect* out, double x, double y);
/** out = a + b. out may be the same object as a or b. */
KORRT_API kStatus kmath_vect_initAdd(kmath_vect* out, const kmath_vect* a, const kmath_vect* b);
/** out = a - b. out may be the same object as a or b. */
KORRT_API kStatus kmath_vect_initSubtract(kmath_vect* out, const kmath_vect* a, const kmath_vect* b);
/** out = s * v. out may be the same object as v. */
KORRT_API kStatus kmath_vect_initMultiply(kmath_vect* out, const kmath_vect* v, double s);
/** *out = a.x*b.x + a.y*b.y. */
KORRT_API kStatus kmath_vect_dot(const kmath_vect* a, const kmath_vect* b, double* out);
/** out = v / |v|. A zero vector gives (0, 0) rather than NaN; returns 0. */
KORRT_API kStatus kmath_vect_getUnit(const kmath_vect* v, kmath_vect* out);
/** *angle = atan2(v.y, v.x), in (-pi, pi] (a negative zero y on the negative
 *  x axis gives pi); the zero vector, of either sign, gives 0. */
KORRT_API kStatus kmath_vect_getDirection(const kmath_vect* v, double* angle);

/* ---- 2 x 2 matrices --------------------------------------------------- */

/** out = ((m00, m01), (m10, m11)). */
KORRT_API kStatus kmath_matrix_init(kmath_matrix* out, double m00, double m01, double m10, double m11);
/** out = m * p. out may be the same object as p. */
KORRT_API kStatus kmath_matrix_mapPoint(const kmath_matrix* m, const kmath_vect* p, kmath_vect* out);

/* ---- affine transforms ------------------------------------------------ */

/** out = identity (zero translation, identity matrix). */
KORRT_API kStatus kmath_xformLinear_initIdentity(kmath_xformLinear* out);
/** out = matrix * p + translation. out may be the same object as p. */
KORRT_API kStatus kmath_xformLinear_mapPoint(const kmath_xformLinear* t, const kmath_vect* p, kmath_vect* out);
/**
 * out = the inverse of t. The determinant is formed after dividing the matrix
 * by a power of two near its largest entry, so invertible matrices of any
 * scale are inverted. Returns kmath_errSingularTransform (out untouched)
 * when an entry of t is not finite, the matrix is singular in double
 * precision (that scaled determinant is 0), or an entry of the inverse would
 * not be finite. out may be the same object as t.
 */
KORRT_API kStatus kmath_xformLinear_getInverse(const kmath_xformLinear* t, kmath_xformLinear* out);

/* ---- rigid transforms ------------------------------------------------- */

/**
 * out = rotation by *angle, then translation (tx, ty). Rotating the x axis by
 * a line's angle (kmath_shapeFLine_getAngle) gives the line's direction.
 */
KORRT_API kStatus kmath_xformRigid_initAngleTransElements(kmath_xformRigid* out, const double* angle, double tx,
                                                          double ty);
/** As kmath_xformRigid_initAngleTransElements with the translation as a vector. */
KORRT_API kStatus kmath_xformRigid_initAngleTrans(kmath_xformRigid* out, const double* angle,
                                                  const kmath_vect* translation);
/** out = R * p + t. out may be the same object as p. */
KORRT_API kStatus kmath_xformRigid_mapPoint(const kmath_xformRigid* t, const kmath_vect* p, kmath_vect* out);
/** out = the inverse motion. out may be the same object as t. */
KORRT_API kStatus kmath_xformRigid_getInverse(const kmath_xformRigid* t, kmath_xformRigid* out);
/** out maps p to a(b(p)). out may be the same object as a or b. */
KORRT_API kStatus kmath_xformRigid_initCompose(kmath_xformRigid* out, const kmath_xformRigid* a,
                                               const kmath_xformRigid* b);

/* ---- comparisons (truth values, not statuses) ------------------------- */

/** Nonzero when |a - b| <= tolerance (NaN compares unequal). */
KORRT_API int32_t kmath_double_epsilonEqual(double a, double b, double tolerance);
/** Nonzero when a == b. */
KORRT_API int32_t kmath_double_equal(double a, double b);
/**
 * Nonzero when the angles *a and *b name the same direction within
 * *tolerance, whole turns ignored: the difference is reduced to [-pi, pi]
 * before it is compared.
 */
KORRT_API int32_t kmath_radian_epsilonEqual(const double* a, const double* b, const double* tolerance);

KORRT_END_C

#endif /* KORRT_GEOMETRY_H */
