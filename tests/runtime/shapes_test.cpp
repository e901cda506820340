// Lines, parabolas and ellipses.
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

#include "korrt/shapes.h"

namespace {

// The fit library reads and writes a line's signed distance, a parabola's
// pose and coefficient directly, and holds ellipses and lines by value in
// its records and vectors.
static_assert(sizeof(kmath_shapeFLine) == 48 && offsetof(kmath_shapeFLine, distance) == 0);
static_assert(sizeof(kmath_shapeParabola) == 48 && offsetof(kmath_shapeParabola, pose) == 0 &&
              offsetof(kmath_shapeParabola, coefficient) == 40);
static_assert(sizeof(kmath_shapeEllipse) == 104);

constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr double kPi = std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

template <class T>
bool sameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

double length(const kmath_vect& v) {
    return std::hypot(v.x, v.y);
}

// Random values for property tests; each test names its seed in a trace.
class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {
        std::printf("random seed 0x%llX\n", static_cast<unsigned long long>(seed));
    }
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine_); }
    double scale(double lo, double hi) { return std::exp(uniform(std::log(lo), std::log(hi))); }
    double sign() { return uniform(0.0, 1.0) < 0.5 ? -1.0 : 1.0; }

private:
    std::mt19937_64 engine_;
};

// The difference of two axis angles, which are defined modulo a half turn.
double axisAngleDifference(double a, double b) {
    return std::remainder(a - b, kPi);
}

// ---- lines --------------------------------------------------------------------

kmath_shapeFLine makeLine(double c, double s, double d) {
    kmath_shapeFLine line{};
    EXPECT_EQ(kmath_shapeFLine_initCosSinDistance(&line, c, s, d), 0);
    return line;
}

double distanceFrom(const kmath_shapeFLine& line, kmath_vect p) {
    double out = kNaN;
    EXPECT_EQ(kmath_shapeFLine_distanceFrom(&line, &p, &out), 0);
    return out;
}

TEST(Line, DefaultIsTheXAxis) {
    kmath_shapeFLine line{};
    std::memset(&line, 0x77, sizeof(line));
    ASSERT_EQ(kmath_shapeFLine_init(&line), 0);
    double c = 0.0;
    double s = 1.0;
    double angle = 1.0;
    kmath_shapeFLine_getCosine(&line, &c);
    kmath_shapeFLine_getSine(&line, &s);
    kmath_shapeFLine_getAngle(&line, &angle);
    EXPECT_EQ(line.distance, 0.0);
    EXPECT_EQ(c, 1.0);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(angle, 0.0);
    // Below the x axis is the positive side: s*x - c*y + d = -y.
    EXPECT_EQ(distanceFrom(line, {3.0, 5.0}), -5.0);
    EXPECT_EQ(distanceFrom(line, {-7.0, -2.5}), 2.5);
}

TEST(Line, DirectionIsStoredAsGiven) {
    const kmath_shapeFLine line = makeLine(0.6, -0.8, -2.5);
    double c = 0.0;
    double s = 0.0;
    ASSERT_EQ(kmath_shapeFLine_getCosine(&line, &c), 0);
    ASSERT_EQ(kmath_shapeFLine_getSine(&line, &s), 0);
    EXPECT_EQ(c, 0.6);
    EXPECT_EQ(s, -0.8);
    EXPECT_EQ(line.distance, -2.5);
}

