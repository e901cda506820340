// The whole parabola fit: centre the points on their (weighted) centroid,
// start from their least-squares line twice (axis across it, axis along it),
// keep the better search and move its pose back to the caller's frame.
#include <cmath>
#include <limits>

#include "common/cleanup_scope.h"
#include "common/finite_result.h"
#include "korfit/line_fit.h"
#include "parabola/parabola_algorithms.h"

namespace korfit::parabola {
namespace {

constexpr double kQuarterTurn = 1.5707963267948966;
constexpr int32_t kStarts = 2;  // 0: the axis across the line, 1: along it
constexpr double kNoTurn = 0.0;

// Unweighted: the sum of the points times 1/N; weighted: the weighted sum
// times 1/(sum of w). An empty set has no centroid; (0, 0) stands in, and
// the starting line refuses the set.
kStatus centroidOf(const kmath_vect* points, const double* weights, int32_t count, kmath_vect* centroid) {
    KORFIT_CHECK(kmath_vect_init(centroid, 0.0, 0.0));
    if (count <= 0) {
        return 0;
    }
    if (weights == nullptr) {
        for (int32_t i = 0; i < count; ++i) {
            KORFIT_CHECK(kmath_vect_initAdd(centroid, centroid, &points[i]));
        }
        return kmath_vect_initMultiply(centroid, centroid, 1.0 / count);
    }
    double sumX = 0.0;
    double sumY = 0.0;
    double total = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        sumX += weights[i] * points[i].x;
        sumY += weights[i] * points[i].y;
        total += weights[i];
    }
    const double reciprocal = 1.0 / total;
    return kmath_vect_init(centroid, sumX * reciprocal, sumY * reciprocal);
}

// True when the pose maps the origin and the unit x vector to finite
// points, i.e. its rotation and translation are finite.
kStatus poseIsFinite(const kmath_xformRigid* pose, bool* finite) {
    const kmath_vect origin{0.0, 0.0};
    const kmath_vect unitX{1.0, 0.0};
    kmath_vect mappedOrigin;
    kmath_vect mappedUnitX;
    KORFIT_CHECK(kmath_xformRigid_mapPoint(pose, &origin, &mappedOrigin));
    KORFIT_CHECK(kmath_xformRigid_mapPoint(pose, &unitX, &mappedUnitX));
    *finite = allFinite(mappedOrigin.x, mappedOrigin.y, mappedUnitX.x, mappedUnitX.y);
    return 0;
}

}  // namespace

kStatus kmath_parabolaFitCore(const kstd_vector_kmath_vect* points, const kstd_vectord* weights, int32_t iterations,
                              kmath_xformRigid* pose, double* coefficient, double* rms) {
    const kmath_vect* begin = nullptr;
    int32_t count = 0;
    KORFIT_CHECK(kstd_vector_kmath_vect_getBeginSizeConst(points, &begin, &count));
    const double* weightBegin = nullptr;
    if (weights != nullptr) {
        int32_t weightCount = 0;
        KORFIT_CHECK(kstd_vectord_getBeginSizeConst(weights, &weightBegin, &weightCount));
        if (weightCount < count) {
            return kmath_errWeightCount;  // weights beyond the points are ignored
        }
    }
    kmath_vect centroid;
    KORFIT_CHECK(centroidOf(begin, weightBegin, count, &centroid));
    // Non-finite points or weights, or a total weight of 0, leave no centre
    // to fit about: the points do not determine a parabola.
    if (!allFinite(centroid.x, centroid.y)) {
        return kmath_errDegenerate;
    }

    CleanupScope<2> scope;
    kstd_vector_kmath_vect centred;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_construct(&centred, count));
    scope.add<kstd_vector_kmath_vect_destruct>(0, kmath_cleanupAlways, &centred);
    kmath_vect* centredBegin = nullptr;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_getBegin(&centred, &centredBegin));
    for (int32_t i = 0; i < count; ++i) {
        KORFIT_TRY(scope, kmath_vect_initSubtract(&centredBegin[i], &begin[i], &centroid));
    }

    // The starting direction: the exported line fit with its defaults, on
    // the centred points and without the weights.
    kmath_lineFitParams lineParams;
    KORFIT_TRY(scope, kmath_lineFitParams_init(&lineParams));
    kmath_lineFitResult line;
    KORFIT_TRY(scope, kmath_lineFitResult_construct(&line));
    scope.add<kmath_lineFitResult_destruct>(1, kmath_cleanupAlways, &line);
    KORFIT_TRY(scope, kmath_lineFitVector(&centred, &lineParams, &line));
    double lineAngle = 0.0;
    KORFIT_TRY(scope, kmath_shapeFLine_getAngle(&line.line, &lineAngle));

    const WeightedPoints centredPoints{centredBegin, weightBegin, count};
    AngleEvaluations evaluations;
    *rms = std::numeric_limits<double>::infinity();
    for (int32_t start = 0; start < kStarts; ++start) {
        double angle = lineAngle + start * kQuarterTurn;
        kmath_xformRigid startPose;
        KORFIT_TRY(scope, kmath_xformRigid_initAngleTransElements(&startPose, &kNoTurn, 0.0, 0.0));
        double startCoefficient = 0.0;
        double startRms = 0.0;
        KORFIT_TRY(scope, kmath_parabolaAngleSearch(centredPoints, iterations, &angle, &startPose, &startCoefficient,
                                                    &startRms, &evaluations));
        if (startRms < *rms) {  // strict: on a tie the start across the line stays
            *rms = startRms;
            *pose = startPose;
            *coefficient = startCoefficient;
        }
    }
    // No evaluated angle had a fit: the first solve's failure is the fit's.
    if (evaluations.succeeded == 0 && evaluations.firstFailure < 0) {
        return scope.finish(evaluations.firstFailure);
    }
    // No start gave a finite residual (non-finite points or weights, a total
    // weight of 0, a negative weighted mean square, overflow): there is no
    // fit, and pose and coefficient keep what they held.
    if (!(*rms < std::numeric_limits<double>::infinity())) {
        return scope.finish(kmath_errDegenerate);
    }

    kmath_xformRigid toCaller;
    KORFIT_TRY(scope, kmath_xformRigid_initAngleTrans(&toCaller, &kNoTurn, &centroid));
    KORFIT_TRY(scope, kmath_xformRigid_initCompose(pose, &toCaller, pose));
    bool finite = false;
    KORFIT_TRY(scope, poseIsFinite(pose, &finite));
    return scope.finish(finite && allFinite(*coefficient, *rms) ? 0 : kmath_errDegenerate);
}

}  // namespace korfit::parabola
