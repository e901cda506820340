// Lifecycle of the result records, written once for every family.
//
// IndexedResultLifecycle serves the records that own an `ignoredIndices`
// vector (line, circle, ellipse): a family names its record, the function
// that writes the record's default shape and its exported Result_destruct
// (the rollback of a failed copy). PlainTransformResultLifecycle serves the
// plain transform records (point-to-point, point-to-line).
#pragma once

#include "common/cleanup_scope.h"
#include "korrt/geometry.h"
#include "korrt/vectors.h"

namespace korfit {

template <class Result, kStatus (*InitShape)(Result*), kStatus (*Destruct)(Result*)>
struct IndexedResultLifecycle {
    // Copies every field but the owned vector.
    static void copyFields(Result* result, const Result* other) {
        const kstd_vector32 indices = result->ignoredIndices;
        *result = *other;
        result->ignoredIndices = indices;
    }

    // The vector first (nothing else is touched when it fails); should the
    // shape fail afterwards, the vector is released again so that a failed
    // construct leaves nothing to destruct.
    static kStatus construct(Result* result) {
        if (result == nullptr) {
            return ksys_errNullPointer;
        }
        CleanupScope<1> scope;
        KORFIT_TRY(scope, kstd_vector32_construct(&result->ignoredIndices, 0));
        scope.add<kstd_vector32_destruct>(0, kmath_cleanupOnFailure, &result->ignoredIndices);
        result->accepted = 0;
        KORFIT_TRY(scope, InitShape(result));
        result->rms = 0.0;
        return scope.finish(kstd_vector32_resize(&result->ignoredIndices, 0));
    }

    // Copying a record onto itself yields the freshly constructed state; it is
    // reached by a reset, because constructing the live record again would
    // drop its index storage.
    static kStatus constructCopy(Result* result, const Result* other) {
        if (result == nullptr || other == nullptr) {
            return ksys_errNullPointer;
        }
        if (result == other) {
            return reset(result);
        }
        KORFIT_CHECK(construct(result));
        CleanupScope<1> scope;
        scope.add<Destruct>(0, kmath_cleanupOnFailure, result);
        copyFields(result, other);
        return scope.finish(kstd_vector32_assign(&result->ignoredIndices, &other->ignoredIndices));
    }

    static kStatus assign(Result* result, const Result* other) {
        if (result == nullptr || other == nullptr) {
            return ksys_errNullPointer;
        }
        if (result == other) {
            return 0;
        }
        copyFields(result, other);
        return kstd_vector32_assign(&result->ignoredIndices, &other->ignoredIndices);
    }

    static kStatus reset(Result* result) {
        if (result == nullptr) {
            return ksys_errNullPointer;
        }
        result->accepted = 0;
        KORFIT_CHECK(InitShape(result));
        result->rms = 0.0;
        return kstd_vector32_resize(&result->ignoredIndices, 0);
    }

    // The vector is released even when the reset fails; the first failure wins.
    static kStatus destruct(Result* result) {
        if (result == nullptr) {
            return ksys_errNullPointer;
        }
        const kStatus resetStatus = reset(result);
        const kStatus destroyStatus = kstd_vector32_destruct(&result->ignoredIndices);
        return resetStatus < 0 ? resetStatus : destroyStatus;
    }
};

template <class Result>
struct PlainTransformResultLifecycle {
    static kStatus construct(Result* result) {
        if (result == nullptr) {
            return ksys_errNullPointer;
        }
        result->accepted = 0;
        KORFIT_CHECK(kmath_xformLinear_initIdentity(&result->transform));
        result->rms = 0.0;
        return 0;
    }

    static kStatus constructCopy(Result* result, const Result* other) {
        if (result == nullptr || other == nullptr) {
            return ksys_errNullPointer;
        }
        // As for the indexed records, copying onto itself leaves a fresh record.
        KORFIT_CHECK(construct(result));
        *result = *other;
        return 0;
    }

    static kStatus assign(Result* result, const Result* other) {
        if (result == nullptr || other == nullptr) {
            return ksys_errNullPointer;
        }
        *result = *other;
        return 0;
    }

    static kStatus destruct(Result* result) {
        return result == nullptr ? ksys_errNullPointer : 0;
    }
};

}  // namespace korfit

// Defines the five exported lifecycle functions of an indexed result record
// (Prefix_construct, _constructCopy, _assign, _reset, _destruct) as
// forwarders to Lifecycle.
#define KORFIT_DEFINE_INDEXED_RESULT_LIFECYCLE(Prefix, Lifecycle)                             \
    extern "C" KORFIT_API kStatus Prefix##_construct(Prefix* result) {                        \
        return Lifecycle::construct(result);                                                  \
    }                                                                                         \
    extern "C" KORFIT_API kStatus Prefix##_constructCopy(Prefix* result, const Prefix* other) { \
        return Lifecycle::constructCopy(result, other);                                       \
    }                                                                                         \
    extern "C" KORFIT_API kStatus Prefix##_assign(Prefix* result, const Prefix* other) {      \
        return Lifecycle::assign(result, other);                                              \
    }                                                                                         \
    extern "C" KORFIT_API kStatus Prefix##_reset(Prefix* result) {                            \
        return Lifecycle::reset(result);                                                      \
    }                                                                                         \
    extern "C" KORFIT_API kStatus Prefix##_destruct(Prefix* result) {                         \
        return Lifecycle::destruct(result);                                                   \
    }

// Defines the four exported lifecycle functions of a plain transform record
// (Prefix_construct, _constructCopy, _assign, _destruct).
#define KORFIT_DEFINE_PLAIN_TRANSFORM_RESULT_LIFECYCLE(Prefix)                                \
    extern "C" KORFIT_API kStatus Prefix##_construct(Prefix* result) {                        \
        return korfit::PlainTransformResultLifecycle<Prefix>::construct(result);              \
    }                                                                                         \
    extern "C" KORFIT_API kStatus Prefix##_constructCopy(Prefix* result, const Prefix* other) { \
        return korfit::PlainTransformResultLifecycle<Prefix>::constructCopy(result, other);   \
    }                                                                                         \
    extern "C" KORFIT_API kStatus Prefix##_assign(Prefix* result, const Prefix* other) {      \
        return korfit::PlainTransformResultLifecycle<Prefix>::assign(result, other);          \
    }                                                                                         \
    extern "C" KORFIT_API kStatus Prefix##_destruct(Prefix* result) {                         \
        return korfit::PlainTransformResultLifecycle<Prefix>::destruct(result);               \
    }
