// Speed: korfit's fits against the libraries users would otherwise pick, on
// the same buffers, and against two streaming floors over the same points.
// Every benchmark is named group/implementation/N; implementations whose name
// starts with "korfit" are ours, "floor" rows are the floors, all others
// peers (tools/peer_table.py turns the JSON output into ratio tables).
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "../bench_support.h"
#include "peer_data.h"
#include "peer_speed.h"

namespace peers {
namespace {

using Matrix2X = Eigen::Matrix<double, 2, Eigen::Dynamic>;

// A kmath_vect array seen by Eigen as a 2 x N matrix, without a copy.
Eigen::Map<const Matrix2X> asMatrix(const std::vector<kmath_vect>& points) {
    // Eigen reads the array as flat doubles x0, y0, x1, y1 and so on. Its default column-major
    // order then makes column i the point i, with x in row 0 and y in row 1. The assertion stops
    // the build if the struct gains a member or padding, which would shift every later column.
    static_assert(sizeof(kmath_vect) == 2 * sizeof(double));
    // The map borrows the vector's storage, so the vector must outlive it and must not reallocate
    // while it is in use.
    return Eigen::Map<const Matrix2X>(reinterpret_cast<const double*>(points.data()), 2, static_cast<Eigen::Index>(points.size()));
}

// Single-precision copy for the OpenCV fits. It is made while the data set is built, so the
// conversion is not part of any timing. Near 1000 neighbouring floats are about 6e-5 apart, so the
// peers see slightly rounded coordinates.
std::vector<cv::Point2f> asFloatPoints(const std::vector<kmath_vect>& points) {
    std::vector<cv::Point2f> out(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        out[i] = cv::Point2f(static_cast<float>(points[i].x), static_cast<float>(points[i].y));
    }
    return out;
}

// Only negative status values count as failure; zero and positive ones pass. A failed fit is
// reported as an error on its row, so that an early return is not mistaken for a fast fit.
void failUnless(benchmark::State& state, kStatus status) {
    if (status < 0) {
        char message[64];
        // The cast prints the bit pattern instead of a signed number: a status of -1 shows as
        // 0xFFFFFFFF.
        std::snprintf(message, sizeof(message), "fit failed: 0x%08X", static_cast<unsigned>(status));
        state.SkipWithError(message);
    }
}

// Call this after the timing loop, when the iteration count is final. 1000 iterations over 100
// points give 100000 items, from which the library derives items per second, comparable across
// sizes.
void finish(benchmark::State& state, int64_t count) {
    state.SetItemsProcessed(state.iterations() * count);
}

// ---- the floors ------------------------------------------------------------

void floorSumXY(benchmark::State& state, const std::vector<kmath_vect>& points) {
    // The shared pass receives the state and runs the timing loop itself, which is why this
    // wrapper has neither a loop nor a call to finish.
    korfit_bench::sumXYPass(state, points);
}

void floorMoments5(benchmark::State& state, const std::vector<kmath_vect>& points) {
    korfit_bench::fiveMomentsPass(state, points);
}

// ---- line ------------------------------------------------------------------

struct LineData {
    // Builds the same points in three forms: doubles for the array entry, floats for OpenCV and a
    // runtime vector for the vector entry. All of it happens before timing starts. The count is
    // narrowed to 32 bits for the runtime vector, so n must fit in int32_t.
    explicit LineData(int64_t n)
        : points(linePoints(n, kmath_vect{1000.0, -2000.0}, 0.6435, 500.0, 0.5, 20240611)),
          floats(asFloatPoints(points)) {
        kstd_vector_kmath_vect_construct(&vector, static_cast<int32_t>(n));
        // The copy writes through begin without growing the vector, so it relies on the construct
        // call above having made room for n elements.
        std::copy(points.begin(), points.end(), vector.begin);
        kmath_lineFitParams_init(&params);
        kmath_lineFitResult_construct(&result);
    }
    // Releases what the constructor set up, in reverse order. The std::vector members clean up
    // after themselves.
    ~LineData() {
        kmath_lineFitResult_destruct(&result);
        kstd_vector_kmath_vect_destruct(&vector);
    }
    // A member-wise copy would leave two objects destructing the same result and vector, so
    // copying is ruled out.
    LineData(const LineData&) = delete;
    LineData& operator=(const LineData&) = delete;

