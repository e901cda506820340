// The exported centre refinement of a circle whose radius is fixed: the centre
// minimising sum (|p - c|^2 - R^2)^2, found by the runtime's Levenberg-Marquardt
// solver on the residuals themselves, so that every step it takes lowers the
// objective (the stationarity system grad F = 0 let it stop at saddles and
// maxima of this quartic, or above the start).
//
// The work is done in coordinates scaled by 1/R and centred on the points'
// mean, where the radius is 1. There the residual of point u_i = (x, y) is
//     e_i = (x - a)^2 + (y - b)^2 - 1 = xi_i . phi(a, b),
// with xi_i = (z, x, y, 1), z = x^2 + y^2, and phi = (1, -2a, -2b, a^2 + b^2 - 1),
// so sum e_i^2 = phi^T M phi with M = sum xi_i xi_i^T. With M = L L^T the
// four values f = L^T phi have exactly that sum of squares, and J = L^T dphi:
// the solver works on the residuals in closed form, from ten power sums of
// the centred points, and each step costs the same whatever the number of
// points.
#include <cmath>

#include "common/cleanup_scope.h"
#include "common/finite_result.h"
#include "korfit/circle_fit.h"
#include "korrt/levmarq.h"

namespace {

constexpr int32_t kMinimumPointCount = 3;
constexpr int32_t kParameterCount = 2;    // the centre (a, b) in the normalised coordinates
constexpr int32_t kEquationCount = 4;     // the compressed residuals L^T phi
// The step tolerance. Each step costs the same few operations, so the run
// may go on until the step is at the rounding level of the centre: with a
// nonzero residual at the minimum the steps converge only linearly, and a
// looser tolerance would leave the centre's last digits to the rounding path
// (the result would not follow a scaling of the points).
constexpr double kSolverTolerance = 1e-13;
constexpr int32_t kSolverIterationLimit = 100;
// A pivot of the factorisation of M below this fraction of M's largest
// diagonal entry is rounding of a direction M does not have (points exactly
// on a circle make M singular): that column of L is left at 0.
constexpr double kPivotFloor = 1e-15;

// Power sums of the centred, scaled points u_i = (x, y).
struct kmath_fixedRadiusCenterSums {
    double pointCount = 0.0;
    double sumX = 0.0;
    double sumY = 0.0;
    double sumXY = 0.0;
    double sumX2 = 0.0;
    double sumY2 = 0.0;
    double sumX2Y = 0.0;
    double sumXY2 = 0.0;
    double sumX3 = 0.0;
    double sumY3 = 0.0;
    double sumZ2 = 0.0;  // sum (x^2 + y^2)^2
};

void kmath_fixedRadiusCenterSums_accumulate(kmath_fixedRadiusCenterSums* sums, const kmath_vect* points,
                                            int32_t count) {
    *sums = kmath_fixedRadiusCenterSums{};
    for (int32_t i = 0; i < count; ++i) {
        const double x = points[i].x;
        const double y = points[i].y;
        const double x2 = x * x;
        const double y2 = y * y;
        sums->pointCount += 1.0;
        sums->sumX += x;
        sums->sumY += y;
        sums->sumXY += x * y;
        sums->sumX2 += x2;
        sums->sumY2 += y2;
        sums->sumX2Y += x2 * y;
        sums->sumXY2 += x * y2;
        sums->sumX3 += x2 * x;
        sums->sumY3 += y2 * y;
        sums->sumZ2 += (x2 + y2) * (x2 + y2);
    }
}

// What the solver hands to both callbacks: the lower-triangular factor L of
// M = sum xi xi^T, xi = (z, x, y, 1).
struct kmath_fixedRadiusCenterSystem {
    double factor[4][4] = {};
};

// M from the sums, then L with M = L L^T (a pivot at the rounding floor
// leaves its column 0: M is positive semi-definite).
void kmath_fixedRadiusCenterSystem_factor(kmath_fixedRadiusCenterSystem* system,
                                          const kmath_fixedRadiusCenterSums& s) {
    const double sumZ = s.sumX2 + s.sumY2;
    const double m[4][4] = {
        {s.sumZ2, s.sumX3 + s.sumXY2, s.sumX2Y + s.sumY3, sumZ},
        {s.sumX3 + s.sumXY2, s.sumX2, s.sumXY, s.sumX},
        {s.sumX2Y + s.sumY3, s.sumXY, s.sumY2, s.sumY},
        {sumZ, s.sumX, s.sumY, s.pointCount},
    };
    double largest = 0.0;
    for (int i = 0; i < 4; ++i) {
        largest = std::fmax(largest, m[i][i]);
    }
    auto& l = system->factor;
    for (int j = 0; j < 4; ++j) {
        double pivot = m[j][j];
        for (int k = 0; k < j; ++k) {
            pivot -= l[j][k] * l[j][k];
        }
        if (!(pivot > kPivotFloor * largest)) {
            for (int i = j; i < 4; ++i) {
                l[i][j] = 0.0;
            }
            continue;
        }
        l[j][j] = std::sqrt(pivot);
        for (int i = j + 1; i < 4; ++i) {
            double sum = m[i][j];
            for (int k = 0; k < j; ++k) {
                sum -= l[i][k] * l[j][k];
            }
            l[i][j] = sum / l[j][j];
        }
    }
}

// f = L^T phi(a, b), phi = (1, -2a, -2b, a^2 + b^2 - 1).
kStatus kmath_fixedRadiusCenterResiduals(void* /*context*/, const kmath_nmmatrix* parameters, kmath_nmmatrix* values,
                                         void* data) {
    const auto& l = static_cast<const kmath_fixedRadiusCenterSystem*>(data)->factor;
    const double a = parameters->rows[0][0];
    const double b = parameters->rows[0][1];
    const double phi[4] = {1.0, -2.0 * a, -2.0 * b, a * a + b * b - 1.0};
    for (int j = 0; j < kEquationCount; ++j) {
        double sum = 0.0;
        for (int i = j; i < 4; ++i) {
            sum += l[i][j] * phi[i];
        }
        values->rows[0][j] = sum;
    }
    return 0;
}

// J = L^T dphi, dphi/da = (0, -2, 0, 2a), dphi/db = (0, 0, -2, 2b); J^T f for
// the values f the solver passes, and J^T J.
kStatus kmath_fixedRadiusCenterJacobian(void* /*context*/, const kmath_nmmatrix* parameters,
                                        const kmath_nmmatrix* values, kmath_nmmatrix* jacobian, kmath_nmmatrix* jtv,
                                        kmath_nmmatrix* jtj, void* data) {
    const auto& l = static_cast<const kmath_fixedRadiusCenterSystem*>(data)->factor;
    const double a = parameters->rows[0][0];
    const double b = parameters->rows[0][1];
    const double dphi[2][4] = {{0.0, -2.0, 0.0, 2.0 * a}, {0.0, 0.0, -2.0, 2.0 * b}};
    double g[2] = {0.0, 0.0};
    double jj[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
    for (int j = 0; j < kEquationCount; ++j) {
        double row[2];
        for (int p = 0; p < kParameterCount; ++p) {
            double sum = 0.0;
            for (int i = j; i < 4; ++i) {
                sum += l[i][j] * dphi[p][i];
            }
            row[p] = sum;
            jacobian->rows[j][p] = sum;
        }
        for (int p = 0; p < kParameterCount; ++p) {
            g[p] += row[p] * values->rows[0][j];
            for (int q = 0; q < kParameterCount; ++q) {
                jj[p][q] += row[p] * row[q];
            }
        }
    }
    for (int p = 0; p < kParameterCount; ++p) {
        jtv->rows[0][p] = g[p];
        for (int q = 0; q < kParameterCount; ++q) {
            jtj->rows[p][q] = jj[p][q];
        }
    }
    return 0;
}

}  // namespace

extern "C" {

KORFIT_API kStatus kmath_refineCircleFixedRadiusCenterPosition(const kmath_vect* points, int32_t count,
                                                               const kmath_vect* start, double radius,
                                                               kmath_vect* center) {
    if (start == nullptr || center == nullptr || (points == nullptr && count > 0)) {
        return ksys_errNullPointer;
    }
    if (count < kMinimumPointCount) {
        return kmath_errFailure;
    }
    // The normalisation divides by the radius: a zero or non-finite radius
    // gives no centre. A negative radius is valid (only R^2 matters).
    if (radius == 0.0 || !std::isfinite(radius)) {
        return kmath_errNegativeRadius;
    }

    korfit::CleanupScope<4> scope;
    const double s = 1.0 / radius;
    kstd_vector_kmath_vect scaled;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_construct(&scaled, count));
    scope.add<kstd_vector_kmath_vect_destruct>(0, kmath_cleanupAlways, &scaled);
    kmath_vect* q = nullptr;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_getBegin(&scaled, &q));
    kmath_vect sum{0.0, 0.0};
    for (int32_t i = 0; i < count; ++i) {
        q[i] = kmath_vect{s * points[i].x, s * points[i].y};
        sum.x += q[i].x;
        sum.y += q[i].y;
    }
    const double reciprocalCount = 1.0 / static_cast<double>(count);
    const kmath_vect mean{sum.x * reciprocalCount, sum.y * reciprocalCount};

