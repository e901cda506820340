// korfit.fit_ellipse over kmath_ellipseFit, korfit.fit_ellipse_fixed over kmath_ellipseFit32_8.
#include <cmath>
#include <cstdint>

#include "array_input.h"
#include "bindings.h"
#include "c_call.h"
#include "results.h"

namespace py = pybind11;

namespace korfit_python {
namespace {

// Shared by both ellipse functions. The shape is held twice, as center, radii and angle and as
// transform: centre (3, 4), radii (2, 1) and angle 0 correspond to the matrix [[2, 0, 3], [0, 1,
// 4], [0, 0, 1]].
struct EllipseFit {
    py::array center;
    py::array radii;     // (major, minor) semi-axes
    double angle = 0.0;  // direction of the major axis, radians
    py::array transform; // maps the unit circle onto the ellipse
    double rms = 0.0;
    bool accepted = false;
    py::array ignored;
};

using EllipseRecord =
    ResultRecord<kmath_ellipseFitResult, kmath_ellipseFitResult_construct, kmath_ellipseFitResult_destruct>;

// Turns the C record into the Python-facing struct for both fits. The four getters work out
// centre, radii, angle and matrix from the record's ellipse, while rms, accepted and the ignored
// indices are read from the record directly. It creates Python objects, so it must be called with
// the GIL held and while the record is still alive.
EllipseFit ellipseFitOf(const kmath_ellipseFitResult& result) {
    kmath_vect center{0.0, 0.0};
    double radii[2] = {1.0, 1.0};
    double angle = 0.0;
    kmath_xformLinear xform{};
    kmath_shapeEllipse_getCenter(&result.ellipse, &center);
    kmath_shapeEllipse_getRadii(&result.ellipse, radii);
    kmath_shapeEllipse_getAngle(&result.ellipse, &angle);
    kmath_shapeEllipse_getXform(&result.ellipse, &xform);
    // radii[0] is published as the major semi-axis and radii[1] as the minor one, so the order the
    // getter writes them in is passed straight on to Python.
    return EllipseFit{frozenVector(center.x, center.y), frozenVector(radii[0], radii[1]), angle,
                      frozenTransform(xform),           result.rms,                       result.accepted != 0,
                      frozenIndices(result.ignoredIndices)};
}

// Follows the same stages as fitCircle, without weights or a method choice: convert, fit with the
// GIL released, then build the result.
EllipseFit fitEllipse(py::object pointsObject, int64_t ignore, double threshold) {
    const PointArray points = toPoints(pointsObject, "points");
    kmath_ellipseFitParams params;
    // Gives every parameter a starting value, so it has to come before the two assignments that
    // override some of them.
    kmath_ellipseFitParams_init(&params);
    params.ignoreCount = toInt32(ignore, "ignore");
    params.rmsThreshold = threshold;
    EllipseRecord result("kmath_ellipseFitResult_construct");
    // Capturing by reference is sound because withoutGil runs the lambda before it returns, while
    // points, params and result are all still in scope.
    raiseIfFailed(withoutGil([&] { return kmath_ellipseFit(points.data, points.count, &params, result.get()); }),
                  "kmath_ellipseFit");
    // The return value is complete before result goes out of scope and its record is destructed.
    return ellipseFitOf(*result);
}

// Takes integers instead of reals and offers no ignore argument, so ignoreCount stays as the init
// function left it. Only the input differs from fitEllipse; the result goes through the same
// ellipseFitOf.
EllipseFit fitEllipseFixed(py::object pointsObject, double threshold) {
    const IntPointArray points = toIntPoints(pointsObject, "int_points");
    // Guards the cast below: with 8 bytes per point, row i of the array, at points.data + 2 * i,
    // is exactly element i of data. It checks the size only, not which member holds x.
    static_assert(sizeof(kmath_point32_8) == 2 * sizeof(int32_t), "an (N, 2) int32 array is N fixed-point points");
    const auto* data = reinterpret_cast<const kmath_point32_8*>(points.data);
    kmath_ellipseFitParams params;
    kmath_ellipseFitParams_init(&params);
    // The threshold is in units, like the rms it is compared with, and not in raw integer steps:
    // 0.5 here corresponds to 128 in the input array.
    params.rmsThreshold = threshold;
    EllipseRecord result("kmath_ellipseFitResult_construct");
    raiseIfFailed(withoutGil([&] { return kmath_ellipseFit32_8(data, points.count, &params, result.get()); }),
                  "kmath_ellipseFit32_8");
    return ellipseFitOf(*result);
}

constexpr const char* kFitEllipseDoc = R"(Fit an ellipse to points.

