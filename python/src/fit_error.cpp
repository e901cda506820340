/*
 * Turns the C library's negative statuses into a Python exception whose class is built from Python
 * source at import. defineFitError runs that source in a scope of its own, puts the class on the
 * module and stores a pointer to it in fitErrorClass. raiseIfFailed and raiseFitError read that
 * pointer later, so defineFitError must have run before a failure can be raised. Names and
 * meanings come from one static table; a status without a row is still raised, as "unknown" with
 * its hex value.
 */
#include "fit_error.h"

#include <cinttypes>
#include <cstdio>
#include <pybind11/eval.h>
#include <string>

#include "korform/status.h"

namespace py = pybind11;

namespace korfit_python {
namespace {

// Both strings are literals, so a name or meaning taken from a row stays valid after the lookup
// and needs no copy.
struct StatusText {
    kStatus status;
    const char* name;
    const char* meaning;
};

// Every status the library and its runtime can return (korfit/status.h, korrt/api.h).
constexpr StatusText kStatusTexts[] = {
    {kmath_errFailure, "kmath_errFailure", "generic failure (fewer than 3 points for the centre refinement)"},
    {kmath_errDegenerate, "kmath_errDegenerate", "the points do not determine the model"},
    {kmath_errMatrixShape, "kmath_errMatrixShape", "a matrix does not have the expected shape"},
    {kmath_errRmsThreshold, "kmath_errRmsThreshold", "threshold is below zero"},
    {kmath_errIgnoreCount, "kmath_errIgnoreCount", "ignore is below zero"},
    {kmath_errIgnoreWithWeights, "kmath_errIgnoreWithWeights", "points cannot be left out of a weighted fit"},
    {kmath_errWeightCount, "kmath_errWeightCount", "the number of weights does not match the points"},
    {kmath_errNegativeWeight, "kmath_errNegativeWeight", "a weight is below zero"},
    {kmath_errBadMode, "kmath_errBadMode", "a selector (mode, dof, method) is out of range"},
    {kmath_errNegativeRadius, "kmath_errNegativeRadius", "radius is below zero"},
    {kmath_errUnderdetermined, "kmath_errUnderdetermined", "the correspondences do not determine the transform"},
    {kmath_errSizeMismatch, "kmath_errSizeMismatch", "the inputs differ in length"},
    {kmath_errIterationCount, "kmath_errIterationCount", "iterations is 0 or below"},
    {kmath_errTooFewPoints, "kmath_errTooFewPoints", "too few points (or too little total weight)"},
    {kmath_errBadMethod, "kmath_errBadMethod", "the method is out of range"},
    {kmath_errParamCombination, "kmath_errParamCombination", "the parameters cannot be combined"},
    {kmath_errFixedPointRange, "kmath_errFixedPointRange", "the fixed-point points leave the range the 64-bit moments can hold"},
    {kmath_errFixedPointOverflow, "kmath_errFixedPointOverflow", "a fixed-point value does not fit in 64 bits"},
    {ksys_errOutOfMemory, "ksys_errOutOfMemory", "an allocation failed"},
    {ksys_errBadCount, "ksys_errBadCount", "a count is negative or too large"},
    {ksys_errNullPointer, "ksys_errNullPointer", "a required pointer is null"},
    {ksys_errCancelled, "ksys_errCancelled", "the fit was cancelled"},
    {ksys_errUnsupported, "ksys_errUnsupported", "the request is not supported"},
    {kmath_errSingularTransform, "kmath_errSingularTransform", "a transform cannot be inverted"},
    {kmath_errConicNotEllipse, "kmath_errConicNotEllipse", "the conic is not an ellipse"},
    {kmath_errConicImaginary, "kmath_errConicImaginary", "the conic has no real points"},
    {kmath_errMatrixDimensions, "kmath_errMatrixDimensions", "matrix shapes do not match"},
    {kmath_errMatrixSingular, "kmath_errMatrixSingular", "the linear system is singular or too ill-conditioned"},
    {kmath_errNotConverged, "kmath_errNotConverged", "an iteration did not produce a finite result"},
    {kform_errTooFewPoints, "kform_errTooFewPoints", "too few points for the reference"},
    {kform_errCoincident, "kform_errCoincident", "every point is the same"},
    {kform_errNotSurrounding, "kform_errNotSurrounding", "the points surround no centre (maximum inscribed circle)"},
    {kform_errNonFinite, "kform_errNonFinite", "a coordinate or a weight is NaN or infinite"},
    {kform_errBadReference, "kform_errBadReference", "the reference is out of range"},
    {kform_errNegativeWeight, "kform_errNegativeWeight", "a weight is below zero"},
    {kform_errCollinear, "kform_errCollinear", "the points lie on one line"},
    {kform_errOutOfRange, "kform_errOutOfRange", "a figure overflows"},
    {kform_errNotCertified, "kform_errNotCertified", "the search ended without its certificate of optimality"},
    {kform_errWeightsNotSupported, "kform_errWeightsNotSupported", "weights are taken by the least-squares reference only"},
};

// The first matching row wins, so a second row with the same value would not be reached. Null
// means the status has no row, which both callers turn into "unknown".
const StatusText* findStatus(kStatus status) {
    for (const StatusText& text : kStatusTexts) {
        if (text.status == status) {
            return &text;
        }
    }
    return nullptr;
}

// The class object, kept for the life of the process (the module is never unloaded).
PyObject* fitErrorClass = nullptr;

// __init__ hands only the message to ValueError, so str(self) gives it back unchanged. __reduce__
// rebuilds the exception from all four values, which keeps the status, name and function through
// pickling or copying. Its tuple, the parameters of __init__ and the positional call in
// raiseFitError must keep the same order.
constexpr const char* kFitErrorSource = R"(
class FitError(ValueError):
    """A korfit fit returned a failure status.

    Attributes:
        status       the status value, a negative int (-2147482238 for kmath_errDegenerate)
        status_name  the status's name in the C headers ("kmath_errDegenerate")
        function     the C function that returned it ("kmath_lineFit")
    """

