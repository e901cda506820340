// The geometric refinement of a circle: minimises
//     F = 1/2 * sum w_i * (d_i - r)^2,  d_i = |p_i - c|,
// over the centre (mode 1, radius held at fixedRadius) or over centre and
// radius (mode 0), by the runtime's Levenberg-Marquardt solver on the
// residuals themselves: one equation e_i = sqrt(w_i) * (d_i - r) per point in
// 2 or 3 parameters, Jacobian rows -sqrt(w_i) * ((p_i - c) / d_i, 1). The
// solver only ever accepts a step that lowers sum e_i^2 = 2 F, so it ends at
// a minimum of F reached from the start (a stationarity system grad F = 0
// instead lets it stop at a saddle, or wherever |grad F| stops falling).
//
// The callbacks work in coordinates about the first kept point, scaled by a
// power of two near the points' spread (exact, so nothing is rounded by it):
// the solver's relative step tolerance then measures the step against the
// circle's size rather than against the distance from (0, 0), and the rule
// for a point at the centre does not depend on the data's unit.
//
// The weights enter multiplied by a power of two near 1 / (sum of the
// weights): F's minimisers are unchanged, but the cost the solver sees is a
// weighted mean, which neither grows with the number of points nor with the
// weights' unit.
//
// The refined circle is taken only when its RMS over the kept points is not
// greater than the start circle's (a solver run cut short by its iteration
// limit, or a non-finite end, keeps the start).
#include "circle/geometric_refinement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "circle/circle_moments.h"
#include "circle/circle_paths.h"
#include "circle/circle_rms.h"
#include "common/cleanup_scope.h"
#include "common/finite_result.h"
#include "common/power_of_two_scale.h"
#include "korrt/levmarq.h"

