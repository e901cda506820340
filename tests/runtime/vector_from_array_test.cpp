// kstd_vector_kmath_vect_constructFromArray: a point vector built from a
// caller's array in one copy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "allocation_refusal.h"
#include "korrt/vectors.h"
#include "leak_check.h"

namespace {

using korfit_test::kRefusals;
using korfit_test::refusalName;
using korfit_test::refuseEachRequest;

// Points whose bit patterns a value copy could change: NaN payloads,
// negative zero, infinities, subnormals.
std::vector<kmath_vect> awkwardPoints(int count) {
    std::vector<kmath_vect> points;
    // The index cycles through the six values and odd elements are negated. Six is even, so a
    // special keeps one sign throughout: element 0 is -0.0, element 3 is the negative smallest
    // subnormal and element 5 is +3.5.
    const double specials[] = {-0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::denorm_min(), 1e300, -3.5};
    for (int i = 0; i < count; ++i) {
        points.push_back({specials[i % 6] * (i % 2 == 0 ? 1.0 : -1.0), 0.25 * i});
    }
    return points;
}

// Constructors must set the fields without reading them. A begin, size or capacity left unwritten
// would still hold 0xCD bytes and fail the checks that follow.
void fillWithGarbage(kstd_vector_kmath_vect* v) {
    std::memset(static_cast<void*>(v), 0xCD, sizeof(*v));
}

// The comparison is by memcmp because == would reject equal NaNs and accept 0.0 for -0.0.
TEST(VectorFromArray, CopiesTheElementsBitForBit) {
    for (const int count : {1, 7, 100000}) {
        SCOPED_TRACE(count);
        const std::vector<kmath_vect> points = awkwardPoints(count);
        kstd_vector_kmath_vect v;
        fillWithGarbage(&v);
        ASSERT_EQ(kstd_vector_kmath_vect_constructFromArray(&v, points.data(), count), 0);
        EXPECT_EQ(v.size, count);
        EXPECT_EQ(v.capacity, count);
        ASSERT_NE(v.begin, nullptr);
        EXPECT_NE(v.begin, points.data()) << "the vector owns a copy";
        EXPECT_EQ(std::memcmp(v.begin, points.data(), points.size() * sizeof(kmath_vect)), 0);
        // An ordinary vector: it grows and is released like any other.
        const kmath_vect extra{1.0, 2.0};
        // Size equals capacity here, so this append has to find more room. The elements are
        // compared again through v.begin, read afresh because the storage may have moved.
        EXPECT_EQ(kstd_vector_kmath_vect_pushBack(&v, &extra), 0);
        EXPECT_EQ(v.size, count + 1);
        EXPECT_EQ(std::memcmp(v.begin, points.data(), points.size() * sizeof(kmath_vect)), 0);
        EXPECT_EQ(kstd_vector_kmath_vect_destruct(&v), 0);
    }
    korfit_test::expectNoLeaks();
}

// With a count of 0 the array pointer does not matter, null or not. The cast gives both list
// entries the same type, which the braced list needs to be deduced.
TEST(VectorFromArray, NoElementsGivesAnEmptyVector) {
    const kmath_vect one{1.0, 1.0};
    for (const kmath_vect* elements : {&one, static_cast<const kmath_vect*>(nullptr)}) {
        kstd_vector_kmath_vect v;
        fillWithGarbage(&v);
        ASSERT_EQ(kstd_vector_kmath_vect_constructFromArray(&v, elements, 0), 0);
        EXPECT_EQ(v.size, 0);
        EXPECT_EQ(v.begin, nullptr);
        EXPECT_EQ(kstd_vector_kmath_vect_destruct(&v), 0);
    }
}

// The count is judged before the array pointer: -1 with a null array gives ksys_errBadCount, not
// ksys_errNullPointer. The vector is set to empty in each of these cases, so destructing it after
// the failure works.
TEST(VectorFromArray, FailuresLeaveAnEmptyVector) {
    const std::vector<kmath_vect> points = awkwardPoints(4);
    struct Case {
        const char* name;
        const kmath_vect* elements;
        int32_t count;
        kStatus expected;
    };
    const Case kCases[] = {
        {"negative count", points.data(), -1, ksys_errBadCount},
        {"most negative count", points.data(), std::numeric_limits<int32_t>::min(), ksys_errBadCount},
        {"negative count, no elements", nullptr, -1, ksys_errBadCount},
        {"no elements for a positive count", nullptr, 4, ksys_errNullPointer},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        kstd_vector_kmath_vect v;
        fillWithGarbage(&v);
        EXPECT_EQ(kstd_vector_kmath_vect_constructFromArray(&v, c.elements, c.count), c.expected);
        EXPECT_TRUE(v.begin == nullptr && v.size == 0 && v.capacity == 0);
        EXPECT_EQ(kstd_vector_kmath_vect_destruct(&v), 0);
    }
    EXPECT_EQ(kstd_vector_kmath_vect_constructFromArray(nullptr, points.data(), 4), ksys_errNullPointer);
}

TEST(VectorFromArray, RefusedAllocationGivesOutOfMemoryAndAnEmptyVector) {
    const std::vector<kmath_vect> points = awkwardPoints(1000);
    for (const auto refusal : kRefusals) {
        SCOPED_TRACE(refusalName(refusal));
        // Declared outside both lambdas, since the check after a refusal and the code after the
        // last, successful attempt look at the same vector.
        kstd_vector_kmath_vect v;
        const kStatus status = refuseEachRequest(
            refusal,
            [&] {
                // Refilled before each attempt, so that the empty state seen after a refusal was
                // written by that attempt and not left by an earlier one.
                fillWithGarbage(&v);
                return kstd_vector_kmath_vect_constructFromArray(&v, points.data(), 1000);
            },
            [&] {
                EXPECT_TRUE(v.begin == nullptr && v.size == 0 && v.capacity == 0);
                EXPECT_EQ(kstd_vector_kmath_vect_destruct(&v), 0);
            });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(v.size, 1000);
        // The attempt that succeeded left 1000 elements owned by v, which must be released before
        // the leak check.
        EXPECT_EQ(kstd_vector_kmath_vect_destruct(&v), 0);
    }
    korfit_test::expectNoLeaks();
}

}  // namespace
