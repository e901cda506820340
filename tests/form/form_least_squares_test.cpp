// The least-squares references against independent computations in the
// test: the geometric circle by Gauss-Newton with QR on the residuals
// (circle_geometric_reference.h), its covariance s^2 (J^T W J)^-1 formed with
// Eigen at that circle, and the total-least-squares line by an SVD of the
// centred points with its covariance from the residual Jacobian.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <numbers>

#include "circle_geometric_reference.h"
#include "form_reference.h"

namespace {

using korfit_test::Circle;
using korfit_test::SeededRng;

// s^2 (J^T W J)^-1 at the circle, with J_i = -(u_x, u_y, 1).
Eigen::Matrix3d referenceCovariance(const std::vector<kmath_vect>& points, const std::vector<double>& weights,
                                    const Circle& c) {
    // A common factor k on the weights multiplies the cost by k and the normal matrix by k, so it
    // cancels in the product returned below: only relative weights matter.
    Eigen::Matrix3d normal = Eigen::Matrix3d::Zero();
    double cost = 0.0;
    int used = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const double w = weights.empty() ? 1.0 : weights[i];
        // Written as a negated comparison so that a NaN weight is skipped along with zero and
        // negative ones; a skipped point adds no degree of freedom.
        if (!(w > 0.0)) {
            continue;
        }
        const double dx = points[i].x - c.x, dy = points[i].y - c.y;
        const double d = std::hypot(dx, dy);
        // The unit vector from centre to point needs d > 0: a point exactly on the centre would
        // make the matrix NaN.
        const Eigen::Vector3d j(-dx / d, -dy / d, -1.0);
        normal += w * j * j.transpose();
        cost += w * (d - c.r) * (d - c.r);
        ++used;
    }
    // Three parameters are fitted, so the variance factor divides by used - 3: 64 points leave 61
    // degrees of freedom. At least four points with positive weight are needed, and they must not
    // leave the normal matrix singular.
    return cost / (used - 3) * normal.inverse();
}

struct ArcCase {
    const char* name;
    int n;
    double span;
    double sigma;
    Circle circle;
};

constexpr ArcCase kArcs[] = {
    {"full_far", 64, 2.0 * std::numbers::pi, 1e-3, {1e6, -2e6, 25.0}},
    {"half", 40, std::numbers::pi, 1e-2, {3.0, 4.0, 10.0}},
    {"quarter_small", 30, 0.5 * std::numbers::pi, 1e-7, {1e-3, 2e-3, 1e-4 * 5}},
    {"wide", 200, 2.0 * std::numbers::pi, 0.5, {0.0, 0.0, 500.0}},
};

TEST(FormLeastSquares, CircleAndCovarianceAgreeWithGaussNewton) {
    SeededRng rng(424242);
    for (const ArcCase& c : kArcs) {
        SCOPED_TRACE(c.name);
        const auto points = korfit_test::noisyArc(rng, c.circle, c.n, c.span, c.sigma);
        // The reference receives the true circle as well as the points; the fit under test gets
        // the points alone.
        const Circle ref = korfit_test::referenceGeometricCircle(points, c.circle);
        kform_roundnessResult r;
        ASSERT_EQ(korform_test::roundness(points, kform_lsci, &r), 0);
        // The minimum is flat: the parameters agree to about sqrt(eps) of
        // their uncertainty, the figures far better.
        const double tol = 1e-9 * c.circle.r + 1e-6 * c.sigma + 1e-15 * std::fabs(c.circle.x + c.circle.y);
        EXPECT_NEAR(r.center.x, ref.x, tol);
        EXPECT_NEAR(r.center.y, ref.y, tol);
        EXPECT_NEAR(r.radius, ref.r, tol);
        const Eigen::Matrix3d cov = referenceCovariance(points, {}, ref);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                // The matrix is stored row by row in the order centre x, centre y, radius. The
                // bound scales with both standard deviations, not with the entry itself, because
                // off-diagonal terms may lie near zero on a full circle.
                EXPECT_NEAR(r.covariance[3 * i + j], cov(i, j), 1e-6 * std::sqrt(cov(i, i) * cov(j, j)));
            }
        }
        EXPECT_DOUBLE_EQ(r.uRadius, std::sqrt(r.covariance[8]));
        // Exact equality: the two mirrored x-y entries must be the same number, not merely close.
        EXPECT_EQ(r.covariance[1], r.covariance[3]);
    }
}

