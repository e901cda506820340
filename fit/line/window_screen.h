// A cheap look at a pair direction before the sorted-window search sorts all
// points across it. The trimmed points of every window are among the points
// of the first k + 1 convex layers (across any direction, a deeper point
// has k + 1 points beyond it), so their keys alone decide the k + 1 windows
// whenever neighbouring keys at the window ends are further apart than
// their rounding; each window's residual sum is then the smaller eigenvalue
// of the scatter of all points minus the trimmed ones. A pair whose windows
// all come out no better than the best residual sum so far, less an
// allowance for the rounding of both sums, cannot hold a window better than
// the best by more than rounding, and is not sorted.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "line/line_moments.h"
#include "line/search_points.h"
#include "line/sorted_extremes.h"

namespace korfit::line {

class WindowScreen {
public:
    // `layer`: the points of the first k + 1 layers; `extremes`: scratch of
    // 2 (k + 1) elements. The set needs at least 2 (k + 1) points.
    WindowScreen(const SearchPoints& set, int32_t k, const int32_t* layer, int32_t layerCount,
                 kmath_pointDotIndex* extremes)
        : set_(set), k_(k), layer_(layer), layerCount_(layerCount), extremes_(extremes) {
        constexpr double eps = std::numeric_limits<double>::epsilon();
        total_ = lineMomentsOf(set.points, set.count);
        double spread = 0.0;
        for (int32_t i = 0; i < set.count; ++i) {
            const double dx = set.points[i].x - total_.origin.x;
            const double dy = set.points[i].y - total_.origin.y;
            spread += dx * dx + dy * dy;
            reach_ = std::max(reach_, std::fabs(set.points[i].x) + std::fabs(set.points[i].y));
        }
        // Both sums are a few roundings per point of the spread apart (the
        // window's running sums add up to N terms), plus the rounding of the
        // line's distance in the caller's coordinates, squared per point.
        const double distanceSlack = 8.0 * eps * reach_;
        slack_ = (4.0 * (set.count + k) + 256.0) * eps * spread + 4.0 * set.count * distanceSlack * distanceSlack;
        // The screen squares sums of the size of `spread`: where those
        // squares may overflow or fall below the normal range, every pair is
        // sorted.
        if (!(spread > 1e-100 && spread < 1e150 && reach_ < 1e140)) {
            slack_ = std::numeric_limits<double>::infinity();
        }
        reciprocal_ = 1.0 / (set.count - k);
    }

    // The allowance, in residual-sum units, by which a pair that is not
    // sorted may still hold a better window.
    double slack() const { return slack_; }

    // False when no window across the normal u can have a residual sum below
    // bestSum - slack().
    bool worthSorting(const kmath_vect& u, double bestSum) const {
        if (!(bestSum < std::numeric_limits<double>::infinity()) || !(slack_ < std::numeric_limits<double>::infinity())) {
            return true;
        }
        const int32_t k = k_;
        Extremes top(extremes_, k + 1, false);
        Extremes bottom(extremes_ + k + 1, k + 1, true);
        for (int32_t i = 0; i < layerCount_; ++i) {
            const kmath_vect& p = set_.points[layer_[i]];
            const kmath_pointDotIndex element{p, p.x * u.x + p.y * u.y, set_.indexOf(layer_[i]), 0};
            top.offer(element);
            bottom.offer(element);
        }
        // Each key is within a few roundings of |x| + |y| times |u|; closer
        // neighbours at a window end leave the order to rounding.
        const double keySlack = 4.0 * std::numeric_limits<double>::epsilon() * reach_ * (std::fabs(u.x) + std::fabs(u.y));
        for (int32_t i = 0; i < k; ++i) {
            if (!(top[i].key - top[i + 1].key > 2.0 * keySlack) ||
                !(bottom[i + 1].key - bottom[i].key > 2.0 * keySlack)) {
                return true;
            }
        }
        // Window l trims top[0 .. l) and bottom[0 .. k - l).
        kmath_lineMoments window = total_;
        for (int32_t i = 0; i < k; ++i) {
            lineMomentsRemove(window, bottom[i].point);
        }
        const double threshold = bestSum - slack_;
        for (int32_t l = 0; l <= k; ++l) {
            if (l > 0) {
                lineMomentsAdd(window, bottom[k - l].point);
                lineMomentsRemove(window, top[l - 1].point);
            }
            if (!(smallerEigenvalue(window) >= threshold)) {
                return true;
            }
        }
        return false;
    }

private:
    double smallerEigenvalue(const kmath_lineMoments& m) const {
        const double mx = m.sumX * reciprocal_;
        const double my = m.sumY * reciprocal_;
        const double sxx = m.sumX2 - m.sumX * mx;
        const double syy = m.sumY2 - m.sumY * my;
        const double a = sxx - syy;
        const double b = 2.0 * (m.sumXY - m.sumX * my);
        return 0.5 * ((sxx + syy) - std::sqrt(a * a + b * b));
    }

    const SearchPoints& set_;
    int32_t k_;
    const int32_t* layer_;
    int32_t layerCount_;
    kmath_pointDotIndex* extremes_;
    kmath_lineMoments total_;
    double reach_ = 0.0;
    double slack_ = 0.0;
    double reciprocal_ = 1.0;
};

}  // namespace korfit::line