namespace korfit::circle {

namespace {

constexpr int32_t kModeFixedRadius = 1;

// A point whose squared distance from the current centre is below this (in
// units of the spread) has no direction from it: its residual d - r still
// counts, but it adds nothing to the centre's derivatives.
constexpr double kCentreSkipSquaredDistance = 1e-14;

// The solver's iteration limit (see the call).
constexpr int32_t kIterationLimit = 1000;

// J^T e and J^T J of the residuals at some parameters, summed in the pass
// that computes the residuals e there.
struct NormalSums {
    double parameters[3] = {};
    double gradient[3] = {};
    double normal[3][3] = {};  // upper triangle
    bool valid = false;
};

// What the solver hands to both callbacks: the kept points with their
// weights (null: weight 1) and the power of two they are multiplied by, the
// held radius (two-parameter system only), the frame the callbacks work in,
// p' = (p - origin) * inverseScale, and the sums of the last residual pass.
struct kmath_circleRefineData {
    const kmath_vect* points;
    const double* weights;
    int32_t count;
    double radius;  // fixedRadius, in the scaled frame
    kmath_vect origin;
    double inverseScale;
    double weightScale;
    double unitRootWeight;  // sqrt(weightScale): the factor of an unweighted residual
    NormalSums last;
};

// Adds point i's terms at the centre (cx, cy) and radius r to the sums and
// returns its residual e_i = sqrt(w_i) (d_i - r); row i of J is
// -sqrt(w_i) (dx_i / d_i, dy_i / d_i[, 1]), the centre part 0 for a point at
// the centre.
template <int N>
double addPoint(const kmath_circleRefineData& d, int32_t i, double cx, double cy, double r, NormalSums* sums) {
    const double dx = (d.points[i].x - d.origin.x) * d.inverseScale - cx;
    const double dy = (d.points[i].y - d.origin.y) * d.inverseScale - cy;
    const double d2 = dx * dx + dy * dy;
    const double distance = std::sqrt(d2);
    const double rootWeight = d.weights != nullptr ? std::sqrt(d.weights[i] * d.weightScale) : d.unitRootWeight;
    const double residual = rootWeight * (distance - r);
    const double along = d2 >= kCentreSkipSquaredDistance ? -rootWeight / distance : 0.0;
    const double row[3] = {along * dx, along * dy, -rootWeight};
    for (int j = 0; j < N; ++j) {
        sums->gradient[j] += row[j] * residual;
        for (int k = j; k < N; ++k) {
            sums->normal[j][k] += row[j] * row[k];
        }
    }
    return residual;
}

// One pass over the points at theta: writes the residuals into e (when not
// null) and sums J^T e and J^T J. The square root and the division dominate;
// on x86-64 two points share one packed square root and one packed division
// (correctly rounded per lane, as the scalar ones), their terms summed in two
// lanes that are added at the end. N = 2 or 3 parameters.
template <int N>
NormalSums residualPass(const kmath_circleRefineData& d, const double* theta, double* e) {
    NormalSums sums;
    const double cx = theta[0];
    const double cy = theta[1];
    const double r = N == 3 ? theta[N - 1] : d.radius;
    int32_t i = 0;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128d originX = _mm_set1_pd(d.origin.x);
    const __m128d originY = _mm_set1_pd(d.origin.y);
    const __m128d inverseScale = _mm_set1_pd(d.inverseScale);
    const __m128d centreX = _mm_set1_pd(cx);
    const __m128d centreY = _mm_set1_pd(cy);
    const __m128d radius = _mm_set1_pd(r);
    const __m128d skip = _mm_set1_pd(kCentreSkipSquaredDistance);
    const __m128d weightScale = _mm_set1_pd(d.weightScale);
    const __m128d unitRootWeight = _mm_set1_pd(d.unitRootWeight);
    const __m128d zero = _mm_setzero_pd();
    __m128d gradient[3] = {zero, zero, zero};
    __m128d normal[3][3] = {{zero, zero, zero}, {zero, zero, zero}, {zero, zero, zero}};
    for (; i + 1 < d.count; i += 2) {
        const __m128d x = _mm_set_pd(d.points[i + 1].x, d.points[i].x);
        const __m128d y = _mm_set_pd(d.points[i + 1].y, d.points[i].y);
        const __m128d dx = _mm_sub_pd(_mm_mul_pd(_mm_sub_pd(x, originX), inverseScale), centreX);
        const __m128d dy = _mm_sub_pd(_mm_mul_pd(_mm_sub_pd(y, originY), inverseScale), centreY);
        const __m128d d2 = _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy));
        const __m128d distance = _mm_sqrt_pd(d2);
        const __m128d rootWeight =
            d.weights != nullptr ? _mm_sqrt_pd(_mm_mul_pd(_mm_loadu_pd(d.weights + i), weightScale)) : unitRootWeight;
        const __m128d residual = _mm_mul_pd(rootWeight, _mm_sub_pd(distance, radius));
        if (e != nullptr) {
            _mm_storeu_pd(e + i, residual);
        }
        const __m128d negativeRootWeight = _mm_sub_pd(zero, rootWeight);
        // The mask clears the lane of a point at the centre (its quotient is
        // infinite or NaN there).
        const __m128d along = _mm_and_pd(_mm_cmpge_pd(d2, skip), _mm_div_pd(negativeRootWeight, distance));
        const __m128d row[3] = {_mm_mul_pd(along, dx), _mm_mul_pd(along, dy), negativeRootWeight};
        for (int j = 0; j < N; ++j) {
            gradient[j] = _mm_add_pd(gradient[j], _mm_mul_pd(row[j], residual));
            for (int k = j; k < N; ++k) {
                normal[j][k] = _mm_add_pd(normal[j][k], _mm_mul_pd(row[j], row[k]));
            }
        }
    }
    const auto laneSum = [](__m128d lanes) {
        double parts[2];
        _mm_storeu_pd(parts, lanes);
        return parts[0] + parts[1];
    };
    for (int j = 0; j < N; ++j) {
        sums.gradient[j] = laneSum(gradient[j]);
        for (int k = j; k < N; ++k) {
            sums.normal[j][k] = laneSum(normal[j][k]);
        }
    }
#endif
    for (; i < d.count; ++i) {
        const double residual = addPoint<N>(d, i, cx, cy, r, &sums);
        if (e != nullptr) {
            e[i] = residual;
        }
    }
    for (int j = 0; j < N; ++j) {
        sums.parameters[j] = theta[j];
    }
    sums.valid = true;
    return sums;
}

