#include "run.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <new>

#include "deviation_report.h"
#include "family.h"
#include "options.h"
#include "status_names.h"

#ifndef KORFIT_VERSION
// Must be a string literal, because printHelp joins it to the literals around it.
#  define KORFIT_VERSION "unknown"
#endif

namespace korfit_cli {

namespace {

constexpr OptionSpec kCommonOptions[] = {
    {"--columns", "LIST", "the record's columns to read, in the order above: 1-based numbers or header names "
                          "separated by commas, e.g. 1,2 or X,Y (default: the record is exactly those columns)"},
    {"--skip", "N", "skip the first N lines of the input before anything else (default 0)"},
    {"--delimiter", "D", "the column separator: one character, tab, space, comma or semicolon (default auto: ';' "
                         "when the first line holds one, else commas, tabs or spaces)"},
    {"--decimal-comma", "", "numbers are written with a decimal comma, 1,25 (default: a decimal point)"},
    {"--json", "", "print one JSON object with every field of the parameter and result records and the derived "
                   "figures (default: text)"},
    {"--svg", "FILE", "draw the points, the fit, the magnified deviations and a legend into FILE; - writes it "
                      "to standard output and the report to standard error (default: none)"},
    {"--help", "", "print this help and exit"},
};

constexpr std::string_view kExitStatusHelp =
    "Exit status: 0 fitted and accepted (or no --threshold given), 1 the fit failed (its status is\n"
    "named on standard error), 2 a usage or input error, 3 fitted but not accepted (rms above\n"
    "--threshold).\n";

// Matches the whole name, without abbreviations. The pointer refers into the caller's array and is
// valid as long as that is; nullptr means not found.
const OptionSpec* findOption(std::span<const OptionSpec> options, std::string_view name) {
    for (const auto& option : options) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

// One option per entry: its name and argument, then its help wrapped at
// kHelpWidth columns under itself.
void printOptions(std::ostream& out, std::span<const OptionSpec> options) {
    constexpr std::size_t kIndent = 20;
    constexpr std::size_t kHelpWidth = 100;
    for (const auto& option : options) {
        std::string head = std::string(option.name);
        if (!option.argument.empty()) {
            head += ' ';
            head += option.argument;
        }
        out << "  " << head << std::string(head.size() + 2 < kIndent ? kIndent - head.size() - 2 : 1, ' ');
        std::string_view rest = option.help;
        while (rest.size() > kHelpWidth - kIndent) {
            std::size_t cut = rest.rfind(' ', kHelpWidth - kIndent);
            if (cut == std::string_view::npos || cut == 0) {
                cut = kHelpWidth - kIndent;
            }
            out << rest.substr(0, cut) << '\n' << std::string(kIndent, ' ');
            rest.remove_prefix(std::min(rest.size(), cut + 1));
        }
        out << rest << '\n';
    }
}

void printFamilyHelp(const Family& family, std::ostream& out) {
    const bool weights = findOption(family.options(), "--weights") != nullptr;
    out << "usage: korfit " << family.name() << " [options] [FILE|-]\n\n"
        << family.description() << "\n\n"
        << "Input: one record per line with the columns  " << family.columns().list() << "  "
        << (weights ? "(and w with --weights)  " : "") << "\n"
        << "separated by commas, tabs or spaces, or by semicolons; '#' starts a comment, blank lines are\n"
        << "skipped, one separator may end a line and one header line is allowed (--skip N for more).\n"
        << "--columns picks the columns of wider records (X,Y of an X,Y,Z export). Without FILE, or with\n"
        << "-, the records are read from standard input.\n\n"
        << "Options:\n";
    printOptions(out, family.options());
    printOptions(out, kCommonOptions);
    out << '\n' << kExitStatusHelp;
}

struct Invocation {
    std::string input = "-";
    bool inputGiven = false;
    bool json = false;
    bool help = false;
    std::string svg;
    ReadOptions read;
};

// Applies a common option that shapes the input; false when `name` is none.
std::optional<std::string> setReadOption(std::string_view name, std::string_view value, ReadOptions& read,
                                         bool& known) {
    known = true;
    if (name == "--columns") {
        return readSelection(value, read.select);
    }
    if (name == "--skip") {
        std::int32_t skip = 0;
        if (auto problem = readInt32(name, value, skip)) {
            return problem;
        }
        if (skip < 0) {
            return "--skip expects a number of lines, 0 or more, not " + quoteText(value);
        }
        read.skip = skip;
        return std::nullopt;
    }
    if (name == "--delimiter") {
        return readDelimiter(value, read.delimiter);
    }
    if (name == "--decimal-comma") {
        read.decimalComma = true;
        return std::nullopt;
    }
    known = false;
    return std::nullopt;
}

// Parses the arguments into the family and the invocation; returns a usage
// message on failure.
std::optional<std::string> parseArguments(Family& family, std::span<const std::string> args, Invocation& call) {
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
            if (call.inputGiven) {
                return "more than one input file (" + quoteText(call.input) + " and " + quoteText(arg) + ")";
            }
            call.input = arg;
            call.inputGiven = true;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h") {
            call.help = true;
            continue;
        }
        const auto equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const OptionSpec* familyOption = findOption(family.options(), name);
        const OptionSpec* common = findOption(kCommonOptions, name);
        if (!familyOption && !common) {
            return "unknown option " + quoteText(name);
        }
        const OptionSpec& option = familyOption ? *familyOption : *common;
        std::string value;
        if (option.argument.empty()) {
            if (equals != std::string::npos) {
                return std::string(option.name) + " takes no value";
            }
        } else if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return std::string(option.name) + " needs a value (" + std::string(option.argument) + ")";
        }
        bool readOption = false;
        if (familyOption) {
            if (auto problem = family.setOption(name, value)) {
                return problem;
            }
        } else if (auto problem = setReadOption(name, value, call.read, readOption)) {
            return problem;
        } else if (readOption) {
            continue;
        } else if (name == "--json") {
            call.json = true;
        } else if (name == "--svg") {
            if (value.empty()) {
                return "--svg needs a file name";
            }
            call.svg = value;
        } else {
            call.help = true;
        }
    }
    if (call.help) {
        return std::nullopt;
    }
    const std::size_t wanted = family.columns().names.size();
    if (!call.read.select.empty() && call.read.select.size() != wanted) {
        return "--columns names " + std::to_string(call.read.select.size()) + " columns, and the records need " +
               std::to_string(wanted) + " (" + family.columns().list() + ")";
    }
    if (call.read.decimalComma && call.read.delimiter == ',') {
        return "--decimal-comma and --delimiter ',' together leave no way to tell the columns apart";
    }
    return family.checkOptions();
}

