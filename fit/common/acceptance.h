// The acceptance rule shared by every family with a threshold.
#pragma once

#include <cmath>
#include <cstdint>

#include "common/finite_result.h"
#include "korfit/status.h"
#include "korrt/geometry.h"

namespace korfit {

// 1 exactly when not (rms >= threshold): an rms equal to the threshold is not
// accepted, +infinity accepts every finite rms, and a NaN on either side
// gives 1 (the ordered comparison is false).
inline int32_t acceptedFor(double rms, double threshold) {
    return (rms >= threshold) ? 0 : 1;
}

// Ordered test used by every validation: a NaN threshold is not below zero.
inline bool isBelowZero(double value) {
    return value < 0.0;
}

// The last step of the pairwise fits: stores the residual and the acceptance
// flag. A residual or transform that is not finite (non-finite data,
// negative weights whose weighted square sum is negative, overflow)
// describes no fit: it fails with kmath_errUnderdetermined instead of being
// reported, and accepted, as a result; rms and accepted are not written then.
inline kStatus storeFiniteResidual(const kmath_xformLinear& transform, double rms, double threshold, double* rmsOut,
                                   int32_t* acceptedOut) {
    const kmath_matrix& m = transform.matrix;
    if (!allFinite(rms, m.m00, m.m01, m.m10, m.m11, transform.translation.x, transform.translation.y)) {
        return kmath_errUnderdetermined;
    }
    *rmsOut = rms;
    *acceptedOut = acceptedFor(rms, threshold);
    return 0;
}

}  // namespace korfit
