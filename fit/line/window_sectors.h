// The window screen decided once per cone of normals instead of once per
// pair. Within a narrow cone, the k points at each end of the sorted order
// usually stay the same points in the same order (they change only where two
// of them swap, at a few directions). Where the keys at the cone's two edges
// show that they do, with gaps wider than the keys' rounding, every pair
// whose normal lies in the cone has the same k + 1 windows, and the screen's
// estimate of their residual sums (WindowScreen::windowsFloor) is computed
// once for the cone; a pair is then ruled out in O(1).
//
// The cones are the sectors of a DirectionFan. Pairs crowd into the few
// sectors around the best line's normal (most pairs of points along a line
// point along it), where the end points often do swap within a sector; such
// a sector is cut into kSubsectors finer cones, decided from the few points
// that can reach either end anywhere in the sector, and a finer cone left
// undecided is cut again, down to kLevels levels (a swap then leaves
// undecided only a cone about 1e-8 rad wide). Pairs in the cones left
// undecided go to the screen as before.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "common/cleanup_scope.h"
#include "korrt/vectors.h"
#include "line/direction_fan.h"
#include "line/line_moments.h"
#include "line/poll_budget.h"
#include "line/search_points.h"
#include "line/window_screen.h"

namespace korfit::line {

class WindowSectors {
public:
    static constexpr int32_t kMaxTrimmed = DirectionFan::kMaxDepth - 1;
    static constexpr int32_t kSubsectors = 64;
    static constexpr int32_t kLevels = 3;
    // Finer cones are left to the screen beyond this many nodes: cutting a
    // cone costs about as much as screening a few dozen pairs, so fewer
    // points afford fewer of them.
    static constexpr int32_t kMaxNodes = 8192;
    static int32_t nodeBudget(int32_t count) {
        const int64_t pairs = static_cast<int64_t>(count) * (count - 1) / 2;
        return static_cast<int32_t>(std::min<int64_t>(kMaxNodes, pairs / 64));
    }
    static constexpr int32_t kDirections = DirectionFan::kDirections;

    // Storage the caller provides for k trimmed points at each end.
    static int32_t fanSize(int32_t k) { return kDirections * (k + 1); }

    // Decides the sectors for the points layer[0 .. layerCount) of the
    // set (the first k + 1 convex layers, which hold every point that is
    // among the k + 1 first or last across any direction), k <= kMaxTrimmed.
    // keys, indices: fanSize(k) elements each; floors: kDirections;
    // slots: kDirections; candidates: 2 * layerCount.
    WindowSectors(const SearchPoints& set, int32_t k, const WindowScreen& screen, const int32_t* layer,
                  int32_t layerCount, double* keys, int32_t* indices, double* floors, int32_t* slots,
                  int32_t* candidates)
        : set_(set), k_(k), screen_(screen), layer_(layer), layerCount_(layerCount), fan_(keys, indices, k + 1),
          floors_(floors), slots_(slots), candidates_(candidates), slack_(screen.slack()) {}

    // Decides the sectors (work counted in `budget`; a negative poll status
    // is returned).
    kStatus decide(PollBudget& budget) {
        constexpr double eps = std::numeric_limits<double>::epsilon();
        const kmath_lineMoments total = lineMomentsOf(set_.points, set_.count);
        const double reciprocal = 1.0 / set_.count;
        centre_ = kmath_vect{total.origin.x + total.sumX * reciprocal, total.origin.y + total.sumY * reciprocal};
        double reach = 0.0;
        for (int32_t i = 0; i < set_.count; ++i) {
            reach = std::max(reach, std::fabs(set_.points[i].x) + std::fabs(set_.points[i].y));
        }
        KORFIT_CHECK(fan_.build(set_.points, set_.count, layer_, layerCount_, centre_, budget));
        // The searches' keys are dot products with the pair's normal in the
        // caller's coordinates: each within 4 eps (|x| + |y|) |u|_1 of its
        // value. Gaps above twice that (|u|_1 <= sqrt(2) |u|), plus the
        // fan's own rounding, fix the order.
        margin_ = 16.0 * eps * reach + 2.0 * fan_.keyRounding();
        constexpr int32_t half = kDirections / 2;
        for (int32_t j = 0; j < kDirections; ++j) {
            floors_[j] = std::numeric_limits<double>::quiet_NaN();
            slots_[j] = -1;
            if (!(slack_ < std::numeric_limits<double>::infinity())) {
                continue;
            }
            // The cone from direction j - 1 to j + 2 holds every normal that
            // sectorOf places in sector j, rounding included.
            const int32_t first = j - 1;
            const int32_t last = j + 2;
            if (sameEnds(fan_.keys(first), fan_.indices(first), fan_.keys(last), fan_.indices(last)) &&
                sameEnds(fan_.keys(first + half), fan_.indices(first + half), fan_.keys(last + half),
                         fan_.indices(last + half))) {
                floors_[j] = floorOf(fan_.indices(first), fan_.indices(first + half));
                noteCone(floors_[j], j + 0.5);
            } else {
                slots_[j] = undecided_++;
            }
        }
        return 0;
    }

