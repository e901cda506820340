// The certificates of the circle references: the predicates that prove a
// minimum-zone, inscribed or circumscribed circle optimal, applied by the
// searches before they report success and by kform_roundnessVerify.
#pragma once

#include <cstdint>

#include "form_frame.h"

namespace korform {

// Up to four contacting points and the circle each lies on.
struct CircleContacts {
    int32_t count = 0;
    int32_t index[4] = {0, 0, 0, 0};
    int32_t side[4] = {0, 0, 0, 0};
};

// A reference circle as the certificate reads it: the centre relative to
// `origin` (the points are read as p - origin), the two radii every point
// must lie between, and the contacts. Lengths are compared after an exact
// scaling by `unit` (the profile's power of two), so that tiny and huge
// profiles neither underflow nor overflow their squares.
struct CircleClaim {
    int32_t reference = 0;
    kmath_vect origin{0.0, 0.0};
    double unit = 1.0;
    kmath_vect centre{0.0, 0.0};
    double inner = 0.0;
    double outer = 0.0;
    CircleContacts contacts;
};

// The direction angles of the contacts' points from the centre span it: the
// largest angular gap between consecutive directions is at most pi (plus
// angleTolerance), so the centre lies in the contacts' convex hull.
bool contactsSpanCentre(const kmath_vect* points, const CircleClaim& claim, double angleTolerance);

// Two outer and two inner contacts whose directions from the centre
// alternate (outer, inner, outer, inner counterclockwise).
bool contactsAlternate(const kmath_vect* points, const CircleClaim& claim);

// Sorts the contacts counterclockwise around the centre (by direction angle
// in (-pi, pi]).
void orderContacts(const kmath_vect* points, CircleClaim* claim);

// The whole certificate of `claim` over `count` points, with the distance
// tolerance `tol`: every point (of positive weight) within [inner - tol,
// outer + tol], every contact on its circle within tol, and the contact
// geometry of the claim's reference.
bool certifyCircle(const kmath_vect* points, const double* weights, int32_t count, const CircleClaim& claim,
                   double tol);

}  // namespace korform
