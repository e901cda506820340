// Dense matrices: lifecycle and shapes, in-place operations, products,
// solve, pseudo-inverse and eigenvalues, through the exported C functions.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "allocation_refusal.h"
#include "korrt/korrt.h"
#include "leak_check.h"
#include "runtime_vectors.h"

namespace {

using korfit_test::DoubleVector;
using korfit_test::Refusal;
using korfit_test::kRefusals;
using korfit_test::refusalName;
using korfit_test::refuseEachRequest;
using Rows = std::vector<std::vector<double>>;

constexpr double kEps = DBL_EPSILON;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A constructed matrix owned by the test.
class Matrix {
public:
    Matrix() { EXPECT_EQ(kmath_nmmatrix_construct(&m_), 0); }
    explicit Matrix(const Rows& rows) {
        const auto r = static_cast<int32_t>(rows.size());
        const auto c = r == 0 ? 0 : static_cast<int32_t>(rows[0].size());
        EXPECT_EQ(kmath_nmmatrix_constructRowsCols(&m_, r, c), 0);
        for (int32_t i = 0; i < r; ++i) {
            for (int32_t j = 0; j < c; ++j) {
                m_.rows[i][j] = rows[i][j];
            }
        }
    }
    ~Matrix() { kmath_nmmatrix_destruct(&m_); }
    Matrix(const Matrix&) = delete;
    Matrix& operator=(const Matrix&) = delete;

    kmath_nmmatrix* get() { return &m_; }
    const kmath_nmmatrix* get() const { return &m_; }
    kmath_nmmatrix* operator->() { return &m_; }
    const kmath_nmmatrix* operator->() const { return &m_; }

    Rows entries() const {
        Rows out(static_cast<size_t>(m_.rowCount));
        for (int32_t i = 0; i < m_.rowCount; ++i) {
            out[i].assign(m_.rows[i], m_.rows[i] + m_.columnCount);
        }
        return out;
    }

private:
    kmath_nmmatrix m_{};
};

// Product of plain row lists, the test's own reference.
Rows multiplyReference(const Rows& a, const Rows& b) {
    Rows out(a.size(), std::vector<double>(b.empty() ? 0 : b[0].size(), 0.0));
    for (size_t i = 0; i < a.size(); ++i) {
        for (size_t j = 0; j < out[i].size(); ++j) {
            for (size_t k = 0; k < b.size(); ++k) {
                out[i][j] += a[i][k] * b[k][j];
            }
        }
    }
    return out;
}

Rows transposeReference(const Rows& a) {
    Rows out(a.empty() ? 0 : a[0].size(), std::vector<double>(a.size()));
    for (size_t i = 0; i < a.size(); ++i) {
        for (size_t j = 0; j < a[i].size(); ++j) {
            out[j][i] = a[i][j];
        }
    }
    return out;
}

double maxAbsEntry(const Rows& a) {
    double m = 0.0;
    for (const auto& row : a) {
        for (double v : row) {
            m = std::max(m, std::abs(v));
        }
    }
    return m;
}

double maxAbsDifference(const Rows& a, const Rows& b) {
    EXPECT_EQ(a.size(), b.size());
    double m = 0.0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        EXPECT_EQ(a[i].size(), b[i].size());
        for (size_t j = 0; j < a[i].size() && j < b[i].size(); ++j) {
            m = std::max(m, std::abs(a[i][j] - b[i][j]));
        }
    }
    return m;
}

void expectShape(const kmath_nmmatrix* m, int32_t rows, int32_t columns) {
    EXPECT_EQ(m->rowCount, rows);
    EXPECT_EQ(m->columnCount, columns);
}

// ---- lifecycle and shapes ------------------------------------------------

TEST(MatrixLifecycle, ConstructorsGiveTheirShapesAndValues) {
    kmath_nmmatrix empty;
    ASSERT_EQ(kmath_nmmatrix_construct(&empty), 0);
    expectShape(&empty, 0, 0);
    EXPECT_EQ(kmath_nmmatrix_destruct(&empty), 0);

    Matrix zeros;
    kmath_nmmatrix_destruct(zeros.get());
    ASSERT_EQ(kmath_nmmatrix_constructRowsCols(zeros.get(), 3, 4), 0);
    expectShape(zeros.get(), 3, 4);
    EXPECT_EQ(zeros.entries(), Rows(3, std::vector<double>(4, 0.0)));

    Matrix filled;
    kmath_nmmatrix_destruct(filled.get());
    ASSERT_EQ(kmath_nmmatrix_constructRowsColsVal(filled.get(), 2, 5, -1.5), 0);
    EXPECT_EQ(filled.entries(), Rows(2, std::vector<double>(5, -1.5)));
}

TEST(MatrixLifecycle, EmptyShapesAreAllowed) {
    struct Case {
        int32_t rows;
        int32_t columns;
    };
    constexpr Case kCases[] = {{0, 0}, {0, 7}, {7, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.columns);
        kmath_nmmatrix m;
        ASSERT_EQ(kmath_nmmatrix_constructRowsColsVal(&m, c.rows, c.columns, 2.0), 0);
        expectShape(&m, c.rows, c.columns);
        EXPECT_EQ(kmath_nmmatrix_set(&m, 1.0), 0);
        EXPECT_EQ(kmath_nmmatrix_destruct(&m), 0);
    }
}

TEST(MatrixLifecycle, DestructTwiceIsHarmless) {
    kmath_nmmatrix m;
    ASSERT_EQ(kmath_nmmatrix_constructRowsCols(&m, 4, 4), 0);
    EXPECT_EQ(kmath_nmmatrix_destruct(&m), 0);
    EXPECT_EQ(kmath_nmmatrix_destruct(&m), 0);
    expectShape(&m, 0, 0);
}

