// The Levenberg-Marquardt solver on small problems with known minima: a
// circle's centre (and radius) from exact points through the stationarity
// system of the geometric cost, the fixed-radius algebraic objective, a
// quadratic bowl, linear least squares and Rosenbrock's valley; the
// stopping rules, the iteration limit and the failure paths.
#include <gtest/gtest.h>

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "allocation_refusal.h"
#include "korrt/korrt.h"
#include "leak_check.h"

namespace {

using korfit_test::Refusal;
using korfit_test::kRefusals;
using korfit_test::refusalName;
using korfit_test::refuseEachRequest;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;

// A problem given as two std::functions, with call counters. The system
// writes f (m values) at p; the Jacobian writes J (m x n) at p.
struct Problem {
    int n = 0;
    int m = 0;
    std::function<void(const double* p, double* f)> system;
    std::function<void(const double* p, double* const* j)> jacobian;
    int systemCalls = 0;
    int jacobianCalls = 0;
    // Failure injection: the call with this number (1-based) returns failStatus.
    int failSystemCall = 0;
    int failJacobianCall = 0;
    kStatus failStatus = 0;
    bool reshapeValues = false;
    void* expectedContext = nullptr;
};

kStatus systemCallback(void* context, const kmath_nmmatrix* parameters, kmath_nmmatrix* values, void* data) {
    auto* problem = static_cast<Problem*>(data);
    ++problem->systemCalls;
    EXPECT_EQ(context, problem->expectedContext);
    EXPECT_EQ(parameters->rowCount, 1);
    EXPECT_EQ(parameters->columnCount, problem->n);
    EXPECT_EQ(values->rowCount, 1);
    EXPECT_EQ(values->columnCount, problem->m);
    if (problem->systemCalls == problem->failSystemCall) {
        return problem->failStatus;
    }
    if (problem->reshapeValues) {
        return kmath_nmmatrix_resize(values, 2, problem->m);
    }
    problem->system(parameters->rows[0], values->rows[0]);
    return 0;
}

// Writes J and, from it, J^T v and J^T J as the callers do.
kStatus jacobianCallback(void* context, const kmath_nmmatrix* parameters, const kmath_nmmatrix* values,
                         kmath_nmmatrix* j, kmath_nmmatrix* jtv, kmath_nmmatrix* jtj, void* data) {
    auto* problem = static_cast<Problem*>(data);
    ++problem->jacobianCalls;
    EXPECT_EQ(context, problem->expectedContext);
    if (problem->jacobianCalls == problem->failJacobianCall) {
        return problem->failStatus;
    }
    const int n = problem->n;
    const int m = problem->m;
    // The values passed are f at these parameters.
    std::vector<double> f(m);
    problem->system(parameters->rows[0], f.data());
    for (int i = 0; i < m; ++i) {
        EXPECT_EQ(values->rows[0][i], f[i]) << "values must be f at the parameters passed";
    }
    problem->jacobian(parameters->rows[0], j->rows);
    for (int c = 0; c < n; ++c) {
        double sum = 0.0;
        for (int i = 0; i < m; ++i) sum += j->rows[i][c] * values->rows[0][i];
        jtv->rows[0][c] = sum;
        for (int d = 0; d < n; ++d) {
            double s = 0.0;
            for (int i = 0; i < m; ++i) s += j->rows[i][c] * j->rows[i][d];
            jtj->rows[c][d] = s;
        }
    }
    return 0;
}

// A constructed solver owned by the test.
class Solver {
public:
    Solver() { EXPECT_EQ(kmath_levmarqsolve_construct(&s_), 0); }
    ~Solver() { kmath_levmarqsolve_destruct(&s_); }
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;
    kmath_levmarqsolve* get() { return &s_; }
    kmath_levmarqsolve* operator->() { return &s_; }

    kStatus set(Problem& problem, const std::vector<double>& start) {
        problem.expectedContext = &s_;
        kmath_nmmatrix matrix;
        EXPECT_EQ(kmath_nmmatrix_constructRowsCols(&matrix, 1, static_cast<int32_t>(start.size())), 0);
        for (size_t i = 0; i < start.size(); ++i) matrix.rows[0][i] = start[i];
        const kStatus status = kmath_levmarqsolve_setSys(&s_, systemCallback, jacobianCallback, problem.n,
                                                         problem.m, &matrix, 1, &problem);
        kmath_nmmatrix_destruct(&matrix);  // the solver keeps its own copy
        return status;
    }
    std::vector<double> estimate() const {
        return std::vector<double>(s_.estimate.rows[0], s_.estimate.rows[0] + s_.estimate.columnCount);
    }

private:
    kmath_levmarqsolve s_{};
};

double costOf(Problem& problem, const std::vector<double>& p) {
    std::vector<double> f(problem.m);
    problem.system(p.data(), f.data());
    double sum = 0.0;
    for (double v : f) sum += v * v;
    return 0.5 * sum;
}

// ---- problems ----------------------------------------------------------

std::vector<std::pair<double, double>> circlePoints(double cx, double cy, double r, int count, double arc) {
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < count; ++i) {
        const double t = arc * i / count + 0.3;
        points.emplace_back(cx + r * std::cos(t), cy + r * std::sin(t));
    }
    return points;
}

