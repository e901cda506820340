// The order of ignoredIndices and the tie rules: the sorted-window and
// minimum-zone searches list the points they trimmed by their key across the
// winning direction (trimmed from the high end first, then from the low end,
// each in descending key), not by index; the exhaustive search lists them
// ascending. Among equally good candidates the first in enumeration order
// wins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "line_fit_harness.h"
#include "line_reference.h"

namespace korfit_test {
namespace {

// Inliers along a noisy line, in index order along its direction, so that
// every pair of inliers J < M points the same way and keys across it grow
// with the offset from the line; outliers far off the line (so that no pair
// direction through an outlier can isolate the inliers), near the middle,
// inserted at scattered indices. The expected order: positive offsets
// descending, then negative offsets descending.
struct OrderCase {
    const char* name;
    uint64_t seed;
    int32_t inliers;
    double angle;
    double noise;
    std::vector<double> offsets;  // of the outliers, in index order
    int32_t mode;
};

struct Arranged {
    Points points;
    std::vector<int32_t> expected;
};

Arranged arrange(const OrderCase& c) {
    Random random(c.seed);
    const kmath_vect base{-3.0, 8.0};
    Arranged arranged;
    arranged.points = noisyLine(random, c.inliers, base, c.angle, 60.0, c.noise, Along::Ascending);
    struct Placed {
        double offset;
        int32_t index;
    };
    std::vector<Placed> placed;
    for (size_t i = 0; i < c.offsets.size(); ++i) {
        const auto at = static_cast<int32_t>(3 * i + 1);  // later insertions sit above earlier ones
        const double t = random.uniform(-10.0, 10.0);
        arranged.points.insert(arranged.points.begin() + at, pointBeside(base, c.angle, t, c.offsets[i]));
        placed.push_back({c.offsets[i], at});
    }
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        const bool aTop = a.offset > 0.0;
        const bool bTop = b.offset > 0.0;
        return aTop != bTop ? aTop : a.offset > b.offset;
    });
    for (const Placed& p : placed) {
        arranged.expected.push_back(p.index);
    }
    return arranged;
}

TEST(LineFitOrder, TrimmedPointsComeInKeyOrderAcrossTheWinningDirection) {
    const std::vector<OrderCase> cases = {
        {"windows, four outliers, two each side", 601, 12, 0.3, 0.05, {30.0, -40.0, 50.0, -20.0}, 0},
        {"windows, six outliers", 602, 16, -1.1, 0.1, {-60.0, 70.0, 30.0, -25.0, 50.0, -90.0}, 0},
        {"windows, all above", 603, 14, 2.0, 0.02, {40.0, 90.0, 60.0, 50.0}, 0},
        {"windows, all below", 604, 14, 2.8, 0.02, {-40.0, -90.0, -60.0, -50.0, -70.0}, 0},
        {"windows, steep line", 605, 20, 1.5, 0.05, {80.0, -30.0, -60.0, 40.0}, 0},
        {"zone, one outlier", 606, 10, 0.7, 0.05, {-5.0}, 1},
        {"zone, four outliers", 607, 12, 0.3, 0.05, {3.0, -4.0, 5.0, -2.0}, 1},
        {"zone, six outliers", 608, 16, -1.1, 0.1, {-6.0, 7.0, 3.0, -2.5, 5.0, -9.0}, 1},
        {"zone, all above", 609, 14, 2.0, 0.02, {4.0, 9.0, 6.0}, 1},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", seed " << c.seed);
        const Arranged arranged = arrange(c);
        LineResult result;
        const auto k = static_cast<int32_t>(c.offsets.size());
        ASSERT_EQ(fitLine(arranged.points, lineParams(k, c.mode), result), 0);
        EXPECT_EQ(result.indices(), arranged.expected);
    }
}

