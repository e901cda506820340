// Leak checks at the end of a case, in the builds with LeakSanitizer (the
// AddressSanitizer build); elsewhere the process-exit check does not exist
// and this does nothing.
#pragma once

#include <gtest/gtest.h>

#if defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define KORFIT_TEST_LSAN 1
#  endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#  define KORFIT_TEST_LSAN 1
#endif

#if defined(KORFIT_TEST_LSAN)
#  include <sanitizer/lsan_interface.h>
#endif

namespace korfit_test {

// Fails the current test when memory that nothing refers to any more is
// left over, so that a leak is reported against the case that caused it.
inline void expectNoLeaks() {
#if defined(KORFIT_TEST_LSAN)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "LeakSanitizer found leaks (see its report above)";
#endif
}

}  // namespace korfit_test
