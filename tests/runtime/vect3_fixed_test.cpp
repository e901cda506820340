// Fixed-point 3-vectors: exact values with their rounding, the 64-bit
// boundary of every result, and argument checks; an independent 128-bit
// and long-double computation in the test is the reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <random>

#include "korrt/korrt.h"

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// 128-bit integers are a compiler extension (GCC, Clang).
__extension__ typedef __int128 S;
__extension__ typedef unsigned __int128 U;

TEST(Vect3Fixed64, InitClear) {
    kmath_vect3Fixed64 v{1, 2, 3};
    EXPECT_EQ(kmath_vect3Fixed64_initClear(&v), 0);
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.z, 0);
    EXPECT_EQ(kmath_vect3Fixed64_initClear(nullptr), ksys_errNullPointer);
}

TEST(Vect3Fixed64, CrossRoundsEachComponentOnceToNearest) {
    struct Case {
        const char* name;
        kmath_vect3Fixed64 a;
        kmath_vect3Fixed64 b;
        int32_t bits;
        kmath_vect3Fixed64 expected;
    };
    const Case kCases[] = {
        // x = 1.0, y = 1.0 with 12 fraction bits: x cross y = z.
        {"unit axes, 12 bits", {4096, 0, 0}, {0, 4096, 0}, 12, {0, 0, 4096}},
        {"integers, 0 bits", {1, 2, 3}, {4, 5, 6}, 0, {-3, 6, -3}},
        // 3 * 1 / 2 = 1.5 rounds away from zero to 2; -1.5 to -2; 0.5 * 1 / 2 = 0.25 to 0.
        {"halves away from zero", {0, 3, 0}, {0, 0, 1}, 1, {2, 0, 0}},
        {"negative halves", {0, -3, 0}, {0, 0, 1}, 1, {-2, 0, 0}},
        {"a quarter rounds to 0", {0, 1, 0}, {0, 0, 1}, 2, {0, 0, 0}},
        // Products near 2^124 are exact in 128 bits: (2^62)^2 >> 62 = 2^62.
        {"large exact", {int64_t{1} << 62, 0, 0}, {0, int64_t{1} << 62, 0}, 62, {0, 0, int64_t{1} << 62}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        kmath_vect3Fixed64 out{7, 7, 7};
        ASSERT_EQ(kmath_vect3Fixed64_cross(&c.a, &c.b, c.bits, &out), 0);
        EXPECT_EQ(out.x, c.expected.x);
        EXPECT_EQ(out.y, c.expected.y);
        EXPECT_EQ(out.z, c.expected.z);
    }
    // The output may be an input.
    kmath_vect3Fixed64 a{1, 2, 3};
    const kmath_vect3Fixed64 b{4, 5, 6};
    ASSERT_EQ(kmath_vect3Fixed64_cross(&a, &b, 0, &a), 0);
    EXPECT_EQ(a.x, -3);
    EXPECT_EQ(a.z, -3);
}

TEST(Vect3Fixed64, CrossOverflowIsReportedNotWrapped) {
    const kmath_vect3Fixed64 a{kMax, 0, 0};
    const kmath_vect3Fixed64 b{0, 2, 0};
    kmath_vect3Fixed64 out{5, 5, 5};
    // kMax * 2 does not fit with 0 fraction bits; with 1 it is kMax exactly.
    EXPECT_EQ(kmath_vect3Fixed64_cross(&a, &b, 0, &out), kmath_errFixedPointOverflow);
    EXPECT_EQ(out.z, 5);  // untouched
    ASSERT_EQ(kmath_vect3Fixed64_cross(&a, &b, 1, &out), 0);
    EXPECT_EQ(out.z, kMax);
    // The extreme components: every difference of products stays exact.
    const kmath_vect3Fixed64 c{kMin, kMin, kMin};
    const kmath_vect3Fixed64 d{kMax, kMin, kMax};
    ASSERT_EQ(kmath_vect3Fixed64_cross(&c, &d, 62, &out), kmath_errFixedPointOverflow);
    const kmath_vect3Fixed64 e{kMin, 0, 0};
    const kmath_vect3Fixed64 f{0, kMin, 0};
    ASSERT_EQ(kmath_vect3Fixed64_cross(&e, &f, 62, &out), kmath_errFixedPointOverflow);  // 2^126 >> 62 = 2^64
    const kmath_vect3Fixed64 g{0, int64_t{1} << 61, 0};
    ASSERT_EQ(kmath_vect3Fixed64_cross(&e, &g, 62, &out), 0);  // -2^124 >> 62 = -2^62
    EXPECT_EQ(out.z, -(int64_t{1} << 62));
}

TEST(Vect3Fixed64, LengthIsTheNearestIntegerSquareRoot) {
    struct Case {
        const char* name;
        kmath_vect3Fixed64 v;
        int64_t length;
    };
    const Case kCases[] = {
        {"zero", {0, 0, 0}, 0},
        {"(2, 3, 6)", {2, -3, 6}, 7},
        {"(1, 1, 0): sqrt 2 = 1.41", {1, 1, 0}, 1},
        {"(1, 1, 1): sqrt 3 = 1.73", {1, 1, 1}, 2},
        // sqrt(2^2 + 2^2 + ... ): 12 and 13 are the squares' neighbours of 156 (12.49) and 157 (12.53).
        {"sqrt 156 rounds down", {10, 6, 4}, 12},
        {"sqrt 157 rounds up", {11, 6, 0}, 13},
        {"scaled quadruple", {int64_t{2} << 58, int64_t{3} << 58, int64_t{6} << 58}, int64_t{7} << 58},
        {"largest along an axis", {kMax, 0, 0}, kMax},
        {"most negative along an axis", {0, kMin + 1, 0}, kMax},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        int64_t length = -1;
        ASSERT_EQ(kmath_vect3Fixed64_getLength(&c.v, 12, &length), 0);
        EXPECT_EQ(length, c.length);
    }
    int64_t length = 99;
    const kmath_vect3Fixed64 tooLong{kMax, kMax, 0};
    EXPECT_EQ(kmath_vect3Fixed64_getLength(&tooLong, 0, &length), kmath_errFixedPointOverflow);
    EXPECT_EQ(length, 99);
    const kmath_vect3Fixed64 extreme{kMin, kMin, kMin};  // 3 * 2^126 still sums exactly
    EXPECT_EQ(kmath_vect3Fixed64_getLength(&extreme, 0, &length), kmath_errFixedPointOverflow);
}

// Random vectors against a reference: r = floor(sqrtl), corrected, rounded.
TEST(Vect3Fixed64, LengthAgreesWithAnIndependentSquareRoot) {
    std::mt19937_64 engine(31337);
    std::printf("seed 31337\n");
    for (int i = 0; i < 2000; ++i) {
        const int shift = static_cast<int>(engine() % 62);
        const auto component = [&] { return static_cast<int64_t>(engine() >> 1) >> shift; };
        const kmath_vect3Fixed64 v{component(), -component(), component()};
        const U sum = static_cast<U>(static_cast<S>(v.x) * v.x) + static_cast<U>(static_cast<S>(v.y) * v.y) +
                      static_cast<U>(static_cast<S>(v.z) * v.z);
        int64_t length = 0;
        const kStatus status = kmath_vect3Fixed64_getLength(&v, 30, &length);
        const long double root = std::sqrt(static_cast<long double>(sum));
        if (root > 9.2e18L) {
            continue;  // near or beyond INT64_MAX: covered above
        }
        ASSERT_EQ(status, 0);
        // The nearest integer: |length - sqrt| <= 1/2 (long double is exact enough to tell apart here).
        const U l = static_cast<U>(length);
        EXPECT_LE(l * l - l, sum + 0u) << i;          // (l - 1/2)^2 < sum
        EXPECT_GE(l * l + l, sum) << i;               // (l + 1/2)^2 > sum
    }
}

TEST(Vect3Fixed64, UnitFromLength) {
    const kmath_vect3Fixed64 v{3, 0, -4};
    kmath_vect3Fixed64 unit{};
    int64_t length = 0;
    ASSERT_EQ(kmath_vect3Fixed64_getLength(&v, 12, &length), 0);
    ASSERT_EQ(length, 5);
    ASSERT_EQ(kmath_vect3Fixed64_getUnitFromLength(&v, length, 12, &unit), 0);
    // 0.6 and -0.8 with 12 fraction bits: 2457.6 -> 2458, -3276.8 -> -3277.
    EXPECT_EQ(unit.x, 2458);
    EXPECT_EQ(unit.y, 0);
    EXPECT_EQ(unit.z, -3277);
    // A half rounds away from zero: 1 * 2^0 / 2 = 0.5 -> 1, -0.5 -> -1.
    const kmath_vect3Fixed64 halves{1, -1, 2};
    ASSERT_EQ(kmath_vect3Fixed64_getUnitFromLength(&halves, 2, 0, &unit), 0);
    EXPECT_EQ(unit.x, 1);
    EXPECT_EQ(unit.y, -1);
    EXPECT_EQ(unit.z, 1);
    // A zero or negative length gives the zero vector.
    for (const int64_t bad : {int64_t{0}, int64_t{-5}}) {
        unit = {9, 9, 9};
        ASSERT_EQ(kmath_vect3Fixed64_getUnitFromLength(&v, bad, 12, &unit), 0);
        EXPECT_EQ(unit.x, 0);
        EXPECT_EQ(unit.z, 0);
    }
    // A length far shorter than the vector overflows.
    const kmath_vect3Fixed64 big{kMax, 0, 0};
    unit = {9, 9, 9};
    EXPECT_EQ(kmath_vect3Fixed64_getUnitFromLength(&big, 1, 1, &unit), kmath_errFixedPointOverflow);
    EXPECT_EQ(unit.x, 9);
}

TEST(Vect3Fixed64, ArgumentChecks) {
    kmath_vect3Fixed64 v{1, 2, 3};
    int64_t length = 0;
    for (const int32_t bits : {-1, 63, 1000}) {
        SCOPED_TRACE(bits);
        EXPECT_EQ(kmath_vect3Fixed64_cross(&v, &v, bits, &v), ksys_errBadCount);
        EXPECT_EQ(kmath_vect3Fixed64_getLength(&v, bits, &length), ksys_errBadCount);
        EXPECT_EQ(kmath_vect3Fixed64_getUnitFromLength(&v, 4, bits, &v), ksys_errBadCount);
    }
    EXPECT_EQ(kmath_vect3Fixed64_cross(nullptr, &v, 0, &v), ksys_errNullPointer);
    EXPECT_EQ(kmath_vect3Fixed64_cross(&v, nullptr, 0, &v), ksys_errNullPointer);
    EXPECT_EQ(kmath_vect3Fixed64_cross(&v, &v, 0, nullptr), ksys_errNullPointer);
    EXPECT_EQ(kmath_vect3Fixed64_getLength(nullptr, 0, &length), ksys_errNullPointer);
    EXPECT_EQ(kmath_vect3Fixed64_getLength(&v, 0, nullptr), ksys_errNullPointer);
    EXPECT_EQ(kmath_vect3Fixed64_getUnitFromLength(nullptr, 1, 0, &v), ksys_errNullPointer);
    EXPECT_EQ(kmath_vect3Fixed64_getUnitFromLength(&v, 1, 0, nullptr), ksys_errNullPointer);
}

}  // namespace
