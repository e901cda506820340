// The line searches written out step by step as their definition states
// them, for comparison with the library's faster searches:
//
// - the exhaustive search over every combination of k = 1..3 left-out points
//   in lexicographic order, each candidate's line and residual built from
//   its moments;
// - the pair searches: for every pair J < M of points with a nonzero normal,
//   all points sorted across it (descending key, equal keys by ascending
//   index, NaN keys last), then the k + 1 windows (least squares, sliding
//   moments) or bands (minimum zone).
//
// The arithmetic is the definition's, including the library's documented
// choices (moments about the first point, the slot rule of the sliding
// window), so that equal candidates give equal bits. Every candidate's value
// is recorded, so that a test can tell whether the winner is a tie within
// rounding.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "korrt/geometry.h"

namespace korfit_test::pairref {

using Points = std::vector<kmath_vect>;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A line as the library stores it: c*y - s*x = distance.
struct Line {
    double c = 1.0;
    double s = 0.0;
    double distance = 0.0;
    bool operator==(const Line&) const = default;
};

struct Outcome {
    bool found = false;  // false: the definition's kmath_errDegenerate
    bool failedCandidate = false;  // exhaustive: a candidate failed the fit
    Line line;
    double rms = kInfinity;
    std::vector<int32_t> indices;
};

// ---- moments and the least-squares line --------------------------------

struct Moments {
    int32_t count = 0;
    double sx = 0.0;
    double sy = 0.0;
    double sxx = 0.0;
    double syy = 0.0;
    double sxy = 0.0;
    kmath_vect origin{0.0, 0.0};

