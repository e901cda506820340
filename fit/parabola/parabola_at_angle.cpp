// The least-squares parabola for one axis angle: rotate the points so that
// the parabola's own x axis is the x axis, solve y = a*x*x + b*x + c by its
// normal equations, put the vertex at the origin of the own frame and
// measure the residual along the axis.
#include <cmath>

#include "common/cleanup_scope.h"
#include "common/power_of_two_scale.h"
#include "korrt/matrix.h"
#include "parabola/parabola_algorithms.h"

namespace korfit::parabola {
namespace {

// Condition limit of the 3 x 3 solve. The system is formed on points scaled
// to unit spread, so the limit refuses point sets whose shape does not
// determine a parabola at this angle (all x nearly equal), not units.
constexpr double kSolveConditionLimit = 1e16;
constexpr int32_t kSolveOption = 1;
constexpr int32_t kUnknowns = 3;
constexpr double kNoTurn = 0.0;

// The eight sums of the normal equations, and the spread of the points.
struct ParabolaSums {
    double s4 = 0.0, s3 = 0.0, s2 = 0.0, s1 = 0.0, s0 = 0.0;
    double t2 = 0.0, t1 = 0.0, t0 = 0.0;
    double yy = 0.0;  // sum of w*y*y, for the spread only
};

ParabolaSums sumsOf(const WeightedPoints& points) {
    ParabolaSums sums;
    for (int32_t i = 0; i < points.count; ++i) {
        const double x = points.points[i].x;
        const double y = points.points[i].y;
        // A unit weight multiplies exactly: the unweighted sums are those of weight 1.
        const double w = points.weights != nullptr ? points.weights[i] : 1.0;
        const double wx = w * x;
        const double wx2 = wx * x;
        sums.s0 += w;
        sums.s1 += wx;
        sums.s2 += wx2;
        sums.s3 += wx2 * x;
        sums.s4 += wx2 * x * x;
        sums.t0 += w * y;
        sums.t1 += wx * y;
        sums.t2 += wx2 * y;
        sums.yy += w * y * y;
    }
    return sums;
}

// Rescales the sums to the points divided by `scale`, a power of two: every
// product and partial sum then scales exactly, so the result equals summing
// the scaled points. Each factor is applied on its own so that no power of
// the reciprocal underflows.
void scaleSums(ParabolaSums& sums, double scale) {
    const double r = 1.0 / scale;
    sums.s1 *= r;
    sums.s2 = sums.s2 * r * r;
    sums.s3 = sums.s3 * r * r * r;
    sums.s4 = sums.s4 * r * r * r * r;
    sums.t0 *= r;
    sums.t1 = sums.t1 * r * r;
    sums.t2 = sums.t2 * r * r * r;
}

}  // namespace

kStatus kmath_parabolaNormalEquations(const WeightedPoints& points, double* a, double* b, double* c) {
    ParabolaSums sums = sumsOf(points);
    // The system holds sum x^4 beside sum 1, so its condition grows like the
    // fourth power of the spread in the caller's unit; on points scaled to
    // unit spread (the root-mean-square distance from the centroid) the
    // solve's limit judges the shape alone. Unit-sized data get the scale 1.
    const double scale = powerOfTwoNear(std::sqrt((sums.s2 + sums.yy) / sums.s0));
    scaleSums(sums, scale);

    CleanupScope<3> scope;
    kmath_nmmatrix system;
    kmath_nmmatrix rightHandSide;
    kmath_nmmatrix solution;
    KORFIT_TRY(scope, kmath_nmmatrix_construct(&system));
    scope.add<kmath_nmmatrix_destruct>(0, kmath_cleanupAlways, &system);
    KORFIT_TRY(scope, kmath_nmmatrix_construct(&rightHandSide));
    scope.add<kmath_nmmatrix_destruct>(1, kmath_cleanupAlways, &rightHandSide);
    KORFIT_TRY(scope, kmath_nmmatrix_construct(&solution));
    scope.add<kmath_nmmatrix_destruct>(2, kmath_cleanupAlways, &solution);

    KORFIT_TRY(scope, kmath_nmmatrix_resize(&system, kUnknowns, kUnknowns));
    const double rows[kUnknowns][kUnknowns] = {
        {sums.s4, sums.s3, sums.s2}, {sums.s3, sums.s2, sums.s1}, {sums.s2, sums.s1, sums.s0}};
    for (int32_t i = 0; i < kUnknowns; ++i) {
        for (int32_t j = 0; j < kUnknowns; ++j) {
            system.rows[i][j] = rows[i][j];
        }
    }
    KORFIT_TRY(scope, kmath_nmmatrix_resize(&rightHandSide, kUnknowns, 1));
    rightHandSide.rows[0][0] = sums.t2;
    rightHandSide.rows[1][0] = sums.t1;
    rightHandSide.rows[2][0] = sums.t0;

    double scratch = 0.0;
    KORFIT_TRY(scope,
               kmath_nmmatrix_solve(&system, &rightHandSide, &solution, kSolveOption, &scratch, kSolveConditionLimit));
    // Back to the caller's unit: y = s*y' and x = s*x' turn y' = a'x'^2 + b'x' + c'
    // into y = (a'/s) x^2 + b' x + s c'.
    *a = solution.rows[0][0] / scale;
    *b = solution.rows[1][0];
    *c = solution.rows[2][0] * scale;
    return scope.finish(0);
}

kStatus kmath_parabolaFitAtAngle(const WeightedPoints& points, double angle, kmath_xformRigid* pose,
                                 double* coefficient, double* rms) {
    CleanupScope<1> scope;
    kmath_xformRigid rotation;
    const double turn = -angle;
    KORFIT_TRY(scope, kmath_xformRigid_initAngleTransElements(&rotation, &turn, 0.0, 0.0));
    kstd_vector_kmath_vect rotated;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_construct(&rotated, points.count));
    scope.add<kstd_vector_kmath_vect_destruct>(0, kmath_cleanupAlways, &rotated);
    kmath_vect* rotatedBegin = nullptr;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_getBegin(&rotated, &rotatedBegin));
    for (int32_t i = 0; i < points.count; ++i) {
        KORFIT_TRY(scope, kmath_xformRigid_mapPoint(&rotation, &points.points[i], &rotatedBegin[i]));
    }

    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    KORFIT_TRY(scope, kmath_parabolaNormalEquations(WeightedPoints{rotatedBegin, points.weights, points.count}, &a,
                                                    &b, &c));
    *coefficient = a;

    // The vertex; with a exactly 0 the "parabola" is the line v = 0 through
    // (0, c), and the slope b does not enter the residual.
    const double x0 = (a == 0.0) ? 0.0 : (-0.5 / a) * b;
    const double y0 = (a * x0 + b) * x0 + c;
    kmath_xformRigid toVertex;
    KORFIT_TRY(scope, kmath_xformRigid_initAngleTransElements(&toVertex, &kNoTurn, x0, y0));
    kmath_xformRigid unrotate;
    KORFIT_TRY(scope, kmath_xformRigid_getInverse(&rotation, &unrotate));
    KORFIT_TRY(scope, kmath_xformRigid_initCompose(pose, &unrotate, &toVertex));

    // The residual along the axis, in the parabola's own frame.
    kmath_xformRigid toOwnFrame;
    KORFIT_TRY(scope, kmath_xformRigid_getInverse(pose, &toOwnFrame));
    double sum = 0.0;
    double total = 0.0;
    for (int32_t i = 0; i < points.count; ++i) {
        kmath_vect own;
        KORFIT_TRY(scope, kmath_xformRigid_mapPoint(&toOwnFrame, &points.points[i], &own));
        const double r = own.y - a * own.x * own.x;
        const double w = points.weights != nullptr ? points.weights[i] : 1.0;
        sum += w * r * r;
        total += w;
    }
    *rms = std::sqrt(sum / total);
    return scope.finish(0);
}

}  // namespace korfit::parabola
