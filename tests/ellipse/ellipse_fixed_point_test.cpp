// The fixed-point entry: agreement with the floating-point fit of the same
// rounded points over a table of sizes, the degenerate cases as unaccepted
// successes, the 64-bit range at its boundary, and the residual over any
// number of points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "ellipse_reference.h"

namespace korfit_test {
namespace {

constexpr double kPi = std::numbers::pi;

std::vector<kmath_point32_8> toFixed(const std::vector<kmath_vect>& points) {
    std::vector<kmath_point32_8> out;
    for (const kmath_vect& p : points) {
        out.push_back({static_cast<int32_t>(std::lround(p.x * 256.0)), static_cast<int32_t>(std::lround(p.y * 256.0))});
    }
    return out;
}

std::vector<kmath_vect> toUnits(const std::vector<kmath_point32_8>& points) {
    std::vector<kmath_vect> out;
    for (const kmath_point32_8& p : points) {
        out.push_back({p.x / 256.0, p.y / 256.0});
    }
    return out;
}

kStatus fitFixed(const std::vector<kmath_point32_8>& points, kmath_ellipseFitResult* result,
                 const kmath_ellipseFitParams& params = ellipseParams()) {
    return kmath_ellipseFit32_8(points.data(), static_cast<int32_t>(points.size()), &params, result);
}

void expectResetAndUnaccepted(const kmath_ellipseFitResult& r) {
    EXPECT_EQ(r.accepted, 0);
    EXPECT_EQ(r.rms, 0.0);
    EXPECT_EQ(r.ignoredIndices.size, 0);
    const EllipseGeometry g = geometryOf(r.ellipse);
    EXPECT_EQ(g.cx, 0.0);
    EXPECT_EQ(g.cy, 0.0);
    EXPECT_EQ(g.major, 1.0);
    EXPECT_EQ(g.minor, 1.0);
}

// The bound tested: the integer moments round each square, cube and fourth
// power of a centred coordinate to 1/256 of a unit's power, which moves the
// fitted ellipse by about 2^-10 / r units through the squares and
// 2^-11 / r^4 through the fourth powers, for a smaller semi-axis of r units.
// Measured worst cases over 200 ellipses per size are 0.0038 / r (r >= 1)
// and 0.0031 / r^4 (r = 0.15 .. 0.5); the test allows
// 2^-7 * (1/r + 1/r^4), twice those.
double agreementBound(double minor) {
    return std::ldexp(1.0, -7) * (1.0 / minor + 1.0 / std::pow(minor, 4));
}

struct SizeCase {
    double major;
    double smallestRatio;  // minor / major drawn from [smallestRatio, 1]
    int count;
};

// From 0.5 units (128 counts) to 3000 units, where the integer moments of a
// few hundred points are near the top of the 64-bit range. At 0.5 units the
// fourth powers of a 0.25-unit coordinate are a single count, so the table
// keeps the small ellipses round enough to carry them.
const SizeCase kSizes[] = {
    {0.5, 0.6, 200}, {2.0, 0.3, 200}, {10.0, 0.3, 100}, {100.0, 0.3, 300}, {1000.0, 0.3, 300}, {3000.0, 0.3, 300},
};

TEST(EllipseFixedPoint, AgreesWithTheFloatFitOfTheSameRoundedPoints) {
    std::mt19937_64 engine(424242);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::printf("seed 424242\n");
    for (const SizeCase& size : kSizes) {
        SCOPED_TRACE("semi-axis " + std::to_string(size.major));
        for (int i = 0; i < 20; ++i) {
            const double minor = size.major * (size.smallestRatio + (1.0 - size.smallestRatio) * unit(engine));
            const EllipseGeometry g{(unit(engine) - 0.5) * 4000.0, (unit(engine) - 0.5) * 4000.0, size.major, minor,
                                    kPi * unit(engine)};
            const std::vector<kmath_point32_8> fixed = toFixed(ellipsePoints(g, size.count));
            EllipseResult fixedResult;
            EllipseResult floatResult;
            ASSERT_EQ(fitFixed(fixed, fixedResult.get()), 0);
            ASSERT_EQ(fitEllipse(toUnits(fixed), floatResult.get()), 0);
            ASSERT_EQ(fixedResult->accepted, 1);
            const EllipseGeometry a = geometryOf(fixedResult->ellipse);
            const EllipseGeometry b = geometryOf(floatResult->ellipse);
            const double bound = agreementBound(minor);
            EXPECT_NEAR(a.cx, b.cx, bound);
            EXPECT_NEAR(a.cy, b.cy, bound);
            EXPECT_NEAR(a.major, b.major, bound);
            EXPECT_NEAR(a.minor, b.minor, bound);
            // The residual of the rounded points is the rounding's, 1/256 at most.
            EXPECT_LT(fixedResult->rms, floatResult->rms + bound);
            EXPECT_EQ(fixedResult->ignoredIndices.size, 0);
        }
    }
}

// Noisy partial arcs: the smallest-magnitude root is often a hyperbola's;
// the entry takes the smallest one whose vector is an ellipse's.
TEST(EllipseFixedPoint, NoisyPartialArcsGiveAnEllipse) {
    std::mt19937_64 engine(77);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        const double major = 50.0 * (1.0 + unit(engine));
        const EllipseGeometry g{300.0, -200.0, major, major * (0.3 + 0.7 * unit(engine)), kPi * unit(engine)};
        const double from = 2.0 * kPi * unit(engine);
        const std::vector<kmath_point32_8> fixed =
            toFixed(ellipsePoints(g, 40, from, from + kPi / 2.0, 0.3, 1000 + static_cast<uint64_t>(i)));
        EllipseResult result;
        ASSERT_EQ(fitFixed(fixed, result.get()), 0);
        EXPECT_EQ(result->accepted, 1);
    }
}

TEST(EllipseFixedPoint, DegenerateSetsAreUnacceptedSuccesses) {
    struct Case {
        const char* name;
        std::vector<kmath_point32_8> points;
        int32_t count;
    };
    std::vector<kmath_point32_8> sameY;
    std::vector<kmath_point32_8> sameX;
    for (int i = 0; i < 12; ++i) {
        sameY.push_back({100 * i - 300, 777});
        sameX.push_back({-5000, 37 * i * i});
    }
    const std::vector<kmath_point32_8> four = {{0, 0}, {256, 0}, {256, 256}, {0, 256}};
    const Case kCases[] = {
        {"every y the same", sameY, 12},
        {"every x the same", sameX, 12},
        {"four points", four, 4},
        {"count 0", four, 0},
        {"negative count", four, -3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EllipseResult result;
        result->accepted = 1;
        result->rms = 5.0;
        const kmath_ellipseFitParams params = ellipseParams(2);  // a positive ignoreCount is ignored
        EXPECT_EQ(kmath_ellipseFit32_8(c.points.data(), c.count, &params, result.get()), 0);
        expectResetAndUnaccepted(*result);
    }
}

TEST(EllipseFixedPoint, ValidationAndNullArguments) {
    const std::vector<kmath_point32_8> points = toFixed(ellipsePoints({0.0, 0.0, 4.0, 2.0, 0.3}, 16));
    EllipseResult result;
    result->rms = 9.0;
    kmath_ellipseFitParams params = ellipseParams(-1, -1.0);
    EXPECT_EQ(fitFixed(points, result.get(), params), kmath_errIgnoreCount);
    params.ignoreCount = 0;
    EXPECT_EQ(fitFixed(points, result.get(), params), kmath_errRmsThreshold);
    EXPECT_EQ(result->rms, 9.0);  // untouched
    params.rmsThreshold = 1e-9;
    EXPECT_EQ(fitFixed(points, result.get(), params), 0);
    EXPECT_EQ(result->accepted, 0);  // the residual of rounded points is above 1e-9
    params.rmsThreshold = std::nan("");
    EXPECT_EQ(fitFixed(points, result.get(), params), 0);
    EXPECT_EQ(result->accepted, 1);
    EXPECT_EQ(kmath_ellipseFit32_8(nullptr, 5, &params, result.get()), ksys_errNullPointer);
    EXPECT_EQ(kmath_ellipseFit32_8(nullptr, 0, &params, result.get()), 0);
    EXPECT_EQ(kmath_ellipseFit32_8(points.data(), 5, nullptr, result.get()), ksys_errNullPointer);
}

// The residual covers every point, however many: a copy sized by count.
TEST(EllipseFixedPoint, ResidualCoversEveryPoint) {
    const EllipseGeometry g{10.0, 20.0, 8.0, 5.0, 0.6};
    for (const int count : {5, 9, 1000, 20000}) {
        SCOPED_TRACE(count);
        std::vector<kmath_point32_8> fixed = toFixed(ellipsePoints(g, count));
        EllipseResult result;
        ASSERT_EQ(fitFixed(fixed, result.get()), 0);
        double expected = 0.0;
        {
            // The radial rms of the fixed fit's own ellipse over the points,
            // from the float entry's residual through a fit that leaves the
            // same points: measured through the array entry on the units.
            EllipseResult floatResult;
            ASSERT_EQ(fitEllipse(toUnits(fixed), floatResult.get()), 0);
            expected = floatResult->rms;
        }
        // Rounded points sit within 2^-9 units of the ellipse in each
        // coordinate; the rms of any ellipse that close is of that order.
        EXPECT_LT(result->rms, 4e-3);
        EXPECT_NEAR(result->rms, expected, agreementBound(g.minor));
    }
}

// Range: the reference below forms every power, product and sum of the
// moments in 128 bits and says whether each fits in 64; the entry must fit
// exactly the sets it says fit and refuse the others with
// kmath_errFixedPointRange, leaving the result reset.
__extension__ typedef __int128 Wide;

bool momentsFitIn64(const std::vector<kmath_point32_8>& points) {
    const auto fits = [](Wide v) {
        return v >= std::numeric_limits<int64_t>::min() && v <= std::numeric_limits<int64_t>::max();
    };
    Wide sumX = 0;
    Wide sumY = 0;
    for (const kmath_point32_8& p : points) {
        sumX += p.x;
        sumY += p.y;
    }
    const auto n = static_cast<Wide>(points.size());
    // The mean rounded to the nearest count, halves upward.
    const auto nearest = [n](Wide sum) {
        const Wide num = 2 * sum + n;
        return num / (2 * n) - ((num % (2 * n) != 0 && num < 0) ? 1 : 0);
    };
    const Wide mx = nearest(sumX);
    const Wide my = nearest(sumY);
    bool ok = true;
    const auto r8 = [&](Wide v) {
        ok = ok && fits(v) && fits(v + 128);
        return (v + 128) >> 8;
    };
    Wide sums[14] = {};
    for (const kmath_point32_8& p : points) {
        const Wide x = p.x - mx;
        const Wide y = p.y - my;
        const Wide x2 = r8(x * x);
        const Wide y2 = r8(y * y);
        const Wide x3 = r8(x2 * x);
        const Wide y3 = r8(y2 * y);
        const Wide terms[14] = {r8(x2 * x2), r8(y2 * y2), r8(x2 * y2), r8(x3 * y), r8(x * y3), y3, y2,
                                y,           x3,          x2,          r8(x2 * y), r8(x * y2), r8(x * y), x};
        for (int i = 0; i < 14; ++i) {
            sums[i] += terms[i];
            ok = ok && fits(sums[i]);
        }
    }
    return ok;
}

// A circle of radius `radius` counts made of `count` points.
std::vector<kmath_point32_8> circleOfCounts(int32_t radius, int count) {
    std::vector<kmath_point32_8> points;
    for (int i = 0; i < count; ++i) {
        const double t = 2.0 * kPi * i / count;
        points.push_back({static_cast<int32_t>(std::lround(radius * std::cos(t))),
                          static_cast<int32_t>(std::lround(radius * std::sin(t)))});
    }
    return points;
}

TEST(EllipseFixedPoint, SixtyFourBitRangeIsRefusedExactlyAtItsBoundary) {
    for (const int count : {8, 300}) {
        SCOPED_TRACE("points " + std::to_string(count));
        // The largest radius whose moments fit, by bisection on the reference.
        int32_t lo = 1000;
        int32_t hi = 2000000;
        ASSERT_TRUE(momentsFitIn64(circleOfCounts(lo, count)));
        ASSERT_FALSE(momentsFitIn64(circleOfCounts(hi, count)));
        while (hi - lo > 1) {
            const int32_t mid = lo + (hi - lo) / 2;
            (momentsFitIn64(circleOfCounts(mid, count)) ? lo : hi) = mid;
        }
        std::printf("%d points: largest radius %d counts (%.1f units)\n", count, lo, lo / 256.0);
        EllipseResult inside;
        ASSERT_EQ(fitFixed(circleOfCounts(lo, count), inside.get()), 0);
        EXPECT_EQ(inside->accepted, 1);
        EXPECT_NEAR(geometryOf(inside->ellipse).major, lo / 256.0, 1e-2);
        EllipseResult outside;
        outside->accepted = 1;
        EXPECT_EQ(fitFixed(circleOfCounts(hi, count), outside.get()), kmath_errFixedPointRange);
        expectResetAndUnaccepted(*outside);
    }
    // The extremes of int32: never undefined behaviour, always refused.
    const int32_t big = std::numeric_limits<int32_t>::max();
    const int32_t small = std::numeric_limits<int32_t>::min();
    const std::vector<kmath_point32_8> extremes = {{big, big}, {small, small}, {big, small}, {small, big}, {0, big}};
    EllipseResult result;
    EXPECT_EQ(fitFixed(extremes, result.get()), kmath_errFixedPointRange);
}

}  // namespace
}  // namespace korfit_test

