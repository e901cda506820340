// Lines, parabolas and ellipses.
#include "korrt/shapes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

static_assert(sizeof(kmath_shapeFLine) == 48, "a line is 48 bytes");
static_assert(offsetof(kmath_shapeFLine, distance) == 0, "the signed distance is the first member of a line");
static_assert(sizeof(kmath_shapeParabola) == 48 && offsetof(kmath_shapeParabola, coefficient) == 40,
              "a parabola is a rigid pose followed by its coefficient");
static_assert(sizeof(kmath_shapeEllipse) == 104, "an ellipse is 104 bytes");

namespace {

// Axis angles are reported in (-pi/2, pi/2]: an axis has no orientation.
double normaliseAxisAngle(double angle) {
    constexpr double kHalfTurn = std::numbers::pi;
    while (angle > kHalfTurn / 2) {
        angle -= kHalfTurn;
    }
    while (angle <= -kHalfTurn / 2) {
        angle += kHalfTurn;
    }
    return angle;
}

// atan2 gives -pi for a negative zero sine; directions are reported in (-pi, pi].
double halfOpenAngle(double angle) {
    return angle == -std::numbers::pi ? std::numbers::pi : angle;
}

// m00*m11 - m01*m10 without cancellation beyond one rounding (Kahan's
// algorithm with fused multiply-adds): the minor radius of a thin ellipse is
// formed from it and must keep its relative accuracy.
double determinant(const kmath_matrix& m) {
    const double w = m.m01 * m.m10;
    const double error = std::fma(-m.m01, m.m10, w);
    const double product = std::fma(m.m00, m.m11, -w);
    return product + error;
}

// Fills every member from the canonical description.
void setEllipse(kmath_shapeEllipse* e, kmath_vect center, double major, double minor, double angle) {
    e->center = center;
    e->radii[0] = major;
    e->radii[1] = minor;
    e->angle = angle;
    e->cosAngle = std::cos(angle);
    e->sinAngle = std::sin(angle);
    e->xform.translation = center;
    e->xform.matrix = kmath_matrix{e->cosAngle * major, -e->sinAngle * minor, e->sinAngle * major, e->cosAngle * minor};
}

}  // namespace

