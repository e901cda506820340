// The deviations' peak and valley in the text and the JSON report, with
// the input lines of the points concerned.
#pragma once

#include "deviations.h"
#include "family.h"
#include "report.h"

namespace korfit_cli {

// Rows "peak" and "valley" (or "largest" for distances), each with its
// input line.
void reportDeviations(TextReport& text, const Deviations& deviations, const InputInfo& input);
// A "deviations" member: what they measure, peak and valley with their
// lines.
void jsonDeviations(JsonWriter& json, const Deviations& deviations, const InputInfo& input);

}  // namespace korfit_cli
