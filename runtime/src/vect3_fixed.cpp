// Fixed-point 3-vectors of int64: cross product, length and unit vector, each
// computed exactly in 128 bits and rounded once.
#include <cmath>
#include <cstdint>
#include <limits>

#include "korrt/vect3.h"

namespace {

// 128-bit integers are a compiler extension (GCC, Clang).
__extension__ typedef __int128 Wide;
__extension__ typedef unsigned __int128 UWide;

bool validFractionBits(int32_t fractionBits) {
    return fractionBits >= 0 && fractionBits <= kmath_vect3Fixed64_maxFractionBits;
}

bool fitsInt64(Wide v) {
    return v >= std::numeric_limits<int64_t>::min() && v <= std::numeric_limits<int64_t>::max();
}

// v / 2^shift rounded to the nearest integer, halves away from zero.
Wide roundShift(Wide v, int32_t shift) {
    if (shift == 0) {
        return v;
    }
    const Wide half = Wide{1} << (shift - 1);
    return v >= 0 ? (v + half) >> shift : -((-v + half) >> shift);
}

// numerator / divisor for divisor > 0, rounded to nearest, halves away from zero.
Wide roundDivide(Wide numerator, Wide divisor) {
    const Wide magnitude = numerator >= 0 ? numerator : -numerator;
    const Wide quotient = (2 * magnitude + divisor) / (2 * divisor);
    return numerator >= 0 ? quotient : -quotient;
}

// floor(sqrt(s)) for s < 3 * 2^126 (the result fits in 64 unsigned bits):
// a long-double estimate, corrected to the exact floor.
uint64_t floorSqrt(UWide s) {
    auto root = static_cast<uint64_t>(std::sqrt(static_cast<long double>(s)));
    while (root > 0 && static_cast<UWide>(root) * root > s) {
        --root;
    }
    while (static_cast<UWide>(root + 1) * (root + 1) <= s) {
        ++root;
    }
    return root;
}

}  // namespace

KORRT_API kStatus kmath_vect3Fixed64_initClear(kmath_vect3Fixed64* out) {
    if (out == nullptr) {
        return ksys_errNullPointer;
    }
    *out = kmath_vect3Fixed64{0, 0, 0};
    return 0;
}

KORRT_API kStatus kmath_vect3Fixed64_cross(const kmath_vect3Fixed64* a, const kmath_vect3Fixed64* b,
                                          int32_t fractionBits, kmath_vect3Fixed64* out) {
    if (a == nullptr || b == nullptr || out == nullptr) {
        return ksys_errNullPointer;
    }
    if (!validFractionBits(fractionBits)) {
        return ksys_errBadCount;
    }
    // Each difference of two int64 products stays within (-2^127, 2^127).
    const Wide x = roundShift(Wide{a->y} * b->z - Wide{a->z} * b->y, fractionBits);
    const Wide y = roundShift(Wide{a->z} * b->x - Wide{a->x} * b->z, fractionBits);
    const Wide z = roundShift(Wide{a->x} * b->y - Wide{a->y} * b->x, fractionBits);
    if (!fitsInt64(x) || !fitsInt64(y) || !fitsInt64(z)) {
        return kmath_errFixedPointOverflow;
    }
    *out = kmath_vect3Fixed64{static_cast<int64_t>(x), static_cast<int64_t>(y), static_cast<int64_t>(z)};
    return 0;
}

KORRT_API kStatus kmath_vect3Fixed64_getLength(const kmath_vect3Fixed64* v, int32_t fractionBits, int64_t* length) {
    if (v == nullptr || length == nullptr) {
        return ksys_errNullPointer;
    }
    if (!validFractionBits(fractionBits)) {
        return ksys_errBadCount;
    }
    // Squares of int64 values are at most 2^126; three of them fit in 128 unsigned bits.
    const UWide sum = static_cast<UWide>(Wide{v->x} * v->x) + static_cast<UWide>(Wide{v->y} * v->y) +
                      static_cast<UWide>(Wide{v->z} * v->z);
    uint64_t root = floorSqrt(sum);
    // Nearest integer: s lies above (r + 1/2)^2 = r^2 + r + 1/4 exactly when s - r^2 > r.
    if (sum - static_cast<UWide>(root) * root > root) {
        ++root;
    }
    if (root > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        return kmath_errFixedPointOverflow;
    }
    *length = static_cast<int64_t>(root);
    return 0;
}

KORRT_API kStatus kmath_vect3Fixed64_getUnitFromLength(const kmath_vect3Fixed64* v, int64_t length,
                                                      int32_t fractionBits, kmath_vect3Fixed64* unit) {
    if (v == nullptr || unit == nullptr) {
        return ksys_errNullPointer;
    }
    if (!validFractionBits(fractionBits)) {
        return ksys_errBadCount;
    }
    if (length <= 0) {
        *unit = kmath_vect3Fixed64{0, 0, 0};
        return 0;
    }
    // |component| * 2^F stays below 2^125.
    const Wide scale = Wide{1} << fractionBits;
    const Wide x = roundDivide(v->x * scale, length);
    const Wide y = roundDivide(v->y * scale, length);
    const Wide z = roundDivide(v->z * scale, length);
    if (!fitsInt64(x) || !fitsInt64(y) || !fitsInt64(z)) {
        return kmath_errFixedPointOverflow;
    }
    *unit = kmath_vect3Fixed64{static_cast<int64_t>(x), static_cast<int64_t>(y), static_cast<int64_t>(z)};
    return 0;
}
