/*
 * korrt shapes: lines, parabolas and ellipses held by value.
 */
#ifndef KORRT_SHAPES_H
#define KORRT_SHAPES_H

#include "korrt/geometry.h"

KORRT_BEGIN_C

/**
 * A line: the points (x, y) with c*y - s*x = d, for the unit direction (c, s)
 * and the signed distance d. The signed distance of a point is
 * s*x - c*y + d. 48 bytes; `distance` is the first member and may be read and
 * written directly; reach the direction through the functions below.
 */
typedef struct kmath_shapeFLine {
    double distance;
    double cosine;
    double sine;
    double reserved[3];
} kmath_shapeFLine;

/**
 * A parabola: in its own frame the curve y = coefficient * x^2; `pose` maps
 * the own frame into the caller's frame. Both members may be written directly.
 */
typedef struct kmath_shapeParabola {
    kmath_xformRigid pose;
    double coefficient;
} kmath_shapeParabola;

/**
 * An ellipse (104 bytes): the image of the unit circle under an affine map.
 * Use the functions below; the members are the runtime's.
 */
typedef struct kmath_shapeEllipse {
    kmath_vect center;
    double radii[2];
    double angle;
    double cosAngle;
    double sinAngle;
    kmath_xformLinear xform;
} kmath_shapeEllipse;

/* ---- lines ------------------------------------------------------------ */

/** The x axis: direction (1, 0), distance 0. */
KORRT_API kStatus kmath_shapeFLine_init(kmath_shapeFLine* line);
/** The line with direction (c, s) (taken as given, expected to be a unit vector) and distance d. */
KORRT_API kStatus kmath_shapeFLine_initCosSinDistance(kmath_shapeFLine* line, double c, double s, double d);
/** *out = c. */
KORRT_API kStatus kmath_shapeFLine_getCosine(const kmath_shapeFLine* line, double* out);
/** *out = s. */
KORRT_API kStatus kmath_shapeFLine_getSine(const kmath_shapeFLine* line, double* out);
/** *angle = atan2(s, c), in (-pi, pi] (a negative zero sine with c < 0 gives pi). */
KORRT_API kStatus kmath_shapeFLine_getAngle(const kmath_shapeFLine* line, double* angle);
/** Direction = (cos *angle, sin *angle); the distance member is kept. */
KORRT_API kStatus kmath_shapeFLine_setAngle(kmath_shapeFLine* line, const double* angle);
/** *out = s*p.x - c*p.y + d, the signed perpendicular distance of p. */
KORRT_API kStatus kmath_shapeFLine_distanceFrom(const kmath_shapeFLine* line, const kmath_vect* p, double* out);

/* ---- parabolas -------------------------------------------------------- */

/** Identity pose and coefficient 1 (the curve y = x^2). */
KORRT_API kStatus kmath_shapeParabola_init(kmath_shapeParabola* parabola);

/* ---- ellipses --------------------------------------------------------- */

/**
 * The image of the unit circle under xform. radii[0] >= radii[1] >= 0 are the
 * singular values of its matrix, each to a few ulps of its own size (the
 * smaller one is |det| / radii[0], so thin ellipses keep it), `angle` (in
 * (-pi/2, pi/2]) the direction of the radii[0] axis, and the centre its
 * translation. The identity gives the unit circle at the origin (radii 1,
 * angle 0). A singular matrix gives a degenerate ellipse (radii[1] = 0);
 * the call does not fail.
 */
KORRT_API kStatus kmath_shapeEllipse_initFromXform(kmath_shapeEllipse* ellipse, const kmath_xformLinear* xform);
/**
 * The ellipse A*x^2 + B*x*y + C*y^2 + D*x + E*y + F = 0 (coefficients taken
 * up to a common factor of either sign: they are first divided by a power of
 * two near the largest |coefficient|, with the sign making A + C positive, so
 * any factor works and power-of-two factors give bit-identical results).
 * Fails with kmath_errConicNotEllipse when 4AC - B^2 <= 0 (no ellipse:
 * parabola, hyperbola, line pair) and with kmath_errConicImaginary when the
 * conic has no real points or only one, or a coefficient is not finite; the
 * ellipse is untouched on failure.
 *
 * Accuracy: the radii are recovered to a relative error of a few
 * eps * ((|centre| + radii[0]) / radii[1])^2, which is also how far rounding
 * the six coefficients moves them.
 */
KORRT_API kStatus kmath_shapeEllipse_initAlgebraic(kmath_shapeEllipse* ellipse, double a, double b, double c,
                                                   double d, double e, double f);
/** *center = the centre. */
KORRT_API kStatus kmath_shapeEllipse_getCenter(const kmath_shapeEllipse* ellipse, kmath_vect* center);
/** Moves the ellipse to *center; radii and orientation are unchanged. */
KORRT_API kStatus kmath_shapeEllipse_setCenter(kmath_shapeEllipse* ellipse, const kmath_vect* center);
/** radii[0] = the larger semi-axis, radii[1] = the smaller one. */
KORRT_API kStatus kmath_shapeEllipse_getRadii(const kmath_shapeEllipse* ellipse, double radii[2]);
/** *angle = the direction of the radii[0] axis, in (-pi/2, pi/2]. */
KORRT_API kStatus kmath_shapeEllipse_getAngle(const kmath_shapeEllipse* ellipse, double* angle);
/**
 * *xform = the canonical map of the unit circle onto the ellipse: translation
 * = centre, matrix = R(angle) * diag(radii[0], radii[1]).
 */
KORRT_API kStatus kmath_shapeEllipse_getXform(const kmath_shapeEllipse* ellipse, kmath_xformLinear* xform);

KORRT_END_C

#endif /* KORRT_SHAPES_H */
