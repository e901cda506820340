// Polynomial roots: every true degree 1..4, leading zeros, multiple roots,
// no real roots, double roots split by rounding, and the monic cubic.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "korrt/korrt.h"
#include "runtime_vectors.h"

namespace {

using korfit_test::DoubleVector;

constexpr double kEps = DBL_EPSILON;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Coefficients (ascending) of leading * prod (x - r), padded with zeros to
// `size` entries (leading zeros of the vector).
std::vector<double> fromRoots(const std::vector<double>& roots, double leading, size_t size = 5) {
    std::vector<double> c = {leading};
    for (double r : roots) {
        std::vector<double> next(c.size() + 1, 0.0);
        for (size_t k = 0; k < c.size(); ++k) {
            next[k + 1] += c[k];
            next[k] -= r * c[k];
        }
        c = next;
    }
    c.resize(std::max(size, c.size()), 0.0);
    return c;
}

// Multiplies two coefficient lists (ascending).
std::vector<double> times(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> out(a.size() + b.size() - 1, 0.0);
    for (size_t i = 0; i < a.size(); ++i) {
        for (size_t j = 0; j < b.size(); ++j) {
            out[i + j] += a[i] * b[j];
        }
    }
    return out;
}

// p(x) by Horner's rule from the top, as the circle fit evaluates it.
double horner(const std::vector<double>& c, double x) {
    double value = 0.0;
    for (size_t k = c.size(); k-- > 0;) {
        value = value * x + c[k];
    }
    return value;
}

// |p(x)| / (max |c_k| * sum |x|^k): the smallest relative change of the
// coefficients that makes x an exact root.
double backwardError(const std::vector<double>& c, double x) {
    double largest = 0.0;
    double powers = 0.0;
    double power = 1.0;
    for (double v : c) {
        largest = std::max(largest, std::abs(v));
        powers += power;
        power *= std::abs(x);
    }
    return std::abs(horner(c, x)) / (largest * powers);
}

struct Solved {
    kStatus status;
    std::vector<double> roots;
};

Solved solve(const std::vector<double>& coefficients) {
    DoubleVector c(coefficients);
    DoubleVector roots(4);
    const kStatus status = kmath_solvePolynomialNumerically(c.get(), roots.get());
    return {status, roots.values()};
}

void expectRoots(const Solved& s, const std::vector<double>& expected, double tolerance) {
    ASSERT_EQ(s.status, 0);
    ASSERT_EQ(s.roots.size(), expected.size());
    EXPECT_TRUE(std::is_sorted(s.roots.begin(), s.roots.end()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(s.roots[i], expected[i], tolerance * std::max(1.0, std::abs(expected[i]))) << "root " << i;
    }
}

// Tolerances by multiplicity, for roots of order 1 and coefficients exact or
// within a few eps: a simple root moves by about eps * cond, an m-fold root
// by about eps^(1/m).
constexpr double kSimple = 1e-13;
constexpr double kDouble = 1e-7;     // eps^(1/2) = 1.5e-8
constexpr double kTriple = 1e-4;     // eps^(1/3) = 6e-6
constexpr double kQuadruple = 1e-3;  // eps^(1/4) = 1.2e-4

TEST(PolynomialRoots, EveryTrueDegreeWithLeadingZerosMultipleAndComplexRoots) {
    struct Case {
        const char* name;
        std::vector<double> coefficients;
        std::vector<double> roots;
        double tolerance;
    };
    const Case kCases[] = {
        // Degree 1.
        {"2x - 3, five entries", {-3, 2, 0, 0, 0}, {1.5}, 0.0},
        {"2x - 3, two entries", {-3, 2}, {1.5}, 0.0},
        {"x, root exactly 0", {0, 7, 0, 0, 0}, {0.0}, 0.0},
        // Degree 2.
        {"3 (x - 1)(x + 2)", fromRoots({1, -2}, 3), {-2, 1}, kSimple},
        {"(x - 1/2)^2", fromRoots({0.5, 0.5}, 1), {0.5, 0.5}, kDouble},
        {"x^2 + 1", {1, 0, 1, 0, 0}, {}, 0.0},
        {"quadratic in a vector of three", {2, -3, 1}, {1, 2}, kSimple},
        // Degree 3.
        {"(x - 1)(x - 2)(x - 3)", fromRoots({1, 2, 3}, 1), {1, 2, 3}, kSimple},
        {"-(x - 2)^3", fromRoots({2, 2, 2}, -1), {2, 2, 2}, kTriple},
        {"(x - 1)^2 (x + 3)", fromRoots({1, 1, -3}, 1), {-3, 1, 1}, kDouble},
        {"(x - 1)(x^2 + x + 1)", {-1, 0, 0, 1, 0}, {1}, kSimple},
        {"x^3, triple root at 0", {0, 0, 0, 4, 0}, {0, 0, 0}, 0.0},
        // Degree 4.
        {"(x + 2)(x + 1)(x - 1)(x - 3)", fromRoots({-2, -1, 1, 3}, 1), {-2, -1, 1, 3}, kSimple},
        {"(x - 1)^2 (x + 1)^2", fromRoots({1, 1, -1, -1}, 1), {-1, -1, 1, 1}, kDouble},
        {"(x - 1)^4", fromRoots({1, 1, 1, 1}, 1), {1, 1, 1, 1}, kQuadruple},
        {"(x^2 + 1)(x^2 + 4)", times({1, 0, 1}, {4, 0, 1}), {}, 0.0},
        {"(x^2 + 1)(x - 2)(x + 5)", times({1, 0, 1}, fromRoots({2, -5}, 1, 3)), {-5, 2}, kSimple},
        {"x^2 (x - 1)(x - 2): exact zeros", fromRoots({0, 0, 1, 2}, 1), {0, 0, 1, 2}, kSimple},
        {"x^4 + 1", {1, 0, 0, 0, 1}, {}, 0.0},
        {"roots over six decades", fromRoots({1e-3, 1, -1e2, 1e3}, 1), {-1e2, 1e-3, 1, 1e3}, kSimple},
        {"leading coefficient 1e-6", fromRoots({-0.5, 0.25, 4, 8}, 1e-6), {-0.5, 0.25, 4, 8}, kSimple},
        {"leading coefficient 1e6", fromRoots({-0.5, 0.25, 4, 8}, 1e6), {-0.5, 0.25, 4, 8}, kSimple},
        // A tiny leading coefficient is a genuine far root, not noise.
        {"1e-20 x^3 + (x - 1)(x - 2)", {2, -3, 1, 1e-20, 0}, {-1e20, 1, 2}, kSimple},
        // More than five entries, the extra ones zero.
        {"seven entries", {6, -5, 1, 0, 0, 0, 0}, {2, 3}, kSimple},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Solved s = solve(c.coefficients);
        expectRoots(s, c.roots, c.tolerance);
        // Every reported root, simple or split multiple, is a root of a
        // polynomial within 1e-12 (relative to the largest coefficient).
        for (double r : s.roots) {
            EXPECT_LE(backwardError(c.coefficients, r), 1e-12) << "root " << r;
        }
    }
}

// A double root that rounding of the coefficients has turned into a complex
// pair with a small imaginary part must come back as two real roots: the
// case of the algebraic circle fit, whose quartic often has a double root
// at 0 and whose coefficients carry rounding of about 1e-16.
// Simple real roots are polished to full precision: for
// (x - 1)(x - 2)(x - 3)(x - 4), exact coefficients, the companion matrix's
// eigenvalues alone are off by several 1e-14 here (eps * cond); the Newton
// polish brings every root within 1e-14.
TEST(PolynomialRoots, SimpleRootsArePolishedToFullPrecision) {
    const Solved s = solve({24.0, -50.0, 35.0, -10.0, 1.0});
    ASSERT_EQ(s.status, 0);
    ASSERT_EQ(s.roots.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(s.roots[i], static_cast<double>(i + 1), 1e-14) << "root " << i;
    }
}

TEST(PolynomialRoots, DoubleRootsSplitIntoComplexPairsByRoundingAreReal) {
    struct Case {
        const char* name;
        std::vector<double> coefficients;
        std::vector<double> roots;  // the double root listed twice
    };
    // x^2 (x - 1)(x - 2) = 2x^2 - 3x^3 + x^4 with c0 = +2e-16 and c1 = 3e-17:
    // near 0, 2x^2 + 3e-17 x + 2e-16 has the roots -7.5e-18 +- 1e-8 i.
    const std::vector<double> quarticAtZero = {2e-16, 3e-17, 2, -3, 1};
    // Same double root in a cubic (-2x^2 - 2e-16 near 0) and in a quadratic.
    const std::vector<double> cubicAtZero = {-2e-16, -1e-17, -2, 1, 0};
    const std::vector<double> quadraticAtZero = {1e-16, 0, 1, 0, 0};
    // A double root at 0.5 of (x - 0.5)^2 (x + 1)(x - 3), pushed off the
    // real axis by subtracting 1e-15 from c0: near 0.5, p is about
    // -3.75 (x - 0.5)^2 - 1e-15, so the pair is 0.5 +- 1.6e-8 i.
    std::vector<double> quarticAtHalf = fromRoots({0.5, 0.5, -1, 3}, 1);
    quarticAtHalf[0] -= 1e-15;
    // The circle fit evaluates its quartic in normalised coordinates with
    // coefficients of up to about 10; scale the first case up by 8.
    std::vector<double> scaledQuartic = quarticAtZero;
    for (double& v : scaledQuartic) v *= 8;
    const Case kCases[] = {
        {"quartic, double root at 0", quarticAtZero, {0, 0, 1, 2}},
        {"quartic scaled by 8", scaledQuartic, {0, 0, 1, 2}},
        {"cubic, double root at 0", cubicAtZero, {0, 0, 2}},
        {"quadratic, double root at 0", quadraticAtZero, {0, 0}},
        {"quartic, double root at 0.5", quarticAtHalf, {-1, 0.5, 0.5, 3}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Solved s = solve(c.coefficients);
        expectRoots(s, c.roots, kDouble);
        for (double r : s.roots) {
            // And the circle fit's filter keeps them.
            EXPECT_LT(std::abs(horner(c.coefficients, r)), 1e-12) << "root " << r;
        }
    }
}

// The documented acceptance of a pair: |p(x)| <= 1e-12 max|c| sum |x|^k.
// x^2 + d has max|c| = 1 and sum |0|^k = 1: real iff d <= 1e-12.
// (x - 1)^2 + d has max|c| = 2 and sum 1^k = 3: real iff d <= 6e-12.
TEST(PolynomialRoots, ThePairToleranceIsTheDocumentedBackwardError) {
    struct Case {
        const char* name;
        std::vector<double> coefficients;
        std::vector<double> roots;
    };
    const Case kCases[] = {
        {"x^2 + 0.5e-12", {0.5e-12, 0, 1}, {0, 0}},
        {"x^2 + 2e-12", {2e-12, 0, 1}, {}},
        {"5 (x^2 + 0.5e-12)", {2.5e-12, 0, 5}, {0, 0}},
        {"(x - 1)^2 + 5e-12", {1 + 5e-12, -2, 1}, {1, 1}},
        {"(x - 1)^2 + 7e-12", {1 + 7e-12, -2, 1}, {}},
        // A genuine pair with imaginary part 1e-4 stays complex.
        {"x^2 + 1e-8", {1e-8, 0, 1}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        expectRoots(solve(c.coefficients), c.roots, kDouble);
    }
}

// Triple and quadruple roots split by rounding (into a real root and a
// complex pair, or two pairs) are all reported.
TEST(PolynomialRoots, HigherMultiplicitiesSplitByRoundingAreReal) {
    std::vector<double> triple = fromRoots({1, 1, 1, -2}, 1);
    triple[0] -= 1e-15;  // (x - 1)^3 (x + 2) - 1e-15
    const Solved t = solve(triple);
    expectRoots(t, {-2, 1, 1, 1}, kTriple);

    std::vector<double> quadruple = fromRoots({0.5, 0.5, 0.5, 0.5}, 1);
    quadruple[0] += 1e-15;  // (x - 1/2)^4 + 1e-15: two pairs of size 1e-3.75
    expectRoots(solve(quadruple), {0.5, 0.5, 0.5, 0.5}, kQuadruple);
}

// Random polynomials of every degree with known roots (distinct, separated by
// at least 0.2 in [-3, 3]) and complex pairs of imaginary part at least 0.3,
// with leading coefficients over ten decades.
TEST(PolynomialRoots, RandomPolynomialsWithKnownRoots) {
    constexpr unsigned kSeed = 987654321;
    SCOPED_TRACE(testing::Message() << "seed " << kSeed);
    std::mt19937 rng(kSeed);
    std::uniform_real_distribution<double> position(-3.0, 3.0);
    std::uniform_real_distribution<double> imaginary(0.3, 2.0);
    std::uniform_real_distribution<double> decade(-5.0, 5.0);
    std::uniform_int_distribution<int> degreeOf(1, 4);
    for (int trial = 0; trial < 2000; ++trial) {
        const int degree = degreeOf(rng);
        const int pairs = degree >= 2 ? std::uniform_int_distribution<int>(0, degree / 2)(rng) : 0;
        std::vector<double> real;
        while (static_cast<int>(real.size()) < degree - 2 * pairs) {
            const double r = position(rng);
            if (std::all_of(real.begin(), real.end(), [r](double q) { return std::abs(q - r) >= 0.2; })) {
                real.push_back(r);
            }
        }
        std::vector<double> c = fromRoots(real, std::pow(10.0, decade(rng)), 0);
        for (int p = 0; p < pairs; ++p) {
            const double re = position(rng);
            const double im = imaginary(rng);
            c = times(c, {re * re + im * im, -2 * re, 1});
        }
        std::sort(real.begin(), real.end());
        SCOPED_TRACE(testing::Message() << "trial " << trial << ", degree " << degree << ", pairs " << pairs);
        // Conditioning: |p'(r)| >= |c_d| 0.2^(d-1), coefficients up to
        // |c_d| 5^d: a simple root is within about eps * 5^4 / 0.2^3 = 2e-11.
        expectRoots(solve(c), real, 1e-10);
    }
}

TEST(PolynomialRoots, StorageDoesNotMoveAndMayBeTheCoefficients) {
    DoubleVector c(fromRoots({-1, 2, 4, 5}, 2));
    DoubleVector roots(4);
    double* const before = roots.get()->begin;
    ASSERT_EQ(kmath_solvePolynomialNumerically(c.get(), roots.get()), 0);
    EXPECT_EQ(roots.get()->begin, before);
    ASSERT_EQ(roots.size(), 4);
    // The caller reads the roots through the pointer it took before.
    EXPECT_NEAR(before[0], -1, kSimple);
    EXPECT_NEAR(before[3], 5, 5 * kSimple);

    DoubleVector none({1, 0, 1, 0, 0});
    ASSERT_EQ(kmath_solvePolynomialNumerically(none.get(), roots.get()), 0);
    EXPECT_EQ(roots.size(), 0);
    ASSERT_EQ(kmath_solvePolynomialNumerically(c.get(), roots.get()), 0);
    EXPECT_EQ(roots.get()->begin, before);  // regrowing within its capacity
    EXPECT_EQ(roots.size(), 4);

    DoubleVector same({6, -5, 1, 0, 0});
    ASSERT_EQ(kmath_solvePolynomialNumerically(same.get(), same.get()), 0);
    ASSERT_EQ(same.size(), 2);
    EXPECT_NEAR(same.values()[0], 2, kSimple);
    EXPECT_NEAR(same.values()[1], 3, kSimple);

    // A roots vector created smaller grows.
    DoubleVector small;
    ASSERT_EQ(kmath_solvePolynomialNumerically(c.get(), small.get()), 0);
    EXPECT_EQ(small.size(), 4);
}

TEST(PolynomialRoots, FailuresAndDegenerateDegrees) {
    struct Case {
        const char* name;
        std::vector<double> coefficients;
        kStatus status;
    };
    const Case kCases[] = {
        {"degree 5", {1, 0, 0, 0, 0, 1}, ksys_errUnsupported},
        {"zero polynomial", {0, 0, 0, 0, 0}, ksys_errUnsupported},
        {"no coefficients", {}, ksys_errUnsupported},
        {"NaN coefficient", {1, std::nan(""), 1, 0, 0}, kmath_errNotConverged},
        {"infinite coefficient", {1, 2, kInf}, kmath_errNotConverged},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DoubleVector coefficients(c.coefficients);
        DoubleVector roots(std::vector<double>{9, 8, 7, 6});
        EXPECT_EQ(kmath_solvePolynomialNumerically(coefficients.get(), roots.get()), c.status);
        EXPECT_EQ(roots.values(), (std::vector<double>{9, 8, 7, 6}));
    }
    // A nonzero constant has no roots, and that is no failure.
    expectRoots(solve({3, 0, 0, 0, 0}), {}, 0.0);

    DoubleVector roots(4);
    EXPECT_EQ(kmath_solvePolynomialNumerically(nullptr, roots.get()), ksys_errNullPointer);
    EXPECT_EQ(kmath_solvePolynomialNumerically(roots.get(), nullptr), ksys_errNullPointer);
}

// ---- the monic cubic -------------------------------------------------------

std::vector<double> cubic(double a, double b, double c, kStatus expected = 0) {
    DoubleVector roots;
    EXPECT_EQ(kmath_solveCubic(a, b, c, roots.get()), expected);
    return roots.values();
}

TEST(SolveCubic, AlwaysThreeEntriesRealRootsFirst) {
    struct Case {
        const char* name;
        double a, b, c;
        std::vector<double> roots;
        double tolerance;
    };
    const Case kCases[] = {
        {"(x - 1)(x - 2)(x - 3)", -6, 11, -6, {1, 2, 3}, kSimple},
        {"x^3 - 1: one real root and a pair", 0, 0, -1, {1, kInf, kInf}, kSimple},
        {"x (x^2 + 1)", 0, 1, 0, {0, kInf, kInf}, 0.0},
        {"(x - 2)^3", -6, 12, -8, {2, 2, 2}, kTriple},
        {"(x - 1)^2 (x + 2)", 0, -3, 2, {-2, 1, 1}, kDouble},
        {"(x + 4)(x^2 + 2x + 5)", 6, 13, 20, {-4, kInf, kInf}, kSimple},
        {"x^3", 0, 0, 0, {0, 0, 0}, 0.0},
        // The double root at 1 of (x - 1)^2 (x - 2), with the constant moved
        // by one unit of rounding, so that it turns into 1 +- 2e-8 i.
        {"(x - 1)^2 (x - 2) with c one ulp off", -4, 5, -2 - 4 * kEps, {1, 1, 2}, kDouble},
        // Eigenvalue-like magnitudes of the fixed-point ellipse fit.
        {"roots 1e-3, 2, 5e3", -(1e-3 + 2 + 5e3), 1e-3 * 2 + 1e-3 * 5e3 + 2 * 5e3, -(1e-3 * 2 * 5e3),
         {1e-3, 2, 5e3}, kSimple},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> roots = cubic(c.a, c.b, c.c);
        ASSERT_EQ(roots.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            if (std::isinf(c.roots[i])) {
                EXPECT_EQ(roots[i], kInf) << i;
            } else {
                EXPECT_NEAR(roots[i], c.roots[i], c.tolerance * std::max(1.0, std::abs(c.roots[i]))) << i;
            }
        }
        // The root of smallest magnitude among the three is a real one.
        const double smallest = *std::min_element(roots.begin(), roots.end(),
                                                  [](double x, double y) { return std::abs(x) < std::abs(y); });
        EXPECT_TRUE(std::isfinite(smallest));
    }
}

TEST(SolveCubic, RandomCubicsWithThreeRealRoots) {
    constexpr unsigned kSeed = 5550123;
    SCOPED_TRACE(testing::Message() << "seed " << kSeed);
    std::mt19937 rng(kSeed);
    std::uniform_real_distribution<double> position(-10.0, 10.0);
    for (int trial = 0; trial < 1000; ++trial) {
        std::vector<double> r = {position(rng), position(rng), position(rng)};
        std::sort(r.begin(), r.end());
        if (r[1] - r[0] < 0.5 || r[2] - r[1] < 0.5) {
            continue;
        }
        const std::vector<double> c = fromRoots(r, 1, 0);  // c0, c1, c2, 1
        const std::vector<double> roots = cubic(c[2], c[1], c[0]);
        ASSERT_EQ(roots.size(), 3u);
        // |p'(r)| >= 0.25, coefficients up to 1e3: within about 1e3 eps / 0.25.
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(roots[i], r[i], 1e-11) << "trial " << trial << ", root " << i;
        }
    }
}

TEST(SolveCubic, ResizesAnyVectorToThreeAndFailsCleanly) {
    DoubleVector roots(std::vector<double>{4, 4, 4, 4, 4});
    ASSERT_EQ(kmath_solveCubic(-6, 11, -6, roots.get()), 0);
    EXPECT_EQ(roots.size(), 3);

    DoubleVector kept(std::vector<double>{4, 4});
    EXPECT_EQ(kmath_solveCubic(std::nan(""), 0, 0, kept.get()), kmath_errNotConverged);
    EXPECT_EQ(kmath_solveCubic(0, kInf, 0, kept.get()), kmath_errNotConverged);
    EXPECT_EQ(kept.values(), (std::vector<double>{4, 4}));
    EXPECT_EQ(kmath_solveCubic(0, 0, 0, nullptr), ksys_errNullPointer);
}

}  // namespace
