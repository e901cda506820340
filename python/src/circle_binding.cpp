// korfit.fit_circle over kmath_circleFit and kmath_circleFitWeighted.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "array_input.h"
#include "batch.h"
#include "bindings.h"
#include "c_call.h"
#include "failure_detail.h"
#include "fast_call.h"
#include "results.h"

namespace py = pybind11;

namespace korfit_python {
namespace {

using CircleRecord =
    ResultRecord<kmath_circleFitResult, kmath_circleFitResult_construct, kmath_circleFitResult_destruct>;

// Offers the circle fit to Python in two forms, a direct call on one point set and a batch, both
// taking their options through circleParams. The direct call converts its arguments, runs the C
// fit with the GIL released, raises FitError on a negative status and builds the Python result
// from the record. A batch keeps the converted options in a CircleBatch, which gives every worker
// its own copy along with a result record reused from fit to fit. In both forms a null weights
// pointer selects the unweighted C function.
struct MethodName {
    const char* name;
    int32_t algebraicMethod;
};

// The circle fit's methods by name: the point-based least-squares (Kasa)
// fit with its outlier search, and the four algebraic constraints.
constexpr MethodName kMethods[] = {
    {"kasa", 0}, {"pratt", 1}, {"taubin", 2}, {"augmented-taubin", 3}, {"corrected-taubin", 4},
};

// Matches the whole name, case included: 'pratt' gives 1, while 'Pratt' raises ValueError. The
// message below lists the names by hand, so a new row in kMethods has to be added there too.
int32_t methodOf(const std::string& name) {
    for (const MethodName& method : kMethods) {
        if (name == method.name) {
            return method.algebraicMethod;
        }
    }
    throw py::value_error("method: expected 'kasa', 'pratt', 'taubin', 'augmented-taubin' or 'corrected-taubin', "
                          "got '" + name + "'");
}

// Needs the GIL, because it reads the Python object radius and may throw a Python exception. Both
// callers finish with it before a fit starts. It does not check ranges such as ignore >= 0 or
// threshold >= 0; those come back as a status from the C fit.
kmath_circleFitParams circleParams(int64_t ignore, py::handle radius, const std::string& method, bool refine,
                                   double threshold) {
    kmath_circleFitParams params;
    // The struct is declared without an initialiser, so this has to come before the assignments.
    // It would otherwise overwrite them, and mode and fixedRadius would stay unset when no radius
    // is given.
    kmath_circleFitParams_init(&params);
    params.ignoreCount = toInt32(ignore, "ignore");
    params.algebraicMethod = methodOf(method);
    params.refine = refine ? 1 : 0;
    params.rmsThreshold = threshold;
    // The test is for None, not for truth, so a radius of 0 still counts as fixed. For example,
    // radius=2.5 sets mode 1 and fixedRadius 2.5, while None leaves both as the init call set
    // them.
    if (!radius.is_none()) {
        params.mode = 1;
        params.fixedRadius = toReal(radius, "radius");
    }
    return params;
}

// The argument indices follow the name list of the fast entry at the end of the file. Options left
// out are null handles, and each one gets its default here.
py::object fitCircle(const CallArguments& arguments) {
    const PointArray points = toPoints(arguments[0], "points");
    const WeightArray weights = toWeights(arguments[1] ? arguments[1] : py::none(), points.count, "weights");
    const kmath_circleFitParams params = circleParams(
        integerOr(arguments[2], "ignore", 0), arguments[3] ? arguments[3] : py::none(),
        arguments[4] ? textOption(arguments[4], "method") : std::string("kasa"), flagOr(arguments[5], "refine", false),
        realOr(arguments[6], "threshold", INFINITY));
    // Read only when the fit fails. The minimum grows with ignore: with ignore=2 it is 5, so four
    // points are reported as "needs at least 5 points, got 4", while the distinct-point minimum
    // stays 3.
    const FitInput input{points.data, points.count, "points", weights.data, params.ignoreCount + 3, 3};

    CircleRecord result("kmath_circleFitResult_construct");
    // Both lambdas use only raw pointers and C structs, as withoutGil requires. The arrays behind
    // them are held by points and weights, which must stay in scope until the call and any failure
    // report are done.
    if (weights.data == nullptr) {
        raiseIfFailed(withoutGil([&] { return kmath_circleFit(points.data, points.count, &params, result.get()); }),
                      "kmath_circleFit", input);
    } else {
        raiseIfFailed(withoutGil([&] {
                          return kmath_circleFitWeighted(points.data, points.count, weights.data, &params,
                                                         result.get());
                      }),
                      "kmath_circleFitWeighted", input);
    }
    // The tuple is in the order center, radius, rms, accepted, ignored. It has to be built while
    // result is in scope, since the index list is read from the record, which is destructed on
    // return.
    return makeResult(ResultType::Circle, py::make_tuple(pairOf(result->center.x, result->center.y),
                                                         result->radius, result->rms, result->accepted != 0,
                                                         indicesOf(result->ignoredIndices)));
}

constexpr const char* kFitCircleDoc = R"(fit_circle(points, *, weights=None, ignore=0, radius=None, method='kasa', refine=False, threshold=inf) -> CircleFit

Fit a circle to points.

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

With radius, every triple of points proposes centres at that distance and the
best run of N - ignore points is kept; the centre is then refined over those
points, and the radius is exactly the given one. An algebraic method cannot
hold the radius fixed by itself: with radius, use method 'kasa' or set
refine=True (the algebraic circle is then refined over the centre alone).
refine keeps the circle it starts from when the refined one's rms is higher.

Raises FitError: kmath_errIgnoreCount (ignore < 0), kmath_errRmsThreshold
(threshold < 0), kmath_errNegativeRadius (radius < 0), kmath_errTooFewPoints
(fewer than ignore + 3 points), kmath_errParamCombination (an algebraic method
with ignore, or with radius and no refine), kmath_errIgnoreWithWeights (weights
with ignore), kmath_errNegativeWeight, kmath_errDegenerate (collinear or
coincident points). TypeError or ValueError when points is not an (N, 2) array
of real numbers, the weights do not match, or method is unknown.)";

// Holds the options of one batch and does no fitting itself. Each call of worker() makes a
// separate Worker, so no two workers write to the same result record.
class CircleBatch final : public BatchFit {
public:
    explicit CircleBatch(const kmath_circleFitParams& params) : params_(params) {}
    // The widths add up to four doubles per row, and Worker::fit fills them in this order: center
    // in 0 and 1, radius in 2, rms in 3. A change here needs the same change there.
    std::vector<BatchColumn> columns() const override { return {{"center", 2}, {"radius", 1}, {"rms", 1}}; }
    bool reportsIgnored() const override { return true; }
    bool takesWeights() const override { return true; }
    std::unique_ptr<BatchWorker> worker() const override { return std::make_unique<Worker>(params_); }

private:
    // Constructs its record once and lets each fit overwrite it, which saves a construct and
    // destruct per point set. If the construction fails, the constructor throws FitError and no
    // worker exists.
    class Worker final : public BatchWorker {
    public:
        explicit Worker(const kmath_circleFitParams& params)
            : params_(params), record_("kmath_circleFitResult_construct") {}
        // Reports failure through the returned status instead of raising. On a negative status the
        // row is left as it came in, so nothing from the record, possibly left by an earlier fit,
        // reaches it.
        kStatus fit(const kmath_vect* points, int32_t count, const double* weights, BatchRow& row) override {
            const kStatus status = weights == nullptr
                                       ? kmath_circleFit(points, count, &params_, record_.get())
                                       : kmath_circleFitWeighted(points, count, weights, &params_, record_.get());
            if (status < 0) {
                return status;
            }
            row.values[0] = record_->center.x;
            row.values[1] = record_->center.y;
            row.values[2] = record_->radius;
            row.values[3] = record_->rms;
            row.accepted = record_->accepted != 0;
            appendIndices(record_->ignoredIndices, row.ignored);
            return status;
        }

