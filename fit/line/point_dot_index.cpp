#include "line/point_dot_index.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>

namespace korfit::line {

namespace {

// Elements whose keys compare equal keep their input order, so that the
// sort (qsort is not stable) cannot decide which of two equally offset
// points a window keeps.
int byAscendingIndex(const kmath_pointDotIndex& a, const kmath_pointDotIndex& b) {
    return (a.index > b.index) - (a.index < b.index);
}

}  // namespace

// Descending key: t = b.key - a.key; 1 when t > 0, -1 when t < 0; keys that
// compare equal (t is 0, or NaN for two infinite keys of the same sign) fall
// back to the input index. A NaN key (from a NaN coordinate) would make the
// key rule non-transitive, which qsort must never see, so NaN keys are
// ordered after every number.
int kmath_comparePointDotIndex(const void* a, const void* b) {
    const auto& elementA = *static_cast<const kmath_pointDotIndex*>(a);
    const auto& elementB = *static_cast<const kmath_pointDotIndex*>(b);
    const bool nanA = std::isnan(elementA.key);
    const bool nanB = std::isnan(elementB.key);
    if (nanA || nanB) {
        const int byNan = static_cast<int>(nanA) - static_cast<int>(nanB);
        return byNan != 0 ? byNan : byAscendingIndex(elementA, elementB);
    }
    const double t = elementB.key - elementA.key;
    if (t > 0.0) {
        return 1;
    }
    if (t < 0.0) {
        return -1;
    }
    return byAscendingIndex(elementA, elementB);
}

kStatus constructPointDotIndexVector(kstd_vector_kmath_pointDotIndexShareable* v, int32_t count) {
    return kstd_vector__constructWithVtable(v, count, static_cast<int32_t>(sizeof(kmath_pointDotIndex)), nullptr);
}

kStatus destructPointDotIndexVector(kstd_vector_kmath_pointDotIndexShareable* v) {
    return kstd_vector__destruct(v);
}

// The comparator is a strict total order (equal keys fall back to the
// distinct input indices), so every correct sort gives the same sequence;
// std::sort with the comparator inlined does it at a fraction of qsort's
// cost per comparison.
void sortByDescendingKey(kmath_pointDotIndex* elements, int32_t count) {
    if (count > 1) {
        std::sort(elements, elements + count, [](const kmath_pointDotIndex& a, const kmath_pointDotIndex& b) {
            return kmath_comparePointDotIndex(&a, &b) < 0;
        });
    }
}

}  // namespace korfit::line
