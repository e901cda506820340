// Makes large allocations fail for a while: lowers the process's
// address-space limit (RLIMIT_AS) to what is mapped now plus a small
// headroom, and restores it at scope exit. Inside the scope an allocation of
// more than the headroom fails, so runtime constructors return
// ksys_errOutOfMemory instead of succeeding; small allocations (the test
// framework's own) still fit.
//
// Under AddressSanitizer a failed allocation returns null only with
// allocator_may_return_null=1; a test executable that relies on a clean
// failure sets it (see KORFIT_TEST_ALLOCATOR_MAY_RETURN_NULL below).
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>

namespace korfit_test {

class AddressSpaceLimit {
public:
    static constexpr std::size_t kHeadroom = std::size_t{64} << 20;

    AddressSpaceLimit() {
        active_ = getrlimit(RLIMIT_AS, &saved_) == 0;
        std::size_t pages = 0;
        std::ifstream statm("/proc/self/statm");
        statm >> pages;
        active_ = active_ && pages > 0;
        if (!active_) {
            ADD_FAILURE() << "cannot read or lower the address-space limit";
            return;
        }
        rlimit lowered = saved_;
        const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        lowered.rlim_cur = static_cast<rlim_t>(pages * pageSize + kHeadroom);
        if (saved_.rlim_max != RLIM_INFINITY && lowered.rlim_cur > saved_.rlim_max) {
            lowered.rlim_cur = saved_.rlim_max;
        }
        active_ = setrlimit(RLIMIT_AS, &lowered) == 0;
        EXPECT_TRUE(active_) << "setrlimit(RLIMIT_AS) failed";
    }
    ~AddressSpaceLimit() {
        if (active_) {
            setrlimit(RLIMIT_AS, &saved_);
        }
    }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

    bool active() const { return active_; }

private:
    rlimit saved_{};
    bool active_ = false;
};

}  // namespace korfit_test

// Defines the sanitizer hook that lets a refused allocation return null;
// use once, in one source file of a test executable.
#if defined(__SANITIZE_ADDRESS__)
#define KORFIT_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORFIT_TEST_ASAN 1
#endif
#endif
#if defined(KORFIT_TEST_ASAN)
#define KORFIT_TEST_ALLOCATOR_MAY_RETURN_NULL \
    extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#else
#define KORFIT_TEST_ALLOCATOR_MAY_RETURN_NULL
#endif
