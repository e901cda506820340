// Least-squares line leaving out k >= 4 points: for every pair direction the
// points are sorted across it and the k + 1 windows of N - k consecutive
// points are fitted, their moments sliding with the window.
//
// From 32 points on (and while k is at most a quarter of them), a pair is
// first screened on the points of the first k + 1 convex layers
// (window_screen.h) and sorted only when one of its windows may beat the
// best so far by more than rounding. Pairs are visited in the same order and
// every sorted pair is fitted exactly as before, so the result is a window
// of the full search whose residual is the best one's to within rounding
// (the same one, unless several windows tie within rounding). From 128
// points on (k <= 7), the screen's verdict is first looked up for the cone
// of normals the pair's falls in (window_sectors.h), where the points at the
// ends of the order are the same for every normal of the cone, and pairs are
// screened against the best window of one well-chosen pair until the search
// keeps its first window.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "common/cleanup_scope.h"
#include "korfit/status.h"
#include "line/line_algorithms.h"
#include "line/line_moments.h"
#include "line/pair_directions.h"
#include "line/convex_layers.h"
#include "line/search_points.h"
#include "line/window_screen.h"
#include "line/window_sectors.h"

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

    CleanupScope<12> scope;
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
    kstd_vector32 screenInts;
    kstd_vector_kmath_pointDotIndexShareable screenExtremes;
    kstd_vectord sectorDoubles;
    kstd_vector32 sectorInts;
    kstd_vectord nodeDoubles;
    kstd_vector32 nodeInts;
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
    double bestSum = std::numeric_limits<double>::infinity();
    // What pairs are screened against: the best sum, or before a window is
    // kept the first bound (+infinity without one).
    double incumbent = std::numeric_limits<double>::infinity();
    auto screenedAgainst = [&]() { return found ? bestSum : incumbent; };
    kmath_shapeFLine bestLine;
    // The k + 1 windows of a sorted order; each better one is kept, or with
    // `lowest` only the smallest residual sum is reported.
    auto slideWindows = [&](kmath_pointDotIndex* sorted, double* lowest) -> kStatus {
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
            if (lowest != nullptr) {
                *lowest = std::min(*lowest, std::fabs(sum));
                continue;
            }
            const double windowRms = std::sqrt(std::fabs(sum) / kept);
            if (windowRms < *rms) {
                *rms = windowRms;
                bestSum = std::fabs(sum);
                bestLine = candidate;
                found = true;
                KORFIT_CHECK(kstd_vector_kmath_vect_assign(&bestWindow, &window));
                KORFIT_CHECK(storeTrimmedIndices(sorted, count, l, kept, set, &scratch, ignoredIndices));
            }
        }
        return 0;
    };
    auto fitWindows = [&](const kmath_vect&, kmath_pointDotIndex* sorted) -> kStatus {
        return slideWindows(sorted, nullptr);
    };
    constexpr int32_t kSmallestScreenedSearch = 32;
    // Below this size the pairs are too few for the sectors' set-up to pay.
    constexpr int32_t kSmallestSectorSearch = 128;
    constexpr int32_t kPairBlock = 256;
    if (count < kSmallestScreenedSearch || 4 * (k + 1) > count) {
        KORFIT_TRY(scope, forEachPairDirection(set, elements, NormalLength::Raw, k + 1, fitWindows));
    } else {
        // The points of the first k + 1 layers: ints holds layerOf, order,
        // chain (2 count + 2), hull, the layer points and the shallow points.
        kstd_vector32& ints = screenInts;
        KORFIT_TRY(scope, count <= (INT32_MAX - 2) / 7 ? 0 : ksys_errOutOfMemory);
        KORFIT_TRY(scope, kstd_vector32_construct(&ints, 7 * count + 2));
        scope.add<kstd_vector32_destruct>(6, kmath_cleanupAlways, &ints);
        KORFIT_TRY(scope, constructPointDotIndexVector(&screenExtremes, 2 * (k + 1)));
        scope.add<destructPointDotIndexVector>(7, kmath_cleanupAlways, &screenExtremes);
        int32_t* layerOf = nullptr;
        void* extremesBegin = nullptr;
        KORFIT_TRY(scope, kstd_vector32_getBegin(&ints, &layerOf));
        KORFIT_TRY(scope, kstd_vector__getBegin(&screenExtremes, &extremesBegin));
        int32_t* order = layerOf + count;
        int32_t* chain = order + count;
        int32_t* hull = chain + 2 * count + 2;
        int32_t* layer = hull + count;
        int32_t* shallow = layer + count;
        const int32_t shallowCount = keepShallowPoints(set.points, count, k + 1, shallow, layerOf);
        int32_t hullCount = 0;
        peelConvexLayers(set.points, shallow, shallowCount, k + 1, layerOf, order, chain, hull, &hullCount);
        int32_t layerCount = 0;
        for (int32_t i = 0; i < shallowCount; ++i) {
            if (layerOf[shallow[i]] != 0) {
                layer[layerCount++] = shallow[i];
            }
        }
        const WindowScreen screen(set, k, layer, layerCount, static_cast<kmath_pointDotIndex*>(extremesBegin));
        PollBudget budget;
        const WindowSectors* sectors = nullptr;
        std::optional<WindowSectors> sectorStorage;
        // The sectors need more layer points than one end of k + 1.
        if (k <= WindowSectors::kMaxTrimmed && count >= kSmallestSectorSearch && layerCount > k + 1) {
            constexpr int32_t kDirections = WindowSectors::kDirections;
            const int32_t fanSize = WindowSectors::fanSize(k);
            KORFIT_TRY(scope, kstd_vectord_construct(&sectorDoubles, fanSize + kDirections));
            scope.add<kstd_vectord_destruct>(8, kmath_cleanupAlways, &sectorDoubles);
            KORFIT_TRY(scope, kstd_vector32_construct(&sectorInts, fanSize + kDirections + 2 * layerCount));
            scope.add<kstd_vector32_destruct>(9, kmath_cleanupAlways, &sectorInts);
            double* doubles = nullptr;
            int32_t* ints32 = nullptr;
            KORFIT_TRY(scope, kstd_vectord_getBegin(&sectorDoubles, &doubles));
            KORFIT_TRY(scope, kstd_vector32_getBegin(&sectorInts, &ints32));
            WindowSectors& built = sectorStorage.emplace(set, k, screen, layer, layerCount, doubles, ints32,
                                                         doubles + fanSize, ints32 + fanSize,
                                                         ints32 + fanSize + kDirections);
            KORFIT_TRY(scope, built.decide(budget));
            KORFIT_TRY(scope, kstd_vectord_construct(&nodeDoubles, 0));
            scope.add<kstd_vectord_destruct>(10, kmath_cleanupAlways, &nodeDoubles);
            KORFIT_TRY(scope, kstd_vector32_construct(&nodeInts, 0));
            scope.add<kstd_vector32_destruct>(11, kmath_cleanupAlways, &nodeInts);
            KORFIT_TRY(scope, built.refine(&nodeDoubles, &nodeInts, budget));
            sectors = &built;
            // A first bound that bites from the start: the best window of a
            // pair along the best cone the sectors found, measured as the
            // search measures it (and not kept: the search still keeps the
            // first best window in its own order). Until a window is kept,
            // pairs are ruled out against it.
            int32_t a = 0;
            int32_t b = 0;
            if (built.incumbentPair(&a, &b)) {
                kmath_vect d;
                kmath_vect u;
                bool usable = false;
                KORFIT_TRY(scope, pairNormal(set.points[std::min(a, b)], set.points[std::max(a, b)], NormalLength::Raw,
                                             &d, &u, &usable));
                if (usable) {
                    double lowest = std::numeric_limits<double>::infinity();
                    KORFIT_TRY(scope, fillSorted(set, u, elements));
                    KORFIT_TRY(scope, slideWindows(elements, &lowest));
                    incumbent = lowest + 2.0 * screen.slack();
                }
            }
        }
        for (int32_t j = 0; j < count; ++j) {
            KORFIT_TRY(scope, budget.poll());
            const kmath_vect first = set.points[j];
            // A pair that the sectors do not rule out is screened, sorted
            // and fitted as every pair is without them.
            auto visitPair = [&](int32_t m) -> kStatus {
                kmath_vect d;
                kmath_vect u;
                bool usable = false;
                KORFIT_CHECK(pairNormal(first, set.points[m], NormalLength::Raw, &d, &u, &usable));
                if (!usable || !screen.worthSorting(u, screenedAgainst())) {
                    return 0;
                }
                KORFIT_CHECK(fillSorted(set, u, elements));
                return fitWindows(d, elements);
            };
            if (sectors == nullptr) {
                for (int32_t m = j + 1; m < count; ++m) {
                    KORFIT_TRY(scope, budget.spend(k + 1));
                    KORFIT_TRY(scope, visitPair(m));
                }
                continue;
            }
            // With the sectors, a block of pairs at a time: their normals'
            // pseudo-angles (a loop without branches), the look-ups, then the
            // pairs left in order. A block looks up against the best sum at
            // its start, which is at least the current one: it rules out no
            // more than the current one would.
            for (int32_t blockStart = j + 1; blockStart < count; blockStart += kPairBlock) {
                const int32_t blockEnd = std::min(count, blockStart + kPairBlock);
                KORFIT_TRY(scope, budget.spend(static_cast<int64_t>(blockEnd - blockStart) * (k + 1)));
                double angles[kPairBlock];
                for (int32_t m = blockStart; m < blockEnd; ++m) {
                    // The pair's normal as pairNormal forms it; NaN for (0, 0).
                    const kmath_vect normal{-(set.points[m].y - first.y), set.points[m].x - first.x};
                    angles[m - blockStart] = DirectionFan::pseudoAngle(normal);
                }
                int32_t left[kPairBlock];
                int32_t leftCount = 0;
                const double blockBest = screenedAgainst();
                for (int32_t m = blockStart; m < blockEnd; ++m) {
                    const double angle = angles[m - blockStart];
                    if (!std::isnan(angle) && !sectors->rulesOutAt(angle, blockBest)) {
                        left[leftCount++] = m;
                    }
                }
                for (int32_t i = 0; i < leftCount; ++i) {
                    KORFIT_TRY(scope, visitPair(left[i]));
                }
            }
        }
    }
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