template <int N>
bool sameParameters(const NormalSums& sums, const double* theta) {
    for (int j = 0; j < N; ++j) {
        if (!(sums.parameters[j] == theta[j])) {
            return false;
        }
    }
    return sums.valid;
}

// The residuals e_i at the parameters; J^T e and J^T J of the same pass are
// kept for the Jacobian callback, which the solver calls at the point it
// evaluated last.
template <int N>
kStatus refineSystem(void* /*context*/, const kmath_nmmatrix* parameters, kmath_nmmatrix* values, void* data) {
    auto& d = *static_cast<kmath_circleRefineData*>(data);
    d.last = residualPass<N>(d, parameters->rows[0], values->rows[0]);
    return 0;
}

// J^T e and J^T J at the parameters: from the last residual pass when it was
// at these parameters (the values passed are then its residuals), else from
// a pass of their own. The solver reads only these two; the refinement has
// no use for J itself, which is left as the solver holds it.
template <int N>
kStatus refineJacobian(void* /*context*/, const kmath_nmmatrix* parameters, const kmath_nmmatrix* /*values*/,
                       kmath_nmmatrix* /*jacobian*/, kmath_nmmatrix* jtv, kmath_nmmatrix* jtj, void* data) {
    auto& d = *static_cast<kmath_circleRefineData*>(data);
    const double* theta = parameters->rows[0];
    if (!sameParameters<N>(d.last, theta)) {
        d.last = residualPass<N>(d, theta, nullptr);
    }
    for (int j = 0; j < N; ++j) {
        jtv->rows[0][j] = d.last.gradient[j];
        for (int k = 0; k < N; ++k) {
            jtj->rows[j][k] = k >= j ? d.last.normal[j][k] : d.last.normal[k][j];
        }
    }
    return 0;
}

kStatus kmath_circleRefineSystem2(void* context, const kmath_nmmatrix* parameters, kmath_nmmatrix* values,
                                  void* data) {
    return refineSystem<2>(context, parameters, values, data);
}
kStatus kmath_circleRefineSystem3(void* context, const kmath_nmmatrix* parameters, kmath_nmmatrix* values,
                                  void* data) {
    return refineSystem<3>(context, parameters, values, data);
}
kStatus kmath_circleRefineJacobian2(void* context, const kmath_nmmatrix* parameters, const kmath_nmmatrix* values,
                                    kmath_nmmatrix* jacobian, kmath_nmmatrix* jv, kmath_nmmatrix* jtj, void* data) {
    return refineJacobian<2>(context, parameters, values, jacobian, jv, jtj, data);
}
kStatus kmath_circleRefineJacobian3(void* context, const kmath_nmmatrix* parameters, const kmath_nmmatrix* values,
                                    kmath_nmmatrix* jacobian, kmath_nmmatrix* jv, kmath_nmmatrix* jtj, void* data) {
    return refineJacobian<3>(context, parameters, values, jacobian, jv, jtj, data);
}

int compareIndices(const void* left, const void* right) {
    const int32_t a = *static_cast<const int32_t*>(left);
    const int32_t b = *static_cast<const int32_t*>(right);
    return (a > b) - (a < b);
}

// The frame of the callbacks: about the first point, in units of a power of
// two near the largest coordinate distance from it.
void frameOf(const kmath_vect* points, int32_t count, kmath_vect* origin, double* scale) {
    *origin = points[0];
    double spread = 0.0;
    for (int32_t i = 1; i < count; ++i) {
        spread = std::max({spread, std::fabs(points[i].x - origin->x), std::fabs(points[i].y - origin->y)});
    }
    *scale = powerOfTwoNear(spread);
}

