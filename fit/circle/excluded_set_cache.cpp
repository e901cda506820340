#include "circle/excluded_set_cache.h"

namespace korfit::circle {

namespace {

// The table holds at most this many int32 entries (16 MiB), whatever k.
constexpr int64_t kMaxTableEntries = int64_t{1} << 22;
constexpr int32_t kMinSlots = 16;

// A slot is (hash, k indices); hash 0 marks a free slot.
uint32_t hashOf(const int32_t* indices, int32_t k) {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int32_t i = 0; i < k; ++i) {
        h ^= static_cast<uint32_t>(indices[i]);
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    const auto folded = static_cast<uint32_t>(h ^ (h >> 32));
    return folded == 0 ? 1u : folded;
}

}  // namespace

int32_t ExcludedSetCache::slotCountFor(int32_t k, int64_t expectedSets) {
    // Power-of-two slot counts within the cap. For a k so large that even
    // kMinSlots would pass it: one slot, which never records (the table
    // fills to half its slots at most), so every window is scored.
    const int64_t most = kMaxTableEntries / (int64_t{k} + 1);
    int64_t slots = most >= kMinSlots ? kMinSlots : 1;
    while (slots < 2 * expectedSets && slots * 2 <= most) {
        slots *= 2;
    }
    return static_cast<int32_t>(slots);
}

bool ExcludedSetCache::seenBefore(const int32_t* sortedIndices) {
    const uint32_t hash = hashOf(sortedIndices, k_);
    const int32_t width = k_ + 1;
    const auto mask = static_cast<uint32_t>(slots_ - 1);
    for (uint32_t slot = hash & mask;; slot = (slot + 1) & mask) {
        int32_t* entry = begin_ + static_cast<int64_t>(slot) * width;
        if (entry[0] == 0) {
            // Half full at most, so that probes stay short and always end.
            if (2 * (used_ + 1) <= slots_) {
                entry[0] = static_cast<int32_t>(hash);
                for (int32_t i = 0; i < k_; ++i) {
                    entry[1 + i] = sortedIndices[i];
                }
                ++used_;
            }
            return false;
        }
        if (entry[0] == static_cast<int32_t>(hash)) {
            bool same = true;
            for (int32_t i = 0; i < k_ && same; ++i) {
                same = entry[1 + i] == sortedIndices[i];
            }
            if (same) {
                return true;
            }
        }
    }
}

}  // namespace korfit::circle
