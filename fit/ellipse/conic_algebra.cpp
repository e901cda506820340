// The conic algebra shared by the floating-point and the fixed-point ellipse
// fits: moments, the reduced scatter matrix and its tests, null vectors, the
// linear coefficients and the shape of the chosen conic.
#include <cmath>

#include "common/cleanup_scope.h"
#include "common/finite_result.h"
#include "common/power_of_two_scale.h"
#include "ellipse/ellipse_algorithms.h"
#include "korrt/vect3.h"

namespace korfit::ellipse {
namespace {

// Relative size of a determinant of S3 that counts as zero, against the
// squared trace of its quadratic block.
constexpr double kSingularScatterTolerance = 1e-12;
// The reduced matrix counts as diagonal (no conic singled out) when every
// off-diagonal entry is below this; the moments are unit-sized, so the test
// does not depend on the coordinates' unit.
constexpr double kDiagonalReducedTolerance = 1e-14;
// Rows and cross products at most this long count as zero in the null vector.
constexpr double kNullLength = 1e-32;
// Ratios of quadratic coefficients this close to 0 mean a line pair or a
// parabola rather than an ellipse.
constexpr double kCoefficientRatioTolerance = 1e-10;

bool isZeroRatio(double denominator, double numerator) {
    const double reciprocal = 1.0 / denominator;
    return kmath_double_epsilonEqual(reciprocal * numerator, 0.0, kCoefficientRatioTolerance) != 0;
}

}  // namespace

void scaleMoments(kmath_ellipseMoments& m, double scale) {
    const double s2 = scale * scale;
    const double s3 = s2 * scale;
    const double s4 = s2 * s2;
    m.sumX *= scale;
    m.sumY *= scale;
    m.sumX2 *= s2;
    m.sumY2 *= s2;
    m.sumXY *= s2;
    m.sumX3 *= s3;
    m.sumY3 *= s3;
    m.sumX2Y *= s3;
    m.sumXY2 *= s3;
    m.sumX4 *= s4;
    m.sumY4 *= s4;
    m.sumX2Y2 *= s4;
    m.sumX3Y *= s4;
    m.sumXY3 *= s4;
}

double unitSpreadScale(const kmath_ellipseMoments& m) {
    return m.count > 0 ? powerOfTwoNear(std::sqrt((m.sumX2 + m.sumY2) / m.count)) : 1.0;
}

kStatus kmath_matrix3Product(const Matrix3& left, const Matrix3& right, Matrix3* out) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 3; ++k) {
                sum += left[i][k] * right[k][j];
            }
            (*out)[i][j] = sum;
        }
    }
    return 0;
}

kStatus kmath_ellipseReducedScatter(const kmath_ellipseMoments& m, ReducedScatter* out) {
    const double n = m.count;
    if (!allFinite(m.sumX4, m.sumX3, m.sumX2, m.sumX, m.sumY4, m.sumY3, m.sumY2, m.sumY, m.sumX2Y2, m.sumX2Y,
                   m.sumXY2, m.sumXY, m.sumX3Y, m.sumXY3)) {
        return kmath_errDegenerate;  // a non-finite or overflowing coordinate
    }
    out->s1 = {{{m.sumX4, m.sumX3Y, m.sumX2Y2}, {m.sumX3Y, m.sumX2Y2, m.sumXY3}, {m.sumX2Y2, m.sumXY3, m.sumY4}}};
    out->s2 = {{{m.sumX3, m.sumX2Y, m.sumX2}, {m.sumX2Y, m.sumXY2, m.sumXY}, {m.sumXY2, m.sumY3, m.sumY2}}};
    out->s3 = {{{m.sumX2, m.sumXY, m.sumX}, {m.sumXY, m.sumY2, m.sumY}, {m.sumX, m.sumY, n}}};
    const Matrix3& s3 = out->s3;

    // Cofactors of the symmetric S3; the determinant expands along row 0.
    const double c00 = s3[1][1] * s3[2][2] - s3[1][2] * s3[2][1];
    const double c01 = -(s3[1][0] * s3[2][2] - s3[1][2] * s3[2][0]);
    const double c02 = s3[1][0] * s3[2][1] - s3[1][1] * s3[2][0];
    const double c11 = s3[0][0] * s3[2][2] - s3[0][2] * s3[2][0];
    const double c12 = -(s3[0][0] * s3[2][1] - s3[0][1] * s3[2][0]);
    const double c22 = s3[0][0] * s3[1][1] - s3[0][1] * s3[1][0];
    const double det = s3[0][0] * c00 + s3[0][1] * c01 + s3[0][2] * c02;
    const double trace = m.sumX2 + m.sumY2;
    if (kmath_double_epsilonEqual(det, 0.0, kSingularScatterTolerance * trace * trace) != 0) {
        return kmath_errDegenerate;
    }
    const Matrix3 inverse = {{{c00 / det, c01 / det, c02 / det},
                              {c01 / det, c11 / det, c12 / det},
                              {c02 / det, c12 / det, c22 / det}}};

    KORFIT_CHECK(kmath_matrix3Product(out->s2, inverse, &out->p));
    Matrix3 s2t;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            s2t[i][j] = out->s2[j][i];
        }
    }
    Matrix3 q;
    KORFIT_CHECK(kmath_matrix3Product(out->p, s2t, &q));
    Matrix3 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = out->s1[i][j] - q[i][j];
        }
    }
    if (std::fabs(r[0][1]) < kDiagonalReducedTolerance && std::fabs(r[0][2]) < kDiagonalReducedTolerance &&
        std::fabs(r[1][2]) < kDiagonalReducedTolerance) {
        return kmath_errDegenerate;
    }
    // The inverse of the constraint matrix [[0, 0, 2], [0, -1, 0], [2, 0, 0]]
    // applied from the left.
    for (int j = 0; j < 3; ++j) {
        out->m[0][j] = 0.5 * r[2][j];
        out->m[1][j] = -r[1][j];
        out->m[2][j] = 0.5 * r[0][j];
    }
    return 0;
}

