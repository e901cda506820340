// The korfit program's input path: reading "x y" records from text and
// appending them to a runtime point vector, over growing record counts,
// against a baseline that only splits the same text into lines. Time per
// record should stay flat as the count grows (no quadratic behaviour).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include "input.h"
#include "korfit/korfit.h"

namespace {

std::string makeText(int64_t count) {
    std::mt19937_64 engine(20261225);
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    std::string text = "# bench\nx y\n";
    char line[64];
    for (int64_t i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "%.4f %.6f\n", 1250.0 + 0.01 * static_cast<double>(i),
                      340.0 + noise(engine));
        text += line;
    }
    return text;
}

void BM_ReadRecords(benchmark::State& state) {
    const std::string text = makeText(state.range(0));
    for (auto _ : state) {
        std::istringstream in(text);
        korfit_cli::RecordReader reader(in, "bench", korfit_cli::Columns{{"x", "y"}, false});
        kstd_vector_kmath_vect points;
        kstd_vector_kmath_vect_construct(&points, 0);
        while (reader.next()) {
            const kmath_vect p{reader.values()[0], reader.values()[1]};
            kstd_vector_kmath_vect_pushBack(&points, &p);
        }
        benchmark::DoNotOptimize(points.size);
        kstd_vector_kmath_vect_destruct(&points);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadRecords)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

// Baseline: only the line splitting of the same text.
void BM_SplitLines(benchmark::State& state) {
    const std::string text = makeText(state.range(0));
    for (auto _ : state) {
        std::istringstream in(text);
        korfit_cli::LineSource lines(in);
        std::size_t bytes = 0;
        while (auto line = lines.next()) {
            bytes += line->size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SplitLines)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

}  // namespace
