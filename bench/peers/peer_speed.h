// Registration of the timed comparisons (Google Benchmark).
#pragma once

namespace peers {

void registerSpeedBenchmarks();

}  // namespace peers
