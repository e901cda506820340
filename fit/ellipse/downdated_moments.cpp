// Kept-subset moments by down-dating the moments of all points.
#include "ellipse/downdated_moments.h"

#include <cmath>

#include "common/finite_result.h"

namespace korfit::ellipse {
namespace {

// The unit roundoff of a double.
constexpr double kRoundoff = 0x1p-53;
// The kept sums are trusted when their rounding error, about count * u^2
// times the sum over all points, stays below u / kTrustMargin of them.
constexpr double kTrustMargin = 16.0;

// The powers x^i y^j of one point, 1 <= i + j <= 4, always formed the same
// way: (1,0) (0,1) (2,0) (1,1) (0,2) (3,0) (2,1) (1,2) (0,3) (4,0) (3,1)
// (2,2) (1,3) (0,4).
void powerTerms(double u, double v, double* t) {
    const double u2 = u * u;
    const double v2 = v * v;
    const double uv = u * v;
    t[0] = u;
    t[1] = v;
    t[2] = u2;
    t[3] = uv;
    t[4] = v2;
    t[5] = u2 * u;
    t[6] = u2 * v;
    t[7] = u * v2;
    t[8] = v2 * v;
    t[9] = u2 * u2;
    t[10] = u2 * uv;
    t[11] = u2 * v2;
    t[12] = uv * v2;
    t[13] = v2 * v2;
}

// Entry j holds the exponents of t[j] in powerTerms, so the two orders must change together: t[6]
// = u2 * v pairs with {2, 1} and lands in raw[2][1].
constexpr int kPowerOfTerm[kPowerTermCount][2] = {{1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}, {3, 0}, {2, 1},
                                                  {1, 2}, {0, 3}, {4, 0}, {3, 1}, {2, 2}, {1, 3}, {0, 4}};

// Row a, column i is "a choose i"; the zeros right of the diagonal are not read, since i stops at
// a.
constexpr double kBinomial[5][5] = {{1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {1, 2, 1, 0, 0}, {1, 3, 3, 1, 0}, {1, 4, 6, 4, 1}};

bool isFinitePoint(const kmath_vect& p) { return allFinite(p.x, p.y); }

}  // namespace

// Keeps the pointer, not a copy: kept() reads the left-out points again, so the array must outlive
// this object and stay unchanged.
DowndatedMoments::DowndatedMoments(const kmath_vect* points, int32_t count, const kmath_vect& origin)
    : points_(points), origin_(origin) {
    double t[kPowerTermCount];
    for (int32_t i = 0; i < count; ++i) {
        // One NaN or infinity would spoil the sums for every subset.
        if (!isFinitePoint(points[i])) {
            continue;
        }
        powerTerms(points[i].x - origin.x, points[i].y - origin.y, t);
        for (int j = 0; j < kPowerTermCount; ++j) {
            // Two-sum: hi + lo carries the sum with the rounding of each addition.
            Sum& s = sums_[j];
            // Holds whichever of s.hi and t[j] is larger, but needs strict floating-point
            // evaluation: reassociating the additions would reduce the correction to zero.
            const double total = s.hi + t[j];
            const double back = total - s.hi;
            s.lo += (s.hi - (total - back)) + (t[j] - back);
            s.hi = total;
        }
        ++finiteCount_;
    }
}

bool DowndatedMoments::kept(const int32_t* leftOut, int32_t k, kmath_ellipseMoments* moments,
                            kmath_vect* mean) const {
    // Working on a copy leaves the full sums intact, so rounding does not build up from one subset
    // to the next.
    Sum sums[kPowerTermCount];
    for (int j = 0; j < kPowerTermCount; ++j) {
        sums[j] = sums_[j];
    }
    double t[kPowerTermCount];
    for (int32_t i = 0; i < k; ++i) {
        const kmath_vect& p = points_[leftOut[i]];
        powerTerms(p.x - origin_.x, p.y - origin_.y, t);
        for (int j = 0; j < kPowerTermCount; ++j) {
            Sum& s = sums[j];
            const double total = s.hi - t[j];
            const double back = total - s.hi;
            s.lo += (s.hi - (total - back)) + (-t[j] - back);
            s.hi = total;
        }
    }
    // Correct only if each left-out point was counted, hence finite, and is listed once.
    const int32_t n = finiteCount_ - k;
    double raw[5][5] = {};
    raw[0][0] = n;
    for (int j = 0; j < kPowerTermCount; ++j) {
        raw[kPowerOfTerm[j][0]][kPowerOfTerm[j][1]] = sums[j].hi + sums[j].lo;
    }
    const double keptQuartic = raw[4][0] + raw[0][4];
    // Terms 9 and 13 are x^4 and y^4. Neither can be negative, so the kept share of their total
    // shows how much cancelled. With 1000 finite points the kept part must be at least about
    // 1.8e-12 of the whole.
    const double allQuartic = sums_[9].hi + sums_[13].hi;
    // Testing n first also guards the divisions by n below.
    if (n <= 0 || !allFinite(keptQuartic, allQuartic) ||
        !(keptQuartic >= kTrustMargin * kRoundoff * finiteCount_ * allQuartic)) {
        return false;
    }
    // About the kept mean m: sum (x - mx)^a (y - my)^b expanded binomially.
    const double mx = raw[1][0] / n;
    const double my = raw[0][1] / n;
    // Entry p is (-mx)^p, so odd powers carry the minus sign.
    double powX[5] = {1.0, -mx, mx * mx, -mx * mx * mx, mx * mx * mx * mx};
    double powY[5] = {1.0, -my, my * my, -my * my * my, my * my * my * my};
    const auto central = [&](int a, int b) {
        double sum = 0.0;
        for (int i = 0; i <= a; ++i) {
            for (int j = 0; j <= b; ++j) {
                // For kept x of 1 and 3, n = 2, mx = 2 and the raw sums are 4 and 10: central(2,
                // 0) = 4*2 - 2*2*4 + 10 = 2, which is (-1)^2 + 1^2.
                sum += kBinomial[a][i] * kBinomial[b][j] * powX[a - i] * powY[b - j] * raw[i][j];
            }
        }
        return sum;
    };
    kmath_ellipseMoments& m = *moments;
    m.count = n;
    // The first-order sums are zero up to rounding, as mx and my come from the same raw sums.
    m.sumX = central(1, 0);
    m.sumY = central(0, 1);
    m.sumX2 = central(2, 0);
    m.sumXY = central(1, 1);
    m.sumY2 = central(0, 2);
    m.sumX3 = central(3, 0);
    m.sumX2Y = central(2, 1);
    m.sumXY2 = central(1, 2);
    m.sumY3 = central(0, 3);
    m.sumX4 = central(4, 0);
    m.sumX3Y = central(3, 1);
    m.sumX2Y2 = central(2, 2);
    m.sumXY3 = central(1, 3);
    m.sumY4 = central(0, 4);
    *mean = kmath_vect{origin_.x + mx, origin_.y + my};
    return true;
}

}  // namespace korfit::ellipse
