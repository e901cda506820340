// A 2-D transform for people: the matrix, and rotation, scale and
// translation where the transform's family has them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <korfit/korfit.h>

#include "report.h"

namespace korfit_cli {

// The transform's family, by degrees of freedom (3 rigid, 4 similarity,
// 5 axis-scaled, 6 affine); other values name no family.
std::string dofName(std::int32_t dof);
// The family's name alone: "rigid", ..., "affine"; "unknown" otherwise.
std::string_view dofFamily(std::int32_t dof);

// Rows "matrix" (two rows: m00 m01 tx, m10 m11 ty) and, for dof 3 to 5,
// "rotation"/"reflection", "scale", then "translation".
void reportTransform(TextReport& text, const kmath_xformLinear& t, std::int32_t dof);
// The same in at most two short lines for a picture's legend.
std::vector<std::string> transformLegend(const kmath_xformLinear& t, std::int32_t dof);

}  // namespace korfit_cli
