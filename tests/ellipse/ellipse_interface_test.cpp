// The entries' frame: validation order, the point-count test, the reset,
// the acceptance rule, the array entry's forwarding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "ellipse_reference.h"

namespace korfit_test {
namespace {

// Noise of 0.05 around a full turn, from a fixed seed, keeps the points off any exact ellipse. The
// tests below need that: they expect an rms above zero and use rms / 2 as a threshold the fit must
// miss.
std::vector<kmath_vect> someEllipse(int count) {
    return ellipsePoints({1.0, -2.0, 3.0, 1.5, 0.4}, count, 0.0, 6.283185307179586, 0.05, 3);
}

// A record as an earlier fit would have left it.
void prime(kmath_ellipseFitResult* r) {
    // Every value set here differs from the reset state (accepted 0, rms 0, semi-axis 1, no
    // indices), so a later check can tell a record left alone from one that was reset.
    r->accepted = 1;
    r->rms = 42.0;
    const kmath_xformLinear xform{{1.0, 2.0}, {3.0, 0.0, 0.0, 2.0}};
    // ASSERT_EQ needs a function returning void, so the record is filled through the pointer. A
    // failure here ends only this helper, not the test that called it.
    ASSERT_EQ(kmath_shapeEllipse_initFromXform(&r->ellipse, &xform), 0);
    const int32_t index = 7;
    // This appends, so expectPrimed finds exactly {7} only if the vector was empty before the
    // call.
    ASSERT_EQ(kstd_vector32_pushBack(&r->ignoredIndices, &index), 0);
}

void expectPrimed(const kmath_ellipseFitResult& r) {
    EXPECT_EQ(r.accepted, 1);
    EXPECT_EQ(r.rms, 42.0);
    // The longer of the two axis vectors given in prime, (3, 0) against (0, 2).
    EXPECT_EQ(geometryOf(r.ellipse).major, 3.0);
    EXPECT_EQ(valuesOf(r.ignoredIndices), std::vector<int32_t>{7});
}

TEST(EllipseInterface, ValidationFailuresLeaveTheResultUntouched) {
    struct Case {
        const char* name;
        int32_t ignoreCount;
        double threshold;
        kStatus expected;
    };
    const Case kCases[] = {
        {"negative ignoreCount", -1, 1.0, kmath_errIgnoreCount},
        {"negative threshold", 0, -0.5, kmath_errRmsThreshold},
        {"both: the count is tested first", -2, -1.0, kmath_errIgnoreCount},
        {"most negative ignoreCount", std::numeric_limits<int32_t>::min(), 0.0, kmath_errIgnoreCount},
    };
    const std::vector<kmath_vect> points = someEllipse(12);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const kmath_ellipseFitParams params = ellipseParams(c.ignoreCount, c.threshold);
        EXPECT_EQ(kmath_ellipseFitParams_validate(&params), c.expected);
        EllipseResult result;
        prime(result.get());
        // Twelve points are enough for an ignoreCount of 0, so the status can only come from the
        // parameters, and it must match what the validator returned on its own.
        EXPECT_EQ(kmath_ellipseFit(points.data(), 12, &params, result.get()), c.expected);
        expectPrimed(*result);
    }
}

TEST(EllipseInterface, TooFewPointsLeaveTheResultUntouched) {
    for (const int32_t k : {0, 1, 3}) {
        SCOPED_TRACE(k);
        const std::vector<kmath_vect> points = someEllipse(k + 5);
        const kmath_ellipseFitParams params = ellipseParams(k);
        EllipseResult result;
        prime(result.get());
        // The count passed is one short of the vector's size. For k = 3 that is 7 of 8 points,
        // which would leave only 4 to fit.
        EXPECT_EQ(kmath_ellipseFit(points.data(), k + 4, &params, result.get()), kmath_errDegenerate);
        expectPrimed(*result);
        EXPECT_EQ(kmath_ellipseFit(points.data(), k + 5, &params, result.get()), 0);  // exactly enough
        EXPECT_EQ(result->ignoredIndices.size, k);
    }
    // The largest ignoreCount cannot overflow the count test.
    const kmath_ellipseFitParams huge = ellipseParams(std::numeric_limits<int32_t>::max());
    EllipseResult result;
    const std::vector<kmath_vect> points = someEllipse(12);
    // Adding 5 to this ignoreCount in 32 bits would wrap to a negative number, and 12 points would
    // then look like enough.
    EXPECT_EQ(kmath_ellipseFit(points.data(), 12, &huge, result.get()), kmath_errDegenerate);
    // A count of 0 or below fits an empty set.
    const kmath_ellipseFitParams params = ellipseParams();
    EXPECT_EQ(kmath_ellipseFit(points.data(), -4, &params, result.get()), kmath_errDegenerate);
    EXPECT_EQ(kmath_ellipseFit(nullptr, 0, &params, result.get()), kmath_errDegenerate);
    // Null is an error only when there are points to read: with count 0 above, the same null
    // pointer gives the degenerate status instead.
    EXPECT_EQ(kmath_ellipseFit(nullptr, 5, &params, result.get()), ksys_errNullPointer);
}

TEST(EllipseInterface, AFitStartsFromTheResetState) {
    const std::vector<kmath_vect> points = someEllipse(20);
    EllipseResult result;
    prime(result.get());
    ASSERT_EQ(fitEllipse(points, result.get()), 0);
    EXPECT_EQ(result->ignoredIndices.size, 0);  // the earlier index is gone
    EXPECT_GT(result->rms, 0.0);
    // A fit that finds no ellipse leaves the reset values.
    std::vector<kmath_vect> line;
    // Eight points on the line y = 2x pass the count test, so the failure comes after the reset.
    // That is why the record ends up cleared here, while too few points leave it untouched.
    for (int i = 0; i < 8; ++i) {
        line.push_back({1.0 * i, 2.0 * i});
    }
    prime(result.get());
    EXPECT_EQ(fitEllipse(line, result.get()), kmath_errDegenerate);
    EXPECT_EQ(result->accepted, 0);
    EXPECT_EQ(result->rms, 0.0);
    EXPECT_EQ(result->ignoredIndices.size, 0);
    EXPECT_EQ(geometryOf(result->ellipse).major, 1.0);
}

TEST(EllipseInterface, AcceptanceRule) {
    const std::vector<kmath_vect> points = someEllipse(20);
    EllipseResult first;
    ASSERT_EQ(fitEllipse(points, first.get()), 0);
    const double rms = first->rms;
    EXPECT_EQ(first->accepted, 1);  // the default +infinity threshold
    struct Case {
        const char* name;
        double threshold;
        int32_t accepted;
    };
    // A fit is rejected when rms >= threshold. Equality therefore rejects, and NaN accepts because
    // every comparison with it is false; testing rms < threshold instead would turn the NaN row
    // around.
    const Case kCases[] = {
        {"equal to rms", rms, 0},
        {"just above", std::nextafter(rms, 1.0), 1},
        {"below", rms / 2.0, 0},
        {"NaN", std::nan(""), 1},
        {"zero", 0.0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (const int32_t k : {0, 2}) {
            const kmath_ellipseFitParams params = ellipseParams(k, c.threshold);
            EllipseResult result;
            ASSERT_EQ(kmath_ellipseFit(points.data(), 20, &params, result.get()), 0);
            if (k == 0) {
                EXPECT_EQ(result->rms, rms);
                EXPECT_EQ(result->accepted, c.accepted);
            } else {
                // Leaving out two points gives a different rms, so the table's expectations, built
                // around the k = 0 rms, don't carry over. The rule is applied to this fit's own
                // rms instead.
                EXPECT_EQ(result->accepted, (result->rms >= c.threshold) ? 0 : 1);
            }
        }
    }
}

TEST(EllipseInterface, ArrayAndVectorEntriesAgreeBitForBit) {
    const std::vector<kmath_vect> points = someEllipse(15);
    PointVector vector(points);
    for (const int32_t k : {0, 1, 2}) {
        SCOPED_TRACE(k);
        const kmath_ellipseFitParams params = ellipseParams(k);
        EllipseResult a;
        EllipseResult b;
        ASSERT_EQ(kmath_ellipseFit(points.data(), 15, &params, a.get()), 0);
        ASSERT_EQ(kmath_ellipseFitVector(vector.get(), &params, b.get()), 0);
        // Comparing bytes is stricter than comparing values: 0.0 and -0.0 would count as
        // different.
        EXPECT_EQ(std::memcmp(&a->ellipse, &b->ellipse, sizeof(kmath_shapeEllipse)), 0);
        EXPECT_EQ(a->rms, b->rms);
        EXPECT_EQ(valuesOf(a->ignoredIndices), valuesOf(b->ignoredIndices));
    }
    EllipseResult r;
    const kmath_ellipseFitParams params = ellipseParams();
    EXPECT_EQ(kmath_ellipseFitVector(nullptr, &params, r.get()), ksys_errNullPointer);
    EXPECT_EQ(kmath_ellipseFitVector(vector.get(), nullptr, r.get()), ksys_errNullPointer);
    EXPECT_EQ(kmath_ellipseFitVector(vector.get(), &params, nullptr), ksys_errNullPointer);
}

// The residual is measured along the ray from the centre.
TEST(EllipseInterface, RadialResidual) {
    // Points on the circle of radius 2 about (1, 1), and one at the centre.
    std::vector<kmath_vect> points = ellipsePoints({1.0, 1.0, 2.0, 2.0, 0.0}, 12);
    EllipseResult exact;
    ASSERT_EQ(fitEllipse(points, exact.get()), 0);
    EXPECT_LT(exact->rms, 1e-14);
    // Eight points on the circle of radius 2 and eight on radius 3 about
    // the origin: by the eightfold symmetry the fit is a circle about the
    // origin, of some radius r, and each point's radial residual is |R - r|.
    std::vector<kmath_vect> rings;
    for (int i = 0; i < 8; ++i) {
        const double t = 0.25 * 3.141592653589793 * i;
        rings.push_back({2.0 * std::cos(t), 2.0 * std::sin(t)});
        // The added angle is pi/8, half the pi/4 step, so each outer point lies midway in angle
        // between two inner ones.
        rings.push_back({3.0 * std::cos(t + 0.39269908169872414), 3.0 * std::sin(t + 0.39269908169872414)});
    }
    EllipseResult ring;
    ASSERT_EQ(fitEllipse(rings, ring.get()), 0);
    const EllipseGeometry g = geometryOf(ring->ellipse);
    EXPECT_NEAR(g.major, g.minor, 1e-12);
    // The radius is read from the fit because the symmetry fixes the centre and the shape but not
    // the size.
    const double r = g.major;
    // Half the points have residual |2 - r| and half |3 - r|, hence the factor 0.5. With r = 2.5,
    // for example, both would be 0.5 and so would the rms.
    EXPECT_NEAR(ring->rms, std::sqrt(0.5 * ((2.0 - r) * (2.0 - r) + (3.0 - r) * (3.0 - r))), 1e-12);
}

}  // namespace
}  // namespace korfit_test
