/*
 * Validates a profile and measures the box from which its own coordinates are derived, and tests
 * whether points lie on one line. measureProfile collects faults and bounds in a single pass and
 * fills the box only after every check has passed. allCollinear takes its line from two extreme
 * points, then stops at the first point too far off it.
 */
#include "form_frame.h"

#include <algorithm>

namespace korform {

kStatus measureProfile(const kmath_vect* points, const double* weights, int32_t count, int32_t least,
                       ProfileBox* box) {
    if (count > 0 && (points == nullptr)) {
        return ksys_errNullPointer;
    }
    const bool weighted = weights != nullptr;
    double minX = 0.0;
    double maxX = 0.0;
    double minY = 0.0;
    double maxY = 0.0;
    int32_t used = 0;
    // Flags rather than early returns make the status independent of point order: a negative
    // weight at point 0 and a NaN at point 5 report the non-finite value.
    bool anyNegative = false;
    bool anyNonFinite = false;
    for (int32_t i = 0; i < count; ++i) {
        const kmath_vect& p = points[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            anyNonFinite = true;
            continue;
        }
        if (weighted) {
            const double w = weights[i];
            if (!std::isfinite(w)) {
                anyNonFinite = true;
                continue;
            }
            if (w < 0.0) {
                anyNegative = true;
            }
            // A point of zero weight stays out of the box and the count, though its coordinates
            // had to be finite.
            if (!(w > 0.0)) {
                continue;
            }
        }
        // Tests `used` rather than `i`, since leading points may have been skipped.
        if (used == 0) {
            minX = maxX = p.x;
            minY = maxY = p.y;
        } else {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        ++used;
    }
    if (anyNonFinite) {
        return kform_errNonFinite;
    }
    if (anyNegative) {
        return kform_errNegativeWeight;
    }
    if (used < least) {
        return kform_errTooFewPoints;
    }
    const double width = maxX - minX;
    const double height = maxY - minY;
    const double extent = std::max(width, height);
    // Written negated so that a NaN extent is refused too, as is a difference that overflowed to
    // infinity.
    if (!(extent <= kLargestExtent)) {
        return kform_errOutOfRange;
    }
    if (extent == 0.0) {
        return kform_errCoincident;
    }
    box->origin = kmath_vect{minX + 0.5 * width, minY + 0.5 * height};
    box->magnitude = std::max(std::max(std::fabs(minX), std::fabs(maxX)), std::max(std::fabs(minY), std::fabs(maxY)));
    // The extent also fixes the unit: for 10, ilogb gives 3, the unit is 1/8 and the scaled extent
    // 1.25.
    box->extent = extent;
    box->used = used;
    // (clamped so that the unit and its inverse stay finite for subnormal extents)
    box->unit = std::ldexp(1.0, std::clamp(-std::ilogb(extent), -1000, 1000));
    return 0;
}

bool allCollinear(const kmath_vect* rel, int32_t count, double tol) {
    // The two points farthest apart along the box's longer side span the set.
    int32_t low = 0;
    int32_t high = 0;
    double minX = rel[0].x, maxX = rel[0].x, minY = rel[0].y, maxY = rel[0].y;
    int32_t minXi = 0, maxXi = 0, minYi = 0, maxYi = 0;
    for (int32_t j = 1; j < count; ++j) {
        if (rel[j].x < minX) { minX = rel[j].x; minXi = j; }
        if (rel[j].x > maxX) { maxX = rel[j].x; maxXi = j; }
        if (rel[j].y < minY) { minY = rel[j].y; minYi = j; }
        if (rel[j].y > maxY) { maxY = rel[j].y; maxYi = j; }
    }
    // The longer side gives the longer baseline, so the axis direction suffers least from
    // rounding.
    if (maxX - minX >= maxY - minY) {
        low = minXi;
        high = maxXi;
    } else {
        low = minYi;
        high = maxYi;
    }
    const kmath_vect axis = minus(rel[high], rel[low]);
    const double length = std::sqrt(dot(axis, axis));
    // Coincident points give no axis; returning here also avoids dividing by zero below.
    if (!(length > 0.0)) {
        return true;
    }
    for (int32_t j = 0; j < count; ++j) {
        // The cross product over the axis length is the signed perpendicular distance: axis (4, 0)
        // and offset (1, 2) give 8 / 4 = 2.
        const double off = cross(axis, minus(rel[j], rel[low])) / length;
        if (std::fabs(off) > tol) {
            return false;
        }
    }
    return true;
}

}  // namespace korform
