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

// ---- the searches at the sizes where they bound whole branches -------------

// expectWindowOutcome, without rebuilding the near-optimal windows when the
// outcome is the reference's own.
void expectWindowOutcomeOrSame(const Points& points, int32_t k, const pairref::PairRun& run, const Outcome& actual) {
    if (!sameBits(run.outcome, actual)) {
        int32_t ties = 0;
        expectWindowOutcome(points, k, run, actual, ties);
    }
}

// A scanned straightness profile: `count` points within 0.05 of a line, one
// in about twenty a spike of random height on either side (fixed seed).
Points spikyProfile(uint64_t seed, int32_t count) {
    Random random(seed);
    const kmath_vect base{-30.0, 12.5};
    Points points;
    for (int32_t i = 0; i < count; ++i) {
        const double t = random.uniform(-200.0, 200.0);
        const bool spike = random.below(20) == 0;
        const double offset = spike ? (random.below(2) == 0 ? -1.0 : 1.0) * random.uniform(1.0, 25.0)
                                    : random.uniform(-0.05, 0.05);
        points.push_back(pointBeside(base, 0.35, t, offset));
    }
    return points;
}

// `count` points uniform in the disc of radius `radius` about (0, 0), on
// the 2^-20 grid.
Points uniformDisc(uint64_t seed, int32_t count, double radius) {
    Random random(seed);
    Points points;
    while (static_cast<int32_t>(points.size()) < count) {
        const double x = random.uniform(-1.0, 1.0);
        const double y = random.uniform(-1.0, 1.0);
        if (x * x + y * y <= 1.0) {
            points.push_back(kmath_vect{onGrid(radius * x), onGrid(radius * y)});
        }
    }
    return points;
}

struct Placement {
    const char* name;
    double scale;
    kmath_vect offset;
};

constexpr Placement kPlacements[] = {
    {"as made", 1.0, {0.0, 0.0}},
    {"offset 1e6", 1.0, {1e6, -1e6}},
    {"offset 1e8", 1.0, {-1e8, 1e8}},
    {"scaled 2^-20", 0x1.0p-20, {0.0, 0.0}},
    {"scaled 2^20, offset 1e6", 0x1.0p+20, {1e6, 3e6}},
};

Points placed(const Points& points, const Placement& placement) {
    Points out;
    for (const kmath_vect& p : points) {
        out.push_back(kmath_vect{p.x * placement.scale + placement.offset.x, p.y * placement.scale + placement.offset.y});
    }
    return out;
}

// The outcome of the exhaustive search, compared with the reference's bit
// for bit, including a failed candidate's status and what it leaves.
void expectExhaustiveOutcome(const Points& points, int32_t k) {
    const pairref::ExhaustiveRun reference = pairref::exhaustive(points, k);
    LineResult result;
    result.scribble();
    const ResultSnapshot before(result);
    const kStatus status = fitLine(points, lineParams(k), result);
    if (!reference.outcome.found) {
        // The best candidate before the failing one, and the indices as
        // they were.
        ASSERT_EQ(status, kmath_errDegenerate);
        EXPECT_EQ(bitsOf(result->rms), bitsOf(reference.outcome.rms));
        if (reference.outcome.rms < kInf) {
            EXPECT_EQ(bitsOf(result.cosine()), bitsOf(reference.outcome.line.c));
            EXPECT_EQ(bitsOf(result.sine()), bitsOf(reference.outcome.line.s));
            EXPECT_EQ(bitsOf(result.distance()), bitsOf(reference.outcome.line.distance));
        }
        EXPECT_EQ(result.indices(), before.indices);
        return;
    }
    ASSERT_EQ(status, 0);
    expectSame(reference.outcome, outcomeOf(result));
}

