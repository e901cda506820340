// Parabola fit entries: validation, then the fit shared by both.
#include "korfit/parabola_fit.h"
#include "parabola/parabola_algorithms.h"

namespace {

// accepted says only that the fit succeeded: 0 from the start, 1 at the end.
kStatus fitParabola(const kstd_vector_kmath_vect* points, const kstd_vectord* weights,
                    const kmath_parabolaFitParams* params, kmath_parabolaFitResult* result) {
    // Cleared before validation, so a reused record never keeps an earlier acceptance after a
    // failure; its pose, coefficient and rms may still hold old or partial values.
    result->accepted = 0;
    // The angle search returns success without fitting when iterations is 0 or less, and its
    // untouched residual of 0.0 would then win as a perfect fit.
    const kStatus valid = kmath_parabolaFitParams_validate(params);
    if (valid < 0) {
        return valid;
    }
    const kStatus status = korfit::parabola::kmath_parabolaFitCore(
        points, weights, params->iterations, &result->parabola.pose, &result->parabola.coefficient, &result->rms);
    if (status >= 0) {
        result->accepted = 1;
    }
    return status;
}

}  // namespace

extern "C" {

KORFIT_API kStatus kmath_parabolaFitVector(const kstd_vector_kmath_vect* points, const kmath_parabolaFitParams* params,
                                           kmath_parabolaFitResult* result) {
    // A null argument returns before the result is touched, so accepted keeps whatever it held.
    if (points == nullptr || params == nullptr || result == nullptr) {
        return ksys_errNullPointer;
    }
    return fitParabola(points, nullptr, params, result);
}

KORFIT_API kStatus kmath_parabolaFitWeightedVector(const kstd_vector_kmath_vect* points, const kstd_vectord* weights,
                                                   const kmath_parabolaFitParams* params,
                                                   kmath_parabolaFitResult* result) {
    // Null weights must be refused here, because the shared fit takes them as a request for the
    // unweighted fit.
    if (points == nullptr || weights == nullptr || params == nullptr || result == nullptr) {
        return ksys_errNullPointer;
    }
    return fitParabola(points, weights, params, result);
}

}  // extern "C"