TEST(FormLeastSquares, WeightedCircleAgreesWithWeightedGaussNewton) {
    // One generator serves the points and weights of the whole table, so adding or reordering
    // cases changes the data of those after it.
    SeededRng rng(777);
    for (const ArcCase& c : kArcs) {
        SCOPED_TRACE(c.name);
        const auto points = korfit_test::noisyArc(rng, c.circle, c.n, c.span, c.sigma);
        std::vector<double> weights;
        for (int i = 0; i < c.n; ++i) {
            // Weights stay between 0.25 and 2.25, so no point is dropped and the reference counts
            // all n.
            weights.push_back(0.25 + rng.uniform(0.0, 2.0));
        }
        const Circle ref = korfit_test::referenceGeometricCircle(points, c.circle, false, weights);
        kform_roundnessParams params{kform_lsci};
        kform_roundnessResult r;
        kform_roundnessResult_construct(&r);
        ASSERT_EQ(kform_roundnessFitWeighted(points.data(), weights.data(), c.n, &params, &r), 0);
        const double tol = 1e-9 * c.circle.r + 1e-6 * c.sigma + 1e-15 * std::fabs(c.circle.x + c.circle.y);
        EXPECT_NEAR(r.center.x, ref.x, tol);
        EXPECT_NEAR(r.center.y, ref.y, tol);
        EXPECT_NEAR(r.radius, ref.r, tol);
        const Eigen::Matrix3d cov = referenceCovariance(points, weights, ref);
        EXPECT_NEAR(r.covariance[0], cov(0, 0), 1e-6 * cov(0, 0));
        EXPECT_NEAR(r.covariance[8], cov(2, 2), 1e-6 * cov(2, 2));
        EXPECT_EQ(r.iterations, 0);

        // Relative weights: scaling every weight changes nothing.
        std::vector<double> scaled = weights;
        for (double& w : scaled) {
            // A power of two changes only the exponents, so the scaled weights carry no rounding
            // of their own and any difference comes from the fit.
            w *= 0x1p30;
        }
        kform_roundnessResult s;
        kform_roundnessResult_construct(&s);
        ASSERT_EQ(kform_roundnessFitWeighted(points.data(), scaled.data(), c.n, &params, &s), 0);
        EXPECT_NEAR(s.radius, r.radius, tol);
        EXPECT_NEAR(s.uRadius, r.uRadius, 1e-6 * r.uRadius);
        EXPECT_NEAR(s.ronq, r.ronq, 1e-9 * r.ronq + tol);
    }
}

