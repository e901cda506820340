// The Levenberg-Marquardt solver: Marquardt's scaled damping, Nielsen's
// damping update, Cholesky solves of the damped normal equations.
#include "korrt/levmarq.h"

#include <algorithm>
#include <cmath>

#include "dense.h"

namespace {

using korrt::dense::guarded;
using korrt::dense::OwnedMatrix;

// The first damping mu. The damping term is mu * D with D the (running
// maximum of the) diagonal of J^T J, so mu itself is a pure number: the
// first damped step is the Gauss-Newton step with every diagonal entry of
// J^T J raised by 0.1 %, whatever the units of p and f.
constexpr double kInitialDamping = 1e-3;
// Smallest scaling entry relative to the largest: keeps A + mu D positive
// definite when a parameter does not enter the equations at all.
constexpr double kMinScaling = 1e-12;
// Damping beyond which no step can lower the cost: the solver has stalled.
constexpr double kMaxDamping = 1e300;
// Nielsen's bounds on the damping update after an accepted step.
constexpr double kMinDampingFactor = 1.0 / 3.0;
constexpr double kRejectGrowth = 2.0;
// The rounding floor of the cost, relative to C. The sum of squares is
// rounded at about eps C, but each f_i carries the rounding of the terms it
// is computed from, which can be many times larger than f_i itself near a
// small-residual minimum: a rejected step whose predicted decrease is below
// 1e-10 C has been judged on noise, and a final step that raises C by no
// more than that is within it.
constexpr double kRoundingFloor = 1e-10;

// The solver's matrices, in the order they are swapped in and out by setSys.
kmath_nmmatrix* matrixAt(kmath_levmarqsolve* s, int index) {
    kmath_nmmatrix* const all[] = {&s->estimate, &s->values_, &s->jacobianJ_, &s->jtv_,
                                   &s->jtj_,     &s->trial_,  &s->trialValues_, &s->work_};
    return all[index];
}
constexpr int kMatrixCount = 8;
constexpr int kJacobianIndex = 2;  // jacobianJ_ in matrixAt's order

// Rows of the Jacobian block: m, or 0 where m x n entries would exceed the
// matrix limit. The solver steps with J^T f and J^T J alone, so a system of
// more equations than one matrix can hold stays solvable for a callback that
// forms those two directly (one equation per data point, millions of points).
int32_t jacobianRows(int32_t m, int32_t n) {
    return korrt::dense::checkShape(m, n) < 0 ? 0 : m;
}

void resetToDefaults(kmath_levmarqsolve* s) {
    *s = kmath_levmarqsolve{};
    s->gradientTolerance = kmath_levmarqDefaultGradientTolerance;
    s->stepTolerance = kmath_levmarqDefaultStepTolerance;
    s->iterationLimit = kmath_levmarqDefaultIterationLimit;
    for (int i = 0; i < kMatrixCount; ++i) {
        kmath_nmmatrix_construct(matrixAt(s, i));
    }
}

bool hasShape(const kmath_nmmatrix& m, int32_t rows, int32_t columns) {
    return m.rowCount == rows && m.columnCount == columns;
}

bool rowFinite(const double* row, int32_t count) {
    return std::all_of(row, row + count, [](double v) { return std::isfinite(v); });
}

double halfSquaredNorm(const double* row, int32_t count) {
    double sum = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        sum += row[i] * row[i];
    }
    return 0.5 * sum;
}

double maxAbs(const double* row, int32_t count) {
    double largest = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        largest = std::max(largest, std::abs(row[i]));
    }
    return largest;
}

double norm2(const double* row, int32_t count) {
    return std::sqrt(2.0 * halfSquaredNorm(row, count));
}

// Cholesky factorisation of the n x n symmetric matrix whose lower triangle
// is in l (overwritten by the factor L, A = L L^T). False when a pivot is not
// positive, i.e. the matrix is not positive definite to working precision.
bool choleskyInPlace(double* const* l, int32_t n) {
    for (int32_t j = 0; j < n; ++j) {
        double pivot = l[j][j];
        for (int32_t k = 0; k < j; ++k) {
            pivot -= l[j][k] * l[j][k];
        }
        if (!(pivot > 0.0)) {
            return false;
        }
        l[j][j] = std::sqrt(pivot);
        for (int32_t i = j + 1; i < n; ++i) {
            double sum = l[i][j];
            for (int32_t k = 0; k < j; ++k) {
                sum -= l[i][k] * l[j][k];
            }
            l[i][j] = sum / l[j][j];
        }
    }
    return true;
}

