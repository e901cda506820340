/*
 * Counts points with a NaN or infinite coordinate, which sizes splitNonFinite's vectors.
 */
#include "line/search_points.h"

#include <cmath>

namespace korfit::line {

bool isFinitePoint(const kmath_vect& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

int32_t countNonFinite(const kmath_vect* points, int32_t count) {
    int32_t bad = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Must match the test in splitNonFinite's copy loop, or its writes could overrun.
        bad += isFinitePoint(points[i]) ? 0 : 1;
    }
    return bad;
}

}  // namespace korfit::line
