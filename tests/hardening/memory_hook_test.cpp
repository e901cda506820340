// The allocation-failure hook of korrt/testing.h itself: what it counts,
// which request it refuses, and that it is private to each thread.
#include <gtest/gtest.h>

#include <thread>

#include "korrt/testing.h"
#include "korrt/vectors.h"

namespace {

// One allocation request per call: a vector of `count` int32.
kStatus allocateOnce(int32_t count) {
    kstd_vector32 v{};
    const kStatus status = kstd_vector32_construct(&v, count);
    kstd_vector32_destruct(&v);
    return status;
}

TEST(MemoryHook, CountsEveryRequestOfTheThreadIncludingEmptyOnes) {
    const int64_t start = ksys_memory_allocationCount();
    EXPECT_EQ(allocateOnce(4), 0);
    EXPECT_EQ(allocateOnce(0), 0);
    EXPECT_EQ(ksys_memory_allocationCount() - start, 2);
}

TEST(MemoryHook, FailAfterRefusesExactlyTheNthRequest) {
    const int64_t failures = ksys_memory_failureCount();
    ksys_memory_failAfter(3);
    EXPECT_EQ(allocateOnce(1), 0);
    EXPECT_EQ(allocateOnce(1), 0);
    EXPECT_EQ(allocateOnce(0), ksys_errOutOfMemory);  // an empty request is refused as well
    EXPECT_EQ(allocateOnce(1), 0);                    // the hook disarmed itself
    EXPECT_EQ(ksys_memory_failureCount() - failures, 1);
    ksys_memory_failAfter(0);
}

TEST(MemoryHook, FailFromRefusesEveryLaterRequestUntilDisarmed) {
    ksys_memory_failFrom(2);
    EXPECT_EQ(allocateOnce(1), 0);
    EXPECT_EQ(allocateOnce(1), ksys_errOutOfMemory);
    EXPECT_EQ(allocateOnce(1), ksys_errOutOfMemory);
    ksys_memory_failAfter(0);
    EXPECT_EQ(allocateOnce(1), 0);
}

TEST(MemoryHook, ZeroAndNegativeDisarm) {
    ksys_memory_failAfter(1);
    ksys_memory_failAfter(0);
    EXPECT_EQ(allocateOnce(1), 0);
    ksys_memory_failFrom(1);
    ksys_memory_failFrom(-5);
    EXPECT_EQ(allocateOnce(1), 0);
}

TEST(MemoryHook, IsPrivateToEachThread) {
    ksys_memory_failFrom(1);
    kStatus other = -1;
    int64_t otherCount = -1;
    std::thread([&] {
        other = allocateOnce(8);
        otherCount = ksys_memory_allocationCount();
    }).join();
    EXPECT_EQ(allocateOnce(8), ksys_errOutOfMemory);
    ksys_memory_failAfter(0);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(otherCount, 1);  // a new thread starts counting from 0
}

}  // namespace
