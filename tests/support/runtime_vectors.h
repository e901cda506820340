// RAII owners of korrt vectors for tests: construct in the constructor,
// destruct in the destructor, and fill from / read into std::vector.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "korrt/vectors.h"

namespace korfit_test {

// Ties a korrt vector's lifetime to a C++ scope for the tests. The construct and destruct
// functions are template arguments, so each alias below fixes its own pair at compile time and an
// element type cannot be released by another type's function. A failed construct is recorded
// through EXPECT_EQ, which marks the test as failed but lets it run on.
template <class Vector, class T, kStatus (*Construct)(Vector*, int32_t), kStatus (*Destruct)(Vector*)>
class OwnedVector {
public:
    explicit OwnedVector(int32_t count = 0) { EXPECT_EQ(Construct(&vector_, count), 0); }
    // Delegates first, so the storage already has its full size when the loop assigns by index;
    // nothing grows here. An empty list gives a vector of count 0 and skips the loop.
    explicit OwnedVector(const std::vector<T>& values) : OwnedVector(static_cast<int32_t>(values.size())) {
        for (size_t i = 0; i < values.size(); ++i) {
            vector_.begin[i] = values[i];
        }
    }
    ~OwnedVector() { Destruct(&vector_); }
    // A copy would hold the same begin pointer, and both destructors would then release it.
    OwnedVector(const OwnedVector&) = delete;
    OwnedVector& operator=(const OwnedVector&) = delete;

    Vector* get() { return &vector_; }
    const Vector* get() const { return &vector_; }
    int32_t size() const { return vector_.size; }
    std::vector<T> values() const { return std::vector<T>(vector_.begin, vector_.begin + vector_.size); }

private:
    Vector vector_{};
};

using PointVector = OwnedVector<kstd_vector_kmath_vect, kmath_vect, kstd_vector_kmath_vect_construct,
                                kstd_vector_kmath_vect_destruct>;
using Int32Vector = OwnedVector<kstd_vector32, int32_t, kstd_vector32_construct, kstd_vector32_destruct>;
using DoubleVector = OwnedVector<kstd_vectord, double, kstd_vectord_construct, kstd_vectord_destruct>;
using LineVector = OwnedVector<kstd_vector_kmath_shapeFLine, kmath_shapeFLine, kstd_vector_kmath_shapeFLine_construct,
                               kstd_vector_kmath_shapeFLine_destruct>;

// The elements of an int32 vector (e.g. a result's ignoredIndices).
inline std::vector<int32_t> valuesOf(const kstd_vector32& v) {
    return std::vector<int32_t>(v.begin, v.begin + v.size);
}

}  // namespace korfit_test
