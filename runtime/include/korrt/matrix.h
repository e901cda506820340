/*
 * korrt dense matrices of doubles.
 *
 * A kmath_nmmatrix is held by value. Its first three members are public:
 * entry (i, j) is rows[i][j], read and written directly; rowCount and
 * columnCount give the shape. Everything after them is the runtime's.
 * A matrix must be constructed before use and destructed afterwards;
 * destructing twice is harmless.
 */
#ifndef KORRT_MATRIX_H
#define KORRT_MATRIX_H

#include "korrt/vectors.h"

KORRT_BEGIN_C

typedef struct kmath_nmmatrix {
    double** rows;       /**< row pointers: entry (i, j) is rows[i][j] */
    int32_t rowCount;    /**< number of rows */
    int32_t columnCount; /**< number of columns */
    double* storage_;    /**< private: contiguous row-major storage */
    size_t capacity_;    /**< private: doubles allocated in storage_ */
    size_t rowCapacity_; /**< private: row pointers allocated */
} kmath_nmmatrix;

/** An empty 0 x 0 matrix. */
KORRT_API kStatus kmath_nmmatrix_construct(kmath_nmmatrix* m);
/** A rows x columns matrix (entries zero). */
KORRT_API kStatus kmath_nmmatrix_constructRowsCols(kmath_nmmatrix* m, int32_t rows, int32_t columns);
/** A rows x columns matrix with every entry = value. */
KORRT_API kStatus kmath_nmmatrix_constructRowsColsVal(kmath_nmmatrix* m, int32_t rows, int32_t columns,
                                                      double value);
/** Reshapes to rows x columns; the contents are unspecified afterwards. */
KORRT_API kStatus kmath_nmmatrix_resize(kmath_nmmatrix* m, int32_t rows, int32_t columns);
/** Releases the storage; the matrix becomes 0 x 0. */
KORRT_API kStatus kmath_nmmatrix_destruct(kmath_nmmatrix* m);
/** Every entry = value. */
KORRT_API kStatus kmath_nmmatrix_set(kmath_nmmatrix* m, double value);
/** Every entry multiplied by value. */
KORRT_API kStatus kmath_nmmatrix_scale(kmath_nmmatrix* m, double value);
/** a = a + b (same shapes). */
KORRT_API kStatus kmath_nmmatrix_addmat(kmath_nmmatrix* a, const kmath_nmmatrix* b);
/** a = a - b (same shapes). */
KORRT_API kStatus kmath_nmmatrix_submat(kmath_nmmatrix* a, const kmath_nmmatrix* b);
/** out = a * b, reshaped to the product. out distinct from a and b. */
KORRT_API kStatus kmath_nmmatrix_multiply(const kmath_nmmatrix* a, const kmath_nmmatrix* b, kmath_nmmatrix* out);
/** out = a * b^T; a and b may be one object. */
KORRT_API kStatus kmath_nmmatrix_multiplyT(const kmath_nmmatrix* a, const kmath_nmmatrix* b, kmath_nmmatrix* out);
/** out = a^T * b. */
KORRT_API kStatus kmath_nmmatrix_Tmultiply(const kmath_nmmatrix* a, const kmath_nmmatrix* b, kmath_nmmatrix* out);
/** out = a^T. */
KORRT_API kStatus kmath_nmmatrix_transpose(const kmath_nmmatrix* a, kmath_nmmatrix* out);
/** out = the pseudo-inverse of a; see the numeric runtime documentation for the threshold. */
KORRT_API kStatus kmath_nmmatrix_pseudoInverse(const kmath_nmmatrix* a, double threshold, kmath_nmmatrix* out);
/**
 * x = the solution of a * x = b for square a. Fails with a negative status,
 * x untouched, when a is singular or its condition estimate exceeds limit.
 * option and scratch are accepted for compatibility (scratch is not read).
 */
KORRT_API kStatus kmath_nmmatrix_solve(const kmath_nmmatrix* a, const kmath_nmmatrix* b, kmath_nmmatrix* x,
                                       int32_t option, double* scratch, double limit);
/** The eigenvalues of a 3 x 3 matrix into re and im (constructed, any size). */
KORRT_API kStatus kmath_nmmatrix_eigenvalues(const kmath_nmmatrix* m, int32_t option, kstd_vectord* re,
                                             kstd_vectord* im);

KORRT_END_C

#endif /* KORRT_MATRIX_H */
