#include "line/line_moments.h"

#include <cmath>

#include "common/cleanup_scope.h"
#include "korfit/status.h"

namespace korfit::line {

kmath_lineMoments lineMomentsOf(const kmath_vect* points, int32_t count) {
    kmath_lineMoments moments = lineMomentsAbout(count > 0 ? points[0] : kmath_vect{0.0, 0.0});
    for (int32_t i = 0; i < count; ++i) {
        lineMomentsAdd(moments, points[i]);
    }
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
    const double q = a / std::sqrt(a * a + b * b);  // cos of twice the direction angle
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
