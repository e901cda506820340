// The radial residual of an ellipse: the distance of each point from the
// ellipse along the ray from the centre through the point.
#include <algorithm>
#include <cmath>

#include "common/cleanup_scope.h"
#include "ellipse/ellipse_algorithms.h"

namespace korfit::ellipse {

kStatus ellipseRadialRms(const kmath_shapeEllipse* ellipse, const kmath_vect* points, int32_t count, double* rms) {
    *rms = 0.0;
    kmath_xformLinear xform;
    kmath_xformLinear inverse;
    kmath_vect centre;
    double radii[2];
    KORFIT_CHECK(kmath_shapeEllipse_getXform(ellipse, &xform));
    KORFIT_CHECK(kmath_xformLinear_getInverse(&xform, &inverse));
    KORFIT_CHECK(kmath_shapeEllipse_getCenter(ellipse, &centre));
    KORFIT_CHECK(kmath_shapeEllipse_getRadii(ellipse, radii));
    const kmath_matrix& toCircle = inverse.matrix;
    const double atCentre = std::min(radii[0], radii[1]) * std::min(radii[0], radii[1]);
    const auto squaredResidual = [&](const kmath_vect& p) {
        const double vx = p.x - centre.x;
        const double vy = p.y - centre.y;
        // q: the point in the frame where the ellipse is the unit circle.
        const double qx = toCircle.m00 * vx + toCircle.m01 * vy;
        const double qy = toCircle.m10 * vx + toCircle.m11 * vy;
        const double q2 = qx * qx + qy * qy;
        // The ellipse point on the ray is v / |q|, so the residual vector is
        // v * (1 - 1/|q|); a point at the centre (q exactly 0) counts as the
        // smaller radius.
        const double factor = 1.0 - 1.0 / std::sqrt(q2);
        const double wx = vx * factor;
        const double wy = vy * factor;
        return (q2 == 0.0) ? atCentre : wx * wx + wy * wy;
    };
    // In vector order.
    double sum = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        sum += squaredResidual(points[i]);
    }
    *rms = std::sqrt(sum / count);
    return 0;
}

kStatus kmath_ellipseFitRms(const kmath_shapeEllipse* ellipse, const kstd_vector_kmath_vect* points, double* rms) {
    const kmath_vect* begin = nullptr;
    int32_t count = 0;
    KORFIT_CHECK(kstd_vector_kmath_vect_getBeginSizeConst(points, &begin, &count));
    return ellipseRadialRms(ellipse, begin, count, rms);
}

}  // namespace korfit::ellipse
