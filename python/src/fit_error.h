// korfit.FitError: the exception a failing C call turns into.
#pragma once

#include <string>

#include <pybind11/pybind11.h>

#include "korfit/korfit.h"

namespace korfit_python {

// Creates korfit.FitError (a ValueError carrying the status) in the module.
void defineFitError(pybind11::module_& module);

// Raises korfit.FitError for a negative status of `function`; returns for 0 and above.
void raiseIfFailed(kStatus status, const char* function);

// Raises korfit.FitError for the negative `status`, the message led by
// `detail` (what was wrong, in the caller's terms) when it is not empty, and
// always naming the status and its value.
[[noreturn]] void raiseFitError(kStatus status, const char* function, const std::string& detail);

// The status's name as in the headers ("kmath_errDegenerate"), or "unknown".
const char* statusName(kStatus status);

}  // namespace korfit_python
