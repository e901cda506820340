// The cleanup-list executor, the per-thread cancellation poll and memory fill.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "korrt/sys.h"

namespace {

// The executor receives the entries as raw memory, so the layout is part of
// the contract, seen here from the caller's side of the header.
static_assert(sizeof(kmath_cleanupEntry) == 24);
// The offsets leave no padding: two 4-byte integers, then two 8-byte pointers, fill the 24 bytes.
// With 4-byte pointers, `destroy` would sit at 12 and the build would stop here.
static_assert(offsetof(kmath_cleanupEntry, ordinal) == 0);
static_assert(offsetof(kmath_cleanupEntry, kind) == 4);
static_assert(offsetof(kmath_cleanupEntry, object) == 8);
static_assert(offsetof(kmath_cleanupEntry, destroy) == 16);
// The case table relies on these two values: its kinds 51 and 33 are one above and one below them,
// so an executor that compared ranges instead of exact values would destroy too much.
static_assert(kmath_cleanupAlways == 50 && kmath_cleanupOnFailure == 34);

// ---- cleanup executor -------------------------------------------------------

// An object whose destroy function records its id and returns `result`.
struct Tracked {
    int id = 0;
    kStatus result = 0;
    // Borrowed from the test and dereferenced without a check, so it must be set before the object
    // is handed to the executor.
    std::vector<int>* log = nullptr;
};

// `object` must point to a Tracked. The id is logged before the result is returned, so a destroy
// that fails still appears in the log.
kStatus destroyTracked(void* object) {
    auto* tracked = static_cast<Tracked*>(object);
    tracked->log->push_back(tracked->id);
    return tracked->result;
}

// Three distinct failures, so a case can tell which one survived: the status from before the run,
// or that of one particular destroy.
constexpr kStatus kFailA = KORRT_STATUS(0x80000A01);
constexpr kStatus kFailB = KORRT_STATUS(0x80000A02);
constexpr kStatus kFailC = KORRT_STATUS(0x80000A03);

// The two parts of an entry that vary between cases. The test loop fills in the ordinal, the
// object and the function.
struct Registration {
    int32_t kind;
    kStatus destroyResult;
};

struct ExecutorCase {
    const char* name;
    std::vector<Registration> registrations;  // in registration order; object i has id i
    kStatus statusBefore;
    // Entries with an index of at least `limit` are run, from the last one down. Both -1 and 0
    // cover the whole list.
    int32_t limit;
    std::vector<int> expectedDestroyed;  // ids, in the order destroyed
    kStatus expectedStatus;
    // What stays on the list: 5 entries with limit 2 leave 2, and 1 entry with limit 5 leaves 1,
    // because a limit above the count must not raise it.
    int32_t expectedCount;
};

constexpr int32_t kAlways = kmath_cleanupAlways;
constexpr int32_t kOnFailure = kmath_cleanupOnFailure;

// An entry's kind is judged against the status at the moment it is reached, not the one at the
// start. In the rollback case, entry 1 fails with kFailB, so entry 0, an on-failure entry, is then
// destroyed although the run began with 0. In the last case, entries 2 and 1 are passed over on
// success, yet the count still drops from 4 to 1: a skipped entry is used up too.
const ExecutorCase kExecutorCases[] = {
    {"empty list", {}, 0, -1, {}, 0, 0},
    {"empty list keeps a failure", {}, kFailA, -1, {}, kFailA, 0},
    {"always entries run on success, last registered first",
     {{kAlways, 0}, {kAlways, 0}, {kAlways, 0}},
     0,
     -1,
     {2, 1, 0},
     0,
     0},
    {"always entries run on failure too", {{kAlways, 0}, {kAlways, 0}}, kFailA, -1, {1, 0}, kFailA, 0},
    {"on-failure entries are kept on success",
     {{kOnFailure, 0}, {kAlways, 0}, {kOnFailure, 0}},
     0,
     -1,
     {1},
     0,
     0},
    {"on-failure entries are destroyed on failure",
     {{kOnFailure, 0}, {kAlways, 0}, {kOnFailure, 0}},
     kFailA,
     -1,
     {2, 1, 0},
     kFailA,
     0},
    {"a positive status counts as success", {{kOnFailure, 0}, {kAlways, 0}}, 7, -1, {1}, 7, 0},
    {"entries of any other kind are left alone", {{0, 0}, {kAlways, 0}, {51, 0}, {33, 0}}, kFailA, -1, {1}, kFailA, 0},
    {"a failing destroy turns success into its failure", {{kAlways, 0}, {kAlways, kFailB}}, 0, -1, {1, 0}, kFailB, 0},
    {"a failing destroy does not replace an earlier failure",
     {{kAlways, 0}, {kAlways, kFailB}},
     kFailA,
     -1,
     {1, 0},
     kFailA,
     0},
    {"the first destroy failure in execution order is kept",
     {{kAlways, kFailC}, {kAlways, 0}, {kAlways, kFailB}},
     0,
     -1,
     {2, 1, 0},
     kFailB,
     0},
    {"a destroy failure is not lost when it comes after successes",
     {{kAlways, kFailC}, {kAlways, 0}},
     0,
     -1,
     {1, 0},
     kFailC,
     0},
    {"an output is rolled back when a temporary's destroy fails the call",
     {{kOnFailure, 0}, {kAlways, kFailB}},
     0,
     -1,
     {1, 0},
     kFailB,
     0},
    {"limit 2 runs entries 4 down to 2", {{kAlways, 0}, {kAlways, 0}, {kAlways, 0}, {kAlways, 0}, {kAlways, 0}},
     0,
     2,
     {4, 3, 2},
     0,
     2},
    {"limit 0 runs the whole list", {{kAlways, 0}, {kAlways, 0}}, 0, 0, {1, 0}, 0, 0},
    {"limit equal to the count runs nothing", {{kAlways, 0}, {kAlways, 0}}, kFailA, 2, {}, kFailA, 2},
    {"limit above the count runs nothing", {{kAlways, 0}}, 0, 5, {}, 0, 1},
    {"a partial run applies the kinds", {{kAlways, 0}, {kOnFailure, 0}, {kOnFailure, 0}, {kAlways, 0}},
     0,
     1,
     {3},
     0,
     1},
};

TEST(CleanupExecute, Table) {
    for (const ExecutorCase& c : kExecutorCases) {
        SCOPED_TRACE(c.name);
        std::vector<int> log;
        // Sized once before the loop, because the entries keep pointers to the elements and a
        // growing vector would move them.
        std::vector<Tracked> objects(c.registrations.size());
        std::vector<kmath_cleanupEntry> entries(c.registrations.size() + 1);  // never empty: data() is not null
        for (size_t i = 0; i < c.registrations.size(); ++i) {
            // The id equals the index, so the log reads directly as positions in registration
            // order.
            objects[i] = Tracked{static_cast<int>(i), c.registrations[i].destroyResult, &log};
            entries[i] = kmath_cleanupEntry{static_cast<int32_t>(i), c.registrations[i].kind, &objects[i],
                                            destroyTracked};
        }
        int32_t count = static_cast<int32_t>(c.registrations.size());
        kStatus status = c.statusBefore;
        const kStatus returned = ksys_cleanupExecute_(entries.data(), &count, &status, c.limit);
        EXPECT_EQ(log, c.expectedDestroyed);
        EXPECT_EQ(status, c.expectedStatus);
        // The status comes back in two ways, through the pointer and as the return value, and
        // callers may use either.
        EXPECT_EQ(returned, status) << "the executor returns the status it leaves";
        EXPECT_EQ(count, c.expectedCount);
    }
}

TEST(CleanupExecute, PartialRunThenTheRest) {
    // The second call finishes what the first left, with the status the first
    // left; an on-failure entry below the limit sees the failure a destroy
    // above the limit produced.
    std::vector<int> log;
    Tracked output{0, 0, &log};
    Tracked first{1, 0, &log};
    Tracked failing{2, kFailB, &log};
    Tracked last{3, 0, &log};
    std::array<kmath_cleanupEntry, 4> entries{{{0, kOnFailure, &output, destroyTracked},
                                               {1, kAlways, &first, destroyTracked},
                                               {2, kAlways, &failing, destroyTracked},
                                               {3, kAlways, &last, destroyTracked}}};
    int32_t count = 4;
    kStatus status = 0;
    // Entry 3 succeeds, then entry 2 returns kFailB, which replaces the 0 in `status`. Entries 1
    // and 0 lie below the limit and stay on the list.
    EXPECT_EQ(ksys_cleanupExecute_(entries.data(), &count, &status, 2), kFailB);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(log, (std::vector<int>{3, 2}));
    // `count` and `status` are passed on unchanged from the first call. Entry 1 runs because of
    // its kind, entry 0 only because `status` is now negative.
    EXPECT_EQ(ksys_cleanupExecute_(entries.data(), &count, &status, -1), kFailB);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1, 0}));
}

