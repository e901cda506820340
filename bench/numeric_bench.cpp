// What the numeric runtime costs per call: the 6 x 6 solve of the
// point-to-line normal equations (and the 3 x 3 of the parabola fit), against
// a plain Gaussian elimination as the baseline; one Levenberg-Marquardt run
// on the two-parameter fixed-radius centre problem, set-up included; the
// quartic of the algebraic circle fit and the 3 x 3 eigenvalues of the
// ellipse fit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "korrt/korrt.h"

namespace {

constexpr unsigned kSeed = 12345;

// A symmetric positive definite n x n system B B^T + I with a random b.
struct System {
    std::vector<std::vector<double>> a;
    std::vector<double> b;
};

System randomSystem(int n) {
    std::mt19937 rng(kSeed);
    std::normal_distribution<double> value(0.0, 1.0);
    std::vector<std::vector<double>> m(n, std::vector<double>(n));
    for (auto& row : m) {
        for (double& v : row) v = value(rng);
    }
    System s{std::vector<std::vector<double>>(n, std::vector<double>(n, 0.0)), std::vector<double>(n)};
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            for (int k = 0; k < n; ++k) s.a[i][j] += m[i][k] * m[j][k];
        }
        s.a[i][i] += 1.0;
        s.b[i] = value(rng);
    }
    return s;
}

// The call sequence of a fit: construct the three matrices, fill, solve, read,
// release.
void solveThroughTheRuntime(benchmark::State& state, int n, double limit) {
    const System s = randomSystem(n);
    for (auto _ : state) {
        kmath_nmmatrix a;
        kmath_nmmatrix b;
        kmath_nmmatrix x;
        kmath_nmmatrix_constructRowsCols(&a, n, n);
        kmath_nmmatrix_constructRowsCols(&b, n, 1);
        kmath_nmmatrix_construct(&x);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) a.rows[i][j] = s.a[i][j];
            b.rows[i][0] = s.b[i];
        }
        double scratch = 0.0;
        const kStatus status = kmath_nmmatrix_solve(&a, &b, &x, 1, &scratch, limit);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(x.rows[0][0]);
        kmath_nmmatrix_destruct(&x);
        kmath_nmmatrix_destruct(&b);
        kmath_nmmatrix_destruct(&a);
    }
}

void BM_Solve6x6(benchmark::State& state) { solveThroughTheRuntime(state, 6, 1e12); }
BENCHMARK(BM_Solve6x6);

void BM_Solve3x3(benchmark::State& state) { solveThroughTheRuntime(state, 3, 1e16); }
BENCHMARK(BM_Solve3x3);

// Baseline: Gaussian elimination with partial pivoting on a stack copy, no
// condition test and no allocation; what the SVD and the runtime's matrix
// objects add is the difference.
void BM_GaussianElimination6x6Baseline(benchmark::State& state) {
    const System s = randomSystem(6);
    for (auto _ : state) {
        double a[6][7];
        for (int i = 0; i < 6; ++i) {
            for (int j = 0; j < 6; ++j) a[i][j] = s.a[i][j];
            a[i][6] = s.b[i];
        }
        for (int c = 0; c < 6; ++c) {
            int pivot = c;
            for (int r = c + 1; r < 6; ++r) {
                if (std::abs(a[r][c]) > std::abs(a[pivot][c])) pivot = r;
            }
            for (int j = 0; j < 7; ++j) std::swap(a[c][j], a[pivot][j]);
            for (int r = c + 1; r < 6; ++r) {
                const double f = a[r][c] / a[c][c];
                for (int j = c; j < 7; ++j) a[r][j] -= f * a[c][j];
            }
        }
        double x[6];
        for (int i = 5; i >= 0; --i) {
            double sum = a[i][6];
            for (int j = i + 1; j < 6; ++j) sum -= a[i][j] * x[j];
            x[i] = sum / a[i][i];
        }
        benchmark::DoNotOptimize(x[0]);
    }
}
BENCHMARK(BM_GaussianElimination6x6Baseline);

// The two-parameter fixed-radius centre problem in normalised coordinates:
// F(a, b) = sum ((x - a)^2 + (y - b)^2 - 1)^2 from nine power sums, gradient
// system with the Hessian as Jacobian, both tolerances 1e-8, limit 100.
struct Sums {
    double n, x, y, xy, x2, y2, x2y, xy2, x3, y3;
};

kStatus gradient(void*, const kmath_nmmatrix* p, kmath_nmmatrix* values, void* data) {
    const Sums& s = *static_cast<const Sums*>(data);
    const double a = p->rows[0][0];
    const double b = p->rows[0][1];
    values->rows[0][0] = 4 * s.n * a * a * a - 12 * a * a * s.x + 12 * a * s.x2 - 4 * s.x3 + 4 * s.n * a * b * b -
                         4 * b * b * s.x - 8 * a * b * s.y + 8 * b * s.xy + 4 * a * s.y2 - 4 * s.xy2 - 4 * s.n * a +
                         4 * s.x;
    values->rows[0][1] = 4 * s.n * a * a * b - 4 * a * a * s.y - 8 * a * b * s.x + 8 * a * s.xy + 4 * b * s.x2 -
                         4 * s.x2y + 4 * s.n * b * b * b - 12 * b * b * s.y + 12 * b * s.y2 - 4 * s.y3 - 4 * s.n * b +
                         4 * s.y;
    return 0;
}

