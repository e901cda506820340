// Ctrl-C during a fit: the runtime's attention poll asks Python, a few times a
// second, whether a signal is pending, and stops the fit when its handler
// raised (KeyboardInterrupt, or whatever a handler of the caller's raises).
#pragma once

#include <atomic>
#include <chrono>

#include <pybind11/pybind11.h>

#include "korfit/korfit.h"

namespace korfit_python {

// How often a running fit takes the GIL to run Python's signal handlers.
inline constexpr std::chrono::milliseconds kSignalPollInterval{20};

// Installs, for its lifetime, the calling thread's attention handler (chained
// after any handler already installed, which is put back at the end). Made
// with the GIL held. Python runs signal handlers on the main thread only, so
// on other threads the handler only chains.
//
// With `shared`, the watches of several threads working on one job stop
// together: each stops once *shared is set, and the main thread's sets it
// when a signal handler raised.
class SignalWatch {
public:
    explicit SignalWatch(std::atomic<bool>* shared = nullptr);
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // True once a signal handler raised; the exception is then set in the
    // thread's Python error state.
    bool interrupted() const { return interrupted_; }

    // The poll, run by the caller between pieces of work: 0 to go on, or the
    // negative status that stops the job.
    kStatus check() { return poll(this); }

private:
    static kStatus poll(void* context);

    ksys_attentionHandler previous_ = nullptr;
    void* previousContext_ = nullptr;
    std::atomic<bool>* shared_ = nullptr;
    bool installed_ = false;
    bool mainThread_ = false;
    bool interrupted_ = false;
    std::chrono::steady_clock::time_point nextCheck_;
};

// Runs Python's signal handlers now (the GIL must not be held by this thread):
// true when one raised, the exception set. For threads that wait on others.
bool pendingSignalRaised();

// Records the interpreter's main thread (module import).
void rememberMainThread();

}  // namespace korfit_python
