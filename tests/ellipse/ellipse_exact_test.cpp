// The direct fit on exact geometry: points on an ellipse are reproduced
// wherever it lies and whatever its size; circles give equal radii; points
// that determine no ellipse give kmath_errDegenerate; noisy data agree with
// the textbook direct least-squares fit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "ellipse_reference.h"

namespace korfit_test {
namespace {

constexpr double kPi = std::numbers::pi;

struct ExactCase {
    const char* name;
    EllipseGeometry geometry;
    int count;
    double from;
    double to;
};

const ExactCase kExactCases[] = {
    {"axis-aligned", {0.0, 0.0, 3.0, 1.0, 0.0}, 24, 0.0, 2.0 * kPi},
    {"rotated", {2.0, -1.0, 5.0, 2.0, 0.7}, 30, 0.0, 2.0 * kPi},
    {"rotated, half arc", {-3.0, 4.0, 4.0, 1.5, -1.2}, 20, 0.2, 0.2 + kPi},
    {"five points", {1.0, 1.0, 2.0, 1.0, 0.3}, 5, 0.0, 2.0 * kPi},
    {"far from the origin, thin", {1e6, 2e6, 0.5, 0.1, 0.4}, 40, 0.0, 2.0 * kPi},
    {"semi-axes 1e-5", {1e-3, -2e-3, 1e-5, 0.6e-5, 1.0}, 32, 0.0, 2.0 * kPi},
    {"semi-axes 1e-4", {0.0, 0.0, 1e-4, 0.5e-4, -0.4}, 32, 0.0, 2.0 * kPi},
    {"semi-axes 1e5", {3e5, 1e5, 1e5, 0.7e5, 2.0}, 32, 0.0, 2.0 * kPi},
    {"nearly a circle", {0.0, 0.0, 1.0, 0.999, 0.5}, 24, 0.0, 2.0 * kPi},
};

// Rounding of exact points moves the conic by a few eps relative to the
// ellipse's size and distance from the origin, amplified by its shape's
// conditioning (thin ellipses, partial arcs): 1e-8 of the larger of the
// semi-axis and the centre's distance covers every case with a wide margin,
// and a tolerance relative to the semi-axis alone would be meaningless for
// the ellipse 1e6 away.
void expectReproduced(const EllipseGeometry& g, const kmath_ellipseFitResult& r, double relative) {
    const EllipseGeometry fit = geometryOf(r.ellipse);
    const double size = std::max(g.major, std::hypot(g.cx, g.cy) * 1e-8 / relative);
    EXPECT_NEAR(fit.cx, g.cx, relative * size);
    EXPECT_NEAR(fit.cy, g.cy, relative * size);
    EXPECT_NEAR(fit.major, g.major, relative * size);
    EXPECT_NEAR(fit.minor, g.minor, relative * size);
    if (g.major - g.minor > 1e-3 * g.major) {
        // The axis direction is defined only for a clearly elliptic shape.
        EXPECT_LT(axisAngleDifference(fit.angle, g.angle), relative * size / (g.major - g.minor));
    }
    EXPECT_LT(r.rms, relative * size);
    EXPECT_EQ(r.accepted, 1);
}

TEST(EllipseExact, ReproducesEllipsesWhereverTheyLieAndWhateverTheirSize) {
    for (const ExactCase& c : kExactCases) {
        SCOPED_TRACE(c.name);
        const std::vector<kmath_vect> points = ellipsePoints(c.geometry, c.count, c.from, c.to);
        EllipseResult result;
        ASSERT_EQ(fitEllipse(points, result.get()), 0);
        expectReproduced(c.geometry, *result, 1e-7);
        EXPECT_EQ(result->ignoredIndices.size, 0);
    }
}

// Every exact ellipse with semi-axes from 1e-6 to 1e6 is found: the tests of
// the algebra see unit-sized data. 200 random shapes per decade (seeded).
TEST(EllipseExact, NoSizeIsDeclaredDegenerate) {
    std::mt19937_64 engine(20261225);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::printf("seed 20261225\n");
    for (int decade = -6; decade <= 6; ++decade) {
        SCOPED_TRACE("semi-axes about 1e" + std::to_string(decade));
        int failures = 0;
        for (int i = 0; i < 200; ++i) {
            const double major = std::pow(10.0, decade) * (1.0 + unit(engine));
            const EllipseGeometry g{major * (unit(engine) - 0.5) * 10.0, major * (unit(engine) - 0.5) * 10.0, major,
                                    major * (0.2 + 0.7 * unit(engine)), kPi * unit(engine)};
            const std::vector<kmath_vect> points = ellipsePoints(g, 12, 0.0, 2.0 * kPi);
            EllipseResult result;
            if (fitEllipse(points, result.get()) != 0) {
                ++failures;
                continue;
            }
            const EllipseGeometry fit = geometryOf(result->ellipse);
            EXPECT_NEAR(fit.minor, g.minor, 1e-8 * major);
        }
        EXPECT_EQ(failures, 0);
    }
}

// Translation by 1e6 and 1e8 and scaling by powers of ten give the moved
// and scaled ellipse.
TEST(EllipseExact, InvariantUnderTranslationRotationAndScale) {
    const EllipseGeometry base{0.5, -0.25, 2.0, 0.8, 0.3};
    struct Move {
        const char* name;
        double scale;
        double rotation;
        double tx;
        double ty;
    };
    const Move kMoves[] = {
        {"translation 1e6", 1.0, 0.0, 1e6, -1e6},   {"translation 1e8", 1.0, 0.0, 1e8, 1e8},
        {"rotation 2.1", 1.0, 2.1, 0.0, 0.0},       {"scale 1e-6", 1e-6, 0.0, 0.0, 0.0},
        {"scale 1e6", 1e6, 0.0, 0.0, 0.0},          {"scale 1e-3, rotation -0.9", 1e-3, -0.9, 0.0, 0.0},
        {"scale 1e3, translation 1e8", 1e3, 0.0, 1e8, -1e8},
    };
    for (const Move& move : kMoves) {
        SCOPED_TRACE(move.name);
        const double c = std::cos(move.rotation);
        const double s = std::sin(move.rotation);
        const EllipseGeometry g{move.scale * (c * base.cx - s * base.cy) + move.tx,
                                move.scale * (s * base.cx + c * base.cy) + move.ty, move.scale * base.major,
                                move.scale * base.minor, base.angle + move.rotation};
        // Noisy points, so that the fit is not exact and its residual is a real figure.
        const std::vector<kmath_vect> points = ellipsePoints(g, 40, 0.0, 2.0 * kPi, 0.05, 7);
        const std::vector<kmath_vect> original = ellipsePoints(base, 40, 0.0, 2.0 * kPi, 0.05, 7);
        EllipseResult moved;
        EllipseResult reference;
        ASSERT_EQ(fitEllipse(points, moved.get()), 0);
        ASSERT_EQ(fitEllipse(original, reference.get()), 0);
        const EllipseGeometry a = geometryOf(moved->ellipse);
        const EllipseGeometry b = geometryOf(reference->ellipse);
        // The data themselves are rounded at eps of their magnitude: the
        // offset's (up to 1e8 * eps = 2e-8 absolute) or the scaled shape's.
        const double slack = 1e-9 * move.scale + 1e-7 * std::max(std::fabs(move.tx), std::fabs(move.ty)) * 1e-7;
        EXPECT_NEAR(a.cx, move.scale * (c * b.cx - s * b.cy) + move.tx, slack + 1e-9 * move.scale);
        EXPECT_NEAR(a.cy, move.scale * (s * b.cx + c * b.cy) + move.ty, slack + 1e-9 * move.scale);
        EXPECT_NEAR(a.major, move.scale * b.major, slack);
        EXPECT_NEAR(a.minor, move.scale * b.minor, slack);
        EXPECT_LT(axisAngleDifference(a.angle, b.angle + move.rotation), 1e-7);
        EXPECT_NEAR(moved->rms, move.scale * reference->rms, slack);
    }
}

TEST(EllipseExact, CirclesGiveEqualRadii) {
    for (const double radius : {1e-5, 0.5, 3.0, 1e5}) {
        SCOPED_TRACE(radius);
        const EllipseGeometry g{radius * 2.0, -radius, radius, radius, 0.0};
        for (const int count : {5, 8, 33}) {
            SCOPED_TRACE(count);
            EllipseResult result;
            ASSERT_EQ(fitEllipse(ellipsePoints(g, count), result.get()), 0);
            const EllipseGeometry fit = geometryOf(result->ellipse);
            // a = c and b = 0 to rounding: the two radii agree to rounding.
            EXPECT_NEAR(fit.major, radius, 1e-10 * radius);
            EXPECT_NEAR(fit.minor, radius, 1e-10 * radius);
            EXPECT_NEAR(fit.cx, 2.0 * radius, 1e-10 * radius);
        }
    }
}

TEST(EllipseExact, PointsThatDetermineNoEllipseAreDegenerate) {
    struct Case {
        const char* name;
        std::vector<kmath_vect> points;
    };
    std::vector<kmath_vect> line;
    std::vector<kmath_vect> farLine;
    // Four distinct points (a square's corners, one repeated): the reduced
    // matrix has rank 1 and its only proper eigenvector is a hyperbola's.
    const std::vector<kmath_vect> square = {{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}, {0.0, 0.0}};
    std::vector<kmath_vect> lines;
    for (int i = 0; i < 10; ++i) {
        line.push_back({0.3 * i, 1.0 - 0.7 * i});
        farLine.push_back({1e6 + 1e-4 * i, 2e6 + 2e-4 * i});
        lines.push_back({static_cast<double>(i), i % 2 == 0 ? 1.0 : -1.0});  // two parallel lines
    }
    std::vector<kmath_vect> withNan = ellipsePoints({0.0, 0.0, 2.0, 1.0, 0.0}, 10);
    withNan[3].x = std::nan("");
    const Case kCases[] = {
        {"collinear", line},
        {"collinear, far from the origin", farLine},
        {"four distinct points, only a hyperbola", square},
        {"two parallel lines", lines},
        {"a NaN coordinate", withNan},
        {"five coincident points", std::vector<kmath_vect>(5, kmath_vect{1.0, 2.0})},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EllipseResult result;
        EXPECT_EQ(fitEllipse(c.points, result.get()), kmath_errDegenerate);
        EXPECT_EQ(result->accepted, 0);
        EXPECT_EQ(result->rms, 0.0);
        const EllipseGeometry reset = geometryOf(result->ellipse);
        EXPECT_EQ(reset.major, 1.0);
        EXPECT_EQ(reset.cx, 0.0);
    }
}

// Noisy data: the conic that minimises the algebraic residual under
// 4ac - b^2 = 1 is the same whichever way it is solved.
TEST(EllipseExact, AgreesWithTheTextbookDirectFit) {
    struct Case {
        const char* name;
        EllipseGeometry geometry;
        int count;
        double arc;
        double noise;
    };
    const Case kCases[] = {
        {"full, 2 % noise", {1.0, 2.0, 3.0, 1.0, 0.4}, 50, 2.0 * kPi, 0.02},
        {"full, 20 % noise", {-2.0, 0.5, 2.0, 1.5, -0.8}, 60, 2.0 * kPi, 0.2},
        {"half arc, 5 % noise", {0.0, 0.0, 4.0, 2.0, 1.2}, 40, kPi, 0.05},
        {"quarter arc, 1 % noise", {3.0, -1.0, 5.0, 3.0, 0.1}, 30, kPi / 2.0, 0.01},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (uint64_t seed = 1; seed <= 5; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            const std::vector<kmath_vect> points = ellipsePoints(c.geometry, c.count, 0.3, 0.3 + c.arc, c.noise, seed);
            const std::optional<EllipseGeometry> reference = textbookEllipseFit(points);
            ASSERT_TRUE(reference.has_value());
            EllipseResult result;
            ASSERT_EQ(fitEllipse(points, result.get()), 0);
            const EllipseGeometry fit = geometryOf(result->ellipse);
            // Both solve the same well-posed minimisation; the eigen solvers'
            // rounding (eps times the scatter's condition, about 1e4 here)
            // moves the answers by far less than 1e-8 of the size.
            const double tolerance = 1e-8 * c.geometry.major;
            EXPECT_NEAR(fit.cx, reference->cx, tolerance);
            EXPECT_NEAR(fit.cy, reference->cy, tolerance);
            EXPECT_NEAR(fit.major, reference->major, tolerance);
            EXPECT_NEAR(fit.minor, reference->minor, tolerance);
            EXPECT_LT(axisAngleDifference(fit.angle, reference->angle), 1e-7);
        }
    }
}

}  // namespace
}  // namespace korfit_test