TEST(MatrixLifecycle, NegativeOrAbsurdShapesAreRefusedWithoutAllocating) {
    struct Case {
        const char* name;
        int32_t rows;
        int32_t columns;
    };
    const Case kCases[] = {
        {"negative rows", -1, 3},
        {"negative columns", 3, -1},
        {"both at INT32_MAX", INT32_MAX, INT32_MAX},
        {"product overflows 32 bits", 65536, 65536},
        {"one entry over the limit", kmath_nmmatrix_maxEntries / 2 + 1, 2},
        {"INT32_MAX rows of one", INT32_MAX, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        kmath_nmmatrix m;
        EXPECT_EQ(kmath_nmmatrix_constructRowsCols(&m, c.rows, c.columns), ksys_errBadCount);
        expectShape(&m, 0, 0);
        EXPECT_EQ(kmath_nmmatrix_destruct(&m), 0);
        EXPECT_EQ(kmath_nmmatrix_constructRowsColsVal(&m, c.rows, c.columns, 1.0), ksys_errBadCount);
        expectShape(&m, 0, 0);
        EXPECT_EQ(kmath_nmmatrix_destruct(&m), 0);

        Matrix kept({{1, 2}, {3, 4}});
        EXPECT_EQ(kmath_nmmatrix_resize(kept.get(), c.rows, c.columns), ksys_errBadCount);
        EXPECT_EQ(kept.entries(), (Rows{{1, 2}, {3, 4}}));
    }
}

TEST(MatrixLifecycle, NullArgumentsAreRefused) {
    Matrix a(Rows{{1}});
    kstd_vectord v{};
    EXPECT_EQ(kmath_nmmatrix_construct(nullptr), ksys_errNullPointer);
    EXPECT_EQ(kmath_nmmatrix_constructRowsCols(nullptr, 1, 1), ksys_errNullPointer);
    EXPECT_EQ(kmath_nmmatrix_constructRowsColsVal(nullptr, 1, 1, 0.0), ksys_errNullPointer);
    EXPECT_EQ(kmath_nmmatrix_resize(nullptr, 1, 1), ksys_errNullPointer);
    EXPECT_EQ(kmath_nmmatrix_destruct(nullptr), ksys_errNullPointer);
    EXPECT_EQ(kmath_nmmatrix_set(nullptr, 0.0), ksys_errNullPointer);
    EXPECT_EQ(kmath_nmmatrix_scale(nullptr, 0.0), ksys_errNullPointer);
    EXPECT_EQ(kmath_nmmatrix_addmat(a.get(), nullptr), ksys_errNullPointer);
    EXPECT_EQ(kmath_nmmatrix_submat(nullptr, a.get()), ksys_errNullPointer);
    EXPECT_EQ(kmath_nmmatrix_multiply(a.get(), a.get(), nullptr), ksys_errNullPointer);
    EXPECT_EQ(kmath_nmmatrix_multiplyT(nullptr, a.get(), a.get()), ksys_errNullPointer);
    EXPECT_EQ(kmath_nmmatrix_Tmultiply(a.get(), nullptr, a.get()), ksys_errNullPointer);
    EXPECT_EQ(kmath_nmmatrix_transpose(a.get(), nullptr), ksys_errNullPointer);
    EXPECT_EQ(kmath_nmmatrix_pseudoInverse(nullptr, 1e10, a.get()), ksys_errNullPointer);
    EXPECT_EQ(kmath_nmmatrix_solve(a.get(), nullptr, a.get(), 1, nullptr, 1e12), ksys_errNullPointer);
    EXPECT_EQ(kmath_nmmatrix_eigenvalues(a.get(), 0, &v, nullptr), ksys_errNullPointer);
    EXPECT_EQ(a.entries(), (Rows{{1}}));
}

// Resize keeps every entry inside both shapes and zeroes the others; the
// table covers the in-place moves (rows longer / shorter) and reallocation.
TEST(MatrixResize, KeepsOverlappingEntriesAndZeroesTheRest) {
    struct Case {
        const char* name;
        int32_t rows;
        int32_t columns;
    };
    constexpr Case kCases[] = {
        {"same shape", 3, 4},      {"fewer columns", 3, 2},  {"more columns (in place)", 2, 6},
        {"fewer rows", 1, 4},      {"more rows", 5, 4},       {"both smaller", 2, 3},
        {"both larger", 6, 7},     {"to a column", 12, 1},    {"to empty", 0, 0},
        {"single row", 1, 12},
    };
    const Rows original = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Matrix m(original);
        ASSERT_EQ(kmath_nmmatrix_resize(m.get(), c.rows, c.columns), 0);
        expectShape(m.get(), c.rows, c.columns);
        for (int32_t i = 0; i < c.rows; ++i) {
            for (int32_t j = 0; j < c.columns; ++j) {
                const double expected = (i < 3 && j < 4) ? original[i][j] : 0.0;
                EXPECT_EQ(m->rows[i][j], expected) << "entry " << i << ", " << j;
            }
        }
    }
}

TEST(MatrixResize, ChainedResizesKeepTheCommonBlock) {
    Matrix m({{1, 2, 3}, {4, 5, 6}});
    ASSERT_EQ(kmath_nmmatrix_resize(m.get(), 2, 1), 0);  // shrink: storage kept
    ASSERT_EQ(kmath_nmmatrix_resize(m.get(), 3, 3), 0);  // regrow within the memory held
    EXPECT_EQ(m.entries(), (Rows{{1, 0, 0}, {4, 0, 0}, {0, 0, 0}}));
    ASSERT_EQ(kmath_nmmatrix_resize(m.get(), 0, 0), 0);
    ASSERT_EQ(kmath_nmmatrix_resize(m.get(), 2, 2), 0);
    EXPECT_EQ(m.entries(), (Rows{{0, 0}, {0, 0}}));
}

// ---- in-place operations -------------------------------------------------
// Small integers and binary fractions: every result below is exact, so the
// comparisons are exact.

TEST(MatrixInPlace, SetScaleAddSubtract) {
    Matrix a({{1, -2, 3}, {0.5, 4, -6}});
    Matrix b({{10, 20, 30}, {40, 50, 60}});

    ASSERT_EQ(kmath_nmmatrix_scale(a.get(), -2.0), 0);
    EXPECT_EQ(a.entries(), (Rows{{-2, 4, -6}, {-1, -8, 12}}));
    ASSERT_EQ(kmath_nmmatrix_addmat(a.get(), b.get()), 0);
    EXPECT_EQ(a.entries(), (Rows{{8, 24, 24}, {39, 42, 72}}));
    ASSERT_EQ(kmath_nmmatrix_submat(a.get(), b.get()), 0);
    EXPECT_EQ(a.entries(), (Rows{{-2, 4, -6}, {-1, -8, 12}}));
    EXPECT_EQ(b.entries(), (Rows{{10, 20, 30}, {40, 50, 60}}));

    ASSERT_EQ(kmath_nmmatrix_addmat(a.get(), a.get()), 0);  // a = 2a
    EXPECT_EQ(a.entries(), (Rows{{-4, 8, -12}, {-2, -16, 24}}));
    ASSERT_EQ(kmath_nmmatrix_submat(a.get(), a.get()), 0);  // a = 0
    EXPECT_EQ(a.entries(), (Rows{{0, 0, 0}, {0, 0, 0}}));

    ASSERT_EQ(kmath_nmmatrix_set(a.get(), 7.25), 0);
    EXPECT_EQ(a.entries(), (Rows{{7.25, 7.25, 7.25}, {7.25, 7.25, 7.25}}));
}

