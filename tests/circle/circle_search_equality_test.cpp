// The outlier searches (free and fixed radius) against the full searches of
// circle_search_reference.h: the same status, the same left-out indices in
// the same order and the same circle and rms; where the reference's best
// window ties with another within rounding, the other may be reported, with
// the same rms. On random, exact, collinear, duplicated, grid, outlier and
// non-finite sets, moved to 1e6 and scaled by 2^-20 and 2^20.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "circle_fit_harness.h"
#include "circle_search_reference.h"

namespace korfit_test {
namespace {

using Points = std::vector<kmath_vect>;
constexpr double kEps = std::numeric_limits<double>::epsilon();

Points noisyCircle(int n, uint64_t seed, double noise, kmath_vect centre = {3.0, -2.0}, double radius = 10.0) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> angle(0.0, 2.0 * std::numbers::pi);
    std::normal_distribution<double> jitter(0.0, noise);
    Points points;
    for (int i = 0; i < n; ++i) {
        const double a = angle(random);
        const double r = radius + jitter(random);
        points.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
    }
    return points;
}

// Outliers at `positions`, alternately near the centre and far outside.
Points withOutliers(Points points, std::initializer_list<int> positions, kmath_vect centre = {3.0, -2.0},
                    double radius = 10.0) {
    int j = 0;
    for (const int at : positions) {
        const double r = (j % 2 == 0) ? 0.25 * radius + 0.1 * j : 1.9 * radius + 0.3 * j;
        const double a = 0.4 + 1.7 * j;
        points[static_cast<size_t>(at)] = {centre.x + r * std::cos(a), centre.y + r * std::sin(a)};
        ++j;
    }
    return points;
}

Points uniformSquare(int n, uint64_t seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> u(-5.0, 5.0);
    Points points;
    for (int i = 0; i < n; ++i) {
        const double x = u(random);
        points.push_back({x, u(random)});
    }
    return points;
}

// Points exactly representable on the circle of radius 5 about (1, 2)
// (the Pythagorean triples of 25), plus two outliers.
Points exactCircle() {
    const int legs[][2] = {{5, 0}, {4, 3}, {3, 4}, {0, 5}};
    Points points;
    for (const auto& leg : legs) {
        for (const int sx : {1, -1}) {
            for (const int sy : {1, -1}) {
                const kmath_vect p{1.0 + sx * leg[0], 2.0 + sy * leg[1]};
                if (std::find_if(points.begin(), points.end(), [&](const kmath_vect& q) {
                        return q.x == p.x && q.y == p.y;
                    }) == points.end()) {
                    points.push_back(p);
                }
            }
        }
    }
    points.insert(points.begin() + 3, kmath_vect{1.5, 2.5});
    points.push_back({12.0, -9.0});
    return points;
}

Points collinearWithOneOff(int n) {
    Points points;
    for (int i = 0; i < n; ++i) {
        points.push_back({0.5 * i, 1.0 - 0.25 * i});
    }
    points[static_cast<size_t>(n / 2)] = {1.0, 4.0};
    return points;
}

Points collinear(int n) {
    Points points;
    for (int i = 0; i < n; ++i) {
        points.push_back({0.5 * i, 1.0 - 0.25 * i});
    }
    return points;
}

// A noisy circle whose points 1, 4 and 9 appear twice more, the copies
// spread over the sequence.
Points duplicated() {
    Points points = withOutliers(noisyCircle(14, 7, 0.02), {5, 12});
    const Points copies{points[1], points[4], points[9], points[1]};
    points.insert(points.begin() + 2, copies[0]);
    points.insert(points.begin() + 8, copies[1]);
    points.push_back(copies[2]);
    points.push_back(copies[3]);
    return points;
}

Points grid(int side) {
    Points points;
    for (int i = 0; i < side; ++i) {
        for (int j = 0; j < side; ++j) {
            points.push_back({static_cast<double>(i), static_cast<double>(j)});
        }
    }
    return points;
}

Points withNonFinite(Points points) {
    points[4] = {std::numeric_limits<double>::quiet_NaN(), 1.0};
    points[9] = {std::numeric_limits<double>::infinity(), 2.0};
    return points;
}

struct Transform {
    const char* name;
    double scale;
    kmath_vect offset;
    double angle;
};

constexpr Transform kTransforms[] = {
    {"identity", 1.0, {0.0, 0.0}, 0.0},
    {"offset1e6Rotated", 1.0, {1e6, -1e6}, 0.7},
    {"scale2^-20", 0x1p-20, {0.0, 0.0}, 0.0},
    {"scale2^20Offset", 0x1p20, {3e6, 1e6}, 0.0},
};

Points transformed(const Points& points, const Transform& t) {
    const double c = std::cos(t.angle);
    const double s = std::sin(t.angle);
    Points out;
    for (const kmath_vect& p : points) {
        out.push_back({t.offset.x + t.scale * (c * p.x - s * p.y), t.offset.y + t.scale * (s * p.x + c * p.y)});
    }
    return out;
}

// The size of the set (finite points only) and of its coordinates.
void extentOf(const Points& points, double* spread, double* magnitude) {
    double lo[2] = {INFINITY, INFINITY};
    double hi[2] = {-INFINITY, -INFINITY};
    *magnitude = 0.0;
    for (const kmath_vect& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            continue;
        }
        lo[0] = std::min(lo[0], p.x);
        lo[1] = std::min(lo[1], p.y);
        hi[0] = std::max(hi[0], p.x);
        hi[1] = std::max(hi[1], p.y);
        *magnitude = std::max({*magnitude, std::fabs(p.x), std::fabs(p.y)});
    }
    *spread = std::hypot(hi[0] - lo[0], hi[1] - lo[1]);
}

