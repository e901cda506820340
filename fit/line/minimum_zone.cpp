// Minimum-zone line: the centre of the narrowest band that holds all but k
// points, found over pair directions and every split of the k trimmed
// points between the two ends of the order across them.
//
// Every pair direction is a candidate, but only few can win: the narrowest
// band lies flush with two points on the boundary of the kept points' hull,
// a pair with at most k points strictly beyond its line, and both points lie
// on the first k + 1 convex layers. Small sets (and sets where k is a large
// share of the points) are searched over every pair as they are; larger sets
// are searched over those pairs only, each first measured on the layer
// points alone (a bound within rounding of its bands), and then, from the
// most promising on, measured over all points exactly as the pair search
// measures it while the bound does not rule it out. The winner is the
// smallest half width, ties going to the earliest pair J, M and split l, as
// in the pair search.
#include <algorithm>
#include <cmath>
#include <limits>

#include "common/cleanup_scope.h"
#include "korfit/status.h"
#include "line/convex_layers.h"
#include "line/line_algorithms.h"
#include "line/pair_directions.h"
#include "line/poll_budget.h"
#include "line/search_points.h"
#include "line/sorted_extremes.h"

namespace korfit::line {
namespace {

constexpr int32_t kSmallestLayeredSearch = 32;  // fewer points: every pair
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// The best band so far; the half width lives in the caller's rms.
struct ZoneBest {
    bool found = false;
    int32_t j = 0;
    int32_t m = 0;
    int32_t l = 0;
    kmath_shapeFLine line{};

