// The fuzz harness of one fit entry (the build compiles it once per entry,
// naming the entry in KORFIT_FUZZ_ENTRY). Each input is decoded into
// parameters, points, lines and weights (fit_input_decoder.h) and the entry
// is called on a primed result record:
//
//  - the status is 0 or one of the library's or runtime's negative codes;
//  - a success leaves the result as the family's rules say (acceptance
//    rule, left-out indices), a failure as its failure rules say, and the
//    record valid for Result_destruct;
//  - a success (status >= 0) leaves every output finite: shape, transform
//    and rms;
//  - a second call on the same input gives the same status and the same
//    result, bit for bit;
//  - when the input asks for it, a third call with the n-th allocation
//    refused returns ksys_errOutOfMemory (or, if the call makes fewer than n
//    allocations, the first call's outcome) and leaves the result valid.
//
// A violated check prints what went wrong and aborts, which libFuzzer and the
// replay runner both report as a failing input. Memory errors, leaks and
// undefined behaviour are the sanitizers' to report.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fit_entries.h"
#include "fit_input_decoder.h"
#include "korrt/testing.h"

#ifndef KORFIT_FUZZ_ENTRY
#  error "KORFIT_FUZZ_ENTRY names the fit entry this harness calls"
#endif

namespace {

using korfit_hardening::Family;
using korfit_hardening::FitEntry;
using korfit_hardening::PreparedInput;
using korfit_hardening::ResultRecord;
using korfit_hardening::Snapshot;
using korfit_hardening::statusText;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", KORFIT_FUZZ_ENTRY, what.c_str());
    std::abort();
}

const FitEntry& theEntry() {
    static const FitEntry* entry = korfit_hardening::findFitEntry(KORFIT_FUZZ_ENTRY);
    if (entry == nullptr) {
        fail("no such entry in the fit entry table");
    }
    return *entry;
}

struct Outcome {
    kStatus status;
    Snapshot snapshot;
    bool reachedRefusal;
};

// One call on a fresh primed record, checked against the family's rules.
Outcome callChecked(const FitEntry& entry, const PreparedInput& prepared, int64_t refuse) {
    const Family& family = *entry.family;
    const auto& input = prepared.input();
    ResultRecord before(family);
    ResultRecord result(family);
    if (before.constructPrimed() < 0 || result.constructCopy(before) < 0) {
        fail("could not construct the result records");
    }
    const int64_t start = ksys_memory_allocationCount();
    ksys_memory_failAfter(refuse);
    const kStatus status = entry.call(prepared, result.get());
    ksys_memory_failAfter(0);
    const bool reached = refuse > 0 && ksys_memory_allocationCount() - start >= refuse;

    if (!korfit_hardening::isKnownStatus(status)) {
        fail("unknown status " + statusText(status));
    }
    if (reached && status != ksys_errOutOfMemory) {
        fail("a refused allocation gave " + statusText(status) + ", not ksys_errOutOfMemory");
    }
    const int32_t count = entry.pointCount(input);
    const std::string problem = status >= 0 ? family.checkSuccess(input, count, result.get())
                                            : family.checkFailure(input, count, status, before.get(), result.get());
    if (!problem.empty()) {
        fail("status " + statusText(status) + ": " + problem);
    }
    if (status >= 0 && family.nonFiniteOutput != nullptr) {
        const std::string nonFinite = family.nonFiniteOutput(result.get());
        if (!nonFinite.empty()) {
            fail("status " + statusText(status) + " with an output that is not finite: " + nonFinite);
        }
    }
    Outcome outcome{status, result.snapshot(), reached};
    if (result.destruct() < 0) {
        fail("Result_destruct failed after the call");
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FitEntry& entry = theEntry();
    const korfit_fuzz::DecodedInput decoded = korfit_fuzz::decodeFitInput(entry, data, size);
    PreparedInput prepared(decoded.input);
    if (!prepared.ok()) {
        fail("could not build the input vectors");
    }
    const Outcome first = callChecked(entry, prepared, 0);
    const Outcome second = callChecked(entry, prepared, 0);
    if (second.status != first.status) {
        fail("the same input gave " + statusText(first.status) + ", then " + statusText(second.status));
    }
    const std::string difference = korfit_hardening::describeDifference(first.snapshot, second.snapshot);
    if (!difference.empty()) {
        fail("the same input gave different results: " + difference);
    }
    if (decoded.refuseAllocation > 0) {
        const Outcome refused = callChecked(entry, prepared, decoded.refuseAllocation);
        if (!refused.reachedRefusal &&
            (refused.status != first.status || refused.snapshot != first.snapshot)) {
            fail("a call that allocated less than the refused allocation changed its outcome");
        }
    }
    return 0;
}
