// The algebraic weighted circle fit: normalised moments, the constraint
// matrix, the quartic det(M - eta*N), the chosen eigenvalue and its
// eigenvector, and the circle in the caller's coordinates.
#include <cmath>

#include "circle/algebraic_circle_steps.h"
#include "common/cleanup_scope.h"
#include "common/finite_result.h"
#include "korfit/circle_fit.h"

namespace korfit::circle {

namespace {

constexpr uint32_t kLastConstraint = 4;
constexpr uint32_t kCorrectedConstraint = 4;
// |A| at most this times the largest of |B|, |C|, |D| (normalised
// coordinates) is a radius above about 1e12 times the spread: no circle.
constexpr double kRelativeCurvature = 1e-12;

// Steps 2 to 10 into locals: the circle and its rms, or the failure.
kStatus fitCircle(const kmath_vect* points, int32_t count, const double* weights, uint32_t constraint,
                  kmath_vect* centre, double* radius, double* rms) {
    kf_circleMoments moments;
    KORFIT_CHECK(kf_computeCircleMoments(points, count, weights, &moments));
    // For exactly collinear points every cofactor below is rounding noise,
    // so the curvature test alone would decide by chance.
    if (kf_circlePointsCollinear(points, count, weights, moments)) {
        return kmath_errDegenerate;
    }
    const Matrix4 m = kf_circleMomentMatrix(moments);
    Matrix4 n = kf_buildCircleConstraint(moments, constraint);
    if (constraint == kCorrectedConstraint) {
        KORFIT_CHECK(kf_correctCircleConstraint(points, count, moments, m, &n));
    }
    double eta = 0.0;
    bool found = false;
    KORFIT_CHECK(kf_chooseCircleEigenvalue(kf_circleQuartic(m, n), &eta, &found));
    if (!found) {
        return kmath_errDegenerate;
    }
    const Vector4 v = kf_solveCircleEigenproblem(m, n, eta);
    const double a = v[0];
    const double b = v[1];
    const double c = v[2];
    const double d = v[3];
    if (!(std::fabs(a) > kRelativeCurvature * std::fmax(std::fabs(b), std::fmax(std::fabs(c), std::fabs(d))))) {
        return kmath_errDegenerate;
    }
    const double t = moments.scale;
    const kmath_vect fitted{-moments.shiftX - b / (2.0 * a) / t, -moments.shiftY - c / (2.0 * a) / t};
    const double fittedRadius = std::sqrt((b * b + c * c - 4.0 * a * d) / (4.0 * a * a)) / t;
    if (!allFinite(fitted.x, fitted.y, fittedRadius)) {
        return kmath_errDegenerate;
    }
    const double fittedRms = kf_weightedCircleRms(points, count, weights, fitted, fittedRadius);
    if (!allFinite(fittedRms)) {
        return kmath_errDegenerate;
    }
    *centre = fitted;
    *radius = fittedRadius;
    *rms = fittedRms;
    return 0;
}

}  // namespace

}  // namespace korfit::circle

extern "C" {

KORFIT_API kStatus kf_algebraicCircleFitWeighted(const kmath_vect* points, int32_t count, const double* weights,
                                                 kf_algebraicCircleConstraint constraint,
                                                 kmath_circleFitResult* result) {
    if (result == nullptr) {
        return ksys_errNullPointer;
    }
    result->accepted = 0;
    if (constraint > korfit::circle::kLastConstraint) {
        return kmath_errBadMode;
    }
    if (count <= 0) {
        return 0;
    }
    if (points == nullptr || weights == nullptr) {
        return ksys_errNullPointer;
    }
    kmath_vect centre{0.0, 0.0};
    double radius = 0.0;
    double rms = 0.0;
    KORFIT_CHECK(korfit::circle::fitCircle(points, count, weights, constraint, &centre, &radius, &rms));
    result->center = centre;
    result->radius = radius;
    result->rms = rms;
    result->accepted = 1;
    return 0;
}

KORFIT_API kStatus kf_algebraicCircleFitWeightedVector(const kstd_vector_kmath_vect* points,
                                                       const kstd_vectord* weights,
                                                       kf_algebraicCircleConstraint constraint,
                                                       kmath_circleFitResult* result) {
    if (points == nullptr || weights == nullptr || result == nullptr) {
        return ksys_errNullPointer;
    }
    result->accepted = 0;
    const kmath_vect* pointBegin = nullptr;
    int32_t count = 0;
    const kStatus sizeStatus = kstd_vector_kmath_vect_getBeginSizeConst(points, &pointBegin, &count);
    if (sizeStatus < 0 || count <= 0) {
        return sizeStatus;
    }
    int32_t weightCount = 0;
    KORFIT_CHECK(kstd_vectord_getSize(weights, &weightCount));
    if (weightCount < count) {
        return kmath_errWeightCount;
    }
    const double* weightBegin = nullptr;
    KORFIT_CHECK(kstd_vectord_getBeginConst(weights, &weightBegin));
    return kf_algebraicCircleFitWeighted(pointBegin, count, weightBegin, constraint, result);
}

}  // extern "C"
