// The point-based circle path with a fixed radius: every triple of points
// proposes a centre (the intersection of two perpendicular bisectors), the
// points are sorted by their distance from it, and every window of n - k
// consecutive points is fitted with the fixed-radius moments and scored by
// its RMS. With k = 0 the single window is all points and the first usable
// triple ends the search. The winner's centre is then refined with the
// fixed-radius centre refinement, and the refined centre is kept only when it
// lowers the RMS. window_search.h scores the windows.
#include <cmath>
#include <limits>
#include <span>

#include "circle/circle_paths.h"
#include "circle/circle_rms.h"
#include "circle/fixed_radius_moments.h"
#include "circle/point_diff_dot_index.h"
#include "circle/window_search.h"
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

// The fixed-radius windows: the window's least-squares centre with the
// radius R.
struct FixedRadiusWindows {
    using Moments = kmath_circleFixedRadiusMoments;
    double radius = 0.0;
    kStatus init(Moments* moments, const kmath_vect& origin) const {
        KORFIT_CHECK(kmath_circleFixedRadiusMoments_init(moments));
        moments->origin = origin;
        moments->radius = radius;
        return 0;
    }
    static void add(Moments* moments, const kmath_vect& p) { kmath_circleFixedRadiusMoments_add(moments, p); }
    static void remove(Moments* moments, const kmath_vect& p) { kmath_circleFixedRadiusMoments_remove(moments, p); }
    static kStatus solve(const Moments* moments, kmath_circle* circle) {
        return kmath_circleFixedRadiusMoments_solve(moments, circle);
    }
};

// The candidate centre of the triple (a, b, c): the intersection of the
// perpendicular bisectors of (a, b) and (a, c). `usable` is false when the
// triple is passed over (coincident points, parallel bisectors). n1 and u1
// belong to the pair (a, b) (n1 not zero).
struct PairBisector {
    kmath_vect n1;
    kmath_vect m1;
    kmath_vect u1;
};

kStatus bisectorCentre(const kmath_vect* p, int32_t a, int32_t c, const PairBisector& pair, bool* usable,
                       kmath_vect* centre) {
    *usable = false;
    kmath_vect d2;
    KORFIT_CHECK(kmath_vect_initSubtract(&d2, &p[c], &p[a]));
    const kmath_vect n2{-d2.y, d2.x};
    double u1d2 = 0.0;
    KORFIT_CHECK(kmath_vect_dot(&pair.u1, &d2, &u1d2));
    if (isZero(n2) || sameVector(n2, pair.n1) || !(std::fabs(u1d2) > kParallelBisectors * std::hypot(d2.x, d2.y))) {
        return 0;
    }
    const kmath_vect m2{(p[a].x + p[c].x) / 2.0, (p[a].y + p[c].y) / 2.0};
    const kmath_vect chord{m2.x - pair.m1.x, m2.y - pair.m1.y};
    double along = 0.0;
    KORFIT_CHECK(kmath_vect_dot(&chord, &d2, &along));
    const double s = along / u1d2;
    *centre = kmath_vect{pair.m1.x + s * pair.u1.x, pair.m1.y + s * pair.u1.y};
    *usable = true;
    return 0;
}

// The pair (a, b): false (and nothing else) when p_b equals p_a.
kStatus pairBisector(const kmath_vect* p, int32_t a, int32_t b, bool* usable, PairBisector* pair) {
    *usable = false;
    kmath_vect d1;
    KORFIT_CHECK(kmath_vect_initSubtract(&d1, &p[b], &p[a]));
    pair->n1 = kmath_vect{-d1.y, d1.x};
    if (isZero(pair->n1)) {
        return 0;
    }
    pair->m1 = kmath_vect{(p[a].x + p[b].x) / 2.0, (p[a].y + p[b].y) / 2.0};
    KORFIT_CHECK(kmath_vect_getUnit(&pair->n1, &pair->u1));
    *usable = true;
    return 0;
}

// Turns of the spread triples scored before the enumeration for a first
// bound: two interleaved sets of three points.
constexpr double kFirstBoundTurns[] = {0.0, 1.0471975511965976};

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
    const kmath_vect* p = nullptr;
    KORFIT_CHECK(kstd_vector_kmath_vect_getBeginConst(points, &p));

    CleanupScope<7> scope;
    SearchVectors work;
    KORFIT_TRY(scope, constructSearchVectors(scope, count, count - k, k, true, &work));
    FixedRadiusWindows windows;
    windows.radius = fixedRadius;
    WindowSearch<FixedRadiusWindows> search(windows, p, count, k, &work, rms, ignoredIndices);
    KORFIT_TRY(scope, search.construct(scope, 4));

    // Summed about a point of the triple, which lies on the candidate
    // circle: about the candidate centre a short arc's sums would be of size
    // R^2 and its determinant rounding. With nothing to leave out there is a
    // single window, so no bound is needed.
    for (const double turn : k > 0 ? kFirstBoundTurns : std::span<const double>()) {
        int32_t t[3];
        PairBisector pair;
        bool usable = false;
        kmath_vect centre;
        if (spreadTriple(p, count, k, turn, t)) {
            KORFIT_TRY(scope, pairBisector(p, t[0], t[1], &usable, &pair));
            if (usable) {
                KORFIT_TRY(scope, bisectorCentre(p, t[0], t[2], pair, &usable, &centre));
            }
            if (usable) {
                KORFIT_TRY(scope, search.primeBound(centre, p[t[0]]));
            }
        }
    }
    bool searched = false;  // k = 0: the first pair of distinct points has been through its c loop
    for (int32_t a = 0; a <= count - 3 && !searched; ++a) {
        KORFIT_TRY(scope, search.pollPass());
        for (int32_t b = a + 1; b <= count - 2 && !searched; ++b) {
            PairBisector pair;
            bool usable = false;
            KORFIT_TRY(scope, pairBisector(p, a, b, &usable, &pair));
            if (!usable) {
                continue;
            }
            for (int32_t c = b + 1; c <= count - 1; ++c) {
                KORFIT_TRY(scope, search.countTriple());
                kmath_vect centre;
                KORFIT_TRY(scope, bisectorCentre(p, a, c, pair, &usable, &centre));
                if (usable) {
                    KORFIT_TRY(scope, search.evaluate(centre, p[a]));
                }
            }
            // With nothing to leave out the candidate only orders the points:
            // one pair of distinct points (and its c loop) is enough.
            searched = k == 0;
        }
    }
    kmath_circle best;
    KORFIT_TRY(scope, search.finish(&best, &work.bestWindow));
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
