// Keeps the binary buildable before any family registers its searches.
#include <benchmark/benchmark.h>
