// The least-squares circle: the fit library's geometric fit, its weighted
// variant, and the covariance of the fitted parameters.
#include <cmath>

#include "common/cleanup_scope.h"
#include "common/finite_result.h"
#include "korfit/circle_fit.h"
#include "roundness_algorithms.h"

namespace korform {
namespace {

// The normal matrix J^T W J (symmetric, six entries) and J^T W e of the
// residuals e_i = |p_i - c| - r with J_i = -(u_x, u_y, 1).
struct NormalEquations {
    double xx = 0.0, xy = 0.0, xr = 0.0, yy = 0.0, yr = 0.0, rr = 0.0;
    double gx = 0.0, gy = 0.0, gr = 0.0;
    double cost = 0.0;  // sum w e^2
};

NormalEquations normalEquations(const kmath_vect* rel, const double* weights, int32_t count, const kmath_vect& c,
                                double r) {
    NormalEquations n;
    for (int32_t i = 0; i < count; ++i) {
        const double w = weights == nullptr ? 1.0 : weights[i];
        if (!(w > 0.0)) {
            continue;
        }
        const kmath_vect q = minus(rel[i], c);
        const double d = std::sqrt(dot(q, q));
        const double e = d - r;
        n.cost += w * e * e;
        n.rr += w;
        n.gr -= w * e;
        if (d == 0.0) {
            continue;  // a point at the centre has no direction
        }
        const double ux = q.x / d;
        const double uy = q.y / d;
        n.xx += w * ux * ux;
        n.xy += w * ux * uy;
        n.yy += w * uy * uy;
        n.xr += w * ux;
        n.yr += w * uy;
        n.gx -= w * ux * e;
        n.gy -= w * uy * e;
    }
    return n;
}

// The inverse of the symmetric normal matrix by cofactors; false when
// singular or not finite.
bool invert(const NormalEquations& n, double inverse[9]) {
    const double c00 = n.yy * n.rr - n.yr * n.yr;
    const double c01 = n.xr * n.yr - n.xy * n.rr;
    const double c02 = n.xy * n.yr - n.xr * n.yy;
    const double c11 = n.xx * n.rr - n.xr * n.xr;
    const double c12 = n.xy * n.xr - n.xx * n.yr;
    const double c22 = n.xx * n.yy - n.xy * n.xy;
    const double det = n.xx * c00 + n.xy * c01 + n.xr * c02;
    if (!(det > 0.0) || !std::isfinite(det)) {
        return false;
    }
    const double values[9] = {c00, c01, c02, c01, c11, c12, c02, c12, c22};
    for (int k = 0; k < 9; ++k) {
        inverse[k] = values[k] / det;
        if (!std::isfinite(inverse[k])) {
            return false;
        }
    }
    return true;
}

}  // namespace

kStatus leastSquaresCircle(const kstd_vector_kmath_vect* rel, CircleReference* out) {
    kmath_circleFitParams params;
    kmath_circleFitParams_init(&params);
    params.refine = 1;
    korfit::CleanupScope<1> scope;
    kmath_circleFitResult fit;
    KORFIT_TRY(scope, kmath_circleFitResult_construct(&fit));
    scope.add<kmath_circleFitResult_destruct>(0, kmath_cleanupAlways, &fit);
    KORFIT_TRY(scope, kmath_circleFitVector(rel, &params, &fit));
    out->centre = fit.center;
    out->radius = fit.radius;
    out->contacts = CircleContacts{};
    out->iterations = 0;
    return scope.finish(0);
}

kStatus algebraicCentre(const kstd_vector_kmath_vect* rel, kmath_vect* centre) {
    kmath_circleFitParams params;
    kmath_circleFitParams_init(&params);
    korfit::CleanupScope<1> scope;
    kmath_circleFitResult fit;
    KORFIT_TRY(scope, kmath_circleFitResult_construct(&fit));
    scope.add<kmath_circleFitResult_destruct>(0, kmath_cleanupAlways, &fit);
    KORFIT_TRY(scope, kmath_circleFitVector(rel, &params, &fit));
    *centre = fit.center;
    return scope.finish(0);
}

kStatus weightedLeastSquaresCircle(const kmath_vect* rel, const double* weights, int32_t count,
                                   CircleReference* out) {
    kmath_circleFitParams params;
    kmath_circleFitParams_init(&params);
    params.refine = 1;
    korfit::CleanupScope<1> scope;
    kmath_circleFitResult fit;
    KORFIT_TRY(scope, kmath_circleFitResult_construct(&fit));
    scope.add<kmath_circleFitResult_destruct>(0, kmath_cleanupAlways, &fit);
    KORFIT_TRY(scope, kmath_circleFitWeighted(rel, count, weights, &params, &fit));
    out->centre = fit.center;
    out->radius = fit.radius;
    out->contacts = CircleContacts{};
    out->iterations = 0;
    return scope.finish(0);
}

kStatus leastSquaresCovariance(const kmath_vect* rel, const double* weights, int32_t count, int32_t used,
                               const kmath_vect& centre, double radius, double covariance[9]) {
    const NormalEquations n = normalEquations(rel, weights, count, centre, radius);
    double inverse[9];
    if (!invert(n, inverse)) {
        return kform_errOutOfRange;
    }
    // Relative weights: the variance of unit weight absorbs their scale, so
    // that s^2 (J^T W J)^-1 does not change when every weight is scaled.
    const double variance = n.cost / static_cast<double>(used - 3);
    for (int k = 0; k < 9; ++k) {
        covariance[k] = variance * inverse[k];
        if (!std::isfinite(covariance[k])) {
            return kform_errOutOfRange;
        }
    }
    return 0;
}

}  // namespace korform
