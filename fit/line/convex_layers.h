// Convex layers of a point set, for the minimum-zone search: the narrowest
// band holding all but k points lies flush with two points on the boundary
// of the kept points' hull, and every such point lies on one of the first
// k + 1 layers (a point inside k + 1 nested layers stays inside the hull of
// any one of them left whole by removing k points).
#pragma once

#include <cstdint>

#include "korrt/geometry.h"

namespace korfit::line {

// Orientation of p against the directed line a -> b: positive on its left.
// Evaluated in long double; callers allow for its rounding through
// orientationSlack.
long double orientation(const kmath_vect& a, const kmath_vect& b, const kmath_vect& p);

// A bound on the rounding of orientation(a, b, p): values within it of 0
// may be of either sign.
long double orientationSlack(const kmath_vect& a, const kmath_vect& b, const kmath_vect& p);

// Peels `layers` layers off the `count` points: layerOf[i] receives the
// 1-based layer of point i, or 0 when it lies deeper. `hull` receives the
// vertices of the first layer in counter-clockwise order (no collinear
// vertices) and hullCount their number. `order` is scratch of `count`
// elements, `chain` scratch of 2 * count + 2.
void peelConvexLayers(const kmath_vect* points, int32_t count, int32_t layers, int32_t* layerOf, int32_t* order,
                      int32_t* chain, int32_t* hull, int32_t* hullCount);

}  // namespace korfit::line
