// The ellipse exclusion search (ignoreCount k = 1 .. 4) over N by doublings,
// on a scan-like set: points near an ellipse with 0.5 % radial noise and k
// gross outliers among them (fixed seed). Each run reports the subsets it
// decides, (N choose k), and the time per subset; the growth per doubling of
// N is the ratio of neighbouring rows.
//
// The larger sizes of the exhaustive search take minutes; select rows with
// --benchmark_filter, e.g. 'EllipseExclusion/k:3/N:(16|32|64|128)$' (and a short
// --benchmark_min_time for the largest).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "bench_support.h"
#include "korfit/korfit.h"

namespace {

// N points near the ellipse with semi-axes 40 and 15 about (2500, 1800), the
// first of every N / k of them (k in all) moved 3 to 6 semi-axes away from
// it; with `outliers` false none is moved.
std::vector<kmath_vect> scanPoints(int64_t n, int64_t k, bool outliers = true) {
    std::mt19937_64 engine(20270104);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<kmath_vect> points(static_cast<size_t>(n));
    const int64_t stride = n / k;
    for (int64_t i = 0; i < n; ++i) {
        const double t = 6.283185307179586 * unit(engine);
        double r = 1.0 + 0.005 * (2.0 * unit(engine) - 1.0);
        if (outliers && i % stride == 0 && i / stride < k) {
            r = 3.0 + 3.0 * unit(engine);
        }
        const double x = 40.0 * r * std::cos(t);
        const double y = 15.0 * r * std::sin(t);
        points[static_cast<size_t>(i)] = kmath_vect{2500.0 + 0.6 * x - 0.8 * y, 1800.0 + 0.8 * x + 0.6 * y};
    }
    return points;
}

double subsetsOf(int64_t n, int64_t k) {
    double c = 1.0;
    for (int64_t i = 0; i < k; ++i) {
        c = c * static_cast<double>(n - i) / static_cast<double>(i + 1);
    }
    return c;
}

void runExclusion(benchmark::State& state, bool outliers) {
    const int64_t k = state.range(0);
    const int64_t n = state.range(1);
    const std::vector<kmath_vect> points = scanPoints(n, k, outliers);
    kmath_ellipseFitParams params;
    kmath_ellipseFitParams_init(&params);
    params.ignoreCount = static_cast<int32_t>(k);
    kmath_ellipseFitResult result;
    if (kmath_ellipseFitResult_construct(&result) < 0) {
        state.SkipWithError("no result record");
        return;
    }
    for (auto _ : state) {
        const kStatus status = kmath_ellipseFit(points.data(), static_cast<int32_t>(n), &params, &result);
        korfit_bench::reportFailure(state, status);
        benchmark::DoNotOptimize(result.rms);
    }
    kmath_ellipseFitResult_destruct(&result);
    const double subsets = subsetsOf(n, k);
    state.counters["subsets"] = subsets;
    state.counters["per_subset"] = benchmark::Counter(static_cast<double>(state.iterations()) * subsets,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EllipseExclusion(benchmark::State& state) { runExclusion(state, true); }

// The same points with no outlier: every subset's rms is close to the best,
// so the pass over the points rarely stops early (the screen's worst case).
void BM_EllipseExclusionNoOutliers(benchmark::State& state) { runExclusion(state, false); }

void exclusionSizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"k", "N"});
    const int64_t largest[] = {0, 4096, 2048, 1024, 256};
    for (int64_t k = 1; k <= 4; ++k) {
        for (int64_t n = 16; n <= largest[k]; n *= 2) {
            b->Args({k, n});
        }
    }
}
BENCHMARK(BM_EllipseExclusion)->Apply(exclusionSizes)->Unit(benchmark::kMillisecond);

void noOutlierSizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"k", "N"});
    for (int64_t k = 1; k <= 2; ++k) {
        for (int64_t n = 16; n <= (k == 1 ? 4096 : 1024); n *= 2) {
            b->Args({k, n});
        }
    }
}
BENCHMARK(BM_EllipseExclusionNoOutliers)->Apply(noOutlierSizes)->Unit(benchmark::kMillisecond);

}  // namespace
