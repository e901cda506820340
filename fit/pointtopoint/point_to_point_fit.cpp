// Point-to-point fit: the four exported entries and the body they share.
#include <cmath>

#include "common/acceptance.h"
#include "common/cleanup_scope.h"
#include "common/null_arrays.h"
#include "common/vector_forwarding.h"
#include "korfit/point_to_point_fit.h"
#include "pointtopoint/point_to_point_residual.h"
#include "pointtopoint/point_to_point_solvers.h"
#include "pointtopoint/point_to_point_sums.h"

namespace korfit::pointtopoint {
namespace {

// Fits a transform to matched to/from points in one pass: it checks the parameters, gathers sums
// and a frame from the pairs, normalises both, solves for the requested degrees of freedom, then
// stores the residual and acceptance. The four exported entries differ only in how they receive
// their arrays and in whether weights are given; each refuses null arguments and then calls the
// same body. That body uses dof twice, to pick which sums are gathered and to pick the solver, so
// the two choices must stay in step. The solver writes the caller's transform before the residual
// is known, so a result has meaning only when the returned status is success.
constexpr int32_t kRigidDof = 3;
constexpr int32_t kSimilarityDof = 4;
constexpr int32_t kAxisScaledDof = 5;
constexpr int32_t kAffineDof = 6;

// Solves for the transform. The rigid solver measures its candidates'
// residuals and leaves the winner's in *measuredRms (true in *measured).
kStatus solve(int32_t dof, const kmath_pointToPointSums& sums, const PointToPointFrame& frame,
              kmath_xformLinear* transform, const kmath_vect* toPoints, const kmath_vect* fromPoints,
              const ScaledWeights& weights, int32_t count, double* condition, double* measuredRms, bool* measured) {
    // The default case is the affine fit, not an error: the body has already limited dof to 3..6,
    // so only 6 gets there.
    switch (dof) {
        // This is the one solver that receives the point arrays and weights, because it measures
        // residuals as well as solving. The flag is set before the call and so holds even on
        // failure, which does no harm since the caller checks the status first.
        case kRigidDof:
            *measured = true;
            return kmath_pointToPointFitRigid(&sums, &frame, transform, toPoints, fromPoints, weights, count,
                                              condition, measuredRms);
        // From here on the solvers see only the sums and the frame, never the points, so they
        // cannot report an rms and leave the measured flag false.
        case kSimilarityDof:
            return kmath_pointToPointFitSimilarity(&sums, &frame, transform, condition);
        case kAxisScaledDof:
            return kmath_pointToPointFitAxisScaled(&sums, &frame, transform, condition);
        default:
            return kmath_pointToPointFitAffine(&sums, &frame, transform, condition);
    }
}

// The body of all four entries. weights may be null (unweighted fit); the
// point arrays are read only for count > 0.
kStatus kmath_pointToPointFitCore(const kmath_pointToPointFitParams* params, const kmath_vect* toPoints,
                                  const kmath_vect* fromPoints, const double* callerWeights, int32_t count,
                                  kmath_pointToPointFitResult* result) {
    // Both parameter checks come before anything is written to the result. With a bad threshold
    // and a bad dof together, the threshold error is the one returned.
    if (isBelowZero(params->rmsThreshold)) {
        return kmath_errRmsThreshold;
    }
    // The range has to be closed at both ends, since solve() treats any value it does not list as
    // affine: without this test a dof of 2 or 7 would quietly run the six-parameter fit.
    if (params->dof < kRigidDof || params->dof > kAffineDof) {
        return kmath_errBadMode;
    }

    // Null caller weights lead to the unweighted branches below; present() is the single test that
    // keeps the accumulation and the residual on the same choice.
    const ScaledWeights weights = ScaledWeights::of(callerWeights, count);
    kmath_pointToPointSums sums;
    PointToPointFrame frame;
    // Only dof 6 asks for the set with FromXY; 3, 4 and 5 do without it. A solver that comes to
    // need that sum must be added to this condition.
    const SumSet set = params->dof == kAffineDof ? SumSet::withFromXY : SumSet::withoutFromXY;
    if (weights.present()) {
        KORFIT_CHECK(
            kmath_pointToPointSums_accumulateWeighted(toPoints, fromPoints, weights, count, set, &sums, &frame));
    } else {
        KORFIT_CHECK(kmath_pointToPointSums_accumulate(toPoints, fromPoints, count, set, &sums, &frame));
    }
    // Changes the sums and the frame together, so it must run after accumulation and before the
    // solve, which reads both as a matching pair.
    normalisePointToPointSums(&sums, &frame);

    // Passed on only to the weighted residual. The unweighted residual takes no condition, and
    // after a rigid fit the value goes unread.
    double condition = 1.0;
    double rms = 0.0;
    bool measured = false;
    KORFIT_CHECK(solve(params->dof, sums, frame, &result->transform, toPoints, fromPoints, weights, count, &condition,
                       &rms, &measured));

    // The rigid solver's winning rms is the residual of the transform it
    // wrote, measured the same way: no second pass for it.
    kStatus status = 0;
    // Dof 4, 5 and 6 take this second pass over the pairs, using the transform just written to the
    // result.
    if (!measured) {
        status = weights.present() ? kmath_pointToPointRmsWeighted(toPoints, fromPoints, weights, count,
                                                                   &result->transform, condition, &rms)
                                   : kmath_pointToPointRms(toPoints, fromPoints, count, &result->transform, &rms);
        KORFIT_CHECK(status);
    }
    // Comes last because it needs the final transform and rms, whichever path measured them, to
    // set the rms and the accepted flag against the caller's threshold.
    KORFIT_CHECK(storeFiniteResidual(result->transform, rms, params->rmsThreshold, &result->rms, &result->accepted));
    return status;
}

}  // namespace
}  // namespace korfit::pointtopoint

