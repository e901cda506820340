// Invariance of the point-to-line fit entries under translating and scaling
// the points and the lines: the entries accumulate about the first point and
// on a power-of-two scale of the points, so the normal equations are the same
// well-conditioned system wherever the data lie.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korfit/korfit.h"
#include "pairwise_fits.h"
#include "pairwise_reference.h"
#include "point_line_data.h"
#include "weight_scales.h"

namespace korfit_test {
namespace {

constexpr double kExtent = 10.0;

struct Frame {
    double scale;
    double pointOffset;
    double lineOffset;
};

const Frame kFrames[] = {
    {1.0, 1e6, 1e6},   {1.0, 1e8, 1e8},   {1.0, 1e6, 0.0},  {1.0, 0.0, 1e6},  {1e-6, 0.0, 0.0},
    {1e-6, 1e6, 1e6},  {1e-3, 1e8, -1e8}, {1e3, 0.0, 0.0},  {1e6, 0.0, 0.0},  {1e6, 1e8, 1e8},
    {0.37, -1e6, 1e6}, {1e4, 1e8, 0.0},
};

TEST(PointToLineInvariance, TranslatedAndScaledDataGiveTheSameFit) {
    SeededRng rng(4141);
    const Affine truth{1.2, -0.3, 0.5, 0.8, 4.0, -2.0};
    const Correspondences c = pointLineData(rng, truth, 40, kExtent, 0.05);
    const LineFit origin = fitPointLines(c.points, c.lines);
    ASSERT_EQ(origin.status, 0);
    const Affine m0 = Affine::of(origin.result.transform);
    for (const Frame& f : kFrames) {
        SCOPED_TRACE("scale " + std::to_string(f.scale) + " point offset " + std::to_string(f.pointOffset) +
                     " line offset " + std::to_string(f.lineOffset));
        const kmath_vect pointOffset{0.6 * f.pointOffset, 0.8 * f.pointOffset};
        const kmath_vect lineOffset{-0.8 * f.lineOffset, 0.6 * f.lineOffset};
        const Correspondences moved = placed(c, f.scale, pointOffset, lineOffset);
        const LineFit fit = fitPointLines(moved.points, moved.lines);
        ASSERT_EQ(fit.status, 0);
        // Placing the data rounds each point by eps*|offset| and each line
        // distance by eps*(|offset| + scale*extent): a relative perturbation of
        // eps*|offset|/(scale*extent), which the solve (normal equations of
        // condition ~1e3 about the reference point) passes on; 1e4*eps on top
        // covers its own rounding. Without the reference point the condition
        // would grow with (offset/(scale*extent))^2 and the solve would refuse
        // the system from an offset of about 1e4 extents.
        const double offset = std::fmax(std::fabs(f.pointOffset), std::fabs(f.lineOffset));
        const double relative = 1e4 * kEps * (1.0 + offset / (f.scale * kExtent));
        const double tolLinear = relative * (1.0 + m0.linearNorm());
        const Affine expected = placedTransform(m0, f.scale, pointOffset, lineOffset);
        const double magnitude = offset + f.scale * kExtent * (1.0 + m0.linearNorm());
        expectAffineNear(Affine::of(fit.result.transform), expected, tolLinear, tolLinear * magnitude);
        EXPECT_NEAR(fit.result.rms, f.scale * origin.result.rms,
                    relative * f.scale * origin.result.rms + 64.0 * kEps * magnitude);
    }
}

// Points far from the origin compared with their spread (the case the
// normal equations about the origin cannot solve) are fitted exactly.
TEST(PointToLineInvariance, ExactDataFarFromTheOrigin) {
    SeededRng rng(4242);
    const Affine truth = rotationScale(0.4, 1.5, 0.75, 0.0, 0.0);
    for (const double distance : {1e4, 1e5, 1e6, 1e8}) {
        SCOPED_TRACE(distance);
        const Correspondences c = placed(pointLineData(rng, truth, 20, 1.0), 1.0, {distance, -distance}, {0.0, 0.0});
        const Affine expected = placedTransform(truth, 1.0, {distance, -distance}, {0.0, 0.0});
        const LineFit fit = fitPointLines(c.points, c.lines);
        ASSERT_EQ(fit.status, 0);
        // Rounding of the placed points, eps*distance, over a spread of 1.
        const double tol = 1e4 * kEps * distance;
        expectAffineNear(Affine::of(fit.result.transform), expected, tol, tol * distance);
        EXPECT_LE(fit.result.rms, tol);
    }
}

// Scaling the points by a power of two changes no bit of the fit's linear
// part times the scale: the accumulator about the reference point is scaled
// exactly and the solve sees the same numbers.
TEST(PointToLineInvariance, PowerOfTwoScalingOfThePointsIsExact) {
    SeededRng rng(4343);
    const Correspondences c = pointLineData(rng, Affine{0.9, 0.1, -0.2, 1.1, 1.0, 1.0}, 25, kExtent, 0.1);
    const LineFit base = fitPointLines(c.points, c.lines);
    ASSERT_EQ(base.status, 0);
    for (const int exponent : {-30, -7, 9, 30}) {
        SCOPED_TRACE(exponent);
        const double s = std::ldexp(1.0, exponent);
        const LineFit fit = fitPointLines(scaledShifted(c.points, s, {0.0, 0.0}), c.lines);
        ASSERT_EQ(fit.status, 0);
        EXPECT_EQ(fit.result.transform.matrix.m00 * s, base.result.transform.matrix.m00);
        EXPECT_EQ(fit.result.transform.matrix.m01 * s, base.result.transform.matrix.m01);
        EXPECT_EQ(fit.result.transform.matrix.m10 * s, base.result.transform.matrix.m10);
        EXPECT_EQ(fit.result.transform.matrix.m11 * s, base.result.transform.matrix.m11);
        EXPECT_EQ(fit.result.transform.translation.x, base.result.transform.translation.x);
        EXPECT_EQ(fit.result.transform.translation.y, base.result.transform.translation.y);
    }
}

// Weights of any scale, subnormal to near overflow, give the same fit: every
// weight is brought to unit size before it enters the accumulator. A
// power-of-two factor changes no bit of the transform or the rms; uniform
// weights scaled by any factor give the fit of unit weights to rounding,
// exact data included.
TEST(PointToLineInvariance, WeightsOfAnyScaleGiveTheSameFit) {
    SeededRng rng(4545);
    const Affine truth{0.9, 0.1, -0.2, 1.1, 1.0, 1.0};
    for (const double sigma : {0.1, 0.0}) {
        const Correspondences c = pointLineData(rng, truth, 20, kExtent, sigma);
        const std::vector<double> weights = dyadicWeights(rng, c.points.size());
        const LineFit base = fitPointLines(c.points, c.lines, &weights);
        ASSERT_EQ(base.status, 0);
        for (const int exponent : kWeightExponents) {
            SCOPED_TRACE("sigma " + std::to_string(sigma) + " weights times 2^" + std::to_string(exponent));
            const std::vector<double> scaled = scaledBy(weights, std::ldexp(1.0, exponent));
            const LineFit fit = fitPointLines(c.points, c.lines, &scaled);
            ASSERT_EQ(fit.status, 0);
            expectTransformBitEqual(fit.result.transform, base.result.transform);
            EXPECT_EQ(fit.result.rms, base.result.rms);
        }
        const std::vector<double> ones(c.points.size(), 1.0);
        const LineFit unit = fitPointLines(c.points, c.lines, &ones);
        ASSERT_EQ(unit.status, 0);
        for (const double factor : kUniformWeightFactors) {
            SCOPED_TRACE("sigma " + std::to_string(sigma) + " uniform weights " + std::to_string(factor));
            const std::vector<double> uniform(c.points.size(), factor);
            const LineFit fit = fitPointLines(c.points, c.lines, &uniform);
            ASSERT_EQ(fit.status, 0);
            // Equal weights enter as one value in [1, 2) instead of 1: the
            // sums round differently; the solve's conditioning (data of
            // extent 10) makes that 1e-12 of the transform at most.
            expectAffineNear(Affine::of(fit.result.transform), Affine::of(unit.result.transform), 1e-12, 1e-11);
            EXPECT_NEAR(fit.result.rms, unit.result.rms, 1e-12 * (1.0 + unit.result.rms));
            if (sigma == 0.0) {
                expectAffineNear(Affine::of(fit.result.transform), truth, 1e-12, 1e-11);
            }
        }
    }
}

}  // namespace
}  // namespace korfit_test