bool sameOrBothNaN(double a, double b, double tolerance) {
    return (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) <= tolerance;
}

SearchOutcome librarySearch(const Points& points, int32_t k, int32_t mode, double radius) {
    kmath_circleFitParams params = circleParams(k);
    params.mode = mode;
    params.fixedRadius = radius;
    CircleResult result;
    SearchOutcome out;
    out.status = kmath_circleFit(points.data(), static_cast<int32_t>(points.size()), &params, result.get());
    out.centre = result->center;
    out.radius = result->radius;
    out.rms = result->rms;
    out.ignored = result.ignored();
    return out;
}

// The library's search and the reference on the same points. Tolerances:
// the winning window is scored by both with the same sums in the same order,
// so the circles agree to a few units of rounding of the coordinates'
// magnitude; the rms passes differ in their summation order only.
void expectSameSearch(const Points& points, int32_t k, int32_t mode, double radius) {
    SCOPED_TRACE("k = " + std::to_string(k) + (mode == 0 ? ", free radius" : ", fixed radius"));
    ScoredWindows scored;
    const SearchOutcome expected = mode == 0 ? referenceFreeRadiusSearch(points, k, &scored)
                                             : referenceFixedRadiusSearch(points, radius, k, &scored);
    const SearchOutcome actual = librarySearch(points, k, mode, radius);
    ASSERT_EQ(actual.status, expected.status);
    if (expected.status < 0) {
        return;
    }
    double spread = 0.0;
    double magnitude = 0.0;
    extentOf(points, &spread, &magnitude);
    const double tolerance = 1e-10 * spread + 1024 * kEps * magnitude;
    EXPECT_TRUE(sameOrBothNaN(actual.rms, expected.rms, tolerance)) << actual.rms << " vs " << expected.rms;
    if (actual.ignored != expected.ignored) {
        // A tie within rounding: another window of the full search, in its
        // order, with the same rms.
        const auto window = scored.find(actual.ignored);
        ASSERT_NE(window, scored.end()) << "left out points in an order no window of the full search has";
        EXPECT_LE(std::fabs(window->second - expected.windowRms), 1e3 * kEps * (spread + magnitude))
            << "left out other points than the full search, with another rms";
        EXPECT_LE(actual.rms, window->second + tolerance);
        return;
    }
    EXPECT_TRUE(sameOrBothNaN(actual.centre.x, expected.centre.x, tolerance));
    EXPECT_TRUE(sameOrBothNaN(actual.centre.y, expected.centre.y, tolerance));
    EXPECT_TRUE(sameOrBothNaN(actual.radius, expected.radius, tolerance));
}

