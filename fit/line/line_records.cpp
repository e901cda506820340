// Line fit parameter and result records.
#include <limits>

#include "common/acceptance.h"
#include "common/result_lifecycle.h"
#include "korfit/line_fit.h"

namespace {

// Handed to the lifecycle template below as its step for the line member; a failing status from
// the runtime is returned unchanged.
kStatus initShape(kmath_lineFitResult* result) {
    return kmath_shapeFLine_init(&result->line);
}

using Lifecycle = korfit::IndexedResultLifecycle<kmath_lineFitResult, initShape, kmath_lineFitResult_destruct>;

}  // namespace

extern "C" {

KORFIT_API kStatus kmath_lineFitParams_init(kmath_lineFitParams* params) {
    if (params == nullptr) {
        return ksys_errNullPointer;
    }
    params->ignoreCount = 0;
    // Positive infinity exceeds every finite rms, so the default threshold sets no practical
    // limit.
    params->rmsThreshold = std::numeric_limits<double>::infinity();
    params->mode = 0;
    return 0;
}

// Tests threshold, ignoreCount and mode in the same order as kmath_lineFitVector, so both report
// the same first error: ignoreCount -1 with mode 7 gives kmath_errIgnoreCount.
KORFIT_API kStatus kmath_lineFitParams_validate(const kmath_lineFitParams* params) {
    if (params == nullptr) {
        return ksys_errNullPointer;
    }
    if (korfit::isBelowZero(params->rmsThreshold)) {
        return kmath_errRmsThreshold;
    }
    if (params->ignoreCount < 0) {
        return kmath_errIgnoreCount;
    }
    // These literals must stay in step with the mode constants in line_fit.cpp.
    if (params->mode != 0 && params->mode != 1) {
        return kmath_errBadMode;
    }
    return 0;
}

}  // extern "C"

// kmath_lineFitResult_construct, _constructCopy, _assign, _reset, _destruct.
KORFIT_DEFINE_INDEXED_RESULT_LIFECYCLE(kmath_lineFitResult, Lifecycle)
