// Ellipse fit benchmarks, one binary:
//  - the direct fit (residual pass included) over N = 1e2 .. 1e6 against one
//    plain pass summing x and y over the same array;
//  - the exclusion search for n = 8 .. 20 and k = 1 .. 3, reported per
//    subset ((n choose k) subsets, each one direct fit of n - k points);
//  - the fixed-point fit over N = 1e2 .. 1e5 against the floating-point fit
//    of the same points (divided by 256).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "bench_support.h"
#include "korfit/korfit.h"

namespace {

// Points near an ellipse with semi-axes 300 and 120 about (1000, -2000),
// 1 % radial noise (fixed seed).
std::vector<kmath_vect> makePoints(int64_t count) {
    std::mt19937_64 engine(20261225);
    std::uniform_real_distribution<double> angle(0.0, 6.283185307179586);
    std::uniform_real_distribution<double> noise(-0.01, 0.01);
    std::vector<kmath_vect> points(static_cast<size_t>(count));
    for (kmath_vect& p : points) {
        const double t = angle(engine);
        const double r = 1.0 + noise(engine);
        const double x = 300.0 * r * std::cos(t);
        const double y = 120.0 * r * std::sin(t);
        p = kmath_vect{1000.0 + 0.8 * x - 0.6 * y, -2000.0 + 0.6 * x + 0.8 * y};
    }
    return points;
}

struct Fixture {
    explicit Fixture(int64_t count) : points(makePoints(count)) {
        kstd_vector_kmath_vect_construct(&vector, static_cast<int32_t>(count));
        for (size_t i = 0; i < points.size(); ++i) {
            vector.begin[i] = points[i];
        }
        kmath_ellipseFitParams_init(&params);
        kmath_ellipseFitResult_construct(&result);
    }
    ~Fixture() {
        kmath_ellipseFitResult_destruct(&result);
        kstd_vector_kmath_vect_destruct(&vector);
    }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    std::vector<kmath_vect> points;
    kstd_vector_kmath_vect vector{};
    kmath_ellipseFitParams params{};
    kmath_ellipseFitResult result{};
};

void reportFailure(benchmark::State& state, kStatus status, const kmath_ellipseFitResult& result) {
    if (status < 0 || result.accepted != 1) {
        char message[64];
        std::snprintf(message, sizeof(message), "fit failed: 0x%08X", static_cast<unsigned>(status));
        state.SkipWithError(message);
    }
}

// ---- the baseline: one pass summing x and y ------------------------------

void BM_SumXY(benchmark::State& state) { korfit_bench::sumXYPass(state, makePoints(state.range(0))); }
BENCHMARK(BM_SumXY)->RangeMultiplier(10)->Range(100, 1000000);

// ---- the direct fit ---------------------------------------------------------

void BM_EllipseFitVector(benchmark::State& state) {
    Fixture fixture(state.range(0));
    for (auto _ : state) {
        const kStatus status = kmath_ellipseFitVector(&fixture.vector, &fixture.params, &fixture.result);
        reportFailure(state, status, fixture.result);
        benchmark::DoNotOptimize(fixture.result.rms);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EllipseFitVector)->RangeMultiplier(10)->Range(100, 1000000);

// ---- the exclusion search, per subset ---------------------------------------

double subsetsOf(int64_t n, int64_t k) {
    double c = 1.0;
    for (int64_t i = 0; i < k; ++i) {
        c = c * static_cast<double>(n - i) / static_cast<double>(i + 1);
    }
    return c;
}

void BM_EllipseExclusion(benchmark::State& state) {
    Fixture fixture(state.range(0));
    fixture.params.ignoreCount = static_cast<int32_t>(state.range(1));
    for (auto _ : state) {
        const kStatus status = kmath_ellipseFitVector(&fixture.vector, &fixture.params, &fixture.result);
        reportFailure(state, status, fixture.result);
        benchmark::DoNotOptimize(fixture.result.rms);
    }
    const double subsets = subsetsOf(state.range(0), state.range(1));
    state.counters["subsets"] = subsets;
    state.counters["per_subset"] = benchmark::Counter(static_cast<double>(state.iterations()) * subsets,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EllipseExclusion)->ArgsProduct({{8, 12, 16, 20}, {1, 2, 3}});

// ---- the fixed-point fit against the float fit of the same points ----------

struct FixedFixture {
    explicit FixedFixture(int64_t count) {
        for (const kmath_vect& p : makePoints(count)) {
            fixed.push_back({static_cast<int32_t>(std::lround(p.x * 256.0)), static_cast<int32_t>(std::lround(p.y * 256.0))});
            units.push_back({fixed.back().x / 256.0, fixed.back().y / 256.0});
        }
        kmath_ellipseFitParams_init(&params);
        kmath_ellipseFitResult_construct(&result);
    }
    ~FixedFixture() { kmath_ellipseFitResult_destruct(&result); }
    FixedFixture(const FixedFixture&) = delete;
    FixedFixture& operator=(const FixedFixture&) = delete;

    std::vector<kmath_point32_8> fixed;
    std::vector<kmath_vect> units;
    kmath_ellipseFitParams params{};
    kmath_ellipseFitResult result{};
};

void BM_EllipseFit32_8(benchmark::State& state) {
    FixedFixture fixture(state.range(0));
    const auto count = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        const kStatus status = kmath_ellipseFit32_8(fixture.fixed.data(), count, &fixture.params, &fixture.result);
        reportFailure(state, status, fixture.result);
        benchmark::DoNotOptimize(fixture.result.rms);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EllipseFit32_8)->RangeMultiplier(10)->Range(100, 100000);

// The float fit of the same points through the array entry (which, like the
// fixed-point entry's residual, copies the points once).
void BM_EllipseFitSamePointsAsFloat(benchmark::State& state) {
    FixedFixture fixture(state.range(0));
    const auto count = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        const kStatus status = kmath_ellipseFit(fixture.units.data(), count, &fixture.params, &fixture.result);
        reportFailure(state, status, fixture.result);
        benchmark::DoNotOptimize(fixture.result.rms);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EllipseFitSamePointsAsFloat)->RangeMultiplier(10)->Range(100, 100000);

}  // namespace
