#include "eigen_support.h"

#include <algorithm>
#include <cmath>

#include "dense.h"

namespace korrt::eigen {
namespace {

// Balancing stops once a sweep changes no norm sum by this fraction or more.
constexpr double kBalanceGain = 0.95;
// Sweeps of the balancing loop at most (it converges in a handful).
constexpr int kMaxBalanceSweeps = 64;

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

}  // namespace korrt::eigen
