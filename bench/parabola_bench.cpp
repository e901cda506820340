// Parabola fit benchmarks: the fit over growing point counts with iterations
// 1 and 50, reported per point per evaluation (one evaluation is the
// least-squares parabola at one angle: rotate, sum, solve, residual),
// against a plain pass summing x and y over the same array.
//
// The evaluations of a fit are counted through the runtime's allocation
// counter: every evaluation makes the same number of allocation requests
// (its rotated copy and three small matrices), and the rest of the fit
// (the centred copy, the starting line) makes a fixed number. Both are
// calibrated once on an exact symmetric parabola, for which each start
// makes exactly four evaluations at iterations 1.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "bench_support.h"
#include "korfit/korfit.h"
#include "korrt/testing.h"

namespace {

// Points near a tilted parabola far from the origin (fixed seed).
std::vector<kmath_vect> makePoints(int64_t count) {
    std::mt19937_64 engine(20261225);
    std::uniform_real_distribution<double> along(-20.0, 30.0);
    std::normal_distribution<double> noise(0.0, 0.2);
    const double c = std::cos(0.7);
    const double s = std::sin(0.7);
    std::vector<kmath_vect> points(static_cast<size_t>(count));
    for (kmath_vect& p : points) {
        const double u = along(engine);
        const double v = 0.05 * u * u + noise(engine);
        p = kmath_vect{1000.0 + c * u - s * v, -2000.0 + s * u + c * v};
    }
    return points;
}

struct ParabolaFixture {
    explicit ParabolaFixture(const std::vector<kmath_vect>& points) {
        kstd_vector_kmath_vect_construct(&vector, static_cast<int32_t>(points.size()));
        for (size_t i = 0; i < points.size(); ++i) {
            vector.begin[i] = points[i];
        }
        kmath_parabolaFitParams_init(&params);
        kmath_parabolaFitResult_construct(&result);
    }
    ~ParabolaFixture() {
        kmath_parabolaFitResult_destruct(&result);
        kstd_vector_kmath_vect_destruct(&vector);
    }
    ParabolaFixture(const ParabolaFixture&) = delete;
    ParabolaFixture& operator=(const ParabolaFixture&) = delete;

    kStatus fit(int32_t iterations) {
        params.iterations = iterations;
        return kmath_parabolaFitVector(&vector, &params, &result);
    }
    int64_t allocationsOfFit(int32_t iterations) {
        const int64_t start = ksys_memory_allocationCount();
        fit(iterations);
        return ksys_memory_allocationCount() - start;
    }

    kstd_vector_kmath_vect vector{};
    kmath_parabolaFitParams params{};
    kmath_parabolaFitResult result{};
};

// Allocation requests of one evaluation and of the rest of a fit.
struct EvaluationCost {
    int64_t perEvaluation = 0;
    int64_t fixed = 0;
};

EvaluationCost calibrate() {
    static const EvaluationCost cost = [] {
        // x = -4 .. 4 on y = x^2: at iterations 1 each start evaluates its
        // angle and the two neighbours; the neighbours are equally worse
        // (the points are symmetric about the axis), so it also evaluates
        // the interpolated jump: 8 evaluations in all.
        std::vector<kmath_vect> points;
        for (int i = -4; i <= 4; ++i) {
            points.push_back({static_cast<double>(i), static_cast<double>(i * i)});
        }
        ParabolaFixture one(points);
        // The requests besides the evaluations: the centred copy and the
        // starting line, made here as the fit makes them.
        kstd_vector_kmath_vect centred;
        kmath_lineFitParams lineParams;
        kmath_lineFitResult line;
        const int64_t start = ksys_memory_allocationCount();
        kstd_vector_kmath_vect_construct(&centred, static_cast<int32_t>(points.size()));
        for (size_t i = 0; i < points.size(); ++i) {
            centred.begin[i] = points[i];
        }
        kmath_lineFitParams_init(&lineParams);
        kmath_lineFitResult_construct(&line);
        kmath_lineFitVector(&centred, &lineParams, &line);
        kmath_lineFitResult_destruct(&line);
        kstd_vector_kmath_vect_destruct(&centred);
        EvaluationCost measured;
        measured.fixed = ksys_memory_allocationCount() - start;
        measured.perEvaluation = (one.allocationsOfFit(1) - measured.fixed) / 8;
        return measured;
    }();
    return cost;
}

using korfit_bench::reportFailure;

// ---- the baseline: one pass summing x and y ------------------------------

void BM_SumXY(benchmark::State& state) { korfit_bench::sumXYPass(state, makePoints(state.range(0))); }

// ---- the fit ----------------------------------------------------------------

// items = points x evaluations, so items_per_second is (points per
// evaluation) per second; "evaluations" is their number per fit.
void BM_ParabolaFit(benchmark::State& state) {
    const int32_t iterations = static_cast<int32_t>(state.range(1));
    const std::vector<kmath_vect> points = makePoints(state.range(0));
    ParabolaFixture fixture(points);
    const EvaluationCost cost = calibrate();
    const int64_t evaluations = (fixture.allocationsOfFit(iterations) - cost.fixed) / cost.perEvaluation;
    for (auto _ : state) {
        const kStatus status = fixture.fit(iterations);
        benchmark::DoNotOptimize(fixture.result.rms);
        reportFailure(state, status);
    }
    state.counters["evaluations"] = static_cast<double>(evaluations);
    state.SetItemsProcessed(state.iterations() * state.range(0) * evaluations);
}

}  // namespace

BENCHMARK(BM_SumXY)->RangeMultiplier(10)->Range(100, 1000000);
BENCHMARK(BM_ParabolaFit)->ArgsProduct({{100, 1000, 10000, 100000, 1000000}, {1, 50}})->Unit(benchmark::kMicrosecond);
