// Form evaluation benchmarks: each roundness reference (least-squares,
// minimum-zone, maximum inscribed, minimum circumscribed circle) and each
// straightness reference (least-squares, minimum-zone line) over growing N,
// from a quarter revolution of a roundness instrument (N = 900) through one
// revolution (3600) to 1e6 points, against a plain pass summing x and y over
// the same points. Counters: ns per point (items), and the search's work
// (exchanges, ascent steps, circle rebuilds). The growth per doubling of N is
// the ratio of neighbouring sizes' times (the sizes double from 900 to
// 921600); Complexity() prints the fitted order.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "bench_support.h"
#include "korform/korform.h"

namespace {

// A roundness profile of radius 10 mm at (100, 200) mm: five lobes of 10 um
// in all, 0.1 um of noise, one point per 360 / N degrees (fixed seed).
std::vector<kmath_vect> roundProfile(int64_t count) {
    std::mt19937_64 engine(20270104);
    std::uniform_real_distribution<double> noise(-1e-4, 1e-4);
    std::vector<kmath_vect> points(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        const double t = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(count);
        double r = 10.0 + noise(engine);
        for (int k = 2; k <= 6; ++k) {
            r += 2e-3 * std::cos(k * t + 0.7 * k);
        }
        points[static_cast<size_t>(i)] = kmath_vect{100.0 + r * std::cos(t), 200.0 + r * std::sin(t)};
    }
    return points;
}

// The same deviations along a 100 mm line, tilted by 0.3 rad.
std::vector<kmath_vect> straightProfile(int64_t count) {
    const std::vector<kmath_vect> round = roundProfile(count);
    std::vector<kmath_vect> points(round.size());
    const double c = std::cos(0.3);
    const double s = std::sin(0.3);
    for (size_t i = 0; i < round.size(); ++i) {
        const double x = 100.0 * static_cast<double>(i) / static_cast<double>(round.size());
        const double e = std::hypot(round[i].x - 100.0, round[i].y - 200.0) - 10.0;
        points[i] = kmath_vect{50.0 + c * x - s * e, -20.0 + s * x + c * e};
    }
    return points;
}

void roundness(benchmark::State& state, int32_t reference) {
    const std::vector<kmath_vect> points = roundProfile(state.range(0));
    kform_roundnessParams params;
    kform_roundnessParams_init(&params);
    params.reference = reference;
    kform_roundnessResult result;
    kform_roundnessResult_construct(&result);
    for (auto _ : state) {
        const kStatus status = kform_roundnessFit(points.data(), static_cast<int32_t>(points.size()), &params, &result);
        korfit_bench::reportFailure(state, status);
        benchmark::DoNotOptimize(result.ront);
    }
    state.counters["work"] = result.iterations;
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
    kform_roundnessResult_destruct(&result);
}

void straightness(benchmark::State& state, int32_t reference) {
    const std::vector<kmath_vect> points = straightProfile(state.range(0));
    kform_straightnessParams params;
    kform_straightnessParams_init(&params);
    params.reference = reference;
    kform_straightnessResult result;
    kform_straightnessResult_construct(&result);
    for (auto _ : state) {
        const kStatus status =
            kform_straightnessFit(points.data(), static_cast<int32_t>(points.size()), &params, &result);
        korfit_bench::reportFailure(state, status);
        benchmark::DoNotOptimize(result.strt);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
    kform_straightnessResult_destruct(&result);
}

void BM_Roundness_LSCI(benchmark::State& state) { roundness(state, kform_lsci); }
void BM_Roundness_MZCI(benchmark::State& state) { roundness(state, kform_mzci); }
void BM_Roundness_MICI(benchmark::State& state) { roundness(state, kform_mici); }
void BM_Roundness_MCCI(benchmark::State& state) { roundness(state, kform_mcci); }
void BM_Straightness_LSLI(benchmark::State& state) { straightness(state, kform_lsli); }
void BM_Straightness_MZLI(benchmark::State& state) { straightness(state, kform_mzli); }

void BM_Floor_SumXY(benchmark::State& state) {
    korfit_bench::sumXYPass(state, roundProfile(state.range(0)));
    state.SetComplexityN(state.range(0));
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int64_t n = 900; n <= 921600; n *= 2) {
        b->Arg(n);
    }
    b->Arg(1000000);
    b->Unit(benchmark::kMicrosecond)->Complexity();
}

}  // namespace

BENCHMARK(BM_Roundness_LSCI)->Apply(sizes);
BENCHMARK(BM_Roundness_MZCI)->Apply(sizes);
BENCHMARK(BM_Roundness_MICI)->Apply(sizes);
BENCHMARK(BM_Roundness_MCCI)->Apply(sizes);
BENCHMARK(BM_Straightness_LSLI)->Apply(sizes);
BENCHMARK(BM_Straightness_MZLI)->Apply(sizes);
BENCHMARK(BM_Floor_SumXY)->Apply(sizes);
