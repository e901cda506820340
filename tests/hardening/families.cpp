// The family-specific half of the table: one rules struct per result record
// and one row per exported fit function. A new family adds its rules struct,
// a row in kFamilies and its rows in kEntries; the harnesses pick them up.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>

#include "family_rows.h"
#include "fit_entries.h"
#include "form_families.h"

namespace korfit_hardening {

namespace {

// ---- helpers shared by the rules -----------------------------------------

constexpr double kPrimedRms = 42.0;
// Two distinct, ascending values that primeIndices stores in every record with an index vector.
// They let a check tell an untouched vector from an emptied or refilled one. A fit of 7 points
// that wrongly left them in place would fail checkIndices, because 7 lies outside [0, 7).
constexpr int32_t kPrimedIndices[] = {7, 8};

// Copies the object's raw bytes, so snapshots compare bit for bit: 0.0 and -0.0 differ, while two
// NaNs with the same bits are equal. A value holding a pointer must not go through here, since its
// address would differ between equal records; index vectors use appendIndices instead.
template <class T>
void append(Snapshot& out, const T& value) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Stores the element count and then the elements, leaving out the buffer address, so two records
// with equal indices in different buffers give the same bytes. {7, 8} is stored as 2, 7, 8. The
// leading count keeps vectors of different lengths apart.
void appendIndices(Snapshot& out, const kstd_vector32& indices) {
    append(out, indices.size);
    for (int32_t i = 0; i < indices.size; ++i) {
        append(out, indices.begin[i]);
    }
}

// Byte equality, where == would mislead the failure checks: an untouched NaN counts as unchanged,
// and 0.0 overwritten by -0.0 counts as changed. A write that stores the very same bytes cannot be
// seen.
template <class T>
bool sameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Gives an independent copy, so comparing two results looks at the elements in order and not at
// the buffers. A size of 0 gives an empty list.
std::vector<int32_t> valuesOf(const kstd_vector32& v) {
    return std::vector<int32_t>(v.begin, v.begin + v.size);
}

// Appends without clearing, so the vector must be constructed and empty for the record to end up
// with exactly {7, 8}. If a push fails, its status is returned and the elements already added stay
// in the vector, which still belongs to the record.
kStatus primeIndices(kstd_vector32* indices) {
    for (const int32_t index : kPrimedIndices) {
        const kStatus status = kstd_vector32_pushBack(indices, &index);
        if (status < 0) {
            return status;
        }
    }
    return 0;
}

// The name of the first value that is not finite, or "".
std::string firstNonFinite(std::initializer_list<std::pair<const char*, double>> values) {
    // The values are tested in list order and the first hit is reported, so the caller's order
    // decides which name appears. Infinities count as well as NaN.
    for (const auto& [name, value] : values) {
        if (!std::isfinite(value)) {
            return std::string(name) + " is " + std::to_string(value);
        }
    }
    return "";
}

// The acceptance rule: 1 exactly when not (rms >= threshold).
std::string checkAccepted(int32_t accepted, double rms, double threshold) {
    // The comparison must keep this form because of NaN: NaN >= threshold is false, so a NaN rms
    // gives 1, whereas rms < threshold would give 0. Equality rejects: rms 0.5 with threshold 0.5
    // gives 0, and rms 0.4 gives 1.
    const int32_t expected = (rms >= threshold) ? 0 : 1;
    return accepted == expected ? "" : "accepted is " + std::to_string(accepted) + ", the rule gives " +
                                           std::to_string(expected);
}

// Left-out indices: at most `most` (exactly `exactly` when >= 0) distinct
// indices in [0, count), ascending when asked.
std::string checkIndices(const kstd_vector32& indices, int32_t count, int32_t most, int32_t exactly,
                         bool ascending) {
    const std::vector<int32_t> values = valuesOf(indices);
    const auto size = static_cast<int32_t>(values.size());
    // A negative value of exactly switches this test off and leaves only the upper limit below.
    // Callers pass -1 when a fit may leave out fewer points than it was allowed to.
    if (exactly >= 0 && size != exactly) {
        return "ignoredIndices has " + std::to_string(size) + " entries, expected " + std::to_string(exactly);
    }
    // A negative limit is taken as 0, so with an ignoreCount of -2 an empty vector still passes
    // and a single index does not.
    if (size > std::max(most, 0)) {
        return "ignoredIndices has " + std::to_string(size) + " entries, at most " + std::to_string(most) +
               " allowed";
    }
    // The range is tested before the duplicate, so an index that is both out of range and repeated
    // is reported as out of range. With count 5, {1, 5} fails on 5 and {1, 1} fails on the second
    // 1.
    std::set<int32_t> seen;
    for (const int32_t index : values) {
        if (index < 0 || index >= count) {
            return "ignoredIndices holds " + std::to_string(index) + ", outside [0, " + std::to_string(count) + ")";
        }
        if (!seen.insert(index).second) {
            return "ignoredIndices holds " + std::to_string(index) + " twice";
        }
    }
    // is_sorted would accept equal neighbours, but the loop above has already refused duplicates,
    // so passing here means strictly ascending: {2, 5} passes and {5, 2} does not.
    if (ascending && !std::is_sorted(values.begin(), values.end())) {
        return "ignoredIndices is not ascending";
    }
    return "";
}

// After a failure an owned index vector holds its earlier elements or what
// the search had stored (valid indices, at most `most`).
std::string checkIndicesAfterFailure(const kstd_vector32& before, const kstd_vector32& after, int32_t count,
                                     int32_t most) {
    // Unchanged contents must be accepted before any other rule is tried. The primed {7, 8} would
    // break the range rule for a fit of 5 points, or the size rule for an ignoreCount of 1,
    // although the fit did nothing wrong.
    if (valuesOf(before) == valuesOf(after)) {
        return "";
    }
    // A search that stopped midway may have stored fewer indices than asked for, in whatever order
    // it reached them, so the exact size (-1) and the ascending order (false) are not demanded.
    // Range, distinctness and the upper limit still hold.
    const std::string problem = checkIndices(after, count, most, -1, false);
    return problem.empty() ? "" : "after the failure " + problem;
}

// Picks the first non-empty message. The arguments are all computed before the call, so each check
// must be able to run even when an earlier one has found a problem; only the reporting follows the
// list order.
std::string firstProblem(std::initializer_list<std::string> problems) {
    for (const std::string& problem : problems) {
        if (!problem.empty()) {
            return problem;
        }
    }
    return "";
}

// ---- line -------------------------------------------------------------

struct LineRules {
    using Result = kmath_lineFitResult;
    static constexpr const char* kName = "line";
    static constexpr auto construct = kmath_lineFitResult_construct;
    static constexpr auto constructCopy = kmath_lineFitResult_constructCopy;
    static constexpr auto assign = kmath_lineFitResult_assign;
    static constexpr auto reset = kmath_lineFitResult_reset;
    static constexpr auto destruct = kmath_lineFitResult_destruct;

