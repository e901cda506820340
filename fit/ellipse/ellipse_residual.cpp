// The radial residual of an ellipse: the distance of each point from the
// ellipse along the ray from the centre through the point.
#include <algorithm>
#include <cmath>

#include "common/cleanup_scope.h"
#include "ellipse/ellipse_algorithms.h"

namespace korfit::ellipse {

// Gathers what squared() needs once per ellipse, so the inverse is not recomputed for each point.
// A failing step returns early and can leave the residual partly filled.
kStatus radialResidualOf(const kmath_shapeEllipse* ellipse, RadialResidual* residual) {
    kmath_xformLinear xform;
    kmath_xformLinear inverse;
    double radii[2];
    KORFIT_CHECK(kmath_shapeEllipse_getXform(ellipse, &xform));
    KORFIT_CHECK(kmath_xformLinear_getInverse(&xform, &inverse));
    KORFIT_CHECK(kmath_shapeEllipse_getCenter(ellipse, &residual->centre));
    KORFIT_CHECK(kmath_shapeEllipse_getRadii(ellipse, radii));
    residual->toCircle = inverse.matrix;
    // At the centre the ray has no direction, so the smaller radius is used, squared to match the
    // summed terms: radii 5 and 3 give 9.
    residual->atCentre = std::min(radii[0], radii[1]) * std::min(radii[0], radii[1]);
    return 0;
}

kStatus ellipseRadialRms(const kmath_shapeEllipse* ellipse, const kmath_vect* points, int32_t count, double* rms) {
    *rms = 0.0;
    RadialResidual residual;
    KORFIT_CHECK(radialResidualOf(ellipse, &residual));
    // In vector order.
    double sum = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        // Floating-point addition is not associative, so another order could change the last bits.
        sum += residual.squared(points[i]);
    }
    *rms = std::sqrt(sum / count);
    return 0;
}

kStatus kmath_ellipseFitRms(const kmath_shapeEllipse* ellipse, const kstd_vector_kmath_vect* points, double* rms) {
    const kmath_vect* begin = nullptr;
    int32_t count = 0;
    // If this fails, *rms keeps its old value, since only ellipseRadialRms clears it.
    KORFIT_CHECK(kstd_vector_kmath_vect_getBeginSizeConst(points, &begin, &count));
    return ellipseRadialRms(ellipse, begin, count, rms);
}

}  // namespace korfit::ellipse
