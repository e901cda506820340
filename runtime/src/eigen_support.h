// Eigen inside the runtime: fixed-capacity matrix types, so that the
// decompositions keep everything on the stack and allocate nothing, the
// copies between them and kmath_nmmatrix, and the balanced eigenvalue
// computation shared by the matrix and polynomial code. Never include this
// from a public header.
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

}  // namespace korrt::eigen
