#include "circle/circle_rms.h"

#include <cmath>

namespace korfit::circle {

namespace {

inline double radialResidual(const kmath_circle& circle, const kmath_vect& p) {
    const double dx = p.x - circle.center.x;
    const double dy = p.y - circle.center.y;
    return std::sqrt(dx * dx + dy * dy) - circle.radius;
}

}  // namespace

double circleSquaredResidualSum(const kmath_circle& circle, const kmath_vect* points, int32_t count) {
    double sum = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const double r = radialResidual(circle, points[i]);
        sum += r * r;
    }
    return sum;
}

kStatus kmath_circleFitRms(const kmath_circle* circle, const kstd_vector_kmath_vect* points, double* rms) {
    *rms = 0.0;
    int32_t count = 0;
    const kmath_vect* begin = nullptr;
    kStatus status = kstd_vector_kmath_vect_getSize(points, &count);
    if (status < 0) {
        return status;
    }
    status = kstd_vector_kmath_vect_getBeginConst(points, &begin);
    if (status < 0) {
        return status;
    }
    *rms = std::sqrt(circleSquaredResidualSum(*circle, begin, count) / count);
    return 0;
}

kStatus kmath_circleFitRmsWeighted(const kmath_circle* circle, const kmath_vect* points, int32_t count,
                                   const double* weights, double* rms) {
    if (weights == nullptr) {
        *rms = std::sqrt(circleSquaredResidualSum(*circle, points, count) / count);
        return 0;
    }
    double sum = 0.0;
    double weightSum = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const double r = radialResidual(*circle, points[i]);
        sum += weights[i] * r * r;
        weightSum += weights[i];
    }
    *rms = std::sqrt(sum / weightSum);
    return 0;
}

}  // namespace korfit::circle
