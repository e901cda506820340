// The quick estimate of the direct fit's conic for the search's rejections.
#include "ellipse/screening_conic.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace korfit::ellipse {
namespace {

// The estimate declines when the discriminant of the characteristic cubic is
// this close to 0 relative to its terms (a double root: the roots are then
// only known to about the square root of the rounding).
constexpr double kDoubleRootTolerance = 1e-10;
// ... when an imaginary part is within this factor of the direct fit's
// tolerance for a real eigenvalue, either way.
constexpr double kImaginaryBand = 64.0;
// ... when a candidate's 4ac - b^2 is this close to 0 relative to its size.
constexpr double kDiscriminantTolerance = 1e-8;
// ... when two candidates' algebraic residuals are this close, relatively.
constexpr double kResidualTieTolerance = 1e-6;

struct Eigenvalue {
    double re;
    double im;
};

double cubicValue(double p, double q, double r, double x) { return ((x + p) * x + q) * x + r; }

// The roots of x^3 + p x^2 + q x + r, polished by Newton steps; false near a
// double root.
bool cubicRoots(double p, double q, double r, Eigenvalue* roots) {
    const double shift = -p / 3.0;
    const double a = q - p * p / 3.0;
    const double b = 2.0 * p * p * p / 27.0 - p * q / 3.0 + r;
    const double halfB = b / 2.0;
    const double thirdA = a / 3.0;
    const double disc = halfB * halfB + thirdA * thirdA * thirdA;
    const double size = halfB * halfB + std::fabs(thirdA * thirdA * thirdA);
    if (!std::isfinite(disc) || !(std::fabs(disc) > kDoubleRootTolerance * size)) {
        return false;
    }
    if (disc < 0.0) {
        const double rho = std::sqrt(-thirdA);
        const double third = std::acos(std::clamp(-halfB / (rho * rho * rho), -1.0, 1.0)) / 3.0;
        // cos(third - 2 pi i / 3) for i = 0, 1, 2 from one cosine and sine.
        const double c = std::cos(third);
        const double s = std::sin(third);
        const double turned = std::numbers::sqrt3 / 2.0 * s;
        roots[0] = {2.0 * rho * c + shift, 0.0};
        roots[1] = {2.0 * rho * (turned - 0.5 * c) + shift, 0.0};
        roots[2] = {2.0 * rho * (-turned - 0.5 * c) + shift, 0.0};
    } else {
        const double root = std::sqrt(disc);
        const double u = std::cbrt(-halfB + root);
        const double v = std::cbrt(-halfB - root);
        roots[0] = {u + v + shift, 0.0};
        roots[1] = {-(u + v) / 2.0 + shift, std::numbers::sqrt3 / 2.0 * (u - v)};
        roots[2] = {roots[1].re, -roots[1].im};
    }
    for (int i = 0; i < 3; ++i) {
        if (roots[i].im != 0.0) {
            continue;
        }
        for (int step = 0; step < 2; ++step) {
            const double x = roots[i].re;
            const double slope = (3.0 * x + 2.0 * p) * x + q;
            if (slope == 0.0) {
                break;
            }
            const double next = x - cubicValue(p, q, r, x) / slope;
            if (std::isfinite(next) && std::fabs(cubicValue(p, q, r, next)) < std::fabs(cubicValue(p, q, r, x))) {
                roots[i].re = next;
            }
        }
    }
    // The runtime's order: by real part, then imaginary part.
    std::sort(roots, roots + 3, [](const Eigenvalue& x, const Eigenvalue& y) {
        return x.re < y.re || (x.re == y.re && x.im < y.im);
    });
    return true;
}

double squaredLength3(const double* v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

void cross3(const double* a, const double* b, double* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The unit null vector of M - lambda I: the cross product of the two rows
// that are farthest from parallel (the sine of their angle compared in
// squares, so no row needs normalising), with the direct fit's preference
// on ties.
void nullVector(const Matrix3& m, double lambda, double* out) {
    double rows[3][3];
    double squared[3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            rows[i][j] = m[i][j] - (i == j ? lambda : 0.0);
        }
        squared[i] = squaredLength3(rows[i]);
    }
    constexpr int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    double crosses[3][3];
    double sines[3];
    double lengths[3];
    for (int i = 0; i < 3; ++i) {
        cross3(rows[kPairs[i][0]], rows[kPairs[i][1]], crosses[i]);
        lengths[i] = squaredLength3(crosses[i]);
        const double rowsProduct = squared[kPairs[i][0]] * squared[kPairs[i][1]];
        sines[i] = rowsProduct > 0.0 ? lengths[i] / rowsProduct : 0.0;
    }
    int chosen = -1;
    if (sines[0] >= sines[1] && sines[0] >= sines[2] && lengths[0] > 0.0) {
        chosen = 0;
    } else if (sines[1] >= sines[2] && lengths[1] > 0.0) {
        chosen = 1;
    } else if (lengths[2] > 0.0) {
        chosen = 2;
    }
    const double inverse = chosen < 0 ? 0.0 : 1.0 / std::sqrt(lengths[chosen]);
    for (int j = 0; j < 3; ++j) {
        out[j] = chosen < 0 ? 0.0 : crosses[chosen][j] * inverse;
    }
}

}  // namespace

bool screenConic(const kmath_ellipseMoments& moments, Conic* conic, ConicRadialResidual* radial) {
    ReducedScatter scatter;
    if (kmath_ellipseReducedScatter(moments, &scatter) < 0) {
        return false;
    }
    const Matrix3& m = scatter.m;
    const double trace = m[0][0] + m[1][1] + m[2][2];
    const double minors = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) + (m[0][0] * m[2][2] - m[0][2] * m[2][0]) +
                          (m[1][1] * m[2][2] - m[1][2] * m[2][1]);
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Eigenvalue roots[3];
    if (!cubicRoots(-trace, minors, -det, roots)) {
        return false;
    }
    const Matrix6 s6 = fullScatter(scatter);
    double best = std::numeric_limits<double>::infinity();
    double residuals[3];
    int admitted = 0;
    *conic = Conic{};
    for (const Eigenvalue& root : roots) {
        const double im = std::fabs(root.im);
        if (im > kRealEigenvalueTolerance / kImaginaryBand && im < kRealEigenvalueTolerance * kImaginaryBand) {
            return false;
        }
        if (im > kRealEigenvalueTolerance) {
            continue;
        }
        double v[3];
        nullVector(m, root.re, v);
        Conic candidate{v[0], v[1], v[2]};
        eliminateLinearCoefficients(scatter.p, &candidate);
        const double disc = 4.0 * candidate.a * candidate.c - candidate.b * candidate.b;
        const double size = candidate.a * candidate.a + candidate.b * candidate.b + candidate.c * candidate.c;
        if (std::fabs(disc) <= kDiscriminantTolerance * size) {
            return false;
        }
        if (disc < 0.0) {
            continue;
        }
        const double norm = candidate.a * candidate.a + 0.5 * candidate.b * candidate.b + candidate.c * candidate.c;
        if (norm < kSmallCandidate) {
            continue;
        }
        const double s = 2.0 / std::sqrt(norm);
        if (s < kSmallCandidate) {
            continue;
        }
        const double k[6] = {s * candidate.a, s * candidate.b, s * candidate.c,
                             s * candidate.d, s * candidate.e, s * candidate.f};
        const double residual = algebraicResidual(s6, k);
        for (int i = 0; i < admitted; ++i) {
            if (std::fabs(residual - residuals[i]) <= kResidualTieTolerance * std::max(std::fabs(residual), std::fabs(residuals[i]))) {
                return false;
            }
        }
        residuals[admitted++] = residual;
        if (!(residual < best)) {
            continue;
        }
        if (!radial->init(Conic{k[0], k[1], k[2], k[3], k[4], k[5]})) {
            return false;  // the runtime's verdict on this conic is not foreseen here
        }
        *conic = Conic{k[0], k[1], k[2], k[3], k[4], k[5]};
        best = residual;
    }
    return conic->a * conic->c > 0.0 && passesCoefficientTest(*conic);
}

