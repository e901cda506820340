/*
 * Lets a long C fit be cancelled by a Python signal such as Ctrl-C. A SignalWatch puts poll in
 * place as the library's attention handler while it lives and restores the former handler at its
 * end, so nested watches must end in reverse order. Only the main thread checks signals; the
 * shared flag carries the cancellation to other watches.
 */
#include "signal_watch.h"

#include <pythread.h>

namespace korfit_python {
namespace {

unsigned long mainThreadIdent = 0;

}  // namespace

void rememberMainThread() {
    namespace py = pybind11;
    mainThreadIdent = py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
}

bool pendingSignalRaised() {
    // PyErr_CheckSignals needs the GIL, which the polling thread may have released.
    PyGILState_STATE state = PyGILState_Ensure();
    const bool raised = PyErr_CheckSignals() != 0;
    PyGILState_Release(state);
    return raised;
}

SignalWatch::SignalWatch(std::atomic<bool>* shared) : shared_(shared) {
    ksys_attention_getHandler(&previous_, &previousContext_);
    mainThread_ = PyThread_get_thread_ident() == mainThreadIdent;
    installed_ = mainThread_ || previous_ != nullptr || shared_ != nullptr;
    if (installed_) {
        ksys_attention_setHandler(&SignalWatch::poll, this);
    }
}

SignalWatch::~SignalWatch() {
    if (installed_) {
        ksys_attention_setHandler(previous_, previousContext_);
    }
}

kStatus SignalWatch::poll(void* context) {
    auto* self = static_cast<SignalWatch*>(context);
    if (self->previous_ != nullptr) {
        const kStatus status = self->previous_(self->previousContext_);
        if (status < 0) {
            return status;
        }
    }
    // Once a cancellation is seen, each later poll reports it again without checking signals.
    if (self->interrupted_ || (self->shared_ != nullptr && self->shared_->load(std::memory_order_relaxed))) {
        return ksys_errCancelled;
    }
    if (!self->mainThread_) {
        return 0;
    }
    // The clock starts at the first poll, so that a fit that never polls
    // does not read it.
    const auto now = std::chrono::steady_clock::now();
    if (self->nextCheck_ == std::chrono::steady_clock::time_point{}) {
        self->nextCheck_ = now + kSignalPollInterval;
        return 0;
    }
    if (now < self->nextCheck_) {
        return 0;
    }
    self->nextCheck_ = now + kSignalPollInterval;
    if (pendingSignalRaised()) {
        self->interrupted_ = true;
        if (self->shared_ != nullptr) {
            self->shared_->store(true, std::memory_order_relaxed);
        }
        return ksys_errCancelled;
    }
    return 0;
}

}  // namespace korfit_python
