// 3-vectors of doubles: length, unit vector, cross product.
#include "korrt/vect3.h"

#include <algorithm>
#include <cmath>

namespace {

// Euclidean length with the components first scaled by a power of two (an
// exact operation) that brings the largest to [1, 2), so the squares can
// neither overflow nor lose precision to underflow.
double lengthOf(double x, double y, double z) {
    const double largest = std::max({std::abs(x), std::abs(y), std::abs(z)});
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        if (std::isinf(x) || std::isinf(y) || std::isinf(z)) {
            return HUGE_VAL;
        }
        return std::nan("");
    }
    if (largest == 0.0) {
        return 0.0;
    }
    const int exponent = std::ilogb(largest);
    const double sx = std::ldexp(x, -exponent);
    const double sy = std::ldexp(y, -exponent);
    const double sz = std::ldexp(z, -exponent);
    return std::ldexp(std::sqrt(sx * sx + sy * sy + sz * sz), exponent);
}

}  // namespace

KORRT_API kStatus kmath_vect3_getLength(const kmath_vect3* v, double* length) {
    if (v == nullptr || length == nullptr) {
        return ksys_errNullPointer;
    }
    *length = lengthOf(v->x, v->y, v->z);
    return 0;
}

KORRT_API kStatus kmath_vect3_getUnit(const kmath_vect3* v, kmath_vect3* out) {
    if (v == nullptr || out == nullptr) {
        return ksys_errNullPointer;
    }
    const double length = lengthOf(v->x, v->y, v->z);
    if (length == 0.0) {
        *out = kmath_vect3{0.0, 0.0, 0.0};
        return 0;
    }
    *out = kmath_vect3{v->x / length, v->y / length, v->z / length};
    return 0;
}

KORRT_API kStatus kmath_vect3_cross(const kmath_vect3* a, const kmath_vect3* b, kmath_vect3* out) {
    if (a == nullptr || b == nullptr || out == nullptr) {
        return ksys_errNullPointer;
    }
    *out = kmath_vect3{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
    return 0;
}

KORRT_API kStatus kmath_vect3_initClear(kmath_vect3* out) {
    if (out == nullptr) {
        return ksys_errNullPointer;
    }
    *out = kmath_vect3{0.0, 0.0, 0.0};
    return 0;
}
