// korfit.fit_ellipse over kmath_ellipseFit, korfit.fit_ellipse_fixed over kmath_ellipseFit32_8.
#include <cmath>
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

using EllipseRecord =
    ResultRecord<kmath_ellipseFitResult, kmath_ellipseFitResult_construct, kmath_ellipseFitResult_destruct>;

// Offers two ellipse fits to Python, one on double coordinates and one on fixed-point integers,
// and a batch form of the first. Both direct calls convert their arguments, fit with the GIL
// released and end in this function, which reads the shape through the C getters and takes rms,
// accepted and the ignored indices from the record. The batch worker reads center, radii and angle
// in the same way but writes them as plain doubles into a row, without the transform. In each case
// the record must outlive the reading of its values.
py::object ellipseFitOf(const kmath_ellipseFitResult& result) {
    kmath_vect center{0.0, 0.0};
    double radii[2] = {1.0, 1.0};
    double angle = 0.0;
    kmath_xformLinear xform{};
    kmath_shapeEllipse_getCenter(&result.ellipse, &center);
    kmath_shapeEllipse_getRadii(&result.ellipse, radii);
    kmath_shapeEllipse_getAngle(&result.ellipse, &angle);
    kmath_shapeEllipse_getXform(&result.ellipse, &xform);
    return makeResult(ResultType::Ellipse,
                      py::make_tuple(pairOf(center.x, center.y), pairOf(radii[0], radii[1]), angle, affineOf(xform),
                                     result.rms, result.accepted != 0, indicesOf(result.ignoredIndices)));
}

// Converts all arguments before the record is constructed and the GIL released, so a bad option
// raises without starting a fit. Ranges are not checked here: a negative ignore or threshold is
// refused by the C fit.
py::object fitEllipse(const CallArguments& arguments) {
    const PointArray points = toPoints(arguments[0], "points");
    kmath_ellipseFitParams params;
    // Must precede the assignments below, as params starts uninitialised and the fields not set
    // here take their values from this call.
    kmath_ellipseFitParams_init(&params);
    params.ignoreCount = toInt32(integerOr(arguments[1], "ignore", 0), "ignore");
    params.rmsThreshold = realOr(arguments[2], "threshold", INFINITY);
    EllipseRecord result("kmath_ellipseFitResult_construct");
    // The FitInput temporary lives until the end of the whole statement, so raiseIfFailed can
    // still read it. Its weights are null because this fit takes none. With ignore=2 the minimum
    // is 7, so six points are reported as "needs at least 7 points, got 6".
    raiseIfFailed(withoutGil([&] { return kmath_ellipseFit(points.data, points.count, &params, result.get()); }),
                  "kmath_ellipseFit",
                  FitInput{points.data, points.count, "points", nullptr, params.ignoreCount + 5, 5});
    return ellipseFitOf(*result);
}

// Takes no ignore option, so ignoreCount stays as the init call set it. A failure is raised
// without a FitInput, because that struct points to double coordinates and these points are
// integers.
py::object fitEllipseFixed(const CallArguments& arguments) {
    const IntPointArray points = toIntPoints(arguments[0], "int_points");
    // Guards the cast below, which reads the integer array in place as points: each row of two
    // int32 values, 8 bytes, must be exactly one point with no padding. A row of 256, -128 is then
    // the point (1.0, -0.5).
    static_assert(sizeof(kmath_point32_8) == 2 * sizeof(int32_t), "an (N, 2) int32 array is N fixed-point points");
    const auto* data = reinterpret_cast<const kmath_point32_8*>(points.data);
    kmath_ellipseFitParams params;
    kmath_ellipseFitParams_init(&params);
    params.rmsThreshold = realOr(arguments[1], "threshold", INFINITY);
    EllipseRecord result("kmath_ellipseFitResult_construct");
    raiseIfFailed(withoutGil([&] { return kmath_ellipseFit32_8(data, points.count, &params, result.get()); }),
                  "kmath_ellipseFit32_8");
    return ellipseFitOf(*result);
}

// The cost of ignore rises steeply with the number of points: 20 points with ignore=2 mean 190
// fits, and 100 points with ignore=3 already mean 161700.
constexpr const char* kFitEllipseDoc = R"(fit_ellipse(points, *, ignore=0, threshold=inf) -> EllipseFit

Fit an ellipse to points.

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

constexpr const char* kFitEllipseFixedDoc = R"(fit_ellipse_fixed(int_points, *, threshold=inf) -> EllipseFit

Fit an ellipse to fixed-point points with 8 fraction bits.

  int_points  (N, 2) array-like of integers, the coordinates times 256 (256 stands
              for 1.0); every value must fit in int32; a C-contiguous int32 array is
              read in place
  threshold   the fit is accepted when rms < threshold (default inf)

