// Circle fit entries: validation in each entry's order, the combination
// tests, and the dispatch to the paths (circle_paths.h).
#include <cmath>
#include <cstdint>
#include <cstring>

#include "circle/circle_moments.h"
#include "circle/circle_paths.h"
#include "circle/circle_rms.h"
#include "common/acceptance.h"
#include "common/cleanup_scope.h"
#include "common/finite_result.h"
#include "common/power_of_two_scale.h"
#include "korfit/circle_fit.h"

namespace korfit::circle {

namespace {

constexpr int32_t kModeFreeRadius = 0;
constexpr int32_t kModeFixedRadius = 1;
constexpr int32_t kMinimumPoints = 3;  // a circle needs three points

// The five parameter tests of the unweighted entries, in their order.
kStatus validateInEntryOrder(const kmath_circleFitParams& p) {
    // The order decides which error a caller sees when several fields are bad: ignoreCount -1 with
    // mode 7 gives kmath_errIgnoreCount.
    if (p.ignoreCount < 0) {
        return kmath_errIgnoreCount;
    }
    if (isBelowZero(p.rmsThreshold)) {
        return kmath_errRmsThreshold;
    }
    // Tested in both modes, so a negative radius is refused even when the radius is free.
    if (isBelowZero(p.fixedRadius)) {
        return kmath_errNegativeRadius;
    }
    if (p.mode != kModeFreeRadius && p.mode != kModeFixedRadius) {
        return kmath_errBadMode;
    }
    // 0 selects the least-squares paths; 1 to 4 are handed on as the constraint of the algebraic
    // fit.
    if (p.algebraicMethod < 0 || p.algebraicMethod > 4) {
        return kmath_errBadMethod;
    }
    return 0;
}

// n - 3 < ignoreCount, without overflow for any int32 count.
bool tooFewPoints(int32_t count, int32_t ignoreCount) {
    // At least three points must remain after the outliers are left out: with 10 points
    // ignoreCount 7 passes (7 < 7 is false) and 8 is refused.
    return static_cast<int64_t>(count) - kMinimumPoints < ignoreCount;
}

// An algebraic fit has no outlier search ...
bool algebraicWithOutliers(const kmath_circleFitParams& p) {
    return p.algebraicMethod != 0 && p.ignoreCount != 0;
}

// ... and holds no radius fixed: with mode 1 the refinement imposes it.
bool algebraicFixedRadiusWithoutRefinement(const kmath_circleFitParams& p) {
    return p.mode == kModeFixedRadius && p.algebraicMethod != 0 && p.refine == 0;
}

// The last step of every entry: a circle or rms that is not finite describes
// no fit (kmath_errDegenerate, accepted 0); otherwise the acceptance rule.
kStatus finishFit(const kmath_circleFitParams& params, kmath_circleFitResult* result) {
    // Runs after any refinement, so it judges the final values. On failure the circle and rms stay
    // in the result, and the status and accepted tell the caller not to use them.
    if (!allFinite(result->center.x, result->center.y, result->radius, result->rms)) {
        result->accepted = 0;
        return kmath_errDegenerate;
    }
    result->accepted = acceptedFor(result->rms, params.rmsThreshold);
    return 0;
}

// The weighted least-squares circle about the first point. The weights are
// first scaled by a power of two near 1 / (mean weight): exact, so the
// circle does not change, and the solve's determinant test no longer
// depends on the weights' unit.
kStatus weightedKasaFit(const kmath_vect* points, int32_t count, const double* weights,
                        kmath_circleFitResult* result) {
    double weightSum = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        weightSum += weights[i];
    }
    // Four weights of 1e-6 sum to 4e-6, so the ratio is 1e6 and the scaled weights come out near
    // 1.
    const double scale = powerOfTwoNear(static_cast<double>(count) / weightSum);
    kmath_circleMoments moments;
    KORFIT_CHECK(kmath_circleMoments_init(&moments));
    // Set after the init and before the first point is added, since all sums have to refer to one
    // origin.
    moments.origin = points[0];
    for (int32_t i = 0; i < count; ++i) {
        kmath_circleMoments_addWeighted(&moments, points[i], weights[i] * scale);
    }
    kmath_circle circle;
    KORFIT_CHECK(kmath_circleMoments_solve(&moments, &circle));
    storeCircle(result, circle);
    // The rms takes the caller's own weights: it is a weighted mean, from which a common factor
    // cancels.
    return kmath_circleFitRmsWeighted(&circle, points, count, weights, &result->rms);
}

}  // namespace

}  // namespace korfit::circle

