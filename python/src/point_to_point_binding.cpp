// korfit.fit_point_to_point over kmath_pointToPointFit and kmath_pointToPointFitWeighted.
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

// Pairs a name accepted from Python with the number the C fit takes; the name points to a string
// literal, so nothing has to be freed.
struct DofName {
    const char* name;
    int32_t dof;
};

using PointToPointRecord = ResultRecord<kmath_pointToPointFitResult, kmath_pointToPointFitResult_construct,
                                        kmath_pointToPointFitResult_destruct>;

// The numbers count free parameters: an angle and two translations make 3, one scale makes 4, a
// scale per axis 5, and a free 2 x 2 matrix with translation 6. The error text in dofOf repeats
// these names by hand and has to change with the table.
constexpr DofName kDofNames[] = {{"rigid", 3}, {"similarity", 4}, {"axis-scaled", 5}, {"affine", 6}};

// dof as a number (passed to the fit, which checks it) or by its name.
int32_t dofOf(py::handle dof) {
    // Strings are handled first, because the integer test further down would refuse them with a
    // TypeError.
    if (py::isinstance<py::str>(dof)) {
        const std::string name = dof.cast<std::string>();
        // The match is exact, case included: 'rigid' gives 3, while 'Rigid' finds no entry and
        // falls through to the ValueError.
        for (const DofName& entry : kDofNames) {
            if (name == entry.name) {
                return entry.dof;
            }
        }
        throw py::value_error("dof: expected 3, 4, 5, 6 or one of 'rigid', 'similarity', 'axis-scaled', "
                              "'affine', got '" + name + "'");
    }
    // Any integer (Python or NumPy), but not a bool or a float.
    if (py::isinstance<py::bool_>(dof) || !PyIndex_Check(dof.ptr())) {
        // A Python bool is an int and would pass the index test, so that True would become 1; it
        // is refused by name. A float such as 3.0 has no __index__ and is refused by the second
        // test.
        throw py::type_error("dof: expected an int (3 to 6) or a name such as 'rigid', got " +
                             py::repr(dof).cast<std::string>());
    }
    // PyNumber_Index returns a new reference, which reinterpret_steal takes over; borrowing it
    // would leak one object per call. The range 3 to 6 is not tested here, so 7 goes on to the fit
    // and comes back as a failure status.
    return toInt32(py::reinterpret_steal<py::int_>(PyNumber_Index(dof.ptr())).cast<int64_t>(), "dof");
}

// Follows the same path as fitPointToLine: convert and check with the GIL, fit without it, then
// raise or return. The order of to before from is the same in the Python signature and in the C
// calls, and swapping them would fit the opposite mapping.
TransformFit fitPointToPoint(py::object toObject, py::object fromObject, py::object weightsObject, py::object dof,
                             double threshold) {
    const PointArray to = toPoints(toObject, "to");
    const PointArray from = toPoints(fromObject, "frm");
    // Both arrays are read with the one count to.count, so unequal lengths must be stopped here.
    if (to.count != from.count) {
        throw py::value_error("frm: expected as many points as to (" + std::to_string(to.count) + "), got " +
                              std::to_string(from.count));
    }
    const WeightArray weights = toWeights(weightsObject, to.count, "weights");
    kmath_pointToPointFitParams params;
    kmath_pointToPointFitParams_init(&params);
    // May throw for a wrong name or type, which happens before the result record is constructed.
    params.dof = dofOf(dof);
    params.rmsThreshold = threshold;

    PointToPointRecord result("kmath_pointToPointFitResult_construct");
    // Null weights select the unweighted function. The arrays are locals of this function, so
    // their data outlives either call.
    if (weights.data == nullptr) {
        raiseIfFailed(withoutGil([&] {
                          return kmath_pointToPointFit(&params, to.data, from.data, to.count, result.get());
                      }),
                      "kmath_pointToPointFit");
    } else {
        raiseIfFailed(withoutGil([&] {
                          return kmath_pointToPointFitWeighted(&params, to.data, from.data, weights.data, to.count,
                                                               result.get());
                      }),
                      "kmath_pointToPointFitWeighted");
    }
    return TransformFit{frozenTransform(result->transform), result->rms, result->accepted != 0};
}

constexpr const char* kFitPointToPointDoc = R"(Fit the transform that maps the points frm onto the points to.

  to         (N, 2) array-like of target points
  frm        (N, 2) array-like of source points, frm[i] corresponding to to[i]
  weights    N weights, one per pair (default None: unweighted); any signs as long
             as their sum is positive
  dof        3 or 'rigid' (rotation or reflection, translation; N >= 3),
             4 or 'similarity' (rotation, uniform scale, translation; N >= 2),
             5 or 'axis-scaled' (rotation or reflection, a scale per axis; N >= 3),
             6 or 'affine' (N >= 3) (default 6)
  threshold  the fit is accepted when rms < threshold (default inf)

Minimises sum w * |to[i] - T(frm[i])|^2. Returns a TransformFit: transform (3 x 3
matrix), rms (the weighted RMS distance after mapping) and accepted.

Raises FitError: kmath_errRmsThreshold (threshold < 0), kmath_errBadMode (dof not
3 to 6), kmath_errUnderdetermined (too few pairs, frm all in one place or on one
line for dof 6, weights summing to 0 or less, non-finite points). TypeError or
ValueError when to or frm is not an (N, 2) array of real numbers or the lengths
differ.)";

}  // namespace

void definePointToPointFit(py::module_& module) {
    // The Python argument is called frm because from is a reserved word there and could not be
    // used as a keyword argument.
    module.def("fit_point_to_point", &fitPointToPoint, kFitPointToPointDoc, py::arg("to"), py::arg("frm"),
               py::arg("weights") = py::none(), py::arg("dof") = 6, py::arg("threshold") = INFINITY);
}

}  // namespace korfit_python
