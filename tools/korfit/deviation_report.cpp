/*
 * Turns the extremes found by extremesOf into text rows or a JSON object, adding the input line of
 * each record concerned. Both writers add nothing when there are no deviations, and both leave out
 * the valley for unsigned distances.
 */
#include "deviation_report.h"

namespace korfit_cli {

namespace {

// The record index counts from the data, while lineOf maps it to the line in the input, so both
// are printed.
std::string at(double value, std::int64_t index, const InputInfo& input) {
    return number(value) + " at line " + std::to_string(input.lineOf(index)) + " (record " + std::to_string(index) +
           ")";
}

}  // namespace

void reportDeviations(TextReport& text, const Deviations& deviations, const InputInfo& input) {
    const auto e = extremesOf(deviations);
    if (!e) {
        return;
    }
    // Distances have no negative side, so their valley index stays -1 and must not reach lineOf.
    if (!deviations.signedValues) {
        text.row("largest", at(e->peak, e->peakIndex, input) + ", " + deviations.what);
        return;
    }
    text.row("peak", at(e->peak, e->peakIndex, input) + ", " + deviations.what);
    text.row("valley", at(e->valley, e->valleyIndex, input));
}

void jsonDeviations(JsonWriter& json, const Deviations& deviations, const InputInfo& input) {
    const auto e = extremesOf(deviations);
    if (!e) {
        return;
    }
    json.beginObject("deviations").value("measure", deviations.what);
    json.value("peak", e->peak).value("peakLine", input.lineOf(e->peakIndex)).value("peakIndex", e->peakIndex);
    // Same guard as in the text report: valleyIndex is a real record only for signed values.
    if (deviations.signedValues) {
        json.value("valley", e->valley)
            .value("valleyLine", input.lineOf(e->valleyIndex))
            .value("valleyIndex", e->valleyIndex)
            .value("peakToValley", e->range());
    }
    json.endObject();
}

}  // namespace korfit_cli
