// The family-independent half of the table: prepared inputs, result storage
// and status names.
#include "fit_entries.h"

#include "korform/korform.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace korfit_hardening {

namespace {

// Builds one runtime vector from a std::vector: the construct function makes it with the right
// element count, then the elements are copied in as raw bytes. T must therefore be trivially
// copyable and have the same layout as the vector's own element type.
template <class Vector, class T>
bool fill(Vector* vector, kStatus (*construct)(Vector*, int32_t), const std::vector<T>& values) {
    if (construct(vector, static_cast<int32_t>(values.size())) < 0) {
        return false;
    }
    // An empty std::vector may return a null data(), which memcpy must not be given even for zero
    // bytes.
    if (!values.empty()) {
        std::memcpy(static_cast<void*>(vector->begin), values.data(), values.size() * sizeof(T));
    }
    return true;
}

struct NamedStatus {
    kStatus status;
    const char* name;
};

constexpr NamedStatus kKnownStatuses[] = {
    {kmath_errFailure, "kmath_errFailure"},
    {kmath_errDegenerate, "kmath_errDegenerate"},
    {kmath_errMatrixShape, "kmath_errMatrixShape"},
    {kmath_errRmsThreshold, "kmath_errRmsThreshold"},
    {kmath_errIgnoreCount, "kmath_errIgnoreCount"},
    {kmath_errIgnoreWithWeights, "kmath_errIgnoreWithWeights"},
    {kmath_errWeightCount, "kmath_errWeightCount"},
    {kmath_errNegativeWeight, "kmath_errNegativeWeight"},
    {kmath_errBadMode, "kmath_errBadMode"},
    {kmath_errNegativeRadius, "kmath_errNegativeRadius"},
    {kmath_errUnderdetermined, "kmath_errUnderdetermined"},
    {kmath_errSizeMismatch, "kmath_errSizeMismatch"},
    {kmath_errIterationCount, "kmath_errIterationCount"},
    {kmath_errTooFewPoints, "kmath_errTooFewPoints"},
    {kmath_errBadMethod, "kmath_errBadMethod"},
    {kmath_errParamCombination, "kmath_errParamCombination"},
    {kmath_errFixedPointRange, "kmath_errFixedPointRange"},
    {ksys_errOutOfMemory, "ksys_errOutOfMemory"},
    {ksys_errBadCount, "ksys_errBadCount"},
    {ksys_errNullPointer, "ksys_errNullPointer"},
    {ksys_errCancelled, "ksys_errCancelled"},
    {ksys_errUnsupported, "ksys_errUnsupported"},
    {kmath_errSingularTransform, "kmath_errSingularTransform"},
    {kmath_errConicNotEllipse, "kmath_errConicNotEllipse"},
    {kmath_errConicImaginary, "kmath_errConicImaginary"},
    {kmath_errMatrixDimensions, "kmath_errMatrixDimensions"},
    {kmath_errMatrixSingular, "kmath_errMatrixSingular"},
    {kmath_errNotConverged, "kmath_errNotConverged"},
    {kmath_errFixedPointOverflow, "kmath_errFixedPointOverflow"},
    {kform_errTooFewPoints, "kform_errTooFewPoints"},
    {kform_errCoincident, "kform_errCoincident"},
    {kform_errNotSurrounding, "kform_errNotSurrounding"},
    {kform_errNonFinite, "kform_errNonFinite"},
    {kform_errBadReference, "kform_errBadReference"},
    {kform_errNegativeWeight, "kform_errNegativeWeight"},
    {kform_errCollinear, "kform_errCollinear"},
    {kform_errOutOfRange, "kform_errOutOfRange"},
    {kform_errNotCertified, "kform_errNotCertified"},
    {kform_errWeightsNotSupported, "kform_errWeightsNotSupported"},
};

// Fills a fresh record's storage, so that a field a function forgets to
// write shows in the snapshot.
constexpr unsigned char kClearedByte = 0xA5;

}  // namespace

