/*
 * korrt dense matrices of doubles.
 *
 * A kmath_nmmatrix is held by value. Its first three members are public:
 * entry (i, j) is rows[i][j], read and written directly; rowCount and
 * columnCount give the shape. Do not change the three members themselves
 * (only the entries they lead to); everything after them is the runtime's.
 *
 * Lifecycle: construct (any of the three constructors) on raw memory before
 * any other call, destruct afterwards. Destructing twice is harmless, and a
 * matrix whose constructor failed is empty and safe to destruct.
 *
 *     kmath_nmmatrix a, x;
 *     kmath_nmmatrix_constructRowsCols(&a, 3, 3);   // entries 0
 *     a.rows[0][0] = 4.0; ...                        // fill directly
 *     kmath_nmmatrix_construct(&x);                  // 0 x 0, shaped later
 *     kmath_nmmatrix_solve(&a, &b, &x, 1, &scratch, 1e12);
 *     ... read x.rows[i][0] ...
 *     kmath_nmmatrix_destruct(&x);
 *     kmath_nmmatrix_destruct(&a);
 *
 * Rules shared by every function below:
 * - A null matrix (or output) argument gives ksys_errNullPointer.
 * - Shapes: a negative row or column count, or more than
 *   kmath_nmmatrix_maxEntries entries, gives ksys_errBadCount before anything
 *   is allocated. 0 x n and n x 0 shapes are allowed (no entries).
 * - Operands whose shapes do not fit the operation give
 *   kmath_errMatrixDimensions.
 * - An allocation failure gives ksys_errOutOfMemory.
 * - On any failure the outputs are left exactly as they were (shape and
 *   entries), except where a function documents otherwise. Every matrix stays
 *   valid and owns no more memory than before.
 * - An output may be the same object as an input: results are formed before
 *   the output is reshaped or written.
 * - The decompositions (solve, pseudoInverse, eigenvalues) work on matrices of
 *   at most kmath_nmmatrix_maxDecompositionSize rows and columns; larger ones
 *   give ksys_errUnsupported. They allocate nothing besides their outputs.
 * - Non-finite entries are carried through the products and in-place
 *   operations like any value; the decompositions refuse them (see each).
 * - Nothing here keeps a pointer to an argument after it returns, and distinct
 *   matrices may be used on distinct threads.
 */
#ifndef KORRT_MATRIX_H
#define KORRT_MATRIX_H

#include "korrt/vectors.h"

KORRT_BEGIN_C

/** Most entries a matrix may hold: 2^24 (128 MiB of doubles). */
#define kmath_nmmatrix_maxEntries 16777216
/** Largest row and column count accepted by solve, pseudoInverse and eigenvalues. */
#define kmath_nmmatrix_maxDecompositionSize 32

typedef struct kmath_nmmatrix {
    double** rows;       /**< row pointers: entry (i, j) is rows[i][j] */
    int32_t rowCount;    /**< number of rows */
    int32_t columnCount; /**< number of columns */
    double* storage_;    /**< private: contiguous row-major storage the row pointers lead into */
    size_t capacity_;    /**< private: doubles allocated in storage_ */
    size_t rowCapacity_; /**< private: row pointers allocated */
} kmath_nmmatrix;

/** An empty 0 x 0 matrix. Allocates nothing; fails only for a null m. */
KORRT_API kStatus kmath_nmmatrix_construct(kmath_nmmatrix* m);

/**
 * A rows x columns matrix with every entry 0. On failure m is a valid empty
 * 0 x 0 matrix.
 */
KORRT_API kStatus kmath_nmmatrix_constructRowsCols(kmath_nmmatrix* m, int32_t rows, int32_t columns);

/** A rows x columns matrix with every entry = value. On failure m is a valid empty 0 x 0 matrix. */
KORRT_API kStatus kmath_nmmatrix_constructRowsColsVal(kmath_nmmatrix* m, int32_t rows, int32_t columns,
                                                      double value);

/**
 * Reshapes m to rows x columns. Entry (i, j) keeps its value when it lies in
 * both the old and the new shape; every other entry of the new shape is 0.
 * Shrinking, or growing within the memory already held, allocates nothing.
 * On failure m keeps its shape and entries.
 */
KORRT_API kStatus kmath_nmmatrix_resize(kmath_nmmatrix* m, int32_t rows, int32_t columns);

/**
 * Releases the storage; m becomes an empty 0 x 0 matrix. Destructing an empty
 * or already destructed matrix is harmless. Usable as a cleanup-list destroy
 * function.
 */
KORRT_API kStatus kmath_nmmatrix_destruct(kmath_nmmatrix* m);

/** Every entry = value. */
KORRT_API kStatus kmath_nmmatrix_set(kmath_nmmatrix* m, double value);

/** Every entry multiplied by value, in place. */
KORRT_API kStatus kmath_nmmatrix_scale(kmath_nmmatrix* m, double value);

/** a = a + b, in place; a and b must have the same shape and may be one object. */
KORRT_API kStatus kmath_nmmatrix_addmat(kmath_nmmatrix* a, const kmath_nmmatrix* b);

/** a = a - b, in place; a and b must have the same shape and may be one object. */
KORRT_API kStatus kmath_nmmatrix_submat(kmath_nmmatrix* a, const kmath_nmmatrix* b);

/**
 * out = a * b (a: r x k, b: k x c), out reshaped to r x c. Each entry is the
 * sum over k in ascending order. a, b and out may be the same object.
 */
KORRT_API kStatus kmath_nmmatrix_multiply(const kmath_nmmatrix* a, const kmath_nmmatrix* b, kmath_nmmatrix* out);