kStatus hessian(void*, const kmath_nmmatrix* p, const kmath_nmmatrix* values, kmath_nmmatrix* j,
                kmath_nmmatrix* jtv, kmath_nmmatrix* jtj, void* data) {
    const Sums& s = *static_cast<const Sums*>(data);
    const double a = p->rows[0][0];
    const double b = p->rows[0][1];
    const double haa = 12 * s.n * a * a - 24 * a * s.x + 12 * s.x2 + 4 * s.n * b * b - 8 * b * s.y + 4 * s.y2 - 4 * s.n;
    const double hab = 8 * s.n * a * b - 8 * b * s.x - 8 * a * s.y + 8 * s.xy;
    const double hbb = 4 * s.n * a * a - 8 * a * s.x + 4 * s.x2 + 12 * s.n * b * b - 24 * b * s.y + 12 * s.y2 - 4 * s.n;
    const double ga = values->rows[0][0];
    const double gb = values->rows[0][1];
    j->rows[0][0] = haa;
    j->rows[0][1] = hab;
    j->rows[1][0] = hab;
    j->rows[1][1] = hbb;
    jtv->rows[0][0] = haa * ga + hab * gb;
    jtv->rows[0][1] = hab * ga + hbb * gb;
    jtj->rows[0][0] = haa * haa + hab * hab;
    jtj->rows[0][1] = (haa + hbb) * hab;
    jtj->rows[1][0] = (haa + hbb) * hab;
    jtj->rows[1][1] = hbb * hbb + hab * hab;
    return 0;
}

// Sums of points near the unit circle about the origin over an arc, centred
// on their mean; *centreA, *centreB receive the true centre in the centred
// coordinates, minus the mean.
Sums circleSums(int count, double arc, double noise, double* centreA, double* centreB) {
    std::mt19937 rng(kSeed);
    std::uniform_real_distribution<double> jitter(-noise, noise);
    std::vector<double> xs;
    std::vector<double> ys;
    double mx = 0.0;
    double my = 0.0;
    for (int i = 0; i < count; ++i) {
        const double t = arc * i / count;
        xs.push_back(std::cos(t) * (1 + jitter(rng)));
        ys.push_back(std::sin(t) * (1 + jitter(rng)));
        mx += xs.back() / count;
        my += ys.back() / count;
    }
    *centreA = -mx;
    *centreB = -my;
    Sums s{};
    for (int i = 0; i < count; ++i) {
        const double x = xs[i] - mx;
        const double y = ys[i] - my;
        s.n += 1;
        s.x += x;
        s.y += y;
        s.xy += x * y;
        s.x2 += x * x;
        s.y2 += y * y;
        s.x2y += x * x * y;
        s.xy2 += x * y * y;
        s.x3 += x * x * x;
        s.y3 += y * y * y;
    }
    return s;
}

// One refinement as a fit makes it: matrix and solver set up, minimised,
// read and released. The start is 5% of the radius off the true centre.
void BM_LevMarqFixedRadiusCentre(benchmark::State& state) {
    double centreA = 0.0;
    double centreB = 0.0;
    Sums sums = circleSums(64, 4.0, 1e-3, &centreA, &centreB);
    const double startA = centreA + 0.05;
    const double startB = centreB - 0.03;
    int64_t iterations = 0;
    for (auto _ : state) {
        kmath_nmmatrix start;
        kmath_nmmatrix_construct(&start);
        kmath_nmmatrix_resize(&start, 1, 2);
        start.rows[0][0] = startA;
        start.rows[0][1] = startB;
        kmath_levmarqsolve solver;
        kmath_levmarqsolve_construct(&solver);
        kmath_levmarqsolve_setSys(&solver, gradient, hessian, 2, 2, &start, 1, &sums);
        solver.gradientTolerance = 1e-8;
        solver.stepTolerance = 1e-8;
        solver.iterationLimit = 100;
        double scratch = 0.0;
        const kStatus status = kmath_levmarqsolve_minimize(&solver, &scratch);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(solver.estimate.rows[0][0]);
        iterations += solver.iterationCount;
        kmath_levmarqsolve_destruct(&solver);
        kmath_nmmatrix_destruct(&start);
    }
    state.counters["iterations"] = benchmark::Counter(static_cast<double>(iterations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LevMarqFixedRadiusCentre);

// The quartic of the algebraic circle fit: four real roots, two of them a
// double root at 0 split by rounding.
void BM_QuarticRoots(benchmark::State& state) {
    kstd_vectord coefficients;
    kstd_vectord roots;
    kstd_vectord_construct(&coefficients, 5);
    kstd_vectord_construct(&roots, 4);
    const double c[5] = {2e-16, 3e-17, 2, -3, 1};
    for (int k = 0; k < 5; ++k) coefficients.begin[k] = c[k];
    for (auto _ : state) {
        kstd_vectord_resize(&roots, 4, nullptr);
        const kStatus status = kmath_solvePolynomialNumerically(&coefficients, &roots);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(roots.begin[0]);
    }
    kstd_vectord_destruct(&roots);
    kstd_vectord_destruct(&coefficients);
}
BENCHMARK(BM_QuarticRoots);

// The 3 x 3 eigenvalues of the direct ellipse fit, vectors created per call.
void BM_Eigenvalues3x3(benchmark::State& state) {
    kmath_nmmatrix m;
    kmath_nmmatrix_constructRowsCols(&m, 3, 3);
    const double values[3][3] = {{0.5, -1.2, 3.0}, {2.0, 0.1, -0.7}, {0.4, 1.5, -2.2}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m.rows[i][j] = values[i][j];
    }
    for (auto _ : state) {
        kstd_vectord re;
        kstd_vectord im;
        kstd_vectord_construct(&re, 0);
        kstd_vectord_construct(&im, 0);
        const kStatus status = kmath_nmmatrix_eigenvalues(&m, 0, &re, &im);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(re.begin[0]);
        kstd_vectord_destruct(&im);
        kstd_vectord_destruct(&re);
    }
    kmath_nmmatrix_destruct(&m);
}
BENCHMARK(BM_Eigenvalues3x3);

}  // namespace
