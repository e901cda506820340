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

// What the solver hands to both callbacks: the kept points with their
// weights (null: weight 1) and the power of two they are multiplied by, the
// held radius (two-parameter system only), and the frame the callbacks work
// in: p' = (p - origin) * inverseScale.
struct kmath_circleRefineData {
    const kmath_vect* points;
    const double* weights;
    int32_t count;
    double radius;  // fixedRadius, in the scaled frame
    kmath_vect origin;
    double inverseScale;
    double weightScale;
    double unitRootWeight;  // sqrt(weightScale): the factor of an unweighted residual
};

// Point i in the callbacks' frame relative to the centre (cx, cy): the
// offset, its length and the square root of the point's scaled weight.
struct PointFromCentre {
    double dx;
    double dy;
    double distance;
    double rootWeight;
};

inline PointFromCentre pointFromCentre(const kmath_circleRefineData& data, int32_t i, double cx, double cy) {
    PointFromCentre q;
    q.dx = (data.points[i].x - data.origin.x) * data.inverseScale - cx;
    q.dy = (data.points[i].y - data.origin.y) * data.inverseScale - cy;
    q.distance = std::sqrt(q.dx * q.dx + q.dy * q.dy);
    q.rootWeight = data.weights != nullptr ? std::sqrt(data.weights[i] * data.weightScale) : data.unitRootWeight;
    return q;
}

template <int N>
double radiusOf(const kmath_circleRefineData& data, const double* theta) {
    return N == 3 ? theta[N - 1] : data.radius;
}

// e_i = sqrt(w_i) * (d_i - r) for every point, N = 2 or 3 parameters.
template <int N>
kStatus refineSystem(void* /*context*/, const kmath_nmmatrix* parameters, kmath_nmmatrix* values, void* data) {
    const auto& d = *static_cast<const kmath_circleRefineData*>(data);
    const double* theta = parameters->rows[0];
    const double r = radiusOf<N>(d, theta);
    double* e = values->rows[0];
    for (int32_t i = 0; i < d.count; ++i) {
        const PointFromCentre q = pointFromCentre(d, i, theta[0], theta[1]);
        e[i] = q.rootWeight * (q.distance - r);
    }
    return 0;
}

// Row i of J is -sqrt(w_i) * (dx_i / d_i, dy_i / d_i[, 1]) (the centre part
// 0 for a point at the centre); jtv = J^T e for the values e the solver
// passes, jtj = J^T J, both summed in the same pass.
template <int N>
kStatus refineJacobian(void* /*context*/, const kmath_nmmatrix* parameters, const kmath_nmmatrix* values,
                       kmath_nmmatrix* jacobian, kmath_nmmatrix* jtv, kmath_nmmatrix* jtj, void* data) {
    const auto& d = *static_cast<const kmath_circleRefineData*>(data);
    const double* theta = parameters->rows[0];
    const double* e = values->rows[0];
    double g[N] = {};
    double a[N][N] = {};
    for (int32_t i = 0; i < d.count; ++i) {
        const PointFromCentre q = pointFromCentre(d, i, theta[0], theta[1]);
        const bool hasDirection = q.distance * q.distance >= kCentreSkipSquaredDistance;
        double row[3];
        row[0] = hasDirection ? -q.rootWeight * (q.dx / q.distance) : 0.0;
        row[1] = hasDirection ? -q.rootWeight * (q.dy / q.distance) : 0.0;
        row[2] = -q.rootWeight;
        double* out = jacobian->rows[i];
        for (int j = 0; j < N; ++j) {
            out[j] = row[j];
            g[j] += row[j] * e[i];
            for (int k = j; k < N; ++k) {
                a[j][k] += row[j] * row[k];
            }
        }
    }
    for (int j = 0; j < N; ++j) {
        jtv->rows[0][j] = g[j];
        for (int k = 0; k < N; ++k) {
            jtj->rows[j][k] = k >= j ? a[j][k] : a[k][j];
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

    kmath_circleRefineData data{points, weights, count, 0.0, {0.0, 0.0}, 1.0, 1.0, 1.0};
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