namespace korfit_test {
namespace {

// The radial residual of a point that lies exactly at the fitted centre is
// the smaller semi-axis. A set symmetric about (4, -2) with that centre as
// two of its points (so that 1/n is exact and every sum is exact) fits an
// ellipse centred exactly there; the rms must then be the ring's radial
// residuals, computed here from the fitted geometry, plus the smaller
// semi-axis squared for each centre point: not 0, not the larger semi-axis,
// not a NaN.
TEST(EllipseExact, ResidualOfAPointAtTheCentreIsTheSmallerSemiAxis) {
    const kmath_vect centre{4.0, -2.0};
    const kmath_vect ring[] = {{5.0, 0.0}, {-5.0, 0.0}, {3.0, 1.5}, {-3.0, -1.5}, {-3.0, 1.5}, {3.0, -1.5}};
    std::vector<kmath_vect> points;
    for (const kmath_vect& r : ring) {
        points.push_back({centre.x + r.x, centre.y + r.y});
    }
    points.push_back(centre);
    points.push_back(centre);
    EllipseResult result;
    ASSERT_EQ(fitEllipse(points, result.get()), 0);
    const EllipseGeometry g = geometryOf(result->ellipse);
    ASSERT_EQ(g.cx, centre.x);  // the premise: the centre points are exactly at the centre
    ASSERT_EQ(g.cy, centre.y);
    ASSERT_GT(g.major, 1.5 * g.minor);
    // Radial residual of a ring point: |v| * |1 - 1/|q|| with q the point in
    // the frame of the unit circle.
    const double c = std::cos(g.angle);
    const double s = std::sin(g.angle);
    double sum = 2.0 * g.minor * g.minor;
    for (const kmath_vect& r : ring) {
        const double along = (c * r.x + s * r.y) / g.major;
        const double across = (-s * r.x + c * r.y) / g.minor;
        const double q = std::hypot(along, across);
        const double w = std::hypot(r.x, r.y) * (1.0 - 1.0 / q);
        sum += w * w;
    }
    // The geometry is read back from the shape: rounding of a few eps.
    EXPECT_NEAR(result->rms, std::sqrt(sum / 8.0), 1e-13 * g.major);
}

}  // namespace
}  // namespace korfit_test