    private:
        kmath_circleFitParams params_;
        CircleRecord record_;
    };

    kmath_circleFitParams params_;
};

}  // namespace

// Reads the options by name and converts them once for the whole batch. The defaults repeat those
// in fitCircle, and the two sets must be changed together to keep both forms alike.
std::unique_ptr<BatchFit> makeCircleBatch(BatchOptions& options) {
    const int64_t ignore = options.integer("ignore", 0);
    const py::object radius = options.object("radius");
    const std::string method = options.text("method", "kasa");
    const bool refine = options.flag("refine", false);
    const double threshold = options.real("threshold", INFINITY);
    return std::make_unique<CircleBatch>(circleParams(ignore, radius, method, refine, threshold));
}

// The 1 makes points the sole argument that may be positional, and the one that is required. The
// position of a name is its index in fitCircle: "radius" is fourth, so it arrives as arguments[3].
KORFIT_FAST_ENTRY(fitCircleEntry, fitCircle, "fit_circle", 1, "points", "weights", "ignore", "radius", "method",
                  "refine", "threshold")

void defineCircleFit(py::module_& module) {
    // Static because Python keeps a pointer to the definition for as long as the function object
    // lives.
    static PyMethodDef definition = fastMethod("fit_circle", fitCircleEntry, kFitCircleDoc);
    defineFast(module, &definition);
}

}  // namespace korfit_python
