// Test helpers for the parabola fit: parameter records in one expression,
// both fit entries over std::vectors, the pose applied through the runtime,
// and the gap between a fitted and a true parabola.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "korfit/korfit.h"
#include "parabola_reference.h"
#include "runtime_vectors.h"

namespace korfit_test {

constexpr double kParabolaInf = std::numeric_limits<double>::infinity();

inline kmath_parabolaFitParams parabolaParams(int32_t iterations = 1) {
    kmath_parabolaFitParams params;
    EXPECT_EQ(kmath_parabolaFitParams_init(&params), 0);
    params.iterations = iterations;
    return params;
}

struct ParabolaFit {
    kStatus status = 0;
    kmath_parabolaFitResult result{};
};

// A constructed record, as a caller has it before the fit.
inline kmath_parabolaFitResult constructedParabolaResult() {
    kmath_parabolaFitResult result{};
    EXPECT_EQ(kmath_parabolaFitResult_construct(&result), 0);
    return result;
}

inline ParabolaFit fitParabola(const std::vector<kmath_vect>& points, int32_t iterations = 1) {
    PointVector vector(points);
    ParabolaFit fit;
    fit.result = constructedParabolaResult();
    const kmath_parabolaFitParams params = parabolaParams(iterations);
    fit.status = kmath_parabolaFitVector(vector.get(), &params, &fit.result);
    EXPECT_EQ(kmath_parabolaFitResult_destruct(&fit.result), 0);
    return fit;
}

inline ParabolaFit fitParabolaWeighted(const std::vector<kmath_vect>& points, const std::vector<double>& weights,
                                       int32_t iterations = 1) {
    PointVector vector(points);
    DoubleVector weightVector(weights);
    ParabolaFit fit;
    fit.result = constructedParabolaResult();
    const kmath_parabolaFitParams params = parabolaParams(iterations);
    fit.status = kmath_parabolaFitWeightedVector(vector.get(), weightVector.get(), &params, &fit.result);
    EXPECT_EQ(kmath_parabolaFitResult_destruct(&fit.result), 0);
    return fit;
}

// pose(p), through the runtime.
inline kmath_vect mapThrough(const kmath_xformRigid& pose, const kmath_vect& p) {
    kmath_vect out{std::nan(""), std::nan("")};
    EXPECT_EQ(kmath_xformRigid_mapPoint(&pose, &p, &out), 0);
    return out;
}

// Where the pose puts the own frame's origin (the vertex).
inline kmath_vect vertexOf(const kmath_xformRigid& pose) {
    return mapThrough(pose, {0.0, 0.0});
}
// Which way the pose turns the own x axis, from the rotation the record
// holds (mapping two points instead would add the rounding of a large
// translation).
inline double turnOf(const kmath_xformRigid& pose) {
    return std::atan2(pose.sine, pose.cosine);
}

// The largest axial offset from `truth` of the fitted curve's points at own
// parameters us (the fitted parabola mapped into the caller's frame).
inline double curveGap(const kmath_shapeParabola& fitted, const TrueParabola& truth, const std::vector<double>& us) {
    double gap = 0.0;
    for (const double u : us) {
        const kmath_vect p = mapThrough(fitted.pose, {u, fitted.coefficient * u * u});
        gap = std::max(gap, std::fabs(truth.axialOffset(p)));
    }
    return gap;
}

// The difference of two angles reduced to [-pi, pi].
inline double angleGap(double a, double b) {
    return std::remainder(a - b, 2.0 * 3.14159265358979323846);
}

template <class T>
bool sameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace korfit_test
