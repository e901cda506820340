// Point-to-line fit (dof 6): time per correspondence of the array entries,
// weighted and not, and of streaming through the exported accumulator, for
// N = 1e2 .. 1e6 correspondences. Streaming skips the second (rms) pass and
// the line queries, so it is the baseline the entries are compared with.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "korfit/korfit.h"

namespace {

constexpr uint64_t kSeed = 20240602;  // fixed data for every run
constexpr double kPi = 3.14159265358979323846;

struct Correspondences {
    std::vector<kmath_vect> points;
    std::vector<kmath_shapeFLine> lines;
    std::vector<double> weights;
};

Correspondences makeData(int64_t n) {
    std::mt19937_64 engine(kSeed);
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0);
    std::uniform_real_distribution<double> angle(-kPi, kPi);
    std::uniform_real_distribution<double> weight(0.5, 2.0);
    Correspondences c;
    for (int64_t i = 0; i < n; ++i) {
        const kmath_vect p{coordinate(engine), coordinate(engine)};
        const kmath_vect q{1.1 * p.x + 0.2 * p.y + 4.0, -0.3 * p.x + 0.9 * p.y - 2.0};
        const double a = angle(engine);
        kmath_shapeFLine line;
        kmath_shapeFLine_initCosSinDistance(&line, std::cos(a), std::sin(a), std::cos(a) * q.y - std::sin(a) * q.x);
        c.points.push_back(p);
        c.lines.push_back(line);
        c.weights.push_back(weight(engine));
    }
    return c;
}

void fit(benchmark::State& state, bool weighted) {
    const int64_t n = state.range(0);
    const Correspondences c = makeData(n);
    kmath_pointToLineFitParams params;
    kmath_pointToLineFitParams_init(&params);
    kmath_pointToLineFitResult result;
    kmath_pointToLineFitResult_construct(&result);
    for (auto _ : state) {
        const kStatus status =
            weighted ? kmath_pointToLineFitWeighted(&params, c.points.data(), c.lines.data(), c.weights.data(),
                                                    static_cast<int32_t>(n), &result)
                     : kmath_pointToLineFit(&params, c.points.data(), c.lines.data(), static_cast<int32_t>(n), &result);
        if (status != 0) {
            state.SkipWithError("fit failed");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_PointToLineFit(benchmark::State& state) { fit(state, false); }
void BM_PointToLineFitWeighted(benchmark::State& state) { fit(state, true); }

// The vector entry on the same correspondences, held in runtime vectors
// built before the timing: the array entry's time over this one is what the
// array entry costs beyond the fit.
void BM_PointToLineFitVector(benchmark::State& state) {
    const int64_t n = state.range(0);
    const Correspondences c = makeData(n);
    kstd_vector_kmath_vect points;
    kstd_vector_kmath_shapeFLine lines;
    kstd_vector_kmath_vect_constructFromArray(&points, c.points.data(), static_cast<int32_t>(n));
    kstd_vector_kmath_shapeFLine_construct(&lines, 0);
    for (const kmath_shapeFLine& line : c.lines) {
        kstd_vector_kmath_shapeFLine_pushBack(&lines, &line);
    }
    kmath_pointToLineFitParams params;
    kmath_pointToLineFitParams_init(&params);
    kmath_pointToLineFitResult result;
    kmath_pointToLineFitResult_construct(&result);
    for (auto _ : state) {
        if (kmath_pointToLineFitVector(&params, &points, &lines, &result) != 0) {
            state.SkipWithError("fit failed");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * n);
    kstd_vector_kmath_vect_destruct(&points);
    kstd_vector_kmath_shapeFLine_destruct(&lines);
}

// The caller streams precomputed (alpha, beta, gamma) through the exported
// update, then solves: one pass, no rms pass.
void BM_PointToLineStreaming(benchmark::State& state) {
    const int64_t n = state.range(0);
    const Correspondences c = makeData(n);
    std::vector<double> alpha, beta, gamma;
    for (const auto& line : c.lines) {
        double s = 0, co = 0;
        kmath_shapeFLine_getSine(&line, &s);
        kmath_shapeFLine_getCosine(&line, &co);
        alpha.push_back(-s);
        beta.push_back(co);
        gamma.push_back(-line.distance);
    }
    for (auto _ : state) {
        kfit_pointLineVals vals;
        kfit_pointLineVals_init_(&vals);
        for (int64_t i = 0; i < n; ++i) {
            const size_t k = static_cast<size_t>(i);
            kmath_pointToLineFitUpdateValsWeighted_(alpha[k], beta[k], gamma[k], c.points[k].x, c.points[k].y,
                                                   c.weights[k], &vals);
        }
        kmath_xformLinear t;
        if (kmath_pointToLineFit6Dof_(&vals, &t) != 0) {
            state.SkipWithError("solve failed");
            break;
        }
        benchmark::DoNotOptimize(t);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_PointToLineFit)->RangeMultiplier(10)->Range(100, 1000000)->ArgName("pairs");
BENCHMARK(BM_PointToLineFitWeighted)->RangeMultiplier(10)->Range(100, 1000000)->ArgName("pairs");
BENCHMARK(BM_PointToLineFitVector)->RangeMultiplier(10)->Range(100, 1000000)->ArgName("pairs");
BENCHMARK(BM_PointToLineStreaming)->RangeMultiplier(10)->Range(100, 1000000)->ArgName("pairs");