extern "C" {

KORRT_API kStatus kmath_shapeFLine_init(kmath_shapeFLine* line) {
    return kmath_shapeFLine_initCosSinDistance(line, 1.0, 0.0, 0.0);
}

KORRT_API kStatus kmath_shapeFLine_initCosSinDistance(kmath_shapeFLine* line, double c, double s, double d) {
    if (line == nullptr) {
        return ksys_errNullPointer;
    }
    *line = kmath_shapeFLine{d, c, s, {0.0, 0.0, 0.0}};
    return 0;
}

KORRT_API kStatus kmath_shapeFLine_getCosine(const kmath_shapeFLine* line, double* out) {
    if (line == nullptr || out == nullptr) {
        return ksys_errNullPointer;
    }
    *out = line->cosine;
    return 0;
}

KORRT_API kStatus kmath_shapeFLine_getSine(const kmath_shapeFLine* line, double* out) {
    if (line == nullptr || out == nullptr) {
        return ksys_errNullPointer;
    }
    *out = line->sine;
    return 0;
}

KORRT_API kStatus kmath_shapeFLine_getAngle(const kmath_shapeFLine* line, double* angle) {
    if (line == nullptr || angle == nullptr) {
        return ksys_errNullPointer;
    }
    *angle = halfOpenAngle(std::atan2(line->sine, line->cosine));
    return 0;
}

KORRT_API kStatus kmath_shapeFLine_setAngle(kmath_shapeFLine* line, const double* angle) {
    if (line == nullptr || angle == nullptr) {
        return ksys_errNullPointer;
    }
    line->cosine = std::cos(*angle);
    line->sine = std::sin(*angle);
    return 0;
}

KORRT_API kStatus kmath_shapeFLine_distanceFrom(const kmath_shapeFLine* line, const kmath_vect* p, double* out) {
    if (line == nullptr || p == nullptr || out == nullptr) {
        return ksys_errNullPointer;
    }
    *out = line->sine * p->x - line->cosine * p->y + line->distance;
    return 0;
}

KORRT_API kStatus kmath_shapeParabola_init(kmath_shapeParabola* parabola) {
    if (parabola == nullptr) {
        return ksys_errNullPointer;
    }
    constexpr double kNoRotation = 0.0;
    kmath_xformRigid_initAngleTransElements(&parabola->pose, &kNoRotation, 0.0, 0.0);
    parabola->coefficient = 1.0;
    return 0;
}

KORRT_API kStatus kmath_shapeEllipse_initFromXform(kmath_shapeEllipse* ellipse, const kmath_xformLinear* xform) {
    if (ellipse == nullptr || xform == nullptr) {
        return ksys_errNullPointer;
    }
    // Closed-form SVD of the 2 x 2 matrix: M = R(beta) diag(q + r, q - r) R(-gamma).
    const kmath_matrix& m = xform->matrix;
    const double e = (m.m00 + m.m11) * 0.5;
    const double f = (m.m00 - m.m11) * 0.5;
    const double g = (m.m10 + m.m01) * 0.5;
    const double h = (m.m10 - m.m01) * 0.5;
    const double q = std::hypot(e, h);
    const double r = std::hypot(f, g);
    const double beta = (std::atan2(g, f) + std::atan2(h, e)) * 0.5;
    // The major radius q + r has no cancellation; q - r would lose the minor
    // radius of a thin ellipse to rounding, so it is formed as |det| / major.
    const double major = q + r;
    const double minor = major > 0.0 ? std::fabs(determinant(m)) / major : 0.0;
    setEllipse(ellipse, xform->translation, major, std::min(minor, major), normaliseAxisAngle(beta));
    return 0;
}

KORRT_API kStatus kmath_shapeEllipse_initAlgebraic(kmath_shapeEllipse* ellipse, double a, double b, double c,
                                                   double d, double e, double f) {
    if (ellipse == nullptr) {
        return ksys_errNullPointer;
    }
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d) || !std::isfinite(e) ||
        !std::isfinite(f)) {
        return kmath_errConicImaginary;
    }
    // The conic is defined up to a common factor: divide by the power of two
    // nearest the largest coefficient (exact) and fix the sign so that
    // a + c > 0, so that no factor can overflow or underflow the products
    // below and factors of either sign give the same ellipse.
    const double largest = std::max({std::fabs(a), std::fabs(b), std::fabs(c), std::fabs(d), std::fabs(e),
                                     std::fabs(f)});
    if (largest > 0.0) {
        int exponent = 0;
        std::frexp(largest, &exponent);
        const double sign = (a + c) < 0.0 ? -1.0 : 1.0;
        const auto normalise = [exponent, sign](double value) { return sign * std::ldexp(value, -exponent); };
        a = normalise(a);
        b = normalise(b);
        c = normalise(c);
        d = normalise(d);
        e = normalise(e);
        f = normalise(f);
    }
    const double discriminant = 4.0 * a * c - b * b;
    if (!(discriminant > 0.0)) {
        return kmath_errConicNotEllipse;
    }
    // Centre: the gradient vanishes, [2a b; b 2c] (x, y) = -(d, e).
    const double x0 = (b * e - 2.0 * c * d) / discriminant;
    const double y0 = (b * d - 2.0 * a * e) / discriminant;
    // The conic's value at the centre, evaluated in full: the gradient
    // vanishes there, so the centre's rounding enters only to second order
    // (the shortcut f + (d*x0 + e*y0)/2 is first-order sensitive to it).
    const double valueAtCenter = (a * x0 + b * y0 + d) * x0 + (c * y0 + e) * y0 + f;
    // Eigen-decomposition of the quadratic form [[a, b/2], [b/2, c]].
    const double phi = 0.5 * std::atan2(b, a - c);
    const double cp = std::cos(phi);
    const double sp = std::sin(phi);
    const double lambdaPhi = a * cp * cp + b * sp * cp + c * sp * sp;
    const double lambdaOrtho = a * sp * sp - b * sp * cp + c * cp * cp;
    const double r2Phi = -valueAtCenter / lambdaPhi;
    const double r2Ortho = -valueAtCenter / lambdaOrtho;
    if (!(r2Phi > 0.0) || !(r2Ortho > 0.0) || !std::isfinite(r2Phi) || !std::isfinite(r2Ortho)) {
        return kmath_errConicImaginary;
    }
    const double rPhi = std::sqrt(r2Phi);
    const double rOrtho = std::sqrt(r2Ortho);
    const kmath_vect center{x0, y0};
    if (rPhi >= rOrtho) {
        setEllipse(ellipse, center, rPhi, rOrtho, normaliseAxisAngle(phi));
    } else {
        setEllipse(ellipse, center, rOrtho, rPhi, normaliseAxisAngle(phi + std::numbers::pi / 2));
    }
    return 0;
}

KORRT_API kStatus kmath_shapeEllipse_getCenter(const kmath_shapeEllipse* ellipse, kmath_vect* center) {
    if (ellipse == nullptr || center == nullptr) {
        return ksys_errNullPointer;
    }
    *center = ellipse->center;
    return 0;
}

KORRT_API kStatus kmath_shapeEllipse_setCenter(kmath_shapeEllipse* ellipse, const kmath_vect* center) {
    if (ellipse == nullptr || center == nullptr) {
        return ksys_errNullPointer;
    }
    ellipse->center = *center;
    ellipse->xform.translation = *center;
    return 0;
}

KORRT_API kStatus kmath_shapeEllipse_getRadii(const kmath_shapeEllipse* ellipse, double radii[2]) {
    if (ellipse == nullptr || radii == nullptr) {
        return ksys_errNullPointer;
    }
    radii[0] = ellipse->radii[0];
    radii[1] = ellipse->radii[1];
    return 0;
}

KORRT_API kStatus kmath_shapeEllipse_getAngle(const kmath_shapeEllipse* ellipse, double* angle) {
    if (ellipse == nullptr || angle == nullptr) {
        return ksys_errNullPointer;
    }
    *angle = ellipse->angle;
    return 0;
}

KORRT_API kStatus kmath_shapeEllipse_getXform(const kmath_shapeEllipse* ellipse, kmath_xformLinear* xform) {
    if (ellipse == nullptr || xform == nullptr) {
        return ksys_errNullPointer;
    }
    *xform = ellipse->xform;
    return 0;
}

}  // extern "C"