// Stationarity system of F = 1/2 sum (d_i - r)^2 over (cx, cy, r), with the
// exact Hessian as its Jacobian; fixedRadius > 0 gives the two-parameter
// form over the centre alone. Points within 1e-7 of the centre are skipped.
Problem circleProblem(const std::vector<std::pair<double, double>>& points, double fixedRadius) {
    Problem problem;
    problem.n = problem.m = fixedRadius > 0 ? 2 : 3;
    const bool fixed = fixedRadius > 0;
    problem.system = [points, fixed, fixedRadius](const double* p, double* f) {
        const double r = fixed ? fixedRadius : p[2];
        f[0] = f[1] = 0.0;
        if (!fixed) f[2] = 0.0;
        for (const auto& [x, y] : points) {
            const double dx = x - p[0];
            const double dy = y - p[1];
            const double d2 = dx * dx + dy * dy;
            if (d2 < 1e-14) continue;
            const double d = std::sqrt(d2);
            f[0] += (r - d) * dx / d;
            f[1] += (r - d) * dy / d;
            if (!fixed) f[2] += r - d;
        }
    };
    problem.jacobian = [points, fixed, fixedRadius](const double* p, double* const* j) {
        const double r = fixed ? fixedRadius : p[2];
        const int n = fixed ? 2 : 3;
        for (int a = 0; a < n; ++a) {
            for (int b = 0; b < n; ++b) j[a][b] = 0.0;
        }
        for (const auto& [x, y] : points) {
            const double dx = x - p[0];
            const double dy = y - p[1];
            const double d2 = dx * dx + dy * dy;
            if (d2 < 1e-14) continue;
            const double d = std::sqrt(d2);
            const double d3 = d2 * d;
            j[0][0] += 1 - r * dy * dy / d3;
            j[1][1] += 1 - r * dx * dx / d3;
            j[0][1] += r * dx * dy / d3;
            j[1][0] += r * dx * dy / d3;
            if (!fixed) {
                j[0][2] += dx / d;
                j[2][0] += dx / d;
                j[1][2] += dy / d;
                j[2][1] += dy / d;
                j[2][2] += 1;
            }
        }
    };
    return problem;
}

// Gradient system of the bowl F = 1/2 (p - p*)^T Q (p - p*): f = Q (p - p*), J = Q.
Problem bowlProblem() {
    Problem problem;
    problem.n = problem.m = 2;
    problem.system = [](const double* p, double* f) {
        const double u = p[0] - 1.0;
        const double v = p[1] + 2.0;
        f[0] = 4 * u + 1 * v;
        f[1] = 1 * u + 3 * v;
    };
    problem.jacobian = [](const double*, double* const* j) {
        j[0][0] = 4;
        j[0][1] = 1;
        j[1][0] = 1;
        j[1][1] = 3;
    };
    return problem;
}

// Overdetermined linear residuals f = A p - b, A = [[1, 0], [0, 1], [1, 1]],
// b = (1, 1, 0): minimum (1/3, 1/3) with residual (-2/3, -2/3, 2/3).
Problem leastSquaresProblem() {
    Problem lsq;
    lsq.n = 2;
    lsq.m = 3;
    lsq.system = [](const double* p, double* f) {
        f[0] = p[0] - 1;
        f[1] = p[1] - 1;
        f[2] = p[0] + p[1];
    };
    lsq.jacobian = [](const double*, double* const* j) {
        j[0][0] = 1;
        j[0][1] = 0;
        j[1][0] = 0;
        j[1][1] = 1;
        j[2][0] = 1;
        j[2][1] = 1;
    };
    return lsq;
}

// Rosenbrock's valley as residuals: f = (10 (p1 - p0^2), 1 - p0), minimum (1, 1).
Problem rosenbrockProblem() {
    Problem problem;
    problem.n = problem.m = 2;
    problem.system = [](const double* p, double* f) {
        f[0] = 10 * (p[1] - p[0] * p[0]);
        f[1] = 1 - p[0];
    };
    problem.jacobian = [](const double* p, double* const* j) {
        j[0][0] = -20 * p[0];
        j[0][1] = 10;
        j[1][0] = -1;
        j[1][1] = 0;
    };
    return problem;
}

// Four problems of More, Garbow and Hillstrom (1981), "Testing unconstrained
// optimization software", ACM TOMS 7, with their standard starts.

// Freudenstein and Roth: f1 = -13 + x1 + ((5 - x2) x2 - 2) x2,
// f2 = -29 + x1 + ((x2 + 1) x2 - 14) x2.
Problem freudensteinRothProblem() {
    Problem problem;
    problem.n = problem.m = 2;
    problem.system = [](const double* p, double* f) {
        f[0] = -13.0 + p[0] + ((5.0 - p[1]) * p[1] - 2.0) * p[1];
        f[1] = -29.0 + p[0] + ((p[1] + 1.0) * p[1] - 14.0) * p[1];
    };
    problem.jacobian = [](const double* p, double* const* j) {
        j[0][0] = 1.0;
        j[0][1] = (10.0 - 3.0 * p[1]) * p[1] - 2.0;
        j[1][0] = 1.0;
        j[1][1] = (3.0 * p[1] + 2.0) * p[1] - 14.0;
    };
    return problem;
}

