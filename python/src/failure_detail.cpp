/*
 * Explains a failed fit by searching its input for a cause after the C library has returned a
 * negative status. raiseIfFailed returns at once for 0 and above; otherwise it raises FitError
 * with whatever failureDetail finds. The search stops at the first cause, going from non-finite
 * rows to weights, then to the number of points and last to the number of distinct ones.
 */
#include "failure_detail.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "fit_error.h"
#include "korform/status.h"

namespace korfit_python {
namespace {

// Seventeen significant digits are enough to tell any two doubles apart, so 0.1 is written as
// 0.10000000000000001.
std::string number(double value) {
    std::ostringstream text;
    text.precision(17);
    text << value;
    return text.str();
}

// Sorts a copy so that equal points become neighbours and the caller's array keeps its order:
// (0,0), (1,0), (0,0) counts as 2. The coordinates must not be NaN, which would break the ordering
// std::sort relies on; failureDetail has returned before this point if any are.
int32_t distinctCount(const kmath_vect* points, int32_t count) {
    std::vector<kmath_vect> sorted(points, points + count);
    const auto less = [](const kmath_vect& a, const kmath_vect& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
    std::sort(sorted.begin(), sorted.end(), less);
    const auto same = [](const kmath_vect& a, const kmath_vect& b) { return a.x == b.x && a.y == b.y; };
    return static_cast<int32_t>(std::unique(sorted.begin(), sorted.end(), same) - sorted.begin());
}

// Lists the statuses that bad data can explain. Others, such as kmath_errIgnoreCount, get an empty
// detail, so an option error is not blamed on the points.
bool isInputStatus(kStatus status) {
    return status == kmath_errDegenerate || status == kmath_errTooFewPoints || status == kmath_errUnderdetermined ||
           status == kmath_errMatrixSingular || status == kmath_errNotConverged || status == kmath_errNegativeWeight ||
           status == kmath_errFailure || status == kform_errTooFewPoints || status == kform_errCoincident ||
           status == kform_errNonFinite || status == kform_errNegativeWeight;
}

}  // namespace

std::string failureDetail(kStatus status, const FitInput& input) {
    if (!isInputStatus(status)) {
        return "";
    }
    const std::string name = input.pointsName;
    for (int32_t i = 0; i < input.count; ++i) {
        if (!std::isfinite(input.points[i].x) || !std::isfinite(input.points[i].y)) {
            return name + ": row " + std::to_string(i) + " is not finite";
        }
    }
    if (input.weights != nullptr) {
        double sum = 0.0;
        for (int32_t i = 0; i < input.count; ++i) {
            const double w = input.weights[i];
            if (!std::isfinite(w)) {
                return "weights: entry " + std::to_string(i) + " is not finite";
            }
            // A negative weight is named only when the status is about one; with another status it
            // just enters the sum.
            if (w < 0.0 && (status == kmath_errNegativeWeight || status == kform_errNegativeWeight)) {
                return "weights: entry " + std::to_string(i) + " is " + number(w) + ", below 0";
            }
            sum += w;
        }
        if (!(sum > 0.0)) {
            return "weights: their sum is " + number(sum) + ", not above 0";
        }
    }
    // "points" is the data itself; another name says which set fell short.
    const std::string which = name == "points" ? "" : name + ": ";
    if (input.count < input.minimumPoints) {
        return which + "needs at least " + std::to_string(input.minimumPoints) + " points, got " +
               std::to_string(input.count);
    }
    if (input.minimumDistinct > 0) {
        const int32_t distinct = distinctCount(input.points, input.count);
        if (distinct < input.minimumDistinct) {
            return which + "needs at least " + std::to_string(input.minimumDistinct) + " distinct points, got " +
                   std::to_string(distinct);
        }
    }
    return "";
}

void raiseIfFailed(kStatus status, const char* function, const FitInput& input) {
    if (status >= 0) {
        return;
    }
    raiseFitError(status, function, failureDetail(status, input));
}

}  // namespace korfit_python
