// Growable vectors of points, int32, doubles, lines and fixed-size elements.
#include "korrt/vectors.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "memory.h"

// Implements growable arrays behind a C interface: one template holds the logic, a macro stamps
// out the exported functions for each typed vector, and a separate set handles elements whose size
// is known only at run time. A vector owns a single block obtained from korrt::allocate and given
// back by korrt::release. Construct must come first, because the other operations trust the stored
// begin, size and capacity. In typed vectors, resize, assign and pushBack all grow through
// reserve, which may move the block, so pointers from getBegin do not survive growth. Elements are
// moved as raw bytes.
static_assert(sizeof(kmath_vect) == 16, "points are copied as 16-byte blocks");
static_assert(sizeof(kmath_shapeFLine) == 48, "line vectors have a 48-byte stride");

namespace {

// Storage of `capacity` elements of `elementSize` bytes; all sizes are
// checked before any arithmetic so that a huge request cannot overflow.
kStatus allocateElements(int32_t capacity, int32_t elementSize, void** out) {
    *out = nullptr;
    // Rejecting negatives here makes the casts to unsigned below value-preserving.
    if (capacity < 0 || elementSize <= 0) {
        return ksys_errBadCount;
    }
    // Both factors are below 2^31, so the product is below 2^62 and cannot wrap in 64 bits. The
    // comparison that follows matters where ptrdiff_t is narrower than that.
    const auto bytes = static_cast<std::uint64_t>(capacity) * static_cast<std::uint64_t>(elementSize);
    if (bytes > static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max())) {
        return ksys_errBadCount;
    }
    return korrt::allocate(static_cast<std::size_t>(bytes), out);
}

// The operations shared by every vector type. Vector is a struct whose first
// members are `begin`, `size` and `capacity`.
template <class Vector>
struct VectorOps {
    using T = std::remove_pointer_t<decltype(Vector::begin)>;
    static constexpr int32_t kElementSize = static_cast<int32_t>(sizeof(T));

    // Only resets the fields and releases nothing, so any storage must already have been released
    // or must not be owned yet.
    static void makeEmpty(Vector* v) {
        v->begin = nullptr;
        v->size = 0;
        v->capacity = 0;
    }

    // Treats *v as raw memory: old field values are overwritten without being read, so a live
    // vector has to be destructed first or its block is lost. A negative count gives
    // ksys_errBadCount and an empty vector.
    static kStatus construct(Vector* v, int32_t count) {
        if (v == nullptr) {
            return ksys_errNullPointer;
        }
        makeEmpty(v);
        void* storage = nullptr;
        const kStatus status = allocateElements(count, kElementSize, &storage);
        if (status < 0) {
            return status;
        }
        if (count > 0) {
            std::memset(storage, 0, static_cast<std::size_t>(count) * sizeof(T));
        }
        // The fields are set only once the storage exists, so a failed allocation leaves the empty
        // state from makeEmpty.
        v->begin = static_cast<T*>(storage);
        v->size = count;
        v->capacity = count;
        return 0;
    }

    static kStatus destruct(Vector* v) {
        if (v == nullptr) {
            return ksys_errNullPointer;
        }
        korrt::release(v->begin);
        // Resetting the fields leaves no dangling pointer behind, and the vector can be filled
        // again as an empty one.
        makeEmpty(v);
        return 0;
    }

    // Grows the capacity to at least `count`, keeping the elements. Doubles
    // the capacity when appending so that pushBack is amortised O(1).
    static kStatus reserve(Vector* v, int32_t count) {
        // Capacity never shrinks. A smaller count is not an error here, which is why callers
        // reject negative counts themselves.
        if (count <= v->capacity) {
            return 0;
        }
        int32_t capacity = count;
        // The bound keeps the doubling inside int32. From capacity 8, a request for 9 gives 16 and
        // a request for 100 gives 100; above half the int32 range, the capacity becomes exactly
        // the requested count.
        if (v->capacity > 0 && v->capacity <= std::numeric_limits<int32_t>::max() / 2) {
            capacity = std::max(count, v->capacity * 2);
        }
        // The new block is obtained before the old one is touched, so on failure the vector keeps
        // its elements, size and capacity.
        void* storage = nullptr;
        const kStatus status = allocateElements(capacity, kElementSize, &storage);
        if (status < 0) {
            return status;
        }
        // An empty vector may have a null begin, which memcpy must not receive even for zero
        // bytes.
        if (v->size > 0) {
            std::memcpy(storage, v->begin, static_cast<std::size_t>(v->size) * sizeof(T));
        }
        korrt::release(v->begin);
        v->begin = static_cast<T*>(storage);
        v->capacity = capacity;
        return 0;
    }

