// Family-private parts of the point-to-line accumulator.
#pragma once

#include "korfit/point_to_line_fit.h"

namespace korfit::pointtoline {

// kmath_pointToLineFitUpdateValsWeighted_ with weight 1: identical terms,
// and exactly 1 added to weightSum.
kStatus kmath_pointToLineFitUpdateVals(double alpha, double beta, double gamma, double x, double y,
                                       kfit_pointLineVals* vals);

// The parameters u = (m00, m01, m10, m11, tx, ty) of a transform.
struct TransformParameters {
    double u[6];
};

TransformParameters parametersOf(const kmath_xformLinear& transform);

// kmath_pointToLineFit6Dof_ (arguments not null), also reporting the
// condition number of the normal equations it solved (>= 1), with which the
// transform's relative error grows.
kStatus solveSixDof(const kfit_pointLineVals* vals, kmath_xformLinear* transform, double* condition);

}  // namespace korfit::pointtoline
