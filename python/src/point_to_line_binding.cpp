// korfit.fit_point_to_line over kmath_pointToLineFit(Weighted), and
// korfit.PointToLineAccumulator over the family's streaming accumulator.
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "array_input.h"
#include "bindings.h"
#include "c_call.h"
#include "failure_detail.h"
#include "fast_call.h"
#include "results.h"

namespace py = pybind11;

namespace korfit_python {
namespace {

using PointToLineRecord =
    ResultRecord<kmath_pointToLineFitResult, kmath_pointToLineFitResult_construct, kmath_pointToLineFitResult_destruct>;

// Converts and checks the arguments with the GIL held, then picks the weighted or unweighted C fit
// by whether there is a weight array. Each point is paired with the line at the same index.
py::object fitPointToLine(const CallArguments& arguments) {
    const PointArray points = toPoints(arguments[0], "points");
    const LineArray lineArray = toLines(arguments[1], "lines");
    // The C fit takes one count for both arrays, so unequal lengths must be refused before the
    // call.
    if (lineArray.count != points.count) {
        throw py::value_error("lines: expected one line per point (" + std::to_string(points.count) + "), got " +
                              std::to_string(lineArray.count));
    }
    const WeightArray weights = toWeights(arguments[2] ? arguments[2] : py::none(), points.count, "weights");
    // The C fit takes line records, not rows of three numbers, so the rows are converted once
    // here. The vector has to live until the fit returns.
    const std::vector<kmath_shapeFLine> lines = lineRecords(lineArray);
    kmath_pointToLineFitParams params;
    kmath_pointToLineFitParams_init(&params);
    // Without a threshold the limit is infinite, so that any finite rms passes.
    params.rmsThreshold = realOr(arguments[3], "threshold", INFINITY);

    const FitInput input{points.data, points.count, "points", weights.data, 6, 0};
    PointToLineRecord result("kmath_pointToLineFitResult_construct");
    // A null weight pointer is how an unweighted call arrives here.
    if (weights.data == nullptr) {
        raiseIfFailed(withoutGil([&] {
                          return kmath_pointToLineFit(&params, points.data, lines.data(), points.count, result.get());
                      }),
                      "kmath_pointToLineFit", input);
    } else {
        // The GIL is released only for the C call inside; raiseIfFailed runs after withoutGil has
        // returned and may therefore raise a Python exception.
        raiseIfFailed(withoutGil([&] {
                          return kmath_pointToLineFitWeighted(&params, points.data, lines.data(), weights.data,
                                                              points.count, result.get());
                      }),
                      "kmath_pointToLineFitWeighted", input);
    }
    return makeResult(ResultType::Transform,
                      py::make_tuple(affineOf(result->transform), result->rms, result->accepted != 0));
}

// The streaming accumulator. The C accumulator sums raw moments about the
// origin, whose normal equations lose accuracy (and at last fail) as the
// points move away from the origin or grow or shrink in unit. So the points
// are streamed relative to the first finite point, and the solve works on a
// copy of the sums rescaled to points divided by a power of two near their
// extent (exact in binary); both are folded back into the transform.
class PointToLineAccumulator {
public:
    PointToLineAccumulator() { raiseIfFailed(kfit_pointLineVals_init_(&vals_), "kfit_pointLineVals_init_"); }

    // The Python arguments are converted and the direction (c, s) is checked before the lock is
    // taken, so a bad argument leaves the sums as they were.
    void add(py::object pointObject, py::object lineObject, double weight) {
        const std::vector<double> point = toReals(pointObject, 2, "point");
        const std::vector<double> line = toReals(lineObject, 3, "line");
        requireUnitDirection(line[0], line[1], "line", -1);
        std::lock_guard<std::mutex> lock(mutex_);
        addLocked(point[0], point[1], line.data(), weight);
    }

    // Adds a whole block under one lock, so another thread sees the sums either before the block
    // or after it. The arrays are converted and their lengths compared first, so a mismatch adds
    // nothing.
    void addMany(py::object pointsObject, py::object linesObject, py::object weightsObject) {
        const PointArray points = toPoints(pointsObject, "points");
        const LineArray lines = toLines(linesObject, "lines");
        if (lines.count != points.count) {
            throw py::value_error("lines: expected one line per point (" + std::to_string(points.count) +
                                  "), got " + std::to_string(lines.count));
        }
        const WeightArray weights = toWeights(weightsObject, points.count, "weights");
        withoutGil([&] {
            // Locked inside the lambda, after the GIL is released, and unlocked before the GIL is
            // taken back. In the other order this thread could hold the mutex while waiting for
            // the GIL, and a thread in add could hold the GIL while waiting for the mutex.
            std::lock_guard<std::mutex> lock(mutex_);
            for (int32_t i = 0; i < points.count; ++i) {
                const double w = weights.data != nullptr ? weights.data[i] : 1.0;
                // Each line takes three doubles, c, s and d, so the line of point 2 starts at
                // index 6.
                addLocked(points.data[i].x, points.data[i].y, lines.rows + 3 * i, w);
            }
            return kStatus{0};
        });
    }

