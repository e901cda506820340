#include "memory.h"

#include <cstdlib>

namespace korrt {

kStatus allocate(std::size_t bytes, void** out) {
    *out = nullptr;
    if (bytes == 0) {
        return 0;
    }
    void* pointer = std::malloc(bytes);
    if (pointer == nullptr) {
        return ksys_errOutOfMemory;
    }
    *out = pointer;
    return 0;
}

void release(void* pointer) {
    std::free(pointer);
}

}  // namespace korrt
