#include "line/point_dot_index.h"

#include <cmath>
#include <cstdlib>

namespace korfit::line {

// Descending key: t = b.key - a.key; 1 when t > 0, 0 when t is 0 (or NaN for
// two infinite keys of the same sign), -1 otherwise. A NaN key (from a NaN
// coordinate) would make that rule non-transitive, which qsort must never
// see, so NaN keys are ordered after every number and equal to each other.
int kmath_comparePointDotIndex(const void* a, const void* b) {
    const double keyA = static_cast<const kmath_pointDotIndex*>(a)->key;
    const double keyB = static_cast<const kmath_pointDotIndex*>(b)->key;
    const bool nanA = std::isnan(keyA);
    const bool nanB = std::isnan(keyB);
    if (nanA || nanB) {
        return static_cast<int>(nanA) - static_cast<int>(nanB);
    }
    const double t = keyB - keyA;
    if (t > 0.0) {
        return 1;
    }
    if (t == 0.0 || std::isnan(t)) {
        return 0;
    }
    return -1;
}

kStatus constructPointDotIndexVector(kstd_vector_kmath_pointDotIndexShareable* v, int32_t count) {
    return kstd_vector__constructWithVtable(v, count, static_cast<int32_t>(sizeof(kmath_pointDotIndex)), nullptr);
}

kStatus destructPointDotIndexVector(kstd_vector_kmath_pointDotIndexShareable* v) {
    return kstd_vector__destruct(v);
}

void sortByDescendingKey(kmath_pointDotIndex* elements, int32_t count) {
    if (count > 1) {
        std::qsort(elements, static_cast<size_t>(count), sizeof(kmath_pointDotIndex), kmath_comparePointDotIndex);
    }
}

}  // namespace korfit::line
