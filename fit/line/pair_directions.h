// The outer loops shared by the sorted-window and minimum-zone searches:
// for every pair of points J < M with distinct positions, the points sorted
// by descending offset across the pair's direction.
#pragma once

#include "common/cleanup_scope.h"
#include "line/point_dot_index.h"
#include "korrt/geometry.h"
#include "korrt/sys.h"

namespace korfit::line {

enum class NormalLength { Raw, Unit };

// For every pair (J, M), J < M: d = P[M] - P[J], normal u = (-d.y, d.x)
// (made a unit vector when asked), pairs with u exactly 0 skipped; every
// element i receives (P[i], dot(P[i], u), i) and the elements are sorted by
// descending key; then visit(d, elements) runs. The cancellation poll runs
// once before each J. The first negative status (poll, runtime, visit) ends
// the loops and is returned.
template <class Visit>
kStatus forEachPairDirection(const kmath_vect* points, int32_t count, kmath_pointDotIndex* elements,
                             NormalLength normalLength, Visit&& visit) {
    for (int32_t j = 0; j < count; ++j) {
        KORFIT_CHECK(ksys_attention_check());
        for (int32_t m = j + 1; m < count; ++m) {
            kmath_vect d;
            kmath_vect u;
            KORFIT_CHECK(kmath_vect_initSubtract(&d, &points[m], &points[j]));
            KORFIT_CHECK(kmath_vect_init(&u, -d.y, d.x));
            if (u.x == 0.0 && u.y == 0.0) {
                continue;
            }
            if (normalLength == NormalLength::Unit) {
                KORFIT_CHECK(kmath_vect_getUnit(&u, &u));
            }
            for (int32_t i = 0; i < count; ++i) {
                kmath_pointDotIndex& element = elements[i];
                element.point = points[i];
                element.index = i;
                element.padding = 0;
                KORFIT_CHECK(kmath_vect_dot(&points[i], &u, &element.key));
            }
            sortByDescendingKey(elements, count);
            KORFIT_CHECK(visit(d, elements));
        }
    }
    return 0;
}

// Fills `scratch` with the indices of the elements outside the window
// [first, first + kept) (those before it, then those after it) and assigns
// them to `ignoredIndices`.
inline kStatus storeTrimmedIndices(const kmath_pointDotIndex* elements, int32_t count, int32_t first, int32_t kept,
                                   kstd_vector32* scratch, kstd_vector32* ignoredIndices) {
    int32_t* out = nullptr;
    KORFIT_CHECK(kstd_vector32_getBegin(scratch, &out));
    int32_t next = 0;
    for (int32_t i = 0; i < first; ++i) {
        out[next++] = elements[i].index;
    }
    for (int32_t i = first + kept; i < count; ++i) {
        out[next++] = elements[i].index;
    }
    return kstd_vector32_assign(ignoredIndices, scratch);
}

}  // namespace korfit::line