    // Members are initialised in declaration order and floats is computed from points, so points
    // has to stay declared first.
    std::vector<kmath_vect> points;
    std::vector<cv::Point2f> floats;
    kstd_vector_kmath_vect vector{};
    kmath_lineFitParams params{};
    kmath_lineFitResult result{};
};

// The benchmarks run long after this function has returned, so each closure holds a shared_ptr
// that keeps the data alive. Data is built at registration, even for rows a filter later leaves
// out. At n = 10000000 the two double copies take 160 MB each and the floats 80 MB, about 400 MB
// in total.
void registerLine(int64_t n) {
    auto data = std::make_shared<LineData>(n);
    const std::string size = "/" + std::to_string(n);
    benchmark::RegisterBenchmark(("line/korfit_array" + size).c_str(), [data, n](benchmark::State& state) {
        for (auto _ : state) {
            // Each iteration writes into the same result object, so constructing and destructing
            // it stays outside the measured time.
            failUnless(state, kmath_lineFit(data->points.data(), static_cast<int32_t>(n), &data->params,
                                            &data->result));
            // Marks the fitted line as used, so the compiler cannot treat the work as having no
            // effect.
            benchmark::DoNotOptimize(data->result.line);
        }
        finish(state, n);
    });
    benchmark::RegisterBenchmark(("line/korfit_vector" + size).c_str(), [data, n](benchmark::State& state) {
        for (auto _ : state) {
            // Same points and parameters as the array row; the difference between the two rows is
            // the cost of the entry used.
            failUnless(state, kmath_lineFitVector(&data->vector, &data->params, &data->result));
            benchmark::DoNotOptimize(data->result.line);
        }
        finish(state, n);
    });
    benchmark::RegisterBenchmark(("line/opencv_fitLine_L2" + size).c_str(), [data, n](benchmark::State& state) {
        cv::Vec4f line;
        for (auto _ : state) {
            // DIST_L2 is plain least squares, which OpenCV solves directly without reweighting.
            // The zero parameter and the two 0.01 tolerances matter to the iterative distance
            // types, not to this row.
            cv::fitLine(data->floats, line, cv::DIST_L2, 0.0, 0.01, 0.01);
            benchmark::DoNotOptimize(line);
        }
        finish(state, n);
    });
    benchmark::RegisterBenchmark(("line/floor_sum_xy" + size).c_str(),
                                 [data](benchmark::State& state) { floorSumXY(state, data->points); });
    benchmark::RegisterBenchmark(("line/floor_moments5" + size).c_str(),
                                 [data](benchmark::State& state) { floorMoments5(state, data->points); });
}

// ---- point to point --------------------------------------------------------

struct PairData {
    // One set of pairs serves all four dof groups, so their times differ by the fit and not by the
    // input.
    explicit PairData(int64_t n)
        : pairs(similarPairs(n, kmath_vect{300.0, -100.0}, 200.0, 1.25, 0.4, kmath_vect{50.0, 80.0}, 0.01,
                             20240612)) {
        kmath_pointToPointFitParams_init(&params);
        kmath_pointToPointFitResult_construct(&result);
    }
    ~PairData() { kmath_pointToPointFitResult_destruct(&result); }
    // The result must be destructed exactly once, hence no copies.
    PairData(const PairData&) = delete;
    PairData& operator=(const PairData&) = delete;

