/*
 * korrt Levenberg-Marquardt solver.
 *
 * The solver looks for parameters p (n of them) at which m equation values
 * f(p) vanish in the least-squares sense: it minimises the cost
 *     C(p) = 1/2 * |f(p)|^2
 * by damped Gauss-Newton steps built from two quantities the Jacobian
 * callback supplies at the current estimate: g = J^T f and A = J^T J.
 *
 * Call sequence:
 *
 *     kmath_levmarqsolve solver;
 *     kmath_levmarqsolve_construct(&solver);             // defaults below
 *     kmath_levmarqsolve_setSys(&solver, system, jacobian, n, m, &start, 1, data);
 *     solver.gradientTolerance = 1e-8;                   // optional
 *     solver.stepTolerance = 1e-8;                       // optional
 *     solver.iterationLimit = 100;                       // optional
 *     status = kmath_levmarqsolve_minimize(&solver, &finalCost);
 *     ... read solver.estimate.rows[0][0 .. n-1] ...
 *     kmath_levmarqsolve_destruct(&solver);
 *
 * The method (Marquardt's scaled damping with Nielsen's damping update):
 *
 *  1. f = f(p) at the start; a non-finite value fails with
 *     kmath_errNotConverged. The Jacobian callback gives g and A at p.
 *  2. Each iteration first computes the Gauss-Newton step h_GN = -A^-1 g
 *     (when A is positive definite to working precision), then the damped
 *     step h solving (A + mu * D) h = -g, both by Cholesky (only the lower
 *     triangle of the symmetric A is read). D is the diagonal of A, each
 *     entry the largest value seen so far in this minimisation and at least
 *     1e-12 times the largest of them (D = I when A = 0); mu starts at
 *     1e-3. D carries the units of A, so mu is a pure number and the
 *     iteration is the same for any scaling of p or f.
 *  3. The trial p + h is evaluated. A strict decrease of C accepts it:
 *     p = p + h, the Jacobian callback is called at the new p, and with the
 *     gain ratio rho = (C(p) - C(p + h)) / (1/2 h^T (mu D h - g)),
 *     mu *= max(1/3, 1 - (2 rho - 1)^3) and nu = 2. Otherwise (no
 *     decrease, a non-finite trial value, or A + mu D not factorable) the
 *     step is rejected: mu *= nu, nu *= 2.
 *  4. Stopping rules; every one ends minimize with status 0:
 *     - step: |h_GN|_2 <= stepTolerance * (|p|_2 + stepTolerance). The
 *       Gauss-Newton step is the distance to the solution near it, so this
 *       is the rule that normally ends a run: h_GN is taken as the final
 *       step (kept unless it raises C by more than 1e-10 C, its rounding),
 *       which with quadratic convergence leaves an error of about the
 *       square of the step;
 *     - gradient: g = 0 exactly (a start that is already a solution comes
 *       back unchanged), or the scale-free gradient measure
 *       max_j |g_j| / (sqrt(A_jj) |f|_2), the largest cosine between f and a
 *       column of J, is at most gradientTolerance: a stationary point of C
 *       with f != 0, as at the minimum of an overdetermined problem. In the
 *       second case one final step is tried as for the step rule;
 *     - cost: C(p) = 0 exactly after an accepted step;
 *     - floor: a step was rejected although the decrease the model
 *       predicted for it was at most 1e-10 C, i.e. within the rounding of C
 *       (C itself rounds at about eps C, but each f_i carries the rounding
 *       of the terms it is computed from, often far larger near a minimum):
 *       comparing costs can no longer tell a better point from a worse one,
 *       but the gradient g = J^T f is still known to working precision.
 *       From there damped steps are judged by the gradient instead: a trial
 *       is taken when it raises C by at most 1e-10 C and its scaled
 *       gradient |D^-1/2 g| is smaller (the Jacobian callback is then called
 *       at the trial, also when it is refused); mu shrinks by 3 after a
 *       taken step and grows as above after a refused one. This ends after
 *       a step within the step tolerance has been tried (stopReason
 *       stalled), when the
 *       gradient rule holds (gradient) or at the limit. Without it a problem
 *       with a nonzero residual at its minimum would end about sqrt(eps)
 *       (relative) away from the minimiser;
 *     - stalled: a rejected damped step h was itself within the step
 *       tolerance, or mu passed 1e300: C cannot be lowered at working
 *       precision, the estimate is a minimiser of C to rounding;
 *     - limit: iterationLimit iterations have been made without any rule
 *       above holding (an iteration is one tried step; rejected steps
 *       count). The solver still returns 0, with the best estimate found
 *       and stopReason = kmath_levmarqStopLimit: a caller that wants to
 *       treat this as a failure reads stopReason.
 *     The system callback runs at most iterationLimit + 1 times and the
 *     Jacobian callback at most iterationLimit + 1 times per minimisation.
 *
 * Guarantees: the estimate is only ever replaced by a point of strictly
 * lower cost, except by the final Gauss-Newton step of the rules "step" and
 * "gradient" and the steps at the rounding floor, each of which may raise C
 * by its rounding (at most 1e-10 C); so after minimize (whatever its status) C(estimate)
 * exceeds C(start) by rounding at most, and only when the start is within
 * rounding of a minimiser. From a start in the basin of a minimiser p* with A
 * nonsingular there, the damping fades, the steps become Gauss-Newton steps
 * (Newton steps on F for the stationarity systems grad F = 0, J = Hessian)
 * and converge quadratically: the default tolerances give p* to a few units
 * of rounding times the condition of A, in a handful of iterations. A
 * singular A (a parameter no equation depends on) is handled by the damping.
 * The solver looks for a zero of f, not a minimum of F: started far away on
 * a stationarity system it may find a saddle point or a maximum of F.
 *
 * Callbacks run on the caller's thread, inside minimize, with the solver's
 * own matrices; they may read and write the entries but must not reshape
 * them. Each returns a status; a negative one ends minimize with that
 * status (the estimate is then the last accepted one).
 */
