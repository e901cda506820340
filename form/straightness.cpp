// The straightness entries: the fit library's line (mode 0 or 1) on the
// profile's relative coordinates, then the figures, the contacts and the
// least-squares uncertainties.
#include <cmath>
#include <numbers>

#include "common/cleanup_scope.h"
#include "common/finite_result.h"
#include "form_frame.h"
#include "korfit/line_fit.h"
#include "korform/straightness.h"
#include "straightness_certificate.h"

namespace korform {
namespace {

constexpr int32_t kLeastSquaresPoints = 3;  // the uncertainties have N - 2 degrees of freedom
constexpr int32_t kZonePoints = 2;

struct Deviations {
    double high = -std::numeric_limits<double>::infinity();
    double low = std::numeric_limits<double>::infinity();
    double squares = 0.0;
    double meanAlong = 0.0;     // mean position along the line, about the origin of the relative coordinates
    double spreadAlong = 0.0;   // sum of squared positions about that mean
};

Deviations deviations(const kmath_vect* rel, int32_t count, double c, double s, double d) {
    Deviations out;
    double sumAlong = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const double e = c * rel[i].y - s * rel[i].x - d;
        out.high = std::max(out.high, e);
        out.low = std::min(out.low, e);
        out.squares += e * e;
        sumAlong += c * rel[i].x + s * rel[i].y;
    }
    out.meanAlong = sumAlong / count;
    for (int32_t i = 0; i < count; ++i) {
        const double t = c * rel[i].x + s * rel[i].y - out.meanAlong;
        out.spreadAlong += t * t;
    }
    return out;
}

// Both references point the way the profile runs, from its first point
// to its last, so that STRp and STRv keep their meaning between them and
// under any rotation of the data. A profile that ends where it starts
// along the line points its x component positive, or on a tie its y.
bool runsBackwards(const kmath_vect* rel, int32_t count, double c, double s) {
    const kmath_vect run = minus(rel[count - 1], rel[0]);
    const double along = c * run.x + s * run.y;
    if (along != 0.0) {
        return along < 0.0;
    }
    return c < 0.0 || (c == 0.0 && s < 0.0);
}

kStatus evaluate(const kmath_vect* points, int32_t count, int32_t reference, kform_straightnessResult* result) {
    KORFIT_CHECK(kform_straightnessResult_reset(result));
    ProfileBox box;
    KORFIT_CHECK(measureProfile(points, nullptr, count, reference == kform_lsli ? kLeastSquaresPoints : kZonePoints,
                                &box));
    korfit::CleanupScope<2> scope;
    kstd_vector_kmath_vect relVector;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_construct(&relVector, count));
    scope.add<kstd_vector_kmath_vect_destruct>(0, kmath_cleanupAlways, &relVector);
    kmath_vect* rel = nullptr;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_getBegin(&relVector, &rel));
    toProfileFrame(points, count, box, rel);
    kmath_lineFitParams params;
    kmath_lineFitParams_init(&params);
    params.mode = reference == kform_mzli ? 1 : 0;
    kmath_lineFitResult fit;
    KORFIT_TRY(scope, kmath_lineFitResult_construct(&fit));
    scope.add<kmath_lineFitResult_destruct>(1, kmath_cleanupAlways, &fit);
    KORFIT_TRY(scope, kmath_lineFitVector(&relVector, &params, &fit));
    double c = 1.0;
    double s = 0.0;
    KORFIT_TRY(scope, kmath_shapeFLine_getCosine(&fit.line, &c));
    KORFIT_TRY(scope, kmath_shapeFLine_getSine(&fit.line, &s));
    double dFit = fit.line.distance;
    if (runsBackwards(rel, count, c, s)) {
        c = -c;
        s = -s;
        dFit = -dFit;
    }
    // The deviations in the scaled coordinates, then back to the caller's
    // units (an exact scaling).
    const double length = 1.0 / box.unit;
    const Deviations scaled = deviations(rel, count, c, s, dFit);
    const double dRel = dFit * length;
    Deviations dev = scaled;
    dev.high *= length;
    dev.low *= length;
    dev.squares *= length * length;
    dev.meanAlong *= length;
    dev.spreadAlong *= length * length;

    kform_straightnessResult out;
    KORFIT_TRY(scope, kform_straightnessResult_construct(&out));
    out.reference = reference;
    // Back to the caller's coordinates: c*(y - oy) - s*(x - ox) = dRel.
    const double d = dRel + (c * box.origin.y - s * box.origin.x);
    KORFIT_TRY(scope, kmath_shapeFLine_initCosSinDistance(&out.line, c, s, d));
    out.angle = std::atan2(s, c);
    if (out.angle == -std::numbers::pi) {
        out.angle = std::numbers::pi;
    }
    out.offset = d;
    out.strp = dev.high;
    out.strv = -dev.low;
    out.strt = dev.high - dev.low;
    out.strq = std::sqrt(dev.squares / count);
    out.pointCount = count;
    const double tol = tolerance(box, box.extent);

    if (reference == kform_lsli) {
        // Positions along the line about the caller's origin: the mean moves
        // by the origin's own position along the line.
        const double meanAlong = dev.meanAlong + (c * box.origin.x + s * box.origin.y);
        const double variance = dev.squares / static_cast<double>(count - 2);
        out.covariance[0] = variance / dev.spreadAlong;
        out.covariance[3] = variance * (1.0 / count + meanAlong * meanAlong / dev.spreadAlong);
        out.covariance[1] = out.covariance[2] = -variance * meanAlong / dev.spreadAlong;
        out.uAngle = std::sqrt(out.covariance[0]);
        out.uOffset = std::sqrt(out.covariance[3]);
    } else {
        BandClaim claim;
        claim.reference = reference;
        claim.origin = box.origin;
        claim.unit = box.unit;
        claim.c = c;
        claim.s = s;
        claim.d = dRel;
        claim.high = dev.high;
        claim.low = dev.low;
        if (!findBandContacts(points, count, claim, tol, &claim.contacts) ||
            !certifyBand(points, count, claim, tol)) {
            return scope.finish(kform_errNotCertified);
        }
        out.contactCount = claim.contacts.count;
        for (int32_t k = 0; k < claim.contacts.count; ++k) {
            out.contacts[k] = claim.contacts.index[k];
            out.contactSides[k] = claim.contacts.side[k];
        }
    }
    if (!korfit::allFinite(out.angle, out.offset, out.strt, out.strq, out.uAngle, out.uOffset, out.covariance[1])) {
        return scope.finish(kform_errOutOfRange);
    }
    *result = out;
    return scope.finish(0);
}

}  // namespace
}  // namespace korform

