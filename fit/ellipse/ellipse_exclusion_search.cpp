// The ellipse fit leaving k points out: every subset of k points is tried,
// in colexicographic order, and the one whose ellipse fits the kept points
// with the smallest radial rms wins.
#include <limits>

#include "common/cleanup_scope.h"
#include "common/finite_result.h"
#include "ellipse/ellipse_algorithms.h"
#include "korrt/sys.h"

namespace korfit::ellipse {
namespace {

// A subset whose points give no ellipse is skipped, not a failure.
bool yieldsNoEllipse(kStatus status) {
    return status == kmath_errDegenerate || status == kmath_errConicNotEllipse || status == kmath_errConicImaginary;
}

bool isFinite(const kmath_shapeEllipse& e) {
    return allFinite(e.center.x, e.center.y, e.radii[0], e.radii[1], e.angle);
}

// The next subset after idx (strictly decreasing entries, idx[i] <= n - 1 - i):
// idx[0] changes fastest. False when every subset has been visited.
bool nextSubset(int32_t* idx, int32_t k, int32_t n) {
    for (int32_t i = 0; i < k; ++i) {
        idx[i] += 1;
        if (idx[i] < n - i) {
            for (int32_t j = i; j >= 1; --j) {
                idx[j - 1] = idx[j] + 1;
            }
            return true;
        }
    }
    return false;
}

}  // namespace

kStatus kmath_ellipseFitIgnoring(const kstd_vector_kmath_vect* points, int32_t k, double* rms,
                                 kmath_shapeEllipse* ellipse, kstd_vector32* ignoredIndices) {
    int32_t n = 0;
    KORFIT_CHECK(kstd_vector_kmath_vect_getSize(points, &n));

    CleanupScope<3> scope;
    kstd_vector_kmath_vect work;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_constructCopy(&work, points));
    scope.add<kstd_vector_kmath_vect_destruct>(0, kmath_cleanupAlways, &work);
    kstd_vector_kmath_vect kept;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_constructCopy(&kept, points));
    scope.add<kstd_vector_kmath_vect_destruct>(1, kmath_cleanupAlways, &kept);
    kstd_vector32 combination;
    KORFIT_TRY(scope, kstd_vector32_construct(&combination, k));
    scope.add<kstd_vector32_destruct>(2, kmath_cleanupAlways, &combination);

    int32_t* idx = nullptr;
    KORFIT_TRY(scope, kstd_vector32_getBegin(&combination, &idx));
    for (int32_t i = 0; i < k; ++i) {
        idx[i] = k - 1 - i;  // {0, ..., k - 1}, largest index first
    }
    double best = std::numeric_limits<double>::infinity();
    kmath_shapeEllipse bestEllipse{};
    do {
        KORFIT_TRY(scope, ksys_attention_check());
        KORFIT_TRY(scope, kstd_vector_kmath_vect_assign(&work, points));
        kmath_vect* w = nullptr;
        KORFIT_TRY(scope, kstd_vector_kmath_vect_getBegin(&work, &w));
        // The indices decrease, so these swaps move exactly the chosen points
        // to the last k places.
        for (int32_t i = 0; i < k; ++i) {
            const kmath_vect chosen = w[idx[i]];
            w[idx[i]] = w[n - 1 - i];
            w[n - 1 - i] = chosen;
        }
        KORFIT_TRY(scope, kstd_vector_kmath_vect_assign(&kept, &work));
        KORFIT_TRY(scope, kstd_vector_kmath_vect_resize(&kept, n - k));

        kmath_shapeEllipse scratch;
        const kStatus fitted = kmath_ellipseFitDirect(&kept, &scratch);
        if (yieldsNoEllipse(fitted)) {
            continue;
        }
        KORFIT_TRY(scope, fitted);
        KORFIT_TRY(scope, kmath_ellipseFitRms(&scratch, &kept, rms));
        if (*rms < best && isFinite(scratch)) {
            best = *rms;
            bestEllipse = scratch;
            KORFIT_TRY(scope, kstd_vector32_assign(ignoredIndices, &combination));
        }
    } while (nextSubset(idx, k, n));

    if (best == std::numeric_limits<double>::infinity()) {
        return scope.finish(kmath_errDegenerate);
    }
    *rms = best;
    *ellipse = bestEllipse;
    return scope.finish(0);
}

}  // namespace korfit::ellipse