#ifndef KORRT_LEVMARQ_H
#define KORRT_LEVMARQ_H

#include "korrt/matrix.h"

KORRT_BEGIN_C

/**
 * System callback: writes f(parameters) into row 0 of values (1 x m).
 * context is the solver; data is the pointer given to setSys.
 */
typedef kStatus (*kmath_levmarqSystem)(void* context, const kmath_nmmatrix* parameters, kmath_nmmatrix* values,
                                       void* data);

/**
 * Jacobian callback at parameters (1 x n), where values (1 x m) holds
 * f(parameters) as last computed by the system callback: writes the
 * Jacobian J (m x n, J[i][j] = d f_i / d p_j), jtv = J^T values (1 x n) and
 * jtj = J^T J (n x n). The solver steps with jtv and jtj; J is for the
 * caller's own use: its entries are unspecified until the callback writes
 * them, and a callback that has no use for J may leave it alone. Where m x n
 * entries would exceed kmath_nmmatrix_maxEntries, J is 0 x n instead (the
 * callback must then form jtv and jtj without it), so that a system of one
 * equation per data point stays solvable for many millions of points.
 * context is the solver; data is the pointer given to setSys.
 */
typedef kStatus (*kmath_levmarqJacobian)(void* context, const kmath_nmmatrix* parameters,
                                         const kmath_nmmatrix* values, kmath_nmmatrix* jacobian,
                                         kmath_nmmatrix* jtv, kmath_nmmatrix* jtj, void* data);

/** Why the last minimize stopped (see the stopping rules above). */
#define kmath_levmarqStopNone 0     /**< minimize has not run, or failed */
#define kmath_levmarqStopGradient 1 /**< J^T f = 0, or f orthogonal to J within the tolerance */
#define kmath_levmarqStopCost 2     /**< the cost reached exactly 0 */
#define kmath_levmarqStopStep 3     /**< the Gauss-Newton step fell below its tolerance */
#define kmath_levmarqStopStalled 4  /**< no step could lower the cost any more */
#define kmath_levmarqStopLimit 5    /**< iterationLimit reached first */

/** Default of gradientTolerance: the cosine bound of the gradient rule. */
#define kmath_levmarqDefaultGradientTolerance 1e-10
/** Default of stepTolerance: Gauss-Newton step relative to the estimate. */
#define kmath_levmarqDefaultStepTolerance 1e-10
/** Default of iterationLimit. */
#define kmath_levmarqDefaultIterationLimit 100

