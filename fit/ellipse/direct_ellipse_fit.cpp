// The direct least-squares ellipse fit: centred, unit-spread moments, the
// reduced 3 x 3 eigenproblem solved by the runtime's eigenvalues, and the
// ellipse candidate with the smallest algebraic residual.
#include <cmath>
#include <limits>

#include "common/cleanup_scope.h"
#include "ellipse/ellipse_algorithms.h"
#include "korrt/matrix.h"

namespace korfit::ellipse {

// Lays out the symmetric 6 x 6 matrix [[S1, S2], [S2^T, S3]] over the terms x^2, xy, y^2, x, y, 1,
// the same order as the conic's coefficients a to f.
Matrix6 fullScatter(const ReducedScatter& s) {
    Matrix6 s6{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            s6[i][j] = s.s1[i][j];
            s6[i][j + 3] = s.s2[i][j];
            s6[i + 3][j] = s.s2[j][i];
            s6[i + 3][j + 3] = s.s3[i][j];
        }
    }
    return s6;
}

// Computes k^T S k, which is the sum over the points of (a x^2 + b xy + c y^2 + d x + e y + f)^2,
// from the moments alone. It grows with the square of k's scale, so values compare only between
// vectors normalised alike.
double algebraicResidual(const Matrix6& s6, const double (&k)[6]) {
    double column[6];
    for (int i = 0; i < 6; ++i) {
        double sum = 0.0;
        for (int j = 0; j < 6; ++j) {
            sum += s6[i][j] * k[j];
        }
        column[i] = sum;
    }
    double residual = 0.0;
    for (int i = 0; i < 6; ++i) {
        residual += k[i] * column[i];
    }
    return residual;
}

// Must run before the first add, which only accumulates.
kStatus kmath_ellipseMoments_init(kmath_ellipseMoments* moments) {
    *moments = kmath_ellipseMoments{};
    return 0;
}

// Takes the point as given; ellipseFitDirectPoints subtracts the mean beforehand.
kStatus kmath_ellipseMoments_add(kmath_ellipseMoments* moments, const kmath_vect* point) {
    const double x = point->x;
    const double y = point->y;
    const double x2 = x * x;
    const double y2 = y * y;
    const double xy = x * y;
    kmath_ellipseMoments& m = *moments;
    m.count += 1;
    m.sumX4 += x2 * x2;
    m.sumX3 += x2 * x;
    m.sumX2 += x2;
    m.sumX += x;
    m.sumY4 += y2 * y2;
    m.sumY3 += y2 * y;
    m.sumY2 += y2;
    m.sumY += y;
    m.sumX2Y2 += x2 * y2;
    m.sumX2Y += x2 * y;
    m.sumXY2 += x * y2;
    m.sumXY += xy;
    m.sumX3Y += x2 * xy;
    m.sumXY3 += xy * y2;
    return 0;
}

// Column i of the result spans the null space of m - eigenvalue_i * I. It is zero when
// kmath_nullVector3 finds no usable cross product, as when the shifted rows are all parallel.
kStatus kmath_ellipseEigenvectors3(const Matrix3& m, const double* eigenvalues, Matrix3* vectors) {
    for (int i = 0; i < 3; ++i) {
        Matrix3 shifted = m;
        for (int j = 0; j < 3; ++j) {
            shifted[j][j] -= eigenvalues[i];
        }
        double v[3];
        KORFIT_CHECK(kmath_nullVector3(shifted[0].data(), shifted[1].data(), shifted[2].data(), v));
        for (int j = 0; j < 3; ++j) {
            (*vectors)[j][i] = v[j];
        }
    }
    return 0;
}