  points     (N, 2) array-like of x, y; a C-contiguous float64 array is read in place
  ignore     number of points the fit may leave out, the worst ones (default 0);
             every set of that many points is tried, (N choose ignore) fits
  threshold  the fit is accepted when rms < threshold (default inf)

The direct least-squares conic fit with the ellipse constraint, on points
centred and scaled to unit spread. Returns an EllipseFit: center, radii (major,
minor), angle (of the major axis, radians), transform (the 3 x 3 map of the unit
circle onto the ellipse), rms (the RMS radial residual of the kept points,
measured along the ray from the centre), accepted, and ignored (the indices of
the points left out).

Raises FitError: kmath_errIgnoreCount (ignore < 0), kmath_errRmsThreshold
(threshold < 0), kmath_errDegenerate (fewer than ignore + 5 points, points that
determine no ellipse: collinear, a hyperbola, non-finite coordinates). TypeError
or ValueError when points is not an (N, 2) array of real numbers.)";

// As an example of the scaling described here, the input row [512, 384] is the point (2.0, 1.5).
constexpr const char* kFitEllipseFixedDoc = R"(Fit an ellipse to fixed-point points with 8 fraction bits.

  int_points  (N, 2) array-like of integers, the coordinates times 256 (256 stands
              for 1.0); every value must fit in int32; a C-contiguous int32 array is
              read in place
  threshold   the fit is accepted when rms < threshold (default inf)

The moments are summed in exact 64-bit integer arithmetic; no point is left out.
The result is in units (the points divided by 256), as for fit_ellipse. When
the points determine no ellipse (fewer than five distinct points, collinear
points) the fit succeeds with accepted False and the unit circle.

Raises FitError: kmath_errRmsThreshold (threshold < 0), kmath_errFixedPointRange
(the points leave the range the 64-bit moments can hold: centred coordinates of
about 3000 units and beyond). TypeError or ValueError when int_points is not an
(N, 2) array of integers that fit in int32.)";

}  // namespace

// EllipseFit is registered once, ahead of both functions that return it, so that each signature
// can show its Python name.
void defineEllipseFit(py::module_& module) {
    py::class_<EllipseFit>(module, "EllipseFit",
                           "Result of fit_ellipse and fit_ellipse_fixed: the ellipse, residual, points left out.")
        .def_readonly("center", &EllipseFit::center, "centre (x, y)")
        .def_readonly("radii", &EllipseFit::radii, "semi-axes (major, minor), major >= minor")
        .def_readonly("angle", &EllipseFit::angle, "direction of the major axis in radians, in (-pi/2, pi/2]")
        .def_readonly("transform", &EllipseFit::transform,
                      "3 x 3 NumPy matrix mapping the unit circle onto the ellipse: translation the centre,\n"
                      "linear part R(angle) * diag(radii)")
        .def_readonly("rms", &EllipseFit::rms, "RMS radial residual of the kept points")
        .def_readonly("accepted", &EllipseFit::accepted, kAcceptedDoc)
        .def_readonly("ignored", &EllipseFit::ignored, kIgnoredDoc)
        .def("__repr__", [](py::handle self) {
            // transform is left out of the printed form; it follows from center, radii and angle,
            // which are listed. The list is kept by hand, so a new field appears only when it is
            // added here.
            return reprOf(self, "EllipseFit", {"center", "radii", "angle", "rms", "accepted", "ignored"});
        });

    module.def("fit_ellipse", &fitEllipse, kFitEllipseDoc, py::arg("points"), py::arg("ignore") = 0,
               py::arg("threshold") = INFINITY);
    // The keyword is int_points, the same name fitEllipseFixed hands to toIntPoints, so an error
    // message names the argument as the caller wrote it.
    module.def("fit_ellipse_fixed", &fitEllipseFixed, kFitEllipseFixedDoc, py::arg("int_points"),
               py::arg("threshold") = INFINITY);
}

}  // namespace korfit_python