TEST(Line, SignedDistanceOnExactCases) {
    // Unit directions with exact components and dyadic points: every product
    // and sum is exact, so == holds.
    struct Case {
        const char* name;
        double c, s, d;
        kmath_vect p;
        double expected;
    };
    const Case kCases[] = {
        {"x axis shifted", 1.0, 0.0, 2.0, {5.0, 1.5}, -1.5 + 2.0},
        {"y axis direction", 0.0, 1.0, 0.0, {3.0, 9.0}, 3.0},
        {"y axis pointing down", 0.0, -1.0, 1.0, {3.0, 9.0}, -3.0 + 1.0},
        {"x axis pointing left", -1.0, 0.0, -4.0, {2.0, 0.5}, 0.5 - 4.0},
        {"the point on the line", 1.0, 0.0, 2.0, {-11.0, 2.0}, 0.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(distanceFrom(makeLine(c.c, c.s, c.d), c.p), c.expected);
    }
}

TEST(Line, SignedDistanceIsThePerpendicularOffset) {
    // Points t*(c, s) + d*(-s, c) satisfy c*y - s*x = d; moving by h along
    // the normal (s, -c) gives a signed distance of h.
    constexpr std::uint64_t kSeed = 0x5EED0101;
    SCOPED_TRACE(testing::Message() << "seed 0x" << std::hex << std::uppercase << kSeed);
    Random random(kSeed);
    for (int i = 0; i < 500; ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        const double angle = random.uniform(-kPi, kPi);
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        const double d = random.sign() * random.scale(1e-3, 1e6);
        const double t = random.uniform(-1e6, 1e6);
        const double h = random.uniform(-10.0, 10.0);
        const kmath_vect p{t * c - d * s + h * s, t * s + d * c - h * c};
        // Forming p and the residual each round values of size |t| + |d| + |h|.
        const double tolerance = 8 * kEps * (std::fabs(t) + std::fabs(d) + std::fabs(h));
        EXPECT_NEAR(distanceFrom(makeLine(c, s, d), p), h, tolerance);
    }
}

TEST(Line, DistanceMemberIsUsedAsWritten) {
    // The line fit writes the distance member directly after setting the angle.
    kmath_shapeFLine line = makeLine(0.0, 1.0, 0.0);
    line.distance = 7.0;
    EXPECT_EQ(distanceFrom(line, {2.0, 3.0}), 2.0 + 7.0);
    line.distance = -0.5;
    EXPECT_EQ(distanceFrom(line, {2.0, 3.0}), 2.0 - 0.5);
}

TEST(Line, AngleIsInHalfOpenRange) {
    struct Case {
        const char* name;
        double c, s;
        double expected;
    };
    const Case kCases[] = {
        {"+x", 1.0, 0.0, 0.0},
        {"+y", 0.0, 1.0, kPi / 2},
        {"-y", 0.0, -1.0, -kPi / 2},
        {"-x", -1.0, 0.0, kPi},
        {"-x with a negative zero sine", -1.0, -0.0, kPi},
        {"+x with a negative zero sine", 1.0, -0.0, 0.0},
        {"3-4-5", 0.6, 0.8, std::atan2(0.8, 0.6)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const kmath_shapeFLine line = makeLine(c.c, c.s, 1.0);
        double angle = 42.0;
        ASSERT_EQ(kmath_shapeFLine_getAngle(&line, &angle), 0);
        EXPECT_NEAR(angle, c.expected, kEps * std::fabs(c.expected));  // one atan2: 1 ulp
        EXPECT_GT(angle, -kPi);
        EXPECT_LE(angle, kPi);
    }
}

TEST(Line, SetAngleKeepsTheDistance) {
    struct Case {
        const char* name;
        double angle;
        double expectedAngle;  // what getAngle reports afterwards
    };
    const Case kCases[] = {
        {"zero", 0.0, 0.0},
        {"positive", 1.25, 1.25},
        {"negative", -2.5, -2.5},
        {"half turn", kPi, kPi},
        {"beyond a half turn", 4.0, 4.0 - 2 * kPi},
        {"several turns", -0.5 + 6 * kPi, -0.5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        kmath_shapeFLine line = makeLine(0.6, 0.8, -3.25);
        ASSERT_EQ(kmath_shapeFLine_setAngle(&line, &c.angle), 0);
        EXPECT_EQ(line.distance, -3.25);
        double co = 0.0;
        double si = 0.0;
        double angle = 0.0;
        kmath_shapeFLine_getCosine(&line, &co);
        kmath_shapeFLine_getSine(&line, &si);
        kmath_shapeFLine_getAngle(&line, &angle);
        // cos and sin of the angle: within an ulp of a unit value each.
        EXPECT_NEAR(co, std::cos(c.angle), 2 * kEps);
        EXPECT_NEAR(si, std::sin(c.angle), 2 * kEps);
        EXPECT_NEAR(co * co + si * si, 1.0, 4 * kEps);
        // Reducing several turns adds the rounding of 2*pi*k: a few ulps of |angle|.
        EXPECT_NEAR(angle, c.expectedAngle, 8 * kEps * (1.0 + std::fabs(c.angle)));
        // The signed distance follows the new direction and the old d.
        EXPECT_NEAR(distanceFrom(line, {2.0, -1.0}), si * 2.0 - co * -1.0 - 3.25, 8 * kEps);
    }
}

// ---- parabolas ----------------------------------------------------------------

TEST(Parabola, DefaultAndDirectMembers) {
    kmath_shapeParabola parabola{};
    std::memset(&parabola, 0x42, sizeof(parabola));
    ASSERT_EQ(kmath_shapeParabola_init(&parabola), 0);
    EXPECT_EQ(parabola.coefficient, 1.0);
    const kmath_vect p{-2.5e6, 3.0e-4};
    kmath_vect out{};
    ASSERT_EQ(kmath_xformRigid_mapPoint(&parabola.pose, &p, &out), 0);
    EXPECT_TRUE(sameBytes(out, p)) << "the default pose is the exact identity";

    // The parabola fit writes both members directly.
    const double angle = kPi / 2;
    ASSERT_EQ(kmath_xformRigid_initAngleTransElements(&parabola.pose, &angle, 1.0, 2.0), 0);
    parabola.coefficient = -0.25;
    ASSERT_EQ(kmath_xformRigid_mapPoint(&parabola.pose, &p, &out), 0);
    EXPECT_NEAR(out.x, -p.y + 1.0, 4 * kEps * length(p));
    EXPECT_NEAR(out.y, p.x + 2.0, 4 * kEps * length(p));
    EXPECT_EQ(parabola.coefficient, -0.25);
}

// ---- ellipses from a transform ------------------------------------------------

// Singular values of a 2 x 2 matrix in long double, as an independent
// reference: s1 from the Frobenius norm and the determinant (no
// cancellation), s2 = |det| / s1 (relative accuracy of the determinant).
struct SingularValues {
    long double major;
    long double minor;
};

SingularValues singularValues(const kmath_matrix& m) {
    const long double a = m.m00, b = m.m01, c = m.m10, d = m.m11;
    const long double frob2 = a * a + b * b + c * c + d * d;
    const long double det = a * d - b * c;
    const long double root = std::sqrt(std::max(0.0L, frob2 * frob2 - 4 * det * det));
    const long double major = std::sqrt((frob2 + root) / 2);
    return {major, major > 0 ? std::fabs(det) / major : 0.0L};
}

kmath_shapeEllipse fromXform(const kmath_xformLinear& t) {
    kmath_shapeEllipse ellipse{};
    EXPECT_EQ(kmath_shapeEllipse_initFromXform(&ellipse, &t), 0);
    return ellipse;
}

struct EllipseParts {
    kmath_vect center;
    double radii[2];
    double angle;
    kmath_xformLinear xform;
};

EllipseParts partsOf(const kmath_shapeEllipse& e) {
    EllipseParts parts{};
    EXPECT_EQ(kmath_shapeEllipse_getCenter(&e, &parts.center), 0);
    EXPECT_EQ(kmath_shapeEllipse_getRadii(&e, parts.radii), 0);
    EXPECT_EQ(kmath_shapeEllipse_getAngle(&e, &parts.angle), 0);
    EXPECT_EQ(kmath_shapeEllipse_getXform(&e, &parts.xform), 0);
    return parts;
}

// Checks what every ellipse promises about its own parts: ordered radii, the
// axis angle's range, and the canonical transform R(angle) diag(r0, r1) with
// the centre as its translation.
void expectConsistent(const EllipseParts& p) {
    EXPECT_GE(p.radii[0], p.radii[1]);
    EXPECT_GE(p.radii[1], 0.0);
    EXPECT_GT(p.angle, -kPi / 2);
    EXPECT_LE(p.angle, kPi / 2);
    EXPECT_TRUE(sameBytes(p.xform.translation, p.center));
    const double co = std::cos(p.angle);
    const double si = std::sin(p.angle);
    // Each entry is one product of a radius and a rounded cos or sin.
    EXPECT_NEAR(p.xform.matrix.m00, co * p.radii[0], 2 * kEps * p.radii[0]);
    EXPECT_NEAR(p.xform.matrix.m10, si * p.radii[0], 2 * kEps * p.radii[0]);
    EXPECT_NEAR(p.xform.matrix.m01, -si * p.radii[1], 2 * kEps * p.radii[1]);
    EXPECT_NEAR(p.xform.matrix.m11, co * p.radii[1], 2 * kEps * p.radii[1]);
}

TEST(EllipseFromXform, IdentityGivesTheUnitCircle) {
    kmath_xformLinear identity{};
    ASSERT_EQ(kmath_xformLinear_initIdentity(&identity), 0);
    kmath_shapeEllipse ellipse{};
    std::memset(&ellipse, 0x55, sizeof(ellipse));
    ASSERT_EQ(kmath_shapeEllipse_initFromXform(&ellipse, &identity), 0);
    const EllipseParts p = partsOf(ellipse);
    // The default ellipse of every ellipse result: exact.
    EXPECT_EQ(p.center.x, 0.0);
    EXPECT_EQ(p.center.y, 0.0);
    EXPECT_EQ(p.radii[0], 1.0);
    EXPECT_EQ(p.radii[1], 1.0);
    EXPECT_EQ(p.angle, 0.0);
    // The canonical transform is the identity again (compared by value: an
    // off-diagonal entry may be a negative zero).
    EXPECT_EQ(p.xform.translation.x, 0.0);
    EXPECT_EQ(p.xform.translation.y, 0.0);
    EXPECT_EQ(p.xform.matrix.m00, 1.0);
    EXPECT_EQ(p.xform.matrix.m01, 0.0);
    EXPECT_EQ(p.xform.matrix.m10, 0.0);
    EXPECT_EQ(p.xform.matrix.m11, 1.0);
}

TEST(EllipseFromXform, KnownTransforms) {
    const double golden = (1.0 + std::sqrt(5.0)) / 2;
    struct Case {
        const char* name;
        kmath_xformLinear t;
        double expectedAngle;  // NaN: not checked (equal radii or no axis)
    };
    const double c30 = std::cos(kPi / 6);
    const double s30 = std::sin(kPi / 6);
    const Case kCases[] = {
        {"rotated and scaled", {{3.0, -4.0}, {2 * c30, -0.5 * s30, 2 * s30, 0.5 * c30}}, kPi / 6},
        {"shear", {{0.0, 0.0}, {1.0, 1.0, 0.0, 1.0}}, std::atan(1.0 / golden)},
        {"reflection", {{-1.0, 1.0}, {-2.0, 0.0, 0.0, 3.0}}, kPi / 2},
        {"thin along x", {{0.0, 0.0}, {1.0, 0.0, 0.0, 1e-8}}, 0.0},
        {"thin along y", {{0.0, 0.0}, {1e-8, 0.0, 0.0, 1.0}}, kPi / 2},
        {"thin, anti-diagonal", {{0.0, 0.0}, {0.0, -1e-8, 1.0, 0.0}}, kPi / 2},
        {"thin and skew", {{5.0, 5.0}, {3.0, 0.0, 4.0, 1e-9}}, std::atan2(4.0, 3.0)},
        {"rank one", {{0.0, 0.0}, {1.0, 2.0, 2.0, 4.0}}, std::atan2(2.0, 1.0)},
        {"scaled rotation (a circle)", {{0.0, 0.0}, {3 * c30, -3 * s30, 3 * s30, 3 * c30}}, kNaN},
        {"zero", {{2.0, 1.0}, {0.0, 0.0, 0.0, 0.0}}, kNaN},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const EllipseParts p = partsOf(fromXform(c.t));
        expectConsistent(p);
        EXPECT_TRUE(sameBytes(p.center, c.t.translation)) << "the centre is the translation";
        const SingularValues sv = singularValues(c.t.matrix);
        // Each radius to a few ulps of itself: the major from a hypot and a
        // sum, the minor as |det| / major with the determinant formed
        // without cancellation.
        EXPECT_NEAR(p.radii[0], static_cast<double>(sv.major), 4 * kEps * static_cast<double>(sv.major));
        EXPECT_NEAR(p.radii[1], static_cast<double>(sv.minor), 8 * kEps * static_cast<double>(sv.minor));
        if (!std::isnan(c.expectedAngle)) {
            // The axis angle is well conditioned for these distinct radii.
            EXPECT_NEAR(axisAngleDifference(p.angle, c.expectedAngle), 0.0, 8 * kEps);
        }
    }
}

TEST(EllipseFromXform, RadiiAreSingularValuesAndTheImageLiesOnTheEllipse) {
    constexpr std::uint64_t kSeed = 0x5EED0102;
    SCOPED_TRACE(testing::Message() << "seed 0x" << std::hex << std::uppercase << kSeed);
    Random random(kSeed);
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        // M = R(a) diag(s, s/aspect) R(b) [[1, shear], [0, 1]], maybe reflected.
        const double a = random.uniform(-kPi, kPi);
        const double b = random.uniform(-kPi, kPi);
        const double s1 = random.scale(1e-3, 1e3);
        const double s2 = random.sign() * s1 / random.scale(1.0, 100.0);
        const double shear = random.uniform(-1.0, 1.0);
        const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        const double p00 = ca * s1 * cb - sa * s2 * sb;
        const double p01 = -ca * s1 * sb - sa * s2 * cb;
        const double p10 = sa * s1 * cb + ca * s2 * sb;
        const double p11 = -sa * s1 * sb + ca * s2 * cb;
        kmath_xformLinear t{};
        t.matrix = kmath_matrix{p00, p00 * shear + p01, p10, p10 * shear + p11};
        t.translation = kmath_vect{random.uniform(-1e3, 1e3), random.uniform(-1e3, 1e3)};

        const EllipseParts p = partsOf(fromXform(t));
        expectConsistent(p);
        EXPECT_TRUE(sameBytes(p.center, t.translation));
        const SingularValues sv = singularValues(t.matrix);
        const double major = static_cast<double>(sv.major);
        const double minor = static_cast<double>(sv.minor);
        EXPECT_NEAR(p.radii[0], major, 4 * kEps * major);
        EXPECT_NEAR(p.radii[1], minor, 8 * kEps * minor);

        // Every image point of the unit circle is mapped back onto the unit
        // circle by the inverse of the ellipse's transform (the ellipse
        // residual relies on this). Forming and centring the image point
        // costs eps * (|t| + major), which the inverse divides by the minor
        // radius; the axis angle is off by about eps * major / (major -
        // minor), which moves the result by that times (kappa - 1/kappa), so
        // about 2 eps kappa; the canonical transform's inverse adds eps *
        // kappa. 8 covers the few roundings of each step.
        kmath_xformLinear inverse{};
        ASSERT_EQ(kmath_xformLinear_getInverse(&p.xform, &inverse), 0);
        const double kappa = major / minor;
        const double tolerance = 8 * kEps * (kappa + (length(t.translation) + major) / minor);
        for (int k = 0; k < 16; ++k) {
            const double u = 2 * kPi * k / 16;
            const kmath_vect onCircle{std::cos(u), std::sin(u)};
            kmath_vect image{};
            kmath_vect back{};
            ASSERT_EQ(kmath_xformLinear_mapPoint(&t, &onCircle, &image), 0);
            ASSERT_EQ(kmath_xformLinear_mapPoint(&inverse, &image, &back), 0);
            EXPECT_NEAR(length(back), 1.0, tolerance) << "k = " << k;
        }
    }
}

TEST(Ellipse, SetCenterMovesWithoutTurningOrScaling) {
    const kmath_xformLinear t{{1.0, 2.0}, {2.0, 0.5, -0.25, 1.0}};
    kmath_shapeEllipse ellipse = fromXform(t);
    const EllipseParts before = partsOf(ellipse);
    const kmath_vect kCenters[] = {{0.0, 0.0}, {-1e6, 3e6}, {1e-9, -4.5}};
    for (const kmath_vect& center : kCenters) {
        SCOPED_TRACE(testing::Message() << "centre (" << center.x << ", " << center.y << ")");
        ASSERT_EQ(kmath_shapeEllipse_setCenter(&ellipse, &center), 0);
        const EllipseParts after = partsOf(ellipse);
        EXPECT_TRUE(sameBytes(after.center, center));
        EXPECT_EQ(after.radii[0], before.radii[0]);
        EXPECT_EQ(after.radii[1], before.radii[1]);
        EXPECT_EQ(after.angle, before.angle);
        EXPECT_TRUE(sameBytes(after.xform.matrix, before.xform.matrix));
        EXPECT_TRUE(sameBytes(after.xform.translation, center));
    }
}

// ---- ellipses from conic coefficients -----------------------------------------

struct Conic {
    double a, b, c, d, e, f;
};

// The conic of the ellipse with centre (x0, y0), semi-axes ra >= rb and the
// ra axis at angle theta: u^2/ra^2 + v^2/rb^2 = 1 in the ellipse's frame.
Conic conicOf(kmath_vect center, double ra, double rb, double theta) {
    const double ct = std::cos(theta);
    const double st = std::sin(theta);
    const double ia = 1.0 / (ra * ra);
    const double ib = 1.0 / (rb * rb);
    Conic k{};
    k.a = ct * ct * ia + st * st * ib;
    k.b = 2 * ct * st * (ia - ib);
    k.c = st * st * ia + ct * ct * ib;
    k.d = -2 * k.a * center.x - k.b * center.y;
    k.e = -k.b * center.x - 2 * k.c * center.y;
    k.f = k.a * center.x * center.x + k.b * center.x * center.y + k.c * center.y * center.y - 1.0;
    return k;
}

Conic scaled(const Conic& k, double factor) {
    return {k.a * factor, k.b * factor, k.c * factor, k.d * factor, k.e * factor, k.f * factor};
}

kStatus initAlgebraic(kmath_shapeEllipse* e, const Conic& k) {
    return kmath_shapeEllipse_initAlgebraic(e, k.a, k.b, k.c, k.d, k.e, k.f);
}

struct KnownEllipse {
    const char* name;
    kmath_vect center;
    double ra, rb, theta;
};

// Tolerances for recovering a known ellipse from its rounded coefficients.
// Rounding the six coefficients alone moves the ellipse: the value of the
// conic at the centre is formed from terms of size spread = ((|c| + ra) /
// rb)^2 and cancels to 1, and the smaller eigenvalue 1/ra^2 of the quadratic
// form is formed from entries of size 1/rb^2; so the radii move by about
// eps * spread relative. The centre solves a 2 x 2 system of condition
// (ra/rb)^2 with a right side of size |c|/rb^2, so it moves by about eps *
// (ra/rb)^2 * (|c| + ra). The axis angle comes from B and A - C, which are
// rounded at 1/rb^2 and differ by 1/rb^2 - 1/ra^2. The runtime's own
// arithmetic adds the same again; 8 covers the roundings of both.
struct RecoveryTolerance {
    double center;
    double radiusRelative;
    double angle;
};

RecoveryTolerance recoveryTolerance(const KnownEllipse& k) {
    const double extent = length(k.center) + k.ra;
    const double aspect = k.ra / k.rb;
    const double spread = (extent / k.rb) * (extent / k.rb);
    return {8 * kEps * aspect * aspect * extent, 8 * kEps * (1.0 + spread),
            8 * kEps * (k.ra * k.ra) / (k.ra * k.ra - k.rb * k.rb)};
}

void expectRecovers(const kmath_shapeEllipse& ellipse, const KnownEllipse& k) {
    const EllipseParts p = partsOf(ellipse);
    expectConsistent(p);
    const RecoveryTolerance tol = recoveryTolerance(k);
    EXPECT_NEAR(p.center.x, k.center.x, tol.center);
    EXPECT_NEAR(p.center.y, k.center.y, tol.center);
    EXPECT_NEAR(p.radii[0], k.ra, tol.radiusRelative * k.ra);
    EXPECT_NEAR(p.radii[1], k.rb, tol.radiusRelative * k.rb);
    EXPECT_NEAR(axisAngleDifference(p.angle, k.theta), 0.0, tol.angle);
}

const KnownEllipse kKnownEllipses[] = {
    {"axis aligned at the origin", {0.0, 0.0}, 2.0, 1.0, 0.0},
    {"rotated, off centre", {1.5, -2.0}, 3.0, 0.5, 0.7},
    {"steep", {-10.0, 4.0}, 1.0, 0.2, -1.2},
    {"far and nearly round", {100.0, 100.0}, 5.0, 4.0, 1.0},
    {"major axis vertical", {0.25, 0.5}, 2.0, 1.0, kPi / 2},
    {"major axis at minus a quarter turn", {0.0, 0.0}, 2.0, 1.0, -kPi / 2},
    {"thin", {3.0, -1.0}, 10.0, 0.1, 0.3},
};

// Scale factors of either sign: the conic is the same curve.
const double kFactors[] = {1.0, -1.0, 3.75, -0.001, 0x1p40, -1e-6, 1e150, -1e-150, 1e300, -1e-300};

TEST(EllipseAlgebraic, RecoversAKnownEllipseUnderAnyScaleFactor) {
    for (const KnownEllipse& k : kKnownEllipses) {
        for (double factor : kFactors) {
            SCOPED_TRACE(testing::Message() << k.name << ", factor " << factor);
            kmath_shapeEllipse ellipse{};
            ASSERT_EQ(initAlgebraic(&ellipse, scaled(conicOf(k.center, k.ra, k.rb, k.theta), factor)), 0);
            expectRecovers(ellipse, k);
        }
    }
}

TEST(EllipseAlgebraic, ScaleFactorsThatArePowersOfTwoChangeNothing) {
    // Multiplying every coefficient by a power of two of either sign is
    // exact, and the ellipse built must be bit for bit the same.
    for (const KnownEllipse& k : kKnownEllipses) {
        SCOPED_TRACE(k.name);
        const Conic conic = conicOf(k.center, k.ra, k.rb, k.theta);
        kmath_shapeEllipse reference{};
        ASSERT_EQ(initAlgebraic(&reference, conic), 0);
        for (double factor : {0x1p-600, 0x1p-20, -1.0, -0x1p30, 0x1p600, -0x1p-900}) {
            SCOPED_TRACE(testing::Message() << "factor " << factor);
            kmath_shapeEllipse ellipse{};
            ASSERT_EQ(initAlgebraic(&ellipse, scaled(conic, factor)), 0);
            EXPECT_TRUE(sameBytes(ellipse, reference));
        }
    }
}

TEST(EllipseAlgebraic, RandomEllipsesRoundTrip) {
    constexpr std::uint64_t kSeed = 0x5EED0103;
    SCOPED_TRACE(testing::Message() << "seed 0x" << std::hex << std::uppercase << kSeed);
    Random random(kSeed);
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        const double ra = random.scale(0.1, 10.0);
        const KnownEllipse k{"random",
                             {random.uniform(-100.0, 100.0), random.uniform(-100.0, 100.0)},
                             ra,
                             ra / random.scale(1.05, 50.0),
                             random.uniform(-kPi, kPi)};
        const Conic conic = conicOf(k.center, k.ra, k.rb, k.theta);
        kmath_shapeEllipse ellipse{};
        ASSERT_EQ(initAlgebraic(&ellipse, scaled(conic, random.sign() * random.scale(1e-6, 1e6))), 0);
        expectRecovers(ellipse, k);

        // The points of the built ellipse lie on the given conic: the
        // conic's value over its gradient's length is the distance to the
        // curve to first order, bounded by the recovery errors.
        const EllipseParts p = partsOf(ellipse);
        const RecoveryTolerance tol = recoveryTolerance(k);
        const double distanceTolerance = 2 * tol.center + k.ra * (tol.radiusRelative + tol.angle);
        for (int j = 0; j < 8; ++j) {
            const double u = 2 * kPi * j / 8 + 0.1;
            const kmath_vect onCircle{std::cos(u), std::sin(u)};
            kmath_vect q{};
            ASSERT_EQ(kmath_xformLinear_mapPoint(&p.xform, &onCircle, &q), 0);
            // Evaluate about the true centre to avoid the conic's own cancellation.
            const double x = q.x - k.center.x;
            const double y = q.y - k.center.y;
            const double value = conic.a * x * x + conic.b * x * y + conic.c * y * y - 1.0;
            const double gx = 2 * conic.a * x + conic.b * y;
            const double gy = conic.b * x + 2 * conic.c * y;
            EXPECT_LE(std::fabs(value) / std::hypot(gx, gy), distanceTolerance) << "j = " << j;
        }
    }
}

TEST(EllipseAlgebraic, RefusesConicsThatAreNoEllipseAndLeavesTheEllipseUntouched) {
    struct Case {
        const char* name;
        Conic conic;
        kStatus expected;
    };
    const Case kCases[] = {
        {"parabola y = x^2", {1, 0, 0, 0, -1, 0}, kmath_errConicNotEllipse},
        {"rotated parabola", {1, 2, 1, 1, -1, 0}, kmath_errConicNotEllipse},
        {"hyperbola", {1, 0, -1, 0, 0, -1}, kmath_errConicNotEllipse},
        {"hyperbola xy = 1", {0, 1, 0, 0, 0, -1}, kmath_errConicNotEllipse},
        {"hyperbola, scaled by -1e6", {-1e6, 0, 1e6, 0, 0, 1e6}, kmath_errConicNotEllipse},
        {"crossing lines", {1, 0, -1, 0, 0, 0}, kmath_errConicNotEllipse},
        {"parallel lines", {1, 0, 0, 0, 0, -1}, kmath_errConicNotEllipse},
        {"double line", {1, 0, 0, 0, 0, 0}, kmath_errConicNotEllipse},
        {"one line", {0, 0, 0, 1, 1, -1}, kmath_errConicNotEllipse},
        {"all zero", {0, 0, 0, 0, 0, 0}, kmath_errConicNotEllipse},
        {"imaginary", {1, 0, 1, 0, 0, 1}, kmath_errConicImaginary},
        {"imaginary, negated", {-1, 0, -1, 0, 0, -1}, kmath_errConicImaginary},
        {"imaginary, off centre", {1, 0, 1, -4, 2, 9}, kmath_errConicImaginary},
        {"single point", {1, 0, 1, 0, 0, 0}, kmath_errConicImaginary},
        {"single point, off centre", {1, 0, 2, -2, -12, 19}, kmath_errConicImaginary},
        {"NaN coefficient", {1, 0, 1, 0, kNaN, -1}, kmath_errConicImaginary},
        {"infinite coefficient", {kInf, 0, 1, 0, 0, -1}, kmath_errConicImaginary},
    };
    static_assert(kmath_errConicNotEllipse == KORRT_STATUS(0x80000922));
    static_assert(kmath_errConicImaginary == KORRT_STATUS(0x80000924));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        kmath_shapeEllipse ellipse{};
        std::memset(&ellipse, 0x6B, sizeof(ellipse));
        const kmath_shapeEllipse before = ellipse;
        EXPECT_EQ(initAlgebraic(&ellipse, c.conic), c.expected);
        EXPECT_TRUE(sameBytes(ellipse, before));
        // A valid ellipse stays valid and unchanged too.
        kmath_shapeEllipse valid{};
        ASSERT_EQ(initAlgebraic(&valid, conicOf({1.0, 2.0}, 3.0, 1.0, 0.5)), 0);
        const kmath_shapeEllipse validBefore = valid;
        EXPECT_EQ(initAlgebraic(&valid, c.conic), c.expected);
        EXPECT_TRUE(sameBytes(valid, validBefore));
    }
}

TEST(EllipseAlgebraic, SetCenterKeepsRadiiAndAngle) {
    kmath_shapeEllipse ellipse{};
    ASSERT_EQ(initAlgebraic(&ellipse, conicOf({1.0, -1.0}, 4.0, 1.5, -0.4)), 0);
    const EllipseParts before = partsOf(ellipse);
    const kmath_vect moved{1.0 + 250.0, -1.0 - 0.125};  // the fit's centre plus the point mean
    ASSERT_EQ(kmath_shapeEllipse_setCenter(&ellipse, &moved), 0);
    const EllipseParts after = partsOf(ellipse);
    EXPECT_TRUE(sameBytes(after.center, moved));
    EXPECT_EQ(after.radii[0], before.radii[0]);
    EXPECT_EQ(after.radii[1], before.radii[1]);
    EXPECT_EQ(after.angle, before.angle);
    EXPECT_TRUE(sameBytes(after.xform.matrix, before.xform.matrix));
    EXPECT_TRUE(sameBytes(after.xform.translation, moved));
}

}  // namespace
