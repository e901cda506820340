// Dense matrices of doubles: storage, products, in-place operations, and the
// solve (symmetric eigenvalues and Cholesky, or the SVD), the SVD-based
// pseudo-inverse and the eigenvalues (through Eigen).
#include "korrt/matrix.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "dense.h"
#include "eigen_support.h"
#include "memory.h"

namespace korrt::dense {

kStatus checkShape(int64_t rows, int64_t columns) {
    if (rows < 0 || columns < 0) {
        return ksys_errBadCount;
    }
    if (rows != 0 && columns > kmath_nmmatrix_maxEntries / rows) {
        return ksys_errBadCount;
    }
    return 0;
}

kStatus reshape(kmath_nmmatrix* m, int32_t rows, int32_t columns, bool keepEntries) {
    const kStatus shapeStatus = checkShape(rows, columns);
    if (shapeStatus < 0) {
        return shapeStatus;
    }
    const auto newRows = static_cast<std::size_t>(rows);
    const auto newColumns = static_cast<std::size_t>(columns);
    const std::size_t entries = newRows * newColumns;
    const auto oldRows = static_cast<std::size_t>(m->rowCount);
    const auto oldColumns = static_cast<std::size_t>(m->columnCount);

    // Everything that can fail happens before the matrix is touched.
    void* grownStorage = nullptr;
    if (entries > m->capacity_) {
        const kStatus status = korrt::allocate(entries * sizeof(double), &grownStorage);
        if (status < 0) {
            return status;
        }
    }
    void* grownRows = nullptr;
    if (newRows > m->rowCapacity_) {
        const kStatus status = korrt::allocate(newRows * sizeof(double*), &grownRows);
        if (status < 0) {
            korrt::release(grownStorage);
            return status;
        }
    }

    const std::size_t keptRows = std::min(oldRows, newRows);
    const std::size_t keptColumns = std::min(oldColumns, newColumns);
    if (grownStorage != nullptr) {
        auto* fresh = static_cast<double*>(grownStorage);
        if (keepEntries) {
            std::fill(fresh, fresh + entries, 0.0);
            for (std::size_t i = 0; i < keptRows; ++i) {
                std::copy_n(m->storage_ + i * oldColumns, keptColumns, fresh + i * newColumns);
            }
        }
        korrt::release(m->storage_);
        m->storage_ = fresh;
        m->capacity_ = entries;
    } else if (keepEntries && entries > 0) {
        // In place: rows move towards the front when they get shorter (walk
        // forwards) and towards the back when they get longer (walk
        // backwards), so no row is overwritten before it has moved.
        double* s = m->storage_;
        if (newColumns < oldColumns) {
            for (std::size_t i = 0; i < keptRows; ++i) {
                std::memmove(s + i * newColumns, s + i * oldColumns, keptColumns * sizeof(double));
            }
        } else if (newColumns > oldColumns) {
            for (std::size_t i = keptRows; i-- > 0;) {
                std::memmove(s + i * newColumns, s + i * oldColumns, keptColumns * sizeof(double));
                std::fill(s + i * newColumns + keptColumns, s + (i + 1) * newColumns, 0.0);
            }
        }
        std::fill(s + keptRows * newColumns, s + entries, 0.0);
    }
    if (grownRows != nullptr) {
        korrt::release(m->rows);
        m->rows = static_cast<double**>(grownRows);
        m->rowCapacity_ = newRows;
    }
    for (std::size_t i = 0; i < newRows; ++i) {
        m->rows[i] = m->storage_ + i * newColumns;
    }
    m->rowCount = rows;
    m->columnCount = columns;
    return 0;
}

void swapContents(kmath_nmmatrix* a, kmath_nmmatrix* b) {
    std::swap(*a, *b);
}

}  // namespace korrt::dense

