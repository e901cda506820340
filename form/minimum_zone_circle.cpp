// Minimum-zone circles: an exchange on two outer contacts o0, o1 and two inner
// contacts i0, i1 whose directions alternate around the centre. The centre of
// such a set is exact: the crossing of the bisectors of o0 o1 and of i0 i1.
// While a point lies outside the zone it holds, the point farthest outside
// replaces the contact of its own side that keeps the four alternating and
// leaves the replaced point inside the new zone (the alternation, the
// first-order condition of a narrowest zone, is kept throughout). Each
// exchange is one pass over the points; when no point lies outside, the four
// contacts certify the zone.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "circle_geometry.h"
#include "common/cleanup_scope.h"
#include "korform/roundness.h"
#include "roundness_algorithms.h"

namespace korform {
namespace {

// A generous bound on the exchanges; each widens the zone of the contacts.
constexpr int64_t kExchangesPerPoint = 4;

struct Zone {
    int32_t outer[2] = {0, 0};
    int32_t inner[2] = {0, 0};
    kmath_vect centre{0.0, 0.0};
    double outerRadius = 0.0;
    double innerRadius = 0.0;
};

bool alternates(const kmath_vect* rel, const Zone& z) {
    struct Direction {
        double angle;
        int side;
    };
    Direction d[4];
    const int32_t indices[4] = {z.outer[0], z.inner[0], z.outer[1], z.inner[1]};
    for (int k = 0; k < 4; ++k) {
        const kmath_vect q = minus(rel[indices[k]], z.centre);
        d[k] = Direction{std::atan2(q.y, q.x), k % 2 == 0 ? 1 : -1};
    }
    std::sort(d, d + 4, [](const Direction& a, const Direction& b) { return a.angle < b.angle; });
    for (int k = 0; k < 4; ++k) {
        if (d[k].side == d[(k + 1) % 4].side) {
            return false;
        }
    }
    return true;
}

// The zone's centre and radii from its four contacts.
bool solve(const kmath_vect* rel, Zone* z) {
    if (z->outer[0] == z->outer[1] || z->inner[0] == z->inner[1]) {
        return false;
    }
    if (!bisectorCrossing(rel[z->outer[0]], rel[z->outer[1]], rel[z->inner[0]], rel[z->inner[1]], &z->centre)) {
        return false;
    }
    z->outerRadius = std::max(distance(rel[z->outer[0]], z->centre), distance(rel[z->outer[1]], z->centre));
    z->innerRadius = std::min(distance(rel[z->inner[0]], z->centre), distance(rel[z->inner[1]], z->centre));
    return true;
}

// Four contacts from the start: the points' direction angles from the start
// centre, cut opposite their mean direction (so that an arc is not split),
// divided into four equal sectors: the farthest point of the first and third,
// the nearest of the second and fourth. False when a sector is empty.
bool startingContacts(const kmath_vect* rel, int32_t count, const kmath_vect& start, Zone* z) {
    kmath_vect mean{0.0, 0.0};
    for (int32_t j = 0; j < count; ++j) {
        const kmath_vect q = minus(rel[j], start);
        const double d = std::sqrt(dot(q, q));
        if (d > 0.0) {
            mean = plus(mean, kmath_vect{q.x / d, q.y / d});
        }
    }
    const double cut = std::atan2(mean.y, mean.x) + std::numbers::pi;
    const auto phase = [&](int32_t j) {
        const kmath_vect q = minus(rel[j], start);
        double phi = std::atan2(q.y, q.x) - cut;
        while (phi < 0.0) {
            phi += 2.0 * std::numbers::pi;
        }
        while (phi >= 2.0 * std::numbers::pi) {
            phi -= 2.0 * std::numbers::pi;
        }
        return phi;
    };
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    for (int32_t j = 0; j < count; ++j) {
        const double phi = phase(j);
        lowest = std::min(lowest, phi);
        highest = std::max(highest, phi);
    }
    const double width = (highest - lowest) / 4.0;
    if (!(width > 0.0)) {
        return false;
    }
    int32_t pick[4] = {-1, -1, -1, -1};
    double value[4] = {0.0, 0.0, 0.0, 0.0};
    for (int32_t j = 0; j < count; ++j) {
        const int sector = std::min(3, static_cast<int>((phase(j) - lowest) / width));
        const double d = distance(rel[j], start);
        const double key = sector % 2 == 0 ? d : -d;  // farthest in 0 and 2, nearest in 1 and 3
        if (pick[sector] < 0 || key > value[sector]) {
            pick[sector] = j;
            value[sector] = key;
        }
    }
    if (pick[0] < 0 || pick[1] < 0 || pick[2] < 0 || pick[3] < 0) {
        return false;
    }
    z->outer[0] = pick[0];
    z->inner[0] = pick[1];
    z->outer[1] = pick[2];
    z->inner[1] = pick[3];
    return solve(rel, z);
}

void writeZone(const Zone& z, int32_t exchanges, CircleReference* out) {
    out->centre = z.centre;
    out->radius = 0.5 * (z.innerRadius + z.outerRadius);
    out->contacts = CircleContacts{};
    out->contacts.count = 4;
    const int32_t indices[4] = {z.outer[0], z.inner[0], z.outer[1], z.inner[1]};
    for (int k = 0; k < 4; ++k) {
        out->contacts.index[k] = indices[k];
        out->contacts.side[k] = k % 2 == 0 ? kform_sideOuter : kform_sideInner;
    }
    out->iterations = exchanges;
}

}  // namespace

kStatus minimumZoneCircle(const kmath_vect* rel, int32_t count, const kmath_vect& start, double tol,
                          CircleReference* out) {
    if (count == 3) {
        // Three points: the circle through them is a zone of width 0.
        kmath_vect centre;
        if (!circumcentre(rel[0], rel[1], rel[2], &centre)) {
            return kform_errCollinear;
        }
        out->centre = centre;
        out->radius = distance(rel[0], centre);
        out->contacts = CircleContacts{};
        out->contacts.count = 3;
        for (int32_t k = 0; k < 3; ++k) {
            out->contacts.index[k] = k;
            out->contacts.side[k] = k % 2 == 0 ? kform_sideOuter : kform_sideInner;
        }
        out->iterations = 0;
        return 0;
    }
    Zone zone;
    if (!startingContacts(rel, count, start, &zone)) {
        return kform_errNotCertified;
    }
    Poll poll;
    const int64_t mostExchanges = kExchangesPerPoint * static_cast<int64_t>(count) + 64;
    for (int64_t exchange = 0; exchange <= mostExchanges; ++exchange) {
        const kStatus polled = poll.pass(count);
        if (polled < 0) {
            return polled;
        }
        // The point farthest outside the zone.
        double worst = tol;
        int32_t worstIndex = -1;
        bool worstOuter = false;
        for (int32_t j = 0; j < count; ++j) {
            const double d = distance(rel[j], zone.centre);
            if (d - zone.outerRadius > worst) {
                worst = d - zone.outerRadius;
                worstIndex = j;
                worstOuter = true;
            } else if (zone.innerRadius - d > worst) {
                worst = zone.innerRadius - d;
                worstIndex = j;
                worstOuter = false;
            }
        }
        if (worstIndex < 0) {
            writeZone(zone, static_cast<int32_t>(exchange), out);
            return 0;
        }
        // It replaces one contact of its side: the replacement that keeps the
        // alternation and leaves the replaced point inside the new zone.
        Zone chosen;
        int quality = -1;
        for (int k = 0; k < 2; ++k) {
            Zone trial = zone;
            int32_t& slot = worstOuter ? trial.outer[k] : trial.inner[k];
            const int32_t replaced = slot;
            slot = worstIndex;
            if (!solve(rel, &trial) || !alternates(rel, trial)) {
                continue;
            }
            const double d = distance(rel[replaced], trial.centre);
            const bool holds = d <= trial.outerRadius + tol && d >= trial.innerRadius - tol;
            const int q = holds ? 2 : 1;
            if (q > quality) {
                quality = q;
                chosen = trial;
            }
        }
        if (quality < 0) {
            return kform_errNotCertified;
        }
        zone = chosen;
    }
    return kform_errNotCertified;
}

}  // namespace korform
