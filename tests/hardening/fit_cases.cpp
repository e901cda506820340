#include "fit_cases.h"

#include <cmath>
#include <limits>

namespace korfit_hardening {

namespace {

// Twelve points near y = 0.5 x + 1 with a small deterministic wobble and two
// far outliers (indices 3 and 8), so that every search has a clear winner.
std::vector<kmath_vect> lineWithOutliers() {
    std::vector<kmath_vect> points;
    for (int i = 0; i < 12; ++i) {
        const double x = i;
        const double wobble = 0.01 * ((i * 7) % 5 - 2);
        points.push_back({x, 0.5 * x + 1.0 + wobble});
    }
    points[3].y += 5.0;
    points[8].y -= 4.0;
    return points;
}

std::vector<kmath_vect> coincident() {
    return std::vector<kmath_vect>(6, kmath_vect{2.5, -1.5});
}

std::vector<kmath_vect> squareCorners() {
    return {{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}};
}

struct LinePath {
    const char* name;
    int32_t ignoreCount;
    int32_t mode;
    std::vector<kmath_vect> points;
    double rmsThreshold = std::numeric_limits<double>::infinity();
};

std::vector<LinePath> linePaths() {
    return {
        {"allPoints", 0, 0, lineWithOutliers()},
        {"exclude1", 1, 0, lineWithOutliers()},
        {"exclude2", 2, 0, lineWithOutliers()},
        {"exclude3", 3, 0, lineWithOutliers(), 0.05},
        {"sortedWindows4", 4, 0, lineWithOutliers()},
        // Regression: with more points left out than kept (k > N - k) the
        // sliding window wrote past the end of its point vector.
        {"sortedWindowsMoreLeftOutThanKept", 7, 0, lineWithOutliers()},
        {"minimumZone", 0, 1, lineWithOutliers()},
        {"minimumZoneExclude2", 2, 1, lineWithOutliers()},
        {"nothingSearched", 3, 0, {{0.0, 0.0}, {1.0, 1.0}}},
        {"onePointDegenerate", 0, 0, {{1.0, 2.0}}},
        {"isotropicDegenerate", 0, 0, squareCorners()},
        {"subsetOfOneDegenerate", 2, 0, {{0.0, 0.0}, {1.0, 1.0}, {2.0, 0.0}}},
        {"sortedWindowsCoincident", 4, 0, coincident()},
        {"minimumZoneCoincident", 1, 1, coincident()},
        {"badMode", 0, 2, lineWithOutliers()},
        {"negativeThreshold", 0, 0, lineWithOutliers(), -1.0},
        {"negativeIgnoreCount", -1, 0, lineWithOutliers()},
    };
}

}  // namespace

std::vector<FitCase> fitCases() {
    std::vector<FitCase> cases;
    for (const char* entryName : {"kmath_lineFit", "kmath_lineFitVector"}) {
        const FitEntry* entry = findFitEntry(entryName);
        for (const LinePath& path : linePaths()) {
            FitInput input;
            input.params.ignoreCount = path.ignoreCount;
            input.params.mode = path.mode;
            input.params.rmsThreshold = path.rmsThreshold;
            input.points = path.points;
            cases.push_back({std::string(entryName) + "_" + path.name, entry, input});
        }
    }
    // The array entry with a count of 0 and below fits an empty set.
    FitInput negativeCount;
    negativeCount.points = lineWithOutliers();
    negativeCount.arrayCount = -3;
    cases.push_back({"kmath_lineFit_negativeCount", findFitEntry("kmath_lineFit"), negativeCount});
    return cases;
}

}  // namespace korfit_hardening
