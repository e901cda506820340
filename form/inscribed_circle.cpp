// Maximum inscribed circle: an ascent along the edges of the nearest-point
// Voronoi diagram. The distance from the centre to the nearest point grows
// along the way: from the start the centre moves away from its nearest point
// until a second one is as near, then along the two points' bisector, away
// from their midpoint, until a third one is; at each such vertex (an empty
// circle through three or more points) it stops when the contacts' directions
// span the centre, and otherwise leaves along the bisector of the two
// contacts that bound the widest angular gap, into that gap. Each step is
// one pass over the points; the circle is always empty, so the end is an
// empty circle held by contacts all round: a local maximum of the
// nearest-point distance. A move that meets no further point means the
// points do not surround the centre.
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

// A generous bound on the ascent's steps: each reaches a new Voronoi vertex,
// of which there are fewer than 2N.
constexpr int64_t kStepsPerPoint = 4;
// Directions are compared with this share of their length: a point whose
// offset along the move is below it is taken as not ahead.
constexpr double kAheadUlps = 64.0;

struct Walk {
    bool found = false;
    double t = std::numeric_limits<double>::infinity();
    int32_t index = -1;
};

// Moving the centre from c along the unit direction v, the first point (not
// `partner`) that becomes as near as the contact `pivot`: |q - c - t v| =
// |p - c - t v| gives t = (|q - c|^2 - |p - c|^2) / (2 v.(q - p)).
Walk walkToNext(const kmath_vect* rel, int32_t count, const kmath_vect& c, const kmath_vect& v, int32_t pivot,
                int32_t partner, double aheadTolerance) {
    Walk best;
    const kmath_vect p = rel[pivot];
    const double pivotSquare = squaredDistance(p, c);
    for (int32_t j = 0; j < count; ++j) {
        if (j == pivot || j == partner) {
            continue;
        }
        const double ahead = 2.0 * dot(v, minus(rel[j], p));
        if (!(ahead > aheadTolerance)) {
            continue;
        }
        const double t = std::max(0.0, squaredDistance(rel[j], c) - pivotSquare) / ahead;
        if (t < best.t) {
            best.found = true;
            best.t = t;
            best.index = j;
        }
    }
    return best;
}

kmath_vect unit(const kmath_vect& v) {
    const double length = std::sqrt(dot(v, v));
    return kmath_vect{v.x / length, v.y / length};
}

kmath_vect perpendicular(const kmath_vect& v) {
    return kmath_vect{-v.y, v.x};
}

// The ascent from `start` over all points (see the file comment).
struct Scratch {
    int32_t* tied;   // count entries
    double* angles;  // count entries, by point index
};