namespace korfit_test {
namespace {

// Integer translation moves the integer mean with the points, so the fit
// moves with them, within the quantisation bound.
TEST(EllipseFixedPoint, InvariantUnderIntegerTranslation) {
    const std::vector<kmath_point32_8> base = toFixed(ellipsePoints({3.0, -2.0, 40.0, 25.0, 0.7}, 50));
    EllipseResult reference;
    ASSERT_EQ(fitFixed(base, reference.get()), 0);
    const EllipseGeometry b = geometryOf(reference->ellipse);
    const double bound = agreementBound(25.0);
    for (const int32_t shift : {1 << 20, -(1 << 26), 1 << 28}) {
        SCOPED_TRACE(shift);
        std::vector<kmath_point32_8> moved = base;
        for (kmath_point32_8& p : moved) {
            p.x += shift;
            p.y -= shift / 2;
        }
        EllipseResult result;
        ASSERT_EQ(fitFixed(moved, result.get()), 0);
        const EllipseGeometry a = geometryOf(result->ellipse);
        EXPECT_NEAR(a.major, b.major, bound);
        EXPECT_NEAR(a.minor, b.minor, bound);
        EXPECT_LT(axisAngleDifference(a.angle, b.angle), bound / 15.0);
        // The centre, plus the shift; the shifted centre carries eps of its magnitude.
        EXPECT_NEAR(a.cx, b.cx + shift / 256.0, bound + 1e-15 * std::fabs(shift / 256.0));
        EXPECT_NEAR(a.cy, b.cy - shift / 512.0, bound + 1e-15 * std::fabs(shift / 256.0));
        EXPECT_NEAR(result->rms, reference->rms, bound);
    }
}

}  // namespace
}  // namespace korfit_test

