// Ellipse fit entries: validation, the point-count test, the reset, the
// dispatch to the direct fit or the search leaving points out, and the
// acceptance flag; the fixed-point entry.
#include <cstring>

#include "common/acceptance.h"
#include "common/cleanup_scope.h"
#include "common/finite_result.h"
#include "ellipse/ellipse_algorithms.h"

namespace {

using namespace korfit::ellipse;

// The fewest points that determine a conic.
constexpr int64_t kMinimumPoints = 5;

// Both the vector and the fixed-point entry call this before resetting the result, so refused
// parameters leave the result as it was. The ignore count is tested first and its error wins when
// both are bad.
kStatus validate(const kmath_ellipseFitParams* params) {
    if (params->ignoreCount < 0) {
        return kmath_errIgnoreCount;
    }
    if (korfit::isBelowZero(params->rmsThreshold)) {
        return kmath_errRmsThreshold;
    }
    return 0;
}

bool isFiniteFit(const kmath_shapeEllipse& e, double rms) {
    return korfit::allFinite(e.center.x, e.center.y, e.radii[0], e.radii[1], e.angle, rms);
}

}  // namespace

extern "C" {

// Copies the points into a temporary vector and hands over to kmath_ellipseFitVector, which does
// the validation. Null points are accepted when count is not positive.
KORFIT_API kStatus kmath_ellipseFit(const kmath_vect* points, int32_t count, const kmath_ellipseFitParams* params,
                                    kmath_ellipseFitResult* result) {
    if (params == nullptr || result == nullptr || (points == nullptr && count > 0)) {
        return ksys_errNullPointer;
    }
    korfit::CleanupScope<1> scope;
    kstd_vector_kmath_vect local;
    // A negative count becomes an empty vector, which the point-count test then refuses as
    // degenerate if the parameters are valid.
    const int32_t copied = count > 0 ? count : 0;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_construct(&local, copied));
    scope.add<kstd_vector_kmath_vect_destruct>(0, kmath_cleanupAlways, &local);
    kmath_vect* begin = nullptr;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_getBegin(&local, &begin));
    // points may be null here, and memcpy must not be given a null pointer even for zero bytes.
    if (copied > 0) {
        std::memcpy(begin, points, static_cast<size_t>(copied) * sizeof(kmath_vect));
    }
    return scope.finish(kmath_ellipseFitVector(&local, params, result));
}

KORFIT_API kStatus kmath_ellipseFitVector(const kstd_vector_kmath_vect* points, const kmath_ellipseFitParams* params,
                                          kmath_ellipseFitResult* result) {
    if (points == nullptr || params == nullptr || result == nullptr) {
        return ksys_errNullPointer;
    }
    KORFIT_CHECK(validate(params));
    int32_t n = 0;
    KORFIT_CHECK(kstd_vector_kmath_vect_getSize(points, &n));
    const int32_t k = params->ignoreCount;
    // The sum is formed in 64 bits because k + 5 would overflow int32_t for k near its maximum.
    // Leaving out 2 points needs at least 7. This return comes before the reset, so the result
    // keeps its earlier contents.
    if (n < static_cast<int64_t>(k) + kMinimumPoints) {
        return kmath_errDegenerate;
    }
    KORFIT_CHECK(kmath_ellipseFitResult_reset(result));
    if (k == 0) {
        // Kept in locals until the finite test has passed, so a failed fit leaves the result in
        // its reset state.
        kmath_shapeEllipse ellipse;
        double rms = 0.0;
        KORFIT_CHECK(kmath_ellipseFitDirect(points, &ellipse));
        KORFIT_CHECK(kmath_ellipseFitRms(&ellipse, points, &rms));
        if (!isFiniteFit(ellipse, rms)) {
            return kmath_errDegenerate;
        }
        result->ellipse = ellipse;
        result->rms = rms;
        KORFIT_CHECK(kstd_vector32_resize(&result->ignoredIndices, 0));
    } else {
        // The tests above guarantee the search's preconditions, k >= 1 and n >= k + 5. It does its
        // own finite test on each ellipse.
        KORFIT_CHECK(kmath_ellipseFitIgnoring(points, k, &result->rms, &result->ellipse, &result->ignoredIndices));
    }
    result->accepted = korfit::acceptedFor(result->rms, params->rmsThreshold);
    return 0;
}

// Unlike the floating-point entries, this one reports points without an ellipse as success with a
// reset result, so callers must look at accepted and not only at the status.
KORFIT_API kStatus kmath_ellipseFit32_8(const kmath_point32_8* points, int32_t count,
                                        const kmath_ellipseFitParams* params, kmath_ellipseFitResult* result) {
    if (params == nullptr || result == nullptr || (points == nullptr && count > 0)) {
        return ksys_errNullPointer;
    }
    KORFIT_CHECK(validate(params));
    KORFIT_CHECK(kmath_ellipseFitResult_reset(result));
    kmath_shapeEllipse ellipse;
    const kStatus fitted = kmath_ellipseFitFixedDirect(points, count, &ellipse);
    if (fitted == kmath_errDegenerate) {
        return 0;  // no ellipse: an unaccepted result in the reset state
    }
    // Other failures, such as kmath_errFixedPointRange for overflowing moments, still reach the
    // caller.
    KORFIT_CHECK(fitted);
    double rms = 0.0;
    KORFIT_CHECK(kmath_ellipseFitFixedRms(&ellipse, points, count, &rms));
    if (!isFiniteFit(ellipse, rms)) {
        return 0;  // as degenerate: nothing describes a fit
    }
    result->ellipse = ellipse;
    result->rms = rms;
    result->accepted = korfit::acceptedFor(rms, params->rmsThreshold);
    return 0;
}

}  // extern "C"
