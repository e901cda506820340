// Allocation-failure loops: every fit entry on every path, and every record
// lifecycle function, with the 1st, 2nd, ... n-th allocation of the call
// refused, until the call makes fewer than n allocations. For each n the call
// must return the runtime's ksys_errOutOfMemory unchanged, leave the result
// as the family's failure rules say and valid for Result_destruct, and leak
// nothing (checked in the sanitizer build).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fit_cases.h"
#include "fit_entries.h"
#include "korrt/testing.h"
#include "leak_check.h"

namespace korfit_hardening {
namespace {

using korfit_test::expectNoLeaks;

// No call here comes near this many allocations; reaching it means the loop
// does not end.
constexpr int64_t kMaxAllocations = 10000;

enum class Refusal { Once, FromThenOn };

void arm(Refusal refusal, int64_t n) {
    if (refusal == Refusal::Once) {
        ksys_memory_failAfter(n);
    } else {
        ksys_memory_failFrom(n);
    }
}

// Runs `call` with the n-th allocation refused; returns its status and
// whether the n-th allocation was reached.
template <class Call>
std::pair<kStatus, bool> callRefusing(Refusal refusal, int64_t n, Call&& call) {
    const int64_t start = ksys_memory_allocationCount();
    arm(refusal, n);
    const kStatus status = call();
    ksys_memory_failAfter(0);
    return {status, ksys_memory_allocationCount() - start >= n};
}

const char* refusalName(Refusal refusal) {
    return refusal == Refusal::Once ? "n-th allocation refused" : "n-th and later allocations refused";
}

// ---- fit entries ----------------------------------------------------------

class FitAllocationFailure : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitAllocationFailure, ReturnsOutOfMemoryAndLeavesTheResultValid) {
    const FitCase& c = GetParam();
    const FitEntry& entry = *c.entry;
    const Family& family = *entry.family;
    const int32_t count = entry.pointCount(c.input);
    PreparedInput prepared(c.input);
    ASSERT_TRUE(prepared.ok());

    // The call without refusals: its status, result and allocation count.
    ResultRecord baseline(family);
    ASSERT_GE(baseline.constructPrimed(), 0);
    const int64_t start = ksys_memory_allocationCount();
    const kStatus expected = entry.call(prepared, baseline.get());
    const int64_t allocations = ksys_memory_allocationCount() - start;
    ASSERT_TRUE(isKnownStatus(expected)) << statusText(expected);
    if (expected >= 0) {
        EXPECT_EQ(family.checkSuccess(c.input, count, baseline.get()), "");
    }

    for (const Refusal refusal : {Refusal::Once, Refusal::FromThenOn}) {
        SCOPED_TRACE(refusalName(refusal));
        for (int64_t n = 1;; ++n) {
            SCOPED_TRACE("n = " + std::to_string(n));
            ResultRecord before(family);
            ResultRecord result(family);
            ASSERT_GE(before.constructPrimed(), 0);
            ASSERT_GE(result.constructCopy(before), 0);
            const auto [status, reached] = callRefusing(refusal, n, [&] { return entry.call(prepared, result.get()); });
            if (!reached) {
                // Every allocation site has been refused once; the call now runs as without refusals.
                EXPECT_EQ(n - 1, allocations);
                EXPECT_EQ(status, expected) << statusText(status);
                EXPECT_EQ(describeDifference(baseline.snapshot(), result.snapshot()), "");
                break;
            }
            EXPECT_EQ(status, ksys_errOutOfMemory) << statusText(status);
            EXPECT_EQ(family.checkFailure(c.input, count, status, before.get(), result.get()), "");
            EXPECT_EQ(result.destruct(), 0);
            ASSERT_LT(n, kMaxAllocations);
        }
    }
    expectNoLeaks();
}

INSTANTIATE_TEST_SUITE_P(EveryPath, FitAllocationFailure, ::testing::ValuesIn(fitCases()),
                         [](const ::testing::TestParamInfo<FitCase>& param) { return param.param.name; });

// ---- record lifecycles ----------------------------------------------------

enum class Lifecycle { Construct, ConstructCopy, ConstructCopyOntoItself, Assign, AssignOntoItself, Reset, Destruct };

struct LifecycleCase {
    const Family* family;
    Lifecycle operation;
    const char* name;
};

std::vector<LifecycleCase> lifecycleCases() {
    const std::pair<Lifecycle, const char*> operations[] = {
        {Lifecycle::Construct, "construct"},
        {Lifecycle::ConstructCopy, "constructCopy"},
        {Lifecycle::ConstructCopyOntoItself, "constructCopyOntoItself"},
        {Lifecycle::Assign, "assign"},
        {Lifecycle::AssignOntoItself, "assignOntoItself"},
        {Lifecycle::Reset, "reset"},
        {Lifecycle::Destruct, "destruct"},
    };
    std::vector<LifecycleCase> cases;
    for (const Family* family : families()) {
        for (const auto& [operation, name] : operations) {
            if (operation != Lifecycle::Reset || family->reset != nullptr) {
                cases.push_back({family, operation, name});
            }
        }
    }
    return cases;
}

void PrintTo(const LifecycleCase& c, std::ostream* out) {
    *out << c.family->name << " " << c.name;
}

std::string testName(const LifecycleCase& c) {
    std::string name;
    for (const char* p = c.family->name; *p != '\0'; ++p) {
        if (*p != '-') {
            name += *p;
        }
    }
    return name + "_" + c.name;
}

// What the operation must leave when it succeeds.
Snapshot expectedAfterSuccess(const LifecycleCase& c, const ResultRecord& fresh, const ResultRecord& primed) {
    switch (c.operation) {
        case Lifecycle::ConstructCopy:
        case Lifecycle::Assign:
        case Lifecycle::AssignOntoItself:
            return primed.snapshot();
        default:
            return fresh.snapshot();
    }
}

class LifecycleAllocationFailure : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(LifecycleAllocationFailure, ReturnsOutOfMemoryAndLeavesNothingBehind) {
    const LifecycleCase& c = GetParam();
    const Family& family = *c.family;
    ResultRecord fresh(family);
    ResultRecord primed(family);
    ASSERT_GE(fresh.construct(), 0);
    ASSERT_GE(primed.constructPrimed(), 0);

