// A cheap look at a pair direction before the sorted-window search sorts all
// points across it. The trimmed points of every window are among the points
// of the first k + 1 convex layers (across any direction, a deeper point
// has k + 1 points beyond it), so their keys alone decide the k + 1 windows
// whenever neighbouring keys at the window ends are further apart than
// their rounding; each window's residual sum is then the smaller eigenvalue
// of the scatter of all points minus the trimmed ones. A pair whose windows
// all come out no better than the best residual sum so far, less an
// allowance for the rounding of both sums, cannot hold a window better than
// the best by more than rounding, and is not sorted. Where keys at a window
// end lie within rounding of each other, they are taken again exactly as
// the sort takes them, which orders those points as the sort does; where
// the last trimmed and the first kept point still tie, the ends are taken
// from every point (O(N), still far less than the sort).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "korrt/geometry.h"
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
        const double threshold = bestSum - slack_;
        if (!separated(top, bottom, keySlack, 0)) {
            // Near ties (the pair's own two points always tie when both are
            // at an end): the keys the search sorts by, taken as it takes
            // them, order the layer points as the sort does. Then only the
            // last trimmed point must stand clear of the first kept one, so
            // that no deeper point can pass it.
            Extremes exactTop(extremes_, k + 1, false);
            Extremes exactBottom(extremes_ + k + 1, k + 1, true);
            for (int32_t i = 0; i < layerCount_; ++i) {
                const kmath_vect& p = set_.points[layer_[i]];
                kmath_pointDotIndex element{p, 0.0, set_.indexOf(layer_[i]), 0};
                if (kmath_vect_dot(&p, &u, &element.key) < 0) {
                    return true;  // the sort's own call reports it
                }
                exactTop.offer(element);
                exactBottom.offer(element);
            }
            if (separated(exactTop, exactBottom, keySlack, k - 1)) {
                return !(windowsFloor(exactTop, exactBottom, threshold) >= threshold);
            }
            // The last trimmed point ties the first kept one (the pair's own
            // two points, or points in line with them): the ends of the
            // sort itself, from every point's key as the sort takes it.
            Extremes allTop(extremes_, k + 1, false);
            Extremes allBottom(extremes_ + k + 1, k + 1, true);
            for (int32_t i = 0; i < set_.count; ++i) {
                const kmath_vect& p = set_.points[i];
                kmath_pointDotIndex element{p, 0.0, set_.indexOf(i), 0};
                if (kmath_vect_dot(&p, &u, &element.key) < 0) {
                    return true;
                }
                allTop.offer(element);
                allBottom.offer(element);
            }
            return !(windowsFloor(allTop, allBottom, threshold) >= threshold);
        }
        return !(windowsFloor(top, bottom, threshold) >= threshold);
    }

    // The smallest of the windows' residual sums estimated from the trimmed
    // points: window l trims top[0 .. l) and bottom[0 .. k - l) (the ends'
    // points, nearest the end first). Stops early, with a value below
    // `enough`, once a window comes out below it; NaN counts as below.
    template <class Trimmed>
    double windowsFloor(const Trimmed& top, const Trimmed& bottom, double enough) const {
        const int32_t k = k_;
        kmath_lineMoments window = total_;
        for (int32_t i = 0; i < k; ++i) {
            lineMomentsRemove(window, pointOf(bottom[i]));
        }
        double lowest = std::numeric_limits<double>::infinity();
        for (int32_t l = 0; l <= k; ++l) {
            if (l > 0) {
                lineMomentsAdd(window, pointOf(bottom[k - l]));
                lineMomentsRemove(window, pointOf(top[l - 1]));
            }
            const double value = smallerEigenvalue(window);
            if (!(value >= enough)) {
                return -std::numeric_limits<double>::infinity();
            }
            lowest = std::min(lowest, value);
        }
        return lowest;
    }

private:
    // Consecutive keys from position `from` to k at both ends more than
    // twice the keys' rounding apart.
    bool separated(const Extremes& top, const Extremes& bottom, double keySlack, int32_t from) const {
        for (int32_t i = from; i < k_; ++i) {
            if (!(top[i].key - top[i + 1].key > 2.0 * keySlack) ||
                !(bottom[i + 1].key - bottom[i].key > 2.0 * keySlack)) {
                return false;
            }
        }
        return true;
    }

    static const kmath_vect& pointOf(const kmath_vect& p) { return p; }
    static const kmath_vect& pointOf(const kmath_pointDotIndex& e) { return e.point; }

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
