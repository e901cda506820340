// The outlier search: the order of ignoredIndices, coincident points, the
// tie rule and cancellation.
#include <gtest/gtest.h>

#include <vector>

#include "attention_script.h"
#include "circle_fit_harness.h"

namespace korfit_test {
namespace {

const Circle kCircle{2.0, 1.0, 5.0};

// Twelve points on the circle; two outliers inside (distances 1 and 2 from
// the centre) and two outside (distances 9 and 12), placed out of order.
std::vector<kmath_vect> withInnerAndOuterOutliers() {
    std::vector<kmath_vect> points = pointsOnCircle(kCircle, 12, 0.2, 0.5);
    points[0] = {kCircle.x + 12.0, kCircle.y};
    points[3] = {kCircle.x, kCircle.y + 1.0};
    points[6] = {kCircle.x - 9.0, kCircle.y};
    points[9] = {kCircle.x + 1.2, kCircle.y - 1.6};
    return points;
}

TEST(CircleSearch, InnerOutliersComeFirstThenOuterOnesEachByDistance) {
    CircleResult result;
    ASSERT_EQ(callCircle(CircleEntry::Vector, withInnerAndOuterOutliers(), {}, circleParams(4), result.get()), 0);
    expectCircle(*result, kCircle, 1e-11);
    EXPECT_LT(result->rms, 1e-11);
    EXPECT_EQ(result.ignored(), (std::vector<int32_t>{3, 9, 6, 0}));
}

TEST(CircleSearch, CoincidentPointsAreSkippedAsTriplesButKept) {
    std::vector<kmath_vect> points = pointsOnCircle(kCircle, 6);
    points.push_back(points[1]);
    points.push_back(points[1]);
    points.push_back({kCircle.x + 20.0, kCircle.y});
    CircleResult result;
    ASSERT_EQ(callCircle(CircleEntry::Array, points, {}, circleParams(1), result.get()), 0);
    expectCircle(*result, kCircle, 1e-11);
    EXPECT_EQ(result.ignored(), std::vector<int32_t>{8});
}

// The corners of a square: every window of three fits exactly, and the
// earliest (triple 0, 1, 2 and its first window) is reported. Equidistant
// points keep their input order, so the window leaves out point 3.
TEST(CircleSearch, TiesKeepTheEarliestWindow) {
    const std::vector<kmath_vect> square{{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    CircleResult result;
    ASSERT_EQ(callCircle(CircleEntry::Vector, square, {}, circleParams(1), result.get()), 0);
    EXPECT_EQ(result.ignored(), std::vector<int32_t>{3});
    expectCircle(*result, {0, 0, std::sqrt(2.0)}, 1e-15);
}

TEST(CircleSearch, PollsOncePerFirstPointAndStopsWithThePollsStatus) {
    const std::vector<kmath_vect> points = withInnerAndOuterOutliers();
    {
        AttentionScript script;
        CircleResult result;
        ASSERT_EQ(callCircle(CircleEntry::Vector, points, {}, circleParams(2), result.get()), 0);
        EXPECT_EQ(script.polls(), static_cast<int32_t>(points.size()) - 2);
    }
    AttentionScript script(3);
    CircleResult result;
    result.prime();
    EXPECT_EQ(callCircle(CircleEntry::Vector, points, {}, circleParams(2), result.get()), kScriptedStop);
    EXPECT_EQ(script.polls(), 3);
    // The best window so far is in rms and ignoredIndices; the circle is as
    // it was and accepted untouched.
    EXPECT_LT(result->rms, 42.0);
    EXPECT_EQ(result.ignored().size(), 2u);
    EXPECT_EQ(result->center.x, 3.0);
    EXPECT_EQ(result->radius, 5.0);
    EXPECT_EQ(result->accepted, 1);
}

TEST(CircleSearch, CollinearPointsFailEvenWithOutliersAllowed) {
    std::vector<kmath_vect> line;
    for (int i = 0; i < 7; ++i) {
        line.push_back({1.0 * i, 2.0 * i});
    }
    CircleResult result;
    EXPECT_EQ(callCircle(CircleEntry::Vector, line, {}, circleParams(2), result.get()), kmath_errDegenerate);
}

}  // namespace
}  // namespace korfit_test
