#include "line/line_moments.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/cleanup_scope.h"
#include "common/power_of_two_scale.h"
#include "korfit/status.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KORFIT_LINE_MOMENTS_SSE2 1
#endif

namespace korfit::line {
namespace {

constexpr int kInterleave = 4;  // partial sums per moment in lineMomentsInterleaved

// a / sqrt(a^2 + b^2) for a and b not both 0. The squares are formed as they
// are when they are representable; when their sum overflows (offsets of
// about 1e77 and more) or falls below the normal range, a and b are first
// scaled by the same power of two, which is exact and leaves the ratio as it
// is.
double cosineOfTwiceTheAngle(double a, double b) {
    const double square = a * a + b * b;
    if (square < std::numeric_limits<double>::max() && square >= 0x1p-900) {
        return a / std::sqrt(square);
    }
    const double scale = 1.0 / powerOfTwoNear(std::max(std::fabs(a), std::fabs(b)));
    const double scaledA = a * scale;
    const double scaledB = b * scale;
    return scaledA / std::sqrt(scaledA * scaledA + scaledB * scaledB);
}

}  // namespace

kmath_lineMoments lineMomentsOf(const kmath_vect* points, int32_t count) {
    kmath_lineMoments moments = lineMomentsAbout(count > 0 ? points[0] : kmath_vect{0.0, 0.0});
    for (int32_t i = 0; i < count; ++i) {
        lineMomentsAdd(moments, points[i]);
    }
    return moments;
}

kmath_lineMoments lineMomentsInterleaved(const kmath_vect* points, int32_t count) {
    kmath_lineMoments moments = lineMomentsAbout(count > 0 ? points[0] : kmath_vect{0.0, 0.0});
    if (count <= 0) {
        return moments;
    }
    moments.count = count;
    const int32_t whole = count - count % kInterleave;
#if KORFIT_LINE_MOMENTS_SSE2
    // Each point as one register (dx, dy): the sum of d, of d*d (dx^2, dy^2)
    // and of d times d swapped (dx*dy twice). Lane by lane these are the
    // additions and products of the portable loop below, in the same order.
    const __m128d origin = _mm_set_pd(moments.origin.y, moments.origin.x);
    __m128d sum[kInterleave];
    __m128d square[kInterleave];
    __m128d cross[kInterleave];
    for (int j = 0; j < kInterleave; ++j) {
        sum[j] = _mm_setzero_pd();
        square[j] = _mm_setzero_pd();
        cross[j] = _mm_setzero_pd();
    }
    const auto add = [&](int j, const kmath_vect& p) {
        const __m128d d = _mm_sub_pd(_mm_set_pd(p.y, p.x), origin);
        sum[j] = _mm_add_pd(sum[j], d);
        square[j] = _mm_add_pd(square[j], _mm_mul_pd(d, d));
        cross[j] = _mm_add_pd(cross[j], _mm_mul_pd(d, _mm_shuffle_pd(d, d, 1)));
    };
    for (int32_t i = 0; i < whole; i += kInterleave) {
        for (int j = 0; j < kInterleave; ++j) {
            add(j, points[i + j]);
        }
    }
    for (int32_t i = whole; i < count; ++i) {
        add(static_cast<int>(i - whole), points[i]);
    }
    const __m128d totalSum = _mm_add_pd(_mm_add_pd(sum[0], sum[1]), _mm_add_pd(sum[2], sum[3]));
    const __m128d totalSquare = _mm_add_pd(_mm_add_pd(square[0], square[1]), _mm_add_pd(square[2], square[3]));
    const __m128d totalCross = _mm_add_pd(_mm_add_pd(cross[0], cross[1]), _mm_add_pd(cross[2], cross[3]));
    double lanes[2];
    _mm_storeu_pd(lanes, totalSum);
    moments.sumX = lanes[0];
    moments.sumY = lanes[1];
    _mm_storeu_pd(lanes, totalSquare);
    moments.sumX2 = lanes[0];
    moments.sumY2 = lanes[1];
    _mm_storeu_pd(lanes, totalCross);
    moments.sumXY = lanes[0];
#else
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

kStatus kmath_lineFromMoments(const kmath_lineMoments* moments, kmath_shapeFLine* line) {
    const kmath_lineMoments& m = *moments;
    const int32_t n = m.count;
    if (n < 2) {
        return kmath_errDegenerate;
    }
    const double reciprocal = 1.0 / n;
    const double mx = m.sumX * reciprocal;
    const double my = m.sumY * reciprocal;
    // a = Sxx - Syy and b = 2 Sxy of the centred scatter.
    const double b = 2.0 * (m.sumXY - m.sumX * my);
    const double a = (m.sumX2 - m.sumX * mx) - (m.sumY2 - m.sumY * my);
    if (a == 0.0 && b == 0.0) {
        return kmath_errDegenerate;
    }
    const double q = cosineOfTwiceTheAngle(a, b);
    double s = std::sqrt((1.0 - q) * 0.5);
    double c = std::sqrt((1.0 + q) * 0.5);
    if (b < 0.0) {
        c = -c;
    }
    // Signed distance of the centroid, in the caller's coordinates.
    const double centroidX = m.origin.x + mx;
    const double centroidY = m.origin.y + my;
    double d = c * centroidY - s * centroidX;
    if (d < 0.0) {
        c = -c;
        s = -s;
        d = -d;
    }
    return kmath_shapeFLine_initCosSinDistance(line, c, s, d);
}

kStatus kmath_lineResidualSum(const kmath_lineMoments* moments, const kmath_shapeFLine* line, double* sum) {
    double c = 0.0;
    double s = 0.0;
    KORFIT_CHECK(kmath_shapeFLine_getCosine(line, &c));
    KORFIT_CHECK(kmath_shapeFLine_getSine(line, &s));
    const kmath_lineMoments& m = *moments;
    const double d = localDistance(m.origin, c, s, line->distance);
    *sum = s * s * m.sumX2 + c * c * m.sumY2 + 2.0 * d * (s * m.sumX - c * m.sumY) + d * d * m.count -
           2.0 * s * c * m.sumXY;
    return 0;
}

}  // namespace korfit::line
