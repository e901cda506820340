// Line fit benchmarks: the all-points least-squares fit over growing point
// counts through both entries, against a plain pass summing x and y and a
// plain pass forming the five moments over the same array, and the searches (exhaustive k = 1, 2, 3, sorted windows,
// minimum zone) over growing N, reported per candidate.
//
// Candidates per fit: k = 1: N; k = 2: N(N-1)/2; k = 3: N(N-1)(N-2)/6;
// sorted windows: (k + 1) windows per pair, N(N-1)/2 pairs; minimum zone:
// the same count of bands. Pair searches also sort N points per pair, so
// their time per candidate grows like N log N / (k + 1).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "bench_support.h"
#include "korfit/korfit.h"

namespace {

// Points along a noisy line with a few far outliers (fixed seed).
std::vector<kmath_vect> makePoints(int64_t count) {
    std::mt19937_64 engine(20240611);
    std::uniform_real_distribution<double> along(-500.0, 500.0);
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    std::vector<kmath_vect> points(static_cast<size_t>(count));
    for (size_t i = 0; i < points.size(); ++i) {
        const double t = along(engine);
        const double offset = (i % 97 == 13) ? 40.0 : noise(engine);
        points[i] = kmath_vect{1000.0 + 0.8 * t - 0.6 * offset, -2000.0 + 0.6 * t + 0.8 * offset};
    }
    return points;
}

struct LineFixture {
    explicit LineFixture(int64_t count) : points(makePoints(count)) {
        kstd_vector_kmath_vect_construct(&vector, static_cast<int32_t>(count));
        for (size_t i = 0; i < points.size(); ++i) {
            vector.begin[i] = points[i];
        }
        kmath_lineFitParams_init(&params);
        kmath_lineFitResult_construct(&result);
    }
    ~LineFixture() {
        kmath_lineFitResult_destruct(&result);
        kstd_vector_kmath_vect_destruct(&vector);
    }
    LineFixture(const LineFixture&) = delete;
    LineFixture& operator=(const LineFixture&) = delete;