    PointPairs pairs;
    kmath_pointToPointFitParams params{};
    kmath_pointToPointFitResult result{};
};

// Times one dof on the shared pairs. The four korfit rows of a size all go through here and
// overwrite the same result in turn.
void runPointToPoint(benchmark::State& state, PairData& data, int32_t dof) {
    const auto n = static_cast<int32_t>(data.pairs.from.size());
    // A local copy takes the dof, so the parameters shared with the other groups stay as
    // initialised.
    kmath_pointToPointFitParams params = data.params;
    params.dof = dof;
    for (auto _ : state) {
        // The target points go before the source points here, the reverse of Eigen::umeyama(from,
        // to). Both arrays have the same type, so swapping them would compile and fit the opposite
        // direction.
        failUnless(state,
                   kmath_pointToPointFit(&params, data.pairs.to.data(), data.pairs.from.data(), n, &data.result));
        benchmark::DoNotOptimize(data.result.transform);
    }
    finish(state, n);
}

// The affine least-squares problem [x y 1] * X = [x' y'] solved by Eigen's
// column-pivoting Householder QR, the design matrix formed in the loop.
void runEigenAffineQr(benchmark::State& state, const PointPairs& pairs) {
    // The two maps are free views and sit outside the loop. The n x 3 design matrix is allocated
    // and filled inside it, because a caller starting from point arrays would have to pay for that
    // too; at n = 1000000 it is 24 MB per iteration.
    const auto n = static_cast<Eigen::Index>(pairs.from.size());
    const auto from = asMatrix(pairs.from);
    const auto to = asMatrix(pairs.to);
    for (auto _ : state) {
        Eigen::MatrixX3d design(n, 3);
        design.col(0) = from.row(0).transpose();
        design.col(1) = from.row(1).transpose();
        design.col(2).setOnes();
        // One factorisation serves both right-hand columns: column 0 of the 3 x 2 solution gives
        // x', column 1 gives y'. Storing it in a named matrix type forces the evaluation; with
        // auto, Eigen could hold an unevaluated expression and the solve would not be timed.
        const Eigen::MatrixX2d solution = design.colPivHouseholderQr().solve(to.transpose());
        benchmark::DoNotOptimize(solution.data());
    }
    finish(state, n);
}

// Registers four rows per group: korfit, one Eigen peer and the two floors. For dof 4 and n = 100
// the first two are similarity/korfit/100 and similarity/eigen_umeyama_scaling/100.
void registerPointToPoint(int64_t n) {
    auto data = std::make_shared<PairData>(n);
    const std::string size = "/" + std::to_string(n);
    const struct {
        const char* group;
        int32_t dof;
    } groups[] = {{"rigid", 3}, {"similarity", 4}, {"axis_scaled", 5}, {"affine", 6}};
    for (const auto& g : groups) {
        const std::string prefix = std::string(g.group) + "/";
        // The closures run after the local table is gone, so they capture this plain integer by
        // value and not the table entry.
        const int32_t dof = g.dof;
        benchmark::RegisterBenchmark((prefix + "korfit" + size).c_str(),
                                     [data, dof](benchmark::State& state) { runPointToPoint(state, *data, dof); });
        // Umeyama's closed form covers rotation plus translation (dof 3) and, with scaling on, one
        // common scale as well (dof 4). It has no form for separate axis scales or shear, so dof 5
        // and 6 are both set against the six-unknown affine QR. For dof 5 the peer therefore
        // solves a more general problem than korfit does.
        if (dof <= 4) {
            const bool scaling = dof == 4;
            benchmark::RegisterBenchmark(
                (prefix + (scaling ? "eigen_umeyama_scaling" : "eigen_umeyama") + size).c_str(),
                [data, scaling](benchmark::State& state) {
                    // The views point into the pairs owned by the captured shared_ptr, so they
                    // stay valid for the whole run.
                    const auto from = asMatrix(data->pairs.from);
                    const auto to = asMatrix(data->pairs.to);
                    for (auto _ : state) {
                        const Eigen::Matrix3d t = Eigen::umeyama(from, to, scaling);
                        benchmark::DoNotOptimize(t.data());
                    }
                    finish(state, static_cast<int64_t>(data->pairs.from.size()));
                });
        } else {
            benchmark::RegisterBenchmark((prefix + "eigen_qr" + size).c_str(), [data](benchmark::State& state) {
                runEigenAffineQr(state, data->pairs);
            });
        }
        // The floors stream the source points alone: 16 bytes per pair, where a fit has to read
        // 32.
        benchmark::RegisterBenchmark((prefix + "floor_sum_xy" + size).c_str(),
                                     [data](benchmark::State& state) { floorSumXY(state, data->pairs.from); });
        benchmark::RegisterBenchmark((prefix + "floor_moments5" + size).c_str(),
                                     [data](benchmark::State& state) { floorMoments5(state, data->pairs.from); });
    }
}

// ---- point to line ---------------------------------------------------------

struct PointLineData {
    // Points and lines correspond by index, and the fit is given one count for both arrays.
    explicit PointLineData(int64_t n)
        : set(pointLineSet(n, kmath_vect{20.0, 30.0}, 100.0,
                           kmath_xformLinear{{3.0, -4.0}, {1.01, 0.02, -0.03, 0.98}}, 0.01, 20240613)) {
        kmath_pointToLineFitParams_init(&params);
        kmath_pointToLineFitResult_construct(&result);
    }
    ~PointLineData() { kmath_pointToLineFitResult_destruct(&result); }
    PointLineData(const PointLineData&) = delete;
    PointLineData& operator=(const PointLineData&) = delete;

