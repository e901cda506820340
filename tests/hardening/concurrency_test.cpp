// Calls on distinct records from many threads at once: every thread runs a
// mix of all fit cases in its own order on its own records, and every result
// must equal, bit for bit, the same fit run alone on one thread. Two threads
// also use the per-thread runtime state while the others run: one has a
// cancellation handler that stops at the first poll, one has every
// allocation refused; their neighbours must not notice. Run it under
// ThreadSanitizer (the tsan preset) to see data races as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fit_cases.h"
#include "fit_entries.h"
#include "korrt/sys.h"
#include "korrt/testing.h"

namespace korfit_hardening {
namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 200;
constexpr int kCancellingThread = 6;
constexpr int kRefusingThread = 7;
constexpr std::size_t kMaxReportedProblems = 5;

struct Outcome {
    kStatus status = 0;
    Snapshot snapshot;
    int64_t allocations = 0;
    int64_t polls = 0;
};

kStatus countPoll(void* context) {
    ++*static_cast<int64_t*>(context);
    return 0;
}

kStatus cancelAtOnce(void*) {
    return ksys_errCancelled;
}

// Runs one case on a fresh, primed record of the calling thread; with
// `refuseAll` every allocation of the call itself is refused.
Outcome run(const FitCase& c, bool refuseAll = false) {
    Outcome outcome;
    PreparedInput prepared(c.input);
    ResultRecord result(*c.entry->family);
    if (!prepared.ok() || result.constructPrimed() < 0) {
        outcome.status = ksys_errOutOfMemory;
        return outcome;
    }
    const int64_t start = ksys_memory_allocationCount();
    if (refuseAll) {
        ksys_memory_failFrom(1);
    }
    outcome.status = c.entry->call(prepared, result.get());
    ksys_memory_failAfter(0);
    outcome.allocations = ksys_memory_allocationCount() - start;
    outcome.snapshot = result.snapshot();
    return outcome;
}

// The outcome thread `role` must see for a case whose lone run gave `alone`.
kStatus expectedStatus(int role, const Outcome& alone) {
    if (role == kCancellingThread && alone.polls > 0) {
        return ksys_errCancelled;
    }
    if (role == kRefusingThread && alone.allocations > 0) {
        return ksys_errOutOfMemory;
    }
    return alone.status;
}

TEST(Concurrency, ThreadsOnDistinctRecordsGetTheOneThreadResults) {
    const std::vector<FitCase> cases = fitCases();
    std::vector<Outcome> alone;
    for (const FitCase& c : cases) {
        int64_t polls = 0;
        ksys_attention_setHandler(countPoll, &polls);
        Outcome outcome = run(c);
        ksys_attention_setHandler(nullptr, nullptr);
        outcome.polls = polls;
        alone.push_back(outcome);
    }

    std::vector<std::vector<std::string>> problems(kThreads);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int role = 0; role < kThreads; ++role) {
        threads.emplace_back([&, role] {
            int64_t polls = 0;
            if (role == kCancellingThread) {
                ksys_attention_setHandler(cancelAtOnce, nullptr);
            } else if (role % 2 == 1) {
                ksys_attention_setHandler(countPoll, &polls);
            }
            std::vector<std::size_t> order(cases.size());
            for (std::size_t i = 0; i < order.size(); ++i) {
                order[i] = i;
            }
            std::mt19937 shuffle(static_cast<std::mt19937::result_type>(1000 + role));  // fixed seed per thread
            start.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round) {
                std::shuffle(order.begin(), order.end(), shuffle);
                for (const std::size_t i : order) {
                    const Outcome outcome = run(cases[i], role == kRefusingThread);
                    const kStatus expected = expectedStatus(role, alone[i]);
                    std::string problem;
                    if (outcome.status != expected) {
                        problem = "status " + statusText(outcome.status) + ", expected " + statusText(expected);
                    } else if (expected == alone[i].status) {
                        problem = describeDifference(alone[i].snapshot, outcome.snapshot);
                    }
                    if (!problem.empty() && problems[role].size() < kMaxReportedProblems) {
                        problems[role].push_back(cases[i].name + ": " + problem);
                    }
                }
            }
            ksys_attention_setHandler(nullptr, nullptr);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int role = 0; role < kThreads; ++role) {
        SCOPED_TRACE("thread " + std::to_string(role));
        EXPECT_EQ(problems[role], std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace korfit_hardening