// Where the weighted algebraic start lies far from the geometric minimum:
// short noisy arcs, weights over six decades, and a heavy weight on an
// outlying point. The circle must still be the minimum of sum w e^2.
TEST(FormLeastSquares, WeightedCircleReachesTheMinimumFromAFarStart) {
    struct HardCase {
        const char* name;
        ArcCase arc;
        int heavy;  // index of a point moved outwards and weighted 1e3, or -1
    };
    const HardCase cases[] = {
        {"short_noisy", {"", 25, 0.6, 5e-2, {2.0, -1.0, 10.0}}, -1},
        {"third_far", {"", 50, 2.0, 1e-2, {1e8, -1e8, 3.0}}, -1},
        {"half_heavy_outlier", {"", 40, std::numbers::pi, 1e-3, {0.0, 5.0, 2.0}}, 7},
        {"sixth_tiny", {"", 30, 1.0, 1e-8, {1e-3, 0.0, 1e-5}}, 12},
    };
    SeededRng rng(2027);
    for (const HardCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto points = korfit_test::noisyArc(rng, c.arc.circle, c.arc.n, c.arc.span, c.arc.sigma);
        std::vector<double> weights;
        for (int i = 0; i < c.arc.n; ++i) {
            // Drawing the exponent uniformly gives each decade about an equal share; drawing the
            // weight itself would put about nine in ten above 100.
            weights.push_back(std::pow(10.0, rng.uniform(-3.0, 3.0)));
        }
        // All weights are drawn first and one is then overwritten, so a heavy point does not alter
        // the number of random draws.
        if (c.heavy >= 0) {
            const double dx = points[c.heavy].x - c.arc.circle.x, dy = points[c.heavy].y - c.arc.circle.y;
            const double grow = 1.0 + 0.05;
            // The point moves along its own ray by 5 % of its distance from the centre: at radius
            // 2 that is about 0.1, or 100 times the 1e-3 noise of half_heavy_outlier.
            points[c.heavy] = {c.arc.circle.x + grow * dx, c.arc.circle.y + grow * dy};
            weights[c.heavy] = 1e3;
        }
        const Circle ref = korfit_test::referenceGeometricCircle(points, c.arc.circle, false, weights);
        kform_roundnessParams params{kform_lsci};
        kform_roundnessResult r;
        kform_roundnessResult_construct(&r);
        ASSERT_EQ(kform_roundnessFitWeighted(points.data(), weights.data(), c.arc.n, &params, &r), 0);
        // The absolute coordinates are added separately because 1e8 and -1e8 would cancel in a
        // sum. For third_far that term is 2e-7, against 3e-9 from the radius and 1e-8 from the
        // noise.
        const double tol = 1e-9 * c.arc.circle.r + 1e-6 * c.arc.sigma +
                           1e-15 * (std::fabs(c.arc.circle.x) + std::fabs(c.arc.circle.y));
        EXPECT_NEAR(r.center.x, ref.x, tol);
        EXPECT_NEAR(r.center.y, ref.y, tol);
        EXPECT_NEAR(r.radius, ref.r, tol);
    }
}

TEST(FormLeastSquares, ZeroWeightsDropPointsAndUnitWeightsMatchTheUnweightedFit) {
    SeededRng rng(31);
    const Circle circle{2.0, -1.0, 4.0};
    auto points = korfit_test::noisyArc(rng, circle, 30, 2.0 * std::numbers::pi, 0.01);
    std::vector<double> ones(points.size(), 1.0);
    kform_roundnessParams params{kform_lsci};
    kform_roundnessResult weighted, plain;
    kform_roundnessResult_construct(&weighted);
    ASSERT_EQ(kform_roundnessFitWeighted(points.data(), ones.data(), 30, &params, &weighted), 0);
    ASSERT_EQ(korform_test::roundness(points, kform_lsci, &plain), 0);
    EXPECT_NEAR(weighted.radius, plain.radius, 1e-12);
    EXPECT_NEAR(weighted.ront, plain.ront, 1e-12);
    EXPECT_NEAR(weighted.uCenterX, plain.uCenterX, 1e-9 * plain.uCenterX);

    // Two far outliers of weight 0 take no part, in any figure.
    std::vector<kmath_vect> withOutliers = points;
    withOutliers.push_back({50.0, 50.0});
    // Inserted at index 3 while the other outlier sits at the end, so dropping is tested both
    // inside and at the edge of the array. The insertion shifts later points by one; w is
    // therefore sized afterwards, to 32.
    withOutliers.insert(withOutliers.begin() + 3, kmath_vect{-40.0, 10.0});
    std::vector<double> w(withOutliers.size(), 1.0);
    w[3] = 0.0;
    w.back() = 0.0;
    kform_roundnessResult dropped;
    kform_roundnessResult_construct(&dropped);
    ASSERT_EQ(kform_roundnessFitWeighted(withOutliers.data(), w.data(), static_cast<int32_t>(w.size()), &params,
                                         &dropped),
              0);
    EXPECT_NEAR(dropped.radius, weighted.radius, 1e-12);
    EXPECT_NEAR(dropped.ront, weighted.ront, 1e-12);
    EXPECT_EQ(dropped.pointCount, 30);
}

