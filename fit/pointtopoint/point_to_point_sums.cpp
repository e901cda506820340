// Accumulation of the point-to-point sums about reference points, and their
// normalisation to a common scale and unit weight.
#include "pointtopoint/point_to_point_sums.h"

#include <cmath>

#include "common/cleanup_scope.h"
#include "common/power_of_two_scale.h"
#include "korrt/sys.h"

namespace korfit::pointtopoint {
namespace {

// The first pair is the reference of both point sets; without pairs the
// origin is.
void chooseReferences(const kmath_vect* toPoints, const kmath_vect* fromPoints, int32_t count,
                      PointToPointFrame* frame) {
    frame->fromReference = (count > 0) ? fromPoints[0] : kmath_vect{0.0, 0.0};
    frame->toReference = (count > 0) ? toPoints[0] : kmath_vect{0.0, 0.0};
    frame->scale = 1.0;
    frame->weightScale = 1.0;
}

void addPair(const kmath_vect& to, const kmath_vect& from, const PointToPointFrame& frame, double w,
             kmath_pointToPointSums* sums) {
    const double u = to.x - frame.toReference.x;
    const double v = to.y - frame.toReference.y;
    const double x = from.x - frame.fromReference.x;
    const double y = from.y - frame.fromReference.y;
    const double wu = w * u;
    const double wv = w * v;
    const double wx = w * x;
    const double wy = w * y;
    sums->sumToX += wu;
    sums->sumToY += wv;
    sums->sumToXX += wu * u;
    sums->sumToYY += wv * v;
    sums->sumToXY += wu * v;
    sums->sumFromX += wx;
    sums->sumFromY += wy;
    sums->sumFromXX += wx * x;
    sums->sumFromYY += wy * y;
    sums->sumFromXY += wx * y;
    sums->sumToXFromX += wu * x;
    sums->sumToXFromY += wu * y;
    sums->sumToYFromX += wv * x;
    sums->sumToYFromY += wv * y;
}

}  // namespace

kStatus kmath_pointToPointSums_accumulate(const kmath_vect* toPoints, const kmath_vect* fromPoints, int32_t count,
                                          kmath_pointToPointSums* sums, PointToPointFrame* frame) {
    KORFIT_CHECK(ksys_memory_fill(0, sizeof(*sums), sums));
    chooseReferences(toPoints, fromPoints, count, frame);
    for (int32_t i = 0; i < count; ++i) {
        addPair(toPoints[i], fromPoints[i], *frame, 1.0, sums);
    }
    sums->count = count;
    sums->weightSum = static_cast<double>(count);
    return 0;
}

kStatus kmath_pointToPointSums_accumulateWeighted(const kmath_vect* toPoints, const kmath_vect* fromPoints,
                                                  const ScaledWeights& weights, int32_t count,
                                                  kmath_pointToPointSums* sums, PointToPointFrame* frame) {
    KORFIT_CHECK(ksys_memory_fill(0, sizeof(*sums), sums));
    chooseReferences(toPoints, fromPoints, count, frame);
    for (int32_t i = 0; i < count; ++i) {
        const double w = weights[i];
        addPair(toPoints[i], fromPoints[i], *frame, w, sums);
        sums->weightSum += w;
    }
    sums->count = count;
    return 0;
}

void normalisePointToPointSums(kmath_pointToPointSums* sums, PointToPointFrame* frame) {
    const double w = sums->weightSum;
    // Centred second moments of the from-points about their weighted mean;
    // about the reference point they are formed without cancellation.
    const double cxx = sums->sumFromXX - sums->sumFromX * sums->sumFromX / w;
    const double cyy = sums->sumFromYY - sums->sumFromY * sums->sumFromY / w;
    const double spread = std::sqrt(std::fabs((cxx + cyy) / w));
    const double scale = powerOfTwoNear(spread);
    const double weightScale = 1.0 / powerOfTwoNear(std::fabs(w));

    const double first = weightScale / scale;            // sums of one coordinate
    const double second = weightScale / (scale * scale);  // sums of two coordinates
    sums->weightSum *= weightScale;
    sums->sumToX *= first;
    sums->sumToY *= first;
    sums->sumFromX *= first;
    sums->sumFromY *= first;
    sums->sumToXX *= second;
    sums->sumToYY *= second;
    sums->sumToXY *= second;
    sums->sumFromXX *= second;
    sums->sumFromYY *= second;
    sums->sumFromXY *= second;
    sums->sumToXFromX *= second;
    sums->sumToXFromY *= second;
    sums->sumToYFromX *= second;
    sums->sumToYFromY *= second;
    frame->scale = scale;
    frame->weightScale = weightScale;
}

}  // namespace korfit::pointtopoint
