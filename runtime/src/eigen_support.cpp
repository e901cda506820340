#include "eigen_support.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dense.h"

namespace korrt::eigen {
namespace {

// Balancing stops once a sweep changes no norm sum by this fraction or more.
constexpr double kBalanceGain = 0.95;
// Sweeps of the balancing loop at most (it converges in a handful).
constexpr int kMaxBalanceSweeps = 64;
// QL iterations per eigenvalue at most; with Wilkinson shifts one or two
// usually suffice, so reaching this means the iteration is stuck.
constexpr int kMaxQlIterations = 30;

// Reduces the symmetric n x n matrix in a (row-major, lower triangle read,
// destroyed) to tridiagonal form by Householder reflections: diagonal d and
// subdiagonal e, e[i] coupling rows i - 1 and i (e[0] = 0).
void tridiagonalize(int n, double (*a)[kMaxSize], double* d, double* e) {
    for (int i = n - 1; i > 0; --i) {
        const int last = i - 1;
        if (last == 0) {
            e[i] = a[i][0];
            continue;
        }
        // The row is divided by its 1-norm first, so its squares neither
        // overflow nor underflow.
        double scale = 0.0;
        for (int k = 0; k <= last; ++k) {
            scale += std::fabs(a[i][k]);
        }
        if (scale == 0.0) {
            e[i] = a[i][last];
            continue;
        }
        double h = 0.0;
        for (int k = 0; k <= last; ++k) {
            a[i][k] /= scale;
            h += a[i][k] * a[i][k];
        }
        double f = a[i][last];
        double g = f >= 0.0 ? -std::sqrt(h) : std::sqrt(h);
        e[i] = scale * g;
        h -= f * g;
        a[i][last] = f - g;
        // p = A u / h, then K = u^T p / 2h and q = p - K u; A -= u q^T + q u^T.
        f = 0.0;
        for (int j = 0; j <= last; ++j) {
            g = 0.0;
            for (int k = 0; k <= j; ++k) {
                g += a[j][k] * a[i][k];
            }
            for (int k = j + 1; k <= last; ++k) {
                g += a[k][j] * a[i][k];
            }
            e[j] = g / h;
            f += e[j] * a[i][j];
        }
        const double half = f / (h + h);
        for (int j = 0; j <= last; ++j) {
            f = a[i][j];
            g = e[j] - half * f;
            e[j] = g;
            for (int k = 0; k <= j; ++k) {
                a[j][k] -= f * e[k] + g * a[i][k];
            }
        }
    }
    e[0] = 0.0;
    for (int i = 0; i < n; ++i) {
        d[i] = a[i][i];
    }
}

// Eigenvalues of the symmetric tridiagonal matrix (d, e as tridiagonalize
// leaves them), overwriting d: implicit QL with Wilkinson shifts. Entries are
// at most a few units in size (the caller scales), so the plain square
// roots below cannot overflow. Returns false without convergence.
bool tridiagonalEigenvalues(int n, double* d, double* e) {
    for (int i = 1; i < n; ++i) {
        e[i - 1] = e[i];
    }
    e[n - 1] = 0.0;
    for (int l = 0; l < n; ++l) {
        int iterations = 0;
        int m = l;
        do {
            // The first negligible subdiagonal entry at or after l splits
            // off the block l..m.
            for (m = l; m < n - 1; ++m) {
                if (std::fabs(e[m]) <= DBL_EPSILON * (std::fabs(d[m]) + std::fabs(d[m + 1]))) {
                    break;
                }
            }
            if (m == l) {
                break;
            }
            if (++iterations > kMaxQlIterations) {
                return false;
            }
            double g = (d[l + 1] - d[l]) / (2.0 * e[l]);
            double r = std::sqrt(g * g + 1.0);
            g = d[m] - d[l] + e[l] / (g + (g >= 0.0 ? r : -r));
            double s = 1.0;
            double c = 1.0;
            double p = 0.0;
            bool underflowed = false;
            for (int i = m - 1; i >= l; --i) {
                const double f = s * e[i];
                const double b = c * e[i];
                r = std::sqrt(f * f + g * g);
                e[i + 1] = r;
                if (r == 0.0) {
                    // Both parts vanished: the block splits here.
                    d[i + 1] -= p;
                    e[m] = 0.0;
                    underflowed = true;
                    break;
                }
                s = f / r;
                c = g / r;
                g = d[i + 1] - p;
                r = (d[i] - g) * s + 2.0 * c * b;
                p = s * r;
                d[i + 1] = g + p;
                g = c * r - b;
            }
            if (underflowed) {
                continue;
            }
            d[l] -= p;
            e[l] = g;
            e[m] = 0.0;
        } while (m != l);
    }
    return true;
}

// Diagonal similarity D^-1 A D with powers of two (exact in binary floating
// point): row i is scaled by 1/f and column i by f until the off-diagonal
// norms of each row and column are within a factor of two of each other.
void balance(SmallMatrix& a) {
    const Eigen::Index n = a.rows();
    for (int sweep = 0; sweep < kMaxBalanceSweeps; ++sweep) {
        bool changed = false;
        for (Eigen::Index i = 0; i < n; ++i) {
            double column = 0.0;
            double row = 0.0;
            for (Eigen::Index j = 0; j < n; ++j) {
                if (j != i) {
                    column += std::abs(a(j, i));
                    row += std::abs(a(i, j));
                }
            }
            if (column == 0.0 || row == 0.0) {
                continue;
            }
            const double sum = column + row;
            double f = 1.0;
            double c = column;
            while (c < row / 2.0) {
                f *= 2.0;
                c *= 4.0;
            }
            while (c >= row * 2.0) {
                f /= 2.0;
                c /= 4.0;
            }
            if ((c + row) / f < kBalanceGain * sum) {
                changed = true;
                a.row(i) /= f;
                a.col(i) *= f;
            }
        }
        if (!changed) {
            return;
        }
    }
}

}  // namespace

bool fitsDecomposition(const kmath_nmmatrix& m) {
    return m.rowCount <= kMaxSize && m.columnCount <= kMaxSize;
}

bool copyFinite(const kmath_nmmatrix& m, SmallMatrix& out) {
    out.resize(m.rowCount, m.columnCount);
    for (int32_t i = 0; i < m.rowCount; ++i) {
        for (int32_t j = 0; j < m.columnCount; ++j) {
            const double value = m.rows[i][j];
            if (!std::isfinite(value)) {
                return false;
            }
            out(i, j) = value;
        }
    }
    return true;
}

kStatus store(const SmallMatrix& in, kmath_nmmatrix* out) {
    const kStatus status =
        dense::reshape(out, static_cast<int32_t>(in.rows()), static_cast<int32_t>(in.cols()), false);
    if (status < 0) {
        return status;
    }
    for (Eigen::Index i = 0; i < in.rows(); ++i) {
        for (Eigen::Index j = 0; j < in.cols(); ++j) {
            out->rows[i][j] = in(i, j);
        }
    }
    return 0;
}

kStatus balancedEigenvalues(SmallMatrix& a, SmallComplexVector& values) {
    values.resize(a.rows());
    if (a.rows() == 0) {
        return 0;
    }
    balance(a);
    Eigen::EigenSolver<SmallMatrix> solver(a, /*computeEigenvectors=*/false);
    if (solver.info() != Eigen::Success) {
        return kmath_errNotConverged;
    }
    values = solver.eigenvalues();
    std::sort(values.data(), values.data() + values.size(),
              [](const std::complex<double>& x, const std::complex<double>& y) {
                  return x.real() < y.real() || (x.real() == y.real() && x.imag() < y.imag());
              });
    return 0;
}

bool isExactlySymmetric(const SmallMatrix& a) {
    if (a.rows() != a.cols()) {
        return false;
    }
    for (Eigen::Index j = 0; j < a.cols(); ++j) {
        for (Eigen::Index i = j + 1; i < a.rows(); ++i) {
            if (a(i, j) != a(j, i)) {
                return false;
            }
        }
    }
    return true;
}

bool symmetricEigenvalues(const SmallMatrix& a, SmallVector& values) {
    const int n = static_cast<int>(a.rows());
    values.resize(n);
    if (n == 0) {
        return true;
    }
    double largest = 0.0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j) {
            largest = std::max(largest, std::fabs(a(i, j)));
        }
    }
    if (largest == 0.0) {
        values.setZero();
        return true;
    }
    // A power of two brings the largest entry to [0.5, 1): exact, and the
    // eigenvalues scale back exactly.
    int exponent = 0;
    std::frexp(largest, &exponent);
    // Multiplying by 2^-exponent rounds exactly as ldexp does, where that
    // factor is itself a double.
    const double factor = std::ldexp(1.0, -exponent);
    const bool factorRepresentable = std::isnormal(factor);
    double work[kMaxSize][kMaxSize];
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j) {
            work[i][j] = factorRepresentable ? a(i, j) * factor : std::ldexp(a(i, j), -exponent);
        }
    }
    double d[kMaxSize];
    double e[kMaxSize];
    tridiagonalize(n, work, d, e);
    if (!tridiagonalEigenvalues(n, d, e)) {
        return false;
    }
    const double back = std::ldexp(1.0, exponent);
    const bool backRepresentable = std::isnormal(back);
    for (int i = 0; i < n; ++i) {
        values(i) = backRepresentable ? d[i] * back : std::ldexp(d[i], exponent);
    }
    return true;
}

