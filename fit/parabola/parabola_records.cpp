// Parabola fit parameter and result records (plain data, nothing owned).
#include "common/cleanup_scope.h"
#include "korfit/parabola_fit.h"

extern "C" {

KORFIT_API kStatus kmath_parabolaFitParams_init(kmath_parabolaFitParams* params) {
    if (params == nullptr) {
        return ksys_errNullPointer;
    }
    // One pass reports the fit at the angle where it began, so this default yields the better of
    // the two starting angles; a moved angle reaches the result only from 2 passes on.
    params->iterations = 1;
    return 0;
}

KORFIT_API kStatus kmath_parabolaFitParams_validate(const kmath_parabolaFitParams* params) {
    if (params == nullptr) {
        return ksys_errNullPointer;
    }
    return params->iterations <= 0 ? kmath_errIterationCount : 0;
}

KORFIT_API kStatus kmath_parabolaFitResult_construct(kmath_parabolaFitResult* result) {
    if (result == nullptr) {
        return ksys_errNullPointer;
    }
    // Set before the shape is initialised, so a failure there still leaves the record marked as
    // not accepted, with rms unwritten.
    result->accepted = 0;
    const kStatus status = kmath_shapeParabola_init(&result->parabola);
    if (status >= 0) {
        result->rms = 0.0;
    }
    return status;
}

KORFIT_API kStatus kmath_parabolaFitResult_reset(kmath_parabolaFitResult* result) {
    // Constructing over a live record is enough because it owns nothing that would have to be
    // released first.
    return kmath_parabolaFitResult_construct(result);
}

KORFIT_API kStatus kmath_parabolaFitResult_constructCopy(kmath_parabolaFitResult* result,
                                                         const kmath_parabolaFitResult* other) {
    if (result == nullptr || other == nullptr) {
        return ksys_errNullPointer;
    }
    KORFIT_CHECK(kmath_parabolaFitResult_construct(result));
    korfit::CleanupScope<1> scope;
    scope.add<kmath_parabolaFitResult_destruct>(0, kmath_cleanupOnFailure, result);
    if (result != other) {
        *result = *other;
    }
    return scope.finish(0);
}

KORFIT_API kStatus kmath_parabolaFitResult_assign(kmath_parabolaFitResult* result,
                                                  const kmath_parabolaFitResult* other) {
    if (result == nullptr || other == nullptr) {
        return ksys_errNullPointer;
    }
    // The plain member copy carries accepted along, so a copy of a failed fit stays failed;
    // assigning a record to itself changes nothing.
    if (result != other) {
        *result = *other;
    }
    return 0;
}

KORFIT_API kStatus kmath_parabolaFitResult_destruct(kmath_parabolaFitResult* result) {
    // Nothing is released and the fields keep their values; only a null pointer is reported.
    return result == nullptr ? ksys_errNullPointer : 0;
}

}  // extern "C"
