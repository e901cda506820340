// The ellipse fit leaving k points out: the subset of k points whose
// ellipse fits the kept points with the smallest radial rms, over every
// subset in colexicographic order (the earliest on ties).
//
// The answer is that of fitting every subset, but most subsets are decided
// without fitting their points:
//  - a first incumbent: the k points farthest from the fit of all points
//    are left out and fitted, and the choice is refined a few times from
//    the residuals of the best fit so far;
//  - convexity certificates (four points, one deep inside the triangle of
//    the others) reject, in O(k), every subset that keeps all four points;
//  - per subset, the kept points' moments come from the moments of all
//    points minus the left-out ones (constant time), the conic from a
//    closed-form estimate of the direct fit, and the radial residuals are
//    summed over the points in decreasing order of their residual under the
//    incumbent, stopping as soon as the sum shows the subset cannot come
//    within kScreenMargin of the incumbent;
//  - every subset that is not rejected so, or whose estimate cannot be
//    trusted, is fitted from its points exactly as without the screen, and
//    only such fits change the incumbent. The reported fit is therefore
//    always the exact fit of its subset.
#include <algorithm>
#include <cmath>
#include <limits>

#include "common/cleanup_scope.h"
#include "common/finite_result.h"
#include "ellipse/convexity_certificates.h"
#include "ellipse/downdated_moments.h"
#include "ellipse/ellipse_algorithms.h"
#include "ellipse/screening_conic.h"
#include "korrt/sys.h"

namespace korfit::ellipse {
namespace {

// A subset is fitted exactly unless its estimated rms exceeds the incumbent's
// by this relative margin: far above the estimate's error wherever it does
// not decline, so the estimate never rejects a subset the exact fit would
// have preferred.
constexpr double kScreenMargin = 1e-9;
// Rounds of refining the first incumbent from the residuals of the best fit.
constexpr int kIncumbentRounds = 4;
// Flags per point: left out by the subset being screened; coordinates not
// finite; left out by the first guess.
constexpr int32_t kLeftOut = 1;
constexpr int32_t kNonFinite = 2;
constexpr int32_t kRemoved = 4;
// A search passing over subsets without deciding them polls at least this
// often.
constexpr int32_t kPollInterval = 65536;
// The first guess leaves out at most this many points one by one.
constexpr int32_t kGreedyLimit = 64;
// The order and the certificates are made anew when the incumbent's rms
// falls below this fraction of the rms they were made for.
constexpr double kRefreshRatio = 0.5;

// A subset whose points give no ellipse is skipped, not a failure.
bool yieldsNoEllipse(kStatus status) {
    return status == kmath_errDegenerate || status == kmath_errConicNotEllipse || status == kmath_errConicImaginary;
}

bool isFinite(const kmath_shapeEllipse& e) {
    return allFinite(e.center.x, e.center.y, e.radii[0], e.radii[1], e.angle);
}

// The next subset after idx (strictly decreasing entries, idx[i] <= n - 1 - i):
// idx[0] changes fastest. False when every subset has been visited.
bool nextSubset(int32_t* idx, int32_t k, int32_t n) {
    for (int32_t i = 0; i < k; ++i) {
        idx[i] += 1;
        if (idx[i] < n - i) {
            for (int32_t j = i; j >= 1; --j) {
                idx[j - 1] = idx[j] + 1;
            }
            return true;
        }
    }
    return false;
}

// True when subset a comes before subset b in the enumeration: the last
// entry changes slowest.
bool comesBefore(const int32_t* a, const int32_t* b, int32_t k) {
    for (int32_t i = k - 1; i >= 0; --i) {
        if (a[i] != b[i]) {
            return a[i] < b[i];
        }
    }
    return false;
}

// The search's state: the caller's points and outputs, the work arrays
// (owned by the caller's cleanup list) and the incumbent.
class Search {
public:
    struct Arrays {
        kmath_vect* work;          // the points, rearranged per exact fit and restored
        int32_t* flags;            // kLeftOut, kNonFinite per point
        kmath_vect* ordered;       // the points by decreasing residual under the incumbent
        int32_t* orderedIndex;     // their indices
        double* residuals;         // per point, for the orders
        int32_t* candidate;        // a subset being built
        int32_t* incumbent;        // the incumbent's subset
    };