    PointLineSet set;
    kmath_pointToLineFitParams params{};
    kmath_pointToLineFitResult result{};
};

// The residual s*(m00 x + m01 y + tx) - c*(m10 x + m11 y + ty) + d is linear
// in u = (m00, m01, tx, m10, m11, ty): row a = (s x, s y, s, -c x, -c y, -c),
// right side -d. Normal equations A^T A u = -A^T d, solved by LDL^T.
void runEigenNormalEquations(benchmark::State& state, const PointLineSet& set, bool withRms) {
    // Every iteration starts from zeroed sums and makes one pass to accumulate, then a solve on a
    // fixed 6 x 6 system, so the cost grows with n only through the passes over the data.
    const size_t n = set.points.size();
    for (auto _ : state) {
        Eigen::Matrix<double, 6, 6> ata = Eigen::Matrix<double, 6, 6>::Zero();
        Eigen::Matrix<double, 6, 1> atb = Eigen::Matrix<double, 6, 1>::Zero();
        for (size_t i = 0; i < n; ++i) {
            const kmath_vect& p = set.points[i];
            const kmath_shapeFLine& l = set.lines[i];
            Eigen::Matrix<double, 6, 1> a;
            // For p = (2, 3) and the line with cosine 1, sine 0 and distance 3, the row is (0, 0,
            // 0, -2, -3, -1). The identity map u = (1, 0, 0, 0, 1, 0) then leaves the residual -3
            // + 3 = 0.
            a << l.sine * p.x, l.sine * p.y, l.sine, -l.cosine * p.x, -l.cosine * p.y, -l.cosine;
            // Only the lower triangle is updated, 21 of the 36 entries, and the strict upper part
            // stays zero. The solve below must therefore also read the matrix through the lower
            // self-adjoint view.
            ata.selfadjointView<Eigen::Lower>().rankUpdate(a);
            // Subtracting builds the right side -A^T d directly. With the row above and distance 3
            // it gains (0, 0, 0, 6, 9, 3).
            atb -= l.distance * a;
        }
        const Eigen::Matrix<double, 6, 1> u = ata.selfadjointView<Eigen::Lower>().ldlt().solve(atb);
        benchmark::DoNotOptimize(u.data());
        // The residuals need the finished solution, so the rms takes a second pass over the data.
        // Timing with and without it shows what that pass costs.
        if (withRms) {
            double sum = 0.0;
            for (size_t i = 0; i < n; ++i) {
                const kmath_vect& p = set.points[i];
                const kmath_shapeFLine& l = set.lines[i];
                const double mx = u[0] * p.x + u[1] * p.y + u[2];
                const double my = u[3] * p.x + u[4] * p.y + u[5];
                // The same residual as in the derivation above, evaluated by mapping the point
                // first and then measuring it against its line.
                const double r = l.sine * mx - l.cosine * my + l.distance;
                sum += r * r;
            }
            // Divides by n and not by n - 6, so this is the plain root mean square with no
            // correction for the six fitted unknowns.
            const double rms = std::sqrt(sum / static_cast<double>(n));
            benchmark::DoNotOptimize(rms);
        }
    }
    finish(state, static_cast<int64_t>(n));
}

// Both Eigen variants get their own row on the same set, next to korfit and the floors over the
// points; the floors do not read the lines.
void registerPointToLine(int64_t n) {
    auto data = std::make_shared<PointLineData>(n);
    const std::string size = "/" + std::to_string(n);
    benchmark::RegisterBenchmark(("point_to_line/korfit" + size).c_str(), [data](benchmark::State& state) {
        const auto count = static_cast<int32_t>(data->set.points.size());
        for (auto _ : state) {
            // Parameters come first here, followed by points and lines, unlike the line and circle
            // entries, which take the points first.
            failUnless(state, kmath_pointToLineFit(&data->params, data->set.points.data(), data->set.lines.data(),
                                                   count, &data->result));
            benchmark::DoNotOptimize(data->result.transform);
        }
        finish(state, count);
    });
    benchmark::RegisterBenchmark(("point_to_line/eigen_normal_equations_rms" + size).c_str(),
                                 [data](benchmark::State& state) { runEigenNormalEquations(state, data->set, true); });
    benchmark::RegisterBenchmark(("point_to_line/eigen_normal_equations" + size).c_str(),
                                 [data](benchmark::State& state) { runEigenNormalEquations(state, data->set, false); });
    benchmark::RegisterBenchmark(("point_to_line/floor_sum_xy" + size).c_str(),
                                 [data](benchmark::State& state) { floorSumXY(state, data->set.points); });
    benchmark::RegisterBenchmark(("point_to_line/floor_moments5" + size).c_str(),
                                 [data](benchmark::State& state) { floorMoments5(state, data->set.points); });
}


// ---- circle ----------------------------------------------------------------

struct CircleData {
    // The circle is produced by the ellipse generator with two equal axes of 40.
    explicit CircleData(int64_t n)
        : points(ellipsePoints(n, kmath_vect{120.0, -80.0}, 40.0, 40.0, 0.0, 0.002, 20240614)) {
        kmath_circleFitParams_init(&params);
        kmath_circleFitResult_construct(&result);
    }
    ~CircleData() { kmath_circleFitResult_destruct(&result); }
    CircleData(const CircleData&) = delete;
    CircleData& operator=(const CircleData&) = delete;

