// Weight sets and the common factors they are scaled by in the pairwise
// fits' weight-scale tests: factors from subnormal to near overflow.
#pragma once

#include <cmath>
#include <limits>
#include <vector>

#include "pairwise_reference.h"

namespace korfit_test {

// Powers of two 2^e applied to dyadicWeights: every scaled weight is exact,
// down to subnormal weights (2^-1062 and its multiples lie on the subnormal
// grid of 2^-1074) and up to 2^1016 (sums of a few dozen stay finite).
inline constexpr int kWeightExponents[] = {-1060, -1022, -1000, -300, 300, 1000, 1014};

// Factors for uniform weights (all equal): subnormal ones down to the
// smallest double, the edge of the normal range, and ones whose sum over the
// pairs overflows.
inline const std::vector<double> kUniformWeightFactors = {
    1e-300, 1e-310, 3e-320, std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
    1e300, 1e307, std::numeric_limits<double>::max()};

// n weights in {0.25, 0.5, ..., 2}: at most three significant bits, so
// scaling by any power of two in kWeightExponents is exact.
inline std::vector<double> dyadicWeights(SeededRng& rng, std::size_t n) {
    std::vector<double> weights;
    for (std::size_t i = 0; i < n; ++i) {
        weights.push_back(0.25 * std::floor(rng.uniform(1.0, 9.0)));
    }
    return weights;
}

inline std::vector<double> scaledBy(std::vector<double> weights, double factor) {
    for (double& w : weights) {
        w *= factor;
    }
    return weights;
}

}  // namespace korfit_test