    // Starts from the library's own init and then overrides the fields the test input controls, so
    // a field that FitParams does not cover keeps its initial value. The other parameter builders
    // follow the same order; setting fields before init would risk losing them.
    static kmath_lineFitParams params(const FitParams& p) {
        kmath_lineFitParams out;
        kmath_lineFitParams_init(&out);
        out.ignoreCount = p.ignoreCount;
        out.rmsThreshold = p.rmsThreshold;
        out.mode = p.mode;
        return out;
    }

    // Fills a constructed record with recognisable values. accepted is 1 so that clearing it
    // shows, and checkFailure uses the rms of 42 as the mark of a fit that never started. The
    // direction (0.6, 0.8) has unit length, as 0.36 + 0.64 = 1.
    static kStatus prime(Result* r) {
        r->accepted = 1;
        r->rms = kPrimedRms;
        const kStatus status = kmath_shapeFLine_initCosSinDistance(&r->line, 0.6, 0.8, 3.0);
        // The indices are pushed only when the line was set, so the first failing status is the
        // one returned. The record keeps what was written until then and still has to be
        // destructed.
        return status < 0 ? status : primeIndices(&r->ignoredIndices);
    }

    // Goes field by field because the record owns an index vector: copying the whole record's
    // bytes would bring in the buffer's address and make equal results look different.
    static Snapshot snapshot(const Result& r) {
        Snapshot out;
        append(out, r.accepted);
        append(out, r.line);
        append(out, r.rms);
        appendIndices(out, r.ignoredIndices);
        return out;
    }

    // The searches over pair directions write the line only at their end.
    static bool writesLineAtEnd(const FitParams& p) { return p.mode == 1 || p.ignoreCount >= 4; }

    // Splits by search type. Mode 0 with ignoreCount up to 3 must give ascending indices, as many
    // as were asked for or none; every other combination must give ignoreCount indices in any
    // order. The rms and distance rules are then added to the acceptance rule.
    static std::string checkSuccess(const FitInput& input, int32_t count, const Result& r) {
        const FitParams& p = input.params;
        const int32_t k = p.ignoreCount;
        std::string indices;
        if (p.mode == 0 && k <= 3) {
            // A search keeps a candidate only when its rms is below +infinity
            // (so never a NaN one); with none kept, or nothing searched
            // (N <= k), rms stays +infinity and no index is stored.
            const bool kept = r.rms != std::numeric_limits<double>::infinity();
            // With ignoreCount 3, a fit of 3 points searches nothing and must keep rms at
            // +infinity with no indices, while 4 points are searched. An ignoreCount of 0 always
            // counts as searched, even for no points, so the test below asks nothing more of it.
            const bool searched = k == 0 || count > k;
            // When a candidate was kept, exactly k indices must be stored; otherwise exactly none.
            // With k = 2 and a finite rms, {1, 4} passes, while {1} and {4, 1} fail.
            indices = checkIndices(r.ignoredIndices, count, k, kept ? k : 0, true);
            // Here indices is the problem text, not the index list: empty means that no problem
            // has been found yet. The test keeps an earlier message from being overwritten.
            if (indices.empty() && !searched && kept) {
                indices = "nothing was searched but rms is not +infinity";
            }
        } else {
            // Order is not demanded in this branch, but the count is: for ignoreCount 5 the vector
            // must hold 5 distinct indices below count. A negative ignoreCount turns off the exact
            // test and the upper limit then allows none.
            indices = checkIndices(r.ignoredIndices, count, k, k, false);
        }
        // The sign of the distance is a rule only for a line that a mode 0 fit had enough points
        // to produce. With ignoreCount 4 and 4 points it is not checked; with 5 points it is.
        const bool normalised = p.mode == 0 && (k == 0 || count > k);
        return firstProblem({checkAccepted(r.accepted, r.rms, p.rmsThreshold), indices,
                             r.rms < 0.0 ? "rms is negative" : "",
                             normalised && r.line.distance < 0.0 ? "the line's distance is negative" : ""});
    }

    // The direction is read through the library's getters, so a getter that fails also gives a
    // non-empty text. checkFailure tests only whether the text is empty, so an unreadable
    // direction counts there like a non-finite one.
    static std::string nonFiniteOutput(const Result& r) {
        double c = 0.0;
        double s = 0.0;
        if (kmath_shapeFLine_getCosine(&r.line, &c) < 0 || kmath_shapeFLine_getSine(&r.line, &s) < 0) {
            return "the line's direction cannot be read";
        }
        return firstNonFinite({{"the line's cosine", c}, {"the line's sine", s}, {"the line's distance", r.line.distance},
                               {"rms", r.rms}});
    }

    static std::string checkFailure(const FitInput& input, int32_t count, kStatus status, const Result& before,
                                    const Result& after) {
        const FitParams& p = input.params;
        // This case has to come first. Such a refusal turns the primed accepted from 1 to 0, which
        // the next test would report as an error. All three conditions are needed: a degenerate
        // status with a finite result still goes through the stricter rules below.
        if (status == kmath_errDegenerate && after.accepted == 0 && !nonFiniteOutput(after).empty()) {
            return "";  // a non-finite result refused: accepted 0, the rest as the search left it
        }
        if (after.accepted != before.accepted) {
            return "a failed fit changed accepted";
        }
        // The rms serves as the marker of progress: before holds the primed 42, and an algorithm
        // that has begun replaces it. Unchanged bytes therefore mean an early failure, after which
        // the line and the indices must also be as they were.
        if (sameBytes(after.rms, before.rms)) {
            // The algorithm never started: nothing may have been written.
            if (!sameBytes(after.line, before.line) || valuesOf(after.ignoredIndices) != valuesOf(before.ignoredIndices)) {
                return "a fit that failed before its algorithm ran changed the result";
            }
            return "";
        }
        // Reached only when rms has changed, so the search had begun. In mode 0 with ignoreCount
        // up to 3 the line may already hold a candidate, so a changed line is reported only for
        // the searches that write it at their end.
        if (writesLineAtEnd(p) && !sameBytes(after.line, before.line)) {
            return "a failed pair-direction search changed the line";
        }
        return checkIndicesAfterFailure(before.ignoredIndices, after.ignoredIndices, count, p.ignoreCount);
    }
};

// ---- circle ---------------------------------------------------------------

struct CircleRules {
    using Result = kmath_circleFitResult;
    static constexpr const char* kName = "circle";
    static constexpr auto construct = kmath_circleFitResult_construct;
    static constexpr auto constructCopy = kmath_circleFitResult_constructCopy;
    static constexpr auto assign = kmath_circleFitResult_assign;
    static constexpr auto reset = kmath_circleFitResult_reset;
    static constexpr auto destruct = kmath_circleFitResult_destruct;

