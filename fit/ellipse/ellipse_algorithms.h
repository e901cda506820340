// The ellipse fit's internal pieces: the moment records, the conic algebra
// shared by the floating-point and the fixed-point fits, the direct fit, the
// radial residual and the search leaving points out.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "korfit/ellipse_fit.h"
#include "korrt/vect3.h"

namespace korfit::ellipse {

using Matrix3 = std::array<std::array<double, 3>, 3>;

// An eigenvalue whose imaginary part is within this of 0 counts as real.
inline constexpr double kRealEigenvalueTolerance = 1e-6;
// Candidates whose quadratic part is this small (in norm, or after scaling to
// a^2 + b^2/2 + c^2 = 4) carry no conic.
inline constexpr double kSmallCandidate = 1e-12;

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

// The 6 x 6 scatter matrix of the design rows (x^2, xy, y^2, x, y, 1).
using Matrix6 = std::array<std::array<double, 6>, 6>;
Matrix6 fullScatter(const ReducedScatter& scatter);

// The algebraic residual k * S6 * k^T, as the column S6 * k^T followed by
// the row product.
double algebraicResidual(const Matrix6& s6, const double (&k)[6]);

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

// The coefficient test: false when both c/a and b/a, or both b/c and a/c,
// are 0 within 1e-10 (a line pair or a parabola rather than an ellipse).
bool passesCoefficientTest(const Conic& conic);

// The coefficient test, then the shape of the conic found in coordinates
// divided by `scale`, built in the undivided coordinates.
kStatus kmath_ellipseFromConic(const Conic& conic, double scale, kmath_shapeEllipse* ellipse);

// Adds `offset` to the ellipse's centre.
kStatus moveCentre(kmath_shapeEllipse* ellipse, const kmath_vect& offset);

// ---- direct fit (direct_ellipse_fit.cpp) ----------------------------------

// Fits all points of the vector (at least five) into `ellipse`.
kStatus kmath_ellipseFitDirect(const kstd_vector_kmath_vect* points, kmath_shapeEllipse* ellipse);
// The same on `n` contiguous points.
kStatus ellipseFitDirectPoints(const kmath_vect* points, int32_t n, kmath_shapeEllipse* ellipse);

// The ellipse of moments taken about `mean` (unscaled), in the coordinates
// of the points: unit spread, the conic, its shape, moved by `mean`.
kStatus ellipseFromCentredMoments(kmath_ellipseMoments moments, const kmath_vect& mean, kmath_shapeEllipse* ellipse);

// The conic of unit-spread moments (outputs zero on entry), then its shape
// in coordinates multiplied by `scale`.
kStatus kmath_ellipseFromMoments(const kmath_ellipseMoments* moments, double scale, kmath_shapeEllipse* ellipse);
kStatus kmath_ellipseMomentsToConic(const kmath_ellipseMoments* moments, Conic* conic);

// Column i of `vectors` = a unit null vector of M - eigenvalues[i] * I.
kStatus kmath_ellipseEigenvectors3(const Matrix3& m, const double* eigenvalues, Matrix3* vectors);

// ---- residual (ellipse_residual.cpp) --------------------------------------

// The squared radial residual of a point: its distance from the ellipse
// along the ray from the centre through it.
struct RadialResidual {
    kmath_vect centre;
    kmath_matrix toCircle;  // the linear part of the map onto the unit circle
    double atCentre;        // the squared smaller radius: a point at the centre

    double squared(const kmath_vect& p) const {
        const double vx = p.x - centre.x;
        const double vy = p.y - centre.y;
        // q: the point in the frame where the ellipse is the unit circle.
        const double qx = toCircle.m00 * vx + toCircle.m01 * vy;
        const double qy = toCircle.m10 * vx + toCircle.m11 * vy;
        const double q2 = qx * qx + qy * qy;
        // The ellipse point on the ray is v / |q|, so the residual vector is
        // v * (1 - 1/|q|); a point at the centre (q exactly 0) counts as the
        // smaller radius.
        const double factor = 1.0 - 1.0 / std::sqrt(q2);
        const double wx = vx * factor;
        const double wy = vy * factor;
        return (q2 == 0.0) ? atCentre : wx * wx + wy * wy;
    }
};

// The residual frame of an ellipse (its centre, inverse map and radii).
kStatus radialResidualOf(const kmath_shapeEllipse* ellipse, RadialResidual* residual);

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
