// Whether this test build runs under AddressSanitizer (the Debug
// asan-ubsan build, 5 to 200 times slower than the dev build for the
// Eigen-based references): the few statistical tests over thousands of
// random cases use a smaller sample there, enough to run every code path
// under the sanitizers.
#pragma once

namespace korfit_test {

#if defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define KORFIT_TEST_SANITIZED 1
#  endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#  define KORFIT_TEST_SANITIZED 1
#endif

#if defined(KORFIT_TEST_SANITIZED)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif

}  // namespace korfit_test
