// Agreement of every point-to-point solver with an independent least-squares
// solution on noisy data, unweighted and weighted.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korfit/korfit.h"
#include "pairwise_fits.h"
#include "pairwise_reference.h"

namespace korfit_test {
namespace {

using Reference = Affine (*)(const std::vector<kmath_vect>&, const std::vector<kmath_vect>&,
                             const std::vector<double>&);

struct ReferenceCase {
    const char* name;
    int32_t dof;
    Reference reference;
    Affine truth;
};

const ReferenceCase kReferenceCases[] = {
    {"rigid", 3, referenceRigid, rotationScale(2.1, 1.0, 1.0, -4.0, 6.0)},
    {"rigid mirrored", 3, referenceRigid, rotationScale(-0.6, 1.0, -1.0, 1.0, 1.0)},
    {"similarity", 4, referenceSimilarity, rotationScale(0.8, 1.6, 1.6, 2.0, -1.0)},
    {"axis-scaled", 5, referenceAxisScaled, rotationScale(-1.2, 2.5, 0.6, 3.0, 0.0)},
    {"axis-scaled mirrored", 5, referenceAxisScaled, rotationScale(0.2, -1.4, 0.9, 0.0, 2.0)},
    // A similarity seen by the axis-scaled fit: both scales close, so the
    // multiplier is small; and an axis-scaled map seen by the affine fit.
    {"axis-scaled near similarity", 5, referenceAxisScaled, rotationScale(1.0, 1.2, 1.2, 0.0, 0.0)},
    {"affine", 6, referenceAffine, Affine{0.7, 1.3, -0.8, 0.4, -2.0, 5.0}},
    {"affine of axis-scaled", 6, referenceAffine, rotationScale(0.4, 2.0, 0.5, 1.0, 1.0)},
};

// Noise of 0.2 on an extent of 10 makes the least-squares solution differ
// from the truth by about 1e-2, so a solver that is not the least-squares
// minimiser (wrong formula, wrong root, wrong candidate) misses the reference
// by far more than the tolerance. Both sides are backward stable on these
// well-spread sets (condition of the centred scatter below 10): they agree to
// a few hundred eps of the entries' size; 1e-11 is a wide margin on that.
constexpr double kAgreement = 1e-11;

TEST(PointToPointReference, NoisyDataMatchTheIndependentLeastSquaresSolution) {
    SeededRng rng(4242);
    for (const ReferenceCase& c : kReferenceCases) {
        for (int trial = 0; trial < 20; ++trial) {
            SCOPED_TRACE(std::string(c.name) + " trial " + std::to_string(trial));
            const int n = 4 + trial;
            const std::vector<kmath_vect> from = randomPoints(rng, n, 10.0);
            const std::vector<kmath_vect> to = withNoise(rng, mapped(c.truth, from), 0.2);
            std::vector<double> weights;
            for (int i = 0; i < n; ++i) {
                weights.push_back(rng.uniform(0.1, 3.0));
            }
            const std::vector<double> ones(static_cast<size_t>(n), 1.0);

            const PointFit plain = fitPointPairs(c.dof, to, from);
            ASSERT_EQ(plain.status, 0);
            const Affine expected = c.reference(to, from, ones);
            expectAffineNear(Affine::of(plain.result.transform), expected, kAgreement, kAgreement * 100.0);
            EXPECT_NEAR(plain.result.rms, pairRms(expected, to, from, ones), kAgreement);

            const PointFit weighted = fitPointPairs(c.dof, to, from, &weights);
            ASSERT_EQ(weighted.status, 0);
            const Affine expectedWeighted = c.reference(to, from, weights);
            expectAffineNear(Affine::of(weighted.result.transform), expectedWeighted, kAgreement,
                             kAgreement * 100.0);
            EXPECT_NEAR(weighted.result.rms, pairRms(expectedWeighted, to, from, weights), kAgreement);
        }
    }
}

// The fitted transform is a minimum: moving any of its parameters a little
// (within the family) does not lower the residual. This guards the
// references themselves against sharing a wrong root with the library.
TEST(PointToPointReference, AxisScaledFitIsALocalMinimumWithinItsFamily) {
    SeededRng rng(999);
    for (int trial = 0; trial < 10; ++trial) {
        SCOPED_TRACE(trial);
        const std::vector<kmath_vect> from = randomPoints(rng, 30, 5.0);
        const std::vector<kmath_vect> to =
            withNoise(rng, mapped(rotationScale(rng.uniform(-3, 3), 2.0, 0.7, 1.0, 2.0), from), 0.3);
        const std::vector<double> ones(from.size(), 1.0);
        const PointFit fit = fitPointPairs(5, to, from);
        ASSERT_EQ(fit.status, 0);
        const Affine m = Affine::of(fit.result.transform);
        const double theta = std::atan2(m.m10, m.m00);
        const double sx = std::hypot(m.m00, m.m10);
        const double det = m.m00 * m.m11 - m.m01 * m.m10;
        const double sy = (det >= 0 ? 1.0 : -1.0) * std::hypot(m.m01, m.m11);
        const double best = pairRms(m, to, from, ones);
        const double step = 1e-4;
        for (int k = 0; k < 5; ++k) {
            for (const double sign : {-1.0, 1.0}) {
                double p[5] = {theta, sx, sy, m.tx, m.ty};
                p[k] += sign * step;
                Affine q = rotationScale(p[0], p[1], p[2], p[3], p[4]);
                EXPECT_GE(pairRms(q, to, from, ones), best * (1.0 - 1e-12)) << "parameter " << k;
            }
        }
    }
}

}  // namespace
}  // namespace korfit_test
