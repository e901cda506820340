// lineMomentsInterleaved: the moments of a point set in one pass that keeps
// four independent partial sums per moment.
//
// Point i goes to partial sum i mod 4 (the last count mod 4 points to sums
// 0, 1, 2), and the four are added up as (s0 + s1) + (s2 + s3). Every build
// and every machine performs these same additions and products in this same
// order, so the result does not depend on which of the loops below runs:
//  - two lanes (dx, dy) per point (fit/common/lanes2.h: SSE2, or portable):
//    the sums of d, of d * d (dx^2, dy^2) and of d times d swapped (dx * dy
//    in the low lane);
//  - AVX, where the processor has it: four points per step in two
//    registers, (p0, p1) and (p2, p3), whose sums and squares are partial
//    sums 0 and 1, 2 and 3; the four products dx * dy go to one register
//    (lanes p0, p2, p1, p3), one partial sum per lane.
// None of them contracts a product and a sum into one rounding.
#include "common/lanes2.h"
#include "line/line_moments.h"

#if defined(KORFIT_LANES2_SSE2) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define KORFIT_MOMENTS_AVX 1
#endif

namespace korfit::line {
namespace {

constexpr int kInterleave = 4;

// The four partial sums of each kind: low lane x, high lane y; the products
// dx * dy in the low lane of `cross` (the high lane is not read).
struct PartialSums {
    Lanes2 sum[kInterleave];
    Lanes2 square[kInterleave];
    Lanes2 cross[kInterleave];
};

inline void addPoint(PartialSums& sums, int j, const kmath_vect& p, Lanes2 origin) {
    const Lanes2 d = Lanes2::load(p) - origin;
    sums.sum[j] += d;
    sums.square[j] += d * d;
    sums.cross[j] += d * d.swapped();
}

// Adds the points [whole, count) (fewer than four) and writes the totals.
inline void finishMoments(PartialSums& sums, const kmath_vect* points, int32_t whole, int32_t count, Lanes2 origin,
                          kmath_lineMoments& moments) {
    for (int32_t i = whole; i < count; ++i) {
        addPoint(sums, static_cast<int>(i - whole), points[i], origin);
    }
    const auto total = [](const Lanes2* partial) { return (partial[0] + partial[1]) + (partial[2] + partial[3]); };
    const Lanes2 sum = total(sums.sum);
    const Lanes2 square = total(sums.square);
    moments.sumX = sum.low();
    moments.sumY = sum.high();
    moments.sumX2 = square.low();
    moments.sumY2 = square.high();
    moments.sumXY = total(sums.cross).low();
}

void momentsInLanes(const kmath_vect* points, int32_t count, kmath_lineMoments& moments) {
    const Lanes2 origin = Lanes2::load(moments.origin);
    PartialSums sums;
    for (int j = 0; j < kInterleave; ++j) {
        sums.sum[j] = Lanes2::zero();
        sums.square[j] = Lanes2::zero();
        sums.cross[j] = Lanes2::zero();
    }
    const int32_t whole = count - count % kInterleave;
    for (int32_t i = 0; i < whole; i += kInterleave) {
        for (int j = 0; j < kInterleave; ++j) {
            addPoint(sums, j, points[i + j], origin);
        }
    }
    finishMoments(sums, points, whole, count, origin, moments);
}

#if KORFIT_MOMENTS_AVX

__attribute__((target("avx"))) void momentsAvx(const kmath_vect* points, int32_t count, kmath_lineMoments& moments) {
    const Lanes2 origin = Lanes2::load(moments.origin);
    const __m256d origin2 = _mm256_set_m128d(origin.v, origin.v);
    __m256d sum01 = _mm256_setzero_pd();
    __m256d sum23 = _mm256_setzero_pd();
    __m256d square01 = _mm256_setzero_pd();
    __m256d square23 = _mm256_setzero_pd();
    __m256d cross0213 = _mm256_setzero_pd();
    const int32_t whole = count - count % kInterleave;
    const double* coordinates = &points[0].x;
    for (int32_t i = 0; i < whole; i += kInterleave) {
        const __m256d d01 = _mm256_sub_pd(_mm256_loadu_pd(coordinates + 2 * i), origin2);
        const __m256d d23 = _mm256_sub_pd(_mm256_loadu_pd(coordinates + 2 * i + 4), origin2);
        sum01 = _mm256_add_pd(sum01, d01);
        sum23 = _mm256_add_pd(sum23, d23);
        square01 = _mm256_add_pd(square01, _mm256_mul_pd(d01, d01));
        square23 = _mm256_add_pd(square23, _mm256_mul_pd(d23, d23));
        // (dx0, dx2, dx1, dx3) times (dy0, dy2, dy1, dy3).
        cross0213 = _mm256_add_pd(cross0213,
                                  _mm256_mul_pd(_mm256_unpacklo_pd(d01, d23), _mm256_unpackhi_pd(d01, d23)));
    }
    // (A lambda would not inherit this function's instruction set.)
    const Lanes2 cross02{_mm256_castpd256_pd128(cross0213)};
    const Lanes2 cross13{_mm256_extractf128_pd(cross0213, 1)};
    PartialSums sums{
        {Lanes2{_mm256_castpd256_pd128(sum01)}, Lanes2{_mm256_extractf128_pd(sum01, 1)},
         Lanes2{_mm256_castpd256_pd128(sum23)}, Lanes2{_mm256_extractf128_pd(sum23, 1)}},
        {Lanes2{_mm256_castpd256_pd128(square01)}, Lanes2{_mm256_extractf128_pd(square01, 1)},
         Lanes2{_mm256_castpd256_pd128(square23)}, Lanes2{_mm256_extractf128_pd(square23, 1)}},
        {cross02, cross13, cross02.highTwice(), cross13.highTwice()},
    };
    finishMoments(sums, points, whole, count, origin, moments);
}

#endif

}  // namespace

kmath_lineMoments lineMomentsInterleaved(const kmath_vect* points, int32_t count) {
    kmath_lineMoments moments = lineMomentsAbout(count > 0 ? points[0] : kmath_vect{0.0, 0.0});
    if (count <= 0) {
        return moments;
    }
    moments.count = count;
#if KORFIT_MOMENTS_AVX
    if (__builtin_cpu_supports("avx")) {
        momentsAvx(points, count, moments);
        return moments;
    }
#endif
    momentsInLanes(points, count, moments);
    return moments;
}

}  // namespace korfit::line
