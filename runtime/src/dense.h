// Private helpers shared by the dense-matrix, solver and polynomial code:
// shape checks, reshaping with the strong guarantee, an owning wrapper for
// temporary matrices and the exception guard of the C edge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "korrt/matrix.h"

namespace korrt::dense {

// ksys_errBadCount unless 0 <= rows, 0 <= columns and rows * columns is at
// most kmath_nmmatrix_maxEntries; computed without overflow.
kStatus checkShape(int64_t rows, int64_t columns);

// Reshapes m to rows x columns. With keepEntries, entries inside both shapes
// keep their values and the others become 0; without it the entries are
// unspecified (callers overwrite them all). Allocates only when the memory
// held is too small; on failure m is unchanged.
kStatus reshape(kmath_nmmatrix* m, int32_t rows, int32_t columns, bool keepEntries);

// Exchanges the contents (shape, storage, row pointers) of two matrices.
void swapContents(kmath_nmmatrix* a, kmath_nmmatrix* b);

// A constructed matrix released when the owner goes out of scope.
class OwnedMatrix {
public:
    OwnedMatrix() { kmath_nmmatrix_construct(&matrix_); }
    ~OwnedMatrix() { kmath_nmmatrix_destruct(&matrix_); }
    OwnedMatrix(const OwnedMatrix&) = delete;
    OwnedMatrix& operator=(const OwnedMatrix&) = delete;

    kmath_nmmatrix* get() { return &matrix_; }
    const kmath_nmmatrix* get() const { return &matrix_; }

private:
    kmath_nmmatrix matrix_{};
};

// Runs body() and turns any exception into a status, so that none crosses
// the C edge: an allocation failure into ksys_errOutOfMemory, anything else
// (an exception thrown by a caller's callback, say) into kmath_errNotConverged.
template <class Body>
kStatus guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return ksys_errOutOfMemory;
    } catch (...) {
        return kmath_errNotConverged;
    }
}

}  // namespace korrt::dense