using korfit::missingArray;
using korfit::pointtopoint::kmath_pointToPointFitCore;

extern "C" {

KORFIT_API kStatus kmath_pointToPointFit(const kmath_pointToPointFitParams* params, const kmath_vect* toPoints,
                                         const kmath_vect* fromPoints, int32_t count,
                                         kmath_pointToPointFitResult* result) {
    // The arrays are judged together with count, while params and result are refused outright when
    // null because the body uses them whatever the count.
    if (params == nullptr || result == nullptr || missingArray(toPoints, count) || missingArray(fromPoints, count)) {
        return ksys_errNullPointer;
    }
    return kmath_pointToPointFitCore(params, toPoints, fromPoints, nullptr, count, result);
}

KORFIT_API kStatus kmath_pointToPointFitWeighted(const kmath_pointToPointFitParams* params,
                                                 const kmath_vect* toPoints, const kmath_vect* fromPoints,
                                                 const double* weights, int32_t count,
                                                 kmath_pointToPointFitResult* result) {
    // The weights test matters beyond avoiding a null read: the body takes null weights as a
    // request for an unweighted fit, so a forgotten array would otherwise produce a plausible but
    // unweighted answer.
    if (params == nullptr || result == nullptr || missingArray(toPoints, count) || missingArray(fromPoints, count) ||
        missingArray(weights, count)) {
        return ksys_errNullPointer;
    }
    return kmath_pointToPointFitCore(params, toPoints, fromPoints, weights, count, result);
}

KORFIT_API kStatus kmath_pointToPointFitVector(const kmath_pointToPointFitParams* params,
                                               const kstd_vector_kmath_vect* toPoints,
                                               const kstd_vector_kmath_vect* fromPoints,
                                               kmath_pointToPointFitResult* result) {
    if (params == nullptr || toPoints == nullptr || fromPoints == nullptr || result == nullptr) {
        return ksys_errNullPointer;
    }
    const kmath_vect* toBegin = nullptr;
    const kmath_vect* fromBegin = nullptr;
    int32_t count = 0;
    // The body takes one count for both arrays, so the vectors must agree in length: 5 to points
    // against 4 from points ends in kmath_errSizeMismatch rather than a fit of the first 4.
    KORFIT_CHECK(korfit::readBeginsAndCommonSize(kmath_errSizeMismatch, &count,
                                                 korfit::vectorArgument(toPoints, &toBegin),
                                                 korfit::vectorArgument(fromPoints, &fromBegin)));
    return kmath_pointToPointFitCore(params, toBegin, fromBegin, nullptr, count, result);
}

KORFIT_API kStatus kmath_pointToPointFitWeightedVector(const kmath_pointToPointFitParams* params,
                                                       const kstd_vector_kmath_vect* toPoints,
                                                       const kstd_vector_kmath_vect* fromPoints,
                                                       const kstd_vectord* weights,
                                                       kmath_pointToPointFitResult* result) {
    if (params == nullptr || toPoints == nullptr || fromPoints == nullptr || weights == nullptr ||
        result == nullptr) {
        return ksys_errNullPointer;
    }
    const kmath_vect* toBegin = nullptr;
    const kmath_vect* fromBegin = nullptr;
    const double* weightBegin = nullptr;
    int32_t count = 0;
    // The weight vector takes part in the common size too, so 4 pairs with 3 weights are refused
    // before any weight is read.
    KORFIT_CHECK(korfit::readBeginsAndCommonSize(kmath_errSizeMismatch, &count,
                                                 korfit::vectorArgument(toPoints, &toBegin),
                                                 korfit::vectorArgument(fromPoints, &fromBegin),
                                                 korfit::vectorArgument(weights, &weightBegin)));
    // An empty weight vector may have no storage (a null begin); the body then
    // runs unweighted, which for zero pairs ends exactly as the weighted fit
    // would: kmath_errUnderdetermined from the solver's pair count.
    return kmath_pointToPointFitCore(params, toBegin, fromBegin, weightBegin, count, result);
}

}  // extern "C"
