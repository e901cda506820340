// The family row of a result record's rules, shared by the fit library's
// rows (families.cpp) and the form library's (form_families.cpp).
#pragma once

#include "fit_entries.h"

namespace korfit_hardening {

// Rules without a `reset` member describe records without Result_reset.

template <class Rules>
constexpr Family makeFamily() {
    using R = typename Rules::Result;
    // Braces value-initialise the row, so the two optional callbacks are not left indeterminate
    // when the rules lack them.
    Family family{};
    family.name = Rules::kName;
    // The callbacks take void*, so this size is what tells a caller how much storage a record of
    // type R needs.
    family.resultSize = sizeof(R);
    // The lambdas capture nothing and cast straight back to R, so a pointer to another family's
    // record must not reach them.
    family.construct = [](void* r) { return Rules::construct(static_cast<R*>(r)); };
    family.constructCopy = [](void* r, const void* o) {
        return Rules::constructCopy(static_cast<R*>(r), static_cast<const R*>(o));
    };
    family.assign = [](void* r, const void* o) { return Rules::assign(static_cast<R*>(r), static_cast<const R*>(o)); };
    // The discarded branch is not instantiated, so rules without the member still compile.
    if constexpr (requires { Rules::reset; }) {
        family.reset = [](void* r) { return Rules::reset(static_cast<R*>(r)); };
    }
    family.destruct = [](void* r) { return Rules::destruct(static_cast<R*>(r)); };
    family.prime = [](void* r) { return Rules::prime(static_cast<R*>(r)); };
    family.snapshot = [](const void* r) { return Rules::snapshot(*static_cast<const R*>(r)); };
    family.checkSuccess = [](const FitInput& input, int32_t count, const void* r) {
        return Rules::checkSuccess(input, count, *static_cast<const R*>(r));
    };
    family.checkFailure = [](const FitInput& input, int32_t count, kStatus status, const void* before,
                             const void* after) {
        return Rules::checkFailure(input, count, status, *static_cast<const R*>(before),
                                   *static_cast<const R*>(after));
    };
    // This tests the call itself, not just the name: a nonFiniteOutput that cannot take a const R&
    // is silently left out.
    if constexpr (requires(const R& r) { Rules::nonFiniteOutput(r); }) {
        family.nonFiniteOutput = [](const void* r) { return Rules::nonFiniteOutput(*static_cast<const R*>(r)); };
    }
    return family;
}

}  // namespace korfit_hardening