// Powell's singular function: f = (x1 + 10 x2, sqrt5 (x3 - x4), (x2 - 2 x3)^2,
// sqrt10 (x1 - x4)^2); J is singular at the minimum 0.
Problem powellSingularProblem() {
    Problem problem;
    problem.n = problem.m = 4;
    const double root5 = std::sqrt(5.0);
    const double root10 = std::sqrt(10.0);
    problem.system = [=](const double* p, double* f) {
        f[0] = p[0] + 10.0 * p[1];
        f[1] = root5 * (p[2] - p[3]);
        f[2] = (p[1] - 2.0 * p[2]) * (p[1] - 2.0 * p[2]);
        f[3] = root10 * (p[0] - p[3]) * (p[0] - p[3]);
    };
    problem.jacobian = [=](const double* p, double* const* j) {
        for (int i = 0; i < 4; ++i) {
            for (int k = 0; k < 4; ++k) j[i][k] = 0.0;
        }
        j[0][0] = 1.0;
        j[0][1] = 10.0;
        j[1][2] = root5;
        j[1][3] = -root5;
        j[2][1] = 2.0 * (p[1] - 2.0 * p[2]);
        j[2][2] = -4.0 * (p[1] - 2.0 * p[2]);
        j[3][0] = 2.0 * root10 * (p[0] - p[3]);
        j[3][3] = -2.0 * root10 * (p[0] - p[3]);
    };
    return problem;
}

// Brown's badly scaled function: f = (x1 - 1e6, x2 - 2e-6, x1 x2 - 2), the
// two parameters of the minimum (1e6, 2e-6) twelve decades apart.
Problem brownBadlyScaledProblem() {
    Problem problem;
    problem.n = 2;
    problem.m = 3;
    problem.system = [](const double* p, double* f) {
        f[0] = p[0] - 1e6;
        f[1] = p[1] - 2e-6;
        f[2] = p[0] * p[1] - 2.0;
    };
    problem.jacobian = [](const double* p, double* const* j) {
        j[0][0] = 1.0;
        j[0][1] = 0.0;
        j[1][0] = 0.0;
        j[1][1] = 1.0;
        j[2][0] = p[1];
        j[2][1] = p[0];
    };
    return problem;
}

// ---- construction and defaults ------------------------------------------

TEST(LevMarqLifecycle, DefaultsAndDestructTwice) {
    kmath_levmarqsolve solver;
    ASSERT_EQ(kmath_levmarqsolve_construct(&solver), 0);
    EXPECT_EQ(solver.gradientTolerance, kmath_levmarqDefaultGradientTolerance);
    EXPECT_EQ(solver.stepTolerance, kmath_levmarqDefaultStepTolerance);
    EXPECT_EQ(solver.iterationLimit, kmath_levmarqDefaultIterationLimit);
    EXPECT_EQ(solver.estimate.rowCount, 0);
    EXPECT_EQ(solver.stopReason, kmath_levmarqStopNone);
    EXPECT_EQ(kmath_levmarqsolve_minimize(&solver, nullptr), ksys_errNullPointer);  // no system yet
    EXPECT_EQ(kmath_levmarqsolve_destruct(&solver), 0);
    EXPECT_EQ(kmath_levmarqsolve_destruct(&solver), 0);
    EXPECT_EQ(kmath_levmarqsolve_construct(nullptr), ksys_errNullPointer);
    EXPECT_EQ(kmath_levmarqsolve_destruct(nullptr), ksys_errNullPointer);
    EXPECT_EQ(kmath_levmarqsolve_minimize(nullptr, nullptr), ksys_errNullPointer);
}

TEST(LevMarqLifecycle, SetSysValidatesAndLeavesTheSolverAloneOnFailure) {
    Problem bowl = bowlProblem();
    Solver solver;
    ASSERT_EQ(solver.set(bowl, {10, 10}), 0);
    EXPECT_EQ(solver.estimate(), (std::vector<double>{10, 10}));

    kmath_nmmatrix start;
    ASSERT_EQ(kmath_nmmatrix_constructRowsColsVal(&start, 1, 2, 5.0), 0);
    kmath_nmmatrix wrong;
    ASSERT_EQ(kmath_nmmatrix_constructRowsCols(&wrong, 2, 1), 0);
    struct Case {
        const char* name;
        kmath_levmarqSystem system;
        kmath_levmarqJacobian jacobian;
        int32_t n, m;
        const kmath_nmmatrix* start;
        kStatus status;
    };
    const Case kCases[] = {
        {"null system", nullptr, jacobianCallback, 2, 2, &start, ksys_errNullPointer},
        {"null Jacobian", systemCallback, nullptr, 2, 2, &start, ksys_errNullPointer},
        {"null start", systemCallback, jacobianCallback, 2, 2, nullptr, ksys_errNullPointer},
        {"no parameters", systemCallback, jacobianCallback, 0, 2, &start, ksys_errBadCount},
        {"negative equations", systemCallback, jacobianCallback, 2, -1, &start, ksys_errBadCount},
        {"absurd sizes", systemCallback, jacobianCallback, 2, INT32_MAX, &start, ksys_errBadCount},
        {"start of the wrong shape", systemCallback, jacobianCallback, 2, 2, &wrong, kmath_errMatrixDimensions},
        {"start shorter than n", systemCallback, jacobianCallback, 3, 3, &start, kmath_errMatrixDimensions},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kmath_levmarqsolve_setSys(solver.get(), c.system, c.jacobian, c.n, c.m, c.start, 1, &bowl),
                  c.status);
        EXPECT_EQ(solver.estimate(), (std::vector<double>{10, 10}));
    }
    EXPECT_EQ(kmath_levmarqsolve_setSys(nullptr, systemCallback, jacobianCallback, 2, 2, &start, 1, &bowl),
              ksys_errNullPointer);
    kmath_nmmatrix_destruct(&wrong);
    kmath_nmmatrix_destruct(&start);

    // The earlier system is still in place and solves.
    ASSERT_EQ(kmath_levmarqsolve_minimize(solver.get(), nullptr), 0);
    EXPECT_NEAR(solver.estimate()[0], 1.0, 1e-12);
    EXPECT_NEAR(solver.estimate()[1], -2.0, 1e-12);
}