kStatus ascend(const kmath_vect* rel, int32_t count, const kmath_vect& start, double tol, double aheadTolerance,
               const Scratch& scratch, Poll& poll, CircleReference* out) {
    int32_t* tied = scratch.tied;
    double* angles = scratch.angles;
    // The nearest point to the start, and the move away from it.
    kmath_vect c = start;
    int32_t a = 0;
    double nearest = std::numeric_limits<double>::infinity();
    for (int32_t j = 0; j < count; ++j) {
        const double d = squaredDistance(rel[j], c);
        if (d < nearest) {
            nearest = d;
            a = j;
        }
    }
    KORFIT_CHECK(poll.pass(count));
    kmath_vect away = minus(c, rel[a]);
    const kmath_vect v0 = dot(away, away) > 0.0 ? unit(away) : kmath_vect{1.0, 0.0};
    const Walk first = walkToNext(rel, count, c, v0, a, -1, aheadTolerance);
    if (!first.found) {
        return (kform_errNotSurrounding);
    }
    c = plus(c, kmath_vect{first.t * v0.x, first.t * v0.y});
    int32_t b = first.index;
    kmath_vect v = unit(perpendicular(minus(rel[b], rel[a])));
    const kmath_vect midpoint{0.5 * (rel[a].x + rel[b].x), 0.5 * (rel[a].y + rel[b].y)};
    if (dot(v, minus(c, midpoint)) < 0.0) {
        v = kmath_vect{-v.x, -v.y};
    }

    const int64_t mostSteps = kStepsPerPoint * static_cast<int64_t>(count) + 64;
    for (int64_t step = 1; step <= mostSteps; ++step) {
        KORFIT_CHECK(poll.pass(2 * static_cast<int64_t>(count)));
        const Walk next = walkToNext(rel, count, c, v, a, b, aheadTolerance);
        if (!next.found) {
            return (kform_errNotSurrounding);
        }
        c = plus(c, kmath_vect{next.t * v.x, next.t * v.y});
        const double r = distance(rel[a], c);

        // Every point on the circle (within the tolerance) is a contact.
        int32_t tiedCount = 0;
        for (int32_t j = 0; j < count; ++j) {
            if (std::fabs(distance(rel[j], c) - r) <= tol) {
                tied[tiedCount++] = j;
            }
        }
        for (int32_t k = 0; k < tiedCount; ++k) {
            const kmath_vect q = minus(rel[tied[k]], c);
            angles[tied[k]] = std::atan2(q.y, q.x);
        }
        std::sort(tied, tied + tiedCount, [&](int32_t x, int32_t y) { return angles[x] < angles[y]; });
        double widest = -1.0;
        int32_t gapStart = 0;
        for (int32_t k = 0; k < tiedCount; ++k) {
            const double from = angles[tied[k]];
            const double to = k + 1 < tiedCount ? angles[tied[k + 1]] : angles[tied[0]] + 2.0 * std::numbers::pi;
            if (to - from > widest) {
                widest = to - from;
                gapStart = k;
            }
        }
        const double angleTolerance = tol / std::max(r, tol);
        if (tiedCount >= 3 && widest <= std::numbers::pi + angleTolerance) {
            // Three contacts that span the centre: the first, the last before
            // the opposite direction and the first at or beyond it.
            const double opposite = angles[tied[0]] + std::numbers::pi;
            int32_t z = 1;
            while (z < tiedCount - 1 && angles[tied[z]] < opposite) {
                ++z;
            }
            const int32_t y = z - 1 >= 1 ? z - 1 : 2;
            out->centre = c;
            out->radius = r;
            out->contacts = CircleContacts{};
            out->contacts.count = 3;
            const int32_t chosen[3] = {tied[0], tied[y], tied[z]};
            for (int32_t k = 0; k < 3; ++k) {
                out->contacts.index[k] = chosen[k];
                out->contacts.side[k] = kform_sideInner;
            }
            out->iterations = static_cast<int32_t>(step);
            return (0);
        }
        // Leave along the bisector of the widest gap's ends, into the gap.
        a = tied[gapStart];
        b = tied[(gapStart + 1) % tiedCount];
        const double middle = angles[a] + 0.5 * widest;
        const kmath_vect into{std::cos(middle), std::sin(middle)};
        v = unit(perpendicular(minus(rel[b], rel[a])));
        if (dot(v, into) < 0.0) {
            v = kmath_vect{-v.x, -v.y};
        }
    }
    return (kform_errNotCertified);
}

// The global search of small profiles: depth first over squares, each
// bounded by the nearest-point distance at its centre plus its half
// diagonal (the distance is 1-Lipschitz); a square that cannot beat the best
// circle, or lies outside the points' hull, is dropped; one small enough
// starts an ascent, whose certified circle replaces the best when larger.
constexpr int32_t kGlobalSearchPoints = 1024;
constexpr int32_t kMostSquares = 1 << 12;
constexpr int32_t kStackDepth = 4 * 64;
// Squares below this share of the extent start an ascent.
constexpr double kSmallestSquare = 1e-6;

struct Square {
    kmath_vect centre;
    double half;  // half the side
};

double nearestDistance(const kmath_vect* rel, int32_t count, const kmath_vect& c) {
    double best = std::numeric_limits<double>::infinity();
    for (int32_t j = 0; j < count; ++j) {
        best = std::min(best, squaredDistance(rel[j], c));
    }
    return std::sqrt(best);
}

// The convex hull counterclockwise (Andrew's monotone chain) as indices into
// `hull`; `order` is scratch of count entries. Returns the hull's size.
int32_t convexHull(const kmath_vect* rel, int32_t count, int32_t* order, int32_t* hull) {
    for (int32_t j = 0; j < count; ++j) {
        order[j] = j;
    }
    std::sort(order, order + count, [&](int32_t a, int32_t b) {
        return rel[a].x < rel[b].x || (rel[a].x == rel[b].x && rel[a].y < rel[b].y);
    });
    int32_t k = 0;
    const auto turn = [&](int32_t o, int32_t a, int32_t b) { return cross(minus(rel[a], rel[o]), minus(rel[b], rel[o])); };
    for (int32_t j = 0; j < count; ++j) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], order[j]) <= 0.0) {
            --k;
        }
        hull[k++] = order[j];
    }
    for (int32_t j = count - 2, lower = k + 1; j >= 0; --j) {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], order[j]) <= 0.0) {
            --k;
        }
        hull[k++] = order[j];
    }
    return k - 1;
}

