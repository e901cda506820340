#include "line/convex_layers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korfit::line {

long double orientation(const kmath_vect& a, const kmath_vect& b, const kmath_vect& p) {
    return (static_cast<long double>(b.x) - a.x) * (static_cast<long double>(p.y) - a.y) -
           (static_cast<long double>(b.y) - a.y) * (static_cast<long double>(p.x) - a.x);
}

long double orientationSlack(const kmath_vect& a, const kmath_vect& b, const kmath_vect& p) {
    const long double magnitude =
        std::fabs((static_cast<long double>(b.x) - a.x) * (static_cast<long double>(p.y) - a.y)) +
        std::fabs((static_cast<long double>(b.y) - a.y) * (static_cast<long double>(p.x) - a.x));
    return 8.0L * std::numeric_limits<long double>::epsilon() * magnitude;
}

namespace {

// Monotone chain over the points order[0 .. n) (sorted by x, then y):
// writes the counter-clockwise hull into `chain` and returns its size.
// Collinear and repeated points are not vertices.
int32_t monotoneChain(const kmath_vect* points, const int32_t* order, int32_t n, int32_t* chain) {
    if (n < 3) {
        std::copy(order, order + n, chain);
        return n;
    }
    int32_t size = 0;
    for (int32_t i = 0; i < n; ++i) {
        while (size >= 2 && orientation(points[chain[size - 2]], points[chain[size - 1]], points[order[i]]) <= 0) {
            --size;
        }
        chain[size++] = order[i];
    }
    const int32_t lower = size + 1;
    for (int32_t i = n - 2; i >= 0; --i) {
        while (size >= lower &&
               orientation(points[chain[size - 2]], points[chain[size - 1]], points[order[i]]) <= 0) {
            --size;
        }
        chain[size++] = order[i];
    }
    return size - 1;  // the first point closes the chain
}

}  // namespace

void peelConvexLayers(const kmath_vect* points, int32_t count, int32_t layers, int32_t* layerOf, int32_t* order,
                      int32_t* chain, int32_t* hull, int32_t* hullCount) {
    for (int32_t i = 0; i < count; ++i) {
        order[i] = i;
        layerOf[i] = 0;
    }
    std::sort(order, order + count, [points](int32_t a, int32_t b) {
        const kmath_vect& p = points[a];
        const kmath_vect& q = points[b];
        return p.x < q.x || (p.x == q.x && (p.y < q.y || (p.y == q.y && a < b)));
    });
    *hullCount = 0;
    int32_t remaining = count;
    for (int32_t layer = 1; layer <= layers && remaining > 0; ++layer) {
        const int32_t size = monotoneChain(points, order, remaining, chain);
        for (int32_t i = 0; i < size; ++i) {
            layerOf[chain[i]] = layer;
        }
        if (layer == 1) {
            std::copy(chain, chain + size, hull);
            *hullCount = size;
        }
        // Keep the sorted order of the points not peeled yet.
        int32_t next = 0;
        for (int32_t i = 0; i < remaining; ++i) {
            if (layerOf[order[i]] == 0) {
                order[next++] = order[i];
            }
        }
        remaining = next;
    }
}

}  // namespace korfit::line
