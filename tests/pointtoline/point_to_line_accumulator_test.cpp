// The exported point-to-line accumulator: its layout, the terms one update
// adds, streaming against the array entry, the rms from the sums alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "korfit/korfit.h"
#include "pairwise_fits.h"
#include "pairwise_reference.h"
#include "point_line_data.h"

namespace korfit_test {
namespace {

// The record's order is part of the interface: field k at byte 8*k.
TEST(PointToLineAccumulator, LayoutIsTwentyNineDoublesInOrder) {
    EXPECT_EQ(sizeof(kfit_pointLineVals), 232u);
    struct Field {
        const char* name;
        size_t offset;
    };
    const Field fields[] = {
        {"q00", offsetof(kfit_pointLineVals, q00)}, {"q01", offsetof(kfit_pointLineVals, q01)},
        {"q02", offsetof(kfit_pointLineVals, q02)}, {"q03", offsetof(kfit_pointLineVals, q03)},
        {"q04", offsetof(kfit_pointLineVals, q04)}, {"q05", offsetof(kfit_pointLineVals, q05)},
        {"l0", offsetof(kfit_pointLineVals, l0)},   {"q11", offsetof(kfit_pointLineVals, q11)},
        {"q12", offsetof(kfit_pointLineVals, q12)}, {"q13", offsetof(kfit_pointLineVals, q13)},
        {"q14", offsetof(kfit_pointLineVals, q14)}, {"q15", offsetof(kfit_pointLineVals, q15)},
        {"l1", offsetof(kfit_pointLineVals, l1)},   {"q22", offsetof(kfit_pointLineVals, q22)},
        {"q23", offsetof(kfit_pointLineVals, q23)}, {"q24", offsetof(kfit_pointLineVals, q24)},
        {"q25", offsetof(kfit_pointLineVals, q25)}, {"l2", offsetof(kfit_pointLineVals, l2)},
        {"q33", offsetof(kfit_pointLineVals, q33)}, {"q34", offsetof(kfit_pointLineVals, q34)},
        {"q35", offsetof(kfit_pointLineVals, q35)}, {"l3", offsetof(kfit_pointLineVals, l3)},
        {"q44", offsetof(kfit_pointLineVals, q44)}, {"q45", offsetof(kfit_pointLineVals, q45)},
        {"l4", offsetof(kfit_pointLineVals, l4)},   {"q55", offsetof(kfit_pointLineVals, q55)},
        {"l5", offsetof(kfit_pointLineVals, l5)},   {"k0", offsetof(kfit_pointLineVals, k0)},
        {"weightSum", offsetof(kfit_pointLineVals, weightSum)},
    };
    for (size_t k = 0; k < sizeof(fields) / sizeof(fields[0]); ++k) {
        EXPECT_EQ(fields[k].offset, 8 * k) << fields[k].name;
    }
}

TEST(PointToLineAccumulator, InitClearsEveryByte) {
    kfit_pointLineVals vals;
    std::memset(&vals, 0xA5, sizeof(vals));
    ASSERT_EQ(kfit_pointLineVals_init_(&vals), 0);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&vals);
    for (size_t i = 0; i < sizeof(vals); ++i) {
        EXPECT_EQ(bytes[i], 0u) << i;
    }
}

// Each field receives the coefficient of its term of
// E = sum w * (phi . u + gamma)^2, phi = (a*x, a*y, b*x, b*y, a, b): the
// squares once, the cross terms and the linear terms twice. Expected values
// are formed here from phi directly; the inputs are dyadic, so every product
// is exact and the comparison is exact.
TEST(PointToLineAccumulator, UpdateAddsTheCoefficientsOfEachTerm) {
    const double a = -0.75, b = 0.5, g = 1.25, x = 3.0, y = -2.5, w = 1.5;
    const double phi[6] = {a * x, a * y, b * x, b * y, a, b};
    kfit_pointLineVals vals;
    ASSERT_EQ(kfit_pointLineVals_init_(&vals), 0);
    ASSERT_EQ(kmath_pointToLineFitUpdateValsWeighted_(a, b, g, x, y, w, &vals), 0);
    ASSERT_EQ(kmath_pointToLineFitUpdateValsWeighted_(a, b, g, x, y, w, &vals), 0);  // twice: sums add
    const double* field = reinterpret_cast<const double*>(&vals);
    size_t k = 0;
    for (int j = 0; j < 6; ++j) {
        for (int m = j; m < 6; ++m) {
            const double factor = (m == j) ? 1.0 : 2.0;
            EXPECT_EQ(field[k], 2 * factor * w * phi[j] * phi[m]) << "q" << j << m;
            ++k;
        }
        EXPECT_EQ(field[k], 2 * 2.0 * w * g * phi[j]) << "l" << j;
        ++k;
    }
    EXPECT_EQ(vals.k0, 2 * w * g * g);
    EXPECT_EQ(vals.weightSum, 2 * w);
    // Spot checks by name, written out.
    EXPECT_EQ(vals.q00, 2 * w * a * a * x * x);
    EXPECT_EQ(vals.q03, 2 * 2 * w * a * b * x * y);
    EXPECT_EQ(vals.l4, 2 * 2 * w * a * g);
    EXPECT_EQ(vals.q55, 2 * w * b * b);
}

// The accumulator's objective is the weighted sum of squared residuals: for
// any transform, E(u) from the sums equals the sum over the correspondences.
TEST(PointToLineAccumulator, RmsFromTheSumsIsTheRmsOverTheCorrespondences) {
    SeededRng rng(3131);
    const Correspondences c = pointLineData(rng, Affine{1.1, 0.3, -0.2, 0.8, 2.0, 1.0}, 30, 5.0, 0.5);
    kfit_pointLineVals vals;
    ASSERT_EQ(kfit_pointLineVals_init_(&vals), 0);
    std::vector<double> weights;
    for (size_t i = 0; i < c.points.size(); ++i) {
        weights.push_back(rng.uniform(0.5, 2.0));
        ASSERT_EQ(kmath_pointToLineFitUpdateValsWeighted_(-sineOf(c.lines[i]), cosineOf(c.lines[i]),
                                                           -c.lines[i].distance, c.points[i].x, c.points[i].y,
                                                           weights[i], &vals),
                  0);
    }
    for (const Affine& t : {Affine{}, Affine{1.1, 0.3, -0.2, 0.8, 2.0, 1.0}, Affine{-2.0, 0.5, 0.1, 3.0, -4.0, 7.0}}) {
        const kmath_xformLinear xform{{t.tx, t.ty}, {t.m00, t.m01, t.m10, t.m11}};
        double rms = -1.0;
        ASSERT_EQ(kmath_pointToLineFitRmsError_(&vals, &xform, &rms), 0);
        // E is a sum of terms of the size of the residuals squared here (rms of
        // order 1 to 100): 1e-12 relative covers its rounding.
        const double expected = lineRms(t, c.points, c.lines, weights);
        EXPECT_NEAR(rms, expected, 1e-12 * (1.0 + expected));
    }
}

TEST(PointToLineAccumulator, EmptyAccumulatorHasRmsZero) {
    kfit_pointLineVals vals;
    ASSERT_EQ(kfit_pointLineVals_init_(&vals), 0);
    const kmath_xformLinear t{{1.0, 2.0}, {3.0, 4.0, 5.0, 6.0}};
    double rms = -1.0;
    EXPECT_EQ(kmath_pointToLineFitRmsError_(&vals, &t, &rms), 0);
    EXPECT_EQ(rms, 0.0);
}

// Fed one correspondence at a time, the accumulator gives the array entry's
// transform and rms. The array entry works about its first point on a scale
// of its own, so the two agree to rounding, not bit for bit: both solve the
// same well-conditioned problem near the origin (condition ~1e3), 1e-11
// relative covers it.
TEST(PointToLineAccumulator, StreamingGivesTheArrayEntrysFit) {
    SeededRng rng(3232);
    for (int trial = 0; trial < 10; ++trial) {
        SCOPED_TRACE(trial);
        const Correspondences c = pointLineData(rng, rotationScale(rng.uniform(-3, 3), 1.5, 0.5, 1.0, -1.0),
                                                20 + trial, 3.0, trial == 0 ? 0.0 : 0.05);
        std::vector<double> weights;
        for (size_t i = 0; i < c.points.size(); ++i) {
            weights.push_back(rng.uniform(0.1, 2.0));
        }
        for (const bool weighted : {false, true}) {
            SCOPED_TRACE(weighted ? "weighted" : "unweighted");
            kfit_pointLineVals vals;
            ASSERT_EQ(kfit_pointLineVals_init_(&vals), 0);
            for (size_t i = 0; i < c.points.size(); ++i) {
                ASSERT_EQ(kmath_pointToLineFitUpdateValsWeighted_(-sineOf(c.lines[i]), cosineOf(c.lines[i]),
                                                                   -c.lines[i].distance, c.points[i].x,
                                                                   c.points[i].y, weighted ? weights[i] : 1.0, &vals),
                          0);
            }
            kmath_xformLinear streamed = sentinelResult<kmath_pointToLineFitResult>().transform;
            ASSERT_EQ(kmath_pointToLineFit6Dof_(&vals, &streamed), 0);
            double streamedRms = -1.0;
            ASSERT_EQ(kmath_pointToLineFitRmsError_(&vals, &streamed, &streamedRms), 0);

            const LineFit fit = fitPointLines(c.points, c.lines, weighted ? &weights : nullptr);
            ASSERT_EQ(fit.status, 0);
            const Affine a = Affine::of(fit.result.transform);
            const double tol = 1e-11 * (1.0 + a.linearNorm());
            expectAffineNear(Affine::of(streamed), a, tol, tol * 3.0);
            // The rms from the sums is a difference of terms of the data's size:
            // sqrt(eps) * extent absolute for rms near 0 (exact trial), else
            // 1e-9 relative.
            EXPECT_NEAR(streamedRms, fit.result.rms, 1e-9 * fit.result.rms + 2e-8 * 3.0 * 3.0);
        }
    }
}

// The solve refuses systems whose condition number exceeds 1e12. With
// H = diag(1, 1, 1, 1, 1, 1/kappa) (q_jj = 1/2, q55 = 1/(2 kappa)) and
// g = (1, ..., 1) the condition is kappa exactly and the solution
// (1, 1, 1, 1, 1, kappa): solved at 5e11, refused at 2e12 with the
// transform untouched.
TEST(PointToLineAccumulator, TheSolveRefusesConditionsAboveTheLimit) {
    struct Case {
        double kappa;
        kStatus status;
    };
    const Case cases[] = {{5e11, 0}, {2e12, kmath_errMatrixSingular}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kappa);
        kfit_pointLineVals vals;
        ASSERT_EQ(kfit_pointLineVals_init_(&vals), 0);
        vals.q00 = vals.q11 = vals.q22 = vals.q33 = vals.q44 = 0.5;
        vals.q55 = 0.5 / c.kappa;
        vals.l0 = vals.l1 = vals.l2 = vals.l3 = vals.l4 = vals.l5 = -1.0;
        kmath_xformLinear t = sentinelResult<kmath_pointToLineFitResult>().transform;
        ASSERT_EQ(kmath_pointToLineFit6Dof_(&vals, &t), c.status);
        if (c.status == 0) {
            // The SVD solve of a diagonal system: a few eps relative.
            EXPECT_NEAR(t.matrix.m00, 1.0, 1e-14);
            EXPECT_NEAR(t.matrix.m11, 1.0, 1e-14);
            EXPECT_NEAR(t.translation.x, 1.0, 1e-14);
            EXPECT_NEAR(t.translation.y, c.kappa, 1e-14 * c.kappa);
        } else {
            expectTransformBitEqual(t, sentinelResult<kmath_pointToLineFitResult>().transform);
        }
    }
}

