// The least-squares parabola for one axis angle: rotate the points so that
// the parabola's own x axis is the x axis, solve y = a*x*x + b*x + c by its
// normal equations, put the vertex at the origin of the own frame and
// measure the residual along the axis.
#include <cfloat>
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
// A curvature that bends the fitted curve by no more than the rounding of
// the solve over the points' extent (unit spread) is none: the points lie on
// a line in this frame, and a rounding-sized coefficient would put the
// vertex at b / (2a), astronomically far, where the pose's translation
// carries no digits of the points any more. Such a coefficient is 0.
constexpr double kFlatCurvature = 16.0 * DBL_EPSILON;

// The eight sums of the normal equations, and the spread of the points.
struct ParabolaSums {
    double s4 = 0.0, s3 = 0.0, s2 = 0.0, s1 = 0.0, s0 = 0.0;
    double t2 = 0.0, t1 = 0.0, t0 = 0.0;
    double yy = 0.0;  // sum of w*y*y, for the spread only
};

// One pass over the points. The sums go in pairs that share their factors,
// (w x, w y) times 1, x, x^2, so that they are formed two at a time:
//   (s1, t0) += (w x, w y)       (s2, t1) += (w x x, w y x)
//   (s3, t2) += (w x x x, w y x x)   (s4, yy) += (w x x x x, w y y)
// The unweighted sums are formed in the same order with w = 1, where every
// product by w is exact, so a fit with unit weights gives the unweighted
// fit's bits.
template <bool Weighted>
ParabolaSums sumsOf(const WeightedPoints& points) {
    // Each pair in its own two-element accumulator, every pair updated the
    // same way, so that a compiler can form the pairs in vector registers.
    double s0 = 0.0;
    double first[2] = {0.0, 0.0};   // s1, t0
    double second[2] = {0.0, 0.0};  // s2, t1
    double third[2] = {0.0, 0.0};   // s3, t2
    double fourth[2] = {0.0, 0.0};  // s4, yy
    for (int32_t i = 0; i < points.count; ++i) {
        const double x = points.points[i].x;
        const double y = points.points[i].y;
        double w = 1.0;
        if constexpr (Weighted) {
            w = points.weights[i];
            s0 += w;
        }
        const double p1[2] = {Weighted ? w * x : x, Weighted ? w * y : y};
        const double p2[2] = {p1[0] * x, p1[1] * x};
        const double p3[2] = {p2[0] * x, p2[1] * x};
        const double p4[2] = {p3[0] * x, p1[1] * y};
        for (int k = 0; k < 2; ++k) {
            first[k] += p1[k];
            second[k] += p2[k];
            third[k] += p3[k];
            fourth[k] += p4[k];
        }
    }
    if constexpr (!Weighted) {
        s0 = points.count;  // the sum of unit weights, exact
    }
    return ParabolaSums{fourth[0], third[0], second[0], first[0], s0, third[1], second[1], first[1], fourth[1]};
}

// The rotation of a translation-free rigid transform, read off through the
// runtime as the images of the unit vectors: p -> p.x * col0 + p.y * col1 is
// the same map, applied without a call per point.
struct Rotation {
    kmath_vect col0;
    kmath_vect col1;

    kmath_vect operator()(const kmath_vect& p) const {
        return {col0.x * p.x + col1.x * p.y, col0.y * p.x + col1.y * p.y};
    }
};

kStatus rotationOf(const kmath_xformRigid* rotation, Rotation* out) {
    const kmath_vect unitX{1.0, 0.0};
    const kmath_vect unitY{0.0, 1.0};
    KORFIT_CHECK(kmath_xformRigid_mapPoint(rotation, &unitX, &out->col0));
    return kmath_xformRigid_mapPoint(rotation, &unitY, &out->col1);
}

// sqrt(sum w r^2 / sum w) of r = v - a u^2, (u, v) = rotated point + shift:
// the own-frame coordinates of the points, whose map to the own frame is
// the rotation followed by the shift.
template <bool Weighted>
double axialRms(const kmath_vect* rotated, const double* weights, int32_t count, const kmath_vect& shift,
                double a) {
    double sum = 0.0;
    double total = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const double u = rotated[i].x + shift.x;
        const double v = rotated[i].y + shift.y;
        const double r = v - a * u * u;
        if constexpr (Weighted) {
            sum += weights[i] * r * r;
            total += weights[i];
        } else {
            sum += r * r;
            total += 1.0;
        }
    }
    return std::sqrt(sum / total);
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
    ParabolaSums sums = points.weights != nullptr ? sumsOf<true>(points) : sumsOf<false>(points);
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
    const double scaledCurvature = solution.rows[0][0];
    const bool flat = std::fabs(scaledCurvature) <=
                      kFlatCurvature * (1.0 + std::fabs(solution.rows[1][0]) + std::fabs(solution.rows[2][0]));
    *a = flat ? 0.0 : scaledCurvature / scale;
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
    Rotation rotate;
    KORFIT_TRY(scope, rotationOf(&rotation, &rotate));
    for (int32_t i = 0; i < points.count; ++i) {
        rotatedBegin[i] = rotate(points.points[i]);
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

    // The residual along the axis, in the parabola's own frame. Its map
    // from the points' frame is the rotation R followed by the translation
    // the inverse pose carries, so the rotated copy gives the own-frame
    // coordinates of every point with one addition.
    kmath_xformRigid toOwnFrame;
    KORFIT_TRY(scope, kmath_xformRigid_getInverse(pose, &toOwnFrame));
    const kmath_vect origin{0.0, 0.0};
    kmath_vect shift;
    KORFIT_TRY(scope, kmath_xformRigid_mapPoint(&toOwnFrame, &origin, &shift));
    *rms = points.weights != nullptr ? axialRms<true>(rotatedBegin, points.weights, points.count, shift, a)
                                     : axialRms<false>(rotatedBegin, nullptr, points.count, shift, a);
    return scope.finish(0);
}

}  // namespace korfit::parabola
