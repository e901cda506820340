// Vectors of points, int32, doubles and lines, and the generic vector of
// fixed-size elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "allocation_refusal.h"
#include "korrt/vectors.h"
#include "leak_check.h"

namespace {

using korfit_test::Refusal;
using korfit_test::kRefusals;
using korfit_test::refusalName;
using korfit_test::refuseEachRequest;

// Elements are contiguous and the fit library steps through them by
// pointer, with the strides fixed by the element types.
static_assert(sizeof(kmath_vect) == 16);
static_assert(sizeof(int32_t) == 4);
// Code that steps with a fixed stride depends on this: element 2 of a line vector starts at byte
// 96.
static_assert(sizeof(kmath_shapeFLine) == 48);

// Compares representations, not values: -0.0 differs from 0.0, and a NaN equals a copy with the
// same bits. Any padding in T takes part too.
template <class T>
bool sameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Stricter than comparing with zero, since -0.0 has its sign bit set and fails. Reading an object
// through unsigned char is allowed for any type.
template <class T>
bool allZeroBytes(const T& value) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    for (size_t i = 0; i < sizeof(T); ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

// Each typed vector's functions and a way to make distinct elements, so that
// one set of tests covers all four types.
#define KORFIT_VECTOR_FUNCTIONS(Prefix)                                                                       \
    static kStatus construct(Vector* v, int32_t count) { return Prefix##_construct(v, count); }               \
    static kStatus constructCopy(Vector* v, const Vector* source) { return Prefix##_constructCopy(v, source); } \
    static kStatus destruct(Vector* v) { return Prefix##_destruct(v); }                                       \
    static kStatus assign(Vector* d, const Vector* s) { return Prefix##_assign(d, s); }                       \
    static kStatus pushBack(Vector* v, const T* value) { return Prefix##_pushBack(v, value); }                \
    static kStatus getSize(const Vector* v, int32_t* size) { return Prefix##_getSize(v, size); }              \
    static kStatus getBegin(Vector* v, T** begin) { return Prefix##_getBegin(v, begin); }                     \
    static kStatus getBeginConst(const Vector* v, const T** begin) { return Prefix##_getBeginConst(v, begin); } \
    static kStatus getBeginSize(Vector* v, T** begin, int32_t* size) { return Prefix##_getBeginSize(v, begin, size); } \
    static kStatus getBeginSizeConst(const Vector* v, const T** begin, int32_t* size) {                       \
        return Prefix##_getBeginSizeConst(v, begin, size);                                                    \
    }

// The traits give the shared tests one set of names for functions that differ by prefix. Vector
// and T must be declared before the macro, because the wrappers it expands to use them.
struct PointVector {
    using Vector = kstd_vector_kmath_vect;
    using T = kmath_vect;
    // resize stays outside the macro because the double vector's version takes an extra argument.
    KORFIT_VECTOR_FUNCTIONS(kstd_vector_kmath_vect)
    static kStatus resize(Vector* v, int32_t count) { return kstd_vector_kmath_vect_resize(v, count); }
    // x is never 0 for a whole i, so no element made here can be mistaken for a zeroed one. The
    // other traits keep the same rule, which the resize tests rely on to tell kept elements from
    // new ones.
    static T value(int i) { return kmath_vect{i + 0.5, -0.25 * i}; }
};

struct Int32Vector {
    using Vector = kstd_vector32;
    using T = int32_t;
    KORFIT_VECTOR_FUNCTIONS(kstd_vector32)
    static kStatus resize(Vector* v, int32_t count) { return kstd_vector32_resize(v, count); }
    // 7 * i is never 3, so the value is never 0: i = 0 gives -3 and i = 1 gives 4.
    static T value(int i) { return 7 * i - 3; }
};

// Its resize passes a null fill value, which asks for zeros, so this type behaves like the others
// in the shared tests. Real fill values have their own tests further down.
struct DoubleVector {
    using Vector = kstd_vectord;
    using T = double;
    KORFIT_VECTOR_FUNCTIONS(kstd_vectord)
    static kStatus resize(Vector* v, int32_t count) { return kstd_vectord_resize(v, count, nullptr); }
    // Multiples of 0.5 are exact in a double, so two separately computed values have the same
    // bytes. Zero would need i = 4/3.
    static T value(int i) { return 1.5 * i - 2.0; }
};

struct LineVector {
    using Vector = kstd_vector_kmath_shapeFLine;
    using T = kmath_shapeFLine;
    KORFIT_VECTOR_FUNCTIONS(kstd_vector_kmath_shapeFLine)
    static kStatus resize(Vector* v, int32_t count) { return kstd_vector_kmath_shapeFLine_resize(v, count); }
    // Even indices take the direction (0.6, 0.8) and odd ones (-0.8, 0.6), both of unit length,
    // and the distance 0.5 * i keeps the lines distinct. For i = 3 the arguments are -0.8, 0.6 and
    // 1.5. The braces zero the line first, so a field the initialiser might not set does not hold
    // stack contents when the bytes are compared.
    static T value(int i) {
        kmath_shapeFLine line{};
        kmath_shapeFLine_initCosSinDistance(&line, i % 2 == 0 ? 0.6 : -0.8, i % 2 == 0 ? 0.8 : 0.6, 0.5 * i);
        return line;
    }
};

#undef KORFIT_VECTOR_FUNCTIONS

// Fixture shared by the typed tests, with the traits class choosing the vector under test. The
// helpers are static but are called through this->, because the base class depends on the template
// parameter. Tests that watch a failing construct or call destruct themselves use a plain Vector
// instead of Owned.
template <class Traits>
class TypedVector : public testing::Test {
protected:
    using Vector = typename Traits::Vector;
    using T = typename Traits::T;

    // A vector owned by the test: destructed when the test leaves, however
    // it leaves, so that a failed assertion does not leak.
    class Owned {
    public:
        // All fields zero is the empty state, which destruct accepts, so leaving the scope before
        // any construct has run is fine.
        Owned() { std::memset(&vector_, 0, sizeof(vector_)); }
        ~Owned() { Traits::destruct(&vector_); }
        // A copy would hold the same begin pointer, and both destructors would release it.
        Owned(const Owned&) = delete;
        Owned& operator=(const Owned&) = delete;
        Vector* get() { return &vector_; }
        Vector* operator->() { return &vector_; }

    private:
        Vector vector_;
    };

    // Constructs `v` with elements value(first), value(first + 1), ...
    static void fill(Vector* v, int32_t count, int first = 0) {
        // Construct does not look at what v held before, so a vector that still owns storage must
        // be destructed first or that storage is lost. A failed ASSERT leaves this helper only,
        // and the calling test carries on.
        ASSERT_EQ(Traits::construct(v, count), 0);
        T* begin = nullptr;
        ASSERT_EQ(Traits::getBegin(v, &begin), 0);
        for (int32_t i = 0; i < count; ++i) {
            begin[i] = Traits::value(first + i);
        }
    }

    // Returns a copy, which stays valid when the vector later moves its storage. EXPECT is used
    // because ASSERT needs a function returning void. An empty vector gives null and 0, which make
    // a valid empty range.
    static std::vector<T> elements(Vector* v) {
        const T* begin = nullptr;
        int32_t size = -1;
        EXPECT_EQ(Traits::getBeginSizeConst(v, &begin, &size), 0);
        return std::vector<T>(begin, begin + size);
    }

    static int32_t sizeOf(const Vector* v) {
        // No vector has size -1, so a getter that fails or writes nothing shows up in the caller's
        // comparison.
        int32_t size = -1;
        EXPECT_EQ(Traits::getSize(v, &size), 0);
        return size;
    }

    // The pointer still belongs to the vector and is stale once an append, resize or assign moves
    // the storage. Tests therefore fetch it again after such calls.
    static T* beginOf(Vector* v) {
        T* begin = nullptr;
        EXPECT_EQ(Traits::getBegin(v, &begin), 0);
        return begin;
    }

    // Elements [from, from + count) equal value(first), value(first + 1), ...
    static void expectValues(Vector* v, int32_t from, int32_t count, int first) {
        const std::vector<T> all = elements(v);
        // Stops before the loop could read past the end. It asks for at least from + count
        // elements, not exactly that many, so the tests check the size separately.
        ASSERT_GE(static_cast<int32_t>(all.size()), from + count);
        for (int32_t i = 0; i < count; ++i) {
            EXPECT_TRUE(sameBytes(all[from + i], Traits::value(first + i))) << "element " << from + i;
        }
    }

    // Goes by bytes, so a new double holding -0.0 would not pass as zeroed.
    static void expectZero(Vector* v, int32_t from, int32_t count) {
        const std::vector<T> all = elements(v);
        ASSERT_GE(static_cast<int32_t>(all.size()), from + count);
        for (int32_t i = 0; i < count; ++i) {
            EXPECT_TRUE(allZeroBytes(all[from + i])) << "element " << from + i;
        }
    }
};

using VectorTypes = testing::Types<PointVector, Int32Vector, DoubleVector, LineVector>;

// Gives the test instances readable names in place of the default index, such as
// TypedVector/Points. Lines is the fall-through, so a type added to VectorTypes needs its own
// branch or it will share that name.
class VectorTypeNames {
public:
    template <class T>
    static std::string GetName(int) {
        if (std::is_same_v<T, PointVector>) return "Points";
        if (std::is_same_v<T, Int32Vector>) return "Int32";
        if (std::is_same_v<T, DoubleVector>) return "Doubles";
        return "Lines";
    }
};

// Each TYPED_TEST below runs once for each type in the list. The suite has to be declared before
// the first of them.
TYPED_TEST_SUITE(TypedVector, VectorTypes, VectorTypeNames);

// The elements are checked as zero before anything is written, then written through the pointer
// and read back through the const getter, which ties the getters to the same storage.
TYPED_TEST(TypedVector, ConstructGivesCountZeroedElements) {
    typename TestFixture::Owned v;
    ASSERT_EQ(TypeParam::construct(v.get(), 5), 0);
    EXPECT_EQ(this->sizeOf(v.get()), 5);
    EXPECT_NE(this->beginOf(v.get()), nullptr);
    this->expectZero(v.get(), 0, 5);
    // All four getters agree.
    typename TypeParam::T* begin = nullptr;
    const typename TypeParam::T* beginConst = nullptr;
    int32_t size = 0;
    int32_t sizeConst = 0;
    ASSERT_EQ(TypeParam::getBeginSize(v.get(), &begin, &size), 0);
    ASSERT_EQ(TypeParam::getBeginSizeConst(v.get(), &beginConst, &sizeConst), 0);
    EXPECT_EQ(begin, this->beginOf(v.get()));
    EXPECT_EQ(beginConst, begin);
    const typename TypeParam::T* viaConst = nullptr;
    ASSERT_EQ(TypeParam::getBeginConst(v.get(), &viaConst), 0);
    EXPECT_EQ(viaConst, begin);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(sizeConst, 5);
    // Every element is writable (the sanitizer build checks the bounds).
    for (int32_t i = 0; i < 5; ++i) {
        begin[i] = TypeParam::value(i);
    }
    this->expectValues(v.get(), 0, 5, 0);
}

TYPED_TEST(TypedVector, EmptyVectorHasNullBegin) {
    typename TestFixture::Owned v;
    ASSERT_EQ(TypeParam::construct(v.get(), 0), 0);
    EXPECT_EQ(this->sizeOf(v.get()), 0);
    EXPECT_EQ(this->beginOf(v.get()), nullptr);
    const typename TypeParam::T dummy{};
    // Starts at a real address, so that the null below must have been written by the getter.
    const typename TypeParam::T* begin = &dummy;
    int32_t size = -1;
    ASSERT_EQ(TypeParam::getBeginSizeConst(v.get(), &begin, &size), 0);
    EXPECT_EQ(begin, nullptr);
    EXPECT_EQ(size, 0);
}

// The smallest int32_t is included because its negation does not fit the type, so a check that
// negates the count first would go wrong on it.
TYPED_TEST(TypedVector, NegativeCountGivesBadCountAndLeavesAnEmptyVector) {
    for (int32_t count : {-1, -2, -1000, std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(testing::Message() << "count " << count);
        typename TypeParam::Vector v;
        std::memset(&v, 0xCD, sizeof(v));  // whatever the caller's frame held
        EXPECT_EQ(TypeParam::construct(&v, count), ksys_errBadCount);
        EXPECT_EQ(this->sizeOf(&v), 0);
        EXPECT_EQ(this->beginOf(&v), nullptr);
        EXPECT_EQ(TypeParam::destruct(&v), 0) << "safe to destruct, nothing to release";
        // A second call works because the first leaves the fields in the empty state.
        EXPECT_EQ(TypeParam::destruct(&v), 0);
    }
}

// Destruct has to reset begin and size as well as release the storage. Otherwise the second call
// would release the same block again.
TYPED_TEST(TypedVector, DestructTwiceIsHarmlessAndLeavesAnEmptyVector) {
    typename TypeParam::Vector v;
    this->fill(&v, 4);
    EXPECT_EQ(TypeParam::destruct(&v), 0);
    EXPECT_EQ(this->sizeOf(&v), 0);
    EXPECT_EQ(this->beginOf(&v), nullptr);
    EXPECT_EQ(TypeParam::destruct(&v), 0);
    // The cleanup list may destroy a vector that a failure left empty; the
    // vector can also be constructed again.
    this->fill(&v, 2, 10);
    // The values start at 10, so elements surviving from the first construction, value(0) to
    // value(3), would be noticed.
    this->expectValues(&v, 0, 2, 10);
    EXPECT_EQ(TypeParam::destruct(&v), 0);
}

// Growing from 3 to 10 must keep value(0) to value(2) and zero the elements 3 to 9. Shrinking from
// 10 to 3 keeps the first three and has nothing to zero.
TYPED_TEST(TypedVector, ResizeKeepsElementsAndZeroesNewOnes) {
    struct Case {
        const char* name;
        int32_t from;
        int32_t to;
    };
    constexpr Case kCases[] = {
        {"grow", 3, 10},    {"grow a lot", 2, 5000}, {"shrink", 10, 3}, {"same size", 6, 6},
        {"to zero", 5, 0}, {"from zero", 0, 4},     {"zero to zero", 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        typename TestFixture::Owned v;
        this->fill(v.get(), c.from);
        ASSERT_EQ(TypeParam::resize(v.get(), c.to), 0);
        EXPECT_EQ(this->sizeOf(v.get()), c.to);
        // The smaller of the two sizes is the number of elements that exist both before and after
        // the call.
        const int32_t kept = std::min(c.from, c.to);
        this->expectValues(v.get(), 0, kept, 0);
        if (c.to > c.from) {
            this->expectZero(v.get(), c.from, c.to - c.from);
        }
    }
}

TYPED_TEST(TypedVector, ShrinkKeepsTheStorageAndRegrowZeroes) {
    typename TestFixture::Owned v;
    this->fill(v.get(), 8);
    // Kept only for comparing addresses: equal pointers show that the block was not replaced.
    auto* before = this->beginOf(v.get());
    ASSERT_EQ(TypeParam::resize(v.get(), 3), 0);
    EXPECT_EQ(this->beginOf(v.get()), before) << "shrinking never allocates";
    // Growing again within the old size must not resurrect the old elements.
    ASSERT_EQ(TypeParam::resize(v.get(), 8), 0);
    this->expectValues(v.get(), 0, 3, 0);
    // Slots 3 to 7 still held old values when the vector shrank. Zeroing only freshly allocated
    // memory would let value(3) to value(7) reappear here.
    this->expectZero(v.get(), 3, 5);
}

// The count must be rejected before anything changes. Unlike a failed construct, a failed resize
// keeps size, storage and elements.
TYPED_TEST(TypedVector, NegativeResizeLeavesTheVectorAsItWas) {
    typename TestFixture::Owned v;
    this->fill(v.get(), 6);
    auto* before = this->beginOf(v.get());
    for (int32_t count : {-1, std::numeric_limits<int32_t>::min()}) {
        EXPECT_EQ(TypeParam::resize(v.get(), count), ksys_errBadCount);
        EXPECT_EQ(this->sizeOf(v.get()), 6);
        EXPECT_EQ(this->beginOf(v.get()), before);
        this->expectValues(v.get(), 0, 6, 0);
    }
}

TYPED_TEST(TypedVector, AssignCopiesElementsAndSize) {
    struct Case {
        const char* name;
        int32_t destinationSize;
        int32_t sourceSize;
    };
    constexpr Case kCases[] = {
        {"empty to empty", 0, 0},  {"into an empty vector", 0, 5}, {"empty into a full one", 5, 0},
        {"grows", 3, 800},         {"shrinks", 8, 3},              {"same size", 5, 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        typename TestFixture::Owned destination;
        typename TestFixture::Owned source;
        // The destination starts at value(1000) and the source at value(0), so an element that was
        // not copied cannot pass for a copied one.
        this->fill(destination.get(), c.destinationSize, 1000);
        this->fill(source.get(), c.sourceSize, 0);
        ASSERT_EQ(TypeParam::assign(destination.get(), source.get()), 0);
        EXPECT_EQ(this->sizeOf(destination.get()), c.sourceSize);
        this->expectValues(destination.get(), 0, c.sourceSize, 0);
        // The source is unchanged and the two do not share storage.
        EXPECT_EQ(this->sizeOf(source.get()), c.sourceSize);
        this->expectValues(source.get(), 0, c.sourceSize, 0);
        if (c.sourceSize > 0) {
            EXPECT_NE(this->beginOf(destination.get()), this->beginOf(source.get()));
            // Writes through the destination and then looks at the source, which would change too
            // if both used the same block.
            this->beginOf(destination.get())[0] = TypeParam::value(99);
            this->expectValues(source.get(), 0, 1, 0);
        }
    }
}

// An assign that released or cleared the destination before copying would destroy its own source
// here. The unchanged begin shows that no new block was swapped in.
TYPED_TEST(TypedVector, AssignToItselfChangesNothing) {
    for (int32_t size : {0, 1, 7}) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        typename TestFixture::Owned v;
        this->fill(v.get(), size);
        auto* before = this->beginOf(v.get());
        ASSERT_EQ(TypeParam::assign(v.get(), v.get()), 0);
        EXPECT_EQ(this->sizeOf(v.get()), size);
        EXPECT_EQ(this->beginOf(v.get()), before);
        this->expectValues(v.get(), 0, size, 0);
    }
}

TYPED_TEST(TypedVector, ConstructCopyIsAnIndependentCopy) {
    for (int32_t size : {0, 1, 9}) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        typename TestFixture::Owned source;
        this->fill(source.get(), size, 5);
        typename TestFixture::Owned copy;
        // This also wipes the zeros that Owned relies on. Its destructor is still fine, because
        // constructCopy leaves valid fields whether it succeeds or fails, as
        // FailedCopyLeavesAnEmptyVector checks.
        std::memset(copy.get(), 0xCD, sizeof(typename TypeParam::Vector));
        ASSERT_EQ(TypeParam::constructCopy(copy.get(), source.get()), 0);
        EXPECT_EQ(this->sizeOf(copy.get()), size);
        this->expectValues(copy.get(), 0, size, 5);
        if (size > 0) {
            EXPECT_NE(this->beginOf(copy.get()), this->beginOf(source.get()));
            this->beginOf(copy.get())[0] = TypeParam::value(-1);
            this->expectValues(source.get(), 0, size, 5);
        } else {
            // Copying an empty vector keeps the rule that size 0 goes with a null begin.
            EXPECT_EQ(this->beginOf(copy.get()), nullptr);
        }
    }
}

// Covers appending to a vector with no storage yet and to one that already holds elements.
TYPED_TEST(TypedVector, PushBackGrowsAndKeepsOrder) {
    for (int32_t initial : {0, 3}) {
        SCOPED_TRACE(testing::Message() << "initial size " << initial);
        typename TestFixture::Owned v;
        this->fill(v.get(), initial);
        constexpr int kPushes = 1000;
        for (int i = 0; i < kPushes; ++i) {
            // The numbering continues from fill: with 3 initial elements the first push is
            // value(3). One check from value(0) to value(1002) then covers order, old elements and
            // new ones.
            const typename TypeParam::T value = TypeParam::value(initial + i);
            ASSERT_EQ(TypeParam::pushBack(v.get(), &value), 0);
            ASSERT_EQ(this->sizeOf(v.get()), initial + i + 1);
        }
        this->expectValues(v.get(), 0, initial + kPushes, 0);
    }
}

TYPED_TEST(TypedVector, PushBackOfItsOwnElement) {
    // The value may live in the vector itself, also when the append has to
    // move the storage.
    typename TestFixture::Owned v;
    this->fill(v.get(), 1, 42);
    for (int i = 0; i < 200; ++i) {
        // Fetched again on each pass, because the previous append may have moved the storage and
        // left the old pointer dangling.
        auto* begin = this->beginOf(v.get());
        const int32_t size = this->sizeOf(v.get());
        // The argument points into the block that may be replaced, so the value has to be read
        // before that block is released. One element plus 200 appends gives the 201 checked below.
        ASSERT_EQ(TypeParam::pushBack(v.get(), &begin[size - 1]), 0);
    }
    ASSERT_EQ(this->sizeOf(v.get()), 201);
    const auto all = this->elements(v.get());
    for (const auto& element : all) {
        EXPECT_TRUE(sameBytes(element, TypeParam::value(42)));
    }
}

// The other arguments are valid in each call, so a null is the sole reason for the refusal.
TYPED_TEST(TypedVector, NullArgumentsAreRefused) {
    typename TestFixture::Owned v;
    this->fill(v.get(), 2);
    typename TypeParam::T* begin = nullptr;
    const typename TypeParam::T* beginConst = nullptr;
    int32_t size = 0;
    const typename TypeParam::T value = TypeParam::value(0);
    EXPECT_EQ(TypeParam::construct(nullptr, 3), ksys_errNullPointer);
    EXPECT_EQ(TypeParam::constructCopy(nullptr, v.get()), ksys_errNullPointer);
    EXPECT_EQ(TypeParam::destruct(nullptr), ksys_errNullPointer);
    EXPECT_EQ(TypeParam::resize(nullptr, 3), ksys_errNullPointer);
    EXPECT_EQ(TypeParam::assign(nullptr, v.get()), ksys_errNullPointer);
    // A missing source leaves the destination untouched, as the last two checks confirm.
    // constructCopy with a missing source makes its vector empty instead, since it had no valid
    // contents to keep.
    EXPECT_EQ(TypeParam::assign(v.get(), nullptr), ksys_errNullPointer);
    EXPECT_EQ(TypeParam::pushBack(nullptr, &value), ksys_errNullPointer);
    EXPECT_EQ(TypeParam::pushBack(v.get(), nullptr), ksys_errNullPointer);
    EXPECT_EQ(TypeParam::getSize(v.get(), nullptr), ksys_errNullPointer);
    EXPECT_EQ(TypeParam::getBegin(v.get(), nullptr), ksys_errNullPointer);
    EXPECT_EQ(TypeParam::getBeginConst(nullptr, &beginConst), ksys_errNullPointer);
    EXPECT_EQ(TypeParam::getBeginSize(v.get(), &begin, nullptr), ksys_errNullPointer);
    EXPECT_EQ(TypeParam::getBeginSizeConst(v.get(), nullptr, &size), ksys_errNullPointer);
    // None of it touched the vector.
    EXPECT_EQ(this->sizeOf(v.get()), 2);
    this->expectValues(v.get(), 0, 2, 0);
}

TYPED_TEST(TypedVector, FailedCopyLeavesAnEmptyVector) {
    // A construct that fails leaves the vector empty, whatever the failure:
    // here the source is missing.
    typename TypeParam::Vector v;
    // Garbage rather than zeros, so that the empty state must come from the failed call itself.
    std::memset(&v, 0xCD, sizeof(v));
    EXPECT_EQ(TypeParam::constructCopy(&v, nullptr), ksys_errNullPointer);
    EXPECT_EQ(this->sizeOf(&v), 0);
    EXPECT_EQ(this->beginOf(&v), nullptr);
    EXPECT_EQ(TypeParam::destruct(&v), 0);
}

// ---- the double vector's fill value --------------------------------------------

// Destructs a double vector when the test leaves.
struct OwnedDoubles {
    // Zero fields make an empty vector, so the destructor can run even if the test stops before
    // constructing it.
    OwnedDoubles() { std::memset(&v, 0, sizeof(v)); }
    ~OwnedDoubles() { kstd_vectord_destruct(&v); }
    OwnedDoubles(const OwnedDoubles&) = delete;
    OwnedDoubles& operator=(const OwnedDoubles&) = delete;
    // A copy of the elements, read straight from the fields. For an empty vector this is null plus
    // 0, a valid empty range.
    std::vector<double> values() const { return std::vector<double>(v.begin, v.begin + v.size); }
    kstd_vectord v;
};

// The fill is compared by bytes, so the negative zero case fails if the value is treated as plain
// zero and the memory is merely cleared.
TEST(DoubleVector, ConstructFillGivesCountCopies) {
    struct Case {
        const char* name;
        int32_t count;
        double value;
    };
    const Case kCases[] = {
        {"ones", 5, 1.0},
        {"one element", 1, -2.5},
        {"negative zero", 3, -0.0},
        {"many", 10000, 0.125},
        {"none", 0, 7.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        OwnedDoubles d;
        ASSERT_EQ(kstd_vectord_constructFill(&d.v, c.count, &c.value), 0);
        int32_t size = -1;
        double* begin = nullptr;
        ASSERT_EQ(kstd_vectord_getBeginSize(&d.v, &begin, &size), 0);
        EXPECT_EQ(size, c.count);
        // A count of 0 must give a null begin even though a fill value was supplied. The loop
        // below then has nothing to visit.
        if (c.count == 0) {
            EXPECT_EQ(begin, nullptr);
        }
        for (double x : d.values()) {
            // ASSERT ends the test at the first wrong element, which avoids up to 10000 messages
            // for one mistake.
            ASSERT_TRUE(sameBytes(x, c.value));
        }
    }
}

// Each row has a single fault: the bad counts come with a valid value, and the missing value comes
// with a valid count.
TEST(DoubleVector, ConstructFillFailuresLeaveAnEmptyVector) {
    const double one = 1.0;
    struct Case {
        const char* name;
        int32_t count;
        const double* value;
        kStatus expected;
    };
    const Case kCases[] = {
        {"negative count", -1, &one, ksys_errBadCount},
        {"most negative count", std::numeric_limits<int32_t>::min(), &one, ksys_errBadCount},
        {"no value", 4, nullptr, ksys_errNullPointer},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        kstd_vectord v;
        std::memset(&v, 0xCD, sizeof(v));
        EXPECT_EQ(kstd_vectord_constructFill(&v, c.count, c.value), c.expected);
        EXPECT_EQ(v.size, 0);
        EXPECT_EQ(v.begin, nullptr);
        EXPECT_EQ(kstd_vectord_destruct(&v), 0);
    }
}

TEST(DoubleVector, ConstructFillFromAnotherVectorsElement) {
    OwnedDoubles source;
    const double seven = 7.0;
    ASSERT_EQ(kstd_vectord_constructFill(&source.v, 3, &seven), 0);
    OwnedDoubles d;
    // The fill value is given by address, here the last element of another vector. The 4 copies
    // must hold 7.0 and have no tie to the source.
    ASSERT_EQ(kstd_vectord_constructFill(&d.v, 4, &source.v.begin[2]), 0);
    EXPECT_EQ(d.values(), std::vector<double>(4, 7.0));
}

// The fill value applies only to elements added by the resize. Growing from 3 to 9 with a fill
// gives 0.5, 1.5, 2.5 and then six times -6.75.
TEST(DoubleVector, ResizeGivesNewElementsTheFillValue) {
    struct Case {
        const char* name;
        int32_t from;
        int32_t to;
        bool withFill;
    };
    constexpr Case kCases[] = {
        {"grow with a fill", 3, 9, true},
        {"grow a lot with a fill", 1, 4000, true},
        {"grow without a fill gives zeros", 3, 9, false},
        {"shrink ignores the fill", 9, 3, true},
        {"from empty", 0, 5, true},
    };
    const double fill = -6.75;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        OwnedDoubles d;
        ASSERT_EQ(kstd_vectord_construct(&d.v, c.from), 0);
        for (int32_t i = 0; i < c.from; ++i) {
            d.v.begin[i] = i + 0.5;
        }
        ASSERT_EQ(kstd_vectord_resize(&d.v, c.to, c.withFill ? &fill : nullptr), 0);
        const std::vector<double> values = d.values();
        ASSERT_EQ(static_cast<int32_t>(values.size()), c.to);
        for (int32_t i = 0; i < c.to; ++i) {
            // Elements below the old size keep i + 0.5, and later ones take the fill or, without
            // one, positive zero. When shrinking, i never reaches c.from, so the fill is not
            // expected anywhere.
            const double expected = i < c.from ? i + 0.5 : (c.withFill ? fill : 0.0);
            EXPECT_TRUE(sameBytes(values[i], expected)) << "element " << i;
        }
    }
}

TEST(DoubleVector, ResizeWithAFillValueInsideTheVector) {
    // The circle refinement resizes with the address of caller data; the
    // value must be read even if it lives in storage the resize replaces.
    OwnedDoubles d;
    ASSERT_EQ(kstd_vectord_construct(&d.v, 2), 0);
    d.v.begin[0] = 1.0;
    d.v.begin[1] = 2.5;
    // The address points at element 1 of the two-element block that this growth has to replace.
    // Releasing the block before reading the value would fill the new elements from freed memory.
    ASSERT_EQ(kstd_vectord_resize(&d.v, 5000, &d.v.begin[1]), 0);
    const std::vector<double> values = d.values();
    ASSERT_EQ(values.size(), 5000u);
    EXPECT_EQ(values[0], 1.0);
    // Starts at 1 because element 1 was 2.5 already and the 4998 new ones must match it. Element 0
    // keeps its own value.
    for (size_t i = 1; i < values.size(); ++i) {
        ASSERT_EQ(values[i], 2.5) << "element " << i;
    }
}

// ---- the generic vector -------------------------------------------------------

// The index vectors of the line and circle searches: 32-byte elements.
struct IndexElement {
    double x;
    double y;
    double key;
    int32_t index;
};
// Three doubles and an int32_t take 28 bytes. The 8-byte alignment of double rounds that up to 32,
// leaving 4 bytes of padding at the end.
static_assert(sizeof(IndexElement) == 32);

// The same ownership rule as OwnedDoubles: zeroed first, destructed on leaving and never copied.
struct OwnedGeneric {
    OwnedGeneric() { std::memset(&v, 0, sizeof(v)); }
    ~OwnedGeneric() { kstd_vector__destruct(&v); }
    OwnedGeneric(const OwnedGeneric&) = delete;
    OwnedGeneric& operator=(const OwnedGeneric&) = delete;
    kstd_vector_ v;
};

// The element size is known only at run time, so the vector deals in plain bytes and begin is a
// void pointer. The odd sizes show that nothing is rounded: 5 elements of 13 bytes make 65 bytes.
TEST(GenericVector, ConstructGivesZeroedElementsOfTheGivenSize) {
    struct Case {
        const char* name;
        int32_t count;
        int32_t elementSize;
    };
    constexpr Case kCases[] = {
        {"index elements", 100, 32}, {"one byte each", 7, 1}, {"odd size", 5, 13}, {"one element", 1, 32},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        OwnedGeneric g;
        ASSERT_EQ(kstd_vector__constructWithVtable(&g.v, c.count, c.elementSize, nullptr), 0);
        void* begin = nullptr;
        int32_t size = -1;
        ASSERT_EQ(kstd_vector__getBegin(&g.v, &begin), 0);
        ASSERT_EQ(kstd_vector__getSize(&g.v, &size), 0);
        EXPECT_EQ(size, c.count);
        ASSERT_NE(begin, nullptr);
        auto* bytes = static_cast<unsigned char*>(begin);
        // Both factors are widened before multiplying, so the product is not computed in 32 bits.
        const size_t total = static_cast<size_t>(c.count) * static_cast<size_t>(c.elementSize);
        for (size_t i = 0; i < total; ++i) {
            ASSERT_EQ(bytes[i], 0) << "byte " << i;
        }
        // Must follow the zero check, as it overwrites the bytes that check reads.
        std::memset(bytes, 0xA5, total);  // the whole block is writable
    }
}

TEST(GenericVector, HoldsIndexElements) {
    OwnedGeneric g;
    ASSERT_EQ(kstd_vector__constructWithVtable(&g.v, 50, static_cast<int32_t>(sizeof(IndexElement)), nullptr), 0);
    void* begin = nullptr;
    ASSERT_EQ(kstd_vector__getBegin(&g.v, &begin), 0);
    auto* elements = static_cast<IndexElement*>(begin);
    for (int32_t i = 0; i < 50; ++i) {
        // The index runs backwards, 49 down to 0, so sorting by it has to reverse the whole array.
        elements[i] = IndexElement{i * 1.0, -i * 2.0, i * 0.5, 49 - i};
    }
    std::qsort(elements, 50, sizeof(IndexElement), [](const void* a, const void* b) {
        const int32_t ia = static_cast<const IndexElement*>(a)->index;
        const int32_t ib = static_cast<const IndexElement*>(b)->index;
        // Gives -1, 0 or 1 without subtracting the indices, which could overflow for values far
        // apart.
        return (ia > ib) - (ia < ib);
    });
    for (int32_t i = 0; i < 50; ++i) {
        EXPECT_EQ(elements[i].index, i);
        // The element sorted to position i was created at position 49 - i, so position 0 must hold
        // x = 49. This shows that whole elements were moved and not just their keys.
        EXPECT_EQ(elements[i].x, 49.0 - i);
    }
}

TEST(GenericVector, EmptyVectorHasNullBegin) {
    OwnedGeneric g;
    ASSERT_EQ(kstd_vector__constructWithVtable(&g.v, 0, 32, nullptr), 0);
    // Any non-null address will do here, as long as the getter has to replace it with null.
    void* begin = &g;
    int32_t size = -1;
    ASSERT_EQ(kstd_vector__getBegin(&g.v, &begin), 0);
    ASSERT_EQ(kstd_vector__getSize(&g.v, &size), 0);
    EXPECT_EQ(begin, nullptr);
    EXPECT_EQ(size, 0);
}

TEST(GenericVector, RefusedRequestsLeaveAnEmptyVector) {
    // Only its address is used, as a non-null table pointer. The vector handles plain elements
    // without operations, so such a request is refused even with a valid count and element size.
    const int table = 0;
    struct Case {
        const char* name;
        int32_t count;
        int32_t elementSize;
        const void* vtable;
        kStatus expected;
    };
    // An element size of 0 or below reports the same status as a negative count. The operation
    // table has a status of its own.
    const Case kCases[] = {
        {"negative count", -1, 32, nullptr, ksys_errBadCount},
        {"most negative count", std::numeric_limits<int32_t>::min(), 32, nullptr, ksys_errBadCount},
        {"zero element size", 10, 0, nullptr, ksys_errBadCount},
        {"negative element size", 10, -32, nullptr, ksys_errBadCount},
        {"operation table", 10, 32, &table, ksys_errUnsupported},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        kstd_vector_ v;
        std::memset(&v, 0xCD, sizeof(v));
        EXPECT_EQ(kstd_vector__constructWithVtable(&v, c.count, c.elementSize, c.vtable), c.expected);
        // Neither starting value is what an empty vector reports, so both getters must write their
        // results.
        void* begin = &v;
        int32_t size = -1;
        EXPECT_EQ(kstd_vector__getBegin(&v, &begin), 0);
        EXPECT_EQ(kstd_vector__getSize(&v, &size), 0);
        EXPECT_EQ(begin, nullptr);
        EXPECT_EQ(size, 0);
        EXPECT_EQ(kstd_vector__destruct(&v), 0);
        EXPECT_EQ(kstd_vector__destruct(&v), 0);
    }
}

// Here the first destruct has real storage to release, unlike the refused constructions above. The
// null begin afterwards is what keeps the second call from releasing it again.
TEST(GenericVector, DestructTwiceIsHarmless) {
    kstd_vector_ v;
    ASSERT_EQ(kstd_vector__constructWithVtable(&v, 10, 32, nullptr), 0);
    EXPECT_EQ(kstd_vector__destruct(&v), 0);
    void* begin = &v;
    EXPECT_EQ(kstd_vector__getBegin(&v, &begin), 0);
    EXPECT_EQ(begin, nullptr);
    EXPECT_EQ(kstd_vector__destruct(&v), 0);
    EXPECT_EQ(kstd_vector__destruct(nullptr), ksys_errNullPointer);
}

// ---- allocation failures ----------------------------------------------------

// Each allocation request of a call refused in turn through the runtime's
// hook, once or from then on: the call returns ksys_errOutOfMemory, a refused
// construction leaves the vector empty, a refused growth leaves it as it was
// (storage, size and elements), and once nothing is refused the same call
// succeeds on the same vector. Nothing leaks.

constexpr int32_t kFull = 1024;      // a vector filled to capacity: an append must grow it
constexpr int32_t kLarge = 1 << 16;  // more elements than any vector here has room for

// kFull distinct points, the vector filled to capacity.
void constructFull(kstd_vector_kmath_vect* full) {
    ASSERT_EQ(kstd_vector_kmath_vect_construct(full, kFull), 0);
    // The append test needs this: with spare room, pushBack would make no allocation request and
    // there would be nothing to refuse.
    ASSERT_EQ(full->capacity, kFull);
    for (int32_t i = 0; i < kFull; ++i) {
        full->begin[i] = kmath_vect{i * 1.0, -1.0};
    }
}

// Three points, {1, 2}, {0, 0}, {5, 6}.
void constructSmall(kstd_vector_kmath_vect* small) {
    // Element 1 is not written below, so its {0, 0} comes from construct zeroing the storage.
    ASSERT_EQ(kstd_vector_kmath_vect_construct(small, 3), 0);
    small->begin[0] = kmath_vect{1.0, 2.0};
    small->begin[2] = kmath_vect{5.0, 6.0};
}

// construct(&v) under refusals, into a vector holding garbage each time: a
// refused construction leaves it empty and destructible; the unrefused one
// gives `count` elements.
template <class Vector, class Construct>
void expectRefusedConstructionsLeaveItEmpty(Refusal refusal, int32_t count, Construct construct,
                                            kStatus (*destruct)(Vector*)) {
    // Both lambdas work on this one vector, and the last, unrefused attempt leaves its elements
    // here for the checks at the end.
    Vector v;
    const kStatus status = refuseEachRequest(
        refusal,
        [&] {
            // Repeated for each attempt, so a refused construct cannot pass by finding fields that
            // the previous round had already emptied.
            std::memset(static_cast<void*>(&v), 0xCD, sizeof(v));
            return construct(&v);
        },
        [&] {
            EXPECT_TRUE(v.begin == nullptr && v.size == 0 && v.capacity == 0) << "left empty";
            // Runs after each refusal and must succeed with nothing to release. The next attempt
            // then starts from garbage again.
            EXPECT_EQ(destruct(&v), 0);
        });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(v.size, count);
    EXPECT_EQ(destruct(&v), 0);
}

// The vector full is built once for each kind of refusal and shared by the sections below. Copy
// and assign only read it, while pushBack enlarges it, so pushBack has to come last.
TEST(VectorAllocation, FailuresGiveOutOfMemoryAndLeaveVectorsUsable) {
    const double one = 1.0;
    for (const Refusal refusal : kRefusals) {
        SCOPED_TRACE(refusalName(refusal));
        kstd_vector_kmath_vect full;
        // A failed ASSERT inside the helper returns only from the helper. This wrapper stops the
        // test as well, before an unfinished vector is used.
        ASSERT_NO_FATAL_FAILURE(constructFull(&full));

        // No elements, a few, and 65536, so that the empty request is covered along with small and
        // large blocks.
        for (const int32_t count : {0, 3, kLarge}) {
            SCOPED_TRACE("count " + std::to_string(count));
            {
                SCOPED_TRACE("points");
                expectRefusedConstructionsLeaveItEmpty(
                    refusal, count, [&](kstd_vector_kmath_vect* v) { return kstd_vector_kmath_vect_construct(v, count); },
                    kstd_vector_kmath_vect_destruct);
            }
            {
                SCOPED_TRACE("int32");
                expectRefusedConstructionsLeaveItEmpty(
                    refusal, count, [&](kstd_vector32* v) { return kstd_vector32_construct(v, count); },
                    kstd_vector32_destruct);
            }
            {
                SCOPED_TRACE("doubles");
                // Uses constructFill rather than the plain construct, so the variant that writes a
                // value into each element is tried under refusal too.
                expectRefusedConstructionsLeaveItEmpty(
                    refusal, count, [&](kstd_vectord* v) { return kstd_vectord_constructFill(v, count, &one); },
                    kstd_vectord_destruct);
            }
            {
                SCOPED_TRACE("lines");
                expectRefusedConstructionsLeaveItEmpty(
                    refusal, count,
                    [&](kstd_vector_kmath_shapeFLine* v) { return kstd_vector_kmath_shapeFLine_construct(v, count); },
                    kstd_vector_kmath_shapeFLine_destruct);
            }
            {
                SCOPED_TRACE("generic");
                // At 32 bytes an element, the largest count asks for 65536 * 32 = 2097152 bytes.
                expectRefusedConstructionsLeaveItEmpty(
                    refusal, count,
                    [&](kstd_vector_* v) { return kstd_vector__constructWithVtable(v, count, 32, nullptr); },
                    kstd_vector__destruct);
            }
        }
        {
            SCOPED_TRACE("copy");
            expectRefusedConstructionsLeaveItEmpty(
                refusal, kFull, [&](kstd_vector_kmath_vect* v) { return kstd_vector_kmath_vect_constructCopy(v, &full); },
                kstd_vector_kmath_vect_destruct);
        }

        // Refused growth leaves the vector as it was; the growth then succeeds
        // and keeps the elements.
        {
            SCOPED_TRACE("resize");
            kstd_vector_kmath_vect small;
            ASSERT_NO_FATAL_FAILURE(constructSmall(&small));
            // Valid for comparison only while the resize keeps being refused. After the successful
            // attempt the elements are read through small.begin instead.
            const kmath_vect* smallBefore = small.begin;
            const kStatus status =
                refuseEachRequest(refusal, [&] { return kstd_vector_kmath_vect_resize(&small, kLarge); }, [&] {
                    // Reading an element as well as comparing the pointer shows that the old block
                    // still holds its data. A resize that gave up its storage before obtaining the
                    // new block would fail here.
                    EXPECT_TRUE(small.begin == smallBefore && small.size == 3 && small.begin[2].x == 5.0)
                        << "resize: unchanged";
                });
            EXPECT_EQ(status, 0);
            EXPECT_EQ(small.size, kLarge);
            // Checks one coordinate of the first and one of the last original element after the
            // move to the larger block.
            EXPECT_TRUE(small.begin[0].y == 2.0 && small.begin[2].x == 5.0) << "resize kept the elements";
            EXPECT_EQ(kstd_vector_kmath_vect_destruct(&small), 0);
        }
        {
            SCOPED_TRACE("assign");
            kstd_vector_kmath_vect small;
            ASSERT_NO_FATAL_FAILURE(constructSmall(&small));
            const kmath_vect* smallBefore = small.begin;
            const kStatus status =
                refuseEachRequest(refusal, [&] { return kstd_vector_kmath_vect_assign(&small, &full); }, [&] {
                    // The source has 1024 elements and the destination 3, so assign needs a larger
                    // block. It must obtain that block before touching the old elements, or a
                    // refusal would lose them.
                    EXPECT_TRUE(small.begin == smallBefore && small.size == 3 && small.begin[0].y == 2.0)
                        << "assign: unchanged";
                });
            EXPECT_EQ(status, 0);
            EXPECT_EQ(small.size, kFull);
            // The last element copied is number 1023, whose x is its own index. Reaching it shows
            // that the copy ran to the end.
            EXPECT_EQ(small.begin[kFull - 1].x, kFull - 1.0);
            EXPECT_EQ(kstd_vector_kmath_vect_destruct(&small), 0);
        }
        {
            SCOPED_TRACE("pushBack");
            const kmath_vect extra{9.0, 9.0};
            // Taken just before the appends, when full is at capacity. A refused append must leave
            // this same address in begin.
            const kmath_vect* fullBefore = full.begin;
            const kStatus status =
                refuseEachRequest(refusal, [&] { return kstd_vector_kmath_vect_pushBack(&full, &extra); }, [&] {
                    // Capacity is checked too, because a capacity raised before the allocation
                    // succeeded would let a later append write past the block. The sample element
                    // 512 has x = 512.
                    EXPECT_TRUE(full.begin == fullBefore && full.size == kFull && full.capacity == kFull &&
                                full.begin[kFull / 2].x == kFull / 2)
                        << "pushBack: unchanged";
                });
            EXPECT_EQ(status, 0);
            EXPECT_EQ(full.size, kFull + 1);
            // The new point lands at index 1024, right after the old elements, and element 512
            // must have survived the move.
            EXPECT_TRUE(full.begin[kFull].x == 9.0 && full.begin[kFull / 2].x == kFull / 2)
                << "pushBack appended and kept the elements";
        }
        // Released inside the loop, as the next kind of refusal builds a new full vector in its
        // place.
        EXPECT_EQ(kstd_vector_kmath_vect_destruct(&full), 0);
    }
    // Runs after the vectors of both the refused and the successful attempts are gone, so a block
    // lost on a failure path would remain to be found.
    korfit_test::expectNoLeaks();
}

}  // namespace