    // Cuts the undecided sectors into finer cones, level by level. The
    // cones' figures live in the two vectors, grown here: per node (a cut
    // cone) kNodeDoubles doubles (the children's floors, the cone's start
    // and width in sectors) and kSubsectors ints (each child's node, or -1).
    kStatus refine(kstd_vectord* nodeDoubles, kstd_vector32* nodeInts, PollBudget& budget) {
        nodeDoubles_ = nodeDoubles;
        nodeInts_ = nodeInts;
        const int32_t maxNodes = nodeBudget(set_.count);
        int32_t first = 0;
        int32_t end = std::min(undecided_, maxNodes);
        KORFIT_CHECK(growNodes(end));
        for (int32_t j = 0; j < kDirections; ++j) {
            if (slots_[j] >= end) {
                slots_[j] = -1;  // left to the screen
            }
            if (slots_[j] >= 0) {
                nodeFloors_[slots_[j] * kNodeDoubles + kSubsectors] = j;
                nodeFloors_[slots_[j] * kNodeDoubles + kSubsectors + 1] = 1.0;
            }
        }
        for (int32_t level = 1; level <= kLevels && first < end; ++level) {
            for (int32_t node = first; node < end; ++node) {
                // Two passes over the layer points and the finer cones' ends.
                KORFIT_CHECK(budget.spend(4 * static_cast<int64_t>(layerCount_) + 2 * (kSubsectors + 3) * (k_ + 1)));
                cutCone(node);
            }
            int32_t next = end;
            if (level < kLevels) {
                for (int32_t node = first; node < end; ++node) {
                    for (int32_t s = 0; s < kSubsectors && next < maxNodes; ++s) {
                        if (std::isnan(nodeFloors_[node * kNodeDoubles + s])) {
                            nodeChildren_[node * kSubsectors + s] = next++;
                        }
                    }
                }
                KORFIT_CHECK(growNodes(next));
                for (int32_t node = first; node < end; ++node) {
                    const double start = nodeFloors_[node * kNodeDoubles + kSubsectors];
                    const double width = nodeFloors_[node * kNodeDoubles + kSubsectors + 1] / kSubsectors;
                    for (int32_t s = 0; s < kSubsectors; ++s) {
                        const int32_t child = nodeChildren_[node * kSubsectors + s];
                        if (child >= 0) {
                            nodeFloors_[child * kNodeDoubles + kSubsectors] = start + s * width;
                            nodeFloors_[child * kNodeDoubles + kSubsectors + 1] = width;
                        }
                    }
                }
            }
            first = end;
            end = next;
        }
        return 0;
    }

    // Two points spanning the kept points of the decided cone with the
    // smallest floor: the points farthest apart along the cone's middle
    // direction, leaving out the k first and k last across it. False when no
    // cone was decided.
    bool incumbentPair(int32_t* a, int32_t* b) const {
        if (!(bestFloor_ < std::numeric_limits<double>::infinity())) {
            return false;
        }
        const kmath_vect u = directionAtSector(bestAt_);
        const Ends top = endsAt(u, 1.0, layer_, layerCount_);
        const Ends bottom = endsAt(u, -1.0, layer_, layerCount_);
        double lowest = std::numeric_limits<double>::infinity();
        double highest = -std::numeric_limits<double>::infinity();
        *a = -1;
        *b = -1;
        for (int32_t i = 0; i < set_.count; ++i) {
            if (std::find(top.indices, top.indices + k_, i) != top.indices + k_ ||
                std::find(bottom.indices, bottom.indices + k_, i) != bottom.indices + k_) {
                continue;
            }
            const double along = -u.y * set_.points[i].x + u.x * set_.points[i].y;
            if (along < lowest) {
                lowest = along;
                *a = i;
            }
            if (along > highest) {
                highest = along;
                *b = i;
            }
        }
        return *a >= 0 && *b >= 0 && *a != *b;
    }

    // True when no window across the normal u (not (0, 0)) can have a
    // residual sum below bestSum - slack (WindowScreen::worthSorting's test).
    bool rulesOut(const kmath_vect& u, double bestSum) const { return rulesOutAt(DirectionFan::pseudoAngle(u), bestSum); }