bool ConicRadialResidual::init(const Conic& k) {
    const double disc = 4.0 * k.a * k.c - k.b * k.b;
    if (!(disc > 0.0)) {
        return false;
    }
    a_ = k.a;
    b_ = k.b;
    c_ = k.c;
    cx_ = (k.b * k.e - 2.0 * k.c * k.d) / disc;
    cy_ = (k.b * k.d - 2.0 * k.a * k.e) / disc;
    const double atCentreValue = (k.a * cx_ + k.b * cy_ + k.d) * cx_ + (k.c * cy_ + k.e) * cy_ + k.f;
    toUnit_ = -1.0 / atCentreValue;
    // The larger eigenvalue in magnitude of the form [[a, b/2], [b/2, c]]
    // belongs to the smaller radius.
    const double half = 0.5 * (k.a + k.c);
    const double spread = 0.5 * std::sqrt((k.a - k.c) * (k.a - k.c) + k.b * k.b);
    const double largest = half >= 0.0 ? half + spread : half - spread;
    atCentre_ = -atCentreValue / largest;
    return std::isfinite(cx_) && std::isfinite(cy_) && std::isfinite(toUnit_) && half * toUnit_ > 0.0 &&
           atCentre_ > 0.0 && std::isfinite(atCentre_);
}

}  // namespace korfit::ellipse