// Solves L L^T x = -g into x.
void choleskySolveNegated(const double* const* l, int32_t n, const double* g, double* x) {
    for (int32_t i = 0; i < n; ++i) {
        double sum = -g[i];
        for (int32_t k = 0; k < i; ++k) {
            sum -= l[i][k] * x[k];
        }
        x[i] = sum / l[i][i];
    }
    for (int32_t i = n; i-- > 0;) {
        double sum = x[i];
        for (int32_t k = i + 1; k < n; ++k) {
            sum -= l[k][i] * x[k];
        }
        x[i] = sum / l[i][i];
    }
}

// One minimisation; the solver's matrices have been checked to have the
// shapes setSys gave them.
class Minimisation {
public:
    explicit Minimisation(kmath_levmarqsolve* s)
        : s_(s), n_(s->parameterCount_), m_(s->equationCount_), step_(s->work_.rows[n_]),
          newton_(s->work_.rows[n_ + 1]), scaling_(s->work_.rows[n_ + 2]) {}

    kStatus run(double* finalCost) {
        kStatus status = evaluateSystem(&s_->estimate, &s_->values_);
        if (status < 0) {
            return status;
        }
        if (!rowFinite(s_->values_.rows[0], m_)) {
            return kmath_errNotConverged;
        }
        cost_ = halfSquaredNorm(s_->values_.rows[0], m_);
        status = finish(iterate(), finalCost);
        return status;
    }

private:
    kStatus finish(kStatus status, double* finalCost) const {
        if (finalCost != nullptr) {
            *finalCost = cost_;
        }
        return status;
    }

    kStatus evaluateSystem(const kmath_nmmatrix* parameters, kmath_nmmatrix* values) {
        const kStatus status = s_->system_(s_, parameters, values, s_->data_);
        if (status < 0) {
            return status;
        }
        if (!hasShape(*values, 1, m_) || !hasShape(*parameters, 1, n_)) {
            return kmath_errMatrixDimensions;
        }
        return 0;
    }

    // J^T f and J^T J at the estimate, and the scaling D updated from them.
    kStatus evaluateJacobian() {
        const kStatus status =
            s_->jacobian_(s_, &s_->estimate, &s_->values_, &s_->jacobianJ_, &s_->jtv_, &s_->jtj_, s_->data_);
        if (status < 0) {
            return status;
        }
        if (!hasShape(s_->jacobianJ_, jacobianRows(m_, n_), n_) || !hasShape(s_->jtv_, 1, n_) || !hasShape(s_->jtj_, n_, n_) ||
            !hasShape(s_->values_, 1, m_) || !hasShape(s_->estimate, 1, n_)) {
            return kmath_errMatrixDimensions;
        }
        if (!rowFinite(s_->jtv_.rows[0], n_)) {
            return kmath_errNotConverged;
        }
        for (int32_t i = 0; i < n_; ++i) {
            if (!rowFinite(s_->jtj_.rows[i], n_)) {
                return kmath_errNotConverged;
            }
        }
        double largest = 0.0;
        for (int32_t j = 0; j < n_; ++j) {
            scaling_[j] = std::max(scaling_[j], s_->jtj_.rows[j][j]);
            largest = std::max(largest, scaling_[j]);
        }
        for (int32_t j = 0; j < n_; ++j) {
            // A zero J^T J (no parameter enters the equations) falls back to
            // plain Levenberg damping with D = I.
            scaling_[j] = largest > 0.0 ? std::max(scaling_[j], kMinScaling * largest) : 1.0;
        }
        return 0;
    }

    // The scale-free gradient measure: the largest cosine between f and a
    // column of J, |(J^T f)_j| / (|J_j| |f|), with |J_j|^2 = (J^T J)_jj.
    // It is 0 at a stationary point of C whatever the scales of p and f.
    double gradientCosine() const {
        const double fNorm = norm2(s_->values_.rows[0], m_);
        double largest = 0.0;
        for (int32_t j = 0; j < n_; ++j) {
            const double g = std::abs(s_->jtv_.rows[0][j]);
            const double columnNorm = std::sqrt(std::max(s_->jtj_.rows[j][j], 0.0));
            if (g > 0.0) {
                largest = std::max(largest, columnNorm > 0.0 && fNorm > 0.0 ? g / (columnNorm * fNorm) : HUGE_VAL);
            }
        }
        return largest;
    }

    bool gradientZero() const { return maxAbs(s_->jtv_.rows[0], n_) == 0.0; }