    // The pair search keeps a band only when it is strictly narrower, so the
    // earliest of equal bands in the order J, M, l stays.
    bool replacedBy(double halfWidth, double best, int32_t pj, int32_t pm, int32_t pl) const {
        if (halfWidth < best) {
            return true;
        }
        if (!found || !(halfWidth == best)) {
            return false;
        }
        return pj < j || (pj == j && (pm < m || (pm == m && pl < l)));
    }
};

struct ZoneOutputs {
    const SearchPoints& set;
    int32_t k;  // points the bands trim from the set
    double* rms;
    kstd_vector32* scratch;
    kstd_vector32* ignoredIndices;
    ZoneBest best;
};

// The pair search: every pair J < M, the points sorted across it. A band of
// half width 0 cannot be beaten, so the search ends there.
kStatus searchEveryPair(ZoneOutputs& out, kmath_pointDotIndex* elements) {
    const int32_t count = out.set.count;
    const int32_t kept = count - out.k;
    kmath_shapeFLine candidate;
    KORFIT_CHECK(kmath_shapeFLine_init(&candidate));
    PollBudget budget;
    for (int32_t j = 0; j < count; ++j) {
        KORFIT_CHECK(budget.poll());
        for (int32_t m = j + 1; m < count; ++m) {
            kmath_vect d;
            kmath_vect u;
            bool usable = false;
            KORFIT_CHECK(pairNormal(out.set.points[j], out.set.points[m], NormalLength::Unit, &d, &u, &usable));
            if (!usable) {
                continue;
            }
            KORFIT_CHECK(budget.spend(out.k + 1));
            KORFIT_CHECK(fillSorted(out.set, u, elements));
            // The line runs along P[M] - P[J]; its normal is the unit normal the keys were taken with.
            double angle = 0.0;
            KORFIT_CHECK(kmath_vect_getDirection(&d, &angle));
            KORFIT_CHECK(kmath_shapeFLine_setAngle(&candidate, &angle));
            for (int32_t l = 0; l <= out.k; ++l) {
                const double top = elements[l].key;
                const double bottom = elements[kept + l - 1].key;
                candidate.distance = (top + bottom) * 0.5;
                const double halfWidth = std::fabs(top - bottom) * 0.5;
                if (halfWidth < *out.rms) {
                    *out.rms = halfWidth;
                    out.best.line = candidate;
                    out.best.found = true;
                    KORFIT_CHECK(
                        storeTrimmedIndices(elements, count, l, kept, out.set, out.scratch, out.ignoredIndices));
                }
            }
            if (out.best.found && *out.rms == 0.0) {
                return 0;
            }
        }
    }
    return 0;
}

// ---- the layered search ---------------------------------------------------

// A candidate pair and the smallest half width of its bands measured on the
// layer points, stored as three doubles in a runtime vector.
struct ZonePair {
    double bound;
    double j;
    double m;
};
static_assert(sizeof(ZonePair) == 3 * sizeof(double), "pairs are stored as three doubles");

// Measures the k + 1 bands of pair (J, M) over every point exactly as the
// pair search does (same normal, keys, order and band arithmetic), keeping
// the best. `extremes` is scratch of 2 (k + 1) elements.
kStatus measurePair(ZoneOutputs& out, int32_t j, int32_t m, kmath_pointDotIndex* extremes) {
    const SearchPoints& set = out.set;
    const int32_t k = out.k;
    kmath_vect d;
    kmath_vect u;
    bool usable = false;
    KORFIT_CHECK(pairNormal(set.points[j], set.points[m], NormalLength::Unit, &d, &u, &usable));
    if (!usable) {
        return 0;
    }
    Extremes top(extremes, k + 1, false);
    Extremes bottom(extremes + k + 1, k + 1, true);
    for (int32_t i = 0; i < set.count; ++i) {
        kmath_pointDotIndex element{set.points[i], 0.0, set.indexOf(i), 0};
        KORFIT_CHECK(kmath_vect_dot(&set.points[i], &u, &element.key));
        top.offer(element);
        bottom.offer(element);
    }
    kmath_shapeFLine candidate;
    KORFIT_CHECK(kmath_shapeFLine_init(&candidate));
    double angle = 0.0;
    KORFIT_CHECK(kmath_vect_getDirection(&d, &angle));
    KORFIT_CHECK(kmath_shapeFLine_setAngle(&candidate, &angle));
    for (int32_t l = 0; l <= k; ++l) {
        // Sorted positions l and N - k + l - 1.
        const double high = top[l].key;
        const double low = bottom[k - l].key;
        candidate.distance = (high + low) * 0.5;
        const double halfWidth = std::fabs(high - low) * 0.5;
        if (!out.best.replacedBy(halfWidth, *out.rms, j, m, l)) {
            continue;
        }
        *out.rms = halfWidth;
        out.best = ZoneBest{true, j, m, l, candidate};
        int32_t* trimmed = nullptr;
        KORFIT_CHECK(kstd_vector32_getBegin(out.scratch, &trimmed));
        int32_t next = 0;
        for (int32_t i = 0; i < l; ++i) {
            trimmed[next++] = top[i].index;
        }
        for (int32_t i = k - l - 1; i >= 0; --i) {
            trimmed[next++] = bottom[i].index;
        }
        for (int32_t i = 0; i < set.nonFiniteCount; ++i) {
            trimmed[next++] = set.nonFinite[i];
        }
        KORFIT_CHECK(kstd_vector32_assign(out.ignoredIndices, out.scratch));
    }
    return 0;
}

// The smallest half width of the k + 1 bands of pair (J, M) over the layer
// points `layer` only (keys as the pair search forms them).
kStatus layerBound(const SearchPoints& set, int32_t k, int32_t j, int32_t m, const int32_t* layer,
                   int32_t layerCount, kmath_pointDotIndex* extremes, double* bound) {
    kmath_vect d;
    kmath_vect u;
    bool usable = false;
    KORFIT_CHECK(pairNormal(set.points[j], set.points[m], NormalLength::Unit, &d, &u, &usable));
    Extremes top(extremes, k + 1, false);
    Extremes bottom(extremes + k + 1, k + 1, true);
    for (int32_t i = 0; i < layerCount; ++i) {
        const kmath_vect& p = set.points[layer[i]];
        kmath_pointDotIndex element{p, p.x * u.x + p.y * u.y, layer[i], 0};
        top.offer(element);
        bottom.offer(element);
    }
    double smallest = std::numeric_limits<double>::infinity();
    for (int32_t l = 0; l <= k; ++l) {
        smallest = std::min(smallest, std::fabs(top[l].key - bottom[k - l].key) * 0.5);
    }
    *bound = usable ? smallest : std::numeric_limits<double>::infinity();
    return 0;
}

// The candidate pairs: for k = 0 the edges of the hull; otherwise every pair
// of layer points with at most k layer points strictly beyond its line on
// one side (beyond a line through two layer points, a deeper point can only
// lie where at least k + 1 layer points do). Each is stored with its layer
// bound.
kStatus collectPairs(const SearchPoints& set, int32_t k, const int32_t* layer, int32_t layerCount,
                     const int32_t* hull, int32_t hullCount, kmath_pointDotIndex* extremes, PollBudget& budget,
                     kstd_vectord* pairs) {
    auto add = [&](int32_t a, int32_t b) -> kStatus {
        const int32_t j = std::min(a, b);
        const int32_t m = std::max(a, b);
        double bound = 0.0;
        KORFIT_CHECK(layerBound(set, k, j, m, layer, layerCount, extremes, &bound));
        const double record[3] = {bound, static_cast<double>(j), static_cast<double>(m)};
        for (double value : record) {
            KORFIT_CHECK(kstd_vectord_pushBack(pairs, &value));
        }
        return 0;
    };
    if (k == 0) {
        const int32_t edges = hullCount == 2 ? 1 : hullCount;
        for (int32_t i = 0; i < edges && hullCount >= 2; ++i) {
            KORFIT_CHECK(budget.spend(layerCount));
            KORFIT_CHECK(add(hull[i], hull[(i + 1) % hullCount]));
        }
        return 0;
    }
    for (int32_t x = 0; x < layerCount; ++x) {
        for (int32_t y = x + 1; y < layerCount; ++y) {
            const kmath_vect& p = set.points[layer[x]];
            const kmath_vect& q = set.points[layer[y]];
            if (p.x == q.x && p.y == q.y) {
                continue;
            }
            KORFIT_CHECK(budget.spend(layerCount));
            int32_t left = 0;
            int32_t right = 0;
            for (int32_t i = 0; i < layerCount && (left <= k || right <= k); ++i) {
                const kmath_vect& r = set.points[layer[i]];
                const long double side = orientation(p, q, r);
                const long double slack = orientationSlack(p, q, r);
                left += side > slack ? 1 : 0;
                right += side < -slack ? 1 : 0;
            }
            if (left <= k || right <= k) {
                KORFIT_CHECK(add(layer[x], layer[y]));
            }
        }
    }
    return 0;
}

// A bound on the rounding of a band's half width: every key is within a few
// roundings of the point's |x| + |y|, so a band measured on the layer points
// and the same band measured on all points differ by less than this.
double keySlack(const SearchPoints& set) {
    double reach = 0.0;
    for (int32_t i = 0; i < set.count; ++i) {
        reach = std::max(reach, std::fabs(set.points[i].x) + std::fabs(set.points[i].y));
    }
    return 16.0 * kEpsilon * reach;
}

// The work vectors of the layered search; they live in the frame of the
// function whose cleanup list releases them.
struct LayeredVectors {
    kstd_vector32 ints;
    kstd_vector_kmath_pointDotIndexShareable extremes;
    kstd_vectord pairs;
};

template <int Capacity>
kStatus searchLayers(ZoneOutputs& out, CleanupScope<Capacity>& scope, LayeredVectors& vectors) {
    const SearchPoints& set = out.set;
    const int32_t count = set.count;
    const int32_t k = out.k;
    PollBudget budget;
    KORFIT_CHECK(budget.poll());

    // layerOf, order, chain (2 count + 2), hull, layer points, shallow points.
    kstd_vector32& ints = vectors.ints;
    kstd_vector_kmath_pointDotIndexShareable& extremesVector = vectors.extremes;
    kstd_vectord& pairs = vectors.pairs;
    KORFIT_CHECK(count <= (INT32_MAX - 2) / 7 ? 0 : ksys_errOutOfMemory);
    KORFIT_CHECK(kstd_vector32_construct(&ints, 7 * count + 2));
    scope.template add<kstd_vector32_destruct>(4, kmath_cleanupAlways, &ints);
    KORFIT_CHECK(constructPointDotIndexVector(&extremesVector, 2 * (k + 1)));
    scope.template add<destructPointDotIndexVector>(5, kmath_cleanupAlways, &extremesVector);
    KORFIT_CHECK(kstd_vectord_construct(&pairs, 0));
    scope.template add<kstd_vectord_destruct>(6, kmath_cleanupAlways, &pairs);

    int32_t* layerOf = nullptr;
    void* extremesBegin = nullptr;
    KORFIT_CHECK(kstd_vector32_getBegin(&ints, &layerOf));
    KORFIT_CHECK(kstd_vector__getBegin(&extremesVector, &extremesBegin));
    int32_t* order = layerOf + count;
    int32_t* chain = order + count;
    int32_t* hull = chain + 2 * count + 2;
    int32_t* layer = hull + count;
    int32_t* shallow = layer + count;
    auto* extremes = static_cast<kmath_pointDotIndex*>(extremesBegin);

    int32_t hullCount = 0;
    KORFIT_CHECK(budget.spend(count));
    // Only points on the first k + 1 layers matter; most points are ruled
    // out before the layers are peeled off the rest.
    const int32_t shallowCount = keepShallowPoints(set.points, count, k + 1, shallow, layerOf);
    KORFIT_CHECK(budget.spend(shallowCount));
    peelConvexLayers(set.points, shallow, shallowCount, k + 1, layerOf, order, chain, hull, &hullCount);
    int32_t layerCount = 0;
    for (int32_t s = 0; s < shallowCount; ++s) {
        if (layerOf[shallow[s]] != 0) {
            layer[layerCount++] = shallow[s];
        }
    }

    KORFIT_CHECK(collectPairs(set, k, layer, layerCount, hull, hullCount, extremes, budget, &pairs));
    double* stored = nullptr;
    int32_t storedCount = 0;
    KORFIT_CHECK(kstd_vectord_getBeginSize(&pairs, &stored, &storedCount));
    auto* candidates = reinterpret_cast<ZonePair*>(stored);
    const int32_t candidateCount = storedCount / 3;
    std::sort(candidates, candidates + candidateCount, [](const ZonePair& a, const ZonePair& b) {
        return a.bound < b.bound || (a.bound == b.bound && (a.j < b.j || (a.j == b.j && a.m < b.m)));
    });

    // From the most promising pair on, measure over all points while the
    // bound leaves room for a band at least as narrow as the best.
    const double slack = keySlack(set);
    for (int32_t c = 0; c < candidateCount; ++c) {
        const ZonePair& pair = candidates[c];
        if (out.best.found && pair.bound - (slack + 4.0 * kEpsilon * pair.bound) > *out.rms) {
            break;
        }
        // Each measurement is a pass over all points, polled for like the
        // passes of the pair search.
        KORFIT_CHECK(budget.poll());
        KORFIT_CHECK(measurePair(out, static_cast<int32_t>(pair.j), static_cast<int32_t>(pair.m), extremes));
    }
    return 0;
}

}  // namespace

kStatus kmath_lineFitMinimumZone(const kstd_vector_kmath_vect* points, int32_t ignoreCount, kmath_shapeFLine* line,
                                 double* rms, kstd_vector32* ignoredIndices) {
    *rms = std::numeric_limits<double>::infinity();
    int32_t inputCount = 0;
    const kmath_vect* begin = nullptr;
    KORFIT_CHECK(kstd_vector_kmath_vect_getBeginSizeConst(points, &begin, &inputCount));
    // Checked before the k-element scratch vector is created.
    if (ignoreCount >= inputCount) {
        return kmath_errDegenerate;
    }

    CleanupScope<7> scope;
    kstd_vector_kmath_pointDotIndexShareable index;
    kstd_vector32 scratch;
    KORFIT_TRY(scope, constructPointDotIndexVector(&index, inputCount));
    scope.add<destructPointDotIndexVector>(0, kmath_cleanupAlways, &index);
    KORFIT_TRY(scope, kstd_vector32_construct(&scratch, ignoreCount));
    scope.add<kstd_vector32_destruct>(1, kmath_cleanupAlways, &scratch);
    void* indexBegin = nullptr;
    KORFIT_TRY(scope, kstd_vector__getBegin(&index, &indexBegin));
    auto* elements = static_cast<kmath_pointDotIndex*>(indexBegin);

    // Non-finite points are left out first; the bands trim the rest.
    kstd_vector_kmath_vect finite;
    kstd_vector32 finiteIndices;
    SearchPoints set;
    KORFIT_TRY(scope, splitNonFinite(begin, inputCount, scope, 2, 3, &finite, &finiteIndices, &set));
    if (set.nonFiniteCount > ignoreCount) {
        return scope.finish(kmath_errDegenerate);
    }
    ZoneOutputs out{set, ignoreCount - set.nonFiniteCount, rms, &scratch, ignoredIndices, ZoneBest{}};
    // One point kept: every band has half width 0 and the first pair wins,
    // which the pair search finds at once.
    const bool layered = set.count >= kSmallestLayeredSearch && 4 * (out.k + 1) <= set.count &&
                         set.count - out.k > 1;
    LayeredVectors vectors;
    KORFIT_TRY(scope, layered ? searchLayers(out, scope, vectors) : searchEveryPair(out, elements));
    if (!out.best.found) {
        return scope.finish(kmath_errDegenerate);
    }
    *line = out.best.line;
    return scope.finish(0);
}

}  // namespace korfit::line
