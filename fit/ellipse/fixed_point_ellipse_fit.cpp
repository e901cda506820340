// The fixed-point ellipse fit: points in 32-bit integers with 8 fraction
// bits, the mean and the moment sums in exact 64-bit integer arithmetic with
// the rounding R8, and the algebra after the moments in double precision on
// unit-spread moments. The eigenvalue is a root of the characteristic cubic;
// its eigenvector is the fixed-point null vector of the shifted rows, each
// row carried with its own power-of-two exponent.
#include <algorithm>
#include <cmath>
#include <limits>

#include "common/cleanup_scope.h"
#include "ellipse/ellipse_algorithms.h"
#include "korrt/polynomial.h"
#include "korrt/vect3.h"

namespace korfit::ellipse {
namespace {

// Fraction bits of the fixed-point null vector. The rows are scaled to
// integers of 53 bits (every bit of a double row kept), their unit vectors
// and cross products carry 60 fraction bits, and the 128-bit intermediates of
// the runtime hold every product exactly.
constexpr int32_t kNullVectorFractionBits = 60;
constexpr int kRowIntegerBits = 53;
// The value of one count: 8 fraction bits.
constexpr double kUnitPerCount = 0.00390625;

// Sums over centred points, each product rounded back to 8 fraction bits.
struct kmath_ellipseMomentsFixed {
    int32_t count;
    int64_t sumX4;
    int64_t sumY4;
    int64_t sumX2Y2;
    int64_t sumX3Y;
    int64_t sumXY3;
    int64_t sumY3;
    int64_t sumY2;
    int64_t sumY;
    int64_t sumX3;
    int64_t sumX2;
    int64_t sumX2Y;
    int64_t sumXY2;
    int64_t sumXY;
    int64_t sumX;
    // Set once any product, rounding or sum has left the int64 range.
    bool outOfRange;
};

// int64 arithmetic that records an overflow instead of wrapping into
// undefined behaviour.
class CheckedInt64 {
public:
    explicit CheckedInt64(bool* overflow) : overflow_(overflow) {}

