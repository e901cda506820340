// The outer loops shared by the sorted-window and minimum-zone searches:
// for every pair of points J < M with distinct positions, the points sorted
// by descending offset across the pair's direction.
#pragma once

#include "common/cleanup_scope.h"
#include "line/point_dot_index.h"
#include "line/poll_budget.h"
#include "line/search_points.h"
#include "korrt/geometry.h"
#include "korrt/sys.h"

namespace korfit::line {

enum class NormalLength { Raw, Unit };

// The normal u = (-d.y, d.x) of d = P[M] - P[J], made a unit vector when
// asked; false when u is exactly 0 (the pair is skipped).
inline kStatus pairNormal(const kmath_vect& first, const kmath_vect& second, NormalLength normalLength,
                          kmath_vect* d, kmath_vect* u, bool* usable) {
    KORFIT_CHECK(kmath_vect_initSubtract(d, &second, &first));
    KORFIT_CHECK(kmath_vect_init(u, -d->y, d->x));
    *usable = !(u->x == 0.0 && u->y == 0.0);
    if (*usable && normalLength == NormalLength::Unit) {
        KORFIT_CHECK(kmath_vect_getUnit(u, u));
    }
    return 0;
}

// Every element i receives (P[i], dot(P[i], u), input index of i); the
// elements are then sorted by descending key.
inline kStatus fillSorted(const SearchPoints& set, const kmath_vect& u, kmath_pointDotIndex* elements) {
    for (int32_t i = 0; i < set.count; ++i) {
        kmath_pointDotIndex& element = elements[i];
        element.point = set.points[i];
        element.index = set.indexOf(i);
        element.padding = 0;
        KORFIT_CHECK(kmath_vect_dot(&set.points[i], &u, &element.key));
    }
    sortByDescendingKey(elements, set.count);
    return 0;
}

// For every pair (J, M), J < M, of the set's points with a usable normal u:
// the elements filled and sorted across u, then visit(d, elements) runs,
// which evaluates `candidatesPerPair` candidates. The cancellation poll runs
// once before each J and again within a pass whenever the candidates since
// the last poll would exceed PollBudget's limit. The first negative status
// (poll, runtime, visit) ends the loops and is returned.
template <class Visit>
kStatus forEachPairDirection(const SearchPoints& set, kmath_pointDotIndex* elements, NormalLength normalLength,
                             int64_t candidatesPerPair, Visit&& visit) {
    PollBudget budget;
    for (int32_t j = 0; j < set.count; ++j) {
        KORFIT_CHECK(budget.poll());
        for (int32_t m = j + 1; m < set.count; ++m) {
            kmath_vect d;
            kmath_vect u;
            bool usable = false;
            KORFIT_CHECK(pairNormal(set.points[j], set.points[m], normalLength, &d, &u, &usable));
            if (!usable) {
                continue;
            }
            KORFIT_CHECK(budget.spend(candidatesPerPair));
            KORFIT_CHECK(fillSorted(set, u, elements));
            KORFIT_CHECK(visit(d, elements));
        }
    }
    return 0;
}

// Fills `scratch` with the indices of the elements outside the window
// [first, first + kept) (those before it, then those after it), followed by
// the set's non-finite points, and assigns them to `ignoredIndices`.
inline kStatus storeTrimmedIndices(const kmath_pointDotIndex* elements, int32_t count, int32_t first, int32_t kept,
                                   const SearchPoints& set, kstd_vector32* scratch, kstd_vector32* ignoredIndices) {
    int32_t* out = nullptr;
    KORFIT_CHECK(kstd_vector32_getBegin(scratch, &out));
    int32_t next = 0;
    for (int32_t i = 0; i < first; ++i) {
        out[next++] = elements[i].index;
    }
    for (int32_t i = first + kept; i < count; ++i) {
        out[next++] = elements[i].index;
    }
    for (int32_t i = 0; i < set.nonFiniteCount; ++i) {
        out[next++] = set.nonFinite[i];
    }
    return kstd_vector32_assign(ignoredIndices, scratch);
}

}  // namespace korfit::line
