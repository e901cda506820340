// The cancellation poll of the long searches, counted in candidates: besides
// the poll at the start of each outer pass, a search polls again whenever it
// has evaluated kCandidatesPerPoll candidates since the last poll, so that a
// caller's cancel is seen within that much work however large the input.
#pragma once

#include <cstdint>

#include "korrt/sys.h"

namespace korfit::line {

class PollBudget {
public:
    static constexpr int64_t kCandidatesPerPoll = 65536;

    // The poll at the start of an outer pass.
    kStatus poll() {
        spent_ = 0;
        return ksys_attention_check();
    }

    // Accounts for `candidates` about to be evaluated; polls first when they
    // would take the count since the last poll past the limit.
    kStatus spend(int64_t candidates) {
        if (spent_ + candidates > kCandidatesPerPoll) {
            spent_ = 0;
            const kStatus status = ksys_attention_check();
            if (status < 0) {
                return status;
            }
        }
        spent_ += candidates;
        return 0;
    }

private:
    int64_t spent_ = 0;
};

}  // namespace korfit::line
