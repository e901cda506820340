// The null-argument rule of every array entry: an array may be null exactly
// when no element is read from it, that is when its count is 0 or below.
#pragma once

#include <cstdint>

namespace korfit {

// True when `array` is null although `count` elements would be read from it.
template <class Element>
inline bool missingArray(const Element* array, int32_t count) {
    return array == nullptr && count > 0;
}

}  // namespace korfit
