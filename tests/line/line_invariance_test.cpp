// Invariance of every line-fit path under translation (by 1e6 and 1e8, far
// from the origin as machine coordinates are), rotation and scaling: the
// transformed points give the transformed line, the scaled rms and the same
// left-out indices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "line_fit_harness.h"
#include "line_reference.h"

namespace korfit_test {
namespace {

struct Config {
    const char* name;
    int32_t mode;
    int32_t ignoreCount;
};

const Config kConfigs[] = {
    {"least squares, all points", 0, 0}, {"least squares, k = 1", 0, 1}, {"least squares, k = 2", 0, 2},
    {"least squares, k = 3", 0, 3},      {"sorted windows, k = 4", 0, 4}, {"sorted windows, k = 6", 0, 6},
    {"minimum zone, all points", 1, 0},  {"minimum zone, k = 2", 1, 2},   {"minimum zone, k = 5", 1, 5},
};

// x' = scale * R(angle) x + (tx, ty). With angle 0 and scale 1 the map is a
// pure translation, and on the 2^-20 grid of the generated points it is
// exact: the translated set is exactly the original one moved.
struct Transform {
    const char* name;
    double angle;
    double scale;
    double tx;
    double ty;

    bool exact() const { return angle == 0.0 && scale == 1.0; }
    double offset() const { return std::max(std::fabs(tx), std::fabs(ty)); }
    kmath_vect apply(const kmath_vect& p) const {
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        return kmath_vect{scale * (c * p.x - s * p.y) + tx, scale * (s * p.x + c * p.y) + ty};
    }
    kmath_vect rotate(double x, double y) const {
        return kmath_vect{std::cos(angle) * x - std::sin(angle) * y, std::sin(angle) * x + std::cos(angle) * y};
    }
};

const Transform kTransforms[] = {
    {"translation by (1e6, -7e5)", 0.0, 1.0, 1e6, -7e5},
    {"translation by (1e8, -7e7)", 0.0, 1.0, 1e8, -7e7},
    {"translation by (-1e8, 1e8)", 0.0, 1.0, -1e8, 1e8},
    {"rotation by 0.7", 0.7, 1.0, 0.0, 0.0},
    {"rotation by 2.5, scale 1e3", 2.5, 1e3, 0.0, 0.0},
    {"rotation by -1.9, scale 1e-3", -1.9, 1e-3, 0.0, 0.0},
    {"scale 0.37", 0.0, 0.37, 0.0, 0.0},
    {"rotation by 1.1, scale 10, translation by (1e6, 1e6)", 1.1, 10.0, 1e6, 1e6},
};

// Sixteen inliers along a noisy line, in index order along it, and k far
// outliers at scattered indices: no candidate of any search ties with the
// winner, so rounding cannot change which one wins.
Points makePoints(uint64_t seed, int32_t outliers) {
    Random random(seed);
    const kmath_vect base{5.0, -3.0};
    const double angle = random.uniform(-3.0, 3.0);
    Points points = noisyLine(random, 16, base, angle, 40.0, 0.05, Along::Ascending);
    for (int32_t i = 0; i < outliers; ++i) {
        const double side = (i % 2 == 0) ? 1.0 : -1.0;
        const kmath_vect outlier = pointBeside(base, angle, random.uniform(-10.0, 10.0), side * (30.0 + 12.0 * i));
        points.insert(points.begin() + 2 * i + 1, outlier);
    }
    return points;
}

// The tolerances, in the transformed coordinates.
//
// The fit itself: its direction carries the rounding of moments (or keys)
// formed at the scale of the points' spread, at most 64 eps * S / gap as in
// the reference tests (S = sum |p - p0|^2, gap = lambdaMax - lambdaMin of the
// kept points' scatter); both fits have it.
//
// The input: a rotated or scaled point is rounded by up to 2 eps * |p| per
// coordinate, and adding a translation rounds it again at the offset's
// magnitude, so each transformed point moves by delta <= 4 eps * scale * R
// + ulp(2 * offset) (R = the largest |p| before the map). That turns a
// least-squares direction by about delta / L (L = the kept points' extent
// after the map) and a band's direction, fixed by two of its points, by
// delta / l (l = their smallest distance); residuals and rms move by about
// delta. A translation alone, on the grid, is exact: delta = 0.
//
// The output: far from the origin the line's distance, and the residuals
// formed from it, are rounded at the offset's magnitude, within a few
// units in the last place of 2 * offset (the distance is a combination of
// both coordinates); allow 8 of them.
struct Tolerance {
    double direction = 0.0;
    double residual = 0.0;
    double rms = 0.0;
};

Tolerance toleranceFor(const Points& points, const std::vector<int32_t>& left, int32_t mode, const Transform& t) {
    std::vector<int32_t> sortedLeft = left;
    std::sort(sortedLeft.begin(), sortedLeft.end());
    const Points kept = withoutIndices(points, sortedLeft);
    const TlsLine reference = tlsLine(kept);
    const double n = static_cast<double>(kept.size());
    const double radius = radiusOf(points);
    double extent = 0.0;
    double closest = kInf;
    for (const kmath_vect& p : kept) {
        for (const kmath_vect& q : kept) {
            const double distance = std::hypot(p.x - q.x, p.y - q.y);
            extent = std::max(extent, distance);
            if (distance > 0.0) {
                closest = std::min(closest, distance);
            }
        }
    }
    const double delta = t.exact() ? 0.0 : 4 * kEps * t.scale * radius + ulpOf(2 * t.offset());
    const double lastPlace = 8 * ulpOf(2 * t.offset());
    const double spread = std::max(reference.spreadSquares, reference.lambdaMax);
    const double momentDirection = 2 * 64 * kEps * spread / (reference.lambdaMax - reference.lambdaMin);
    Tolerance tolerance;
    tolerance.direction = momentDirection + 8 * delta / (t.scale * (mode == 1 ? closest : extent));
    // Residuals of the original fit are evaluated at |p| <= R: 16 eps * R.
    tolerance.residual = t.scale * (tolerance.direction * extent + 16 * kEps * radius) + 4 * delta + lastPlace;
    const double meanSquareError = 64 * kEps * spread / n;
    const double momentRms = meanSquareError / std::max(reference.rms, std::sqrt(meanSquareError));
    tolerance.rms = t.scale * (2 * momentRms + 16 * kEps * radius) + 4 * delta + lastPlace;
    return tolerance;
}

TEST(LineFitInvariance, TransformedPointsGiveTheTransformedFit) {
    uint64_t seed = 700;
    for (const Config& config : kConfigs) {
        ++seed;
        const Points points = makePoints(seed, config.ignoreCount);
        LineResult original;
        ASSERT_EQ(fitLine(points, lineParams(config.ignoreCount, config.mode), original), 0)
            << config.name << ", seed " << seed;
        for (const Transform& t : kTransforms) {
            SCOPED_TRACE(testing::Message() << config.name << ", seed " << seed << ", " << t.name);
            Points moved;
            for (const kmath_vect& p : points) {
                moved.push_back(t.apply(p));
            }
            LineResult result;
            ASSERT_EQ(fitLine(moved, lineParams(config.ignoreCount, config.mode), result), 0);
            EXPECT_EQ(result.indices(), original.indices());
            const Tolerance tolerance = toleranceFor(points, original.indices(), config.mode, t);

            const kmath_vect direction = t.rotate(original.cosine(), original.sine());
            EXPECT_LE(directionGap(result.cosine(), result.sine(), direction.x, direction.y), tolerance.direction);
            EXPECT_NEAR(result->rms, t.scale * original->rms, tolerance.rms);
            if (config.mode == 0) {
                EXPECT_GE(result.distance(), 0.0);
            }
            // Same orientation or the opposite one (the least-squares
            // normalisation d >= 0 may reverse the direction).
            const double orientation = result.cosine() * direction.x + result.sine() * direction.y < 0.0 ? -1.0 : 1.0;
            for (size_t i = 0; i < points.size(); ++i) {
                const double before = residualOf(original.cosine(), original.sine(), original.distance(), points[i]);
                const double after = residualOf(result.cosine(), result.sine(), result.distance(), moved[i]);
                EXPECT_NEAR(after, orientation * t.scale * before, tolerance.residual) << "point " << i;
            }
        }
    }
}

// The mend the moments were given: without it the raw sums about (0, 0)
// lose the direction at 1e8 (about 0.2 rad). Points exactly on a line at
// that offset must give that line with rms at the level of the last place
// of the offset.
TEST(LineFitInvariance, ExactlyCollinearPointsFarFromTheOrigin) {
    for (double offset : {1e6, 1e8}) {
        SCOPED_TRACE(testing::Message() << "offset " << offset);
        Points points;
        for (int i = 0; i < 20; ++i) {
            // On y = 0.5 x (+ offset): dyadic slope, exact coordinates.
            points.push_back({offset + 2.0 * i, offset + 1.0 * i});
        }
        LineResult result;
        ASSERT_EQ(fitLine(points, lineParams(0), result), 0);
        const double root5 = std::sqrt(5.0);
        EXPECT_LE(directionGap(result.cosine(), result.sine(), 2.0 / root5, 1.0 / root5), 64 * kEps);
        // rms: the residual sum of exactly collinear points is rounding only,
        // a few eps times S (here sum |p - p0|^2 ~ 5 * 20^3 / 3), under a
        // square root; plus the last places of the offset as above.
        const double spread = 5.0 * 20 * 20 * 20 / 3;
        EXPECT_LE(result->rms, std::sqrt(64 * kEps * spread / 20) + 8 * ulpOf(2 * offset));
        for (const kmath_vect& p : points) {
            EXPECT_LE(std::fabs(residualOf(result.cosine(), result.sine(), result.distance(), p)),
                      8 * ulpOf(2 * offset) + 64 * kEps * 40);
        }
    }
}

}  // namespace
}  // namespace korfit_test
