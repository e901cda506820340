// The certificate of the minimum-zone line: two contacts on one of the
// band's lines and one on the other whose position along the line lies
// between them. No turn of the band can then narrow it, since turning it
// about any point lifts one of the three contacts out.
#pragma once

#include <cstdint>

#include "form_frame.h"

namespace korform {

struct BandContacts {
    int32_t count = 0;
    int32_t index[3] = {0, 0, 0};
    int32_t side[3] = {0, 0, 0};
};

// A band as the certificate reads it: the line c*y - s*x = d about `origin`
// (points read as p - origin), the deviations e = c*y - s*x - d allowed in
// [low, high], and the contacts.
struct BandClaim {
    int32_t reference = 0;
    kmath_vect origin{0.0, 0.0};
    double unit = 1.0;  // the profile's power of two: deviations are formed scaled by it, exactly
    double c = 1.0;
    double s = 0.0;
    double d = 0.0;
    double low = 0.0;
    double high = 0.0;
    BandContacts contacts;
};

// Finds three contacts certifying the band (two on one side, the third
// between them along the line; for a band at most tol wide, the two extreme
// points), ordered along the line. False when there are none.
bool findBandContacts(const kmath_vect* points, int32_t count, const BandClaim& claim, double tol,
                      BandContacts* contacts);

// Every point within [low - tol, high + tol], every contact within tol of
// its side, and the contacts' geometry of the claim's reference.
bool certifyBand(const kmath_vect* points, int32_t count, const BandClaim& claim, double tol);

}  // namespace korform
