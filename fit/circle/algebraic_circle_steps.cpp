/*
 * Supplies the numerical steps of an algebraic circle fit, posed as the generalised eigenproblem M
 * v = eta N v for v = (A, B, C, D) in A*z + B*x + C*y + D = 0, with z = x^2 + y^2. The moments
 * come first, because they hold the shift and scale that put points into normalised coordinates,
 * and every later step up to the eigenvector works in those. M and N are built from the moments,
 * their quartic gives the candidate eta, and the chosen eta gives v. The rms step stands apart: it
 * takes the finished circle in the same coordinates as the points. Failures travel back as a
 * kStatus, or as a flag where no circle is a normal outcome.
 */
#include "circle/algebraic_circle_steps.h"
#include "circle/circle_rms.h"

#include <cmath>
#include <utility>

#include "common/cleanup_scope.h"
#include "korfit/status.h"
#include "korrt/matrix.h"
#include "korrt/polynomial.h"

namespace korfit::circle {

namespace {

constexpr double kMinimumWeightSum = 1e-12;        // total weight that still defines means
constexpr double kCollinearEigenvalue = 1e-24;     // smaller scatter eigenvalue (trace 1) of collinear points
constexpr double kCollinearScreen = 1e-12;         // above this the closed-form eigenvalue is conclusive
constexpr double kPseudoInverseThreshold = 1e10;   // condition bound of the inverted part of M
constexpr double kRootResidual = 1e-12;            // |p(eta)| below which a root is an eigenvalue
// Roots below this are not admitted: with M positive semi-definite an
// eigenvalue eta = xi^T M xi / xi^T N xi is negative only for a vector with
// xi^T N xi < 0, which cannot meet the constraint xi^T N xi = 1 (for Pratt:
// an imaginary radius). The tolerance (normalised coordinates, <z> = 1)
// admits the rounding of an exact zero root.
constexpr double kNegativeRootTolerance = 1e-12;
constexpr int32_t kMatrixSize = 4;

// One term of the Leibniz expansion of a 4x4 determinant: row i takes its factor from column
// index[i], and sign is the parity of the permutation, +1 or -1.
struct Permutation {
    std::array<int, 4> index;
    double sign;
};

// The 24 permutations of (0, 1, 2, 3) with their parity signs.
constexpr std::array<Permutation, 24> makePermutations() {
    std::array<Permutation, 24> table{};
    int next = 0;
    for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 4; ++b) {
            for (int c = 0; c < 4; ++c) {
                for (int d = 0; d < 4; ++d) {
                    // Of the 4^4 = 256 tuples only the 24 without a repeated value pass, so next
                    // ends at 24 and fills the table exactly.
                    if (a == b || a == c || a == d || b == c || b == d || c == d) {
                        continue;
                    }
                    const std::array<int, 4> p{a, b, c, d};
                    // The parity is that of the number of pairs standing in the wrong order: (1,
                    // 0, 2, 3) has one such pair and gets -1, (1, 2, 0, 3) has two and gets +1.
                    int inversions = 0;
                    for (int i = 0; i < 4; ++i) {
                        for (int j = i + 1; j < 4; ++j) {
                            inversions += p[i] > p[j] ? 1 : 0;
                        }
                    }
                    table[next++] = Permutation{p, inversions % 2 == 0 ? 1.0 : -1.0};
                }
            }
        }
    }
    return table;
}

constexpr std::array<Permutation, 24> kPermutations = makePermutations();

// Matrix4 is stored row by row, so (1, 2) is element 6. Indices are not checked.
inline double& at(Matrix4& m, int i, int j) {
    return m[static_cast<size_t>(i * 4 + j)];
}
inline double at(const Matrix4& m, int i, int j) {
    return m[static_cast<size_t>(i * 4 + j)];
}

struct Normalised {
    double x, y, z;
};

// The shift is the negated weighted mean, so it is added, and it must be applied before the scale.
// z is formed from the normalised x and y, which keeps it near 1 even for points far from the
// origin.
inline Normalised normalise(const kf_circleMoments& m, const kmath_vect& p) {
    const double x = (p.x + m.shiftX) * m.scale;
    const double y = (p.y + m.shiftY) * m.scale;
    return Normalised{x, y, x * x + y * y};
}

