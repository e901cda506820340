/*
 * korrt polynomial root finders: real roots of polynomials of degree 1 to 4,
 * and the three roots of a monic cubic.
 *
 * Method, shared by both functions. Exact zero roots (a zero constant
 * coefficient) are split off first and reported as exactly 0. The remaining
 * polynomial p of degree d is scaled, exactly by powers of two, so that its
 * roots are of order 1; its companion matrix is balanced and its eigenvalues
 * computed by the real Schur form (the roots are those of a polynomial whose
 * coefficients differ from p's by a few units of rounding). Then:
 *
 *  - Each real root is polished by Newton steps on p itself, evaluated by
 *    Horner's rule with the caller's coefficients: at most 8 steps, each
 *    kept only when it lowers |p(x)|, ending when the step is within one
 *    unit of rounding of x. A simple root then comes back with
 *    |p(x)| at the rounding level of evaluating p near x.
 *
 *  - Rounding splits a multiple real root into nearby roots, and can turn a
 *    double root into a complex pair re +- i*im (an imaginary part of about
 *    1e-8 relative to the size of the roots is typical). A pair is therefore
 *    examined at x = re, first moved by at most 8 Newton steps on p'
 *    (towards the stationary point a double root sits at, each kept only
 *    when it lowers |p(x)|), and is reported as a real double root x (two
 *    equal entries) when
 *        |p(x)| <= 1e-12 * max_k |c_k| * (1 + |x| + ... + |x|^d),
 *    i.e. when x is an exact double root of a polynomial whose coefficients
 *    differ from the given ones by at most 1e-12 of the largest. The test is
 *    absolute in x: for roots of order 1 (problems the caller has normalised)
 *    it takes in pairs whose imaginary part is below about 1e-6, which leaves
 *    a wide margin above the 1e-8 of rounding and far below a genuine pair.
 *    A triple or quadruple root split by rounding passes the same way.
 *    Other pairs are complex roots and are not reported as real.
 *
 * Order: real roots in ascending order; a double root appears as two equal
 * entries side by side.
 *
 * Non-finite coefficients give kmath_errNotConverged. A null argument gives
 * ksys_errNullPointer. Nothing here keeps a pointer to its arguments.
 */
#ifndef KORRT_POLYNOMIAL_H
#define KORRT_POLYNOMIAL_H

#include "korrt/vectors.h"

KORRT_BEGIN_C

/**
 * The roots of x^3 + a*x^2 + b*x + c = 0. roots (a constructed double vector
 * of any size) is resized to exactly 3 entries: the real roots in ascending
 * order (counted with multiplicity, a double root as two equal entries),
 * followed by +infinity for each of the two roots of a genuinely complex
 * pair. So a cubic with one real root r and a complex pair gives
 * (r, +inf, +inf): a caller taking the root of smallest magnitude among the
 * three entries takes a real root. A cubic always has a real root.
 *
 * Statuses: 0; ksys_errNullPointer; kmath_errNotConverged (a non-finite
 * coefficient, or the eigenvalue iteration did not converge); the vector's
 * statuses (ksys_errOutOfMemory). On failure roots is unchanged.
 */
KORRT_API kStatus kmath_solveCubic(double a, double b, double c, kstd_vectord* roots);

/**
 * The real roots of c_0 + c_1 x + ... + c_d x^d, coefficients in ascending
 * powers. coefficients may have any number of entries; the true degree d is
 * the index of the last nonzero one, and leading zeros (e.g. c_4 = c_3 = 0 in
 * a vector of 5) are ignored. It must be at most 4.
 *
 * The real roots (ascending, with multiplicity) are written into roots and
 * its size is set to their number (0 to d). When roots can already hold them
 * (it was created with 4 entries, or has that capacity) its storage does not
 * move, so an element pointer taken before the call stays valid; otherwise
 * it grows. roots may be the coefficient vector itself.
 *
 * A polynomial without real roots is no failure: the size becomes 0. A
 * nonzero constant (true degree 0) has no roots either.
 *
 * Statuses: 0; ksys_errNullPointer; ksys_errUnsupported (a true degree above
 * 4, or every coefficient 0, whose roots are every number);
 * kmath_errNotConverged (a non-finite coefficient, or the eigenvalue
 * iteration did not converge); the vector's statuses (ksys_errOutOfMemory,
 * only when roots has to grow). On failure roots is unchanged.
 */
KORRT_API kStatus kmath_solvePolynomialNumerically(const kstd_vectord* coefficients, kstd_vectord* roots);

KORRT_END_C

#endif /* KORRT_POLYNOMIAL_H */