    for (const Refusal refusal : {Refusal::Once, Refusal::FromThenOn}) {
        SCOPED_TRACE(refusalName(refusal));
        for (int64_t n = 1;; ++n) {
            SCOPED_TRACE("n = " + std::to_string(n));
            ResultRecord result(family);
            if (c.operation == Lifecycle::Assign) {
                ASSERT_GE(result.construct(), 0);  // empty indices: the assignment must allocate
            } else if (c.operation != Lifecycle::Construct && c.operation != Lifecycle::ConstructCopy) {
                ASSERT_GE(result.constructPrimed(), 0);
            }
            const auto [status, reached] = callRefusing(refusal, n, [&]() -> kStatus {
                switch (c.operation) {
                    case Lifecycle::Construct:
                        return family.construct(result.get());
                    case Lifecycle::ConstructCopy:
                        return family.constructCopy(result.get(), primed.get());
                    case Lifecycle::ConstructCopyOntoItself:
                        return family.constructCopy(result.get(), result.get());
                    case Lifecycle::Assign:
                        return family.assign(result.get(), primed.get());
                    case Lifecycle::AssignOntoItself:
                        return family.assign(result.get(), result.get());
                    case Lifecycle::Reset:
                        return family.reset(result.get());
                    case Lifecycle::Destruct:
                        return family.destruct(result.get());
                }
                return 0;
            });
            const bool constructs = c.operation == Lifecycle::Construct || c.operation == Lifecycle::ConstructCopy;
            if (!reached) {
                EXPECT_EQ(status, 0) << statusText(status);
                if (c.operation == Lifecycle::Destruct) {
                    result.setConstructed(false);
                } else {
                    result.setConstructed(true);
                    EXPECT_EQ(describeDifference(expectedAfterSuccess(c, fresh, primed), result.snapshot()), "");
                }
                break;
            }
            EXPECT_EQ(status, ksys_errOutOfMemory) << statusText(status);
            if (constructs) {
                // A failed construct or copy leaves nothing to destruct (and
                // nothing leaked: the sanitizer build checks).
                result.setConstructed(false);
            } else {
                // The record stays valid: the same operation without refusals
                // completes it.
                if (c.operation == Lifecycle::Assign) {
                    EXPECT_EQ(family.assign(result.get(), primed.get()), 0);
                    EXPECT_EQ(describeDifference(primed.snapshot(), result.snapshot()), "");
                }
                EXPECT_EQ(result.destruct(), 0);
            }
            ASSERT_LT(n, kMaxAllocations);
        }
    }
    expectNoLeaks();
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, LifecycleAllocationFailure, ::testing::ValuesIn(lifecycleCases()),
                         [](const ::testing::TestParamInfo<LifecycleCase>& param) { return testName(param.param); });

}  // namespace
}  // namespace korfit_hardening
