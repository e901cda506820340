// Short calls of the pairwise fits through their exported C entries, for
// tests: each builds the records, runs the fit and returns status and result.
#pragma once

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "korfit/korfit.h"

namespace korfit_test {

// Runs the weighted and unweighted point-to-point and point-to-line fits, so that a test gets
// status and result from one expression. Both wrappers initialise a parameter record, override its
// dof and rms threshold, prefill the result with sentinels, and let the choice of C entry depend
// on whether weights were passed.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct PointFit {
    kStatus status;
    kmath_pointToPointFitResult result;
};

struct LineFit {
    kStatus status;
    kmath_pointToLineFitResult result;
};

// A result record filled with values no fit produces, to see what a failed
// call leaves behind.
template <class Result>
Result sentinelResult() {
    // Value-initialised first, so that fields not set below are zero rather than indeterminate.
    Result r{};
    r.accepted = 7;
    r.rms = -123.0;
    r.transform = kmath_xformLinear{{11.0, 12.0}, {13.0, 14.0, 15.0, 16.0}};
    return r;
}

// The count passed on is to.size(), so `from` and any weights need one entry per element of `to`.
inline PointFit fitPointPairs(int32_t dof, const std::vector<kmath_vect>& to, const std::vector<kmath_vect>& from,
                              const std::vector<double>* weights = nullptr, double threshold = kInfinity) {
    // The init call comes before the assignments, as it could otherwise overwrite dof and
    // threshold.
    kmath_pointToPointFitParams params;
    EXPECT_EQ(kmath_pointToPointFitParams_init(&params), 0);
    params.dof = dof;
    params.rmsThreshold = threshold;
    PointFit fit{0, sentinelResult<kmath_pointToPointFitResult>()};
    const int32_t count = static_cast<int32_t>(to.size());
    EXPECT_EQ(from.size(), to.size());
    // Only a null pointer selects the unweighted entry; an empty weight vector still goes to the
    // weighted one.
    fit.status = (weights != nullptr)
                     ? kmath_pointToPointFitWeighted(&params, to.data(), from.data(), weights->data(), count, &fit.result)
                     : kmath_pointToPointFit(&params, to.data(), from.data(), count, &fit.result);
    return fit;
}

// Here dof comes last, so a call that changes it must also spell out weights (nullptr for none)
// and threshold.
inline LineFit fitPointLines(const std::vector<kmath_vect>& points, const std::vector<kmath_shapeFLine>& lines,
                             const std::vector<double>* weights = nullptr, double threshold = kInfinity,
                             int32_t dof = 6) {
    kmath_pointToLineFitParams params;
    EXPECT_EQ(kmath_pointToLineFitParams_init(&params), 0);
    params.dof = dof;
    params.rmsThreshold = threshold;
    LineFit fit{0, sentinelResult<kmath_pointToLineFitResult>()};
    const int32_t count = static_cast<int32_t>(points.size());
    EXPECT_EQ(lines.size(), points.size());
    fit.status = (weights != nullptr) ? kmath_pointToLineFitWeighted(&params, points.data(), lines.data(),
                                                                     weights->data(), count, &fit.result)
                                      : kmath_pointToLineFit(&params, points.data(), lines.data(), count, &fit.result);
    return fit;
}

}  // namespace korfit_test