    static kStatus resize(Vector* v, int32_t count, const T* fill) {
        if (v == nullptr) {
            return ksys_errNullPointer;
        }
        if (count < 0) {
            return ksys_errBadCount;
        }
        // Read the fill value before reserve() may release the storage it
        // lives in (it may be an element of this vector).
        T fillValue{};
        if (fill != nullptr) {
            fillValue = *fill;
        }
        const kStatus status = reserve(v, count);
        if (status < 0) {
            return status;
        }
        // When shrinking, the loop does not run and the old values stay in storage beyond size.
        // Growing again rewrites them: going from 5 elements to 2 and then to 4 fills indexes 2
        // and 3 afresh.
        for (int32_t i = v->size; i < count; ++i) {
            if (fill != nullptr) {
                v->begin[i] = fillValue;
            } else {
                std::memset(static_cast<void*>(&v->begin[i]), 0, sizeof(T));
            }
        }
        v->size = count;
        return 0;
    }

    static kStatus assign(Vector* destination, const Vector* source) {
        if (destination == nullptr || source == nullptr) {
            return ksys_errNullPointer;
        }
        // Copying a block onto itself with memcpy is undefined, and there is nothing to do anyway.
        if (destination == source) {
            return 0;
        }
        // The destination must be a constructed vector, since its capacity is read and its block
        // is reused when large enough. If growth fails, its old contents remain.
        const kStatus status = reserve(destination, source->size);
        if (status < 0) {
            return status;
        }
        if (source->size > 0) {
            std::memcpy(destination->begin, source->begin, static_cast<std::size_t>(source->size) * sizeof(T));
        }
        destination->size = source->size;
        return 0;
    }

    static kStatus constructCopy(Vector* v, const Vector* source) {
        if (v == nullptr) {
            return ksys_errNullPointer;
        }
        if (v == source) {
            return 0;  // a constructed vector is already a copy of itself
        }
        if (source == nullptr) {
            makeEmpty(v);  // a failed construct leaves the vector empty
            return ksys_errNullPointer;
        }
        // The copy's capacity is the source's size; spare capacity is not carried over. Unlike
        // assign, this ignores whatever v held before.
        const kStatus status = construct(v, source->size);
        if (status < 0) {
            return status;
        }
        if (source->size > 0) {
            std::memcpy(v->begin, source->begin, static_cast<std::size_t>(source->size) * sizeof(T));
        }
        return 0;
    }

    static kStatus pushBack(Vector* v, const T* value) {
        if (v == nullptr || value == nullptr) {
            return ksys_errNullPointer;
        }
        // Keeps size + 1 below from overflowing int32.
        if (v->size == std::numeric_limits<int32_t>::max()) {
            return ksys_errBadCount;
        }
        const T copy = *value;  // value may point into the vector itself
        // Starting from an empty vector, successive appends take the capacity through 1, 2, 4 and
        // 8. A failed growth leaves the vector unchanged.
        const kStatus status = reserve(v, v->size + 1);
        if (status < 0) {
            return status;
        }
        v->begin[v->size] = copy;
        ++v->size;
        return 0;
    }

    static kStatus getSize(const Vector* v, int32_t* size) {
        if (v == nullptr || size == nullptr) {
            return ksys_errNullPointer;
        }
        *size = v->size;
        return 0;
    }

    // Pointer is a separate parameter so that one body serves both T** and const T** outputs. The
    // result is valid until the vector grows or is destructed.
    template <class Pointer>
    static kStatus getBegin(Vector* v, Pointer* begin) {
        if (v == nullptr || begin == nullptr) {
            return ksys_errNullPointer;
        }
        *begin = v->begin;
        return 0;
    }

    // Reads the pointer and size together and writes neither output if any argument is null.
    template <class Pointer>
    static kStatus getBeginSize(Vector* v, Pointer* begin, int32_t* size) {
        if (v == nullptr || begin == nullptr || size == nullptr) {
            return ksys_errNullPointer;
        }
        *begin = v->begin;
        *size = v->size;
        return 0;
    }
};

}  // namespace

// Generates the exported functions for one vector type. T must be the type that Name's begin
// points to, or the forwarded pointers will not compile. The const variants cast constness away
// only to share the getters, which do not write to the vector.
#define KORRT_DEFINE_VECTOR(Name, T)                                                                         \
    KORRT_API kStatus Name##_construct(Name* v, int32_t count) { return VectorOps<Name>::construct(v, count); } \
    KORRT_API kStatus Name##_constructCopy(Name* v, const Name* source) {                                    \
        return VectorOps<Name>::constructCopy(v, source);                                                    \
    }                                                                                                        \
    KORRT_API kStatus Name##_destruct(Name* v) { return VectorOps<Name>::destruct(v); }                      \
    KORRT_API kStatus Name##_assign(Name* destination, const Name* source) {                                 \
        return VectorOps<Name>::assign(destination, source);                                                 \
    }                                                                                                        \
    KORRT_API kStatus Name##_pushBack(Name* v, const T* value) { return VectorOps<Name>::pushBack(v, value); } \
    KORRT_API kStatus Name##_getSize(const Name* v, int32_t* size) { return VectorOps<Name>::getSize(v, size); } \
    KORRT_API kStatus Name##_getBegin(Name* v, T** begin) { return VectorOps<Name>::getBegin(v, begin); }    \
    KORRT_API kStatus Name##_getBeginConst(const Name* v, const T** begin) {                                 \
        return VectorOps<Name>::getBegin(const_cast<Name*>(v), begin);                                       \
    }                                                                                                        \
    KORRT_API kStatus Name##_getBeginSize(Name* v, T** begin, int32_t* size) {                               \
        return VectorOps<Name>::getBeginSize(v, begin, size);                                                \
    }                                                                                                        \
    KORRT_API kStatus Name##_getBeginSizeConst(const Name* v, const T** begin, int32_t* size) {              \
        return VectorOps<Name>::getBeginSize(const_cast<Name*>(v), begin, size);                             \
    }

