// korfit.fit_circle over kmath_circleFit and kmath_circleFitWeighted.
#include <cmath>
#include <cstdint>
#include <string>

#include "array_input.h"
#include "bindings.h"
#include "c_call.h"
#include "results.h"

namespace py = pybind11;

namespace korfit_python {
namespace {

// Every field has to stand on its own: the C record it is filled from is destructed when fitCircle
// returns, while the Python object lives on.
struct CircleFit {
    py::array center;
    double radius = 0.0;
    double rms = 0.0;
    bool accepted = false;
    py::array ignored;
};

using CircleRecord =
    ResultRecord<kmath_circleFitResult, kmath_circleFitResult_construct, kmath_circleFitResult_destruct>;

// Pairs the spelling a Python caller uses with the number stored in params.algebraicMethod.
struct MethodName {
    const char* name;
    int32_t algebraicMethod;
};

// The circle fit's methods by name: the point-based least-squares (Kasa)
// fit with its outlier search, and the four algebraic constraints.
constexpr MethodName kMethods[] = {
    {"kasa", 0}, {"pratt", 1}, {"taubin", 2}, {"augmented-taubin", 3}, {"corrected-taubin", 4},
};

// Compares the whole string, case included, with each table entry: "taubin" gives 2, while
// "Taubin" or an empty string falls through to the ValueError.
int32_t methodOf(const std::string& name) {
    for (const MethodName& method : kMethods) {
        if (name == method.name) {
            return method.algebraicMethod;
        }
    }
    // The accepted names are spelled out by hand here, so a change to kMethods has to be repeated
    // in this message and in kFitCircleDoc.
    throw py::value_error("method: expected 'kasa', 'pratt', 'taubin', 'augmented-taubin' or 'corrected-taubin', "
                          "got '" + name + "'");
}

// Works in three stages: arguments are converted while the GIL is held, the C fit runs without it,
// and the Python result is built after it is taken back. The lambdas use only raw pointers and C
// structs for that reason. The locals points and weights hold the array references, so those
// pointers stay valid until the function returns.
CircleFit fitCircle(py::object pointsObject, py::object weightsObject, int64_t ignore, py::object radius,
                    const std::string& method, bool refine, double threshold) {
    const PointArray points = toPoints(pointsObject, "points");
    // Needs points first, since the weights are checked against points.count.
    const WeightArray weights = toWeights(weightsObject, points.count, "weights");
    kmath_circleFitParams params;
    // Must run before the assignments below. A field they do not touch keeps the value set here,
    // such as mode and fixedRadius when radius is None.
    kmath_circleFitParams_init(&params);
    params.ignoreCount = toInt32(ignore, "ignore");
    params.algebraicMethod = methodOf(method);
    params.refine = refine ? 1 : 0;
    params.rmsThreshold = threshold;
    // The test is for None and not for truth, so radius=0 also counts as given. With radius=2.5
    // the record gets mode 1 and fixedRadius 2.5.
    if (!radius.is_none()) {
        params.mode = 1;
        params.fixedRadius = toReal(radius, "radius");
    }

    // Constructed after the conversions, so a bad argument raises before any C record exists. From
    // here on the destructor runs on return and also when raiseIfFailed throws.
    CircleRecord result("kmath_circleFitResult_construct");
    if (weights.data == nullptr) {
        // The status is examined outside the lambda: withoutGil has the GIL back once it returns,
        // and raiseIfFailed needs it to create the Python exception.
        raiseIfFailed(withoutGil([&] { return kmath_circleFit(points.data, points.count, &params, result.get()); }),
                      "kmath_circleFit");
    } else {
        raiseIfFailed(withoutGil([&] {
                          return kmath_circleFitWeighted(points.data, points.count, weights.data, &params,
                                                         result.get());
                      }),
                      "kmath_circleFitWeighted");
    }
    // The values are listed in the field order of CircleFit, as aggregate initialisation requires;
    // radius and rms are both doubles, so swapping them would still compile.
    return CircleFit{frozenVector(result->center.x, result->center.y), result->radius, result->rms,
                     result->accepted != 0, frozenIndices(result->ignoredIndices)};
}

constexpr const char* kFitCircleDoc = R"(Fit a circle to points.

  points     (N, 2) array-like of x, y; a C-contiguous float64 array is read in place
  weights    N weights >= 0, one per point (default None: unweighted); cannot be
             combined with ignore
  ignore     number of points the fit may leave out, the worst ones (default 0;
             method 'kasa' only)
  radius     hold the radius at this value and fit only the centre (default None:
             the radius is fitted)
  method     'kasa' (least squares of the algebraic distance, with the outlier
             search), or an algebraic constraint: 'pratt', 'taubin',
             'augmented-taubin', 'corrected-taubin' (default 'kasa')
  refine     refine the circle geometrically, minimising the sum of squared
             distances from the circle (default False)
  threshold  the fit is accepted when rms < threshold (default inf)

Returns a CircleFit: center, radius, rms (the RMS radial distance |p - c| - r of
the kept points; weighted when weights are given), accepted, and ignored (the
indices of the points left out). With ignore, every triple of points proposes a
centre and the best run of N - ignore points by distance from it is kept.

An algebraic method cannot hold the radius fixed by itself: with radius, use
method 'kasa' or set refine=True. In this version of the library the
fixed-radius fit and the refinement are not available yet: radius and refine
raise FitError with kmath_errBadMode.

Raises FitError: kmath_errIgnoreCount (ignore < 0), kmath_errRmsThreshold
(threshold < 0), kmath_errNegativeRadius (radius < 0), kmath_errTooFewPoints
(fewer than ignore + 3 points), kmath_errParamCombination (an algebraic method
with ignore, or with radius and no refine), kmath_errIgnoreWithWeights (weights
with ignore), kmath_errNegativeWeight, kmath_errDegenerate (collinear or
coincident points). TypeError or ValueError when points is not an (N, 2) array
of real numbers, the weights do not match, or method is unknown.)";

}  // namespace

// The class is registered before the function so that pybind11 can write CircleFit, rather than
// the C++ type name, in the signature of fit_circle. No constructor is bound, so Python code gets
// these objects only from a fit.
void defineCircleFit(py::module_& module) {
    py::class_<CircleFit>(module, "CircleFit", "Result of fit_circle: centre, radius, residual, points left out.")
        .def_readonly("center", &CircleFit::center, "centre (x, y)")
        .def_readonly("radius", &CircleFit::radius, "radius")
        .def_readonly("rms", &CircleFit::rms, "RMS radial distance of the kept points (weighted with weights)")
        .def_readonly("accepted", &CircleFit::accepted, kAcceptedDoc)
        .def_readonly("ignored", &CircleFit::ignored, kIgnoredDoc)
        .def("__repr__", [](py::handle self) {
            return reprOf(self, "CircleFit", {"center", "radius", "rms", "accepted", "ignored"});
        });

    // pybind11 pairs the py::arg entries with the parameters of fitCircle by position, so both
    // lists must keep the same order. The defaults are repeated in kFitCircleDoc. ignore arrives
    // as int64, so a value such as 2**31 reaches toInt32, which reports it by argument name.
    module.def("fit_circle", &fitCircle, kFitCircleDoc, py::arg("points"), py::arg("weights") = py::none(),
               py::arg("ignore") = 0, py::arg("radius") = py::none(), py::arg("method") = "kasa",
               py::arg("refine") = false, py::arg("threshold") = INFINITY);
}

}  // namespace korfit_python
