// Circle fit benchmarks: the least-squares fit of all points (ignoreCount 0)
// and every algebraic constraint over growing point counts, against a plain
// pass summing x and y over the same array; and the outlier search for
// n = 10..60 and k = 1..4, reported per candidate triple
// (n(n-1)(n-2)/6 triples, each with a key pass, a sort and k + 1 windows).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "bench_support.h"
#include "korfit/korfit.h"

namespace {

// Noisy points on a circle of radius 300 about (1000, -2000), a few far
// outliers (fixed seed).
std::vector<kmath_vect> makePoints(int64_t count) {
    std::mt19937_64 engine(20261225);
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    std::vector<kmath_vect> points(static_cast<size_t>(count));
    for (size_t i = 0; i < points.size(); ++i) {
        const double a = angle(engine);
        const double r = 300.0 + ((i % 97 == 13) ? 40.0 : noise(engine));
        points[i] = kmath_vect{1000.0 + r * std::cos(a), -2000.0 + r * std::sin(a)};
    }
    return points;
}

struct CircleFixture {
    explicit CircleFixture(int64_t count) : points(makePoints(count)) {
        kstd_vector_kmath_vect_construct(&vector, static_cast<int32_t>(count));
        for (size_t i = 0; i < points.size(); ++i) {
            vector.begin[i] = points[i];
        }
        kmath_circleFitParams_init(&params);
        kmath_circleFitResult_construct(&result);
    }
    ~CircleFixture() {
        kmath_circleFitResult_destruct(&result);
        kstd_vector_kmath_vect_destruct(&vector);
    }
    CircleFixture(const CircleFixture&) = delete;
    CircleFixture& operator=(const CircleFixture&) = delete;

    std::vector<kmath_vect> points;
    kstd_vector_kmath_vect vector{};
    kmath_circleFitParams params{};
    kmath_circleFitResult result{};
};

using korfit_bench::reportFailure;

// ---- the baseline: one pass summing x and y ------------------------------

void BM_SumXY(benchmark::State& state) { korfit_bench::sumXYPass(state, makePoints(state.range(0))); }
BENCHMARK(BM_SumXY)->RangeMultiplier(10)->Range(100, 1000000);

// ---- all points: two moment passes and the RMS pass ------------------------

void BM_CircleFitVector(benchmark::State& state) {
    CircleFixture fixture(state.range(0));
    for (auto _ : state) {
        reportFailure(state, kmath_circleFitVector(&fixture.vector, &fixture.params, &fixture.result));
        benchmark::DoNotOptimize(fixture.result.rms);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CircleFitVector)->RangeMultiplier(10)->Range(100, 1000000);

// ---- the algebraic fit, per constraint (weights 1) ---------------------------

void BM_AlgebraicConstraint(benchmark::State& state) {
    CircleFixture fixture(state.range(0));
    const std::vector<double> weights(fixture.points.size(), 1.0);
    const auto constraint = static_cast<kf_algebraicCircleConstraint>(state.range(1));
    const auto count = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        reportFailure(state, kf_algebraicCircleFitWeighted(fixture.points.data(), count, weights.data(), constraint,
                                                           &fixture.result));
        benchmark::DoNotOptimize(fixture.result.rms);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AlgebraicConstraint)
    ->ArgsProduct({benchmark::CreateRange(100, 1000000, 10), {0, 1, 2, 3, 4}})
    ->ArgNames({"n", "constraint"});

// ---- the outlier search, per candidate triple ------------------------------

void BM_OutlierSearch(benchmark::State& state) {
    CircleFixture fixture(state.range(0));
    fixture.params.ignoreCount = static_cast<int32_t>(state.range(1));
    for (auto _ : state) {
        reportFailure(state, kmath_circleFitVector(&fixture.vector, &fixture.params, &fixture.result));
        benchmark::DoNotOptimize(fixture.result.rms);
    }
    const auto n = static_cast<double>(state.range(0));
    const double triples = n * (n - 1) * (n - 2) / 6;
    state.SetItemsProcessed(static_cast<int64_t>(static_cast<double>(state.iterations()) * triples));
    state.counters["triples"] = triples;
    state.counters["per_triple"] = benchmark::Counter(static_cast<double>(state.iterations()) * triples,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OutlierSearch)->ArgsProduct({{10, 20, 40, 60}, {1, 2, 3, 4}})->ArgNames({"n", "k"});

}  // namespace