// Null weights mean that every point has weight 1, so the steps that read weights through here
// also serve an unweighted fit.
inline double weightOf(const double* weights, int32_t i) {
    return weights == nullptr ? 1.0 : weights[i];
}

// The shape is checked first because the loops index the rows with fixed bounds of 4. On a
// mismatch nothing is written.
kStatus copyIntoRuntime(const Matrix4& from, kmath_nmmatrix* to) {
    if (to->rowCount != kMatrixSize || to->columnCount != kMatrixSize) {
        return kmath_errMatrixShape;
    }
    for (int i = 0; i < kMatrixSize; ++i) {
        for (int j = 0; j < kMatrixSize; ++j) {
            to->rows[i][j] = at(from, i, j);
        }
    }
    return 0;
}

kStatus copyFromRuntime(const kmath_nmmatrix& from, Matrix4* to) {
    if (from.rowCount != kMatrixSize || from.columnCount != kMatrixSize) {
        return kmath_errMatrixShape;
    }
    for (int i = 0; i < kMatrixSize; ++i) {
        for (int j = 0; j < kMatrixSize; ++j) {
            at(*to, i, j) = from.rows[i][j];
        }
    }
    return 0;
}

}  // namespace

// Needs count >= 1, since the first point is read before any loop. The mean and spread are taken
// relative to that point, so that a small figure far from the origin does not lose its digits in
// the squares. For the corners (0,0), (2,0), (0,2), (2,2) the shifts are -1 and the variances 1 +
// 1, so the scale is 1/sqrt(2) and each corner gets z = 1. The output is written only on success.
kStatus kf_computeCircleMoments(const kmath_vect* points, int32_t count, const double* weights,
                                kf_circleMoments* moments) {
    // First pass, about the first point.
    const kmath_vect reference = points[0];
    double w = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, syy = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const double wi = weightOf(weights, i);
        const double dx = points[i].x - reference.x;
        const double dy = points[i].y - reference.y;
        w += wi;
        sx += wi * dx;
        sy += wi * dy;
        sxx += wi * dx * dx;
        syy += wi * dy * dy;
    }
    // Written as a negated comparison so that a NaN weight sum is refused along with one that is
    // too small to divide by.
    if (!(w > kMinimumWeightSum)) {
        return kmath_errTooFewPoints;
    }
    const double meanDx = sx / w;
    const double meanDy = sy / w;
    kf_circleMoments m;
    // The scale makes the mean of z equal to 1, on which the fixed tolerances of the later steps
    // rely. Coincident points have zero spread and give an infinite scale and NaN moments without
    // an error here; kf_circlePointsCollinear must therefore run before the moments are used
    // further.
    m.scale = 1.0 / std::sqrt((syy / w - meanDy * meanDy) + (sxx / w - meanDx * meanDx));
    m.shiftX = -(reference.x + meanDx);
    m.shiftY = -(reference.y + meanDy);

    // Second pass, in normalised coordinates.
    double total = 0.0;
    double x = 0.0, y = 0.0, z = 0.0, xy = 0.0, zx = 0.0, zy = 0.0, xx = 0.0, yy = 0.0, zz = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const double wi = weightOf(weights, i);
        const Normalised q = normalise(m, points[i]);
        total += wi;
        x += wi * q.x;
        y += wi * q.y;
        z += wi * q.z;
        xy += wi * q.x * q.y;
        zx += wi * q.z * q.x;
        zy += wi * q.z * q.y;
        xx += wi * q.x * q.x;
        yy += wi * q.y * q.y;
        zz += wi * q.z * q.z;
    }
    if (!(total > kMinimumWeightSum)) {
        return kmath_errTooFewPoints;
    }
    m.xMean = x / total;
    m.yMean = y / total;
    m.zMean = z / total;
    m.xyMean = xy / total;
    m.zxMean = zx / total;
    m.zyMean = zy / total;
    m.xxMean = xx / total;
    m.yyMean = yy / total;
    m.zzMean = zz / total;
    *moments = m;
    return 0;
}