    static kmath_circleFitParams params(const FitParams& p) {
        kmath_circleFitParams out;
        kmath_circleFitParams_init(&out);
        out.ignoreCount = p.ignoreCount;
        out.rmsThreshold = p.rmsThreshold;
        out.mode = p.mode;
        out.fixedRadius = p.fixedRadius;
        out.algebraicMethod = p.algebraicMethod;
        out.refine = p.refine;
        return out;
    }

    // The circle (3, -4) with radius 5 and rms 42 is also what AlgebraicCircleRules::checkSuccess
    // expects to find after a fit of no points. That check spells out 5.0 itself, so a change of
    // the radius here must be made there too.
    static kStatus prime(Result* r) {
        r->accepted = 1;
        r->rms = kPrimedRms;
        r->center = kmath_vect{3.0, -4.0};
        r->radius = 5.0;
        return primeIndices(&r->ignoredIndices);
    }

    static Snapshot snapshot(const Result& r) {
        Snapshot out;
        append(out, r.accepted);
        append(out, r.center);
        append(out, r.radius);
        append(out, r.rms);
        appendIndices(out, r.ignoredIndices);
        return out;
    }

    // A success has a finite circle and rms.
    static std::string checkFinite(const Result& r) {
        return std::isfinite(r.center.x) && std::isfinite(r.center.y) && std::isfinite(r.radius) &&
                       std::isfinite(r.rms)
                   ? ""
                   : "a successful fit left a non-finite circle or rms";
    }

    // checkFinite comes first so that a NaN rms is reported as such and not as an acceptance
    // mismatch. The -1 allows fewer left-out points than ignoreCount, and no order is demanded of
    // them.
    static std::string checkSuccess(const FitInput& input, int32_t count, const Result& r) {
        return firstProblem({checkFinite(r), checkAccepted(r.accepted, r.rms, input.params.rmsThreshold),
                             checkIndices(r.ignoredIndices, count, input.params.ignoreCount, -1, false)});
    }

    // accepted as it was, except that the algebraic path clears it.
    static std::string checkFailure(const FitInput& input, int32_t count, kStatus, const Result& before,
                                    const Result& after) {
        // Two outcomes pass: accepted unchanged, or cleared to 0. From the primed 1, a result of 0
        // or 1 is fine and any other value is an error.
        if (after.accepted != before.accepted && after.accepted != 0) {
            return "a failed fit set accepted";
        }
        return checkIndicesAfterFailure(before.ignoredIndices, after.ignoredIndices, count, input.params.ignoreCount);
    }
};

// The stand-alone algebraic circle fit writes the circle record's leading
// fields only: accepted 1 with a finite circle and rms on a fit, accepted 0
// and nothing else for no points; accepted 0 and the rest as it was after a
// failure. ignoredIndices is never touched.
struct AlgebraicCircleRules : CircleRules {
    // Hides the inherited name, as the two checks below hide theirs. Nothing is virtual: the
    // choice is made at compile time by the type given to makeFamily. Lifecycle functions, params,
    // prime and snapshot stay those of CircleRules, since the record is the same.
    static constexpr const char* kName = "algebraic circle";

    static std::string checkSuccess(const FitInput&, int32_t count, const Result& r) {
        // The count may be negative here, because the pointer-and-count entry of this family
        // reports its count without fittedCount. Zero and negative counts are judged alike. Exact
        // comparison with 42 and 5 is right, as the primed values must not have been written at
        // all.
        if (count <= 0) {
            return r.accepted == 0 && r.rms == kPrimedRms && r.radius == 5.0 ? ""
                                                                             : "a fit of no points wrote the record";
        }
        return firstProblem({checkFinite(r), r.accepted == 1 ? "" : "a successful fit left accepted 0"});
    }

    static std::string checkFailure(const FitInput&, int32_t, kStatus, const Result& before, const Result& after) {
        // Stricter than CircleRules, which also lets accepted stay as it was: since the record is
        // primed with 1, a failure that never touched accepted is an error here.
        if (after.accepted != 0) {
            return "a failed fit left accepted set";
        }
        if (!sameBytes(after.center, before.center) || !sameBytes(after.radius, before.radius) ||
            !sameBytes(after.rms, before.rms) || valuesOf(after.ignoredIndices) != valuesOf(before.ignoredIndices)) {
            return "a failed fit changed the circle, rms or ignoredIndices";
        }
        return "";
    }
};

// The fixed-radius centre refinement writes one centre, and only on
// success; it has no result record of its own, so its "record" here is the
// centre alone, with trivial lifecycle functions (not in kFamilies: there is
// no lifecycle to test).
struct CircleCentre {
    // The entry's call casts its untyped result pointer to this struct and hands the address of
    // this member to the refinement, so the harness can treat a bare output point like any other
    // record.
    kmath_vect center;
};

struct CircleCentreRules {
    using Result = CircleCentre;
    static constexpr const char* kName = "circle centre";
    // These lifecycle functions return 0 on every path and allocate nothing, so the record needs
    // no cleanup. The struct gives no reset function, as the point-to-point and point-to-line
    // rules give none either.
    static kStatus construct(Result* r) {
        r->center = kmath_vect{0.0, 0.0};
        return 0;
    }
    static kStatus constructCopy(Result* r, const Result* other) {
        *r = *other;
        return 0;
    }
    static kStatus assign(Result* r, const Result* other) {
        *r = *other;
        return 0;
    }
    static kStatus destruct(Result*) { return 0; }

    static kStatus prime(Result* r) {
        r->center = kmath_vect{3.0, -4.0};
        return 0;
    }

    static Snapshot snapshot(const Result& r) {
        Snapshot out;
        append(out, r.center);
        return out;
    }

    static std::string checkSuccess(const FitInput&, int32_t, const Result& r) {
        return std::isfinite(r.center.x) && std::isfinite(r.center.y) ? "" : "a success left a non-finite centre";
    }

    // The primed centre (3, -4) must survive every failure byte for byte, whatever the status,
    // because this record has no other field that could show how far the call went.
    static std::string checkFailure(const FitInput&, int32_t, kStatus, const Result& before, const Result& after) {
        return sameBytes(after.center, before.center) ? "" : "a failed refinement wrote the centre";
    }
};

// ---- ellipse ----------------------------------------------------------------

struct EllipseRules {
    using Result = kmath_ellipseFitResult;
    static constexpr const char* kName = "ellipse";
    static constexpr auto construct = kmath_ellipseFitResult_construct;
    static constexpr auto constructCopy = kmath_ellipseFitResult_constructCopy;
    static constexpr auto assign = kmath_ellipseFitResult_assign;
    static constexpr auto reset = kmath_ellipseFitResult_reset;
    static constexpr auto destruct = kmath_ellipseFitResult_destruct;