// ---- known minima ---------------------------------------------------------

TEST(LevMarqMinimum, CircleCentreAndRadiusFromExactPoints) {
    struct Case {
        const char* name;
        double cx, cy, r;
        int count;
        double arc;
        double fixedRadius;  // 0: free radius
        double dx, dy, dr;   // start offset
    };
    // Centres up to 1e4 from the origin, radii 1e-2 .. 1e3, full circles and
    // half circles, starts off by about 10% of the radius.
    const Case kCases[] = {
        {"free radius, full circle", 3, -2, 5, 12, 2 * kPi, 0, 0.4, -0.3, 0.5},
        {"free radius, half circle", -100, 40, 20, 9, kPi, 0, 1.5, 2.0, -2.0},
        {"free radius, small and far", 1e4, -1e4, 1e-2, 8, 2 * kPi, 0, 1e-3, 5e-4, 1e-3},
        {"free radius, large", 0, 0, 1e3, 30, 2 * kPi, 0, 50, -80, 40},
        // A 17 degree arc: the centre-radius valley makes A = H^2 very
        // ill-conditioned, so the damping needs many iterations to fade.
        {"free radius, short arc", 100, -40, 20, 20, 0.3, 0, 0.5, -0.7, 0.3},
        {"fixed radius, full circle", 3, -2, 5, 12, 2 * kPi, 5, 0.4, -0.3, 0},
        {"fixed radius, quarter arc", 10, 10, 2, 7, kPi / 2, 2, 0.1, 0.15, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Problem problem = circleProblem(circlePoints(c.cx, c.cy, c.r, c.count, c.arc), c.fixedRadius);
        Solver solver;
        std::vector<double> start = {c.cx + c.dx, c.cy + c.dy};
        if (c.fixedRadius == 0) start.push_back(c.r + c.dr);
        ASSERT_EQ(solver.set(problem, start), 0);
        double cost = -1.0;
        ASSERT_EQ(kmath_levmarqsolve_minimize(solver.get(), &cost), 0);
        EXPECT_NE(solver->stopReason, kmath_levmarqStopLimit);
        const std::vector<double> p = solver.estimate();
        // Exact data: the minimum is the circle itself, found to the rounding
        // of the coordinates (|centre| + r) times the arc's conditioning.
        const double tolerance = 1e-9 * (std::abs(c.cx) + std::abs(c.cy) + c.r);
        EXPECT_NEAR(p[0], c.cx, tolerance);
        EXPECT_NEAR(p[1], c.cy, tolerance);
        if (c.fixedRadius == 0) {
            EXPECT_NEAR(p[2], c.r, tolerance);
        }
        EXPECT_LE(cost, costOf(problem, start));
        // The Jacobian callback is never asked for more than the limit allows.
        EXPECT_LE(problem.systemCalls, solver->iterationLimit + 1);
        EXPECT_LE(problem.jacobianCalls, solver->iterationLimit + 1);
    }
}

// The fixed-radius algebraic objective F(a, b) = sum ((ux - a)^2 + (uy - b)^2 - 1)^2
// in normalised coordinates, as the fixed-radius centre refinement sets it
// up: gradient system, Hessian Jacobian, both tolerances 1e-8, limit 100.
TEST(LevMarqMinimum, FixedRadiusAlgebraicObjectiveWithTheRefinementSettings) {
    const double radius = 2.5;
    const double cx = 100.0;
    const double cy = -50.0;
    std::vector<std::pair<double, double>> u;  // normalised, centred points
    const auto raw = circlePoints(cx, cy, radius, 10, 2 * kPi * 0.8);
    double mx = 0.0;
    double my = 0.0;
    for (const auto& [x, y] : raw) {
        mx += x / radius / raw.size();
        my += y / radius / raw.size();
    }
    for (const auto& [x, y] : raw) u.emplace_back(x / radius - mx, y / radius - my);

    Problem problem;
    problem.n = problem.m = 2;
    problem.system = [u](const double* p, double* f) {
        f[0] = f[1] = 0.0;
        for (const auto& [x, y] : u) {
            const double e = (x - p[0]) * (x - p[0]) + (y - p[1]) * (y - p[1]) - 1;
            f[0] += -4 * e * (x - p[0]);
            f[1] += -4 * e * (y - p[1]);
        }
    };
    problem.jacobian = [u](const double* p, double* const* j) {
        j[0][0] = j[0][1] = j[1][0] = j[1][1] = 0.0;
        for (const auto& [x, y] : u) {
            const double ex = x - p[0];
            const double ey = y - p[1];
            const double e = ex * ex + ey * ey - 1;
            j[0][0] += 8 * ex * ex + 4 * e;
            j[1][1] += 8 * ey * ey + 4 * e;
            j[0][1] += 8 * ex * ey;
            j[1][0] += 8 * ex * ey;
        }
    };
    Solver solver;
    const double a0 = (cx + 0.3) / radius - mx;
    const double b0 = (cy - 0.2) / radius - my;
    ASSERT_EQ(solver.set(problem, {a0, b0}), 0);
    solver->gradientTolerance = 1e-8;
    solver->stepTolerance = 1e-8;
    solver->iterationLimit = 100;
    ASSERT_EQ(kmath_levmarqsolve_minimize(solver.get(), nullptr), 0);
    EXPECT_NE(solver->stopReason, kmath_levmarqStopLimit);
    const double centreX = radius * (solver.estimate()[0] + mx);
    const double centreY = radius * (solver.estimate()[1] + my);
    // Quadratic convergence: the last step of at most 1e-8 relative leaves an
    // error far below it; coordinates of 1e2 carry rounding of 1e-14.
    EXPECT_NEAR(centreX, cx, 1e-9);
    EXPECT_NEAR(centreY, cy, 1e-9);
}

TEST(LevMarqMinimum, QuadraticBowlAndLinearLeastSquares) {
    {
        Problem bowl = bowlProblem();
        Solver solver;
        ASSERT_EQ(solver.set(bowl, {10, 10}), 0);
        ASSERT_EQ(kmath_levmarqsolve_minimize(solver.get(), nullptr), 0);
        // f is linear: the minimum to rounding, Q's condition being 2.
        EXPECT_NEAR(solver.estimate()[0], 1.0, 1e-13);
        EXPECT_NEAR(solver.estimate()[1], -2.0, 1e-13);
        // A linear system converges like Newton's method once the damping
        // has shrunk: a handful of iterations, far from the limit.
        EXPECT_LE(solver->iterationCount, 20);
    }
    {
        // Overdetermined: f = A p - b with a nonzero residual at the minimum;
        // the normal equations give p = (A^T A)^-1 A^T b = (1/3, 1/3) for
        // A = [[1, 0], [0, 1], [1, 1]], b = (1, 1, 0).
        Problem lsq = leastSquaresProblem();
        Solver solver;
        ASSERT_EQ(solver.set(lsq, {-3, 7}), 0);
        double cost = 0.0;
        ASSERT_EQ(kmath_levmarqsolve_minimize(solver.get(), &cost), 0);
        // The gradient rule (cosine <= 1e-10) leaves an error of about
        // 1e-10 |f| / |J|; the cost, 2/3 here, cannot resolve less than
        // sqrt(eps * C) anyway, so no final step can be verified beyond it.
        EXPECT_NEAR(solver.estimate()[0], 1.0 / 3.0, 1e-10);
        EXPECT_NEAR(solver.estimate()[1], 1.0 / 3.0, 1e-10);
        EXPECT_NEAR(cost, 0.5 * (4.0 / 9 + 4.0 / 9 + 4.0 / 9), 1e-12);  // residual (-2/3, -2/3, 2/3)
    }
}

TEST(LevMarqMinimum, RosenbrockValleyWithinTheDefaultLimit) {
    Problem problem = rosenbrockProblem();
    Solver solver;
    ASSERT_EQ(solver.set(problem, {-1.2, 1.0}), 0);
    double cost = -1.0;
    ASSERT_EQ(kmath_levmarqsolve_minimize(solver.get(), &cost), 0);
    EXPECT_NE(solver->stopReason, kmath_levmarqStopLimit);
    // A zero-residual problem: (1, 1) to rounding.
    EXPECT_NEAR(solver.estimate()[0], 1.0, 1e-10);
    EXPECT_NEAR(solver.estimate()[1], 1.0, 1e-10);
    EXPECT_LT(cost, 1e-20);
}

// The published minima from the standard starts, with the defaults. The cost
// here is 1/2 sum f^2, half the published sum of squares. Each row gives the
// minimiser, the tolerance on every parameter (relative to |x*|) and
// the cost; Freudenstein-Roth has a global minimum 0 at (5, 4) and a local one
// of sum of squares 48.98425367924 at (11.41277898690, -0.8968052532745)
// (both stationary points of the same valley); from the standard start a
// descent method reaches the local one.
TEST(LevMarqMinimum, MoreGarbowHillstromProblemsFromTheirStandardStarts) {
    struct Case {
        const char* name;
        Problem (*problem)();
        std::vector<double> start;
        std::vector<double> minimiser;
        double tolerance;  // per parameter, relative to |x*_j| (absolute where x*_j = 0) ...
        double cost;       // ... and the cost at the end, absolute
        double costTolerance;
    };
    const Case kCases[] = {
        // Zero residual, J regular at (1, 1): quadratic convergence to rounding.
        {"Rosenbrock", rosenbrockProblem, {-1.2, 1.0}, {1.0, 1.0}, 1e-12, 0.0, 1e-28},
        // At this local minimum the two columns of J are equal (J^T J is
        // singular), so only the cost pins the minimiser down: to about
        // sqrt(eps) relative, while the cost itself is found to rounding.
        {"Freudenstein-Roth", freudensteinRothProblem, {0.5, -2.0}, {11.412778986902094, -0.8968052532744766},
         2e-8, 0.5 * 48.98425367924001, 1e-12},
        // J singular at 0: Gauss-Newton converges only linearly there, the
        // error after the default limit is far below 1e-4 in each parameter
        // and the cost below 1e-20.
        {"Powell singular", powellSingularProblem, {3.0, -1.0, 0.0, 1.0}, {0.0, 0.0, 0.0, 0.0}, 1e-4, 0.0, 1e-20},
        // Zero residual: both parameters to their own rounding.
        {"Brown badly scaled", brownBadlyScaledProblem, {1.0, 1.0}, {1e6, 2e-6}, 1e-12, 0.0, 1e-20},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Problem problem = c.problem();
        Solver solver;
        ASSERT_EQ(solver.set(problem, c.start), 0);
        double cost = -1.0;
        ASSERT_EQ(kmath_levmarqsolve_minimize(solver.get(), &cost), 0);
        const std::vector<double> p = solver.estimate();
        for (size_t j = 0; j < p.size(); ++j) {
            EXPECT_NEAR(p[j], c.minimiser[j], c.tolerance * (c.minimiser[j] != 0.0 ? std::abs(c.minimiser[j]) : 1.0)) << "x" << j;
        }
        EXPECT_NEAR(cost, c.cost, c.costTolerance);
        EXPECT_EQ(cost, costOf(problem, p));
        RecordProperty(std::string(c.name) + " iterations", solver->iterationCount);
    }
}

// ---- stopping rules and the limit -----------------------------------------

TEST(LevMarqStopping, TheIterationLimitIsHonoured) {
    struct Case {
        int32_t limit;
    };
    constexpr Case kCases[] = {{0}, {1}, {3}, {7}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit);
        Problem problem = rosenbrockProblem();
        Solver solver;
        const std::vector<double> start = {-1.2, 1.0};
        ASSERT_EQ(solver.set(problem, start), 0);
        solver->iterationLimit = c.limit;
        double cost = -1.0;
        // Rosenbrock needs more than 7 iterations: every run ends at the limit,
        // still with status 0 and the best estimate found.
        ASSERT_EQ(kmath_levmarqsolve_minimize(solver.get(), &cost), 0);
        EXPECT_EQ(solver->stopReason, kmath_levmarqStopLimit);
        EXPECT_EQ(solver->iterationCount, c.limit);
        EXPECT_LE(problem.systemCalls, c.limit + 1);
        EXPECT_LE(problem.jacobianCalls, c.limit + 1);
        EXPECT_EQ(cost, costOf(problem, solver.estimate()));
        EXPECT_LE(cost, costOf(problem, start));
        if (c.limit == 0) {
            EXPECT_EQ(solver.estimate(), start);
        }
    }
}

