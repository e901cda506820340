// The frame in which the point-to-line fit entries accumulate: points taken
// about a reference point (the first point) and on a power-of-two scale near
// their spread, so that the normal equations are as well conditioned far
// from the origin and in any unit as near it. The lines are not moved.
#pragma once

#include "korfit/point_to_line_fit.h"

namespace korfit::pointtoline {

struct PointToLineFrame {
    kmath_vect reference;  // subtracted from every point before accumulation
    double scale;          // the shifted points are divided by this
};

// The first point as reference (the origin without points), scale 1.
PointToLineFrame referenceFrame(const kmath_vect* points, int32_t count);

// Chooses the scale from an accumulator filled with shifted points (the
// power of two nearest their RMS distance from the reference) and rescales
// the accumulator to it exactly. A zero, negative or non-finite spread or
// weight sum keeps the scale 1.
void scaleAccumulatedPoints(kfit_pointLineVals* vals, PointToLineFrame* frame);

// The transform for the caller's points from one solved in the frame:
// M = M' / scale, t = t' - M * reference.
kmath_xformLinear foldBack(const kmath_xformLinear& solved, const PointToLineFrame& frame);

}  // namespace korfit::pointtoline
