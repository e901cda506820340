// Forwarding of a vector entry to its array form: the begin pointer of every
// runtime vector argument, then the size of every one, each call's failure
// returned at once, and the common size when all sizes agree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "korrt/vectors.h"

namespace korfit {

inline kStatus constBeginOf(const kstd_vector_kmath_vect* vector, const kmath_vect** begin) {
    return kstd_vector_kmath_vect_getBeginConst(vector, begin);
}
inline kStatus constBeginOf(const kstd_vector_kmath_shapeFLine* vector, const kmath_shapeFLine** begin) {
    return kstd_vector_kmath_shapeFLine_getBeginConst(vector, begin);
}
inline kStatus constBeginOf(const kstd_vectord* vector, const double** begin) {
    return kstd_vectord_getBeginConst(vector, begin);
}
inline kStatus constBeginOf(const kstd_vector32* vector, const int32_t** begin) {
    return kstd_vector32_getBeginConst(vector, begin);
}

inline kStatus sizeOf(const kstd_vector_kmath_vect* vector, int32_t* size) {
    return kstd_vector_kmath_vect_getSize(vector, size);
}
inline kStatus sizeOf(const kstd_vector_kmath_shapeFLine* vector, int32_t* size) {
    return kstd_vector_kmath_shapeFLine_getSize(vector, size);
}
inline kStatus sizeOf(const kstd_vectord* vector, int32_t* size) {
    return kstd_vectord_getSize(vector, size);
}
inline kStatus sizeOf(const kstd_vector32* vector, int32_t* size) {
    return kstd_vector32_getSize(vector, size);
}

// One vector argument of an entry and where its begin pointer goes.
template <class Vector, class Element>
struct VectorArgument {
    const Vector* vector;
    const Element** begin;
};

template <class Vector, class Element>
VectorArgument<Vector, Element> vectorArgument(const Vector* vector, const Element** begin) {
    return VectorArgument<Vector, Element>{vector, begin};
}

// Reads the begin pointers of all arguments in order, then their sizes in
// order; the first failing call ends the reading and its status is returned.
// Sizes that are not all equal give `mismatchStatus`; otherwise *count is
// the common size and 0 is returned.
template <class... Arguments>
kStatus readBeginsAndCommonSize(kStatus mismatchStatus, int32_t* count, Arguments... arguments) {
    static_assert(sizeof...(Arguments) > 0, "at least one vector");
    kStatus status = 0;
    ((status = (status < 0) ? status : constBeginOf(arguments.vector, arguments.begin)), ...);
    if (status < 0) {
        return status;
    }
    int32_t sizes[sizeof...(Arguments)] = {};
    std::size_t next = 0;
    ((status = (status < 0) ? status : sizeOf(arguments.vector, &sizes[next++])), ...);
    if (status < 0) {
        return status;
    }
    for (const int32_t size : sizes) {
        if (size != sizes[0]) {
            return mismatchStatus;
        }
    }
    *count = sizes[0];
    return 0;
}

}  // namespace korfit