namespace {

using korrt::dense::guarded;
using korrt::dense::OwnedMatrix;

// Forms an r x c result into out: fill(target) writes every entry of target.
// When out is also an operand the result goes to a temporary first, which
// then takes out's place, so the operands are never overwritten while read.
template <class Fill>
kStatus produce(kmath_nmmatrix* out, bool outIsOperand, int32_t rows, int32_t columns, Fill fill) {
    if (!outIsOperand) {
        const kStatus status = korrt::dense::reshape(out, rows, columns, false);
        if (status < 0) {
            return status;
        }
        fill(out);
        return 0;
    }
    OwnedMatrix temporary;
    const kStatus status = korrt::dense::reshape(temporary.get(), rows, columns, false);
    if (status < 0) {
        return status;
    }
    fill(temporary.get());
    korrt::dense::swapContents(out, temporary.get());
    return 0;
}

kStatus constructShaped(kmath_nmmatrix* m, int32_t rows, int32_t columns, double value) {
    if (m == nullptr) {
        return ksys_errNullPointer;
    }
    *m = kmath_nmmatrix{};
    return guarded([&]() -> kStatus {
        const kStatus status = korrt::dense::reshape(m, rows, columns, false);
        if (status < 0) {
            return status;
        }
        std::fill(m->storage_, m->storage_ + static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns),
                  value);
        return 0;
    });
}

template <class Op>
kStatus forEachEntry(kmath_nmmatrix* m, Op op) {
    if (m == nullptr) {
        return ksys_errNullPointer;
    }
    for (int32_t i = 0; i < m->rowCount; ++i) {
        for (int32_t j = 0; j < m->columnCount; ++j) {
            m->rows[i][j] = op(m->rows[i][j]);
        }
    }
    return 0;
}

template <class Op>
kStatus combine(kmath_nmmatrix* a, const kmath_nmmatrix* b, Op op) {
    if (a == nullptr || b == nullptr) {
        return ksys_errNullPointer;
    }
    if (a->rowCount != b->rowCount || a->columnCount != b->columnCount) {
        return kmath_errMatrixDimensions;
    }
    for (int32_t i = 0; i < a->rowCount; ++i) {
        for (int32_t j = 0; j < a->columnCount; ++j) {
            a->rows[i][j] = op(a->rows[i][j], b->rows[i][j]);
        }
    }
    return 0;
}

// The element accessors of the three products: entry (i, k) of the left
// factor and (k, j) of the right one, with or without transposition.
double plain(const kmath_nmmatrix* m, int32_t i, int32_t j) {
    return m->rows[i][j];
}
double transposed(const kmath_nmmatrix* m, int32_t i, int32_t j) {
    return m->rows[j][i];
}

// out = left * right for r x k and k x c operands reached through accessors;
// each entry sums over k in ascending order.
template <double (*Left)(const kmath_nmmatrix*, int32_t, int32_t),
          double (*Right)(const kmath_nmmatrix*, int32_t, int32_t)>
kStatus product(const kmath_nmmatrix* a, const kmath_nmmatrix* b, kmath_nmmatrix* out, int32_t rows,
                int32_t inner, int32_t columns) {
    return guarded([&]() -> kStatus {
        return produce(out, out == a || out == b, rows, columns, [&](kmath_nmmatrix* target) {
            for (int32_t i = 0; i < rows; ++i) {
                for (int32_t j = 0; j < columns; ++j) {
                    double sum = 0.0;
                    for (int32_t k = 0; k < inner; ++k) {
                        sum += Left(a, i, k) * Right(b, k, j);
                    }
                    target->rows[i][j] = sum;
                }
            }
        });
    });
}

// Grows the smaller of two vectors first and rolls back on failure, then
// shrinks (which cannot fail), so either both end with n entries or neither
// changes.
kStatus resizePair(kstd_vectord* first, kstd_vectord* second, int32_t n) {
    const int32_t firstSize = first->size;
    kStatus status = kstd_vectord_resize(first, std::max(firstSize, n), nullptr);
    if (status < 0) {
        return status;
    }
    status = kstd_vectord_resize(second, std::max(second->size, n), nullptr);
    if (status < 0) {
        kstd_vectord_resize(first, firstSize, nullptr);
        return status;
    }
    kstd_vectord_resize(first, n, nullptr);
    kstd_vectord_resize(second, n, nullptr);
    return 0;
}

