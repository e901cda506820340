// What the benchmark programs share: the failure report and the plain pass
// summing x and y that the fits are measured against.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "korfit/korfit.h"

namespace korfit_bench {

// Marks the run as failed (its figures are then not reported) on a negative
// status.
inline void reportFailure(benchmark::State& state, kStatus status) {
    if (status < 0) {
        char message[64];
        std::snprintf(message, sizeof(message), "fit failed: 0x%08X", static_cast<unsigned>(status));
        state.SkipWithError(message);
    }
}

// The baseline: one plain pass summing x and y over the points, counted per
// point.
inline void sumXYPass(benchmark::State& state, const std::vector<kmath_vect>& points) {
    for (auto _ : state) {
        double sumX = 0.0;
        double sumY = 0.0;
        for (const kmath_vect& p : points) {
            sumX += p.x;
            sumY += p.y;
        }
        benchmark::DoNotOptimize(sumX);
        benchmark::DoNotOptimize(sumY);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}

// The five-moment floor: one plain pass forming sum x, sum y, sum x^2,
// sum xy and sum y^2, one running sum each (what a line fit of all points
// reads and computes, without the line), counted per point.
inline void fiveMomentsPass(benchmark::State& state, const std::vector<kmath_vect>& points) {
    for (auto _ : state) {
        double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0, syy = 0.0;
        for (const kmath_vect& p : points) {
            sx += p.x;
            sy += p.y;
            sxx += p.x * p.x;
            sxy += p.x * p.y;
            syy += p.y * p.y;
        }
        benchmark::DoNotOptimize(sx);
        benchmark::DoNotOptimize(sy);
        benchmark::DoNotOptimize(sxx);
        benchmark::DoNotOptimize(sxy);
        benchmark::DoNotOptimize(syy);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}

}  // namespace korfit_bench
