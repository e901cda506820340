// The sets of left-out points whose windows a search has already scored.
// Many candidate centres order the points alike, so that their windows leave
// out the same points: such a window has the same points, hence the same
// circle and RMS (up to the rounding of the summation order), and a later
// copy can never be strictly better than the first, which was already
// compared. The table is fixed in size: once half full it stops taking new
// sets, which costs repeated work but never changes a result.
#pragma once

#include <cstdint>

#include "common/cleanup_scope.h"
#include "korrt/vectors.h"

namespace korfit::circle {

class ExcludedSetCache {
public:
    // Creates the table for sets of k indices, sized for about `expectedSets`
    // sets (within fixed bounds), and registers it with `scope` under
    // `ordinal`. A failure is returned at once (nothing registered).
    template <int Capacity>
    kStatus construct(CleanupScope<Capacity>& scope, int32_t ordinal, int32_t k, int64_t expectedSets) {
        k_ = k;
        slots_ = slotCountFor(k, expectedSets);
        KORFIT_CHECK(kstd_vector32_construct(&table_, static_cast<int32_t>(int64_t{slots_} * (k + 1))));
        scope.template add<kstd_vector32_destruct>(ordinal, kmath_cleanupAlways, &table_);
        return kstd_vector32_getBegin(&table_, &begin_);
    }

    // True when the set `sortedIndices` (k ascending indices) was recorded
    // before; otherwise records it (while there is room) and returns false.
    bool seenBefore(const int32_t* sortedIndices);

private:
    static int32_t slotCountFor(int32_t k, int64_t expectedSets);

    kstd_vector32 table_{};
    int32_t* begin_ = nullptr;
    int32_t k_ = 0;
    int32_t slots_ = 0;
    int32_t used_ = 0;
};

}  // namespace korfit::circle
