// The line searches that leave points out, over growing N:
//   BM_LineExclusion/k/N       exhaustive exclusion, k = 1, 2, 3
//   BM_LineSortedWindows/k/N   sorted windows, k = 4, 5, 6
// on a scanned straightness profile (a noisy line with one point in a
// hundred a spike of random height, fixed seed), and
//   BM_LineExclusionDisc/k/N   k = 2, 3 on points uniform in a disc,
//   BM_LineSortedWindowsDisc/k/N
// where no line stands out, so that bounds bite least.
// N is the last argument (growth.py reads the growth per doubling from it).
// Times per fit; the sizes reach N = 10000 (the scan sizes of profiles);
// run the long ones with --benchmark_filter when measuring an old build.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "bench_support.h"
#include "korfit/korfit.h"

namespace {

std::vector<kmath_vect> profilePoints(int64_t count) {
    std::mt19937_64 engine(20270104);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<kmath_vect> points(static_cast<size_t>(count));
    for (size_t i = 0; i < points.size(); ++i) {
        const double t = 1000.0 * (unit(engine) - 0.5);
        const bool spike = unit(engine) < 0.01;
        const double offset = spike ? (unit(engine) < 0.5 ? -1.0 : 1.0) * (2.0 + 30.0 * unit(engine))
                                    : 0.1 * (unit(engine) - 0.5);
        points[i] = kmath_vect{2.5e4 + 0.8 * t - 0.6 * offset, -1.25e4 + 0.6 * t + 0.8 * offset};
    }
    return points;
}

std::vector<kmath_vect> discPoints(int64_t count) {
    std::mt19937_64 engine(20270105);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<kmath_vect> points;
    while (static_cast<int64_t>(points.size()) < count) {
        const double x = 2.0 * unit(engine) - 1.0;
        const double y = 2.0 * unit(engine) - 1.0;
        if (x * x + y * y <= 1.0) {
            points.push_back(kmath_vect{100.0 * x, 100.0 * y});
        }
    }
    return points;
}

void fitLeavingOut(benchmark::State& state, const std::vector<kmath_vect>& points) {
    kmath_lineFitParams params;
    kmath_lineFitParams_init(&params);
    params.ignoreCount = static_cast<int32_t>(state.range(0));
    kmath_lineFitResult result;
    if (kmath_lineFitResult_construct(&result) < 0) {
        state.SkipWithError("no result record");
        return;
    }
    for (auto _ : state) {
        const kStatus status = kmath_lineFit(points.data(), static_cast<int32_t>(points.size()), &params, &result);
        korfit_bench::reportFailure(state, status);
        benchmark::DoNotOptimize(result.rms);
    }
    kmath_lineFitResult_destruct(&result);
}

void BM_LineExclusion(benchmark::State& state) { fitLeavingOut(state, profilePoints(state.range(1))); }
void BM_LineSortedWindows(benchmark::State& state) { fitLeavingOut(state, profilePoints(state.range(1))); }
void BM_LineExclusionDisc(benchmark::State& state) { fitLeavingOut(state, discPoints(state.range(1))); }
void BM_LineSortedWindowsDisc(benchmark::State& state) { fitLeavingOut(state, discPoints(state.range(1))); }

void sizes(benchmark::internal::Benchmark* b, std::vector<int64_t> ks, std::vector<int64_t> ns) {
    for (int64_t k : ks) {
        for (int64_t n : ns) {
            b->Args({k, n});
        }
    }
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

const std::vector<int64_t> kScanSizes = {625, 1250, 2500, 5000, 10000};

BENCHMARK(BM_LineExclusion)->Apply([](benchmark::internal::Benchmark* b) { sizes(b, {1, 2, 3}, kScanSizes); });
BENCHMARK(BM_LineSortedWindows)->Apply([](benchmark::internal::Benchmark* b) { sizes(b, {4, 5, 6}, kScanSizes); });
BENCHMARK(BM_LineExclusionDisc)->Apply([](benchmark::internal::Benchmark* b) {
    sizes(b, {2, 3}, {156, 312, 625, 1250, 2500});
});
BENCHMARK(BM_LineSortedWindowsDisc)->Apply([](benchmark::internal::Benchmark* b) {
    sizes(b, {4}, {312, 625, 1250, 2500});
});

}  // namespace