    std::vector<kmath_vect> points;
    kstd_vector_kmath_vect vector{};
    kmath_lineFitParams params{};
    kmath_lineFitResult result{};
};

using korfit_bench::reportFailure;

// ---- the baseline: one pass summing x and y ------------------------------

void BM_SumXY(benchmark::State& state) { korfit_bench::sumXYPass(state, makePoints(state.range(0))); }
BENCHMARK(BM_SumXY)->RangeMultiplier(10)->Range(100, 1000000);

// The five-moment floor: what the all-points fit reads and computes.
void BM_FiveMoments(benchmark::State& state) { korfit_bench::fiveMomentsPass(state, makePoints(state.range(0))); }
BENCHMARK(BM_FiveMoments)->RangeMultiplier(10)->Range(100, 1000000);

// ---- ignoreCount 0 -------------------------------------------------------

void BM_LineFitVector(benchmark::State& state) {
    LineFixture fixture(state.range(0));
    for (auto _ : state) {
        const kStatus status = kmath_lineFitVector(&fixture.vector, &fixture.params, &fixture.result);
        reportFailure(state, status);
        benchmark::DoNotOptimize(fixture.result.rms);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LineFitVector)->RangeMultiplier(10)->Range(100, 1000000);

// The array entry fits the caller's array directly for ignoreCount 0 (no
// copy, no allocation).
void BM_LineFitArray(benchmark::State& state) {
    LineFixture fixture(state.range(0));
    const auto count = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        const kStatus status = kmath_lineFit(fixture.points.data(), count, &fixture.params, &fixture.result);
        reportFailure(state, status);
        benchmark::DoNotOptimize(fixture.result.rms);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LineFitArray)->RangeMultiplier(10)->Range(100, 1000000);

// What the array entry's local copy for the searches costs by itself: built from the array in
// one copy (as the entry does), and, for comparison, constructed zero-filled
// and then copied into (as it did before).
void BM_LocalCopyFromArray(benchmark::State& state) {
    const std::vector<kmath_vect> points = makePoints(state.range(0));
    const auto count = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        kstd_vector_kmath_vect local;
        if (kstd_vector_kmath_vect_constructFromArray(&local, points.data(), count) < 0) {
            state.SkipWithError("construction failed");
            break;
        }
        benchmark::DoNotOptimize(local.begin);
        kstd_vector_kmath_vect_destruct(&local);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LocalCopyFromArray)->Arg(1000000);

void BM_LocalCopyZeroFilledThenCopied(benchmark::State& state) {
    const std::vector<kmath_vect> points = makePoints(state.range(0));
    const auto count = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        kstd_vector_kmath_vect local;
        kmath_vect* begin = nullptr;
        if (kstd_vector_kmath_vect_construct(&local, count) < 0 || kstd_vector_kmath_vect_getBegin(&local, &begin) < 0) {
            state.SkipWithError("construction failed");
            break;
        }
        std::memcpy(begin, points.data(), points.size() * sizeof(kmath_vect));
        benchmark::DoNotOptimize(local.begin);
        kstd_vector_kmath_vect_destruct(&local);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LocalCopyZeroFilledThenCopied)->Arg(1000000);

// ---- searches, per candidate ---------------------------------------------

double candidatesOf(int64_t n, int32_t ignoreCount, int32_t mode) {
    const auto N = static_cast<double>(n);
    const double pairs = N * (N - 1) / 2;
    if (mode == 1 || ignoreCount >= 4) {
        return pairs * (ignoreCount + 1);
    }
    if (ignoreCount == 1) {
        return N;
    }
    if (ignoreCount == 2) {
        return pairs;
    }
    return N * (N - 1) * (N - 2) / 6;
}

void runSearch(benchmark::State& state, int32_t ignoreCount, int32_t mode) {
    LineFixture fixture(state.range(0));
    fixture.params.ignoreCount = ignoreCount;
    fixture.params.mode = mode;
    for (auto _ : state) {
        const kStatus status = kmath_lineFitVector(&fixture.vector, &fixture.params, &fixture.result);
        reportFailure(state, status);
        benchmark::DoNotOptimize(fixture.result.rms);
    }
    const double candidates = candidatesOf(state.range(0), ignoreCount, mode);
    state.SetItemsProcessed(static_cast<int64_t>(static_cast<double>(state.iterations()) * candidates));
    state.counters["candidates"] = candidates;
    state.counters["per_candidate"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * candidates, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ExhaustiveK1(benchmark::State& state) { runSearch(state, 1, 0); }
void BM_ExhaustiveK2(benchmark::State& state) { runSearch(state, 2, 0); }
void BM_ExhaustiveK3(benchmark::State& state) { runSearch(state, 3, 0); }
void BM_SortedWindowsK4(benchmark::State& state) { runSearch(state, 4, 0); }
void BM_SortedWindowsK5(benchmark::State& state) { runSearch(state, 5, 0); }
void BM_SortedWindowsK6(benchmark::State& state) { runSearch(state, 6, 0); }
void BM_SortedWindowsK16(benchmark::State& state) { runSearch(state, 16, 0); }
void BM_MinimumZoneK0(benchmark::State& state) { runSearch(state, 0, 1); }
void BM_MinimumZoneK1(benchmark::State& state) { runSearch(state, 1, 1); }
void BM_MinimumZoneK2(benchmark::State& state) { runSearch(state, 2, 1); }
void BM_MinimumZoneK3(benchmark::State& state) { runSearch(state, 3, 1); }
void BM_MinimumZoneK4(benchmark::State& state) { runSearch(state, 4, 1); }

// Time per fit is the figure for the pair searches at large N (their
// per-candidate figure counts every pair, of which few are measured); the
// growth per doubling of N is the ratio of neighbouring rows.
BENCHMARK(BM_ExhaustiveK1)->RangeMultiplier(10)->Range(100, 100000);
BENCHMARK(BM_ExhaustiveK2)->RangeMultiplier(4)->Range(64, 4096);
BENCHMARK(BM_ExhaustiveK3)->RangeMultiplier(2)->Range(32, 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortedWindowsK4)->RangeMultiplier(2)->Range(32, 2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortedWindowsK5)->RangeMultiplier(2)->Range(32, 2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortedWindowsK6)->RangeMultiplier(2)->Range(32, 2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortedWindowsK16)->RangeMultiplier(2)->Range(32, 256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinimumZoneK0)->RangeMultiplier(2)->Range(32, 131072)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinimumZoneK0)->Arg(100000)->Unit(benchmark::kMillisecond);  // against BM_SumXY/100000
BENCHMARK(BM_MinimumZoneK1)->RangeMultiplier(2)->Range(32, 16384)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinimumZoneK2)->RangeMultiplier(2)->Range(32, 16384)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinimumZoneK3)->RangeMultiplier(2)->Range(32, 16384)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinimumZoneK4)->RangeMultiplier(2)->Range(32, 16384)->Unit(benchmark::kMillisecond);

}  // namespace
