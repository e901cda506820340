#include "status_names.h"

#include <cstdint>
#include <cstdio>

#ifdef KORFIT_CLI_HAVE_KORFORM
#  include <korform/status.h>
#endif

namespace korfit_cli {

namespace {

// The name views a string literal, which lives as long as the program, so statusName can return it
// without a copy.
struct NamedStatus {
    kStatus status;
    std::string_view name;
};

// The # operator takes the argument as written, before macro expansion, so the text stays the
// code's name even if the code is itself a macro. Number and name thus cannot drift apart.
#define KORFIT_CLI_STATUS(code) NamedStatus{code, #code}

// Every code of korfit/status.h and korrt/api.h, and of korform/status.h
// when the form library is built (a test compares this list with the
// headers).
constexpr NamedStatus kStatuses[] = {
    KORFIT_CLI_STATUS(kmath_errFailure),
    KORFIT_CLI_STATUS(kmath_errDegenerate),
    KORFIT_CLI_STATUS(kmath_errMatrixShape),
    KORFIT_CLI_STATUS(kmath_errRmsThreshold),
    KORFIT_CLI_STATUS(kmath_errIgnoreCount),
    KORFIT_CLI_STATUS(kmath_errIgnoreWithWeights),
    KORFIT_CLI_STATUS(kmath_errWeightCount),
    KORFIT_CLI_STATUS(kmath_errNegativeWeight),
    KORFIT_CLI_STATUS(kmath_errBadMode),
    KORFIT_CLI_STATUS(kmath_errNegativeRadius),
    KORFIT_CLI_STATUS(kmath_errUnderdetermined),
    KORFIT_CLI_STATUS(kmath_errSizeMismatch),
    KORFIT_CLI_STATUS(kmath_errIterationCount),
    KORFIT_CLI_STATUS(kmath_errTooFewPoints),
    KORFIT_CLI_STATUS(kmath_errBadMethod),
    KORFIT_CLI_STATUS(kmath_errParamCombination),
    KORFIT_CLI_STATUS(kmath_errFixedPointRange),
    KORFIT_CLI_STATUS(ksys_errOutOfMemory),
    KORFIT_CLI_STATUS(ksys_errBadCount),
    KORFIT_CLI_STATUS(ksys_errNullPointer),
    KORFIT_CLI_STATUS(ksys_errCancelled),
    KORFIT_CLI_STATUS(ksys_errUnsupported),
    KORFIT_CLI_STATUS(kmath_errSingularTransform),
    KORFIT_CLI_STATUS(kmath_errConicNotEllipse),
    KORFIT_CLI_STATUS(kmath_errConicImaginary),
    KORFIT_CLI_STATUS(kmath_errMatrixDimensions),
    KORFIT_CLI_STATUS(kmath_errMatrixSingular),
    KORFIT_CLI_STATUS(kmath_errNotConverged),
    KORFIT_CLI_STATUS(kmath_errFixedPointOverflow),
#ifdef KORFIT_CLI_HAVE_KORFORM
    KORFIT_CLI_STATUS(kform_errTooFewPoints),
    KORFIT_CLI_STATUS(kform_errCoincident),
    KORFIT_CLI_STATUS(kform_errNotSurrounding),
    KORFIT_CLI_STATUS(kform_errNonFinite),
    KORFIT_CLI_STATUS(kform_errBadReference),
    KORFIT_CLI_STATUS(kform_errNegativeWeight),
    KORFIT_CLI_STATUS(kform_errCollinear),
    KORFIT_CLI_STATUS(kform_errOutOfRange),
    KORFIT_CLI_STATUS(kform_errNotCertified),
    KORFIT_CLI_STATUS(kform_errWeightsNotSupported),
#endif
};

#undef KORFIT_CLI_STATUS

}  // namespace

std::string_view statusName(kStatus status) {
    if (status == 0) {
        return "ok";
    }
    for (const auto& named : kStatuses) {
        if (named.status == status) {
            return named.name;
        }
    }
    return "unknown";
}

std::string statusHex(kStatus status) {
    char text[16];
    // The conversion to 32 unsigned bits keeps the pattern of a negative status, so -2147482238
    // prints as 0x80000582; the second cast gives %X the type it requires. Ten characters and the
    // terminator fit the buffer.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(static_cast<std::uint32_t>(status)));
    return text;
}

std::string statusText(kStatus status) {
    if (status == 0) {
        return "ok (0)";
    }
    return std::string(statusName(status)) + " (" + statusHex(status) + ")";
}

}  // namespace korfit_cli
