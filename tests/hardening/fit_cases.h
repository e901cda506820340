// Inputs that take every path of every fit entry: all points, each search,
// the failure rows, the array and vector forms. The allocation-failure loop
// and the concurrency test run every case.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "fit_entries.h"

namespace korfit_hardening {

struct FitCase {
    std::string name;  // a valid test name: entry and path
    const FitEntry* entry;
    FitInput input;
};

std::vector<FitCase> fitCases();

// Test parameters print as their name.
inline void PrintTo(const FitCase& c, std::ostream* out) {
    *out << c.name;
}

}  // namespace korfit_hardening