/** out = a * b^T (a: r x k, b: c x k), out reshaped to r x c; a and b may be one object (a * a^T). */
KORRT_API kStatus kmath_nmmatrix_multiplyT(const kmath_nmmatrix* a, const kmath_nmmatrix* b, kmath_nmmatrix* out);

/** out = a^T * b (a: k x r, b: k x c), out reshaped to r x c; a and b may be one object (a^T * a). */
KORRT_API kStatus kmath_nmmatrix_Tmultiply(const kmath_nmmatrix* a, const kmath_nmmatrix* b, kmath_nmmatrix* out);

/** out = a^T, out reshaped to the transposed shape; out may be a itself. */
KORRT_API kStatus kmath_nmmatrix_transpose(const kmath_nmmatrix* a, kmath_nmmatrix* out);

/**
 * out = the Moore-Penrose pseudo-inverse of a (r x c), out reshaped to c x r.
 *
 * From the singular value decomposition a = U S V^T (Jacobi SVD, singular
 * values s_0 >= s_1 >= ...), a direction is kept when
 *     s_i * threshold > s_0,
 * i.e. when its singular value is more than `threshold` times smaller than
 * the largest one at most; the other directions are rated singular and
 * dropped, and out = V S+ U^T with 1/s_i for the kept ones. threshold is thus
 * a bound on the condition number of the part of a that is inverted: with
 * 1e10, singular values below 1e-10 * s_0 count as 0. A threshold of +inf
 * keeps every nonzero singular value; a threshold <= 1, or NaN, drops every
 * direction (out = 0). A zero matrix gives a zero pseudo-inverse.
 *
 * Fails with ksys_errUnsupported for more than 32 rows or columns and with
 * kmath_errNotConverged when a has a non-finite entry (out untouched).
 */
KORRT_API kStatus kmath_nmmatrix_pseudoInverse(const kmath_nmmatrix* a, double threshold, kmath_nmmatrix* out);

/**
 * x = the solution of a * x = b for a square n x n matrix a and an n x k
 * right-hand side b (k >= 0 columns); x is reshaped to n x k.
 *
 * The decision uses the singular values s_0 >= ... >= s_{n-1} of a: for an
 * exactly symmetric a (a[i][j] == a[j][i] bit for bit) the absolute values
 * of its eigenvalues (tridiagonal QL), otherwise a Jacobi SVD; both are
 * accurate to a few DBL_EPSILON * s_0. The solve succeeds only when
 *     s_0 <= limit * s_{n-1}        (the 2-norm condition number is at most limit)
 * and  s_{n-1} > n * DBL_EPSILON * s_0 (a is not singular to working precision),
 * so limits above about 1 / (n * DBL_EPSILON) (1.5e15 for n = 3) act as that
 * bound: beyond it the solution would have no correct digit. A limit below 1,
 * or NaN, always fails. The solution is then found through the Cholesky
 * factor when a is symmetric positive definite, otherwise as x = V S^-1 U^T b;
 * either way backward stable, so its relative error is at most a small
 * multiple of DBL_EPSILON times the condition number.
 *
 * option: pass 1; it is accepted as given and does not change the method.
 * scratch: may be null; when not, *scratch receives the condition estimate
 * s_0 / s_{n-1} (+inf for a singular a, NaN for a non-finite one) on
 * success and on the kmath_errMatrixSingular failure. The caller need not
 * read it.
 *
 * Statuses: 0; kmath_errMatrixDimensions (a not square, or b without n rows);
 * kmath_errMatrixSingular (singular, too ill-conditioned for limit, or a
 * non-finite entry in a); kmath_errNotConverged (the solution is not finite,
 * e.g. b has a non-finite entry); ksys_errUnsupported (n > 32);
 * ksys_errOutOfMemory. On every failure x is untouched. An empty system
 * (n = 0) succeeds with a 0 x k solution.
 */
KORRT_API kStatus kmath_nmmatrix_solve(const kmath_nmmatrix* a, const kmath_nmmatrix* b, kmath_nmmatrix* x,
                                       int32_t option, double* scratch, double limit);

/**
 * The eigenvalues of a square n x n matrix m (the callers use 3 x 3): re and im
 * (constructed vectors of any size, distinct objects) are resized to n and
 * receive the real and the imaginary parts, entry i of both belonging to the
 * same eigenvalue.
 *
 * Method: an exact power-of-two balancing of m, then the real Schur form
 * (Hessenberg QR). The eigenvalues are accurate to about DBL_EPSILON times
 * the norm of the balanced matrix; a multiple eigenvalue may come back split
 * into nearby values, a real pair possibly as a complex pair with a small
 * imaginary part.
 *
 * Order: ascending real part; equal real parts by ascending imaginary part,
 * so a complex pair appears as (re, -im) immediately followed by (re, +im),
 * whose parts are exact negatives of each other. Real eigenvalues have an
 * imaginary part of exactly 0.
 *
 * option: pass 0; it is accepted as given and does not change the method.
 *
 * Statuses: 0; kmath_errMatrixDimensions (m not square);
 * kmath_errNotConverged (a non-finite entry, or the QR iteration did not
 * converge); ksys_errUnsupported (n > 32); the vectors' statuses
 * (ksys_errOutOfMemory). On failure re and im keep their sizes and entries.
 */
KORRT_API kStatus kmath_nmmatrix_eigenvalues(const kmath_nmmatrix* m, int32_t option, kstd_vectord* re,
                                             kstd_vectord* im);

KORRT_END_C

#endif /* KORRT_MATRIX_H */
