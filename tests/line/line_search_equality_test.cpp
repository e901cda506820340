// The searches against the same searches written out candidate by candidate
// (tests/support/line_pair_reference.h): the exhaustive search (k = 1..3),
// the sorted windows (k = 4..6) and the minimum zone (k = 0..6) return the
// same line, rms and ignoredIndices, bit for bit, on random, collinear,
// duplicated, integer-grid and outlier-laden sets of up to 300 points.
//
// The minimum-zone search measures only the pairs that can win. Where two
// different outcomes (line or trimmed points) have half widths within
// rounding of each other, the winner is decided by rounding; then the
// library's outcome must be one of those near-optimal candidates exactly,
// as the reference would report it had that candidate won.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "line_fit_harness.h"
#include "line_pair_reference.h"
#include "line_reference.h"

namespace korfit_test {
namespace {

using pairref::Outcome;

uint64_t bitsOf(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof(bits));
    return bits;
}

Outcome outcomeOf(const LineResult& result) {
    Outcome outcome;
    outcome.found = true;
    outcome.line = pairref::Line{result.cosine(), result.sine(), result.distance()};
    outcome.rms = result->rms;
    outcome.indices = result.indices();
    return outcome;
}

bool sameBits(const Outcome& a, const Outcome& b) {
    return bitsOf(a.line.c) == bitsOf(b.line.c) && bitsOf(a.line.s) == bitsOf(b.line.s) &&
           bitsOf(a.line.distance) == bitsOf(b.line.distance) && bitsOf(a.rms) == bitsOf(b.rms) &&
           a.indices == b.indices;
}

void expectSame(const Outcome& expected, const Outcome& actual) {
    EXPECT_EQ(bitsOf(actual.line.c), bitsOf(expected.line.c)) << actual.line.c << " vs " << expected.line.c;
    EXPECT_EQ(bitsOf(actual.line.s), bitsOf(expected.line.s)) << actual.line.s << " vs " << expected.line.s;
    EXPECT_EQ(bitsOf(actual.line.distance), bitsOf(expected.line.distance))
        << actual.line.distance << " vs " << expected.line.distance;
    EXPECT_EQ(bitsOf(actual.rms), bitsOf(expected.rms)) << actual.rms << " vs " << expected.rms;
    EXPECT_EQ(actual.indices, expected.indices);
}

// ---- the sets -------------------------------------------------------------

struct NamedSet {
    const char* name;
    Points points;
};

void shuffle(Random& random, Points& points) {
    for (size_t i = points.size(); i > 1; --i) {
        std::swap(points[i - 1], points[static_cast<size_t>(random.below(static_cast<int32_t>(i)))]);
    }
}

// `largest`: the size of the random and outlier-laden sets; the others have
// about 90 points, or about 60 when `largest` is below 90.
std::vector<NamedSet> equalitySets(int32_t largest) {
    const bool small = largest < 90;
    std::vector<NamedSet> sets;
    {
        Random random(1301);
        sets.push_back({"random box", uniformPoints(random, largest / 2, -40.0, 40.0)});
    }
    {
        // On the line y = x / 2 + 3 exactly, in shuffled order.
        Random random(1302);
        Points points;
        for (int32_t i = 0; i < (small ? 60 : 90); ++i) {
            points.push_back(kmath_vect{i - 45.0, 0.5 * (i - 45.0) + 3.0});
        }
        shuffle(random, points);
        sets.push_back({"collinear", points});
    }
    {
        Random random(1303);
        Points points = uniformPoints(random, small ? 34 : 50, -10.0, 10.0);
        const Points copy = points;
        points.insert(points.end(), copy.begin(), copy.begin() + (small ? 26 : 40));
        shuffle(random, points);
        sets.push_back({"duplicated", points});
    }
    {
        Random random(1304);
        Points points;
        for (int32_t x = 0; x < (small ? 8 : 10); ++x) {
            for (int32_t y = 0; y < (small ? 8 : 9); ++y) {
                points.push_back(kmath_vect{3.0 * x - 7.0, 2.0 * y + 1.0});
            }
        }
        shuffle(random, points);
        sets.push_back({"integer grid", points});
    }
    {
        Random random(1305);
        Points points = noisyLine(random, largest - 12, {500.0, -200.0}, 0.4, 300.0, 0.25);
        for (int32_t i = 0; i < 12; ++i) {
            const double side = i % 2 == 0 ? 1.0 : -1.0;
            const auto at = static_cast<size_t>(random.below(static_cast<int32_t>(points.size())));
            points.insert(points.begin() + static_cast<std::ptrdiff_t>(at),
                          pointBeside({500.0, -200.0}, 0.4, random.uniform(-150.0, 150.0),
                                      side * random.uniform(5.0, 60.0)));
        }
        sets.push_back({"outlier-laden", points});
    }
    return sets;
}

// ---- exhaustive -----------------------------------------------------------

TEST(LineSearchEquality, ExhaustiveSearchIsTheCandidateByCandidateSearch) {
    for (const NamedSet& set : equalitySets(300)) {
        for (int32_t k = 1; k <= 3; ++k) {
            // k = 3 over 300 points is 4.5 million subsets: the reference
            // runs it on the first 150.
            const size_t size = k == 3 ? std::min<size_t>(set.points.size(), 150) : set.points.size();
            const Points points(set.points.begin(), set.points.begin() + static_cast<std::ptrdiff_t>(size));
            SCOPED_TRACE(testing::Message() << set.name << ", " << size << " points, k = " << k);
            const pairref::ExhaustiveRun reference = pairref::exhaustive(points, k);
            LineResult result;
            const kStatus status = fitLine(points, lineParams(k), result);
            if (!reference.outcome.found) {
                EXPECT_EQ(status, kmath_errDegenerate);
                continue;
            }
            ASSERT_EQ(status, 0);
            expectSame(reference.outcome, outcomeOf(result));
        }
    }
}

// Far from the origin the line's distance carries the rounding of the offset
// into every candidate's residual sum; the scores must allow for it.
TEST(LineSearchEquality, ExhaustiveSearchIsTheCandidateByCandidateSearchFarFromTheOrigin) {
    std::vector<NamedSet> sets = equalitySets(100);
    // Exactly collinear and small (spread about 0.1): every subset's residual
    // sum is rounding, most of it the offset's in the line's distance.
    Points small;
    for (const kmath_vect& p : sets[1].points) {
        small.push_back(kmath_vect{std::ldexp(p.x, -10), std::ldexp(p.y, -10)});
    }
    sets.push_back({"small collinear", small});
    for (const kmath_vect offset : {kmath_vect{1e6, -2e6}, kmath_vect{-1e8, 1e8}}) {
        for (const NamedSet& set : sets) {
            Points points;
            for (const kmath_vect& p : set.points) {
                points.push_back(kmath_vect{p.x + offset.x, p.y + offset.y});
            }
            for (int32_t k = 1; k <= 3; ++k) {
                SCOPED_TRACE(testing::Message() << set.name << " at (" << offset.x << ", " << offset.y << "), k = " << k);
                const pairref::ExhaustiveRun reference = pairref::exhaustive(points, k);
                LineResult result;
                const kStatus status = fitLine(points, lineParams(k), result);
                if (!reference.outcome.found) {
                    EXPECT_EQ(status, kmath_errDegenerate);
                    continue;
                }
                ASSERT_EQ(status, 0);
                expectSame(reference.outcome, outcomeOf(result));
            }
        }
    }
}

// ---- sorted windows ---------------------------------------------------------

// The same window seen from many pair directions is summed in different
// orders: its residual differs by rounding from one pair to the next, and
// the search screens such pairs out. Windows whose residual sums lie within
// this bound of the best (a few roundings per point of the spread about the
// first point, plus the rounding of the line's distance far from the
// origin) are ties.
double windowTieTolerance(const Points& points, int32_t k) {
    double spread = 0.0;
    double reach = 0.0;
    for (const kmath_vect& p : points) {
        const double dx = p.x - points[0].x;
        const double dy = p.y - points[0].y;
        spread += dx * dx + dy * dy;
        reach = std::max(reach, std::fabs(p.x) + std::fabs(p.y));
    }
    const auto n = static_cast<double>(points.size());
    const double distance = 8.0 * kEps * reach;
    return 4.0 * ((4.0 * (n + k) + 256.0) * kEps * spread + 4.0 * n * distance * distance);
}

void expectWindowOutcome(const Points& points, int32_t k, const pairref::PairRun& run, const Outcome& actual,
                         int32_t& ties) {
    const double kept = static_cast<double>(points.size()) - k;
    double best = kInf;
    for (const pairref::PairCandidate& candidate : run.candidates) {
        best = std::min(best, candidate.value);
    }
    const double limit = best * best * kept + windowTieTolerance(points, k);
    std::vector<Outcome> near;
    bool tie = false;
    std::vector<pairref::Element> elements;
    int32_t sortedJ = -1;
    int32_t sortedM = -1;
    for (size_t c = 0; c < run.candidates.size(); ++c) {
        const pairref::PairCandidate& candidate = run.candidates[c];
        if (!(candidate.value * candidate.value * kept <= limit)) {
            continue;
        }
        if (near.empty() || candidate.j != sortedJ || candidate.m != sortedM) {
            kmath_vect d;
            pairref::sortedAcross(points, candidate.j, candidate.m, pairref::Search::SortedWindows, elements, &d);
            sortedJ = candidate.j;
            sortedM = candidate.m;
        }
        Outcome outcome = pairref::windowOutcomeOfSorted(points, k, candidate, elements);
        tie = tie || !sameBits(outcome, run.outcome);
        near.push_back(outcome);
    }
    if (!tie) {
        expectSame(run.outcome, actual);
        return;
    }
    ++ties;
    const bool amongNear = std::any_of(near.begin(), near.end(), [&](const Outcome& o) { return sameBits(o, actual); });
    EXPECT_TRUE(amongNear) << "the outcome is none of the " << near.size() << " near-optimal windows";
}

TEST(LineSearchEquality, SortedWindowsAreThePairSearch) {
    for (const NamedSet& set : equalitySets(72)) {
        const std::vector<int32_t> ks = {4, 5, 6};
        const std::vector<pairref::PairRun> runs =
            pairref::pairSearches(set.points, ks, pairref::Search::SortedWindows);
        int32_t ties = 0;
        for (size_t r = 0; r < ks.size(); ++r) {
            SCOPED_TRACE(testing::Message() << set.name << ", k = " << ks[r]);
            LineResult result;
            const kStatus status = fitLine(set.points, lineParams(ks[r]), result);
            if (!runs[r].outcome.found) {
                EXPECT_EQ(status, kmath_errDegenerate);
                continue;
            }
            ASSERT_EQ(status, 0);
            expectWindowOutcome(set.points, ks[r], runs[r], outcomeOf(result), ties);
        }
        std::printf("[ sorted windows ] %s: %d of %zu k values decided among ties\n", set.name, ties, ks.size());
    }
}

// ---- minimum zone -----------------------------------------------------------

// Keys are dot products of the points with a unit normal: each carries a few
// roundings of |x| + |y|, and a half width those of two keys. Candidates
// within 64 such roundings of the best are ties that rounding decides.
double zoneTieTolerance(const Points& points) {
    double reach = 0.0;
    for (const kmath_vect& p : points) {
        reach = std::max(reach, std::fabs(p.x) + std::fabs(p.y));
    }
    return 64.0 * kEps * reach;
}

void expectZoneOutcome(const Points& points, int32_t k, const pairref::PairRun& run, const Outcome& actual,
                       int32_t& ties) {
    const double tolerance = zoneTieTolerance(points);
    // The near-optimal candidates' outcomes, one sort per pair.
    std::vector<Outcome> near;
    bool tie = false;
    std::vector<pairref::PairCandidate> close;
    for (const pairref::PairCandidate& candidate : run.candidates) {
        if (candidate.value <= run.outcome.rms + tolerance) {
            close.push_back(candidate);
        }
    }
    std::vector<pairref::Element> elements;
    for (size_t c = 0; c < close.size(); ++c) {
        if (c == 0 || close[c].j != close[c - 1].j || close[c].m != close[c - 1].m) {
            kmath_vect d;
            pairref::sortedAcross(points, close[c].j, close[c].m, pairref::Search::MinimumZone, elements, &d);
        }
        Outcome outcome = pairref::zoneOutcomeOfSorted(points, k, close[c], elements);
        tie = tie || !(outcome.line == run.outcome.line && outcome.indices == run.outcome.indices);
        near.push_back(outcome);
    }
    if (!tie) {
        expectSame(run.outcome, actual);
        return;
    }
    ++ties;
    EXPECT_NEAR(actual.rms, run.outcome.rms, tolerance);
    const bool amongNear = std::any_of(near.begin(), near.end(), [&](const Outcome& o) { return sameBits(o, actual); });
    EXPECT_TRUE(amongNear) << "the outcome is none of the " << near.size() << " near-optimal candidates";
}

TEST(LineSearchEquality, MinimumZoneIsThePairSearch) {
    const std::vector<int32_t> ks = {0, 1, 2, 3, 4, 5, 6};
    for (const NamedSet& set : equalitySets(300)) {
        const std::vector<pairref::PairRun> runs = pairref::pairSearches(set.points, ks, pairref::Search::MinimumZone);
        int32_t ties = 0;
        for (size_t r = 0; r < ks.size(); ++r) {
            SCOPED_TRACE(testing::Message() << set.name << ", " << set.points.size() << " points, k = " << ks[r]);
            LineResult result;
            ASSERT_EQ(fitLine(set.points, lineParams(ks[r], 1), result), 0);
            ASSERT_TRUE(runs[r].outcome.found);
            expectZoneOutcome(set.points, ks[r], runs[r], outcomeOf(result), ties);
        }
        std::printf("[ minimum zone ] %s: %d of %zu k values decided among ties\n", set.name, ties, ks.size());
    }
}

// The same on translated and scaled copies of the outlier-laden set, where
// the keys carry the offset's rounding.
TEST(LineSearchEquality, MinimumZoneIsThePairSearchFarFromTheOrigin) {
    const Points base = equalitySets(150).back().points;
    const std::vector<int32_t> ks = {0, 2, 5};
    struct Placement {
        double scale;
        kmath_vect offset;
    };
    for (const Placement& placement : {Placement{1.0, {1e6, -3e6}}, Placement{0x1.0p-20, {1e8, 1e8}},
                                       Placement{0x1.0p+20, {0.0, 0.0}}}) {
        Points points;
        for (const kmath_vect& p : base) {
            points.push_back(kmath_vect{p.x * placement.scale + placement.offset.x,
                                        p.y * placement.scale + placement.offset.y});
        }
        const std::vector<pairref::PairRun> runs = pairref::pairSearches(points, ks, pairref::Search::MinimumZone);
        int32_t ties = 0;
        for (size_t r = 0; r < ks.size(); ++r) {
            SCOPED_TRACE(testing::Message() << "scale " << placement.scale << ", offset " << placement.offset.x
                                            << ", k = " << ks[r]);
            LineResult result;
            ASSERT_EQ(fitLine(points, lineParams(ks[r], 1), result), 0);
            expectZoneOutcome(points, ks[r], runs[r], outcomeOf(result), ties);
        }
    }
}

// At sizes the pair search cannot reach: a scanned profile of 20000 points
// (a noisy band along a line, far from the origin) with k far outliers
// planted at scattered indices. The kept points are the band, so the zone is
// half the band's minimum hull width and the outliers are the trimmed
// points; hull widths are computed in long double (line_reference.h).
TEST(LineSearchEquality, MinimumZoneOfALargeProfileIsHalfItsHullWidth) {
    Random random(1306);
    const kmath_vect base{2.5e4, -1.25e4};
    const Points band = noisyLine(random, 20000, base, 0.15, 400.0, 0.02);
    for (int32_t k : {0, 1, 3, 6}) {
        SCOPED_TRACE(testing::Message() << "k = " << k);
        Points points = band;
        std::vector<int32_t> planted;
        for (int32_t i = 0; i < k; ++i) {
            const auto at = 2900 * i + 17;
            const double side = i % 2 == 0 ? 1.0 : -1.0;
            points.insert(points.begin() + at, pointBeside(base, 0.15, random.uniform(-150.0, 150.0), side * (5.0 + i)));
            planted.push_back(at);
        }
        LineResult result;
        ASSERT_EQ(fitLine(points, lineParams(k, 1), result), 0);
        EXPECT_NEAR(result->rms, 0.5 * minimumHullWidth(band), zoneTieTolerance(points));
        std::vector<int32_t> trimmed = result.indices();
        std::sort(trimmed.begin(), trimmed.end());
        EXPECT_EQ(trimmed, planted);
    }
}

}  // namespace
}  // namespace korfit_test
