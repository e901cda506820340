// 3-vectors: length, unit vector, cross product and clear.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

#include "korrt/korrt.h"

namespace {

// The gap between 1.0 and the next double, 2^-52, which is twice the largest relative error of one
// correctly rounded operation. The tolerances below are multiples of it, scaled by the size of the
// expected value.
constexpr double kEps = DBL_EPSILON;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The tolerance is relative, so it is exactly 0 for the zero vector. For the tiny case, 2 * kEps *
// 5 * 2^-1060 underflows to 0 as well, so that length must match bit for bit.
TEST(Vect3Length, ExactAndScaledCases) {
    struct Case {
        const char* name;
        kmath_vect3 v;
        double length;
    };
    // Pythagorean quadruples: the lengths are exact, and stay exact when
    // every component is scaled by a power of two, however far.
    const Case kCases[] = {
        {"zero", {0, 0, 0}, 0},
        {"unit axis", {0, -1, 0}, 1},
        {"(2, 3, 6)", {2, 3, -6}, 7},
        {"(1, 4, 8)", {1, 4, 8}, 9},
        {"(3, 4, 12)", {-3, 4, 12}, 13},
        {"huge: squares would overflow", {2e300, 3e300, 6e300}, 7e300},
        {"power-of-two huge", {std::ldexp(3.0, 1000), std::ldexp(4.0, 1000), std::ldexp(12.0, 1000)},
         std::ldexp(13.0, 1000)},
        {"tiny: squares would underflow", {std::ldexp(3.0, -1060), std::ldexp(4.0, -1060), 0},
         std::ldexp(5.0, -1060)},
        {"largest finite along an axis", {DBL_MAX, 0, 0}, DBL_MAX},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // No length can be -1, so a call that returns 0 without writing its result fails the
        // comparison.
        double length = -1.0;
        ASSERT_EQ(kmath_vect3_getLength(&c.v, &length), 0);
        // Documented bound: below 2 units of rounding of the result.
        EXPECT_NEAR(length, c.length, 2 * kEps * c.length);
    }
}

// An infinite component decides the result even beside a NaN, and its sign is dropped. NaN comes
// out only when no component is infinite. This is the rule std::hypot follows too.
TEST(Vect3Length, NonFiniteComponents) {
    double length = 0.0;
    const kmath_vect3 infinite = {1, -kInf, 2};
    ASSERT_EQ(kmath_vect3_getLength(&infinite, &length), 0);
    EXPECT_EQ(length, kInf);
    const kmath_vect3 infiniteAndNaN = {kNaN, kInf, 0};
    ASSERT_EQ(kmath_vect3_getLength(&infiniteAndNaN, &length), 0);
    EXPECT_EQ(length, kInf);
    const kmath_vect3 nan = {0, kNaN, 1};
    ASSERT_EQ(kmath_vect3_getLength(&nan, &length), 0);
    // NaN compares unequal to itself, so EXPECT_EQ could not check this result.
    EXPECT_TRUE(std::isnan(length));
}

// Scales run from 1e-300 to 1e300, where squaring a component directly would underflow to 0 or
// overflow to infinity. The unit vector is checked for its length and then for its direction.
TEST(Vect3Unit, UnitVectorsOfRandomVectorsOfEveryScale) {
    constexpr unsigned kSeed = 31337;
    SCOPED_TRACE(testing::Message() << "seed " << kSeed);
    std::mt19937 rng(kSeed);
    std::uniform_real_distribution<double> component(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-300, 300);
    for (int trial = 0; trial < 500; ++trial) {
        const double scale = std::pow(10.0, exponent(rng));
        const kmath_vect3 v = {component(rng) * scale, component(rng) * scale, component(rng) * scale};
        kmath_vect3 u;
        ASSERT_EQ(kmath_vect3_getUnit(&v, &u), 0);
        double length = 0.0;
        ASSERT_EQ(kmath_vect3_getLength(&u, &length), 0);
        // |u| = 1 to the rounding of the length (2 eps) plus the divisions (eps).
        EXPECT_NEAR(length, 1.0, 4 * kEps);
        // u is parallel to v, same sense: u x v = 0 relative to |v|.
        double vLength = 0.0;
        ASSERT_EQ(kmath_vect3_getLength(&v, &vLength), 0);
        // Multiplying back by |v| must give v again, which also catches a reversed sign. The
        // tolerance follows |v| and not the component, because a component near zero may carry an
        // error that is large relative to itself.
        EXPECT_NEAR(u.x * vLength, v.x, 4 * kEps * vLength);
        EXPECT_NEAR(u.y * vLength, v.y, 4 * kEps * vLength);
        EXPECT_NEAR(u.z * vLength, v.z, 4 * kEps * vLength);
    }
}

TEST(Vect3Unit, ZeroVectorAndAliasing) {
    const kmath_vect3 zero = {0, 0, 0};
    // The fives show that the zeros checked below were written by the call. Dividing by the zero
    // length would give NaN instead.
    kmath_vect3 u = {5, 5, 5};
    ASSERT_EQ(kmath_vect3_getUnit(&zero, &u), 0);
    EXPECT_EQ(u.x, 0.0);
    EXPECT_EQ(u.y, 0.0);
    EXPECT_EQ(u.z, 0.0);

    kmath_vect3 v = {0, 3, -4};
    // The length is 5, so the result is (0, 3/5, -4/5). The length has to be complete before the
    // first component is overwritten.
    ASSERT_EQ(kmath_vect3_getUnit(&v, &v), 0);  // in place
    EXPECT_NEAR(v.x, 0.0, 0.0);
    EXPECT_NEAR(v.y, 0.6, kEps);
    EXPECT_NEAR(v.z, -0.8, kEps);

    // The smallest length the ellipse code normalises (just above 1e-32).
    kmath_vect3 small = {2e-32, 0, 0};
    ASSERT_EQ(kmath_vect3_getUnit(&small, &small), 0);
    EXPECT_EQ(small.x, 1.0);
}

// The general case gives x = 2*6 - 3*5 = -3, y = 3*4 - 1*6 = 6 and z = 1*5 - 2*4 = -3. Swapping
// the factors flips the signs.
TEST(Vect3Cross, TableOfProducts) {
    struct Case {
        const char* name;
        kmath_vect3 a;
        kmath_vect3 b;
        kmath_vect3 expected;
    };
    // Small integers: every product is exact.
    const Case kCases[] = {
        {"x cross y = z", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"y cross z = x", {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {"z cross x = y", {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {"y cross x = -z", {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {"parallel vectors", {1, 2, 3}, {-2, -4, -6}, {0, 0, 0}},
        {"general", {1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
        {"general, swapped", {4, 5, 6}, {1, 2, 3}, {3, -6, 3}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        kmath_vect3 out;
        ASSERT_EQ(kmath_vect3_cross(&c.a, &c.b, &out), 0);
        EXPECT_EQ(out.x, c.expected.x);
        EXPECT_EQ(out.y, c.expected.y);
        EXPECT_EQ(out.z, c.expected.z);
        // The product is orthogonal to both factors (exact with integers).
        EXPECT_EQ(out.x * c.a.x + out.y * c.a.y + out.z * c.a.z, 0.0);
        EXPECT_EQ(out.x * c.b.x + out.y * c.b.y + out.z * c.b.z, 0.0);

        // With the output on top of an input, nothing may be stored before the products that need
        // the old values are formed. In the general case, writing x = -3 into a first would turn y
        // into 3*4 - (-3)*6 = 30 instead of 6.
        kmath_vect3 inA = c.a;
        ASSERT_EQ(kmath_vect3_cross(&inA, &c.b, &inA), 0);  // out is a
        EXPECT_EQ(inA.x, c.expected.x);
        EXPECT_EQ(inA.y, c.expected.y);
        EXPECT_EQ(inA.z, c.expected.z);
        kmath_vect3 inB = c.b;
        // The same hazard on the other factor: y would become 3*(-3) - 1*6 = -15.
        ASSERT_EQ(kmath_vect3_cross(&c.a, &inB, &inB), 0);  // out is b
        EXPECT_EQ(inB.x, c.expected.x);
        EXPECT_EQ(inB.y, c.expected.y);
        EXPECT_EQ(inB.z, c.expected.z);
    }
}

TEST(Vect3, ClearAndNullArguments) {
    kmath_vect3 v = {1, 2, 3};
    ASSERT_EQ(kmath_vect3_initClear(&v), 0);
    EXPECT_EQ(v.x, 0.0);
    EXPECT_EQ(v.y, 0.0);
    EXPECT_EQ(v.z, 0.0);
    double length = 0.0;
    // One pointer is null in each call and the rest are valid, so the status can only come from
    // that pointer.
    EXPECT_EQ(kmath_vect3_initClear(nullptr), ksys_errNullPointer);
    EXPECT_EQ(kmath_vect3_getLength(nullptr, &length), ksys_errNullPointer);
    EXPECT_EQ(kmath_vect3_getLength(&v, nullptr), ksys_errNullPointer);
    EXPECT_EQ(kmath_vect3_getUnit(nullptr, &v), ksys_errNullPointer);
    EXPECT_EQ(kmath_vect3_getUnit(&v, nullptr), ksys_errNullPointer);
    EXPECT_EQ(kmath_vect3_cross(nullptr, &v, &v), ksys_errNullPointer);
    EXPECT_EQ(kmath_vect3_cross(&v, nullptr, &v), ksys_errNullPointer);
    EXPECT_EQ(kmath_vect3_cross(&v, &v, nullptr), ksys_errNullPointer);
}

// The layout matches an array of three doubles (callers pass matrix rows).
static_assert(sizeof(kmath_vect3) == 3 * sizeof(double), "kmath_vect3 is three packed doubles");

}  // namespace