    int64_t mul(int64_t a, int64_t b) {
        int64_t out = 0;
        *overflow_ |= __builtin_mul_overflow(a, b, &out);
        return out;
    }
    int64_t add(int64_t a, int64_t b) {
        int64_t out = 0;
        *overflow_ |= __builtin_add_overflow(a, b, &out);
        return out;
    }
    // R8(v) = (v + 128) >> 8: a product of two 8-fraction-bit values back to
    // 8 fraction bits, halves upward.
    int64_t r8(int64_t v) { return add(v, 128) >> 8; }
    int64_t r8mul(int64_t a, int64_t b) { return r8(mul(a, b)); }

private:
    bool* overflow_;
};

kStatus kmath_ellipseMomentsFixed_init(kmath_ellipseMomentsFixed* moments) {
    *moments = kmath_ellipseMomentsFixed{};
    return 0;
}

kStatus kmath_ellipseMomentsFixed_add(kmath_ellipseMomentsFixed* moments, int64_t x, int64_t y) {
    kmath_ellipseMomentsFixed& m = *moments;
    CheckedInt64 z(&m.outOfRange);
    const int64_t x2 = z.r8mul(x, x);
    const int64_t y2 = z.r8mul(y, y);
    const int64_t x3 = z.r8mul(x2, x);
    const int64_t y3 = z.r8mul(y2, y);
    m.sumX4 = z.add(m.sumX4, z.r8mul(x2, x2));
    m.sumY4 = z.add(m.sumY4, z.r8mul(y2, y2));
    m.sumX2Y2 = z.add(m.sumX2Y2, z.r8mul(x2, y2));
    m.sumX3Y = z.add(m.sumX3Y, z.r8mul(x3, y));
    m.sumXY3 = z.add(m.sumXY3, z.r8mul(x, y3));
    m.sumY3 = z.add(m.sumY3, y3);
    m.sumY2 = z.add(m.sumY2, y2);
    m.sumY = z.add(m.sumY, y);
    m.sumX3 = z.add(m.sumX3, x3);
    m.sumX2 = z.add(m.sumX2, x2);
    m.sumX2Y = z.add(m.sumX2Y, z.r8mul(x2, y));
    m.sumXY2 = z.add(m.sumXY2, z.r8mul(x, y2));
    m.sumXY = z.add(m.sumXY, z.r8mul(x, y));
    m.sumX = z.add(m.sumX, x);
    m.count += 1;
    return 0;
}

// The mean of `count` coordinates summing to `sum`, rounded to the nearest
// count, halves upward: floor((256 sum + 128 count) / (256 count)), the same
// quotient as floor((2 sum + count) / (2 count)), which stays within int64.
// (Truncating toward zero instead would move a negative mean by up to a
// whole count: -7 over 3 points would give -1 rather than -2.)
int64_t nearestMean(int64_t sum, int32_t count) {
    const int64_t numerator = 2 * sum + count;
    const int64_t denominator = 2 * static_cast<int64_t>(count);
    const int64_t quotient = numerator / denominator;
    return (numerator % denominator != 0 && numerator < 0) ? quotient - 1 : quotient;
}

// The integer moments in units (every sum carries 8 fraction bits, so each
// is divided by 256, exactly).
kmath_ellipseMoments toUnits(const kmath_ellipseMomentsFixed& f) {
    const auto u = [](int64_t v) { return static_cast<double>(v) * kUnitPerCount; };
    kmath_ellipseMoments m{};
    m.count = f.count;
    m.sumX4 = u(f.sumX4);
    m.sumX3 = u(f.sumX3);
    m.sumX2 = u(f.sumX2);
    m.sumX = u(f.sumX);
    m.sumY4 = u(f.sumY4);
    m.sumY3 = u(f.sumY3);
    m.sumY2 = u(f.sumY2);
    m.sumY = u(f.sumY);
    m.sumX2Y2 = u(f.sumX2Y2);
    m.sumX2Y = u(f.sumX2Y);
    m.sumXY2 = u(f.sumXY2);
    m.sumXY = u(f.sumXY);
    m.sumX3Y = u(f.sumX3Y);
    m.sumXY3 = u(f.sumXY3);
    return m;
}

// A row of doubles as int64 with its own power-of-two exponent, so that its
// largest entry has kRowIntegerBits bits (the zero row stays zero). The null
// vector does not depend on the scale of each row.
kmath_vect3Fixed64 fixedRow(const std::array<double, 3>& row) {
    const double largest = std::max({std::fabs(row[0]), std::fabs(row[1]), std::fabs(row[2])});
    if (largest == 0.0) {
        return kmath_vect3Fixed64{0, 0, 0};
    }
    const int shift = kRowIntegerBits - 1 - std::ilogb(largest);
    return kmath_vect3Fixed64{std::llround(std::ldexp(row[0], shift)), std::llround(std::ldexp(row[1], shift)),
                              std::llround(std::ldexp(row[2], shift))};
}

// True when the quadratic part (a, b, c) describes an ellipse.
bool isEllipseVector(const double* v) {
    return 4.0 * v[0] * v[2] - v[1] * v[1] > 0.0 && v[0] * v[2] > 0.0;
}

// The ellipse of the integer moments in centred coordinates (units):
// exact conversion, unit spread, the conic, its shape.
kStatus kmath_ellipseFromMomentsFixed(const kmath_ellipseMomentsFixed* fixed, kmath_shapeEllipse* ellipse) {
    if (fixed->outOfRange) {
        return kmath_errFixedPointRange;
    }
    kmath_ellipseMoments moments = toUnits(*fixed);
    const double scale = unitSpreadScale(moments);
    scaleMoments(moments, 1.0 / scale);
    Conic conic;
    KORFIT_CHECK(kmath_ellipseMomentsFixedToConic(moments, &conic));
    return kmath_ellipseFromConic(conic, scale, ellipse);
}

}  // namespace

// The unit null vector of three fixed-point rows, with F fraction bits: every
// row is normalised, then the longest of u0 x u1, u0 x u2, u1 x u2 (ties in
// that order) that is not zero; the zero vector if all are.
kStatus kmath_nullVector3Fixed(const kmath_vect3Fixed64* row0, const kmath_vect3Fixed64* row1,
                               const kmath_vect3Fixed64* row2, int32_t fractionBits, kmath_vect3Fixed64* out) {
    kmath_vect3Fixed64 units[3] = {*row0, *row1, *row2};
    for (kmath_vect3Fixed64& u : units) {
        int64_t length = 0;
        KORFIT_CHECK(kmath_vect3Fixed64_getLength(&u, fractionBits, &length));
        KORFIT_CHECK(kmath_vect3Fixed64_getUnitFromLength(&u, length, fractionBits, &u));
    }
    kmath_vect3Fixed64 crosses[3];
    int64_t lengths[3];
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int i = 0; i < 3; ++i) {
        KORFIT_CHECK(kmath_vect3Fixed64_cross(&units[pairs[i][0]], &units[pairs[i][1]], fractionBits, &crosses[i]));
        KORFIT_CHECK(kmath_vect3Fixed64_getLength(&crosses[i], fractionBits, &lengths[i]));
    }
    int chosen = -1;
    if (lengths[0] >= lengths[1] && lengths[0] >= lengths[2] && lengths[0] > 0) {
        chosen = 0;
    } else if (lengths[1] >= lengths[0] && lengths[1] >= lengths[2] && lengths[1] > 0) {
        chosen = 1;
    } else if (lengths[2] > 0) {
        chosen = 2;
    }
    if (chosen < 0) {
        return kmath_vect3Fixed64_initClear(out);
    }
    return kmath_vect3Fixed64_getUnitFromLength(&crosses[chosen], lengths[chosen], fractionBits, out);
}

