/*
 * Turns a 2-D linear transform and its degrees of freedom into text, either as report rows or as
 * two legend lines. Both outputs run the matrix through decompose and then let dof choose which
 * results are shown, so the caller's dof must match the matrix: nothing here checks that the
 * columns are orthogonal.
 */
#include "transform_text.h"

#include <cmath>

namespace korfit_cli {

namespace {

struct Decomposition {
    bool reflection;       // the linear part has a negative determinant
    double angle;          // degrees: the rotation, or twice a reflection's axis angle
    double scaleX, scaleY; // column lengths
};

// M = R(angle) * diag(sx, +-sy) for matrices with orthogonal columns (the
// families of dof 3 to 5); the sign of the second is the reflection.
Decomposition decompose(const kmath_matrix& m) {
    // Column lengths are never negative, so a flip survives only in this sign. A zero determinant
    // counts as no reflection.
    const double det = m.m00 * m.m11 - m.m01 * m.m10;
    return {det < 0, degrees(std::atan2(m.m10, m.m00)), std::hypot(m.m00, m.m10), std::hypot(m.m01, m.m11)};
}

}  // namespace

std::string dofName(std::int32_t dof) {
    switch (dof) {
        case 3: return "rigid (dof 3)";
        case 4: return "similarity (dof 4)";
        case 5: return "axis-scaled (dof 5)";
        case 6: return "affine (dof 6)";
        default: return "dof " + std::to_string(dof);
    }
}

// The views point at string literals, which outlive the call; returning a locally built string
// here would dangle.
std::string_view dofFamily(std::int32_t dof) {
    switch (dof) {
        case 3: return "rigid";
        case 4: return "similarity";
        case 5: return "axis-scaled";
        case 6: return "affine";
        default: return "unknown";
    }
}

void reportTransform(TextReport& text, const kmath_xformLinear& t, std::int32_t dof) {
    const kmath_matrix& m = t.matrix;
    text.row("matrix", "[ " + number(m.m00) + "  " + number(m.m01) + "  " + number(t.translation.x) + " ]");
    text.row("", "[ " + number(m.m10) + "  " + number(m.m11) + "  " + number(t.translation.y) + " ]");
    const Decomposition d = decompose(m);
    if (dof >= 3 && dof <= 5) {
        if (d.reflection) {
            // A mirror about an axis at angle a has first column (cos 2a, sin 2a), hence the
            // halving: [0 1; 1 0] gives atan2(1, 0) = 90, an axis at 45 deg.
            text.row("reflection", dof == 3 ? "about the axis at " + number(d.angle / 2) + " deg"
                                            : "second axis flipped, then rotation " + number(d.angle) + " deg");
        } else {
            text.row("rotation", number(d.angle) + " deg");
        }
    }
    if (dof == 4) {
        // A similarity has columns of equal length, so one scale is enough.
        text.row("scale", number(d.scaleX));
    } else if (dof == 5) {
        text.row("scale", "x " + number(d.scaleX) + ", y " + number(d.scaleY));
    } else if (dof == 6) {
        text.row("determinant", number(m.m00 * m.m11 - m.m01 * m.m10));
    }
    text.row("translation", pointText(t.translation.x, t.translation.y));
}

std::vector<std::string> transformLegend(const kmath_xformLinear& t, std::int32_t dof) {
    const kmath_matrix& m = t.matrix;
    const Decomposition d = decompose(m);
    std::string first;
    if (dof >= 3 && dof <= 5) {
        // The angle is not halved here, so the mirror [0 1; 1 0] reads 90 deg.
        first = (d.reflection ? "reflection, angle " : "rotation ") + number(d.angle) + " deg";
        if (dof == 4) {
            first += ", scale " + number(d.scaleX);
        } else if (dof == 5) {
            first += ", scale x " + number(d.scaleX) + ", y " + number(d.scaleY);
        }
    } else {
        // Unknown dof values also land here, since the raw matrix needs no assumption about its
        // family.
        first = "matrix [" + number(m.m00) + " " + number(m.m01) + "; " + number(m.m10) + " " + number(m.m11) + "]";
    }
    return {first, "translation " + pointText(t.translation.x, t.translation.y)};
}

}  // namespace korfit_cli