    // Solves on a rescaled copy and leaves vals_ alone, so more correspondences can be added
    // afterwards and solve called again.
    py::object solve(double threshold) {
        kmath_xformLinear transform{};
        double rms = 0.0;
        const char* failed = "";
        const kStatus status = withoutGil([&] {
            std::lock_guard<std::mutex> lock(mutex_);
            // The exponent, the sums and the origin used by unscaled belong together, so all are
            // read under the one lock.
            const int exponent = scaleExponent();
            const kfit_pointLineVals scaled = scaledVals(exponent);
            kmath_xformLinear local{};
            failed = "kmath_pointToLineFit6Dof_";
            kStatus solved = kmath_pointToLineFit6Dof_(&scaled, &local);
            if (solved >= 0) {
                failed = "kmath_pointToLineFitRmsError_";
                // Measured with local, not with the unscaled transform, because the transform and
                // the sums must be in the same frame. The mapped points are the same in both
                // frames, so the rms needs no scaling back.
                solved = kmath_pointToLineFitRmsError_(&scaled, &local, &rms);
                transform = unscaled(local, exponent);
            }
            return solved;
        });
        // On a failure transform may still be all zeros; raising here keeps it from reaching the
        // caller.
        raiseIfFailed(status, failed);
        // An rms equal to the threshold is not accepted: 0.5 against 0.5 gives false.
        return makeResult(ResultType::Transform, py::make_tuple(affineOf(transform), rms, !(rms >= threshold)));
    }

    // Measures any transform against the sums alone: the transform is carried into the shifted,
    // scaled frame of the sums instead of moving the sums to the caller's frame. This call keeps
    // the GIL, unlike solve.
    double rms(py::object transformObject) {
        const kmath_xformLinear transform = toTransform(transformObject, "transform");
        double rms = 0.0;
        std::lock_guard<std::mutex> lock(mutex_);
        const int exponent = scaleExponent();
        const kfit_pointLineVals scaled = scaledVals(exponent);
        const kmath_xformLinear local = rescaled(transform, exponent);
        raiseIfFailed(kmath_pointToLineFitRmsError_(&scaled, &local, &rms), "kmath_pointToLineFitRmsError_");
        return rms;
    }

    // The sums, origin and extent describe the same set of points and have to be cleared together.
    // With hasOrigin_ false, the next finite point becomes the new origin.
    void reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        raiseIfFailed(kfit_pointLineVals_init_(&vals_), "kfit_pointLineVals_init_");
        origin_ = kmath_vect{0.0, 0.0};
        hasOrigin_ = false;
        extent_ = 0.0;
        count_ = 0;
    }

    double weightSum() {
        std::lock_guard<std::mutex> lock(mutex_);
        return vals_.weightSum;
    }

    int64_t count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return count_;
    }

private:
    // line: c, s, d of the line c*y - s*x = d.
    void addLocked(double x, double y, const double* line, double weight) {
        // The origin is set once and then stays until reset, because the sums already formed are
        // relative to it. A non-finite point is passed over as origin, since it would make every
        // later difference non-finite.
        if (!hasOrigin_ && std::isfinite(x) && std::isfinite(y)) {
            origin_ = kmath_vect{x, y};
            hasOrigin_ = true;
        }
        // With (1000, 2000) as the first point, a second one at (1003, 1998) is streamed as (3,
        // -2), and the extent becomes 3. The line is not shifted: it lies in the target frame, and
        // only the source points move.
        const double dx = x - origin_.x;
        const double dy = y - origin_.y;
        // fmax returns the other operand when one is NaN, so a NaN coordinate does not wipe out
        // the extent. An infinite one does stay, and scaleExponent then returns 0.
        extent_ = std::fmax(extent_, std::fmax(std::abs(dx), std::abs(dy)));
        // The line is passed as the factors of x, y and 1 in c*y - s*x - d = 0. For c = 1, s = 0,
        // d = 2 they are 0, 1 and -2, which is zero at y = 2.
        kmath_pointToLineFitUpdateValsWeighted_(-line[1], line[0], -line[2], dx, dy, weight, &vals_);
        // Counts every correspondence, including those with weight 0.
        ++count_;
    }

