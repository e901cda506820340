// The C side of the Python package's benchmark (python_bench.py): the C call
// that korfit.fit_line and korfit.fit_circle make, timed per call on 10 and
// 100 points, and a C loop over 1e5 sets of 100 points one after the other in
// one array, the work korfit.fit_many spreads over threads. The points are
// those python_bench.py makes: noisy circles (the fit times do not depend on
// the values).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench_support.h"
#include "korfit/korfit.h"

namespace {

constexpr int64_t kSets = 100000;
constexpr int64_t kPerSet = 100;

// Set s, point i: a circle of radius 1 + s mod 7 about (s mod 100, -s mod 50).
std::vector<kmath_vect> makeSets(int64_t sets, int64_t perSet) {
    std::vector<kmath_vect> points(static_cast<size_t>(sets * perSet));
    for (int64_t s = 0; s < sets; ++s) {
        const double radius = 1.0 + static_cast<double>(s % 7);
        for (int64_t i = 0; i < perSet; ++i) {
            const double angle = 6.283185307179586 * static_cast<double>(i) / static_cast<double>(perSet);
            const double wobble = 1e-3 * std::sin(7.3 * static_cast<double>(i) + static_cast<double>(s));
            points[static_cast<size_t>(s * perSet + i)] =
                kmath_vect{static_cast<double>(s % 100) + (radius + wobble) * std::cos(angle),
                           -static_cast<double>(s % 50) + (radius + wobble) * std::sin(angle)};
        }
    }
    return points;
}

void BM_lineFit_call(benchmark::State& state) {
    const std::vector<kmath_vect> points = makeSets(1, state.range(0));
    kmath_lineFitParams params;
    kmath_lineFitParams_init(&params);
    kmath_lineFitResult result;
    kmath_lineFitResult_construct(&result);
    for (auto _ : state) {
        korfit_bench::reportFailure(state, kmath_lineFit(points.data(), static_cast<int32_t>(points.size()),
                                                         &params, &result));
        benchmark::DoNotOptimize(result.rms);
    }
    kmath_lineFitResult_destruct(&result);
}
BENCHMARK(BM_lineFit_call)->Arg(10)->Arg(100);

void BM_circleFit_call(benchmark::State& state) {
    const std::vector<kmath_vect> points = makeSets(1, state.range(0));
    kmath_circleFitParams params;
    kmath_circleFitParams_init(&params);
    kmath_circleFitResult result;
    kmath_circleFitResult_construct(&result);
    for (auto _ : state) {
        korfit_bench::reportFailure(state, kmath_circleFit(points.data(), static_cast<int32_t>(points.size()),
                                                           &params, &result));
        benchmark::DoNotOptimize(result.rms);
    }
    kmath_circleFitResult_destruct(&result);
}
BENCHMARK(BM_circleFit_call)->Arg(10)->Arg(100);

// One record for every set, as each fit_many thread keeps one.
void BM_lineFit_sets(benchmark::State& state) {
    const std::vector<kmath_vect> points = makeSets(kSets, kPerSet);
    kmath_lineFitParams params;
    kmath_lineFitParams_init(&params);
    kmath_lineFitResult result;
    kmath_lineFitResult_construct(&result);
    for (auto _ : state) {
        for (int64_t s = 0; s < kSets; ++s) {
            korfit_bench::reportFailure(state, kmath_lineFit(points.data() + s * kPerSet,
                                                             static_cast<int32_t>(kPerSet), &params, &result));
            benchmark::DoNotOptimize(result.rms);
        }
    }
    state.SetItemsProcessed(state.iterations() * kSets);
    kmath_lineFitResult_destruct(&result);
}
BENCHMARK(BM_lineFit_sets)->Unit(benchmark::kMillisecond);

void BM_circleFit_sets(benchmark::State& state) {
    const std::vector<kmath_vect> points = makeSets(kSets, kPerSet);
    kmath_circleFitParams params;
    kmath_circleFitParams_init(&params);
    kmath_circleFitResult result;
    kmath_circleFitResult_construct(&result);
    for (auto _ : state) {
        for (int64_t s = 0; s < kSets; ++s) {
            korfit_bench::reportFailure(state, kmath_circleFit(points.data() + s * kPerSet,
                                                               static_cast<int32_t>(kPerSet), &params, &result));
            benchmark::DoNotOptimize(result.rms);
        }
    }
    state.SetItemsProcessed(state.iterations() * kSets);
    kmath_circleFitResult_destruct(&result);
}
BENCHMARK(BM_circleFit_sets)->Unit(benchmark::kMillisecond);

}  // namespace
