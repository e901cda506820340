// Least-squares line leaving out k >= 4 points: for every pair direction the
// points are sorted across it and the k + 1 windows of N - k consecutive
// points are fitted, their moments sliding with the window.
#include <cmath>
#include <limits>

#include "common/cleanup_scope.h"
#include "korfit/status.h"
#include "line/line_algorithms.h"
#include "line/line_moments.h"
#include "line/pair_directions.h"
#include "line/search_points.h"

namespace korfit::line {

kStatus kmath_lineFitSortedWindows(const kstd_vector_kmath_vect* points, int32_t ignoreCount, kmath_shapeFLine* line,
                                   double* rms, kstd_vector32* ignoredIndices) {
    *rms = std::numeric_limits<double>::infinity();
    int32_t inputCount = 0;
    const kmath_vect* begin = nullptr;
    KORFIT_CHECK(kstd_vector_kmath_vect_getBeginSizeConst(points, &begin, &inputCount));
    // Every window needs two points; checked before anything is created, so
    // that the window sizes below are positive.
    if (inputCount - ignoreCount < 2) {
        return kmath_errDegenerate;
    }
    const int32_t kept = inputCount - ignoreCount;

    CleanupScope<6> scope;
    kstd_vector_kmath_pointDotIndexShareable index;
    kstd_vector_kmath_vect window;
    kstd_vector_kmath_vect bestWindow;
    kstd_vector32 scratch;
    KORFIT_TRY(scope, constructPointDotIndexVector(&index, inputCount));
    scope.add<destructPointDotIndexVector>(0, kmath_cleanupAlways, &index);
    KORFIT_TRY(scope, kstd_vector_kmath_vect_construct(&window, kept));
    scope.add<kstd_vector_kmath_vect_destruct>(1, kmath_cleanupAlways, &window);
    KORFIT_TRY(scope, kstd_vector_kmath_vect_construct(&bestWindow, kept));
    scope.add<kstd_vector_kmath_vect_destruct>(2, kmath_cleanupAlways, &bestWindow);
    KORFIT_TRY(scope, kstd_vector32_construct(&scratch, ignoreCount));
    scope.add<kstd_vector32_destruct>(3, kmath_cleanupAlways, &scratch);

    // Non-finite points are left out first (they would poison every window
    // holding them); the windows trim the remaining k' from the finite rest.
    kstd_vector_kmath_vect finite;
    kstd_vector32 finiteIndices;
    SearchPoints set;
    KORFIT_TRY(scope, splitNonFinite(begin, inputCount, scope, 4, 5, &finite, &finiteIndices, &set));
    if (set.nonFiniteCount > ignoreCount) {
        return scope.finish(kmath_errDegenerate);
    }
    const int32_t count = set.count;
    const int32_t k = ignoreCount - set.nonFiniteCount;

    void* indexBegin = nullptr;
    kmath_vect* windowPoints = nullptr;
    KORFIT_TRY(scope, kstd_vector__getBegin(&index, &indexBegin));
    KORFIT_TRY(scope, kstd_vector_kmath_vect_getBegin(&window, &windowPoints));
    auto* elements = static_cast<kmath_pointDotIndex*>(indexBegin);

    const kmath_vect origin = set.points[0];  // all window moments are taken about it
    bool found = false;
    kmath_shapeFLine bestLine;
    auto fitWindows = [&](const kmath_vect&, kmath_pointDotIndex* sorted) -> kStatus {
        kmath_lineMoments moments = lineMomentsAbout(origin);
        for (int32_t i = 0; i < kept; ++i) {
            windowPoints[i] = sorted[i].point;
            lineMomentsAdd(moments, sorted[i].point);
        }
        for (int32_t l = 0; l <= k; ++l) {
            if (l > 0) {
                // Element l-1 leaves, element N-k+l-1 enters the slot it held.
                // Element j sits in slot j mod (N-k): the first N-k fill the
                // slots in order and each newcomer takes the slot of the
                // element N-k before it. (Slot l-1 itself would run past the
                // window once more points are left out than kept.)
                const kmath_vect& entering = sorted[kept + l - 1].point;
                lineMomentsRemove(moments, sorted[l - 1].point);
                lineMomentsAdd(moments, entering);
                windowPoints[(l - 1) % kept] = entering;
            }
            kmath_shapeFLine candidate;
            const kStatus built = kmath_lineFromMoments(&moments, &candidate);
            if (built == kmath_errDegenerate) {
                continue;
            }
            KORFIT_CHECK(built);
            double sum = 0.0;
            KORFIT_CHECK(kmath_lineResidualSum(&moments, &candidate, &sum));
            const double windowRms = std::sqrt(std::fabs(sum) / kept);
            if (windowRms < *rms) {
                *rms = windowRms;
                bestLine = candidate;
                found = true;
                KORFIT_CHECK(kstd_vector_kmath_vect_assign(&bestWindow, &window));
                KORFIT_CHECK(storeTrimmedIndices(sorted, count, l, kept, set, &scratch, ignoredIndices));
            }
        }
        return 0;
    };
    KORFIT_TRY(scope, forEachPairDirection(set, elements, NormalLength::Raw, k + 1, fitWindows));
    if (!found) {
        return scope.finish(kmath_errDegenerate);
    }

    // The reported residual comes from the kept points themselves, not from
    // the running sums.
    double c = 0.0;
    double s = 0.0;
    KORFIT_TRY(scope, kmath_shapeFLine_getCosine(&bestLine, &c));
    KORFIT_TRY(scope, kmath_shapeFLine_getSine(&bestLine, &s));
    const double d = localDistance(origin, c, s, bestLine.distance);
    const kmath_vect* best = nullptr;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_getBeginConst(&bestWindow, &best));
    double sum = 0.0;
    for (int32_t i = 0; i < kept; ++i) {
        const double r = s * (best[i].x - origin.x) - c * (best[i].y - origin.y) + d;
        sum += r * r;
    }
    *rms = std::sqrt(sum / kept);
    *line = bestLine;
    return scope.finish(0);
}

}  // namespace korfit::line
