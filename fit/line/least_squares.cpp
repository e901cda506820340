// Total-least-squares line, leaving out every combination of up to three
// points. Every candidate costs O(1): its moments are the full set's minus
// the left-out points' terms.
//
// Whole branches of the enumeration are ruled out first: a node (one or two
// points chosen) whose every completion provably has a residual sum above
// the best one so far, and no isotropic scatter, is skipped
// (subset_floor.h). The first bound to beat is a strong one from the start:
// the candidate that leaves out the points a greedy removal picks, evaluated
// exactly as the enumeration evaluates it. It is only a threshold: the
// winner is still the first candidate in enumeration order with the
// smallest residual, and when some candidate fails the fit the search runs
// again without it, so that the best candidate before the failure is the
// one the enumeration had reached.
//
// Most candidates left are far from the best one, so each is first scored
// cheaply: its residual sum equals the smaller eigenvalue of its centred
// scatter, which needs neither the line nor a square root. Only a candidate
// whose score is not clearly above the best residual sum so far (by a bound
// on the rounding of both) gets its line and residual built from the moments
// as before. Candidates are visited in the same lexicographic order and
// compared by the same strict rule, so the winner, its line and its rms are
// those of building every candidate; only the cost changes.
#include <algorithm>
#include <cmath>
#include <limits>

#include "common/cleanup_scope.h"
#include "korfit/status.h"
#include "line/direction_fan.h"
#include "line/line_algorithms.h"
#include "line/line_moments.h"
#include "line/poll_budget.h"
#include "line/search_points.h"
#include "line/subset_floor.h"
#include "korrt/sys.h"

namespace korfit::line {
namespace {

constexpr int32_t kNotExcluded = -1;
constexpr int32_t kMaxExhaustive = 3;  // larger counts go to the sorted-window search
constexpr int32_t kBlock = 1024;       // candidates scored per pass of the inner loop
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
// Below these sizes enumerating every candidate costs less than building the
// fan of the branch bounds.
constexpr int32_t kSmallestFloorSearch[kMaxExhaustive + 1] = {0, 0, 1024, 128};

// Each point's terms in the moments, taken about the moments' origin as
// lineMomentsAdd takes them, stored by component so that the inner loop
// streams through them.
struct PointTerms {
    const double* dx;
    const double* dy;
    const double* dxx;
    const double* dyy;
    const double* dxy;
};

// The exhaustive search state: the best candidate so far lives in the
// caller's result fields; bestSum is its |residual sum|.
struct Search {
    const kmath_vect* points;
    int32_t count;
    int32_t ignoreCount;
    kmath_shapeFLine* line;
    double* rms;
    PointTerms terms;
    // Rounding allowance of a candidate's score against its built residual
    // sum: relative part (times the subset's sum of squared offsets) and
    // absolute part (the offset of the set from (0, 0) enters the line's
    // distance). +infinity builds every candidate.
    double relativeSlack = 0.0;
    double absoluteSlack = 0.0;
    double bestSum = std::numeric_limits<double>::infinity();
    PollBudget budget;
    const SubsetFloor* floor = nullptr;  // null: no branch is ruled out
    int32_t excluded[kMaxExhaustive] = {kNotExcluded, kNotExcluded, kNotExcluded};

    // True unless the subset base - terms[i] certainly has a residual sum at
    // or above bestSum, or when its scatter has no principal direction (the
    // built line then fails the fit, so such a subset is always built). With
    // a = Sxx - Syy and b = 2 Sxy formed as kmath_lineFromMoments forms them,
    // twice the smaller eigenvalue of the centred scatter is
    // tr - sqrt(a^2 + b^2); it is at least 2 (bestSum + slack) exactly when
    // w = tr - 2 (bestSum + slack) >= 0 and w^2 >= a^2 + b^2.
    bool mayImprove(const kmath_lineMoments& base, double reciprocal, int32_t i) const {
        const double x = base.sumX - terms.dx[i];
        const double y = base.sumY - terms.dy[i];
        const double xx = base.sumX2 - terms.dxx[i];
        const double yy = base.sumY2 - terms.dyy[i];
        const double xy = base.sumXY - terms.dxy[i];
        const double mx = x * reciprocal;
        const double my = y * reciprocal;
        const double sxx = xx - x * mx;
        const double syy = yy - y * my;
        const double b = 2.0 * (xy - x * my);
        const double a = sxx - syy;
        const double w = (sxx + syy) - 2.0 * (bestSum + relativeSlack * (xx + yy) + absoluteSlack);
        const bool surelyWorse = w >= 0.0 && w * w >= a * a + b * b;
        return !surelyWorse || (a == 0.0 && b == 0.0);
    }