kStatus kmath_ellipseMomentsToConic(const kmath_ellipseMoments* moments, Conic* conic) {
    ReducedScatter scatter;
    KORFIT_CHECK(kmath_ellipseReducedScatter(*moments, &scatter));

    // Once this scope exists, exits go through KORFIT_TRY or finish rather than a plain return,
    // and each object is registered only after its construction succeeded.
    CleanupScope<3> scope;
    kmath_nmmatrix m;
    KORFIT_TRY(scope, kmath_nmmatrix_constructRowsCols(&m, 3, 3));
    scope.add<kmath_nmmatrix_destruct>(0, kmath_cleanupAlways, &m);
    kstd_vectord re;
    KORFIT_TRY(scope, kstd_vectord_construct(&re, 0));
    scope.add<kstd_vectord_destruct>(1, kmath_cleanupAlways, &re);
    kstd_vectord im;
    KORFIT_TRY(scope, kstd_vectord_construct(&im, 0));
    scope.add<kstd_vectord_destruct>(2, kmath_cleanupAlways, &im);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            m.rows[i][j] = scatter.m[i][j];
        }
    }
    KORFIT_TRY(scope, kmath_nmmatrix_eigenvalues(&m, 0, &re, &im));
    const double* real = nullptr;
    const double* imaginary = nullptr;
    int32_t realCount = 0;
    int32_t imaginaryCount = 0;
    KORFIT_TRY(scope, kstd_vectord_getBeginSizeConst(&re, &real, &realCount));
    KORFIT_TRY(scope, kstd_vectord_getBeginSizeConst(&im, &imaginary, &imaginaryCount));
    // The loops below index exactly three entries of both arrays.
    if (realCount != 3 || imaginaryCount != 3) {
        return scope.finish(kmath_errDegenerate);
    }
    Matrix3 vectors;
    // Reads scatter.m rather than m, so the vectors do not depend on what the eigenvalue call
    // leaves in m.
    KORFIT_TRY(scope, kmath_ellipseEigenvectors3(scatter.m, real, &vectors));

    const Matrix6 s6 = fullScatter(scatter);
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 3; ++i) {
        // The reduced matrix is not symmetric, so complex pairs can occur; a column built from the
        // real part alone is then no eigenvector.
        if (kmath_double_epsilonEqual(imaginary[i], 0.0, kRealEigenvalueTolerance) == 0) {
            continue;
        }
        Conic candidate;
        candidate.a = vectors[0][i];
        candidate.b = vectors[1][i];
        candidate.c = vectors[2][i];
        // These d, e and f minimise the residual for the given a, b and c.
        eliminateLinearCoefficients(scatter.p, &candidate);
        // Skips hyperbolas: a = 1, b = 0, c = -1 gives -4, while a = c = 1, b = 0 gives 4 and
        // stays.
        if (4.0 * candidate.a * candidate.c - candidate.b * candidate.b < 0.0) {
            continue;
        }
        const double norm = candidate.a * candidate.a + 0.5 * candidate.b * candidate.b + candidate.c * candidate.c;
        if (norm < kSmallCandidate) {
            continue;
        }
        // Brings a^2 + b^2 / 2 + c^2, which rotating the axes does not change, to 4 for every
        // candidate so that residuals compare. For a = 0.6, b = 0, c = 0.8 the norm is 1 and s is
        // 2, giving 1.2 and 1.6, and 1.44 + 2.56 = 4.
        const double s = 2.0 / std::sqrt(norm);
        if (s < kSmallCandidate) {
            continue;
        }
        const double k[6] = {s * candidate.a, s * candidate.b, s * candidate.c,
                             s * candidate.d, s * candidate.e, s * candidate.f};
        const double residual = algebraicResidual(s6, k);
        // Written negated so that a NaN residual is dropped too; on a tie the earlier candidate
        // stays.
        if (!(residual < best)) {
            continue;
        }
        kmath_shapeEllipse scratch;
        // The ellipse built here is only a test and is discarded. `best` is lowered after it, so a
        // candidate that fails cannot shut out a later one with a larger residual.
        if (kmath_shapeEllipse_initAlgebraic(&scratch, k[0], k[1], k[2], k[3], k[4], k[5]) < 0) {
            continue;  // not an ellipse the runtime can build: the next candidate
        }
        *conic = Conic{k[0], k[1], k[2], k[3], k[4], k[5]};
        best = residual;
    }
    // Strict, because a = 1, b = c = 0 gets past the discriminant test above with exactly 0.
    return scope.finish(conic->a * conic->c > 0.0 ? 0 : kmath_errDegenerate);
}

// `scale` is what the coordinates were divided by, and it is undone on the conic. With scale 64, a
// unit circle with f = -1 gets f = -4096, a circle of radius 64.
kStatus kmath_ellipseFromMoments(const kmath_ellipseMoments* moments, double scale, kmath_shapeEllipse* ellipse) {
    Conic conic;
    KORFIT_CHECK(kmath_ellipseMomentsToConic(moments, &conic));
    return kmath_ellipseFromConic(conic, scale, ellipse);
}

// Takes the moments by value, so the rescaling leaves the caller's sums alone. They must be about
// `mean`, since the centre is shifted by it last.
kStatus ellipseFromCentredMoments(kmath_ellipseMoments moments, const kmath_vect& mean, kmath_shapeEllipse* ellipse) {
    // Unit-sized moments: every test of the algebra then sees the same
    // numbers whatever the coordinates' unit.
    const double scale = unitSpreadScale(moments);
    scaleMoments(moments, 1.0 / scale);
    KORFIT_CHECK(kmath_ellipseFromMoments(&moments, scale, ellipse));
    return moveCentre(ellipse, mean);
}

// Two passes, because the mean must be known before fourth powers are formed: at x = 1e6, x^4 is
// 1e24, far beyond the 53 bits of a double, and the spread of the points would be lost in
// rounding.
kStatus ellipseFitDirectPoints(const kmath_vect* points, int32_t n, kmath_shapeEllipse* ellipse) {
    if (n <= 0) {
        return kmath_errDegenerate;
    }
    double sumX = 0.0;
    double sumY = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        sumX += points[i].x;
        sumY += points[i].y;
    }
    const double reciprocal = 1.0 / n;
    const kmath_vect mean{sumX * reciprocal, sumY * reciprocal};

    kmath_ellipseMoments moments;
    KORFIT_CHECK(kmath_ellipseMoments_init(&moments));
    for (int32_t i = 0; i < n; ++i) {
        const kmath_vect centred{points[i].x - mean.x, points[i].y - mean.y};
        KORFIT_CHECK(kmath_ellipseMoments_add(&moments, &centred));
    }
    return ellipseFromCentredMoments(moments, mean, ellipse);
}

// An empty vector gives n = 0, which is refused as degenerate before any point is read.
kStatus kmath_ellipseFitDirect(const kstd_vector_kmath_vect* points, kmath_shapeEllipse* ellipse) {
    const kmath_vect* begin = nullptr;
    int32_t n = 0;
    KORFIT_CHECK(kstd_vector_kmath_vect_getBeginSizeConst(points, &begin, &n));
    return ellipseFitDirectPoints(begin, n, ellipse);
}

}  // namespace korfit::ellipse
