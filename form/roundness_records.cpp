// Roundness parameter and result records. The result owns nothing: its
// contacts are a fixed array, so construct cannot fail.
#include "korform/roundness.h"

namespace {

// The whole record is overwritten first, so no figure or contact of an earlier fit survives; the
// reference and the unit radius are then set on top.
void writeDefaults(kform_roundnessResult* result) {
    *result = kform_roundnessResult{};
    result->reference = kform_lsci;
    result->radius = 1.0;
}

}  // namespace

extern "C" {

KORFORM_API kStatus kform_roundnessParams_init(kform_roundnessParams* params) {
    if (params == nullptr) {
        return ksys_errNullPointer;
    }
    params->reference = kform_lsci;
    return 0;
}

// Reads the record without changing it. A null pointer and an unlisted reference give different
// codes, so a caller can tell them apart.
KORFORM_API kStatus kform_roundnessParams_validate(const kform_roundnessParams* params) {
    if (params == nullptr) {
        return ksys_errNullPointer;
    }
    const int32_t r = params->reference;
    return (r == kform_lsci || r == kform_mzci || r == kform_mici || r == kform_mcci) ? 0 : kform_errBadReference;
}

KORFORM_API kStatus kform_roundnessResult_construct(kform_roundnessResult* result) {
    if (result == nullptr) {
        return ksys_errNullPointer;
    }
    writeDefaults(result);
    return 0;
}

KORFORM_API kStatus kform_roundnessResult_constructCopy(kform_roundnessResult* result,
                                                        const kform_roundnessResult* other) {
    if (result == nullptr || other == nullptr) {
        return ksys_errNullPointer;
    }
    // Copy-constructing a record from itself has no constructed source to read, so it ends as a
    // default record instead of keeping whatever the memory held.
    if (result == other) {
        writeDefaults(result);
        return 0;
    }
    *result = *other;
    return 0;
}

KORFORM_API kStatus kform_roundnessResult_assign(kform_roundnessResult* result, const kform_roundnessResult* other) {
    if (result == nullptr || other == nullptr) {
        return ksys_errNullPointer;
    }
    // Self-assignment keeps the record's values, unlike the self-copy in constructCopy, because
    // here the target is already constructed.
    if (result != other) {
        *result = *other;
    }
    return 0;
}

KORFORM_API kStatus kform_roundnessResult_reset(kform_roundnessResult* result) {
    return kform_roundnessResult_construct(result);
}

// With nothing to release, destruction just restores the defaults, so a second destruct or a later
// reuse meets a valid record.
KORFORM_API kStatus kform_roundnessResult_destruct(kform_roundnessResult* result) {
    return kform_roundnessResult_construct(result);
}

}  // extern "C"