// From 128 points (k = 3) and 1024 points (k = 2) the exhaustive search rules
// whole branches out; the winner is still the reference's, bit for bit.
TEST(LineSearchEquality, ExhaustiveSearchWithBranchBoundsIsTheCandidateByCandidateSearch) {
    struct Case {
        const char* name;
        Points points;
        int32_t k;
        bool everyPlacement = false;  // else as made and one far, scaled placement
    };
    std::vector<Case> cases;
    cases.push_back({"spiky profile", spikyProfile(2001, 140), 3, true});
    cases.push_back({"uniform disc", uniformDisc(2002, 135, 30.0), 3, true});
    cases.push_back({"spiky profile", spikyProfile(2003, 1100), 2});
    {
        // Duplicated spikes: candidates that tie exactly.
        Points points = spikyProfile(2004, 120);
        const Points copy = points;
        points.insert(points.end(), copy.begin(), copy.begin() + 40);
        cases.push_back({"duplicated profile", points, 3});
    }
    {
        Points points;
        for (int32_t x = 0; x < 16; ++x) {
            for (int32_t y = 0; y < 9; ++y) {
                points.push_back(kmath_vect{3.0 * x - 20.0, 2.0 * y + 1.0});
            }
        }
        Random random(2005);
        shuffle(random, points);
        cases.push_back({"integer grid", points, 3});
    }
    {
        Points points;
        for (int32_t i = 0; i < 140; ++i) {
            points.push_back(kmath_vect{0.25 * i - 17.0, -0.75 * i + 3.0});
        }
        Random random(2006);
        shuffle(random, points);
        cases.push_back({"collinear", points, 3});
    }
    for (const Case& c : cases) {
        for (const Placement& placement : kPlacements) {
            if (!c.everyPlacement && &placement != &kPlacements[0] && &placement != &kPlacements[4]) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << c.name << ", " << c.points.size() << " points, k = " << c.k << ", "
                                            << placement.name);
            expectExhaustiveOutcome(placed(c.points, placement), c.k);
        }
    }
}

// Exactly isotropic subsets end the search with kmath_errDegenerate: the
// bounds must not skip them, and what the search leaves is the best
// candidate before the failing one (the first bound must not have hidden
// it). A set with a quarter-turn symmetry (isotropic scatter) and three
// points off it, at indices 40, 77 and 100 (k = 3) or 500 and 900 (k = 2).
TEST(LineSearchEquality, ExhaustiveSearchWithBranchBoundsFailsAtTheFirstIsotropicCandidate) {
    struct Case {
        int32_t k;
        int32_t rings;
        std::vector<int32_t> at;
    };
    const Case cases[] = {{3, 38, {40, 77, 100}}, {2, 260, {500, 900}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "k = " << c.k);
        Points symmetric;
        for (int32_t r = 1; r <= c.rings; ++r) {
            const double a = r;
            const double b = (r * 7) % 5;
            for (const kmath_vect p : {kmath_vect{a, b}, kmath_vect{-b, a}, kmath_vect{-a, -b}, kmath_vect{b, -a}}) {
                symmetric.push_back(p);
            }
        }
        Random random(2007);
        shuffle(random, symmetric);
        const kmath_vect extras[] = {{70.0, 3.0}, {-5.0, 64.0}, {33.0, -41.0}};
        for (size_t i = 0; i < c.at.size(); ++i) {
            symmetric.insert(symmetric.begin() + c.at[i], extras[i]);
        }
        const pairref::ExhaustiveRun reference = pairref::exhaustive(symmetric, c.k);
        ASSERT_TRUE(reference.outcome.failedCandidate);
        expectExhaustiveOutcome(symmetric, c.k);
    }
}

// The same where the bound on the residual sums alone would skip the
// isotropic candidate: 122 points on the x axis, symmetric about 0, and
// (0, 284), (0, -284), (0, 0), whose scatter is exactly isotropic (the
// squares of the x values add up to 284^2), and three points Q just off the
// axis. Leaving Q out fails the fit; leaving the two far points and (0, 0)
// out gives a residual near 0, so every branch holding Q has sums far above
// the best, and only the eigenvalue gap keeps the bound from skipping it.
TEST(LineSearchEquality, ExhaustiveSearchWithBranchBoundsReachesAnIsotropicCandidateAmongGoodOnes) {
    Points axis;
    for (int32_t x = 1; x <= 61; ++x) {
        const double value = x == 50 ? 75.0 : x;  // 1^2 + ... + 61^2 - 50^2 + 75^2 = 284^2
        axis.push_back(kmath_vect{value, 0.0});
        axis.push_back(kmath_vect{-value, 0.0});
    }
    axis.push_back(kmath_vect{0.0, 284.0});
    axis.push_back(kmath_vect{0.0, -284.0});
    Random random(2008);
    shuffle(random, axis);
    // (0, 0) first, so that the moments are taken about it and the
    // isotropic candidate's sums come out exactly 0.
    Points points = {{0.0, 0.0}, {100.5, 0.25}, {-50.25, -0.5}, {3.5, 0.75}};
    points.insert(points.end(), axis.begin(), axis.end());
    const pairref::ExhaustiveRun reference = pairref::exhaustive(points, 3);
    ASSERT_TRUE(reference.outcome.failedCandidate);
    expectExhaustiveOutcome(points, 3);
}