    Search(const kmath_vect* points, int32_t n, int32_t k, const Arrays& arrays,
           const ConvexityCertificates::Arrays& certificateArrays, double* rms, kstd_vector32* ignoredIndices)
        : points_(points),
          n_(n),
          k_(k),
          a_(arrays),
          certificates_(points, n, k, certificateArrays),
          rms_(rms),
          ignoredIndices_(ignoredIndices) {}

    double best() const { return best_; }
    const kmath_shapeEllipse& bestEllipse() const { return bestEllipse_; }

    // Counts the non-finite points; every subset must leave all of them out.
    void markNonFinite() {
        for (int32_t i = 0; i < n_; ++i) {
            a_.flags[i] = allFinite(points_[i].x, points_[i].y) ? 0 : kNonFinite;
            nonFinite_ += a_.flags[i] != 0 ? 1 : 0;
        }
    }

    // The first incumbent and the order of the points for the screen.
    kStatus prepare() {
        KORFIT_CHECK(greedyGuess());
        kmath_shapeEllipse all;
        const kStatus fitted = ellipseFitDirectPoints(points_, n_, &all);
        if (fitted < 0 && !yieldsNoEllipse(fitted)) {
            return fitted;
        }
        bool haveFit = best_ < std::numeric_limits<double>::infinity() || (fitted >= 0 && isFinite(all));
        for (int round = 0; haveFit && round < kIncumbentRounds; ++round) {
            const bool fromAll = best_ == std::numeric_limits<double>::infinity();
            KORFIT_CHECK(residualsUnder(fromAll ? all : bestEllipse_));
            sortByResidual();
            // The k worst points, largest index first.
            std::copy(a_.orderedIndex, a_.orderedIndex + k_, a_.candidate);
            std::sort(a_.candidate, a_.candidate + k_, [](int32_t x, int32_t y) { return x > y; });
            if (!fromAll && std::equal(a_.candidate, a_.candidate + k_, incumbentSubset())) {
                break;
            }
            bool improved = false;
            KORFIT_CHECK(fitExactly(a_.candidate, &improved));
            if (!improved && !fromAll) {
                break;
            }
            haveFit = best_ < std::numeric_limits<double>::infinity();
        }
        return refreshOrder();
    }

    // After a large improvement of the incumbent: the order and the
    // certificates anew, for the tighter bound.
    kStatus improvedLargely() {
        return best_ < kRefreshRatio * orderedFor_ ? refreshOrder() : 0;
    }

    // The moments of all points, about the centre of the incumbent's kept points.
    kmath_vect momentOrigin() const {
        double sx = 0.0;
        double sy = 0.0;
        int32_t count = 0;
        for (int32_t j = k_; j < n_; ++j) {
            const kmath_vect& p = a_.ordered[j];
            if (allFinite(p.x, p.y)) {
                sx += p.x;
                sy += p.y;
                ++count;
            }
        }
        const kmath_vect origin{count > 0 ? sx / count : 0.0, count > 0 ? sy / count : 0.0};
        return allFinite(origin.x, origin.y) ? origin : kmath_vect{0.0, 0.0};
    }

    // Decides the run of subsets idx[1 .. k-1] with idx[0] from its value to
    // n - 1 (in order): the subsets that keep all of a certificate's points
    // are passed over, the others decided one by one; polls before each one
    // decided and at least every kPollInterval subsets passed over. Leaves
    // idx[0] = n - 1.
    kStatus visitRun(int32_t* idx, const DowndatedMoments& moments) {
        int32_t generation = -1;
        uint32_t missing = 0;
        int32_t sincePoll = 0;
        for (; idx[0] < n_; ++idx[0]) {
            if (generation != certificates_.generation()) {
                generation = certificates_.generation();
                uint32_t shared = 0;
                for (int32_t i = 1; i < k_; ++i) {
                    shared |= certificates_.mask(idx[i]);
                }
                missing = nonFinite_ == 0 ? certificates_.all() & ~shared : 0;
                if (missing != 0 && !certificates_.anyMeets(missing)) {
                    break;  // every subset of the run keeps some certificate
                }
            }
            if (missing != 0 && (certificates_.mask(idx[0]) & missing) != missing) {
                if (++sincePoll == kPollInterval) {
                    sincePoll = 0;
                    KORFIT_CHECK(ksys_attention_check());
                }
                continue;
            }
            sincePoll = 0;
            KORFIT_CHECK(ksys_attention_check());
            KORFIT_CHECK(visit(idx, moments));
        }
        idx[0] = n_ - 1;
        return 0;
    }

