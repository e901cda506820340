// The frame every evaluation shares: the input checks, the profile's own
// coordinates (relative to the centre of its bounding box, so that figures do
// not depend on where the profile lies), the tolerance of the certificates
// and the cancellation poll of the searches.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "korform/status.h"

namespace korform {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
// Certificates and contacts accept this many units in the last place of the
// data's magnitude: the rounding the coordinates themselves carry, amplified
// by the few operations that form a distance.
constexpr double kToleranceUlps = 64.0;
// Differences of coordinates beyond this leave squares and products of the
// double range: the evaluation refuses them instead of overflowing.
constexpr double kLargestExtent = 1e150;

// What the checks learn about the points (those of positive weight, when
// weighted).
struct ProfileBox {
    kmath_vect origin{0.0, 0.0};  // the centre of the bounding box
    double magnitude = 0.0;       // the largest |coordinate|
    double extent = 0.0;          // the larger side of the bounding box
    int32_t used = 0;             // the points taken into account
    // A power of two that brings the extent near 1: the searches work on
    // (p - origin) * unit, so that neither tiny nor huge profiles underflow
    // or overflow their squares; the scaling itself is exact.
    double unit = 1.0;
};

// Checks the points (and weights, if any) and measures their box. Statuses:
// ksys_errNullPointer (points or weights null with count > 0),
// kform_errTooFewPoints (fewer than `least` points, of positive weight when
// weighted), kform_errNonFinite, kform_errNegativeWeight, kform_errCoincident,
// kform_errOutOfRange (the box wider than kLargestExtent).
kStatus measureProfile(const kmath_vect* points, const double* weights, int32_t count, int32_t least,
                       ProfileBox* box);

// The points in the profile's own coordinates, (p - origin) * unit, into
// rel (count entries).
inline void toProfileFrame(const kmath_vect* points, int32_t count, const ProfileBox& box, kmath_vect* rel) {
    for (int32_t i = 0; i < count; ++i) {
        rel[i] = kmath_vect{(points[i].x - box.origin.x) * box.unit, (points[i].y - box.origin.y) * box.unit};
    }
}

// True when every point lies within `tol` of the line through the two
// extreme points along the box's longer side (count >= 1).
bool allCollinear(const kmath_vect* rel, int32_t count, double tol);

// The tolerance of contacts and certificates for a reference of that radius.
inline double tolerance(const ProfileBox& box, double radius) {
    return kToleranceUlps * kEpsilon * (box.magnitude + std::fabs(radius));
}

inline kmath_vect minus(const kmath_vect& a, const kmath_vect& b) {
    return kmath_vect{a.x - b.x, a.y - b.y};
}

inline kmath_vect plus(const kmath_vect& a, const kmath_vect& b) {
    return kmath_vect{a.x + b.x, a.y + b.y};
}

inline double dot(const kmath_vect& a, const kmath_vect& b) {
    return a.x * b.x + a.y * b.y;
}

inline double cross(const kmath_vect& a, const kmath_vect& b) {
    return a.x * b.y - a.y * b.x;
}

inline double squaredDistance(const kmath_vect& a, const kmath_vect& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

inline double distance(const kmath_vect& a, const kmath_vect& b) {
    return std::sqrt(squaredDistance(a, b));
}

// The cancellation poll of a search, counted in point visits: the search
// polls once per pass and, within a long pass, every kVisitsPerPoll visits.
class Poll {
public:
    static constexpr int64_t kVisitsPerPoll = 1 << 16;

    kStatus pass(int64_t visits) {
        spent_ += visits;
        if (spent_ < kVisitsPerPoll && polledOnce_) {
            return 0;
        }
        spent_ = 0;
        polledOnce_ = true;
        return ksys_attention_check();
    }

private:
    int64_t spent_ = 0;
    bool polledOnce_ = false;
};

}  // namespace korform
