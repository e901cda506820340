// korfit.fit_parabola over kmath_parabolaFitVector and kmath_parabolaFitWeightedVector.
#include <cstdint>

#include "array_input.h"
#include "bindings.h"
#include "c_call.h"
#include "results.h"

namespace py = pybind11;

namespace korfit_python {
namespace {

// Like the other results it owns Python arrays, so it needs the GIL for its whole life.
// parabolaFitOf fills it by position, in the order of these fields.
struct ParabolaFit {
    double coefficient = 0.0; // a of y' = a * x'^2 in the parabola's own frame
    py::array vertex;
    double angle = 0.0;       // direction of the own x' axis, radians
    py::array transform;      // pose: own frame -> caller's frame
    double rms = 0.0;
    bool accepted = false;
};

using ParabolaRecord =
    ResultRecord<kmath_parabolaFitResult, kmath_parabolaFitResult_construct, kmath_parabolaFitResult_destruct>;

// Reads the pose only through kmath_xformRigid_mapPoint, so nothing here depends on how a rigid
// pose is stored. Three mapped points fix the whole matrix. For a quarter turn followed by a shift
// to (3, 1), the origin maps to (3, 1), the x' unit point to (3, 2) and the y' unit point to (2,
// 1).
ParabolaFit parabolaFitOf(const kmath_parabolaFitResult& result) {
    // The pose as a matrix: the images of the own frame's origin and axes.
    const kmath_xformRigid& pose = result.parabola.pose;
    const kmath_vect origin{0.0, 0.0};
    const kmath_vect xAxis{1.0, 0.0};
    const kmath_vect yAxis{0.0, 1.0};
    kmath_vect vertex{0.0, 0.0};
    kmath_vect xImage{1.0, 0.0};
    kmath_vect yImage{0.0, 1.0};
    kmath_xformRigid_mapPoint(&pose, &origin, &vertex);
    kmath_xformRigid_mapPoint(&pose, &xAxis, &xImage);
    kmath_xformRigid_mapPoint(&pose, &yAxis, &yImage);
    // A mapped point includes the translation, while a direction must not, so the vertex is
    // subtracted. In the quarter-turn example (3, 2) - (3, 1) leaves (0, 1), the direction whose
    // angle is reported.
    kmath_vect xDirection{xImage.x - vertex.x, xImage.y - vertex.y};
    double angle = 0.0;
    kmath_vect_getDirection(&xDirection, &angle);
    kmath_xformLinear matrix;
    matrix.translation = vertex;
    // The values are listed row by row, while each axis image forms a column: the x' image gives
    // the first column and the y' image the second. The quarter turn gives the rows (0, -1) and
    // (1, 0). Swapping the two middle values would transpose the matrix and turn the frame the
    // other way.
    matrix.matrix = kmath_matrix{xImage.x - vertex.x, yImage.x - vertex.x, xImage.y - vertex.y, yImage.y - vertex.y};
    return ParabolaFit{result.parabola.coefficient, frozenVector(vertex.x, vertex.y), angle,
                       frozenTransform(matrix),     result.rms,                       result.accepted != 0};
}

// Converts the inputs with the GIL held, then copies and fits without it, and raises or builds the
// result once the GIL is back.
ParabolaFit fitParabola(py::object pointsObject, py::object weightsObject, int64_t iterations) {
    const PointArray points = toPoints(pointsObject, "points");
    // The expected length is passed along so that the weights are matched to the points here; a
    // null data pointer afterwards stands for an unweighted fit.
    const WeightArray weights = toWeights(weightsObject, points.count, "weights");
    kmath_parabolaFitParams params;
    kmath_parabolaFitParams_init(&params);
    params.iterations = toInt32(iterations, "iterations");

    ParabolaRecord result("kmath_parabolaFitResult_construct");
    // The parabola fit reads runtime vectors only: the arrays are copied into them.
    const char* failed = "kstd_vector_kmath_vect_construct";
    // The lambda changes failed by reference before each step that can fail, so the error raised
    // afterwards names the call that stopped the work and not just the last one in the function.
    const kStatus status = withoutGil([&] {
        // Both vectors are local to the lambda, so they are filled and destroyed without the GIL.
        // The result record lives outside it because it is read after the lambda has returned.
        PointVector pointVector;
        kStatus step = pointVector.assign(points.data, points.count);
        // A negative status means failure, and zero or above means the step may be followed by the
        // next one.
        if (step < 0) {
            return step;
        }
        // Returning here keeps the unweighted fit from building a weight vector out of a null
        // pointer.
        if (weights.data == nullptr) {
            failed = "kmath_parabolaFitVector";
            return kmath_parabolaFitVector(pointVector.get(), &params, result.get());
        }
        DoubleVector weightVector;
        // Set before the assignment, since a failed copy returns at once and would otherwise be
        // reported under the name of the point vector.
        failed = "kstd_vectord_construct";
        step = weightVector.assign(weights.data, weights.count);
        if (step < 0) {
            return step;
        }
        failed = "kmath_parabolaFitWeightedVector";
        return kmath_parabolaFitWeightedVector(pointVector.get(), weightVector.get(), &params, result.get());
    });
    // The status is checked before the record is read, so parabolaFitOf sees only the record of a
    // successful fit.
    raiseIfFailed(status, failed);
    return parabolaFitOf(*result);
}

constexpr const char* kFitParabolaDoc = R"(Fit a parabola of any orientation to points.