// Reads every record into the family; returns the error text on failure.
std::optional<std::string> readRecords(Family& family, std::istream& in, const std::string& source,
                                       const ReadOptions& options, LineNumbers& lines) {
    RecordReader reader(in, source, family.columns(), options);
    std::int64_t count = 0;
    try {
        while (reader.next()) {
            if (count == std::numeric_limits<std::int32_t>::max()) {
                return InputError{source, reader.lineNumber(), 0,
                                  "more than " + std::to_string(count) + " records (the fits take 32-bit counts)"}
                    .text();
            }
            if (auto problem = family.add(reader.values())) {
                return reader.fieldsError(problem->first, problem->last, problem->message).text();
            }
            lines.add(count, reader.lineNumber());
            ++count;
        }
    } catch (const std::bad_alloc&) {
        return InputError{source, reader.lineNumber(), 0,
                          "out of memory after " + std::to_string(count) + " records"}
            .text();
    }
    if (reader.error()) {
        return reader.error()->text();
    }
    if (count == 0) {
        return source + ": no records (expected lines of " + family.columns().list() + ")";
    }
    return std::nullopt;
}

void writeJson(const Family& family, const InputInfo& input, kStatus status, std::ostream& out) {
    const bool succeeded = status >= 0;
    JsonWriter json(out);
    json.beginObject().value("family", family.name());
    json.beginObject("input").value("source", input.source).value("records", input.records).endObject();
    json.beginObject("status")
        .value("name", statusName(status))
        .value("value", std::int64_t{status})
        .value("hex", statusHex(status))
        .endObject();
    family.json(json, succeeded, input);
    if (succeeded) {
        jsonDeviations(json, family.deviations(), input);
    }
    json.beginArray("leftOutLines");
    for (const auto index : family.leftOut()) {
        json.element(input.lineOf(index));
    }
    json.endArray();
    json.endObject();
}

}  // namespace

