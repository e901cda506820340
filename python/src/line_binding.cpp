// korfit.fit_line over kmath_lineFit.
#include <cmath>
#include <cstdint>

#include "array_input.h"
#include "bindings.h"
#include "c_call.h"
#include "results.h"

namespace py = pybind11;

namespace korfit_python {
namespace {

// Holds NumPy arrays as Python objects, so an instance may be built, copied or destroyed only
// while the GIL is held. lineFitOf fills it by position, so a change in the order of the fields
// must be matched there.
struct LineFit {
    py::array direction; // (c, s), a unit vector
    double distance = 0.0;
    py::array point;     // d * (-s, c), the line's point nearest the origin
    double rms = 0.0;
    bool accepted = false;
    py::array ignored;
};

using LineRecord = ResultRecord<kmath_lineFitResult, kmath_lineFitResult_construct, kmath_lineFitResult_destruct>;

// Copies everything Python will see out of the C record, so the returned value no longer needs the
// record once fitLine destroys it. It creates NumPy arrays and therefore has to run with the GIL
// held.
LineFit lineFitOf(const kmath_lineFitResult& result) {
    double c = 1.0;
    double s = 0.0;
    kmath_shapeFLine_getCosine(&result.line, &c);
    kmath_shapeFLine_getSine(&result.line, &s);
    const double d = result.line.distance;
    // The point follows from the line's equation: with c = 0.6, s = 0.8 and d = 5 it is (-4, 3),
    // and 0.6 * 3 - 0.8 * (-4) = 5 puts it on the line.
    return LineFit{frozenVector(c, s), d,           frozenVector(-s * d, c * d),
                   result.rms,         result.accepted != 0, frozenIndices(result.ignoredIndices)};
}

// Converts the Python arguments first, runs the fit on plain C data, and builds the Python result
// last. The ranges of ignore and threshold are not checked here; the status of the fit reports
// them.
LineFit fitLine(py::object pointsObject, int64_t ignore, bool zone, double threshold) {
    // This local has to live until the fit returns, because the fit reads through its data pointer
    // and the array may be the caller's own memory.
    const PointArray points = toPoints(pointsObject, "points");
    kmath_lineFitParams params;
    kmath_lineFitParams_init(&params);
    params.ignoreCount = toInt32(ignore, "ignore");
    params.mode = zone ? 1 : 0;
    params.rmsThreshold = threshold;

    LineRecord result("kmath_lineFitResult_construct");
    // The lambda touches no Python object, as it runs without the GIL. It hands its status out
    // instead of raising, since an exception for Python can only be set once the GIL is held
    // again.
    const kStatus status =
        withoutGil([&] { return kmath_lineFit(points.data, points.count, &params, result.get()); });
    // Must come before lineFitOf, so that the record is read only after a successful fit.
    raiseIfFailed(status, "kmath_lineFit");
    return lineFitOf(*result);
}

constexpr const char* kFitLineDoc = R"(Fit a straight line to points.

  points     (N, 2) array-like of x, y; a C-contiguous float64 array is read in place
  ignore     number of points the fit may leave out, the worst ones (default 0)
  zone       minimum-zone line: the centre line of the narrowest band holding the
             kept points (default False: total least squares)
  threshold  the fit is accepted when rms < threshold (default inf)

Returns a LineFit: direction (c, s) and distance d of the line c*y - s*x = d,
point (the line's point nearest the origin), rms (RMS perpendicular distance of
the kept points; with zone=True the band's half width), accepted, and ignored
(the indices of the points left out).

With ignore of 1 to 3 every set of that many points is tried; with 4 or more,
the kept points are the runs of N - ignore points across each direction through
two points. When ignore of 1 to 3 leaves no point to fit, nothing is searched:
rms is inf and the line is the x axis.

Raises FitError: kmath_errRmsThreshold (threshold < 0), kmath_errIgnoreCount
(ignore < 0), kmath_errDegenerate (too few points for ignore, all points in one
place, a scatter without a principal direction). TypeError or ValueError when
points is not an (N, 2) array of real numbers.)";

}  // namespace

void defineLineFit(py::module_& module) {
    py::class_<LineFit>(module, "LineFit",
                        "Result of fit_line: the line c*y - s*x = d, its residual and the points left out.")
        .def_readonly("direction", &LineFit::direction, "unit direction (c, s) of the line")
        .def_readonly("distance", &LineFit::distance, "signed distance d of the line c*y - s*x = d")
        .def_readonly("point", &LineFit::point, "the line's point nearest the origin, d * (-s, c)")
        .def_readonly("rms", &LineFit::rms, "RMS distance of the kept points (the band's half width with zone=True)")
        .def_readonly("accepted", &LineFit::accepted, kAcceptedDoc)
        .def_readonly("ignored", &LineFit::ignored, kIgnoredDoc)
        .def("__repr__", [](py::handle self) {
            // reprOf looks these names up as Python attributes, so each must match a name
            // registered by def_readonly above; a misspelt one fails only when the repr is taken.
            return reprOf(self, "LineFit", {"direction", "distance", "point", "rms", "accepted", "ignored"});
        });

    // The infinite default accepts any finite rms. An rms of inf is still not accepted, because
    // inf < inf is false.
    module.def("fit_line", &fitLine, kFitLineDoc, py::arg("points"), py::arg("ignore") = 0,
               py::arg("zone") = false, py::arg("threshold") = INFINITY);
}

}  // namespace korfit_python