    // The exponent e of the power of two 2^e near the extent (0 for none).
    int scaleExponent() const {
        // No extent arises from an empty accumulator, or when all points equal the first one;
        // there is then nothing to scale by. The negated comparison also catches NaN.
        if (!(extent_ > 0.0) || !std::isfinite(extent_)) {
            return 0;
        }
        int exponent = 0;
        // frexp splits the extent into a fraction in [0.5, 1) times 2^e, so the divided
        // coordinates stay below 1 in size. An extent of 3 is 0.75 * 2^2 and gives 2; an extent of
        // 4 is 0.5 * 2^3 and gives 3.
        std::frexp(extent_, &exponent);
        return exponent;
    }

    // The sums of the same correspondences with the points divided by 2^e:
    // a term of degree k in the point coordinates scales by 2^(-k*e).
    kfit_pointLineVals scaledVals(int exponent) const {
        // Works on a copy. Sums in neither list below, such as weightSum, contain no point
        // coordinate and keep their values.
        kfit_pointLineVals v = vals_;
        // Sums over products of two point coordinates. With exponent 2 they are multiplied by 2^-4
        // = 1/16.
        double* const quadratic[] = {&v.q00, &v.q01, &v.q02, &v.q03, &v.q11,
                                     &v.q12, &v.q13, &v.q22, &v.q23, &v.q33};
        // Sums with one point coordinate as a factor, multiplied by 2^-2 = 1/4 for exponent 2. A
        // term put in the wrong list would no longer fit the others, and the solve would give a
        // wrong transform.
        double* const linear[] = {&v.q04, &v.q05, &v.l0,  &v.q14, &v.q15, &v.l1,
                                  &v.q24, &v.q25, &v.l2,  &v.q34, &v.q35, &v.l3};
        for (double* term : quadratic) {
            *term = std::ldexp(*term, -2 * exponent);
        }
        for (double* term : linear) {
            *term = std::ldexp(*term, -exponent);
        }
        return v;
    }

    // The transform of the caller's points from the one solved on shifted, scaled points.
    kmath_xformLinear unscaled(const kmath_xformLinear& local, int exponent) const {
        // The local transform takes (p - origin) / 2^e, so its matrix is divided by 2^e and the
        // mapped origin is taken off the translation. With e = 2, origin (10, 0), local m00 = 8
        // and translation 1, the result is m00 = 2 and translation 1 - 20 = -19; x = 14 gives 9
        // either way.
        kmath_xformLinear t = local;
        t.matrix.m00 = std::ldexp(local.matrix.m00, -exponent);
        t.matrix.m01 = std::ldexp(local.matrix.m01, -exponent);
        t.matrix.m10 = std::ldexp(local.matrix.m10, -exponent);
        t.matrix.m11 = std::ldexp(local.matrix.m11, -exponent);
        // Uses the matrix already scaled back in t, as origin_ is in the caller's unit; the four
        // lines above must come first.
        t.translation.x = local.translation.x - (t.matrix.m00 * origin_.x + t.matrix.m01 * origin_.y);
        t.translation.y = local.translation.y - (t.matrix.m10 * origin_.x + t.matrix.m11 * origin_.y);
        return t;
    }

    // The inverse of unscaled: a caller's transform in the shifted, scaled frame.
    kmath_xformLinear rescaled(const kmath_xformLinear& t, int exponent) const {
        // Reverses the example in unscaled: m00 = 2 and translation -19 with e = 2 and origin (10,
        // 0) become 8 and -19 + 20 = 1.
        kmath_xformLinear local = t;
        local.matrix.m00 = std::ldexp(t.matrix.m00, exponent);
        local.matrix.m01 = std::ldexp(t.matrix.m01, exponent);
        local.matrix.m10 = std::ldexp(t.matrix.m10, exponent);
        local.matrix.m11 = std::ldexp(t.matrix.m11, exponent);
        // Here the caller's matrix t is the one to use, not the scaled one in local, because
        // origin_ is in the caller's unit.
        local.translation.x = t.translation.x + (t.matrix.m00 * origin_.x + t.matrix.m01 * origin_.y);
        local.translation.y = t.translation.y + (t.matrix.m10 * origin_.x + t.matrix.m11 * origin_.y);
        return local;
    }

    // Guards all the fields below. It is not recursive, so a method that holds it must not call
    // another that locks.
    std::mutex mutex_;
    // The running sums, formed from points relative to origin_ but not yet scaled.
    kfit_pointLineVals vals_{};
    kmath_vect origin_{0.0, 0.0};
    bool hasOrigin_ = false;
    // The largest distance from origin_ along x or y so far. It only grows until reset, and points
    // of weight 0 count too.
    double extent_ = 0.0;
    int64_t count_ = 0;
};

