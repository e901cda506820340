// Family-private parts of the point-to-line accumulator.
#pragma once

#include "korfit/point_to_line_fit.h"

namespace korfit::pointtoline {

// Adds the terms of one correspondence with weight w (the record's table:
// phi = (alpha x, alpha y, beta x, beta y, alpha, beta)). Inline, so that a
// loop over many correspondences keeps the sums out of memory.
inline void addCorrespondence(double alpha, double beta, double gamma, double x, double y, double w,
                              kfit_pointLineVals* v) {
    const double p0 = alpha * x;
    const double p1 = alpha * y;
    const double p2 = beta * x;
    const double p3 = beta * y;
    const double p4 = alpha;
    const double p5 = beta;
    const double w2 = 2.0 * w;
    v->q00 += w * p0 * p0;
    v->q01 += w2 * p0 * p1;
    v->q02 += w2 * p0 * p2;
    v->q03 += w2 * p0 * p3;
    v->q04 += w2 * p0 * p4;
    v->q05 += w2 * p0 * p5;
    v->l0 += w2 * gamma * p0;
    v->q11 += w * p1 * p1;
    v->q12 += w2 * p1 * p2;
    v->q13 += w2 * p1 * p3;
    v->q14 += w2 * p1 * p4;
    v->q15 += w2 * p1 * p5;
    v->l1 += w2 * gamma * p1;
    v->q22 += w * p2 * p2;
    v->q23 += w2 * p2 * p3;
    v->q24 += w2 * p2 * p4;
    v->q25 += w2 * p2 * p5;
    v->l2 += w2 * gamma * p2;
    v->q33 += w * p3 * p3;
    v->q34 += w2 * p3 * p4;
    v->q35 += w2 * p3 * p5;
    v->l3 += w2 * gamma * p3;
    v->q44 += w * p4 * p4;
    v->q45 += w2 * p4 * p5;
    v->l4 += w2 * gamma * p4;
    v->q55 += w * p5 * p5;
    v->l5 += w2 * gamma * p5;
    v->k0 += w * gamma * gamma;
    v->weightSum += w;
}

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
