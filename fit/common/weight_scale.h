// The power-of-two factor that brings a set of caller weights to unit size
// before anything is formed from them.
//
// Weights of any scale (subnormal ones near 1e-320 to ones near 1e308) must
// give the same fit. Products and sums of raw weights lose precision to
// subnormals or overflow long before a scale applied to finished sums could
// help, so every weight is rescaled on the way in: by 2^-e, where 2^e is the
// power of two at or below the largest finite |w|, so the largest rescaled
// weight lies in [1, 2). The factor is a power of two and each rescaling is
// a single correctly rounded (upward: exact) multiplication, so weights
// scaled by any power of two give bit-identical rescaled weights, and the
// fit that uses them gives a bit-identical transform and rms.
#pragma once

#include <cmath>
#include <cstdint>

namespace korfit {

class WeightScale {
public:
    // The factor 1: weights used as they are.
    WeightScale() = default;

    // The factor for `count` weights; 1 when none is finite and nonzero.
    static WeightScale of(const double* weights, int32_t count) {
        double largest = 0.0;
        for (int32_t i = 0; i < count; ++i) {
            const double magnitude = std::fabs(weights[i]);
            if (magnitude > largest && std::isfinite(magnitude)) {
                largest = magnitude;
            }
        }
        WeightScale scale;
        if (largest > 0.0) {
            const int shift = -std::ilogb(largest);  // in [-1023, 1074]
            if (shift > 0) {
                // Scaling up is exact in any number of steps; two halves keep
                // each factor representable (2^1074 is not).
                scale.first_ = std::ldexp(1.0, shift / 2);
                scale.second_ = std::ldexp(1.0, shift - shift / 2);
            } else {
                // Scaling down rounds; one step rounds once.
                scale.first_ = std::ldexp(1.0, shift);
            }
        }
        return scale;
    }

    // The rescaled weight.
    double operator()(double w) const { return (w * first_) * second_; }

private:
    double first_ = 1.0;
    double second_ = 1.0;
};

}  // namespace korfit

namespace korfit {

// A caller's weight array with its WeightScale: what a weighted fit reads
// its weights through. `values` is null for an unweighted fit.
struct ScaledWeights {
    const double* values = nullptr;
    WeightScale scale;

    static ScaledWeights of(const double* weights, int32_t count) {
        return ScaledWeights{weights, weights != nullptr ? WeightScale::of(weights, count) : WeightScale()};
    }
    bool present() const { return values != nullptr; }
    // The i-th weight, rescaled.
    double operator[](int32_t i) const { return scale(values[i]); }
};

}  // namespace korfit