bool choleskyFactor(const SmallMatrix& a, SmallMatrix& factor) {
    const Eigen::Index n = a.rows();
    factor.resize(n, n);
    for (Eigen::Index j = 0; j < n; ++j) {
        // l_jk * d_k for k < j, kept in row j's upper part (unused otherwise).
        double pivot = a(j, j);
        for (Eigen::Index k = 0; k < j; ++k) {
            factor(k, j) = factor(j, k) * factor(k, k);
            pivot -= factor(j, k) * factor(k, j);
        }
        if (!(pivot > 0.0)) {
            return false;
        }
        factor(j, j) = pivot;
        for (Eigen::Index i = j + 1; i < n; ++i) {
            double entry = a(i, j);
            for (Eigen::Index k = 0; k < j; ++k) {
                entry -= factor(i, k) * factor(k, j);
            }
            factor(i, j) = entry / pivot;
        }
    }
    return true;
}

void choleskySolveInPlace(const SmallMatrix& factor, SmallVector& rhs) {
    const Eigen::Index n = factor.rows();
    for (Eigen::Index i = 0; i < n; ++i) {
        double value = rhs(i);
        for (Eigen::Index k = 0; k < i; ++k) {
            value -= factor(i, k) * rhs(k);
        }
        rhs(i) = value;
    }
    for (Eigen::Index i = n; i-- > 0;) {
        double value = rhs(i) / factor(i, i);
        for (Eigen::Index k = i + 1; k < n; ++k) {
            value -= factor(k, i) * rhs(k);
        }
        rhs(i) = value;
    }
}

}  // namespace korrt::eigen
