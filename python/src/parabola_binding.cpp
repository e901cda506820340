// korfit.fit_parabola over kmath_parabolaFitVector and kmath_parabolaFitWeightedVector.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>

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

using ParabolaRecord =
    ResultRecord<kmath_parabolaFitResult, kmath_parabolaFitResult_construct, kmath_parabolaFitResult_destruct>;

// The iterations of the angle search when the caller gives none: enough for
// the search to stop on its own step limit (1e-7) on any data.
constexpr int64_t kDefaultIterations = 1000;

// The fitted parabola with a coefficient >= 0: a negative one is the same
// curve in the own frame turned by pi (x' and y' reversed), which is how it is
// reported.
struct ParabolaPose {
    // The image of the own frame's origin in the caller's coordinates; matrix repeats it as its
    // translation.
    kmath_vect vertex{0.0, 0.0};
    double coefficient = 0.0;
    double angle = 0.0;
    kmath_xformLinear matrix{};
};

// Works out the reported pose by mapping three points, the origin and the tips of the two unit
// axes, and taking differences. The single fit (through parabolaFitOf) and the batch worker both
// call it, so the two report the same sign and angle for the same fit.
ParabolaPose poseOf(const kmath_parabolaFitResult& result) {
    // The pose as a matrix: the images of the own frame's origin and axes.
    const kmath_xformRigid& pose = result.parabola.pose;
    const kmath_vect origin{0.0, 0.0};
    const kmath_vect xAxis{1.0, 0.0};
    const kmath_vect yAxis{0.0, 1.0};
    ParabolaPose turned;
    kmath_vect xImage{1.0, 0.0};
    kmath_vect yImage{0.0, 1.0};
    kmath_xformRigid_mapPoint(&pose, &origin, &turned.vertex);
    kmath_xformRigid_mapPoint(&pose, &xAxis, &xImage);
    kmath_xformRigid_mapPoint(&pose, &yAxis, &yImage);
    // One factor flips the coefficient and both axes together, which leaves the curve as it was.
    // With coefficient -2 and axes (1, 0) and (0, 1), turn is -1 and the result is 2 with axes
    // (-1, 0) and (0, -1). A coefficient of 0 is not turned.
    const double turn = result.parabola.coefficient < 0.0 ? -1.0 : 1.0;
    turned.coefficient = turn * result.parabola.coefficient;
    // The mapped axis tips still contain the translation; subtracting the vertex leaves the bare
    // directions, so the vertex has to be mapped before this point.
    const kmath_vect xDirection{turn * (xImage.x - turned.vertex.x), turn * (xImage.y - turned.vertex.y)};
    const kmath_vect yDirection{turn * (yImage.x - turned.vertex.x), turn * (yImage.y - turned.vertex.y)};
    kmath_vect_getDirection(&xDirection, &turned.angle);
    turned.matrix.translation = turned.vertex;
    // The two directions are the columns of the matrix: the x parts form its first row, the y
    // parts its second.
    turned.matrix.matrix = kmath_matrix{xDirection.x, yDirection.x, xDirection.y, yDirection.y};
    return turned;
}

py::object parabolaFitOf(const kmath_parabolaFitResult& result) {
    const ParabolaPose pose = poseOf(result);
    return makeResult(ResultType::Parabola, py::make_tuple(pairOf(pose.vertex.x, pose.vertex.y), pose.coefficient,
                                                           pose.angle, affineOf(pose.matrix), result.rms,
                                                           result.accepted != 0));
}

kmath_parabolaFitParams parabolaParams(int64_t iterations) {
    kmath_parabolaFitParams params;
    // Fills in the library's defaults, so it has to run before iterations is set.
    kmath_parabolaFitParams_init(&params);
    params.iterations = toInt32(iterations, "iterations");
    return params;
}

// The parabola fit reads runtime vectors only: the arrays are copied into
// them. `failed` names the step that returned a failure.
kStatus fitOnCopies(const kmath_vect* points, int32_t count, const double* weights,
                    const kmath_parabolaFitParams& params, kmath_parabolaFitResult* result, const char** failed) {
    *failed = "kstd_vector_kmath_vect_construct";
    PointVector pointVector;
    kStatus step = pointVector.assign(points, count);
    // Only a negative status is a failure; zero and positive ones let the next step run. As failed
    // is set before each step, it names the right one at every return.
    if (step < 0) {
        return step;
    }
    if (weights == nullptr) {
        *failed = "kmath_parabolaFitVector";
        return kmath_parabolaFitVector(pointVector.get(), &params, result);
    }
    // Built only for a weighted fit; weights must then hold count values, one per point.
    DoubleVector weightVector;
    *failed = "kstd_vectord_construct";
    step = weightVector.assign(weights, count);
    if (step < 0) {
        return step;
    }
    *failed = "kmath_parabolaFitWeightedVector";
    return kmath_parabolaFitWeightedVector(pointVector.get(), weightVector.get(), &params, result);
}