// Whatever direction wins, the list is: the points trimmed from one end of
// the order across the returned line, farthest first, then those trimmed
// from the other end, nearest first (descending key for one orientation of
// the normal). Outliers at random offsets and random indices.
bool inTrimOrder(const std::vector<double>& keys, const std::vector<int32_t>& list, const std::vector<bool>& trimmed) {
    double keptHigh = -kInf;
    double keptLow = kInf;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!trimmed[i]) {
            keptHigh = std::max(keptHigh, keys[i]);
            keptLow = std::min(keptLow, keys[i]);
        }
    }
    size_t next = 0;
    while (next < list.size() && keys[static_cast<size_t>(list[next])] > keptHigh) {
        ++next;
    }
    while (next < list.size() && keys[static_cast<size_t>(list[next])] < keptLow) {
        ++next;
    }
    if (next != list.size()) {
        return false;
    }
    for (size_t i = 1; i < list.size(); ++i) {
        if (keys[static_cast<size_t>(list[i])] > keys[static_cast<size_t>(list[i - 1])]) {
            return false;
        }
    }
    return true;
}

TEST(LineFitOrder, TrimmedPointsOfRandomSetsAreInKeyOrder) {
    struct Case {
        uint64_t seed;
        int32_t inliers;
        int32_t outliers;
        int32_t mode;
    };
    const Case cases[] = {{651, 15, 4, 0}, {652, 20, 6, 0}, {653, 25, 8, 0}, {654, 12, 5, 0},
                          {655, 15, 1, 1}, {656, 15, 3, 1}, {657, 20, 6, 1}, {658, 12, 8, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", mode " << c.mode << ", " << c.outliers
                                        << " outliers");
        Random random(c.seed);
        const double angle = random.uniform(-3.0, 3.0);
        Points points = noisyLine(random, c.inliers, {1.0, 2.0}, angle, 40.0, 0.05);
        for (int32_t i = 0; i < c.outliers; ++i) {
            const double side = random.uniform(0.0, 1.0) < 0.5 ? -1.0 : 1.0;
            const kmath_vect outlier =
                pointBeside({1.0, 2.0}, angle, random.uniform(-20.0, 20.0), side * random.uniform(3.0, 10.0));
            points.insert(points.begin() + random.below(static_cast<int32_t>(points.size()) + 1), outlier);
        }
        LineResult result;
        ASSERT_EQ(fitLine(points, lineParams(c.outliers, c.mode), result), 0);
        const std::vector<int32_t> list = result.indices();
        ASSERT_EQ(list.size(), static_cast<size_t>(c.outliers));
        std::vector<bool> trimmed(points.size(), false);
        for (int32_t index : list) {
            trimmed[static_cast<size_t>(index)] = true;
        }
        std::vector<double> up;
        std::vector<double> down;
        for (const kmath_vect& p : points) {
            const double r = residualOf(result.cosine(), result.sine(), result.distance(), p);
            up.push_back(-r);  // the key across the line's normal (-s, c) is -residual + d
            down.push_back(r);
        }
        EXPECT_TRUE(inTrimOrder(up, list, trimmed) || inTrimOrder(down, list, trimmed));
    }
}

// Exhaustive search: the left-out indices ascending, even when the outliers'
// offsets would order them otherwise.
TEST(LineFitOrder, ExhaustiveSearchListsIndicesAscending) {
    const std::vector<double> offsets = {9.0, -7.0, 8.0};
    for (int32_t k = 1; k <= 3; ++k) {
        SCOPED_TRACE(testing::Message() << "k = " << k << ", seed " << 610 + k);
        const OrderCase c{"ascending", static_cast<uint64_t>(610 + k), 9, 0.4, 0.02,
                          std::vector<double>(offsets.begin(), offsets.begin() + k), 0};
        Arranged arranged = arrange(c);
        std::sort(arranged.expected.begin(), arranged.expected.end());
        LineResult result;
        ASSERT_EQ(fitLine(arranged.points, lineParams(k), result), 0);
        EXPECT_EQ(result.indices(), arranged.expected);
    }
}

