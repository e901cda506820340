// Reference point and scale of the point-to-line fit entries.
#include "pointtoline/point_to_line_frame.h"

#include <cmath>

#include "common/power_of_two_scale.h"

namespace korfit::pointtoline {

PointToLineFrame referenceFrame(const kmath_vect* points, int32_t count) {
    return PointToLineFrame{(count > 0) ? points[0] : kmath_vect{0.0, 0.0}, 1.0};
}

void scaleAccumulatedPoints(kfit_pointLineVals* vals, PointToLineFrame* frame) {
    kfit_pointLineVals& v = *vals;
    // With unit line directions, q00 + q11 + q22 + q33 = sum w*(x^2 + y^2).
    const double meanSquare = (v.q00 + v.q11 + v.q22 + v.q33) / v.weightSum;
    const double scale = powerOfTwoNear(std::sqrt(std::fabs(meanSquare)));
    const double first = 1.0 / scale;            // terms with one point coordinate
    const double second = first * first;         // terms with two point coordinates
    // phi_0 .. phi_3 carry a point coordinate, phi_4 and phi_5 do not.
    v.q00 *= second;
    v.q01 *= second;
    v.q02 *= second;
    v.q03 *= second;
    v.q04 *= first;
    v.q05 *= first;
    v.l0 *= first;
    v.q11 *= second;
    v.q12 *= second;
    v.q13 *= second;
    v.q14 *= first;
    v.q15 *= first;
    v.l1 *= first;
    v.q22 *= second;
    v.q23 *= second;
    v.q24 *= first;
    v.q25 *= first;
    v.l2 *= first;
    v.q33 *= second;
    v.q34 *= first;
    v.q35 *= first;
    v.l3 *= first;
    frame->scale = scale;
}

kmath_xformLinear foldBack(const kmath_xformLinear& solved, const PointToLineFrame& frame) {
    const double inverseScale = 1.0 / frame.scale;
    const kmath_matrix m{solved.matrix.m00 * inverseScale, solved.matrix.m01 * inverseScale,
                         solved.matrix.m10 * inverseScale, solved.matrix.m11 * inverseScale};
    const kmath_vect& p = frame.reference;
    return kmath_xformLinear{
        kmath_vect{solved.translation.x - (m.m00 * p.x + m.m01 * p.y),
                   solved.translation.y - (m.m10 * p.x + m.m11 * p.y)},
        m};
}

}  // namespace korfit::pointtoline