// An objective that is not finite has no rms: an accumulator whose constant
// term overflowed (as for a line at 1e200 from the origin), or one that is
// not a number, a transform that is not finite, or a quotient by a tiny weight sum
// that overflows, gives kmath_errUnderdetermined with rms untouched, not an
// rms of infinity or 0.
TEST(PointToLineAccumulator, RmsOfANonFiniteObjectiveIsRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double k0;
        double tx;
        double weightSum;
    };
    const Case cases[] = {{"overflowed constant term", kInfinity, 0.0, 1.0},
                          {"NaN in the sums", nan, 0.0, 1.0},
                          {"non-finite transform", 1.0, kInfinity, 1.0},
                          {"NaN transform", 1.0, nan, 1.0},
                          {"E / weightSum overflows", 1e10, 0.0, 1e-310}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kfit_pointLineVals vals;
        ASSERT_EQ(kfit_pointLineVals_init_(&vals), 0);
        vals.q44 = 1.0;  // E = tx^2 + k0
        vals.k0 = c.k0;
        vals.weightSum = c.weightSum;
        kmath_xformLinear t{{c.tx, 0.0}, {1.0, 0.0, 0.0, 1.0}};
        double rms = -5.0;
        EXPECT_EQ(kmath_pointToLineFitRmsError_(&vals, &t, &rms), kmath_errUnderdetermined);
        EXPECT_EQ(rms, -5.0);
    }
}

