// Test helpers for the circle paths with a fixed radius or the refinement: an
// RAII result record, parameter records in one expression, and the fit
// entries (circle_fit_harness.h) called with them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "circle_fit_harness.h"
#include "circle_geometric_reference.h"
#include "korfit/korfit.h"
#include "runtime_vectors.h"

namespace korfit_test {

// A constructed kmath_circleFitResult, destructed at scope exit.
class RefinedCircleResult {
public:
    RefinedCircleResult() { EXPECT_EQ(kmath_circleFitResult_construct(&result_), 0); }
    ~RefinedCircleResult() { kmath_circleFitResult_destruct(&result_); }
    RefinedCircleResult(const RefinedCircleResult&) = delete;
    RefinedCircleResult& operator=(const RefinedCircleResult&) = delete;

    kmath_circleFitResult* get() { return &result_; }
    const kmath_circleFitResult* operator->() const { return &result_; }
    Circle circle() const { return {result_.center.x, result_.center.y, result_.radius}; }
    std::vector<int32_t> indices() const { return valuesOf(result_.ignoredIndices); }

private:
    kmath_circleFitResult result_{};
};

struct CircleSetup {
    int32_t mode = 0;
    double fixedRadius = 1.0;
    int32_t algebraicMethod = 0;
    int32_t refine = 0;
    int32_t ignoreCount = 0;
};

inline kmath_circleFitParams paramsFor(const CircleSetup& s) {
    kmath_circleFitParams params;
    EXPECT_EQ(kmath_circleFitParams_init(&params), 0);
    params.mode = s.mode;
    params.fixedRadius = s.fixedRadius;
    params.algebraicMethod = s.algebraicMethod;
    params.refine = s.refine;
    params.ignoreCount = s.ignoreCount;
    return params;
}

constexpr CircleEntry kUnweightedEntries[] = {CircleEntry::Array, CircleEntry::Vector};
constexpr CircleEntry kWeightedEntries[] = {CircleEntry::Weighted, CircleEntry::WeightedVector};

// Calls `entry`; the weighted entries get `weights` (all 1 when empty).
inline kStatus fitCircle(CircleEntry entry, const std::vector<kmath_vect>& points, const CircleSetup& setup,
                         kmath_circleFitResult* result, std::vector<double> weights = {}) {
    if (weights.empty()) {
        weights.assign(points.size(), 1.0);
    }
    return callCircle(entry, points, weights, paramsFor(setup), result);
}

// The points whose positions are not in `left`.
inline std::vector<kmath_vect> without(const std::vector<kmath_vect>& points, const std::vector<int32_t>& left) {
    std::vector<kmath_vect> kept;
    for (size_t i = 0; i < points.size(); ++i) {
        bool out = false;
        for (const int32_t j : left) {
            out = out || static_cast<size_t>(j) == i;
        }
        if (!out) {
            kept.push_back(points[i]);
        }
    }
    return kept;
}

}  // namespace korfit_test