TEST(MatrixInPlace, MismatchedShapesAreRefusedAndLeaveTheTargetAlone) {
    struct Case {
        const char* name;
        Rows b;
    };
    const Case kCases[] = {
        {"more rows", {{1, 1}, {1, 1}, {1, 1}}},
        {"fewer columns", {{1}, {1}}},
        {"transposed shape", {{1, 1, 1}, {1, 1, 1}}},
        {"empty", {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Matrix a({{1, 2}, {3, 4}});
        Matrix b(c.b);
        EXPECT_EQ(kmath_nmmatrix_addmat(a.get(), b.get()), kmath_errMatrixDimensions);
        EXPECT_EQ(kmath_nmmatrix_submat(a.get(), b.get()), kmath_errMatrixDimensions);
        EXPECT_EQ(a.entries(), (Rows{{1, 2}, {3, 4}}));
    }
}

// ---- products ------------------------------------------------------------

TEST(MatrixProducts, HandComputedResults) {
    const Rows a = {{1, 2, 3}, {4, 5, 6}};        // 2 x 3
    const Rows b = {{7, 8}, {9, 10}, {11, 12}};   // 3 x 2
    const Rows c = {{1, 0, -1}, {2, 1, 0}};       // 2 x 3
    Matrix ma(a);
    Matrix mb(b);
    Matrix mc(c);

    Matrix out;
    ASSERT_EQ(kmath_nmmatrix_multiply(ma.get(), mb.get(), out.get()), 0);
    EXPECT_EQ(out.entries(), (Rows{{58, 64}, {139, 154}}));

    ASSERT_EQ(kmath_nmmatrix_multiplyT(ma.get(), mc.get(), out.get()), 0);  // a c^T, 2 x 2
    EXPECT_EQ(out.entries(), (Rows{{-2, 4}, {-2, 13}}));

    ASSERT_EQ(kmath_nmmatrix_multiplyT(ma.get(), ma.get(), out.get()), 0);  // a a^T, one object
    EXPECT_EQ(out.entries(), (Rows{{14, 32}, {32, 77}}));

    ASSERT_EQ(kmath_nmmatrix_Tmultiply(ma.get(), mc.get(), out.get()), 0);  // a^T c, 3 x 3
    EXPECT_EQ(out.entries(), (Rows{{9, 4, -1}, {12, 5, -2}, {15, 6, -3}}));

    ASSERT_EQ(kmath_nmmatrix_Tmultiply(ma.get(), ma.get(), out.get()), 0);  // a^T a
    EXPECT_EQ(out.entries(), (Rows{{17, 22, 27}, {22, 29, 36}, {27, 36, 45}}));

    ASSERT_EQ(kmath_nmmatrix_transpose(ma.get(), out.get()), 0);
    EXPECT_EQ(out.entries(), (Rows{{1, 4}, {2, 5}, {3, 6}}));

    // The operands are not changed by any of it.
    EXPECT_EQ(ma.entries(), a);
    EXPECT_EQ(mb.entries(), b);
    EXPECT_EQ(mc.entries(), c);
}

// A row times a column and the reverse: the 1 x 1 and outer products the
// ellipse residual k * (S6 * k^T) is made of.
TEST(MatrixProducts, RowAndColumnProducts) {
    Matrix row({{1, 2, 3}});
    Matrix out;
    ASSERT_EQ(kmath_nmmatrix_multiplyT(row.get(), row.get(), out.get()), 0);
    EXPECT_EQ(out.entries(), (Rows{{14}}));
    ASSERT_EQ(kmath_nmmatrix_Tmultiply(row.get(), row.get(), out.get()), 0);
    EXPECT_EQ(out.entries(), (Rows{{1, 2, 3}, {2, 4, 6}, {3, 6, 9}}));

    Matrix s({{2, 0, 0}, {0, 3, 0}, {0, 0, 4}});
    Matrix sk;
    ASSERT_EQ(kmath_nmmatrix_multiplyT(s.get(), row.get(), sk.get()), 0);  // S k^T, 3 x 1
    EXPECT_EQ(sk.entries(), (Rows{{2}, {6}, {12}}));
    Matrix r;
    ASSERT_EQ(kmath_nmmatrix_multiply(row.get(), sk.get(), r.get()), 0);   // k S k^T
    EXPECT_EQ(r.entries(), (Rows{{50}}));
}

TEST(MatrixProducts, OutputMayBeAnOperandOrHaveAnyEarlierShape) {
    const Rows a = {{1, 2}, {3, 4}};
    {
        Matrix m(a);
        ASSERT_EQ(kmath_nmmatrix_multiply(m.get(), m.get(), m.get()), 0);  // m = m m
        EXPECT_EQ(m.entries(), multiplyReference(a, a));
    }
    {
        Matrix m(a);
        Matrix b({{1, 1, 1}, {0, 1, 2}});
        ASSERT_EQ(kmath_nmmatrix_multiply(m.get(), b.get(), b.get()), 0);  // b = m b
        EXPECT_EQ(b.entries(), (Rows{{1, 3, 5}, {3, 7, 11}}));
    }
    {
        Matrix m({{1, 2, 3}, {4, 5, 6}});
        ASSERT_EQ(kmath_nmmatrix_transpose(m.get(), m.get()), 0);  // in place, non-square
        EXPECT_EQ(m.entries(), (Rows{{1, 4}, {2, 5}, {3, 6}}));
        ASSERT_EQ(kmath_nmmatrix_multiplyT(m.get(), m.get(), m.get()), 0);  // m = m m^T
        EXPECT_EQ(m.entries(), (Rows{{17, 22, 27}, {22, 29, 36}, {27, 36, 45}}));
        ASSERT_EQ(kmath_nmmatrix_Tmultiply(m.get(), m.get(), m.get()), 0);  // symmetric: m^T m = m m
        EXPECT_EQ(m.entries(),
                  multiplyReference(Rows{{17, 22, 27}, {22, 29, 36}, {27, 36, 45}},
                                    Rows{{17, 22, 27}, {22, 29, 36}, {27, 36, 45}}));
    }
    {
        Matrix m(a);
        Matrix out({{9, 9, 9, 9, 9}});  // any earlier shape is replaced
        ASSERT_EQ(kmath_nmmatrix_multiply(m.get(), m.get(), out.get()), 0);
        EXPECT_EQ(out.entries(), multiplyReference(a, a));
    }
}

TEST(MatrixProducts, EmptyInnerDimensionGivesZeros) {
    Matrix a;
    Matrix b;
    ASSERT_EQ(kmath_nmmatrix_resize(a.get(), 2, 0), 0);
    ASSERT_EQ(kmath_nmmatrix_resize(b.get(), 0, 3), 0);
    Matrix out(Rows{{5}});
    ASSERT_EQ(kmath_nmmatrix_multiply(a.get(), b.get(), out.get()), 0);
    EXPECT_EQ(out.entries(), Rows(2, std::vector<double>(3, 0.0)));
}

TEST(MatrixProducts, MismatchedShapesAreRefusedAndLeaveTheOutputAlone) {
    Matrix a({{1, 2, 3}, {4, 5, 6}});      // 2 x 3
    Matrix b({{1, 2}, {3, 4}});            // 2 x 2
    const Rows sentinel = {{-1, -2}, {-3, -4}, {-5, -6}};
    Matrix out(sentinel);
    EXPECT_EQ(kmath_nmmatrix_multiply(a.get(), b.get(), out.get()), kmath_errMatrixDimensions);   // 3 != 2
    EXPECT_EQ(kmath_nmmatrix_multiplyT(a.get(), b.get(), out.get()), kmath_errMatrixDimensions);  // 3 != 2
    EXPECT_EQ(kmath_nmmatrix_Tmultiply(b.get(), Matrix(Rows{{1}}).get(), out.get()), kmath_errMatrixDimensions);
    EXPECT_EQ(out.entries(), sentinel);
    // The matching combinations of the same operands do work.
    EXPECT_EQ(kmath_nmmatrix_multiply(b.get(), a.get(), out.get()), 0);
    EXPECT_EQ(kmath_nmmatrix_Tmultiply(b.get(), a.get(), out.get()), 0);
}

// Random operands: every product agrees with the reference to the rounding
// of an inner product of length k, k * eps * sum |a_ik||b_kj| <= k^2 eps max^2.
TEST(MatrixProducts, RandomOperandsAgreeWithTheReference) {
    constexpr unsigned kSeed = 20240613;
    SCOPED_TRACE(testing::Message() << "seed " << kSeed);
    std::mt19937 rng(kSeed);
    std::uniform_real_distribution<double> value(-10.0, 10.0);
    std::uniform_int_distribution<int> side(1, 9);
    for (int trial = 0; trial < 50; ++trial) {
        const int r = side(rng);
        const int k = side(rng);
        const int c = side(rng);
        Rows a(r, std::vector<double>(k));
        Rows b(k, std::vector<double>(c));
        for (auto& row : a) {
            for (double& v : row) v = value(rng);
        }
        for (auto& row : b) {
            for (double& v : row) v = value(rng);
        }
        const double tolerance = k * k * kEps * 100.0;
        Matrix ma(a);
        Matrix mb(b);
        Matrix mat(transposeReference(a));
        Matrix mbt(transposeReference(b));
        Matrix out;
        ASSERT_EQ(kmath_nmmatrix_multiply(ma.get(), mb.get(), out.get()), 0);
        EXPECT_LE(maxAbsDifference(out.entries(), multiplyReference(a, b)), tolerance);
        ASSERT_EQ(kmath_nmmatrix_multiplyT(ma.get(), mbt.get(), out.get()), 0);
        EXPECT_LE(maxAbsDifference(out.entries(), multiplyReference(a, b)), tolerance);
        ASSERT_EQ(kmath_nmmatrix_Tmultiply(mat.get(), mb.get(), out.get()), 0);
        EXPECT_LE(maxAbsDifference(out.entries(), multiplyReference(a, b)), tolerance);
        ASSERT_EQ(kmath_nmmatrix_transpose(ma.get(), out.get()), 0);
        EXPECT_EQ(out.entries(), transposeReference(a));
    }
}

// ---- solve ---------------------------------------------------------------

// Hilbert matrix H_ij = 1 / (i + j + 1): a classic ill-conditioned family.
Rows hilbert(int n) {
    Rows h(n, std::vector<double>(n));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            h[i][j] = 1.0 / (i + j + 1);
        }
    }
    return h;
}

