// Two doubles operated on lane by lane: the x and y of a point at once.
//
// Passes over point pairs spend their time on the same few operations per
// coordinate; on x86-64 one packed SSE2 instruction does both lanes. Every
// operation is a correctly rounded IEEE operation per lane, so the portable
// form below gives bit-identical results on any other target.
#pragma once

#include "korrt/geometry.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KORFIT_LANES2_SSE2 1
#endif

namespace korfit {

struct Lanes2 {
#if defined(KORFIT_LANES2_SSE2)
    __m128d v;

    static Lanes2 of(double low, double high) { return {_mm_set_pd(high, low)}; }
    static Lanes2 zero() { return {_mm_setzero_pd()}; }
    static Lanes2 load(const kmath_vect& p) { return {_mm_loadu_pd(&p.x)}; }
    double low() const { return _mm_cvtsd_f64(v); }
    double high() const { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
    // (high, low).
    Lanes2 swapped() const { return {_mm_shuffle_pd(v, v, 1)}; }
    // (low, low) and (high, high).
    Lanes2 lowTwice() const { return {_mm_unpacklo_pd(v, v)}; }
    Lanes2 highTwice() const { return {_mm_unpackhi_pd(v, v)}; }
    // (a.low, b.low) and (a.high, b.high).
    static Lanes2 lows(Lanes2 a, Lanes2 b) { return {_mm_unpacklo_pd(a.v, b.v)}; }
    static Lanes2 highs(Lanes2 a, Lanes2 b) { return {_mm_unpackhi_pd(a.v, b.v)}; }

    friend Lanes2 operator+(Lanes2 a, Lanes2 b) { return {_mm_add_pd(a.v, b.v)}; }
    friend Lanes2 operator-(Lanes2 a, Lanes2 b) { return {_mm_sub_pd(a.v, b.v)}; }
    friend Lanes2 operator*(Lanes2 a, Lanes2 b) { return {_mm_mul_pd(a.v, b.v)}; }
#else
    double lo;
    double hi;

    static Lanes2 of(double low, double high) { return {low, high}; }
    static Lanes2 zero() { return {0.0, 0.0}; }
    static Lanes2 load(const kmath_vect& p) { return {p.x, p.y}; }
    double low() const { return lo; }
    double high() const { return hi; }
    Lanes2 swapped() const { return {hi, lo}; }
    Lanes2 lowTwice() const { return {lo, lo}; }
    Lanes2 highTwice() const { return {hi, hi}; }
    static Lanes2 lows(Lanes2 a, Lanes2 b) { return {a.lo, b.lo}; }
    static Lanes2 highs(Lanes2 a, Lanes2 b) { return {a.hi, b.hi}; }

    friend Lanes2 operator+(Lanes2 a, Lanes2 b) { return {a.lo + b.lo, a.hi + b.hi}; }
    friend Lanes2 operator-(Lanes2 a, Lanes2 b) { return {a.lo - b.lo, a.hi - b.hi}; }
    friend Lanes2 operator*(Lanes2 a, Lanes2 b) { return {a.lo * b.lo, a.hi * b.hi}; }
#endif

    Lanes2& operator+=(Lanes2 b) { return *this = *this + b; }
    // low + high.
    double laneSum() const { return low() + high(); }
};

}  // namespace korfit
