// The table every hardening tool works from: each family's result record
// (lifecycle, a byte snapshot, the rules a fit must leave it in) and each fit
// entry (how to call it on a generic input).
//
// The allocation-failure loops, the concurrency test and the fuzz harnesses
// know no family by name: they iterate over families() and fitEntries(). A
// family plugs in with one Family row (its records' rules) and one FitEntry
// row per exported fit function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "korfit/korfit.h"

namespace korfit_hardening {

// The parameter fields of every family in one record; each family's
// parameter record is made from the fields it has. The defaults are every
// family's defaults.
struct FitParams {
    int32_t ignoreCount = 0;
    double rmsThreshold = std::numeric_limits<double>::infinity();
    int32_t mode = 0;
    int32_t dof = 6;
    double fixedRadius = 1.0;
    int32_t algebraicMethod = 0;
    int32_t refine = 0;
    int32_t iterations = 1;
};

// Everything a fit entry may read. `points` are the fitted points (the
// to-points of the point-to-point fit, the mapped points of the point-to-line
// fit); `fromPoints`, `lines` and `weights` are read by the entries that take
// them. The vectors may differ in length (the vector entries' size checks).
struct FitInput {
    FitParams params;
    std::vector<kmath_vect> points;
    std::vector<kmath_vect> fromPoints;
    std::vector<kmath_shapeFLine> lines;
    std::vector<double> weights;
    // The count an array entry is given: unset, the common length of the
    // arrays it reads; set, the smaller of that and this value (which may be
    // 0 or negative).
    std::optional<int32_t> arrayCount;
};

// The runtime vectors a vector entry is given, built from a FitInput before
// the call, so that building them is never part of what a test measures or
// refuses.
class PreparedInput {
public:
    explicit PreparedInput(const FitInput& input);
    ~PreparedInput();
    PreparedInput(const PreparedInput&) = delete;
    PreparedInput& operator=(const PreparedInput&) = delete;

    const FitInput& input() const { return input_; }
    const kstd_vector_kmath_vect* points() const { return &points_; }
    const kstd_vector_kmath_vect* fromPoints() const { return &fromPoints_; }
    const kstd_vector_kmath_shapeFLine* lines() const { return &lines_; }
    const kstd_vectord* weights() const { return &weights_; }
    // False when a vector could not be built (never, unless memory is exhausted).
    bool ok() const { return ok_; }

private:
    const FitInput& input_;
    kstd_vector_kmath_vect points_{};
    kstd_vector_kmath_vect fromPoints_{};
    kstd_vector_kmath_shapeFLine lines_{};
    kstd_vectord weights_{};
    bool ok_ = false;
};

using Snapshot = std::vector<unsigned char>;

// A family's result record, behind type-erased functions.
struct Family {
    const char* name;
    std::size_t resultSize;
    kStatus (*construct)(void* result);
    kStatus (*constructCopy)(void* result, const void* other);
    kStatus (*assign)(void* result, const void* other);
    kStatus (*reset)(void* result);  // null for the families without Result_reset
    kStatus (*destruct)(void* result);
    // Puts a constructed record into a recognisable state, as an earlier fit
    // would have left it (accepted 1, rms 42, a non-default shape, two left-out
    // indices where the record has them).
    kStatus (*prime)(void* result);
    // Every field's bytes; an owned vector by its elements, not its address.
    Snapshot (*snapshot)(const void* result);
    // What a successful fit of `count` points left that breaks the family's
    // rules, or "".
    std::string (*checkSuccess)(const FitInput& input, int32_t count, const void* result);
    // What a fit of `count` points that failed with `status` left that the
    // family's failure rules forbid, given the record as it was before the
    // call (primed), or "".
    std::string (*checkFailure)(const FitInput& input, int32_t count, kStatus status, const void* before,
                                const void* after);
    // Which output (shape, transform, rms) of a record is not finite, or "";
    // a success must leave every one finite. Null for a family whose rules
    // do not name their outputs yet.
    std::string (*nonFiniteOutput)(const void* result);
};

// One exported fit function.
struct FitEntry {
    const char* name;  // the exported function
    const Family* family;
    kStatus (*call)(const PreparedInput& input, void* result);
    // The number of points (pairs) the entry hands to its algorithm.
    int32_t (*pointCount)(const FitInput& input);
    // Which of FitInput's optional vectors the entry reads.
    bool readsFromPoints;
    bool readsLines;
    bool readsWeights;
    // The largest point count the fuzz harness gives the entry (searches cost
    // up to O(N^3 log N)).
    int32_t fuzzMaxPoints;
};

std::span<const Family* const> families();
std::span<const FitEntry> fitEntries();
// The entry of that exported name, or null.
const FitEntry* findFitEntry(std::string_view name);

// Owns the storage of one result record; destructs it when it was left
// constructed.
class ResultRecord {
public:
    explicit ResultRecord(const Family& family);
    ~ResultRecord();
    ResultRecord(const ResultRecord&) = delete;
    ResultRecord& operator=(const ResultRecord&) = delete;

    // Storage filled with a byte pattern, so that a lifecycle function that
    // skips a field is seen.
    void clear();
    kStatus construct();
    kStatus constructPrimed();  // construct, then prime
    kStatus constructCopy(const ResultRecord& other);
    kStatus destruct();
    // Tells the record whether the last raw call (through get()) left it
    // constructed.
    void setConstructed(bool constructed) { constructed_ = constructed; }
    bool constructed() const { return constructed_; }

    void* get() { return storage_.get(); }
    const void* get() const { return storage_.get(); }
    Snapshot snapshot() const { return family_->snapshot(get()); }
    const Family& family() const { return *family_; }

private:
    const Family* family_;
    std::unique_ptr<std::max_align_t[]> storage_;
    bool constructed_ = false;
};

// True for 0 and for every negative code the library (korfit/status.h) or
// the runtime (korrt/api.h) defines.
bool isKnownStatus(kStatus status);

// "0x80000582 (kmath_errDegenerate)" and the like.
std::string statusText(kStatus status);

// A short printable description of a snapshot difference ("" when equal).
std::string describeDifference(const Snapshot& expected, const Snapshot& actual);

}  // namespace korfit_hardening
