// The extreme points of a set across a fixed fan of directions, for bounds
// that must hold across every direction at once.
//
// The fan has kDirections unit directions around the circle, spaced evenly
// in a pseudo-angle (no trigonometry), and symmetric: direction j +
// kDirections / 2 is exactly -direction(j). For each direction the fan keeps
// the `depth` largest keys u . (p - centre) and their point indices. Any
// unit u between directions j and j + 1 is a combination a u_j + b u_{j+1}
// with a, b >= 0, so u . (p - centre) <= a key_j(p) + b key_{j+1}(p): the
// extremes at the two neighbours bound the extremes at u, exactly up to
// rounding, and if two points keep their order at both neighbours they keep
// it everywhere between.
//
// Building costs kDirections * N key evaluations; a look-up is O(depth).
#pragma once

#include <cmath>
#include <cstdint>

#include "korrt/geometry.h"
#include "line/poll_budget.h"

namespace korfit::line {

class DirectionFan {
public:
    static constexpr int32_t kDirections = 1024;  // a multiple of 4
    static constexpr int32_t kMaxDepth = 8;

    // Storage: keys and indices of kDirections * depth elements each.
    DirectionFan(double* keys, int32_t* indices, int32_t depth) : keys_(keys), indices_(indices), depth_(depth) {}

    // Fills the fan for the points subset[0 .. subsetCount) (all `count`
    // points when subset is null; at least depth of them), keys taken about
    // `centre`; the indices kept are point indices. Each key counts as a
    // candidate in `budget`; a negative poll status ends the build.
    kStatus build(const kmath_vect* points, int32_t count, const int32_t* subset, int32_t subsetCount,
                  const kmath_vect& centre, PollBudget& budget);

    // The unit direction j (taken modulo kDirections).
    static kmath_vect direction(int32_t j) { return directionAt(wrap(j) * (4.0 / kDirections)); }

    // The unit direction at pseudo-angle t in [0, 4) (quarter turns; within
    // a quarter the angle grows with y / (x + y) of the turned direction).
    static kmath_vect directionAt(double t);

    // The pseudo-angle of u in [0, 4] (4 only through rounding); NaN for
    // (0, 0).
    static double pseudoAngle(const kmath_vect& u) {
        // The quarter of u: [0, 90) degrees is quarter 0, and so on; within
        // a quarter, u turned back into the first one has y / (x + y) of |y|
        // or |x| over |x| + |y|. Written with selects, so that a loop over
        // many normals runs without branches.
        const double ax = std::fabs(u.x);
        const double ay = std::fabs(u.y);
        const bool upper = u.y > 0.0 || (u.y == 0.0 && u.x > 0.0);
        const int32_t quarter = upper ? (u.x > 0.0 ? 0 : 1) : (u.x < 0.0 ? 2 : 3);
        const double along = (quarter & 1) != 0 ? ax : ay;
        return quarter + along / (ax + ay);
    }

    // The j with u between direction(j) and direction(j + 1) (up to the
    // rounding of one division); u must not be (0, 0).
    static int32_t sectorOf(const kmath_vect& u) {
        const auto j = static_cast<int32_t>(pseudoAngle(u) * (kDirections / 4));
        return j < kDirections ? j : kDirections - 1;
    }

    int32_t depth() const { return depth_; }

    // The depth largest keys at direction j, descending, and their points.
    const double* keys(int32_t j) const { return keys_ + wrap(j) * depth_; }
    const int32_t* indices(int32_t j) const { return indices_ + wrap(j) * depth_; }

    // A bound on the rounding of any key against its exact value.
    double keyRounding() const { return keyRounding_; }

    // Upper bounds on the largest and the second largest u . (p - centre)
    // over the points whose indices are not among excluded[0 .. excludedCount)
    // (at most depth - 1 of them), for a unit u. Rounding included.
    void upperExtremes(const kmath_vect& u, const int32_t* excluded, int32_t excludedCount, double* first,
                       double* second) const;

    static int32_t wrap(int32_t j) { return ((j % kDirections) + kDirections) % kDirections; }

private:
    double* keys_;
    int32_t* indices_;
    int32_t depth_;
    double keyRounding_ = 0.0;
};

}  // namespace korfit::line