TEST(LevMarqStopping, EachRuleStopsWithItsReason) {
    {
        // A start at the solution: g = 0 at once, no iteration.
        Problem bowl = bowlProblem();
        Solver solver;
        ASSERT_EQ(solver.set(bowl, {1, -2}), 0);
        ASSERT_EQ(kmath_levmarqsolve_minimize(solver.get(), nullptr), 0);
        EXPECT_EQ(solver->stopReason, kmath_levmarqStopGradient);
        EXPECT_EQ(solver->iterationCount, 0);
        EXPECT_EQ(solver.estimate(), (std::vector<double>{1, -2}));
    }
    {
        // At the minimum of an overdetermined problem f stays nonzero but
        // becomes orthogonal to the columns of J: with the step rule switched
        // off the gradient rule ends the run there.
        Problem lsq = leastSquaresProblem();
        Solver solver;
        ASSERT_EQ(solver.set(lsq, {-3, 7}), 0);
        solver->stepTolerance = 0.0;
        ASSERT_EQ(kmath_levmarqsolve_minimize(solver.get(), nullptr), 0);
        EXPECT_EQ(solver->stopReason, kmath_levmarqStopGradient);
        EXPECT_NEAR(solver.estimate()[0], 1.0 / 3.0, 1e-10);  // as above
        EXPECT_NEAR(solver.estimate()[1], 1.0 / 3.0, 1e-10);
    }
    {
        // A huge step tolerance stops after the first step, which is kept.
        Problem bowl = bowlProblem();
        Solver solver;
        ASSERT_EQ(solver.set(bowl, {10, 10}), 0);
        solver->gradientTolerance = 0.0;
        solver->stepTolerance = 10.0;
        double cost = 0.0;
        ASSERT_EQ(kmath_levmarqsolve_minimize(solver.get(), &cost), 0);
        EXPECT_EQ(solver->stopReason, kmath_levmarqStopStep);
        EXPECT_EQ(solver->iterationCount, 1);
        EXPECT_LT(cost, costOf(bowl, {10, 10}));
    }
    {
        // f(p) = p - 3 is linear. With both tolerances 0 the run ends on an
        // exact zero cost, on g = 0 or on a stall once rounding stops every
        // decrease, never on the (huge) limit.
        Problem line;
        line.n = line.m = 1;
        line.system = [](const double* p, double* f) { f[0] = p[0] - 3.0; };
        line.jacobian = [](const double*, double* const* j) { j[0][0] = 1.0; };
        Solver solver;
        ASSERT_EQ(solver.set(line, {0.0}), 0);
        solver->gradientTolerance = 0.0;
        solver->stepTolerance = 0.0;
        solver->iterationLimit = 100000;
        ASSERT_EQ(kmath_levmarqsolve_minimize(solver.get(), nullptr), 0);
        EXPECT_TRUE(solver->stopReason == kmath_levmarqStopCost || solver->stopReason == kmath_levmarqStopStalled ||
                    solver->stopReason == kmath_levmarqStopGradient)
            << solver->stopReason;
        EXPECT_NEAR(solver.estimate()[0], 3.0, 4 * DBL_EPSILON * 3.0);
    }
}