TEST(CleanupExecute, ExecutedListIsNotRunAgain) {
    std::vector<int> log;
    Tracked object{0, 0, &log};
    kmath_cleanupEntry entry{0, kAlways, &object, destroyTracked};
    int32_t count = 1;
    kStatus status = 0;
    ksys_cleanupExecute_(&entry, &count, &status, -1);
    // The array still holds the entry. Only the count of 0 left by the first call prevents a
    // second destroy, which would show as {0, 0} in the log.
    ksys_cleanupExecute_(&entry, &count, &status, -1);
    EXPECT_EQ(log, (std::vector<int>{0}));
    EXPECT_EQ(count, 0);
}

TEST(CleanupExecute, NullDestroyFunctionIsSkipped) {
    std::vector<int> log;
    Tracked object{1, 0, &log};
    // The null entry has the kind that is run on every status, so it can only be passed over
    // because of its missing function. It must not stop the entry before it in the list from being
    // reached, and it still leaves the list.
    std::array<kmath_cleanupEntry, 2> entries{{{0, kAlways, nullptr, nullptr}, {1, kAlways, &object, destroyTracked}}};
    int32_t count = 2;
    kStatus status = 0;
    EXPECT_EQ(ksys_cleanupExecute_(entries.data(), &count, &status, -1), 0);
    EXPECT_EQ(log, (std::vector<int>{1}));
    EXPECT_EQ(count, 0);
}