// Square: the two-sided Jacobi sweeps need no QR preconditioning.
using SquareSvd = Eigen::JacobiSVD<korrt::eigen::SmallMatrix, Eigen::NoQRPreconditioner>;

// The solve's two tests on the largest and smallest singular value of an
// n x n matrix; the condition number goes to scratch (when not null) either
// way.
kStatus checkConditioning(int32_t n, double largest, double smallest, double limit, double* scratch) {
    const double condition = smallest > 0.0 ? largest / smallest : std::numeric_limits<double>::infinity();
    if (scratch != nullptr) {
        *scratch = condition;
    }
    // a = 0 has no positive singular value and fails both tests.
    const bool numericallySingular = !(smallest > static_cast<double>(n) * DBL_EPSILON * largest);
    const bool tooIllConditioned = !(largest <= limit * smallest);
    return (numericallySingular || tooIllConditioned) ? kmath_errMatrixSingular : 0;
}

// x = the n x k solution, one right-hand side of b at a time:
// solveColumn(v) overwrites v = b's column by the solution's. A solution
// that is not finite fails and leaves x untouched.
template <class SolveColumn>
kStatus writeSolution(const kmath_nmmatrix* b, int32_t n, kmath_nmmatrix* x, SolveColumn solveColumn) {
    const int32_t columns = b->columnCount;
    OwnedMatrix solution;
    const kStatus status = korrt::dense::reshape(solution.get(), n, columns, false);
    if (status < 0) {
        return status;
    }
    korrt::eigen::SmallVector column(n);
    for (int32_t j = 0; j < columns; ++j) {
        for (int32_t i = 0; i < n; ++i) {
            column(i) = b->rows[i][j];
        }
        solveColumn(column);
        for (int32_t i = 0; i < n; ++i) {
            if (!std::isfinite(column(i))) {
                return kmath_errNotConverged;
            }
            solution.get()->rows[i][j] = column(i);
        }
    }
    korrt::dense::swapContents(x, solution.get());
    return 0;
}

// The solve through the Jacobi SVD, x = V S^-1 U^T b; with check, after the
// two tests on its singular values.
kStatus solveBySvd(const korrt::eigen::SmallMatrix& a, const kmath_nmmatrix* b, kmath_nmmatrix* x, bool check,
                   double limit, double* scratch) {
    const SquareSvd svd(a, Eigen::ComputeFullU | Eigen::ComputeFullV);
    const auto& s = svd.singularValues();
    const auto n = static_cast<int32_t>(a.rows());
    if (check) {
        const kStatus status = checkConditioning(n, s(0), s(n - 1), limit, scratch);
        if (status < 0) {
            return status;
        }
    }
    return writeSolution(b, n, x, [&](korrt::eigen::SmallVector& column) {
        const korrt::eigen::SmallVector coefficients = (svd.matrixU().transpose() * column).cwiseQuotient(s);
        column = svd.matrixV() * coefficients;
    });
}

}  // namespace

KORRT_API kStatus kmath_nmmatrix_construct(kmath_nmmatrix* m) {
    if (m == nullptr) {
        return ksys_errNullPointer;
    }
    *m = kmath_nmmatrix{};
    return 0;
}

KORRT_API kStatus kmath_nmmatrix_constructRowsCols(kmath_nmmatrix* m, int32_t rows, int32_t columns) {
    return constructShaped(m, rows, columns, 0.0);
}

KORRT_API kStatus kmath_nmmatrix_constructRowsColsVal(kmath_nmmatrix* m, int32_t rows, int32_t columns,
                                                      double value) {
    return constructShaped(m, rows, columns, value);
}

KORRT_API kStatus kmath_nmmatrix_resize(kmath_nmmatrix* m, int32_t rows, int32_t columns) {
    if (m == nullptr) {
        return ksys_errNullPointer;
    }
    return guarded([&] { return korrt::dense::reshape(m, rows, columns, true); });
}

