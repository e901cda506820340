// The steps of the algebraic weighted circle fit (algebraic_circle_fit.cpp).
//
// In normalised coordinates X = (x + shiftX)*t, Y = (y + shiftY)*t,
// z = X^2 + Y^2 the circle is A*z + B*X + C*Y + D = 0; (A, B, C, D) is the
// generalised eigenvector of the moment matrix M = <xi xi^T>, xi = (z, X, Y, 1),
// against a constraint matrix N chosen by the constraint. Every 4x4 matrix is
// indexed (z, X, Y, 1) and held as a row-major array.
#pragma once

#include <array>
#include <cstdint>

#include "korrt/geometry.h"

namespace korfit::circle {

using Matrix4 = std::array<double, 16>;
using Vector4 = std::array<double, 4>;

struct kf_circleMoments {
    double xMean = 0.0, yMean = 0.0, zMean = 0.0;
    double xyMean = 0.0, zxMean = 0.0, zyMean = 0.0;
    double xxMean = 0.0, yyMean = 0.0, zzMean = 0.0;
    double shiftX = 0.0, shiftY = 0.0;  // minus the weighted means of the raw coordinates
    double scale = 0.0;                 // t = 1 / sqrt(var x + var y)
};

// The two-pass normalised moments. The first pass sums about the first
// point, so that the means and the spread do not cancel far from (0, 0).
// kmath_errTooFewPoints when either pass's weight sum is not above 1e-12.
kStatus kf_computeCircleMoments(const kmath_vect* points, int32_t count, const double* weights,
                                kf_circleMoments* moments);

// True when the normalised points lie on one line within rounding: the
// smaller eigenvalue of [[<X^2>, <XY>], [<XY>, <Y^2>]] (trace 1) is at most
// 1e-24, or is not a number (zero spread).
bool kf_circlePointsCollinear(const kmath_vect* points, int32_t count, const double* weights,
                              const kf_circleMoments& moments);

Matrix4 kf_circleMomentMatrix(const kf_circleMoments& moments);

// N for constraints 0 to 4 (constraint 4 before its correction).
Matrix4 kf_buildCircleConstraint(const kf_circleMoments& moments, uint32_t constraint);

// The constraint-4 correction of N, with G the pseudo-inverse of M from the
// runtime (threshold 1e10). Returns the runtime's statuses, or
// kmath_errMatrixShape for a runtime matrix that is not 4x4.
kStatus kf_correctCircleConstraint(const kmath_vect* points, int32_t count, const kf_circleMoments& moments,
                                   const Matrix4& m, Matrix4* n);

// c0..c4 of p(eta) = det(M - eta*N), by the Leibniz expansion.
std::array<double, 5> kf_circleQuartic(const Matrix4& m, const Matrix4& n);

// Among the roots with |p(eta)| < 1e-12: the non-negative one of smallest
// magnitude (eta >= -1e-12; a negative eigenvalue belongs to a vector with
// xi^T N xi < 0, which cannot meet the constraint), or, when every such root
// is negative, the negative one of smallest magnitude. Of equal magnitudes
// the first in the root finder's order stays. Wherever the smallest-magnitude
// root is non-negative this is that root. *found is false when there is no
// root. Returns the runtime's statuses.
kStatus kf_chooseCircleEigenvalue(const std::array<double, 5>& coefficients, double* eta, bool* found);

// The row-0 cofactor vector of M - eta*N: (A, B, C, D).
Vector4 kf_solveCircleEigenproblem(const Matrix4& m, const Matrix4& n, double eta);

// sqrt(sum w*(radius - |p - centre|)^2 / sum w) when sum w > 0, else 0.
double kf_weightedCircleRms(const kmath_vect* points, int32_t count, const double* weights, const kmath_vect& centre,
                            double radius);

}  // namespace korfit::circle