// f(p) = p^2 has a double root at 0: every Gauss-Newton step halves p, so
// neither the gradient rule (the cosine between f and J is 1) nor an exact
// zero cost can end the run. With the defaults only the step rule does,
// |h| <= 1e-10 * (p + 1e-10) near p = 2e-20: 46 halvings from 1e-6 if every
// step were a Gauss-Newton step. The damping D keeps the largest diagonal of
// J^T J seen (at the start) while J^T J = 4 p^2 shrinks fourfold per step,
// so the steps fall short of halving for a while: about 70 iterations, still
// well before the limit of 100.
TEST(LevMarqStopping, TheStepRuleEndsADoubleRootWellBeforeTheLimit) {
    Problem square;
    square.n = square.m = 1;
    square.system = [](const double* p, double* f) { f[0] = p[0] * p[0]; };
    square.jacobian = [](const double* p, double* const* j) { j[0][0] = 2.0 * p[0]; };
    Solver solver;
    ASSERT_EQ(solver.set(square, {1e-6}), 0);
    ASSERT_EQ(solver->iterationLimit, 100);
    ASSERT_EQ(kmath_levmarqsolve_minimize(solver.get(), nullptr), 0);
    EXPECT_EQ(solver->stopReason, kmath_levmarqStopStep);
    EXPECT_GE(solver->iterationCount, 46);
    EXPECT_LE(solver->iterationCount, 80);
    EXPECT_GT(solver.estimate()[0], 0.0);
    EXPECT_LE(solver.estimate()[0], 1e-19);
}