    // Builds the line and residual of the subset described by `moments`,
    // which leaves out candidate[0 .. ignoreCount), and keeps it when it is
    // strictly better. A failure of any candidate ends the fit.
    kStatus evaluate(const kmath_lineMoments& moments, const int32_t* candidate) {
        kmath_shapeFLine candidateLine;
        KORFIT_CHECK(kmath_lineFromMoments(&moments, &candidateLine));
        double sum = 0.0;
        KORFIT_CHECK(kmath_lineResidualSum(&moments, &candidateLine, &sum));
        const double candidateRms = std::sqrt(std::fabs(sum) / (count - ignoreCount));
        if (candidateRms < *rms) {
            *rms = candidateRms;
            bestSum = std::min(bestSum, std::fabs(sum));
            *line = candidateLine;
            for (int32_t i = 0; i < ignoreCount; ++i) {
                excluded[i] = candidate[i];
            }
        }
        return 0;
    }

    kStatus evaluateWithout(const kmath_lineMoments& base, int32_t i, int32_t* candidate, int32_t depth) {
        candidate[depth] = i;
        kmath_lineMoments subset = base;
        lineMomentsRemove(subset, points[i]);
        return evaluate(subset, candidate);
    }

    // The last index: every i in [first, count) left out of `base`. Scored
    // a block at a time (a loop the compiler can vectorise); a block with a
    // candidate that may improve is walked again in order.
    kStatus scanLast(const kmath_lineMoments& base, int32_t first, int32_t* candidate, int32_t depth) {
        const double reciprocal = 1.0 / (count - ignoreCount);
        for (int32_t begin = first; begin < count; begin += kBlock) {
            const int32_t end = std::min(count, begin + kBlock);
            KORFIT_CHECK(budget.spend(end - begin));
            int32_t hopeful = 0;
            for (int32_t i = begin; i < end; ++i) {
                hopeful += mayImprove(base, reciprocal, i) ? 1 : 0;
            }
            for (int32_t i = begin; hopeful > 0 && i < end; ++i) {
                if (mayImprove(base, reciprocal, i)) {
                    --hopeful;
                    KORFIT_CHECK(evaluateWithout(base, i, candidate, depth));
                }
            }
        }
        return 0;
    }

    // The smaller eigenvalue of the scatter of base - terms[i], twice over.
    double doubledScoreWithout(const kmath_lineMoments& base, double reciprocal, int32_t i) const {
        const double x = base.sumX - terms.dx[i];
        const double y = base.sumY - terms.dy[i];
        const double mx = x * reciprocal;
        const double my = y * reciprocal;
        const double sxx = (base.sumX2 - terms.dxx[i]) - x * mx;
        const double syy = (base.sumY2 - terms.dyy[i]) - y * my;
        const double b = 2.0 * ((base.sumXY - terms.dxy[i]) - x * my);
        const double a = sxx - syy;
        return (sxx + syy) - std::sqrt(a * a + b * b);
    }

