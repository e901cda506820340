// 2-D vectors, 2 x 2 matrices, affine and rigid transforms, comparisons.
#include "korrt/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

// Plain value functions over 2-D vectors, 2 x 2 matrices and two kinds of transform. The
// pointer-taking functions that return a status check for null first and write their result only
// once the inputs have been read, so out may be one of the inputs. The affine transform stores a
// general matrix, and inverting it can fail. The rigid one stores its angle next to the cosine and
// sine, and mapping, inverting and composing work from the stored pair, so the three fields must
// be kept in step. The comparisons at the end return 1 or 0 instead of a status.
static_assert(sizeof(kmath_vect) == 16, "a point is two doubles");
static_assert(sizeof(kmath_matrix) == 32, "a 2 x 2 matrix is four doubles, row-major");
static_assert(sizeof(kmath_xformLinear) == 48, "an affine transform is a translation then a 2 x 2 matrix");
static_assert(offsetof(kmath_xformLinear, translation) == 0 && offsetof(kmath_xformLinear, matrix) == 16,
              "the translation comes first");
// Brace initialisers below list the entries by position as m00, m01, m10, m11; swapping m01 and
// m10 in the struct would silently transpose those matrices.
static_assert(offsetof(kmath_matrix, m01) == 8 && offsetof(kmath_matrix, m10) == 16, "row-major order");
static_assert(sizeof(kmath_xformRigid) == 40, "a rigid transform is 40 bytes");

namespace {

// Sets the three rotation fields together and leaves the translation to the caller. The angle is
// kept as given, not reduced to one turn.
void setRotation(kmath_xformRigid* out, double angle) {
    out->angle = angle;
    out->cosine = std::cos(angle);
    out->sine = std::sin(angle);
}

}  // namespace