    // Decides one subset: skipped when it keeps a non-finite point, rejected
    // by the screen, or fitted exactly.
    kStatus visit(const int32_t* idx, const DowndatedMoments& moments) {
        int32_t nonFiniteLeftOut = 0;
        for (int32_t i = 0; i < k_; ++i) {
            nonFiniteLeftOut += (a_.flags[idx[i]] & kNonFinite) != 0 ? 1 : 0;
        }
        if (nonFiniteLeftOut < nonFinite_) {
            return 0;  // the fit of points with a non-finite one yields no ellipse
        }
        if (nonFinite_ == 0 && screenRejects(idx, moments)) {
            return 0;
        }
        bool improved = false;
        KORFIT_CHECK(fitExactly(idx, &improved));
        return improved ? improvedLargely() : 0;
    }

private:
    const int32_t* incumbentSubset() const { return a_.incumbent; }

    // Leaves out, k times, the point farthest from the fit of the points
    // kept so far, and fits that subset: a first incumbent that a few gross
    // outliers cannot lead astray as they lead the fit of all points.
    kStatus greedyGuess() {
        if (nonFinite_ > 0 || k_ > kGreedyLimit) {
            return 0;
        }
        for (int32_t r = 0; r < k_; ++r) {
            int32_t kept = 0;
            for (int32_t i = 0; i < n_; ++i) {
                if ((a_.flags[i] & kRemoved) == 0) {
                    a_.ordered[kept++] = points_[i];
                }
            }
            kmath_shapeEllipse fit;
            const kStatus status = ellipseFitDirectPoints(a_.ordered, kept, &fit);
            if (status < 0 || !isFinite(fit)) {
                clearRemoved(r);
                return (status < 0 && !yieldsNoEllipse(status)) ? status : 0;
            }
            KORFIT_CHECK(residualsUnder(fit));
            int32_t worst = -1;
            for (int32_t i = 0; i < n_; ++i) {
                if ((a_.flags[i] & kRemoved) == 0 && (worst < 0 || a_.residuals[i] > a_.residuals[worst])) {
                    worst = i;
                }
            }
            a_.candidate[r] = worst;
            a_.flags[worst] |= kRemoved;
        }
        clearRemoved(k_);
        std::sort(a_.candidate, a_.candidate + k_, [](int32_t x, int32_t y) { return x > y; });
        bool improved = false;
        return fitExactly(a_.candidate, &improved);
    }

    void clearRemoved(int32_t count) {
        for (int32_t r = 0; r < count; ++r) {
            a_.flags[a_.candidate[r]] &= ~kRemoved;
        }
    }

    // The points by decreasing residual under the incumbent, and the
    // certificates for its rms.
    kStatus refreshOrder() {
        if (best_ < std::numeric_limits<double>::infinity()) {
            KORFIT_CHECK(residualsUnder(bestEllipse_));
        } else {
            std::fill(a_.residuals, a_.residuals + n_, 0.0);
        }
        sortByResidual();
        orderedFor_ = best_;
        if (nonFinite_ == 0 && best_ < std::numeric_limits<double>::infinity()) {
            kmath_vect centre;
            KORFIT_CHECK(kmath_shapeEllipse_getCenter(&bestEllipse_, &centre));
            certificates_.build(centre, best_, a_.orderedIndex, a_.incumbent);
        }
        return 0;
    }

    kStatus residualsUnder(const kmath_shapeEllipse& ellipse) {
        RadialResidual residual;
        KORFIT_CHECK(radialResidualOf(&ellipse, &residual));
        for (int32_t i = 0; i < n_; ++i) {
            const double r = residual.squared(points_[i]);
            a_.residuals[i] = std::isnan(r) ? std::numeric_limits<double>::infinity() : r;
        }
        return 0;
    }

    // Decreasing residual, ties by increasing index.
    void sortByResidual() {
        for (int32_t i = 0; i < n_; ++i) {
            a_.orderedIndex[i] = i;
        }
        const double* r = a_.residuals;
        std::sort(a_.orderedIndex, a_.orderedIndex + n_,
                  [r](int32_t x, int32_t y) { return r[x] > r[y] || (r[x] == r[y] && x < y); });
        for (int32_t i = 0; i < n_; ++i) {
            a_.ordered[i] = points_[a_.orderedIndex[i]];
        }
    }

