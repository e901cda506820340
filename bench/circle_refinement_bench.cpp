// Circle refinement benchmarks: the geometric refinement with 3 parameters
// (refine after the Kasa fit) and with 2 (refine after the weighted entry's
// fixed-radius fit) on 1e2 .. 1e6 (1e5 for 2) points, against the Kasa fit of the same
// points, with the solver's iterations counted; the fixed-radius centre
// refinement per call; the fixed-radius search for n = 10..60, k = 1..4, per
// candidate triple; and, as counters, how often the refinement keeps its
// start circle on noisy arcs of 10 to 360 degrees from every algebraic start.
//
// Iterations: this program defines kmath_levmarqsolve_minimize itself (the
// executable exports it, so the fit library's calls resolve here first),
// forwards to the runtime's and adds up the solver's iterationCount.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "korfit/korfit.h"
#include "korrt/levmarq.h"

namespace {

int64_t gSolverIterations = 0;
int64_t gSolverRuns = 0;
int64_t gSolverStalled = 0;  // runs ended because no step lowered the cost any more

}  // namespace

extern "C" kStatus kmath_levmarqsolve_minimize(kmath_levmarqsolve* solver, double* finalCost) {
    using Minimize = kStatus (*)(kmath_levmarqsolve*, double*);
    static const auto real = reinterpret_cast<Minimize>(dlsym(RTLD_NEXT, "kmath_levmarqsolve_minimize"));
    const kStatus status = real(solver, finalCost);
    gSolverIterations += solver->iterationCount;
    gSolverRuns += 1;
    gSolverStalled += solver->stopReason == kmath_levmarqStopStalled ? 1 : 0;
    return status;
}

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// n points on an arc of `span` radians of the circle (3, -2, 5), Gaussian
// noise sigma * 5 (fixed seed).
std::vector<kmath_vect> arcPoints(int64_t n, double span, double sigma, uint64_t seed = 20261225) {
    std::mt19937_64 engine(seed);
    std::normal_distribution<double> noise(0.0, sigma * 5.0);
    std::vector<kmath_vect> points(static_cast<size_t>(n));
    const double step = span / static_cast<double>(n);
    for (size_t i = 0; i < points.size(); ++i) {
        const double t = 0.2 + step * static_cast<double>(i);
        points[i] = kmath_vect{3.0 + 5.0 * std::cos(t) + noise(engine), -2.0 + 5.0 * std::sin(t) + noise(engine)};
    }
    return points;
}

struct CircleFixture {
    explicit CircleFixture(std::vector<kmath_vect> p) : points(std::move(p)), weights(points.size(), 1.0) {
        kmath_circleFitParams_init(&params);
        kmath_circleFitResult_construct(&result);
    }
    ~CircleFixture() { kmath_circleFitResult_destruct(&result); }
    CircleFixture(const CircleFixture&) = delete;
    CircleFixture& operator=(const CircleFixture&) = delete;

    kStatus fit() { return kmath_circleFit(points.data(), static_cast<int32_t>(points.size()), &params, &result); }
    kStatus fitWeighted() {
        return kmath_circleFitWeighted(points.data(), static_cast<int32_t>(points.size()), weights.data(), &params,
                                       &result);
    }

    std::vector<kmath_vect> points;
    std::vector<double> weights;
    kmath_circleFitParams params{};
    kmath_circleFitResult result{};
};

void stopOnFailure(benchmark::State& state, kStatus status) {
    if (status < 0) {
        state.SkipWithError("fit failed");
    }
}