py::object fitParabola(const CallArguments& arguments) {
    const PointArray points = toPoints(arguments[0], "points");
    // An argument the caller left out is null here, and None takes its place to mean no weights.
    const WeightArray weights = toWeights(arguments[1] ? arguments[1] : py::none(), points.count, "weights");
    const kmath_parabolaFitParams params =
        parabolaParams(integerOr(arguments[2], "iterations", kDefaultIterations));
    ParabolaRecord result("kmath_parabolaFitResult_construct");
    const char* failed = "";
    // The lambda works on plain C data, since Python objects must not be touched while the GIL is
    // released. points and weights are locals that outlive the call.
    const kStatus status =
        withoutGil([&] { return fitOnCopies(points.data, points.count, weights.data, params, result.get(), &failed); });
    // Stands before the result is read, so that a failed fit ends in an exception and its record
    // is never turned into a ParabolaFit.
    raiseIfFailed(status, failed, FitInput{points.data, points.count, "points", weights.data, 2, 2});
    return parabolaFitOf(*result);
}

// The default of 1000 is plain text here and has to follow kDefaultIterations by hand.
constexpr const char* kFitParabolaDoc = R"(fit_parabola(points, *, weights=None, iterations=1000) -> ParabolaFit

Fit a parabola of any orientation to points.

  points      (N, 2) array-like of x, y (copied into the library's point vector)
  weights     N weights, one per point (default None: unweighted)
  iterations  passes of the search over the axis angle from each of its two starts
              (default 1000: the search runs until its step falls below 1e-7,
              which it does in far fewer passes); must be >= 1; iterations=1
              gives the library's own default, the better of the two starting
              angles alone (faster, a larger rms)

The parabola is y' = coefficient * x'^2 in its own frame, which transform places
in the caller's: the residual of a point is measured in the own frame along the
axis. The coefficient is reported >= 0: the own y' axis points into the
parabola (y = x**2 gives coefficient 1 and angle 0, and so does y = -x**2 with
angle pi). Returns a ParabolaFit:
coefficient, vertex, angle (of the own x' axis, radians), transform (the 3 x 3
pose), rms (the weighted RMS residual along the axis) and accepted.

Raises FitError: kmath_errIterationCount (iterations < 1), kmath_errDegenerate
(fewer than 2 points, points without a principal direction, non-finite points),
kmath_errMatrixSingular (points that leave the parabola undetermined at an angle
tried, e.g. all on one line across it). TypeError or ValueError when points is
not an (N, 2) array of real numbers or the weights do not match.)";

// Runs the same fit for many point sets: it describes the output columns and hands out workers,
// each of which fits one set at a time into a record it reuses.
class ParabolaBatch final : public BatchFit {
public:
    explicit ParabolaBatch(const kmath_parabolaFitParams& params) : params_(params) {}
    std::vector<BatchColumn> columns() const override {
        // The widths add up to 5 values per row, in the order in which Worker::fit writes them; a
        // change to one needs the same change in the other.
        return {{"vertex", 2}, {"coefficient", 1}, {"angle", 1}, {"rms", 1}};
    }
    bool reportsIgnored() const override { return false; }
    bool takesWeights() const override { return true; }
    // Each call makes a new worker with its own record, so two workers do not write to the same
    // result.
    std::unique_ptr<BatchWorker> worker() const override { return std::make_unique<Worker>(params_); }

private:
    class Worker final : public BatchWorker {
    public:
        explicit Worker(const kmath_parabolaFitParams& params)
            : params_(params), record_("kmath_parabolaFitResult_construct") {}
        kStatus fit(const kmath_vect* points, int32_t count, const double* weights, BatchRow& row) override {
            const char* failed = "";
            const kStatus status = fitOnCopies(points, count, weights, params_, record_.get(), &failed);
            // A failed set returns before row is written. The step's name is dropped here, as only
            // the status goes back.
            if (status < 0) {
                return status;
            }
            const ParabolaPose pose = poseOf(*record_);
            const double values[] = {pose.vertex.x, pose.vertex.y, pose.coefficient, pose.angle, record_->rms};
            // Writes five doubles, so row.values must have room for the total width given by
            // columns().
            std::copy(std::begin(values), std::end(values), row.values);
            row.accepted = record_->accepted != 0;
            return status;
        }

    private:
        kmath_parabolaFitParams params_;
        ParabolaRecord record_;
    };

    kmath_parabolaFitParams params_;
};

}  // namespace

// Reads iterations with the same default and through the same parabolaParams as the single fit, so
// both run with equal settings.
std::unique_ptr<BatchFit> makeParabolaBatch(BatchOptions& options) {
    return std::make_unique<ParabolaBatch>(parabolaParams(options.integer("iterations", kDefaultIterations)));
}

KORFIT_FAST_ENTRY(fitParabolaEntry, fitParabola, "fit_parabola", 1, "points", "weights", "iterations")

void defineParabolaFit(py::module_& module) {
    static PyMethodDef definition = fastMethod("fit_parabola", fitParabolaEntry, kFitParabolaDoc);
    defineFast(module, &definition);
}

}  // namespace korfit_python
