// The window scoring shared by the free- and the fixed-radius outlier
// searches. Each search enumerates its candidate centres (one per usable
// point triple, in its own order) and hands each to evaluate(); this class
// scores the candidate's k + 1 windows and keeps the best one, as sorting
// all points by their distance from the centre and sliding a window of
// n - k points over them would, but without the sort and mostly without the
// windows:
//
//  - Only the k nearest and the k farthest points differ between the
//    windows; they are selected in one pass (the points between them enter
//    every window, in any order).
//  - A window whose left-out points were already scored for an earlier
//    candidate is the same window: it is not scored again (its first score
//    was compared, and a later equal one could not win).
//  - A window's squared residual sum only grows point by point: once it
//    exceeds what the best window so far, or a strong first candidate
//    scored before the enumeration, allows (with a margin for the summation
//    order), the window cannot win and its pass stops.
//
// The winner is scored once more at the end exactly as the sorted windows
// score it (all points sorted, the window's sums slid from the first
// window), so that its circle, RMS, left-out indices and kept points are
// those of the sorted search. Results therefore agree with that search up
// to ties within rounding between different windows.
//
// Windows is the moment type of the search:
//     using Moments = ...;
//     kStatus init(Moments*, const kmath_vect& origin) const;
//     static void add(Moments*, const kmath_vect&);
//     static void remove(Moments*, const kmath_vect&);
//     static kStatus solve(const Moments*, kmath_circle*);   // kmath_errDegenerate: no circle
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "circle/circle_moments.h"
#include "circle/circle_rms.h"
#include "circle/excluded_set_cache.h"
#include "circle/extreme_selection.h"
#include "circle/point_diff_dot_index.h"
#include "common/cleanup_scope.h"
#include "korfit/status.h"

namespace korfit::circle {

// The searches poll for cancellation at least this often (in triples tried),
// besides once per pass of their outer loop.
constexpr int64_t kTriplesPerPoll = int64_t{1} << 16;
// Below this many points n (n - 1) (n - 2) fits int64; from here on the
// triple count exceeds the table's sizing bound anyway.
constexpr int64_t kExactTripleCountBelow = 20000;
// A window stops being scored once its RMS exceeds the best RMS by this
// relative margin (plus this fraction of its radius): far above the rounding
// of sums taken in another order, far below any real difference.
constexpr double kPruneMargin = 1e-9;
// Core points summed between two checks of the pruning bound.
constexpr int32_t kPruneBlock = 16;

// True when every coordinate is finite (the keys of such points from a
// finite centre are never NaN).
bool allPointsFinite(const kmath_vect* points, int32_t count);

template <class Windows>
class WindowSearch {
public:
    using Moments = typename Windows::Moments;

    // points: the input (count points); k points are left out; work: the
    // search's vectors (already constructed); rms and ignoredIndices: the
    // result's, which hold the best window so far during the search.
    WindowSearch(const Windows& windows, const kmath_vect* points, int32_t count, int32_t k, SearchVectors* work,
                 double* rms, kstd_vector32* ignoredIndices)
        : windows_(windows),
          points_(points),
          n_(count),
          k_(k),
          m_(count - k),
          work_(work),
          rms_(rms),
          ignoredIndices_(ignoredIndices),
          canSelect_(k <= kMaxSelectedExtremes && 2 * k < count && allPointsFinite(points, count)) {}

    // Creates the marks (count), the key scratch (k) and the table of scored
    // windows, registered with `scope` from `ordinal` on. A failure is
    // returned at once; what was registered stays on the scope.
    template <int Capacity>
    kStatus construct(CleanupScope<Capacity>& scope, int32_t ordinal) {
        KORFIT_CHECK(kstd_vector32_construct(&marks_, n_));
        scope.template add<kstd_vector32_destruct>(ordinal, kmath_cleanupAlways, &marks_);
        KORFIT_CHECK(kstd_vector32_construct(&keyScratch_, k_));
        scope.template add<kstd_vector32_destruct>(ordinal + 1, kmath_cleanupAlways, &keyScratch_);
        // The table is sized for the windows the search may score, at most
        // k + 1 per triple. Both counts saturate: n (n - 1) (n - 2) leaves
        // int64 beyond about two million points, and the table's own cap lies
        // far below kMostExpectedWindows.
        constexpr int64_t kMostExpectedWindows = int64_t{1} << 40;
        const auto n = static_cast<int64_t>(n_);
        const int64_t triples = n < kExactTripleCountBelow ? n * (n - 1) * (n - 2) / 6 : kMostExpectedWindows;
        const int64_t windowsPerTriple = int64_t{k_} + 1;
        const int64_t expectedWindows = std::min(triples, kMostExpectedWindows / windowsPerTriple) * windowsPerTriple;
        KORFIT_CHECK(cache_.construct(scope, ordinal + 2, k_, expectedWindows));
        KORFIT_CHECK(kstd_vector32_getBegin(&marks_, &marksBegin_));
        return kstd_vector32_getBegin(&keyScratch_, &keyBegin_);
    }

