// Line fit entries and the dispatch to the three algorithms.
#include "common/acceptance.h"
#include "common/cleanup_scope.h"
#include "common/finite_result.h"
#include "common/null_arrays.h"
#include "korfit/line_fit.h"
#include "line/line_algorithms.h"

namespace {

constexpr int32_t kModeLeastSquares = 0;
constexpr int32_t kModeMinimumZone = 1;
constexpr int32_t kFirstSortedWindowCount = 4;  // ignoreCount from which the exhaustive search is replaced

// The direction read back through the runtime; a getter that fails counts as
// no direction.
bool lineDirectionFinite(const kmath_shapeFLine& line) {
    double c = 0.0;
    double s = 0.0;
    return kmath_shapeFLine_getCosine(&line, &c) >= 0 && kmath_shapeFLine_getSine(&line, &s) >= 0 &&
           korfit::allFinite(c, s);
}

}  // namespace

extern "C" {

KORFIT_API kStatus kmath_lineFit(const kmath_vect* points, int32_t count, const kmath_lineFitParams* params,
                                 kmath_lineFitResult* result) {
    if (params == nullptr || result == nullptr || korfit::missingArray(points, count)) {
        return ksys_errNullPointer;
    }
    korfit::CleanupScope<1> scope;
    // The local copy is filled once, straight from the caller's array; a
    // count of 0 or below copies nothing.
    kstd_vector_kmath_vect local;
    const int32_t copied = count > 0 ? count : 0;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_constructFromArray(&local, copied > 0 ? points : nullptr, copied));
    scope.add<kstd_vector_kmath_vect_destruct>(0, kmath_cleanupAlways, &local);
    return scope.finish(kmath_lineFitVector(&local, params, result));
}

KORFIT_API kStatus kmath_lineFitVector(const kstd_vector_kmath_vect* points, const kmath_lineFitParams* params,
                                       kmath_lineFitResult* result) {
    if (points == nullptr || params == nullptr || result == nullptr) {
        return ksys_errNullPointer;
    }
    if (korfit::isBelowZero(params->rmsThreshold)) {
        return kmath_errRmsThreshold;
    }
    if (params->ignoreCount < 0) {
        return kmath_errIgnoreCount;
    }
    kStatus status = 0;
    const int32_t k = params->ignoreCount;
    if (params->mode == kModeLeastSquares) {
        status = k >= kFirstSortedWindowCount
                     ? korfit::line::kmath_lineFitSortedWindows(points, k, &result->line, &result->rms,
                                                                &result->ignoredIndices)
                     : korfit::line::kmath_lineFitLeastSquares(points, k, &result->line, &result->rms,
                                                               &result->ignoredIndices);
    } else if (params->mode == kModeMinimumZone) {
        status = korfit::line::kmath_lineFitMinimumZone(points, k, &result->line, &result->rms,
                                                        &result->ignoredIndices);
    } else {
        return kmath_errBadMode;
    }
    if (status < 0) {
        return status;
    }
    // A line or rms that is not finite (non-finite or overflowing points, or
    // no candidate at all) describes no fit: it is refused, not accepted.
    if (!korfit::allFinite(result->line.distance, result->rms) || !lineDirectionFinite(result->line)) {
        result->accepted = 0;
        return kmath_errDegenerate;
    }
    result->accepted = korfit::acceptedFor(result->rms, params->rmsThreshold);
    return status;
}

}  // extern "C"
