// The ellipse fit's internal pieces: the moment records, the conic algebra
// shared by the floating-point and the fixed-point fits, the direct fit, the
// radial residual and the search leaving points out.
#pragma once

#include <array>
#include <cstdint>

#include "korfit/ellipse_fit.h"
#include "korrt/vect3.h"

namespace korfit::ellipse {

using Matrix3 = std::array<std::array<double, 3>, 3>;

// Sums over centred (and scaled) points, in double precision.
struct kmath_ellipseMoments {
    int32_t count;
    double sumX4;
    double sumX3;
    double sumX2;
    double sumX;
    double sumY4;
    double sumY3;
    double sumY2;
    double sumY;
    double sumX2Y2;
    double sumX2Y;
    double sumXY2;
    double sumXY;
    double sumX3Y;
    double sumXY3;
};

// The conic a*x^2 + b*x*y + c*y^2 + d*x + e*y + f = 0.
struct Conic {
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double d = 0.0;
    double e = 0.0;
    double f = 0.0;
};

// The reduced eigenproblem of a moment record: the scatter blocks, P =
// S2 * inv(S3) (which eliminates the linear coefficients) and the matrix M
// whose eigenvectors are the candidate quadratic coefficients.
struct ReducedScatter {
    Matrix3 s1;
    Matrix3 s2;
    Matrix3 s3;
    Matrix3 p;
    Matrix3 m;
};

// ---- conic algebra (conic_algebra.cpp) ------------------------------------

kStatus kmath_ellipseMoments_init(kmath_ellipseMoments* moments);
kStatus kmath_ellipseMoments_add(kmath_ellipseMoments* moments, const kmath_vect* point);

// Multiplies every sum of degree k by scale^k (a power of two keeps it exact).
void scaleMoments(kmath_ellipseMoments& moments, double scale);

// The power of two near the RMS distance of the points from their centre,
// read from centred moments (1 when it carries no size).
double unitSpreadScale(const kmath_ellipseMoments& moments);

// S1, S2, S3, the determinant test, P, the reduced matrix and its
// off-diagonal test, M. kmath_errDegenerate when a test fails or a moment is
// not finite.
kStatus kmath_ellipseReducedScatter(const kmath_ellipseMoments& moments, ReducedScatter* scatter);

// out = left * right.
kStatus kmath_matrix3Product(const Matrix3& left, const Matrix3& right, Matrix3* out);

// A unit vector orthogonal to three rows of doubles (the zero vector if none is found).
kStatus kmath_nullVector3(const double* row0, const double* row1, const double* row2, double* out);

// The linear coefficients of the conic with quadratic part (a, b, c):
// (d, e, f) = -P^T (a, b, c).
void eliminateLinearCoefficients(const Matrix3& p, Conic* conic);

// The coefficient test, then the shape of the conic found in coordinates
// divided by `scale`, built in the undivided coordinates.
kStatus kmath_ellipseFromConic(const Conic& conic, double scale, kmath_shapeEllipse* ellipse);

// Adds `offset` to the ellipse's centre.
kStatus moveCentre(kmath_shapeEllipse* ellipse, const kmath_vect& offset);

// ---- direct fit (direct_ellipse_fit.cpp) ----------------------------------

// Fits all points of the vector (at least five) into `ellipse`.
kStatus kmath_ellipseFitDirect(const kstd_vector_kmath_vect* points, kmath_shapeEllipse* ellipse);

// The conic of unit-spread moments (outputs zero on entry), then its shape
// in coordinates multiplied by `scale`.
kStatus kmath_ellipseFromMoments(const kmath_ellipseMoments* moments, double scale, kmath_shapeEllipse* ellipse);
kStatus kmath_ellipseMomentsToConic(const kmath_ellipseMoments* moments, Conic* conic);

// Column i of `vectors` = a unit null vector of M - eigenvalues[i] * I.
kStatus kmath_ellipseEigenvectors3(const Matrix3& m, const double* eigenvalues, Matrix3* vectors);

// ---- residual (ellipse_residual.cpp) --------------------------------------

// RMS of the radial residuals of `count` points.
kStatus ellipseRadialRms(const kmath_shapeEllipse* ellipse, const kmath_vect* points, int32_t count, double* rms);
kStatus kmath_ellipseFitRms(const kmath_shapeEllipse* ellipse, const kstd_vector_kmath_vect* points, double* rms);

// ---- search leaving points out (ellipse_exclusion_search.cpp) --------------

// Tries every subset of k points to leave out (1 <= k, n >= k + 5).
kStatus kmath_ellipseFitIgnoring(const kstd_vector_kmath_vect* points, int32_t k, double* rms,
                                 kmath_shapeEllipse* ellipse, kstd_vector32* ignoredIndices);

// ---- fixed point (fixed_point_ellipse_fit.cpp) -----------------------------

// Fits `count` fixed-point points; kmath_errDegenerate when they determine no
// ellipse, kmath_errFixedPointRange when their moments overflow.
kStatus kmath_ellipseFitFixedDirect(const kmath_point32_8* points, int32_t count, kmath_shapeEllipse* ellipse);

// The unit null vector of three fixed-point rows with F fraction bits.
kStatus kmath_nullVector3Fixed(const kmath_vect3Fixed64* row0, const kmath_vect3Fixed64* row1,
                               const kmath_vect3Fixed64* row2, int32_t fractionBits, kmath_vect3Fixed64* out);

// The conic of unit-spread moments from the characteristic cubic (outputs
// zero on entry); kmath_errDegenerate when no real root gives an ellipse.
kStatus kmath_ellipseMomentsFixedToConic(const kmath_ellipseMoments& moments, Conic* conic);

// The radial rms over all points, converted to units.
kStatus kmath_ellipseFitFixedRms(const kmath_shapeEllipse* ellipse, const kmath_point32_8* points, int32_t count,
                                 double* rms);

}  // namespace korfit::ellipse
