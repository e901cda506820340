// korfit.FitError: the exception a failing C call turns into.
#pragma once

#include <pybind11/pybind11.h>

#include "korfit/korfit.h"

namespace korfit_python {

// Creates korfit.FitError (a ValueError carrying the status) in the module.
void defineFitError(pybind11::module_& module);

// Raises korfit.FitError for a negative status of `function`; returns for 0 and above.
void raiseIfFailed(kStatus status, const char* function);

// The status's name as in the headers ("kmath_errDegenerate"), or "unknown".
const char* statusName(kStatus status);

}  // namespace korfit_python