    def __init__(self, message, status=0, status_name="", function=""):
        super().__init__(message)
        self.status = status
        self.status_name = status_name
        self.function = function

    def __reduce__(self):
        return (type(self), (str(self), self.status, self.status_name, self.function))
)";

}  // namespace

// The result is a string literal in either case, so the caller gets no null and has nothing to
// free.
const char* statusName(kStatus status) {
    const StatusText* text = findStatus(status);
    return text != nullptr ? text->name : "unknown";
}

void defineFitError(py::module_& module) {
    py::dict scope;
    scope["__builtins__"] = py::module_::import("builtins");
    // A class statement takes its __module__ from __name__ in its globals. Setting it to this
    // module's name lets pickle find FitError again through the attribute set below.
    scope["__name__"] = module.attr("__name__");
    py::exec(kFitErrorSource, scope);
    py::object fitError = scope["FitError"];
    module.attr("FitError") = fitError;
    // This extra reference is not given back: it keeps the raw pointer valid after the local
    // object goes out of scope, even if the module attribute is deleted.
    fitErrorClass = fitError.inc_ref().ptr();
}

void raiseIfFailed(kStatus status, const char* function) {
    if (status >= 0) {
        return;
    }
    // The empty detail selects the message that ends with the table's meaning of the status.
    raiseFitError(status, function, "");
}

// Builds Python objects, so the calling thread must hold the GIL.
void raiseFitError(kStatus status, const char* function, const std::string& detail) {
    const StatusText* text = findStatus(status);
    const char* name = text != nullptr ? text->name : "unknown";
    char code[32];
    // The cast shows the status as its 32-bit pattern: -2147482238 prints as 0x80000582, the form
    // usual in C headers.
    std::snprintf(code, sizeof code, "0x%08" PRIX32, static_cast<uint32_t>(status));
    std::string message;
    if (!detail.empty()) {
        message = detail + " (" + function + " failed with " + name + ", " + code + ")";
    } else {
        // For example "kmath_lineFit failed with kmath_errDegenerate (0x80000582): the points do
        // not determine the model". The meaning is left off when the status has no row.
        message = std::string(function) + " failed with " + name + " (" + code + ")";
        if (text != nullptr) {
            message += ": ";
            message += text->meaning;
        }
    }
    py::object error = py::reinterpret_borrow<py::object>(fitErrorClass)(message, status, name, function);
    // error_already_set takes over the error pending in the interpreter, so the exception must be
    // set before the throw.
    PyErr_SetObject(fitErrorClass, error.ptr());
    throw py::error_already_set();
}

}  // namespace korfit_python
