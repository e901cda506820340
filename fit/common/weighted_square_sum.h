// The weighted mean square of residuals, for fits that allow negative
// weights.
//
// With negative weights the weighted square sum sum(w * d^2) can come out
// negative, and its square root is then no rms. Part of that is rounding:
// for exact data every d is rounding noise, so a negative weight on such a
// pair can tip an exact fit's sum just below zero. The sum keeps a bound on
// that rounding: each residual is computed with an error of at most
// kResidualRounding * eps * its magnitude (the sum of the absolute values
// of the terms it is computed from), so the negative-weight pairs can lower
// the sum by at most sum(|w| * (kResidualRounding * eps * magnitude)^2) for
// exact data. A negative sum within that bound counts as zero; one beyond it
// gives NaN, which the fits refuse.
#pragma once

#include <cmath>
#include <limits>

#include "korrt/geometry.h"

namespace korfit {

// Error bound of one residual, in units of eps times its magnitude: the
// mapping's three-term sums, the subtraction and the squaring.
inline constexpr double kResidualRounding = 4.0;

// |m00*x| + |m01*y| + |tx| + |m10*x| + |m11*y| + |ty|: the size of the terms
// of T(p), which bounds the rounding of the mapped point.
inline double mappingMagnitude(const kmath_xformLinear& t, const kmath_vect& p) {
    return std::fabs(t.matrix.m00 * p.x) + std::fabs(t.matrix.m01 * p.y) + std::fabs(t.translation.x) +
           std::fabs(t.matrix.m10 * p.x) + std::fabs(t.matrix.m11 * p.y) + std::fabs(t.translation.y);
}

class WeightedSquareSum {
public:
    // Adds w * squared (squared = d^2) and w, in the caller's order;
    // magnitude is the size of the terms d was computed from.
    void add(double w, double squared, double magnitude) {
        sum_ += w * squared;
        total_ += w;
        if (w < 0.0) {
            const double floor = kResidualRounding * std::numeric_limits<double>::epsilon() * magnitude;
            roundingBound_ -= w * floor * floor;
        }
    }

    double total() const { return total_; }

    // sqrt(sum / total) for a positive total; a negative sum within the
    // rounding bound counts as 0, one beyond it gives NaN.
    double rms() const {
        if (sum_ < 0.0 && sum_ >= -roundingBound_) {
            return 0.0;
        }
        return std::sqrt(sum_ / total_);
    }

private:
    double sum_ = 0.0;
    double total_ = 0.0;
    double roundingBound_ = 0.0;
};

}  // namespace korfit
