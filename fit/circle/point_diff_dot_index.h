// The elements the circle searches sort: a point, its squared distance from
// the current candidate centre and its index in the input.
#pragma once

#include <cstdint>

#include "common/cleanup_scope.h"
#include "korrt/vectors.h"

namespace korfit::circle {

struct kmath_pointDiffDotIndex {
    kmath_vect point;
    double key;  // |point - candidate centre|^2
    int32_t index;
    int32_t padding;
};
static_assert(sizeof(kmath_pointDiffDotIndex) == 32, "index elements are 32 bytes");

using kstd_vector_kmath_pointDiffDotIndexShareable = kstd_vector_;

// qsort comparator: ascending key. Keys that compare equal keep their input
// order (ascending index), so which of two equidistant points a window keeps
// does not depend on the sort; NaN keys (from non-finite points) go after
// every number, so the order stays a strict weak ordering.
int kmath_comparePointDiffDotIndex(const void* a, const void* b);

// Creates an index vector of `count` elements / releases one (its cleanup
// destroy function).
kStatus constructPointDiffDotIndexVector(kstd_vector_kmath_pointDiffDotIndexShareable* v, int32_t count);
kStatus destructPointDiffDotIndexVector(kstd_vector_kmath_pointDiffDotIndexShareable* v);

// Fills element j with (p_j, |p_j - centre|^2, j) and sorts by ascending key.
void sortByDistanceFrom(const kmath_vect& centre, const kmath_vect* points, int32_t count,
                        kmath_pointDiffDotIndex* elements);

// Stores the index fields of sorted positions 0 .. first-1 and
// first+kept .. count-1, in sorted order, into scratch (count - kept
// entries, scratchBegin its begin pointer), then assigns scratch to
// ignoredIndices. Returns the assignment's status.
kStatus storeIgnoredIndices(const kmath_pointDiffDotIndex* sorted, int32_t count, int32_t first, int32_t kept,
                            int32_t* scratchBegin, kstd_vector32* scratch, kstd_vector32* ignoredIndices);

// The work vectors of a triple-and-window search over `count` points that
// leaves k out: the sorted index, the window of the kept points, optionally
// a copy of the best window, and the ignored indices' scratch.
struct SearchVectors {
    kstd_vector_kmath_pointDiffDotIndexShareable index;
    kstd_vector_kmath_vect window;
    kstd_vector_kmath_vect bestWindow;  // constructed only when asked for
    kstd_vector32 ignored;
    kmath_pointDiffDotIndex* sorted = nullptr;
    kmath_vect* windowPoints = nullptr;
    int32_t* ignoredBegin = nullptr;
};

// Constructs the vectors in the order index (count elements), window (kept),
// bestWindow (kept, when withBestWindow), ignored (k), registers each with
// `scope` right after its creation, and takes their begin pointers. A
// failure is returned at once; what was registered stays on the scope's
// list, which the caller finishes.
template <int Capacity>
kStatus constructSearchVectors(CleanupScope<Capacity>& scope, int32_t count, int32_t kept, int32_t k,
                               bool withBestWindow, SearchVectors* v) {
    int32_t ordinal = 0;
    KORFIT_CHECK(constructPointDiffDotIndexVector(&v->index, count));
    scope.template add<destructPointDiffDotIndexVector>(ordinal++, kmath_cleanupAlways, &v->index);
    KORFIT_CHECK(kstd_vector_kmath_vect_construct(&v->window, kept));
    scope.template add<kstd_vector_kmath_vect_destruct>(ordinal++, kmath_cleanupAlways, &v->window);
    if (withBestWindow) {
        KORFIT_CHECK(kstd_vector_kmath_vect_construct(&v->bestWindow, kept));
        scope.template add<kstd_vector_kmath_vect_destruct>(ordinal++, kmath_cleanupAlways, &v->bestWindow);
    }
    KORFIT_CHECK(kstd_vector32_construct(&v->ignored, k));
    scope.template add<kstd_vector32_destruct>(ordinal++, kmath_cleanupAlways, &v->ignored);
    void* indexBegin = nullptr;
    KORFIT_CHECK(kstd_vector__getBegin(&v->index, &indexBegin));
    KORFIT_CHECK(kstd_vector_kmath_vect_getBegin(&v->window, &v->windowPoints));
    KORFIT_CHECK(kstd_vector32_getBegin(&v->ignored, &v->ignoredBegin));
    v->sorted = static_cast<kmath_pointDiffDotIndex*>(indexBegin);
    return 0;
}

}  // namespace korfit::circle