TEST(PointToLineAccumulator, NullArguments) {
    kfit_pointLineVals vals;
    ASSERT_EQ(kfit_pointLineVals_init_(&vals), 0);
    kmath_xformLinear t{};
    double rms = 0;
    EXPECT_EQ(kfit_pointLineVals_init_(nullptr), ksys_errNullPointer);
    EXPECT_EQ(kmath_pointToLineFitUpdateValsWeighted_(1, 0, 0, 1, 1, 1, nullptr), ksys_errNullPointer);
    EXPECT_EQ(kmath_pointToLineFit6Dof_(nullptr, &t), ksys_errNullPointer);
    EXPECT_EQ(kmath_pointToLineFit6Dof_(&vals, nullptr), ksys_errNullPointer);
    EXPECT_EQ(kmath_pointToLineFitRmsError_(nullptr, &t, &rms), ksys_errNullPointer);
    EXPECT_EQ(kmath_pointToLineFitRmsError_(&vals, nullptr, &rms), ksys_errNullPointer);
    EXPECT_EQ(kmath_pointToLineFitRmsError_(&vals, &t, nullptr), ksys_errNullPointer);
}

}  // namespace
}  // namespace korfit_test

namespace korfit_test {
namespace {

// The accumulator keeps raw moments about the origin, as its header says:
// points a thousand spreads away give normal equations the solve refuses,
// and streaming them about a reference point on a power-of-two scale, with
// the correction the header gives, recovers the transform.
TEST(PointToLineAccumulator, FarFromTheOriginStreamAboutAReferencePoint) {
    SeededRng rng(3333);
    const Affine truth = rotationScale(0.4, 1.5, 0.75, 2.0, -1.0);
    const kmath_vect far{1e3, -1e3};
    const Correspondences c = placed(pointLineData(rng, truth, 20, 1.0), 1.0, far, {0.0, 0.0});
    const Affine expected = placedTransform(truth, 1.0, far, {0.0, 0.0});

    kfit_pointLineVals raw;
    ASSERT_EQ(kfit_pointLineVals_init_(&raw), 0);
    kfit_pointLineVals shifted;
    ASSERT_EQ(kfit_pointLineVals_init_(&shifted), 0);
    const kmath_vect reference = c.points[0];
    const double k = 0.5;  // a power of two near the spread of the points (about 0.8)
    for (size_t i = 0; i < c.points.size(); ++i) {
        const double a = -sineOf(c.lines[i]);
        const double b = cosineOf(c.lines[i]);
        const double g = -c.lines[i].distance;
        ASSERT_EQ(kmath_pointToLineFitUpdateValsWeighted_(a, b, g, c.points[i].x, c.points[i].y, 1.0, &raw), 0);
        ASSERT_EQ(kmath_pointToLineFitUpdateValsWeighted_(a, b, g, (c.points[i].x - reference.x) / k,
                                                           (c.points[i].y - reference.y) / k, 1.0, &shifted),
                  0);
    }
    kmath_xformLinear t = sentinelResult<kmath_pointToLineFitResult>().transform;
    EXPECT_EQ(kmath_pointToLineFit6Dof_(&raw, &t), kmath_errMatrixSingular);
    expectTransformBitEqual(t, sentinelResult<kmath_pointToLineFitResult>().transform);

    ASSERT_EQ(kmath_pointToLineFit6Dof_(&shifted, &t), 0);
    Affine corrected = Affine::of(t);
    corrected.m00 /= k;
    corrected.m01 /= k;
    corrected.m10 /= k;
    corrected.m11 /= k;
    corrected.tx -= corrected.m00 * reference.x + corrected.m01 * reference.y;
    corrected.ty -= corrected.m10 * reference.x + corrected.m11 * reference.y;
    // Exact data rounded at 1e3: 1e4 * eps * 1e3 covers the solve about the
    // reference (condition ~1e1) and the rounding of the placed points.
    expectAffineNear(corrected, expected, 1e-9, 1e-9 * 1e3);

    const LineFit fit = fitPointLines(c.points, c.lines);
    ASSERT_EQ(fit.status, 0);
    expectAffineNear(Affine::of(fit.result.transform), expected, 1e-9, 1e-9 * 1e3);
}

}  // namespace
}  // namespace korfit_test
