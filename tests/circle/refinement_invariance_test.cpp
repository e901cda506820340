// Translation by 1e6 and scaling by 1e-4 .. 1e4 move and scale the circle of
// every path with a fixed radius or the refinement the same way: the
// centre, radius and rms follow the map, the left-out indices stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "circle_refinement_harness.h"

namespace korfit_test {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

std::vector<int32_t> sorted(std::vector<int32_t> indices) {
    std::sort(indices.begin(), indices.end());
    return indices;
}

struct Path {
    const char* name;
    CircleEntry entry;
    CircleSetup setup;  // fixedRadius in units of the data; scaled with it
};

const Path kPaths[] = {
    {"fixed radius, all points", CircleEntry::Array, {1, 2.1, 0, 0, 0}},
    {"fixed radius, k = 2", CircleEntry::Vector, {1, 2.1, 0, 0, 2}},
    {"free radius + refine", CircleEntry::Vector, {0, 1.0, 0, 1, 0}},
    {"free radius, k = 2 + refine", CircleEntry::Array, {0, 1.0, 0, 1, 2}},
    {"fixed radius + refine", CircleEntry::Vector, {1, 2.1, 0, 1, 0}},
    {"fixed radius, k = 2 + refine", CircleEntry::Array, {1, 2.1, 0, 1, 2}},
    {"Pratt + refine", CircleEntry::Array, {0, 1.0, 1, 1, 0}},
    {"Taubin, fixed radius + refine", CircleEntry::Vector, {1, 2.1, 2, 1, 0}},
    {"constraint 4 + refine", CircleEntry::Vector, {0, 1.0, 4, 1, 0}},
    {"weighted, fixed radius", CircleEntry::Weighted, {1, 2.1, 0, 0, 0}},
    {"weighted + refine", CircleEntry::WeightedVector, {0, 1.0, 0, 1, 0}},
    {"weighted, fixed radius + refine", CircleEntry::Weighted, {1, 2.1, 0, 1, 0}},
    {"weighted constraint 3, fixed radius + refine", CircleEntry::WeightedVector, {1, 2.1, 3, 1, 0}},
};

struct Move {
    const char* name;
    double scale;
    double tx;
    double ty;
};

const Move kMoves[] = {
    {"translation by (1e6, -1e6)", 1.0, 1e6, -1e6}, {"scale 1e-4", 1e-4, 0.0, 0.0},
    {"scale 1e-2", 1e-2, 0.0, 0.0},                 {"scale 0.3", 0.3, 0.0, 0.0},
    {"scale 1e2", 1e2, 0.0, 0.0},                   {"scale 1e4", 1e4, 0.0, 0.0},
    {"scale 1e-4, translation 1e2", 1e-4, 1e2, 3e2}, {"translation by (1e8, 1e8)", 1.0, 1e8, 1e8},
    {"scale 1e-6", 1e-6, 0.0, 0.0},                 {"scale 1e-8", 1e-8, 0.0, 0.0},
    {"scale 1e6", 1e6, 0.0, 0.0},
};

TEST(RefinementInvariance, EveryPathFollowsTranslationAndScale) {
    const Circle truth{0.7, -0.4, 2.0};
    SeededRng rng(41);
    std::vector<kmath_vect> points = noisyArc(rng, truth, 14, 150.0 * kDegree, 0.02);
    points[3] = {truth.x + 0.2, truth.y + 0.1};
    points[10] = {truth.x + 5.0, truth.y - 4.0};
    std::vector<double> weights;
    for (size_t i = 0; i < points.size(); ++i) {
        weights.push_back(0.5 + 0.1 * static_cast<double>(i % 5));
    }
    for (const Path& path : kPaths) {
        const bool weighted = path.entry == CircleEntry::Weighted || path.entry == CircleEntry::WeightedVector;
        // The weighted entries fit every point: no outliers for them.
        std::vector<kmath_vect> data = points;
        if (weighted) {
            data[3] = {truth.x + truth.r * std::cos(1.0), truth.y + truth.r * std::sin(1.0)};
            data[10] = {truth.x + truth.r * std::cos(2.0), truth.y + truth.r * std::sin(2.0)};
        }
        RefinedCircleResult base;
        ASSERT_EQ(fitCircle(path.entry, data, path.setup, base.get(), weighted ? weights : std::vector<double>{}), 0)
            << path.name;
        for (const Move& m : kMoves) {
            SCOPED_TRACE(std::string(path.name) + ", " + m.name);
            std::vector<kmath_vect> moved;
            for (const auto& p : data) {
                moved.push_back({m.scale * p.x + m.tx, m.scale * p.y + m.ty});
            }
            CircleSetup setup = path.setup;
            setup.fixedRadius *= m.scale;
            RefinedCircleResult result;
            ASSERT_EQ(fitCircle(path.entry, moved, setup, result.get(), weighted ? weights : std::vector<double>{}), 0);
            // Rounding of the moved points (eps * |offset|, amplified by the
            // fit's condition on a 150 degree arc) and of the scaled ones
            // (relative eps), plus the solvers' stopping (relative 1e-10).
            const double offset = std::max(std::fabs(m.tx), std::fabs(m.ty));
            const double tolerance = 1e-9 * m.scale * truth.r + 1e3 * kEps * offset;
            EXPECT_NEAR(result->center.x, m.scale * base->center.x + m.tx, tolerance);
            EXPECT_NEAR(result->center.y, m.scale * base->center.y + m.ty, tolerance);
            EXPECT_NEAR(result->radius, m.scale * base->radius, tolerance);
            EXPECT_NEAR(result->rms, m.scale * base->rms, tolerance);
            // The same points are left out. Their order can differ: windows
            // holding the same points from different candidate triples tie
            // up to rounding, and rounding then picks the winning candidate.
            EXPECT_EQ(sorted(result.indices()), sorted(base.indices()));
        }
    }
}

}  // namespace
}  // namespace korfit_test
