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

// What every fit does once its algorithm has run: a failure passes up with
// accepted untouched; a line or rms that is not finite (non-finite or
// overflowing points, or no candidate at all) describes no fit and is
// refused, not accepted; otherwise accepted follows the threshold.
kStatus concludeFit(kStatus status, const kmath_lineFitParams* params, kmath_lineFitResult* result) {
    if (status < 0) {
        return status;
    }
    if (!korfit::allFinite(result->line.distance, result->rms) || !lineDirectionFinite(result->line)) {
        result->accepted = 0;
        return kmath_errDegenerate;
    }
    result->accepted = korfit::acceptedFor(result->rms, params->rmsThreshold);
    return status;
}

}  // namespace

extern "C" {

KORFIT_API kStatus kmath_lineFit(const kmath_vect* points, int32_t count, const kmath_lineFitParams* params,
                                 kmath_lineFitResult* result) {
    if (params == nullptr || result == nullptr || korfit::missingArray(points, count)) {
        return ksys_errNullPointer;
    }
    const int32_t copied = count > 0 ? count : 0;
    if (params->mode == kModeLeastSquares && params->ignoreCount == 0) {
        // The fit of all points only reads them once: it runs on the caller's
        // array, with the vector entry's tests (only the threshold can fail
        // here) and its record writes, and allocates nothing.
        if (korfit::isBelowZero(params->rmsThreshold)) {
            return kmath_errRmsThreshold;
        }
        return concludeFit(korfit::line::kmath_lineFitAllPoints(points, copied, &result->line, &result->rms,
                                                                &result->ignoredIndices),
                           params, result);
    }
    korfit::CleanupScope<1> scope;
    // The searches keep their own storage anyway: the local copy is filled
    // once, straight from the caller's array; a count of 0 or below copies
    // nothing.
    kstd_vector_kmath_vect local;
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
    return concludeFit(status, params, result);
}

}  // extern "C"
