// The line fit against independent methods: an SVD total-least-squares line,
// brute force over every subset of left-out points, and the minimum width of
// the convex hull. Random inputs come from fixed seeds, printed with every
// failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "line_fit_harness.h"
#include "line_reference.h"

namespace korfit_test {
namespace {

// Tolerances of a least-squares line computed from moments, compared with
// the SVD line of the same points.
//
// The moments are sums about the first point, so their rounding is a few
// eps times S = sum |p - p0|^2. A perturbation of that size of the scatter
// turns the principal axis by at most about S * eps / (lambdaMax - lambdaMin)
// and moves the smallest eigenvalue (N * rms^2) by about S * eps. The SVD of
// the centred points is accurate to eps * sigmaMax. The factor 64 covers the
// handful of roundings on the way (centring, a, b, q, the square roots).
struct LeastSquaresTolerance {
    double direction;  // |sin| of the angle between the two directions
    double distance;   // the distance member
    double rms;

    explicit LeastSquaresTolerance(const TlsLine& reference, size_t count) {
        const double n = static_cast<double>(count);
        const double spread = std::max(reference.spreadSquares, reference.lambdaMax);
        direction = 64 * kEps * spread / (reference.lambdaMax - reference.lambdaMin);
        const double lever = std::hypot(reference.centroid.x, reference.centroid.y);
        distance = direction * lever + 64 * kEps * (lever + std::sqrt(spread));
        // |sqrt(a + e) - sqrt(a)| <= e / max(sqrt(a), sqrt(e)) with e the
        // rounding of the mean squared residual.
        const double meanSquareError = 64 * kEps * spread / n;
        rms = meanSquareError / std::max(reference.rms, std::sqrt(meanSquareError)) +
              64 * kEps * std::sqrt(reference.lambdaMax / n);
    }
};

void expectLeastSquaresLine(const LineResult& result, const TlsLine& reference, size_t count) {
    const LeastSquaresTolerance tolerance(reference, count);
    EXPECT_LE(directionGap(result.cosine(), result.sine(), reference.c, reference.s), tolerance.direction);
    EXPECT_GE(result.distance(), 0.0);
    EXPECT_NEAR(result.distance(), reference.d, tolerance.distance);
    EXPECT_NEAR(result->rms, reference.rms, tolerance.rms);
}

enum class Cloud { Line, Box };

struct RandomSet {
    uint64_t seed;
    int32_t count;
    Cloud cloud;
    kmath_vect base;
    double angle;
    double length;  // line length, or box size
    double noise;
};

Points makePoints(const RandomSet& set) {
    Random random(set.seed);
    if (set.cloud == Cloud::Box) {
        Points points = uniformPoints(random, set.count, -0.5 * set.length, 0.5 * set.length);
        for (kmath_vect& p : points) {
            p.x += set.base.x;
            p.y += set.base.y;
        }
        return points;
    }
    return noisyLine(random, set.count, set.base, set.angle, set.length, set.noise);
}

testing::Message describe(const RandomSet& set) {
    return testing::Message() << "seed " << set.seed << ", " << set.count << " points, "
                              << (set.cloud == Cloud::Box ? "box " : "line ") << set.length;
}

// ignoreCount 0 gives the total-least-squares line: the SVD's line through
// the centroid, and its rms sqrt(sigmaMin^2 / N).
TEST(LineFitReference, AllPointsGiveTheSvdLine) {
    constexpr double kPi = std::numbers::pi;
    const RandomSet sets[] = {
        {101, 2, Cloud::Line, {1.0, 2.0}, 0.3, 10.0, 0.0},
        {102, 3, Cloud::Line, {-4.0, 7.0}, 2.2, 8.0, 0.5},
        {103, 10, Cloud::Line, {20.0, -3.0}, 1.2, 50.0, 0.1},
        {104, 100, Cloud::Line, {-300.0, 150.0}, -2.0, 1000.0, 1.0},
        {105, 1000, Cloud::Line, {5.0, 5.0}, 2.9, 20.0, 1e-3},
        {106, 20, Cloud::Line, {3.0, 1.0}, 0.5 * kPi, 30.0, 0.2},
        {107, 30, Cloud::Line, {0.0, 9.0}, 0.0, 30.0, 0.2},
        {108, 50, Cloud::Box, {2.0, -1.0}, 0.0, 10.0, 0.0},
        {109, 500, Cloud::Box, {300.0, -700.0}, 0.0, 40.0, 0.0},
        {110, 7, Cloud::Line, {0.5, 0.25}, -0.7, 1e-3, 1e-5},
        {111, 200, Cloud::Line, {4e3, 4e3}, 0.8, 1e4, 10.0},
    };
    for (const RandomSet& set : sets) {
        SCOPED_TRACE(describe(set));
        const Points points = makePoints(set);
        for (Entry entry : {Entry::Vector, Entry::Array}) {
            SCOPED_TRACE(nameOf(entry));
            LineResult result;
            ASSERT_EQ(fitLine(entry, points, lineParams(0), result), 0);
            expectLeastSquaresLine(result, tlsLine(points), points.size());
            EXPECT_TRUE(result.indices().empty());
            EXPECT_EQ(result->accepted, 1);
        }
    }
}

// ignoreCount 1 to 3: the subset the search leaves out is the one a brute
// force over all subsets finds (the SVD line of each complement), and the
// line and rms are that complement's. Each seed was checked to have no near
// tie: the runner-up subset is worse by far more than the tolerance.
TEST(LineFitReference, SmallSearchesEqualBruteForce) {
    struct Case {
        uint64_t seed;
        int32_t count;
        int32_t ignoreCount;
    };
    const Case cases[] = {
        {201, 4, 1}, {202, 5, 1}, {203, 8, 1}, {204, 12, 1}, {205, 5, 2}, {206, 6, 2}, {207, 9, 2},
        {208, 11, 2}, {209, 6, 3}, {210, 7, 3}, {211, 9, 3}, {212, 10, 3}, {213, 16, 1}, {214, 13, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", " << c.count << " points, k = " << c.ignoreCount);
        Random random(c.seed);
        const Points points = uniformPoints(random, c.count, -10.0, 10.0);
        const SubsetOptimum optimum = bestSubset(c.count, c.ignoreCount, [&](const std::vector<int32_t>& left) {
            return tlsLine(withoutIndices(points, left)).rms;
        });
        const Points kept = withoutIndices(points, optimum.best);
        const TlsLine reference = tlsLine(kept);
        const LeastSquaresTolerance tolerance(reference, kept.size());
        ASSERT_GT(optimum.secondValue - optimum.bestValue, 1e3 * tolerance.rms) << "near tie: pick another seed";

        LineResult result;
        ASSERT_EQ(fitLine(points, lineParams(c.ignoreCount), result), 0);
        EXPECT_EQ(result.indices(), optimum.best);
        expectLeastSquaresLine(result, reference, kept.size());
    }
}

// Tolerance of a minimum-zone half width: keys are dot products of points of
// size up to R with a unit normal, each rounded to a few eps * R (the normal
// itself, from a difference of two points, is off by about eps); half the
// difference of two keys is then within 16 * eps * R.
double zoneTolerance(const Points& points) {
    return 16 * kEps * std::max(1.0, radiusOf(points));
}

// Every kept point lies in the band of half width rms about the line, and
// the band touches kept points on both sides.
void expectBand(const LineResult& result, const Points& kept, double tolerance) {
    double highest = -kInf;
    double lowest = kInf;
    for (const kmath_vect& p : kept) {
        const double r = residualOf(result.cosine(), result.sine(), result.distance(), p);
        highest = std::max(highest, r);
        lowest = std::min(lowest, r);
    }
    EXPECT_LE(highest, result->rms + tolerance);
    EXPECT_GE(lowest, -result->rms - tolerance);
    EXPECT_NEAR(highest, result->rms, tolerance);
    EXPECT_NEAR(lowest, -result->rms, tolerance);
}

// Mode 1 with ignoreCount 0: the half width is half the minimum width of the
// convex hull, and the returned line is the centre of that band.
TEST(LineFitReference, MinimumZoneIsHalfTheHullWidth) {
    const RandomSet sets[] = {
        {301, 3, Cloud::Box, {0.0, 0.0}, 0.0, 10.0, 0.0},
        {302, 4, Cloud::Box, {1.0, -2.0}, 0.0, 10.0, 0.0},
        {303, 5, Cloud::Box, {0.0, 0.0}, 0.0, 3.0, 0.0},
        {304, 12, Cloud::Box, {-7.0, 4.0}, 0.0, 20.0, 0.0},
        {305, 40, Cloud::Box, {0.0, 0.0}, 0.0, 100.0, 0.0},
        {306, 30, Cloud::Line, {2.0, 3.0}, 0.9, 50.0, 0.5},
        {307, 25, Cloud::Line, {-1.0, 1.0}, -1.4, 5.0, 1e-3},
        {308, 60, Cloud::Box, {50.0, 50.0}, 0.0, 1.0, 0.0},
    };
    for (const RandomSet& set : sets) {
        SCOPED_TRACE(describe(set));
        const Points points = makePoints(set);
        const double tolerance = zoneTolerance(points);
        LineResult result;
        ASSERT_EQ(fitLine(points, lineParams(0, 1), result), 0);
        EXPECT_NEAR(result->rms, 0.5 * minimumHullWidth(points), tolerance);
        expectBand(result, points, tolerance);
        EXPECT_TRUE(result.indices().empty());
        EXPECT_EQ(result->accepted, 1);
    }
}

// Mode 1 with points left out: the narrowest band over pair directions and
// trimmed ends is the narrowest hull over all subsets of N - k points (for a
// fixed direction the best k to drop sit at the two ends of the order, and a
// subset's narrowest strip is flush with an edge of its hull, a pair of its
// points).
TEST(LineFitReference, MinimumZoneWithOutliersEqualsBruteForce) {
    struct Case {
        uint64_t seed;
        int32_t count;
        int32_t ignoreCount;
    };
    const Case cases[] = {{401, 5, 1}, {402, 7, 1}, {403, 9, 1}, {404, 6, 2},
                          {405, 8, 2}, {406, 9, 3}, {407, 10, 4}, {408, 8, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", " << c.count << " points, k = " << c.ignoreCount);
        Random random(c.seed);
        const Points points = uniformPoints(random, c.count, -10.0, 10.0);
        const double tolerance = zoneTolerance(points);
        const SubsetOptimum optimum = bestSubset(c.count, c.ignoreCount, [&](const std::vector<int32_t>& left) {
            return 0.5 * minimumHullWidth(withoutIndices(points, left));
        });
        ASSERT_GT(optimum.secondValue - optimum.bestValue, 1e3 * tolerance) << "near tie: pick another seed";

        LineResult result;
        ASSERT_EQ(fitLine(points, lineParams(c.ignoreCount, 1), result), 0);
        EXPECT_NEAR(result->rms, optimum.bestValue, tolerance);
        std::vector<int32_t> left = result.indices();
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, optimum.best);
        expectBand(result, withoutIndices(points, optimum.best), tolerance);
    }
}

// Whatever points a least-squares search leaves out, its line and rms are
// the total-least-squares fit of the points it kept; with outliers far off a
// noisy line, those it leaves out are exactly the outliers.
TEST(LineFitReference, SearchesReturnTheFitOfTheKeptPoints) {
    struct Case {
        uint64_t seed;
        int32_t inliers;
        int32_t outliers;
        int32_t ignoreCount;
    };
    const Case cases[] = {
        {501, 12, 1, 1}, {502, 15, 2, 2}, {503, 10, 3, 3}, {504, 20, 4, 4},
        {505, 25, 6, 6}, {506, 16, 5, 7}, {507, 30, 9, 9}, {508, 40, 4, 5},
        // More points left out than kept: the window slides further than its length.
        {509, 6, 8, 8}, {510, 5, 9, 10}, {511, 7, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", " << c.inliers << " inliers, " << c.outliers
                                        << " outliers, k = " << c.ignoreCount);
        Random random(c.seed);
        Points points = noisyLine(random, c.inliers, {10.0, -5.0}, 0.6, 40.0, 0.05);
        std::vector<int32_t> outlierIndices;
        for (int32_t i = 0; i < c.outliers; ++i) {
            // Outliers 3 to 10 units off the line, on either side, inserted
            // at random places.
            const double side = random.uniform(0.0, 1.0) < 0.5 ? -1.0 : 1.0;
            const kmath_vect outlier =
                pointBeside({10.0, -5.0}, 0.6, random.uniform(-20.0, 20.0), side * random.uniform(3.0, 10.0));
            const int32_t at = random.below(static_cast<int32_t>(points.size()) + 1);
            points.insert(points.begin() + at, outlier);
            for (int32_t& index : outlierIndices) {
                index += index >= at ? 1 : 0;
            }
            outlierIndices.push_back(at);
        }
        std::sort(outlierIndices.begin(), outlierIndices.end());

        LineResult result;
        ASSERT_EQ(fitLine(points, lineParams(c.ignoreCount), result), 0);
        std::vector<int32_t> left = result.indices();
        ASSERT_EQ(left.size(), static_cast<size_t>(c.ignoreCount));
        std::sort(left.begin(), left.end());
        if (c.ignoreCount <= 3) {
            EXPECT_EQ(result.indices(), left) << "the exhaustive search lists its indices ascending";
        }
        EXPECT_TRUE(std::includes(left.begin(), left.end(), outlierIndices.begin(), outlierIndices.end()))
            << "every outlier is left out";
        const Points kept = withoutIndices(points, left);
        expectLeastSquaresLine(result, tlsLine(kept), kept.size());
    }
}

}  // namespace
}  // namespace korfit_test
