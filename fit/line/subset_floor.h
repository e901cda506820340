// A lower bound on the residual sums of all the subsets an exhaustive search
// reaches below a node: the set T (the points not yet left out) minus any
// `remaining` more of its points.
//
// Leaving a set R of r points out of T (mean m, scatter C, n points) leaves
// the scatter C - sum_R q q^T - (sum_R q)(sum_R q)^T / (n - r), q = p - m,
// which is at least C - f sum_R q q^T with f = 1 + r / (n - r). In the
// eigenbasis (e1 across, e2 along the line of T) the smallest eigenvalue of
// the subset is therefore at least that of diag(l1, l2) - f w w^T with
// w = (sqrt(A), sqrt(B)), A and B bounds on the sums over R of the squared
// offsets of its points from m across and along; a rank-one down-date has a
// closed form. A and B come from the points of T that are farthest from m in
// the directions +-e1 and +-e2, which a DirectionFan bounds in O(1). The
// subset's eigenvalue gap is at least l2 - l1 - f (A + B), so a node whose gap
// stays positive holds no isotropic subset either (whose line would fail the
// fit and end the search).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "line/direction_fan.h"
#include "line/line_moments.h"

namespace korfit::line {

class SubsetFloor {
public:
    // `centre`: the fan's centre relative to the moments' origin; `slack`:
    // the rounding allowance of the residual sums and of this bound, in
    // residual-sum units; `meanRounding`: a bound on the rounding of a
    // subset's mean.
    SubsetFloor(const DirectionFan& fan, kmath_vect centre, double slack, double meanRounding)
        : fan_(fan), centre_(centre), slack_(slack), meanRounding_(meanRounding) {}

    // True when every subset of `t` without `remaining` (1 or 2) more of its
    // points has a residual sum above threshold + slack and is certainly not
    // isotropic. `excluded` lists the points already left out of t (indices
    // into the fan's points).
    bool rulesOut(const kmath_lineMoments& t, int32_t remaining, const int32_t* excluded, int32_t excludedCount,
                  double threshold) const {
        const int32_t kept = t.count - remaining;
        if (kept < 3) {
            return false;
        }
        const double reciprocal = 1.0 / t.count;
        const double mx = t.sumX * reciprocal;
        const double my = t.sumY * reciprocal;
        const double sxx = t.sumX2 - t.sumX * mx;
        const double syy = t.sumY2 - t.sumY * my;
        const double a = sxx - syy;
        const double b = 2.0 * (t.sumXY - t.sumX * my);
        const double gap = std::sqrt(a * a + b * b);
        const double smaller = 0.5 * ((sxx + syy) - gap);
        // Along = (c, s), the principal axis; across = (-s, c).
        double c = 1.0;
        double s = 0.0;
        if (gap > 0.0) {
            const double q = a / gap;
            c = std::sqrt(std::max(0.0, (1.0 + q) * 0.5));
            s = std::sqrt(std::max(0.0, (1.0 - q) * 0.5));
            if (b < 0.0) {
                c = -c;
            }
        }
        const kmath_vect mean{mx - centre_.x, my - centre_.y};
        const double across = farthestSquares(kmath_vect{-s, c}, mean, remaining, excluded, excludedCount);
        const double along = farthestSquares(kmath_vect{c, s}, mean, remaining, excluded, excludedCount);
        const double f = 1.0 + static_cast<double>(remaining) / kept;
        const double v1 = f * across;
        const double v = f * (across + along);
        // The smallest eigenvalue of diag(l1, l2) - f w w^T is l1 - delta,
        // delta the positive root of delta^2 + delta (gap - v) - v1 gap.
        const double delta = 0.5 * ((v - gap) + std::sqrt((v - gap) * (v - gap) + 4.0 * v1 * gap));
        return smaller - delta > threshold + slack_ && gap - v > slack_;
    }

private:
    // A bound on the sum of the `remaining` largest squared offsets
    // (u . (p - mean))^2 over the points not excluded, u a unit vector.
    double farthestSquares(const kmath_vect& u, const kmath_vect& mean, int32_t remaining, const int32_t* excluded,
                           int32_t excludedCount) const {
        const double centreKey = u.x * mean.x + u.y * mean.y;
        double high1 = 0.0;
        double high2 = 0.0;
        double low1 = 0.0;
        double low2 = 0.0;
        fan_.upperExtremes(u, excluded, excludedCount, &high1, &high2);
        fan_.upperExtremes(kmath_vect{-u.x, -u.y}, excluded, excludedCount, &low1, &low2);
        const double t1 = std::max(0.0, high1 - centreKey + meanRounding_);
        const double t2 = std::max(0.0, high2 - centreKey + meanRounding_);
        const double b1 = std::max(0.0, low1 + centreKey + meanRounding_);
        const double b2 = std::max(0.0, low2 + centreKey + meanRounding_);
        if (remaining == 1) {
            const double largest = std::max(t1, b1);
            return largest * largest;
        }
        // The two largest offsets are two from the top, one from each end or
        // two from the bottom.
        return std::max({t1 * t1 + t2 * t2, t1 * t1 + b1 * b1, b1 * b1 + b2 * b2});
    }

    const DirectionFan& fan_;
    kmath_vect centre_;
    double slack_;
    double meanRounding_;
};

}  // namespace korfit::line
