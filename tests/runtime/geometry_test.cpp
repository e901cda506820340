// 2-D vectors, 2 x 2 matrices, affine and rigid transforms, comparisons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ios>
#include <limits>
#include <numbers>
#include <random>

#include "korrt/geometry.h"
#include "korrt/shapes.h"

namespace {

// The fit library writes the members of points and affine transforms
// directly, so their layout is part of the contract.
static_assert(sizeof(kmath_vect) == 16 && offsetof(kmath_vect, y) == 8);
static_assert(sizeof(kmath_xformLinear) == 48);
static_assert(offsetof(kmath_xformLinear, translation) == 0 && offsetof(kmath_xformLinear, matrix) == 16);
static_assert(offsetof(kmath_matrix, m00) == 0 && offsetof(kmath_matrix, m01) == 8 &&
              offsetof(kmath_matrix, m10) == 16 && offsetof(kmath_matrix, m11) == 24);
static_assert(sizeof(kmath_xformRigid) == 40);

constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr double kPi = std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

double length(const kmath_vect& v) {
    return std::hypot(v.x, v.y);
}

double distance(const kmath_vect& a, const kmath_vect& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

template <class T>
bool sameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Random values for property tests. Every test that draws from one names
// its seed in a SCOPED_TRACE so that a failure can be replayed.
class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {
        std::printf("random seed 0x%llX\n", static_cast<unsigned long long>(seed));
    }
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine_); }
    // Log-uniform magnitude in [lo, hi].
    double scale(double lo, double hi) { return std::exp(uniform(std::log(lo), std::log(hi))); }
    double sign() { return uniform(0.0, 1.0) < 0.5 ? -1.0 : 1.0; }
    kmath_vect point(double extent) { return kmath_vect{uniform(-extent, extent), uniform(-extent, extent)}; }

private:
    std::mt19937_64 engine_;
};

// ---- vectors ------------------------------------------------------------------

// The operands are small dyadic rationals, so every sum, difference, product
// and dot product below is exact and compared with ==.
TEST(Vect, ArithmeticIsExactOnDyadicValues) {
    kmath_vect a{};
    kmath_vect b{};
    ASSERT_EQ(kmath_vect_init(&a, 1.5, -2.25), 0);
    ASSERT_EQ(kmath_vect_init(&b, 0.5, 4.0), 0);
    EXPECT_EQ(a.x, 1.5);
    EXPECT_EQ(a.y, -2.25);

    kmath_vect out{};
    ASSERT_EQ(kmath_vect_initAdd(&out, &a, &b), 0);
    EXPECT_EQ(out.x, 2.0);
    EXPECT_EQ(out.y, 1.75);
    ASSERT_EQ(kmath_vect_initSubtract(&out, &a, &b), 0);
    EXPECT_EQ(out.x, 1.0);
    EXPECT_EQ(out.y, -6.25);
    ASSERT_EQ(kmath_vect_initMultiply(&out, &a, -2.0), 0);
    EXPECT_EQ(out.x, -3.0);
    EXPECT_EQ(out.y, 4.5);
    double dot = 0.0;
    ASSERT_EQ(kmath_vect_dot(&a, &b, &dot), 0);
    EXPECT_EQ(dot, 1.5 * 0.5 + -2.25 * 4.0);
}