// Keeps a reference to the input, not a copy, so the FitInput must outlive this object.
PreparedInput::PreparedInput(const FitInput& input) : input_(input) {
    // The chain stops at the first failure. Later vectors then keep their zeroed initial state,
    // and the destructor still passes all four to their destruct functions.
    ok_ = fill(&points_, kstd_vector_kmath_vect_construct, input.points) &&
          fill(&fromPoints_, kstd_vector_kmath_vect_construct, input.fromPoints) &&
          fill(&lines_, kstd_vector_kmath_shapeFLine_construct, input.lines) &&
          fill(&weights_, kstd_vectord_construct, input.weights);
}

PreparedInput::~PreparedInput() {
    kstd_vector_kmath_vect_destruct(&points_);
    kstd_vector_kmath_vect_destruct(&fromPoints_);
    kstd_vector_kmath_shapeFLine_destruct(&lines_);
    kstd_vectord_destruct(&weights_);
}

// Rounds the size up to whole max_align_t units, which also aligns the storage for any ordinary
// record type. With 16-byte units, a resultSize of 40 gives (40 + 15) / 16 = 3 units, or 48 bytes.
ResultRecord::ResultRecord(const Family& family)
    : family_(&family),
      storage_(new std::max_align_t[(family.resultSize + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)]) {
    clear();
}

ResultRecord::~ResultRecord() {
    if (constructed_) {
        family_->destruct(get());
    }
}

// Overwrites the bytes without destructing and leaves constructed_ as it was, so a live record
// must be destructed first.
void ResultRecord::clear() {
    std::memset(get(), kClearedByte, family_->resultSize);
}

kStatus ResultRecord::construct() {
    const kStatus status = family_->construct(get());
    // A failed construct leaves the flag false, so the destructor won't destruct a record that was
    // never made.
    constructed_ = status >= 0;
    return status;
}

kStatus ResultRecord::constructPrimed() {
    const kStatus status = construct();
    // If prime fails, the record still counts as constructed and the destructor releases it.
    return status < 0 ? status : family_->prime(get());
}

// Both records must belong to the same family, since this record's family function reads the
// other's storage.
kStatus ResultRecord::constructCopy(const ResultRecord& other) {
    const kStatus status = family_->constructCopy(get(), other.get());
    constructed_ = status >= 0;
    return status;
}

kStatus ResultRecord::destruct() {
    // Cleared whatever status the call returns, so the destructor never destructs the record a
    // second time.
    constructed_ = false;
    return family_->destruct(get());
}

bool isKnownStatus(kStatus status) {
    // Positive codes count as unknown: 1 is neither zero nor in the table.
    return status == 0 || std::any_of(std::begin(kKnownStatuses), std::end(kKnownStatuses),
                                      [&](const NamedStatus& known) { return known.status == status; });
}

std::string statusText(kStatus status) {
    char text[64];
    // The cast matches %X, which takes an unsigned value; a status of -1 prints as 0xFFFFFFFF.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
    std::string out = text;
    for (const NamedStatus& known : kKnownStatuses) {
        if (known.status == status) {
            out += std::string(" (") + known.name + ")";
        }
    }
    return out;
}

std::string describeDifference(const Snapshot& expected, const Snapshot& actual) {
    if (expected == actual) {
        return "";
    }
    if (expected.size() != actual.size()) {
        return "snapshot sizes differ: " + std::to_string(expected.size()) + " expected, " +
               std::to_string(actual.size()) + " found";
    }
    // Sizes are equal here, so the three-iterator form can't run past actual, and the contents
    // differ, so a mismatch exists. The offset is zero-based: {1, 2, 3} against {1, 9, 3} reports
    // byte 1 of 3.
    const auto mismatch = std::mismatch(expected.begin(), expected.end(), actual.begin());
    return "snapshots differ from byte " + std::to_string(mismatch.first - expected.begin()) + " of " +
           std::to_string(expected.size());
}

}  // namespace korfit_hardening
