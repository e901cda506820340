// Owners of korrt vectors for the program: construct on creation, destruct
// on destruction, grow by pushBack (amortised constant time, the runtime
// doubles the capacity) and throw std::bad_alloc when the runtime refuses.
#pragma once

#include <cstdint>
#include <new>
#include <span>

#include <korfit/korfit.h>

namespace korfit_cli {

template <class Vector, class T, kStatus (*Construct)(Vector*, std::int32_t), kStatus (*Destruct)(Vector*),
          kStatus (*PushBack)(Vector*, const T*)>
class RuntimeVector {
public:
    RuntimeVector() {
        if (Construct(&vector_, 0) < 0) {
            throw std::bad_alloc();
        }
    }
    ~RuntimeVector() { Destruct(&vector_); }
    RuntimeVector(const RuntimeVector&) = delete;
    RuntimeVector& operator=(const RuntimeVector&) = delete;

    void push(const T& value) {
        if (PushBack(&vector_, &value) < 0) {
            throw std::bad_alloc();
        }
    }
    Vector* get() { return &vector_; }
    const Vector* get() const { return &vector_; }
    std::int64_t size() const { return vector_.size; }
    const T& operator[](std::int64_t i) const { return vector_.begin[i]; }
    std::span<const T> values() const {
        return vector_.size > 0 ? std::span<const T>(vector_.begin, static_cast<std::size_t>(vector_.size))
                                : std::span<const T>();
    }

private:
    Vector vector_{};
};

using PointVector = RuntimeVector<kstd_vector_kmath_vect, kmath_vect, kstd_vector_kmath_vect_construct,
                                  kstd_vector_kmath_vect_destruct, kstd_vector_kmath_vect_pushBack>;
using WeightVector =
    RuntimeVector<kstd_vectord, double, kstd_vectord_construct, kstd_vectord_destruct, kstd_vectord_pushBack>;
using LineVector =
    RuntimeVector<kstd_vector_kmath_shapeFLine, kmath_shapeFLine, kstd_vector_kmath_shapeFLine_construct,
                  kstd_vector_kmath_shapeFLine_destruct, kstd_vector_kmath_shapeFLine_pushBack>;

// The elements of an int32 vector such as a result's ignoredIndices.
inline std::span<const std::int32_t> valuesOf(const kstd_vector32& v) {
    return v.size > 0 && v.begin ? std::span<const std::int32_t>(v.begin, static_cast<std::size_t>(v.size))
                                 : std::span<const std::int32_t>();
}

}  // namespace korfit_cli