    std::vector<kmath_vect> points;
    kmath_circleFitParams params{};
    kmath_circleFitResult result{};
};

// The Kasa circle as a linear least-squares problem: x^2 + y^2 + D x + E y + F
// = 0, [x y 1] (D, E, F) = -(x^2 + y^2), by Eigen's column-pivoting QR, about
// the first point (the same reference korfit's sums use).
Eigen::Vector3d eigenKasa(const std::vector<kmath_vect>& points) {
    // Takes the first point as the origin, so the input must not be empty. It also needs three
    // points that are not on one line for D, E and F to be determined.
    const auto n = static_cast<Eigen::Index>(points.size());
    const kmath_vect ref = points.front();
    Eigen::MatrixX3d design(n, 3);
    Eigen::VectorXd rhs(n);
    for (Eigen::Index i = 0; i < n; ++i) {
        // Working relative to a point on the circle keeps the squares small. With the centre near
        // (120, -80) and radius 40, the squared distance is at most about 6400 here, against tens
        // of thousands from the origin.
        const double x = points[static_cast<size_t>(i)].x - ref.x;
        const double y = points[static_cast<size_t>(i)].y - ref.y;
        design(i, 0) = x;
        design(i, 1) = y;
        design(i, 2) = 1.0;
        rhs(i) = -(x * x + y * y);
    }
    const Eigen::Vector3d def = design.colPivHouseholderQr().solve(rhs);
    // Completing the square puts the centre at (-D/2, -E/2) with R^2 = cx^2 + cy^2 - F. For the
    // points (0, 0), (2, 0), (1, 1) and (1, -1) the solve gives D = -2, E = 0, F = 0, hence centre
    // (1, 0) and radius 1.
    const double cx = -0.5 * def(0);
    const double cy = -0.5 * def(1);
    // F belongs to the shifted coordinates, so the radius must use the shifted centre. The
    // reference is added back to the centre alone, since a shift does not change the radius.
    return Eigen::Vector3d(cx + ref.x, cy + ref.y, std::sqrt(cx * cx + cy * cy - def(2)));
}

// Geometric circle by Gauss-Newton on r_i = |p_i - c| - R with Eigen's QR per
// step, from the Kasa start, until the step is below 1e-12 of the radius.
Eigen::Vector3d eigenGeometric(const std::vector<kmath_vect>& points) {
    // The vector circle holds centre x, centre y and radius. The Jacobian and residual are
    // allocated once per call and refilled at each step.
    const auto n = static_cast<Eigen::Index>(points.size());
    Eigen::Vector3d circle = eigenKasa(points);
    Eigen::MatrixX3d jacobian(n, 3);
    Eigen::VectorXd residual(n);
    // The cap bounds the work if the steps do not shrink below the tolerance; the last estimate is
    // then returned as it is.
    for (int iteration = 0; iteration < 50; ++iteration) {
        for (Eigen::Index i = 0; i < n; ++i) {
            const double dx = points[static_cast<size_t>(i)].x - circle(0);
            const double dy = points[static_cast<size_t>(i)].y - circle(1);
            // The distance is the divisor of the next two entries, so no point may coincide with
            // the current centre. For an offset of (3, 4) and radius 4.5, d = 5, the row is (-0.6,
            // -0.8, -1) and the residual is 0.5.
            const double d = std::hypot(dx, dy);
            jacobian(i, 0) = -dx / d;
            jacobian(i, 1) = -dy / d;
            jacobian(i, 2) = -1.0;
            residual(i) = d - circle(2);
        }
        // Solves the linearised problem J * step = -r in the least-squares sense, which avoids
        // forming J^T J and squaring its condition number.
        const Eigen::Vector3d step = jacobian.colPivHouseholderQr().solve(-residual);
        circle += step;
        // The step is applied before this test, so the final correction is kept. The norm covers
        // centre and radius together; for a radius of 40 the limit is 4e-11.
        if (step.norm() <= 1e-12 * std::fabs(circle(2))) {
            break;
        }
    }
    return circle;
}

// Two groups share one data set: the algebraic Kasa fit and the geometric fit, each with its own
// Eigen peer.
void registerCircle(int64_t n) {
    auto data = std::make_shared<CircleData>(n);
    const std::string size = "/" + std::to_string(n);
    const auto count = static_cast<int32_t>(n);
    benchmark::RegisterBenchmark(("circle_kasa/korfit" + size).c_str(), [data, count](benchmark::State& state) {
        for (auto _ : state) {
            failUnless(state, kmath_circleFit(data->points.data(), count, &data->params, &data->result));
            benchmark::DoNotOptimize(data->result.center);
        }
        finish(state, count);
    });
    benchmark::RegisterBenchmark(("circle_kasa/eigen_qr" + size).c_str(), [data, count](benchmark::State& state) {
        for (auto _ : state) {
            const Eigen::Vector3d circle = eigenKasa(data->points);
            benchmark::DoNotOptimize(circle.data());
        }
        finish(state, count);
    });
    benchmark::RegisterBenchmark(("circle_geometric/korfit_refine" + size).c_str(),
                                 [data, count](benchmark::State& state) {
                                     kmath_circleFitParams params = data->params;
                                     // Set on a copy made before the loop. Changing the shared
                                     // parameters would also switch refinement on for the Kasa
                                     // row, depending on which row ran first.
                                     params.refine = 1;
                                     for (auto _ : state) {
                                         failUnless(state, kmath_circleFit(data->points.data(), count, &params,
                                                                           &data->result));
                                         benchmark::DoNotOptimize(data->result.center);
                                     }
                                     finish(state, count);
                                 });
    benchmark::RegisterBenchmark(("circle_geometric/eigen_gauss_newton_qr" + size).c_str(),
                                 [data, count](benchmark::State& state) {
                                     for (auto _ : state) {
                                         // The Kasa start is computed inside this call, so its
                                         // cost is part of each timed iteration.
                                         const Eigen::Vector3d circle = eigenGeometric(data->points);
                                         benchmark::DoNotOptimize(circle.data());
                                     }
                                     finish(state, count);
                                 });
    // Both groups get their own floor rows over the same points, so each group can be compared
    // with a floor under its own name.
    for (const char* group : {"circle_kasa/", "circle_geometric/"}) {
        benchmark::RegisterBenchmark((std::string(group) + "floor_sum_xy" + size).c_str(),
                                     [data](benchmark::State& state) { floorSumXY(state, data->points); });
        benchmark::RegisterBenchmark((std::string(group) + "floor_moments5" + size).c_str(),
                                     [data](benchmark::State& state) { floorMoments5(state, data->points); });
    }
}

// ---- ellipse ---------------------------------------------------------------

struct EllipseData {
    // Unequal axes, 60 and 25, give a real ellipse. The OpenCV rows read the float copy, while
    // korfit and the floors read the doubles.
    explicit EllipseData(int64_t n)
        : points(ellipsePoints(n, kmath_vect{250.0, -130.0}, 60.0, 25.0, 0.5, 0.002, 20240615)),
          floats(asFloatPoints(points)) {
        kmath_ellipseFitParams_init(&params);
        kmath_ellipseFitResult_construct(&result);
    }
    ~EllipseData() { kmath_ellipseFitResult_destruct(&result); }
    EllipseData(const EllipseData&) = delete;
    EllipseData& operator=(const EllipseData&) = delete;