// Finds the smaller eigenvalue of the 2x2 scatter matrix [a b; b c], whose trace is 1 after
// normalisation. It is the mean squared distance from the best line through the centroid. For
// points on y = x, a = b = c = 0.5 gives 0.5 - 0.5 = 0, the axis angle is pi/4 and each offset
// across it vanishes, so the answer is true.
bool kf_circlePointsCollinear(const kmath_vect* points, int32_t count, const double* weights,
                              const kf_circleMoments& moments) {
    const double a = moments.xxMean;
    const double b = moments.xyMean;
    const double c = moments.yyMean;
    const double half = 0.5 * (a - c);
    const double smaller = 0.5 * (a + c) - std::sqrt(half * half + b * b);
    if (smaller > kCollinearScreen) {
        return false;
    }
    // Only NaN differs from itself.
    if (!(smaller == smaller)) {
        return true;  // zero or non-finite spread
    }
    // The closed form is only accurate to rounding of the moments (about
    // 1e-16); the mean squared offset across the principal axis, summed over
    // the points, gives the smaller eigenvalue to full precision.
    const double angle = 0.5 * std::atan2(2.0 * b, a - c);
    const double cs = std::cos(angle);
    const double sn = std::sin(angle);
    double total = 0.0;
    double sum = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const double wi = weightOf(weights, i);
        const Normalised q = normalise(moments, points[i]);
        const double across = -sn * q.x + cs * q.y;
        total += wi;
        sum += wi * across * across;
    }
    // The limit of 1e-24 on a mean square corresponds to an rms offset of 1e-12 times the spread.
    // The negated comparison also counts a NaN quotient as collinear.
    return !(sum / total > kCollinearEigenvalue);
}

// The weighted mean of xi xi^T for xi = (z, x, y, 1), so v^T M v is the mean squared algebraic
// residual of the circle v. This order of coordinates must match the one in N and in the
// eigenvector.
Matrix4 kf_circleMomentMatrix(const kf_circleMoments& m) {
    return Matrix4{m.zzMean, m.zxMean, m.zyMean, m.zMean,   //
                   m.zxMean, m.xxMean, m.xyMean, m.xMean,   //
                   m.zyMean, m.xyMean, m.yyMean, m.yMean,   //
                   m.zMean,  m.xMean,  m.yMean,  1.0};
}

Matrix4 kf_buildCircleConstraint(const kf_circleMoments& m, uint32_t constraint) {
    Matrix4 n{};
    switch (constraint) {
        case 0:  // Kasa: A^2 = 1
            at(n, 0, 0) = 1.0;
            break;
        case 1:  // Pratt: B^2 + C^2 - 4AD = 1
            // The product A*D is met twice in the quadratic form, once on each side of the
            // diagonal, so two entries of -2 give -4AD.
            at(n, 0, 3) = at(n, 3, 0) = -2.0;
            at(n, 1, 1) = at(n, 2, 2) = 1.0;
            break;
        default: {  // Taubin, and the augmented forms built on it
            // As a quadratic form this base is the weighted mean of (2Ax + B)^2 + (2Ay + C)^2, the
            // squared gradient of the circle's equation at the points.
            at(n, 0, 0) = 4.0 * m.zMean;
            at(n, 0, 1) = at(n, 1, 0) = 2.0 * m.xMean;
            at(n, 0, 2) = at(n, 2, 0) = 2.0 * m.yMean;
            at(n, 1, 1) = at(n, 2, 2) = 1.0;
            if (constraint >= 3) {
                const Vector4 mean{m.zMean, m.xMean, m.yMean, 1.0};
                for (int i = 0; i < 4; ++i) {
                    for (int j = 0; j < 4; ++j) {
                        at(n, i, j) += 2.0 * (mean[static_cast<size_t>(i)] + mean[static_cast<size_t>(j)]);
                    }
                }
            }
            break;
        }
    }
    return n;
}

