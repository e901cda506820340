/*
 * korrt test hooks: allocation-failure injection.
 *
 * NOT FOR PRODUCTION USE. These functions exist so that tests can prove that
 * every caller of the runtime passes an allocation failure up unchanged and
 * releases what it created on every path. They are compiled into every build
 * (they cost one thread-local read per allocation) and do nothing until a test
 * arms them.
 *
 * Every allocation request of the runtime (vector storage, matrix storage,
 * solver storage; a request for 0 bytes counts too, since a runtime is free to
 * allocate for an empty object) goes through one allocation path, which counts
 * the requests of the calling thread and can be told to refuse the n-th one
 * with ksys_errOutOfMemory, exactly as a real exhausted heap would.
 *
 * All state is per thread: a hook armed on one thread never affects the
 * allocations of another, so tests running on several threads at once do not
 * interfere.
 *
 * The allocation-failure loop these hooks are made for:
 *
 *     for (int64_t n = 1;; ++n) {
 *         const int64_t before = ksys_memory_allocationCount();
 *         ksys_memory_failAfter(n);                 // the n-th request from now fails
 *         const kStatus status = call_under_test();
 *         ksys_memory_failAfter(0);                 // disarm
 *         if (ksys_memory_allocationCount() - before < n) {
 *             break;                                // the call made fewer than n requests:
 *         }                                         // nothing was refused, every site was tried
 *         ... expect status == ksys_errOutOfMemory, the outputs as documented,
 *         ... and nothing leaked ...
 *     }
 */
#ifndef KORRT_TESTING_H
#define KORRT_TESTING_H

#include "korrt/api.h"

KORRT_BEGIN_C

/**
 * Arms the calling thread's allocation-failure hook: counting from the next
 * request (n = 1), the n-th allocation request of this thread fails with
 * ksys_errOutOfMemory. Once that request has failed the hook disarms itself,
 * so later requests succeed again (a caller that carried on after the failure
 * would then be seen to succeed). n = 0 (or below) disarms the hook.
 * Returns 0.
 */
KORRT_API kStatus ksys_memory_failAfter(int64_t n);

/**
 * As ksys_memory_failAfter, but the n-th request and every later request of
 * this thread fail until the hook is disarmed with ksys_memory_failAfter(0):
 * a heap that stays exhausted. Returns 0.
 */
KORRT_API kStatus ksys_memory_failFrom(int64_t n);

/**
 * The number of allocation requests the calling thread has made since it
 * started, refused ones included. Never decreases; take differences.
 */
KORRT_API int64_t ksys_memory_allocationCount(void);

/**
 * The number of requests the calling thread's hook has refused since the
 * thread started. Never decreases; take differences.
 */
KORRT_API int64_t ksys_memory_failureCount(void);

KORRT_END_C

#endif /* KORRT_TESTING_H */
