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

// The fit at `angle` into the outputs; an angle without a fit leaves pose
// and coefficient alone and gives the residual +infinity.
kStatus evaluate(const WeightedPoints& points, double angle, kmath_xformRigid* pose, double* coefficient,
                 double* residual, AngleEvaluations* evaluations) {
    const kStatus status = kmath_parabolaFitAtAngle(points, angle, pose, coefficient, residual);
    if (status >= 0) {
        ++evaluations->succeeded;
        return status;
    }
    if (!isNoFitAtAngle(status)) {
        return status;
    }
    if (evaluations->firstFailure == 0) {
        evaluations->firstFailure = status;
    }
    *residual = std::numeric_limits<double>::infinity();
    return 0;
}

// The residual of the fit at `angle`; its pose and coefficient are discarded.
kStatus residualAt(const WeightedPoints& points, double angle, double* residual, AngleEvaluations* evaluations) {
    kmath_xformRigid pose;
    double coefficient = 0.0;
    return evaluate(points, angle, &pose, &coefficient, residual, evaluations);
}

}  // namespace

kStatus kmath_parabolaAngleSearch(const WeightedPoints& points, int32_t iterations, double* angle,
                                  kmath_xformRigid* pose, double* coefficient, double* rms,
                                  AngleEvaluations* evaluations) {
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
            KORFIT_CHECK(evaluate(points, *angle, pose, coefficient, rms, evaluations));
            f0 = *rms;
        }
        previous = *angle;

        double fm = 0.0;
        double fp = 0.0;
        KORFIT_CHECK(residualAt(points, *angle - step, &fm, evaluations));
        KORFIT_CHECK(residualAt(points, *angle + step, &fp, evaluations));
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
                KORFIT_CHECK(residualAt(points, candidate, &fc, evaluations));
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
    // The pass began at an angle without a fit and moved to a neighbour
    // that has one (a finite residual is always smaller): that fit is the
    // search's, rather than none.
    if (!(*rms < std::numeric_limits<double>::infinity()) && *angle != previous) {
        KORFIT_CHECK(evaluate(points, *angle, pose, coefficient, rms, evaluations));
    }
    return 0;
}

}  // namespace korfit::parabola
