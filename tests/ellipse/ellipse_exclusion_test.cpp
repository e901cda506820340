// The search leaving points out, against a brute force over subsets that
// rebuilds each subset's kept points in the same arrangement and fits them
// with the all-points entry: same winner, same ellipse and rms bit for bit,
// the left-out indices largest first; the enumeration order, the tie rule
// and cancellation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "attention_script.h"
#include "ellipse_search_reference.h"

namespace korfit_test {
namespace {

std::vector<kmath_vect> noisyWithOutliers(int n, const std::vector<int>& outliers, uint64_t seed) {
    std::vector<kmath_vect> points = ellipsePoints({2.0, -1.0, 4.0, 2.5, 0.6}, n, 0.0, 6.283185307179586, 0.03, seed);
    for (std::size_t i = 0; i < outliers.size(); ++i) {
        points[outliers[i]].x += 3.0 + static_cast<double>(i);
        points[outliers[i]].y -= 2.0 * static_cast<double>(i) - 1.5;
    }
    return points;
}

TEST(EllipseExclusion, MatchesTheBruteForceOverSubsets) {
    struct Case {
        int n;
        int32_t k;
        std::vector<int> outliers;
    };
    const Case kCases[] = {
        {6, 1, {}}, {9, 1, {4}}, {10, 2, {1, 7}}, {12, 3, {0, 5, 11}}, {8, 3, {2}}, {8, 2, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("n = " + std::to_string(c.n) + ", k = " + std::to_string(c.k));
        expectSameAsReference(noisyWithOutliers(c.n, c.outliers, 11), c.k);
    }
}

TEST(EllipseExclusion, FarOutliersAreLeftOutLargestIndexFirst) {
    std::vector<kmath_vect> points = ellipsePoints({1e6, -1e6, 30.0, 12.0, 1.0}, 14);
    points[2] = {1e6 + 400.0, -1e6};
    points[9] = {1e6, -1e6 + 350.0};
    points[13] = {1e6 - 500.0, -1e6 - 20.0};
    EllipseResult result;
    ASSERT_EQ(fitEllipse(points, result.get(), 3), 0);
    EXPECT_EQ(valuesOf(result->ignoredIndices), (std::vector<int32_t>{13, 9, 2}));
    // The rms of the exact points, at the rounding of coordinates near 1e6.
    EXPECT_LT(result->rms, 1e-7);
    const EllipseGeometry g = geometryOf(result->ellipse);
    EXPECT_NEAR(g.major, 30.0, 1e-6);
    EXPECT_NEAR(g.minor, 12.0, 1e-6);
}

// The search polls once per run of subsets that share all but their largest
// index and before each subset it decides (the others are rejected in
// constant time), so a full search polls at least once per run and at most
// once more per subset; stopping at any of those polls returns the
// handler's status with the result unaccepted.
void expectPollsAndStops(const std::vector<kmath_vect>& points, int32_t k, int32_t runs, int32_t subsets) {
    int32_t polls = 0;
    {
        AttentionScript script;
        EllipseResult result;
        ASSERT_EQ(fitEllipse(points, result.get(), k), 0);
        polls = script.polls();
    }
    EXPECT_GE(polls, runs);
    EXPECT_LE(polls, runs + subsets);
    for (const int32_t stop : {1, 2, polls / 2, polls - 1, polls}) {
        if (stop < 1) {
            continue;
        }
        SCOPED_TRACE("stop at poll " + std::to_string(stop));
        AttentionScript script(stop);
        EllipseResult result;
        EXPECT_EQ(fitEllipse(points, result.get(), k), kScriptedStop);
        EXPECT_EQ(script.polls(), stop);
        EXPECT_EQ(result->accepted, 0);
    }
}

TEST(EllipseExclusion, VisitsSubsetsInColexicographicOrderAndStopsOnCancellation) {
    expectPollsAndStops(noisyWithOutliers(8, {3}, 5), 2, 7, 28);  // 7 runs, 8 choose 2 subsets
    // The order itself, for n = 6, k = 2.
    const auto order = colexSubsets(6, 2);
    EXPECT_EQ(order.front(), (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(order[4], (std::vector<int32_t>{5, 0}));
    EXPECT_EQ(order[5], (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(order.back(), (std::vector<int32_t>{5, 4}));
}

// Three copies of one outlier (at the ellipse's centre) and k = 2: leaving
// out any two of them keeps the same points in the same order, the best
// there is, and the earliest of those subsets, {11, 10}, stays.
TEST(EllipseExclusion, TiesKeepTheEarlierSubset) {
    std::vector<kmath_vect> points = ellipsePoints({0.0, 0.0, 5.0, 3.0, 0.2}, 10);
    for (int i = 0; i < 3; ++i) {
        points.push_back({0.0, 0.0});
    }
    EllipseResult result;
    ASSERT_EQ(fitEllipse(points, result.get(), 2), 0);
    EXPECT_EQ(valuesOf(result->ignoredIndices), (std::vector<int32_t>{11, 10}));
}

TEST(EllipseExclusion, NoSubsetGivesAnEllipse) {
    std::vector<kmath_vect> line;
    for (int i = 0; i < 8; ++i) {
        line.push_back({0.5 * i, 3.0 - 0.25 * i});
    }
    EllipseResult result;
    EXPECT_EQ(fitEllipse(line, result.get(), 2), kmath_errDegenerate);
    EXPECT_EQ(result->accepted, 0);
    EXPECT_EQ(result->ignoredIndices.size, 0);
    EXPECT_EQ(geometryOf(result->ellipse).major, 1.0);
}

// A non-finite point is one of the points to leave out.
TEST(EllipseExclusion, SubsetsWithANonFinitePointAreSkipped) {
    std::vector<kmath_vect> points = ellipsePoints({1.0, 2.0, 3.0, 2.0, 0.5}, 9);
    points[4].y = std::numeric_limits<double>::infinity();
    EllipseResult result;
    ASSERT_EQ(fitEllipse(points, result.get(), 1), 0);
    EXPECT_EQ(valuesOf(result->ignoredIndices), std::vector<int32_t>{4});
    EXPECT_LT(result->rms, 1e-12);
}

}  // namespace
}  // namespace korfit_test

namespace korfit_test {
namespace {

// The search sees the same subsets at any place and scale: translated by
// 1e8 or scaled by 1e-6 and 1e6, the same points are left out and the rms
// scales with the data.
TEST(EllipseExclusion, InvariantUnderTranslationAndScale) {
    const std::vector<kmath_vect> base = noisyWithOutliers(9, {2, 6}, 21);
    EllipseResult reference;
    ASSERT_EQ(fitEllipse(base, reference.get(), 2), 0);
    struct Move {
        double scale;
        double offset;
    };
    for (const Move move : {Move{1.0, 1e8}, Move{1e-6, 0.0}, Move{1e6, 0.0}, Move{1e-3, 1e6}}) {
        SCOPED_TRACE("scale " + std::to_string(move.scale) + ", offset " + std::to_string(move.offset));
        std::vector<kmath_vect> moved;
        for (const kmath_vect& p : base) {
            moved.push_back({move.scale * p.x + move.offset, move.scale * p.y - move.offset});
        }
        EllipseResult result;
        ASSERT_EQ(fitEllipse(moved, result.get(), 2), 0);
        EXPECT_EQ(valuesOf(result->ignoredIndices), valuesOf(reference->ignoredIndices));
        // The moved data are rounded at eps of the offset: 1e8 * eps = 2e-8
        // absolute on a residual of about 0.1.
        EXPECT_NEAR(result->rms, move.scale * reference->rms, 1e-6 * move.scale * reference->rms + 1e-7);
    }
}

}  // namespace
}  // namespace korfit_test

namespace korfit_test {
namespace {

// Point sets of every kind, each fitted as it is and translated by 1e6 or
// 1e8 or scaled by 2^20 or 2^-20, against the plain search over all subsets.
std::vector<kmath_vect> uniformPoints(int n, uint64_t seed) {
    std::mt19937_64 engine(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<kmath_vect> points;
    for (int i = 0; i < n; ++i) {
        const double x = 3.0 * unit(engine);
        points.push_back({x, 2.0 * unit(engine)});
    }
    return points;
}

std::vector<kmath_vect> exactWithOutliers(int n, const std::vector<int>& outliers) {
    std::vector<kmath_vect> points = ellipsePoints({-2.0, 3.0, 6.0, 2.0, -0.4}, n);
    for (std::size_t i = 0; i < outliers.size(); ++i) {
        points[outliers[i]] = {-2.0 + 9.0 * std::cos(1.3 * i), 3.0 + 7.0 * std::sin(1.3 * i + 0.5)};
    }
    return points;
}

std::vector<kmath_vect> gridPoints(int side) {
    std::vector<kmath_vect> points;
    for (int i = 0; i < side; ++i) {
        for (int j = 0; j < side; ++j) {
            points.push_back({0.5 * i, 0.25 * j});
        }
    }
    return points;
}

std::vector<kmath_vect> withDuplicates() {
    std::vector<kmath_vect> points = noisyWithOutliers(12, {5}, 7);
    points.push_back(points[2]);
    points.push_back(points[5]);
    points.push_back(points[9]);
    return points;
}

std::vector<kmath_vect> collinearWithTwoOff() {
    std::vector<kmath_vect> points;
    for (int i = 0; i < 11; ++i) {
        points.push_back({1.0 + 0.5 * i, -2.0 + 0.3 * i});
    }
    points[4] = {3.0, 1.0};
    points[8] = {4.0, -3.0};
    return points;
}

std::vector<kmath_vect> collinear(int n) {
    std::vector<kmath_vect> points;
    for (int i = 0; i < n; ++i) {
        points.push_back({2.0 - 0.75 * i, 1.0 + 0.5 * i});
    }
    return points;
}

// Outliers so far away that taking them out of the moments of all points
// cancels more than the carried precision covers.
std::vector<kmath_vect> farOutliers(int n, const std::vector<int>& outliers, double distance) {
    std::vector<kmath_vect> points = noisyWithOutliers(n, {}, 18);
    for (std::size_t i = 0; i < outliers.size(); ++i) {
        points[outliers[i]] = {distance * (1.0 + static_cast<double>(i)), -0.5 * distance};
    }
    return points;
}

std::vector<kmath_vect> withNan(int n, int nanIndex, int outlier) {
    std::vector<kmath_vect> points = noisyWithOutliers(n, {outlier}, 19);
    points[nanIndex].x = std::numeric_limits<double>::quiet_NaN();
    return points;
}

std::vector<kmath_vect> moved(const std::vector<kmath_vect>& points, double scale, double offset) {
    std::vector<kmath_vect> out;
    for (const kmath_vect& p : points) {
        out.push_back({scale * p.x + offset, scale * p.y - 0.5 * offset});
    }
    return out;
}

TEST(EllipseExclusion, AgreesWithThePlainSearchOnEveryKindOfSet) {
    struct Case {
        const char* name;
        std::vector<kmath_vect> points;
        int32_t k;
    };
    const Case kCases[] = {
        {"random k=1", uniformPoints(25, 3), 1},
        {"random k=2", uniformPoints(16, 4), 2},
        {"random k=3", uniformPoints(13, 5), 3},
        {"exact, two outliers, k=2", exactWithOutliers(20, {4, 15}), 2},
        {"exact, three outliers, k=3", exactWithOutliers(13, {0, 7, 12}), 3},
        {"exact, one outlier, k=2", exactWithOutliers(12, {6}), 2},
        {"duplicated k=2", withDuplicates(), 2},
        {"grid k=2", gridPoints(4), 2},
        {"collinear k=2", collinear(9), 2},
        {"collinear but two, k=2", collinearWithTwoOff(), 2},
        {"noisy, one outlier, k=1", noisyWithOutliers(60, {33}, 12), 1},
        {"noisy, two outliers, k=2", noisyWithOutliers(24, {2, 20}, 13), 2},
        {"noisy, three outliers, k=3", noisyWithOutliers(16, {1, 10, 15}, 14), 3},
        {"noisy, four outliers, k=4", noisyWithOutliers(11, {0, 5, 8, 10}, 15), 4},
        {"noisy, no outlier, k=2", noisyWithOutliers(24, {}, 16), 2},
        {"noisy, outliers 1e5 away, k=2", farOutliers(26, {3, 19}, 1e5), 2},
        {"noisy, a NaN and an outlier, k=2", withNan(20, 8, 13), 2},
    };
    struct Move {
        double scale;
        double offset;
    };
    const Move kMoves[] = {{1.0, 0.0}, {1.0, 1e6}, {1.0, 1e8}, {0x1p20, 0.0}, {0x1p-20, 0.0}};
    // Each set as it is and under one of the moves in turn, so that every
    // move meets sets of several kinds at a cost the sanitizer build bears.
    std::size_t index = 0;
    for (const Case& c : kCases) {
        for (const Move& move : {kMoves[0], kMoves[1 + index++ % 4]}) {
            SCOPED_TRACE(std::string(c.name) + ", scale " + std::to_string(move.scale) + ", offset " +
                         std::to_string(move.offset));
            expectSameAsReference(moved(c.points, move.scale, move.offset), c.k);
        }
    }
}

// A set where the screen decides nearly every subset: the reference on
// 1770 subsets, and the polls of a search that rejects most of them
// without deciding them one by one.
TEST(EllipseExclusion, ScreenedSearchPollsEveryRunAndStops) {
    const std::vector<kmath_vect> points = noisyWithOutliers(60, {7, 44}, 17);
    expectSameAsReference(points, 2);
    expectPollsAndStops(points, 2, 59, 1770);  // 59 runs, 60 choose 2 subsets
}

}  // namespace
}  // namespace korfit_test

namespace korfit_test {
namespace {

// Rings with no outlier and with outliers inside and outside them, at noise
// levels from 1e-3 to 0.3 of the minor semi-axis: the sets where the search rejects most
// subsets from four points each (one deep inside the triangle of the
// others), against the plain search.
TEST(EllipseExclusion, ConvexityRejectionsAgreeWithThePlainSearch) {
    std::mt19937_64 engine(777);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int c = 0; c < 12; ++c) {
        const int32_t k = 1 + c % 3;
        const int n = k == 3 ? 18 + c % 5 : 30 + (c * 7) % 16;
        const EllipseGeometry g{100.0 * unit(engine), 100.0 * unit(engine), 30.0 + 10.0 * unit(engine),
                                12.0 + 5.0 * unit(engine), 3.0 * unit(engine)};
        const double noise = std::pow(10.0, -3.0 + 1.25 * (unit(engine) + 1.0));  // 1e-3 .. 0.3
        std::vector<kmath_vect> points;
        for (int i = 0; i < n; ++i) {
            kmath_vect p = pointOn(g, std::numbers::pi * (unit(engine) + 1.0));
            p.x += noise * g.minor * unit(engine);
            p.y += noise * g.minor * unit(engine);
            points.push_back(p);
        }
        const int outliers = c % (k + 2);
        for (int j = 0; j < outliers; ++j) {
            const double r = 0.2 + 2.0 * (unit(engine) + 1.0);  // inside the ring below 1
            const EllipseGeometry scaled{g.cx, g.cy, g.major * r, g.minor * r, g.angle};
            points[(j * 11 + c) % n] = pointOn(scaled, std::numbers::pi * (unit(engine) + 1.0));
        }
        SCOPED_TRACE("case " + std::to_string(c) + ": n " + std::to_string(n) + ", k " + std::to_string(k) +
                     ", outliers " + std::to_string(outliers) + ", noise " + std::to_string(noise));
        expectSameAsReference(points, k);
    }
}

}  // namespace
}  // namespace korfit_test

namespace korfit_test {
namespace {

// Noisy rings drawn in turn from one fixed seed; the 48th (34 points, no
// outlier, noise a quarter of the minor semi-axis, k = 3) is one where the
// first guess is not the winner and a rejection on less depth than the
// convexity argument needs would discard the winning subset.
TEST(EllipseExclusion, ConvexityRejectionsKeepTheirMarginOnANoisyRing) {
    std::mt19937_64 engine(777);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    constexpr int kChecked = 47;
    for (int it = 0; it <= kChecked; ++it) {
        const int32_t k = 1 + it % 3;
        const int n = (k == 3) ? 30 + (it * 7) % 25 : 40 + (it * 13) % 80;
        const EllipseGeometry g{unit(engine) * 100, unit(engine) * 100, 30 + 10 * unit(engine), 12 + 5 * unit(engine),
                                unit(engine) * 3};
        const double noise = std::pow(10.0, -3 + 2.5 * (unit(engine) + 1) / 2);
        std::vector<kmath_vect> points;
        for (int i = 0; i < n; ++i) {
            kmath_vect p = pointOn(g, 6.283 * (unit(engine) + 1) / 2);
            p.x += noise * g.minor * unit(engine);
            p.y += noise * g.minor * unit(engine);
            points.push_back(p);
        }
        const int outliers = (it / 3) % (k + 2);
        for (int j = 0; j < outliers; ++j) {
            const double r = 0.2 + 4.0 * (unit(engine) + 1) / 2;
            const double t = 6.283 * (unit(engine) + 1) / 2;
            points[(j * 11 + it) % n] = pointOn(EllipseGeometry{g.cx, g.cy, g.major * r, g.minor * r, g.angle}, t);
        }
        if (it == kChecked) {
            ASSERT_EQ(n, 34);
            ASSERT_EQ(outliers, 0);
            expectSameAsReference(points, k);
        }
    }
}

}  // namespace
}  // namespace korfit_test