KORRT_API kStatus kmath_nmmatrix_destruct(kmath_nmmatrix* m) {
    if (m == nullptr) {
        return ksys_errNullPointer;
    }
    korrt::release(m->storage_);
    korrt::release(m->rows);
    *m = kmath_nmmatrix{};
    return 0;
}

KORRT_API kStatus kmath_nmmatrix_set(kmath_nmmatrix* m, double value) {
    return forEachEntry(m, [value](double) { return value; });
}

KORRT_API kStatus kmath_nmmatrix_scale(kmath_nmmatrix* m, double value) {
    return forEachEntry(m, [value](double entry) { return entry * value; });
}

KORRT_API kStatus kmath_nmmatrix_addmat(kmath_nmmatrix* a, const kmath_nmmatrix* b) {
    return combine(a, b, [](double x, double y) { return x + y; });
}

KORRT_API kStatus kmath_nmmatrix_submat(kmath_nmmatrix* a, const kmath_nmmatrix* b) {
    return combine(a, b, [](double x, double y) { return x - y; });
}

KORRT_API kStatus kmath_nmmatrix_multiply(const kmath_nmmatrix* a, const kmath_nmmatrix* b, kmath_nmmatrix* out) {
    if (a == nullptr || b == nullptr || out == nullptr) {
        return ksys_errNullPointer;
    }
    if (a->columnCount != b->rowCount) {
        return kmath_errMatrixDimensions;
    }
    return product<plain, plain>(a, b, out, a->rowCount, a->columnCount, b->columnCount);
}

KORRT_API kStatus kmath_nmmatrix_multiplyT(const kmath_nmmatrix* a, const kmath_nmmatrix* b, kmath_nmmatrix* out) {
    if (a == nullptr || b == nullptr || out == nullptr) {
        return ksys_errNullPointer;
    }
    if (a->columnCount != b->columnCount) {
        return kmath_errMatrixDimensions;
    }
    return product<plain, transposed>(a, b, out, a->rowCount, a->columnCount, b->rowCount);
}

KORRT_API kStatus kmath_nmmatrix_Tmultiply(const kmath_nmmatrix* a, const kmath_nmmatrix* b, kmath_nmmatrix* out) {
    if (a == nullptr || b == nullptr || out == nullptr) {
        return ksys_errNullPointer;
    }
    if (a->rowCount != b->rowCount) {
        return kmath_errMatrixDimensions;
    }
    return product<transposed, plain>(a, b, out, a->columnCount, a->rowCount, b->columnCount);
}

KORRT_API kStatus kmath_nmmatrix_transpose(const kmath_nmmatrix* a, kmath_nmmatrix* out) {
    if (a == nullptr || out == nullptr) {
        return ksys_errNullPointer;
    }
    return guarded([&]() -> kStatus {
        return produce(out, out == a, a->columnCount, a->rowCount, [&](kmath_nmmatrix* target) {
            for (int32_t i = 0; i < a->columnCount; ++i) {
                for (int32_t j = 0; j < a->rowCount; ++j) {
                    target->rows[i][j] = a->rows[j][i];
                }
            }
        });
    });
}

KORRT_API kStatus kmath_nmmatrix_pseudoInverse(const kmath_nmmatrix* a, double threshold, kmath_nmmatrix* out) {
    using korrt::eigen::SmallMatrix;
    if (a == nullptr || out == nullptr) {
        return ksys_errNullPointer;
    }
    if (!korrt::eigen::fitsDecomposition(*a)) {
        return ksys_errUnsupported;
    }
    return guarded([&]() -> kStatus {
        SmallMatrix matrix;
        if (!korrt::eigen::copyFinite(*a, matrix)) {
            return kmath_errNotConverged;
        }
        SmallMatrix inverse = SmallMatrix::Zero(a->columnCount, a->rowCount);
        if (matrix.size() > 0) {
            const Eigen::JacobiSVD<SmallMatrix> svd(matrix, Eigen::ComputeThinU | Eigen::ComputeThinV);
            const auto& s = svd.singularValues();
            const double largest = s(0);
            for (Eigen::Index i = 0; i < s.size(); ++i) {
                // Strict test: a singular value exactly largest / threshold is dropped,
                // and a NaN threshold drops everything.
                if (s(i) * threshold > largest) {
                    inverse.noalias() += (svd.matrixV().col(i) / s(i)) * svd.matrixU().col(i).transpose();
                }
            }
        }
        return korrt::eigen::store(inverse, out);
    });
}

