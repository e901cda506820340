// The module's parts, one per fit family.
#pragma once

#include <pybind11/pybind11.h>

namespace korfit_python {

void defineLineFit(pybind11::module_& module);
void defineCircleFit(pybind11::module_& module);
void defineEllipseFit(pybind11::module_& module);
void defineParabolaFit(pybind11::module_& module);
void definePointToPointFit(pybind11::module_& module);
void definePointToLineFit(pybind11::module_& module);
void defineFormEvaluation(pybind11::module_& module);

}  // namespace korfit_python