struct SetCase {
    const char* name;
    std::function<Points()> points;
    double radius;  // the fixed radius of mode 1, before the transform's scale
    std::vector<int32_t> ks;
};

const std::vector<SetCase>& setCases() {
    static const std::vector<SetCase> cases = {
        {"noisyCircleWithOutliers", [] { return withOutliers(noisyCircle(20, 11, 0.01), {3, 8, 13, 17}); }, 10.0,
         {1, 2, 3, 4}},
        {"uniformSquare", [] { return uniformSquare(14, 5); }, 3.0, {1, 2, 3, 4}},
        {"exactCircle", exactCircle, 5.0, {1, 2, 3, 4}},
        {"collinearWithOneOff", [] { return collinearWithOneOff(14); }, 2.0, {1, 2, 4}},
        {"collinear", [] { return collinear(9); }, 2.0, {1, 3}},
        {"duplicated", duplicated, 10.0, {1, 2, 3, 4}},
        {"grid", [] { return grid(4); }, 1.5, {1, 2, 3, 4}},
        // Two copies of a far outlier and one near the centre, k = 2: the
        // best window leaves out the inner one and one copy, and which copy
        // goes is the index rule's (the later one is last in the order).
        {"duplicatedOutlier",
         [] {
             Points points = noisyCircle(16, 29, 0.01);
             points[6] = {3.5, -1.7};
             points[11] = {3.0 + 13.0 * std::cos(2.1), -2.0 + 13.0 * std::sin(2.1)};
             points.insert(points.begin() + 3, points[11]);
             return points;
         },
         10.0, {1, 2}},
        {"nonFinite", [] { return withNonFinite(withOutliers(noisyCircle(14, 3, 0.01), {2, 12})); }, 10.0,
         {1, 2, 3}},
        // More left out than the selection takes, and more than half.
        {"manyLeftOut", [] { return withOutliers(noisyCircle(20, 21, 0.01), {1, 5, 9, 13}); }, 10.0, {9, 17}},
        {"mostLeftOut", [] { return uniformSquare(12, 9); }, 3.0, {6, 9}},
    };
    return cases;
}

TEST(CircleSearchEquality, EverySetAndTransformMatchesTheFullSearch) {
    for (const SetCase& c : setCases()) {
        SCOPED_TRACE(c.name);
        const Points base = c.points();
        for (const Transform& t : kTransforms) {
            SCOPED_TRACE(t.name);
            const Points points = transformed(base, t);
            for (const int32_t k : c.ks) {
                for (const int32_t mode : {0, 1}) {
                    expectSameSearch(points, k, mode, c.radius * t.scale);
                }
            }
        }
    }
}

// The fixed-radius search with nothing to leave out tries one pair only.
TEST(CircleSearchEquality, FixedRadiusWithoutOutliersMatchesTheFullSearch) {
    Points points = noisyCircle(20, 13, 0.05);
    points.insert(points.begin() + 1, points[0]);
    expectSameSearch(points, 0, 1, 9.5);
    expectSameSearch(collinearWithOneOff(8), 0, 1, 2.0);
}

// Known by construction at sizes beyond the reference: the outliers, inner
// ones first by distance from the centre, then the outer ones; the same
// indices after moving to 1e6 and scaling by 2^-20 and 2^20.
TEST(CircleSearchEquality, OutliersOfALargerSetAreFoundWhereverTheSetLies) {
    const Points base = withOutliers(noisyCircle(64, 17, 0.002), {7, 30, 45, 60});
    const std::vector<int32_t> expected{7, 45, 30, 60};
    for (const Transform& t : kTransforms) {
        SCOPED_TRACE(t.name);
        const Points points = transformed(base, t);
        for (const int32_t mode : {0, 1}) {
            const SearchOutcome got = librarySearch(points, 4, mode, 10.0 * t.scale);
            ASSERT_EQ(got.status, 0);
            EXPECT_EQ(got.ignored, expected);
            EXPECT_LT(got.rms, 0.004 * t.scale);
        }
    }
}

}  // namespace
}  // namespace korfit_test