typedef struct kmath_levmarqsolve {
    /** Cosine bound of the stopping rule "gradient"; may be set directly. */
    double gradientTolerance;
    /** Relative Gauss-Newton step bound of the stopping rule "step"; may be set directly. */
    double stepTolerance;
    /** Most iterations per minimize; 0 or less makes none. May be set directly. */
    int32_t iterationLimit;
    /** Read-only: iterations made by the last minimize. */
    int32_t iterationCount;
    /**
     * The estimate, 1 x n: the start after setSys, the result after
     * minimize (row 0 read directly). The caller may also write its entries
     * before minimize, which then starts from them.
     */
    kmath_nmmatrix estimate;
    /** Read-only: kmath_levmarqStop... of the last minimize. */
    int32_t stopReason;
    /* Everything below is private to the runtime. */
    int32_t parameterCount_;
    int32_t equationCount_;
    int32_t reserved_;
    kmath_levmarqSystem system_;
    kmath_levmarqJacobian jacobian_;
    void* data_;
    kmath_nmmatrix values_;      /* 1 x m: f at the estimate */
    kmath_nmmatrix jacobianJ_;   /* m x n */
    kmath_nmmatrix jtv_;         /* 1 x n: J^T f at the estimate */
    kmath_nmmatrix jtj_;         /* n x n: J^T J at the estimate */
    kmath_nmmatrix trial_;       /* 1 x n: estimate + step */
    kmath_nmmatrix trialValues_; /* 1 x m: f at the trial */
    kmath_nmmatrix work_;        /* (2n + 4) x n: Cholesky factor, damped step, Gauss-Newton step, D,
                                    and J^T f, J^T J kept while a trial is judged at the rounding floor */
} kmath_levmarqsolve;

/**
 * An empty solver with the default tolerances and limit and no system; the
 * estimate is 0 x 0. Allocates nothing; fails only for a null solver
 * (ksys_errNullPointer).
 */
KORRT_API kStatus kmath_levmarqsolve_construct(kmath_levmarqsolve* solver);

/**
 * Sets the system: the two callbacks, n parameters, m equations, the start
 * estimate (a 1 x n matrix, copied into solver->estimate; the caller keeps
 * ownership of start), and data, handed unchanged to both callbacks.
 * startRows is the row count of start as passed (1); it is accepted as given.
 * Tolerances and limit are left as they are.
 *
 * Statuses: 0; ksys_errNullPointer (null solver, callback or start);
 * ksys_errBadCount (n or m below 1, or shapes with too many entries);
 * kmath_errMatrixDimensions (start is not 1 x n); ksys_errOutOfMemory. On
 * failure the solver is unchanged (an earlier system, if any, stays).
 */
KORRT_API kStatus kmath_levmarqsolve_setSys(kmath_levmarqsolve* solver, kmath_levmarqSystem system,
                                            kmath_levmarqJacobian jacobian, int32_t n, int32_t m,
                                            const kmath_nmmatrix* start, int32_t startRows, void* data);

/**
 * Minimises from the current estimate by the method above.
 *
 * finalCost: may be null; when not, *finalCost receives C(estimate) at the
 * end, on success and on any failure after a finite start value. The caller
 * need not read it.
 *
 * Statuses: 0 when a stopping rule ended the iteration, the iteration limit
 * included (read stopReason to tell them apart); ksys_errNullPointer (null
 * solver, or no system set); kmath_errNotConverged (f or J^T f, J^T J at the
 * start, or J^T f, J^T J after an accepted step, not finite);
 * kmath_errMatrixDimensions (a callback reshaped one of its matrices, or the
 * caller reshaped the estimate); a
 * negative status returned by a callback, passed up unchanged. Allocates
 * nothing.
 */
KORRT_API kStatus kmath_levmarqsolve_minimize(kmath_levmarqsolve* solver, double* finalCost);

/**
 * Releases everything the solver holds; it becomes an empty solver with no
 * system. Destructing twice is harmless. Usable as a cleanup-list destroy
 * function.
 */
KORRT_API kStatus kmath_levmarqsolve_destruct(kmath_levmarqsolve* solver);

KORRT_END_C

#endif /* KORRT_LEVMARQ_H */