    kstd_vector_kmath_vect centred;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_construct(&centred, count));
    scope.add<kstd_vector_kmath_vect_destruct>(1, kmath_cleanupAlways, &centred);
    kmath_vect* u = nullptr;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_getBegin(&centred, &u));
    for (int32_t i = 0; i < count; ++i) {
        u[i] = kmath_vect{q[i].x - mean.x, q[i].y - mean.y};
    }

    kmath_nmmatrix startMatrix;
    KORFIT_TRY(scope, kmath_nmmatrix_construct(&startMatrix));
    scope.add<kmath_nmmatrix_destruct>(2, kmath_cleanupAlways, &startMatrix);
    KORFIT_TRY(scope, kmath_nmmatrix_resize(&startMatrix, 1, kParameterCount));
    startMatrix.rows[0][0] = s * start->x - mean.x;
    startMatrix.rows[0][1] = s * start->y - mean.y;

    kmath_fixedRadiusCenterSystem system;
    kmath_levmarqsolve solver;
    KORFIT_TRY(scope, kmath_levmarqsolve_construct(&solver));
    scope.add<kmath_levmarqsolve_destruct>(3, kmath_cleanupAlways, &solver);
    KORFIT_TRY(scope, kmath_levmarqsolve_setSys(&solver, kmath_fixedRadiusCenterResiduals,
                                                kmath_fixedRadiusCenterJacobian, kParameterCount, kEquationCount,
                                                &startMatrix, 1, &system));
    // The minimum to working precision: the run ends on the step rule or at
    // the rounding floor of the objective, not on a small gradient cosine.
    solver.gradientTolerance = 0.0;
    solver.stepTolerance = kSolverTolerance;
    solver.iterationLimit = kSolverIterationLimit;
    kmath_fixedRadiusCenterSums sums;
    kmath_fixedRadiusCenterSums_accumulate(&sums, u, count);
    kmath_fixedRadiusCenterSystem_factor(&system, sums);

    double scratch = 0.0;
    KORFIT_TRY(scope, kmath_levmarqsolve_minimize(&solver, &scratch));
    const kmath_vect solution{solver.estimate.rows[0][0], solver.estimate.rows[0][1]};

    kmath_vect shifted;
    kmath_vect refined;
    KORFIT_TRY(scope, kmath_vect_initAdd(&shifted, &solution, &mean));
    KORFIT_TRY(scope, kmath_vect_initMultiply(&refined, &shifted, radius));
    // Overflowing data (or a solver driven off to infinity) leaves no centre to report.
    if (!korfit::allFinite(refined.x, refined.y)) {
        return scope.finish(kmath_errDegenerate);
    }
    *center = refined;
    return scope.finish(0);
}

}  // extern "C"
