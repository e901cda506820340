// The runtime's single allocation path. Every runtime object (vectors,
// matrices, solvers) allocates and releases through these two functions, so
// that allocation failures surface as ksys_errOutOfMemory and can be
// injected in tests.
#pragma once

#include <cstddef>

#include "korrt/api.h"

namespace korrt {

// Allocates `bytes` bytes (suitably aligned for any scalar type) into *out.
// Returns 0, or ksys_errOutOfMemory with *out = nullptr. A request of 0
// bytes succeeds with *out = nullptr.
kStatus allocate(std::size_t bytes, void** out);

// Releases memory from allocate(); null is ignored.
void release(void* pointer);

}  // namespace korrt
