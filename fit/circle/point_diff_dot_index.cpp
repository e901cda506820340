/*
 * Ranks points by squared distance from a candidate centre and reports which ones fall outside a
 * chosen run of that ranking. Sorting moves whole elements, so each carries its input index, which
 * breaks ties and later names the dropped points. The ranking must therefore be sorted before
 * ignored indices are stored.
 */
#include "circle/point_diff_dot_index.h"

#include <cmath>
#include <cstdlib>

namespace korfit::circle {

namespace {

int byAscendingIndex(const kmath_pointDiffDotIndex& a, const kmath_pointDiffDotIndex& b) {
    // Yields -1, 0 or 1 without the overflow a plain subtraction could hit.
    return (a.index > b.index) - (a.index < b.index);
}

}  // namespace

int kmath_comparePointDiffDotIndex(const void* a, const void* b) {
    const auto& left = *static_cast<const kmath_pointDiffDotIndex*>(a);
    const auto& right = *static_cast<const kmath_pointDiffDotIndex*>(b);
    const bool nanLeft = std::isnan(left.key);
    const bool nanRight = std::isnan(right.key);
    if (nanLeft || nanRight) {
        const int byNan = static_cast<int>(nanLeft) - static_cast<int>(nanRight);
        return byNan != 0 ? byNan : byAscendingIndex(left, right);
    }
    // Two infinite keys of the same sign subtract to NaN, fail both tests below and fall through
    // to index order.
    const double t = left.key - right.key;
    if (t > 0.0) {
        return 1;
    }
    if (t < 0.0) {
        return -1;
    }
    return byAscendingIndex(left, right);
}

kStatus constructPointDiffDotIndexVector(kstd_vector_kmath_pointDiffDotIndexShareable* v, int32_t count) {
    return kstd_vector__constructWithVtable(v, count, static_cast<int32_t>(sizeof(kmath_pointDiffDotIndex)), nullptr);
}

kStatus destructPointDiffDotIndexVector(kstd_vector_kmath_pointDiffDotIndexShareable* v) {
    return kstd_vector__destruct(v);
}

void sortByDistanceFrom(const kmath_vect& centre, const kmath_vect* points, int32_t count,
                        kmath_pointDiffDotIndex* elements) {
    for (int32_t j = 0; j < count; ++j) {
        const double dx = points[j].x - centre.x;
        const double dy = points[j].y - centre.y;
        elements[j] = kmath_pointDiffDotIndex{points[j], dx * dx + dy * dy, j, 0};
    }
    // Also keeps a negative count from turning into a huge size_t.
    if (count > 1) {
        std::qsort(elements, static_cast<size_t>(count), sizeof(kmath_pointDiffDotIndex),
                   kmath_comparePointDiffDotIndex);
    }
}

kStatus storeIgnoredIndices(const kmath_pointDiffDotIndex* sorted, int32_t count, int32_t first, int32_t kept,
                            int32_t* scratchBegin, kstd_vector32* scratch, kstd_vector32* ignoredIndices) {
    int32_t* out = scratchBegin;
    int32_t next = 0;
    for (int32_t i = 0; i < first; ++i) {
        out[next++] = sorted[i].index;
    }
    // With count 10, first 2 and kept 5, positions 0, 1, 7, 8 and 9 are written.
    for (int32_t i = first + kept; i < count; ++i) {
        out[next++] = sorted[i].index;
    }
    return kstd_vector32_assign(ignoredIndices, scratch);
}

}  // namespace korfit::circle
