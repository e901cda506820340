// Ellipse fit parameter and result records.
#include <limits>

#include "common/acceptance.h"
#include "common/result_lifecycle.h"
#include "korfit/ellipse_fit.h"

namespace {

// The unit circle at the origin, built from an identity transform.
kStatus initShape(kmath_ellipseFitResult* result) {
    kmath_xformLinear identity;
    KORFIT_CHECK(kmath_xformLinear_initIdentity(&identity));
    return kmath_shapeEllipse_initFromXform(&result->ellipse, &identity);
}

using Lifecycle = korfit::IndexedResultLifecycle<kmath_ellipseFitResult, initShape, kmath_ellipseFitResult_destruct>;

}  // namespace

extern "C" {

KORFIT_API kStatus kmath_ellipseFitParams_init(kmath_ellipseFitParams* params) {
    if (params == nullptr) {
        return ksys_errNullPointer;
    }
    params->ignoreCount = 0;
    params->rmsThreshold = std::numeric_limits<double>::infinity();
    return 0;
}

KORFIT_API kStatus kmath_ellipseFitParams_validate(const kmath_ellipseFitParams* params) {
    if (params == nullptr) {
        return ksys_errNullPointer;
    }
    if (params->ignoreCount < 0) {
        return kmath_errIgnoreCount;
    }
    if (korfit::isBelowZero(params->rmsThreshold)) {
        return kmath_errRmsThreshold;
    }
    return 0;
}

}  // extern "C"

// kmath_ellipseFitResult_construct, _constructCopy, _assign, _reset, _destruct.
KORFIT_DEFINE_INDEXED_RESULT_LIFECYCLE(kmath_ellipseFitResult, Lifecycle)
