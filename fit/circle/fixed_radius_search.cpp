// The point-based circle path with a fixed radius: every triple of points
// proposes a centre (the intersection of two perpendicular bisectors), the
// points are sorted by their distance from it, and every window of n - k
// consecutive points is fitted with the fixed-radius moments and scored by
// its RMS. With k = 0 the single window is all points and the first usable
// triple ends the search. The winner's centre is then refined with the
// fixed-radius centre refinement, and the refined centre is kept only when it
// lowers the RMS.
#include <cmath>
#include <limits>

#include "circle/circle_paths.h"
#include "circle/circle_rms.h"
#include "circle/fixed_radius_moments.h"
#include "circle/point_diff_dot_index.h"
#include "common/cleanup_scope.h"
#include "korfit/circle_fit.h"

namespace korfit::circle {

namespace {

constexpr int32_t kMinimumPoints = 3;
// Bisectors count as parallel (the three points collinear) when
// |u1 . d2| <= this * |d2|, u1 a unit vector: the sine of the angle between
// the chords, free of the data's unit.
constexpr double kParallelBisectors = 1e-12;

bool isZero(const kmath_vect& v) {
    return v.x == 0.0 && v.y == 0.0;
}

bool sameVector(const kmath_vect& a, const kmath_vect& b) {
    return a.x == b.x && a.y == b.y;
}

}  // namespace

kStatus kmath_circleFitFixedRadiusIgnoring(const kstd_vector_kmath_vect* points, double fixedRadius,
                                           int32_t ignoreCount, kmath_circle* circle, double* rms,
                                           kstd_vector32* ignoredIndices) {
    *rms = std::numeric_limits<double>::infinity();
    int32_t count = 0;
    KORFIT_CHECK(kstd_vector_kmath_vect_getSize(points, &count));
    const int32_t k = ignoreCount;
    if (static_cast<int64_t>(count) - kMinimumPoints < k) {
        return kmath_errTooFewPoints;
    }
    const int32_t kept = count - k;
    const kmath_vect* p = nullptr;
    KORFIT_CHECK(kstd_vector_kmath_vect_getBeginConst(points, &p));

    CleanupScope<4> scope;
    SearchVectors work;
    KORFIT_TRY(scope, constructSearchVectors(scope, count, kept, k, true, &work));
    kmath_pointDiffDotIndex* const sorted = work.sorted;
    kmath_vect* const windowPoints = work.windowPoints;

    kmath_circle best;
    bool searched = false;  // k = 0: the first pair of distinct points has been through its c loop
    for (int32_t a = 0; a <= count - 3 && !searched; ++a) {
        KORFIT_TRY(scope, ksys_attention_check());
        for (int32_t b = a + 1; b <= count - 2 && !searched; ++b) {
            kmath_vect d1;
            KORFIT_TRY(scope, kmath_vect_initSubtract(&d1, &p[b], &p[a]));
            const kmath_vect n1{-d1.y, d1.x};
            if (isZero(n1)) {
                continue;
            }
            const kmath_vect m1{(p[a].x + p[b].x) / 2.0, (p[a].y + p[b].y) / 2.0};
            kmath_vect u1;
            KORFIT_TRY(scope, kmath_vect_getUnit(&n1, &u1));
            for (int32_t c = b + 1; c <= count - 1; ++c) {
                kmath_vect d2;
                KORFIT_TRY(scope, kmath_vect_initSubtract(&d2, &p[c], &p[a]));
                const kmath_vect n2{-d2.y, d2.x};
                double u1d2 = 0.0;
                KORFIT_TRY(scope, kmath_vect_dot(&u1, &d2, &u1d2));
                if (isZero(n2) || sameVector(n2, n1) ||
                    !(std::fabs(u1d2) > kParallelBisectors * std::hypot(d2.x, d2.y))) {
                    continue;
                }
                const kmath_vect m2{(p[a].x + p[c].x) / 2.0, (p[a].y + p[c].y) / 2.0};
                const kmath_vect chord{m2.x - m1.x, m2.y - m1.y};
                double along = 0.0;
                KORFIT_TRY(scope, kmath_vect_dot(&chord, &d2, &along));
                const double s = along / u1d2;
                const kmath_vect candidate{m1.x + s * u1.x, m1.y + s * u1.y};

                sortByDistanceFrom(candidate, p, count, sorted);
                // Summed about a point of the triple, which lies on the
                // candidate circle: about the candidate centre a short arc's
                // sums would be of size R^2 and its determinant rounding.
                kmath_circleFixedRadiusMoments moments;
                KORFIT_TRY(scope, kmath_circleFixedRadiusMoments_init(&moments));
                moments.origin = p[a];
                moments.radius = fixedRadius;
                for (int32_t i = 0; i < kept; ++i) {
                    windowPoints[i] = sorted[i].point;
                    kmath_circleFixedRadiusMoments_add(&moments, sorted[i].point);
                }
                for (int32_t w = 0; w <= k; ++w) {
                    if (w > 0) {
                        const kmath_vect& entering = sorted[w + kept - 1].point;
                        kmath_circleFixedRadiusMoments_remove(&moments, sorted[w - 1].point);
                        kmath_circleFixedRadiusMoments_add(&moments, entering);
                        windowPoints[(w - 1) % kept] = entering;
                    }
                    kmath_circle windowCircle;
                    if (kmath_circleFixedRadiusMoments_solve(&moments, &windowCircle) == kmath_errDegenerate) {
                        continue;  // a singular window yields no candidate
                    }
                    const double windowRms =
                        std::sqrt(circleSquaredResidualSum(windowCircle, windowPoints, kept) / kept);
                    // Strictly smaller wins: on ties the earliest window stays, a NaN never wins.
                    if (windowRms < *rms) {
                        best = windowCircle;
                        *rms = windowRms;
                        KORFIT_TRY(scope, kstd_vector_kmath_vect_assign(&work.bestWindow, &work.window));
                        KORFIT_TRY(scope, storeIgnoredIndices(sorted, count, w, kept, work.ignoredBegin, &work.ignored,
                                                              ignoredIndices));
                    }
                }
            }
            // With nothing to leave out the candidate only orders the points:
            // one pair of distinct points (and its c loop) is enough.
            searched = k == 0;
        }
    }
    if (!(*rms < std::numeric_limits<double>::infinity())) {
        return scope.finish(kmath_errDegenerate);
    }
    *circle = best;

    // A zero radius cannot be normalised: the search result stands.
    if (best.radius == 0.0) {
        return scope.finish(0);
    }
    kmath_vect* keptBegin = nullptr;
    int32_t keptCount = 0;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_getBeginSize(&work.bestWindow, &keptBegin, &keptCount));
    kmath_vect refinedCentre;
    KORFIT_TRY(scope, kmath_refineCircleFixedRadiusCenterPosition(keptBegin, keptCount, &best.center, best.radius,
                                                                  &refinedCentre));
    const kmath_circle refined{refinedCentre, best.radius};
    const double refinedRms = std::sqrt(circleSquaredResidualSum(refined, keptBegin, keptCount) / keptCount);
    if (refinedRms < *rms) {
        *rms = refinedRms;
        *circle = refined;
    }
    return scope.finish(0);
}

}  // namespace korfit::circle