  points      (N, 2) array-like of x, y (copied into the library's point vector)
  weights     N weights, one per point (default None: unweighted)
  iterations  passes of the search over the axis angle from each of its two starts
              (default 1: the better of the two starting angles); must be >= 1

The parabola is y' = coefficient * x'^2 in its own frame, which transform places
in the caller's: the residual of a point is measured in the own frame along the
axis. The sign of coefficient goes with the direction of the own y' axis, so
compare parabolas by transform and coefficient together. Returns a ParabolaFit:
coefficient, vertex, angle (of the own x' axis, radians), transform (the 3 x 3
pose), rms (the weighted RMS residual along the axis) and accepted.

Raises FitError: kmath_errIterationCount (iterations < 1), kmath_errDegenerate
(fewer than 2 points, points without a principal direction, non-finite points),
kmath_errMatrixSingular (points that leave the parabola undetermined at an angle
tried, e.g. all on one line across it). TypeError or ValueError when points is
not an (N, 2) array of real numbers or the weights do not match.)";

}  // namespace

void defineParabolaFit(py::module_& module) {
    py::class_<ParabolaFit>(module, "ParabolaFit",
                            "Result of fit_parabola: y' = coefficient * x'^2 in the frame placed by transform.")
        .def_readonly("coefficient", &ParabolaFit::coefficient, "a of y' = a * x'^2 in the parabola's own frame")
        .def_readonly("vertex", &ParabolaFit::vertex, "the vertex (x, y): the own frame's origin")
        .def_readonly("angle", &ParabolaFit::angle, "direction of the own frame's x' axis in radians")
        .def_readonly("transform", &ParabolaFit::transform,
                      "3 x 3 NumPy matrix of the pose mapping the own frame (x', y') into the caller's")
        .def_readonly("rms", &ParabolaFit::rms, "RMS residual along the axis (weighted with weights)")
        .def_readonly("accepted", &ParabolaFit::accepted, "True after a successful fit")
        .def("__repr__", [](py::handle self) {
            // The transform is left out of the text, where vertex and angle already describe the
            // pose; it is still available as an attribute.
            return reprOf(self, "ParabolaFit", {"coefficient", "vertex", "angle", "rms", "accepted"});
        });

    // None is the default for weights, so a call with points alone takes the unweighted branch of
    // fitParabola.
    module.def("fit_parabola", &fitParabola, kFitParabolaDoc, py::arg("points"), py::arg("weights") = py::none(),
               py::arg("iterations") = 1);
}

}  // namespace korfit_python