    // The same for the normal at pseudo-angle `angle`.
    bool rulesOutAt(double angle, double bestSum) const {
        const double at = angle * (kDirections / 4);
        const int32_t j = std::min(kDirections - 1, static_cast<int32_t>(at));
        const double threshold = bestSum - slack_;
        if (slots_[j] < 0 || nodeFloors_ == nullptr) {
            return floors_[j] >= threshold;
        }
        double fraction = at - j;
        int32_t node = slots_[j];
        for (;;) {
            const double scaled = fraction * kSubsectors;
            const int32_t s = std::clamp(static_cast<int32_t>(scaled), 0, kSubsectors - 1);
            const int32_t child = nodeChildren_[node * kSubsectors + s];
            if (child < 0) {
                return nodeFloors_[node * kNodeDoubles + s] >= threshold;
            }
            fraction = std::clamp(scaled - s, 0.0, 1.0);
            node = child;
        }
    }

private:
    // The k + 1 largest keys (descending) and their points at one direction.
    struct Ends {
        double keys[DirectionFan::kMaxDepth];
        int32_t indices[DirectionFan::kMaxDepth];
    };

    // The first k points of two descending lists are the same, in the same
    // order, each (and the k-th against the rest) more than margin apart.
    bool sameEnds(const double* keysA, const int32_t* indicesA, const double* keysB, const int32_t* indicesB) const {
        for (int32_t i = 0; i < k_; ++i) {
            if (indicesA[i] != indicesB[i] || !(keysA[i] - keysA[i + 1] > margin_) ||
                !(keysB[i] - keysB[i + 1] > margin_)) {
                return false;
            }
        }
        return true;
    }

    double floorOf(const int32_t* top, const int32_t* bottom) const {
        kmath_vect topPoints[kMaxTrimmed];
        kmath_vect bottomPoints[kMaxTrimmed];
        for (int32_t i = 0; i < k_; ++i) {
            topPoints[i] = set_.points[top[i]];
            bottomPoints[i] = set_.points[bottom[i]];
        }
        return screen_.windowsFloor(topPoints, bottomPoints, -std::numeric_limits<double>::infinity());
    }

    // Keys about the centre across u, negated when `sign` is -1.
    double keyOf(int32_t i, const kmath_vect& u, double sign) const {
        const kmath_vect& p = set_.points[i];
        return sign * (u.x * (p.x - centre_.x) + u.y * (p.y - centre_.y));
    }

    // The layer points that can be among the k + 1 largest keys (sign 1) or
    // smallest (sign -1) for some unit normal between a and b; returns their
    // number, written to out. For u = alpha a + beta b with alpha, beta >= 0,
    // 1 <= alpha + beta <= 1 / cos(half the angle from a to b), so each
    // point's key lies between bounds read off its keys at a and b.
    int32_t reachable(const kmath_vect& a, const kmath_vect& b, double sign, int32_t* out) const {
        const double halfCosine = std::sqrt(std::max(0.0, 0.5 * (1.0 + (a.x * b.x + a.y * b.y))));
        const double stretch = (1.0 + 1e-12) / halfCosine;
        double lows[DirectionFan::kMaxDepth];
        int32_t filled = 0;
        const int32_t depth = k_ + 1;
        for (int32_t n = 0; n < layerCount_; ++n) {
            const double ka = keyOf(layer_[n], a, sign);
            const double kb = keyOf(layer_[n], b, sign);
            const double low = std::min(ka, kb) >= 0.0 ? std::min(ka, kb) : stretch * std::min(ka, kb);
            if (filled == depth && !(low > lows[depth - 1])) {
                continue;
            }
            int32_t at = filled < depth ? filled++ : depth - 1;
            while (at > 0 && low > lows[at - 1]) {
                lows[at] = lows[at - 1];
                --at;
            }
            lows[at] = low;
        }
        const double reached = filled == depth ? lows[depth - 1] - margin_ : -std::numeric_limits<double>::infinity();
        int32_t count = 0;
        for (int32_t n = 0; n < layerCount_; ++n) {
            const double ka = keyOf(layer_[n], a, sign);
            const double kb = keyOf(layer_[n], b, sign);
            const double high = std::max(ka, kb) >= 0.0 ? stretch * std::max(ka, kb) : std::max(ka, kb);
            if (high >= reached) {
                out[count++] = layer_[n];
            }
        }
        return count;
    }