extern "C" {

// Resize is left out of the macro because its signature differs: the double vector takes a fill
// value, while the others zero their new elements.
KORRT_DEFINE_VECTOR(kstd_vector_kmath_vect, kmath_vect)
KORRT_DEFINE_VECTOR(kstd_vector32, int32_t)
KORRT_DEFINE_VECTOR(kstd_vectord, double)
KORRT_DEFINE_VECTOR(kstd_vector_kmath_shapeFLine, kmath_shapeFLine)

KORRT_API kStatus kstd_vector_kmath_vect_resize(kstd_vector_kmath_vect* v, int32_t count) {
    return VectorOps<kstd_vector_kmath_vect>::resize(v, count, nullptr);
}

KORRT_API kStatus kstd_vector32_resize(kstd_vector32* v, int32_t count) {
    return VectorOps<kstd_vector32>::resize(v, count, nullptr);
}

// A null fill means zeros. The fill may point at an element of v, because resize copies it before
// growing.
KORRT_API kStatus kstd_vectord_resize(kstd_vectord* v, int32_t count, const double* fill) {
    return VectorOps<kstd_vectord>::resize(v, count, fill);
}

KORRT_API kStatus kstd_vector_kmath_shapeFLine_resize(kstd_vector_kmath_shapeFLine* v, int32_t count) {
    return VectorOps<kstd_vector_kmath_shapeFLine>::resize(v, count, nullptr);
}

KORRT_API kStatus kstd_vectord_constructFill(kstd_vectord* v, int32_t count, const double* value) {
    if (v == nullptr) {
        return ksys_errNullPointer;
    }
    // Checked before count, so a null value reports ksys_errNullPointer even when count is
    // negative.
    if (value == nullptr) {
        VectorOps<kstd_vectord>::makeEmpty(v);  // a failed construct leaves the vector empty
        return ksys_errNullPointer;
    }
    const double fill = *value;  // read before v is written: value may live anywhere
    const kStatus status = VectorOps<kstd_vectord>::construct(v, count);
    if (status < 0) {
        return status;
    }
    // Overwrites the zeros written by construct, which has already rejected a negative count.
    for (int32_t i = 0; i < count; ++i) {
        v->begin[i] = fill;
    }
    return 0;
}

// Here the element size is a run-time value kept in the vector, so begin is untyped and callers
// have to step by elementSize bytes themselves.
KORRT_API kStatus kstd_vector__constructWithVtable(kstd_vector_* v, int32_t count, int32_t elementSize,
                                                   const void* vtable) {
    if (v == nullptr) {
        return ksys_errNullPointer;
    }
    v->begin = nullptr;
    v->size = 0;
    v->capacity = 0;
    v->elementSize = elementSize;
    v->reserved = 0;
    v->vtable = vtable;
    // The refusal comes after the fields are set, so the caller gets back an empty vector without
    // storage, though elementSize and vtable hold the values passed in.
    if (vtable != nullptr) {
        return ksys_errUnsupported;  // elements are plain bytes: no operation table
    }
    void* storage = nullptr;
    const kStatus status = allocateElements(count, elementSize, &storage);
    // This also covers an elementSize of zero or less, which allocateElements rejects even when
    // count is 0.
    if (status < 0) {
        return status;
    }
    if (count > 0) {
        std::memset(storage, 0, static_cast<std::size_t>(count) * static_cast<std::size_t>(elementSize));
    }
    v->begin = storage;
    v->size = count;
    v->capacity = count;
    return 0;
}

KORRT_API kStatus kstd_vector__getBegin(kstd_vector_* v, void** begin) {
    if (v == nullptr || begin == nullptr) {
        return ksys_errNullPointer;
    }
    *begin = v->begin;
    return 0;
}

KORRT_API kStatus kstd_vector__getSize(const kstd_vector_* v, int32_t* size) {
    if (v == nullptr || size == nullptr) {
        return ksys_errNullPointer;
    }
    *size = v->size;
    return 0;
}

KORRT_API kStatus kstd_vector__destruct(kstd_vector_* v) {
    if (v == nullptr) {
        return ksys_errNullPointer;
    }
    // The block is released as a whole with no per-element step; elementSize and vtable keep their
    // values.
    korrt::release(v->begin);
    v->begin = nullptr;
    v->size = 0;
    v->capacity = 0;
    return 0;
}

}  // extern "C"
