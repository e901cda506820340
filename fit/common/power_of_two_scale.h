// Power-of-two scale factors for normalising data before a closed-form or
// normal-equation solve. Multiplying by a power of two is exact, so scaling
// sums by such a factor (and folding the factor back into the result) adds
// no rounding of its own.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korfit {

// Split point of the mantissa: fractions below 1/sqrt(2) round down to the
// lower power of two, so the factor is within sqrt(2) of the magnitude.
inline constexpr double kPowerOfTwoRoundingFraction = std::numbers::sqrt2 / 2.0;

// Exponent bound of the chosen factors: 2^510 and its square stay far from
// overflow and underflow, so a factor, its reciprocal and their squares are
// all normal numbers.
inline constexpr int kPowerOfTwoScaleMaxExponent = 510;

// The power of two 2^e closest to `magnitude` in ratio (within a factor of
// sqrt(2)), for a finite positive magnitude; 1 for zero, negative, NaN or
// infinite magnitudes, which carry no usable size.
inline double powerOfTwoNear(double magnitude) {
    if (!(magnitude > 0.0) || !std::isfinite(magnitude)) {
        return 1.0;
    }
    int exponent = 0;
    const double fraction = std::frexp(magnitude, &exponent);  // magnitude = fraction * 2^exponent, fraction in [0.5, 1)
    if (fraction < kPowerOfTwoRoundingFraction) {
        --exponent;
    }
    exponent = std::clamp(exponent, -kPowerOfTwoScaleMaxExponent, kPowerOfTwoScaleMaxExponent);
    return std::ldexp(1.0, exponent);
}

}  // namespace korfit