using namespace korfit::circle;

extern "C" {

// Copies the array into a runtime vector and hands over to kmath_circleFitVector. The tests are
// made here first, so that bad input is refused before anything is allocated. Null points with
// count 0 pass the pointer test and end as kmath_errTooFewPoints.
KORFIT_API kStatus kmath_circleFit(const kmath_vect* points, int32_t count, const kmath_circleFitParams* params,
                                   kmath_circleFitResult* result) {
    if (params == nullptr || result == nullptr || (points == nullptr && count > 0)) {
        return ksys_errNullPointer;
    }
    KORFIT_CHECK(validateInEntryOrder(*params));
    if (tooFewPoints(count, params->ignoreCount)) {
        return kmath_errTooFewPoints;
    }
    if (algebraicWithOutliers(*params) || algebraicFixedRadiusWithoutRefinement(*params)) {
        return kmath_errParamCombination;
    }
    korfit::CleanupScope<1> scope;
    kstd_vector_kmath_vect local;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_construct(&local, count));
    scope.add<kstd_vector_kmath_vect_destruct>(0, kmath_cleanupAlways, &local);
    kmath_vect* begin = nullptr;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_getBegin(&local, &begin));
    // ignoreCount is not negative here, so the tests above leave count at 3 or more and points not
    // null.
    std::memcpy(begin, points, static_cast<size_t>(count) * sizeof(kmath_vect));
    return scope.finish(kmath_circleFitVector(&local, params, result));
}

// Runs one of three paths, algebraic, fixed radius or free radius, then the optional refinement,
// then finishFit. The parameter tests are repeated because callers can also enter here directly.
KORFIT_API kStatus kmath_circleFitVector(const kstd_vector_kmath_vect* points, const kmath_circleFitParams* params,
                                         kmath_circleFitResult* result) {
    if (points == nullptr || params == nullptr || result == nullptr) {
        return ksys_errNullPointer;
    }
    KORFIT_CHECK(validateInEntryOrder(*params));
    int32_t count = 0;
    KORFIT_CHECK(kstd_vector_kmath_vect_getSize(points, &count));
    if (tooFewPoints(count, params->ignoreCount)) {
        return kmath_errTooFewPoints;
    }
    if (algebraicWithOutliers(*params) || algebraicFixedRadiusWithoutRefinement(*params)) {
        return kmath_errParamCombination;
    }
    // Cleared after the tests, so a refused call leaves the earlier indices in place. The
    // algebraic path leaves out no points, and the list stays empty there.
    KORFIT_CHECK(kstd_vector32_resize(&result->ignoredIndices, 0));

    korfit::CleanupScope<1> scope;
    kstd_vectord ones;  // the algebraic path's weights, all 1.0
    if (params->algebraicMethod != 0) {
        const kmath_vect* begin = nullptr;
        KORFIT_TRY(scope, kstd_vector_kmath_vect_getBeginSizeConst(points, &begin, &count));
        const double one = 1.0;
        KORFIT_TRY(scope, kstd_vectord_constructFill(&ones, count, &one));
        scope.add<kstd_vectord_destruct>(0, kmath_cleanupAlways, &ones);
        double* weights = nullptr;
        KORFIT_TRY(scope, kstd_vectord_getBegin(&ones, &weights));
        KORFIT_TRY(scope, kmath_circleFitAlgebraic(begin, count, weights, params->algebraicMethod, result));
    } else {
        // Starts from the circle already in the result, because it is stored back before the
        // status is tested: a path that fails without writing a circle then leaves the old one
        // unchanged.
        kmath_circle circle = circleOf(*result);
        const kStatus status =
            params->mode == kModeFixedRadius
                ? kmath_circleFitFixedRadiusIgnoring(points, params->fixedRadius, params->ignoreCount, &circle,
                                                     &result->rms, &result->ignoredIndices)
                : kmath_circleFitIgnoring(points, params->ignoreCount, &circle, &result->rms,
                                          &result->ignoredIndices);
        storeCircle(result, circle);
        KORFIT_TRY(scope, status);
    }
    // The result is passed twice, so the refinement starts from the circle just found and replaces
    // it. With fixed radius and an algebraic method this step is mandatory, as the combination
    // test ensures.
    if (params->refine != 0) {
        KORFIT_TRY(scope, kmath_circleFitRefineVector(points, nullptr, params, result, result));
    }
    return scope.finish(finishFit(*params, result));
}

