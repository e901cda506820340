// What a failed fit says in the caller's terms: the first row that is not
// finite, a weight out of range, too few points or too few distinct ones,
// found by looking at the input again once the library has refused it (so a
// successful fit pays nothing for it).
#pragma once

#include <cstdint>
#include <string>

#include "korfit/korfit.h"

namespace korfit_python {

struct FitInput {
    const kmath_vect* points = nullptr;
    int32_t count = 0;
    const char* pointsName = "points";
    const double* weights = nullptr; // null when unweighted
    int32_t minimumPoints = 0;       // the fewest points the fit takes with these options
    int32_t minimumDistinct = 0;     // the fewest distinct points it takes
};

// The caller's-terms reason for `status`, or "" when the input shows none.
std::string failureDetail(kStatus status, const FitInput& input);

// Raises korfit.FitError for a negative status, its message led by the
// reason the input shows; returns for 0 and above.
void raiseIfFailed(kStatus status, const char* function, const FitInput& input);

}  // namespace korfit_python