TEST(Vect, OutputMayAliasAnOperand) {
    struct Case {
        const char* name;
        int op;  // 0 add, 1 subtract, 2 multiply
        int alias;  // 0 out == a, 1 out == b, 2 a == b == out
        kmath_vect expected;
    };
    const kmath_vect a0{1.5, -2.25};
    const kmath_vect b0{0.5, 4.0};
    const Case kCases[] = {
        {"add, out is a", 0, 0, {2.0, 1.75}},
        {"add, out is b", 0, 1, {2.0, 1.75}},
        {"add, all one object", 0, 2, {3.0, -4.5}},
        {"subtract, out is a", 1, 0, {1.0, -6.25}},
        {"subtract, out is b", 1, 1, {1.0, -6.25}},
        {"subtract, all one object", 1, 2, {0.0, 0.0}},
        {"multiply, out is v", 2, 0, {-3.0, 4.5}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        kmath_vect a = a0;
        kmath_vect b = b0;
        kmath_vect* out = c.alias == 1 ? &b : &a;
        const kmath_vect* second = c.alias == 2 ? &a : &b;
        kStatus status = 0;
        if (c.op == 0) {
            status = kmath_vect_initAdd(out, &a, second);
        } else if (c.op == 1) {
            status = kmath_vect_initSubtract(out, &a, second);
        } else {
            status = kmath_vect_initMultiply(out, &a, -2.0);
        }
        ASSERT_EQ(status, 0);
        EXPECT_EQ(out->x, c.expected.x);
        EXPECT_EQ(out->y, c.expected.y);
    }
}

TEST(Vect, UnitKeepsDirectionAtEveryScale) {
    const kmath_vect kCases[] = {{3.0, 4.0},      {-5.0, 0.0},     {0.0, 2.0},
                                 {1e-300, 1e-300}, {1e300, -1e300}, {123456.0, -0.001}};
    for (const kmath_vect& v : kCases) {
        SCOPED_TRACE(testing::Message() << "v = (" << v.x << ", " << v.y << ")");
        kmath_vect unit{};
        ASSERT_EQ(kmath_vect_getUnit(&v, &unit), 0);
        // hypot and each division are within an ulp or so: |u| is 1 within 4 eps.
        EXPECT_NEAR(length(unit), 1.0, 4 * kEps);
        // Same direction: the cross product with v/|v| vanishes within a few
        // rounding errors of unit-sized components, and the dot product is positive.
        const double vx = v.x / length(v);
        const double vy = v.y / length(v);
        EXPECT_NEAR(unit.x * vy - unit.y * vx, 0.0, 4 * kEps);
        EXPECT_GT(unit.x * vx + unit.y * vy, 0.0);
    }
    // An axis direction is exact.
    kmath_vect unit{};
    const kmath_vect axis{-5.0, 0.0};
    kmath_vect_getUnit(&axis, &unit);
    EXPECT_EQ(unit.x, -1.0);
    EXPECT_EQ(unit.y, 0.0);
}

TEST(Vect, UnitOfZeroIsZero) {
    const kmath_vect zero{0.0, 0.0};
    kmath_vect unit{9.0, 9.0};
    ASSERT_EQ(kmath_vect_getUnit(&zero, &unit), 0);
    EXPECT_EQ(unit.x, 0.0);
    EXPECT_EQ(unit.y, 0.0);
}

TEST(Vect, DirectionIsInHalfOpenRange) {
    struct Case {
        const char* name;
        kmath_vect v;
        double expected;
    };
    const Case kCases[] = {
        {"+x", {1.0, 0.0}, 0.0},
        {"+y", {0.0, 2.0}, kPi / 2},
        {"-x", {-3.0, 0.0}, kPi},
        {"-x below the axis by a signed zero", {-3.0, -0.0}, kPi},
        {"-y", {0.0, -0.5}, -kPi / 2},
        {"first diagonal", {1.0, 1.0}, kPi / 4},
        {"third diagonal", {-2.0, -2.0}, -3 * kPi / 4},
        {"zero", {0.0, 0.0}, 0.0},
        {"zero with negative x", {-0.0, 0.0}, 0.0},
        {"zero with both negative", {-0.0, -0.0}, 0.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        double angle = 42.0;
        ASSERT_EQ(kmath_vect_getDirection(&c.v, &angle), 0);
        // atan2 of these is the double nearest the exact angle: 1 ulp.
        EXPECT_NEAR(angle, c.expected, kEps * std::fabs(c.expected));
        EXPECT_GT(angle, -kPi);
        EXPECT_LE(angle, kPi);
    }
}

TEST(Vect, DirectionOfCosSinRecoversTheAngle) {
    constexpr std::uint64_t kSeed = 0x5EED0001;
    SCOPED_TRACE(testing::Message() << "seed 0x" << std::hex << std::uppercase << kSeed);
    Random random(kSeed);
    for (int i = 0; i < 500; ++i) {
        const double angle = random.uniform(-kPi, kPi);
        const double scale = random.scale(1e-3, 1e3);
        const kmath_vect v{scale * std::cos(angle), scale * std::sin(angle)};
        double direction = 0.0;
        ASSERT_EQ(kmath_vect_getDirection(&v, &direction), 0);
        // cos, sin, the scaling and atan2 each add about an ulp of pi.
        EXPECT_NEAR(direction, angle, 8 * kEps * kPi) << "case " << i;
    }
}

// ---- 2 x 2 matrices and affine transforms -------------------------------------

TEST(Matrix, InitIsRowMajorAndMapsExactly) {
    kmath_matrix m{};
    ASSERT_EQ(kmath_matrix_init(&m, 1.0, 2.0, 3.0, 4.0), 0);
    EXPECT_EQ(m.m00, 1.0);
    EXPECT_EQ(m.m01, 2.0);
    EXPECT_EQ(m.m10, 3.0);
    EXPECT_EQ(m.m11, 4.0);
    kmath_vect p{5.0, -6.0};
    kmath_vect out{};
    ASSERT_EQ(kmath_matrix_mapPoint(&m, &p, &out), 0);
    // Small integers: exact.
    EXPECT_EQ(out.x, 1.0 * 5.0 + 2.0 * -6.0);
    EXPECT_EQ(out.y, 3.0 * 5.0 + 4.0 * -6.0);
    ASSERT_EQ(kmath_matrix_mapPoint(&m, &p, &p), 0) << "out may be the point";
    EXPECT_EQ(p.x, out.x);
    EXPECT_EQ(p.y, out.y);
}

TEST(XformLinear, IdentityAndMembersWrittenDirectly) {
    kmath_xformLinear t{};
    std::memset(&t, 0x5A, sizeof(t));
    ASSERT_EQ(kmath_xformLinear_initIdentity(&t), 0);
    EXPECT_EQ(t.translation.x, 0.0);
    EXPECT_EQ(t.translation.y, 0.0);
    EXPECT_EQ(t.matrix.m00, 1.0);
    EXPECT_EQ(t.matrix.m01, 0.0);
    EXPECT_EQ(t.matrix.m10, 0.0);
    EXPECT_EQ(t.matrix.m11, 1.0);
    kmath_vect p{-1.25e6, 3.5e-7};
    kmath_vect out{};
    ASSERT_EQ(kmath_xformLinear_mapPoint(&t, &p, &out), 0);
    EXPECT_TRUE(sameBytes(out, p)) << "the identity maps every point to itself exactly";

    // The point-to-point and point-to-line solvers write the members
    // directly; the map must use exactly those members.
    t.translation = kmath_vect{10.0, -20.0};
    t.matrix = kmath_matrix{1.0, 2.0, 3.0, 4.0};
    p = kmath_vect{5.0, -6.0};
    ASSERT_EQ(kmath_xformLinear_mapPoint(&t, &p, &p), 0) << "out may be the point";
    EXPECT_EQ(p.x, 1.0 * 5.0 + 2.0 * -6.0 + 10.0);
    EXPECT_EQ(p.y, 3.0 * 5.0 + 4.0 * -6.0 - 20.0);
}

// A random affine transform: rotation, axis scales (one maybe reflected),
// rotation and shear, so that every kind of 2 x 2 matrix appears.
kmath_xformLinear randomAffine(Random& random, double translationExtent) {
    const double a = random.uniform(-kPi, kPi);
    const double b = random.uniform(-kPi, kPi);
    const double s1 = random.scale(1e-3, 1e3);
    const double s2 = random.sign() * random.scale(1e-3, 1e3);
    const double shear = random.uniform(-2.0, 2.0);
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    // R(a) diag(s1, s2) R(b), then times [[1, shear], [0, 1]].
    const double p00 = ca * s1 * cb - sa * s2 * sb;
    const double p01 = -ca * s1 * sb - sa * s2 * cb;
    const double p10 = sa * s1 * cb + ca * s2 * sb;
    const double p11 = -sa * s1 * sb + ca * s2 * cb;
    kmath_xformLinear t{};
    t.matrix = kmath_matrix{p00, p00 * shear + p01, p10, p10 * shear + p11};
    t.translation = random.point(translationExtent);
    return t;
}

double frobenius(const kmath_matrix& m) {
    return std::sqrt(m.m00 * m.m00 + m.m01 * m.m01 + m.m10 * m.m10 + m.m11 * m.m11);
}

TEST(XformLinear, InverseRoundTrip) {
    constexpr std::uint64_t kSeed = 0x5EED0002;
    SCOPED_TRACE(testing::Message() << "seed 0x" << std::hex << std::uppercase << kSeed);
    Random random(kSeed);
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        const kmath_xformLinear t = randomAffine(random, 1e6);
        kmath_xformLinear inverse{};
        ASSERT_EQ(kmath_xformLinear_getInverse(&t, &inverse), 0);
        const double normM = frobenius(t.matrix);
        const double normInverse = frobenius(inverse.matrix);
        const double kappa = normM * normInverse;
        // The inverse's entries carry a relative error of about eps * kappa
        // (the determinant), the mapped point an error of eps * |M| |p| + eps
        // |t| that the inverse amplifies by |M^-1|; 32 covers the few
        // roundings of each step and the Frobenius norms over-estimate.
        for (int j = 0; j < 4; ++j) {
            const kmath_vect p = random.point(1e3);
            kmath_vect q{};
            kmath_vect back{};
            ASSERT_EQ(kmath_xformLinear_mapPoint(&t, &p, &q), 0);
            ASSERT_EQ(kmath_xformLinear_mapPoint(&inverse, &q, &back), 0);
            const double tolerance = 32 * kEps * (kappa * length(p) + normInverse * length(t.translation));
            EXPECT_LE(distance(back, p), tolerance);
        }
        // M^-1 M = I, entry by entry, within eps * kappa.
        const kmath_matrix& m = t.matrix;
        const kmath_matrix& n = inverse.matrix;
        const double tolerance = 16 * kEps * kappa;
        EXPECT_NEAR(n.m00 * m.m00 + n.m01 * m.m10, 1.0, tolerance);
        EXPECT_NEAR(n.m00 * m.m01 + n.m01 * m.m11, 0.0, tolerance);
        EXPECT_NEAR(n.m10 * m.m00 + n.m11 * m.m10, 0.0, tolerance);
        EXPECT_NEAR(n.m10 * m.m01 + n.m11 * m.m11, 1.0, tolerance);

        // The output may be the transform itself.
        kmath_xformLinear inPlace = t;
        ASSERT_EQ(kmath_xformLinear_getInverse(&inPlace, &inPlace), 0);
        EXPECT_TRUE(sameBytes(inPlace, inverse));
    }
}

TEST(XformLinear, InverseAtExtremeScales) {
    // Invertible transforms whose determinant alone would underflow or
    // overflow: the inverse is representable and must be returned.
    struct Case {
        const char* name;
        kmath_xformLinear t;
    };
    const Case kCases[] = {
        {"tiny scale", {{1.0, -2.0}, {1e-200, 0.0, 0.0, 1e-200}}},
        {"huge scale", {{1e300, 0.0}, {1e200, 0.0, 0.0, 2e200}}},
        {"tiny rotation", {{0.0, 0.0}, {0.6e-170, -0.8e-170, 0.8e-170, 0.6e-170}}},
        {"huge shear", {{0.0, 5.0}, {1e160, 3e160, 0.0, 1e160}}},
        {"subnormal determinant", {{0.0, 0.0}, {1e-160, 0.0, 0.0, 1e-160}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        kmath_xformLinear inverse{};
        ASSERT_EQ(kmath_xformLinear_getInverse(&c.t, &inverse), 0);
        const kmath_matrix& m = c.t.matrix;
        const kmath_matrix& n = inverse.matrix;
        // These matrices are well conditioned (kappa about 11 at most), so
        // M^-1 M is the identity within a few ulps times kappa.
        const double tolerance = 64 * kEps;
        EXPECT_NEAR(n.m00 * m.m00 + n.m01 * m.m10, 1.0, tolerance);
        EXPECT_NEAR(n.m00 * m.m01 + n.m01 * m.m11, 0.0, tolerance);
        EXPECT_NEAR(n.m10 * m.m00 + n.m11 * m.m10, 0.0, tolerance);
        EXPECT_NEAR(n.m10 * m.m01 + n.m11 * m.m11, 1.0, tolerance);
        // The inverse takes the translation back to the origin, within a few
        // roundings of |M^-1| |t| (the norm bounded by twice the largest
        // entry, since squaring these entries would overflow).
        kmath_vect origin{};
        ASSERT_EQ(kmath_xformLinear_mapPoint(&inverse, &c.t.translation, &origin), 0);
        const double normInverse =
            2 * std::max({std::fabs(n.m00), std::fabs(n.m01), std::fabs(n.m10), std::fabs(n.m11)});
        EXPECT_NEAR(origin.x, 0.0, 16 * kEps * length(c.t.translation) * normInverse);
        EXPECT_NEAR(origin.y, 0.0, 16 * kEps * length(c.t.translation) * normInverse);
    }
}

TEST(XformLinear, SingularInverseIsRefusedAndOutputUntouched) {
    struct Case {
        const char* name;
        kmath_xformLinear t;
    };
    const Case kCases[] = {
        {"zero matrix", {{1.0, 2.0}, {0.0, 0.0, 0.0, 0.0}}},
        {"rank one", {{0.0, 0.0}, {1.0, 2.0, 2.0, 4.0}}},
        {"rank one, one column zero", {{0.0, 0.0}, {3.0, 0.0, -7.0, 0.0}}},
        {"NaN entry", {{0.0, 0.0}, {1.0, 0.0, 0.0, kNaN}}},
        {"infinite entry", {{0.0, 0.0}, {kInf, 0.0, 0.0, 1.0}}},
        {"infinite translation", {{kInf, 0.0}, {1.0, 0.0, 0.0, 1.0}}},
        {"NaN translation", {{0.0, kNaN}, {2.0, 0.0, 0.0, 2.0}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        kmath_xformLinear out{};
        std::memset(&out, 0x3C, sizeof(out));
        kmath_xformLinear before = out;
        EXPECT_EQ(kmath_xformLinear_getInverse(&c.t, &out), kmath_errSingularTransform);
        EXPECT_TRUE(sameBytes(out, before));
        // In place: the transform itself stays as it was.
        kmath_xformLinear inPlace = c.t;
        EXPECT_EQ(kmath_xformLinear_getInverse(&inPlace, &inPlace), kmath_errSingularTransform);
        EXPECT_TRUE(sameBytes(inPlace, c.t));
    }
}

// ---- rigid transforms ---------------------------------------------------------

kmath_xformRigid makeRigid(double angle, double tx, double ty) {
    kmath_xformRigid t{};
    EXPECT_EQ(kmath_xformRigid_initAngleTransElements(&t, &angle, tx, ty), 0);
    return t;
}

kmath_vect mapRigid(const kmath_xformRigid& t, const kmath_vect& p) {
    kmath_vect out{};
    EXPECT_EQ(kmath_xformRigid_mapPoint(&t, &p, &out), 0);
    return out;
}

TEST(XformRigid, MapsByRotationThenTranslation) {
    struct Case {
        const char* name;
        double angle;
    };
    const Case kCases[] = {{"no rotation", 0.0},     {"quarter turn", kPi / 2}, {"half turn", kPi},
                           {"minus quarter turn", -kPi / 2}, {"small", 0.3},     {"over a turn", 7.0},
                           {"negative, over a turn", -9.5}};
    const kmath_vect p{2.0, -1.0};
    const double tx = 10.0;
    const double ty = -4.0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const kmath_xformRigid t = makeRigid(c.angle, tx, ty);
        const kmath_vect out = mapRigid(t, p);
        const double co = std::cos(c.angle);
        const double si = std::sin(c.angle);
        // A rotation and an addition: a few ulps of |p| + |t|.
        const double tolerance = 4 * kEps * (length(p) + std::hypot(tx, ty));
        EXPECT_NEAR(out.x, co * p.x - si * p.y + tx, tolerance);
        EXPECT_NEAR(out.y, si * p.x + co * p.y + ty, tolerance);

        // The vector form gives the same transform.
        kmath_xformRigid fromVector{};
        const kmath_vect translation{tx, ty};
        ASSERT_EQ(kmath_xformRigid_initAngleTrans(&fromVector, &c.angle, &translation), 0);
        EXPECT_TRUE(sameBytes(mapRigid(fromVector, p), out));
    }
    // No rotation and no translation is the exact identity.
    const kmath_vect q{-3.75e6, 1e-9};
    EXPECT_TRUE(sameBytes(mapRigid(makeRigid(0.0, 0.0, 0.0), q), q));
    // Out may be the point.
    kmath_vect inPlace = p;
    const kmath_xformRigid t = makeRigid(0.3, tx, ty);
    ASSERT_EQ(kmath_xformRigid_mapPoint(&t, &inPlace, &inPlace), 0);
    EXPECT_TRUE(sameBytes(inPlace, mapRigid(t, p)));
}

TEST(XformRigid, RotatingTheXAxisByALineAngleGivesTheLineDirection) {
    const double kAngles[] = {0.0, 0.5, kPi / 2, 2.0, kPi, -kPi / 2, -0.25, -3.0, 3.1};
    for (double a : kAngles) {
        SCOPED_TRACE(testing::Message() << "direction angle " << a);
        kmath_shapeFLine line{};
        ASSERT_EQ(kmath_shapeFLine_initCosSinDistance(&line, std::cos(a), std::sin(a), 1.5), 0);
        double angle = 0.0;
        ASSERT_EQ(kmath_shapeFLine_getAngle(&line, &angle), 0);
        const kmath_vect xAxis{1.0, 0.0};
        const kmath_vect rotated = mapRigid(makeRigid(angle, 0.0, 0.0), xAxis);
        double c = 0.0;
        double s = 0.0;
        kmath_shapeFLine_getCosine(&line, &c);
        kmath_shapeFLine_getSine(&line, &s);
        // atan2 then cos/sin: a few ulps of a unit vector.
        EXPECT_NEAR(rotated.x, c, 4 * kEps);
        EXPECT_NEAR(rotated.y, s, 4 * kEps);
    }
}

TEST(XformRigid, InverseUndoesTheMotion) {
    constexpr std::uint64_t kSeed = 0x5EED0003;
    SCOPED_TRACE(testing::Message() << "seed 0x" << std::hex << std::uppercase << kSeed);
    Random random(kSeed);
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        const kmath_vect translation = random.point(1e6);
        const kmath_xformRigid t = makeRigid(random.uniform(-10.0, 10.0), translation.x, translation.y);
        kmath_xformRigid inverse{};
        ASSERT_EQ(kmath_xformRigid_getInverse(&t, &inverse), 0);
        const kmath_vect p = random.point(1e3);
        // Two rotations and additions on values of size |p| + |t|.
        const double tolerance = 16 * kEps * (length(p) + length(translation));
        EXPECT_LE(distance(mapRigid(inverse, mapRigid(t, p)), p), tolerance);
        EXPECT_LE(distance(mapRigid(t, mapRigid(inverse, p)), p), tolerance);

        kmath_xformRigid inPlace = t;
        ASSERT_EQ(kmath_xformRigid_getInverse(&inPlace, &inPlace), 0);
        EXPECT_TRUE(sameBytes(mapRigid(inPlace, p), mapRigid(inverse, p))) << "out may be the transform";
    }
}

TEST(XformRigid, ComposeAppliesBFirst) {
    // a: quarter turn about the origin; b: shift by (1, 0). a(b(0)) = (0, 1),
    // whereas b(a(0)) would be (1, 0).
    const kmath_xformRigid a = makeRigid(kPi / 2, 0.0, 0.0);
    const kmath_xformRigid b = makeRigid(0.0, 1.0, 0.0);
    kmath_xformRigid ab{};
    ASSERT_EQ(kmath_xformRigid_initCompose(&ab, &a, &b), 0);
    const kmath_vect image = mapRigid(ab, kmath_vect{0.0, 0.0});
    EXPECT_NEAR(image.x, 0.0, 2 * kEps);  // cos(pi/2) is 6e-17, not 0
    EXPECT_NEAR(image.y, 1.0, 2 * kEps);
}

TEST(XformRigid, ComposeMapsPToAOfBOfP) {
    constexpr std::uint64_t kSeed = 0x5EED0004;
    SCOPED_TRACE(testing::Message() << "seed 0x" << std::hex << std::uppercase << kSeed);
    Random random(kSeed);
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        const kmath_vect ta = random.point(1e6);
        const kmath_vect tb = random.point(1e6);
        const kmath_xformRigid a = makeRigid(random.uniform(-10.0, 10.0), ta.x, ta.y);
        const kmath_xformRigid b = makeRigid(random.uniform(-10.0, 10.0), tb.x, tb.y);
        kmath_xformRigid ab{};
        ASSERT_EQ(kmath_xformRigid_initCompose(&ab, &a, &b), 0);
        const kmath_vect p = random.point(1e3);
        // Both sides round rotations of values up to |p| + |ta| + |tb|.
        const double tolerance = 16 * kEps * (length(p) + length(ta) + length(tb));
        EXPECT_LE(distance(mapRigid(ab, p), mapRigid(a, mapRigid(b, p))), tolerance);

        // out may be b (the form the parabola fit uses) or a.
        kmath_xformRigid intoB = b;
        ASSERT_EQ(kmath_xformRigid_initCompose(&intoB, &a, &intoB), 0);
        EXPECT_TRUE(sameBytes(mapRigid(intoB, p), mapRigid(ab, p)));
        kmath_xformRigid intoA = a;
        ASSERT_EQ(kmath_xformRigid_initCompose(&intoA, &intoA, &b), 0);
        EXPECT_TRUE(sameBytes(mapRigid(intoA, p), mapRigid(ab, p)));

        // A transform composed with its inverse is the identity, both ways.
        kmath_xformRigid inverse{};
        ASSERT_EQ(kmath_xformRigid_getInverse(&a, &inverse), 0);
        kmath_xformRigid identity{};
        ASSERT_EQ(kmath_xformRigid_initCompose(&identity, &inverse, &a), 0);
        EXPECT_LE(distance(mapRigid(identity, p), p), tolerance);
        ASSERT_EQ(kmath_xformRigid_initCompose(&identity, &a, &inverse), 0);
        EXPECT_LE(distance(mapRigid(identity, p), p), tolerance);
        // The inverse of a composition is the composition of the inverses in
        // the opposite order.
        kmath_xformRigid abInverse{};
        ASSERT_EQ(kmath_xformRigid_getInverse(&ab, &abInverse), 0);
        EXPECT_LE(distance(mapRigid(abInverse, mapRigid(ab, p)), p), tolerance);
    }
}

// ---- comparisons --------------------------------------------------------------

TEST(Compare, DoubleEpsilonEqualAndEqual) {
    struct Case {
        const char* name;
        double a;
        double b;
        double tolerance;
        int32_t epsilonEqual;
        int32_t equal;
    };
    const Case kCases[] = {
        {"identical", 1.5, 1.5, 0.0, 1, 1},
        {"signed zeros", 0.0, -0.0, 0.0, 1, 1},
        {"within", 1.0, 1.0 + 1e-10, 1e-9, 1, 0},
        {"difference equal to the tolerance", 1.0, 1.5, 0.5, 1, 0},
        {"just outside", 1.0, 1.5, 0.4999999, 0, 0},
        {"zero tolerance, distinct", 1.0, std::nextafter(1.0, 2.0), 0.0, 0, 0},
        {"negative tolerance", 1.0, 1.0, -1.0, 0, 1},
        {"NaN", kNaN, kNaN, 1.0, 0, 0},
        {"NaN tolerance", 1.0, 1.0, kNaN, 0, 1},
        {"infinite tolerance", -1e300, 1e300, kInf, 1, 0},
        {"relative use, det against zero", 3e-13, 0.0, (2.0 * 2.0) * 1e-12, 1, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kmath_double_epsilonEqual(c.a, c.b, c.tolerance) != 0, c.epsilonEqual != 0);
        EXPECT_EQ(kmath_double_equal(c.a, c.b) != 0, c.equal != 0);
    }
}

TEST(Compare, RadianEpsilonEqualIgnoresWholeTurns) {
    const double turn = 2 * kPi;
    struct Case {
        const char* name;
        double a;
        double b;
        double tolerance;
        bool expected;
    };
    const Case kCases[] = {
        {"same", 0.5, 0.5, 0.0, true},
        {"within", 0.5, 0.5 + 1e-10, 1e-9, true},
        {"outside", 0.5, 0.5 + 1e-8, 1e-9, false},
        {"one turn up", 0.5 + turn, 0.5, 1e-12, true},
        {"one turn down", 0.5, 0.5 - turn, 1e-12, true},
        {"ten turns", 1.0 + 10 * turn, 1.0, 1e-12, true},
        {"a thousand turns", -2.0 - 1000 * turn, -2.0, 1e-9, true},
        {"pi and minus pi", kPi, -kPi, 1e-15, true},
        {"across the cut", kPi - 1e-10, -kPi + 1e-10, 1e-9, true},
        {"across the cut, outside", kPi - 1e-8, -kPi + 1e-8, 1e-9, false},
        {"half a turn is not the same direction", 0.25, 0.25 + kPi, 1e-6, false},
        {"half a turn plus a turn", 0.25, 0.25 + 3 * kPi, 1e-6, false},
        {"within after a turn", 0.25 + 1e-7, 0.25 - turn, 2e-7, true},
        {"NaN", kNaN, 0.0, 1.0, false},
        {"infinite angle", kInf, 0.0, 10.0, false},
        {"NaN tolerance", 1.0, 1.0, kNaN, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kmath_radian_epsilonEqual(&c.a, &c.b, &c.tolerance) != 0, c.expected);
        EXPECT_EQ(kmath_radian_epsilonEqual(&c.b, &c.a, &c.tolerance) != 0, c.expected) << "symmetric";
    }
}

}  // namespace
