// The roundness entries: checks, the profile's relative coordinates, the
// selected reference, its figures and its certificate.
#include <cmath>
#include <cstring>

#include "circle_certificate.h"
#include "circle_figures.h"
#include "common/cleanup_scope.h"
#include "common/finite_result.h"
#include "form_frame.h"
#include "korform/roundness.h"
#include "roundness_algorithms.h"

namespace korform {
namespace {

constexpr int32_t kLeastSquaresPoints = 4;  // the covariance has N - 3 degrees of freedom
// Three points that are not on a line fix a circle, so the references without a covariance need no
// fourth point.
constexpr int32_t kCirclePoints = 3;

// Works wholly in the scaled frame that toProfileFrame writes. relVector and rel must be the same
// points, because the library fits read the vector and the searches read the pointer.
kStatus runReference(int32_t reference, const kstd_vector_kmath_vect* relVector, const kmath_vect* rel,
                     const double* weights, int32_t count, const ProfileBox& box, CircleReference* out) {
    // tolerance() gives a length in the caller's units; the factor box.unit brings it into the
    // frame of rel.
    const double tol = tolerance(box, box.extent) * box.unit;
    // The minimum circumscribed circle exists even for points on a line, with the two farthest
    // points as its diameter, so only the other references are refused here.
    if (reference != kform_mcci && allCollinear(rel, count, tol)) {
        return kform_errCollinear;
    }
    if (reference == kform_lsci) {
        return weights == nullptr ? leastSquaresCircle(relVector, out)
                                  : weightedLeastSquaresCircle(rel, weights, count, out);
    }
    if (reference == kform_mcci) {
        return circumscribedCircle(rel, count, 0.125 * tol, out);
    }
    // The inscribed and minimum-zone searches need a centre to start from. The unrefined algebraic
    // fit is enough for that, as its centre is not reported.
    kmath_vect start;
    KORFIT_CHECK(algebraicCentre(relVector, &start));
    return reference == kform_mici ? inscribedCircle(rel, count, start, tol, out)
                                   : minimumZoneCircle(rel, count, start, tol, out);
}

// Resets the result first and assigns it only after every check has passed, so a failure on the
// way leaves the reset values and never a half-filled result.
kStatus evaluate(const kmath_vect* points, const double* weights, int32_t count, int32_t reference,
                 kform_roundnessResult* result) {
    kform_roundnessResult_reset(result);
    ProfileBox box;
    KORFIT_CHECK(measureProfile(points, weights, count, reference == kform_lsci ? kLeastSquaresPoints : kCirclePoints,
                                &box));
    korfit::CleanupScope<1> scope;
    kstd_vector_kmath_vect relVector;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_construct(&relVector, count));
    // Registered as soon as the construction has succeeded, so that each later exit through the
    // scope also releases the vector.
    scope.add<kstd_vector_kmath_vect_destruct>(0, kmath_cleanupAlways, &relVector);
    kmath_vect* rel = nullptr;
    // rel points into relVector's own storage; filling it through toProfileFrame fills the vector
    // too, and this must happen before runReference.
    KORFIT_TRY(scope, kstd_vector_kmath_vect_getBegin(&relVector, &rel));
    toProfileFrame(points, count, box, rel);

    CircleReference found;
    KORFIT_TRY(scope, runReference(reference, &relVector, rel, weights, count, box, &found));
    // The reference supplies the centre, but its radius comes from a few contacts. Measuring all
    // points about that centre gives the extremes from which the radius is set below.
    const RadialFigures figures = radialFigures(rel, weights, count, found.centre, found.radius);
    double radius = found.radius;
    // With extremes 9.8 and 10.2, the circumscribed radius becomes 10.2, the inscribed 9.8 and the
    // minimum-zone 10.0. The least-squares radius stays as fitted.
    switch (reference) {
        case kform_mcci:
            radius = figures.outer;
            break;
        case kform_mici:
            radius = figures.inner;
            break;
        case kform_mzci:
            radius = 0.5 * (figures.inner + figures.outer);
            break;
        default:
            break;
    }
    // Measured again because the deviations, and so the rms, depend on the radius just chosen.
    const RadialFigures about = radialFigures(rel, weights, count, found.centre, radius);

    // Back to the caller's units (an exact scaling).
    const double length = 1.0 / box.unit;
    // Still relative to box.origin: the claim below uses this form, while the reported centre has
    // the origin added.
    const kmath_vect centre{found.centre.x * length, found.centre.y * length};
    kform_roundnessResult out;
    kform_roundnessResult_construct(&out);
    out.reference = reference;
    out.center = plus(box.origin, centre);
    out.radius = radius * length;
    out.innerRadius = about.inner * length;
    out.outerRadius = about.outer * length;
    out.ront = (about.outer - about.inner) * length;
    out.ronp = (about.outer - radius) * length;
    out.ronv = (radius - about.inner) * length;
    out.ronq = about.rms * length;
    out.pointCount = box.used;
    out.iterations = found.iterations;
    // Scaling back can overflow even when the scaled figures are finite; such a result is refused.
    if (!korfit::allFinite(out.center.x, out.center.y, out.radius, out.innerRadius, out.outerRadius, out.ront,
                           out.ronq)) {
        return scope.finish(kform_errOutOfRange);
    }

