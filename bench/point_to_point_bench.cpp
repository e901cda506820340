// Point-to-point fit: time per pair of each dof, weighted and not, for
// N = 1e2 .. 1e6 pairs. The baseline is one plain pass over the pairs that
// forms the fifteen sums, so the ratio shows what the fit costs beyond
// reading its input once.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "korfit/korfit.h"

namespace {

constexpr uint64_t kSeed = 20240601;  // fixed data for every run

struct Pairs {
    std::vector<kmath_vect> to;
    std::vector<kmath_vect> from;
    std::vector<double> weights;
};

Pairs makePairs(int64_t n) {
    std::mt19937_64 engine(kSeed);
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::uniform_real_distribution<double> weight(0.5, 2.0);
    const double c = std::cos(0.7), s = std::sin(0.7);
    Pairs p;
    for (int64_t i = 0; i < n; ++i) {
        const kmath_vect f{coordinate(engine), coordinate(engine)};
        p.from.push_back(f);
        p.to.push_back({1.2 * (c * f.x - s * f.y) + 5.0 + noise(engine), 0.9 * (s * f.x + c * f.y) - 3.0 + noise(engine)});
        p.weights.push_back(weight(engine));
    }
    return p;
}

void fit(benchmark::State& state, bool weighted) {
    const int64_t n = state.range(0);
    const Pairs p = makePairs(n);
    kmath_pointToPointFitParams params;
    kmath_pointToPointFitParams_init(&params);
    params.dof = static_cast<int32_t>(state.range(1));
    kmath_pointToPointFitResult result;
    kmath_pointToPointFitResult_construct(&result);
    for (auto _ : state) {
        const kStatus status =
            weighted ? kmath_pointToPointFitWeighted(&params, p.to.data(), p.from.data(), p.weights.data(),
                                                     static_cast<int32_t>(n), &result)
                     : kmath_pointToPointFit(&params, p.to.data(), p.from.data(), static_cast<int32_t>(n), &result);
        if (status != 0) {
            state.SkipWithError("fit failed");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_PointToPointFit(benchmark::State& state) { fit(state, false); }
void BM_PointToPointFitWeighted(benchmark::State& state) { fit(state, true); }

// The vector entry on the same pairs, held in runtime vectors built before
// the timing: the array entry's time over this one is what the array entry
// costs beyond the fit.
void BM_PointToPointFitVector(benchmark::State& state) {
    const int64_t n = state.range(0);
    const Pairs p = makePairs(n);
    kstd_vector_kmath_vect to;
    kstd_vector_kmath_vect from;
    kstd_vector_kmath_vect_constructFromArray(&to, p.to.data(), static_cast<int32_t>(n));
    kstd_vector_kmath_vect_constructFromArray(&from, p.from.data(), static_cast<int32_t>(n));
    kmath_pointToPointFitParams params;
    kmath_pointToPointFitParams_init(&params);
    params.dof = static_cast<int32_t>(state.range(1));
    kmath_pointToPointFitResult result;
    kmath_pointToPointFitResult_construct(&result);
    for (auto _ : state) {
        if (kmath_pointToPointFitVector(&params, &to, &from, &result) != 0) {
            state.SkipWithError("fit failed");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * n);
    kstd_vector_kmath_vect_destruct(&to);
    kstd_vector_kmath_vect_destruct(&from);
}

// One pass that forms the fifteen raw sums: the least any fit must do.
void BM_PointToPointSumsBaseline(benchmark::State& state) {
    const int64_t n = state.range(0);
    const Pairs p = makePairs(n);
    for (auto _ : state) {
        double sums[15] = {};
        for (int64_t i = 0; i < n; ++i) {
            const double u = p.to[static_cast<size_t>(i)].x, v = p.to[static_cast<size_t>(i)].y;
            const double x = p.from[static_cast<size_t>(i)].x, y = p.from[static_cast<size_t>(i)].y;
            sums[0] += 1.0;
            sums[1] += u;
            sums[2] += v;
            sums[3] += u * u;
            sums[4] += v * v;
            sums[5] += u * v;
            sums[6] += x;
            sums[7] += y;
            sums[8] += x * x;
            sums[9] += y * y;
            sums[10] += x * y;
            sums[11] += u * x;
            sums[12] += u * y;
            sums[13] += v * x;
            sums[14] += v * y;
        }
        benchmark::DoNotOptimize(sums);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void pairCounts(benchmark::internal::Benchmark* b) {
    for (int64_t n = 100; n <= 1000000; n *= 10) {
        for (int64_t dof = 3; dof <= 6; ++dof) {
            b->Args({n, dof});
        }
    }
}

}  // namespace

BENCHMARK(BM_PointToPointFit)->Apply(pairCounts)->ArgNames({"pairs", "dof"});
BENCHMARK(BM_PointToPointFitWeighted)->Apply(pairCounts)->ArgNames({"pairs", "dof"});
BENCHMARK(BM_PointToPointFitVector)->Apply(pairCounts)->ArgNames({"pairs", "dof"});
BENCHMARK(BM_PointToPointSumsBaseline)->RangeMultiplier(10)->Range(100, 1000000)->ArgName("pairs");
