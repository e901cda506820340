// Rejections of whole families of subsets from the convexity of an ellipse.
//
// A subset can only beat an rms of `best` over m kept points if every kept
// point lies within D = best * sqrt(m) of its ellipse: the radial residual
// is at least the distance to the ellipse. The points within D of the
// boundary of a convex region have no point deeper than 2 D inside the
// convex hull of the others (the hull of their boundary points lies in the
// region, and a point that deep would have its own boundary point farther
// than D away). So a triangle of points with a fourth point deeper than 2 D
// inside it is a certificate: every subset that keeps all four points fits
// worse than `best`, whatever ellipse its fit gives. Each certificate is a
// bit in a mask per point; a subset that leaves out none of a certificate's
// points is rejected by OR-ing the masks of its k points, in O(k), and a
// whole run of subsets that share all but one point is rejected at once when
// no single point meets the certificates the shared ones miss.
//
// The certificates are built around the points farthest from the best fit
// so far: a point outside the ring of the others covers the ring points
// between its tangents (triangles of it and two ring points), a point inside
// the ring is covered by ring triangles around it. For each such point up to
// k + 1 certificates whose other points are pairwise distinct are kept, so
// that no subset of k points that keeps it can meet them all.
#pragma once

#include <cstdint>

#include "ellipse/ellipse_algorithms.h"

namespace korfit::ellipse {

class ConvexityCertificates {
public:
    // Work arrays of `n` entries each, owned by the caller: the masks
    // (read by rejects) and two scratch arrays.
    struct Arrays {
        uint32_t* masks;
        int32_t* ring;    // scratch: point indices by angle about the centre
        double* angles;   // scratch: per point, its angle about the centre
    };

    ConvexityCertificates(const kmath_vect* points, int32_t n, int32_t k, const Arrays& arrays)
        : points_(points), n_(n), k_(k), a_(arrays) {}

    // Builds the certificates for an incumbent of rms `best` whose ellipse
    // has centre `centre`, leaving out `incumbent` (k indices); `farFirst`
    // lists every point by decreasing residual under it. Certificates the
    // incumbent does not meet (impossible but for rounding) are dropped.
    void build(const kmath_vect& centre, double best, const int32_t* farFirst, const int32_t* incumbent);

    // The certificates met by leaving out point i (bit j: certificate j).
    uint32_t mask(int32_t i) const { return a_.masks[i]; }
    // Every certificate's bit; 0 when there is none.
    uint32_t all() const { return all_; }
    // False when no single point meets every certificate of `missing`
    // (true when that is not known).
    bool anyMeets(uint32_t missing) const;
    // Counts the builds, so that a caller sees the masks change.
    int32_t generation() const { return generation_; }
    int32_t count() const { return count_; }

private:
    int32_t ringAt(double angle) const;
    double depth(const kmath_vect& a, const kmath_vect& b, const kmath_vect& c, const kmath_vect& p) const;
    bool add(const int32_t* members, int32_t size);
    void listDistinct();

    const kmath_vect* points_;
    int32_t n_;
    int32_t k_;
    Arrays a_;
    int32_t ringCount_ = 0;
    int32_t count_ = 0;
    uint32_t all_ = 0;
    int32_t generation_ = 0;
    // The distinct non-zero masks (distinctCount_ -1: too many to list).
    static constexpr int32_t kDistinctCapacity = 256;
    uint32_t distinct_[kDistinctCapacity] = {};
    int32_t distinctCount_ = 0;
    kmath_vect centre_{};
};

}  // namespace korfit::ellipse