int runFamily(std::string_view name, std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    std::unique_ptr<Family> family;
    try {
        family = makeFamily(name);
    } catch (const std::bad_alloc&) {
        err << "korfit: out of memory\n";
        return kExitUsage;
    }
    if (!family) {
        std::string names;
        for (const auto& entry : families()) {
            names += (names.empty() ? "" : ", ") + std::string(entry.name);
        }
        err << "korfit: unknown family " << quoteText(name) << " (families: " << names << ")\n";
        printUsage(err);
        return kExitUsage;
    }
    Invocation call;
    if (auto problem = parseArguments(*family, args, call)) {
        err << "korfit " << name << ": " << *problem << "\nTry 'korfit " << name << " --help'.\n";
        return kExitUsage;
    }
    if (call.help) {
        printFamilyHelp(*family, out);
        return kExitFitted;
    }

    const bool fromStdin = call.input == "-";
    const std::string source = fromStdin ? "<stdin>" : call.input;
    std::ifstream file;
    if (!fromStdin) {
        std::error_code ignored;
        if (std::filesystem::is_directory(call.input, ignored)) {
            err << "korfit: " << quoteText(call.input) << " is a directory; give a file of records\n";
            return kExitUsage;
        }
        file.open(call.input, std::ios::binary);
        if (!file) {
            err << "korfit: cannot open " << quoteText(call.input) << ": " << std::strerror(errno) << '\n';
            return kExitUsage;
        }
    }
    // The picture's file is opened before reading, so that a path that
    // cannot be written fails at once rather than after a long input.
    const bool svgToStdout = call.svg == "-";
    std::ofstream svg;
    if (!call.svg.empty() && !svgToStdout) {
        svg.open(call.svg, std::ios::binary | std::ios::trunc);
        if (!svg) {
            err << "korfit: cannot write " << quoteText(call.svg) << ": " << std::strerror(errno) << '\n';
            return kExitUsage;
        }
    }
    LineNumbers lines;
    // An input error leaves no empty picture behind.
    const auto abandonPicture = [&] {
        if (svg.is_open()) {
            svg.close();
            std::error_code ignored;
            std::filesystem::remove(call.svg, ignored);
        }
    };
    if (auto problem = readRecords(*family, fromStdin ? std::cin : file, source, call.read, lines)) {
        abandonPicture();
        err << "korfit: " << *problem << '\n';
        return kExitUsage;
    }
    if (!fromStdin && file.bad()) {
        abandonPicture();
        err << "korfit: " << source << ": read error\n";
        return kExitUsage;
    }
    if (auto problem = family->checkCount(family->size())) {
        abandonPicture();
        err << "korfit " << name << ": " << *problem << "\nTry 'korfit " << name << " --help'.\n";
        return kExitUsage;
    }

    const kStatus status = family->fit();
    const InputInfo input{source, family->size(), &lines};
    // With the picture on standard output the report goes to standard error.
    std::ostream& report = svgToStdout ? err : out;
    if (call.json) {
        writeJson(*family, input, status, report);
    } else {
        TextReport text;
        text.row("input", std::to_string(input.records) + (input.records == 1 ? " record" : " records") + " from " +
                              source);
        text.row("status", statusText(status));
        if (status >= 0) {
            family->report(text, input);
            reportDeviations(text, family->deviations(), input);
        }
        text.write(report);
    }
    report.flush();

    if (!call.svg.empty()) {
        Picture picture("korfit " + std::string(name) + " fit of " + source);
        family->draw(picture, status >= 0);
        if (status >= 0) {
            picture.setDeviations(family->deviations());
        } else {
            picture.addLegend("the fit failed: " + statusText(status));
        }
        const bool written = svgToStdout ? picture.write(out) : picture.write(svg);
        if (!written) {
            err << "korfit: cannot write " << quoteText(svgToStdout ? "<stdout>" : call.svg) << ": "
                << std::strerror(errno) << '\n';
            return kExitUsage;
        }
    }
    if (status < 0) {
        err << "korfit: the " << name << " fit failed: " << statusText(status) << '\n';
        return kExitFitFailed;
    }
    if (!family->accepted()) {
        err << "korfit: the " << name << " fit finished but is not accepted (rms above the threshold)\n";
        return kExitNotAccepted;
    }
    return kExitFitted;
}

// Used for both streams: runFamily passes the error stream, printHelp the normal output.
void printUsage(std::ostream& err) {
    err << "usage: korfit FAMILY [options] [FILE|-]\n"
           "       korfit demo [DIR]\n"
           "       korfit --help | --version\n";
}

void printHelp(std::ostream& out) {
    printUsage(out);
    out << "\nFits 2-D shapes and transforms to points read from text (korfit " KORFIT_VERSION ").\n\nFamilies:\n";
    for (const auto& entry : families()) {
        const auto family = entry.make();
        out << "  " << entry.name << std::string(entry.name.size() < 12 ? 14 - entry.name.size() : 2, ' ')
            << family->summary() << '\n';
    }
    out << "\n'korfit FAMILY --help' explains a family's input and options.\n"
           "'korfit demo [DIR]' fits every family to the bundled sample data and writes one SVG picture\n"
           "per fit into DIR (default korfit-demo).\n"
        << kExitStatusHelp;
}

}  // namespace korfit_cli
