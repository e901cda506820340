// Real roots of polynomials of degree 1 to 4 (companion matrix eigenvalues,
// Newton polishing, recovery of double roots split into complex pairs) and
// the monic cubic.
#include "korrt/polynomial.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <complex>
#include <limits>

#include "dense.h"
#include "eigen_support.h"

namespace {

using korrt::dense::guarded;

// Highest degree handled.
constexpr int kMaxDegree = 4;
// Newton steps at most when polishing a root or a pair's real part.
constexpr int kMaxPolishSteps = 8;
// Backward-error bound under which a complex pair counts as a real double
// root: |p(x)| <= kRealPairTolerance * max|c_k| * sum |x|^k.
constexpr double kRealPairTolerance = 1e-12;

// A polynomial c[0] + c[1] x + ... + c[degree] x^degree, c[degree] != 0.
struct Polynomial {
    std::array<double, kMaxDegree + 1> c{};
    int degree = 0;

    // p(x), p'(x) and p''(x) by Horner's rule from the leading coefficient down.
    void evaluate(double x, double* p, double* dp, double* ddp) const {
        double value = c[degree];
        double first = 0.0;
        double second = 0.0;
        for (int k = degree - 1; k >= 0; --k) {
            second = second * x + first;
            first = first * x + value;
            value = value * x + c[k];
        }
        *p = value;
        *dp = first;
        *ddp = 2.0 * second;
    }

    double valueAt(double x) const {
        double p = 0.0;
        double dp = 0.0;
        double ddp = 0.0;
        evaluate(x, &p, &dp, &ddp);
        return p;
    }
};

// Newton iteration x <- x - f(x) / f'(x) where f is p (order 0) or p'
// (order 1); a step is kept only when it lowers |p(x)|.
double polish(const Polynomial& poly, double x, int order) {
    double p = 0.0;
    double dp = 0.0;
    double ddp = 0.0;
    poly.evaluate(x, &p, &dp, &ddp);
    for (int step = 0; step < kMaxPolishSteps && p != 0.0; ++step) {
        const double f = order == 0 ? p : dp;
        const double slope = order == 0 ? dp : ddp;
        if (f == 0.0 || slope == 0.0) {
            break;
        }
        const double next = x - f / slope;
        if (!std::isfinite(next)) {
            break;
        }
        double nextP = 0.0;
        double nextDp = 0.0;
        double nextDdp = 0.0;
        poly.evaluate(next, &nextP, &nextDp, &nextDdp);
        if (!(std::abs(nextP) < std::abs(p))) {
            break;
        }
        const bool converged = std::abs(next - x) <= DBL_EPSILON * std::abs(next);
        x = next;
        p = nextP;
        dp = nextDp;
        ddp = nextDdp;
        if (converged) {
            break;
        }
    }
    return x;
}

// True when x is within the real-pair tolerance of a root (see above).
bool isNearRoot(const Polynomial& poly, double x) {
    double largest = 0.0;
    double powers = 0.0;
    double power = 1.0;
    for (int k = 0; k <= poly.degree; ++k) {
        largest = std::max(largest, std::abs(poly.c[k]));
        powers += power;
        power *= std::abs(x);
    }
    return std::abs(poly.valueAt(x)) <= kRealPairTolerance * largest * powers;
}

// The roots of poly's companion matrix, with x scaled by the power of two
// nearest to the root bound max |c_k / c_d|^(1/(d-k)) so that they are of
// order 1 (c_0 != 0 here, degree >= 2).
kStatus companionRoots(const Polynomial& poly, korrt::eigen::SmallComplexVector& roots) {
    const int d = poly.degree;
    const int leadExponent = std::ilogb(poly.c[d]);
    double logBound = -std::numeric_limits<double>::infinity();
    for (int k = 0; k < d; ++k) {
        if (poly.c[k] != 0.0) {
            logBound = std::max(logBound, static_cast<double>(std::ilogb(poly.c[k]) - leadExponent) / (d - k));
        }
    }
    const int shift = static_cast<int>(std::lround(logBound));
    // b_k = c_k * 2^(k * shift), divided by 2^top so that nothing overflows.
    int top = std::numeric_limits<int>::min();
    for (int k = 0; k <= d; ++k) {
        if (poly.c[k] != 0.0) {
            top = std::max(top, std::ilogb(poly.c[k]) + k * shift);
        }
    }
    std::array<double, kMaxDegree + 1> b{};
    for (int k = 0; k <= d; ++k) {
        b[k] = poly.c[k] == 0.0 ? 0.0 : std::ldexp(poly.c[k], k * shift - top);
    }
    korrt::eigen::SmallMatrix companion = korrt::eigen::SmallMatrix::Zero(d, d);
    for (int j = 0; j < d; ++j) {
        companion(0, j) = -b[d - 1 - j] / b[d];
    }
    for (int i = 1; i < d; ++i) {
        companion(i, i - 1) = 1.0;
    }
    const kStatus status = korrt::eigen::balancedEigenvalues(companion, roots);
    if (status < 0) {
        return status;
    }
    for (Eigen::Index i = 0; i < roots.size(); ++i) {
        roots(i) = std::complex<double>(std::ldexp(roots(i).real(), shift), std::ldexp(roots(i).imag(), shift));
    }
    return 0;
}

// The real roots of poly (degree 0 to 4, coefficients finite), ascending, and
// the number of roots of genuinely complex pairs.
struct RealRoots {
    std::array<double, kMaxDegree> values{};
    int count = 0;
    int complexCount = 0;
};

kStatus findRealRoots(Polynomial poly, RealRoots* out) {
    RealRoots result;
    // Exact zero roots first: divide by x while the constant term is 0.
    while (poly.degree > 0 && poly.c[0] == 0.0) {
        result.values[result.count++] = 0.0;
        for (int k = 0; k < poly.degree; ++k) {
            poly.c[k] = poly.c[k + 1];
        }
        poly.c[poly.degree] = 0.0;
        --poly.degree;
    }
    if (poly.degree == 1) {
        result.values[result.count++] = -poly.c[0] / poly.c[1];
    } else if (poly.degree >= 2) {
        korrt::eigen::SmallComplexVector roots;
        const kStatus status = companionRoots(poly, roots);
        if (status < 0) {
            return status;
        }
        for (Eigen::Index i = 0; i < roots.size(); ++i) {
            const std::complex<double> z = roots(i);
            if (z.imag() == 0.0) {
                result.values[result.count++] = polish(poly, z.real(), 0);
            } else if (z.imag() > 0.0) {
                // Each pair once, through its member with positive imaginary part.
                const double x = polish(poly, z.real(), 1);
                if (isNearRoot(poly, x)) {
                    result.values[result.count++] = x;
                    result.values[result.count++] = x;
                } else {
                    result.complexCount += 2;
                }
            }
        }
    }
    // Insertion sort: at most four values.
    for (int i = 1; i < result.count; ++i) {
        for (int j = i; j > 0 && result.values[j] < result.values[j - 1]; --j) {
            std::swap(result.values[j], result.values[j - 1]);
        }
    }
    *out = result;
    return 0;
}

}  // namespace

