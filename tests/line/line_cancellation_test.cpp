// Cancellation: the searches poll ksys_attention_check once per pass of
// their outer loop, before the pass does its work, and stop with the poll's
// negative status unchanged, leaving the result as far as they had got. The
// all-points least-squares fit never polls. A fit running on another thread
// is stopped through a handler installed on that thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "attention_script.h"
#include "line_fit_harness.h"
#include "line_reference.h"

namespace korfit_test {
namespace {

Points twelvePoints() {
    Random random(801);
    Points points = noisyLine(random, 10, {2.0, 1.0}, 0.8, 20.0, 0.2);
    points.insert(points.begin() + 3, pointBeside({2.0, 1.0}, 0.8, 1.0, 6.0));
    points.push_back(pointBeside({2.0, 1.0}, 0.8, -4.0, -5.0));
    return points;
}

// Number of polls of a complete fit: one per first index i1 = 0 .. N - k of
// the exhaustive search, one per first point J = 0 .. N - 1 of the pair
// searches, none where nothing is searched.
TEST(LineFitCancellation, OnePollPerOuterPass) {
    const Points twelve = twelvePoints();
    struct Case {
        const char* name;
        int32_t count;
        int32_t ignoreCount;
        int32_t mode;
        kStatus status;
        int32_t polls;
    };
    const Case cases[] = {
        {"least squares, all points: no poll", 12, 0, 0, 0, 0},
        {"k = 1: N passes", 12, 1, 0, 0, 12},
        {"k = 2: N - 1 passes", 12, 2, 0, 0, 11},
        {"k = 3: N - 2 passes", 12, 3, 0, 0, 10},
        {"k = 3, N = 3: nothing searched", 3, 3, 0, kmath_errDegenerate, 0},
        {"k = 2, N = 3: fails in the first pass", 3, 2, 0, kmath_errDegenerate, 1},
        {"sorted windows, k = 4: N passes", 12, 4, 0, 0, 12},
        {"sorted windows, k = 9: N passes", 12, 9, 0, 0, 12},
        {"sorted windows, k = 4, N = 5: fails before the search", 5, 4, 0, kmath_errDegenerate, 0},
        {"minimum zone: N passes", 12, 0, 1, 0, 12},
        {"minimum zone, k = 5: N passes", 12, 5, 1, 0, 12},
        {"minimum zone, k = N: fails before the search", 12, 12, 1, kmath_errDegenerate, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Points points(twelve.begin(), twelve.begin() + c.count);
        AttentionScript script;
        LineResult result;
        EXPECT_EQ(fitLine(points, lineParams(c.ignoreCount, c.mode), result), c.status);
        EXPECT_EQ(script.polls(), c.polls);
    }
}

// What a stopped search leaves: accepted as it was; the exhaustive search
// has written rms and line for its best candidate but not the indices (they
// are stored at the end); the pair searches have written rms and the indices
// of their best window or band but not the line (written at the end).
// Stopped at the first poll nothing has been evaluated: rms is +infinity.
TEST(LineFitCancellation, StopsWithThePollStatusAndLeavesTheResultAsFarAsReached) {
    const Points points = twelvePoints();
    struct Case {
        const char* name;
        int32_t ignoreCount;
        int32_t mode;
        bool writesLineEarly;  // else the indices
    };
    const Case cases[] = {
        {"least squares, k = 1", 1, 0, true}, {"least squares, k = 2", 2, 0, true},
        {"least squares, k = 3", 3, 0, true}, {"sorted windows, k = 4", 4, 0, false},
        {"sorted windows, k = 6", 6, 0, false}, {"minimum zone, k = 0", 0, 1, false},
        {"minimum zone, k = 2", 2, 1, false}, {"minimum zone, k = 4", 4, 1, false},
    };
    const kStatus stops[] = {kScriptedStop, ksys_errCancelled};
    for (const Case& c : cases) {
        for (kStatus stop : stops) {
            for (int32_t stopAt : {1, 3}) {
                SCOPED_TRACE(testing::Message() << c.name << ", stopped at poll " << stopAt << " with " << std::hex
                                                << stop);
                AttentionScript script(stopAt, stop);
                LineResult result;
                result.scribble();
                const ResultSnapshot before(result);
                EXPECT_EQ(fitLine(points, lineParams(c.ignoreCount, c.mode), result), stop);
                EXPECT_EQ(script.polls(), stopAt);
                const ResultSnapshot after(result);
                EXPECT_EQ(after.accepted, before.accepted);
                if (stopAt == 1) {
                    EXPECT_EQ(result->rms, kInf);
                    expectSameFields(before, after, true, true, false, true);
                    continue;
                }
                EXPECT_TRUE(std::isfinite(result->rms));
                EXPECT_EQ(!after.sameLine(before), c.writesLineEarly);
                if (c.writesLineEarly) {
                    EXPECT_EQ(after.indices, before.indices);
                } else {
                    EXPECT_EQ(after.indices.size(), static_cast<size_t>(c.ignoreCount));
                }
            }
        }
    }
}

// Stopped at the third poll, the exhaustive k = 1 search has evaluated
// leaving out point 0 and point 1: rms and line are the better of the two.
TEST(LineFitCancellation, StoppedSearchHoldsTheBestCandidateOfThePassesRun) {
    const Points points = twelvePoints();
    const TlsLine first = tlsLine(withoutIndices(points, {0}));
    const TlsLine second = tlsLine(withoutIndices(points, {1}));
    const TlsLine& best = first.rms <= second.rms ? first : second;
    AttentionScript script(3);
    LineResult result;
    EXPECT_EQ(fitLine(points, lineParams(1), result), kScriptedStop);
    // Points of size up to ~20 with moments about the first point: the
    // reference tests' moment tolerances come to well below 1e-9 here.
    EXPECT_NEAR(result->rms, best.rms, 1e-9);
    EXPECT_LE(directionGap(result.cosine(), result.sine(), best.c, best.s), 1e-9);
    EXPECT_NEAR(result.distance(), best.d, 1e-9);
}

// A handler for a fit on another thread: it counts the polls and, at the
// second one, holds the fit until the main thread raises the stop flag, so
// that the flag is raised while the search is certainly in the middle of its
// work, whatever the scheduling; from then on every poll reports the stop.
struct CrossThreadStop {
    std::atomic<bool> stop{false};
    std::atomic<bool> holding{false};
    std::atomic<int32_t> polls{0};

    static kStatus poll(void* context) {
        auto* self = static_cast<CrossThreadStop*>(context);
        if (++self->polls == 2) {
            self->holding.store(true);
            self->holding.notify_all();
            self->stop.wait(false);
        }
        return self->stop.load() ? ksys_errCancelled : 0;
    }
};

// How long the main thread waits for the fitting thread at each stage. A
// poll that is missing makes the wait fail after this instead of hanging
// the suite.
constexpr auto kCrossThreadTimeLimit = std::chrono::seconds(10);

// What the fitting thread uses, shared with it, so that after a timed-out
// wait the thread can be left behind (detached) without touching anything
// the test has released.
struct CrossThreadRun {
    CrossThreadStop control;
    Points points;
    std::promise<kStatus> finished;
};

TEST(LineFitCancellation, FitOnAnotherThreadStopsWhenTheMainThreadRaisesTheFlag) {
    Random random(802);
    // 300 points: a complete k = 3 search would evaluate 4.5 million subsets.
    const Points points = uniformPoints(random, 300, -50.0, 50.0);
    struct Case {
        const char* name;
        int32_t ignoreCount;
        int32_t mode;
    };
    const Case cases[] = {{"least squares, k = 3", 3, 0}, {"sorted windows, k = 5", 5, 0}, {"minimum zone", 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = std::make_shared<CrossThreadRun>();
        run->points = points;
        std::future<kStatus> finished = run->finished.get_future();
        const kmath_lineFitParams params = lineParams(c.ignoreCount, c.mode);
        std::thread fitting([run, params] {
            ksys_attention_setHandler(&CrossThreadStop::poll, &run->control);
            kStatus status = ksys_errOutOfMemory;
            PointVector vector(run->points);
            kmath_lineFitResult result;
            if (kmath_lineFitResult_construct(&result) >= 0) {
                status = kmath_lineFitVector(vector.get(), &params, &result);
                kmath_lineFitResult_destruct(&result);
            }
            ksys_attention_setHandler(nullptr, nullptr);
            run->finished.set_value(status);
        });
        // Until the second poll holds the fit (or the fit ends without one).
        const auto deadline = std::chrono::steady_clock::now() + kCrossThreadTimeLimit;
        while (!run->control.holding.load() &&
               finished.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready &&
               std::chrono::steady_clock::now() < deadline) {
        }
        const bool held = run->control.holding.load();
        if (held) {
            // The handler belongs to the fitting thread: this thread has none
            // and its own polls go on.
            ksys_attentionHandler mine = &CrossThreadStop::poll;
            EXPECT_EQ(ksys_attention_getHandler(&mine, nullptr), 0);
            EXPECT_EQ(mine, nullptr);
            EXPECT_EQ(ksys_attention_check(), 0);
            // Meanwhile a fit on this thread runs to the end.
            LineResult here;
            EXPECT_EQ(fitLine(Points(points.begin(), points.begin() + 20), lineParams(c.ignoreCount, c.mode), here),
                      0);
        } else {
            ADD_FAILURE() << "the fit did not poll a second time within the time limit";
        }
        run->control.stop.store(true);
        run->control.stop.notify_all();
        if (finished.wait_for(kCrossThreadTimeLimit) != std::future_status::ready) {
            ADD_FAILURE() << "the fit did not stop within the time limit after the flag was raised";
            fitting.detach();  // it owns what it uses; the process ends it
            continue;
        }
        fitting.join();
        EXPECT_EQ(finished.get(), held ? ksys_errCancelled : 0);
        EXPECT_EQ(run->control.polls.load(), 2);
    }
}

// From 128 points the exhaustive and sorted-window searches first build
// bounds (a fan of directions, cones of normals) and rule out whole
// branches; a stop at any of their polls, in the set-up or in the search,
// returns the poll's status with every temporary released (the sanitizer
// build checks the release).
TEST(LineFitCancellation, BoundedSearchesStopAtEveryPoll) {
    Random random(803);
    Points points = noisyLine(random, 150, {3.0, -1.0}, 0.3, 60.0, 0.02);
    for (int32_t i = 0; i < 150; i += 13) {
        points[static_cast<size_t>(i)] = pointBeside({3.0, -1.0}, 0.3, random.uniform(-25.0, 25.0),
                                                     (i % 2 == 0 ? 1.0 : -1.0) * random.uniform(1.0, 9.0));
    }
    struct Case {
        const char* name;
        int32_t ignoreCount;
    };
    for (const Case& c : {Case{"exhaustive, k = 3", 3}, Case{"sorted windows, k = 4", 4}}) {
        SCOPED_TRACE(c.name);
        int32_t polls = 0;
        {
            AttentionScript count;
            LineResult result;
            ASSERT_EQ(fitLine(points, lineParams(c.ignoreCount), result), 0);
            polls = count.polls();
        }
        ASSERT_GT(polls, 1);
        const int32_t stride = std::max(1, polls / 40);
        for (int32_t stopAt = 1; stopAt <= polls; stopAt += stride) {
            SCOPED_TRACE(testing::Message() << "stopped at poll " << stopAt << " of " << polls);
            AttentionScript script(stopAt);
            LineResult result;
            result.scribble();
            const ResultSnapshot before(result);
            EXPECT_EQ(fitLine(points, lineParams(c.ignoreCount), result), kScriptedStop);
            EXPECT_EQ(script.polls(), stopAt);
            EXPECT_EQ(ResultSnapshot(result).accepted, before.accepted);
        }
    }
}

// The bounds' set-up reads every point once per direction of its fan (1024
// of them): over 200000 points it polls thousands of times before the first
// candidate. Stopped at the 1000th poll, no candidate has been kept yet.
TEST(LineFitCancellation, BoundsSetUpPollsWithinItsPasses) {
    Random random(804);
    const Points line = noisyLine(random, 200000, {0.0, 0.0}, 0.2, 1000.0, 0.01);
    Points circle;
    for (int32_t i = 0; i < 200000; ++i) {
        const double angle = 6.283185307179586 * i / 200000.0;
        circle.push_back(kmath_vect{100.0 * std::cos(angle), 100.0 * std::sin(angle)});
    }
    struct Case {
        const char* name;
        const Points* points;
        int32_t ignoreCount;
    };
    // On the circle every point is on the hull: the cones' fan reads them all.
    for (const Case& c : {Case{"exhaustive, k = 3", &line, 3}, Case{"sorted windows, k = 4", &circle, 4}}) {
        SCOPED_TRACE(c.name);
        AttentionScript script(1000);
        LineResult result;
        EXPECT_EQ(fitLine(*c.points, lineParams(c.ignoreCount), result), kScriptedStop);
        EXPECT_EQ(script.polls(), 1000);
        EXPECT_EQ(result->rms, kInf);
    }
}

}  // namespace
}  // namespace korfit_test
