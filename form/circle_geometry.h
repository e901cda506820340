// The small exact constructions of the circle references: the circle through
// two or three points and the centre equidistant from two pairs. Each works
// about its first point, so that its roundings are those of the points'
// differences, and reports false where no finite answer exists.
#pragma once

#include <cmath>

#include "form_frame.h"

namespace korform {

struct Circle {
    kmath_vect centre{0.0, 0.0};
    double radius = 0.0;
};

// The circle on the segment ab as diameter.
inline Circle circleOnDiameter(const kmath_vect& a, const kmath_vect& b) {
    const kmath_vect centre{a.x + 0.5 * (b.x - a.x), a.y + 0.5 * (b.y - a.y)};
    return Circle{centre, 0.5 * distance(a, b)};
}

// The circumcentre of a, b, c; false for collinear points.
inline bool circumcentre(const kmath_vect& a, const kmath_vect& b, const kmath_vect& c, kmath_vect* centre) {
    const kmath_vect u = minus(b, a);
    const kmath_vect v = minus(c, a);
    const double twiceArea = 2.0 * cross(u, v);
    if (twiceArea == 0.0) {
        return false;
    }
    const double uu = dot(u, u);
    const double vv = dot(v, v);
    const double x = (v.y * uu - u.y * vv) / twiceArea;
    const double y = (u.x * vv - v.x * uu) / twiceArea;
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return false;
    }
    *centre = kmath_vect{a.x + x, a.y + y};
    return true;
}

// The point equidistant from a and b and from c and d: the crossing of the
// two perpendicular bisectors; false when they are parallel.
inline bool bisectorCrossing(const kmath_vect& a, const kmath_vect& b, const kmath_vect& c, const kmath_vect& d,
                             kmath_vect* centre) {
    // About a: 2 (b - a).x = |b - a|^2 and 2 (d - c).x = |d - a|^2 - |c - a|^2.
    const kmath_vect u = minus(b, a);
    const kmath_vect v = minus(d, c);
    const kmath_vect ca = minus(c, a);
    const kmath_vect da = minus(d, a);
    const double e = 0.5 * dot(u, u);
    const double f = 0.5 * (dot(da, da) - dot(ca, ca));
    const double det = cross(u, v);
    if (det == 0.0) {
        return false;
    }
    const double x = (e * v.y - f * u.y) / det;
    const double y = (u.x * f - v.x * e) / det;
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return false;
    }
    *centre = kmath_vect{a.x + x, a.y + y};
    return true;
}

}  // namespace korform
