// Certificates that reject the subsets keeping four given points.
#include "ellipse/convexity_certificates.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "common/finite_result.h"

namespace korfit::ellipse {
namespace {

// Certificates per mask (one bit each).
constexpr int32_t kMaxCertificates = 32;
// The farthest points the certificates are built around, beyond k.
constexpr int32_t kExtraFarPoints = 4;
// Half-spans (radians) of the ring arcs tried for a point outside the ring,
// and the turns of the ring triangles tried around a point inside it.
constexpr double kOuterSpans[] = {0.25, 0.4, 0.55, 0.7, 0.9, 1.1, 1.35, 1.6, 1.9};
constexpr double kInnerTurns[] = {0.0, 0.35, 0.7, 1.05, 1.4, 1.75};
// Relative margin on the bound D, and rounding of the coordinates (in units
// of their largest magnitude) allowed for in the depths.
constexpr double kRelativeMargin = 1e-6;
constexpr double kCoordinateRounding = 256.0 * std::numeric_limits<double>::epsilon();

double cross(const kmath_vect& u, const kmath_vect& v) { return u.x * v.y - u.y * v.x; }

kmath_vect minus(const kmath_vect& a, const kmath_vect& b) { return {a.x - b.x, a.y - b.y}; }

// Angle in (-pi, pi] as atan2 gives it; `t` moved into that range.
double wrapped(double t) {
    while (t > std::numbers::pi) {
        t -= 2.0 * std::numbers::pi;
    }
    while (t <= -std::numbers::pi) {
        t += 2.0 * std::numbers::pi;
    }
    return t;
}

}  // namespace

int32_t ConvexityCertificates::ringAt(double angle) const {
    const double t = wrapped(angle);
    const int32_t* ring = a_.ring;
    const double* angles = a_.angles;
    const int32_t* it = std::lower_bound(ring, ring + ringCount_, t,
                                         [angles](int32_t i, double value) { return angles[i] < value; });
    const auto at = static_cast<int32_t>(it - ring);
    const int32_t after = at % ringCount_;
    const int32_t before = (at + ringCount_ - 1) % ringCount_;
    const auto gap = [&](int32_t position) {
        const double d = std::fabs(wrapped(angles[ring[position]] - t));
        return d;
    };
    return gap(before) <= gap(after) ? before : after;
}

double ConvexityCertificates::depth(const kmath_vect& a, const kmath_vect& b, const kmath_vect& c,
                                    const kmath_vect& p) const {
    const kmath_vect pa = minus(a, centre_);
    const kmath_vect pb = minus(b, centre_);
    const kmath_vect pc = minus(c, centre_);
    const kmath_vect pp = minus(p, centre_);
    const double orientation = cross(minus(pb, pa), minus(pc, pa));
    if (!(orientation != 0.0)) {
        return -std::numeric_limits<double>::infinity();
    }
    const double sign = orientation > 0.0 ? 1.0 : -1.0;
    const kmath_vect corners[3] = {pa, pb, pc};
    double smallest = std::numeric_limits<double>::infinity();
    for (int e = 0; e < 3; ++e) {
        const kmath_vect& u = corners[e];
        const kmath_vect edge = minus(corners[(e + 1) % 3], u);
        const double length = std::hypot(edge.x, edge.y);
        smallest = std::min(smallest, sign * cross(edge, minus(pp, u)) / length);
    }
    return smallest;
}

bool ConvexityCertificates::add(const int32_t* members, int32_t size) {
    if (count_ >= kMaxCertificates) {
        return false;
    }
    const uint32_t bit = uint32_t{1} << count_;
    for (int32_t i = 0; i < size; ++i) {
        a_.masks[members[i]] |= bit;
    }
    all_ |= bit;
    ++count_;
    return true;
}

bool ConvexityCertificates::anyMeets(uint32_t missing) const {
    if (distinctCount_ < 0) {
        return true;
    }
    for (int32_t j = 0; j < distinctCount_; ++j) {
        if ((distinct_[j] & missing) == missing) {
            return true;
        }
    }
    return false;
}

void ConvexityCertificates::listDistinct() {
    distinctCount_ = 0;
    for (int32_t i = 0; i < n_ && distinctCount_ >= 0; ++i) {
        const uint32_t m = a_.masks[i];
        if (m == 0 || std::find(distinct_, distinct_ + distinctCount_, m) != distinct_ + distinctCount_) {
            continue;
        }
        if (distinctCount_ == kDistinctCapacity) {
            distinctCount_ = -1;
        } else {
            distinct_[distinctCount_++] = m;
        }
    }
}

void ConvexityCertificates::build(const kmath_vect& centre, double best, const int32_t* farFirst,
                                  const int32_t* incumbent) {
    ++generation_;
    std::fill(a_.masks, a_.masks + n_, 0u);
    count_ = 0;
    all_ = 0;
    distinctCount_ = 0;
    centre_ = centre;
    const int32_t farCount = std::min(n_, k_ + kExtraFarPoints);
    ringCount_ = n_ - farCount;
    double largest = std::max(std::fabs(centre.x), std::fabs(centre.y));
    for (int32_t i = 0; i < n_; ++i) {
        largest = std::max({largest, std::fabs(points_[i].x), std::fabs(points_[i].y)});
    }
    // Every kept point of a subset that fits as well as `best` is within
    // bound of its ellipse; a certificate needs a depth beyond twice that.
    const double bound = best * (1.0 + kRelativeMargin) * std::sqrt(static_cast<double>(n_ - k_));
    const double needed = 2.0 * bound * (1.0 + kRelativeMargin) + kCoordinateRounding * largest;
    if (ringCount_ < 3 || !allFinite(needed, largest, centre.x, centre.y)) {
        return;
    }
    for (int32_t j = 0; j < ringCount_; ++j) {
        const int32_t i = farFirst[farCount + j];
        a_.ring[j] = i;
        a_.angles[i] = std::atan2(points_[i].y - centre.y, points_[i].x - centre.x);
    }
    const double* angles = a_.angles;
    std::sort(a_.ring, a_.ring + ringCount_,
              [angles](int32_t x, int32_t y) { return angles[x] < angles[y] || (angles[x] == angles[y] && x < y); });

    for (int32_t f = 0; f < farCount && count_ < kMaxCertificates; ++f) {
        const int32_t o = farFirst[f];
        const kmath_vect& po = points_[o];
        const double facing = std::atan2(po.y - centre.y, po.x - centre.x);
        // The certificates of one far point share only it.
        int32_t used[3 * (kMaxCertificates + 1)];
        int32_t usedCount = 0;
        const auto isUsed = [&](int32_t i) { return std::find(used, used + usedCount, i) != used + usedCount; };
        int32_t accepted = 0;
        const auto accept = [&](int32_t a, int32_t b, int32_t c) {
            const int32_t members[4] = {o, a, b, c};
            if (add(members, 4)) {
                used[usedCount++] = a;
                used[usedCount++] = b;
                used[usedCount++] = c;
                ++accepted;
            }
        };
        // Outside the ring: a ring point between the tangents, deep inside
        // the triangle of the far point and two ring points.
        for (const double span : kOuterSpans) {
            if (accepted > k_ || count_ >= kMaxCertificates) {
                break;
            }
            const int32_t from = ringAt(facing - span);
            const int32_t to = ringAt(facing + span);
            const int32_t a = a_.ring[from];
            const int32_t b = a_.ring[to];
            if (from == to || isUsed(a) || isUsed(b)) {
                continue;
            }
            int32_t deepest = -1;
            double deepestDepth = -std::numeric_limits<double>::infinity();
            for (int32_t j = (from + 1) % ringCount_; j != to; j = (j + 1) % ringCount_) {
                const int32_t p = a_.ring[j];
                if (isUsed(p)) {
                    continue;
                }
                const double d = depth(po, points_[a], points_[b], points_[p]);
                if (d > deepestDepth) {
                    deepestDepth = d;
                    deepest = p;
                }
            }
            if (deepest >= 0 && deepestDepth > needed) {
                accept(a, b, deepest);
            }
        }
        // Inside the ring: the far point deep inside a triangle of ring points.
        for (const double turn : kInnerTurns) {
            if (accepted > k_ || count_ >= kMaxCertificates) {
                break;
            }
            const int32_t a = a_.ring[ringAt(facing + turn)];
            const int32_t b = a_.ring[ringAt(facing + turn + 2.0 * std::numbers::pi / 3.0)];
            const int32_t c = a_.ring[ringAt(facing + turn + 4.0 * std::numbers::pi / 3.0)];
            if (a == b || b == c || a == c || isUsed(a) || isUsed(b) || isUsed(c)) {
                continue;
            }
            if (depth(points_[a], points_[b], points_[c], po) > needed) {
                accept(a, b, c);
            }
        }
    }
    // The incumbent fits as well as `best`, so it leaves out a point of every
    // certificate; one it does not meet is dropped.
    uint32_t met = 0;
    for (int32_t i = 0; i < k_; ++i) {
        met |= a_.masks[incumbent[i]];
    }
    if (met != all_) {
        for (int32_t i = 0; i < n_; ++i) {
            a_.masks[i] &= met;
        }
        all_ = met;
    }
    listDistinct();
}

}  // namespace korfit::ellipse
