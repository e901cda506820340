// The rule every fit ends with: a result whose shape, transform or rms is not
// finite describes no fit. Such a result is reported with a failure status and
// `accepted` 0, never as a success.
#pragma once

#include <cmath>

namespace korfit {

// True when every value is finite (no NaN, no infinity).
template <typename... Values>
inline bool allFinite(Values... values) {
    return (std::isfinite(static_cast<double>(values)) && ...);
}

}  // namespace korfit
