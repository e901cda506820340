// Total-least-squares line, leaving out every combination of up to three
// points. Every candidate costs O(1): its moments are the full set's minus
// the left-out points' terms.
#include <cmath>
#include <limits>

#include "common/cleanup_scope.h"
#include "korfit/status.h"
#include "line/line_algorithms.h"
#include "line/line_moments.h"
#include "korrt/sys.h"

namespace korfit::line {
namespace {

constexpr int32_t kNotExcluded = -1;
constexpr int32_t kMaxExhaustive = 3;  // larger counts go to the sorted-window search

// The exhaustive search state: the best candidate so far lives in the
// caller's result fields.
struct Search {
    const kmath_vect* points;
    int32_t count;
    int32_t ignoreCount;
    kmath_shapeFLine* line;
    double* rms;
    int32_t excluded[kMaxExhaustive] = {kNotExcluded, kNotExcluded, kNotExcluded};

    // Evaluates the subset described by `moments`, which leaves out
    // candidate[0 .. ignoreCount). A failure of any candidate ends the fit.
    kStatus evaluate(const kmath_lineMoments& moments, const int32_t* candidate) {
        kmath_shapeFLine candidateLine;
        KORFIT_CHECK(kmath_lineFromMoments(&moments, &candidateLine));
        double sum = 0.0;
        KORFIT_CHECK(kmath_lineResidualSum(&moments, &candidateLine, &sum));
        const double candidateRms = std::sqrt(std::fabs(sum) / (count - ignoreCount));
        if (candidateRms < *rms) {
            *rms = candidateRms;
            *line = candidateLine;
            for (int32_t i = 0; i < ignoreCount; ++i) {
                excluded[i] = candidate[i];
            }
        }
        return 0;
    }

    // Enumerates i1 < i2 < i3 lexicographically; `depth` is the next index to
    // choose. Each level works on its own copy of the moments, so leaving a
    // point out and putting it back leaves no rounding drift behind.
    kStatus enumerate(const kmath_lineMoments& moments, int32_t depth, int32_t first, int32_t* candidate) {
        const int32_t last = count - (ignoreCount - depth);  // leaves room for the later indices
        for (int32_t i = first; i <= last; ++i) {
            if (depth == 0) {
                KORFIT_CHECK(ksys_attention_check());
            }
            candidate[depth] = i;
            kmath_lineMoments subset = moments;
            lineMomentsRemove(subset, points[i]);
            // ignoreCount is 1 to 3 here (larger counts go to the sorted-window
            // search); the second test states that bound where the compiler
            // can see it, so that the recursion provably stays inside
            // `candidate` (an optimising build otherwise rejects it).
            if (depth + 1 == ignoreCount || depth + 1 == kMaxExhaustive) {
                KORFIT_CHECK(evaluate(subset, candidate));
            } else {
                KORFIT_CHECK(enumerate(subset, depth + 1, i + 1, candidate));
            }
        }
        return 0;
    }
};

}  // namespace

kStatus kmath_lineFitLeastSquares(const kstd_vector_kmath_vect* points, int32_t ignoreCount, kmath_shapeFLine* line,
                                  double* rms, kstd_vector32* ignoredIndices) {
    *rms = std::numeric_limits<double>::infinity();
    int32_t count = 0;
    const kmath_vect* begin = nullptr;
    KORFIT_CHECK(kstd_vector_kmath_vect_getBeginSizeConst(points, &begin, &count));

    const kmath_lineMoments all = lineMomentsOf(begin, count);
    Search search{begin, count, ignoreCount, line, rms};
    if (ignoreCount == 0) {
        KORFIT_CHECK(kmath_lineFromMoments(&all, line));
        double sum = 0.0;
        KORFIT_CHECK(kmath_lineResidualSum(&all, line, &sum));
        *rms = std::sqrt(std::fabs(sum) / count);
    } else if (count > ignoreCount) {
        int32_t candidate[kMaxExhaustive] = {kNotExcluded, kNotExcluded, kNotExcluded};
        KORFIT_CHECK(search.enumerate(all, 0, 0, candidate));
    }

    kStatus status = kstd_vector32_resize(ignoredIndices, 0);
    for (int32_t i = 0; i < kMaxExhaustive && status >= 0; ++i) {
        if (search.excluded[i] != kNotExcluded) {
            status = kstd_vector32_pushBack(ignoredIndices, &search.excluded[i]);
        }
    }
    return status;
}

}  // namespace korfit::line
