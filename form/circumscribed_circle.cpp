// Minimum circumscribed circle: Welzl's randomised incremental algorithm in
// its iterative form (a point outside the current circle lies on the
// boundary of the circle of the points seen so far). Over the points in a
// random order each point causes a rebuild with probability at most 3 / i,
// so the expected work is O(N). The order comes from a fixed seed, so every
// call gives the same circle.
#include <cmath>
#include <cstdint>

#include "circle_geometry.h"
#include "common/cleanup_scope.h"
#include "korform/roundness.h"
#include "roundness_algorithms.h"

namespace korform {
namespace {

constexpr uint64_t kOrderSeed = 0x9E3779B97F4A7C15ull;

// splitmix64: a small, well-mixed generator for the shuffle.
uint64_t nextRandom(uint64_t* state) {
    uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

struct Enclosing {
    Circle circle;
    int32_t count = 0;
    int32_t index[3] = {0, 0, 0};
};

// The smallest circle with a, b and c on it; for (nearly) collinear points
// whose circumcentre does not exist, the circle on the farthest pair.
Enclosing throughThree(const kmath_vect* rel, int32_t a, int32_t b, int32_t c) {
    Enclosing out;
    kmath_vect centre;
    if (circumcentre(rel[a], rel[b], rel[c], &centre)) {
        out.circle = Circle{centre, distance(rel[a], centre)};
        out.count = 3;
        out.index[0] = a;
        out.index[1] = b;
        out.index[2] = c;
        return out;
    }
    const double ab = squaredDistance(rel[a], rel[b]);
    const double ac = squaredDistance(rel[a], rel[c]);
    const double bc = squaredDistance(rel[b], rel[c]);
    int32_t p = a;
    int32_t q = b;
    if (ac >= ab && ac >= bc) {
        q = c;
    } else if (bc >= ab && bc >= ac) {
        p = b;
        q = c;
    }
    out.circle = circleOnDiameter(rel[p], rel[q]);
    out.count = 2;
    out.index[0] = p;
    out.index[1] = q;
    return out;
}

Enclosing throughTwo(const kmath_vect* rel, int32_t a, int32_t b) {
    Enclosing out;
    out.circle = circleOnDiameter(rel[a], rel[b]);
    out.count = 2;
    out.index[0] = a;
    out.index[1] = b;
    return out;
}

}  // namespace

kStatus circumscribedCircle(const kmath_vect* rel, int32_t count, double slack, CircleReference* out) {
    korfit::CleanupScope<2> scope;
    kstd_vector32 orderVector;
    KORFIT_TRY(scope, kstd_vector32_construct(&orderVector, count));
    scope.add<kstd_vector32_destruct>(0, kmath_cleanupAlways, &orderVector);
    int32_t* order = nullptr;
    KORFIT_TRY(scope, kstd_vector32_getBegin(&orderVector, &order));
    uint64_t state = kOrderSeed;
    for (int32_t i = 0; i < count; ++i) {
        order[i] = i;
    }
    for (int32_t i = count - 1; i > 0; --i) {
        const auto j = static_cast<int32_t>(nextRandom(&state) % static_cast<uint64_t>(i + 1));
        const int32_t t = order[i];
        order[i] = order[j];
        order[j] = t;
    }

    // The points themselves in that order, so that every loop below reads
    // memory in sequence; positions map back to indices through `order`.
    kstd_vector_kmath_vect shuffledVector;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_construct(&shuffledVector, count));
    scope.add<kstd_vector_kmath_vect_destruct>(1, kmath_cleanupAlways, &shuffledVector);
    kmath_vect* shuffled = nullptr;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_getBegin(&shuffledVector, &shuffled));
    for (int32_t i = 0; i < count; ++i) {
        shuffled[i] = rel[order[i]];
    }

    const auto outside = [&](const Enclosing& e, int32_t i) {
        return distance(shuffled[i], e.circle.centre) > e.circle.radius + slack;
    };
    Poll poll;
    int32_t rebuilds = 0;
    Enclosing best;
    best.circle = Circle{shuffled[0], 0.0};
    best.count = 1;
    best.index[0] = 0;
    for (int32_t i = 1; i < count; ++i) {
        KORFIT_TRY(scope, poll.pass(1));
        if (!outside(best, i)) {
            continue;
        }
        ++rebuilds;
        best.circle = Circle{shuffled[i], 0.0};
        best.count = 1;
        best.index[0] = i;
        for (int32_t j = 0; j < i; ++j) {
            KORFIT_TRY(scope, poll.pass(1));
            if (!outside(best, j)) {
                continue;
            }
            ++rebuilds;
            best = throughTwo(shuffled, i, j);
            for (int32_t k = 0; k < j; ++k) {
                KORFIT_TRY(scope, poll.pass(1));
                if (outside(best, k)) {
                    ++rebuilds;
                    best = throughThree(shuffled, i, j, k);
                }
            }
        }
    }
    out->centre = best.circle.centre;
    out->radius = best.circle.radius;
    out->contacts = CircleContacts{};
    out->contacts.count = best.count;
    for (int32_t k = 0; k < best.count; ++k) {
        out->contacts.index[k] = order[best.index[k]];
        out->contacts.side[k] = kform_sideOuter;
    }
    out->iterations = rebuilds;
    return scope.finish(0);
}

}  // namespace korform
