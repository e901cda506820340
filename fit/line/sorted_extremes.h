// The first or last few elements of the sorted order across a direction,
// kept while the elements stream past, without sorting them all.
#pragma once

#include <cstdint>

#include "line/point_dot_index.h"

namespace korfit::line {

// Keeps the `size` first elements of the sorted order (descending key,
// ties by index), or with `last` the `size` last ones, nearest the end first.
class Extremes {
public:
    Extremes(kmath_pointDotIndex* slots, int32_t size, bool last) : slots_(slots), size_(size), last_(last) {}

    void offer(const kmath_pointDotIndex& element) {
        if (filled_ == size_) {
            // Most elements fall outside on the key alone (a NaN key takes
            // the full comparison).
            const double edge = slots_[filled_ - 1].key;
            if (last_ ? element.key > edge : element.key < edge) {
                return;
            }
            if (!before(element, slots_[filled_ - 1])) {
                return;
            }
        }
        int32_t at = filled_ < size_ ? filled_++ : size_ - 1;
        while (at > 0 && before(element, slots_[at - 1])) {
            slots_[at] = slots_[at - 1];
            --at;
        }
        slots_[at] = element;
    }

    const kmath_pointDotIndex& operator[](int32_t i) const { return slots_[i]; }

private:
    bool before(const kmath_pointDotIndex& a, const kmath_pointDotIndex& b) const {
        const int order = kmath_comparePointDotIndex(&a, &b);
        return last_ ? order > 0 : order < 0;
    }

    kmath_pointDotIndex* slots_;
    int32_t size_;
    bool last_;
    int32_t filled_ = 0;
};

}  // namespace korfit::line