    // accepted 1 and rms 42 keep a primed record from ever matching the reset state that
    // checkSuccess looks for, so a call that claims success without writing anything cannot pass
    // as a fit without an ellipse. The indices are added only when the ellipse was set.
    static kStatus prime(Result* r) {
        r->accepted = 1;
        r->rms = kPrimedRms;
        const kmath_xformLinear xform{{1.0, 2.0}, {3.0, 0.0, 0.0, 2.0}};
        const kStatus status = kmath_shapeEllipse_initFromXform(&r->ellipse, &xform);
        return status < 0 ? status : primeIndices(&r->ignoredIndices);
    }

    static Snapshot snapshot(const Result& r) {
        Snapshot out;
        append(out, r.accepted);
        append(out, r.ellipse);
        append(out, r.rms);
        appendIndices(out, r.ignoredIndices);
        return out;
    }

    // Besides the acceptance rule: a success has a finite ellipse and rms,
    // and the left-out indices (none for the fixed-point entry, ignoreCount
    // for the others) are in decreasing order. The fixed-point entry reports
    // points without an ellipse as a success left in the reset state with
    // accepted 0.
    static std::string checkSuccess(const FitInput& input, int32_t count, const Result& r) {
        const kmath_shapeEllipse& e = r.ellipse;
        // Every part has to match: accepted, rms and the index count at 0, the centre at the
        // origin and both radii 1. The rules are not told which entry ran, so the state is
        // accepted from all entries of this family.
        const bool unacceptedReset = r.accepted == 0 && r.rms == 0.0 && r.ignoredIndices.size == 0 &&
                                     e.center.x == 0.0 && e.center.y == 0.0 && e.radii[0] == 1.0 &&
                                     e.radii[1] == 1.0;
        // Must return before the acceptance rule. In this state rms is 0, which for a threshold of
        // 1 would call for accepted 1, while the record rightly holds 0.
        if (unacceptedReset) {
            return "";
        }
        const bool finite = std::isfinite(r.rms) && std::isfinite(e.center.x) && std::isfinite(e.center.y) &&
                            std::isfinite(e.radii[0]) && std::isfinite(e.radii[1]) && std::isfinite(e.angle);
        const std::vector<int32_t> indices = valuesOf(r.ignoredIndices);
        // Read from the back, a decreasing list is ascending: {9, 4, 2} becomes 2, 4, 9 and
        // passes. An empty list passes too, and equal neighbours are left to checkIndices, which
        // refuses duplicates.
        const bool decreasing = std::is_sorted(indices.rbegin(), indices.rend());
        return firstProblem({checkAccepted(r.accepted, r.rms, input.params.rmsThreshold),
                             checkIndices(r.ignoredIndices, count, input.params.ignoreCount, -1, false),
                             finite ? "" : "a success with a non-finite ellipse or rms",
                             decreasing ? "" : "ignoredIndices is not in decreasing order"});
    }

    // The result is reset once validation has passed: accepted is as it was
    // or 0.
    static std::string checkFailure(const FitInput& input, int32_t count, kStatus, const Result& before,
                                    const Result& after) {
        if (after.accepted != before.accepted && after.accepted != 0) {
            return "a failed fit set accepted";
        }
        // A vector emptied by the reset passes like an untouched one: it differs from {7, 8}, but
        // no elements break neither the range nor the size limit.
        return checkIndicesAfterFailure(before.ignoredIndices, after.ignoredIndices, count, input.params.ignoreCount);
    }
};

// ---- parabola ---------------------------------------------------------------

struct ParabolaRules {
    using Result = kmath_parabolaFitResult;
    static constexpr const char* kName = "parabola";
    static constexpr auto construct = kmath_parabolaFitResult_construct;
    static constexpr auto constructCopy = kmath_parabolaFitResult_constructCopy;
    static constexpr auto assign = kmath_parabolaFitResult_assign;
    static constexpr auto reset = kmath_parabolaFitResult_reset;
    static constexpr auto destruct = kmath_parabolaFitResult_destruct;

    // There is no index vector to prime in this family, so the pose is the one step that can fail
    // and its status is the result. Angle 0.5, translation (1, -1) and coefficient 2 make an
    // overwritten parabola visible to the byte comparison in checkFailure.
    static kStatus prime(Result* r) {
        r->accepted = 1;
        r->rms = kPrimedRms;
        const double angle = 0.5;
        r->parabola.coefficient = 2.0;
        return kmath_xformRigid_initAngleTransElements(&r->parabola.pose, &angle, 1.0, -1.0);
    }

    static Snapshot snapshot(const Result& r) {
        Snapshot out;
        append(out, r.accepted);
        append(out, r.parabola);
        append(out, r.rms);
        return out;
    }

    // accepted is 0 on entry and 1 after a successful fit, which never
    // reports a non-finite pose, coefficient or rms.
    static std::string checkSuccess(const FitInput&, int32_t, const Result& r) {
        // No threshold takes part here, as parabolaParams passes on the iteration count alone.
        // accepted is therefore compared with 1 directly and not through checkAccepted.
        if (r.accepted != 1) {
            return "a successful parabola fit left accepted " + std::to_string(r.accepted);
        }
        const kmath_xformRigid& pose = r.parabola.pose;
        // The pose holds its angle next to the cosine and sine, and one could be finite while
        // another is not, so each is tested. Passing this also rules out a NaN rms before the sign
        // test below.
        const bool finite = std::isfinite(r.rms) && std::isfinite(r.parabola.coefficient) &&
                            std::isfinite(pose.angle) && std::isfinite(pose.cosine) && std::isfinite(pose.sine) &&
                            std::isfinite(pose.translation.x) && std::isfinite(pose.translation.y);
        if (!finite) {
            return "a successful parabola fit reported a non-finite pose, coefficient or rms";
        }
        return r.rms < 0.0 ? "rms is negative" : "";
    }

    // accepted is 0 after every failure; the parameter and weight-count
    // checks fail before anything else is written.
    static std::string checkFailure(const FitInput&, int32_t, kStatus status, const Result& before,
                                    const Result& after) {
        if (after.accepted != 0) {
            return "a failed parabola fit left accepted " + std::to_string(after.accepted);
        }
        const bool untouched = sameBytes(after.parabola, before.parabola) && sameBytes(after.rms, before.rms);
        // Only these two statuses promise an untouched parabola and rms. A failure with another
        // status may come after some output was written, so there just accepted is checked.
        // accepted itself is left out of the comparison because it goes from 1 to 0 on every
        // failure.
        if ((status == kmath_errIterationCount || status == kmath_errWeightCount) && !untouched) {
            return "a failed parameter or weight-count check changed the result";
        }
        return "";
    }
};

// ---- point-to-point, point-to-line --------------------------------------

template <class R>
struct PlainTransformRules {
    using Result = R;

    // Any result type with accepted, rms and transform fits this template. The matrix is a quarter
    // turn scaled by 2 and the translation is (5, -6), far from the identity, so a transform
    // written by the solver stands out from the primed one.
    static kStatus prime(Result* r) {
        r->accepted = 1;
        r->rms = kPrimedRms;
        r->transform = kmath_xformLinear{{5.0, -6.0}, {0.0, -2.0, 2.0, 0.0}};
        return 0;
    }

