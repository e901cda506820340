#include "line/direction_fan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korfit::line {
namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr int32_t kKeysPerSpend = 4096;  // keys between two looks at the poll budget

// The first `wanted` keys of a descending list that skip the excluded points;
// a missing second one repeats the first (a valid upper bound).
void firstTwoKept(const double* keys, const int32_t* indices, int32_t depth, const int32_t* excluded,
                  int32_t excludedCount, double* first, double* second) {
    int32_t found = 0;
    for (int32_t i = 0; i < depth && found < 2; ++i) {
        bool skip = false;
        for (int32_t e = 0; e < excludedCount; ++e) {
            skip = skip || indices[i] == excluded[e];
        }
        if (skip) {
            continue;
        }
        (found == 0 ? *first : *second) = keys[i];
        ++found;
    }
    if (found < 2) {
        *second = *first;
    }
}

}  // namespace

kmath_vect DirectionFan::directionAt(double t) {
    auto quarter = static_cast<int32_t>(t);
    double f = t - quarter;
    quarter %= 4;
    if (quarter < 0) {
        quarter += 4;
    }
    const double length = std::sqrt((1.0 - f) * (1.0 - f) + f * f);
    const double x = (1.0 - f) / length;
    const double y = f / length;
    switch (quarter) {
        case 0:
            return kmath_vect{x, y};
        case 1:
            return kmath_vect{-y, x};
        case 2:
            return kmath_vect{-x, -y};
        default:
            return kmath_vect{y, -x};
    }
}

kStatus DirectionFan::build(const kmath_vect* points, int32_t count, const int32_t* subset, int32_t subsetCount,
                            const kmath_vect& centre, PollBudget& budget) {
    const int32_t members = subset != nullptr ? subsetCount : count;
    double reach = 0.0;
    for (int32_t n = 0; n < members; ++n) {
        const kmath_vect& p = points[subset != nullptr ? subset[n] : n];
        reach = std::max(reach, std::fabs(p.x - centre.x) + std::fabs(p.y - centre.y));
    }
    // The offsets from the centre, the products and the sum each round once;
    // the direction's length differs from 1 by a few eps.
    keyRounding_ = 8.0 * kEpsilon * reach;
    for (int32_t j = 0; j < kDirections; ++j) {
        const kmath_vect u = direction(j);
        double* keys = keys_ + j * depth_;
        int32_t* indices = indices_ + j * depth_;
        int32_t filled = 0;
        for (int32_t n = 0; n < members; ++n) {
            if (n % kKeysPerSpend == 0) {
                const kStatus status = budget.spend(std::min(kKeysPerSpend, members - n));
                if (status < 0) {
                    return status;
                }
            }
            const int32_t i = subset != nullptr ? subset[n] : n;
            const double key = u.x * (points[i].x - centre.x) + u.y * (points[i].y - centre.y);
            if (filled == depth_ && !(key > keys[depth_ - 1])) {
                continue;
            }
            int32_t at = filled < depth_ ? filled++ : depth_ - 1;
            while (at > 0 && key > keys[at - 1]) {
                keys[at] = keys[at - 1];
                indices[at] = indices[at - 1];
                --at;
            }
            keys[at] = key;
            indices[at] = i;
        }
    }
    return 0;
}

void DirectionFan::upperExtremes(const kmath_vect& u, const int32_t* excluded, int32_t excludedCount, double* first,
                                 double* second) const {
    const int32_t j = sectorOf(u);
    const kmath_vect a = direction(j);
    const kmath_vect b = direction(j + 1);
    const double across = a.x * b.y - a.y * b.x;
    // u = alpha a + beta b; a u just outside the sector (rounding of the
    // sector's division) gets a coefficient of about -eps, dropped here and
    // covered by the rounding allowance.
    const double alpha = std::max(0.0, (u.x * b.y - u.y * b.x) / across);
    const double beta = std::max(0.0, (a.x * u.y - a.y * u.x) / across);
    double x1 = 0.0;
    double x2 = 0.0;
    double y1 = 0.0;
    double y2 = 0.0;
    firstTwoKept(keys(j), indices(j), depth_, excluded, excludedCount, &x1, &x2);
    firstTwoKept(keys(j + 1), indices(j + 1), depth_, excluded, excludedCount, &y1, &y2);
    // At most one point lies above both x2 and y1 or x1 and y2 in the two
    // orders; so the second largest combination lies below either sum.
    const double slack = 4.0 * keyRounding_ * (alpha + beta + 1.0);
    *first = alpha * x1 + beta * y1 + slack;
    *second = std::min(*first, std::min(alpha * x1 + beta * y2, alpha * x2 + beta * y1) + slack);
}

}  // namespace korfit::line
