// Closed-form least-squares solvers of the point-to-point fit.
#include "pointtopoint/point_to_point_solvers.h"

#include <cmath>
#include <limits>

#include "common/cleanup_scope.h"
#include "korrt/geometry.h"
#include "pointtopoint/point_to_point_residual.h"

namespace korfit::pointtopoint {
namespace {

// Relative size below which a denominator counts as zero against its
// numerator (the ratio test).
constexpr double kRatioTolerance = 1e-15;
// The rigid solver skips a candidate whose cosine and sine terms both lie
// within this of zero (no usable rotation angle).
constexpr double kRigidZeroTolerance = 1e-15;
// Below this |h| the axis-scaled multiplier's quadratic degenerates to a
// linear equation; a discriminant down to minus this counts as zero.
constexpr double kAxisScaledTolerance = 4e-11;

constexpr int32_t kRigidFewestPairs = 3;
constexpr int32_t kSimilarityFewestPairs = 2;
constexpr int32_t kAxisScaledFewestPairs = 3;
constexpr int32_t kAffineFewestPairs = 3;

// The checks every solver starts with: enough pairs and a positive weight
// sum (a NaN weight sum fails).
bool determinable(const kmath_pointToPointSums& sums, int32_t fewestPairs) {
    return sums.count >= fewestPairs && sums.weightSum > 0.0;
}

// True when |d| is greater than kRatioTolerance * |n| (false for a NaN).
bool passesRatioTest(double d, double n) {
    return std::fabs(d) > kRatioTolerance * std::fabs(n);
}

// The linear part (m00, m01, m10, m11) and the translation that goes with
// it, from the common formula in the sums' frame folded back into the
// caller's coordinates: t = toReference + scale * t' - M * fromReference.
struct LinearPart {
    double m00;
    double m01;
    double m10;
    double m11;
};

kmath_vect foldedTranslation(const kmath_pointToPointSums& sums, const PointToPointFrame& frame,
                             const LinearPart& m) {
    const double inverseWeight = 1.0 / sums.weightSum;
    const double txFrame = (sums.sumToX - m.m00 * sums.sumFromX - m.m01 * sums.sumFromY) * inverseWeight;
    const double tyFrame = (sums.sumToY - m.m10 * sums.sumFromX - m.m11 * sums.sumFromY) * inverseWeight;
    const kmath_vect& a = frame.fromReference;
    const kmath_vect& b = frame.toReference;
    return kmath_vect{(b.x - (m.m00 * a.x + m.m01 * a.y)) + frame.scale * txFrame,
                      (b.y - (m.m10 * a.x + m.m11 * a.y)) + frame.scale * tyFrame};
}

// Writes the linear part first, then the translation.
kStatus writeTransform(const kmath_pointToPointSums& sums, const PointToPointFrame& frame, const LinearPart& m,
                       kmath_xformLinear* transform) {
    const kmath_vect t = foldedTranslation(sums, frame, m);
    KORFIT_CHECK(kmath_matrix_init(&transform->matrix, m.m00, m.m01, m.m10, m.m11));
    return kmath_vect_init(&transform->translation, t.x, t.y);
}

kStatus candidateRms(const kmath_vect* toPoints, const kmath_vect* fromPoints, const ScaledWeights& weights,
                     int32_t count, const kmath_xformLinear* candidate, double condition, double* rms) {
    if (weights.present()) {
        return kmath_pointToPointRmsWeighted(toPoints, fromPoints, weights, count, candidate, condition, rms);
    }
    return kmath_pointToPointRms(toPoints, fromPoints, count, candidate, rms);
}

// Centred second moments of the sums, each a sum minus the product of two
// sums times 1/W (the reciprocal formed once).
struct CentredMoments {
    double cxx;
    double cyy;
    double cxy;
    double pux;
    double puy;
    double pvx;
    double pvy;
};

CentredMoments centredMoments(const kmath_pointToPointSums& s) {
    const double inverseWeight = 1.0 / s.weightSum;
    return CentredMoments{s.sumFromXX - s.sumFromX * s.sumFromX * inverseWeight,
                          s.sumFromYY - s.sumFromY * s.sumFromY * inverseWeight,
                          s.sumFromXY - s.sumFromX * s.sumFromY * inverseWeight,
                          s.sumToXFromX - s.sumToX * s.sumFromX * inverseWeight,
                          s.sumToXFromY - s.sumToX * s.sumFromY * inverseWeight,
                          s.sumToYFromX - s.sumToY * s.sumFromX * inverseWeight,
                          s.sumToYFromY - s.sumToY * s.sumFromY * inverseWeight};
}

// The condition of a quotient whose denominator d was formed from terms of
// total size `terms`: the cancellation in d, at least 1.
double conditionOf(double terms, double d) {
    const double ratio = terms / std::fabs(d);
    return ratio > 1.0 ? ratio : 1.0;
}

// The linear part n / d after the ratio test of d against each numerator;
// `terms` is the size of what d was formed from.
kStatus writeQuotient(const kmath_pointToPointSums& sums, const PointToPointFrame& frame, double d, double terms,
                      double n00, double n01, double n10, double n11, kmath_xformLinear* transform,
                      double* condition) {
    if (!passesRatioTest(d, n00) || !passesRatioTest(d, n01) || !passesRatioTest(d, n10) ||
        !passesRatioTest(d, n11)) {
        return kmath_errUnderdetermined;
    }
    KORFIT_CHECK(writeTransform(sums, frame, LinearPart{n00 / d, n01 / d, n10 / d, n11 / d}, transform));
    *condition = conditionOf(terms, d);
    return 0;
}

}  // namespace

kStatus kmath_pointToPointFitRigid(const kmath_pointToPointSums* sums, const PointToPointFrame* frame,
                                   kmath_xformLinear* transform, const kmath_vect* toPoints,
                                   const kmath_vect* fromPoints, const ScaledWeights& weights, int32_t count,
                                   double* condition, double* bestRmsOut) {
    const kmath_pointToPointSums& s = *sums;
    if (!determinable(s, kRigidFewestPairs)) {
        return kmath_errUnderdetermined;
    }
    const double w = s.weightSum;
    // k = 0 is the rotation, k = 1 the reflection.
    kmath_xformLinear candidates[2];
    double conditions[2] = {1.0, 1.0};
    bool usable[2] = {false, false};
    for (int k = 0; k < 2; ++k) {
        const double sigma = (k == 0) ? 1.0 : -1.0;  // k = 1 mirrors the from-y sums
        const double y1 = sigma * s.sumFromY;
        const double y2 = sigma * s.sumToXFromY;
        const double y3 = sigma * s.sumToYFromY;
        const double cosineTerm = (s.sumToXFromX + y3) * w - s.sumToX * s.sumFromX - s.sumToY * y1;
        const double sineTerm = (s.sumToYFromX - y2) * w + s.sumToX * y1 - s.sumToY * s.sumFromX;
        if (kmath_double_epsilonEqual(cosineTerm, 0.0, kRigidZeroTolerance) &&
            kmath_double_epsilonEqual(sineTerm, 0.0, kRigidZeroTolerance)) {
            continue;
        }
        // The angle's error: the terms' rounding against the size of (c', s').
        const double terms = std::fabs((s.sumToXFromX + y3) * w) + std::fabs(s.sumToX * s.sumFromX) +
                             std::fabs(s.sumToY * y1) + std::fabs((s.sumToYFromX - y2) * w) +
                             std::fabs(s.sumToX * y1) + std::fabs(s.sumToY * s.sumFromX);
        conditions[k] = conditionOf(terms, std::hypot(cosineTerm, sineTerm));
        const double theta = std::atan2(sineTerm, cosineTerm);
        const double c = std::cos(theta);
        const double sn = std::sin(theta);
        const LinearPart m = (k == 0) ? LinearPart{c, -sn, sn, c} : LinearPart{c, sn, sn, -c};
        KORFIT_CHECK(writeTransform(s, *frame, m, &candidates[k]));
        usable[k] = true;
    }

    // Both candidates' residuals come from one pass over the pairs when the
    // fit is unweighted; each rms is the same as measured alone.
    double rms[2] = {0.0, 0.0};
    kStatus status = 0;
    if (usable[0] && usable[1] && !weights.present()) {
        status = kmath_pointToPointRmsOfTwo(toPoints, fromPoints, count, &candidates[0], &candidates[1], &rms[0],
                                            &rms[1]);
        KORFIT_CHECK(status);
    } else {
        for (int k = 0; k < 2; ++k) {
            if (usable[k]) {
                status = candidateRms(toPoints, fromPoints, weights, count, &candidates[k], conditions[k], &rms[k]);
                KORFIT_CHECK(status);
            }
        }
    }

    double bestRms = std::numeric_limits<double>::infinity();
    for (int k = 0; k < 2; ++k) {
        // Only a strictly smaller rms wins: on a tie the rotation stays, and a
        // candidate whose rms is not a number (negative weights can make its
        // weighted mean square negative) never displaces a real one.
        if (usable[k] && rms[k] < bestRms) {
            *transform = candidates[k];
            *condition = conditions[k];
            bestRms = rms[k];
        }
    }
    if (bestRms == std::numeric_limits<double>::infinity() || std::isnan(bestRms)) {
        return kmath_errUnderdetermined;
    }
    *bestRmsOut = bestRms;
    return status;
}

kStatus kmath_pointToPointFitSimilarity(const kmath_pointToPointSums* sums, const PointToPointFrame* frame,
                                        kmath_xformLinear* transform, double* condition) {
    const kmath_pointToPointSums& s = *sums;
    if (!determinable(s, kSimilarityFewestPairs)) {
        return kmath_errUnderdetermined;
    }
    const double w = s.weightSum;
    const double e = (s.sumFromYY + s.sumFromXX) * w - s.sumFromX * s.sumFromX - s.sumFromY * s.sumFromY;
    const double f = (s.sumToYFromY + s.sumToXFromX) * w - s.sumToX * s.sumFromX - s.sumToY * s.sumFromY;
    if (!passesRatioTest(e, f)) {
        return kmath_errUnderdetermined;
    }
    const double g = (s.sumToYFromX - s.sumToXFromY) * w + s.sumToX * s.sumFromY - s.sumToY * s.sumFromX;
    if (!passesRatioTest(e, g)) {
        return kmath_errUnderdetermined;
    }
    const double a = f / e;
    const double b = g / e;
    KORFIT_CHECK(writeTransform(s, *frame, LinearPart{a, -b, b, a}, transform));
    const double terms = std::fabs((s.sumFromYY + s.sumFromXX) * w) + s.sumFromX * s.sumFromX + s.sumFromY * s.sumFromY;
    *condition = conditionOf(terms, e);
    return 0;
}

kStatus kmath_pointToPointFitAxisScaled(const kmath_pointToPointSums* sums, const PointToPointFrame* frame,
                                        kmath_xformLinear* transform, double* condition) {
    const kmath_pointToPointSums& s = *sums;
    if (!determinable(s, kAxisScaledFewestPairs)) {
        return kmath_errUnderdetermined;
    }
    const auto [cxx, cyy, cxy, pux, puy, pvx, pvy] = centredMoments(s);

    // lambda is the root of h*lambda^2 + m*lambda + l = 0 that makes the two
    // columns of the linear part orthogonal.
    const double h = pvy * pvx + puy * pux;
    const double m = (pvy * pvy + puy * puy) * cxx + (pvx * pvx + pux * pux) * cyy;
    const double l = cyy * cxx * h;
    double lambda = 0.0;
    if (std::fabs(h) >= kAxisScaledTolerance) {
        const double q = m * m - 4.0 * h * l;
        double r = 0.0;
        if (q >= 0.0) {
            r = std::sqrt(q);
        } else if (q >= -kAxisScaledTolerance) {
            r = 0.0;
        } else {
            return kmath_errUnderdetermined;
        }
        // (-m + r) / (2h), in the form that does not cancel.
        lambda = (m >= 0.0) ? l * (-2.0 / (r + m)) : (m - r) * (-0.5) / h;
    } else {
        lambda = -(l / m);
    }

    const double d = cyy * cxx - lambda * lambda;
    const double n00 = lambda * puy + pux * cyy;
    const double n01 = lambda * pux + puy * cxx;
    const double n10 = lambda * pvy + pvx * cyy;
    const double n11 = lambda * pvx + pvy * cxx;
    return writeQuotient(s, *frame, d, std::fabs(cyy * cxx) + lambda * lambda, n00, n01, n10, n11, transform,
                         condition);
}

kStatus kmath_pointToPointFitAffine(const kmath_pointToPointSums* sums, const PointToPointFrame* frame,
                                    kmath_xformLinear* transform, double* condition) {
    const kmath_pointToPointSums& s = *sums;
    if (!determinable(s, kAffineFewestPairs)) {
        return kmath_errUnderdetermined;
    }
    const auto [cxx, cyy, cxy, pux, puy, pvx, pvy] = centredMoments(s);

    const double d = cyy * cxx - cxy * cxy;
    const double n00 = pux * cyy - puy * cxy;
    const double n01 = puy * cxx - pux * cxy;
    const double n10 = pvx * cyy - pvy * cxy;
    const double n11 = pvy * cxx - pvx * cxy;
    // |C|_F^2 / |det C| bounds the 2-norm condition of the scatter C.
    return writeQuotient(s, *frame, d, cxx * cxx + cyy * cyy + 2.0 * cxy * cxy, n00, n01, n10, n11, transform,
                         condition);
}

}  // namespace korfit::pointtopoint
