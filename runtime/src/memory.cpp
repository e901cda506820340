#include "memory.h"

#include <cstdint>
#include <cstdlib>

#include "korrt/testing.h"

namespace korrt {
namespace {

// The calling thread's allocation-failure hook (korrt/testing.h). `countdown`
// is the number of requests up to and including the one to refuse; 0 means
// disarmed.
struct FailureHook {
    std::int64_t requests = 0;
    std::int64_t failures = 0;
    std::int64_t countdown = 0;
    bool persistent = false;
};

thread_local FailureHook tHook;

// Counts the request and tells whether the hook refuses it.
bool refuseRequest() {
    FailureHook& hook = tHook;
    ++hook.requests;
    if (hook.countdown == 0) {
        return false;
    }
    if (hook.countdown > 1) {
        --hook.countdown;
        return false;
    }
    if (!hook.persistent) {
        hook.countdown = 0;
    }
    ++hook.failures;
    return true;
}

void arm(std::int64_t n, bool persistent) {
    tHook.countdown = n > 0 ? n : 0;
    tHook.persistent = n > 0 && persistent;
}

}  // namespace

kStatus allocate(std::size_t bytes, void** out) {
    *out = nullptr;
    if (refuseRequest()) {
        return ksys_errOutOfMemory;
    }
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

extern "C" {

KORRT_API kStatus ksys_memory_failAfter(int64_t n) {
    korrt::arm(n, false);
    return 0;
}

KORRT_API kStatus ksys_memory_failFrom(int64_t n) {
    korrt::arm(n, true);
    return 0;
}

KORRT_API int64_t ksys_memory_allocationCount(void) {
    return korrt::tHook.requests;
}

KORRT_API int64_t ksys_memory_failureCount(void) {
    return korrt::tHook.failures;
}

}  // extern "C"
