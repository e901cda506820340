// Eigen inside the runtime: fixed-capacity matrix types, so that the
// decompositions keep everything on the stack and allocate nothing, the
// copies between them and kmath_nmmatrix, the balanced eigenvalue
// computation shared by the matrix and polynomial code, and the symmetric
// eigenvalues and Cholesky factor behind the fast path of the dense solve.
// Never include this from a public header.
#pragma once

#include <Eigen/Dense>
#include <complex>

#include "korrt/matrix.h"

namespace korrt::eigen {

// Largest side of a matrix handed to a decomposition; bounds the stack use
// of the fixed-capacity types below (a few 8 KiB matrices per call).
constexpr int kMaxSize = kmath_nmmatrix_maxDecompositionSize;

using SmallMatrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor, kMaxSize, kMaxSize>;
using SmallVector = Eigen::Matrix<double, Eigen::Dynamic, 1, Eigen::ColMajor, kMaxSize, 1>;
using SmallComplexVector = Eigen::Matrix<std::complex<double>, Eigen::Dynamic, 1, Eigen::ColMajor, kMaxSize, 1>;

static_assert(SmallMatrix::MaxRowsAtCompileTime == kMaxSize && SmallMatrix::MaxColsAtCompileTime == kMaxSize,
              "decomposition operands must have a fixed capacity, so that Eigen never allocates");

// True when both sides of m are within kMaxSize.
bool fitsDecomposition(const kmath_nmmatrix& m);

// Copies the entries of m (through its row pointers) into out, which is
// resized to m's shape. m must fit (fitsDecomposition). Returns false when an
// entry is not finite (out is then partly filled).
bool copyFinite(const kmath_nmmatrix& m, SmallMatrix& out);

// Writes in into out, reshaped to in's shape (out may be any constructed
// matrix, an input of the operation included). On failure out is unchanged.
kStatus store(const SmallMatrix& in, kmath_nmmatrix* out);

// The eigenvalues of the square matrix a (overwritten by its balanced form):
// an exact power-of-two diagonal similarity that evens out row and column
// norms, then the real Schur form. Sorted by ascending real part, then
// ascending imaginary part. Returns kmath_errNotConverged when the QR
// iteration does not converge.
kStatus balancedEigenvalues(SmallMatrix& a, SmallComplexVector& values);

// True when a is square and a(i, j) == a(j, i) for every pair, bit for bit
// (the normal equations the fits build are symmetric by construction).
bool isExactlySymmetric(const SmallMatrix& a);

// The eigenvalues of the exactly symmetric matrix a, in no particular order:
// Householder reduction to tridiagonal form, then implicit QL with
// Wilkinson shifts, on a copy scaled by a power of two so that nothing
// overflows. Accurate to a few DBL_EPSILON times the largest |eigenvalue|,
// as the singular values of the SVD are; their absolute values are the
// singular values of a. Returns false when the QL iteration does not
// converge (values is then unspecified).
bool symmetricEigenvalues(const SmallMatrix& a, SmallVector& values);

// The root-free Cholesky factorisation a = L D L^T of the symmetric matrix a
// (L unit lower triangular; only a's lower triangle read), packed into
// factor: D on the diagonal, L below it (the upper part is workspace).
// Returns false when a pivot of D is not positive (a is not positive
// definite to working precision); factor is then unspecified. Without square
// roots a diagonal a is solved exactly.
bool choleskyFactor(const SmallMatrix& a, SmallMatrix& factor);

// Overwrites rhs by the solution of L D L^T x = rhs, factor from
// choleskyFactor.
void choleskySolveInPlace(const SmallMatrix& factor, SmallVector& rhs);

}  // namespace korrt::eigen
