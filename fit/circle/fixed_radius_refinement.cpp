// The exported centre refinement of a circle whose radius is fixed: the centre
// minimising sum (|p - c|^2 - R^2)^2, found by the runtime's Levenberg-Marquardt
// solver on the stationarity system grad F = 0 with the exact Hessian as its
// Jacobian.
//
// The work is done in coordinates scaled by 1/R and centred on the points'
// mean, where the radius is 1: the objective's gradient and Hessian are then
// polynomials in nine power sums of the centred points, so each solver step
// costs the same whatever the number of points, and the solve does not depend
// on where the points lie or on their unit.
#include <cmath>

#include "common/cleanup_scope.h"
#include "common/finite_result.h"
#include "korfit/circle_fit.h"
#include "korrt/levmarq.h"

namespace {

constexpr int32_t kMinimumPointCount = 3;
constexpr int32_t kParameterCount = 2;    // the centre (a, b) in the normalised coordinates
constexpr double kSolverTolerance = 1e-8;  // both the gradient and the step tolerance
constexpr int32_t kSolverIterationLimit = 100;

// Power sums of the centred, scaled points u_i = (x, y), the data the solver
// hands to both callbacks.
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
    }
}

// Writes (dF/da, dF/db) of F(a, b) = sum ((x - a)^2 + (y - b)^2 - 1)^2.
kStatus kmath_fixedRadiusCenterGradient(void* /*context*/, const kmath_nmmatrix* parameters, kmath_nmmatrix* values,
                                        void* data) {
    const auto& s = *static_cast<const kmath_fixedRadiusCenterSums*>(data);
    const double a = parameters->rows[0][0];
    const double b = parameters->rows[0][1];
    const double n = s.pointCount;
    values->rows[0][0] = 4.0 * n * a * a * a - 12.0 * a * a * s.sumX + 12.0 * a * s.sumX2 - 4.0 * s.sumX3 +
                         4.0 * n * a * b * b - 4.0 * b * b * s.sumX - 8.0 * a * b * s.sumY + 8.0 * b * s.sumXY +
                         4.0 * a * s.sumY2 - 4.0 * s.sumXY2 - 4.0 * n * a + 4.0 * s.sumX;
    values->rows[0][1] = 4.0 * n * a * a * b - 4.0 * a * a * s.sumY - 8.0 * a * b * s.sumX + 8.0 * a * s.sumXY +
                         4.0 * b * s.sumX2 - 4.0 * s.sumX2Y + 4.0 * n * b * b * b - 12.0 * b * b * s.sumY +
                         12.0 * b * s.sumY2 - 4.0 * s.sumY3 - 4.0 * n * b + 4.0 * s.sumY;
    return 0;
}

// The Hessian of F as the Jacobian J of the gradient system, with J^T g for
// the gradient g the solver passes in and J^T J.
kStatus kmath_fixedRadiusCenterHessian(void* /*context*/, const kmath_nmmatrix* parameters,
                                       const kmath_nmmatrix* values, kmath_nmmatrix* jacobian, kmath_nmmatrix* jtv,
                                       kmath_nmmatrix* jtj, void* data) {
    const auto& s = *static_cast<const kmath_fixedRadiusCenterSums*>(data);
    const double a = parameters->rows[0][0];
    const double b = parameters->rows[0][1];
    const double n = s.pointCount;
    const double haa = 12.0 * n * a * a - 24.0 * a * s.sumX + 12.0 * s.sumX2 + 4.0 * n * b * b - 8.0 * b * s.sumY +
                       4.0 * s.sumY2 - 4.0 * n;
    const double hab = 8.0 * n * a * b - 8.0 * b * s.sumX - 8.0 * a * s.sumY + 8.0 * s.sumXY;
    const double hbb = 4.0 * n * a * a - 8.0 * a * s.sumX + 4.0 * s.sumX2 + 12.0 * n * b * b - 24.0 * b * s.sumY +
                       12.0 * s.sumY2 - 4.0 * n;
    const double ga = values->rows[0][0];
    const double gb = values->rows[0][1];
    jacobian->rows[0][0] = haa;
    jacobian->rows[0][1] = hab;
    jacobian->rows[1][0] = hab;
    jacobian->rows[1][1] = hbb;
    jtv->rows[0][0] = haa * ga + hab * gb;
    jtv->rows[0][1] = hab * ga + hbb * gb;
    jtj->rows[0][0] = haa * haa + hab * hab;
    jtj->rows[0][1] = (haa + hbb) * hab;
    jtj->rows[1][0] = (haa + hbb) * hab;
    jtj->rows[1][1] = hbb * hbb + hab * hab;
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

    kmath_fixedRadiusCenterSums sums;
    kmath_levmarqsolve solver;
    KORFIT_TRY(scope, kmath_levmarqsolve_construct(&solver));
    scope.add<kmath_levmarqsolve_destruct>(3, kmath_cleanupAlways, &solver);
    KORFIT_TRY(scope, kmath_levmarqsolve_setSys(&solver, kmath_fixedRadiusCenterGradient,
                                                kmath_fixedRadiusCenterHessian, kParameterCount, kParameterCount,
                                                &startMatrix, 1, &sums));
    solver.gradientTolerance = kSolverTolerance;
    solver.stepTolerance = kSolverTolerance;
    solver.iterationLimit = kSolverIterationLimit;
    kmath_fixedRadiusCenterSums_accumulate(&sums, u, count);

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