    if (reference == kform_lsci) {
        // Evaluated at the fitted centre and radius, in scaled units. The parameter order is
        // centre x, centre y, radius, so entries 0, 4 and 8 are the variances.
        KORFIT_TRY(scope, leastSquaresCovariance(rel, weights, count, box.used, found.centre, found.radius,
                                                 out.covariance));
        for (double& entry : out.covariance) {
            // All three parameters are lengths, so each entry scales with the square: for a unit
            // of 0.5, length is 2 and the entries grow by 4.
            entry *= length * length;
        }
        out.uCenterX = std::sqrt(out.covariance[0]);
        out.uCenterY = std::sqrt(out.covariance[4]);
        out.uRadius = std::sqrt(out.covariance[8]);
        // A nearly singular normal matrix (a very short arc) can round its
        // inverse's diagonal below zero: no uncertainty, no success.
        if (!korfit::allFinite(out.uCenterX, out.uCenterY, out.uRadius)) {
            return scope.finish(kform_errOutOfRange);
        }
    } else {
        // The claim is checked against the caller's original points, not against rel, so the
        // scaling is covered by the check as well. Weights are null here, as the weighted entry
        // admits only the least-squares reference.
        CircleClaim claim;
        claim.reference = reference;
        claim.origin = box.origin;
        claim.unit = box.unit;
        claim.centre = centre;
        claim.inner = out.innerRadius;
        claim.outer = out.outerRadius;
        claim.contacts = found.contacts;
        orderContacts(points, &claim);
        if (!certifyCircle(points, weights, count, claim, tolerance(box, out.outerRadius))) {
            return scope.finish(kform_errNotCertified);
        }
        // Copied from the claim and not from found, so that the result lists the contacts as
        // orderContacts left them.
        out.contactCount = claim.contacts.count;
        for (int32_t k = 0; k < claim.contacts.count; ++k) {
            out.contacts[k] = claim.contacts.index[k];
            out.contactSides[k] = claim.contacts.side[k];
        }
    }
    *result = out;
    return scope.finish(0);
}

}  // namespace
}  // namespace korform

extern "C" {

// Null points pass when count is not positive; measureProfile then judges the count. Errors
// returned before evaluate leave the result untouched.
KORFORM_API kStatus kform_roundnessFit(const kmath_vect* points, int32_t count, const kform_roundnessParams* params,
                                       kform_roundnessResult* result) {
    if (params == nullptr || result == nullptr || (points == nullptr && count > 0)) {
        return ksys_errNullPointer;
    }
    KORFIT_CHECK(kform_roundnessParams_validate(params));
    return korform::evaluate(points, nullptr, count, params->reference, result);
}

KORFORM_API kStatus kform_roundnessFitWeighted(const kmath_vect* points, const double* weights, int32_t count,
                                               const kform_roundnessParams* params, kform_roundnessResult* result) {
    if (params == nullptr || result == nullptr || ((points == nullptr || weights == nullptr) && count > 0)) {
        return ksys_errNullPointer;
    }
    KORFIT_CHECK(kform_roundnessParams_validate(params));
    // Tested after the validation, so an invalid reference reports its own error first.
    if (params->reference != kform_lsci) {
        return kform_errWeightsNotSupported;
    }
    return korform::evaluate(points, weights, count, params->reference, result);
}

// The verdict goes to holds and the status stays 0 for a result that fails; an error status means
// that the arguments or the reference could not be used.
KORFORM_API kStatus kform_roundnessVerify(const kmath_vect* points, int32_t count,
                                          const kform_roundnessResult* result, int32_t* holds) {
    if (result == nullptr || holds == nullptr || (points == nullptr && count > 0)) {
        return ksys_errNullPointer;
    }
    kform_roundnessParams params{result->reference};
    KORFIT_CHECK(kform_roundnessParams_validate(&params));
    korform::ProfileBox box;
    // A profile that cannot be measured cannot support the result, so this is a negative verdict
    // and not an error.
    if (korform::measureProfile(points, nullptr, count, 1, &box) < 0) {
        *holds = 0;
        return 0;
    }
    korform::CircleClaim claim;
    claim.reference = result->reference;
    claim.origin = box.origin;
    claim.unit = box.unit;
    claim.centre = korform::minus(result->center, box.origin);
    claim.inner = result->innerRadius;
    claim.outer = result->outerRadius;
    claim.contacts.count = result->contactCount;
    // The count is tested before the loop, and the loop stops at the first bad index. A count of 5
    // copies nothing, and certifyCircle runs only with indices inside the points.
    bool valid = result->contactCount >= 0 && result->contactCount <= 4;
    for (int32_t k = 0; valid && k < result->contactCount; ++k) {
        claim.contacts.index[k] = result->contacts[k];
        claim.contacts.side[k] = result->contactSides[k];
        valid = result->contacts[k] >= 0 && result->contacts[k] < count;
    }
    // The figures must agree with the radii they are made of.
    const double tol = korform::tolerance(box, result->outerRadius);
    // A NaN in any of these figures makes its comparison false, so it counts as disagreement.
    valid = valid && std::fabs(result->ront - (result->outerRadius - result->innerRadius)) <= tol &&
            std::fabs(result->ronp - (result->outerRadius - result->radius)) <= tol &&
            std::fabs(result->ronv - (result->radius - result->innerRadius)) <= tol;
    *holds = valid && korform::certifyCircle(points, nullptr, count, claim, tol) ? 1 : 0;
    return 0;
}

}  // extern "C"
