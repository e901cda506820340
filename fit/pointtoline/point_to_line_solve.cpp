// The exported 6-degree-of-freedom solve of a point-to-line accumulator: the
// stationarity conditions of its objective as 6 x 6 normal equations,
// solved by the runtime.
#include <cmath>

#include "common/cleanup_scope.h"
#include "korrt/matrix.h"
#include "pointtoline/point_to_line_accumulator.h"

namespace korfit::pointtoline {
namespace {

constexpr int32_t kParameterCount = 6;
// Option of the runtime's dense solve used by this fit.
constexpr int32_t kSolveOption = 1;
// Largest condition the solve accepts before it refuses the system.
constexpr double kSolveConditionLimit = 1e12;

// H (symmetric: H_jj = 2*q_jj, H_jk = H_kj = q_jk) and g (g_j = -l_j) of
// the stationarity conditions dE/du = 0.
void fillNormalEquations(const kfit_pointLineVals& v, kmath_nmmatrix* h, kmath_nmmatrix* g) {
    // Row j of the record: q_jj, q_j(j+1) ... q_j5, l_j.
    const double rows[kParameterCount][kParameterCount + 1] = {
        {v.q00, v.q01, v.q02, v.q03, v.q04, v.q05, v.l0},
        {0.0, v.q11, v.q12, v.q13, v.q14, v.q15, v.l1},
        {0.0, 0.0, v.q22, v.q23, v.q24, v.q25, v.l2},
        {0.0, 0.0, 0.0, v.q33, v.q34, v.q35, v.l3},
        {0.0, 0.0, 0.0, 0.0, v.q44, v.q45, v.l4},
        {0.0, 0.0, 0.0, 0.0, 0.0, v.q55, v.l5},
    };
    for (int j = 0; j < kParameterCount; ++j) {
        h->rows[j][j] = 2.0 * rows[j][j];
        for (int k = j + 1; k < kParameterCount; ++k) {
            h->rows[j][k] = rows[j][k];
            h->rows[k][j] = rows[j][k];
        }
        g->rows[j][0] = -rows[j][kParameterCount];
    }
}

}  // namespace

kStatus solveSixDof(const kfit_pointLineVals* vals, kmath_xformLinear* transform, double* condition) {
    CleanupScope<3> scope;
    kmath_nmmatrix h;
    KORFIT_TRY(scope, kmath_nmmatrix_constructRowsCols(&h, kParameterCount, kParameterCount));
    scope.add<kmath_nmmatrix_destruct>(0, kmath_cleanupAlways, &h);
    kmath_nmmatrix g;
    KORFIT_TRY(scope, kmath_nmmatrix_constructRowsCols(&g, kParameterCount, 1));
    scope.add<kmath_nmmatrix_destruct>(1, kmath_cleanupAlways, &g);
    kmath_nmmatrix u;
    KORFIT_TRY(scope, kmath_nmmatrix_construct(&u));
    scope.add<kmath_nmmatrix_destruct>(2, kmath_cleanupAlways, &u);

    fillNormalEquations(*vals, &h, &g);
    // The solve leaves the system's condition number in scratch.
    double scratch = 0.0;
    KORFIT_TRY(scope, kmath_nmmatrix_solve(&h, &g, &u, kSolveOption, &scratch, kSolveConditionLimit));
    double solution[kParameterCount];
    for (int j = 0; j < kParameterCount; ++j) {
        solution[j] = u.rows[j][0];
        // A solution that is not a number (non-finite sums) describes no
        // transform: it fails rather than being written.
        if (!std::isfinite(solution[j])) {
            return scope.finish(kmath_errUnderdetermined);
        }
    }
    transform->translation.x = solution[4];
    transform->translation.y = solution[5];
    transform->matrix.m00 = solution[0];
    transform->matrix.m01 = solution[1];
    transform->matrix.m10 = solution[2];
    transform->matrix.m11 = solution[3];
    *condition = scratch > 1.0 ? scratch : 1.0;
    return scope.finish(0);
}

}  // namespace korfit::pointtoline

extern "C" KORFIT_API kStatus kmath_pointToLineFit6Dof_(const kfit_pointLineVals* vals,
                                                        kmath_xformLinear* transform) {
    if (vals == nullptr || transform == nullptr) {
        return ksys_errNullPointer;
    }
    double condition = 0.0;
    return korfit::pointtoline::solveSixDof(vals, transform, &condition);
}