    static Snapshot snapshot(const Result& r) {
        Snapshot out;
        append(out, r.accepted);
        append(out, r.transform);
        append(out, r.rms);
        return out;
    }

    // Finiteness is not part of this rule: a NaN rms passes when accepted is 1, in line with
    // checkAccepted. nonFiniteOutput answers that question separately, for the matrix and
    // translation as well as the rms.
    static std::string checkSuccess(const FitInput& input, int32_t, const Result& r) {
        return firstProblem({checkAccepted(r.accepted, r.rms, input.params.rmsThreshold),
                             r.rms < 0.0 ? "rms is negative" : ""});
    }

    static std::string nonFiniteOutput(const Result& r) {
        const kmath_xformLinear& t = r.transform;
        return firstNonFinite({{"tx", t.translation.x}, {"ty", t.translation.y}, {"m00", t.matrix.m00},
                               {"m01", t.matrix.m01}, {"m10", t.matrix.m10}, {"m11", t.matrix.m11}, {"rms", r.rms}});
    }

    // Everything as it was, except the transform the solver had written.
    static std::string checkFailure(const FitInput&, int32_t, kStatus, const Result& before, const Result& after) {
        // Unlike the circle and ellipse rules, clearing accepted is an error here too: the primed
        // 1 must still be there after every failure.
        if (after.accepted != before.accepted) {
            return "a failed fit changed accepted";
        }
        return sameBytes(after.rms, before.rms) ? "" : "a failed fit changed rms";
    }
};

// The base template supplies the behaviour and this struct just adds the name and the lifecycle
// functions of the concrete record. No reset is named; lifecycleCases leaves out the reset case
// for a family whose reset is null.
struct PointToPointRules : PlainTransformRules<kmath_pointToPointFitResult> {
    static constexpr const char* kName = "point-to-point";
    static constexpr auto construct = kmath_pointToPointFitResult_construct;
    static constexpr auto constructCopy = kmath_pointToPointFitResult_constructCopy;
    static constexpr auto assign = kmath_pointToPointFitResult_assign;
    static constexpr auto destruct = kmath_pointToPointFitResult_destruct;
};

struct PointToLineRules : PlainTransformRules<kmath_pointToLineFitResult> {
    static constexpr const char* kName = "point-to-line";

