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

// Discards points that lie deep inside the set, cheaply: k + 1 disjoint
// octagons are taken, each from the extreme points in eight directions of
// the points not used yet; a point strictly inside all of them has, in every
// direction, k + 1 points strictly beyond it, so it lies strictly inside the
// hull of the set left by removing any k points (and on none of the first
// k + 1 convex layers). Writes the indices of the other points, ascending,
// into `kept` and returns their number; `mark` is scratch of `count`.
int32_t keepShallowPoints(const kmath_vect* points, int32_t count, int32_t layers, int32_t* kept, int32_t* mark);

// Peels `layers` layers off the points subset[0 .. subsetCount):
// layerOf[i] (indexed by point) receives the 1-based layer of point i, or 0
// when it lies deeper; points outside the subset are left alone. `hull`
// receives the vertices of the first layer in counter-clockwise order (no
// collinear vertices) and hullCount their number. `order` is scratch of
// subsetCount elements, `chain` scratch of 2 * subsetCount + 2.
void peelConvexLayers(const kmath_vect* points, const int32_t* subset, int32_t subsetCount, int32_t layers,
                      int32_t* layerOf, int32_t* order, int32_t* chain, int32_t* hull, int32_t* hullCount);

}  // namespace korfit::line