TEST(LevMarqStopping, MinimizeAgainStartsFromTheCurrentEstimate) {
    Problem bowl = bowlProblem();
    Solver solver;
    ASSERT_EQ(solver.set(bowl, {10, 10}), 0);
    ASSERT_EQ(kmath_levmarqsolve_minimize(solver.get(), nullptr), 0);
    // The caller moves the estimate directly and runs again.
    solver->estimate.rows[0][0] = -5.0;
    ASSERT_EQ(kmath_levmarqsolve_minimize(solver.get(), nullptr), 0);
    EXPECT_NEAR(solver.estimate()[0], 1.0, 1e-13);
    EXPECT_NEAR(solver.estimate()[1], -2.0, 1e-13);
}

// ---- awkward systems and failures -----------------------------------------

TEST(LevMarqRobustness, SingularJacobianLeavesTheStartInPlace) {
    // Every point within 1e-7 of the start centre: no point enters the
    // equations, f = 0 and J = 0.
    Problem problem = circleProblem({{1.0, 1.0}, {1.0 + 1e-8, 1.0}, {1.0, 1.0 - 5e-8}}, 0);
    Solver solver;
    ASSERT_EQ(solver.set(problem, {1.0, 1.0, 2.0}), 0);
    ASSERT_EQ(kmath_levmarqsolve_minimize(solver.get(), nullptr), 0);
    EXPECT_EQ(solver.estimate(), (std::vector<double>{1.0, 1.0, 2.0}));
}

TEST(LevMarqRobustness, ParametersThatDoNotEnterTheEquationsStayPut) {
    // f depends on p0 only: J^T J is singular, the damping keeps the step
    // finite and p1 unchanged.
    Problem problem;
    problem.n = 2;
    problem.m = 1;
    problem.system = [](const double* p, double* f) { f[0] = p[0] * p[0] - 4.0; };
    problem.jacobian = [](const double* p, double* const* j) {
        j[0][0] = 2 * p[0];
        j[0][1] = 0.0;
    };
    Solver solver;
    ASSERT_EQ(solver.set(problem, {5.0, 7.0}), 0);
    ASSERT_EQ(kmath_levmarqsolve_minimize(solver.get(), nullptr), 0);
    EXPECT_NEAR(solver.estimate()[0], 2.0, 1e-12);
    EXPECT_EQ(solver.estimate()[1], 7.0);
}

