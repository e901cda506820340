// The geometric refinement ends at a minimum of F = 1/2 sum w (d - r)^2
// reached from its start: on published examples where a gradient-system
// solve stopped early; on short noisy arcs; on data whose least-squares
// circle is known exactly (null-space construction); and on several thousand
// random hard cases from all five starts, against an independent
// Levenberg-Marquardt solve of the residuals from the same start.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "circle_lm_reference.h"
#include "circle_refinement_harness.h"
#include "sanitized_build.h"

namespace korfit_test {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// The refined circle of `points` from algebraic method `method` (0: the
// point-based path) in `mode`, and the circle that refinement started from.
struct Refined {
    Circle start;
    double startRms;
    Circle refined;
    double rms;
};

bool refineFrom(const std::vector<kmath_vect>& points, int32_t method, int32_t mode, double radius, Refined* out,
                CircleEntry entry = CircleEntry::Array, const std::vector<double>& weights = {}) {
    const bool algebraicFixed = mode == 1 && method != 0;
    RefinedCircleResult start;
    if (fitCircle(entry, points, {algebraicFixed ? 0 : mode, radius, method, 0, 0}, start.get(), weights) < 0) {
        return false;
    }
    out->start = start.circle();
    if (algebraicFixed) {
        out->start.r = radius;
    }
    RefinedCircleResult result;
    EXPECT_EQ(fitCircle(entry, points, {mode, radius, method, 1, 0}, result.get(), weights), 0);
    out->refined = result.circle();
    out->rms = result->rms;
    out->startRms = weightedCircleRms(out->start, points,
                                      weights.empty() ? std::vector<double>(points.size(), 1.0) : weights);
    return true;
}

TEST(RefinementMinimum, PublishedExamplesReachTheLeastSquaresCircle) {
    struct Case {
        const char* name;
        std::vector<kmath_vect> points;
        int32_t method;
        Circle minimum;  // as published, 4 decimals (none for the second)
        double rms;      // as published ...
        double rmsTolerance;  // ... to its decimals
    };
    const Case kCases[] = {
        // Gander, Golub and Strebel (1994): a gradient-system solve from the
        // corrected augmented Taubin start kept the start (rms 0.6684).
        {"six points, constraint 4 start",
         {{1, 7}, {2, 6}, {5, 8}, {7, 7}, {9, 5}, {3, 7}},
         4,
         {4.7398, 2.9835, 4.7142},
         0.4523,
         5e-5},
        // Twelve points with 9 % noise: it stopped at rms 0.791911 with the
        // gradient still (-0.021, -0.012, 0.020).
        {"twelve noisy points, Taubin start",
         {{6.449484015456267, 7.510715155128312},
          {9.522443115107732, 1.3446977052554094},
          {5.404378427340344, 8.286306308416394},
          {6.120506069399659, 7.350014548706769},
          {9.793839650382726, 5.605554409134642},
          {6.023017923784966, 8.816330722519231},
          {9.918032450218162, 1.2389914726833398},
          {9.651302550922184, 5.668107044979875},
          {9.153627339849201, 2.631563086104864},
          {10.027966261339712, 1.2817496698095208},
          {7.477787700922893, 2.5991940223627865},
          {6.47101763889053, 7.723606386372621}},
         2,
         {0.0, 0.0, 0.0},
         0.760897,
         5e-7},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Refined r;
        ASSERT_TRUE(refineFrom(c.points, c.method, 0, 1.0, &r));
        const LmCircle lm = lmGeometricCircle(c.points, r.start);
        // The independent solve and ours end at the same minimum; ours ends
        // after a step within 1e-10 of the circle's size, a few times that
        // at most from the minimiser.
        EXPECT_NEAR(r.refined.x, lm.circle.x, 1e-9);
        EXPECT_NEAR(r.refined.y, lm.circle.y, 1e-9);
        EXPECT_NEAR(r.refined.r, lm.circle.r, 1e-9);
        EXPECT_NEAR(r.rms, c.rms, c.rmsTolerance);
        if (c.minimum.r > 0.0) {
            EXPECT_NEAR(r.refined.x, c.minimum.x, 5e-5);
            EXPECT_NEAR(r.refined.y, c.minimum.y, 5e-5);
            EXPECT_NEAR(r.refined.r, c.minimum.r, 5e-5);
        }
    }
}

TEST(RefinementMinimum, ShortNoisyArcsFromTheKasaStart) {
    // 10 degree arcs with noise of 1 % of the radius: the Kasa circle is
    // biased far inwards; the refinement reaches the minimum that descent
    // from it reaches, not 2.4 times its rms.
    SeededRng rng(2101);
    const Circle truth{2.0, -1.0, 10.0};
    for (const int n : {16, 100, 1000}) {
        SCOPED_TRACE(testing::Message() << n << " points");
        const std::vector<kmath_vect> points = noisyArc(rng, truth, n, 10.0 * kDegree, 0.01 * truth.r);
        Refined r;
        ASSERT_TRUE(refineFrom(points, 0, 0, 1.0, &r));
        const LmCircle lm = lmGeometricCircle(points, r.start);
        EXPECT_LE(r.rms, lm.rms * (1.0 + 1e-9));
        // The radius of a 10 degree arc is conditioned like 1/span^2 ~ 30.
        EXPECT_NEAR(r.refined.r, lm.circle.r, 1e-7 * lm.circle.r);
        EXPECT_NEAR(r.refined.x, lm.circle.x, 1e-7 * lm.circle.r);
        EXPECT_NEAR(r.refined.y, lm.circle.y, 1e-7 * lm.circle.r);
    }
}

TEST(RefinementMinimum, NullSpaceDataGiveTheirLeastSquaresCircleExactly) {
    // Residuals orthogonal to (1, cos t, sin t) make the generating circle
    // the geometric least-squares circle. Both modes: mode 1 holds the
    // generating radius and must find the generating centre too.
    SeededRng rng(2102);
    const double spans[] = {360.0, 180.0, 90.0, 45.0, 20.0};
    const double offsets[] = {0.0, 1e3, 1e5};
    const double radii[] = {1e-3, 1.0, 1e2};
    int cases = 0;
    for (const double span : spans) {
        for (const double offset : offsets) {
            for (const double radius : radii) {
                const Circle truth{offset + rng.uniform(-1.0, 1.0) * radius, -offset + rng.uniform(-1.0, 1.0) * radius,
                                   radius};
                const int n = 12 + static_cast<int>(rng.uniform(0.0, 20.0));
                std::vector<double> angles;
                const bool whole = span >= 360.0;
                for (int i = 0; i < n; ++i) {
                    angles.push_back(0.7 + span * kDegree * i / (whole ? n : n - 1) +
                                     rng.uniform(-0.2, 0.2) * span * kDegree / n);
                }
                const std::vector<kmath_vect> points = nullSpaceCircleData(rng, truth, angles, 0.01);
                // Mode 1 starts from the Taubin centre: with the radius held a
                // short arc has a second minimum with the centre mirrored in
                // the chord, which the point-based fixed-radius search may
                // start in.
                for (const int32_t mode : {0, 1}) {
                    for (const int32_t method : {0, 2}) {
                        if (mode == 1 && method == 0) {
                            continue;
                        }
                        SCOPED_TRACE(testing::Message() << "span " << span << ", offset " << offset << ", radius "
                                                        << radius << ", mode " << mode << ", method " << method);
                        Refined r;
                        ASSERT_TRUE(refineFrom(points, method, mode, radius, &r));
                        // 1e-9 r, plus the rounding of the coordinates (eps
                        // (|offset| + r)) amplified by the arc's conditioning
                        // (~ 1/span^2 for the radius and the centre along the
                        // arc's axis).
                        const double spanRad = span * kDegree;
                        const double conditioning = std::min(1.0, 1.0 / (spanRad * spanRad)) * 16.0;
                        const double tolerance =
                            1e-9 * radius + conditioning * DBL_EPSILON * (std::abs(truth.x) + std::abs(truth.y) + radius);
                        EXPECT_NEAR(r.refined.x, truth.x, tolerance);
                        EXPECT_NEAR(r.refined.y, truth.y, tolerance);
                        EXPECT_NEAR(r.refined.r, truth.r, tolerance);
                        ++cases;
                    }
                }
            }
        }
    }
    EXPECT_EQ(cases, 5 * 3 * 3 * 3);
}

// Hard random cases: 5 to 14 points on arcs of 60 to 360 degrees with noise
// of 2 to 30 % of the radius, centres and radii anywhere.
struct HardCase {
    std::vector<kmath_vect> points;
    double radius;
};

HardCase hardCase(SeededRng& rng) {
    const int n = 5 + static_cast<int>(rng.uniform(0.0, 10.0));
    const double span = rng.uniform(60.0, 360.0) * kDegree;
    const double radius = std::exp(rng.uniform(std::log(0.1), std::log(100.0)));
    const Circle truth{rng.uniform(-10.0, 10.0) * radius, rng.uniform(-10.0, 10.0) * radius, radius};
    const double sigma = rng.uniform(0.02, 0.3) * radius;
    std::vector<kmath_vect> points;
    const double first = rng.uniform(0.0, 2.0 * std::numbers::pi);
    for (int i = 0; i < n; ++i) {
        const double t = first + rng.uniform(0.0, span);
        points.push_back({truth.x + radius * std::cos(t) + rng.normal(sigma),
                          truth.y + radius * std::sin(t) + rng.normal(sigma)});
    }
    return {points, radius};
}

// In every mode and for every start the refined rms is never above the
// start's, and above the minimum the independent LM reaches from the same
// start (by more than 1e-9 relative) in at most 0.5 % of the runs. From the
// corrected augmented Taubin circle, often several radii off on such data,
// descent runs a long way down a flat valley of F towards the line limit
// (radius -> infinity) or back to a circle, and which it does hangs on
// details of the path: the same textbook LM with Marquardt's scaling lands
// above the identity-damped one in about 2.5 % of those runs. There the
// refinement must do no worse than that second reference, plus 0.5 %.
TEST(RefinementMinimum, HardRandomCasesReachTheMinimumFromEveryStart) {
    // The sanitizer build runs the first 100 cases of the same sequence.
    constexpr int kCases = kSanitizedBuild ? 100 : 2000;
    SeededRng rng(2103);
    struct Tally {
        int runs = 0;
        int above = 0;           // ours above the identity-damped reference
        int scaledAbove = 0;     // the Marquardt-scaled reference above it
        double worst = 1.0;
    };
    Tally tally[2][5];
    for (int k = 0; k < kCases; ++k) {
        const HardCase hard = hardCase(rng);
        for (const int32_t mode : {0, 1}) {
            // Mode 1 on every fourth case, with the generating radius held.
            if (mode == 1 && k % 4 != 0) {
                continue;
            }
            for (int32_t method = 0; method < 5; ++method) {
                Refined r;
                if (!refineFrom(hard.points, method, mode, hard.radius, &r)) {
                    continue;  // no start circle (collinear points)
                }
                SCOPED_TRACE(testing::Message() << "case " << k << ", mode " << mode << ", method " << method);
                EXPECT_LE(r.rms, r.startRms * (1.0 + 1e-14));
                const LmCircle lm = lmGeometricCircle(hard.points, r.start, mode == 1);
                const LmCircle scaled = lmGeometricCircle(hard.points, r.start, mode == 1, {}, true);
                const auto above = [&](double rms) { return rms > lm.rms * (1.0 + 1e-9) + 1e-15 * hard.radius; };
                Tally& t = tally[mode][method];
                ++t.runs;
                t.scaledAbove += above(scaled.rms) ? 1 : 0;
                if (above(r.rms)) {
                    ++t.above;
                    t.worst = std::max(t.worst, r.rms / lm.rms);
                }
            }
        }
    }
    for (const int32_t mode : {0, 1}) {
        for (int32_t method = 0; method < 5; ++method) {
            const Tally& t = tally[mode][method];
            std::printf("mode %d, start %d: %d runs, rms above the reference minimum in %d (worst ratio %.4g); "
                        "the Marquardt-scaled reference in %d\n",
                        mode, method, t.runs, t.above, t.worst, t.scaledAbove);
            const int allowed = (method == 4 ? t.scaledAbove : 0) * 200 + t.runs;
            EXPECT_LE(t.above * 200, allowed) << "mode " << mode << ", start " << method;
        }
    }
}

// Weighted refinement: random positive weights, the weighted Kasa and an
// algebraic start, against the weighted reference.
TEST(RefinementMinimum, WeightedHardCasesReachTheWeightedMinimum) {
    constexpr int kCases = 300;
    SeededRng rng(2104);
    int runs = 0;
    int above = 0;
    for (int k = 0; k < kCases; ++k) {
        const HardCase hard = hardCase(rng);
        std::vector<double> weights;
        for (size_t i = 0; i < hard.points.size(); ++i) {
            weights.push_back(rng.uniform(0.1, 10.0));
        }
        for (const int32_t method : {0, 2}) {
            Refined r;
            if (!refineFrom(hard.points, method, 0, 1.0, &r, CircleEntry::Weighted, weights)) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "case " << k << ", method " << method);
            EXPECT_LE(r.rms, r.startRms * (1.0 + 1e-14));
            const LmCircle lm = lmGeometricCircle(hard.points, r.start, false, weights);
            ++runs;
            above += r.rms > lm.rms * (1.0 + 1e-9) + 1e-15 * hard.radius ? 1 : 0;
        }
    }
    std::printf("weighted: %d runs, rms above the reference minimum in %d\n", runs, above);
    EXPECT_LE(above * 200, runs);
}

}  // namespace
}  // namespace korfit_test