double weightSumOf(const double* weights, int32_t count) {
    if (weights == nullptr) {
        return static_cast<double>(count);
    }
    double sum = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        sum += weights[i];
    }
    return sum;
}

}  // namespace

kStatus kmath_circleFitDropIgnored(const kmath_circleFitResult* start, kstd_vector_kmath_vect* keptPoints,
                                   kstd_vectord* keptWeights, const kmath_vect** points, const double** weights,
                                   int32_t* count) {
    korfit::CleanupScope<1> scope;
    kstd_vector32 sorted;
    KORFIT_TRY(scope, kstd_vector32_constructCopy(&sorted, &start->ignoredIndices));
    scope.add<kstd_vector32_destruct>(0, kmath_cleanupAlways, &sorted);
    int32_t* ignored = nullptr;
    int32_t ignoredCount = 0;
    KORFIT_TRY(scope, kstd_vector32_getBeginSize(&sorted, &ignored, &ignoredCount));
    const int32_t keptCount = *count - ignoredCount;
    if (ignoredCount > 0) {
        std::qsort(ignored, static_cast<size_t>(ignoredCount), sizeof(int32_t), compareIndices);
    }

    KORFIT_TRY(scope, kstd_vector_kmath_vect_resize(keptPoints, keptCount));
    kmath_vect* pointCopy = nullptr;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_getBegin(keptPoints, &pointCopy));
    double* weightCopy = nullptr;
    if (*weights != nullptr) {
        KORFIT_TRY(scope, kstd_vectord_resize(keptWeights, keptCount, *weights));
        KORFIT_TRY(scope, kstd_vectord_getBegin(keptWeights, &weightCopy));
    }

    // One walk over the input against the ascending list keeps the input order.
    int32_t next = 0;
    int32_t written = 0;
    for (int32_t i = 0; i < *count; ++i) {
        if (next < ignoredCount && ignored[next] == i) {
            ++next;
            continue;
        }
        pointCopy[written] = (*points)[i];
        if (weightCopy != nullptr) {
            weightCopy[written] = (*weights)[i];
        }
        ++written;
    }
    *points = pointCopy;
    if (weightCopy != nullptr) {
        *weights = weightCopy;
    }
    *count = keptCount;
    return scope.finish(0);
}

kStatus kmath_circleFitRefineVector(const kstd_vector_kmath_vect* points, const kstd_vectord* weights,
                                    const kmath_circleFitParams* params, const kmath_circleFitResult* start,
                                    kmath_circleFitResult* out) {
    const kmath_vect* pointBegin = nullptr;
    int32_t count = 0;
    KORFIT_CHECK(kstd_vector_kmath_vect_getBeginSizeConst(points, &pointBegin, &count));
    const double* weightBegin = nullptr;
    if (weights != nullptr) {
        KORFIT_CHECK(kstd_vectord_getBeginConst(weights, &weightBegin));
    }
    return kmath_circleFitRefine(pointBegin, weightBegin, count, params, start, out);
}