    // True when the subset's estimated rms is certainly not within the
    // margin of the incumbent's.
    bool screenRejects(const int32_t* idx, const DowndatedMoments& moments) {
        if (!(best_ < std::numeric_limits<double>::infinity())) {
            return false;
        }
        kmath_ellipseMoments kept;
        kmath_vect mean;
        if (!moments.kept(idx, k_, &kept, &mean)) {
            return false;
        }
        const double scale = unitSpreadScale(kept);
        scaleMoments(kept, 1.0 / scale);
        Conic conic;
        ConicRadialResidual residual;
        if (!screenConic(kept, &conic, &residual)) {
            return false;
        }
        const double inverse = 1.0 / scale;
        const double bound = best_ * (1.0 + kScreenMargin) * inverse;
        const double limit = bound * bound * (n_ - k_);
        for (int32_t i = 0; i < k_; ++i) {
            a_.flags[idx[i]] |= kLeftOut;
        }
        bool rejected = false;
        double sum = 0.0;
        for (int32_t j = 0; j < n_; ++j) {
            if ((a_.flags[a_.orderedIndex[j]] & kLeftOut) != 0) {
                continue;
            }
            const kmath_vect& p = a_.ordered[j];
            sum += residual.squared((p.x - mean.x) * inverse, (p.y - mean.y) * inverse);
            if (sum >= limit) {
                rejected = true;
                break;
            }
        }
        for (int32_t i = 0; i < k_; ++i) {
            a_.flags[idx[i]] &= ~kLeftOut;
        }
        return rejected;
    }

    // Fits the subset's kept points as they stand after moving the chosen
    // points to the end (the indices decrease, so the swaps move exactly
    // them), measures the rms over them and keeps the fit if it is better
    // than the incumbent, or as good and earlier in the enumeration.
    kStatus fitExactly(const int32_t* idx, bool* improved) {
        *improved = false;
        kmath_vect* w = a_.work;
        for (int32_t i = 0; i < k_; ++i) {
            std::swap(w[idx[i]], w[n_ - 1 - i]);
        }
        kmath_shapeEllipse scratch;
        kStatus status = ellipseFitDirectPoints(w, n_ - k_, &scratch);
        const bool fitted = status >= 0;
        if (fitted) {
            status = ellipseRadialRms(&scratch, w, n_ - k_, rms_);
        }
        for (int32_t i = k_ - 1; i >= 0; --i) {
            std::swap(w[idx[i]], w[n_ - 1 - i]);
        }
        if (!fitted && yieldsNoEllipse(status)) {
            return 0;
        }
        KORFIT_CHECK(status);
        const double rms = *rms_;
        const bool better = rms < best_ || (rms == best_ && rms < std::numeric_limits<double>::infinity() &&
                                            comesBefore(idx, incumbentSubset(), k_));
        if (better && isFinite(scratch)) {
            best_ = rms;
            bestEllipse_ = scratch;
            *improved = true;
            std::copy(idx, idx + k_, a_.incumbent);
            int32_t* out = nullptr;
            KORFIT_CHECK(kstd_vector32_resize(ignoredIndices_, k_));
            KORFIT_CHECK(kstd_vector32_getBegin(ignoredIndices_, &out));
            std::copy(idx, idx + k_, out);
        }
        return 0;
    }

