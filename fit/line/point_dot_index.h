// The elements the line searches sort: a point, its key (the dot product
// with the current direction's normal) and its index in the input.
#pragma once

#include <cstdint>

#include "korrt/vectors.h"

namespace korfit::line {

struct kmath_pointDotIndex {
    kmath_vect point;
    double key;
    int32_t index;
    int32_t padding;
};
static_assert(sizeof(kmath_pointDotIndex) == 32, "index elements are 32 bytes");

using kstd_vector_kmath_pointDotIndexShareable = kstd_vector_;

// qsort comparator: descending key; equal keys by ascending input index;
// NaN keys after all others.
int kmath_comparePointDotIndex(const void* a, const void* b);

// Creates an index vector of `count` elements.
kStatus constructPointDotIndexVector(kstd_vector_kmath_pointDotIndexShareable* v, int32_t count);

// Releases an index vector (its cleanup destroy function).
kStatus destructPointDotIndexVector(kstd_vector_kmath_pointDotIndexShareable* v);

// Sorts `count` elements by descending key.
void sortByDescendingKey(kmath_pointDotIndex* elements, int32_t count);

}  // namespace korfit::line
