// The free-radius circle of the point-based path: the two-pass fit of all
// points, or the search over point triples that leaves ignoreCount points
// out. Each triple's circle proposes a centre; the points sorted by their
// distance from it put the inliers in one run, and every window of n - k
// consecutive points is fitted, its moments sliding with the window.
#include <cmath>
#include <limits>

#include "circle/circle_paths.h"
#include "circle/circle_rms.h"
#include "circle/point_diff_dot_index.h"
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
    const int32_t kept = count - k;
    const kmath_vect* begin = nullptr;
    KORFIT_CHECK(kstd_vector_kmath_vect_getBeginConst(points, &begin));

    CleanupScope<3> scope;
    SearchVectors work;
    KORFIT_TRY(scope, constructSearchVectors(scope, count, kept, k, false, &work));
    kmath_pointDiffDotIndex* const sorted = work.sorted;
    kmath_vect* const windowPoints = work.windowPoints;

    // Every window is summed about the first point, not about the candidate
    // centre: a nearly collinear triple puts its centre far from the points,
    // and sums about it would lose the window's digits.
    const kmath_vect origin = begin[0];
    bool found = false;
    kmath_circle best;
    for (int32_t a = 0; a <= count - 3; ++a) {
        KORFIT_TRY(scope, ksys_attention_check());
        for (int32_t b = a + 1; b <= count - 2; ++b) {
            for (int32_t c = b + 1; c <= count - 1; ++c) {
                kmath_vect centre;
                if (!tripleCentre(begin[a], begin[b], begin[c], &centre)) {
                    continue;
                }
                sortByDistanceFrom(centre, begin, count, sorted);
                kmath_circleMoments moments;
                KORFIT_TRY(scope, kmath_circleMoments_init(&moments));
                moments.origin = origin;
                for (int32_t i = 0; i < kept; ++i) {
                    windowPoints[i] = sorted[i].point;
                    kmath_circleMoments_add(&moments, sorted[i].point);
                }
                for (int32_t w = 0; w <= k; ++w) {
                    if (w > 0) {
                        // The leaving point's slot receives the entering one:
                        // sorted position j sits in slot j mod (n - k).
                        const kmath_vect& entering = sorted[w + kept - 1].point;
                        kmath_circleMoments_remove(&moments, sorted[w - 1].point);
                        kmath_circleMoments_add(&moments, entering);
                        windowPoints[(w - 1) % kept] = entering;
                    }
                    kmath_circle candidate;
                    const kStatus solved = kmath_circleMoments_solve(&moments, &candidate);
                    if (solved == kmath_errDegenerate) {
                        continue;
                    }
                    KORFIT_TRY(scope, solved);
                    const double windowRms =
                        std::sqrt(circleSquaredResidualSum(candidate, windowPoints, kept) / kept);
                    // Strictly smaller wins, so on ties the earliest window
                    // stays; a NaN never wins.
                    if (windowRms < *rms) {
                        best = candidate;
                        found = true;
                        *rms = windowRms;
                        KORFIT_TRY(scope, storeIgnoredIndices(sorted, count, w, kept, work.ignoredBegin, &work.ignored,
                                                              ignoredIndices));
                    }
                }
            }
        }
    }
    if (!found) {
        return scope.finish(kmath_errDegenerate);
    }
    *circle = best;
    return scope.finish(0);
}

}  // namespace korfit::circle
