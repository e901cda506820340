// The point-to-line fit entries: exact transforms recovered from exact
// point-on-line correspondences, agreement with an independent least-squares
// solve on noisy data, and the equalities between the entries.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korfit/korfit.h"
#include "pairwise_fits.h"
#include "pairwise_reference.h"
#include "point_line_data.h"
#include "runtime_vectors.h"

namespace korfit_test {
namespace {

constexpr double kExtent = 10.0;

const Affine kTransforms[] = {
    Affine{},                                  // identity
    rotationScale(0.8, 1.0, 1.0, 3.0, -2.0),   // rigid
    rotationScale(-2.2, 2.5, 0.4, 10.0, 1.0),  // axis-scaled
    Affine{1.3, -0.7, 0.4, 0.9, -5.0, 6.0},    // general
    Affine{0.01, 2.0, -3.0, 0.02, 0.0, 0.0},   // far from the identity
};

// Exact correspondences: every mapped point lies on its line, so the fit
// returns the map with rms at rounding level. Six correspondences are the
// fewest that determine it; twelve over-determine it.
TEST(PointToLineFit, RecoversExactTransforms) {
    SeededRng rng(1717);
    for (const int n : {6, 12, 40}) {
        for (const Affine& t : kTransforms) {
            SCOPED_TRACE("n " + std::to_string(n) + " m00 " + std::to_string(t.m00));
            const Correspondences c = pointLineData(rng, t, n, kExtent);
            const LineFit fit = fitPointLines(c.points, c.lines);
            ASSERT_EQ(fit.status, 0);
            // Random lines through random points give normal equations of
            // condition up to ~1e4 (six correspondences are sometimes nearly
            // degenerate); the solution error is the condition times the
            // rounding of the data, 1e4 * 64 * eps relative, well below any
            // formula error, which shows at the size of the entries.
            const double tol = 1e-10 * (1.0 + t.linearNorm());
            expectAffineNear(Affine::of(fit.result.transform), t, tol, tol * kExtent);
            EXPECT_LE(fit.result.rms, tol * kExtent);
            EXPECT_EQ(fit.result.accepted, 1);
        }
    }
}

// Noisy correspondences: the fit is the least-squares solution, which the
// test computes independently by a pivoted QR solve of the weighted residual
// equations. Both are backward stable here (condition of the normal
// equations below ~1e4 for 30 or more random correspondences): agreement to
// 1e-9 relative leaves a wide margin, while a wrong coefficient or a wrong
// sign shows at the size of the noise (1e-2).
TEST(PointToLineFit, NoisyDataMatchTheIndependentLeastSquaresSolution) {
    SeededRng rng(1818);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        const Affine& t = kTransforms[trial % 5];
        const int n = 30 + trial;
        const Correspondences c = pointLineData(rng, t, n, kExtent, 0.05);
        std::vector<double> weights;
        for (int i = 0; i < n; ++i) {
            weights.push_back(rng.uniform(0.2, 4.0));
        }
        const std::vector<double> ones(static_cast<size_t>(n), 1.0);

        const LineFit plain = fitPointLines(c.points, c.lines);
        ASSERT_EQ(plain.status, 0);
        const Affine expected = referencePointToLine(c.points, c.lines, ones);
        const double tol = 1e-9 * (1.0 + expected.linearNorm());
        expectAffineNear(Affine::of(plain.result.transform), expected, tol, tol * kExtent);
        EXPECT_NEAR(plain.result.rms, lineRms(expected, c.points, c.lines, ones), tol);

        const LineFit weighted = fitPointLines(c.points, c.lines, &weights);
        ASSERT_EQ(weighted.status, 0);
        const Affine expectedWeighted = referencePointToLine(c.points, c.lines, weights);
        expectAffineNear(Affine::of(weighted.result.transform), expectedWeighted, tol, tol * kExtent);
        EXPECT_NEAR(weighted.result.rms, lineRms(expectedWeighted, c.points, c.lines, weights), tol);
    }
}

// Weight 1 adds exactly the unweighted terms (w*x == x, 2*w == 2), so the
// results are identical bit for bit.
TEST(PointToLineFit, UnitWeightsEqualUnweighted) {
    SeededRng rng(1919);
    const Correspondences c = pointLineData(rng, kTransforms[3], 25, kExtent, 0.1);
    const std::vector<double> ones(c.points.size(), 1.0);
    const LineFit plain = fitPointLines(c.points, c.lines);
    const LineFit weighted = fitPointLines(c.points, c.lines, &ones);
    ASSERT_EQ(plain.status, 0);
    ASSERT_EQ(weighted.status, 0);
    expectTransformBitEqual(plain.result.transform, weighted.result.transform);
    EXPECT_EQ(plain.result.rms, weighted.result.rms);
    EXPECT_EQ(plain.result.accepted, weighted.result.accepted);
}

// A zero weight adds exact zeros to every sum and to the rms: the fit is the
// one without that correspondence, bit for bit.
TEST(PointToLineFit, ZeroWeightRemovesACorrespondence) {
    SeededRng rng(2020);
    Correspondences c = pointLineData(rng, kTransforms[2], 15, kExtent, 0.05);
    std::vector<double> weights;
    for (size_t i = 0; i < c.points.size(); ++i) {
        weights.push_back(0.5 + 0.1 * static_cast<double>(i));
    }
    const LineFit without = fitPointLines(c.points, c.lines, &weights);
    ASSERT_EQ(without.status, 0);
    // A wild correspondence with weight 0, last (the first point is the fit's
    // reference point and stays the same).
    c.points.push_back({500.0, -300.0});
    c.lines.push_back(lineThrough({-77.0, 12.0}, 0.3));
    weights.push_back(0.0);
    const LineFit with = fitPointLines(c.points, c.lines, &weights);
    ASSERT_EQ(with.status, 0);
    expectTransformBitEqual(with.result.transform, without.result.transform);
    EXPECT_EQ(with.result.rms, without.result.rms);
}

TEST(PointToLineFit, VectorEntriesEqualArrayEntries) {
    SeededRng rng(2121);
    const Correspondences c = pointLineData(rng, kTransforms[1], 14, kExtent, 0.1);
    std::vector<double> weights;
    for (size_t i = 0; i < c.points.size(); ++i) {
        weights.push_back(1.0 + static_cast<double>(i % 3));
    }
    PointVector points(c.points);
    LineVector lines(c.lines);
    DoubleVector weightVector(weights);
    kmath_pointToLineFitParams params;
    ASSERT_EQ(kmath_pointToLineFitParams_init(&params), 0);
    params.rmsThreshold = 0.05;

    kmath_pointToLineFitResult viaVector = sentinelResult<kmath_pointToLineFitResult>();
    ASSERT_EQ(kmath_pointToLineFitVector(&params, points.get(), lines.get(), &viaVector), 0);
    const LineFit viaArray = fitPointLines(c.points, c.lines, nullptr, 0.05);
    ASSERT_EQ(viaArray.status, 0);
    expectTransformBitEqual(viaVector.transform, viaArray.result.transform);
    EXPECT_EQ(viaVector.rms, viaArray.result.rms);
    EXPECT_EQ(viaVector.accepted, viaArray.result.accepted);

    kmath_pointToLineFitResult viaWeightedVector = sentinelResult<kmath_pointToLineFitResult>();
    ASSERT_EQ(kmath_pointToLineFitWeightedVector(&params, points.get(), lines.get(), weightVector.get(),
                                                 &viaWeightedVector),
              0);
    const LineFit viaWeightedArray = fitPointLines(c.points, c.lines, &weights, 0.05);
    ASSERT_EQ(viaWeightedArray.status, 0);
    expectTransformBitEqual(viaWeightedVector.transform, viaWeightedArray.result.transform);
    EXPECT_EQ(viaWeightedVector.rms, viaWeightedArray.result.rms);
    EXPECT_EQ(viaWeightedVector.accepted, viaWeightedArray.result.accepted);
}

}  // namespace
}  // namespace korfit_test