    bool stepSmall(const double* h, const double* p) const {
        return norm2(h, n_) <= s_->stepTolerance * (norm2(p, n_) + s_->stepTolerance);
    }

    // Solves (A + mu D) h = -g into h through the factor in the work block;
    // false when the matrix is not positive definite to working precision.
    bool solveStep(double mu, double* h) {
        double* const* l = s_->work_.rows;
        for (int32_t i = 0; i < n_; ++i) {
            for (int32_t j = 0; j <= i; ++j) {
                l[i][j] = s_->jtj_.rows[i][j];
            }
            l[i][i] += mu * scaling_[i];
        }
        if (!choleskyInPlace(l, n_)) {
            return false;
        }
        choleskySolveNegated(l, n_, s_->jtv_.rows[0], h);
        return rowFinite(h, n_);
    }

    // Decrease of C predicted by the damped model for the step h: 1/2 h^T (mu D h - g).
    double predictedDecrease(const double* h, double mu) const {
        double predicted = 0.0;
        for (int32_t j = 0; j < n_; ++j) {
            predicted += h[j] * (mu * scaling_[j] * h[j] - s_->jtv_.rows[0][j]);
        }
        return 0.5 * predicted;
    }

    // Evaluates p + h; when the cost is strictly lower (or, with slack > 0,
    // at most slack higher) the trial becomes the estimate. *accepted tells
    // which, *gain is the gain ratio rho.
    kStatus tryStep(const double* h, double mu, double slack, bool* accepted, double* gain) {
        *accepted = false;
        const double* const p = s_->estimate.rows[0];
        double* const trial = s_->trial_.rows[0];
        for (int32_t j = 0; j < n_; ++j) {
            trial[j] = p[j] + h[j];
        }
        const kStatus status = evaluateSystem(&s_->trial_, &s_->trialValues_);
        if (status < 0) {
            return status;
        }
        const double trialCost =
            rowFinite(s_->trialValues_.rows[0], m_) ? halfSquaredNorm(s_->trialValues_.rows[0], m_) : HUGE_VAL;
        if (!(trialCost < cost_) && !(slack > 0.0 && trialCost <= cost_ + slack)) {
            return 0;
        }
        const double predicted = predictedDecrease(h, mu);
        *gain = predicted > 0.0 ? (cost_ - trialCost) / predicted : 1.0;
        korrt::dense::swapContents(&s_->estimate, &s_->trial_);
        korrt::dense::swapContents(&s_->values_, &s_->trialValues_);
        cost_ = trialCost;
        *accepted = true;
        return 0;
    }

    // The slack of a Gauss-Newton step at the rounding floor of C.
    double floorSlack() const { return kRoundingFloor * cost_; }

    // Scale-free size of the gradient: |D^-1/2 g|.
    double scaledGradientNorm() const {
        double sum = 0.0;
        for (int32_t j = 0; j < n_; ++j) {
            sum += s_->jtv_.rows[0][j] * s_->jtv_.rows[0][j] / scaling_[j];
        }
        return std::sqrt(sum);
    }

