// Prints the exported name of every row of the fit entry table, one per
// line, so that the build can check that each has a fuzz target.
#include <cstdio>

#include "fit_entries.h"

int main() {
    for (const korfit_hardening::FitEntry& entry : korfit_hardening::fitEntries()) {
        std::printf("%s\n", entry.name);
    }
    return 0;
}