// Exact ties of the exhaustive search: the points are symmetric about an
// axis through the first point, so mirrored subsets have bit-for-bit
// mirrored moments and equal rms; the lexicographically first subset wins.
TEST(LineFitOrder, ExhaustiveTiesGoToTheFirstSubset) {
    Points axis = {{0, 0}};
    for (int x = -6; x <= 6; ++x) {
        if (x != 0) {
            axis.push_back({static_cast<double>(x), 0.0});
        }
    }
    struct Case {
        const char* name;
        std::vector<kmath_vect> extra;  // appended after the 13 axis points (indices 13, 14, ...)
        int32_t ignoreCount;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        // Leaving out either point of a pair mirrored about the x axis through
        // (0, 0): the first index of the pair wins.
        {"k = 1, mirror pair about the x axis", {{0, 5}, {0, -5}}, 1, {13}},
        {"k = 1, the same pair listed the other way round", {{0, -5}, {0, 5}}, 1, {13}},
        // Mirrored about the y axis: {far, left} and {far, right} tie.
        {"k = 2, mirror pair about the y axis and a far point", {{-2, 5}, {2, 5}, {0, 30}}, 2, {13, 15}},
        {"k = 2, the pair the other way round", {{2, 5}, {-2, 5}, {0, 30}}, 2, {13, 15}},
        {"k = 3, two far points on the axis of symmetry", {{-2, 5}, {2, 5}, {0, 30}, {0, -25}}, 3, {13, 15, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Points points = axis;
        points.insert(points.end(), c.extra.begin(), c.extra.end());
        LineResult result;
        ASSERT_EQ(fitLine(points, lineParams(c.ignoreCount), result), 0);
        EXPECT_EQ(result.indices(), c.expected);
    }
}

// Exact ties of the pair searches: on collinear points every pair of them
// finds a window (a band) of rms 0 (half width 0); the first pair wins. Its
// direction here runs backwards, (9, 0) to (0, 0), so its keys are -y and
// the outliers come lowest y first; any later pair along +x would list them
// the other way round. The minimum-zone line also keeps that first pair's
// direction, c = -1, unnormalised.
TEST(LineFitOrder, PairSearchTiesGoToTheFirstPair) {
    Points points = {{9, 0}, {0, 0}};
    for (int x = 1; x <= 8; ++x) {
        points.push_back({static_cast<double>(x), 0.0});
    }
    points.insert(points.end(), {{2, 3}, {5, -4}, {7, 5}, {4, -2}});  // indices 10 to 13
    const std::vector<int32_t> lowestFirst = {11, 13, 10, 12};
    for (int32_t mode : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        LineResult result;
        ASSERT_EQ(fitLine(points, lineParams(4, mode), result), 0);
        EXPECT_EQ(result->rms, 0.0);
        EXPECT_EQ(result.indices(), lowestFirst);
        EXPECT_EQ(result.distance(), 0.0);
        if (mode == 1) {
            EXPECT_EQ(result.cosine(), -1.0);
            EXPECT_LE(std::fabs(result.sine()), kEps);
        }
    }
}

// The minimum-zone line is not normalised: along the first pair's direction
// (here -x) its distance member comes out negative.
TEST(LineFitOrder, MinimumZoneDistanceMayBeNegative) {
    const Points points = {{9, 5}, {0, 5}, {3, 4}, {5, 6}, {7, 4}, {1, 6}};
    LineResult result;
    ASSERT_EQ(fitLine(points, lineParams(0, 1), result), 0);
    EXPECT_EQ(result->rms, 1.0);
    EXPECT_EQ(result.cosine(), -1.0);
    EXPECT_EQ(result.distance(), -5.0);
    for (const kmath_vect& p : points) {
        EXPECT_LE(std::fabs(residualOf(result.cosine(), result.sine(), result.distance(), p)), 1.0 + 16 * kEps * 10);
    }
}

}  // namespace
}  // namespace korfit_test
