// Point-to-line fit: the four exported entries and the body they share.
#include <algorithm>
#include <cmath>

#include "common/acceptance.h"
#include "common/cleanup_scope.h"
#include "common/null_arrays.h"
#include "common/vector_forwarding.h"
#include "korfit/point_to_line_fit.h"
#include "korrt/sys.h"
#include "pointtoline/point_to_line_accumulator.h"
#include "pointtoline/point_to_line_frame.h"
#include "pointtoline/point_to_line_residual.h"

namespace korfit::pointtoline {
namespace {

// The only degrees of freedom this family fits: general affine.
constexpr int32_t kAffineDof = 6;

// Correspondences whose line directions are read before their terms are
// summed: a block's runtime queries first, then a loop of plain arithmetic
// that keeps the sums in registers.
constexpr int32_t kAccumulationBlock = 64;

// Adds every correspondence, in order, to a zeroed accumulator: the line's
// sine and cosine (the runtime's getters) and its signed distance of the
// origin (the line's distance) give alpha = -sin, beta = cos,
// gamma = -distance; the point enters shifted by the frame's reference.
// Weighted or not, the terms and their order are those of adding each
// correspondence through the exported update.
template <bool Weighted>
kStatus accumulate(const kmath_vect* points, const kmath_shapeFLine* lines, const ScaledWeights& weights,
                   int32_t count, const PointToLineFrame& frame, kfit_pointLineVals* vals) {
    KORFIT_CHECK(kfit_pointLineVals_init_(vals));
    kfit_pointLineVals sums = *vals;
    double alpha[kAccumulationBlock];
    double beta[kAccumulationBlock];
    for (int32_t start = 0; start < count; start += kAccumulationBlock) {
        const int32_t size = std::min(kAccumulationBlock, count - start);
        for (int32_t k = 0; k < size; ++k) {
            double sine = 0.0;
            double cosine = 0.0;
            KORFIT_CHECK(kmath_shapeFLine_getSine(&lines[start + k], &sine));
            KORFIT_CHECK(kmath_shapeFLine_getCosine(&lines[start + k], &cosine));
            alpha[k] = -sine;
            beta[k] = cosine;
        }
        for (int32_t k = 0; k < size; ++k) {
            const int32_t i = start + k;
            const double x = points[i].x - frame.reference.x;
            const double y = points[i].y - frame.reference.y;
            const double w = Weighted ? weights[i] : 1.0;
            addCorrespondence(alpha[k], beta[k], -lines[i].distance, x, y, w, &sums);
        }
    }
    *vals = sums;
    return 0;
}

// The body of all four entries. callerWeights may be null (unweighted fit); the
// arrays are read only for count > 0.
kStatus kmath_pointToLineFitCore(const kmath_pointToLineFitParams* params, const kmath_vect* points,
                                 const kmath_shapeFLine* lines, const double* callerWeights, int32_t count,
                                 kmath_pointToLineFitResult* result) {
    if (isBelowZero(params->rmsThreshold)) {
        return kmath_errRmsThreshold;
    }
    if (params->dof != kAffineDof) {
        return kmath_errBadMode;
    }

    // Weights enter rescaled to unit size, so that no sum of their products
    // underflows or overflows whatever their scale.
    const ScaledWeights weights = ScaledWeights::of(callerWeights, count);
    PointToLineFrame frame = referenceFrame(points, count);
    kfit_pointLineVals vals;
    KORFIT_CHECK(weights.present() ? accumulate<true>(points, lines, weights, count, frame, &vals)
                                   : accumulate<false>(points, lines, weights, count, frame, &vals));
    scaleAccumulatedPoints(&vals, &frame);

    kmath_xformLinear solved;
    double condition = 1.0;
    KORFIT_CHECK(solveSixDof(&vals, &solved, &condition));
    result->transform = foldBack(solved, frame);

    double rms = 0.0;
    const kStatus status = weights.present()
                               ? pointToLineRmsWeighted(points, lines, weights, count, &result->transform, condition,
                                                        &rms)
                               : pointToLineRms(points, lines, count, &result->transform, &rms);
    KORFIT_CHECK(status);
    KORFIT_CHECK(storeFiniteResidual(result->transform, rms, params->rmsThreshold, &result->rms, &result->accepted));
    return status;
}

}  // namespace
}  // namespace korfit::pointtoline

using korfit::missingArray;
using korfit::pointtoline::kmath_pointToLineFitCore;

extern "C" {

KORFIT_API kStatus kmath_pointToLineFit(const kmath_pointToLineFitParams* params, const kmath_vect* points,
                                        const kmath_shapeFLine* lines, int32_t count,
                                        kmath_pointToLineFitResult* result) {
    if (params == nullptr || result == nullptr || missingArray(points, count) || missingArray(lines, count)) {
        return ksys_errNullPointer;
    }
    return kmath_pointToLineFitCore(params, points, lines, nullptr, count, result);
}

KORFIT_API kStatus kmath_pointToLineFitWeighted(const kmath_pointToLineFitParams* params,
                                                const kmath_vect* points, const kmath_shapeFLine* lines,
                                                const double* weights, int32_t count,
                                                kmath_pointToLineFitResult* result) {
    if (params == nullptr || result == nullptr || missingArray(points, count) || missingArray(lines, count) ||
        missingArray(weights, count)) {
        return ksys_errNullPointer;
    }
    return kmath_pointToLineFitCore(params, points, lines, weights, count, result);
}

KORFIT_API kStatus kmath_pointToLineFitVector(const kmath_pointToLineFitParams* params,
                                              const kstd_vector_kmath_vect* points,
                                              const kstd_vector_kmath_shapeFLine* lines,
                                              kmath_pointToLineFitResult* result) {
    if (params == nullptr || points == nullptr || lines == nullptr || result == nullptr) {
        return ksys_errNullPointer;
    }
    const kmath_vect* pointBegin = nullptr;
    const kmath_shapeFLine* lineBegin = nullptr;
    int32_t count = 0;
    KORFIT_CHECK(korfit::readBeginsAndCommonSize(kmath_errSizeMismatch, &count,
                                                 korfit::vectorArgument(points, &pointBegin),
                                                 korfit::vectorArgument(lines, &lineBegin)));
    return kmath_pointToLineFitCore(params, pointBegin, lineBegin, nullptr, count, result);
}

KORFIT_API kStatus kmath_pointToLineFitWeightedVector(const kmath_pointToLineFitParams* params,
                                                      const kstd_vector_kmath_vect* points,
                                                      const kstd_vector_kmath_shapeFLine* lines,
                                                      const kstd_vectord* weights,
                                                      kmath_pointToLineFitResult* result) {
    if (params == nullptr || points == nullptr || lines == nullptr || weights == nullptr || result == nullptr) {
        return ksys_errNullPointer;
    }
    const kmath_vect* pointBegin = nullptr;
    const kmath_shapeFLine* lineBegin = nullptr;
    const double* weightBegin = nullptr;
    int32_t count = 0;
    KORFIT_CHECK(korfit::readBeginsAndCommonSize(kmath_errSizeMismatch, &count,
                                                 korfit::vectorArgument(points, &pointBegin),
                                                 korfit::vectorArgument(lines, &lineBegin),
                                                 korfit::vectorArgument(weights, &weightBegin)));
    // An empty weight vector may have no storage (a null begin); the body then
    // runs unweighted, which for zero correspondences ends exactly as the
    // weighted fit would: with the solve's failure on the empty system.
    return kmath_pointToLineFitCore(params, pointBegin, lineBegin, weightBegin, count, result);
}

}  // extern "C"