    // As in the line data, the float copy is built from this member, which must therefore stay
    // declared before it.
    std::vector<kmath_vect> points;
    std::vector<cv::Point2f> floats;
    kmath_ellipseFitParams params{};
    kmath_ellipseFitResult result{};
};

// The fit is a template argument, so one timing loop serves the three OpenCV functions. Each must
// match this exact signature, taking one input array and returning a rotated rectangle.
template <cv::RotatedRect (*Fit)(cv::InputArray)>
void runOpenCvEllipse(benchmark::State& state, const EllipseData& data) {
    for (auto _ : state) {
        const cv::RotatedRect box = Fit(data.floats);
        benchmark::DoNotOptimize(box);
    }
    finish(state, static_cast<int64_t>(data.points.size()));
}

// The three OpenCV rows differ only in the function passed to runOpenCvEllipse and so see
// identical input and loop overhead.
void registerEllipse(int64_t n) {
    auto data = std::make_shared<EllipseData>(n);
    const std::string size = "/" + std::to_string(n);
    const auto count = static_cast<int32_t>(n);
    benchmark::RegisterBenchmark(("ellipse/korfit" + size).c_str(), [data, count](benchmark::State& state) {
        for (auto _ : state) {
            failUnless(state, kmath_ellipseFit(data->points.data(), count, &data->params, &data->result));
            benchmark::DoNotOptimize(data->result.ellipse);
        }
        finish(state, count);
    });
    benchmark::RegisterBenchmark(("ellipse/opencv_fitEllipseDirect" + size).c_str(),
                                 [data](benchmark::State& state) {
                                     runOpenCvEllipse<cv::fitEllipseDirect>(state, *data);
                                 });
    benchmark::RegisterBenchmark(("ellipse/opencv_fitEllipseAMS" + size).c_str(),
                                 [data](benchmark::State& state) { runOpenCvEllipse<cv::fitEllipseAMS>(state, *data); });
    benchmark::RegisterBenchmark(("ellipse/opencv_fitEllipse" + size).c_str(),
                                 [data](benchmark::State& state) { runOpenCvEllipse<cv::fitEllipse>(state, *data); });
    benchmark::RegisterBenchmark(("ellipse/floor_sum_xy" + size).c_str(),
                                 [data](benchmark::State& state) { floorSumXY(state, data->points); });
    benchmark::RegisterBenchmark(("ellipse/floor_moments5" + size).c_str(),
                                 [data](benchmark::State& state) { floorMoments5(state, data->points); });
}

}  // namespace

// Has to be called before the benchmarks are run, as it is what adds them to the library's list.
// Every data set for every size is built during this call and stays in memory while the registered
// closures exist.
void registerSpeedBenchmarks() {
    // Every size is passed on as a 32-bit count, so a new entry must stay within int32_t; 10000000
    // fits.
    for (const int64_t n : {100, 1000, 10000, 100000, 1000000, 10000000}) {
        registerLine(n);
    }
    for (const int64_t n : {100, 1000, 10000, 100000, 1000000}) {
        registerPointToPoint(n);
    }
    for (const int64_t n : {100, 1000, 10000, 100000, 1000000}) {
        registerPointToLine(n);
    }
    // At the largest size the geometric peer fills a 24 MB Jacobian and factorises it at every
    // step.
    for (const int64_t n : {100, 10000, 1000000}) {
        registerCircle(n);
    }
    // The largest ellipse set has 100000 points, each stored once as doubles and once as floats.
    for (const int64_t n : {100, 1000, 100000}) {
        registerEllipse(n);
    }
}

}  // namespace peers