KORRT_API kStatus kmath_nmmatrix_solve(const kmath_nmmatrix* a, const kmath_nmmatrix* b, kmath_nmmatrix* x,
                                       int32_t option, double* scratch, double limit) {
    using korrt::eigen::SmallMatrix;
    static_cast<void>(option);  // accepted as given; the method depends on a alone
    if (a == nullptr || b == nullptr || x == nullptr) {
        return ksys_errNullPointer;
    }
    if (a->rowCount != a->columnCount || b->rowCount != a->rowCount) {
        return kmath_errMatrixDimensions;
    }
    if (a->rowCount > korrt::eigen::kMaxSize) {
        return ksys_errUnsupported;
    }
    return guarded([&]() -> kStatus {
        const int32_t n = a->rowCount;
        if (n == 0) {
            return korrt::dense::reshape(x, 0, b->columnCount, false);
        }
        SmallMatrix matrix;
        if (!korrt::eigen::copyFinite(*a, matrix)) {
            if (scratch != nullptr) {
                *scratch = std::numeric_limits<double>::quiet_NaN();
            }
            return kmath_errMatrixSingular;
        }
        // For an exactly symmetric a the singular values are the absolute
        // values of its eigenvalues, at a fraction of an SVD's cost; and a
        // symmetric positive definite a (every normal-equation system) is
        // solved through its Cholesky factor, as backward stable as the SVD.
        // Anything else (or an eigenvalue iteration that does not settle)
        // goes through the SVD.
        korrt::eigen::SmallVector eigenvalues;
        if (!korrt::eigen::isExactlySymmetric(matrix) || !korrt::eigen::symmetricEigenvalues(matrix, eigenvalues)) {
            return solveBySvd(matrix, b, x, true, limit, scratch);
        }
        const kStatus status = checkConditioning(n, eigenvalues.cwiseAbs().maxCoeff(),
                                                 eigenvalues.cwiseAbs().minCoeff(), limit, scratch);
        if (status < 0) {
            return status;
        }
        SmallMatrix factor;
        if (!(eigenvalues.minCoeff() > 0.0) || !korrt::eigen::choleskyFactor(matrix, factor)) {
            return solveBySvd(matrix, b, x, false, limit, scratch);
        }
        return writeSolution(b, n, x,
                             [&](korrt::eigen::SmallVector& column) { korrt::eigen::choleskySolveInPlace(factor, column); });
    });
}

KORRT_API kStatus kmath_nmmatrix_eigenvalues(const kmath_nmmatrix* m, int32_t option, kstd_vectord* re,
                                             kstd_vectord* im) {
    using korrt::eigen::SmallMatrix;
    static_cast<void>(option);  // accepted as given; eigenvalues only, always balanced
    if (m == nullptr || re == nullptr || im == nullptr) {
        return ksys_errNullPointer;
    }
    if (m->rowCount != m->columnCount) {
        return kmath_errMatrixDimensions;
    }
    if (!korrt::eigen::fitsDecomposition(*m)) {
        return ksys_errUnsupported;
    }
    return guarded([&]() -> kStatus {
        SmallMatrix matrix;
        if (!korrt::eigen::copyFinite(*m, matrix)) {
            return kmath_errNotConverged;
        }
        korrt::eigen::SmallComplexVector values;
        kStatus status = korrt::eigen::balancedEigenvalues(matrix, values);
        if (status < 0) {
            return status;
        }
        const auto n = static_cast<int32_t>(values.size());
        status = resizePair(re, im, n);
        if (status < 0) {
            return status;
        }
        for (int32_t i = 0; i < n; ++i) {
            re->begin[i] = values(i).real();
            im->begin[i] = values(i).imag();
        }
        return 0;
    });
}
