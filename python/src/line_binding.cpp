// korfit.fit_line over kmath_lineFit.
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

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

using LineRecord = ResultRecord<kmath_lineFitResult, kmath_lineFitResult_construct, kmath_lineFitResult_destruct>;

// The foot of the perpendicular from the centroid of the kept points onto the
// line n . p = d, n = (-s, c): a point of the line wherever the data lie.
kmath_vect keptCentroidFoot(const kmath_vect* points, int32_t count, const kmath_lineFitResult& result, double c,
                            double s) {
    const int32_t* ignored = nullptr;
    int32_t ignoredCount = 0;
    // If the list cannot be read, no point counts as ignored and the mean runs over the whole
    // input instead of raising.
    if (kstd_vector32_getBeginSizeConst(&result.ignoredIndices, &ignored, &ignoredCount) < 0) {
        ignoredCount = 0;
    }
    // Which points were left out (none in the common case: no table then).
    std::vector<bool> left;
    if (ignoredCount > 0) {
        // One flag per point makes the test in `kept` a single lookup instead of a search through
        // the ignored list. Indices outside the input are skipped, and a repeated index does no
        // harm, because kept points are counted directly rather than as count minus ignoredCount.
        left.assign(static_cast<size_t>(count), false);
        for (int32_t i = 0; i < ignoredCount; ++i) {
            if (ignored[i] >= 0 && ignored[i] < count) {
                left[static_cast<size_t>(ignored[i])] = true;
            }
        }
    }
    const auto kept = [&](int32_t i) { return left.empty() || !left[static_cast<size_t>(i)]; };
    // Mean of the kept points about the first kept one, so that far-off data
    // lose nothing to a large running sum.
    int32_t first = 0;
    // Ends at count when the input is empty or each point was left out.
    while (first < count && !kept(first)) {
        ++first;
    }
    const double d = result.line.distance;
    // Without a kept point there is no centroid, so the foot of the perpendicular from the origin
    // is returned. With c = 0.6, s = 0.8 and d = 5 that is (-4, 3), and 0.6 * 3 + 0.8 * 4 = 5.
    // Leaving here also keeps points[first] within the array and the division by keptCount away
    // from zero.
    if (first == count) {
        return kmath_vect{-s * d, c * d};
    }
    const kmath_vect origin = points[first];
    double sumX = 0.0;
    double sumY = 0.0;
    int32_t keptCount = 0;
    if (left.empty()) {
        // every point kept: four independent sums per coordinate, so that the
        // additions do not wait on each other
        double partX[4] = {0.0, 0.0, 0.0, 0.0};
        double partY[4] = {0.0, 0.0, 0.0, 0.0};
        int32_t i = 0;
        // With 10 points this loop takes 0 to 3 and 4 to 7, and the loop after it adds points 8
        // and 9 to the first lane.
        for (; i + 4 <= count; i += 4) {
            for (int lane = 0; lane < 4; ++lane) {
                partX[lane] += points[i + lane].x - origin.x;
                partY[lane] += points[i + lane].y - origin.y;
            }
        }
        for (; i < count; ++i) {
            partX[0] += points[i].x - origin.x;
            partY[0] += points[i].y - origin.y;
        }
        // The parentheses fix the order of the additions. Another order could change the last bits
        // of the result.
        sumX = (partX[0] + partX[1]) + (partX[2] + partX[3]);
        sumY = (partY[0] + partY[1]) + (partY[2] + partY[3]);
        keptCount = count;
    } else {
        // Points before `first` are all ignored, so they can be skipped. The first kept point adds
        // zero to the sums but must still be counted.
        for (int32_t i = first; i < count; ++i) {
            if (kept(i)) {
                sumX += points[i].x - origin.x;
                sumY += points[i].y - origin.y;
                ++keptCount;
            }
        }
    }
    const kmath_vect centroid{origin.x + sumX / keptCount, origin.y + sumY / keptCount};
    // The signed distance of the centroid from the line along the normal (-s, c); going back by it
    // lands on the line. With c = 1, s = 0, d = 2 and the centroid at (3, 5), offset is 3 and the
    // foot is (3, 2). This needs c and s to be of unit length.
    const double offset = -s * centroid.x + c * centroid.y - d;
    return kmath_vect{centroid.x + s * offset, centroid.y - c * offset};
}

// Creates Python objects, so it runs after the GIL is held again. The batch worker below computes
// the same foot but writes plain numbers instead.
py::object lineFitOf(const PointArray& points, const kmath_lineFitResult& result) {
    double c = 1.0;
    double s = 0.0;
    kmath_shapeFLine_getCosine(&result.line, &c);
    kmath_shapeFLine_getSine(&result.line, &s);
    const kmath_vect foot = keptCentroidFoot(points.data, points.count, result, c, s);
    return makeResult(ResultType::Line, py::make_tuple(pairOf(foot.x, foot.y), pairOf(c, s), result.line.distance,
                                                       result.rms, result.accepted != 0,
                                                       indicesOf(result.ignoredIndices)));
}

// Shared by fit_line and the batch, so both convert and check their options alike. The init call
// comes first because it would overwrite fields set before it. A negative threshold passes
// through, and the fit reports it as kmath_errRmsThreshold.
kmath_lineFitParams lineParams(int64_t ignore, bool zone, double threshold) {
    kmath_lineFitParams params;
    kmath_lineFitParams_init(&params);
    params.ignoreCount = toInt32(ignore, "ignore");
    params.mode = zone ? 1 : 0;
    params.rmsThreshold = threshold;
    return params;
}

