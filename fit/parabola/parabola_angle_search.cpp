// The one-dimensional search over the parabola's axis angle: steps towards
// the smaller residual while a neighbour is better, otherwise a jump to the
// minimum of the parabola through the three residuals, with the step shrunk
// after every jump or miss.
#include <cmath>
#include <limits>

#include "common/cleanup_scope.h"
#include "parabola/parabola_algorithms.h"

namespace korfit::parabola {
namespace {

constexpr double kInitialStep = 0.1;
constexpr double kStepGrowth = 1.5;      // after a step to a better neighbour ...
constexpr double kLargestStep = 0.1;     // ... as long as the grown step stays below this
constexpr double kShrinkAfterJump = 0.1;  // the jump found a better angle: refine around it
constexpr double kShrinkAfterMiss = 0.5;  // the jump was no better: look closer
constexpr double kSmallestStep = 1e-7;    // the angle is settled to this
// The jump is taken only where the curvature is not negligible against the
// slope; a flat or straight residual gives no jump.
constexpr double kCurvatureGuard = 1e-12;

// The residual of the fit at `angle`; its pose and coefficient are discarded.
kStatus residualAt(const WeightedPoints& points, double angle, double* residual) {
    kmath_xformRigid pose;
    double coefficient = 0.0;
    return kmath_parabolaFitAtAngle(points, angle, &pose, &coefficient, residual);
}

}  // namespace

kStatus kmath_parabolaAngleSearch(const WeightedPoints& points, int32_t iterations, double* angle,
                                  kmath_xformRigid* pose, double* coefficient, double* rms) {
    if (iterations <= 0) {
        return 0;
    }
    double step = kInitialStep;
    double previous = *angle + 1.0;  // so that the first pass evaluates
    double f0 = *rms;
    for (int32_t pass = 1;; ++pass) {
        // Only this evaluation writes the outputs: they hold the fit at the
        // angle where the pass begins.
        if (*angle != previous) {
            KORFIT_CHECK(kmath_parabolaFitAtAngle(points, *angle, pose, coefficient, rms));
            f0 = *rms;
        }
        previous = *angle;

        double fm = 0.0;
        double fp = 0.0;
        KORFIT_CHECK(residualAt(points, *angle - step, &fm));
        KORFIT_CHECK(residualAt(points, *angle + step, &fp));
        if (fp < f0 && fp < fm) {
            *angle = *angle + step;
            if (kStepGrowth * step < kLargestStep) {
                step = kStepGrowth * step;
            }
        } else if (fm < f0 && fm < fp) {
            *angle = *angle - step;
            if (kStepGrowth * step < kLargestStep) {
                step = kStepGrowth * step;
            }
        } else {
            // The centre is no worse than one neighbour: the minimum of the
            // parabola through the three residuals, if it lies within a step.
            const double g1 = (fp - f0) / (step * 0.5);
            const double g0 = (f0 - fm) / (step * 0.5);
            const double curvature = (g1 - g0) / step;
            const double delta =
                std::fabs(curvature) > std::fabs(g1 + g0) * kCurvatureGuard ? (g1 + g0) * 0.5 / curvature : 0.0;
            const double candidate = *angle - delta;
            double fc = std::numeric_limits<double>::infinity();
            if (kmath_radian_epsilonEqual(&candidate, angle, &step) != 0) {
                KORFIT_CHECK(residualAt(points, candidate, &fc));
            }
            if (fc < f0) {
                *angle = candidate;
                step = step * kShrinkAfterJump;
            } else {
                step = step * kShrinkAfterMiss;
            }
            if (step < kSmallestStep) {
                break;
            }
        }
        if (pass >= iterations) {
            break;
        }
    }
    return 0;
}

}  // namespace korfit::parabola
