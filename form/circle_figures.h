// The radial figures of a reference circle over a profile: the least and
// largest distance from the centre and the RMS deviation from a radius.
#pragma once

#include <cstdint>

#include "form_frame.h"

namespace korform {

struct RadialFigures {
    double inner = 0.0;  // least distance of a point (of positive weight) from the centre
    double outer = 0.0;  // largest distance
    double rms = 0.0;    // sqrt(sum w (d - radius)^2 / sum w)
};

RadialFigures radialFigures(const kmath_vect* rel, const double* weights, int32_t count, const kmath_vect& centre,
                            double radius);

}  // namespace korform
