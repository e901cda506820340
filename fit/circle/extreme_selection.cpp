#include "circle/extreme_selection.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#include <immintrin.h>
#define KORFIT_SELECTION_AVX2 1
#endif

namespace korfit::circle {

namespace {

// Running selection over the points in input order. low is ascending, high
// descending (high[0] the farthest). A later point ranks after an earlier
// one with the same key, so it enters low only with a strictly smaller key
// than low's last, and high already with an equal one.
class ExtremeLists {
public:
    ExtremeLists(int32_t k, kmath_pointDiffDotIndex* low, kmath_pointDiffDotIndex* high)
        : k_(k), low_(low), high_(high) {}

    // The first k points fill both lists.
    void seed(const kmath_vect& p, double key, int32_t index, int32_t filled) {
        insertLow(p, key, index, filled);
        insertHigh(p, key, index, filled);
    }

    double lowLimit() const { return low_[k_ - 1].key; }
    double highLimit() const { return high_[k_ - 1].key; }

    void offer(const kmath_vect& p, double key, int32_t index) {
        if (key < low_[k_ - 1].key) {
            insertLow(p, key, index, k_ - 1);
        }
        if (key >= high_[k_ - 1].key) {
            insertHigh(p, key, index, k_ - 1);
        }
    }

private:
    // Inserts into the first `used` + 1 slots, dropping the last one.
    void insertLow(const kmath_vect& p, double key, int32_t index, int32_t used) {
        int32_t i = used;
        while (i > 0 && key < low_[i - 1].key) {
            low_[i] = low_[i - 1];
            --i;
        }
        low_[i] = kmath_pointDiffDotIndex{p, key, index, 0};
    }
    void insertHigh(const kmath_vect& p, double key, int32_t index, int32_t used) {
        int32_t i = used;
        while (i > 0 && key >= high_[i - 1].key) {
            high_[i] = high_[i - 1];
            --i;
        }
        high_[i] = kmath_pointDiffDotIndex{p, key, index, 0};
    }

    int32_t k_;
    kmath_pointDiffDotIndex* low_;
    kmath_pointDiffDotIndex* high_;
};

inline double keyOf(const kmath_vect& centre, const kmath_vect& p) {
    const double dx = p.x - centre.x;
    const double dy = p.y - centre.y;
    return dx * dx + dy * dy;
}

#if defined(KORFIT_SELECTION_AVX2)
// The scan from `from` on, four keys per step where the processor has AVX2
// (chosen at run time): the same keys, formed lane by lane as keyOf forms
// them (a horizontal add adds dx^2 and dy^2 of one point), so the same
// selection. Only the lanes outside the limits are offered, in index order;
// limits only tighten, so a lane inside stays inside. Returns where it
// stopped.
__attribute__((target("avx2"))) int32_t scanFourAtATime(const kmath_vect& centre, const kmath_vect* points,
                                                        int32_t from, int32_t count, ExtremeLists& lists) {
    const __m256d c = _mm256_set_pd(centre.y, centre.x, centre.y, centre.x);
    __m256d lowLimit = _mm256_set1_pd(lists.lowLimit());
    __m256d highLimit = _mm256_set1_pd(lists.highLimit());
    int32_t j = from;
    for (; j + 3 < count; j += 4) {
        const __m256d d01 = _mm256_sub_pd(_mm256_loadu_pd(&points[j].x), c);
        const __m256d d23 = _mm256_sub_pd(_mm256_loadu_pd(&points[j + 2].x), c);
        // (key j, key j+2, key j+1, key j+3)
        const __m256d keys = _mm256_hadd_pd(_mm256_mul_pd(d01, d01), _mm256_mul_pd(d23, d23));
        const __m256d outside = _mm256_or_pd(_mm256_cmp_pd(keys, lowLimit, _CMP_LT_OQ),
                                             _mm256_cmp_pd(keys, highLimit, _CMP_GE_OQ));
        const int mask = _mm256_movemask_pd(outside);
        if (mask != 0) {
            double lanes[4];
            _mm256_storeu_pd(lanes, keys);
            constexpr int kLaneOf[4] = {0, 2, 1, 3};  // point j + t sits in lane kLaneOf[t]
            for (int t = 0; t < 4; ++t) {
                if ((mask >> kLaneOf[t]) & 1) {
                    lists.offer(points[j + t], lanes[kLaneOf[t]], j + t);
                }
            }
            lowLimit = _mm256_set1_pd(lists.lowLimit());
            highLimit = _mm256_set1_pd(lists.highLimit());
        }
    }
    return j;
}

// The processor's feature bits, as the compiler's support library keeps
// them (set once when it is loaded).
bool haveAvx2() {
    return __builtin_cpu_supports("avx2") != 0;
}
#endif

}  // namespace

void selectExtremes(const kmath_vect& centre, const kmath_vect* points, int32_t count, int32_t k,
                    kmath_pointDiffDotIndex* low, kmath_pointDiffDotIndex* high) {
    ExtremeLists lists(k, low, high);
    for (int32_t j = 0; j < k; ++j) {
        lists.seed(points[j], keyOf(centre, points[j]), j, j);
    }
    int32_t j = k;
#if defined(KORFIT_SELECTION_AVX2)
    if (haveAvx2()) {
        j = scanFourAtATime(centre, points, j, count, lists);
    }
#endif
#if defined(__SSE2__) || defined(_M_X64)
    // Two keys per step, formed lane by lane exactly as keyOf forms them;
    // most points fall strictly between the two limits and are passed over
    // without a branch per point.
    const __m128d c = _mm_set_pd(centre.y, centre.x);
    __m128d lowLimit = _mm_set1_pd(lists.lowLimit());
    __m128d highLimit = _mm_set1_pd(lists.highLimit());
    for (; j + 1 < count; j += 2) {
        const __m128d d0 = _mm_sub_pd(_mm_loadu_pd(&points[j].x), c);
        const __m128d d1 = _mm_sub_pd(_mm_loadu_pd(&points[j + 1].x), c);
        const __m128d s0 = _mm_mul_pd(d0, d0);
        const __m128d s1 = _mm_mul_pd(d1, d1);
        const __m128d keys = _mm_add_pd(_mm_unpacklo_pd(s0, s1), _mm_unpackhi_pd(s0, s1));
        const __m128d outside = _mm_or_pd(_mm_cmplt_pd(keys, lowLimit), _mm_cmpge_pd(keys, highLimit));
        if (_mm_movemask_pd(outside) != 0) {
            double pair[2];
            _mm_storeu_pd(pair, keys);
            lists.offer(points[j], pair[0], j);
            lists.offer(points[j + 1], pair[1], j + 1);
            lowLimit = _mm_set1_pd(lists.lowLimit());
            highLimit = _mm_set1_pd(lists.highLimit());
        }
    }
#endif
    for (; j < count; ++j) {
        lists.offer(points[j], keyOf(centre, points[j]), j);
    }
    // high into position order: the farthest last.
    for (int32_t i = 0, e = k - 1; i < e; ++i, --e) {
        const kmath_pointDiffDotIndex t = high[i];
        high[i] = high[e];
        high[e] = t;
    }
}

}  // namespace korfit::circle