    // The poll at the start of a pass of the outer loop.
    kStatus pollPass() {
        sincePoll_ = 0;
        return ksys_attention_check();
    }

    // Counts one triple tried; polls once every kTriplesPerPoll of them.
    kStatus countTriple() {
        if (++sincePoll_ < kTriplesPerPoll) {
            return 0;
        }
        sincePoll_ = 0;
        return ksys_attention_check();
    }

    // Scores a candidate outside the enumeration only to learn a bound: the
    // best of its windows is a window of the search, so no window scoring
    // worse can win. Records nothing else.
    kStatus primeBound(const kmath_vect& centre, const kmath_vect& origin) { return score(centre, origin, false); }

    // Scores the enumeration's next candidate centre; its windows are
    // summed about `origin`.
    kStatus evaluate(const kmath_vect& centre, const kmath_vect& origin) { return score(centre, origin, true); }

    bool found() const { return found_; }

    // After the enumeration: kmath_errDegenerate when no window gave a
    // circle. Otherwise scores the winner again as the sorted windows do and
    // writes its circle, RMS and left-out indices; bestWindow (may be null)
    // receives its kept points in the order of the sliding window.
    kStatus finish(kmath_circle* circle, kstd_vector_kmath_vect* bestWindow) {
        if (!found_) {
            return kmath_errDegenerate;
        }
        kmath_pointDiffDotIndex* const sorted = work_->sorted;
        kmath_vect* const ring = work_->windowPoints;
        sortByDistanceFrom(bestCentre_, points_, n_, sorted);
        Moments moments;
        KORFIT_CHECK(windows_.init(&moments, bestOrigin_));
        for (int32_t i = 0; i < m_; ++i) {
            ring[i] = sorted[i].point;
            Windows::add(&moments, sorted[i].point);
        }
        for (int32_t w = 1; w <= bestStart_; ++w) {
            const kmath_vect& entering = sorted[w + m_ - 1].point;
            Windows::remove(&moments, sorted[w - 1].point);
            Windows::add(&moments, entering);
            ring[(w - 1) % m_] = entering;
        }
        kmath_circle again;
        const kStatus solved = Windows::solve(&moments, &again);
        if (solved >= 0) {
            // The same window, summed in the sorted order: the same circle
            // up to rounding.
            bestCircle_ = again;
            *rms_ = std::sqrt(circleSquaredResidualSum(again, ring, m_) / m_);
            KORFIT_CHECK(storeIgnoredIndices(sorted, n_, bestStart_, m_, work_->ignoredBegin, &work_->ignored,
                                             ignoredIndices_));
        } else if (solved != kmath_errDegenerate) {
            return solved;
        }
        *circle = bestCircle_;
        if (bestWindow != nullptr) {
            return kstd_vector_kmath_vect_assign(bestWindow, &work_->window);
        }
        return 0;
    }

private:
    // Clears the marks of the selected points on every way out.
    class Marks {
    public:
        Marks(int32_t* marks, const kmath_pointDiffDotIndex* extremes, int32_t count)
            : marks_(marks), extremes_(extremes), count_(count) {
            for (int32_t e = 0; e < count_; ++e) {
                marks_[extremes_[e].index] = 1;
            }
        }
        ~Marks() {
            for (int32_t e = 0; e < count_; ++e) {
                marks_[extremes_[e].index] = 0;
            }
        }
        Marks(const Marks&) = delete;
        Marks& operator=(const Marks&) = delete;

    private:
        int32_t* marks_;
        const kmath_pointDiffDotIndex* extremes_;
        int32_t count_;
    };

    double bound() const { return std::min(*rms_, primedBound_); }

    // The squared residual sum of a window: its changing points first, then
    // the core (the points not marked), stopping once it passes `limit`.
    double residualSum(const kmath_circle& circle, const kmath_pointDiffDotIndex* members, int32_t memberCount,
                       bool withCore, double limit) const {
        double sum = 0.0;
        for (int32_t e = 0; e < memberCount; ++e) {
            const double r = radialResidual(circle, members[e].point);
            sum += r * r;
        }
        if (!withCore || sum > limit) {
            return sum;
        }
        for (int32_t j = 0; j < n_;) {
            const int32_t end = std::min(n_, j + kPruneBlock);
            for (; j < end; ++j) {
                if (marksBegin_[j] == 0) {
                    const double r = radialResidual(circle, points_[j]);
                    sum += r * r;
                }
            }
            if (sum > limit) {
                return sum;
            }
        }
        return sum;
    }

    static double radialResidual(const kmath_circle& circle, const kmath_vect& p) {
        const double dx = p.x - circle.center.x;
        const double dy = p.y - circle.center.y;
        return std::sqrt(dx * dx + dy * dy) - circle.radius;
    }

