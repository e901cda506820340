// Construction of a point vector from a caller's array: the storage is
// allocated and filled by one copy, without the zero fill that
// kstd_vector_kmath_vect_construct does first.
#include <cstdint>
#include <cstring>
#include <limits>

#include "korrt/vectors.h"
#include "memory.h"

extern "C" {

KORRT_API kStatus kstd_vector_kmath_vect_constructFromArray(kstd_vector_kmath_vect* v, const kmath_vect* elements,
                                                            int32_t count) {
    if (v == nullptr) {
        return ksys_errNullPointer;
    }
    // A failed construct leaves the vector empty.
    v->begin = nullptr;
    v->size = 0;
    v->capacity = 0;
    if (count < 0) {
        return ksys_errBadCount;
    }
    if (elements == nullptr && count > 0) {
        return ksys_errNullPointer;
    }
    const auto bytes = static_cast<std::uint64_t>(count) * sizeof(kmath_vect);
    if (bytes > static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max())) {
        return ksys_errBadCount;
    }
    void* storage = nullptr;
    const kStatus status = korrt::allocate(static_cast<std::size_t>(bytes), &storage);
    if (status < 0) {
        return status;
    }
    if (count > 0) {
        std::memcpy(storage, elements, static_cast<std::size_t>(bytes));
    }
    v->begin = static_cast<kmath_vect*>(storage);
    v->size = count;
    v->capacity = count;
    return 0;
}

}  // extern "C"
