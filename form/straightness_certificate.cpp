/*
 * Finds and checks the contact points that show a straightness band cannot be made narrower. Both
 * functions measure each point by its deviation across the claimed line and its position along it,
 * taken about the claim's origin. findBandContacts proposes the contacts, which the caller stores
 * in the claim; certifyBand then recomputes everything from the points, so it also serves claims
 * rebuilt from a stored result. The same tol must be used in both, or a contact accepted by the
 * first may be refused by the second.
 */
#include "straightness_certificate.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "korform/straightness.h"

namespace korform {
namespace {

// Deviation and position along the line, in the caller's units, formed in
// the scaled ones.
double deviation(const BandClaim& b, const kmath_vect& p) {
    const kmath_vect q = minus(p, b.origin);
    // The distance d is scaled like the coordinates, so dividing by the unit restores the caller's
    // units: with c = 1, s = 0, d = 2, unit = 0.25 and q.y = 3, (0.75 - 0.5) / 0.25 = 1.
    return (b.c * (q.y * b.unit) - b.s * (q.x * b.unit) - b.d * b.unit) / b.unit;
}

double along(const BandClaim& b, const kmath_vect& p) {
    const kmath_vect q = minus(p, b.origin);
    return (b.c * (q.x * b.unit) + b.s * (q.y * b.unit)) / b.unit;
}

}  // namespace

bool findBandContacts(const kmath_vect* points, int32_t count, const BandClaim& claim, double tol,
                      BandContacts* contacts) {
    // An index of -1 means no point has been noted; the infinite bounds make the first finite
    // position set both ends.
    struct Extremes {
        int32_t first = -1;
        int32_t last = -1;
        double from = std::numeric_limits<double>::infinity();
        double to = -std::numeric_limits<double>::infinity();
    };
    Extremes top;
    Extremes bottom;
    Extremes all;
    // Strict comparisons keep the earliest index when positions tie.
    const auto note = [](Extremes& e, int32_t i, double t) {
        if (t < e.from) {
            e.from = t;
            e.first = i;
        }
        if (t > e.to) {
            e.to = t;
            e.last = i;
        }
    };
    for (int32_t i = 0; i < count; ++i) {
        const double e = deviation(claim, points[i]);
        const double t = along(claim, points[i]);
        note(all, i, t);
        if (e >= claim.high - tol) {
            note(top, i, t);
        }
        if (e <= claim.low + tol) {
            note(bottom, i, t);
        }
    }
    *contacts = BandContacts{};
    // In so thin a band the two sides cannot be told apart, so the end points get one side each.
    // Points that all share one position give no pair and fail.
    if (claim.high - claim.low <= tol) {
        contacts->count = 2;
        contacts->index[0] = all.first;
        contacts->index[1] = all.last;
        contacts->side[0] = kform_sideOuter;
        contacts->side[1] = kform_sideInner;
        return all.first >= 0 && all.first != all.last;
    }
    // A contact of one side between the two extreme contacts of the other.
    for (int pass = 0; pass < 2; ++pass) {
        // Testing only the outermost pair is enough: an opposite contact between any two contacts
        // of this side also lies between the extremes. With top contacts at 0 and 10 and a bottom
        // one at 4, the result is outer, inner, outer.
        const Extremes& pair = pass == 0 ? top : bottom;
        const int32_t pairSide = pass == 0 ? kform_sideOuter : kform_sideInner;
        if (pair.first < 0 || pair.first == pair.last) {
            continue;
        }
        for (int32_t i = 0; i < count; ++i) {
            const double e = deviation(claim, points[i]);
            const bool opposite = pass == 0 ? e <= claim.low + tol : e >= claim.high - tol;
            const double t = along(claim, points[i]);
            if (opposite && t >= pair.from - tol && t <= pair.to + tol) {
                contacts->count = 3;
                contacts->index[0] = pair.first;
                contacts->index[1] = i;
                contacts->index[2] = pair.last;
                contacts->side[0] = pairSide;
                // This needs the two side constants to be negatives of each other.
                contacts->side[1] = -pairSide;
                contacts->side[2] = pairSide;
                return true;
            }
        }
    }
    return false;
}

bool certifyBand(const kmath_vect* points, int32_t count, const BandClaim& claim, double tol) {
    // Comparisons are written negated so that a NaN fails them.
    if (!(claim.low <= claim.high + tol)) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        const double e = deviation(claim, points[i]);
        if (!(e >= claim.low - tol && e <= claim.high + tol)) {
            return false;
        }
    }
    const BandContacts& k = claim.contacts;
    if (k.count < 0 || k.count > 3) {
        return false;
    }
    for (int32_t j = 0; j < k.count; ++j) {
        // The range check must precede the read of points, as the index comes from the claim.
        if (k.index[j] < 0 || k.index[j] >= count) {
            return false;
        }
        const double e = deviation(claim, points[k.index[j]]);
        const double on = k.side[j] == kform_sideOuter ? claim.high : claim.low;
        if (!(std::fabs(e - on) <= tol) || (k.side[j] != kform_sideOuter && k.side[j] != kform_sideInner)) {
            return false;
        }
    }
    // A least-squares band has no contacts to prove, so any listed contact refuses it.
    if (claim.reference == kform_lsli) {
        return k.count == 0;
    }
    if (claim.reference != kform_mzli) {
        return false;
    }
    if (claim.high - claim.low <= tol) {
        return k.count >= 2;
    }
    if (k.count != 3 || k.side[0] != k.side[2] || k.side[1] == k.side[0]) {
        return false;
    }
    // Taking min and max accepts contacts listed in either direction: positions 10, 4, 0 pass,
    // while 10, 12, 0 fails for a tol below 2.
    const double t0 = along(claim, points[k.index[0]]);
    const double t1 = along(claim, points[k.index[1]]);
    const double t2 = along(claim, points[k.index[2]]);
    return t1 >= std::min(t0, t2) - tol && t1 <= std::max(t0, t2) + tol;
}

}  // namespace korform