namespace korfit_test {
namespace {

// The largest centred coordinate whose fourth power fits: R8(x * x)^2 stays
// within int64 up to 881,743 counts and leaves it at 881,744.
constexpr int32_t kLargestCentred = 881743;

// The mean the points are centred on, pinned through that boundary: each
// set has one point at mean - B and one at mean + B (B the largest centred
// coordinate that fits), so a mean one count off on either side puts one of
// them out of range; the overflow rows put a point one count beyond B.
TEST(EllipseFixedPoint, CentringMeanRoundsToTheNearestCountHalvesUpward) {
    struct Case {
        const char* name;
        int32_t mean;                // the nearest count, halves upward
        std::vector<int32_t> others; // the other coordinates, summing to make that mean
        int32_t beyond;              // 0: both extremes fit; 1: the low one is one count out
        kStatus status;
    };
    const int32_t b = kLargestCentred;
    const Case kCases[] = {
        {"-2.4 gives -2", -2, {-3, -3, -2}, 0, 0},
        {"-2.6 gives -3", -3, {-3, -2, -2}, 0, 0},
        {"2.4 gives 2", 2, {3, 3, 2}, 0, 0},
        {"2.5 gives 3", 3, {2, 2, 2, 3}, 0, 0},
        {"-2.5 gives -2", -2, {-3, -3, -3, -2}, 0, 0},
        {"one count beyond, -2.4 gives -2", -2, {-3, -3, -1}, 1, kmath_errFixedPointRange},
        {"one count beyond, 2.5 gives 3", 3, {2, 2, 2, 4}, 1, kmath_errFixedPointRange},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<kmath_point32_8> points = {{c.mean - b - c.beyond, 0}, {c.mean + b, 256}};
        int64_t sum = static_cast<int64_t>(c.mean) * 2 - c.beyond;
        const int32_t ys[] = {-256, 512, -512, 128};
        for (std::size_t i = 0; i < c.others.size(); ++i) {
            points.push_back({c.others[i], ys[i]});
            sum += c.others[i];
        }
        // The premise: the sum over the count rounds to the case's mean.
        const double exact = static_cast<double>(sum) / static_cast<double>(points.size());
        ASSERT_EQ(static_cast<int32_t>(std::floor(exact + 0.5)), c.mean);
        ASSERT_EQ(momentsFitIn64(points), c.status == 0);
        EllipseResult result;
        EXPECT_EQ(fitFixed(points, result.get()), c.status);
        if (c.status != 0) {
            expectResetAndUnaccepted(*result);
        }
    }
}

// 2000 points on an ellipse of 3000 x 1000 units: every fourth power fits
// in 64 bits, their sum does not, and the entry must say so rather than
// wrap.
TEST(EllipseFixedPoint, FourthMomentSumOverflowIsRefused) {
    std::vector<kmath_point32_8> points;
    int64_t largestTerm = 0;
    for (int i = 0; i < 2000; ++i) {
        const double t = 2.0 * kPi * i / 2000;
        const auto x = static_cast<int32_t>(std::lround(256.0 * (10.0 + 3000.0 * std::cos(t))));
        const auto y = static_cast<int32_t>(std::lround(256.0 * (-7.0 + 1000.0 * std::sin(t))));
        points.push_back({x, y});
        const int64_t centred = x - 2560;
        const int64_t x2 = (centred * centred + 128) >> 8;
        largestTerm = std::max(largestTerm, (x2 * x2 + 128) >> 8);
    }
    ASSERT_LT(largestTerm, std::numeric_limits<int64_t>::max() / 2);  // each term fits, with room
    ASSERT_FALSE(momentsFitIn64(points));
    EllipseResult result;
    result->accepted = 1;
    EXPECT_EQ(fitFixed(points, result.get()), kmath_errFixedPointRange);
    expectResetAndUnaccepted(*result);
}

}  // namespace
}  // namespace korfit_test
