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
// Fresh starts about the current centre when an exchange finds no
// alternating replacement.
constexpr int32_t kMostRestarts = 8;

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

// The zone's width about a centre.
double zoneWidth(const kmath_vect* rel, int32_t count, const kmath_vect& centre) {
    double lo = std::numeric_limits<double>::infinity();
    double hi = 0.0;
    for (int32_t j = 0; j < count; ++j) {
        const double d = distance(rel[j], centre);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    return hi - lo;
}

// The compass search moves at most this often, and not farther from its
// start than this many extents.
constexpr int32_t kMostCompassMoves = 1024;
constexpr double kFarthestCompassMove = 16.0;

// A second start when the exchange from the least-squares centre fails (short
// arcs with strong lobes): a compass search on the zone's width, halving its
// step from an eighth of the extent down to the tolerance.
kmath_vect compassSearch(const kmath_vect* rel, int32_t count, const kmath_vect& start, double extent, double tol) {
    constexpr double kDirections[8][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    kmath_vect c = start;
    double w = zoneWidth(rel, count, c);
    int32_t moves = 0;
    for (double h = 0.125 * extent; h > tol && moves < kMostCompassMoves;) {
        bool moved = false;
        for (const auto& d : kDirections) {
            const kmath_vect trial{c.x + h * d[0], c.y + h * d[1]};
            // A zone whose centre runs off (a nearly straight profile) is not
            // followed beyond a few extents.
            if (std::fabs(trial.x - start.x) + std::fabs(trial.y - start.y) > kFarthestCompassMove * extent) {
                continue;
            }
            const double tw = zoneWidth(rel, count, trial);
            if (tw < w) {
                c = trial;
                w = tw;
                moved = true;
                ++moves;
                break;
            }
        }
        if (!moved) {
            h *= 0.5;
        }
    }
    return c;
}

// Contacts about a centre near the zone's (the compass search's): among the
// kNearContacts farthest and nearest points, the two pairs that alternate,
// make a zone of positive width and leave the least outside it.
constexpr int32_t kNearContacts = 8;

bool contactsNear(const kmath_vect* rel, int32_t count, const kmath_vect& c, Zone* best) {
    int32_t far[kNearContacts];
    int32_t near[kNearContacts];
    double farKey[kNearContacts];
    double nearKey[kNearContacts];
    int32_t kept = 0;
    // The farthest and nearest points, kept sorted by insertion.
    const auto insert = [](int32_t* idx, double* key, int32_t size, int32_t j, double value) {
        int32_t at = std::min(size, kNearContacts - 1);
        if (size == kNearContacts && !(value > key[at])) {
            return;
        }
        while (at > 0 && value > key[at - 1]) {
            idx[at] = idx[at - 1];
            key[at] = key[at - 1];
            --at;
        }
        idx[at] = j;
        key[at] = value;
    };
    for (int32_t j = 0; j < count; ++j) {
        const double d = distance(rel[j], c);
        insert(far, farKey, kept, j, d);
        insert(near, nearKey, kept, j, -d);
        kept = std::min(kept + 1, kNearContacts);
    }
    double leastOutside = std::numeric_limits<double>::infinity();
    bool found = false;
    for (int32_t a = 0; a < kept; ++a) {
        for (int32_t b = a + 1; b < kept; ++b) {
            for (int32_t e = 0; e < kept; ++e) {
                for (int32_t f = e + 1; f < kept; ++f) {
                    Zone z;
                    z.outer[0] = far[a];
                    z.outer[1] = far[b];
                    z.inner[0] = near[e];
                    z.inner[1] = near[f];
                    if (!solve(rel, &z) || !alternates(rel, z) || !(z.outerRadius >= z.innerRadius)) {
                        continue;
                    }
                    double outside = 0.0;
                    for (int32_t j = 0; j < count; ++j) {
                        const double d = distance(rel[j], z.centre);
                        outside = std::max(outside, std::max(d - z.outerRadius, z.innerRadius - d));
                    }
                    if (outside < leastOutside) {
                        leastOutside = outside;
                        *best = z;
                        found = true;
                    }
                }
            }
        }
    }
    return found;
}

// The exchange from the contacts of `zone`; kform_errNotCertified when it
// finds no alternating replacement or runs out of exchanges.
kStatus exchange(const kmath_vect* rel, int32_t count, Zone zone, double tol, Poll& poll, CircleReference* out) {
    int32_t restarts = 0;
    const int64_t mostExchanges = kExchangesPerPoint * static_cast<int64_t>(count) + 64;
    for (int64_t step = 0; step <= mostExchanges; ++step) {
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
            writeZone(zone, static_cast<int32_t>(step), out);
            return 0;
        }
        // It replaces one contact of its side: the replacement that keeps the
        // four alternating and the zone from narrowing (the zone of the
        // contacts widens towards the optimum), preferring the one that
        // leaves the replaced point inside the new zone.
        Zone chosen;
        int quality = -1;
        const double width = zone.outerRadius - zone.innerRadius;
        for (int k = 0; k < 2; ++k) {
            Zone trial = zone;
            int32_t& slot = worstOuter ? trial.outer[k] : trial.inner[k];
            const int32_t replaced = slot;
            slot = worstIndex;
            if (!solve(rel, &trial) || !alternates(rel, trial)) {
                continue;
            }
            const double trialWidth = trial.outerRadius - trial.innerRadius;
            // From a valid zone the width may not drop; from an invalid start
            // (inner contacts beyond the outer ones) any valid zone is progress.
            if (!(trialWidth >= 0.0) || (width >= 0.0 && !(trialWidth >= width - tol))) {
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
            // No replacement keeps the alternation and the width (short arcs,
            // a start far from the zone): choose the four contacts afresh
            // about the current centre.
            Zone fresh;
            if (restarts == kMostRestarts || !startingContacts(rel, count, zone.centre, &fresh)) {
                return kform_errNotCertified;
            }
            ++restarts;
            chosen = fresh;
        }
        zone = chosen;
    }
    return kform_errNotCertified;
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
    Poll poll;
    Zone zone;
    if (startingContacts(rel, count, start, &zone)) {
        const kStatus first = exchange(rel, count, zone, tol, poll, out);
        if (first != kform_errNotCertified) {
            return first;
        }
    }
    // The second start (rare: short arcs with strong lobes): a compass
    // search towards the zone, then contacts chosen about its end.
    double extent = 0.0;
    for (int32_t j = 0; j < count; ++j) {
        extent = std::max(extent, std::max(std::fabs(rel[j].x - start.x), std::fabs(rel[j].y - start.y)));
    }
    const kmath_vect nearer = compassSearch(rel, count, start, extent, tol);
    if (!contactsNear(rel, count, nearer, &zone)) {
        return kform_errNotCertified;
    }
    return exchange(rel, count, zone, tol, poll, out);
}

}  // namespace korform
