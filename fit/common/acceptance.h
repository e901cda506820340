// The acceptance rule shared by every family with a threshold.
#pragma once

#include <cstdint>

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

}  // namespace korfit
