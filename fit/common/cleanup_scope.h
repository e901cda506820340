// The cleanup list of a library function, wrapped so that it cannot be
// forgotten.
//
// A function keeps one CleanupScope<N> in its frame, registers each object
// right after it was created successfully and leaves through finish(status),
// which runs the runtime's executor once and returns the status it leaves:
//
//     CleanupScope<1> scope;
//     kstd_vector32 scratch;
//     KORFIT_TRY(scope, kstd_vector32_construct(&scratch, k));
//     scope.add<kstd_vector32_destruct>(0, kmath_cleanupAlways, &scratch);
//     ...
//     return scope.finish(status);
//
// If a path returns without finish() the destructor still runs the list (so
// nothing leaks) and asserts in debug builds.
#pragma once

#include <cassert>
#include <cstdint>

#include "korrt/sys.h"

namespace korfit {

template <int Capacity>
class CleanupScope {
public:
    CleanupScope() = default;
    CleanupScope(const CleanupScope&) = delete;
    CleanupScope& operator=(const CleanupScope&) = delete;

    ~CleanupScope() {
        if (!finished_) {
            assert(false && "CleanupScope left without finish()");
            finish(0);
        }
    }

    // Registers `object` with the destroy function Destroy (a runtime
    // destructor or a family's Result_destruct, taking a typed pointer).
    template <auto Destroy, class T>
    void add(int32_t ordinal, int32_t kind, T* object) {
        assert(count_ < Capacity);
        entries_[count_] = kmath_cleanupEntry{ordinal, kind, static_cast<void*>(object), &destroyThunk<Destroy, T>};
        ++count_;
    }

    // Executes the list once with `status` and returns what the executor leaves.
    kStatus finish(kStatus status) {
        finished_ = true;
        ksys_cleanupExecute_(entries_, &count_, &status, -1);
        return status;
    }

private:
    template <auto Destroy, class T>
    static kStatus destroyThunk(void* object) {
        return Destroy(static_cast<T*>(object));
    }

    kmath_cleanupEntry entries_[Capacity] = {};
    int32_t count_ = 0;
    bool finished_ = false;
};

}  // namespace korfit

// Evaluates a status expression; a negative status leaves the function
// through the scope's cleanup list.
#define KORFIT_TRY(scope, expression)               \
    do {                                            \
        const kStatus korfitStatus_ = (expression); \
        if (korfitStatus_ < 0) {                    \
            return (scope).finish(korfitStatus_);   \
        }                                           \
    } while (0)

// For functions without a cleanup list: a negative status is returned at once.
#define KORFIT_CHECK(expression)                    \
    do {                                            \
        const kStatus korfitStatus_ = (expression); \
        if (korfitStatus_ < 0) {                    \
            return korfitStatus_;                   \
        }                                           \
    } while (0)
