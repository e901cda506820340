/*
 * Makes one pass over the points to gather the least and largest distance from a centre and the
 * weighted RMS deviation from a radius, all in the units of `rel`.
 */
#include "circle_figures.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korform {

RadialFigures radialFigures(const kmath_vect* rel, const double* weights, int32_t count, const kmath_vect& centre,
                            double radius) {
    RadialFigures out;
    // Infinite starts let the first counted point set both extremes; if none counts, they stay
    // infinite and rms becomes 0/0.
    out.inner = std::numeric_limits<double>::infinity();
    out.outer = -std::numeric_limits<double>::infinity();
    double squares = 0.0;
    double weightSum = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const double w = weights == nullptr ? 1.0 : weights[i];
        if (!(w > 0.0)) {
            continue;
        }
        const double d = distance(rel[i], centre);
        out.inner = std::min(out.inner, d);
        out.outer = std::max(out.outer, d);
        const double e = d - radius;
        squares += w * e * e;
        weightSum += w;
    }
    out.rms = std::sqrt(squares / weightSum);
    return out;
}

}  // namespace korform