TEST(CleanupExecute, NullArgumentsExecuteNothing) {
    std::vector<int> log;
    Tracked object{0, 0, &log};
    kmath_cleanupEntry entry{0, kAlways, &object, destroyTracked};
    int32_t count = 1;
    kStatus status = 0;
    EXPECT_EQ(ksys_cleanupExecute_(&entry, nullptr, &status, -1), ksys_errNullPointer);
    EXPECT_EQ(ksys_cleanupExecute_(&entry, &count, nullptr, -1), ksys_errNullPointer);
    // The count is 1 here, so a null array is an error, and the checks below show that neither the
    // count nor the status was changed by it.
    EXPECT_EQ(ksys_cleanupExecute_(nullptr, &count, &status, -1), ksys_errNullPointer);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(count, 1);
    EXPECT_EQ(status, 0);
    // Without entries to run, a null array is an empty list.
    int32_t none = 0;
    kStatus failure = kFailA;
    // The incoming failure comes back, not ksys_errNullPointer and not 0.
    EXPECT_EQ(ksys_cleanupExecute_(nullptr, &none, &failure, -1), kFailA);
    EXPECT_EQ(failure, kFailA);
}

// ---- attention --------------------------------------------------------------

// Removes the calling thread's handler when a test leaves, whatever happened.
struct HandlerGuard {
    HandlerGuard() = default;
    // A copy would remove the handler when it was destroyed, while the original guard was still in
    // scope.
    HandlerGuard(const HandlerGuard&) = delete;
    HandlerGuard& operator=(const HandlerGuard&) = delete;
    // Handlers belong to a thread, so this only helps on the thread that installed one. The
    // handlers' contexts are locals of the tests, and a handler left behind would read a dead
    // object at the next poll.
    ~HandlerGuard() { ksys_attention_setHandler(nullptr, nullptr); }
};

// The status is read at the time of the poll, so the pointed-to value must outlive the
// installation.
kStatus returnContextStatus(void* context) {
    return *static_cast<const kStatus*>(context);
}

kStatus countCalls(void* context) {
    static_cast<std::atomic<int>*>(context)->fetch_add(1);
    return 0;
}

// The acquire load pairs with the release store of the thread that raises the flag. Returning 0
// lets the poll continue.
kStatus stopWhenFlagged(void* context) {
    return static_cast<const std::atomic<bool>*>(context)->load(std::memory_order_acquire) ? ksys_errCancelled : 0;
}

TEST(Attention, NoHandlerContinues) {
    HandlerGuard guard;
    // Both outputs start non-null, so the nulls expected below prove that the getter wrote them.
    ksys_attentionHandler handler = countCalls;
    void* context = &handler;
    EXPECT_EQ(ksys_attention_getHandler(&handler, &context), 0);
    EXPECT_EQ(handler, nullptr);
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(ksys_attention_check(), 0);
}

