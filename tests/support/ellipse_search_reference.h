// The ellipse search leaving k points out, done the plain way: every subset
// of k points in the search's order (largest index first, the first index
// changing fastest), its kept points arranged as the search arranges them
// (the chosen points swapped to the end, in order) and fitted with the
// all-points entry; the strictly smallest rms wins, the earliest on ties.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ellipse_reference.h"
#include "runtime_vectors.h"

namespace korfit_test {

// The subsets of k of n indices in the search's order.
inline std::vector<std::vector<int32_t>> colexSubsets(int32_t n, int32_t k) {
    std::vector<std::vector<int32_t>> out;
    std::vector<int32_t> idx(k);
    for (int32_t i = 0; i < k; ++i) {
        idx[i] = k - 1 - i;
    }
    while (true) {
        out.push_back(idx);
        int32_t i = 0;
        for (; i < k; ++i) {
            if (++idx[i] < n - i) {
                for (int32_t j = i; j >= 1; --j) {
                    idx[j - 1] = idx[j] + 1;
                }
                break;
            }
        }
        if (i == k) {
            return out;
        }
    }
}

// The kept points of a subset: the chosen points swapped to the end, in order.
inline std::vector<kmath_vect> keptPoints(std::vector<kmath_vect> points, const std::vector<int32_t>& subset) {
    const auto n = static_cast<int32_t>(points.size());
    for (std::size_t i = 0; i < subset.size(); ++i) {
        std::swap(points[n - 1 - static_cast<int32_t>(i)], points[subset[i]]);
    }
    points.resize(points.size() - subset.size());
    return points;
}

struct SubsetFit {
    bool fitted = false;
    double rms = std::numeric_limits<double>::infinity();
    kmath_shapeEllipse ellipse{};
    std::vector<int32_t> subset;
};

// The fit of one subset's kept points.
inline SubsetFit fitOfSubset(const std::vector<kmath_vect>& points, const std::vector<int32_t>& subset) {
    SubsetFit fit;
    EllipseResult result;
    fit.subset = subset;
    if (fitEllipse(keptPoints(points, subset), result.get()) == 0) {
        fit.fitted = true;
        fit.rms = result->rms;
        fit.ellipse = result->ellipse;
    }
    return fit;
}

// The best of the first `limit` subsets (no subset: subset empty).
inline SubsetFit referenceSearch(const std::vector<kmath_vect>& points, int32_t k, std::size_t limit = SIZE_MAX) {
    SubsetFit best;
    const auto subsets = colexSubsets(static_cast<int32_t>(points.size()), k);
    for (std::size_t s = 0; s < subsets.size() && s < limit; ++s) {
        SubsetFit fit = fitOfSubset(points, subsets[s]);
        if (fit.fitted && fit.rms < best.rms) {
            best = fit;
        }
    }
    return best;
}

// The RMS distance of the points from their centroid: the size the rounding
// of an rms is measured against.
inline double spreadOf(const std::vector<kmath_vect>& points) {
    double mx = 0.0, my = 0.0;
    for (const kmath_vect& p : points) {
        mx += p.x;
        my += p.y;
    }
    mx /= static_cast<double>(points.size());
    my /= static_cast<double>(points.size());
    double sum = 0.0;
    for (const kmath_vect& p : points) {
        sum += (p.x - mx) * (p.x - mx) + (p.y - my) * (p.y - my);
    }
    return std::sqrt(sum / static_cast<double>(points.size()));
}

// The search's answer is the reference's: its subset is the reference's
// winner, or one tied with it within rounding (relative 1e-9, or 1e-12 of
// the data's spread and offset for the rms of points that lie exactly on
// the ellipse), and its record holds exactly the reference's fit of that
// subset.
inline void expectSameAsReference(const std::vector<kmath_vect>& points, int32_t k) {
    const SubsetFit expected = referenceSearch(points, k);
    EllipseResult result;
    const kStatus status = fitEllipse(points, result.get(), k);
    if (expected.subset.empty()) {
        EXPECT_EQ(status, kmath_errDegenerate);
        EXPECT_EQ(result->accepted, 0);
        return;
    }
    ASSERT_EQ(status, 0);
    const std::vector<int32_t> chosen = valuesOf(result->ignoredIndices);
    ASSERT_EQ(chosen.size(), static_cast<std::size_t>(k));
    EXPECT_TRUE(std::is_sorted(chosen.begin(), chosen.end(), [](int32_t a, int32_t b) { return a > b; }));
    const SubsetFit own = fitOfSubset(points, chosen);
    ASSERT_TRUE(own.fitted);
    double offset = 0.0;
    for (const kmath_vect& p : points) {
        offset = std::max({offset, std::fabs(p.x), std::fabs(p.y)});
    }
    const double rounding = 1e-9 * expected.rms + 1e-12 * (spreadOf(points) + 1e-4 * offset);
    if (chosen != expected.subset) {
        EXPECT_LE(own.rms, expected.rms + rounding) << "left out a different subset, not tied with the best";
    }
    EXPECT_EQ(result->rms, own.rms);
    EXPECT_EQ(std::memcmp(&result->ellipse, &own.ellipse, sizeof(kmath_shapeEllipse)), 0);
    EXPECT_EQ(result->accepted, 1);
}

}  // namespace korfit_test
