// The names of the statuses korfit and its runtime return.
#pragma once

#include <string>
#include <string_view>

#include <korfit/korfit.h>

namespace korfit_cli {

// "ok" for 0, the code's name from korfit/status.h or korrt/api.h, else "unknown".
std::string_view statusName(kStatus status);
// "kmath_errDegenerate (0x80000582)"; "ok (0)" for 0.
std::string statusText(kStatus status);
// The status as the 32-bit pattern it is written in: "0x80000582".
std::string statusHex(kStatus status);

}  // namespace korfit_cli
