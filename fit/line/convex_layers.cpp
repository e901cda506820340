#include "line/convex_layers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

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

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr int32_t kDirections = 8;

// The extreme points, among those with mark 0, in the directions at
// 0, 45, ..., 315 degrees (counter-clockwise order); false when fewer than
// three distinct points remain.
bool octagonOf(const kmath_vect* points, int32_t count, const int32_t* mark, int32_t* vertex) {
    double best[kDirections];
    for (double& value : best) {
        value = -std::numeric_limits<double>::infinity();
    }
    for (int32_t& v : std::span<int32_t>(vertex, kDirections)) {
        v = -1;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (mark[i] != 0) {
            continue;
        }
        const double x = points[i].x;
        const double y = points[i].y;
        const double keys[kDirections] = {x, x + y, y, y - x, -x, -x - y, -y, x - y};
        for (int32_t d = 0; d < kDirections; ++d) {
            if (keys[d] > best[d]) {
                best[d] = keys[d];
                vertex[d] = i;
            }
        }
    }
    int32_t distinct = 0;
    for (int32_t d = 0; d < kDirections; ++d) {
        if (vertex[d] < 0) {
            return false;
        }
        bool seen = false;
        for (int32_t e = 0; e < d; ++e) {
            const kmath_vect& p = points[vertex[e]];
            const kmath_vect& q = points[vertex[d]];
            seen = seen || (p.x == q.x && p.y == q.y);
        }
        distinct += seen ? 0 : 1;
    }
    return distinct >= 3;
}

// The edges of a polygon as lines a*x + b*y = c (the polygon on the side
// where a*x + b*y > c), with a bound on the rounding of a*x + b*y - c for
// points within `reachX`, `reachY` of the origin.
struct Edge {
    double a;
    double b;
    double c;
    double slack;
};

int32_t edgesOf(const kmath_vect* points, const int32_t* vertex, double reachX, double reachY, Edge* edges) {
    int32_t count = 0;
    for (int32_t d = 0; d < kDirections; ++d) {
        const kmath_vect& p = points[vertex[d]];
        const kmath_vect& q = points[vertex[(d + 1) % kDirections]];
        if (p.x == q.x && p.y == q.y) {
            continue;
        }
        // Left of p -> q: (q - p) x (r - p) > 0, i.e. -(q.y - p.y) r.x + (q.x - p.x) r.y > c.
        const double a = -(q.y - p.y);
        const double b = q.x - p.x;
        const double c = a * p.x + b * p.y;
        const double scale = std::fabs(a) * (reachX + std::fabs(p.x)) + std::fabs(b) * (reachY + std::fabs(p.y));
        edges[count++] = Edge{a, b, c, 16.0 * kEpsilon * scale};
    }
    return count;
}

}  // namespace

int32_t keepShallowPoints(const kmath_vect* points, int32_t count, int32_t layers, int32_t* kept, int32_t* mark) {
    constexpr int32_t kMaxOctagons = 16;
    double reachX = 0.0;
    double reachY = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        mark[i] = 0;
        kept[i] = i;
        reachX = std::max(reachX, std::fabs(points[i].x));
        reachY = std::max(reachY, std::fabs(points[i].y));
    }
    if (layers > kMaxOctagons || !std::isfinite(reachX + reachY)) {
        return count;  // every point kept
    }
    Edge edges[kMaxOctagons][kDirections];
    int32_t edgeCount[kMaxOctagons] = {};
    for (int32_t j = 0; j < layers; ++j) {
        int32_t vertex[kDirections];
        if (!octagonOf(points, count, mark, vertex)) {
            return count;
        }
        for (int32_t d = 0; d < kDirections; ++d) {
            mark[vertex[d]] = j + 1;
        }
        edgeCount[j] = edgesOf(points, vertex, reachX, reachY, edges[j]);
        if (edgeCount[j] < 3) {
            return count;
        }
    }
    int32_t next = 0;
    for (int32_t i = 0; i < count; ++i) {
        bool inside = mark[i] == 0;
        const double x = points[i].x;
        const double y = points[i].y;
        for (int32_t j = 0; j < layers && inside; ++j) {
            for (int32_t e = 0; e < edgeCount[j] && inside; ++e) {
                const Edge& edge = edges[j][e];
                inside = edge.a * x + edge.b * y - edge.c > edge.slack;
            }
        }
        if (!inside) {
            kept[next++] = i;
        }
    }
    return next;
}

void peelConvexLayers(const kmath_vect* points, const int32_t* subset, int32_t subsetCount, int32_t layers,
                      int32_t* layerOf, int32_t* order, int32_t* chain, int32_t* hull, int32_t* hullCount) {
    for (int32_t i = 0; i < subsetCount; ++i) {
        order[i] = subset[i];
        layerOf[subset[i]] = 0;
    }
    std::sort(order, order + subsetCount, [points](int32_t a, int32_t b) {
        const kmath_vect& p = points[a];
        const kmath_vect& q = points[b];
        return p.x < q.x || (p.x == q.x && (p.y < q.y || (p.y == q.y && a < b)));
    });
    *hullCount = 0;
    int32_t remaining = subsetCount;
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
