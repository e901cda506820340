// Cleanup-list executor, cancellation poll and memory fill.
#include "korrt/sys.h"

#include <cstddef>
#include <cstring>

// Runs a caller's cleanup entries from the last one back to a limit and folds the first failing
// destroy into the call's status. Independently of that, it keeps one attention handler per
// thread, which ksys_attention_check polls, and fills raw memory with a byte.
static_assert(sizeof(kmath_cleanupEntry) == 24, "a cleanup entry is 24 bytes");
static_assert(offsetof(kmath_cleanupEntry, ordinal) == 0 && offsetof(kmath_cleanupEntry, kind) == 4 &&
                  offsetof(kmath_cleanupEntry, object) == 8 && offsetof(kmath_cleanupEntry, destroy) == 16,
              "cleanup entry layout: ordinal, kind, object, destroy");

namespace {

// The calling thread's attention handler.
struct AttentionHandler {
    ksys_attentionHandler handler = nullptr;
    void* context = nullptr;
};

thread_local AttentionHandler tAttention;

}  // namespace

extern "C" {

KORRT_API kStatus ksys_cleanupExecute_(kmath_cleanupEntry* entries, int32_t* count, kStatus* status,
                                       int32_t limit) {
    if (count == nullptr || status == nullptr || (entries == nullptr && *count > 0)) {
        return ksys_errNullPointer;
    }
    const int32_t stop = limit < 0 ? 0 : limit;
    while (*count > stop) {
        kmath_cleanupEntry& entry = entries[*count - 1];
        // The entry leaves the list before its destroy runs, so a later call with the same count
        // does not run it again. With *count 3 and limit 1, entries 2 and 1 are taken and entry 0
        // stays.
        --*count;
        // The status is read per entry: once a destroy has failed the call,
        // the outputs still on the list are rolled back like on any failure.
        const bool failed = *status < 0;
        const bool run = entry.kind == kmath_cleanupAlways || (entry.kind == kmath_cleanupOnFailure && failed);
        if (!run || entry.destroy == nullptr) {
            continue;
        }
        const kStatus destroyed = entry.destroy(entry.object);
        // The first failure wins: a status that is already negative is kept.
        if (destroyed < 0 && *status >= 0) {
            *status = destroyed;
        }
    }
    return *status;
}

KORRT_API kStatus ksys_attention_setHandler(ksys_attentionHandler handler, void* context) {
    tAttention.handler = handler;
    // Clearing the handler also drops its context, so getHandler reports no leftover pointer.
    tAttention.context = handler != nullptr ? context : nullptr;
    return 0;
}

KORRT_API kStatus ksys_attention_getHandler(ksys_attentionHandler* handler, void** context) {
    // Either output may be null and is then skipped.
    if (handler != nullptr) {
        *handler = tAttention.handler;
    }
    if (context != nullptr) {
        *context = tAttention.context;
    }
    return 0;
}

KORRT_API kStatus ksys_attention_check(void) {
    // Handler and context are copied as a pair, so a handler that installs another one affects
    // later polls only.
    const AttentionHandler current = tAttention;
    if (current.handler == nullptr) {
        return 0;
    }
    const kStatus status = current.handler(current.context);
    // Only a negative result reaches the caller; a positive one counts as success.
    return status > 0 ? 0 : status;
}

KORRT_API kStatus ksys_memory_fill(int32_t value, size_t byteCount, void* destination) {
    // Tested before the pointer, so a null destination is accepted for zero bytes.
    if (byteCount == 0) {
        return 0;
    }
    if (destination == nullptr) {
        return ksys_errNullPointer;
    }
    // Only the low eight bits count: 257 fills with 1.
    std::memset(destination, static_cast<unsigned char>(value), byteCount);
    return 0;
}

}  // extern "C"