The moments are summed in exact 64-bit integer arithmetic; no point is left out.
The result is in units (the points divided by 256), as for fit_ellipse. When
the points determine no ellipse (fewer than five distinct points, points on
one horizontal or vertical line, only hyperbolas) the fit succeeds with
accepted False, the unit circle and rms 0; collinear points in another
direction may give a needle-thin ellipse.

Raises FitError: kmath_errRmsThreshold (threshold < 0), kmath_errFixedPointRange
(the points leave the range the 64-bit moments can hold: centred coordinates of
about 3400 units and beyond, fewer with many points). TypeError or ValueError when int_points is not an
(N, 2) array of integers that fit in int32.)";

// The batch form of fit_ellipse alone; the fixed-point fit has none here. It holds the shared
// options, and each worker gets a copy of them and a record of its own, so workers share no result
// storage.
class EllipseBatch final : public BatchFit {
public:
    explicit EllipseBatch(const kmath_ellipseFitParams& params) : params_(params) {}
    std::vector<BatchColumn> columns() const override {
        // The widths add up to six doubles per row: center in 0 and 1, radii in 2 and 3, angle in
        // 4, rms in 5. The values array in Worker::fit must keep the same order.
        return {{"center", 2}, {"radii", 2}, {"angle", 1}, {"rms", 1}};
    }
    bool reportsIgnored() const override { return true; }
    bool takesWeights() const override { return false; }
    std::unique_ptr<BatchWorker> worker() const override { return std::make_unique<Worker>(params_); }

private:
    // Keeps one record for its whole life and refits into it, so the record is constructed and
    // destructed once per worker and not once per point set.
    class Worker final : public BatchWorker {
    public:
        explicit Worker(const kmath_ellipseFitParams& params)
            : params_(params), record_("kmath_ellipseFitResult_construct") {}
        // The weights parameter is unnamed because it is not used, in line with takesWeights()
        // returning false. A failed fit returns its status before the row is touched, so values of
        // an earlier fit left in the record are not passed on.
        kStatus fit(const kmath_vect* points, int32_t count, const double*, BatchRow& row) override {
            const kStatus status = kmath_ellipseFit(points, count, &params_, record_.get());
            if (status < 0) {
                return status;
            }
            // These start as the unit circle at the origin, so the variables hold defined values
            // before the getters write to them.
            kmath_vect center{0.0, 0.0};
            double radii[2] = {1.0, 1.0};
            double angle = 0.0;
            kmath_shapeEllipse_getCenter(&record_->ellipse, &center);
            kmath_shapeEllipse_getRadii(&record_->ellipse, radii);
            kmath_shapeEllipse_getAngle(&record_->ellipse, &angle);
            const double values[] = {center.x, center.y, radii[0], radii[1], angle, record_->rms};
            // Copies all six values without looking at the size of the row, so row.values must
            // have room for the full width given by columns().
            std::copy(std::begin(values), std::end(values), row.values);
            row.accepted = record_->accepted != 0;
            appendIndices(record_->ignoredIndices, row.ignored);
            return status;
        }

    private:
        kmath_ellipseFitParams params_;
        EllipseRecord record_;
    };

    kmath_ellipseFitParams params_;
};

}  // namespace

// Needs the same defaults as fitEllipse, ignore 0 and threshold infinity, so that a batch and
// single calls give the same fits. The params are copied into the batch, so the local may go out
// of scope.
std::unique_ptr<BatchFit> makeEllipseBatch(BatchOptions& options) {
    kmath_ellipseFitParams params;
    kmath_ellipseFitParams_init(&params);
    params.ignoreCount = toInt32(options.integer("ignore", 0), "ignore");
    params.rmsThreshold = options.real("threshold", INFINITY);
    return std::make_unique<EllipseBatch>(params);
}

// The order of the names sets the indices used in the functions above: "threshold" is arguments[2]
// in fitEllipse, but arguments[1] in fitEllipseFixed, which has no "ignore".
KORFIT_FAST_ENTRY(fitEllipseEntry, fitEllipse, "fit_ellipse", 1, "points", "ignore", "threshold")
KORFIT_FAST_ENTRY(fitEllipseFixedEntry, fitEllipseFixed, "fit_ellipse_fixed", 1, "int_points", "threshold")

void defineEllipseFit(py::module_& module) {
    // Both definitions are static because the Python function objects go on pointing to them after
    // this function returns.
    static PyMethodDef ellipse = fastMethod("fit_ellipse", fitEllipseEntry, kFitEllipseDoc);
    static PyMethodDef fixed = fastMethod("fit_ellipse_fixed", fitEllipseFixedEntry, kFitEllipseFixedDoc);
    defineFast(module, &ellipse);
    defineFast(module, &fixed);
}

}  // namespace korfit_python
