// The exported point-to-line accumulator: emptying, adding a correspondence
// and evaluating the objective of a transform.
#include "pointtoline/point_to_line_accumulator.h"

#include <cmath>
#include <cstddef>

#include "common/cleanup_scope.h"
#include "korrt/sys.h"

namespace korfit::pointtoline {
namespace {

// The interface fixes the record: 29 doubles in the order of the objective's
// rows, 232 bytes.
constexpr std::size_t kValsBytes = 232;
static_assert(sizeof(kfit_pointLineVals) == kValsBytes);
static_assert(offsetof(kfit_pointLineVals, q00) == 0 * sizeof(double));
static_assert(offsetof(kfit_pointLineVals, l0) == 6 * sizeof(double));
static_assert(offsetof(kfit_pointLineVals, q11) == 7 * sizeof(double));
static_assert(offsetof(kfit_pointLineVals, l1) == 12 * sizeof(double));
static_assert(offsetof(kfit_pointLineVals, q22) == 13 * sizeof(double));
static_assert(offsetof(kfit_pointLineVals, l2) == 17 * sizeof(double));
static_assert(offsetof(kfit_pointLineVals, q33) == 18 * sizeof(double));
static_assert(offsetof(kfit_pointLineVals, l3) == 21 * sizeof(double));
static_assert(offsetof(kfit_pointLineVals, q44) == 22 * sizeof(double));
static_assert(offsetof(kfit_pointLineVals, l4) == 24 * sizeof(double));
static_assert(offsetof(kfit_pointLineVals, q55) == 25 * sizeof(double));
static_assert(offsetof(kfit_pointLineVals, l5) == 26 * sizeof(double));
static_assert(offsetof(kfit_pointLineVals, k0) == 27 * sizeof(double));
static_assert(offsetof(kfit_pointLineVals, weightSum) == 28 * sizeof(double));

}  // namespace

kStatus kmath_pointToLineFitUpdateVals(double alpha, double beta, double gamma, double x, double y,
                                       kfit_pointLineVals* vals) {
    addCorrespondence(alpha, beta, gamma, x, y, 1.0, vals);
    return 0;
}

TransformParameters parametersOf(const kmath_xformLinear& transform) {
    return TransformParameters{{transform.matrix.m00, transform.matrix.m01, transform.matrix.m10,
                                transform.matrix.m11, transform.translation.x, transform.translation.y}};
}

}  // namespace korfit::pointtoline

using korfit::pointtoline::TransformParameters;

extern "C" {

KORFIT_API kStatus kfit_pointLineVals_init_(kfit_pointLineVals* vals) {
    if (vals == nullptr) {
        return ksys_errNullPointer;
    }
    return ksys_memory_fill(0, korfit::pointtoline::kValsBytes, vals);
}

KORFIT_API kStatus kmath_pointToLineFitUpdateValsWeighted_(double alpha, double beta, double gamma, double x,
                                                          double y, double w, kfit_pointLineVals* vals) {
    if (vals == nullptr) {
        return ksys_errNullPointer;
    }
    korfit::pointtoline::addCorrespondence(alpha, beta, gamma, x, y, w, vals);
    return 0;
}

KORFIT_API kStatus kmath_pointToLineFitRmsError_(const kfit_pointLineVals* vals, const kmath_xformLinear* transform,
                                                 double* rms) {
    if (vals == nullptr || transform == nullptr || rms == nullptr) {
        return ksys_errNullPointer;
    }
    const TransformParameters p = korfit::pointtoline::parametersOf(*transform);
    const double* u = p.u;
    const kfit_pointLineVals& v = *vals;
    // E(u), row by row in the record's order, each coefficient once.
    double e = v.q00 * u[0] * u[0] + v.q01 * u[0] * u[1] + v.q02 * u[0] * u[2] + v.q03 * u[0] * u[3] +
               v.q04 * u[0] * u[4] + v.q05 * u[0] * u[5] + v.l0 * u[0];
    e += v.q11 * u[1] * u[1] + v.q12 * u[1] * u[2] + v.q13 * u[1] * u[3] + v.q14 * u[1] * u[4] +
         v.q15 * u[1] * u[5] + v.l1 * u[1];
    e += v.q22 * u[2] * u[2] + v.q23 * u[2] * u[3] + v.q24 * u[2] * u[4] + v.q25 * u[2] * u[5] + v.l2 * u[2];
    e += v.q33 * u[3] * u[3] + v.q34 * u[3] * u[4] + v.q35 * u[3] * u[5] + v.l3 * u[3];
    e += v.q44 * u[4] * u[4] + v.q45 * u[4] * u[5] + v.l4 * u[4];
    e += v.q55 * u[5] * u[5] + v.l5 * u[5];
    e += v.k0;
    const double value = (v.weightSum > 0.0 && e >= 0.0) ? std::sqrt(e / v.weightSum) : 0.0;
    // An objective that is not finite (sums or a transform that overflow or
    // are not numbers), or one whose quotient by the weight sum overflows,
    // has no rms: refused, rather than reported as an rms of infinity or,
    // for NaN, of 0.
    if (!std::isfinite(e) || !std::isfinite(value)) {
        return kmath_errUnderdetermined;
    }
    *rms = value;
    return 0;
}

}  // extern "C"