// True when a hull edge has all four corners of the square strictly outside.
bool outsideHull(const kmath_vect* rel, const int32_t* hull, int32_t hullSize, const Square& s) {
    for (int32_t e = 0; e < hullSize; ++e) {
        const kmath_vect a = rel[hull[e]];
        const kmath_vect edge = minus(rel[hull[(e + 1) % hullSize]], a);
        bool allOutside = true;
        for (int corner = 0; corner < 4 && allOutside; ++corner) {
            const kmath_vect p{s.centre.x + (corner & 1 ? s.half : -s.half), s.centre.y + (corner & 2 ? s.half : -s.half)};
            allOutside = cross(edge, minus(p, a)) < 0.0;
        }
        if (allOutside) {
            return true;
        }
    }
    return false;
}

kStatus searchPockets(const kmath_vect* rel, int32_t count, const int32_t* hull, int32_t hullSize, double tol,
                      double aheadTolerance, const Scratch& scratch, Poll& poll, CircleReference* best) {
    double minX = rel[0].x, maxX = rel[0].x, minY = rel[0].y, maxY = rel[0].y;
    for (int32_t j = 1; j < count; ++j) {
        minX = std::min(minX, rel[j].x);
        maxX = std::max(maxX, rel[j].x);
        minY = std::min(minY, rel[j].y);
        maxY = std::max(maxY, rel[j].y);
    }
    const double half = 0.5 * std::max(maxX - minX, maxY - minY);
    const double smallest = kSmallestSquare * half;
    Square stack[kStackDepth];
    int32_t depth = 0;
    stack[depth++] = Square{{minX + 0.5 * (maxX - minX), minY + 0.5 * (maxY - minY)}, half};
    int32_t visited = 0;
    while (depth > 0) {
        const Square s = stack[--depth];
        if (++visited > kMostSquares) {
            return 0;  // the bound does not close (a long stretch of hull boundary): keep the ascent's circle
        }
        KORFIT_CHECK(poll.pass(count));
        const double bound = nearestDistance(rel, count, s.centre) + std::sqrt(2.0) * s.half;
        if (bound <= best->radius + tol || outsideHull(rel, hull, hullSize, s)) {
            continue;
        }
        if (s.half <= smallest || depth + 4 > kStackDepth) {
            CircleReference found;
            const kStatus status = ascend(rel, count, s.centre, tol, aheadTolerance, scratch, poll, &found);
            if (status == kform_errNotSurrounding || status == kform_errNotCertified) {
                continue;  // this start leaves the points or finds no certificate
            }
            KORFIT_CHECK(status);
            if (found.radius > best->radius + tol) {
                found.iterations += best->iterations;
                *best = found;
            }
            continue;
        }
        const double q = 0.5 * s.half;
        for (int corner = 0; corner < 4; ++corner) {
            stack[depth++] = Square{{s.centre.x + (corner & 1 ? q : -q), s.centre.y + (corner & 2 ? q : -q)}, q};
        }
    }
    return 0;
}

}  // namespace

kStatus inscribedCircle(const kmath_vect* rel, int32_t count, const kmath_vect& start, double tol,
                        CircleReference* out) {
    korfit::CleanupScope<3> scope;
    kstd_vector32 tiedVector;
    kstd_vectord angleVector;
    KORFIT_TRY(scope, kstd_vector32_construct(&tiedVector, count));
    scope.add<kstd_vector32_destruct>(0, kmath_cleanupAlways, &tiedVector);
    KORFIT_TRY(scope, kstd_vectord_construct(&angleVector, count));
    scope.add<kstd_vectord_destruct>(1, kmath_cleanupAlways, &angleVector);
    Scratch scratch{nullptr, nullptr};
    KORFIT_TRY(scope, kstd_vector32_getBegin(&tiedVector, &scratch.tied));
    KORFIT_TRY(scope, kstd_vectord_getBegin(&angleVector, &scratch.angles));

    double extent = 0.0;
    for (int32_t j = 0; j < count; ++j) {
        extent = std::max(extent, std::max(std::fabs(rel[j].x), std::fabs(rel[j].y)));
    }
    const double aheadTolerance = kAheadUlps * kEpsilon * extent;
    Poll poll;
    KORFIT_TRY(scope, ascend(rel, count, start, tol, aheadTolerance, scratch, poll, out));
    if (count > kGlobalSearchPoints) {
        return scope.finish(0);
    }
    // Small profiles: a branch-and-bound over the box of the points proves
    // that no other pocket holds a larger empty circle, or finds it.
    kstd_vector32 hullVector;
    KORFIT_TRY(scope, kstd_vector32_construct(&hullVector, 2 * count + 1));
    scope.add<kstd_vector32_destruct>(2, kmath_cleanupAlways, &hullVector);
    int32_t* hull = nullptr;
    KORFIT_TRY(scope, kstd_vector32_getBegin(&hullVector, &hull));
    const int32_t hullSize = convexHull(rel, count, scratch.tied, hull);
    return scope.finish(searchPockets(rel, count, hull, hullSize, tol, aheadTolerance, scratch, poll, out));
}

}  // namespace korform
