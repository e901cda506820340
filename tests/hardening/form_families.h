// The form library's rows of the hardening table (form_families.cpp).
#pragma once

#include <span>

#include <vector>

#include "fit_cases.h"
#include "fit_entries.h"

namespace korfit_hardening {

const Family* roundnessFamily();
const Family* straightnessFamily();
std::span<const FitEntry> formFitEntries();
// Inputs that take every path and failure row of the form entries.
std::vector<FitCase> formFitCases();

}  // namespace korfit_hardening
