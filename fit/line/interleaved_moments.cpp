// lineMomentsInterleaved: the moments of a point set in one pass that keeps
// four independent partial sums per moment.
//
// Point i goes to partial sum i mod 4 (the last count mod 4 points to sums
// 0, 1, 2), and the four are added up as (s0 + s1) + (s2 + s3). Every build
// and every machine performs these same additions and products in this same
// order, so the result does not depend on which of the loops below runs:
//  - the portable loop, on separate doubles;
//  - SSE2, one register (dx, dy) per point: the sums of d, of d * d
//    (dx^2, dy^2) and of d times d swapped (dx * dy in lane 0);
//  - AVX, where the processor has it: four points per step in two
//    registers, (p0, p1) and (p2, p3), whose sums and squares are partial
//    sums 0 and 1, 2 and 3; the four products dx * dy go to one register
//    (lanes p0, p2, p1, p3), one partial sum per lane.
// None of them contracts a product and a sum into one rounding.
#include "line/line_moments.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KORFIT_MOMENTS_SSE2 1
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define KORFIT_MOMENTS_AVX 1
#endif
#endif

namespace korfit::line {
namespace {

constexpr int kInterleave = 4;

#if KORFIT_MOMENTS_SSE2

// The four partial sums of each kind: lane 0 for x and lane 1 for y; the
// products dx * dy in lane 0 of `cross` (lane 1 is not read).
struct PartialSums {
    __m128d sum[kInterleave];
    __m128d square[kInterleave];
    __m128d cross[kInterleave];
};

inline void addPoint(PartialSums& sums, int j, const kmath_vect& p, __m128d origin) {
    const __m128d d = _mm_sub_pd(_mm_set_pd(p.y, p.x), origin);
    sums.sum[j] = _mm_add_pd(sums.sum[j], d);
    sums.square[j] = _mm_add_pd(sums.square[j], _mm_mul_pd(d, d));
    sums.cross[j] = _mm_add_pd(sums.cross[j], _mm_mul_pd(d, _mm_shuffle_pd(d, d, 1)));
}

// Adds the points [whole, count) (fewer than four) and writes the totals.
inline void finishMoments(PartialSums& sums, const kmath_vect* points, int32_t whole, int32_t count, __m128d origin,
                          kmath_lineMoments& moments) {
    for (int32_t i = whole; i < count; ++i) {
        addPoint(sums, static_cast<int>(i - whole), points[i], origin);
    }
    const auto total = [](const __m128d* partial) {
        return _mm_add_pd(_mm_add_pd(partial[0], partial[1]), _mm_add_pd(partial[2], partial[3]));
    };
    double lanes[2];
    _mm_storeu_pd(lanes, total(sums.sum));
    moments.sumX = lanes[0];
    moments.sumY = lanes[1];
    _mm_storeu_pd(lanes, total(sums.square));
    moments.sumX2 = lanes[0];
    moments.sumY2 = lanes[1];
    moments.sumXY = _mm_cvtsd_f64(total(sums.cross));
}

void momentsSse2(const kmath_vect* points, int32_t count, kmath_lineMoments& moments) {
    const __m128d origin = _mm_set_pd(moments.origin.y, moments.origin.x);
    PartialSums sums;
    for (int j = 0; j < kInterleave; ++j) {
        sums.sum[j] = _mm_setzero_pd();
        sums.square[j] = _mm_setzero_pd();
        sums.cross[j] = _mm_setzero_pd();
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
    const __m128d origin = _mm_set_pd(moments.origin.y, moments.origin.x);
    const __m256d origin2 = _mm256_set_m128d(origin, origin);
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
    const __m128d cross02 = _mm256_castpd256_pd128(cross0213);
    const __m128d cross13 = _mm256_extractf128_pd(cross0213, 1);
    PartialSums sums{
        {_mm256_castpd256_pd128(sum01), _mm256_extractf128_pd(sum01, 1), _mm256_castpd256_pd128(sum23),
         _mm256_extractf128_pd(sum23, 1)},
        {_mm256_castpd256_pd128(square01), _mm256_extractf128_pd(square01, 1), _mm256_castpd256_pd128(square23),
         _mm256_extractf128_pd(square23, 1)},
        {cross02, cross13, _mm_unpackhi_pd(cross02, cross02), _mm_unpackhi_pd(cross13, cross13)},
    };
    finishMoments(sums, points, whole, count, origin, moments);
}

#endif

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
    } else {
        momentsSse2(points, count, moments);
    }
#elif KORFIT_MOMENTS_SSE2
    momentsSse2(points, count, moments);
#else
    const int32_t whole = count - count % kInterleave;
    double x[kInterleave] = {};
    double y[kInterleave] = {};
    double xx[kInterleave] = {};
    double yy[kInterleave] = {};
    double xy[kInterleave] = {};
    const auto add = [&](int j, const kmath_vect& p) {
        const double dx = p.x - moments.origin.x;
        const double dy = p.y - moments.origin.y;
        x[j] += dx;
        y[j] += dy;
        xx[j] += dx * dx;
        yy[j] += dy * dy;
        xy[j] += dx * dy;
    };
    for (int32_t i = 0; i < whole; i += kInterleave) {
        for (int j = 0; j < kInterleave; ++j) {
            add(j, points[i + j]);
        }
    }
    for (int32_t i = whole; i < count; ++i) {
        add(static_cast<int>(i - whole), points[i]);
    }
    moments.sumX = (x[0] + x[1]) + (x[2] + x[3]);
    moments.sumY = (y[0] + y[1]) + (y[2] + y[3]);
    moments.sumX2 = (xx[0] + xx[1]) + (xx[2] + xx[3]);
    moments.sumY2 = (yy[0] + yy[1]) + (yy[2] + yy[3]);
    moments.sumXY = (xy[0] + xy[1]) + (xy[2] + xy[3]);
#endif
    return moments;
}

}  // namespace korfit::line
