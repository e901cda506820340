// Accumulation of the point-to-point sums about reference points, and their
// normalisation to a common scale and unit weight.
#include "pointtopoint/point_to_point_sums.h"

#include <cmath>

#include "common/cleanup_scope.h"
#include "common/lanes2.h"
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

// The sums of a run of pairs, two coordinates per lane pair: lane by lane
// (u, v), (x, y), (x*x, y*y), (u*x, v*y), (u*y, v*x) and, when asked for,
// (x*y, x*y), each already multiplied by the pair's weight.
struct PairLaneSums {
    Lanes2 to = Lanes2::zero();
    Lanes2 from = Lanes2::zero();
    Lanes2 fromSquares = Lanes2::zero();
    Lanes2 direct = Lanes2::zero();
    Lanes2 crossed = Lanes2::zero();
    Lanes2 fromCross = Lanes2::zero();
    double weightSum = 0.0;

    // Adds one pair about the references; `Weighted` false means w = 1,
    // whose products are left out (multiplying by 1 is exact).
    template <bool Weighted, bool FromXY>
    void add(const kmath_vect& toPoint, const kmath_vect& fromPoint, Lanes2 toReference, Lanes2 fromReference,
             double w) {
        const Lanes2 t = Lanes2::load(toPoint) - toReference;
        const Lanes2 f = Lanes2::load(fromPoint) - fromReference;
        Lanes2 wt = t;
        Lanes2 wf = f;
        if constexpr (Weighted) {
            const Lanes2 weight = Lanes2::of(w, w);
            wt = weight * t;
            wf = weight * f;
            weightSum += w;
        }
        to += wt;
        from += wf;
        fromSquares += wf * f;
        direct += wt * f;
        crossed += wt * f.swapped();
        if constexpr (FromXY) {
            fromCross += wf * f.swapped();
        }
    }

    void addLanes(const PairLaneSums& other) {
        to += other.to;
        from += other.from;
        fromSquares += other.fromSquares;
        direct += other.direct;
        crossed += other.crossed;
        fromCross += other.fromCross;
        weightSum += other.weightSum;
    }
};

// Every pair in input order, alternating between two independent sets of
// partial sums (even and odd pairs) so that consecutive additions do not
// wait for each other; the two sets are added at the end.
template <bool Weighted, bool FromXY>
void accumulatePairs(const kmath_vect* toPoints, const kmath_vect* fromPoints, const ScaledWeights* weights,
                     int32_t count, const PointToPointFrame& frame, kmath_pointToPointSums* sums) {
    const Lanes2 toReference = Lanes2::load(frame.toReference);
    const Lanes2 fromReference = Lanes2::load(frame.fromReference);
    PairLaneSums even;
    PairLaneSums odd;
    const auto weightOf = [weights](int32_t i) { return Weighted ? (*weights)[i] : 1.0; };
    int32_t i = 0;
    for (; i + 1 < count; i += 2) {
        even.add<Weighted, FromXY>(toPoints[i], fromPoints[i], toReference, fromReference, weightOf(i));
        odd.add<Weighted, FromXY>(toPoints[i + 1], fromPoints[i + 1], toReference, fromReference, weightOf(i + 1));
    }
    if (i < count) {
        even.add<Weighted, FromXY>(toPoints[i], fromPoints[i], toReference, fromReference, weightOf(i));
    }
    even.addLanes(odd);
    sums->sumToX = even.to.low();
    sums->sumToY = even.to.high();
    sums->sumFromX = even.from.low();
    sums->sumFromY = even.from.high();
    sums->sumFromXX = even.fromSquares.low();
    sums->sumFromYY = even.fromSquares.high();
    sums->sumFromXY = even.fromCross.low();
    sums->sumToXFromX = even.direct.low();
    sums->sumToXFromY = even.crossed.low();
    sums->sumToYFromX = even.crossed.high();
    sums->sumToYFromY = even.direct.high();
    if constexpr (Weighted) {
        sums->weightSum = even.weightSum;
    }
}

template <bool Weighted>
void accumulateAll(const kmath_vect* toPoints, const kmath_vect* fromPoints, const ScaledWeights* weights,
                   int32_t count, SumSet set, const PointToPointFrame& frame, kmath_pointToPointSums* sums) {
    if (set == SumSet::withFromXY) {
        accumulatePairs<Weighted, true>(toPoints, fromPoints, weights, count, frame, sums);
    } else {
        accumulatePairs<Weighted, false>(toPoints, fromPoints, weights, count, frame, sums);
    }
}

}  // namespace

kStatus kmath_pointToPointSums_accumulate(const kmath_vect* toPoints, const kmath_vect* fromPoints, int32_t count,
                                          SumSet set, kmath_pointToPointSums* sums, PointToPointFrame* frame) {
    KORFIT_CHECK(ksys_memory_fill(0, sizeof(*sums), sums));
    chooseReferences(toPoints, fromPoints, count, frame);
    accumulateAll<false>(toPoints, fromPoints, nullptr, count, set, *frame, sums);
    sums->count = count;
    sums->weightSum = static_cast<double>(count);
    return 0;
}

kStatus kmath_pointToPointSums_accumulateWeighted(const kmath_vect* toPoints, const kmath_vect* fromPoints,
                                                  const ScaledWeights& weights, int32_t count, SumSet set,
                                                  kmath_pointToPointSums* sums, PointToPointFrame* frame) {
    KORFIT_CHECK(ksys_memory_fill(0, sizeof(*sums), sums));
    chooseReferences(toPoints, fromPoints, count, frame);
    accumulateAll<true>(toPoints, fromPoints, &weights, count, set, *frame, sums);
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
