// korfit.fit_point_to_point over kmath_pointToPointFit and kmath_pointToPointFitWeighted.
#include <cmath>
#include <cstdint>
#include <string>

#include "array_input.h"
#include "bindings.h"
#include "c_call.h"
#include "failure_detail.h"
#include "fast_call.h"
#include "results.h"

namespace py = pybind11;

namespace korfit_python {
namespace {

// Pairs a name accepted for dof with the number handed to the C fit.
struct DofName {
    const char* name;
    int32_t dof;
};

using PointToPointRecord = ResultRecord<kmath_pointToPointFitResult, kmath_pointToPointFitResult_construct,
                                        kmath_pointToPointFitResult_destruct>;

// The error message in dofOf spells these names out again, so a new entry has to be added there as
// well.
constexpr DofName kDofNames[] = {{"rigid", 3}, {"similarity", 4}, {"axis-scaled", 5}, {"affine", 6}};

// dof as a number (passed to the fit, which checks it) or by its name.
int32_t dofOf(py::handle dof) {
    if (py::isinstance<py::str>(dof)) {
        const std::string name = dof.cast<std::string>();
        for (const DofName& entry : kDofNames) {
            // Compares the text exactly, including case: 'rigid' gives 3, while 'Rigid' matches no
            // entry and ends in the ValueError below.
            if (name == entry.name) {
                return entry.dof;
            }
        }
        throw py::value_error("dof: expected 3, 4, 5, 6 or one of 'rigid', 'similarity', 'axis-scaled', "
                              "'affine', got '" + name + "'");
    }
    // Any integer (Python or NumPy), but not a bool or a float.
    if (py::isinstance<py::bool_>(dof) || !PyIndex_Check(dof.ptr())) {
        // bool is a subclass of int and would pass the index check, so True is refused by a test
        // of its own. A float has no __index__ and fails PyIndex_Check, even when its value is
        // whole, such as 4.0.
        throw py::type_error("dof: expected an int (3 to 6) or a name such as 'rigid', got " +
                             py::repr(dof).cast<std::string>());
    }
    // PyNumber_Index returns a new reference, which reinterpret_steal takes over, so it is
    // released after the cast.
    return toInt32(py::reinterpret_steal<py::int_>(PyNumber_Index(dof.ptr())).cast<int64_t>(), "dof");
}

// Checks that both point sets have the same length, fills the parameters and runs the weighted or
// unweighted C fit with the GIL released. Pairs are formed by index.
py::object fitPointToPoint(const CallArguments& arguments) {
    const PointArray src = toPoints(arguments[0], "src");
    const PointArray dst = toPoints(arguments[1], "dst");
    // The C fit takes a single count for both arrays, so a shorter dst would be read past its end.
    if (dst.count != src.count) {
        throw py::value_error("dst: expected as many points as src (" + std::to_string(src.count) + "), got " +
                              std::to_string(dst.count));
    }
    const WeightArray weights = toWeights(arguments[2] ? arguments[2] : py::none(), src.count, "weights");
    kmath_pointToPointFitParams params;
    // Loads the library's defaults, so it must come before dof and threshold are set.
    kmath_pointToPointFitParams_init(&params);
    params.dof = arguments[3] ? dofOf(arguments[3]) : 6;
    params.rmsThreshold = realOr(arguments[4], "threshold", INFINITY);

    // Built after dof is known, since one value depends on it: 2 for dof 4 and 3 otherwise, the
    // same as the smallest N in the docstring.
    const FitInput input{src.data, src.count, "src", weights.data, params.dof == 4 ? 2 : 3, 2};
    PointToPointRecord result("kmath_pointToPointFitResult_construct");
    if (weights.data == nullptr) {
        raiseIfFailed(withoutGil([&] {
                          // The C function takes dst before src, the reverse of the Python order.
                          // Both have the same type, so the compiler would not notice a swap,
                          // which would fit the mapping from dst to src instead.
                          return kmath_pointToPointFit(&params, dst.data, src.data, src.count, result.get());
                      }),
                      "kmath_pointToPointFit", input);
    } else {
        raiseIfFailed(withoutGil([&] {
                          return kmath_pointToPointFitWeighted(&params, dst.data, src.data, weights.data, src.count,
                                                               result.get());
                      }),
                      "kmath_pointToPointFitWeighted", input);
    }
    // The values are copied into Python numbers here, while the record is still alive; the
    // returned object does not refer to it.
    return makeResult(ResultType::Transform,
                      py::make_tuple(affineOf(result->transform), result->rms, result->accepted != 0));
}

constexpr const char* kFitPointToPointDoc = R"(fit_point_to_point(src, dst, *, weights=None, dof=6, threshold=inf) -> TransformFit

Fit the transform that maps the points src onto the points dst.

  src        (N, 2) array-like of source points
  dst        (N, 2) array-like of destination points, dst[i] corresponding to src[i]
  weights    N weights, one per pair (default None: unweighted); any signs as long
             as their sum is positive
  dof        3 or 'rigid' (rotation or reflection, translation; N >= 3),
             4 or 'similarity' (rotation, uniform scale, translation; N >= 2),
             5 or 'axis-scaled' (rotation or reflection, a scale per axis; N >= 3),
             6 or 'affine' (N >= 3) (default 6)
  threshold  the fit is accepted when rms < threshold (default inf)

Minimises sum w * |dst[i] - T(src[i])|^2 (the source first, as
skimage.transform.estimate_transform and cv2.estimateAffine2D take them). Returns a TransformFit: transform (3 x 3
matrix), rms (the weighted RMS distance after mapping) and accepted.

Raises FitError: kmath_errRmsThreshold (threshold < 0), kmath_errBadMode (dof not
3 to 6), kmath_errUnderdetermined (too few pairs, src all in one place or on one
line for dof 6, weights summing to 0 or less, non-finite points). TypeError or
ValueError when src or dst is not an (N, 2) array of real numbers or the lengths
differ.)";

}  // namespace

// The names follow the indices read in fitPointToPoint, where dof is arguments[3] and threshold
// arguments[4].
KORFIT_FAST_ENTRY(fitPointToPointEntry, fitPointToPoint, "fit_point_to_point", 2, "src", "dst", "weights", "dof",
                  "threshold")

void definePointToPointFit(py::module_& module) {
    static PyMethodDef definition = fastMethod("fit_point_to_point", fitPointToPointEntry, kFitPointToPointDoc);
    defineFast(module, &definition);
}

}  // namespace korfit_python