// From 128 points the sorted-window search decides pairs by cones of
// normals; the outcome is the pair search's, or one of its windows within
// rounding of the best.
TEST(LineSearchEquality, SortedWindowsByConesAreThePairSearch) {
    struct Case {
        const char* name;
        Points points;
    };
    std::vector<Case> cases;
    cases.push_back({"spiky profile, scaled 2^-20, offset 1e6", placed(spikyProfile(2012, 136), kPlacements[3])});
    cases.back().points = placed(cases.back().points, Placement{"", 1.0, {1e6, 1e6}});
    cases.push_back({"uniform disc", uniformDisc(2013, 132, 5.0)});
    const std::vector<int32_t> ks = {4, 6};
    for (const Case& c : cases) {
        const std::vector<pairref::PairRun> runs = pairref::pairSearches(c.points, ks, pairref::Search::SortedWindows);
        for (size_t r = 0; r < ks.size(); ++r) {
            SCOPED_TRACE(testing::Message() << c.name << ", k = " << ks[r]);
            LineResult result;
            ASSERT_EQ(fitLine(c.points, lineParams(ks[r]), result), 0);
            ASSERT_TRUE(runs[r].outcome.found);
            expectWindowOutcomeOrSame(c.points, ks[r], runs[r], outcomeOf(result));
        }
    }
}

