// Exact transforms of every point-to-point family recovered from exact
// pairs, near the origin, far from it and at small and large coordinate
// scales; and the equalities between the entries.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korfit/korfit.h"
#include "pairwise_fits.h"
#include "pairwise_reference.h"
#include "runtime_vectors.h"

namespace korfit_test {
namespace {

constexpr double kExtent = 10.0;  // from-points drawn from [-kExtent, kExtent]^2 before scaling

struct ExactCase {
    const char* name;
    int32_t dof;
    Affine transform;  // for the unit-scale data at the origin
    int pairs;
};

const ExactCase kExactCases[] = {
    {"rigid rotation", 3, rotationScale(0.7, 1.0, 1.0, 3.0, -2.0), 12},
    {"rigid reflection", 3, rotationScale(0.4, 1.0, -1.0, -5.0, 1.5), 12},
    {"rigid three pairs", 3, rotationScale(-2.9, 1.0, 1.0, 0.25, 8.0), 3},
    {"similarity", 4, rotationScale(-1.1, 2.5, 2.5, 4.0, 7.0), 12},
    {"similarity two pairs", 4, rotationScale(2.2, 0.3, 0.3, -1.0, 0.5), 2},
    {"axis-scaled", 5, rotationScale(0.3, 2.0, 0.5, 1.0, -1.0), 12},
    {"axis-scaled reflected", 5, rotationScale(-0.8, 1.5, -0.25, -3.0, 2.0), 12},
    {"axis-scaled three pairs", 5, rotationScale(1.9, 0.7, 3.0, 0.0, 0.0), 3},
    {"affine", 6, Affine{1.2, -0.4, 0.9, 0.6, 2.0, -3.0}, 12},
    {"affine three pairs", 6, Affine{-0.5, 2.0, 0.1, 1.1, 0.0, 10.0}, 3},
};

// The frames the same case is placed in: from-points scaled by `scale` and
// shifted by `offset`, to-points likewise (with a different offset).
struct Placement {
    double scale;
    double offset;
};

const Placement kPlacements[] = {
    {1.0, 0.0}, {1.0, 1e6}, {1.0, 1e8}, {1e-6, 0.0}, {1e-4, 1.0}, {1e-3, 1e6}, {1e3, 0.0}, {1e6, 1e8},
};

TEST(PointToPointExact, RecoversEveryFamilyInEveryPlacement) {
    SeededRng rng(20240601);
    for (const ExactCase& c : kExactCases) {
        const std::vector<kmath_vect> base = randomPoints(rng, c.pairs, kExtent);
        // Two points have no two-dimensional scatter; the similarity needs none.
        const double condition = (c.pairs > 2) ? scatterCondition(base) : 1.0;
        for (const Placement& p : kPlacements) {
            SCOPED_TRACE(std::string(c.name) + " scale " + std::to_string(p.scale) + " offset " +
                         std::to_string(p.offset));
            const kmath_vect fromOffset{p.offset, -0.6 * p.offset};
            const kmath_vect toOffset{-0.3 * p.offset, 0.8 * p.offset};
            // Scaling both sets by s and shifting them keeps the linear part
            // and maps the translation to s*t + toOffset - M*fromOffset.
            Affine t = c.transform;
            t.tx = p.scale * c.transform.tx + toOffset.x - (t.m00 * fromOffset.x + t.m01 * fromOffset.y);
            t.ty = p.scale * c.transform.ty + toOffset.y - (t.m10 * fromOffset.x + t.m11 * fromOffset.y);
            const std::vector<kmath_vect> from = scaledShifted(base, p.scale, fromOffset);
            const std::vector<kmath_vect> to = mapped(t, from);

            const PointFit fit = fitPointPairs(c.dof, to, from);
            ASSERT_EQ(fit.status, 0);
            // The data carry the rounding of their own coordinates, eps*|offset|,
            // which is a relative perturbation of eps*|offset|/(scale*extent) of
            // the point sets; 256*eps on top covers the solve's own rounding at
            // the origin. The moment solvers amplify both by the condition of the
            // from-points' scatter (1 to 10 for the twelve-pair sets, thousands
            // for a nearly collinear random triple).
            const double relative =
                256.0 * kEps * condition * (1.0 + std::fabs(p.offset) / (p.scale * kExtent));
            const double tolLinear = relative * (1.0 + t.linearNorm());
            const double magnitude = std::fabs(p.offset) + p.scale * kExtent * (1.0 + t.linearNorm());
            expectAffineNear(Affine::of(fit.result.transform), t, tolLinear, tolLinear * magnitude);
            // The rms of exact data is the rounding of the mapped points and of
            // the fitted parameters.
            EXPECT_LE(fit.result.rms, relative * magnitude);
            EXPECT_EQ(fit.result.accepted, 1);
        }
    }
}

TEST(PointToPointExact, RigidChoosesTheReflectionForMirroredData) {
    SeededRng rng(77);
    const std::vector<kmath_vect> from = randomPoints(rng, 9, kExtent);
    const Affine mirror = rotationScale(1.3, 1.0, -1.0, 2.0, 3.0);
    const PointFit fit = fitPointPairs(3, mapped(mirror, from), from);
    ASSERT_EQ(fit.status, 0);
    const Affine m = Affine::of(fit.result.transform);
    // A rotation could not come near mirrored data: determinant -1 exactly up
    // to rounding of cos^2 + sin^2.
    EXPECT_NEAR(m.m00 * m.m11 - m.m01 * m.m10, -1.0, 8 * kEps);
    expectAffineNear(m, mirror, 1e-14, 1e-13);
    EXPECT_LE(fit.result.rms, 1e-13);
}

TEST(PointToPointExact, AxisScaledDataGiveACompromiseSimilarity) {
    SeededRng rng(78);
    const std::vector<kmath_vect> from = randomPoints(rng, 15, kExtent);
    const Affine axis = rotationScale(0.5, 3.0, 0.5, 1.0, 1.0);
    const std::vector<kmath_vect> to = mapped(axis, from);
    const PointFit axisFit = fitPointPairs(5, to, from);
    const PointFit similarityFit = fitPointPairs(4, to, from);
    ASSERT_EQ(axisFit.status, 0);
    ASSERT_EQ(similarityFit.status, 0);
    EXPECT_LE(axisFit.result.rms, 1e-13);
    // Scales 3 and 0.5 cannot be matched by one uniform scale: the similarity
    // leaves a residual of the order of the extent times the scale gap.
    EXPECT_GT(similarityFit.result.rms, 1.0);
    const Affine s = Affine::of(similarityFit.result.transform);
    EXPECT_NEAR(s.m00, s.m11, 1e-14);
    EXPECT_NEAR(s.m01, -s.m10, 1e-14);
}

// Weighted with every weight 1 performs the same arithmetic as unweighted
// (w*x == x, sum of ones == count), so the results are identical bit for bit.
TEST(PointToPointExact, UnitWeightsEqualUnweightedForEveryDof) {
    SeededRng rng(31);
    const std::vector<kmath_vect> from = randomPoints(rng, 25, kExtent);
    const std::vector<kmath_vect> to =
        withNoise(rng, mapped(rotationScale(0.9, 1.7, 0.8, 5.0, -4.0), from), 0.05);
    const std::vector<double> ones(from.size(), 1.0);
    for (int32_t dof = 3; dof <= 6; ++dof) {
        SCOPED_TRACE(dof);
        const PointFit plain = fitPointPairs(dof, to, from);
        const PointFit weighted = fitPointPairs(dof, to, from, &ones);
        ASSERT_EQ(plain.status, 0);
        ASSERT_EQ(weighted.status, 0);
        expectTransformBitEqual(plain.result.transform, weighted.result.transform);
        EXPECT_EQ(plain.result.rms, weighted.result.rms);
        EXPECT_EQ(plain.result.accepted, weighted.result.accepted);
    }
}

// The vector entries forward to the same body: identical results.
TEST(PointToPointExact, VectorEntriesEqualArrayEntries) {
    SeededRng rng(32);
    const std::vector<kmath_vect> from = randomPoints(rng, 11, kExtent);
    const std::vector<kmath_vect> to = withNoise(rng, mapped(Affine{1.1, 0.2, -0.3, 0.9, 1.0, 2.0}, from), 0.1);
    std::vector<double> weights;
    for (size_t i = 0; i < from.size(); ++i) {
        weights.push_back(0.5 + static_cast<double>(i % 4));
    }
    PointVector toVector(to);
    PointVector fromVector(from);
    DoubleVector weightVector(weights);
    for (int32_t dof = 3; dof <= 6; ++dof) {
        SCOPED_TRACE(dof);
        kmath_pointToPointFitParams params;
        ASSERT_EQ(kmath_pointToPointFitParams_init(&params), 0);
        params.dof = dof;
        params.rmsThreshold = 0.2;

        kmath_pointToPointFitResult viaVector = sentinelResult<kmath_pointToPointFitResult>();
        ASSERT_EQ(kmath_pointToPointFitVector(&params, toVector.get(), fromVector.get(), &viaVector), 0);
        const PointFit viaArray = fitPointPairs(dof, to, from, nullptr, 0.2);
        ASSERT_EQ(viaArray.status, 0);
        expectTransformBitEqual(viaVector.transform, viaArray.result.transform);
        EXPECT_EQ(viaVector.rms, viaArray.result.rms);
        EXPECT_EQ(viaVector.accepted, viaArray.result.accepted);

        kmath_pointToPointFitResult viaWeightedVector = sentinelResult<kmath_pointToPointFitResult>();
        ASSERT_EQ(kmath_pointToPointFitWeightedVector(&params, toVector.get(), fromVector.get(), weightVector.get(),
                                                      &viaWeightedVector),
                  0);
        const PointFit viaWeightedArray = fitPointPairs(dof, to, from, &weights, 0.2);
        ASSERT_EQ(viaWeightedArray.status, 0);
        expectTransformBitEqual(viaWeightedVector.transform, viaWeightedArray.result.transform);
        EXPECT_EQ(viaWeightedVector.rms, viaWeightedArray.result.rms);
        EXPECT_EQ(viaWeightedVector.accepted, viaWeightedArray.result.accepted);
    }
}

// From-points on a line are their own mirror image across it: the best
// rotation and the best reflection map them equally well. Of two candidates
// with equal rms the rotation, tried first, stays: det +1.
TEST(PointToPointExact, RigidTieOnCollinearPointsKeepsTheRotation) {
    const std::vector<kmath_vect> from = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    const Affine rotation{0.6, -0.8, 0.8, 0.6, 10.0, 20.0};
    const std::vector<kmath_vect> to = mapped(rotation, from);
    for (const bool weighted : {false, true}) {
        SCOPED_TRACE(weighted ? "weighted" : "unweighted");
        const std::vector<double> weights(from.size(), 1.0);
        const PointFit fit = fitPointPairs(3, to, from, weighted ? &weights : nullptr);
        ASSERT_EQ(fit.status, 0);
        const Affine t = Affine::of(fit.result.transform);
        EXPECT_NEAR(t.m00 * t.m11 - t.m01 * t.m10, 1.0, 8 * kEps);
        // Points of size 20: the angle from atan2 and the translation carry
        // a few eps of that.
        expectAffineNear(t, rotation, 16 * kEps, 16 * kEps * 20);
        EXPECT_LE(fit.result.rms, 16 * kEps * 20);
    }
}

}  // namespace
}  // namespace korfit_test
