// Circle fit parameter and result records.
#include <limits>

#include "common/acceptance.h"
#include "common/result_lifecycle.h"
#include "korfit/circle_fit.h"

namespace {

// Shared by both initialisers, so a fresh result's radius equals the default fixedRadius.
constexpr double kDefaultRadius = 1.0;

// The circle is plain data, written directly.
kStatus initShape(kmath_circleFitResult* result) {
    result->center.x = 0.0;
    result->center.y = 0.0;
    result->radius = kDefaultRadius;
    return 0;
}

using Lifecycle = korfit::IndexedResultLifecycle<kmath_circleFitResult, initShape, kmath_circleFitResult_destruct>;

}  // namespace

extern "C" {

KORFIT_API kStatus kmath_circleFitParams_init(kmath_circleFitParams* params) {
    if (params == nullptr) {
        return ksys_errNullPointer;
    }
    params->ignoreCount = 0;
    // Infinity is the largest double, so no finite rms can lie above this threshold until the
    // caller lowers it.
    params->rmsThreshold = std::numeric_limits<double>::infinity();
    params->mode = 0;
    params->fixedRadius = kDefaultRadius;
    params->algebraicMethod = 0;
    params->refine = 0;
    return 0;
}

// Checks run in field order and the first failure decides the status: ignoreCount -1 with mode 7
// gives kmath_errIgnoreCount. No point count is known here, so ignoreCount has no upper bound.
KORFIT_API kStatus kmath_circleFitParams_validate(const kmath_circleFitParams* params) {
    if (params == nullptr) {
        return ksys_errNullPointer;
    }
    if (params->ignoreCount < 0) {
        return kmath_errIgnoreCount;
    }
    if (korfit::isBelowZero(params->rmsThreshold)) {
        return kmath_errRmsThreshold;
    }
    // Tested whatever mode holds, so a negative radius is refused with mode 0 as well as mode 1.
    if (korfit::isBelowZero(params->fixedRadius)) {
        return kmath_errNegativeRadius;
    }
    if (params->mode != 0 && params->mode != 1) {
        return kmath_errBadMode;
    }
    // Accepts 0 to 4 inclusive.
    if (params->algebraicMethod < 0 || params->algebraicMethod > 4) {
        return kmath_errBadMethod;
    }
    return 0;
}

}  // extern "C"

// kmath_circleFitResult_construct, _constructCopy, _assign, _reset, _destruct.
KORFIT_DEFINE_INDEXED_RESULT_LIFECYCLE(kmath_circleFitResult, Lifecycle)