// Needs no runtime vector of points, as the weighted paths work on plain arrays. Unlike the
// unweighted vector entry it clears ignoredIndices before the parameter tests, so the list is
// emptied even when the parameters are refused.
KORFIT_API kStatus kmath_circleFitWeighted(const kmath_vect* points, int32_t count, const double* weights,
                                           const kmath_circleFitParams* params, kmath_circleFitResult* result) {
    if (params == nullptr || result == nullptr || ((points == nullptr || weights == nullptr) && count > 0)) {
        return ksys_errNullPointer;
    }
    KORFIT_CHECK(kstd_vector32_resize(&result->ignoredIndices, 0));
    KORFIT_CHECK(kmath_circleFitParams_validate(params));
    // Compares with 3 alone, because any nonzero ignoreCount is refused just below.
    if (count < kMinimumPoints) {
        return kmath_errTooFewPoints;
    }
    if (params->ignoreCount != 0) {
        return kmath_errIgnoreWithWeights;
    }
    if (algebraicFixedRadiusWithoutRefinement(*params)) {
        return kmath_errParamCombination;
    }
    // All weights are checked before the first fit step, so a negative one is refused before a
    // circle is stored.
    for (int32_t i = 0; i < count; ++i) {
        if (korfit::isBelowZero(weights[i])) {
            return kmath_errNegativeWeight;
        }
    }
    if (params->algebraicMethod != 0) {
        KORFIT_CHECK(kmath_circleFitAlgebraic(points, count, weights, params->algebraicMethod, result));
    } else {
        KORFIT_CHECK(weightedKasaFit(points, count, weights, result));
        if (params->mode == kModeFixedRadius) {
            // The weighted Kasa centre with the fixed radius, as the
            // unweighted fixed-radius path gives the Kasa centre.
            result->radius = params->fixedRadius;
            // The rms from weightedKasaFit belongs to the free radius, so it is computed again for
            // the radius now stored.
            const kmath_circle circle = circleOf(*result);
            KORFIT_CHECK(kmath_circleFitRmsWeighted(&circle, points, count, weights, &result->rms));
        }
    }
    if (params->refine != 0) {
        KORFIT_CHECK(kmath_circleFitRefine(points, weights, count, params, result, result));
    }
    return finishFit(*params, result);
}

// Tests in the order of the unweighted entries and then forwards to kmath_circleFitWeighted, which
// makes its own tests again. The order shows in the error: 4 points with ignoreCount 2 give
// kmath_errTooFewPoints here, but kmath_errIgnoreWithWeights when the array entry is called
// directly.
KORFIT_API kStatus kmath_circleFitWeightedVector(const kstd_vector_kmath_vect* points, const kstd_vectord* weights,
                                                 const kmath_circleFitParams* params, kmath_circleFitResult* result) {
    if (points == nullptr || weights == nullptr || params == nullptr || result == nullptr) {
        return ksys_errNullPointer;
    }
    KORFIT_CHECK(validateInEntryOrder(*params));
    int32_t count = 0;
    KORFIT_CHECK(kstd_vector_kmath_vect_getSize(points, &count));
    if (tooFewPoints(count, params->ignoreCount)) {
        return kmath_errTooFewPoints;
    }
    int32_t weightCount = 0;
    KORFIT_CHECK(kstd_vectord_getSize(weights, &weightCount));
    if (algebraicFixedRadiusWithoutRefinement(*params)) {
        return kmath_errParamCombination;
    }
    // The counts must match exactly, whereas kf_algebraicCircleFitWeightedVector accepts surplus
    // weights.
    if (weightCount != count) {
        return kmath_errWeightCount;
    }
    const kmath_vect* pointBegin = nullptr;
    const double* weightBegin = nullptr;
    KORFIT_CHECK(kstd_vector_kmath_vect_getBeginConst(points, &pointBegin));
    KORFIT_CHECK(kstd_vectord_getBeginConst(weights, &weightBegin));
    return kmath_circleFitWeighted(pointBegin, count, weightBegin, params, result);
}

}  // extern "C"