py::object fitLine(const CallArguments& arguments) {
    const PointArray points = toPoints(arguments[0], "points");
    const kmath_lineFitParams params =
        lineParams(integerOr(arguments[1], "ignore", 0), flagOr(arguments[2], "zone", false),
                   realOr(arguments[3], "threshold", INFINITY));

    // lineFitOf reads the ignored indices out of this record, so it has to live until the return
    // value is built.
    LineRecord result("kmath_lineFitResult_construct");
    const kStatus status =
        withoutGil([&] { return kmath_lineFit(points.data, points.count, &params, result.get()); });
    // Two points must remain to determine a line, so the least count is ignore + 2: with ignore=3
    // that is 5 points.
    raiseIfFailed(status, "kmath_lineFit",
                  FitInput{points.data, points.count, "points", nullptr, params.ignoreCount + 2, 2});
    return lineFitOf(points, *result);
}

constexpr const char* kFitLineDoc = R"(fit_line(points, *, ignore=0, zone=False, threshold=inf) -> LineFit

Fit a straight line to points.

  points     (N, 2) array-like of x, y; a C-contiguous float64 array is read in place
  ignore     number of points the fit may leave out, the worst ones (default 0)
  zone       minimum-zone line: the centre line of the narrowest band holding the
             kept points (default False: total least squares)
  threshold  the fit is accepted when rms < threshold (default inf)

Returns a LineFit: direction (c, s) and distance d of the line c*y - s*x = d,
point (the foot of the perpendicular from the centroid of the kept points
onto the line), rms (RMS perpendicular distance of
the kept points; with zone=True the band's half width), accepted, and ignored
(the indices of the points left out).

With ignore of 1 to 3 every set of that many points is tried; with 4 or more,
the kept points are the runs of N - ignore points across each direction through
two points.

Raises FitError: kmath_errRmsThreshold (threshold < 0), kmath_errIgnoreCount
(ignore < 0), kmath_errDegenerate (too few points for ignore, no point left to
fit after ignore of 1 to 3, all points in one place, a scatter without a
principal direction, a result that is not finite: non-finite coordinates). TypeError or ValueError when
points is not an (N, 2) array of real numbers.)";

// The line fit behind the batch interface. It holds only the parameters; the fitting and its
// scratch record belong to the workers it hands out.
class LineBatch final : public BatchFit {
public:
    explicit LineBatch(const kmath_lineFitParams& params) : params_(params) {}
    std::vector<BatchColumn> columns() const override {
        // The widths add up to 2 + 2 + 1 + 1 = 6, the number of values Worker::fit writes, in this
        // same order. Change the two together.
        return {{"point", 2}, {"direction", 2}, {"distance", 1}, {"rms", 1}};
    }
    bool reportsIgnored() const override { return true; }
    bool takesWeights() const override { return false; }
    // Each call makes a worker with its own copy of the parameters and its own record, so workers
    // share no mutable state.
    std::unique_ptr<BatchWorker> worker() const override { return std::make_unique<Worker>(params_); }

private:
    // The record is constructed once and reused from one fit to the next, so its contents must be
    // copied into the row before the following call.
    class Worker final : public BatchWorker {
    public:
        explicit Worker(const kmath_lineFitParams& params)
            : params_(params), record_("kmath_lineFitResult_construct") {}
        // Calls no Python function and returns a failure as a status instead of raising it. The
        // unnamed parameter is the weights, which takesWeights declines. On failure the row is
        // left as it was.
        kStatus fit(const kmath_vect* points, int32_t count, const double*, BatchRow& row) override {
            const kStatus status = kmath_lineFit(points, count, &params_, record_.get());
            if (status < 0) {
                return status;
            }
            double c = 1.0;
            double s = 0.0;
            kmath_shapeFLine_getCosine(&record_->line, &c);
            kmath_shapeFLine_getSine(&record_->line, &s);
            const kmath_vect foot = keptCentroidFoot(points, count, *record_, c, s);
            const double values[] = {foot.x, foot.y, c, s, record_->line.distance, record_->rms};
            std::copy(std::begin(values), std::end(values), row.values);
            row.accepted = record_->accepted != 0;
            appendIndices(record_->ignoredIndices, row.ignored);
            return status;
        }

    private:
        kmath_lineFitParams params_;
        LineRecord record_;
    };

    kmath_lineFitParams params_;
};

}  // namespace

// Repeats the defaults of fitLine (0, false, infinity), which must be kept equal by hand. Reading
// into locals fixes the order in which the options are checked, which function arguments would
// leave open.
std::unique_ptr<BatchFit> makeLineBatch(BatchOptions& options) {
    const int64_t ignore = options.integer("ignore", 0);
    const bool zone = options.flag("zone", false);
    const double threshold = options.real("threshold", INFINITY);
    return std::make_unique<LineBatch>(lineParams(ignore, zone, threshold));
}

// Only points may be given by position. The order of the names is the order of the indices in
// fitLine.
KORFIT_FAST_ENTRY(fitLineEntry, fitLine, "fit_line", 1, "points", "ignore", "zone", "threshold")

void defineLineFit(py::module_& module) {
    // Static for the same reason as any PyMethodDef: the function object goes on pointing to it
    // after this call.
    static PyMethodDef definition = fastMethod("fit_line", fitLineEntry, kFitLineDoc);
    defineFast(module, &definition);
}

}  // namespace korfit_python
