// Result records of all six families through their exported lifecycle
// functions. One typed suite runs over every family; what differs between
// families is written down once, in each family's row of traits:
//
//   family          owns indices  Result_reset  Result_destruct
//   line            yes           yes           resets the fields, releases the indices
//   circle          yes           yes           resets the fields, releases the indices
//   ellipse         yes           yes           resets the fields, releases the indices
//   parabola        no            yes           does nothing
//   point-to-point  no            no            does nothing
//   point-to-line   no            no            does nothing
//
// Result_constructCopy's kind-34 cleanup entry: on success the copy stays;
// when the index copy fails (a refused allocation) the half-built record is
// destroyed again. With this runtime an empty constructed vector owns no
// storage, so a destroyed record and a freshly constructed one look alike
// from outside; the tests pin what shows: the status, the reset fields, no
// storage held, and (in the sanitizer build) nothing leaked.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "allocation_refusal.h"
#include "korfit/korfit.h"
#include "leak_check.h"
#include "runtime_vectors.h"

namespace korfit_test {
namespace {

template <class T>
bool sameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <class T>
void fillGarbage(T& value) {
    std::memset(static_cast<void*>(&value), 0xA7, sizeof(T));
}

// ---- families with an owned ignoredIndices vector -------------------------

void setIndices(kstd_vector32& v, const std::vector<int32_t>& values) {
    ASSERT_EQ(kstd_vector32_resize(&v, 0), 0);
    for (int32_t value : values) {
        ASSERT_EQ(kstd_vector32_pushBack(&v, &value), 0);
    }
}

struct LineFamily {
    using Result = kmath_lineFitResult;
    static constexpr bool kOwnsIndices = true;
    static constexpr bool kDestructResets = true;
    static kStatus construct(Result* r) { return kmath_lineFitResult_construct(r); }
    static kStatus constructCopy(Result* r, const Result* o) { return kmath_lineFitResult_constructCopy(r, o); }
    static kStatus assign(Result* r, const Result* o) { return kmath_lineFitResult_assign(r, o); }
    static kStatus reset(Result* r) { return kmath_lineFitResult_reset(r); }
    static kStatus destruct(Result* r) { return kmath_lineFitResult_destruct(r); }
    // The defaults: accepted 0, the line as kmath_shapeFLine_init leaves it, rms 0.
    static void expectDefaults(const Result& r) {
        kmath_shapeFLine line;
        ASSERT_EQ(kmath_shapeFLine_init(&line), 0);
        EXPECT_EQ(r.accepted, 0);
        EXPECT_TRUE(sameBytes(r.line, line));
        EXPECT_EQ(r.rms, 0.0);
    }
    static void scribble(Result& r) {
        r.accepted = 1;
        ASSERT_EQ(kmath_shapeFLine_initCosSinDistance(&r.line, 0.6, 0.8, 3.0), 0);
        r.rms = 2.5;
        setIndices(r.ignoredIndices, {4, 2});
    }
    static bool sameFields(const Result& a, const Result& b) {
        return a.accepted == b.accepted && sameBytes(a.line, b.line) && sameBytes(a.rms, b.rms);
    }
};

struct CircleFamily {
    using Result = kmath_circleFitResult;
    static constexpr bool kOwnsIndices = true;
    static constexpr bool kDestructResets = true;
    static kStatus construct(Result* r) { return kmath_circleFitResult_construct(r); }
    static kStatus constructCopy(Result* r, const Result* o) { return kmath_circleFitResult_constructCopy(r, o); }
    static kStatus assign(Result* r, const Result* o) { return kmath_circleFitResult_assign(r, o); }
    static kStatus reset(Result* r) { return kmath_circleFitResult_reset(r); }
    static kStatus destruct(Result* r) { return kmath_circleFitResult_destruct(r); }
    // The defaults: accepted 0, centre (0, 0), radius 1, rms 0.
    static void expectDefaults(const Result& r) {
        EXPECT_EQ(r.accepted, 0);
        EXPECT_EQ(r.center.x, 0.0);
        EXPECT_EQ(r.center.y, 0.0);
        EXPECT_EQ(r.radius, 1.0);
        EXPECT_EQ(r.rms, 0.0);
    }
    static void scribble(Result& r) {
        r.accepted = 1;
        r.center = kmath_vect{3.0, -4.0};
        r.radius = 7.0;
        r.rms = 0.25;
        setIndices(r.ignoredIndices, {1});
    }
    static bool sameFields(const Result& a, const Result& b) {
        return a.accepted == b.accepted && sameBytes(a.center, b.center) && sameBytes(a.radius, b.radius) &&
               sameBytes(a.rms, b.rms);
    }
};

struct EllipseFamily {
    using Result = kmath_ellipseFitResult;
    static constexpr bool kOwnsIndices = true;
    static constexpr bool kDestructResets = true;
    static kStatus construct(Result* r) { return kmath_ellipseFitResult_construct(r); }
    static kStatus constructCopy(Result* r, const Result* o) { return kmath_ellipseFitResult_constructCopy(r, o); }
    static kStatus assign(Result* r, const Result* o) { return kmath_ellipseFitResult_assign(r, o); }
    static kStatus reset(Result* r) { return kmath_ellipseFitResult_reset(r); }
    static kStatus destruct(Result* r) { return kmath_ellipseFitResult_destruct(r); }
    // The defaults: the ellipse made from the identity transform (the unit
    // circle at the origin), accepted 0, rms 0.
    static void expectDefaults(const Result& r) {
        kmath_xformLinear identity;
        kmath_shapeEllipse unit;
        ASSERT_EQ(kmath_xformLinear_initIdentity(&identity), 0);
        ASSERT_EQ(kmath_shapeEllipse_initFromXform(&unit, &identity), 0);
        EXPECT_EQ(r.accepted, 0);
        EXPECT_TRUE(sameBytes(r.ellipse, unit));
        kmath_vect center{1.0, 1.0};
        double radii[2] = {0.0, 0.0};
        ASSERT_EQ(kmath_shapeEllipse_getCenter(&r.ellipse, &center), 0);
        ASSERT_EQ(kmath_shapeEllipse_getRadii(&r.ellipse, radii), 0);
        EXPECT_EQ(center.x, 0.0);
        EXPECT_EQ(center.y, 0.0);
        EXPECT_EQ(radii[0], 1.0);
        EXPECT_EQ(radii[1], 1.0);
        EXPECT_EQ(r.rms, 0.0);
    }
    static void scribble(Result& r) {
        r.accepted = 1;
        const kmath_xformLinear stretch{{2.0, 3.0}, {2.0, 0.0, 0.0, 1.0}};
        ASSERT_EQ(kmath_shapeEllipse_initFromXform(&r.ellipse, &stretch), 0);
        r.rms = 0.5;
        setIndices(r.ignoredIndices, {5, 6, 7});
    }
    static bool sameFields(const Result& a, const Result& b) {
        return a.accepted == b.accepted && sameBytes(a.ellipse, b.ellipse) && sameBytes(a.rms, b.rms);
    }
};

// ---- plain families ------------------------------------------------------

struct ParabolaFamily {
    using Result = kmath_parabolaFitResult;
    static constexpr bool kOwnsIndices = false;
    static constexpr bool kDestructResets = false;
    static kStatus construct(Result* r) { return kmath_parabolaFitResult_construct(r); }
    static kStatus constructCopy(Result* r, const Result* o) { return kmath_parabolaFitResult_constructCopy(r, o); }
    static kStatus assign(Result* r, const Result* o) { return kmath_parabolaFitResult_assign(r, o); }
    static kStatus reset(Result* r) { return kmath_parabolaFitResult_reset(r); }
    static kStatus destruct(Result* r) { return kmath_parabolaFitResult_destruct(r); }
    // The defaults: accepted 0, the parabola as kmath_shapeParabola_init leaves it, rms 0.
    static void expectDefaults(const Result& r) {
        kmath_shapeParabola parabola;
        ASSERT_EQ(kmath_shapeParabola_init(&parabola), 0);
        EXPECT_EQ(r.accepted, 0);
        EXPECT_TRUE(sameBytes(r.parabola, parabola));
        EXPECT_EQ(r.rms, 0.0);
    }
    static void scribble(Result& r) {
        r.accepted = 1;
        const double angle = 0.3;
        ASSERT_EQ(kmath_xformRigid_initAngleTransElements(&r.parabola.pose, &angle, 1.0, 2.0), 0);
        r.parabola.coefficient = 0.7;
        r.rms = 1.5;
    }
    static bool sameFields(const Result& a, const Result& b) {
        return a.accepted == b.accepted && sameBytes(a.parabola, b.parabola) && sameBytes(a.rms, b.rms);
    }
};

template <class R, kStatus (*Construct)(R*), kStatus (*ConstructCopy)(R*, const R*), kStatus (*Assign)(R*, const R*),
          kStatus (*Destruct)(R*)>
struct TransformFamily {
    using Result = R;
    static constexpr bool kOwnsIndices = false;
    static constexpr bool kDestructResets = false;
    static kStatus construct(Result* r) { return Construct(r); }
    static kStatus constructCopy(Result* r, const Result* o) { return ConstructCopy(r, o); }
    static kStatus assign(Result* r, const Result* o) { return Assign(r, o); }
    static kStatus destruct(Result* r) { return Destruct(r); }
    // The defaults: accepted 0, the identity transform, rms 0.
    static void expectDefaults(const Result& r) {
        kmath_xformLinear identity;
        ASSERT_EQ(kmath_xformLinear_initIdentity(&identity), 0);
        EXPECT_EQ(r.accepted, 0);
        EXPECT_TRUE(sameBytes(r.transform, identity));
        EXPECT_EQ(r.transform.translation.x, 0.0);
        EXPECT_EQ(r.transform.translation.y, 0.0);
        EXPECT_EQ(r.transform.matrix.m00, 1.0);
        EXPECT_EQ(r.transform.matrix.m01, 0.0);
        EXPECT_EQ(r.transform.matrix.m10, 0.0);
        EXPECT_EQ(r.transform.matrix.m11, 1.0);
        EXPECT_EQ(r.rms, 0.0);
    }
    static void scribble(Result& r) {
        r.accepted = 1;
        r.transform = kmath_xformLinear{{1.0, 2.0}, {1.0, 2.0, 3.0, 4.0}};
        r.rms = 0.125;
    }
    static bool sameFields(const Result& a, const Result& b) {
        return a.accepted == b.accepted && sameBytes(a.transform, b.transform) && sameBytes(a.rms, b.rms);
    }
};

using PointToPointFamily =
    TransformFamily<kmath_pointToPointFitResult, kmath_pointToPointFitResult_construct,
                    kmath_pointToPointFitResult_constructCopy, kmath_pointToPointFitResult_assign,
                    kmath_pointToPointFitResult_destruct>;
using PointToLineFamily =
    TransformFamily<kmath_pointToLineFitResult, kmath_pointToLineFitResult_construct,
                    kmath_pointToLineFitResult_constructCopy, kmath_pointToLineFitResult_assign,
                    kmath_pointToLineFitResult_destruct>;

// ---- index helpers that compile for every family -------------------------

template <class F>
std::vector<int32_t> indicesOf(const typename F::Result& r) {
    if constexpr (F::kOwnsIndices) {
        return valuesOf(r.ignoredIndices);
    } else {
        return {};
    }
}

template <class F>
bool storageReleased(const typename F::Result& r) {
    if constexpr (F::kOwnsIndices) {
        return r.ignoredIndices.begin == nullptr && r.ignoredIndices.size == 0 && r.ignoredIndices.capacity == 0;
    } else {
        return true;
    }
}

template <class F>
class ResultLifecycle : public testing::Test {};

struct FamilyNames {
    template <class F>
    static std::string GetName(int) {
        if constexpr (std::is_same_v<F, LineFamily>) return "line";
        if constexpr (std::is_same_v<F, CircleFamily>) return "circle";
        if constexpr (std::is_same_v<F, EllipseFamily>) return "ellipse";
        if constexpr (std::is_same_v<F, ParabolaFamily>) return "parabola";
        if constexpr (std::is_same_v<F, PointToPointFamily>) return "pointToPoint";
        return "pointToLine";
    }
};

using Families =
    testing::Types<LineFamily, CircleFamily, EllipseFamily, ParabolaFamily, PointToPointFamily, PointToLineFamily>;
TYPED_TEST_SUITE(ResultLifecycle, Families, FamilyNames);

TYPED_TEST(ResultLifecycle, ConstructWritesEveryDefault) {
    using F = TypeParam;
    typename F::Result r;
    fillGarbage(r);
    ASSERT_EQ(F::construct(&r), 0);
    F::expectDefaults(r);
    EXPECT_TRUE(indicesOf<F>(r).empty());
    EXPECT_EQ(F::destruct(&r), 0);
}

TYPED_TEST(ResultLifecycle, AssignCopiesEverythingIntoSeparateStorage) {
    using F = TypeParam;
    typename F::Result source;
    typename F::Result target;
    ASSERT_EQ(F::construct(&source), 0);
    ASSERT_EQ(F::construct(&target), 0);
    F::scribble(source);
    EXPECT_EQ(F::assign(&target, &source), 0);
    EXPECT_TRUE(F::sameFields(target, source));
    EXPECT_EQ(indicesOf<F>(target), indicesOf<F>(source));
    if constexpr (F::kOwnsIndices) {
        EXPECT_NE(target.ignoredIndices.begin, source.ignoredIndices.begin);
        setIndices(source.ignoredIndices, {99});
        EXPECT_NE(indicesOf<F>(target), indicesOf<F>(source)) << "the copy shares storage with its source";
    }
    EXPECT_EQ(F::destruct(&source), 0);
    EXPECT_EQ(F::destruct(&target), 0);
}

TYPED_TEST(ResultLifecycle, SelfAssignReturnsZeroAndChangesNothing) {
    using F = TypeParam;
    typename F::Result r;
    ASSERT_EQ(F::construct(&r), 0);
    F::scribble(r);
    typename F::Result before;
    std::memcpy(static_cast<void*>(&before), &r, sizeof(r));
    const std::vector<int32_t> indices = indicesOf<F>(r);
    EXPECT_EQ(F::assign(&r, &r), 0);
    EXPECT_TRUE(sameBytes(r, before));
    EXPECT_EQ(indicesOf<F>(r), indices);
    EXPECT_EQ(F::destruct(&r), 0);
}

TYPED_TEST(ResultLifecycle, ConstructCopyCopiesAndKeepsTheCopy) {
    using F = TypeParam;
    typename F::Result source;
    typename F::Result copy;
    ASSERT_EQ(F::construct(&source), 0);
    F::scribble(source);
    fillGarbage(copy);
    EXPECT_EQ(F::constructCopy(&copy, &source), 0);
    EXPECT_TRUE(F::sameFields(copy, source));
    EXPECT_EQ(indicesOf<F>(copy), indicesOf<F>(source));
    if constexpr (F::kOwnsIndices) {
        EXPECT_NE(copy.ignoredIndices.begin, source.ignoredIndices.begin);
    }
    EXPECT_EQ(F::destruct(&source), 0);
    EXPECT_EQ(F::destruct(&copy), 0);
}

// Copying a record onto itself leaves a freshly constructed record (the copy
// is skipped) and returns 0; an owned index vector is emptied, not leaked.
TYPED_TEST(ResultLifecycle, SelfConstructCopyLeavesAFreshRecord) {
    using F = TypeParam;
    typename F::Result r;
    ASSERT_EQ(F::construct(&r), 0);
    F::scribble(r);
    EXPECT_EQ(F::constructCopy(&r, &r), 0);
    F::expectDefaults(r);
    EXPECT_TRUE(indicesOf<F>(r).empty());
    EXPECT_EQ(F::destruct(&r), 0);
}

template <class F>
class ResettableResult : public testing::Test {};
using ResettableFamilies = testing::Types<LineFamily, CircleFamily, EllipseFamily, ParabolaFamily>;
TYPED_TEST_SUITE(ResettableResult, ResettableFamilies, FamilyNames);

TYPED_TEST(ResettableResult, ResetRestoresTheDefaults) {
    using F = TypeParam;
    typename F::Result r;
    ASSERT_EQ(F::construct(&r), 0);
    F::scribble(r);
    EXPECT_EQ(F::reset(&r), 0);
    F::expectDefaults(r);
    EXPECT_TRUE(indicesOf<F>(r).empty());
    // Still a constructed record.
    F::scribble(r);
    EXPECT_EQ(indicesOf<F>(r).empty(), !F::kOwnsIndices);
    EXPECT_EQ(F::destruct(&r), 0);
}

// Line, circle and ellipse reset their fields and release the index vector;
// the plain families' destruct does nothing at all.
TYPED_TEST(ResultLifecycle, DestructByFamily) {
    using F = TypeParam;
    typename F::Result r;
    ASSERT_EQ(F::construct(&r), 0);
    F::scribble(r);
    typename F::Result before;
    std::memcpy(static_cast<void*>(&before), &r, sizeof(r));
    EXPECT_EQ(F::destruct(&r), 0);
    if constexpr (F::kDestructResets) {
        F::expectDefaults(r);
        EXPECT_TRUE(storageReleased<F>(r));
        // Constructed again, it is usable as new.
        ASSERT_EQ(F::construct(&r), 0);
        F::expectDefaults(r);
        EXPECT_EQ(F::destruct(&r), 0);
    } else {
        EXPECT_TRUE(sameBytes(r, before)) << "destruct of a plain record touches nothing";
    }
}

// A failing index copy: the runtime's hook refuses the allocation request of
// the index vector's copy, so the runtime assignment fails with
// ksys_errOutOfMemory. Result_constructCopy then destroys the record it was
// building (kind-34 cleanup): fields reset, storage released, nothing leaked.
constexpr int32_t kManyIndices = 64;  // more than any target here has room for: the copy must allocate

template <class F>
class IndexedResult : public testing::Test {};
using IndexedFamilies = testing::Types<LineFamily, CircleFamily, EllipseFamily>;
TYPED_TEST_SUITE(IndexedResult, IndexedFamilies, FamilyNames);

TYPED_TEST(IndexedResult, FailedConstructCopyIsRolledBack) {
    using F = TypeParam;
    for (const Refusal refusal : kRefusals) {
        SCOPED_TRACE(refusalName(refusal));
        typename F::Result source;
        ASSERT_EQ(F::construct(&source), 0);
        F::scribble(source);
        ASSERT_EQ(kstd_vector32_resize(&source.ignoredIndices, kManyIndices), 0);
        // The requests of a copy that succeeds: the record's own construction
        // first, the copy of the indices last.
        typename F::Result scratch;
        const int64_t start = ksys_memory_allocationCount();
        ASSERT_EQ(F::constructCopy(&scratch, &source), 0);
        const int64_t copyRequests = ksys_memory_allocationCount() - start;
        EXPECT_EQ(F::destruct(&scratch), 0);
        ASSERT_GE(copyRequests, 1);

        typename F::Result copy;
        fillGarbage(copy);
        const RefusalOutcome outcome =
            callRefusing(refusal, copyRequests, [&] { return F::constructCopy(&copy, &source); });
        EXPECT_EQ(outcome.refusals, 1);
        EXPECT_EQ(outcome.requests, copyRequests) << "the index copy is not the request that was refused";
        EXPECT_EQ(outcome.status, ksys_errOutOfMemory);
        F::expectDefaults(copy);
        EXPECT_TRUE(storageReleased<F>(copy)) << "the half-built copy was not destroyed";
        // The destroyed record can be constructed again.
        ASSERT_EQ(F::construct(&copy), 0);
        EXPECT_EQ(F::destruct(&copy), 0);
        EXPECT_EQ(F::destruct(&source), 0);
    }
    expectNoLeaks();
}

// A failing Result_assign has already copied the plain fields; the runtime
// leaves the failed index vector as it was. The status is the vector's.
TYPED_TEST(IndexedResult, FailedAssignCopiesTheFieldsAndKeepsTheIndices) {
    using F = TypeParam;
    for (const Refusal refusal : kRefusals) {
        SCOPED_TRACE(refusalName(refusal));
        typename F::Result source;
        typename F::Result target;
        ASSERT_EQ(F::construct(&source), 0);
        ASSERT_EQ(F::construct(&target), 0);
        F::scribble(source);
        setIndices(target.ignoredIndices, {3, 1, 4});
        ASSERT_EQ(kstd_vector32_resize(&source.ignoredIndices, kManyIndices), 0);
        const RefusalOutcome outcome = callRefusing(refusal, 1, [&] { return F::assign(&target, &source); });
        EXPECT_EQ(outcome.refusals, 1);
        EXPECT_EQ(outcome.status, ksys_errOutOfMemory);
        EXPECT_TRUE(F::sameFields(target, source));
        EXPECT_EQ(indicesOf<F>(target), (std::vector<int32_t>{3, 1, 4}));
        EXPECT_EQ(F::destruct(&source), 0);
        EXPECT_EQ(F::destruct(&target), 0);
    }
    expectNoLeaks();
}

// The kind-50 cleanup of a fit entry: the line fit's array entry creates a
// local copy of the points for its searches (ignoreCount 1 here; the fit of
// all points reads the array directly), and when that creation is refused
// (the hook refuses the entry's first allocation request, and only that one)
// the status comes back unchanged, nothing was registered, no fit ran (no
// further request was made), and the result is untouched.
TEST(FitEntryCleanup, RefusedLocalCopyReturnsTheRuntimeStatus) {
    std::vector<kmath_vect> points(64, kmath_vect{1.0, 2.0});
    points[1] = kmath_vect{3.0, 5.0};
    kmath_lineFitParams params;
    kmath_lineFitResult result;
    ASSERT_EQ(kmath_lineFitParams_init(&params), 0);
    params.ignoreCount = 1;
    ASSERT_EQ(kmath_lineFitResult_construct(&result), 0);
    result.rms = 42.0;
    const RefusalOutcome outcome = callRefusing(Refusal::Once, 1, [&] {
        return kmath_lineFit(points.data(), static_cast<int32_t>(points.size()), &params, &result);
    });
    EXPECT_EQ(outcome.status, ksys_errOutOfMemory);
    EXPECT_EQ(outcome.requests, 1);
    EXPECT_EQ(result.rms, 42.0);
    EXPECT_EQ(kmath_lineFitResult_destruct(&result), 0);
    expectNoLeaks();
}

}  // namespace
}  // namespace korfit_test