    void add(const kmath_vect& p) {
        const double dx = p.x - origin.x;
        const double dy = p.y - origin.y;
        count += 1;
        sx += dx;
        sy += dy;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    void remove(const kmath_vect& p) {
        const double dx = p.x - origin.x;
        const double dy = p.y - origin.y;
        count -= 1;
        sx -= dx;
        sy -= dy;
        sxx -= dx * dx;
        syy -= dy * dy;
        sxy -= dx * dy;
    }
};

// The principal-axis line through the centroid, d >= 0; false when the set
// has fewer than 2 points or an isotropic scatter.
inline bool lineOf(const Moments& m, Line* line) {
    if (m.count < 2) {
        return false;
    }
    const double reciprocal = 1.0 / m.count;
    const double mx = m.sx * reciprocal;
    const double my = m.sy * reciprocal;
    const double b = 2.0 * (m.sxy - m.sx * my);
    const double a = (m.sxx - m.sx * mx) - (m.syy - m.sy * my);
    if (a == 0.0 && b == 0.0) {
        return false;
    }
    const double q = a / std::sqrt(a * a + b * b);
    double s = std::sqrt((1.0 - q) * 0.5);
    double c = std::sqrt((1.0 + q) * 0.5);
    if (b < 0.0) {
        c = -c;
    }
    double d = c * (m.origin.y + my) - s * (m.origin.x + mx);
    if (d < 0.0) {
        c = -c;
        s = -s;
        d = -d;
    }
    *line = Line{c, s, d};
    return true;
}

inline double residualSum(const Moments& m, const Line& line) {
    const double c = line.c;
    const double s = line.s;
    const double d = line.distance - (c * m.origin.y - s * m.origin.x);
    return s * s * m.sxx + c * c * m.syy + 2.0 * d * (s * m.sx - c * m.sy) + d * d * m.count - 2.0 * s * c * m.sxy;
}

// The moments of the fit of all points, summed as the library documents:
// four partial sums per moment, point i in sum i mod 4 (the last count mod 4
// points in sums 0, 1, 2), added up as (s0 + s1) + (s2 + s3).
inline Moments interleavedMoments(const Points& points) {
    Moments total;
    if (points.empty()) {
        return total;
    }
    total.origin = points[0];
    Moments partial[4];
    const size_t whole = points.size() - points.size() % 4;
    for (size_t i = 0; i < points.size(); ++i) {
        Moments& m = partial[i < whole ? i % 4 : i - whole];
        m.origin = points[0];
        m.add(points[i]);
    }
    const auto sum = [&](double Moments::*field) {
        return (partial[0].*field + partial[1].*field) + (partial[2].*field + partial[3].*field);
    };
    total.count = static_cast<int32_t>(points.size());
    total.sx = sum(&Moments::sx);
    total.sy = sum(&Moments::sy);
    total.sxx = sum(&Moments::sxx);
    total.syy = sum(&Moments::syy);
    total.sxy = sum(&Moments::sxy);
    return total;
}

// ---- the exhaustive search ----------------------------------------------

struct ExhaustiveRun {
    Outcome outcome;
};

inline ExhaustiveRun exhaustive(const Points& points, int32_t k) {
    ExhaustiveRun run;
    const auto n = static_cast<int32_t>(points.size());
    if (n <= k) {
        run.outcome.found = true;  // nothing searched: success, rms +infinity
        return run;
    }
    Moments all;
    all.origin = points[0];
    for (const kmath_vect& p : points) {
        all.add(p);
    }
    std::vector<int32_t> chosen(static_cast<size_t>(k));
    std::vector<int32_t> best;
    bool failed = false;
    auto visit = [&](const Moments& subset) {
        Line line;
        if (!lineOf(subset, &line)) {
            failed = true;
            return;
        }
        const double sum = residualSum(subset, line);
        const double rms = std::sqrt(std::fabs(sum) / (n - k));
        if (rms < run.outcome.rms) {
            run.outcome.rms = rms;
            run.outcome.line = line;
            best = chosen;
        }
    };
    // Each level works on its own copy of the moments.
    auto level = [&](auto&& self, const Moments& moments, int32_t depth, int32_t first) -> void {
        for (int32_t i = first; i <= n - (k - depth) && !failed; ++i) {
            chosen[static_cast<size_t>(depth)] = i;
            Moments subset = moments;
            subset.remove(points[static_cast<size_t>(i)]);
            if (depth + 1 == k) {
                visit(subset);
            } else {
                self(self, subset, depth + 1, i + 1);
            }
        }
    };
    level(level, all, 0, 0);
    run.outcome.found = !failed;
    run.outcome.failedCandidate = failed;
    run.outcome.indices = best;
    return run;
}

// ---- the pair searches --------------------------------------------------

struct Element {
    kmath_vect point;
    double key;
    int32_t index;
};

inline bool sortsBefore(const Element& a, const Element& b) {
    const bool nanA = std::isnan(a.key);
    const bool nanB = std::isnan(b.key);
    if (nanA != nanB) {
        return nanB;
    }
    if (!nanA) {
        const double t = b.key - a.key;
        if (t > 0.0) {
            return false;
        }
        if (t < 0.0) {
            return true;
        }
    }
    return a.index < b.index;
}

// One candidate of a pair search: its value and where it was found.
struct PairCandidate {
    double value;
    int32_t j;
    int32_t m;
    int32_t l;
};

struct PairRun {
    Outcome outcome;
    std::vector<PairCandidate> candidates;
};

enum class Search { MinimumZone, SortedWindows };

// The sorted elements across pair (J, M), or false when its normal is 0.
inline bool sortedAcross(const Points& points, int32_t j, int32_t m, Search search, std::vector<Element>& elements,
                         kmath_vect* direction) {
    const kmath_vect d{points[static_cast<size_t>(m)].x - points[static_cast<size_t>(j)].x,
                       points[static_cast<size_t>(m)].y - points[static_cast<size_t>(j)].y};
    kmath_vect u{-d.y, d.x};
    if (u.x == 0.0 && u.y == 0.0) {
        return false;
    }
    if (search == Search::MinimumZone) {
        const double length = std::hypot(u.x, u.y);
        u = kmath_vect{u.x / length, u.y / length};
    }
    elements.clear();
    for (size_t i = 0; i < points.size(); ++i) {
        elements.push_back({points[i], points[i].x * u.x + points[i].y * u.y, static_cast<int32_t>(i)});
    }
    std::sort(elements.begin(), elements.end(), [](const Element& a, const Element& b) { return sortsBefore(a, b); });
    *direction = d;
    return true;
}

inline std::vector<int32_t> trimmedOf(const std::vector<Element>& elements, int32_t l, int32_t kept) {
    std::vector<int32_t> trimmed;
    for (int32_t i = 0; i < l; ++i) {
        trimmed.push_back(elements[static_cast<size_t>(i)].index);
    }
    for (size_t i = static_cast<size_t>(l + kept); i < elements.size(); ++i) {
        trimmed.push_back(elements[i].index);
    }
    return trimmed;
}

// The line of a band across direction d with centre `distance`.
inline Line bandLine(const kmath_vect& d, double distance) {
    double angle = 0.0;
    if (!(d.x == 0.0 && d.y == 0.0)) {
        angle = std::atan2(d.y, d.x);
        if (angle == -std::numbers::pi) {
            angle = std::numbers::pi;
        }
    }
    return Line{std::cos(angle), std::sin(angle), distance};
}

// Both pair searches for every k in `ks` at once (one sort per pair).
inline std::vector<PairRun> pairSearches(const Points& points, const std::vector<int32_t>& ks, Search search) {
    const auto n = static_cast<int32_t>(points.size());
    std::vector<PairRun> runs(ks.size());
    struct Best {
        std::vector<kmath_vect> window;
        Line line;
    };
    std::vector<Best> best(ks.size());
    std::vector<Element> elements;
    for (int32_t j = 0; j < n; ++j) {
        for (int32_t m = j + 1; m < n; ++m) {
            kmath_vect d;
            if (!sortedAcross(points, j, m, search, elements, &d)) {
                continue;
            }
            for (size_t r = 0; r < ks.size(); ++r) {
                const int32_t k = ks[r];
                const int32_t kept = n - k;
                if (kept < 1 || (search == Search::SortedWindows && kept < 2)) {
                    continue;
                }
                PairRun& run = runs[r];
                if (search == Search::MinimumZone) {
                    for (int32_t l = 0; l <= k; ++l) {
                        const double top = elements[static_cast<size_t>(l)].key;
                        const double bottom = elements[static_cast<size_t>(kept + l - 1)].key;
                        const double halfWidth = std::fabs(top - bottom) * 0.5;
                        run.candidates.push_back({halfWidth, j, m, l});
                        if (halfWidth < run.outcome.rms) {
                            run.outcome.rms = halfWidth;
                            run.outcome.found = true;
                            run.outcome.line = bandLine(d, (top + bottom) * 0.5);
                            run.outcome.indices = trimmedOf(elements, l, kept);
                        }
                    }
                    continue;
                }
                Moments moments;
                moments.origin = points[0];
                std::vector<kmath_vect> window(static_cast<size_t>(kept));
                for (int32_t i = 0; i < kept; ++i) {
                    window[static_cast<size_t>(i)] = elements[static_cast<size_t>(i)].point;
                    moments.add(elements[static_cast<size_t>(i)].point);
                }
                for (int32_t l = 0; l <= k; ++l) {
                    if (l > 0) {
                        const kmath_vect& entering = elements[static_cast<size_t>(kept + l - 1)].point;
                        moments.remove(elements[static_cast<size_t>(l - 1)].point);
                        moments.add(entering);
                        window[static_cast<size_t>((l - 1) % kept)] = entering;
                    }
                    Line line;
                    if (!lineOf(moments, &line)) {
                        continue;
                    }
                    const double rms = std::sqrt(std::fabs(residualSum(moments, line)) / kept);
                    run.candidates.push_back({rms, j, m, l});
                    if (rms < run.outcome.rms) {
                        run.outcome.rms = rms;
                        run.outcome.found = true;
                        best[r].line = line;
                        best[r].window = window;
                        run.outcome.indices = trimmedOf(elements, l, kept);
                    }
                }
            }
        }
    }
    if (search == Search::SortedWindows) {
        // The reported rms comes from the best window's points.
        for (size_t r = 0; r < ks.size(); ++r) {
            PairRun& run = runs[r];
            if (!run.outcome.found) {
                continue;
            }
            const Line& line = best[r].line;
            const kmath_vect origin = points[0];
            const double d = line.distance - (line.c * origin.y - line.s * origin.x);
            double sum = 0.0;
            for (const kmath_vect& p : best[r].window) {
                const double residual = line.s * (p.x - origin.x) - line.c * (p.y - origin.y) + d;
                sum += residual * residual;
            }
            run.outcome.rms = std::sqrt(sum / static_cast<double>(best[r].window.size()));
            run.outcome.line = line;
        }
    }
    return runs;
}

// The outcome of the minimum-zone candidate (J, M, l), as the search would
// report it had that candidate won; `elements` sorted across (J, M).
inline Outcome zoneOutcomeOfSorted(const Points& points, int32_t k, const PairCandidate& candidate,
                                   const std::vector<Element>& elements) {
    const kmath_vect d{points[static_cast<size_t>(candidate.m)].x - points[static_cast<size_t>(candidate.j)].x,
                       points[static_cast<size_t>(candidate.m)].y - points[static_cast<size_t>(candidate.j)].y};
    Outcome outcome;
    const auto kept = static_cast<int32_t>(points.size()) - k;
    const double top = elements[static_cast<size_t>(candidate.l)].key;
    const double bottom = elements[static_cast<size_t>(kept + candidate.l - 1)].key;
    outcome.found = true;
    outcome.rms = std::fabs(top - bottom) * 0.5;
    outcome.line = bandLine(d, (top + bottom) * 0.5);
    outcome.indices = trimmedOf(elements, candidate.l, kept);
    return outcome;
}

// The outcome of the sorted-window candidate (J, M, l), as the search would
// report it had that candidate won; `elements` sorted across (J, M).
inline Outcome windowOutcomeOfSorted(const Points& points, int32_t k, const PairCandidate& candidate,
                                     const std::vector<Element>& elements) {
    const auto kept = static_cast<int32_t>(points.size()) - k;
    Moments moments;
    moments.origin = points[0];
    std::vector<kmath_vect> window(static_cast<size_t>(kept));
    for (int32_t i = 0; i < kept; ++i) {
        window[static_cast<size_t>(i)] = elements[static_cast<size_t>(i)].point;
        moments.add(elements[static_cast<size_t>(i)].point);
    }
    for (int32_t l = 1; l <= candidate.l; ++l) {
        const kmath_vect& entering = elements[static_cast<size_t>(kept + l - 1)].point;
        moments.remove(elements[static_cast<size_t>(l - 1)].point);
        moments.add(entering);
        window[static_cast<size_t>((l - 1) % kept)] = entering;
    }
    Outcome outcome;
    if (!lineOf(moments, &outcome.line)) {
        return outcome;
    }
    const kmath_vect origin = points[0];
    const Line& line = outcome.line;
    const double d = line.distance - (line.c * origin.y - line.s * origin.x);
    double sum = 0.0;
    for (const kmath_vect& p : window) {
        const double residual = line.s * (p.x - origin.x) - line.c * (p.y - origin.y) + d;
        sum += residual * residual;
    }
    outcome.found = true;
    outcome.rms = std::sqrt(sum / kept);
    outcome.indices = trimmedOf(elements, candidate.l, kept);
    return outcome;
}

}  // namespace korfit_test::pairref
