/*
 * korrt vectors: growable arrays of points, int32, doubles and lines, and a
 * generic vector of fixed-size elements.
 *
 * Every typed vector V with element type T offers the same operations, each
 * returning a kStatus:
 *
 *   V_construct(v, count)           a vector of count elements, set to zero.
 *   V_constructCopy(v, source)      a copy of source.
 *   V_destruct(v)                   releases the storage; v becomes empty.
 *                                   Destroying an empty or already destroyed
 *                                   vector is harmless.
 *   V_resize(v, count)              new size; existing elements kept, new
 *                                   ones zero.
 *   V_assign(destination, source)   element-wise copy including the size;
 *                                   assigning a vector to itself does nothing.
 *   V_pushBack(v, &value)           appends one element.
 *   V_getSize(v, &size)             number of elements.
 *   V_getBegin(v, &begin)           address of the first element (null for a
 *   V_getBeginConst(v, &begin)      vector without storage); valid until the
 *                                   next operation that changes the size.
 *   V_getBeginSize(v, &begin, &size), V_getBeginSizeConst: both at once.
 *
 * The double vector adds V_constructFill(v, count, &value) and takes a third
 * argument in resize: kstd_vectord_resize(v, count, fill), where fill (may be
 * null) points to the value given to new elements.
 *
 * Failure rules: a negative count gives ksys_errBadCount before anything is
 * allocated (as does a count whose byte size the address space cannot hold,
 * possible only on 32-bit targets); an allocation failure gives
 * ksys_errOutOfMemory; a null vector, source, value or output gives
 * ksys_errNullPointer. A failed construct (constructCopy and constructFill
 * included) leaves the vector empty (safe to destruct, nothing to release);
 * a failed resize, assign or pushBack leaves the vector as it was. Shrinking
 * never allocates and cannot fail. The value of pushBack and the fill of
 * kstd_vectord_resize may point into the vector itself.
 * A vector must be constructed before any other operation and is not
 * thread-safe; distinct vectors may be used on distinct threads.
 */
#ifndef KORRT_VECTORS_H
#define KORRT_VECTORS_H

#include "korrt/shapes.h"

KORRT_BEGIN_C

#define KORRT_VECTOR_STRUCT(Name, T) \
    typedef struct Name {            \
        T* begin;                    \
        int32_t size;                \
        int32_t capacity;            \
    } Name

#define KORRT_DECLARE_VECTOR(Name, T)                                                      \
    KORRT_API kStatus Name##_construct(Name* v, int32_t count);                            \
    KORRT_API kStatus Name##_constructCopy(Name* v, const Name* source);                   \
    KORRT_API kStatus Name##_destruct(Name* v);                                            \
    KORRT_API kStatus Name##_assign(Name* destination, const Name* source);                \
    KORRT_API kStatus Name##_pushBack(Name* v, const T* value);                            \
    KORRT_API kStatus Name##_getSize(const Name* v, int32_t* size);                        \
    KORRT_API kStatus Name##_getBegin(Name* v, T** begin);                                 \
    KORRT_API kStatus Name##_getBeginConst(const Name* v, const T** begin);                \
    KORRT_API kStatus Name##_getBeginSize(Name* v, T** begin, int32_t* size);              \
    KORRT_API kStatus Name##_getBeginSizeConst(const Name* v, const T** begin, int32_t* size)

/** Points. */
KORRT_VECTOR_STRUCT(kstd_vector_kmath_vect, kmath_vect);
KORRT_DECLARE_VECTOR(kstd_vector_kmath_vect, kmath_vect);
KORRT_API kStatus kstd_vector_kmath_vect_resize(kstd_vector_kmath_vect* v, int32_t count);
/**
 * Constructs v as a vector of the count points elements[0 .. count - 1],
 * copied once (no zero fill first). elements (caller-owned, read only) may
 * be null when count is 0. Returns 0; ksys_errNullPointer for a null v, or
 * a null elements with count > 0; ksys_errBadCount for a negative count;
 * ksys_errOutOfMemory when the storage cannot be allocated. On failure v is
 * left empty (safe to destruct, nothing to release). The elements must not
 * lie in v's own (not yet constructed) storage.
 */
KORRT_API kStatus kstd_vector_kmath_vect_constructFromArray(kstd_vector_kmath_vect* v, const kmath_vect* elements,
                                                            int32_t count);

/** int32 values. */
KORRT_VECTOR_STRUCT(kstd_vector32, int32_t);
KORRT_DECLARE_VECTOR(kstd_vector32, int32_t);
KORRT_API kStatus kstd_vector32_resize(kstd_vector32* v, int32_t count);

/** doubles. */
KORRT_VECTOR_STRUCT(kstd_vectord, double);
KORRT_DECLARE_VECTOR(kstd_vectord, double);
KORRT_API kStatus kstd_vectord_resize(kstd_vectord* v, int32_t count, const double* fill);
KORRT_API kStatus kstd_vectord_constructFill(kstd_vectord* v, int32_t count, const double* value);

/** Lines (element stride 48 bytes). */
KORRT_VECTOR_STRUCT(kstd_vector_kmath_shapeFLine, kmath_shapeFLine);
KORRT_DECLARE_VECTOR(kstd_vector_kmath_shapeFLine, kmath_shapeFLine);
KORRT_API kStatus kstd_vector_kmath_shapeFLine_resize(kstd_vector_kmath_shapeFLine* v, int32_t count);

/**
 * A generic vector of `count` elements of `elementSize` bytes each, zeroed.
 * The operation table must be null (elements are plain bytes; anything else
 * gives ksys_errUnsupported). Failure rules as above; a non-positive element
 * size gives ksys_errBadCount.
 */
typedef struct kstd_vector_ {
    void* begin;
    int32_t size;
    int32_t capacity;
    int32_t elementSize;
    int32_t reserved;
    const void* vtable;
} kstd_vector_;

KORRT_API kStatus kstd_vector__constructWithVtable(kstd_vector_* v, int32_t count, int32_t elementSize,
                                                   const void* vtable);
/** *begin = the first element (null when the vector has no elements). */
KORRT_API kStatus kstd_vector__getBegin(kstd_vector_* v, void** begin);
/** *size = the element count. */
KORRT_API kStatus kstd_vector__getSize(const kstd_vector_* v, int32_t* size);
/** Releases the storage; harmless on an empty or destroyed vector. */
KORRT_API kStatus kstd_vector__destruct(kstd_vector_* v);

#undef KORRT_DECLARE_VECTOR
#undef KORRT_VECTOR_STRUCT

KORRT_END_C

#endif /* KORRT_VECTORS_H */
