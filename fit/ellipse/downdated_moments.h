// The moments of the points a subset keeps, from the moments of all points
// minus the few left out, in constant time per subset.
//
// The power sums x^i y^j (i + j <= 4) of every finite point are taken about a
// fixed origin and carried as unevaluated sums of two doubles, so that taking
// a far point's terms out again cancels without loss: each term is formed
// the same way when it is added and when it is taken out, and the pair of
// doubles keeps about 106 bits. The kept sums are then moved to the kept
// points' own mean with the binomial expansion.
#pragma once

#include <cstdint>

#include "ellipse/ellipse_algorithms.h"

namespace korfit::ellipse {

// The 14 power sums x^i y^j, 1 <= i + j <= 4 (the count is kept apart).
inline constexpr int kPowerTermCount = 14;

class DowndatedMoments {
public:
    // Sums every finite point of `points` about `origin`; non-finite points
    // are left out of the sums (a subset that keeps one yields no ellipse).
    DowndatedMoments(const kmath_vect* points, int32_t count, const kmath_vect& origin);

    // The centred moments of every finite point except the `k` indices of
    // `leftOut` (all finite, distinct), and their mean. False when the kept
    // sums cannot be trusted to rounding (they cancelled by more than the
    // carried precision covers, or are not finite): the subset must then be
    // fitted from its points.
    bool kept(const int32_t* leftOut, int32_t k, kmath_ellipseMoments* moments, kmath_vect* mean) const;

private:
    struct Sum {
        double hi = 0.0;
        double lo = 0.0;
    };

    const kmath_vect* points_;
    kmath_vect origin_;
    int32_t finiteCount_ = 0;
    Sum sums_[kPowerTermCount];
};

}  // namespace korfit::ellipse