    // At the rounding floor of C (a step whose predicted decrease is below
    // the rounding of C itself was rejected) comparing costs no longer tells
    // a better point from a worse one, while the gradient J^T f is still
    // known to working precision. Damped steps are then judged by the
    // gradient: a trial is taken when its C is not above the current one by
    // more than the rounding of C and its gradient is smaller; the damping
    // shrinks after a taken step and grows after a refused one, until a step
    // is within the step tolerance or the gradient rule holds. Near a
    // minimum C is convex, so this converges to the minimiser.
    kStatus polish(double mu) {
        double* const savedGradient = s_->work_.rows[n_ + 3];
        double* const* const savedNormal = s_->work_.rows + n_ + 4;
        double nu = kRejectGrowth;
        double gradientNorm = scaledGradientNorm();
        while (s_->iterationCount < s_->iterationLimit) {
            ++s_->iterationCount;
            const bool factored = solveStep(mu, step_);
            // A step within the step tolerance is still tried, as the last one.
            const bool last = factored && stepSmall(step_, s_->estimate.rows[0]);
            bool taken = false;
            if (factored) {
                std::copy_n(s_->jtv_.rows[0], n_, savedGradient);
                for (int32_t i = 0; i < n_; ++i) {
                    std::copy_n(s_->jtj_.rows[i], n_, savedNormal[i]);
                }
                const double previousCost = cost_;
                bool accepted = false;
                double gain = 0.0;
                kStatus status = tryStep(step_, mu, floorSlack(), &accepted, &gain);
                if (status < 0) {
                    return status;
                }
                if (accepted) {
                    if (cost_ == 0.0) {
                        return stop(kmath_levmarqStopCost);
                    }
                    status = evaluateJacobian();
                    if (status < 0) {
                        return status;
                    }
                    const double trialNorm = scaledGradientNorm();
                    taken = trialNorm < gradientNorm;
                    if (taken) {
                        gradientNorm = trialNorm;
                    } else {
                        // Back to the point before the trial, with its J^T f and J^T J.
                        korrt::dense::swapContents(&s_->estimate, &s_->trial_);
                        korrt::dense::swapContents(&s_->values_, &s_->trialValues_);
                        cost_ = previousCost;
                        std::copy_n(savedGradient, n_, s_->jtv_.rows[0]);
                        for (int32_t i = 0; i < n_; ++i) {
                            std::copy_n(savedNormal[i], n_, s_->jtj_.rows[i]);
                        }
                    }
                }
            }
            if (last) {
                break;
            }
            if (taken) {
                if (gradientZero() || gradientCosine() <= s_->gradientTolerance) {
                    return stop(kmath_levmarqStopGradient);
                }
                mu *= kMinDampingFactor;
                nu = kRejectGrowth;
                continue;
            }
            mu *= nu;
            nu *= kRejectGrowth;
            if (!(mu <= kMaxDamping)) {
                break;
            }
        }
        return stop(kmath_levmarqStopStalled);
    }

    kStatus iterate() {
        std::fill(scaling_, scaling_ + n_, 0.0);
        kStatus status = evaluateJacobian();
        if (status < 0) {
            return status;
        }
        if (gradientZero()) {
            return stop(kmath_levmarqStopGradient);  // a stationary start: no step to take
        }
        double mu = kInitialDamping;
        double nu = kRejectGrowth;
        // A rule that holds ends the run after one final step.
        int32_t pendingStop = gradientCosine() <= s_->gradientTolerance ? kmath_levmarqStopGradient
                                                                          : kmath_levmarqStopNone;

        while (s_->iterationCount < s_->iterationLimit) {
            ++s_->iterationCount;
            // The Gauss-Newton step, when J^T J alone is positive definite,
            // measures the distance to the solution: once it is small it is
            // taken as the final step.
            const bool newtonFactored = solveStep(0.0, newton_);
            if (newtonFactored && stepSmall(newton_, s_->estimate.rows[0])) {
                pendingStop = kmath_levmarqStopStep;
            }
            bool accepted = false;
            double gain = 0.0;
            if (pendingStop != kmath_levmarqStopNone) {
                const bool factored = newtonFactored || solveStep(mu, step_);
                if (factored) {
                    status = tryStep(newtonFactored ? newton_ : step_, newtonFactored ? 0.0 : mu,
                                     newtonFactored ? floorSlack() : 0.0, &accepted, &gain);
                    if (status < 0) {
                        return status;
                    }
                }
                return stop(pendingStop);
            }
            const bool factored = solveStep(mu, step_);
            if (factored) {
                status = tryStep(step_, mu, 0.0, &accepted, &gain);
                if (status < 0) {
                    return status;
                }
            }
            if (accepted) {
                if (cost_ == 0.0) {
                    return stop(kmath_levmarqStopCost);
                }
                status = evaluateJacobian();
                if (status < 0) {
                    return status;
                }
                if (gradientZero()) {
                    return stop(kmath_levmarqStopGradient);
                }
                if (gradientCosine() <= s_->gradientTolerance) {
                    pendingStop = kmath_levmarqStopGradient;
                }
                const double t = 2.0 * gain - 1.0;
                mu *= std::max(kMinDampingFactor, 1.0 - t * t * t);
                nu = kRejectGrowth;
                continue;
            }
            // Rejected: a step whose predicted decrease is below the rounding
            // of C was judged on noise: the rounding floor is reached.
            if (factored && predictedDecrease(step_, mu) <= floorSlack()) {
                return polish(mu);
            }
            // A negligible damped step that still does not lower C means C
            // cannot be lowered any more at working precision.
            if (factored && stepSmall(step_, s_->estimate.rows[0])) {
                return stop(kmath_levmarqStopStalled);
            }
            mu *= nu;
            nu *= kRejectGrowth;
            if (!(mu <= kMaxDamping)) {
                return stop(kmath_levmarqStopStalled);
            }
        }
        return stop(pendingStop != kmath_levmarqStopNone ? pendingStop : kmath_levmarqStopLimit);
    }