kStatus kmath_circleFitRefine(const kmath_vect* points, const double* weights, int32_t count,
                              const kmath_circleFitParams* params, const kmath_circleFitResult* start,
                              kmath_circleFitResult* out) {
    const bool fixedRadius = params->mode == kModeFixedRadius;
    // start and out may be one record: read the start circle first.
    const kmath_circle startCircle{start->center, fixedRadius ? params->fixedRadius : start->radius};

    korfit::CleanupScope<4> scope;
    kstd_vector_kmath_vect keptPoints;
    kstd_vectord keptWeights;
    if (params->ignoreCount >= 1) {
        KORFIT_TRY(scope, kstd_vector_kmath_vect_construct(&keptPoints, 0));
        scope.add<kstd_vector_kmath_vect_destruct>(0, kmath_cleanupAlways, &keptPoints);
        KORFIT_TRY(scope, kstd_vectord_construct(&keptWeights, 0));
        scope.add<kstd_vectord_destruct>(1, kmath_cleanupAlways, &keptWeights);
        KORFIT_TRY(scope, kmath_circleFitDropIgnored(start, &keptPoints, &keptWeights, &points, &weights, &count));
    }
    out->accepted = 0;

    kmath_levmarqsolve solver;
    KORFIT_TRY(scope, kmath_levmarqsolve_construct(&solver));
    scope.add<kmath_levmarqsolve_destruct>(2, kmath_cleanupAlways, &solver);

    kmath_circleRefineData data{points, weights, count, 0.0, {0.0, 0.0}, 1.0, 1.0, 1.0, NormalSums{}};
    double scale = 1.0;
    frameOf(points, count, &data.origin, &scale);
    data.inverseScale = 1.0 / scale;
    data.radius = params->fixedRadius * data.inverseScale;
    data.weightScale = powerOfTwoNear(1.0 / weightSumOf(weights, count));
    data.unitRootWeight = std::sqrt(data.weightScale);

    const int32_t n = fixedRadius ? 2 : 3;
    kmath_nmmatrix parameters;
    KORFIT_TRY(scope, kmath_nmmatrix_constructRowsCols(&parameters, 1, n));
    scope.add<kmath_nmmatrix_destruct>(3, kmath_cleanupAlways, &parameters);
    parameters.rows[0][0] = (startCircle.center.x - data.origin.x) * data.inverseScale;
    parameters.rows[0][1] = (startCircle.center.y - data.origin.y) * data.inverseScale;
    if (!fixedRadius) {
        parameters.rows[0][2] = startCircle.radius * data.inverseScale;
    }
    // One equation per kept point.
    KORFIT_TRY(scope, fixedRadius
                          ? kmath_levmarqsolve_setSys(&solver, kmath_circleRefineSystem2, kmath_circleRefineJacobian2, n,
                                                      count, &parameters, 1, &data)
                          : kmath_levmarqsolve_setSys(&solver, kmath_circleRefineSystem3, kmath_circleRefineJacobian3, n,
                                                      count, &parameters, 1, &data));
    // The minimum to working precision: no early stop on a small gradient
    // cosine; the run ends on the Gauss-Newton step rule or at the rounding
    // floor of F. A far start (an algebraic circle of a few noisy points can
    // be several radii off) may need a long walk down a flat valley of F:
    // the limit only bounds such cases, the usual run takes 5 to 20
    // iterations.
    solver.gradientTolerance = 0.0;
    solver.iterationLimit = kIterationLimit;
    double scratch = 0.0;
    KORFIT_TRY(scope, kmath_levmarqsolve_minimize(&solver, &scratch));

    const double* solution = solver.estimate.rows[0];
    const kmath_circle refined{{data.origin.x + solution[0] * scale, data.origin.y + solution[1] * scale},
                               fixedRadius ? params->fixedRadius : solution[2] * scale};
    double refinedRms = 0.0;
    double startRms = 0.0;
    KORFIT_TRY(scope, kmath_circleFitRmsWeighted(&refined, points, count, weights, &refinedRms));
    KORFIT_TRY(scope, kmath_circleFitRmsWeighted(&startCircle, points, count, weights, &startRms));

    // A run cut short (or a non-finite end) may fit worse than the start: keep the start.
    const bool takeRefined =
        allFinite(refined.center.x, refined.center.y, refined.radius, refinedRms) && !(refinedRms > startRms);
    const kmath_circle& chosen = takeRefined ? refined : startCircle;
    const double chosenRms = takeRefined ? refinedRms : startRms;
    if (!allFinite(chosen.center.x, chosen.center.y, chosen.radius, chosenRms)) {
        return scope.finish(kmath_errDegenerate);
    }
    storeCircle(out, chosen);
    out->rms = chosenRms;
    out->accepted = 1;  // provisional: the entry applies the threshold
    return scope.finish(0);
}

}  // namespace korfit::circle
