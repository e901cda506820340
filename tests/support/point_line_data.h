// Point-to-line correspondences for tests: points, the affine map that takes
// them onto their lines, and lines through the mapped points at random
// angles.
#pragma once

#include <cmath>
#include <numbers>
#include <vector>

#include "pairwise_reference.h"

namespace korfit_test {

struct Correspondences {
    std::vector<kmath_vect> points;
    std::vector<kmath_shapeFLine> lines;
};

// n points in [-extent, extent]^2 and, for each, a line at a random angle
// through its image under t, moved off it by normal noise of sigma.
inline Correspondences pointLineData(SeededRng& rng, const Affine& t, int n, double extent, double sigma = 0.0) {
    Correspondences c;
    c.points = randomPoints(rng, n, extent);
    for (const kmath_vect& p : c.points) {
        const kmath_vect q = t.apply(p);
        kmath_shapeFLine line = lineThrough(q, rng.uniform(-std::numbers::pi, std::numbers::pi));
        line.distance += (sigma > 0.0) ? rng.normal(sigma) : 0.0;
        c.lines.push_back(line);
    }
    return c;
}

// The same correspondences with points scaled by s and shifted by
// pointOffset, and lines scaled by s and shifted by lineOffset: the fitted
// map becomes (M, s*t + lineOffset - M*pointOffset).
inline Correspondences placed(const Correspondences& c, double s, kmath_vect pointOffset, kmath_vect lineOffset) {
    Correspondences out;
    out.points = scaledShifted(c.points, s, pointOffset);
    for (const auto& line : c.lines) {
        out.lines.push_back(scaledShiftedLine(line, s, lineOffset));
    }
    return out;
}

inline Affine placedTransform(const Affine& t, double s, kmath_vect pointOffset, kmath_vect lineOffset) {
    Affine out = t;
    out.tx = s * t.tx + lineOffset.x - (t.m00 * pointOffset.x + t.m01 * pointOffset.y);
    out.ty = s * t.ty + lineOffset.y - (t.m10 * pointOffset.x + t.m11 * pointOffset.y);
    return out;
}

}  // namespace korfit_test