// Subtracts from N, in place, three terms per point built from G, the pseudo-inverse of M. A plain
// inverse would not do, because M is singular when the points lie exactly on a circle. Whatever
// can fail comes before the loop over the points, so on an error N is unchanged.
kStatus kf_correctCircleConstraint(const kmath_vect* points, int32_t count, const kf_circleMoments& moments,
                                   const Matrix4& m, Matrix4* n) {
    CleanupScope<2> scope;
    kmath_nmmatrix runtimeM;
    kmath_nmmatrix runtimeG;
    KORFIT_TRY(scope, kmath_nmmatrix_constructRowsColsVal(&runtimeM, kMatrixSize, kMatrixSize, 0.0));
    // Each matrix is registered right after its own construction, so the scope never holds one
    // that was not built.
    scope.add<kmath_nmmatrix_destruct>(0, kmath_cleanupAlways, &runtimeM);
    KORFIT_TRY(scope, kmath_nmmatrix_constructRowsColsVal(&runtimeG, kMatrixSize, kMatrixSize, 0.0));
    scope.add<kmath_nmmatrix_destruct>(1, kmath_cleanupAlways, &runtimeG);
    KORFIT_TRY(scope, copyIntoRuntime(m, &runtimeM));
    KORFIT_TRY(scope, kmath_nmmatrix_pseudoInverse(&runtimeM, kPseudoInverseThreshold, &runtimeG));
    Matrix4 g{};
    KORFIT_TRY(scope, copyFromRuntime(runtimeG, &g));

    // Every point counts once: the weights do not enter the correction.
    const double f = 1.0 / (static_cast<double>(count) * static_cast<double>(count));
    Matrix4& out = *n;
    for (int32_t p = 0; p < count; ++p) {
        const Normalised q = normalise(moments, points[p]);
        const Vector4 xi{q.z, q.x, q.y, 1.0};
        Matrix4 v{};
        at(v, 0, 0) = 4.0 * q.z;
        at(v, 0, 1) = at(v, 1, 0) = q.x;
        at(v, 0, 2) = at(v, 2, 0) = q.y;
        at(v, 1, 1) = at(v, 2, 2) = 1.0;

        // G*xi, then S = V*G*(xi xi^T) = (V*G*xi) xi^T.
        Vector4 gxi{};
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                gxi[static_cast<size_t>(i)] += at(g, i, j) * xi[static_cast<size_t>(j)];
            }
        }
        Vector4 vgxi{};
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                vgxi[static_cast<size_t>(i)] += at(v, i, j) * gxi[static_cast<size_t>(j)];
            }
        }
        double traceGV = 0.0;
        double xiGxi = 0.0;
        for (int i = 0; i < 4; ++i) {
            xiGxi += xi[static_cast<size_t>(i)] * gxi[static_cast<size_t>(i)];
            for (int j = 0; j < 4; ++j) {
                traceGV += at(g, i, j) * at(v, j, i);
            }
        }
        // S and its transpose are subtracted together, which keeps N symmetric.
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                const double s = vgxi[static_cast<size_t>(i)] * xi[static_cast<size_t>(j)];
                const double st = vgxi[static_cast<size_t>(j)] * xi[static_cast<size_t>(i)];
                at(out, i, j) -= f * (s + st);
            }
        }
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                at(out, i, j) -= f * traceGV * (xi[static_cast<size_t>(i)] * xi[static_cast<size_t>(j)]);
            }
        }
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                at(out, i, j) -= f * xiGxi * at(v, i, j);
            }
        }
    }
    return scope.finish(0);
}

// Expands det(M - eta*N) over the permutations and returns the coefficients in ascending order:
// c[0] is det M and c[4] is det N. A singular N lowers the degree; with constraint 0 only c[0] and
// c[1] can be nonzero.
std::array<double, 5> kf_circleQuartic(const Matrix4& m, const Matrix4& n) {
    std::array<double, 5> c{};
    for (const Permutation& perm : kPermutations) {
        // The product over the rows of (m - eta*n), as a polynomial in eta.
        std::array<double, 5> product{1.0, 0.0, 0.0, 0.0, 0.0};
        for (int row = 0; row < 4; ++row) {
            const int column = perm.index[static_cast<size_t>(row)];
            const double constant = at(m, row, column);
            const double linear = -at(n, row, column);
            // Multiplies the polynomial by (constant + linear*eta) in place. The powers run
            // downwards because each needs the old value of the one below. With constant 2 and
            // linear -1 the first row turns 1 into 2 - eta.
            for (int power = row + 1; power >= 1; --power) {
                product[static_cast<size_t>(power)] =
                    product[static_cast<size_t>(power)] * constant + product[static_cast<size_t>(power - 1)] * linear;
            }
            product[0] *= constant;
        }
        for (size_t power = 0; power < 5; ++power) {
            c[power] += perm.sign * product[power];
        }
    }
    return c;
}

