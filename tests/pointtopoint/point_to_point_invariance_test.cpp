// Invariance of the point-to-point fit under translating and scaling the
// data and scaling the weights: the fit works about reference points, on a
// common scale and with unit weight, so every solver and tolerance test
// sees the same centred, unit-sized data wherever and in whatever unit the
// caller's points lie.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korfit/korfit.h"
#include "pairwise_fits.h"
#include "pairwise_reference.h"
#include "weight_scales.h"

namespace korfit_test {
namespace {

constexpr double kExtent = 10.0;

struct Frame {
    double scale;
    double offset;
};

const Frame kFrames[] = {
    {1.0, 1e6},  {1.0, 1e8},  {1e-6, 0.0}, {1e-6, 1e6}, {1e-4, 0.0}, {1e-3, 1e8},
    {1e3, 0.0},  {1e3, 1e6},  {1e6, 0.0},  {1e6, 1e8},  {0.1, -1e6}, {7.3, 1e8},
};

// Affine maps of each family's data; noisy, so that the invariance is that
// of the least-squares solution, not only of an exact fit.
const Affine kTruths[] = {
    rotationScale(0.6, 1.0, 1.0, 1.0, 2.0),   // dof 3
    rotationScale(-2.0, 1.8, 1.8, 0.0, 1.0),  // dof 4
    rotationScale(1.1, 2.2, 0.4, -1.0, 0.0),  // dof 5
    Affine{0.9, 0.3, -0.5, 1.4, 3.0, -1.0},   // dof 6
};

TEST(PointToPointInvariance, TranslatedAndScaledDataGiveTheSameFit) {
    SeededRng rng(5150);
    for (int32_t dof = 3; dof <= 6; ++dof) {
        const Affine& truth = kTruths[dof - 3];
        const std::vector<kmath_vect> from = randomPoints(rng, 40, kExtent);
        const std::vector<kmath_vect> to = withNoise(rng, mapped(truth, from), 0.1);
        const PointFit origin = fitPointPairs(dof, to, from);
        ASSERT_EQ(origin.status, 0);
        const Affine m0 = Affine::of(origin.result.transform);

        for (const Frame& f : kFrames) {
            SCOPED_TRACE("dof " + std::to_string(dof) + " scale " + std::to_string(f.scale) + " offset " +
                         std::to_string(f.offset));
            const kmath_vect fromOffset{0.8 * f.offset, -0.6 * f.offset};
            const kmath_vect toOffset{-0.28 * f.offset, 0.96 * f.offset};
            const PointFit moved = fitPointPairs(dof, scaledShifted(to, f.scale, toOffset),
                                                 scaledShifted(from, f.scale, fromOffset));
            ASSERT_EQ(moved.status, 0);
            // Placing the data rounds each coordinate by eps*|offset|: a relative
            // perturbation eps*|offset|/(scale*extent) of the point sets that the
            // well-conditioned solve passes on with a small factor; 256*eps on
            // top covers the fit's own rounding. Without the reference points the
            // centred moments alone would lose eps*(offset/(scale*extent))^2, about
            // 1e-6 at an offset of 1e6 and everything at 1e8.
            const double relative = 256.0 * kEps * (1.0 + std::fabs(f.offset) / (f.scale * kExtent));
            const double tolLinear = relative * (1.0 + m0.linearNorm());
            Affine expected = m0;
            expected.tx = f.scale * m0.tx + toOffset.x - (m0.m00 * fromOffset.x + m0.m01 * fromOffset.y);
            expected.ty = f.scale * m0.ty + toOffset.y - (m0.m10 * fromOffset.x + m0.m11 * fromOffset.y);
            const double magnitude = std::fabs(f.offset) + f.scale * kExtent * (1.0 + m0.linearNorm());
            expectAffineNear(Affine::of(moved.result.transform), expected, tolLinear, tolLinear * magnitude);
            // The rms scales with the data; measured at the caller's coordinates
            // it also carries their rounding, 64*eps*magnitude.
            EXPECT_NEAR(moved.result.rms, f.scale * origin.result.rms,
                        relative * f.scale * origin.result.rms + 64.0 * kEps * magnitude);
        }
    }
}

// Scaling every coordinate by a power of two, and shifting by a multiple of
// a coarse power of two that keeps every coordinate exact, changes no bit of
// the linear part: the normalised sums are the same numbers.
TEST(PointToPointInvariance, PowerOfTwoScalingChangesNoBitOfTheLinearPart) {
    SeededRng rng(6006);
    for (int32_t dof = 3; dof <= 6; ++dof) {
        SCOPED_TRACE(dof);
        std::vector<kmath_vect> from = randomPoints(rng, 20, kExtent);
        std::vector<kmath_vect> to = withNoise(rng, mapped(kTruths[dof - 3], from), 0.1);
        const PointFit base = fitPointPairs(dof, to, from);
        ASSERT_EQ(base.status, 0);
        for (const int exponent : {-40, -20, -3, 5, 20, 40}) {
            SCOPED_TRACE(exponent);
            const double s = std::ldexp(1.0, exponent);
            const PointFit scaled =
                fitPointPairs(dof, scaledShifted(to, s, {0.0, 0.0}), scaledShifted(from, s, {0.0, 0.0}));
            ASSERT_EQ(scaled.status, 0);
            EXPECT_EQ(scaled.result.transform.matrix.m00, base.result.transform.matrix.m00);
            EXPECT_EQ(scaled.result.transform.matrix.m01, base.result.transform.matrix.m01);
            EXPECT_EQ(scaled.result.transform.matrix.m10, base.result.transform.matrix.m10);
            EXPECT_EQ(scaled.result.transform.matrix.m11, base.result.transform.matrix.m11);
            EXPECT_EQ(scaled.result.transform.translation.x, s * base.result.transform.translation.x);
            EXPECT_EQ(scaled.result.transform.translation.y, s * base.result.transform.translation.y);
        }
    }
}

// Scaling all weights by a common factor leaves the least-squares problem as
// it is; the tolerance tests see unit total weight, so tiny or huge weights
// change nothing but rounding.
TEST(PointToPointInvariance, ScalingTheWeightsChangesNothing) {
    SeededRng rng(7007);
    for (int32_t dof = 3; dof <= 6; ++dof) {
        const std::vector<kmath_vect> from = randomPoints(rng, 15, kExtent);
        const std::vector<kmath_vect> to = withNoise(rng, mapped(kTruths[dof - 3], from), 0.1);
        std::vector<double> weights;
        for (size_t i = 0; i < from.size(); ++i) {
            weights.push_back(rng.uniform(0.5, 2.0));
        }
        const PointFit base = fitPointPairs(dof, to, from, &weights);
        ASSERT_EQ(base.status, 0);
        for (const double factor : {1e-12, 1e-8, 3e-3, 1e4, 1e12}) {
            SCOPED_TRACE("dof " + std::to_string(dof) + " factor " + std::to_string(factor));
            std::vector<double> scaled = weights;
            for (double& w : scaled) {
                w *= factor;
            }
            const PointFit fit = fitPointPairs(dof, to, from, &scaled);
            ASSERT_EQ(fit.status, 0);
            // Scaling a weight rounds it by eps: 64*eps relative covers it.
            const Affine b = Affine::of(base.result.transform);
            expectAffineNear(Affine::of(fit.result.transform), b, 64 * kEps * (1 + b.linearNorm()),
                             64 * kEps * (1 + b.linearNorm()) * 100.0);
            EXPECT_NEAR(fit.result.rms, base.result.rms, 64 * kEps * base.result.rms);
        }
    }
}

// Weights of any scale, subnormal to near overflow, give the same fit: every
// weight is brought to unit size before any product or sum is formed from
// it. A power-of-two factor changes no bit of the transform or the rms;
// uniform weights scaled by any factor give the fit of unit weights to
// rounding.
TEST(PointToPointInvariance, WeightsOfAnyScaleGiveTheSameFit) {
    SeededRng rng(7117);
    for (int32_t dof = 3; dof <= 6; ++dof) {
        const std::vector<kmath_vect> from = randomPoints(rng, 12, kExtent);
        const std::vector<kmath_vect> to = withNoise(rng, mapped(kTruths[dof - 3], from), 0.1);
        const std::vector<double> weights = dyadicWeights(rng, from.size());
        const PointFit base = fitPointPairs(dof, to, from, &weights);
        ASSERT_EQ(base.status, 0);
        for (const int exponent : kWeightExponents) {
            SCOPED_TRACE("dof " + std::to_string(dof) + " weights times 2^" + std::to_string(exponent));
            const std::vector<double> scaled = scaledBy(weights, std::ldexp(1.0, exponent));
            const PointFit fit = fitPointPairs(dof, to, from, &scaled);
            ASSERT_EQ(fit.status, 0);
            expectTransformBitEqual(fit.result.transform, base.result.transform);
            EXPECT_EQ(fit.result.rms, base.result.rms);
            EXPECT_EQ(fit.result.accepted, 1);
        }
        const std::vector<double> ones(from.size(), 1.0);
        const PointFit unit = fitPointPairs(dof, to, from, &ones);
        ASSERT_EQ(unit.status, 0);
        for (const double factor : kUniformWeightFactors) {
            SCOPED_TRACE("dof " + std::to_string(dof) + " uniform weights " + std::to_string(factor));
            const std::vector<double> uniform(from.size(), factor);
            const PointFit fit = fitPointPairs(dof, to, from, &uniform);
            ASSERT_EQ(fit.status, 0);
            // Equal weights enter as one value in [1, 2) instead of 1: the
            // sums round differently, by a few eps of their size.
            const Affine b = Affine::of(unit.result.transform);
            expectAffineNear(Affine::of(fit.result.transform), b, 64 * kEps * (1 + b.linearNorm()),
                             64 * kEps * (1 + b.linearNorm()) * 100.0);
            EXPECT_NEAR(fit.result.rms, unit.result.rms, 64 * kEps * unit.result.rms);
            EXPECT_EQ(fit.result.accepted, 1);
        }
    }
}

// Exact data in small units: axis-scaled data of a 0.1 mm part in metres, and
// rigid data at a scale of 1e-9, are fitted exactly like the same data in
// millimetres (absolute tolerances would send the axis-scaled solver down its
// linear branch and let the rigid solver skip both candidates).
TEST(PointToPointInvariance, ExactDataInSmallUnitsFitExactly) {
    struct Case {
        const char* name;
        int32_t dof;
        Affine transform;
        double scale;
    };
    const Case cases[] = {
        {"axis-scaled, 1e-4", 5, rotationScale(0.35, 1.3, 0.7, 0.2, -0.1), 1e-4},
        {"axis-scaled, 1e-6", 5, rotationScale(-1.0, 0.5, 2.0, 0.0, 0.3), 1e-6},
        {"rigid, 1e-9", 3, rotationScale(2.5, 1.0, 1.0, 1.0, 1.0), 1e-9},
        {"rigid reflection, 1e-9", 3, rotationScale(0.1, 1.0, -1.0, 1.0, 1.0), 1e-9},
        {"similarity, 1e-9", 4, rotationScale(0.1, 3.0, 3.0, 1.0, 1.0), 1e-9},
        {"affine, 1e-9", 6, Affine{1.0, 0.5, 0.25, 2.0, 1.0, 1.0}, 1e-9},
    };
    SeededRng rng(8008);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<kmath_vect> from = scaledShifted(randomPoints(rng, 10, 1.0), c.scale, {0.0, 0.0});
        Affine t = c.transform;
        t.tx *= c.scale;
        t.ty *= c.scale;
        const PointFit fit = fitPointPairs(c.dof, mapped(t, from), from);
        ASSERT_EQ(fit.status, 0);
        expectAffineNear(Affine::of(fit.result.transform), t, 1e-13, 1e-13 * c.scale);
        // rms relative to the coordinate scale: rounding of exact data.
        EXPECT_LE(fit.result.rms, 64.0 * kEps * c.scale * 4.0);
    }
}

}  // namespace
}  // namespace korfit_test
