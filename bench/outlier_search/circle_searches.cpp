// The circle outlier searches through kmath_circleFit: the free-radius search
// (mode 0) and the fixed-radius one (mode 1), k = 1..4 points left out, over
// N by doublings. The data are N points on a circle of radius 10 with noise
// 0.01 (seeded), k of them replaced by outliers half inside and half outside,
// so that the answer is the obvious one and the work is the search's.
//
// Arguments: mode, k, N. The growth per doubling of N is the ratio of
// neighbouring rows with the same mode and k.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "bench_support.h"
#include "korfit/korfit.h"

namespace {

constexpr double kRadius = 10.0;
constexpr double kNoise = 0.01;

std::vector<kmath_vect> circleWithOutliers(int32_t count, int32_t outliers) {
    std::mt19937_64 random(20270104u + static_cast<uint64_t>(count));
    std::uniform_real_distribution<double> angle(0.0, 2.0 * 3.14159265358979323846);
    std::normal_distribution<double> noise(0.0, kNoise);
    std::vector<kmath_vect> points;
    points.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const double a = angle(random);
        const double r = kRadius + noise(random);
        points.push_back({3.0 + r * std::cos(a), -2.0 + r * std::sin(a)});
    }
    for (int32_t j = 0; j < outliers; ++j) {
        // Spread over the sequence; even ones inside, odd ones outside.
        const auto at = static_cast<size_t>((static_cast<int64_t>(j) * 2 + 1) * count / (2 * outliers));
        const double r = (j % 2 == 0) ? 0.3 * kRadius : 1.8 * kRadius;
        const double a = 0.7 + 1.3 * j;
        points[at] = {3.0 + r * std::cos(a), -2.0 + r * std::sin(a)};
    }
    return points;
}

void BM_CircleSearch(benchmark::State& state) {
    const auto mode = static_cast<int32_t>(state.range(0));
    const auto k = static_cast<int32_t>(state.range(1));
    const auto count = static_cast<int32_t>(state.range(2));
    const std::vector<kmath_vect> points = circleWithOutliers(count, k);
    kmath_circleFitParams params;
    kmath_circleFitParams_init(&params);
    params.ignoreCount = k;
    params.mode = mode;
    params.fixedRadius = kRadius;
    kmath_circleFitResult result;
    if (kmath_circleFitResult_construct(&result) < 0) {
        state.SkipWithError("result construction failed");
        return;
    }
    for (auto _ : state) {
        const kStatus status = kmath_circleFit(points.data(), count, &params, &result);
        korfit_bench::reportFailure(state, status);
        benchmark::DoNotOptimize(result.rms);
    }
    kmath_circleFitResult_destruct(&result);
    state.counters["N"] = count;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}

void circleSearchArguments(benchmark::internal::Benchmark* b) {
    for (int64_t mode = 0; mode <= 1; ++mode) {
        for (int64_t k = 1; k <= 4; ++k) {
            // 125 .. 8000 by doublings (1000 among them), then 10000.
            for (int64_t n = 125; n <= 8000; n *= 2) {
                b->Args({mode, k, n});
            }
            b->Args({mode, k, 10000});
        }
    }
}

BENCHMARK(BM_CircleSearch)->Apply(circleSearchArguments)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
