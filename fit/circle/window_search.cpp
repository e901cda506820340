/*
 * Supplies the finiteness check and the starting triple for the window searches. The triple comes
 * from two fits: one over the whole input, whose largest radial residuals name the points to drop,
 * and one over the rest, whose centre serves as the origin for three directional scans. Dropped
 * points are barred from the scans too, so an outlier cannot enter the triple.
 */
#include "circle/window_search.h"

#include <cmath>

namespace korfit::circle {

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

// The indices of the (at most kMaxSelectedExtremes) points farthest from
// the circle, in no particular order; fewer when k is larger (the refit then
// keeps them all, which only weakens the first bound).
int32_t worstPoints(const kmath_circle& circle, const kmath_vect* points, int32_t count, int32_t k, int32_t* worst) {
    const int32_t wanted = std::min(k, kMaxSelectedExtremes);
    double residual[kMaxSelectedExtremes];
    int32_t used = 0;
    for (int32_t j = 0; j < count; ++j) {
        const double r = std::fabs(std::hypot(points[j].x - circle.center.x, points[j].y - circle.center.y) -
                                   circle.radius);
        if (used < wanted) {
            residual[used] = r;
            worst[used++] = j;
            continue;
        }
        // The arrays are full, so the smallest held residual is the one to beat. With two slots
        // and residuals 0.1, 0.5, 0.3, the third point replaces the first and worst becomes {2,
        // 1}.
        int32_t smallest = 0;
        for (int32_t i = 1; i < used; ++i) {
            if (residual[i] < residual[smallest]) {
                smallest = i;
            }
        }
        // With k = 0 nothing is held and residual[0] is unset; testing used first avoids reading
        // it. An equal residual does not displace the earlier point.
        if (used > 0 && r > residual[smallest]) {
            residual[smallest] = r;
            worst[smallest] = j;
        }
    }
    return used;
}

bool isAmong(int32_t j, const int32_t* list, int32_t count) {
    return std::find(list, list + count, j) != list + count;
}

}  // namespace

bool allPointsFinite(const kmath_vect* points, int32_t count) {
    for (int32_t j = 0; j < count; ++j) {
        if (!std::isfinite(points[j].x) || !std::isfinite(points[j].y)) {
            return false;
        }
    }
    return true;
}

bool spreadTriple(const kmath_vect* points, int32_t count, int32_t k, double turn, int32_t triple[3]) {
    if (count < 3) {
        return false;
    }
    kmath_circleMoments all = circleMomentsOf(points, count);
    kmath_circle first;
    if (kmath_circleMoments_solve(&all, &first) < 0) {
        return false;
    }
    int32_t worst[kMaxSelectedExtremes];
    const int32_t left = worstPoints(first, points, count, k, worst);
    kmath_circleMoments kept;
    // The reference point is set before the first add; count >= 3 guarantees that points[0]
    // exists.
    kept.origin = points[0];
    for (int32_t j = 0; j < count; ++j) {
        if (!isAmong(j, worst, left)) {
            kmath_circleMoments_add(&kept, points[j]);
        }
    }
    kmath_circle refit;
    if (kmath_circleMoments_solve(&kept, &refit) < 0) {
        return false;
    }
    for (int32_t t = 0; t < 3; ++t) {
        const double angle = turn + t * kTwoPi / 3.0;
        const double ux = std::cos(angle);
        const double uy = std::sin(angle);
        double bestAlong = -std::numeric_limits<double>::infinity();
        triple[t] = -1;
        for (int32_t j = 0; j < count; ++j) {
            if (isAmong(j, worst, left)) {
                continue;
            }
            const double dx = points[j].x - refit.center.x;
            const double dy = points[j].y - refit.center.y;
            const double length = std::hypot(dx, dy);
            // This is the cosine between the point's direction and the wanted one, so distance
            // plays no part. A point at the centre gets -2, below every cosine but above the
            // initial minus infinity.
            const double along = length > 0.0 ? (dx * ux + dy * uy) / length : -2.0;
            if (along > bestAlong) {
                bestAlong = along;
                triple[t] = j;
            }
        }
        // The index is still -1 when no kept point gave a comparable value, such as when each
        // cosine is NaN.
        if (triple[t] < 0) {
            return false;
        }
    }
    // Sorting puts repeats side by side, so two comparisons suffice: {7, 2, 7} becomes {2, 7, 7}
    // and is refused.
    std::sort(triple, triple + 3);
    return triple[0] != triple[1] && triple[1] != triple[2];
}

}  // namespace korfit::circle
