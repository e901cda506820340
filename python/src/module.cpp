// korfit._core, the compiled part of the Python package korfit: the fits over
// the C interface (the package korfit re-exports them with its result classes).
#include <pybind11/pybind11.h>

#include "batch.h"
#include "bindings.h"
#include "fit_error.h"
#include "results.h"
#include "signal_watch.h"

namespace py = pybind11;

// The body runs when the module is imported; an exception thrown from it makes the import fail.
PYBIND11_MODULE(_core, module) {
    module.doc() =
        "korfit: 2-D geometric fitting.\n"
        "\n"
        "Fit lines, circles, ellipses and parabolas to points, and transforms to\n"
        "corresponding points or lines; evaluate roundness and straightness. Points are any (N, 2) array-like of real\n"
        "numbers; a C-contiguous float64 array is read in place. Every fit releases\n"
        "the GIL, so fits on distinct data run in parallel from Python threads.\n"
        "\n"
        "A failure status of the library raises korfit.FitError (a ValueError);\n"
        "input of the wrong type or shape raises TypeError or ValueError before\n"
        "anything is fitted.";
    module.attr("__version__") = KORFIT_VERSION_TEXT;

    // Comes before the functions are added, so that the exception class exists by the time a fit
    // can fail; raising without it would call through a null pointer.
    korfit_python::defineFitError(module);
    korfit_python::rememberMainThread();
    korfit_python::defineResultRegistry(module);
    // From here on each call adds its functions to the same module: defineLineFit adds fit_line,
    // and defineFormEvaluation adds roundness and straightness.
    korfit_python::defineLineFit(module);
    korfit_python::defineCircleFit(module);
    korfit_python::defineEllipseFit(module);
    korfit_python::defineParabolaFit(module);
    korfit_python::definePointToPointFit(module);
    korfit_python::definePointToLineFit(module);
    korfit_python::defineFitMany(module);
    korfit_python::defineFormEvaluation(module);
}