extern "C" {

KORFORM_API kStatus kform_straightnessFit(const kmath_vect* points, int32_t count,
                                          const kform_straightnessParams* params, kform_straightnessResult* result) {
    if (params == nullptr || result == nullptr || (points == nullptr && count > 0)) {
        return ksys_errNullPointer;
    }
    KORFIT_CHECK(kform_straightnessParams_validate(params));
    return korform::evaluate(points, count, params->reference, result);
}

KORFORM_API kStatus kform_straightnessVerify(const kmath_vect* points, int32_t count,
                                             const kform_straightnessResult* result, int32_t* holds) {
    if (result == nullptr || holds == nullptr || (points == nullptr && count > 0)) {
        return ksys_errNullPointer;
    }
    kform_straightnessParams params{result->reference};
    KORFIT_CHECK(kform_straightnessParams_validate(&params));
    korform::ProfileBox box;
    double c = 1.0;
    double s = 0.0;
    if (korform::measureProfile(points, nullptr, count, 1, &box) < 0 ||
        kmath_shapeFLine_getCosine(&result->line, &c) < 0 || kmath_shapeFLine_getSine(&result->line, &s) < 0) {
        *holds = 0;
        return 0;
    }
    korform::BandClaim claim;
    claim.reference = result->reference;
    claim.origin = box.origin;
    claim.unit = box.unit;
    claim.c = c;
    claim.s = s;
    claim.d = result->line.distance - (c * box.origin.y - s * box.origin.x);
    claim.high = result->strp;
    claim.low = -result->strv;
    claim.contacts.count = result->contactCount;
    bool valid = result->contactCount >= 0 && result->contactCount <= 3;
    for (int32_t k = 0; valid && k < result->contactCount; ++k) {
        claim.contacts.index[k] = result->contacts[k];
        claim.contacts.side[k] = result->contactSides[k];
    }
    const double tol = korform::tolerance(box, box.extent);
    valid = valid && std::fabs(result->strt - (result->strp + result->strv)) <= tol;
    *holds = valid && korform::certifyBand(points, count, claim, tol) ? 1 : 0;
    return 0;
}

}  // extern "C"