    // The k + 1 largest keys among the candidates at u.
    Ends endsAt(const kmath_vect& u, double sign, const int32_t* candidates, int32_t count) const {
        Ends ends{};
        const int32_t depth = k_ + 1;
        int32_t filled = 0;
        for (int32_t n = 0; n < count; ++n) {
            const double key = keyOf(candidates[n], u, sign);
            if (filled == depth && !(key > ends.keys[depth - 1])) {
                continue;
            }
            int32_t at = filled < depth ? filled++ : depth - 1;
            while (at > 0 && key > ends.keys[at - 1]) {
                ends.keys[at] = ends.keys[at - 1];
                ends.indices[at] = ends.indices[at - 1];
                --at;
            }
            ends.keys[at] = key;
            ends.indices[at] = candidates[n];
        }
        return ends;
    }

    static constexpr int32_t kNodeDoubles = kSubsectors + 2;

    // The unit direction at `at` sectors from direction 0.
    static kmath_vect directionAtSector(double at) {
        const double t = at * (4.0 / kDirections);
        return DirectionFan::directionAt(t < 0.0 ? t + 4.0 : (t >= 4.0 ? t - 4.0 : t));
    }

    // Sizes the node vectors for `nodes` nodes, new children -1.
    kStatus growNodes(int32_t nodes) {
        int32_t before = 0;
        KORFIT_CHECK(kstd_vector32_getSize(nodeInts_, &before));
        KORFIT_CHECK(kstd_vectord_resize(nodeDoubles_, nodes * kNodeDoubles, nullptr));
        KORFIT_CHECK(kstd_vector32_resize(nodeInts_, nodes * kSubsectors));
        KORFIT_CHECK(kstd_vectord_getBegin(nodeDoubles_, &nodeFloors_));
        KORFIT_CHECK(kstd_vector32_getBegin(nodeInts_, &nodeChildren_));
        std::fill(nodeChildren_ + before, nodeChildren_ + nodes * kSubsectors, -1);
        return 0;
    }

    // Decides the kSubsectors finer cones of a node's cone.
    void cutCone(int32_t node) {
        double* floors = nodeFloors_ + node * kNodeDoubles;
        const double start = floors[kSubsectors];
        const double width = floors[kSubsectors + 1];
        // Finer cone s spans finer directions s - 1 .. s + 2, all inside the
        // cone's own span from one width before it to two after its start.
        const kmath_vect a = directionAtSector(start - width);
        const kmath_vect b = directionAtSector(start + 2.0 * width);
        int32_t* top = candidates_;
        int32_t* bottom = candidates_ + layerCount_;
        const int32_t topCount = reachable(a, b, 1.0, top);
        const int32_t bottomCount = reachable(a, b, -1.0, bottom);
        Ends topEnds[kSubsectors + 3];
        Ends bottomEnds[kSubsectors + 3];
        for (int32_t e = 0; e < kSubsectors + 3; ++e) {
            const kmath_vect u = directionAtSector(start + (e - 1) * (width / kSubsectors));
            topEnds[e] = endsAt(u, 1.0, top, topCount);
            bottomEnds[e] = endsAt(u, -1.0, bottom, bottomCount);
        }
        for (int32_t s = 0; s < kSubsectors; ++s) {
            const Ends& topFirst = topEnds[s];
            const Ends& topLast = topEnds[s + 3];
            const Ends& bottomFirst = bottomEnds[s];
            const Ends& bottomLast = bottomEnds[s + 3];
            const double floor = sameEnds(topFirst.keys, topFirst.indices, topLast.keys, topLast.indices) &&
                                sameEnds(bottomFirst.keys, bottomFirst.indices, bottomLast.keys, bottomLast.indices)
                            ? floorOf(topFirst.indices, bottomFirst.indices)
                            : std::numeric_limits<double>::quiet_NaN();
            floors[s] = floor;
            noteCone(floor, start + (s + 0.5) * (width / kSubsectors));
        }
    }

    void noteCone(double floor, double at) {
        if (floor < bestFloor_) {
            bestFloor_ = floor;
            bestAt_ = at;
        }
    }

    const SearchPoints& set_;
    int32_t k_;
    const WindowScreen& screen_;
    const int32_t* layer_;
    int32_t layerCount_;
    DirectionFan fan_;
    double* floors_;
    int32_t* slots_;
    int32_t* candidates_;
    kstd_vectord* nodeDoubles_ = nullptr;
    kstd_vector32* nodeInts_ = nullptr;
    double* nodeFloors_ = nullptr;
    int32_t* nodeChildren_ = nullptr;
    double slack_;
    double margin_ = 0.0;
    kmath_vect centre_{0.0, 0.0};
    int32_t undecided_ = 0;
    double bestFloor_ = std::numeric_limits<double>::infinity();
    double bestAt_ = 0.0;
};

}  // namespace korfit::line
