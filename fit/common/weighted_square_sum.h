// The weighted mean square of residuals, for fits that allow negative
// weights.
//
// With negative weights the weighted square sum sum(w * d^2) can come out
// negative, and its square root is then no rms. Part of that is rounding:
// for exact data every d is rounding noise, so a negative weight on such a
// pair can tip an exact fit's sum just below zero. The noise has two
// sources, and the sum keeps a bound on both:
//  - computing the residual itself: an error of at most
//    kResidualRounding * eps * its magnitude (the sum of the absolute values
//    of the terms it is computed from);
//  - the solved transform's own error: the solver reports the condition of
//    its solution (how many times the relative rounding of its sums the
//    transform's relative error can be), and weights of mixed signs raise
//    that rounding by sum |w| / |sum w|. Mapping a point with the transform
//    then errs by up to kSolutionRounding * eps * condition * (sum |w| /
//    |sum w|) * the magnitude.
// The negative-weight pairs can lower the sum by at most
// sum(|w| * floor^2) with floor the sum of both. A negative sum within that
// bound counts as zero; one beyond it gives NaN, which the fits refuse.
#pragma once

#include <cmath>
#include <limits>

#include "korrt/geometry.h"

namespace korfit {

// Error bound of one residual, in units of eps times its magnitude: the
// mapping's three-term sums, the subtraction and the squaring.
inline constexpr double kResidualRounding = 4.0;

// Error bound of the mapping by a solved transform, in units of eps times
// the magnitude, the solution's condition and the weights' cancellation:
// the sums' own rounding (a few eps each, over the terms of a 2 x 2 or
// 6 x 6 solve) amplified by the condition. On 5000 exact weighted fits
// whose sum came out negative the largest factor needed was 19 (the next
// below 8); 64 leaves a margin, and a negative sum that large relative to
// the data is still rounding, not a misfit.
inline constexpr double kSolutionRounding = 64.0;

// |m00*x| + |m01*y| + |tx| + |m10*x| + |m11*y| + |ty|: the size of the terms
// of T(p), which bounds the rounding of the mapped point.
inline double mappingMagnitude(const kmath_xformLinear& t, const kmath_vect& p) {
    return std::fabs(t.matrix.m00 * p.x) + std::fabs(t.matrix.m01 * p.y) + std::fabs(t.translation.x) +
           std::fabs(t.matrix.m10 * p.x) + std::fabs(t.matrix.m11 * p.y) + std::fabs(t.translation.y);
}

class WeightedSquareSum {
public:
    // solutionCondition: the condition the solver reported for the
    // transform whose residuals are summed (1 for a perfectly conditioned
    // one; NaN or infinity makes every negative sum count as 0 only if the
    // sum is within an infinite bound, so it is passed as it is).
    explicit WeightedSquareSum(double solutionCondition = 1.0) : solutionCondition_(solutionCondition) {}

    // Adds w * squared (squared = d^2) and w, in the caller's order;
    // magnitude is the size of the terms d was computed from.
    void add(double w, double squared, double magnitude) {
        addSquares(w * squared);
        addWeight(w, magnitude);
    }

    // The two halves of add, for passes that form sum(w * d^2) in an order
    // of their own and hand it over in parts.
    void addSquares(double weightedSquares) { sum_ += weightedSquares; }
    void addWeight(double w, double magnitude) {
        total_ += w;
        absoluteTotal_ += std::fabs(w);
        if (w < 0.0) {
            negativeMagnitudes_ -= w * magnitude * magnitude;
        }
    }

    double total() const { return total_; }

    // The largest amount by which rounding can have made the sum negative.
    double roundingBound() const {
        const double cancellation = absoluteTotal_ / std::fabs(total_);
        const double floorPerMagnitude =
            std::numeric_limits<double>::epsilon() *
            (kResidualRounding + kSolutionRounding * solutionCondition_ * cancellation);
        return negativeMagnitudes_ * floorPerMagnitude * floorPerMagnitude;
    }

    // sqrt(sum / total) for a positive total; a negative sum within the
    // rounding bound counts as 0, one beyond it gives NaN.
    double rms() const {
        if (sum_ < 0.0 && sum_ >= -roundingBound()) {
            return 0.0;
        }
        return std::sqrt(sum_ / total_);
    }

private:
    double solutionCondition_;
    double sum_ = 0.0;
    double total_ = 0.0;
    double absoluteTotal_ = 0.0;
    double negativeMagnitudes_ = 0.0;  // sum over negative weights of |w| * magnitude^2
};

}  // namespace korfit
