// A scripted cancellation poll: installs a handler on the calling thread for
// the lifetime of the object (the previous one is restored afterwards) that
// counts the polls and asks the running search to stop at a chosen poll.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "korrt/sys.h"

namespace korfit_test {

// A status no runtime or library function produces, so that a test can see
// that the poll's own value came back unchanged.
constexpr kStatus kScriptedStop = KORRT_STATUS(0x8000ABCD);

class AttentionScript {
public:
    // stopAtPoll: the 1-based poll that returns `stopStatus` (and every poll
    // after it); 0 never stops.
    explicit AttentionScript(int32_t stopAtPoll = 0, kStatus stopStatus = kScriptedStop)
        : stopAtPoll_(stopAtPoll), stopStatus_(stopStatus) {
        EXPECT_EQ(ksys_attention_getHandler(&previous_, &previousContext_), 0);
        EXPECT_EQ(ksys_attention_setHandler(&AttentionScript::poll, this), 0);
    }
    ~AttentionScript() { ksys_attention_setHandler(previous_, previousContext_); }
    AttentionScript(const AttentionScript&) = delete;
    AttentionScript& operator=(const AttentionScript&) = delete;

    int32_t polls() const { return polls_; }

private:
    static kStatus poll(void* context) {
        auto* self = static_cast<AttentionScript*>(context);
        ++self->polls_;
        return (self->stopAtPoll_ > 0 && self->polls_ >= self->stopAtPoll_) ? self->stopStatus_ : 0;
    }

    int32_t stopAtPoll_;
    kStatus stopStatus_;
    int32_t polls_ = 0;
    ksys_attentionHandler previous_ = nullptr;
    void* previousContext_ = nullptr;
};

}  // namespace korfit_test
