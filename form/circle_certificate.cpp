/*
 * Checks that a claimed reference circle fits its points and is held by its contacts.
 * certifyCircle scales the radii and tolerance, tests the points against the two radii, then
 * validates the contacts' indices and distances before handing them to the angular tests, which
 * index the points unchecked. Those tests and orderContacts share one sort by direction from the
 * centre. Distances and angles both go through fromCentre, so they see the same scaled
 * coordinates.
 */
#include "circle_certificate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "korform/roundness.h"

namespace korform {
namespace {

// A point relative to the claim's centre, in the claim's scaled units.
kmath_vect fromCentre(const kmath_vect& p, const CircleClaim& claim) {
    // The origin comes off before scaling because the centre is stored relative to it, unscaled.
    // With unit 4, origin 10, centre 0.25 and p 10.5, this gives 0.5 * 4 - 0.25 * 4 = 1.
    const kmath_vect q = minus(p, claim.origin);
    return kmath_vect{q.x * claim.unit - claim.centre.x * claim.unit, q.y * claim.unit - claim.centre.y * claim.unit};
}

double contactAngle(const kmath_vect* points, const CircleClaim& claim, int32_t k) {
    const kmath_vect q = fromCentre(points[claim.contacts.index[k]], claim);
    return std::atan2(q.y, q.x);
}

double scaledDistance(const kmath_vect& p, const CircleClaim& claim) {
    const kmath_vect q = fromCentre(p, claim);
    return std::sqrt(dot(q, q));
}

// The contacts' positions 0 .. count-1 sorted by direction angle.
int32_t sortedByAngle(const kmath_vect* points, const CircleClaim& claim, int32_t order[4], double angles[4]) {
    const int32_t n = std::clamp(claim.contacts.count, 0, 4);
    for (int32_t k = 0; k < n; ++k) {
        order[k] = k;
        angles[k] = contactAngle(points, claim, k);
    }
    // Only `order` is permuted; `angles` stays indexed by contact position, so sorted angles are
    // read as angles[order[k]].
    std::sort(order, order + n, [&](int32_t a, int32_t b) { return angles[a] < angles[b]; });
    return n;
}

}  // namespace

bool contactsSpanCentre(const kmath_vect* points, const CircleClaim& claim, double angleTolerance) {
    int32_t order[4] = {0, 0, 0, 0};
    double angles[4] = {0.0, 0.0, 0.0, 0.0};
    const int32_t n = sortedByAngle(points, claim, order, angles);
    if (n < 2) {
        return false;
    }
    double largestGap = 0.0;
    for (int32_t k = 0; k < n; ++k) {
        const double from = angles[order[k]];
        // The last gap wraps past pi to the first contact a full turn on. Angles 0, 1 and 2 leave
        // gaps 1, 1 and about 4.28, which exceeds pi, so the centre lies outside their hull.
        const double to = k + 1 < n ? angles[order[k + 1]] : angles[order[0]] + 2.0 * std::numbers::pi;
        largestGap = std::max(largestGap, to - from);
    }
    return largestGap <= std::numbers::pi + angleTolerance;
}

bool contactsAlternate(const kmath_vect* points, const CircleClaim& claim) {
    if (claim.contacts.count != 4) {
        return false;
    }
    int32_t order[4] = {0, 0, 0, 0};
    double angles[4] = {0.0, 0.0, 0.0, 0.0};
    sortedByAngle(points, claim, order, angles);
    int32_t outer = 0;
    for (int32_t k = 0; k < 4; ++k) {
        const int32_t side = claim.contacts.side[order[k]];
        const int32_t next = claim.contacts.side[order[(k + 1) % 4]];
        if (side == next || (side != kform_sideOuter && side != kform_sideInner)) {
            return false;
        }
        outer += side == kform_sideOuter ? 1 : 0;
    }
    return outer == 2;
}

void orderContacts(const kmath_vect* points, CircleClaim* claim) {
    int32_t order[4] = {0, 0, 0, 0};
    double angles[4] = {0.0, 0.0, 0.0, 0.0};
    const int32_t n = sortedByAngle(points, *claim, order, angles);
    // Built apart from the claim, since writing in place would overwrite entries still to be read.
    CircleContacts sorted;
    sorted.count = n;
    for (int32_t k = 0; k < n; ++k) {
        sorted.index[k] = claim->contacts.index[order[k]];
        sorted.side[k] = claim->contacts.side[order[k]];
    }
    claim->contacts = sorted;
}

bool certifyCircle(const kmath_vect* points, const double* weights, int32_t count, const CircleClaim& given,
                   double givenTol) {
    // Radii and tolerance in the scaled units the distances are formed in.
    CircleClaim claim = given;
    // Only the radii are scaled in the copy; fromCentre multiplies the centre by `unit` itself, so
    // scaling it here would apply the unit twice.
    claim.inner = given.inner * given.unit;
    claim.outer = given.outer * given.unit;
    const double tol = givenTol * given.unit;
    // The negated comparisons also reject NaN radii.
    if (!(claim.inner <= claim.outer + tol) || !(claim.inner >= -tol)) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (weights != nullptr && !(weights[i] > 0.0)) {
            continue;
        }
        const double d = scaledDistance(points[i], claim);
        if (!(d >= claim.inner - tol && d <= claim.outer + tol)) {
            return false;
        }
    }
    const CircleContacts& contacts = claim.contacts;
    // Must precede the loop, as the contact arrays hold four entries.
    if (contacts.count < 0 || contacts.count > 4) {
        return false;
    }
    for (int32_t k = 0; k < contacts.count; ++k) {
        const int32_t index = contacts.index[k];
        if (index < 0 || index >= count) {
            return false;
        }
        const double d = scaledDistance(points[index], claim);
        // An unknown side falls to the inner radius here and is rejected by the condition below.
        const double on = contacts.side[k] == kform_sideOuter ? claim.outer : claim.inner;
        if (!(std::fabs(d - on) <= tol) || (contacts.side[k] != kform_sideOuter && contacts.side[k] != kform_sideInner)) {
            return false;
        }
    }
    // An angle is known to about tol over the radius it is seen at.
    const double angleTolerance = tol / std::max(claim.inner, tol);
    switch (claim.reference) {
        case kform_lsci:
            return contacts.count == 0;
        case kform_mzci:
            // When the radii agree within tol, a contact may count for either circle, so
            // alternation cannot be required.
            if (claim.outer - claim.inner <= tol) {
                return contacts.count >= 2;  // a zone of width 0 cannot be narrowed
            }
            return contactsAlternate(points, claim);
        case kform_mcci:
            // Two contacts suffice when diametrically opposite: both gaps are then pi.
            return contacts.count >= 2 && contactsSpanCentre(points, claim, tol / std::max(claim.outer, tol));
        case kform_mici:
            // Two opposite contacts would not do here, because moving the centre along their
            // bisector increases its distance from both.
            return contacts.count >= 3 && contactsSpanCentre(points, claim, angleTolerance);
        default:
            return false;
    }
}

}  // namespace korform
