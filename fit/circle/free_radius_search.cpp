// The free-radius circle of the point-based path: the two-pass fit of all
// points, or the search over point triples that leaves ignoreCount points
// out. Each triple's circle proposes a centre; the points sorted by their
// distance from it put the inliers in one run, and every window of n - k
// consecutive points is fitted (window_search.h scores the windows).
#include <cmath>
#include <limits>

#include "circle/circle_paths.h"
#include "circle/circle_rms.h"
#include "circle/point_diff_dot_index.h"
#include "circle/window_search.h"
#include "common/cleanup_scope.h"

namespace korfit::circle {

namespace {

constexpr int32_t kMinimumPoints = 3;
// Triples with X^2 <= this * (U*V)^2 are collinear or hold coincident points:
// relative to the triple's own size, so that small point sets are not all
// rejected. X = U*V - W^2 is the squared area term, (U*V)^2 its scale.
constexpr double kCollinearTriple = 1e-20;

// Two passes: the circle about the first point gives a centre c0, and the
// sums about c0 give the reported circle.
kStatus fitAllPoints(const kstd_vector_kmath_vect* points, kmath_circle* circle, double* rms) {
    const kmath_vect* begin = nullptr;
    int32_t count = 0;
    KORFIT_CHECK(kstd_vector_kmath_vect_getBeginSizeConst(points, &begin, &count));
    if (count < kMinimumPoints) {
        return kmath_errTooFewPoints;
    }
    kmath_circleMoments first;
    KORFIT_CHECK(kmath_circleMoments_init(&first));
    first.origin = begin[0];
    kmath_circleMoments_addAll(&first, begin, count);
    kmath_circle coarse;
    KORFIT_CHECK(kmath_circleMoments_solve(&first, &coarse));

    kmath_circleMoments second;
    KORFIT_CHECK(kmath_circleMoments_init(&second));
    second.origin = coarse.center;
    kmath_circleMoments_addAll(&second, begin, count);
    kmath_circle fine;
    KORFIT_CHECK(kmath_circleMoments_solve(&second, &fine));
    *circle = fine;
    return kmath_circleFitRms(circle, points, rms);
}

// The centre of the circle through a, b, c, formed relative to b; false for
// a collinear or coincident (or non-finite) triple.
bool tripleCentre(const kmath_vect& a, const kmath_vect& b, const kmath_vect& c, kmath_vect* centre) {
    const double ux = c.x - b.x;
    const double uy = c.y - b.y;
    const double vx = a.x - b.x;
    const double vy = a.y - b.y;
    const double uu = ux * ux + uy * uy;
    const double vv = vx * vx + vy * vy;
    const double uv = ux * vx + uy * vy;
    const double x = uu * vv - uv * uv;
    const double size = uu * vv;
    if (!(x * x > kCollinearTriple * size * size)) {
        return false;
    }
    const double alpha = vv * (uu - uv) / (2.0 * x);
    const double beta = uu * (vv - uv) / (2.0 * x);
    *centre = kmath_vect{b.x + alpha * ux + beta * vx, b.y + alpha * uy + beta * vy};
    return true;
}

// The free-radius windows: the least-squares circle of the window's points.
struct FreeRadiusWindows {
    using Moments = kmath_circleMoments;
    kStatus init(Moments* moments, const kmath_vect& origin) const {
        KORFIT_CHECK(kmath_circleMoments_init(moments));
        moments->origin = origin;
        return 0;
    }
    static void add(Moments* moments, const kmath_vect& p) { kmath_circleMoments_add(moments, p); }
    static void remove(Moments* moments, const kmath_vect& p) { kmath_circleMoments_remove(moments, p); }
    static kStatus solve(const Moments* moments, kmath_circle* circle) {
        return kmath_circleMoments_solve(moments, circle);
    }
};

// Turns of the spread triples scored before the enumeration for a first
// bound: two interleaved sets of three points.
constexpr double kFirstBoundTurns[] = {0.0, 1.0471975511965976};

}  // namespace

kStatus kmath_circleFitIgnoring(const kstd_vector_kmath_vect* points, int32_t ignoreCount, kmath_circle* circle,
                                double* rms, kstd_vector32* ignoredIndices) {
    if (ignoreCount == 0) {
        return fitAllPoints(points, circle, rms);
    }
    *rms = std::numeric_limits<double>::infinity();
    int32_t count = 0;
    KORFIT_CHECK(kstd_vector_kmath_vect_getSize(points, &count));
    const int32_t k = ignoreCount;
    if (count - kMinimumPoints < k) {
        return kmath_errTooFewPoints;
    }
    const kmath_vect* begin = nullptr;
    KORFIT_CHECK(kstd_vector_kmath_vect_getBeginConst(points, &begin));

    CleanupScope<6> scope;
    SearchVectors work;
    KORFIT_TRY(scope, constructSearchVectors(scope, count, count - k, k, false, &work));
    const FreeRadiusWindows windows;
    WindowSearch<FreeRadiusWindows> search(windows, begin, count, k, &work, rms, ignoredIndices);
    KORFIT_TRY(scope, search.construct(scope, 3));

    // Every window is summed about the first point, not about the candidate
    // centre: a nearly collinear triple puts its centre far from the points,
    // and sums about it would lose the window's digits.
    const kmath_vect origin = begin[0];
    for (const double turn : kFirstBoundTurns) {
        int32_t t[3];
        kmath_vect centre;
        if (spreadTriple(begin, count, k, turn, t) && tripleCentre(begin[t[0]], begin[t[1]], begin[t[2]], &centre)) {
            KORFIT_TRY(scope, search.primeBound(centre, origin));
        }
    }
    for (int32_t a = 0; a <= count - 3; ++a) {
        KORFIT_TRY(scope, search.pollPass());
        for (int32_t b = a + 1; b <= count - 2; ++b) {
            for (int32_t c = b + 1; c <= count - 1; ++c) {
                KORFIT_TRY(scope, search.countTriple());
                kmath_vect centre;
                if (tripleCentre(begin[a], begin[b], begin[c], &centre)) {
                    KORFIT_TRY(scope, search.evaluate(centre, origin));
                }
            }
        }
    }
    return scope.finish(search.finish(circle, nullptr));
}

}  // namespace korfit::circle
