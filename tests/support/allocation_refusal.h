// Refused allocations for tests, through the runtime's per-thread hook
// (korrt/testing.h): a call made with the n-th allocation request of this
// thread refused (Refusal::Once), or that request and every later one
// (Refusal::FromThenOn, an exhausted heap), and the loop that refuses each
// request of a call in turn. The hook is disarmed again when the call
// returns, whatever happens inside it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "korrt/testing.h"

namespace korfit_test {

enum class Refusal { Once, FromThenOn };

inline constexpr Refusal kRefusals[] = {Refusal::Once, Refusal::FromThenOn};

inline const char* refusalName(Refusal refusal) {
    return refusal == Refusal::Once ? "n-th allocation refused" : "n-th and later allocations refused";
}

// What a call made while the hook was armed.
struct RefusalOutcome {
    kStatus status = 0;
    int64_t requests = 0;  // allocation requests the call made, refused ones included
    int64_t refusals = 0;  // requests the hook refused
};

// Disarms the calling thread's hook at scope exit.
class HookDisarm {
public:
    HookDisarm() = default;
    ~HookDisarm() { ksys_memory_failAfter(0); }
    HookDisarm(const HookDisarm&) = delete;
    HookDisarm& operator=(const HookDisarm&) = delete;
};

// Runs call() with the n-th allocation request it makes refused (n >= 1),
// and with Refusal::FromThenOn every later one as well.
template <class Call>
RefusalOutcome callRefusing(Refusal refusal, int64_t n, Call&& call) {
    const int64_t requests = ksys_memory_allocationCount();
    const int64_t refusals = ksys_memory_failureCount();
    RefusalOutcome outcome;
    {
        HookDisarm disarm;
        if (refusal == Refusal::Once) {
            ksys_memory_failAfter(n);
        } else {
            ksys_memory_failFrom(n);
        }
        outcome.status = call();
    }
    outcome.requests = ksys_memory_allocationCount() - requests;
    outcome.refusals = ksys_memory_failureCount() - refusals;
    return outcome;
}

// Runs call() with every allocation request it makes refused.
template <class Call>
RefusalOutcome callRefusingEveryRequest(Call&& call) {
    return callRefusing(Refusal::FromThenOn, 1, call);
}

// No call under test comes near this many allocation requests; reaching it
// means that refuseEachRequest does not end.
inline constexpr int64_t kMaxRefusedRequest = 10000;

// Calls call() again and again with its 1st, 2nd, ... allocation request
// refused (with Refusal::FromThenOn, the later ones too). Each of these calls
// must return ksys_errOutOfMemory exactly; afterRefusal() then checks what
// it left. The loop ends with the first call that made fewer than n
// requests: nothing was refused, every request has been refused once, and
// the call ran as without refusals. Returns that call's status.
template <class Call, class AfterRefusal>
kStatus refuseEachRequest(Refusal refusal, Call&& call, AfterRefusal&& afterRefusal) {
    for (int64_t n = 1;; ++n) {
        SCOPED_TRACE("allocation request " + std::to_string(n) + " refused");
        const RefusalOutcome outcome = callRefusing(refusal, n, call);
        if (outcome.requests < n) {
            return outcome.status;
        }
        EXPECT_EQ(outcome.status, ksys_errOutOfMemory);
        afterRefusal();
        if (n == kMaxRefusedRequest) {
            ADD_FAILURE() << "the call keeps making allocation requests";
            return outcome.status;
        }
    }
}

}  // namespace korfit_test
