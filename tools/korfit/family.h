// One fit family of the korfit program: its options, its input columns, the
// fit call on the exported C interface and its report. Each family lives in
// its own file (line_family.cpp, ...) and is listed once in families.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <korfit/korfit.h>

#include "deviations.h"
#include "input.h"
#include "picture.h"
#include "report.h"

namespace korfit_cli {

// An option of a family: "--ignore" with argument "K" (empty for a flag)
// and one line of help that names the default.
struct OptionSpec {
    std::string_view name;
    std::string_view argument;
    std::string_view help;
};

// A record the family cannot use although every value parsed: the columns
// concerned (0-based, first to last) and what is wrong.
struct RecordProblem {
    std::size_t first;
    std::size_t last;
    std::string message;
};

// What a report needs besides the result: where the records came from.
struct InputInfo {
    std::string source;
    std::int64_t records = 0;
    const LineNumbers* lines = nullptr;

    std::int64_t lineOf(std::int64_t index) const { return lines ? lines->lineOf(index) : 0; }
};

class Family {
public:
    virtual ~Family() = default;

    virtual std::string_view name() const = 0;
    // One line for `korfit --help`, then a paragraph for `korfit FAMILY --help`.
    virtual std::string_view summary() const = 0;
    virtual std::string_view description() const = 0;
    virtual std::span<const OptionSpec> options() const = 0;
    // Applies one of options() (value empty for a flag); returns a message
    // for a value it cannot take, else nothing.
    virtual std::optional<std::string> setOption(std::string_view option, std::string_view value) = 0;

    // The columns each record holds, given the options set.
    virtual Columns columns() const = 0;
    // Stores one record's values (columns() of them). Throws std::bad_alloc
    // when the runtime cannot grow its vectors.
    virtual std::optional<RecordProblem> add(std::span<const double> values) = 0;
    virtual std::int64_t size() const = 0;

    // Runs the fit on the records added; returns its status.
    virtual kStatus fit() = 0;
    // The points the fit left out (indices into the records), if any.
    virtual std::span<const std::int32_t> leftOut() const { return {}; }

    // A problem with the options that no record can mend (a negative
    // --ignore, an unknown --dof), checked before anything is read.
    virtual std::optional<std::string> checkOptions() const { return std::nullopt; }
    // A problem of the options with this many records (more points left out
    // than the fit can spare), checked before the fit.
    virtual std::optional<std::string> checkCount(std::int64_t /*records*/) const { return std::nullopt; }

    // Whether a successful fit is accepted (rms below the threshold).
    virtual bool accepted() const = 0;
    // The deviations of the kept points from a successful fit.
    virtual Deviations deviations() const = 0;

    // The report of a successful fit (the deviations' peak and valley are
    // added by the caller).
    virtual void report(TextReport& text, const InputInfo& input) const = 0;
    // "params" and "result" members: every field of both records, as left by
    // the fit (also after a failure), and after a success the "derived"
    // figures of the text report.
    virtual void json(JsonWriter& json, bool succeeded, const InputInfo& input) const = 0;
    // The input, the fit (only when it succeeded) and the legend lines.
    virtual void draw(Picture& picture, bool succeeded) const = 0;
};

struct FamilyEntry {
    std::string_view name;
    std::unique_ptr<Family> (*make)();
};

// The families this build has, in the order `korfit --help` lists them.
std::span<const FamilyEntry> families();
std::unique_ptr<Family> makeFamily(std::string_view name);

// Factories, one per family file.
std::unique_ptr<Family> makeLineFamily();
std::unique_ptr<Family> makePointToPointFamily();
std::unique_ptr<Family> makePointToLineFamily();
std::unique_ptr<Family> makeParabolaFamily();
std::unique_ptr<Family> makeCircleFamily();
std::unique_ptr<Family> makeEllipseFamily();
// With the form library (korform) only.
std::unique_ptr<Family> makeRoundnessFamily();
std::unique_ptr<Family> makeStraightnessFamily();

}  // namespace korfit_cli
