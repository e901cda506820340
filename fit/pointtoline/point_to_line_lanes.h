// The accumulator's sums of many correspondences, two fields per lane pair.
//
// Each field of the record receives the same term, computed by the same
// products in the same order, as addCorrespondence gives it, and the terms
// are added in input order: the sums are the record's to the bit. Pairing
// fields whose terms share a factor halves the operations per
// correspondence.
#pragma once

#include "common/lanes2.h"
#include "korfit/point_to_line_fit.h"

namespace korfit::pointtoline {

class PointLineLanes {
public:
    // Adds one correspondence: alpha, beta, gamma of its line, its point
    // (x, y) and weight w; `Weighted` false means w = 1.
    template <bool Weighted>
    void add(double alpha, double beta, double gamma, Lanes2 point, double w) {
        const Lanes2 ab = Lanes2::of(alpha, beta);
        const Lanes2 p01 = Lanes2::of(alpha, alpha) * point;  // (p0, p1) = alpha * (x, y)
        const Lanes2 p23 = Lanes2::of(beta, beta) * point;    // (p2, p3) = beta * (x, y)
        const double w2 = 2.0 * w;
        const Lanes2 weight = Lanes2::of(w, w);
        const Lanes2 weight2 = Lanes2::of(w2, w2);
        const Lanes2 wp01 = Weighted ? weight * p01 : p01;
        const Lanes2 wp23 = Weighted ? weight * p23 : p23;
        const Lanes2 w2p01 = weight2 * p01;
        const Lanes2 w2p23 = weight2 * p23;
        const double w2g = w2 * gamma;
        const Lanes2 w2gamma = Lanes2::of(w2g, w2g);
        q00q11_ += wp01 * p01;
        q22q33_ += wp23 * p23;
        q01q23_ += (weight2 * Lanes2::lows(p01, p23)) * Lanes2::highs(p01, p23);
        q02q13_ += w2p01 * p23;
        q03q12_ += w2p01 * p23.swapped();
        q04q14_ += w2p01 * Lanes2::of(alpha, alpha);
        q05q15_ += w2p01 * Lanes2::of(beta, beta);
        q24q34_ += w2p23 * Lanes2::of(alpha, alpha);
        q25q35_ += w2p23 * Lanes2::of(beta, beta);
        l0l1_ += w2gamma * p01;
        l2l3_ += w2gamma * p23;
        q44q55_ += (Weighted ? weight * ab : ab) * ab;
        q45k0_ += Lanes2::of(w2 * alpha, w * gamma) * Lanes2::of(beta, gamma);
        l4l5_ += w2gamma * ab;
        weightSum_ += w;
    }

    // The sums into a record, every field overwritten.
    void store(kfit_pointLineVals* v) const {
        v->q00 = q00q11_.low();
        v->q01 = q01q23_.low();
        v->q02 = q02q13_.low();
        v->q03 = q03q12_.low();
        v->q04 = q04q14_.low();
        v->q05 = q05q15_.low();
        v->l0 = l0l1_.low();
        v->q11 = q00q11_.high();
        v->q12 = q03q12_.high();
        v->q13 = q02q13_.high();
        v->q14 = q04q14_.high();
        v->q15 = q05q15_.high();
        v->l1 = l0l1_.high();
        v->q22 = q22q33_.low();
        v->q23 = q01q23_.high();
        v->q24 = q24q34_.low();
        v->q25 = q25q35_.low();
        v->l2 = l2l3_.low();
        v->q33 = q22q33_.high();
        v->q34 = q24q34_.high();
        v->q35 = q25q35_.high();
        v->l3 = l2l3_.high();
        v->q44 = q44q55_.low();
        v->q45 = q45k0_.low();
        v->l4 = l4l5_.low();
        v->q55 = q44q55_.high();
        v->l5 = l4l5_.high();
        v->k0 = q45k0_.high();
        v->weightSum = weightSum_;
    }

private:
    Lanes2 q00q11_ = Lanes2::zero();
    Lanes2 q22q33_ = Lanes2::zero();
    Lanes2 q01q23_ = Lanes2::zero();
    Lanes2 q02q13_ = Lanes2::zero();
    Lanes2 q03q12_ = Lanes2::zero();
    Lanes2 q04q14_ = Lanes2::zero();
    Lanes2 q05q15_ = Lanes2::zero();
    Lanes2 q24q34_ = Lanes2::zero();
    Lanes2 q25q35_ = Lanes2::zero();
    Lanes2 l0l1_ = Lanes2::zero();
    Lanes2 l2l3_ = Lanes2::zero();
    Lanes2 q44q55_ = Lanes2::zero();
    Lanes2 q45k0_ = Lanes2::zero();
    Lanes2 l4l5_ = Lanes2::zero();
    double weightSum_ = 0.0;
};

}  // namespace korfit::pointtoline