TEST(Attention, HandlerStatusIsReturned) {
    HandlerGuard guard;
    struct Case {
        const char* name;
        kStatus handlerStatus;
        kStatus expected;
    };
    constexpr Case kCases[] = {
        {"continue", 0, 0},
        {"positive counts as continue", 5, 0},
        {"cancelled", ksys_errCancelled, ksys_errCancelled},
        {"any negative status passes unchanged", kFailA, kFailA},
        {"most negative status", INT32_MIN, INT32_MIN},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        kStatus status = c.handlerStatus;
        // Each round installs over the previous handler without removing it first. The old
        // context, a local of the last round, is gone by then, so the new one must be in place
        // before the next poll.
        ASSERT_EQ(ksys_attention_setHandler(returnContextStatus, &status), 0);
        EXPECT_EQ(ksys_attention_check(), c.expected);
        EXPECT_EQ(ksys_attention_check(), c.expected) << "the poll has no memory of earlier calls";
    }
}

TEST(Attention, HandlerReceivesItsContextAndCanBeRemoved) {
    HandlerGuard guard;
    std::atomic<int> calls{0};
    ASSERT_EQ(ksys_attention_setHandler(countCalls, &calls), 0);
    ksys_attentionHandler handler = nullptr;
    void* context = nullptr;
    EXPECT_EQ(ksys_attention_getHandler(&handler, &context), 0);
    EXPECT_EQ(handler, countCalls);
    EXPECT_EQ(context, &calls);
    EXPECT_EQ(ksys_attention_getHandler(nullptr, nullptr), 0) << "either output may be null";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ksys_attention_check(), 0);
    }
    EXPECT_EQ(calls.load(), 3);

    // A context is passed along with the null handler on purpose: it must be dropped, not stored.
    ASSERT_EQ(ksys_attention_setHandler(nullptr, &calls), 0);
    EXPECT_EQ(ksys_attention_getHandler(&handler, &context), 0);
    EXPECT_EQ(handler, nullptr);
    EXPECT_EQ(context, nullptr) << "removing the handler forgets its context";
    EXPECT_EQ(ksys_attention_check(), 0);
    EXPECT_EQ(calls.load(), 3);
}

TEST(Attention, HandlerIsPerThread) {
    HandlerGuard guard;
    // Counts the runs of the handler that the other thread installs. The main thread's own handler
    // is returnContextStatus, which never touches it.
    std::atomic<int> mainCalls{0};
    kStatus stop = ksys_errCancelled;
    ASSERT_EQ(ksys_attention_setHandler(returnContextStatus, &stop), 0);

    // Another thread sees no handler, and its own handler stays its own.
    kStatus otherBefore = 1;
    // Starts at 1, which a poll is not expected to return since positive statuses become 0, so a
    // result that was never written would be noticed.
    kStatus otherWithOwnHandler = 1;
    ksys_attentionHandler otherSeen = countCalls;
    std::thread other([&] {
        ksys_attention_getHandler(&otherSeen, nullptr);
        otherBefore = ksys_attention_check();
        ksys_attention_setHandler(countCalls, &mainCalls);
        otherWithOwnHandler = ksys_attention_check();
        // A guard in the test body acts on the main thread only, so this thread removes its
        // handler itself.
        ksys_attention_setHandler(nullptr, nullptr);
    });
    // The plain variables written by the other thread may be read only after this join.
    other.join();
    EXPECT_EQ(otherSeen, nullptr);
    EXPECT_EQ(otherBefore, 0);
    EXPECT_EQ(otherWithOwnHandler, 0);
    EXPECT_EQ(mainCalls.load(), 1) << "the other thread's handler ran on the other thread only";

    // The main thread's handler survived the other thread's installation.
    EXPECT_EQ(ksys_attention_check(), ksys_errCancelled);
    ksys_attentionHandler handler = nullptr;
    ksys_attention_getHandler(&handler, nullptr);
    EXPECT_EQ(handler, returnContextStatus);
}

TEST(Attention, HandlerIsNotCalledFromOtherThreads) {
    HandlerGuard guard;
    std::atomic<int> calls{0};
    ASSERT_EQ(ksys_attention_setHandler(countCalls, &calls), 0);
    std::vector<std::thread> threads;
    std::atomic<int> nonZero{0};
    // 4 threads polling 1000 times each make 4000 chances to reach the main thread's handler, and
    // not one may add to `calls`.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                if (ksys_attention_check() != 0) {
                    nonZero.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(calls.load(), 0);
    EXPECT_EQ(nonZero.load(), 0);
}

