/*
 * Measures how well a circle matches points by the root mean square of their signed radial
 * distances. The two status-returning functions choose the data source and the divisor, then pass
 * the points to one of two summing loops, plain or weighted. Each loop takes points in pairs where
 * SSE2 is available and leaves the rest to a scalar loop built on the same residual formula. No
 * state is kept between calls.
 */
#include "circle/circle_rms.h"

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace korfit::circle {

namespace {

// Positive outside the circle, negative inside: for centre (0, 0) and radius 4, the point (3, 4)
// gives 5 - 4 = 1.
inline double radialResidual(const kmath_circle& circle, const kmath_vect& p) {
    const double dx = p.x - circle.center.x;
    const double dy = p.y - circle.center.y;
    return std::sqrt(dx * dx + dy * dy) - circle.radius;
}

}  // namespace

// The square roots dominate this pass; on x86-64 two points share one
// packed square root (the same correctly rounded result per lane as the
// scalar one), their squares summed in two lanes that are added at the end.
double circleSquaredResidualSum(const kmath_circle& circle, const kmath_vect* points, int32_t count) {
    // Both loops share i, so the scalar one resumes where the packed one stops: with count 5,
    // pairs (0, 1) and (2, 3) are packed and point 4 is scalar. Without SSE2 the scalar loop takes
    // all points.
    int32_t i = 0;
    double sum = 0.0;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128d cx = _mm_set1_pd(circle.center.x);
    const __m128d cy = _mm_set1_pd(circle.center.y);
    const __m128d radius = _mm_set1_pd(circle.radius);
    __m128d lanes = _mm_setzero_pd();
    for (; i + 1 < count; i += 2) {
        // _mm_set_pd takes the high lane first, so points[i] lands in the low lane.
        const __m128d x = _mm_set_pd(points[i + 1].x, points[i].x);
        const __m128d y = _mm_set_pd(points[i + 1].y, points[i].y);
        const __m128d dx = _mm_sub_pd(x, cx);
        const __m128d dy = _mm_sub_pd(y, cy);
        const __m128d d = _mm_sub_pd(_mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy))), radius);
        lanes = _mm_add_pd(lanes, _mm_mul_pd(d, d));
    }
    double parts[2];
    _mm_storeu_pd(parts, lanes);
    sum = parts[0] + parts[1];
#endif
    for (; i < count; ++i) {
        const double r = radialResidual(circle, points[i]);
        sum += r * r;
    }
    return sum;
}

double circleWeightedSquaredResidualSum(const kmath_circle& circle, const kmath_vect* points, const double* weights,
                                        int32_t count, double* weightSum) {
    int32_t i = 0;
    double sum = 0.0;
    double total = 0.0;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128d cx = _mm_set1_pd(circle.center.x);
    const __m128d cy = _mm_set1_pd(circle.center.y);
    const __m128d radius = _mm_set1_pd(circle.radius);
    __m128d lanes = _mm_setzero_pd();
    __m128d weightLanes = _mm_setzero_pd();
    for (; i + 1 < count; i += 2) {
        const __m128d x = _mm_set_pd(points[i + 1].x, points[i].x);
        const __m128d y = _mm_set_pd(points[i + 1].y, points[i].y);
        // The load puts weights[i] in the low lane, matching the lane order of x and y; swapping
        // either would pair weights with the wrong points. The unaligned form lets weights start
        // at any double.
        const __m128d w = _mm_loadu_pd(weights + i);
        const __m128d dx = _mm_sub_pd(x, cx);
        const __m128d dy = _mm_sub_pd(y, cy);
        const __m128d d = _mm_sub_pd(_mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy))), radius);
        lanes = _mm_add_pd(lanes, _mm_mul_pd(_mm_mul_pd(w, d), d));
        weightLanes = _mm_add_pd(weightLanes, w);
    }
    double parts[2];
    _mm_storeu_pd(parts, lanes);
    sum = parts[0] + parts[1];
    _mm_storeu_pd(parts, weightLanes);
    total = parts[0] + parts[1];
#endif
    for (; i < count; ++i) {
        const double r = radialResidual(circle, points[i]);
        sum += weights[i] * r * r;
        total += weights[i];
    }
    *weightSum = total;
    return sum;
}

kStatus kmath_circleFitRms(const kmath_circle* circle, const kstd_vector_kmath_vect* points, double* rms) {
    *rms = 0.0;
    int32_t count = 0;
    const kmath_vect* begin = nullptr;
    // Only a negative status ends the call.
    kStatus status = kstd_vector_kmath_vect_getSize(points, &count);
    if (status < 0) {
        return status;
    }
    status = kstd_vector_kmath_vect_getBeginConst(points, &begin);
    if (status < 0) {
        return status;
    }
    *rms = std::sqrt(circleSquaredResidualSum(*circle, begin, count) / count);
    return 0;
}

kStatus kmath_circleFitRmsWeighted(const kmath_circle* circle, const kmath_vect* points, int32_t count,
                                   const double* weights, double* rms) {
    // Unit weights sum to count, so the plain loop gives the same mean without reading weights.
    if (weights == nullptr) {
        *rms = std::sqrt(circleSquaredResidualSum(*circle, points, count) / count);
        return 0;
    }
    double weightSum = 0.0;
    // Dividing by the weight sum makes the result independent of the weights' scale: residuals 1
    // and 3 with weights 3 and 1 give sqrt(12 / 4), and so do weights 6 and 2.
    const double sum = circleWeightedSquaredResidualSum(*circle, points, weights, count, &weightSum);
    *rms = std::sqrt(sum / weightSum);
    return 0;
}

}  // namespace korfit::circle
