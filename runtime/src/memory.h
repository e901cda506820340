// The runtime's single allocation path. Every runtime object (vectors,
// matrices, solvers) allocates and releases through these two functions, so
// that allocation failures surface as ksys_errOutOfMemory and can be
// injected in tests: allocate() counts the calling thread's requests and
// refuses the one the test hook of korrt/testing.h was armed for.
#pragma once

#include <cstddef>

#include "korrt/api.h"

namespace korrt {

// Allocates `bytes` bytes (suitably aligned for any scalar type) into *out.
// Returns 0, or ksys_errOutOfMemory with *out = nullptr (the heap is
// exhausted, or the test hook refused the request). A request of 0 bytes
// succeeds with *out = nullptr unless the hook refuses it.
kStatus allocate(std::size_t bytes, void** out);

// Releases memory from allocate(); null is ignored.
void release(void* pointer);

}  // namespace korrt
