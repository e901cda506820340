// Stand-ins for the fixed-radius path and the geometric refinement, which
// are not built yet: they refuse the request with kmath_errBadMode instead
// of returning a circle that ignores it. They write nothing.
#include "circle/circle_paths.h"

namespace korfit::circle {

kStatus kmath_circleFitFixedRadiusIgnoring(const kstd_vector_kmath_vect*, double, int32_t, kmath_circle*, double*,
                                           kstd_vector32*) {
    return kmath_errBadMode;
}

kStatus kmath_circleFitRefineVector(const kstd_vector_kmath_vect*, const kstd_vectord*, const kmath_circleFitParams*,
                                    const kmath_circleFitResult*, kmath_circleFitResult*) {
    return kmath_errBadMode;
}

kStatus kmath_circleFitRefine(const kmath_vect*, const double*, int32_t, const kmath_circleFitParams*,
                              const kmath_circleFitResult*, kmath_circleFitResult*) {
    return kmath_errBadMode;
}

}  // namespace korfit::circle