KORRT_API kStatus kmath_solveCubic(double a, double b, double c, kstd_vectord* roots) {
    if (roots == nullptr) {
        return ksys_errNullPointer;
    }
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c)) {
        return kmath_errNotConverged;
    }
    return guarded([&]() -> kStatus {
        Polynomial poly;
        poly.c = {c, b, a, 1.0, 0.0};
        poly.degree = 3;
        RealRoots found;
        kStatus status = findRealRoots(poly, &found);
        if (status < 0) {
            return status;
        }
        status = kstd_vectord_resize(roots, 3, nullptr);
        if (status < 0) {
            return status;
        }
        for (int i = 0; i < 3; ++i) {
            roots->begin[i] = i < found.count ? found.values[i] : std::numeric_limits<double>::infinity();
        }
        return 0;
    });
}

KORRT_API kStatus kmath_solvePolynomialNumerically(const kstd_vectord* coefficients, kstd_vectord* roots) {
    if (coefficients == nullptr || roots == nullptr) {
        return ksys_errNullPointer;
    }
    return guarded([&]() -> kStatus {
        Polynomial poly;
        poly.degree = -1;
        for (int32_t k = 0; k < coefficients->size; ++k) {
            const double value = coefficients->begin[k];
            if (!std::isfinite(value)) {
                return kmath_errNotConverged;
            }
            if (value != 0.0) {
                if (k > kMaxDegree) {
                    return ksys_errUnsupported;
                }
                poly.degree = k;
            }
        }
        if (poly.degree < 0) {
            return ksys_errUnsupported;  // the zero polynomial: every number is a root
        }
        std::copy_n(coefficients->begin, poly.degree + 1, poly.c.begin());
        RealRoots found;
        kStatus status = findRealRoots(poly, &found);
        if (status < 0) {
            return status;
        }
        status = kstd_vectord_resize(roots, found.count, nullptr);
        if (status < 0) {
            return status;
        }
        std::copy_n(found.values.begin(), found.count, roots->begin);
        return 0;
    });
}
