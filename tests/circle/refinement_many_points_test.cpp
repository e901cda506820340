// The geometric refinement takes one equation per kept point: a profile of
// more points than one m x 3 Jacobian matrix may hold (the runtime's matrix
// limit) must still refine, to the circle that generated it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "circle_fit_harness.h"

namespace korfit_test {
namespace {

TEST(RefinementManyPoints, MorePointsThanOneJacobianHoldsStillRefine) {
    // 3 * count entries exceed the matrix limit by a few thousand.
    const int32_t count = kmath_nmmatrix_maxEntries / 3 + 4096;
    const kmath_vect centre{1.0e5, -2.5e4};
    const double radius = 40.0;
    std::vector<kmath_vect> points(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // A 300 degree arc with a three-lobed form deviation of 1e-3 r, so
        // that the algebraic start is not already the geometric minimum.
        const double t = 5.0 * std::numbers::pi / 3.0 * i / count;
        const double r = radius * (1.0 + 1e-3 * std::cos(3.0 * t));
        points[static_cast<std::size_t>(i)] = kmath_vect{centre.x + r * std::cos(t), centre.y + r * std::sin(t)};
    }
    for (const int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        kmath_circleFitParams params = circleParams();
        params.refine = 1;
        params.mode = mode;
        params.fixedRadius = radius;
        CircleResult refined;
        ASSERT_EQ(kmath_circleFit(points.data(), count, &params, refined.get()), 0);
        // At a minimum of F = 1/2 sum (d - r)^2 the gradient vanishes: in c
        // always, in r where the radius is free. Summed about the centre in
        // long double, relative to count * rms.
        const kmath_vect c = refined->center;
        const double r = refined->radius;
        long double gx = 0, gy = 0, gr = 0;
        for (const kmath_vect& p : points) {
            const double dx = p.x - c.x, dy = p.y - c.y;
            const double d = std::hypot(dx, dy);
            gx += (d - r) * dx / d;
            gy += (d - r) * dy / d;
            gr += d - r;
        }
        const double scale = count * refined->rms;
        EXPECT_LT(std::fabs(static_cast<double>(gx)) / scale, 1e-6);
        EXPECT_LT(std::fabs(static_cast<double>(gy)) / scale, 1e-6);
        if (mode == 0) {
            EXPECT_LT(std::fabs(static_cast<double>(gr)) / scale, 1e-6);
        } else {
            EXPECT_EQ(r, radius);
        }
        EXPECT_NEAR(refined->center.x, centre.x, 4e-3 * radius);
        EXPECT_NEAR(refined->center.y, centre.y, 4e-3 * radius);
    }
}

}  // namespace
}  // namespace korfit_test