    // The |residual sum| of the candidate that leaves out, one after the
    // other, the point whose removal lowers the score most, computed as the
    // enumeration computes that candidate; +infinity when its line fails.
    kStatus greedyCandidateSum(const kmath_lineMoments& all, double* sum) {
        *sum = std::numeric_limits<double>::infinity();
        int32_t chosen[kMaxExhaustive] = {kNotExcluded, kNotExcluded, kNotExcluded};
        kmath_lineMoments rest = all;
        for (int32_t depth = 0; depth < ignoreCount && depth < kMaxExhaustive; ++depth) {
            const double reciprocal = 1.0 / (rest.count - 1);
            double lowest = std::numeric_limits<double>::infinity();
            for (int32_t begin = 0; begin < count; begin += kBlock) {
                const int32_t end = std::min(count, begin + kBlock);
                KORFIT_CHECK(budget.spend(end - begin));
                for (int32_t i = begin; i < end; ++i) {
                    if (std::find(chosen, chosen + depth, i) != chosen + depth) {
                        continue;
                    }
                    const double score = doubledScoreWithout(rest, reciprocal, i);
                    if (score < lowest) {
                        lowest = score;
                        chosen[depth] = i;
                    }
                }
            }
            if (chosen[depth] == kNotExcluded) {
                return 0;
            }
            lineMomentsRemove(rest, points[chosen[depth]]);
        }
        // Ascending, as the enumeration leaves them out (at most three).
        const int32_t chosenCount = std::min(ignoreCount, kMaxExhaustive);
        for (int32_t a = 0; a < chosenCount; ++a) {
            for (int32_t b = a + 1; b < chosenCount; ++b) {
                if (chosen[b] < chosen[a]) {
                    std::swap(chosen[a], chosen[b]);
                }
            }
        }
        kmath_lineMoments subset = all;
        for (int32_t depth = 0; depth < chosenCount; ++depth) {
            lineMomentsRemove(subset, points[chosen[depth]]);
        }
        kmath_shapeFLine candidateLine;
        if (kmath_lineFromMoments(&subset, &candidateLine) < 0) {
            return 0;
        }
        double built = 0.0;
        KORFIT_CHECK(kmath_lineResidualSum(&subset, &candidateLine, &built));
        *sum = std::fabs(built);
        return 0;
    }

    // Enumerates i1 < i2 < i3 lexicographically; `depth` is the next index to
    // choose. Each level works on its own copy of the moments, so leaving a
    // point out and putting it back leaves no rounding drift behind.
    kStatus enumerate(const kmath_lineMoments& moments, int32_t depth, int32_t first, int32_t* candidate) {
        if (depth == 0 && ignoreCount == 1) {
            // One candidate per outer pass: each is polled for.
            const double reciprocal = 1.0 / (count - ignoreCount);
            for (int32_t i = first; i < count; ++i) {
                KORFIT_CHECK(budget.poll());
                if (mayImprove(moments, reciprocal, i)) {
                    KORFIT_CHECK(evaluateWithout(moments, i, candidate, depth));
                }
            }
            return 0;
        }
        const int32_t last = count - (ignoreCount - depth);  // leaves room for the later indices
        for (int32_t i = first; i <= last; ++i) {
            if (depth == 0) {
                KORFIT_CHECK(budget.poll());
            }
            candidate[depth] = i;
            kmath_lineMoments subset = moments;
            lineMomentsRemove(subset, points[i]);
            if (floor != nullptr) {
                KORFIT_CHECK(budget.spend(1));
                if (floor->rulesOut(subset, ignoreCount - depth - 1, candidate, depth + 1, bestSum)) {
                    continue;
                }
            }
            // ignoreCount is 1 to 3 here; the second test states that bound
            // where the compiler can see it, so that the recursion provably
            // stays inside `candidate`.
            if (depth + 2 == ignoreCount || depth + 2 >= kMaxExhaustive) {
                KORFIT_CHECK(scanLast(subset, i + 1, candidate, depth + 1));
            } else {
                KORFIT_CHECK(enumerate(subset, depth + 1, i + 1, candidate));
            }
        }
        return 0;
    }
};

// Fills the five term arrays (each `count` long, one after the other in
// `storage`) and sets the rounding allowances of the scores.
struct TermsScale {
    double spread = 0.0;  // sum of squared offsets from the moments' origin
    double reach = 0.0;   // largest |x| + |y|
    bool representable = false;
};

TermsScale prepareTerms(const kmath_vect* points, int32_t count, const kmath_vect& origin, double* storage,
                        Search& search) {
    double* dx = storage;
    double* dy = dx + count;
    double* dxx = dy + count;
    double* dyy = dxx + count;
    double* dxy = dyy + count;
    double spread = 0.0;
    double reach = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const double x = points[i].x - origin.x;
        const double y = points[i].y - origin.y;
        dx[i] = x;
        dy[i] = y;
        dxx[i] = x * x;
        dyy[i] = y * y;
        dxy[i] = x * y;
        spread += x * x + y * y;
        reach = std::max(reach, std::fabs(points[i].x) + std::fabs(points[i].y));
    }
    search.terms = PointTerms{dx, dy, dxx, dyy, dxy};
    // The built residual sum and the score both come from the same moments;
    // each differs from the exact smaller eigenvalue of those moments by a
    // few dozen roundings of the subset's sum of squared offsets, plus the
    // rounding of the line's distance in the caller's coordinates (about
    // 8 eps times the largest |x| + |y|), which enters the sum squared once
    // per point. The factors below are generous. The score squares sums of
    // the size of `spread`; where those squares could overflow (and compare
    // as infinity against infinity) or fall below the normal range (and
    // compare as 0 against 0) it gives up and every candidate is built.
    const double distanceSlack = 8.0 * kEpsilon * reach;
    const bool representable = spread > 1e-100 && spread < 1e150 && reach < 1e140;
    search.relativeSlack = representable ? 256.0 * kEpsilon : std::numeric_limits<double>::infinity();
    search.absoluteSlack = 4.0 * count * distanceSlack * distanceSlack;
    return TermsScale{spread, reach, representable};
}

kStatus appendAscending(const int32_t* first, int32_t firstCount, const int32_t* second, int32_t secondCount,
                        kstd_vector32* out) {
    int32_t a = 0;
    int32_t b = 0;
    while (a < firstCount || b < secondCount) {
        const bool takeFirst = b >= secondCount || (a < firstCount && first[a] < second[b]);
        const int32_t value = takeFirst ? first[a++] : second[b++];
        KORFIT_CHECK(kstd_vector32_pushBack(out, &value));
    }
    return 0;
}

}  // namespace

