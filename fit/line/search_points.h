// The point set a line search runs over. A point with a NaN or infinite
// coordinate is the worst point there is: it fits no line, so a search that
// may leave points out leaves such points out first and runs over the finite
// rest with the remaining count. SearchPoints holds that rest (the caller's
// points themselves when all are finite) and the input indices of both
// parts.
#pragma once

#include <cstdint>

#include "common/cleanup_scope.h"
#include "korfit/status.h"
#include "korrt/vectors.h"

namespace korfit::line {

struct SearchPoints {
    const kmath_vect* points = nullptr;  // the finite points, in input order
    int32_t count = 0;
    const int32_t* inputIndex = nullptr;  // input index of points[i]; null: i itself
    const int32_t* nonFinite = nullptr;   // input indices of the left-out points, ascending
    int32_t nonFiniteCount = 0;

    int32_t indexOf(int32_t i) const { return inputIndex != nullptr ? inputIndex[i] : i; }
};

bool isFinitePoint(const kmath_vect& p);

int32_t countNonFinite(const kmath_vect* points, int32_t count);

// Fills `view` for `points`. When some points are not finite, the finite
// ones and the two index lists are copied into `finite` and `indices`
// (constructed here, registered in `scope` with kind 50 under the two
// ordinals given); otherwise nothing is created.
template <int Capacity>
kStatus splitNonFinite(const kmath_vect* points, int32_t count, CleanupScope<Capacity>& scope,
                       int32_t finiteOrdinal, int32_t indicesOrdinal, kstd_vector_kmath_vect* finite,
                       kstd_vector32* indices, SearchPoints* view) {
    const int32_t bad = countNonFinite(points, count);
    if (bad == 0) {
        *view = SearchPoints{points, count, nullptr, nullptr, 0};
        return 0;
    }
    KORFIT_CHECK(kstd_vector_kmath_vect_construct(finite, count - bad));
    scope.template add<kstd_vector_kmath_vect_destruct>(finiteOrdinal, kmath_cleanupAlways, finite);
    KORFIT_CHECK(kstd_vector32_construct(indices, count));
    scope.template add<kstd_vector32_destruct>(indicesOrdinal, kmath_cleanupAlways, indices);
    kmath_vect* kept = nullptr;
    int32_t* index = nullptr;
    KORFIT_CHECK(kstd_vector_kmath_vect_getBegin(finite, &kept));
    KORFIT_CHECK(kstd_vector32_getBegin(indices, &index));
    // indices: the finite points' input indices, then the others'.
    int32_t nextFinite = 0;
    int32_t nextBad = count - bad;
    for (int32_t i = 0; i < count; ++i) {
        if (isFinitePoint(points[i])) {
            kept[nextFinite] = points[i];
            index[nextFinite++] = i;
        } else {
            index[nextBad++] = i;
        }
    }
    *view = SearchPoints{kept, count - bad, index, index + (count - bad), bad};
    return 0;
}

}  // namespace korfit::line