    // Besides the plain rule: only the failure after the solve (no
    // correspondences or no positive total weight at the rms) leaves a
    // written transform; a failed check or solve leaves it untouched.
    static std::string checkFailure(const FitInput& input, int32_t count, kStatus status, const Result& before,
                                    const Result& after) {
        // The shared rule runs first and its message wins. Calling it by the base name is
        // necessary, since this checkFailure hides the inherited one and an unqualified call would
        // recurse.
        const std::string plain = PlainTransformRules::checkFailure(input, count, status, before, after);
        // Returns the shared verdict in three cases: it found a problem, the status allows a
        // written transform, or the transform is unchanged. In the last two it is the empty text,
        // so the fit passes; what remains is a changed transform under another status.
        if (!plain.empty() || status == kmath_errUnderdetermined || sameBytes(after.transform, before.transform)) {
            return plain;
        }
        return "a failed check or solve changed the transform";
    }
    static constexpr auto construct = kmath_pointToLineFitResult_construct;
    static constexpr auto constructCopy = kmath_pointToLineFitResult_constructCopy;
    static constexpr auto assign = kmath_pointToLineFitResult_assign;
    static constexpr auto destruct = kmath_pointToLineFitResult_destruct;
};

// ---- the type-erased rows ----------------------------------------------

constexpr Family kLine = makeFamily<LineRules>();
constexpr Family kCircle = makeFamily<CircleRules>();
constexpr Family kAlgebraicCircle = makeFamily<AlgebraicCircleRules>();
constexpr Family kCircleCentre = makeFamily<CircleCentreRules>();
constexpr Family kEllipse = makeFamily<EllipseRules>();
constexpr Family kParabola = makeFamily<ParabolaRules>();
constexpr Family kPointToPoint = makeFamily<PointToPointRules>();
constexpr Family kPointToLine = makeFamily<PointToLineRules>();

// The records whose lifecycles are tested. kAlgebraicCircle is left out because it uses the circle
// record and its functions, which kCircle's row already covers. Entries may still point to a
// family that is not listed here.
constexpr const Family* kFamilies[] = {&kLine, &kCircle, &kEllipse, &kParabola, &kPointToPoint, &kPointToLine};

// ---- the fit entries ----------------------------------------------------

// The count an array entry is given: the common length of the arrays it
// reads, lowered by the input's arrayCount.
int32_t arrayCount(const FitInput& input, std::initializer_list<std::size_t> lengths) {
    // The shortest array sets the limit, so the count never exceeds what can be read: 10 points
    // and 8 weights give 8. An arrayCount of 5 lowers that to 5, and one of 20 leaves it at 8. At
    // least one length must be given, as std::min needs a value.
    auto count = static_cast<int32_t>(std::min(lengths));
    if (input.arrayCount) {
        // A negative arrayCount passes through unchanged, so an entry can be called with a count
        // of -1 while its arrays hold points.
        count = std::min(count, *input.arrayCount);
    }
    return count;
}

// The count that the checks work with. The entry may be handed a negative number, but no point is
// fitted then, so -1 becomes 0 and the valid index range [0, count) is empty.
int32_t fittedCount(int32_t count) {
    return std::max(count, 0);
}

// These limits are the last column of a kEntries row. For a cubic search the size matters: 12
// points give 12^3 = 1728 and 24 points give 13824, eight times the work for each call.
constexpr int32_t kSearchMaxPoints = 12;   // O(N^3 log N) searches stay fast
constexpr int32_t kPairwiseMaxPoints = 24;  // closed forms: one or two passes
constexpr int32_t kParabolaMaxPoints = 24;  // an angle search: up to 8 * iterations evaluations of O(N)

kmath_parabolaFitParams parabolaParams(const FitParams& p) {
    kmath_parabolaFitParams out;
    kmath_parabolaFitParams_init(&out);
    out.iterations = p.iterations;
    return out;
}

kmath_ellipseFitParams ellipseParams(const FitParams& p) {
    kmath_ellipseFitParams out;
    kmath_ellipseFitParams_init(&out);
    out.ignoreCount = p.ignoreCount;
    out.rmsThreshold = p.rmsThreshold;
    return out;
}

// NaN has to be caught before the cast, because clamp lets it through and converting it to an
// integer is undefined. Infinities need no case of their own: they are clamped like any other
// large value.
int32_t toCounts(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    // std::round takes halves away from zero, so 1.5 becomes 384, 0.001 (0.256 units) becomes 0
    // and -0.001953125 (-0.5 units) becomes -1.
    const double counts = std::round(v * 256.0);
    // Both limits are exact as doubles, so the cast stays in range: a coordinate of 1e9 gives
    // 2.56e11 units and ends as 2147483647. Clamping after the cast would be too late.
    return static_cast<int32_t>(std::clamp(counts, -2147483648.0, 2147483647.0));
}

// Keeps one output point per input point in the same order, so left-out indices reported for the
// fixed-point fit refer to the input's own points, and both lists give the same count.
std::vector<kmath_point32_8> fixedPoints(const std::vector<kmath_vect>& points) {
    std::vector<kmath_point32_8> out;
    for (const kmath_vect& p : points) {
        out.push_back({toCounts(p.x), toCounts(p.y)});
    }
    return out;
}

kmath_pointToPointFitParams pointToPointParams(const FitParams& p) {
    kmath_pointToPointFitParams out;
    kmath_pointToPointFitParams_init(&out);
    out.rmsThreshold = p.rmsThreshold;
    out.dof = p.dof;
    return out;
}

kmath_pointToLineFitParams pointToLineParams(const FitParams& p) {
    kmath_pointToLineFitParams out;
    kmath_pointToLineFitParams_init(&out);
    out.rmsThreshold = p.rmsThreshold;
    out.dof = p.dof;
    return out;
}

// The point-to-line fit streamed through the exported accumulator: every
// correspondence added with kmath_pointToLineFitUpdateValsWeighted_ (weight 1
// without weights), solved by kmath_pointToLineFit6Dof_ into the result's
// transform, its rms from kmath_pointToLineFitRmsError_, accepted by the
// acceptance rule.
kStatus streamPointToLine(const FitInput& input, kmath_pointToLineFitResult* result) {
    kfit_pointLineVals vals;
    // The accumulator must be initialised before the first update. From here on status carries the
    // first failure through the function: each later step runs only while it is not negative, so
    // that failure is what the caller gets.
    kStatus status = kfit_pointLineVals_init_(&vals);
    // The number of points and lines alone sets the length of the stream. The input's arrayCount
    // is not applied and a short weights list does not lower it, which is why this row's point
    // count uses the same minimum.
    const std::size_t count = std::min(input.points.size(), input.lines.size());
    for (std::size_t i = 0; i < count && status >= 0; ++i) {
        const kmath_shapeFLine& line = input.lines[i];
        const kmath_vect origin{0.0, 0.0};
        double c = 0.0;
        double s = 0.0;
        double delta = 0.0;
        status = kmath_shapeFLine_getCosine(&line, &c);
        status = status < 0 ? status : kmath_shapeFLine_getSine(&line, &s);
        status = status < 0 ? status : kmath_shapeFLine_distanceFrom(&line, &origin, &delta);
        // Correspondences beyond the end of the weights get weight 1, so 5 points with 3 weights
        // use the given weights for 0 to 2 and 1.0 for 3 and 4. The array entries would stop after
        // 3 instead.
        const double w = i < input.weights.size() ? input.weights[i] : 1.0;
        // The line goes in as the vector (-s, c), perpendicular to its direction (c, s), with the
        // negated distance of the origin. For c = 1 and s = 0 the vector is (0, 1). The values are
        // read only if all three getters succeeded.
        status = status < 0 ? status
                            : kmath_pointToLineFitUpdateValsWeighted_(-s, c, -delta, input.points[i].x,
                                                                      input.points[i].y, w, &vals);
    }
    // Solves into a local, which the rms step reads only after the solver has succeeded. The
    // caller's record is not used as work space.
    kmath_xformLinear transform;
    double rms = 0.0;
    status = status < 0 ? status : kmath_pointToLineFit6Dof_(&vals, &transform);
    status = status < 0 ? status : kmath_pointToLineFitRmsError_(&vals, &transform, &rms);
    // The record is written in one go after the solve and the rms have both succeeded, so every
    // failure leaves it exactly as it was. The acceptance test has the same form as in
    // checkAccepted, which makes a NaN rms give 1 in both.
    if (status >= 0) {
        result->transform = transform;
        result->rms = rms;
        result->accepted = (rms >= input.params.rmsThreshold) ? 0 : 1;
    }
    return status;
}

// Each row holds the exported name, the family, the call, the point count for the checks, three
// flags and the size limit. The flags are set where the row reads fromPoints, lines and weights,
// in that order. The count must use the same lengths as the call, or left-out indices would be
// checked against the wrong range.
const FitEntry kEntries[] = {
    {"kmath_lineFit", &kLine,
     [](const PreparedInput& in, void* r) {
         // Array entries read the raw input and pass a pointer with a count. The untyped result
         // must be a record of the row's own family, since the cast cannot check it; the family
         // pointer beside the call is what keeps the two together.
         const FitInput& input = in.input();
         const kmath_lineFitParams params = LineRules::params(input.params);
         return kmath_lineFit(input.points.data(), arrayCount(input, {input.points.size()}), &params,
                              static_cast<kmath_lineFitResult*>(r));
     },
     [](const FitInput& input) { return fittedCount(arrayCount(input, {input.points.size()})); }, false, false,
     false, kSearchMaxPoints},
    {"kmath_lineFitVector", &kLine,
     [](const PreparedInput& in, void* r) {
         // Vector entries take the prepared containers and no count, so the input's arrayCount has
         // no effect on them and the point count is the full number of points.
         const kmath_lineFitParams params = LineRules::params(in.input().params);
         return kmath_lineFitVector(in.points(), &params, static_cast<kmath_lineFitResult*>(r));
     },
     [](const FitInput& input) { return static_cast<int32_t>(input.points.size()); }, false, false, false,
     kSearchMaxPoints},

    {"kmath_circleFit", &kCircle,
     [](const PreparedInput& in, void* r) {
         const FitInput& input = in.input();
         const kmath_circleFitParams params = CircleRules::params(input.params);
         return kmath_circleFit(input.points.data(), arrayCount(input, {input.points.size()}), &params,
                                static_cast<kmath_circleFitResult*>(r));
     },
     [](const FitInput& input) { return fittedCount(arrayCount(input, {input.points.size()})); }, false, false,
     false, kSearchMaxPoints},
    {"kmath_circleFitVector", &kCircle,
     [](const PreparedInput& in, void* r) {
         const kmath_circleFitParams params = CircleRules::params(in.input().params);
         return kmath_circleFitVector(in.points(), &params, static_cast<kmath_circleFitResult*>(r));
     },
     [](const FitInput& input) { return static_cast<int32_t>(input.points.size()); }, false, false, false,
     kSearchMaxPoints},
    {"kmath_circleFitWeighted", &kCircle,
     [](const PreparedInput& in, void* r) {
         const FitInput& input = in.input();
         const kmath_circleFitParams params = CircleRules::params(input.params);
         // The count covers the shorter of points and weights: 10 points with 7 weights are fitted
         // as 7, and the last 3 points are not offered to the fit.
         return kmath_circleFitWeighted(input.points.data(),
                                        arrayCount(input, {input.points.size(), input.weights.size()}),
                                        input.weights.data(), &params, static_cast<kmath_circleFitResult*>(r));
     },
     [](const FitInput& input) { return fittedCount(arrayCount(input, {input.points.size(), input.weights.size()})); },
     false, false, true, kPairwiseMaxPoints},
    {"kmath_circleFitWeightedVector", &kCircle,
     [](const PreparedInput& in, void* r) {
         const kmath_circleFitParams params = CircleRules::params(in.input().params);
         // Points and weights go in at their own lengths, so an input with unequal lengths reaches
         // the function as it is. The point count for the checks follows the points alone.
         return kmath_circleFitWeightedVector(in.points(), in.weights(), &params,
                                              static_cast<kmath_circleFitResult*>(r));
     },
     [](const FitInput& input) { return static_cast<int32_t>(input.points.size()); }, false, false, true,
     kPairwiseMaxPoints},
    // The constraint is the parameters' algebraicMethod.
    {"kf_algebraicCircleFitWeighted", &kAlgebraicCircle,
     [](const PreparedInput& in, void* r) {
         const FitInput& input = in.input();
         // The constraint is passed as an argument of its own because this function takes no
         // parameter record; ignoreCount and rmsThreshold therefore have no influence, and the
         // family's checks use neither.
         return kf_algebraicCircleFitWeighted(input.points.data(),
                                              arrayCount(input, {input.points.size(), input.weights.size()}),
                                              input.weights.data(),
                                              static_cast<kf_algebraicCircleConstraint>(input.params.algebraicMethod),
                                              static_cast<kmath_circleFitResult*>(r));
     },
     [](const FitInput& input) { return arrayCount(input, {input.points.size(), input.weights.size()}); }, false,
     false, true, kPairwiseMaxPoints},
    {"kf_algebraicCircleFitWeightedVector", &kAlgebraicCircle,
     [](const PreparedInput& in, void* r) {
         return kf_algebraicCircleFitWeightedVector(
             in.points(), in.weights(), static_cast<kf_algebraicCircleConstraint>(in.input().params.algebraicMethod),
             static_cast<kmath_circleFitResult*>(r));
     },
     [](const FitInput& input) { return static_cast<int32_t>(input.points.size()); }, false, false, true,
     kPairwiseMaxPoints},

    {"kmath_ellipseFit", &kEllipse,
     [](const PreparedInput& in, void* r) {
         const FitInput& input = in.input();
         const kmath_ellipseFitParams params = ellipseParams(input.params);
         return kmath_ellipseFit(input.points.data(), arrayCount(input, {input.points.size()}), &params,
                                 static_cast<kmath_ellipseFitResult*>(r));
     },
     [](const FitInput& input) { return fittedCount(arrayCount(input, {input.points.size()})); }, false, false,
     false, kSearchMaxPoints},
    {"kmath_ellipseFitVector", &kEllipse,
     [](const PreparedInput& in, void* r) {
         const kmath_ellipseFitParams params = ellipseParams(in.input().params);
         return kmath_ellipseFitVector(in.points(), &params, static_cast<kmath_ellipseFitResult*>(r));
     },
     [](const FitInput& input) { return static_cast<int32_t>(input.points.size()); }, false, false, false,
     kSearchMaxPoints},
    // The points in 1/256 units: each coordinate times 256, rounded, clamped
    // to the int32 range (NaN as 0).
    {"kmath_ellipseFit32_8", &kEllipse,
     [](const PreparedInput& in, void* r) {
         const FitInput& input = in.input();
         const kmath_ellipseFitParams params = ellipseParams(input.params);
         // The converted points must outlive the call, so they are held in a local and not in a
         // temporary inside the argument list. This entry has no prepared container; the
         // conversion is repeated for every call.
         const std::vector<kmath_point32_8> fixed = fixedPoints(input.points);
         return kmath_ellipseFit32_8(fixed.data(), arrayCount(input, {fixed.size()}), &params,
                                     static_cast<kmath_ellipseFitResult*>(r));
     },
     [](const FitInput& input) { return fittedCount(arrayCount(input, {input.points.size()})); }, false, false,
     false, kPairwiseMaxPoints},
    // The start centre is the first from-point ((0, 0) without one), the
    // radius the parameters' fixedRadius.
    {"kmath_refineCircleFixedRadiusCenterPosition", &kCircleCentre,
     [](const PreparedInput& in, void* r) {
         const FitInput& input = in.input();
         // Needs the guard because fromPoints may be empty. Only its first element matters here,
         // and its length does not lower the count, unlike in the point-to-point entries.
         const kmath_vect start = input.fromPoints.empty() ? kmath_vect{0.0, 0.0} : input.fromPoints[0];
         return kmath_refineCircleFixedRadiusCenterPosition(input.points.data(), arrayCount(input, {input.points.size()}),
                                                            &start, input.params.fixedRadius,
                                                            &static_cast<CircleCentre*>(r)->center);
     },
     [](const FitInput& input) { return fittedCount(arrayCount(input, {input.points.size()})); }, true, false, false,
     kPairwiseMaxPoints},
    {"kmath_parabolaFitVector", &kParabola,
     [](const PreparedInput& in, void* r) {
         const kmath_parabolaFitParams params = parabolaParams(in.input().params);
         return kmath_parabolaFitVector(in.points(), &params, static_cast<kmath_parabolaFitResult*>(r));
     },
     [](const FitInput& input) { return static_cast<int32_t>(input.points.size()); }, false, false, false,
     kParabolaMaxPoints},
    {"kmath_parabolaFitWeightedVector", &kParabola,
     [](const PreparedInput& in, void* r) {
         // Unequal numbers of points and weights are passed on unchanged. When the fit answers
         // with kmath_errWeightCount, ParabolaRules::checkFailure demands that the parabola and
         // rms are untouched.
         const kmath_parabolaFitParams params = parabolaParams(in.input().params);
         return kmath_parabolaFitWeightedVector(in.points(), in.weights(), &params,
                                                static_cast<kmath_parabolaFitResult*>(r));
     },
     [](const FitInput& input) { return static_cast<int32_t>(input.points.size()); }, false, false, true,
     kParabolaMaxPoints},

    {"kmath_pointToPointFit", &kPointToPoint,
     [](const PreparedInput& in, void* r) {
         const FitInput& input = in.input();
         const kmath_pointToPointFitParams params = pointToPointParams(input.params);
         // The parameters come first in this family, and the points come before the fromPoints.
         // Both arrays hold the same type of element, so swapping them would compile and fit the
         // opposite direction.
         return kmath_pointToPointFit(&params, input.points.data(), input.fromPoints.data(),
                                      arrayCount(input, {input.points.size(), input.fromPoints.size()}),
                                      static_cast<kmath_pointToPointFitResult*>(r));
     },
     [](const FitInput& input) {
         return fittedCount(arrayCount(input, {input.points.size(), input.fromPoints.size()}));
     },
     true, false, false, kPairwiseMaxPoints},
    {"kmath_pointToPointFitWeighted", &kPointToPoint,
     [](const PreparedInput& in, void* r) {
         const FitInput& input = in.input();
         const kmath_pointToPointFitParams params = pointToPointParams(input.params);
         // All three arrays limit the count: 6 points, 4 fromPoints and 5 weights give 4. The
         // count for the checks repeats the same three lengths.
         return kmath_pointToPointFitWeighted(
             &params, input.points.data(), input.fromPoints.data(), input.weights.data(),
             arrayCount(input, {input.points.size(), input.fromPoints.size(), input.weights.size()}),
             static_cast<kmath_pointToPointFitResult*>(r));
     },
     [](const FitInput& input) {
         return fittedCount(arrayCount(input, {input.points.size(), input.fromPoints.size(), input.weights.size()}));
     },
     true, false, true, kPairwiseMaxPoints},
    {"kmath_pointToPointFitVector", &kPointToPoint,
     [](const PreparedInput& in, void* r) {
         const kmath_pointToPointFitParams params = pointToPointParams(in.input().params);
         // The containers may differ in length, and the checks then still work with the number of
         // points. PlainTransformRules does not use the count, so this has no effect on its
         // verdict.
         return kmath_pointToPointFitVector(&params, in.points(), in.fromPoints(),
                                            static_cast<kmath_pointToPointFitResult*>(r));
     },
     [](const FitInput& input) { return static_cast<int32_t>(input.points.size()); }, true, false, false,
     kPairwiseMaxPoints},
    {"kmath_pointToPointFitWeightedVector", &kPointToPoint,
     [](const PreparedInput& in, void* r) {
         const kmath_pointToPointFitParams params = pointToPointParams(in.input().params);
         return kmath_pointToPointFitWeightedVector(&params, in.points(), in.fromPoints(), in.weights(),
                                                    static_cast<kmath_pointToPointFitResult*>(r));
     },
     [](const FitInput& input) { return static_cast<int32_t>(input.points.size()); }, true, false, true,
     kPairwiseMaxPoints},

    {"kmath_pointToLineFit", &kPointToLine,
     [](const PreparedInput& in, void* r) {
         const FitInput& input = in.input();
         const kmath_pointToLineFitParams params = pointToLineParams(input.params);
         // The lines take the place of the fromPoints, so the count is the shorter of points and
         // lines. The parameters again lead the argument list.
         return kmath_pointToLineFit(&params, input.points.data(), input.lines.data(),
                                     arrayCount(input, {input.points.size(), input.lines.size()}),
                                     static_cast<kmath_pointToLineFitResult*>(r));
     },
     [](const FitInput& input) { return fittedCount(arrayCount(input, {input.points.size(), input.lines.size()})); },
     false, true, false, kPairwiseMaxPoints},
    {"kmath_pointToLineFitWeighted", &kPointToLine,
     [](const PreparedInput& in, void* r) {
         const FitInput& input = in.input();
         const kmath_pointToLineFitParams params = pointToLineParams(input.params);
         return kmath_pointToLineFitWeighted(
             &params, input.points.data(), input.lines.data(), input.weights.data(),
             arrayCount(input, {input.points.size(), input.lines.size(), input.weights.size()}),
             static_cast<kmath_pointToLineFitResult*>(r));
     },
     [](const FitInput& input) {
         return fittedCount(arrayCount(input, {input.points.size(), input.lines.size(), input.weights.size()}));
     },
     false, true, true, kPairwiseMaxPoints},
    {"kmath_pointToLineFitVector", &kPointToLine,
     [](const PreparedInput& in, void* r) {
         const kmath_pointToLineFitParams params = pointToLineParams(in.input().params);
         return kmath_pointToLineFitVector(&params, in.points(), in.lines(),
                                           static_cast<kmath_pointToLineFitResult*>(r));
     },
     [](const FitInput& input) { return static_cast<int32_t>(input.points.size()); }, false, true, false,
     kPairwiseMaxPoints},
    {"kmath_pointToLineFitWeightedVector", &kPointToLine,
     [](const PreparedInput& in, void* r) {
         const kmath_pointToLineFitParams params = pointToLineParams(in.input().params);
         // Three containers go in without a common count, so a mismatch among points, lines and
         // weights is left for the function to judge.
         return kmath_pointToLineFitWeightedVector(&params, in.points(), in.lines(), in.weights(),
                                                   static_cast<kmath_pointToLineFitResult*>(r));
     },
     [](const FitInput& input) { return static_cast<int32_t>(input.points.size()); }, false, true, true,
     kPairwiseMaxPoints},
    // The accumulator exports, streamed (weights used when given).
    {"kmath_pointToLineFit6Dof_", &kPointToLine,
     [](const PreparedInput& in, void* r) {
         // Reads the raw input, not the prepared containers, because the stream adds one
         // correspondence at a time. The weights flag is set although weights are optional here.
         return streamPointToLine(in.input(), static_cast<kmath_pointToLineFitResult*>(r));
     },
     [](const FitInput& input) { return static_cast<int32_t>(std::min(input.points.size(), input.lines.size())); },
     false, true, true, kPairwiseMaxPoints},
};

}  // namespace

// The fit library's rows, then the form library's (form_families.cpp).
std::span<const Family* const> families() {
    // Built on the first call and never changed afterwards, so the returned span stays valid until
    // the program ends. C++ runs this initialisation once even when several threads arrive
    // together, and building it on demand avoids relying on the order in which files set up their
    // globals.
    static const std::vector<const Family*> all = [] {
        std::vector<const Family*> rows(std::begin(kFamilies), std::end(kFamilies));
        rows.push_back(roundnessFamily());
        rows.push_back(straightnessFamily());
        return rows;
    }();
    return all;
}

std::span<const FitEntry> fitEntries() {
    // The rows are copied into one list so that callers see a single contiguous span. Since the
    // list never grows after this, pointers to its entries, such as those findFitEntry returns,
    // stay valid for the whole run.
    static const std::vector<FitEntry> all = [] {
        std::vector<FitEntry> rows(std::begin(kEntries), std::end(kEntries));
        const std::span<const FitEntry> form = formFitEntries();
        // Appending keeps the fit rows in front, so a form row with a name already used would not
        // be found by findFitEntry, which stops at the first match.
        rows.insert(rows.end(), form.begin(), form.end());
        return rows;
    }();
    return all;
}

// Compares whole names, case included, one row after another. The result points into the static
// list, so the caller must not free it, and an unknown name gives null, which has to be tested
// before use.
const FitEntry* findFitEntry(std::string_view name) {
    for (const FitEntry& entry : fitEntries()) {
        if (name == entry.name) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace korfit_hardening
