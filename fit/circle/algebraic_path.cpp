// The algebraic path of the circle entries: the algebraic weighted fit with
// the method as its constraint, then the weighted RMS of the circle.
#include "circle/circle_paths.h"
#include "circle/circle_rms.h"
#include "common/cleanup_scope.h"

namespace korfit::circle {

kStatus kmath_circleFitAlgebraic(const kmath_vect* points, int32_t count, const double* weights,
                                 int32_t algebraicMethod, kmath_circleFitResult* result) {
    KORFIT_CHECK(kf_algebraicCircleFitWeighted(points, count, weights,
                                               static_cast<kf_algebraicCircleConstraint>(algebraicMethod), result));
    const kmath_circle circle = circleOf(*result);
    return kmath_circleFitRmsWeighted(&circle, points, count, weights, &result->rms);
}

}  // namespace korfit::circle