kStatus kmath_nullVector3(const double* row0, const double* row1, const double* row2, double* out) {
    kmath_vect3 rows[3] = {{row0[0], row0[1], row0[2]}, {row1[0], row1[1], row1[2]}, {row2[0], row2[1], row2[2]}};
    // A row at most kNullLength long stays as it is: every cross product with
    // it is then at most that long too, and the other two rows decide.
    for (kmath_vect3& row : rows) {
        double length = 0.0;
        KORFIT_CHECK(kmath_vect3_getLength(&row, &length));
        if (length > kNullLength) {
            KORFIT_CHECK(kmath_vect3_getUnit(&row, &row));
        }
    }
    kmath_vect3 crosses[3];
    double lengths[3];
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int i = 0; i < 3; ++i) {
        KORFIT_CHECK(kmath_vect3_cross(&rows[pairs[i][0]], &rows[pairs[i][1]], &crosses[i]));
        KORFIT_CHECK(kmath_vect3_getLength(&crosses[i], &lengths[i]));
    }
    // Preference on ties: u0 x u1, then u0 x u2, then u1 x u2.
    int chosen = -1;
    if (lengths[0] >= lengths[1] && lengths[0] >= lengths[2] && lengths[0] > kNullLength) {
        chosen = 0;
    } else if (lengths[1] >= lengths[0] && lengths[1] >= lengths[2] && lengths[1] > kNullLength) {
        chosen = 1;
    } else if (lengths[2] > kNullLength) {
        chosen = 2;
    }
    kmath_vect3 result;
    if (chosen >= 0) {
        KORFIT_CHECK(kmath_vect3_getUnit(&crosses[chosen], &result));
    } else {
        KORFIT_CHECK(kmath_vect3_initClear(&result));
    }
    out[0] = result.x;
    out[1] = result.y;
    out[2] = result.z;
    return 0;
}

void eliminateLinearCoefficients(const Matrix3& p, Conic* conic) {
    const double q[3] = {conic->a, conic->b, conic->c};
    double linear[3];
    for (int j = 0; j < 3; ++j) {
        linear[j] = -(p[0][j] * q[0] + p[1][j] * q[1] + p[2][j] * q[2]);
    }
    conic->d = linear[0];
    conic->e = linear[1];
    conic->f = linear[2];
}

bool passesCoefficientTest(const Conic& conic) {
    return !((isZeroRatio(conic.a, conic.c) && isZeroRatio(conic.a, conic.b)) ||
             (isZeroRatio(conic.c, conic.b) && isZeroRatio(conic.c, conic.a)));
}

kStatus kmath_ellipseFromConic(const Conic& conic, double scale, kmath_shapeEllipse* ellipse) {
    if (!passesCoefficientTest(conic)) {
        return kmath_errDegenerate;
    }
    // In coordinates multiplied by `scale` the conic is the same one times scale^2.
    return kmath_shapeEllipse_initAlgebraic(ellipse, conic.a, conic.b, conic.c, conic.d * scale, conic.e * scale,
                                            conic.f * scale * scale);
}

kStatus moveCentre(kmath_shapeEllipse* ellipse, const kmath_vect& offset) {
    kmath_vect centre;
    KORFIT_CHECK(kmath_shapeEllipse_getCenter(ellipse, &centre));
    KORFIT_CHECK(kmath_vect_initAdd(&centre, &centre, &offset));
    return kmath_shapeEllipse_setCenter(ellipse, &centre);
}

}  // namespace korfit::ellipse
