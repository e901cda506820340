// Cancellation of the circle outlier searches: besides the poll at the start
// of every pass of the outer loop, a pass of more than 1e5 triples polls
// within itself, and a stop at such a poll returns the handler's status with
// every temporary released.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "attention_script.h"
#include "circle_fit_harness.h"
#include "leak_check.h"

namespace korfit_test {
namespace {

// Collinear points: every triple is tried and passed over, so the passes are
// long (the first one has (n - 1)(n - 2) / 2 > 1e5 triples) but cheap.
constexpr int32_t kCount = 460;

std::vector<kmath_vect> collinearPoints() {
    std::vector<kmath_vect> points;
    for (int32_t i = 0; i < kCount; ++i) {
        points.push_back({0.25 * i - 3.0, 0.5 * i + 1.0});
    }
    return points;
}

kmath_circleFitParams searchParams(int32_t mode) {
    kmath_circleFitParams params = circleParams(2);
    params.mode = mode;
    params.fixedRadius = 4.0;
    return params;
}

TEST(CircleSearchCancellation, LongPassesPollWithinThemselves) {
    const std::vector<kmath_vect> points = collinearPoints();
    const int64_t n = kCount;
    ASSERT_GT((n - 1) * (n - 2) / 2, 100000);
    // Pass a tries (n - 1 - a)(n - 2 - a) / 2 triples: at least one poll per
    // whole 1e5 of them besides the pass's own.
    int64_t atLeast = 0;
    for (int64_t a = 0; a <= n - 3; ++a) {
        atLeast += 1 + (n - 1 - a) * (n - 2 - a) / 2 / 100000;
    }
    for (const int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode == 0 ? "free radius" : "fixed radius");
        AttentionScript script;
        CircleResult result;
        const kmath_circleFitParams params = searchParams(mode);
        EXPECT_EQ(kmath_circleFit(points.data(), kCount, &params, result.get()), kmath_errDegenerate);
        // One poll per pass alone would be n - 2.
        EXPECT_GE(script.polls(), atLeast);
        EXPECT_GT(atLeast, n - 2);
    }
}

TEST(CircleSearchCancellation, AStopWithinAPassReturnsThePollsStatus) {
    const std::vector<kmath_vect> points = collinearPoints();
    for (const int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode == 0 ? "free radius" : "fixed radius");
        // Poll 2 comes from inside the first pass.
        AttentionScript script(2);
        CircleResult result;
        result.prime();
        const kmath_circleFitParams params = searchParams(mode);
        EXPECT_EQ(kmath_circleFit(points.data(), kCount, &params, result.get()), kScriptedStop);
        EXPECT_EQ(script.polls(), 2);
        // Nothing was found: rms is the search's +infinity, the indices the
        // emptied ones, the circle and accepted as they were.
        EXPECT_EQ(result->rms, std::numeric_limits<double>::infinity());
        EXPECT_TRUE(result.ignored().empty());
        EXPECT_EQ(result->center.x, 3.0);
        EXPECT_EQ(result->radius, 5.0);
        EXPECT_EQ(result->accepted, 1);
    }
    expectNoLeaks();
}

}  // namespace
}  // namespace korfit_test