// The conic of unit-spread moments: the characteristic cubic of M, its real
// roots by increasing magnitude (the earlier on ties), and the first whose
// null vector is an ellipse's.
kStatus kmath_ellipseMomentsFixedToConic(const kmath_ellipseMoments& moments, Conic* conic) {
    ReducedScatter scatter;
    KORFIT_CHECK(kmath_ellipseReducedScatter(moments, &scatter));
    const Matrix3& m = scatter.m;
    const double trace = m[0][0] + m[1][1] + m[2][2];
    const double minors = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) + (m[0][0] * m[2][2] - m[0][2] * m[2][0]) +
                          (m[1][1] * m[2][2] - m[1][2] * m[2][1]);
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);

    CleanupScope<1> scope;
    kstd_vectord roots;
    KORFIT_TRY(scope, kstd_vectord_construct(&roots, 0));
    scope.add<kstd_vectord_destruct>(0, kmath_cleanupAlways, &roots);
    KORFIT_TRY(scope, kmath_solveCubic(-trace, minors, -det, &roots));
    const double* root = nullptr;
    int32_t rootCount = 0;
    KORFIT_TRY(scope, kstd_vectord_getBeginSizeConst(&roots, &root, &rootCount));
    int order[3] = {0, 1, 2};
    const int candidates = std::min(rootCount, 3);
    std::stable_sort(order, order + candidates,
                     [&](int i, int j) { return std::fabs(root[i]) < std::fabs(root[j]); });

    for (int c = 0; c < candidates; ++c) {
        const double lambda = root[order[c]];
        if (!std::isfinite(lambda)) {
            continue;  // a complex pair's place
        }
        Matrix3 shifted = m;
        for (int j = 0; j < 3; ++j) {
            shifted[j][j] -= lambda;
        }
        const kmath_vect3Fixed64 rows[3] = {fixedRow(shifted[0]), fixedRow(shifted[1]), fixedRow(shifted[2])};
        kmath_vect3Fixed64 null;
        KORFIT_TRY(scope, kmath_nullVector3Fixed(&rows[0], &rows[1], &rows[2], kNullVectorFractionBits, &null));
        const double v[3] = {std::ldexp(static_cast<double>(null.x), -kNullVectorFractionBits),
                             std::ldexp(static_cast<double>(null.y), -kNullVectorFractionBits),
                             std::ldexp(static_cast<double>(null.z), -kNullVectorFractionBits)};
        if (isEllipseVector(v)) {
            *conic = Conic{v[0], v[1], v[2]};
            eliminateLinearCoefficients(scatter.p, conic);
            return scope.finish(0);
        }
    }
    return scope.finish(kmath_errDegenerate);
}

kStatus kmath_ellipseFitFixedDirect(const kmath_point32_8* points, int32_t count, kmath_shapeEllipse* ellipse) {
    if (count <= 0) {
        return kmath_errDegenerate;  // no points: no mean to divide by
    }
    // |sum| < 2^62 for any int32 coordinates and count, so these never overflow.
    int64_t sumX = 0;
    int64_t sumY = 0;
    for (int32_t i = 0; i < count; ++i) {
        sumX += points[i].x;
        sumY += points[i].y;
    }
    const int64_t meanX = nearestMean(sumX, count);
    const int64_t meanY = nearestMean(sumY, count);

    kmath_ellipseMomentsFixed fixed;
    KORFIT_CHECK(kmath_ellipseMomentsFixed_init(&fixed));
    for (int32_t i = 0; i < count; ++i) {
        KORFIT_CHECK(kmath_ellipseMomentsFixed_add(&fixed, points[i].x - meanX, points[i].y - meanY));
    }
    KORFIT_CHECK(kmath_ellipseFromMomentsFixed(&fixed, ellipse));
    const kmath_vect mean{static_cast<double>(meanX) * kUnitPerCount, static_cast<double>(meanY) * kUnitPerCount};
    return moveCentre(ellipse, mean);
}

kStatus kmath_ellipseFitFixedRms(const kmath_shapeEllipse* ellipse, const kmath_point32_8* points, int32_t count,
                                 double* rms) {
    // The converted copy holds exactly `count` points.
    CleanupScope<1> scope;
    kstd_vector_kmath_vect converted;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_construct(&converted, count));
    scope.add<kstd_vector_kmath_vect_destruct>(0, kmath_cleanupAlways, &converted);
    kmath_vect* begin = nullptr;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_getBegin(&converted, &begin));
    for (int32_t i = 0; i < count; ++i) {
        begin[i] = kmath_vect{points[i].x * kUnitPerCount, points[i].y * kUnitPerCount};
    }
    return scope.finish(kmath_ellipseFitRms(ellipse, &converted, rms));
}

}  // namespace korfit::ellipse