TEST(LevMarqRobustness, TrialsOutsideTheDomainAreRejected) {
    // f = log(p): the first Newton step from 10 lands at -13, where f is NaN.
    Problem problem;
    problem.n = problem.m = 1;
    problem.system = [](const double* p, double* f) { f[0] = std::log(p[0]); };
    problem.jacobian = [](const double* p, double* const* j) { j[0][0] = 1.0 / p[0]; };
    Solver solver;
    ASSERT_EQ(solver.set(problem, {10.0}), 0);
    ASSERT_EQ(kmath_levmarqsolve_minimize(solver.get(), nullptr), 0);
    EXPECT_NEAR(solver.estimate()[0], 1.0, 1e-10);
}

TEST(LevMarqRobustness, CallbackFailuresPassUpUnchanged) {
    struct Case {
        const char* name;
        int failSystemCall;
        int failJacobianCall;
    };
    constexpr Case kCases[] = {
        {"system at the start", 1, 0},
        {"system at a trial", 3, 0},
        {"Jacobian at the start", 0, 1},
        {"Jacobian after a step", 0, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Problem problem = rosenbrockProblem();
        problem.failSystemCall = c.failSystemCall;
        problem.failJacobianCall = c.failJacobianCall;
        problem.failStatus = KORRT_STATUS(0x80000B99);
        Solver solver;
        const std::vector<double> start = {-1.2, 1.0};
        ASSERT_EQ(solver.set(problem, start), 0);
        EXPECT_EQ(kmath_levmarqsolve_minimize(solver.get(), nullptr), KORRT_STATUS(0x80000B99));
        // The estimate is the last accepted one: never worse than the start.
        EXPECT_LE(costOf(problem, solver.estimate()), costOf(problem, start));
    }
}

TEST(LevMarqRobustness, NonFiniteStartAndReshapingCallbacksFail) {
    {
        Problem problem = bowlProblem();
        Solver solver;
        ASSERT_EQ(solver.set(problem, {kNaN, 0.0}), 0);
        EXPECT_EQ(kmath_levmarqsolve_minimize(solver.get(), nullptr), kmath_errNotConverged);
    }
    {
        Problem problem = bowlProblem();
        problem.jacobian = [](const double*, double* const* j) {
            j[0][0] = std::numeric_limits<double>::infinity();
            j[0][1] = j[1][0] = j[1][1] = 0.0;
        };
        Solver solver;
        ASSERT_EQ(solver.set(problem, {3.0, 0.0}), 0);
        EXPECT_EQ(kmath_levmarqsolve_minimize(solver.get(), nullptr), kmath_errNotConverged);
        EXPECT_EQ(solver.estimate(), (std::vector<double>{3.0, 0.0}));
    }
    {
        Problem problem = bowlProblem();
        problem.reshapeValues = true;
        Solver solver;
        ASSERT_EQ(solver.set(problem, {3.0, 0.0}), 0);
        EXPECT_EQ(kmath_levmarqsolve_minimize(solver.get(), nullptr), kmath_errMatrixDimensions);
    }
}

// ---- allocation failures ---------------------------------------------------

// setSys asks for the storage of all the solver's matrices before it touches
// the solver. With each of those requests refused in turn through the
// runtime's hook, once or from then on (so that some matrices of the new
// system have been allocated when the refusal comes), setSys returns
// ksys_errOutOfMemory and leaves the earlier system in place: same estimate,
// and it still solves, correctly. Once nothing is refused the new system is
// set. Nothing leaks.
TEST(LevMarqAllocation, AFailedSetSysKeepsTheEarlierSystem) {
    constexpr int32_t kLarge = 64;  // parameters and equations of the new system
    for (const Refusal refusal : kRefusals) {
        SCOPED_TRACE(refusalName(refusal));
        Problem bowl = bowlProblem();
        Solver solver;
        ASSERT_EQ(solver.set(bowl, {10, 10}), 0);
        kmath_nmmatrix start;
        ASSERT_EQ(kmath_nmmatrix_constructRowsColsVal(&start, 1, kLarge, 0.5), 0);
        const kStatus status = refuseEachRequest(
            refusal,
            [&] {
                return kmath_levmarqsolve_setSys(solver.get(), systemCallback, jacobianCallback, kLarge, kLarge,
                                                 &start, 1, &bowl);
            },
            [&] {
                EXPECT_EQ(solver.estimate(), (std::vector<double>{10, 10})) << "setSys: estimate unchanged";
                EXPECT_EQ(kmath_levmarqsolve_minimize(solver.get(), nullptr), 0) << "the earlier system still solves";
                const std::vector<double> solved = solver.estimate();
                ASSERT_EQ(solved.size(), 2u);
                EXPECT_NEAR(solved[0], 1.0, 1e-12) << "the earlier system still solves correctly";
                EXPECT_NEAR(solved[1], -2.0, 1e-12) << "the earlier system still solves correctly";
                EXPECT_EQ(solver.set(bowl, {10, 10}), 0) << "the earlier system set again for the next refusal";
            });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(solver.estimate(), std::vector<double>(kLarge, 0.5)) << "the new system is in place";
        EXPECT_EQ(kmath_nmmatrix_destruct(&start), 0);
    }
    korfit_test::expectNoLeaks();
}

}  // namespace