extern "C" {

KORRT_API kStatus kmath_vect_init(kmath_vect* out, double x, double y) {
    if (out == nullptr) {
        return ksys_errNullPointer;
    }
    out->x = x;
    out->y = y;
    return 0;
}

KORRT_API kStatus kmath_vect_initAdd(kmath_vect* out, const kmath_vect* a, const kmath_vect* b) {
    if (out == nullptr || a == nullptr || b == nullptr) {
        return ksys_errNullPointer;
    }
    const kmath_vect sum{a->x + b->x, a->y + b->y};
    *out = sum;
    return 0;
}

KORRT_API kStatus kmath_vect_initSubtract(kmath_vect* out, const kmath_vect* a, const kmath_vect* b) {
    if (out == nullptr || a == nullptr || b == nullptr) {
        return ksys_errNullPointer;
    }
    const kmath_vect difference{a->x - b->x, a->y - b->y};
    *out = difference;
    return 0;
}

KORRT_API kStatus kmath_vect_initMultiply(kmath_vect* out, const kmath_vect* v, double s) {
    if (out == nullptr || v == nullptr) {
        return ksys_errNullPointer;
    }
    const kmath_vect product{s * v->x, s * v->y};
    *out = product;
    return 0;
}

KORRT_API kStatus kmath_vect_dot(const kmath_vect* a, const kmath_vect* b, double* out) {
    if (out == nullptr || a == nullptr || b == nullptr) {
        return ksys_errNullPointer;
    }
    *out = a->x * b->x + a->y * b->y;
    return 0;
}

KORRT_API kStatus kmath_vect_getUnit(const kmath_vect* v, kmath_vect* out) {
    if (out == nullptr || v == nullptr) {
        return ksys_errNullPointer;
    }
    // hypot avoids the overflow or underflow that squaring very large or very small components
    // could cause. For (3, 4) the length is 5 and the unit vector (0.6, 0.8).
    const double length = std::hypot(v->x, v->y);
    // The zero vector has no direction; it yields (0, 0) with success, where the division would
    // give NaN.
    if (length == 0.0) {
        *out = kmath_vect{0.0, 0.0};
        return 0;
    }
    const kmath_vect unit{v->x / length, v->y / length};
    *out = unit;
    return 0;
}

KORRT_API kStatus kmath_vect_getDirection(const kmath_vect* v, double* angle) {
    if (angle == nullptr || v == nullptr) {
        return ksys_errNullPointer;
    }
    // atan2 gives +-pi for signed zeros and -pi for a negative zero y; the
    // documented range is (-pi, pi] with 0 for the zero vector.
    if (v->x == 0.0 && v->y == 0.0) {
        *angle = 0.0;
        return 0;
    }
    // A tiny negative y with a negative x, such as (-1, -1e-300), also rounds to -pi, so the next
    // line folds that case to +pi too.
    const double direction = std::atan2(v->y, v->x);
    *angle = direction == -std::numbers::pi ? std::numbers::pi : direction;
    return 0;
}

KORRT_API kStatus kmath_matrix_init(kmath_matrix* out, double m00, double m01, double m10, double m11) {
    if (out == nullptr) {
        return ksys_errNullPointer;
    }
    *out = kmath_matrix{m00, m01, m10, m11};
    return 0;
}

KORRT_API kStatus kmath_matrix_mapPoint(const kmath_matrix* m, const kmath_vect* p, kmath_vect* out) {
    if (out == nullptr || m == nullptr || p == nullptr) {
        return ksys_errNullPointer;
    }
    const kmath_vect mapped{m->m00 * p->x + m->m01 * p->y, m->m10 * p->x + m->m11 * p->y};
    *out = mapped;
    return 0;
}

KORRT_API kStatus kmath_xformLinear_initIdentity(kmath_xformLinear* out) {
    if (out == nullptr) {
        return ksys_errNullPointer;
    }
    *out = kmath_xformLinear{{0.0, 0.0}, {1.0, 0.0, 0.0, 1.0}};
    return 0;
}

KORRT_API kStatus kmath_xformLinear_mapPoint(const kmath_xformLinear* t, const kmath_vect* p, kmath_vect* out) {
    if (out == nullptr || t == nullptr || p == nullptr) {
        return ksys_errNullPointer;
    }
    const kmath_matrix& m = t->matrix;
    const kmath_vect mapped{m.m00 * p->x + m.m01 * p->y + t->translation.x,
                            m.m10 * p->x + m.m11 * p->y + t->translation.y};
    *out = mapped;
    return 0;
}

// Inverts the matrix as its adjugate over the determinant, then derives the translation. out is
// assigned only after the last check, so it keeps its old value on an error.
KORRT_API kStatus kmath_xformLinear_getInverse(const kmath_xformLinear* t, kmath_xformLinear* out) {
    if (out == nullptr || t == nullptr) {
        return ksys_errNullPointer;
    }
    const kmath_matrix& m = t->matrix;
    // A NaN in m00 stays the maximum and is refused just below. A NaN in another entry loses the
    // comparisons here, but makes the determinant NaN and is refused there.
    const double largest = std::max({std::fabs(m.m00), std::fabs(m.m01), std::fabs(m.m10), std::fabs(m.m11)});
    if (!std::isfinite(largest) || largest == 0.0) {
        return kmath_errSingularTransform;
    }
    // Work on the matrix divided by the power of two nearest its largest
    // entry (exact), so that the determinant of an invertible matrix of any
    // scale neither overflows nor underflows; scale the inverse back at the end.
    int exponent = 0;
    // Only the exponent is needed. A largest entry of 8 gives exponent 4 and scales to 0.5; scaled
    // entries stay below 1 in magnitude, so their products cannot overflow.
    std::frexp(largest, &exponent);
    const double a = std::ldexp(m.m00, -exponent);
    const double b = std::ldexp(m.m01, -exponent);
    const double c = std::ldexp(m.m10, -exponent);
    const double d = std::ldexp(m.m11, -exponent);
    const double determinant = a * d - b * c;
    // The test is for exact zero, with no tolerance. {1, 2, 2, 4} scales by 1/8 to a determinant
    // of 0.0625 - 0.0625 = 0 and is refused.
    if (determinant == 0.0 || !std::isfinite(determinant)) {
        return kmath_errSingularTransform;
    }
    const double r = 1.0 / determinant;
    // If M = 2^e S, then the inverse of M is 2^-e times the inverse of S, hence the same negative
    // exponent again. For diag(4, 2), e is 3, S is diag(0.5, 0.25) and r is 8, so m00 becomes 2 /
    // 8 = 0.25.
    const kmath_matrix inverse{std::ldexp(d * r, -exponent), std::ldexp(-b * r, -exponent),
                               std::ldexp(-c * r, -exponent), std::ldexp(a * r, -exponent)};
    const kmath_vect& v = t->translation;
    // From p = M q + v follows q = M^-1 p - M^-1 v. With the inverse diag(0.25, 0.5) and v = (8,
    // 2) the translation is (-2, -1).
    const kmath_vect translation{-(inverse.m00 * v.x + inverse.m01 * v.y), -(inverse.m10 * v.x + inverse.m11 * v.y)};
    // An inverse that cannot be represented (an entry or the translation
    // overflows, or the translation was not finite) is refused as well.
    if (!std::isfinite(inverse.m00) || !std::isfinite(inverse.m01) || !std::isfinite(inverse.m10) ||
        !std::isfinite(inverse.m11) || !std::isfinite(translation.x) || !std::isfinite(translation.y)) {
        return kmath_errSingularTransform;
    }
    *out = kmath_xformLinear{translation, inverse};
    return 0;
}

KORRT_API kStatus kmath_xformRigid_initAngleTransElements(kmath_xformRigid* out, const double* angle, double tx,
                                                          double ty) {
    if (out == nullptr || angle == nullptr) {
        return ksys_errNullPointer;
    }
    // The angle is passed by value, so the pointer may refer to out's own angle field.
    setRotation(out, *angle);
    out->translation = kmath_vect{tx, ty};
    return 0;
}

KORRT_API kStatus kmath_xformRigid_initAngleTrans(kmath_xformRigid* out, const double* angle,
                                                  const kmath_vect* translation) {
    // Checked here because the translation is dereferenced below; out and angle are checked by the
    // function called.
    if (translation == nullptr) {
        return ksys_errNullPointer;
    }
    return kmath_xformRigid_initAngleTransElements(out, angle, translation->x, translation->y);
}

KORRT_API kStatus kmath_xformRigid_mapPoint(const kmath_xformRigid* t, const kmath_vect* p, kmath_vect* out) {
    if (out == nullptr || t == nullptr || p == nullptr) {
        return ksys_errNullPointer;
    }
    // Rotates counter-clockwise, then translates: a quarter turn takes (1, 0) to (0, 1) before the
    // translation is added. The angle field is not read, so changing it alone has no effect here.
    const kmath_vect mapped{t->cosine * p->x - t->sine * p->y + t->translation.x,
                            t->sine * p->x + t->cosine * p->y + t->translation.y};
    *out = mapped;
    return 0;
}

KORRT_API kStatus kmath_xformRigid_getInverse(const kmath_xformRigid* t, kmath_xformRigid* out) {
    if (out == nullptr || t == nullptr) {
        return ksys_errNullPointer;
    }
    // p = R q + t  =>  q = R^T p - R^T t
    const kmath_xformRigid source = *t;
    // Cosine is even and sine is odd, so negating the angle and the sine is enough and no
    // trigonometric call is needed.
    out->angle = -source.angle;
    out->cosine = source.cosine;
    out->sine = -source.sine;
    // For a quarter turn with translation (1, 2) this gives (-2, 1), which the original transform
    // maps back to the origin.
    out->translation = kmath_vect{-(source.cosine * source.translation.x + source.sine * source.translation.y),
                                  -(-source.sine * source.translation.x + source.cosine * source.translation.y)};
    return 0;
}

KORRT_API kStatus kmath_xformRigid_initCompose(kmath_xformRigid* out, const kmath_xformRigid* a,
                                               const kmath_xformRigid* b) {
    if (out == nullptr || a == nullptr || b == nullptr) {
        return ksys_errNullPointer;
    }
    // The result applies b first and then a, so swapping the arguments generally changes it.
    const kmath_xformRigid first = *b;
    const kmath_xformRigid second = *a;
    kmath_xformRigid composed;
    // The angle-addition formulas give the cosine and sine of the summed angle from the stored
    // pairs.
    composed.cosine = second.cosine * first.cosine - second.sine * first.sine;
    composed.sine = second.sine * first.cosine + second.cosine * first.sine;
    // Taking the angle from the pair wraps it to within half a turn: two turns of 3/4 pi give
    // -pi/2, not 3/2 pi.
    composed.angle = std::atan2(composed.sine, composed.cosine);
    // b's translation is rotated by a before a's own translation is added.
    composed.translation =
        kmath_vect{second.cosine * first.translation.x - second.sine * first.translation.y + second.translation.x,
                   second.sine * first.translation.x + second.cosine * first.translation.y + second.translation.y};
    *out = composed;
    return 0;
}

KORRT_API int32_t kmath_double_epsilonEqual(double a, double b, double tolerance) {
    // The bound is inclusive. A NaN operand or tolerance makes the comparison false and gives 0.
    return std::fabs(a - b) <= tolerance ? 1 : 0;
}

KORRT_API int32_t kmath_double_equal(double a, double b) {
    // Exact comparison: 0.0 equals -0.0, and NaN does not equal itself.
    return a == b ? 1 : 0;
}

KORRT_API int32_t kmath_radian_epsilonEqual(const double* a, const double* b, const double* tolerance) {
    // There is no status to return, so a null argument reads as "not equal".
    if (a == nullptr || b == nullptr || tolerance == nullptr) {
        return 0;
    }
    // remainder reduces the difference to the nearest whole turn, so angles on either side of pi
    // compare as close: 3.1 and -3.1 differ by 6.2, which becomes about -0.083.
    const double difference = std::remainder(*a - *b, 2.0 * std::numbers::pi);
    return std::fabs(difference) <= *tolerance ? 1 : 0;
}

}  // extern "C"
