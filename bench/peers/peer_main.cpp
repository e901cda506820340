// korfit_peer_bench: `--accuracy` prints the accuracy tables; otherwise the
// timed comparisons run with Google Benchmark's usual flags.
#include <benchmark/benchmark.h>

#include <cstring>

#include "peer_accuracy.h"
#include "peer_speed.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--accuracy") == 0) {
            peers::printAccuracyTables();
            return 0;
        }
    }
    peers::registerSpeedBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
