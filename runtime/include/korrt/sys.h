/*
 * korrt system services: the cleanup-list executor, the cancellation poll
 * and memory fill.
 */
#ifndef KORRT_SYS_H
#define KORRT_SYS_H

#include "korrt/api.h"

KORRT_BEGIN_C

/* ---- cleanup lists ---------------------------------------------------- */

/** Entry kind: the object is destroyed whenever the list is executed. */
#define kmath_cleanupAlways 50
/** Entry kind: the object is destroyed only when the status is negative. */
#define kmath_cleanupOnFailure 34

/** A destroy function: takes the object's address, returns a status. */
typedef kStatus (*kmath_cleanupDestroy)(void* object);

/** One registration of a function's cleanup list (24 bytes). */
typedef struct kmath_cleanupEntry {
    int32_t ordinal;              /**< registration site within the function, 0, 1, ... */
    int32_t kind;                 /**< kmath_cleanupAlways or kmath_cleanupOnFailure */
    void* object;                 /**< the object to release */
    kmath_cleanupDestroy destroy; /**< its destroy function */
} kmath_cleanupEntry;

/**
 * Executes a cleanup list: entries[*count - 1] down to entries[limit] (the
 * whole list when limit is negative), in reverse order of registration, so
 * later objects go before the ones they may depend on. kmath_cleanupAlways
 * entries are always destroyed; kmath_cleanupOnFailure entries only when
 * *status is negative at the time the entry is reached. Entries of any other
 * kind, and entries without a destroy function, are left alone.
 *
 * A destroy function that fails turns a non-negative *status into its own
 * failure (a failure is never lost), but never replaces an earlier failure;
 * the kmath_cleanupOnFailure entries reached after that are then destroyed,
 * so a call that ends in failure does not keep its half-built outputs.
 * Afterwards *count is the number of entries not executed (limit, or 0 for
 * the whole list; unchanged when limit >= *count). Returns the final
 * *status. A null count or status, or null entries with a positive count,
 * give ksys_errNullPointer and execute nothing.
 */
KORRT_API kStatus ksys_cleanupExecute_(kmath_cleanupEntry* entries, int32_t* count, kStatus* status,
                                       int32_t limit);

/* ---- cancellation ----------------------------------------------------- */

/**
 * An attention handler: returns 0 to let a running search continue, or a
 * negative status (typically ksys_errCancelled) to stop it; the search
 * returns that status unchanged.
 */
typedef kStatus (*ksys_attentionHandler)(void* context);

/**
 * Installs the attention handler of the calling thread (null removes it).
 * The handler is per thread: it is called only from ksys_attention_check on
 * the thread that installed it, so a fit started on a thread can be stopped
 * by another thread through state the handler reads (an atomic flag, say).
 * The handler and context must stay valid while installed. Returns 0.
 */
KORRT_API kStatus ksys_attention_setHandler(ksys_attentionHandler handler, void* context);

/** Reads the calling thread's handler and context (either output may be null). */
KORRT_API kStatus ksys_attention_getHandler(ksys_attentionHandler* handler, void** context);

/**
 * The cancellation poll: calls the calling thread's handler with its context
 * and returns its status (a positive return counts as 0: continue); returns 0
 * when no handler is installed.
 */
KORRT_API kStatus ksys_attention_check(void);

/* ---- memory ----------------------------------------------------------- */

/** Sets byteCount bytes at destination to (unsigned char)value. */
KORRT_API kStatus ksys_memory_fill(int32_t value, size_t byteCount, void* destination);

KORRT_END_C

#endif /* KORRT_SYS_H */
