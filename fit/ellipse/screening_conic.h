// A quick estimate of the direct fit's conic and of its radial residuals,
// for rejecting subsets in the search leaving points out: the same
// candidates and choice as the direct fit, with the eigenvalues from the
// characteristic cubic in closed form and the residual from the conic's own
// coefficients, with no runtime call. Wherever a decision of the direct fit
// is near one of its thresholds (an eigenvalue near the real axis, a
// discriminant near 0, two candidates with nearly the same algebraic
// residual) the estimate declines, and the caller fits the subset itself.
#pragma once

#include "ellipse/ellipse_algorithms.h"

namespace korfit::ellipse {

// The squared radial residuals of an ellipse given by its conic.
class ConicRadialResidual {
public:
    // False when the conic is no ellipse with a real, finite size.
    bool init(const Conic& conic);

    // The squared radial residual of the point (u, v), in the conic's
    // coordinates.
    double squared(double u, double v) const {
        const double du = u - cx_;
        const double dv = v - cy_;
        const double q2 = (a_ * du * du + b_ * du * dv + c_ * dv * dv) * toUnit_;
        if (q2 == 0.0) {
            return atCentre_;
        }
        const double factor = 1.0 - 1.0 / std::sqrt(q2);
        return (du * du + dv * dv) * factor * factor;
    }

private:
    double a_ = 0.0, b_ = 0.0, c_ = 0.0;
    double cx_ = 0.0, cy_ = 0.0;
    double toUnit_ = 0.0;    // 1 / -F(centre): the quadratic form over it is |q|^2
    double atCentre_ = 0.0;  // the squared smaller radius
};

// The conic of unit-spread centred moments as the direct fit would choose
// it, with its residuals, or false when the estimate cannot vouch for the
// direct fit's choice (or the direct fit finds no ellipse).
bool screenConic(const kmath_ellipseMoments& unitMoments, Conic* conic, ConicRadialResidual* residual);

}  // namespace korfit::ellipse