    kStatus score(const kmath_vect& centre, const kmath_vect& origin, bool enumerated) {
        const bool selected = canSelect_ && std::isfinite(centre.x) && std::isfinite(centre.y);
        const kmath_pointDiffDotIndex* extremes = nullptr;
        int32_t extremeCount = 0;
        if (selected) {
            if (k_ > 0) {
                selectExtremes(centre, points_, n_, k_, extremes_, extremes_ + k_);
            }
            extremes = extremes_;
            extremeCount = 2 * k_;
        } else {
            // Too many to select, or keys that may be NaN: all points sorted,
            // every one of them a changing point, no core.
            sortByDistanceFrom(centre, points_, n_, work_->sorted);
            extremes = work_->sorted;
            extremeCount = n_;
        }
        const Marks marks(marksBegin_, extremes, selected ? extremeCount : 0);

        // Changing point e sits at sorted position e (e < k) or
        // e + n - extremeCount; window w keeps positions w .. w + m - 1, so
        // it keeps e = w .. extremeCount - k + w - 1 and leaves out the rest.
        bool coreSummed = false;
        Moments core;
        for (int32_t w = 0; w <= k_; ++w) {
            const int32_t keptEnd = extremeCount - k_ + w;
            int32_t* const left = work_->ignoredBegin;
            int32_t out = 0;
            for (int32_t e = 0; e < w; ++e) {
                left[out++] = extremes[e].index;
            }
            for (int32_t e = keptEnd; e < extremeCount; ++e) {
                left[out++] = extremes[e].index;
            }
            if (enumerated) {
                std::copy(left, left + k_, keyBegin_);
                std::sort(keyBegin_, keyBegin_ + k_);
                if (cache_.seenBefore(keyBegin_)) {
                    continue;
                }
            }
            if (!coreSummed) {
                KORFIT_CHECK(windows_.init(&core, origin));
                if (selected) {
                    for (int32_t j = 0; j < n_; ++j) {
                        if (marksBegin_[j] == 0) {
                            Windows::add(&core, points_[j]);
                        }
                    }
                }
                coreSummed = true;
            }
            Moments moments = core;
            for (int32_t e = w; e < keptEnd; ++e) {
                Windows::add(&moments, extremes[e].point);
            }
            kmath_circle circle;
            const kStatus solved = Windows::solve(&moments, &circle);
            if (solved == kmath_errDegenerate) {
                continue;
            }
            KORFIT_CHECK(solved);
            // The margin is relative to the best RMS and, for points that
            // fit exactly (a best RMS of rounding size), to the radius.
            const double best = bound();
            const double allowed = best * (1.0 + kPruneMargin) + kPruneMargin * std::fabs(circle.radius);
            const double limit = allowed < std::numeric_limits<double>::infinity()
                                     ? allowed * allowed * m_
                                     : std::numeric_limits<double>::infinity();
            const double sum = residualSum(circle, extremes + w, keptEnd - w, selected, limit);
            if (sum > limit) {
                continue;
            }
            const double windowRms = std::sqrt(sum / m_);
            if (!enumerated) {
                if (windowRms < primedBound_) {
                    primedBound_ = windowRms;
                }
                continue;
            }
            // Strictly smaller wins: on ties the earliest window stays, a
            // NaN never wins.
            if (windowRms < *rms_) {
                *rms_ = windowRms;
                found_ = true;
                bestCircle_ = circle;
                bestCentre_ = centre;
                bestOrigin_ = origin;
                bestStart_ = w;
                KORFIT_CHECK(kstd_vector32_assign(ignoredIndices_, &work_->ignored));
            }
        }
        return 0;
    }

    const Windows& windows_;
    const kmath_vect* points_;
    int32_t n_;
    int32_t k_;
    int32_t m_;
    SearchVectors* work_;
    double* rms_;
    kstd_vector32* ignoredIndices_;
    bool canSelect_;

    kstd_vector32 marks_{};
    kstd_vector32 keyScratch_{};
    int32_t* marksBegin_ = nullptr;
    int32_t* keyBegin_ = nullptr;
    ExcludedSetCache cache_;
    kmath_pointDiffDotIndex extremes_[2 * kMaxSelectedExtremes] = {};

    int64_t sincePoll_ = 0;
    double primedBound_ = std::numeric_limits<double>::infinity();
    bool found_ = false;
    kmath_circle bestCircle_;
    kmath_vect bestCentre_{0.0, 0.0};
    kmath_vect bestOrigin_{0.0, 0.0};
    int32_t bestStart_ = 0;
};

// Three points that the least-squares circle of all points, refitted with
// the k points of largest radial residual left out, keeps, spread round
// that circle at the angles turn, turn + 2 pi / 3 and turn + 4 pi / 3; in
// ascending order. False when there is no such circle or no three distinct
// points. Their candidate, scored first, gives the searches a bound that
// bites from the start.
bool spreadTriple(const kmath_vect* points, int32_t count, int32_t k, double turn, int32_t triple[3]);

}  // namespace korfit::circle