// The screen's last window, the one that trims all k = 4 points from the
// top. Points ordered by x, so that every normal points up: 34 points on a
// flat concave arc, three spikes above it, and a, b, c side by side about
// 0.5 above the arc's line L, a 2e-5 higher than the line through b and c
// (parallel to L). The best window trims the spikes and a, all from the top;
// it is a window only across normals within 8e-5 of L's slope (elsewhere b
// or c rises above a), that is for the pairs of arc points placed
// symmetrically about its middle, and two points J*, M* on L. Every other
// pair trims b or c instead (a best sum of about 0.5), which every window
// l < 4 of the pairs along L exceeds (they keep a, b and c): only their last
// window makes those pairs worth sorting. (The arc keeps the pairs whose own
// two points tie at a window end, which the screen always sorts, out of
// those directions.)
TEST(LineSearchEquality, SortedWindowsScreenTheWindowThatTrimsEveryPointFromTheTop) {
    constexpr double kCurvature = 1e-4;
    constexpr double kLead = 2e-5;  // a above the line through b and c
    Points arc;
    for (int32_t i = 0; i < 34; ++i) {
        const double x = 3.0 * i + 0.5;
        arc.push_back(kmath_vect{x, -kCurvature * (x - 50.0) * (x - 50.0)});
    }
    const Points spikes = {{30.0, 10.0}, {60.0, 11.0}, {70.0, 12.0}};
    // a, b, c and the line L, settled by a few rounds (b and c move L a
    // little, L moves them).
    double slope = 0.0;
    double height = 0.0;  // L at x = 50
    kmath_vect a{};
    kmath_vect b{};
    kmath_vect c{};
    for (int32_t round = 0; round < 8; ++round) {
        a = kmath_vect{50.0, height + 0.5 + kLead};
        b = kmath_vect{49.75, height + 0.5 - 0.25 * slope};
        c = kmath_vect{50.25, height + 0.5 + 0.25 * slope};
        Points rest = arc;
        rest.push_back(b);
        rest.push_back(c);
        const TlsLine fit = tlsLine(rest);
        slope = fit.s / fit.c;
        height = (fit.d + fit.s * 50.0) / fit.c;  // c*y - s*x = d
    }
    Points points = arc;
    points.insert(points.end(), spikes.begin(), spikes.end());
    points.push_back(a);
    points.push_back(b);
    points.push_back(c);
    points.push_back(kmath_vect{1.0, height + slope * (1.0 - 50.0)});   // J*
    points.push_back(kmath_vect{98.0, height + slope * (98.0 - 50.0)});  // M*
    std::sort(points.begin(), points.end(), [](const kmath_vect& p, const kmath_vect& q) { return p.x < q.x; });
    const int32_t k = 4;
    const std::vector<pairref::PairRun> runs = pairref::pairSearches(points, {k}, pairref::Search::SortedWindows);
    const pairref::PairRun& run = runs[0];
    ASSERT_TRUE(run.outcome.found);
    // The reference's winner trims the spikes and a, and every window
    // within rounding of it is a last window.
    ASSERT_EQ(run.outcome.indices.size(), 4u);
    const kmath_vect& lastTrimmed = points[static_cast<size_t>(run.outcome.indices[3])];
    EXPECT_EQ(lastTrimmed.x, a.x);
    EXPECT_EQ(lastTrimmed.y, a.y);
    const double kept = static_cast<double>(points.size()) - k;
    const double limit = run.outcome.rms * run.outcome.rms * kept + windowTieTolerance(points, k);
    int32_t best = 0;
    for (const pairref::PairCandidate& candidate : run.candidates) {
        if (candidate.value * candidate.value * kept <= limit) {
            ++best;
            EXPECT_EQ(candidate.l, k) << "pair " << candidate.j << ", " << candidate.m;
        }
    }
    EXPECT_GE(best, 1);
    LineResult result;
    ASSERT_EQ(fitLine(points, lineParams(k), result), 0);
    expectWindowOutcomeOrSame(points, k, run, outcomeOf(result));
    EXPECT_EQ(result.indices(), run.outcome.indices);
}

// The minimum zone with k = 1 where a point of the second convex layer
// lies on the narrowest band: 40 points uniform in the unit disc (fixed
// seed). The band is flush with a point that is no vertex of the hull, so a
// search that took band edges from the hull alone would miss it.
TEST(LineSearchEquality, MinimumZoneWithOnePointLeftOutReachesTheSecondLayer) {
    const Points points = uniformDisc(2031, 40, 1.0);
    const std::vector<pairref::PairRun> runs = pairref::pairSearches(points, {1}, pairref::Search::MinimumZone);
    const pairref::Outcome& zone = runs[0].outcome;
    ASSERT_TRUE(zone.found);
    ASSERT_EQ(zone.indices.size(), 1u);
    // The kept points on the band's edges, and whether one of them is
    // inside the hull of all points.
    const Points hull = convexHull(points);
    const double tolerance = zoneTieTolerance(points);
    bool secondLayerOnEdge = false;
    for (size_t i = 0; i < points.size(); ++i) {
        if (static_cast<int32_t>(i) == zone.indices[0]) {
            continue;
        }
        const double distance = std::fabs(residualOf(zone.line.c, zone.line.s, zone.line.distance, points[i]));
        const bool onEdge = std::fabs(distance - zone.rms) <= tolerance;
        const bool onHull = std::any_of(hull.begin(), hull.end(), [&](const kmath_vect& h) {
            return h.x == points[i].x && h.y == points[i].y;
        });
        secondLayerOnEdge = secondLayerOnEdge || (onEdge && !onHull);
    }
    ASSERT_TRUE(secondLayerOnEdge) << "the seed no longer puts a second-layer point on the band";
    LineResult result;
    ASSERT_EQ(fitLine(points, lineParams(1, 1), result), 0);
    int32_t ties = 0;
    expectZoneOutcome(points, 1, runs[0], outcomeOf(result), ties);
    EXPECT_NEAR(result->rms, zone.rms, tolerance);
}

}  // namespace
}  // namespace korfit_test