TEST(Attention, AnotherThreadStopsAPollingLoop) {
    // A worker installs a handler that reads a flag; the main thread raises
    // the flag once the worker is polling; the worker's loop ends with the
    // handler's status. Nothing here depends on timing: the deadline only
    // keeps a broken poll from hanging the suite.
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> polling{false};
    std::atomic<bool> timedOut{false};
    kStatus workerStatus = 0;
    // Not atomic: the worker alone writes it, and the main thread reads it only after the join,
    // like `workerStatus`.
    long long continuedPolls = 0;
    std::thread worker([&] {
        ksys_attention_setHandler(stopWhenFlagged, &stopRequested);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        kStatus status = 0;
        while ((status = ksys_attention_check()) >= 0) {
            ++continuedPolls;
            // Set after a poll has continued and been counted, so once the main thread sees it,
            // `continuedPolls` is at least 1.
            polling.store(true, std::memory_order_release);
            if (std::chrono::steady_clock::now() > deadline) {
                timedOut.store(true);
                // Leaves `status` at a value that is not negative, so a timeout also shows in the
                // check of `workerStatus`.
                break;
            }
            std::this_thread::yield();
        }
        workerStatus = status;
        ksys_attention_setHandler(nullptr, nullptr);
    });
    while (!polling.load(std::memory_order_acquire)) {
        std::this_thread::yield();
    }
    // The handler is the worker's: this thread still continues.
    EXPECT_EQ(ksys_attention_check(), 0);
    // From here on, the worker's next poll that sees the flag returns ksys_errCancelled, which is
    // negative and ends its loop.
    stopRequested.store(true, std::memory_order_release);
    EXPECT_EQ(ksys_attention_check(), 0) << "raising the flag does not stop the thread that raised it";
    worker.join();
    EXPECT_FALSE(timedOut.load());
    EXPECT_EQ(workerStatus, ksys_errCancelled);
    EXPECT_GE(continuedPolls, 1);
}

// ---- memory fill ------------------------------------------------------------

TEST(MemoryFill, FillsExactlyTheGivenBytes) {
    struct Case {
        const char* name;
        int32_t value;
        size_t offset;
        size_t count;
        unsigned char expected;
    };
    // 0x1AB keeps only its low byte, 0xAB, and -1 has 0xFF there. The middle case covers bytes 8
    // to 47 of 64, so both edges are checked.
    constexpr Case kCases[] = {
        {"clear the whole block", 0, 0, 64, 0x00},
        {"clear the middle", 0, 8, 40, 0x00},
        {"one byte", 0x5A, 31, 1, 0x5A},
        {"only the low byte of the value is used", 0x1AB, 3, 17, 0xAB},
        {"negative value", -1, 0, 64, 0xFF},
        {"nothing", 0x11, 10, 0, 0xEE},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::array<unsigned char, 64> block{};
        // A background that no filling case writes, so a byte changed outside the range, or missed
        // inside it, stands out.
        block.fill(0xEE);
        ASSERT_EQ(ksys_memory_fill(c.value, c.count, block.data() + c.offset), 0);
        for (size_t i = 0; i < block.size(); ++i) {
            // The range is half open: offset 31 with count 1 is byte 31 alone, and count 0
            // contains no byte, so the whole block must keep 0xEE.
            const bool inside = i >= c.offset && i < c.offset + c.count;
            EXPECT_EQ(block[i], inside ? c.expected : 0xEE) << "byte " << i;
        }
    }
}

TEST(MemoryFill, ClearsARecordOfDoubles) {
    // The point-to-point and point-to-line accumulators are cleared this way:
    // all-zero bytes are +0.0 doubles.
    std::array<double, 29> sums{};
    // Any non-zero start value would do; it makes sure the zeros come from the fill and not from
    // the initialisation.
    sums.fill(3.25);
    ASSERT_EQ(ksys_memory_fill(0, sizeof(sums), sums.data()), 0);
    for (double s : sums) {
        EXPECT_EQ(s, 0.0);
        // -0.0 compares equal to 0.0, so the sign bit has to be checked separately.
        EXPECT_FALSE(std::signbit(s));
    }
}

TEST(MemoryFill, NullDestination) {
    EXPECT_EQ(ksys_memory_fill(0, 0, nullptr), 0) << "zero bytes need no destination";
    // The same null pointer becomes an error as soon as there are bytes to write.
    EXPECT_EQ(ksys_memory_fill(0, 8, nullptr), ksys_errNullPointer);
}

}  // namespace
