#include "line/line_moments.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/cleanup_scope.h"
#include "common/power_of_two_scale.h"
#include "korfit/status.h"

namespace korfit::line {
namespace {

// a / sqrt(a^2 + b^2) for a and b not both 0. The squares are formed as they
// are when they are representable; when their sum overflows (offsets of
// about 1e77 and more) or falls below the normal range, a and b are first
// scaled by the same power of two, which is exact and leaves the ratio as it
// is.
double cosineOfTwiceTheAngle(double a, double b) {
    const double square = a * a + b * b;
    if (square < std::numeric_limits<double>::max() && square >= 0x1p-900) [[likely]] {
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

kStatus kmath_lineFromMoments(const kmath_lineMoments* moments, kmath_shapeFLine* line) {
    if (moments->count < 2) {
        return kmath_errDegenerate;
    }
    return lineFromMomentsAndReciprocal(moments, 1.0 / moments->count, line);
}

kStatus lineFromMomentsAndReciprocal(const kmath_lineMoments* moments, double reciprocal, kmath_shapeFLine* line) {
    const kmath_lineMoments& m = *moments;
    if (m.count < 2) {
        return kmath_errDegenerate;
    }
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