TEST(FormLeastSquares, LineAndUncertaintiesAgreeWithSvd) {
    SeededRng rng(99);
    struct LineCase {
        const char* name;
        double angle, offsetX, offsetY, length, sigma;
    };
    const LineCase cases[] = {
        {"tilted_far", 0.3, 1e6, -1e6, 100.0, 1e-3},
        {"steep", 1.5, 0.0, 5.0, 10.0, 1e-2},
        {"small", -2.0, 1e-3, 1e-3, 1e-3, 1e-8},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<kmath_vect> points;
        for (int i = 0; i < 50; ++i) {
            // t runs from -0.3 to 0.7 of the length, so the centroid lies about 0.2 lengths along
            // from the offset point.
            const double t = c.length * (i / 49.0 - 0.3);
            const double e = rng.normal(c.sigma);
            points.push_back({c.offsetX + t * std::cos(c.angle) - e * std::sin(c.angle),
                              c.offsetY + t * std::sin(c.angle) + e * std::cos(c.angle)});
        }
        kform_straightnessResult r;
        ASSERT_EQ(korform_test::straightness(points, kform_lsli, &r), 0);
        // SVD of the centred points.
        Eigen::MatrixXd centred(50, 2);
        double mx = 0.0, my = 0.0;
        for (const kmath_vect& p : points) {
            mx += p.x / 50.0;
            my += p.y / 50.0;
        }
        for (int i = 0; i < 50; ++i) {
            centred(i, 0) = points[i].x - mx;
            centred(i, 1) = points[i].y - my;
        }
        // Singular values come in decreasing order, so the first right vector is the direction of
        // greatest spread. Thin V needs a matrix with dynamic columns, as centred is.
        Eigen::JacobiSVD<Eigen::MatrixXd> svd(centred, Eigen::ComputeThinV);
        const Eigen::Vector2d dir = svd.matrixV().col(0);
        double c0 = dir(0), s0 = dir(1);
        double cr = 0.0, sr = 0.0;
        ASSERT_EQ(kmath_shapeFLine_getCosine(&r.line, &cr), 0);
        ASSERT_EQ(kmath_shapeFLine_getSine(&r.line, &sr), 0);
        // An SVD fixes the direction only up to sign. It must be matched to the fitted line before
        // d is formed, since turning the line round also negates d.
        if (c0 * cr + s0 * sr < 0.0) {
            c0 = -c0;
            s0 = -s0;
        }
        EXPECT_NEAR(cr, c0, 1e-10);
        EXPECT_NEAR(sr, s0, 1e-10);
        const double d = c0 * my - s0 * mx;
        EXPECT_NEAR(r.offset, d, 1e-10 * (std::fabs(mx) + std::fabs(my) + c.length));
        // Covariance of (angle, d) from J_i = (c x_i + s y_i, 1) of r_i = s x - c y + d.
        Eigen::Matrix2d normal = Eigen::Matrix2d::Zero();
        double cost = 0.0;
        for (const kmath_vect& p : points) {
            // Distances along the line are measured from the centroid, so they sum to zero and the
            // normal matrix is diagonal up to rounding: angle and centroid offset are
            // uncorrelated.
            const Eigen::Vector2d j(c0 * (p.x - mx) + s0 * (p.y - my), 1.0);
            normal += j * j.transpose();
            const double e = c0 * p.y - s0 * p.x - d;
            cost += e * e;
        }
        const Eigen::Matrix2d centredCov = cost / 48.0 * normal.inverse();
        // Moving the angle's pivot from the centroid to the origin: d = d_c - t_c * angle.
        const double tc = c0 * mx + s0 * my;
        const double varAngle = centredCov(0, 0);
        // No cross term is needed because the two are uncorrelated at the centroid. For tilted_far
        // tc is about 6.6e5 and the angle uncertainty about 4.8e-6, so the offset uncertainty
        // grows from about 1.4e-4 to about 3.2.
        const double varD = centredCov(1, 1) + tc * tc * varAngle;
        EXPECT_NEAR(r.uAngle, std::sqrt(varAngle), 1e-6 * std::sqrt(varAngle));
        EXPECT_NEAR(r.uOffset, std::sqrt(varD), 1e-6 * std::sqrt(varD));
        EXPECT_NEAR(r.covariance[1], -tc * varAngle, 1e-6 * std::sqrt(varAngle * varD));
    }
}

}  // namespace
