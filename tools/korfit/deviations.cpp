/*
 * Finds the largest and smallest deviation in one pass, remembering which record each came from.
 */
#include "deviations.h"

#include <cmath>

namespace korfit_cli {

std::optional<DeviationExtremes> extremesOf(const Deviations& deviations) {
    if (deviations.values.empty()) {
        return std::nullopt;
    }
    DeviationExtremes e;
    e.peak = -INFINITY;
    // Unsigned values keep valley 0 and valleyIndex -1.
    e.valley = deviations.signedValues ? INFINITY : 0.0;
    for (const auto& d : deviations.values) {
        // Strict comparison, so the first of equal peaks wins.
        if (d.value > e.peak) {
            e.peak = d.value;
            e.peakIndex = d.index;
        }
        if (deviations.signedValues && d.value < e.valley) {
            e.valley = d.value;
            e.valleyIndex = d.index;
        }
    }
    return e;
}

}  // namespace korfit_cli
