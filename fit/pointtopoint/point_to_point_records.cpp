// Point-to-point fit parameter and result records (plain data, nothing owned).
#include <limits>

#include "common/acceptance.h"
#include "common/result_lifecycle.h"
#include "korfit/point_to_point_fit.h"

extern "C" {

// Fills the fit parameters with defaults that allow a general affine fit, and range-checks
// parameters without changing them; the result record's lifecycle functions come from the macro at
// the end.
KORFIT_API kStatus kmath_pointToPointFitParams_init(kmath_pointToPointFitParams* params) {
    if (params == nullptr) {
        return ksys_errNullPointer;
    }
    // No finite rms exceeds infinity.
    params->rmsThreshold = std::numeric_limits<double>::infinity();
    params->dof = 6;
    return 0;
}

KORFIT_API kStatus kmath_pointToPointFitParams_validate(const kmath_pointToPointFitParams* params) {
    if (params == nullptr) {
        return ksys_errNullPointer;
    }
    // Tested before dof, so with both fields bad the caller gets kmath_errRmsThreshold.
    if (korfit::isBelowZero(params->rmsThreshold)) {
        return kmath_errRmsThreshold;
    }
    // Each dof from 3 to 6 has its own solver; 2 or 7 gives kmath_errBadMode.
    if (params->dof < 3 || params->dof > 6) {
        return kmath_errBadMode;
    }
    return 0;
}

}  // extern "C"

// kmath_pointToPointFitResult_construct, _constructCopy, _assign, _destruct.
KORFIT_DEFINE_PLAIN_TRANSFORM_RESULT_LIFECYCLE(kmath_pointToPointFitResult)