kStatus kmath_lineFitAllPoints(const kmath_vect* points, int32_t count, kmath_shapeFLine* line, double* rms,
                               kstd_vector32* ignoredIndices) {
    *rms = std::numeric_limits<double>::infinity();
    const double reciprocal = count >= 2 ? 1.0 / count : 0.0;  // not read for fewer than 2 points
    const kmath_lineMoments all = lineMomentsInterleaved(points, count);
    KORFIT_CHECK(lineFromMomentsAndReciprocal(&all, reciprocal, line));
    double sum = 0.0;
    KORFIT_CHECK(kmath_lineResidualSum(&all, line, &sum));
    *rms = std::sqrt(std::fabs(sum) / count);
    return kstd_vector32_resize(ignoredIndices, 0);
}

kStatus kmath_lineFitLeastSquares(const kstd_vector_kmath_vect* points, int32_t ignoreCount, kmath_shapeFLine* line,
                                  double* rms, kstd_vector32* ignoredIndices) {
    *rms = std::numeric_limits<double>::infinity();
    int32_t inputCount = 0;
    const kmath_vect* begin = nullptr;
    KORFIT_CHECK(kstd_vector_kmath_vect_getBeginSizeConst(points, &begin, &inputCount));

    if (ignoreCount == 0) {
        return kmath_lineFitAllPoints(begin, inputCount, line, rms, ignoredIndices);
    }
    if (inputCount <= ignoreCount) {
        // Nothing to search: rms stays +infinity, no index is left out.
        return kstd_vector32_resize(ignoredIndices, 0);
    }

    CleanupScope<5> scope;
    kstd_vector_kmath_vect finite;
    kstd_vector32 finiteIndices;
    kstd_vectord terms;  // registered only when the search needs it
    kstd_vectord fanKeys;
    kstd_vector32 fanIndices;
    SearchPoints set;
    KORFIT_TRY(scope, splitNonFinite(begin, inputCount, scope, 0, 1, &finite, &finiteIndices, &set));
    if (set.nonFiniteCount > ignoreCount) {
        return scope.finish(kmath_errDegenerate);
    }
    // The non-finite points are left out first; the search chooses the rest.
    const int32_t searched = ignoreCount - set.nonFiniteCount;
    const kmath_lineMoments all = lineMomentsOf(set.points, set.count);
    Search search{set.points, set.count, searched, line, rms, PointTerms{}, 0.0, 0.0,
                  std::numeric_limits<double>::infinity(), PollBudget{}, nullptr,
                  {kNotExcluded, kNotExcluded, kNotExcluded}};
    if (searched == 0) {
        KORFIT_TRY(scope, kmath_lineFromMoments(&all, line));
        double sum = 0.0;
        KORFIT_TRY(scope, kmath_lineResidualSum(&all, line, &sum));
        *rms = std::sqrt(std::fabs(sum) / set.count);
    } else {
        KORFIT_TRY(scope, set.count <= INT32_MAX / 5 ? 0 : ksys_errOutOfMemory);
        KORFIT_TRY(scope, kstd_vectord_construct(&terms, 5 * set.count));
        scope.add<kstd_vectord_destruct>(2, kmath_cleanupAlways, &terms);
        double* storage = nullptr;
        KORFIT_TRY(scope, kstd_vectord_getBegin(&terms, &storage));
        const TermsScale scale = prepareTerms(set.points, set.count, all.origin, storage, search);
        int32_t candidate[kMaxExhaustive] = {kNotExcluded, kNotExcluded, kNotExcluded};
        if (!scale.representable || searched < 2 || set.count < kSmallestFloorSearch[searched]) {
            KORFIT_TRY(scope, search.enumerate(all, 0, 0, candidate));
        } else {
            constexpr int32_t kFanDepth = kMaxExhaustive;  // two points left out, two extremes of the rest
            constexpr int32_t kFanSize = DirectionFan::kDirections * kFanDepth;
            KORFIT_TRY(scope, kstd_vectord_construct(&fanKeys, kFanSize));
            scope.add<kstd_vectord_destruct>(3, kmath_cleanupAlways, &fanKeys);
            KORFIT_TRY(scope, kstd_vector32_construct(&fanIndices, kFanSize));
            scope.add<kstd_vector32_destruct>(4, kmath_cleanupAlways, &fanIndices);
            double* keys = nullptr;
            int32_t* indices = nullptr;
            KORFIT_TRY(scope, kstd_vectord_getBegin(&fanKeys, &keys));
            KORFIT_TRY(scope, kstd_vector32_getBegin(&fanIndices, &indices));
            // The fan is centred on the mean, where its keys are smallest.
            const double reciprocal = 1.0 / all.count;
            const kmath_vect centre{all.sumX * reciprocal, all.sumY * reciprocal};
            DirectionFan fan(keys, indices, kFanDepth);
            KORFIT_TRY(scope, fan.build(set.points, set.count, nullptr, 0,
                                        kmath_vect{all.origin.x + centre.x, all.origin.y + centre.y}, search.budget));
            // The bound's own rounding is a few dozen eps of the spread; the
            // candidates' sums carry the allowance of the leaf scores.
            const double slack = 1024.0 * kEpsilon * scale.spread + 2.0 * search.absoluteSlack;
            const double meanRounding =
                8.0 * kEpsilon * (scale.reach + std::fabs(centre.x) + std::fabs(centre.y)) + fan.keyRounding();
            const SubsetFloor floor(fan, centre, slack, meanRounding);
            search.floor = &floor;
            const kmath_shapeFLine lineBefore = *line;
            double incumbent = 0.0;
            KORFIT_TRY(scope, search.greedyCandidateSum(all, &incumbent));
            search.bestSum = incumbent;
            const kStatus searchedStatus = search.enumerate(all, 0, 0, candidate);
            if (searchedStatus == kmath_errDegenerate) {
                // A candidate failed the fit: what the search leaves is the
                // best candidate before it, which the first bound may have
                // skipped. Run again from +infinity.
                *rms = std::numeric_limits<double>::infinity();
                *line = lineBefore;
                search.bestSum = std::numeric_limits<double>::infinity();
                std::fill(search.excluded, search.excluded + kMaxExhaustive, kNotExcluded);
                KORFIT_TRY(scope, search.enumerate(all, 0, 0, candidate));
            }
            KORFIT_TRY(scope, searchedStatus);
        }
    }

    int32_t chosen[kMaxExhaustive];
    int32_t chosenCount = 0;
    for (int32_t i = 0; i < searched; ++i) {
        if (search.excluded[i] != kNotExcluded) {
            chosen[chosenCount++] = set.indexOf(search.excluded[i]);
        }
    }
    KORFIT_TRY(scope, kstd_vector32_resize(ignoredIndices, 0));
    // With no candidate kept (none beat +infinity) no index is reported.
    const int32_t leftOut = chosenCount == searched ? set.nonFiniteCount : 0;
    return scope.finish(appendAscending(chosen, chosenCount, set.nonFinite, leftOut, ignoredIndices));
}

}  // namespace korfit::line