    const kmath_vect* points_;
    int32_t n_;
    int32_t k_;
    Arrays a_;
    ConvexityCertificates certificates_;
    double* rms_;
    kstd_vector32* ignoredIndices_;
    int32_t nonFinite_ = 0;
    double best_ = std::numeric_limits<double>::infinity();
    double orderedFor_ = std::numeric_limits<double>::infinity();  // the rms the order was made for
    kmath_shapeEllipse bestEllipse_{};
};

}  // namespace

kStatus kmath_ellipseFitIgnoring(const kstd_vector_kmath_vect* points, int32_t k, double* rms,
                                 kmath_shapeEllipse* ellipse, kstd_vector32* ignoredIndices) {
    const kmath_vect* begin = nullptr;
    int32_t n = 0;
    KORFIT_CHECK(kstd_vector_kmath_vect_getBeginSizeConst(points, &begin, &n));

    CleanupScope<10> scope;
    kstd_vector_kmath_vect work;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_constructCopy(&work, points));
    scope.add<kstd_vector_kmath_vect_destruct>(0, kmath_cleanupAlways, &work);
    kstd_vector32 combination;
    KORFIT_TRY(scope, kstd_vector32_construct(&combination, k));
    scope.add<kstd_vector32_destruct>(1, kmath_cleanupAlways, &combination);
    kstd_vector32 candidate;
    KORFIT_TRY(scope, kstd_vector32_construct(&candidate, k));
    scope.add<kstd_vector32_destruct>(2, kmath_cleanupAlways, &candidate);
    kstd_vector32 incumbent;
    KORFIT_TRY(scope, kstd_vector32_construct(&incumbent, k));
    scope.add<kstd_vector32_destruct>(3, kmath_cleanupAlways, &incumbent);
    kstd_vector32 flags;
    KORFIT_TRY(scope, kstd_vector32_construct(&flags, n));
    scope.add<kstd_vector32_destruct>(4, kmath_cleanupAlways, &flags);
    kstd_vector32 orderedIndex;
    KORFIT_TRY(scope, kstd_vector32_construct(&orderedIndex, n));
    scope.add<kstd_vector32_destruct>(5, kmath_cleanupAlways, &orderedIndex);
    kstd_vector_kmath_vect ordered;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_construct(&ordered, n));
    scope.add<kstd_vector_kmath_vect_destruct>(6, kmath_cleanupAlways, &ordered);
    kstd_vectord residuals;
    KORFIT_TRY(scope, kstd_vectord_construct(&residuals, n));
    scope.add<kstd_vectord_destruct>(7, kmath_cleanupAlways, &residuals);
    kstd_vector32 masks;
    KORFIT_TRY(scope, kstd_vector32_construct(&masks, n));
    scope.add<kstd_vector32_destruct>(8, kmath_cleanupAlways, &masks);
    kstd_vector32 ring;
    KORFIT_TRY(scope, kstd_vector32_construct(&ring, n));
    scope.add<kstd_vector32_destruct>(9, kmath_cleanupAlways, &ring);

    Search::Arrays arrays{};
    int32_t* idx = nullptr;
    KORFIT_TRY(scope, kstd_vector_kmath_vect_getBegin(&work, &arrays.work));
    KORFIT_TRY(scope, kstd_vector32_getBegin(&combination, &idx));
    KORFIT_TRY(scope, kstd_vector32_getBegin(&flags, &arrays.flags));
    KORFIT_TRY(scope, kstd_vector32_getBegin(&orderedIndex, &arrays.orderedIndex));
    KORFIT_TRY(scope, kstd_vector_kmath_vect_getBegin(&ordered, &arrays.ordered));
    KORFIT_TRY(scope, kstd_vectord_getBegin(&residuals, &arrays.residuals));
    KORFIT_TRY(scope, kstd_vector32_getBegin(&candidate, &arrays.candidate));
    KORFIT_TRY(scope, kstd_vector32_getBegin(&incumbent, &arrays.incumbent));

    ConvexityCertificates::Arrays certificateArrays{};
    int32_t* maskBegin = nullptr;
    KORFIT_TRY(scope, kstd_vector32_getBegin(&masks, &maskBegin));
    KORFIT_TRY(scope, kstd_vector32_getBegin(&ring, &certificateArrays.ring));
    // The masks are bit sets: the same storage as unsigned words.
    certificateArrays.masks = reinterpret_cast<uint32_t*>(maskBegin);
    certificateArrays.angles = arrays.residuals;  // free once the order is made

    Search search(begin, n, k, arrays, certificateArrays, rms, ignoredIndices);
    search.markNonFinite();
    KORFIT_TRY(scope, search.prepare());
    const DowndatedMoments moments(begin, n, search.momentOrigin());

    for (int32_t i = 0; i < k; ++i) {
        idx[i] = k - 1 - i;  // {0, ..., k - 1}, largest index first
    }
    do {
        KORFIT_TRY(scope, ksys_attention_check());
        KORFIT_TRY(scope, search.visitRun(idx, moments));
    } while (nextSubset(idx, k, n));

    if (search.best() == std::numeric_limits<double>::infinity()) {
        return scope.finish(kmath_errDegenerate);
    }
    *rms = search.best();
    *ellipse = search.bestEllipse();
    return scope.finish(0);
}

}  // namespace korfit::ellipse