constexpr const char* kFitPointToLineDoc = R"(fit_point_to_line(points, lines, *, weights=None, threshold=inf) -> TransformFit

Fit the affine transform that maps points onto corresponding lines.

  points     (N, 2) array-like of points
  lines      (N, 3) array-like of lines (c, s, d), line i being the points with
             c*y - s*x = d for a unit direction (c, s)
  weights    N weights, one per correspondence (default None: unweighted); a zero
             weight drops a correspondence, only the sum must be positive
  threshold  the fit is accepted when rms < threshold (default inf)

Minimises sum w * dist(T(points[i]), lines[i])^2 over affine T; needs at least six
correspondences on lines of at least two directions. Returns a TransformFit:
transform (3 x 3 matrix), rms (the weighted RMS point-to-line distance after
mapping) and accepted.

Raises FitError: kmath_errRmsThreshold (threshold < 0), kmath_errMatrixSingular
(fewer than six correspondences, all lines parallel, points on one line),
kmath_errUnderdetermined (a non-finite solution, weights summing to 0 or less).
TypeError or ValueError when the arrays have the wrong type, shape or length, or
a line's direction is not a unit vector.)";

constexpr const char* kAccumulatorDoc = R"(Streams point-to-line correspondences into running sums.

The point-to-line fit without storing the correspondences: add them one by one
(add) or in blocks (add_many), then solve for the affine transform that maps the
points onto their lines, and measure the RMS of any transform from the sums alone.
The sums are formed about the first point added and rescaled before solving, so
the result does not depend on where the points lie or on their unit.

An accumulator may be shared by threads: each call takes it whole.

    acc = korfit.PointToLineAccumulator()
    for block_points, block_lines in blocks:
        acc.add_many(block_points, block_lines)
    fit = acc.solve()          # TransformFit: transform, rms, accepted
)";

// The names stand in the order of the indices that fitPointToLine reads, from arguments[0] for
// points to arguments[3] for threshold.
KORFIT_FAST_ENTRY(fitPointToLineEntry, fitPointToLine, "fit_point_to_line", 2, "points", "lines", "weights",
                  "threshold")

}  // namespace

void definePointToLineFit(py::module_& module) {
    // Static because CPython keeps a pointer to the definition for as long as the function object
    // lives.
    static PyMethodDef definition = fastMethod("fit_point_to_line", fitPointToLineEntry, kFitPointToLineDoc);
    defineFast(module, &definition);

    py::class_<PointToLineAccumulator>(module, "PointToLineAccumulator", kAccumulatorDoc)
        .def(py::init<>(), "An empty accumulator.")
        .def("add", &PointToLineAccumulator::add,
             "Add one correspondence: point (x, y), line (c, s, d) with c*y - s*x = d and (c, s)\n"
             "a unit vector, weight (default 1.0).",
             py::arg("point"), py::arg("line"), py::kw_only(), py::arg("weight") = 1.0)
        .def("add_many", &PointToLineAccumulator::addMany,
             "Add N correspondences: points (N, 2), lines (N, 3) rows (c, s, d), weights N values\n"
             "(default None: all 1). Releases the GIL while summing.",
             py::arg("points"), py::arg("lines"), py::kw_only(), py::arg("weights") = py::none())
        .def("solve", &PointToLineAccumulator::solve,
             "Solve the sums for the affine transform. Returns a TransformFit whose rms is computed\n"
             "from the sums; accepted when rms < threshold (default inf).\n"
             "Raises FitError: kmath_errMatrixSingular (too few correspondences, parallel lines, an\n"
             "empty accumulator), kmath_errUnderdetermined (a non-finite solution).",
             py::kw_only(), py::arg("threshold") = INFINITY)
        .def("rms", &PointToLineAccumulator::rms,
             "The weighted RMS point-to-line distance of a transform (3 x 3 or 2 x 3 affine matrix)\n"
             "over the added correspondences, from the sums alone; 0 for an empty accumulator.",
             py::arg("transform"))
        .def("reset", &PointToLineAccumulator::reset, "Forget every correspondence.")
        .def_property_readonly("weight_sum", &PointToLineAccumulator::weightSum, "Sum of the weights added.")
        .def_property_readonly("count", &PointToLineAccumulator::count, "Number of correspondences added.")
        .def("__repr__", [](PointToLineAccumulator& self) {
            // count and weightSum each take the mutex themselves, so it must not be held here.
            return "PointToLineAccumulator(count=" + std::to_string(self.count()) +
                   ", weight_sum=" + py::repr(py::float_(self.weightSum())).cast<std::string>() + ")";
        });
}

}  // namespace korfit_python
