// The korfit Python module: 2-D geometric fits on NumPy arrays.
#include <pybind11/pybind11.h>

#include "bindings.h"
#include "fit_error.h"
#include "results.h"

namespace py = pybind11;

// The first macro argument names the module's init function, so it must equal the name of the
// built extension file or the import fails.
PYBIND11_MODULE(korfit, module) {
    module.doc() =
        "korfit: 2-D geometric fitting.\n"
        "\n"
        "Fit lines, circles, ellipses and parabolas to points, and transforms to\n"
        "corresponding points or lines. Points are any (N, 2) array-like of real\n"
        "numbers; a C-contiguous float64 array is read in place. Every fit releases\n"
        "the GIL, so fits on distinct data run in parallel from Python threads.\n"
        "\n"
        "A failure status of the library raises korfit.FitError (a ValueError);\n"
        "input of the wrong type or shape raises TypeError or ValueError before\n"
        "anything is fitted.";
    module.attr("__version__") = KORFIT_VERSION_TEXT;

    korfit_python::defineFitError(module);
    // TransformFit is registered before the two functions that return it, because pybind11 writes
    // a function's signature text when the function is defined; a type registered later would
    // appear there under its C++ name.
    korfit_python::defineTransformFit(module);
    korfit_python::defineLineFit(module);
    korfit_python::defineCircleFit(module);
    korfit_python::defineParabolaFit(module);
    korfit_python::definePointToPointFit(module);
    korfit_python::definePointToLineFit(module);
}