    kStatus stop(int32_t reason) {
        s_->stopReason = reason;
        return 0;
    }

    kmath_levmarqsolve* s_;
    int32_t n_;
    int32_t m_;
    double* step_;     // damped step
    double* newton_;   // Gauss-Newton step
    double* scaling_;  // D
    double cost_ = 0.0;
};

}  // namespace

KORRT_API kStatus kmath_levmarqsolve_construct(kmath_levmarqsolve* solver) {
    if (solver == nullptr) {
        return ksys_errNullPointer;
    }
    resetToDefaults(solver);
    return 0;
}

KORRT_API kStatus kmath_levmarqsolve_setSys(kmath_levmarqsolve* solver, kmath_levmarqSystem system,
                                            kmath_levmarqJacobian jacobian, int32_t n, int32_t m,
                                            const kmath_nmmatrix* start, int32_t startRows, void* data) {
    static_cast<void>(startRows);  // accepted as given: the start is always one row
    if (solver == nullptr || system == nullptr || jacobian == nullptr || start == nullptr) {
        return ksys_errNullPointer;
    }
    if (n < 1 || m < 1 || n > kmath_nmmatrix_maxEntries || m > kmath_nmmatrix_maxEntries) {
        return ksys_errBadCount;
    }
    const int32_t shapes[kMatrixCount][2] = {{1, n}, {1, m}, {jacobianRows(m, n), n}, {1, n},
                                             {n, n}, {1, n}, {1, m}, {2 * n + 4, n}};
    for (const auto& shape : shapes) {
        const kStatus status = korrt::dense::checkShape(shape[0], shape[1]);
        if (status < 0) {
            return status;
        }
    }
    if (!hasShape(*start, 1, n)) {
        return kmath_errMatrixDimensions;
    }
    return guarded([&]() -> kStatus {
        OwnedMatrix fresh[kMatrixCount];
        for (int i = 0; i < kMatrixCount; ++i) {
            const kStatus status = korrt::dense::reshape(fresh[i].get(), shapes[i][0], shapes[i][1], false);
            if (status < 0) {
                return status;
            }
            // The m x n Jacobian is left unfilled: the solver never reads
            // it, and with one equation per data point it is the one large
            // block, whose pages a callback that has no use for it need
            // never touch.
            if (i != kJacobianIndex) {
                kmath_nmmatrix_set(fresh[i].get(), 0.0);
            }
        }
        std::copy_n(start->rows[0], n, fresh[0].get()->rows[0]);
        // Nothing can fail from here on: the new matrices take the solver's
        // place and the old ones are released with the temporaries.
        for (int i = 0; i < kMatrixCount; ++i) {
            korrt::dense::swapContents(matrixAt(solver, i), fresh[i].get());
        }
        solver->system_ = system;
        solver->jacobian_ = jacobian;
        solver->data_ = data;
        solver->parameterCount_ = n;
        solver->equationCount_ = m;
        solver->iterationCount = 0;
        solver->stopReason = kmath_levmarqStopNone;
        return 0;
    });
}

KORRT_API kStatus kmath_levmarqsolve_minimize(kmath_levmarqsolve* solver, double* finalCost) {
    if (solver == nullptr || solver->system_ == nullptr || solver->jacobian_ == nullptr) {
        return ksys_errNullPointer;
    }
    solver->iterationCount = 0;
    solver->stopReason = kmath_levmarqStopNone;
    const int32_t n = solver->parameterCount_;
    const int32_t m = solver->equationCount_;
    if (!hasShape(solver->estimate, 1, n) || !hasShape(solver->values_, 1, m) ||
        !hasShape(solver->jacobianJ_, jacobianRows(m, n), n) || !hasShape(solver->jtv_, 1, n) || !hasShape(solver->jtj_, n, n) ||
        !hasShape(solver->trial_, 1, n) || !hasShape(solver->trialValues_, 1, m) ||
        !hasShape(solver->work_, 2 * n + 4, n)) {
        return kmath_errMatrixDimensions;
    }
    return guarded([&] { return Minimisation(solver).run(finalCost); });
}

KORRT_API kStatus kmath_levmarqsolve_destruct(kmath_levmarqsolve* solver) {
    if (solver == nullptr) {
        return ksys_errNullPointer;
    }
    for (int i = 0; i < kMatrixCount; ++i) {
        kmath_nmmatrix_destruct(matrixAt(solver, i));
    }
    resetToDefaults(solver);
    return 0;
}