Rows column(const std::vector<double>& values) {
    Rows out;
    for (double v : values) out.push_back({v});
    return out;
}

TEST(MatrixSolve, WellConditionedSystemsAreSolved) {
    // A x = b with an integer solution; condition number about 10, so the
    // solution is within 10 * n * eps of it.
    Matrix a({{4, -2, 1}, {-2, 4, -2}, {1, -2, 4}});
    Matrix b(column({11, -16, 17}));
    Matrix x;
    double condition = 0.0;
    ASSERT_EQ(kmath_nmmatrix_solve(a.get(), b.get(), x.get(), 1, &condition, 1e12), 0);
    expectShape(x.get(), 3, 1);
    EXPECT_LE(maxAbsDifference(x.entries(), column({1, -2, 3})), 100 * kEps);
    EXPECT_GT(condition, 1.0);
    EXPECT_LT(condition, 10.0);

    // Several right-hand sides at once: the inverse from the identity.
    Matrix identity({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    Matrix inverse;
    ASSERT_EQ(kmath_nmmatrix_solve(a.get(), identity.get(), inverse.get(), 1, nullptr, 1e12), 0);
    Matrix product;
    ASSERT_EQ(kmath_nmmatrix_multiply(a.get(), inverse.get(), product.get()), 0);
    EXPECT_LE(maxAbsDifference(product.entries(), identity.entries()), 100 * kEps);
}

TEST(MatrixSolve, RandomSixBySixSystemsHaveSmallResiduals) {
    constexpr unsigned kSeed = 7001;
    SCOPED_TRACE(testing::Message() << "seed " << kSeed);
    std::mt19937 rng(kSeed);
    std::normal_distribution<double> value(0.0, 1.0);
    for (int trial = 0; trial < 40; ++trial) {
        // A = B B^T + I is symmetric positive definite, like the normal
        // equations of the point-to-line fit.
        Rows bm(6, std::vector<double>(6));
        for (auto& row : bm) {
            for (double& v : row) v = value(rng);
        }
        Rows a = multiplyReference(bm, transposeReference(bm));
        for (int i = 0; i < 6; ++i) a[i][i] += 1.0;
        std::vector<double> truth(6);
        for (double& v : truth) v = value(rng);
        const Rows b = multiplyReference(a, column(truth));
        Matrix ma(a);
        Matrix mb(b);
        Matrix x;
        double condition = 0.0;
        ASSERT_EQ(kmath_nmmatrix_solve(ma.get(), mb.get(), x.get(), 1, &condition, 1e12), 0);
        // Backward stable: the residual is a few eps * |A| |x|; the forward
        // error is bounded by the condition number times that.
        const Rows residual = multiplyReference(a, x.entries());
        EXPECT_LE(maxAbsDifference(residual, b), 200 * kEps * maxAbsEntry(a) * maxAbsEntry(x.entries()));
        EXPECT_LE(maxAbsDifference(x.entries(), column(truth)), 200 * kEps * condition * maxAbsEntry(column(truth)));
    }
}

TEST(MatrixSolve, SymmetricAndGeneralMatricesGiveTheSameConditionAndSolution) {
    // A symmetric a and P a, its rows reversed, have the same singular values
    // and the same solution of (P a) x = P b, but only a is symmetric: the
    // two go different ways through the solve (eigenvalues, or the SVD) and
    // must agree. Both decompositions give the singular values to a few
    // eps * s_0, so the condition numbers agree to a few eps * cond, and the
    // solutions to a few eps * cond (backward stable both).
    constexpr unsigned kSeed = 7002;
    SCOPED_TRACE(testing::Message() << "seed " << kSeed);
    std::mt19937 rng(kSeed);
    std::normal_distribution<double> value(0.0, 1.0);
    struct Shape {
        int n;
        double diagonalShift;  // added to B B^T: +1 positive definite, -2 indefinite
    };
    const Shape kShapes[] = {{3, 1.0}, {6, 1.0}, {6, -2.0}, {12, 1.0}, {12, -2.0}};
    for (const Shape& shape : kShapes) {
        const int n = shape.n;
        SCOPED_TRACE(testing::Message() << "n " << n << ", shift " << shape.diagonalShift);
        for (int trial = 0; trial < 10; ++trial) {
            Rows bm(n, std::vector<double>(n));
            for (auto& row : bm) {
                for (double& v : row) v = value(rng);
            }
            Rows a = multiplyReference(bm, transposeReference(bm));
            for (int i = 0; i < n; ++i) {
                a[i][i] += shape.diagonalShift;
                for (int j = 0; j < i; ++j) a[i][j] = a[j][i];  // exactly symmetric
            }
            std::vector<double> truth(n);
            for (double& v : truth) v = value(rng);
            const Rows b = multiplyReference(a, column(truth));
            const Rows reversedA(a.rbegin(), a.rend());
            const Rows reversedB(b.rbegin(), b.rend());
            Matrix ma(a);
            Matrix mb(b);
            Matrix mra(reversedA);
            Matrix mrb(reversedB);
            Matrix x;
            Matrix y;
            double symmetricCondition = 0.0;
            double generalCondition = 0.0;
            ASSERT_EQ(kmath_nmmatrix_solve(ma.get(), mb.get(), x.get(), 1, &symmetricCondition, 1e12), 0);
            ASSERT_EQ(kmath_nmmatrix_solve(mra.get(), mrb.get(), y.get(), 1, &generalCondition, 1e12), 0);
            EXPECT_NEAR(symmetricCondition, generalCondition, 100 * n * kEps * generalCondition * generalCondition);
            const double scale = maxAbsEntry(column(truth));
            EXPECT_LE(maxAbsDifference(x.entries(), y.entries()), 200 * n * kEps * generalCondition * scale);
            EXPECT_LE(maxAbsDifference(x.entries(), column(truth)), 200 * n * kEps * generalCondition * scale);
        }
    }
}

TEST(MatrixSolve, SymmetricIndefiniteAndDiagonalSystems) {
    // [[1, 2], [2, 1]]: eigenvalues 3 and -1, singular values 3 and 1.
    Matrix a({{1, 2}, {2, 1}});
    Matrix b(column({5, 4}));
    Matrix x;
    double condition = 0.0;
    ASSERT_EQ(kmath_nmmatrix_solve(a.get(), b.get(), x.get(), 1, &condition, 1e12), 0);
    EXPECT_NEAR(condition, 3.0, 8 * kEps);
    EXPECT_LE(maxAbsDifference(x.entries(), column({1, 2})), 16 * kEps);
    // A negative definite system: every eigenvalue below zero.
    Matrix negative({{-4, 1}, {1, -3}});
    Matrix nb(column({-2, -5}));  // solution (1, 2)
    ASSERT_EQ(kmath_nmmatrix_solve(negative.get(), nb.get(), x.get(), 1, &condition, 1e12), 0);
    EXPECT_LE(maxAbsDifference(x.entries(), column({1, 2})), 16 * kEps);
    // Diagonal entries far apart in scale (2^-600 and 2^600): condition 2^1200
    // overflows no intermediate and fails every finite limit.
    Matrix wide({{std::ldexp(1.0, -600), 0}, {0, std::ldexp(1.0, 600)}});
    Matrix wb(column({1, 1}));
    EXPECT_EQ(kmath_nmmatrix_solve(wide.get(), wb.get(), x.get(), 1, &condition, 1e300), kmath_errMatrixSingular);
    EXPECT_DOUBLE_EQ(condition, std::ldexp(1.0, 1200));
    // Tiny and huge but well conditioned: solved exactly (powers of two).
    Matrix tiny({{std::ldexp(1.0, -1000), 0}, {0, std::ldexp(1.0, -1001)}});
    Matrix tb(column({std::ldexp(1.0, -1000), std::ldexp(1.0, -1000)}));
    ASSERT_EQ(kmath_nmmatrix_solve(tiny.get(), tb.get(), x.get(), 1, &condition, 1e12), 0);
    EXPECT_EQ(x.entries(), column({1, 2}));
    EXPECT_EQ(condition, 2.0);
    Matrix huge({{std::ldexp(1.0, 1000), 0}, {0, std::ldexp(1.0, 1001)}});
    Matrix hb(column({std::ldexp(1.0, 1000), std::ldexp(1.0, 1000)}));
    ASSERT_EQ(kmath_nmmatrix_solve(huge.get(), hb.get(), x.get(), 1, &condition, 1e12), 0);
    EXPECT_EQ(x.entries(), column({1, 0.5}));
    EXPECT_EQ(condition, 2.0);
}

TEST(MatrixSolve, SingularAndIllConditionedSystemsFailWithoutWritingTheSolution) {
    struct Case {
        const char* name;
        Rows a;
        double limit;
    };
    // Parabola normal equations when every abscissa is the same (x = 0.7 for
    // 5 points): rank 1, as singular as a matrix of doubles can be.
    const double x = 0.7;
    const Rows sameAbscissa = {{5 * x * x * x * x, 5 * x * x * x, 5 * x * x},
                               {5 * x * x * x, 5 * x * x, 5 * x},
                               {5 * x * x, 5 * x, 5}};
    const Case kCases[] = {
        {"zero matrix", {{0, 0}, {0, 0}}, 1e12},
        {"exactly rank 1", {{1, 2}, {2, 4}}, 1e16},
        {"rank 2 of 3", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 1e16},
        {"parabola with one abscissa", sameAbscissa, 1e16},
        {"Hilbert 5 (cond 4.8e5) over limit 1e5", hilbert(5), 1e5},
        {"Hilbert 8 (cond 1.5e10) over limit 1e10", hilbert(8), 1e10},
        {"Hilbert 12 (cond 1.7e16) under any limit", hilbert(12), 1e16},
        {"Hilbert 12 even with an infinite limit", hilbert(12), kInf},
        {"limit below 1", {{2, 0}, {0, 1}}, 0.5},
        {"NaN limit", {{1, 0}, {0, 1}}, kNaN},
        {"NaN entry", {{1, kNaN}, {0, 1}}, 1e12},
        {"infinite entry", {{kInf, 0}, {0, 1}}, 1e12},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Matrix a(c.a);
        Matrix b(Rows(c.a.size(), std::vector<double>{1.0}));
        const Rows sentinel = {{-7, -8}};
        Matrix solution(sentinel);
        double scratch = 0.0;
        EXPECT_EQ(kmath_nmmatrix_solve(a.get(), b.get(), solution.get(), 1, &scratch, c.limit),
                  kmath_errMatrixSingular);
        EXPECT_EQ(solution.entries(), sentinel);
        EXPECT_EQ(a.entries().size(), c.a.size());
    }
}

TEST(MatrixSolve, TheLimitBoundsTheTwoNormConditionNumber) {
    // diag(1, 1e-6): condition number exactly 1e6.
    Matrix a({{1, 0}, {0, 1e-6}});
    Matrix b(column({1, 1}));
    Matrix x;
    double condition = 0.0;
    EXPECT_EQ(kmath_nmmatrix_solve(a.get(), b.get(), x.get(), 1, &condition, 0.99e6), kmath_errMatrixSingular);
    EXPECT_DOUBLE_EQ(condition, 1e6);
    ASSERT_EQ(kmath_nmmatrix_solve(a.get(), b.get(), x.get(), 1, &condition, 1.01e6), 0);
    EXPECT_DOUBLE_EQ(x->rows[0][0], 1.0);
    EXPECT_DOUBLE_EQ(x->rows[1][0], 1e6);

    // Hilbert 5 solves within a limit above its condition number 4.77e5;
    // the solution of H x = H 1 is 1 to cond * eps.
    const Rows h = hilbert(5);
    Matrix mh(h);
    Matrix hb(multiplyReference(h, column({1, 1, 1, 1, 1})));
    ASSERT_EQ(kmath_nmmatrix_solve(mh.get(), hb.get(), x.get(), 1, &condition, 1e6), 0);
    EXPECT_NEAR(condition, 4.766e5, 1e3);
    EXPECT_LE(maxAbsDifference(x.entries(), column({1, 1, 1, 1, 1})), 50 * condition * kEps);
}

TEST(MatrixSolve, ShapeAndValueFailures) {
    Matrix square({{1, 0}, {0, 1}});
    Matrix wide({{1, 0, 0}, {0, 1, 0}});
    Matrix b2(column({1, 2}));
    Matrix b3(column({1, 2, 3}));
    const Rows sentinel = {{4}};
    Matrix x(sentinel);
    EXPECT_EQ(kmath_nmmatrix_solve(wide.get(), b2.get(), x.get(), 1, nullptr, 1e12), kmath_errMatrixDimensions);
    EXPECT_EQ(kmath_nmmatrix_solve(square.get(), b3.get(), x.get(), 1, nullptr, 1e12), kmath_errMatrixDimensions);
    Matrix infiniteB(column({kInf, 1}));
    EXPECT_EQ(kmath_nmmatrix_solve(square.get(), infiniteB.get(), x.get(), 1, nullptr, 1e12),
              kmath_errNotConverged);
    Matrix big;
    ASSERT_EQ(kmath_nmmatrix_resize(big.get(), 33, 33), 0);
    Matrix b33;
    ASSERT_EQ(kmath_nmmatrix_resize(b33.get(), 33, 1), 0);
    EXPECT_EQ(kmath_nmmatrix_solve(big.get(), b33.get(), x.get(), 1, nullptr, 1e12), ksys_errUnsupported);
    EXPECT_EQ(x.entries(), sentinel);
}

TEST(MatrixSolve, SolutionMayReplaceTheRightHandSideOrTheMatrix) {
    Matrix a({{2, 0}, {0, 4}});
    Matrix b(column({2, 8}));
    ASSERT_EQ(kmath_nmmatrix_solve(a.get(), b.get(), b.get(), 1, nullptr, 1e12), 0);
    EXPECT_EQ(b.entries(), column({1, 2}));  // division by powers of two: exact
    Matrix c(column({6, 4}));
    ASSERT_EQ(kmath_nmmatrix_solve(a.get(), c.get(), a.get(), 1, nullptr, 1e12), 0);
    EXPECT_EQ(a.entries(), column({3, 1}));
}

TEST(MatrixSolve, TheLargestSupportedSizeWorksAndAnEmptySystemIsTrivial) {
    // 32 x 32 diagonally dominant tridiagonal system.
    Rows a(32, std::vector<double>(32, 0.0));
    for (int i = 0; i < 32; ++i) {
        a[i][i] = 4.0;
        if (i > 0) a[i][i - 1] = -1.0;
        if (i < 31) a[i][i + 1] = -1.0;
    }
    std::vector<double> truth(32);
    for (int i = 0; i < 32; ++i) truth[i] = i - 15.5;
    Matrix ma(a);
    Matrix mb(multiplyReference(a, column(truth)));
    Matrix x;
    ASSERT_EQ(kmath_nmmatrix_solve(ma.get(), mb.get(), x.get(), 1, nullptr, 1e12), 0);
    EXPECT_LE(maxAbsDifference(x.entries(), column(truth)), 1e3 * kEps * 16);

    Matrix empty;
    Matrix emptyB;
    Matrix emptyX(Rows{{1}});
    ASSERT_EQ(kmath_nmmatrix_solve(empty.get(), emptyB.get(), emptyX.get(), 1, nullptr, 1e12), 0);
    expectShape(emptyX.get(), 0, 0);
}

// ---- pseudo-inverse ------------------------------------------------------

// The four Penrose conditions for G = pinv(A): A G A = A, G A G = G, and
// A G, G A symmetric. Each residual is relative to the size of its terms.
void expectPenrose(const Rows& a, const Rows& g, double tolerance) {
    const Rows ag = multiplyReference(a, g);
    const Rows ga = multiplyReference(g, a);
    const double scaleA = maxAbsEntry(a);
    const double scaleG = maxAbsEntry(g);
    EXPECT_LE(maxAbsDifference(multiplyReference(ag, a), a), tolerance * scaleA) << "A G A = A";
    EXPECT_LE(maxAbsDifference(multiplyReference(ga, g), g), tolerance * scaleG) << "G A G = G";
    EXPECT_LE(maxAbsDifference(ag, transposeReference(ag)), tolerance) << "(A G)^T = A G";
    EXPECT_LE(maxAbsDifference(ga, transposeReference(ga)), tolerance) << "(G A)^T = G A";
}

TEST(MatrixPseudoInverse, RankDeficientFourByFourSatisfiesThePenroseConditions) {
    // Rank 2: a 4 x 2 times a 2 x 4 integer matrix.
    const Rows left = {{1, 2}, {0, 1}, {3, -1}, {2, 2}};
    const Rows right = {{1, 0, 2, -1}, {0, 1, 1, 3}};
    const Rows a = multiplyReference(left, right);
    Matrix ma(a);
    Matrix g;
    ASSERT_EQ(kmath_nmmatrix_pseudoInverse(ma.get(), 1e10, g.get()), 0);
    expectShape(g.get(), 4, 4);
    // Condition of the kept part is about 10: residuals of a few hundred eps.
    expectPenrose(a, g.entries(), 1e-13);
    // A true inverse would be unbounded; the pseudo-inverse stays of the size
    // of 1 / (smallest kept singular value).
    EXPECT_LT(maxAbsEntry(g.entries()), 10.0);
}

TEST(MatrixPseudoInverse, NoiseBelowTheThresholdIsDropped) {
    // The rank-2 matrix above plus a perturbation of 1e-13 (relative): the
    // extra singular values are far below 1e-10 * s_0 and are dropped, so
    // the result is close to the pseudo-inverse of the exact matrix and
    // satisfies the Penrose conditions to the size of the perturbation.
    const Rows left = {{1, 2}, {0, 1}, {3, -1}, {2, 2}};
    const Rows right = {{1, 0, 2, -1}, {0, 1, 1, 3}};
    const Rows exact = multiplyReference(left, right);
    Rows noisy = exact;
    noisy[0][3] += 1e-12;
    noisy[2][1] -= 2e-12;
    Matrix me(exact);
    Matrix mn(noisy);
    Matrix ge;
    Matrix gn;
    ASSERT_EQ(kmath_nmmatrix_pseudoInverse(me.get(), 1e10, ge.get()), 0);
    ASSERT_EQ(kmath_nmmatrix_pseudoInverse(mn.get(), 1e10, gn.get()), 0);
    EXPECT_LE(maxAbsDifference(gn.entries(), ge.entries()), 1e-10);
    expectPenrose(noisy, gn.entries(), 1e-10);
}

TEST(MatrixPseudoInverse, TheThresholdIsAConditionBound) {
    // diag(2, 1e-4, 0): singular values 2, 1e-4, 0; ratio 2e4.
    Matrix a({{2, 0, 0}, {0, 1e-4, 0}, {0, 0, 0}});
    Matrix g;
    ASSERT_EQ(kmath_nmmatrix_pseudoInverse(a.get(), 1e5, g.get()), 0);  // 1e-4 * 1e5 > 2: kept
    EXPECT_NEAR(g->rows[0][0], 0.5, 4 * kEps);
    EXPECT_NEAR(g->rows[1][1], 1e4, 1e4 * 4 * kEps);
    EXPECT_EQ(g->rows[2][2], 0.0);
    ASSERT_EQ(kmath_nmmatrix_pseudoInverse(a.get(), 1e4, g.get()), 0);  // 1e-4 * 1e4 < 2: dropped
    EXPECT_NEAR(g->rows[0][0], 0.5, 4 * kEps);
    EXPECT_EQ(g->rows[1][1], 0.0);
    ASSERT_EQ(kmath_nmmatrix_pseudoInverse(a.get(), kInf, g.get()), 0);  // every nonzero one kept
    EXPECT_NEAR(g->rows[1][1], 1e4, 1e4 * 4 * kEps);
    EXPECT_EQ(g->rows[2][2], 0.0);
    ASSERT_EQ(kmath_nmmatrix_pseudoInverse(a.get(), 1.0, g.get()), 0);  // none kept
    EXPECT_EQ(g.entries(), Rows(3, std::vector<double>(3, 0.0)));
    ASSERT_EQ(kmath_nmmatrix_pseudoInverse(a.get(), kNaN, g.get()), 0);
    EXPECT_EQ(g.entries(), Rows(3, std::vector<double>(3, 0.0)));
}

TEST(MatrixPseudoInverse, RectangularInvertibleAndZeroMatrices) {
    // Full column rank 3 x 2: pinv = (A^T A)^-1 A^T, a left inverse.
    const Rows tall = {{1, 1}, {1, 2}, {1, 3}};
    Matrix mt(tall);
    Matrix g;
    ASSERT_EQ(kmath_nmmatrix_pseudoInverse(mt.get(), 1e10, g.get()), 0);
    expectShape(g.get(), 2, 3);
    // (A^T A)^-1 A^T = [[4/3, 1/3, -2/3], [-1/2, 0, 1/2]].
    EXPECT_LE(maxAbsDifference(g.entries(), Rows{{4.0 / 3, 1.0 / 3, -2.0 / 3}, {-0.5, 0, 0.5}}), 1e-14);
    expectPenrose(tall, g.entries(), 1e-14);

    // Wide 2 x 3 (a right inverse), written over its own operand.
    Matrix wide(transposeReference(tall));
    ASSERT_EQ(kmath_nmmatrix_pseudoInverse(wide.get(), 1e10, wide.get()), 0);
    EXPECT_LE(maxAbsDifference(wide.entries(), transposeReference(g.entries())), 1e-14);

    // Invertible: the inverse.
    Matrix sq({{4, 7}, {2, 6}});
    ASSERT_EQ(kmath_nmmatrix_pseudoInverse(sq.get(), 1e10, g.get()), 0);
    EXPECT_LE(maxAbsDifference(g.entries(), Rows{{0.6, -0.7}, {-0.2, 0.4}}), 1e-15);

    Matrix zero({{0, 0, 0}, {0, 0, 0}});
    ASSERT_EQ(kmath_nmmatrix_pseudoInverse(zero.get(), 1e10, g.get()), 0);
    EXPECT_EQ(g.entries(), Rows(3, std::vector<double>(2, 0.0)));
}

TEST(MatrixPseudoInverse, FailuresLeaveTheOutputAlone) {
    const Rows sentinel = {{3}};
    Matrix out(sentinel);
    Matrix bad({{1, kNaN}, {0, 1}});
    EXPECT_EQ(kmath_nmmatrix_pseudoInverse(bad.get(), 1e10, out.get()), kmath_errNotConverged);
    Matrix big;
    ASSERT_EQ(kmath_nmmatrix_resize(big.get(), 2, 33), 0);
    EXPECT_EQ(kmath_nmmatrix_pseudoInverse(big.get(), 1e10, out.get()), ksys_errUnsupported);
    EXPECT_EQ(out.entries(), sentinel);
}

// ---- eigenvalues ---------------------------------------------------------

// S D S^-1 for an integer S of determinant 1 with an integer inverse, so the
// product is exact: the eigenvalues are those of D.
Rows similar(const Rows& d) {
    const Rows s = {{1, 2, 0}, {0, 1, 0}, {0, 3, 1}};
    const Rows sInverse = {{1, -2, 0}, {0, 1, 0}, {0, -3, 1}};
    return multiplyReference(multiplyReference(s, d), sInverse);
}

TEST(MatrixEigenvalues, RealSpectrumInAscendingOrder) {
    Matrix m(similar({{3, 0, 0}, {0, -1, 0}, {0, 0, 2}}));
    DoubleVector re;
    DoubleVector im;
    ASSERT_EQ(kmath_nmmatrix_eigenvalues(m.get(), 0, re.get(), im.get()), 0);
    ASSERT_EQ(re.size(), 3);
    ASSERT_EQ(im.size(), 3);
    const std::vector<double> expected = {-1, 2, 3};
    for (int i = 0; i < 3; ++i) {
        // Norm of the matrix about 20: eigenvalues to 100 eps of that.
        EXPECT_NEAR(re.values()[i], expected[i], 2e-13) << i;
        EXPECT_EQ(im.values()[i], 0.0) << i;
    }
}

TEST(MatrixEigenvalues, ComplexPairComesAsConjugatesAfterEachOther) {
    // Block [[1, -2], [2, 1]] (eigenvalues 1 +- 2i) and the real 5, mixed by
    // the similarity; the real eigenvalue sorts after the pair's real part.
    Matrix m(similar({{1, -2, 0}, {2, 1, 0}, {0, 0, 5}}));
    DoubleVector re(7);  // any earlier size
    DoubleVector im;
    ASSERT_EQ(kmath_nmmatrix_eigenvalues(m.get(), 0, re.get(), im.get()), 0);
    ASSERT_EQ(re.size(), 3);
    ASSERT_EQ(im.size(), 3);
    EXPECT_NEAR(re.values()[0], 1.0, 2e-13);
    EXPECT_NEAR(im.values()[0], -2.0, 2e-13);
    EXPECT_EQ(re.values()[1], re.values()[0]);
    EXPECT_EQ(im.values()[1], -im.values()[0]);
    EXPECT_NEAR(re.values()[2], 5.0, 2e-13);
    EXPECT_EQ(im.values()[2], 0.0);

    // A real eigenvalue below the pair's real part sorts first.
    Matrix m2(similar({{1, -2, 0}, {2, 1, 0}, {0, 0, -5}}));
    ASSERT_EQ(kmath_nmmatrix_eigenvalues(m2.get(), 0, re.get(), im.get()), 0);
    EXPECT_NEAR(re.values()[0], -5.0, 2e-13);
    EXPECT_EQ(im.values()[0], 0.0);
    EXPECT_NEAR(im.values()[1], -2.0, 2e-13);
    EXPECT_NEAR(im.values()[2], 2.0, 2e-13);
}

// Random 3 x 3 matrices of every scale: the eigenvalues add up to the trace
// and multiply to the determinant (both to rounding of the matrix norm).
TEST(MatrixEigenvalues, TraceAndDeterminantInvariants) {
    constexpr unsigned kSeed = 424242;
    SCOPED_TRACE(testing::Message() << "seed " << kSeed);
    std::mt19937 rng(kSeed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-3, 3);
    for (int trial = 0; trial < 200; ++trial) {
        const double scale = std::pow(10.0, exponent(rng));
        Rows a(3, std::vector<double>(3));
        for (auto& row : a) {
            for (double& v : row) v = value(rng) * scale;
        }
        Matrix m(a);
        DoubleVector re;
        DoubleVector im;
        ASSERT_EQ(kmath_nmmatrix_eigenvalues(m.get(), 0, re.get(), im.get()), 0);
        const auto r = re.values();
        const auto i = im.values();
        ASSERT_EQ(r.size(), 3u);
        EXPECT_LE(r[0], r[1]);
        EXPECT_LE(r[1], r[2]);
        std::complex<double> sum = 0.0;
        std::complex<double> product = 1.0;
        for (int k = 0; k < 3; ++k) {
            sum += std::complex<double>(r[k], i[k]);
            product *= std::complex<double>(r[k], i[k]);
        }
        const double trace = a[0][0] + a[1][1] + a[2][2];
        const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                           a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
        EXPECT_NEAR(sum.real(), trace, 1e-13 * scale);
        EXPECT_NEAR(sum.imag(), 0.0, 1e-13 * scale);
        EXPECT_NEAR(product.real(), det, 1e-12 * scale * scale * scale);
        EXPECT_NEAR(product.imag(), 0.0, 1e-12 * scale * scale * scale);
    }
}

TEST(MatrixEigenvalues, FailuresLeaveTheVectorsAlone) {
    DoubleVector re(std::vector<double>{1.5, 2.5});
    DoubleVector im(std::vector<double>{3.5});
    Matrix wide({{1, 2, 3}, {4, 5, 6}});
    EXPECT_EQ(kmath_nmmatrix_eigenvalues(wide.get(), 0, re.get(), im.get()), kmath_errMatrixDimensions);
    Matrix nan({{1, 0, 0}, {0, kNaN, 0}, {0, 0, 1}});
    EXPECT_EQ(kmath_nmmatrix_eigenvalues(nan.get(), 0, re.get(), im.get()), kmath_errNotConverged);
    Matrix big;
    ASSERT_EQ(kmath_nmmatrix_resize(big.get(), 40, 40), 0);
    EXPECT_EQ(kmath_nmmatrix_eigenvalues(big.get(), 0, re.get(), im.get()), ksys_errUnsupported);
    EXPECT_EQ(re.values(), (std::vector<double>{1.5, 2.5}));
    EXPECT_EQ(im.values(), (std::vector<double>{3.5}));
}

// ---- allocation failures ---------------------------------------------------

// Each allocation request of a call refused in turn through the runtime's
// hook, once or from then on (a matrix asks for its entries and its row
// pointers, so a refusal can come after a request that succeeded): the call
// returns ksys_errOutOfMemory, a refused construction leaves the matrix empty
// and destructible, any other refused call leaves every matrix as it was, and
// once nothing is refused the same call succeeds. Nothing leaks.

constexpr int32_t kLarge = 64;  // larger than any matrix here: every result below must be allocated

// The operands of the refused calls: a small matrix whose storage is too
// small for the results, a kLarge x 1 column of ones and a 1 x kLarge row of
// twos.
struct Operands {
    static Rows keptEntries() { return {{1, 0}, {0, 4}}; }
    static Rows columnEntries() { return Rows(kLarge, std::vector<double>{1.0}); }
    static Rows rowEntries() { return {std::vector<double>(kLarge, 2.0)}; }

    void expectUnchanged() const {
        EXPECT_EQ(kept.entries(), keptEntries()) << "the small matrix changed";
        EXPECT_EQ(column.entries(), columnEntries()) << "the column changed";
        EXPECT_EQ(row.entries(), rowEntries()) << "the row changed";
    }

    Matrix kept{keptEntries()};
    Matrix column{columnEntries()};
    Matrix row{rowEntries()};
};

TEST(MatrixAllocation, FailuresGiveOutOfMemoryAndLeaveMatricesUsable) {
    for (const Refusal refusal : kRefusals) {
        SCOPED_TRACE(refusalName(refusal));

        for (const bool withValue : {false, true}) {
            SCOPED_TRACE(withValue ? "construct with a value" : "construct");
            kmath_nmmatrix big;
            const kStatus status = refuseEachRequest(
                refusal,
                [&] {
                    std::memset(static_cast<void*>(&big), 0xCD, sizeof(big));
                    return withValue ? kmath_nmmatrix_constructRowsColsVal(&big, kLarge, kLarge, 3.0)
                                     : kmath_nmmatrix_constructRowsCols(&big, kLarge, kLarge);
                },
                [&] {
                    EXPECT_TRUE(big.rowCount == 0 && big.columnCount == 0 && big.rows == nullptr) << "left empty";
                    EXPECT_EQ(kmath_nmmatrix_destruct(&big), 0);
                });
            EXPECT_EQ(status, 0);
            expectShape(&big, kLarge, kLarge);
            EXPECT_EQ(big.rows[kLarge - 1][kLarge - 1], withValue ? 3.0 : 0.0);
            EXPECT_EQ(kmath_nmmatrix_destruct(&big), 0);
        }

        {
            SCOPED_TRACE("resize");
            Operands o;
            const kStatus status = refuseEachRequest(
                refusal, [&] { return kmath_nmmatrix_resize(o.kept.get(), kLarge, kLarge); },
                [&] { o.expectUnchanged(); });
            EXPECT_EQ(status, 0);
            expectShape(o.kept.get(), kLarge, kLarge);
            EXPECT_TRUE(o.kept->rows[0][0] == 1.0 && o.kept->rows[1][1] == 4.0 && o.kept->rows[0][1] == 0.0)
                << "resize kept the entries";
        }

        // The kLarge x kLarge products, written into a fresh output and into
        // one of their operands.
        struct ProductCase {
            const char* name;
            kStatus (*call)(Operands&);
            Matrix& (*output)(Operands&);
            Rows (*expected)();
        };
        const ProductCase products[] = {
            {"column * row",
             [](Operands& o) { return kmath_nmmatrix_multiply(o.column.get(), o.row.get(), o.kept.get()); },
             [](Operands& o) -> Matrix& { return o.kept; },
             [] { return multiplyReference(Operands::columnEntries(), Operands::rowEntries()); }},
            {"column * row into the column",
             [](Operands& o) { return kmath_nmmatrix_multiply(o.column.get(), o.row.get(), o.column.get()); },
             [](Operands& o) -> Matrix& { return o.column; },
             [] { return multiplyReference(Operands::columnEntries(), Operands::rowEntries()); }},
            {"row^T * row",
             [](Operands& o) { return kmath_nmmatrix_Tmultiply(o.row.get(), o.row.get(), o.kept.get()); },
             [](Operands& o) -> Matrix& { return o.kept; },
             [] { return multiplyReference(transposeReference(Operands::rowEntries()), Operands::rowEntries()); }},
            {"column * column^T",
             [](Operands& o) { return kmath_nmmatrix_multiplyT(o.column.get(), o.column.get(), o.kept.get()); },
             [](Operands& o) -> Matrix& { return o.kept; },
             [] {
                 return multiplyReference(Operands::columnEntries(), transposeReference(Operands::columnEntries()));
             }},
        };
        for (const ProductCase& product : products) {
            SCOPED_TRACE(product.name);
            Operands o;
            const kStatus status =
                refuseEachRequest(refusal, [&] { return product.call(o); }, [&] { o.expectUnchanged(); });
            EXPECT_EQ(status, 0);
            EXPECT_EQ(product.output(o).entries(), product.expected());
        }

        // After refused products the small matrix still takes part in small work.
        {
            SCOPED_TRACE("small work after refusals");
            Operands o;
            for (const ProductCase& product : products) {
                SCOPED_TRACE(product.name);
                EXPECT_EQ(korfit_test::callRefusing(refusal, 1, [&] { return product.call(o); }).status,
                          ksys_errOutOfMemory);
            }
            o.expectUnchanged();
            EXPECT_EQ(kmath_nmmatrix_multiply(o.kept.get(), o.kept.get(), o.kept.get()), 0);
            EXPECT_EQ(o.kept.entries(), (Rows{{1, 0}, {0, 16}}));
        }
    }
    korfit_test::expectNoLeaks();
}

}  // namespace
