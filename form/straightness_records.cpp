// Straightness parameter and result records. The result owns nothing; its
// line is initialised through the runtime.
#include "common/cleanup_scope.h"
#include "korform/straightness.h"

namespace {

// The record is built in a local and assigned last, so a failing line initialiser leaves the
// caller's record as it was.
kStatus writeDefaults(kform_straightnessResult* result) {
    kform_straightnessResult fresh{};
    KORFIT_CHECK(kmath_shapeFLine_init(&fresh.line));
    fresh.reference = kform_lsli;
    *result = fresh;
    return 0;
}

}  // namespace

extern "C" {

KORFORM_API kStatus kform_straightnessParams_init(kform_straightnessParams* params) {
    if (params == nullptr) {
        return ksys_errNullPointer;
    }
    params->reference = kform_lsli;
    return 0;
}

// The verify entry passes a record made from the result's own reference, so an unknown reference
// there returns kform_errBadReference instead of a verdict.
KORFORM_API kStatus kform_straightnessParams_validate(const kform_straightnessParams* params) {
    if (params == nullptr) {
        return ksys_errNullPointer;
    }
    return (params->reference == kform_lsli || params->reference == kform_mzli) ? 0 : kform_errBadReference;
}

// Can return the line initialiser's failure as well as the null pointer code, so callers must
// check the status.
KORFORM_API kStatus kform_straightnessResult_construct(kform_straightnessResult* result) {
    if (result == nullptr) {
        return ksys_errNullPointer;
    }
    return writeDefaults(result);
}

KORFORM_API kStatus kform_straightnessResult_constructCopy(kform_straightnessResult* result,
                                                           const kform_straightnessResult* other) {
    if (result == nullptr || other == nullptr) {
        return ksys_errNullPointer;
    }
    // A record copied from itself has no constructed source, so it gets the defaults.
    if (result == other) {
        return writeDefaults(result);
    }
    *result = *other;
    return 0;
}

KORFORM_API kStatus kform_straightnessResult_assign(kform_straightnessResult* result,
                                                    const kform_straightnessResult* other) {
    if (result == nullptr || other == nullptr) {
        return ksys_errNullPointer;
    }
    // Self-assignment leaves the values alone, as the target already holds a constructed record.
    if (result != other) {
        *result = *other;
    }
    return 0;
}

// The fit entry resets the caller's result before measuring the profile, so a fit that fails later
// leaves defaults there, not old figures.
KORFORM_API kStatus kform_straightnessResult_reset(kform_straightnessResult* result) {
    return kform_straightnessResult_construct(result);
}

// Nothing is freed; the record returns to its defaults and can be destructed again or reused.
KORFORM_API kStatus kform_straightnessResult_destruct(kform_straightnessResult* result) {
    return kform_straightnessResult_construct(result);
}

}  // extern "C"
