// Minimum-zone line: the centre of the narrowest band that holds all but k
// points, found over every pair direction and every split of the k trimmed
// points between the two ends of the order across it.
#include <cmath>
#include <limits>

#include "common/cleanup_scope.h"
#include "korfit/status.h"
#include "line/line_algorithms.h"
#include "line/pair_directions.h"

namespace korfit::line {

kStatus kmath_lineFitMinimumZone(const kstd_vector_kmath_vect* points, int32_t ignoreCount, kmath_shapeFLine* line,
                                 double* rms, kstd_vector32* ignoredIndices) {
    *rms = std::numeric_limits<double>::infinity();
    int32_t count = 0;
    const kmath_vect* begin = nullptr;
    KORFIT_CHECK(kstd_vector_kmath_vect_getBeginSizeConst(points, &begin, &count));
    const int32_t k = ignoreCount;
    // Checked before the k-element scratch vector is created.
    if (k >= count) {
        return kmath_errDegenerate;
    }
    const int32_t kept = count - k;

    CleanupScope<2> scope;
    kstd_vector_kmath_pointDotIndexShareable index;
    kstd_vector32 scratch;
    KORFIT_TRY(scope, constructPointDotIndexVector(&index, count));
    scope.add<destructPointDotIndexVector>(0, kmath_cleanupAlways, &index);
    KORFIT_TRY(scope, kstd_vector32_construct(&scratch, k));
    scope.add<kstd_vector32_destruct>(1, kmath_cleanupAlways, &scratch);
    void* indexBegin = nullptr;
    KORFIT_TRY(scope, kstd_vector__getBegin(&index, &indexBegin));
    auto* elements = static_cast<kmath_pointDotIndex*>(indexBegin);

    bool found = false;
    kmath_shapeFLine candidate;
    kmath_shapeFLine bestLine;
    KORFIT_TRY(scope, kmath_shapeFLine_init(&candidate));
    auto measureBands = [&](const kmath_vect& d, kmath_pointDotIndex* sorted) -> kStatus {
        // The line runs along P[M] - P[J]; its normal is the unit normal the keys were taken with.
        double angle = 0.0;
        KORFIT_CHECK(kmath_vect_getDirection(&d, &angle));
        KORFIT_CHECK(kmath_shapeFLine_setAngle(&candidate, &angle));
        for (int32_t l = 0; l <= k; ++l) {
            const double top = sorted[l].key;
            const double bottom = sorted[kept + l - 1].key;
            candidate.distance = (top + bottom) * 0.5;
            const double halfWidth = std::fabs(top - bottom) * 0.5;
            if (halfWidth < *rms) {
                *rms = halfWidth;
                bestLine = candidate;
                found = true;
                KORFIT_CHECK(storeTrimmedIndices(sorted, count, l, kept, &scratch, ignoredIndices));
            }
        }
        return 0;
    };
    KORFIT_TRY(scope, forEachPairDirection(begin, count, elements, NormalLength::Unit, measureBands));
    if (!found) {
        return scope.finish(kmath_errDegenerate);
    }
    *line = bestLine;
    return scope.finish(0);
}

}  // namespace korfit::line