// Time per point, and per point per solver iteration when the solver ran.
void report(benchmark::State& state, int64_t n, int64_t iterations, int64_t runs) {
    state.SetItemsProcessed(state.iterations() * n);
    if (runs > 0) {
        const double perCall = static_cast<double>(iterations) / static_cast<double>(runs);
        state.counters["solverIterations"] = perCall;
        state.counters["stalledRuns"] = static_cast<double>(gSolverStalled) / static_cast<double>(runs);
        state.counters["pointIterations"] =
            benchmark::Counter(static_cast<double>(n) * perCall * static_cast<double>(state.iterations()),
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

// Free radius: refine 0 is the Kasa fit alone, refine 1 adds the
// 3-parameter refinement.
void BM_FreeRadius(benchmark::State& state) {
    CircleFixture f(arcPoints(state.range(0), 300.0 * kDegree, 0.01));
    f.params.refine = static_cast<int32_t>(state.range(1));
    gSolverIterations = 0;
    gSolverRuns = 0;
    gSolverStalled = 0;
    for (auto _ : state) {
        stopOnFailure(state, f.fit());
        benchmark::DoNotOptimize(f.result.center);
    }
    report(state, state.range(0), gSolverIterations, gSolverRuns);
}
BENCHMARK(BM_FreeRadius)->ArgsProduct({{100, 1000, 10000, 100000, 1000000}, {0, 1}})->ArgNames({"n", "refine"});

// Fixed radius through the weighted entry: refine 0 is the weighted Kasa
// centre with the radius, refine 1 adds the 2-parameter refinement.
void BM_FixedRadiusWeighted(benchmark::State& state) {
    CircleFixture f(arcPoints(state.range(0), 300.0 * kDegree, 0.01));
    f.params.mode = 1;
    f.params.fixedRadius = 5.0;
    f.params.refine = static_cast<int32_t>(state.range(1));
    gSolverIterations = 0;
    gSolverRuns = 0;
    gSolverStalled = 0;
    for (auto _ : state) {
        stopOnFailure(state, f.fitWeighted());
        benchmark::DoNotOptimize(f.result.center);
    }
    report(state, state.range(0), gSolverIterations, gSolverRuns);
}
BENCHMARK(BM_FixedRadiusWeighted)->ArgsProduct({{100, 1000, 10000, 100000}, {0, 1}})->ArgNames({"n", "refine"});

void BM_CentreRefinement(benchmark::State& state) {
    const std::vector<kmath_vect> points = arcPoints(state.range(0), 300.0 * kDegree, 0.01);
    const kmath_vect start{3.2, -1.9};
    kmath_vect centre{0.0, 0.0};
    gSolverIterations = 0;
    gSolverRuns = 0;
    gSolverStalled = 0;
    for (auto _ : state) {
        stopOnFailure(state, kmath_refineCircleFixedRadiusCenterPosition(
                                 points.data(), static_cast<int32_t>(points.size()), &start, 5.0, &centre));
        benchmark::DoNotOptimize(centre);
    }
    report(state, state.range(0), gSolverIterations, gSolverRuns);
}
BENCHMARK(BM_CentreRefinement)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->ArgName("n");

// The fixed-radius search, per candidate triple: n points on the circle with
// k far outliers.
void BM_FixedRadiusSearch(benchmark::State& state) {
    const int64_t n = state.range(0);
    const int64_t k = state.range(1);
    std::vector<kmath_vect> points = arcPoints(n, 2.0 * std::numbers::pi, 0.002);
    for (int64_t i = 0; i < k; ++i) {
        points[static_cast<size_t>(i * (n / k))].x += 40.0 + 3.0 * static_cast<double>(i);
    }
    CircleFixture f(points);
    f.params.mode = 1;
    f.params.fixedRadius = 5.0;
    f.params.ignoreCount = static_cast<int32_t>(k);
    for (auto _ : state) {
        stopOnFailure(state, f.fit());
        benchmark::DoNotOptimize(f.result.center);
    }
    const double triples = static_cast<double>(n * (n - 1) * (n - 2) / 6);
    state.counters["perTriple"] = benchmark::Counter(triples * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FixedRadiusSearch)
    ->ArgsProduct({{10, 20, 40, 60}, {1, 2, 3, 4}})
    ->ArgNames({"n", "k"})
    ->Unit(benchmark::kMillisecond);

// How often the refinement keeps its start circle (the refined one fitted
// worse): 200 noisy arcs per span (noise 5% and 20% of the radius, every
// other arc with an extra point near the centre), for every start. A kept
// start comes back bit for bit, so it is told by comparing with the start.
void BM_RefinementKeepsStart(benchmark::State& state) {
    const double span = static_cast<double>(state.range(0)) * kDegree;
    struct Start {
        int32_t mode;
        int32_t method;
    };
    const Start starts[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}};
    int64_t runs = 0;
    int64_t kept = 0;
    int64_t keptNearCentre = 0;
    int64_t runsNearCentre = 0;
    int64_t keptFixed = 0;
    int64_t runsFixed = 0;
    for (auto _ : state) {
        runs = kept = keptNearCentre = runsNearCentre = keptFixed = runsFixed = 0;
        for (int trial = 0; trial < 200; ++trial) {
            const double sigma = trial % 4 < 2 ? 0.05 : 0.2;
            std::vector<kmath_vect> points = arcPoints(20, span, sigma, 1000 + static_cast<uint64_t>(trial));
            const bool nearCentre = trial % 2 == 1;
            if (nearCentre) {
                points.push_back({3.0 + 0.3 * std::cos(trial), -2.0 + 0.3 * std::sin(trial)});
            }
            for (const Start& s : starts) {
                CircleFixture f(points);
                f.params.mode = s.mode;
                f.params.fixedRadius = 5.0;
                f.params.algebraicMethod = s.method;
                // The start: the same path without the refinement; mode 1
                // with an algebraic method starts from that method's centre.
                CircleFixture start(points);
                start.params = f.params;
                start.params.mode = s.mode == 1 && s.method != 0 ? 0 : s.mode;
                if (start.fit() < 0) {
                    continue;
                }
                if (start.params.mode != s.mode) {
                    start.result.radius = 5.0;
                }
                f.params.refine = 1;
                if (f.fit() < 0) {
                    continue;
                }
                const bool same = f.result.center.x == start.result.center.x &&
                                  f.result.center.y == start.result.center.y &&
                                  f.result.radius == start.result.radius;
                ++runs;
                kept += same ? 1 : 0;
                runsNearCentre += nearCentre ? 1 : 0;
                keptNearCentre += same && nearCentre ? 1 : 0;
                runsFixed += s.mode == 1 ? 1 : 0;
                keptFixed += same && s.mode == 1 ? 1 : 0;
            }
        }
    }
    state.counters["runs"] = static_cast<double>(runs);
    state.counters["keptPercent"] = 100.0 * static_cast<double>(kept) / static_cast<double>(runs);
    state.counters["keptFreeRadiusPercent"] =
        100.0 * static_cast<double>(kept - keptFixed) / static_cast<double>(runs - runsFixed);
    state.counters["keptFixedRadiusPercent"] = 100.0 * static_cast<double>(keptFixed) / static_cast<double>(runsFixed);
    state.counters["keptNearCentrePercent"] =
        100.0 * static_cast<double>(keptNearCentre) / static_cast<double>(runsNearCentre);
}
BENCHMARK(BM_RefinementKeepsStart)
    ->Arg(10)->Arg(30)->Arg(45)->Arg(90)->Arg(180)->Arg(270)->Arg(360)
    ->ArgName("spanDegrees")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