// Picks the root of smallest magnitude, giving roots that are not negative precedence over
// negative ones: from -0.01, 0.02 and 0.9 it takes 0.02. If no root qualifies, the status is still
// 0, found is false and eta is left as it was, so the caller must test found.
kStatus kf_chooseCircleEigenvalue(const std::array<double, 5>& coefficients, double* eta, bool* found) {
    *found = false;
    CleanupScope<2> scope;
    kstd_vectord coefficientVector;
    kstd_vectord roots;
    KORFIT_TRY(scope, kstd_vectord_construct(&coefficientVector, 5));
    scope.add<kstd_vectord_destruct>(0, kmath_cleanupAlways, &coefficientVector);
    KORFIT_TRY(scope, kstd_vectord_construct(&roots, 4));
    scope.add<kstd_vectord_destruct>(1, kmath_cleanupAlways, &roots);
    double* coefficientBegin = nullptr;
    KORFIT_TRY(scope, kstd_vectord_getBegin(&coefficientVector, &coefficientBegin));
    for (size_t i = 0; i < 5; ++i) {
        coefficientBegin[i] = coefficients[i];
    }
    double* rootBegin = nullptr;
    KORFIT_TRY(scope, kstd_vectord_getBegin(&roots, &rootBegin));
    KORFIT_TRY(scope, kmath_solvePolynomialNumerically(&coefficientVector, &roots));
    int32_t rootCount = 0;
    KORFIT_TRY(scope, kstd_vectord_getSize(&roots, &rootCount));
    struct Choice {
        double eta = 0.0;
        bool found = false;
    };
    Choice admissible;  // roots >= -tolerance
    Choice negative;    // the others
    for (int32_t i = 0; i < rootCount; ++i) {
        const double root = rootBegin[i];
        // Horner evaluation from the highest coefficient down.
        double value = coefficients[4];
        for (int power = 3; power >= 0; --power) {
            value = value * root + coefficients[static_cast<size_t>(power)];
        }
        // Each value from the solver is put back into the quartic and dropped unless it nearly
        // solves it; a NaN fails this comparison too.
        if (!(std::fabs(value) < kRootResidual)) {
            continue;
        }
        Choice& choice = root >= -kNegativeRootTolerance ? admissible : negative;
        if (!choice.found || std::fabs(root) < std::fabs(choice.eta)) {
            choice.eta = root;
            choice.found = true;
        }
    }
    // Only where every eigenvalue is negative (constraint 4, whose corrected
    // N can be indefinite) the smallest in magnitude still gives the circle.
    const Choice& chosen = admissible.found ? admissible : negative;
    *found = chosen.found;
    if (chosen.found) {
        *eta = chosen.eta;
    }
    return scope.finish(0);
}

// The components are the cofactors of row 0 of M - eta*N. At an eigenvalue that matrix is
// singular, so all its rows are orthogonal to this vector, which makes it an eigenvector if it is
// not zero. Its length is arbitrary, and only ratios of components have a meaning. For a symmetric
// matrix of rank 3 the vector is proportional to A times the eigenvector, so it vanishes when A =
// 0, a line; the caller's curvature test rejects that.
Vector4 kf_solveCircleEigenproblem(const Matrix4& m, const Matrix4& n, double eta) {
    Matrix4 shifted{};
    for (size_t i = 0; i < 16; ++i) {
        shifted[i] = m[i] - eta * n[i];
    }
    Vector4 v{};
    for (const Permutation& perm : kPermutations) {
        const auto& p = perm.index;
        // The factor of row 0 is left out of each product, which turns the determinant's terms
        // into the cofactor of column p[0].
        v[static_cast<size_t>(p[0])] += perm.sign * at(shifted, 1, p[1]) * at(shifted, 2, p[2]) * at(shifted, 3, p[3]);
    }
    return v;
}

// Unlike the steps before it, this takes the centre and radius in the coordinates of the points
// passed in, so the rms is in their units. A total weight that is not positive gives 0 instead of
// a division by zero.
double kf_weightedCircleRms(const kmath_vect* points, int32_t count, const double* weights, const kmath_vect& centre,
                            double radius) {
    double total = 0.0;
    const double sum = circleWeightedSquaredResidualSum(kmath_circle{centre, radius}, points, weights, count, &total);
    return total > 0.0 ? std::sqrt(sum / total) : 0.0;
}

}  // namespace korfit::circle
