/*
 * Carries one fit from the command line to its output. runFamily makes the family, lets
 * parseArguments set it up, has readRecords fill it, calls fit and then writes text or JSON and,
 * if asked, a picture. The options must be parsed before the records are read, because they can
 * change the expected columns. The helpers return a problem as text, and runFamily alone prints it
 * and picks the exit status.
 */
#include "run.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <new>

#include "family.h"
#include "status_names.h"

#ifndef KORFIT_VERSION
// Must be a string literal, because printHelp joins it to the literals around it.
#  define KORFIT_VERSION "unknown"
#endif

namespace korfit_cli {

namespace {

// parseArguments tests for --json and --svg by name and takes what remains as --help, so a new
// entry needs its own branch there.
constexpr OptionSpec kCommonOptions[] = {
    {"--json", "", "print one JSON object with every field of the parameter and result records (default: text)"},
    {"--svg", "FILE", "draw the points, the fit, the left-out points and a legend into FILE (default: none)"},
    {"--help", "", "print this help and exit"},
};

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

void printOptions(std::ostream& out, std::span<const OptionSpec> options) {
    for (const auto& option : options) {
        std::string head = std::string(option.name) + (option.argument.empty() ? "" : " ") + std::string(option.argument);
        // The help texts start in one column: "--dof N" has 7 characters and gets 9 spaces. A head
        // of 16 or more gets a single space and pushes its text to the right.
        out << "  " << head << std::string(head.size() < 16 ? 16 - head.size() : 1, ' ') << option.help << '\n';
    }
}

void printFamilyHelp(const Family& family, std::ostream& out) {
    // All arguments are parsed before the help is printed, so "p2p --weights --help" already lists
    // w among the columns.
    const bool weights = findOption(family.options(), "--weights") != nullptr;
    out << "usage: korfit " << family.name() << " [options] [FILE|-]\n\n"
        << family.description() << "\n\n"
        << "Input: one record per line with the columns  " << family.columns().list() << "  "
        << (weights ? "(and w with --weights)  " : "") << "\n"
        << "separated by commas, tabs or spaces; '#' starts a comment, blank lines are skipped and one\n"
        << "header line is allowed. Without FILE, or with -, the records are read from standard input.\n\n"
        << "Options:\n";
    printOptions(out, family.options());
    printOptions(out, kCommonOptions);
    out << "\nExit status: 0 the fit succeeded, 1 the fit returned a failure status (printed with its name),\n"
           "2 a usage or input error.\n";
}

// inputGiven tells an explicit "-" from the default one, so "- points.txt" is reported as two
// inputs. An empty svg means that no picture is wanted.
struct Invocation {
    std::string input = "-";
    bool inputGiven = false;
    bool json = false;
    bool help = false;
    std::string svg;
};

// Parses the arguments into the family and the invocation; returns a usage
// message on failure.
std::optional<std::string> parseArguments(Family& family, std::span<const std::string> args, Invocation& call) {
    // Set by "--", after which every argument is an input file, even one whose name begins with a
    // dash.
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" names standard input and must be caught here, before the option lookup would
        // reject it.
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
        // The split is at the first '=', so "--svg=a=b.svg" gives the name "--svg" and the value
        // "a=b.svg". Without '=' find returns npos and substr yields the whole argument.
        const auto equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const OptionSpec* spec = findOption(family.options(), name);
        // Both tables are searched, and the family's entry wins if a name is in both.
        const OptionSpec* common = findOption(kCommonOptions, name);
        if (!spec && !common) {
            return "unknown option " + quoteText(name);
        }
        const OptionSpec& option = spec ? *spec : *common;
        std::string value;
        if (option.argument.empty()) {
            if (equals != std::string::npos) {
                return std::string(option.name) + " takes no value";
            }
        } else if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is taken as the value whatever it looks like, so a negative number
            // can follow an option. Advancing i keeps it from being parsed again.
            value = args[++i];
        } else {
            return std::string(option.name) + " needs a value (" + std::string(option.argument) + ")";
        }
        if (spec) {
            if (auto problem = family.setOption(name, value)) {
                return problem;
            }
        } else if (name == "--json") {
            call.json = true;
        } else if (name == "--svg") {
            // Reached by "--svg=" or an empty argument. Stored as it is, the empty name would read
            // as no picture at all.
            if (value.empty()) {
                return "--svg needs a file name";
            }
            call.svg = value;
        } else {
            // Parsing goes on after --help, so a mistake in a later argument is still reported
            // instead of the help.
            call.help = true;
        }
    }
    return std::nullopt;
}

// Reads every record into the family; returns the error text on failure.
std::optional<std::string> readRecords(Family& family, std::istream& in, const std::string& source,
                                       LineNumbers& lines) {
    RecordReader reader(in, source, family.columns());
    std::int64_t count = 0;
    try {
        while (reader.next()) {
            // Tested before the record is added, so the family never holds more than 2147483647
            // records and its 32-bit vector sizes cannot overflow.
            if (count == std::numeric_limits<std::int32_t>::max()) {
                return InputError{source, reader.lineNumber(), 0,
                                  "more than " + std::to_string(count) + " records (the fits take 32-bit counts)"}
                    .text();
            }
            if (auto problem = family.add(reader.values())) {
                return reader.fieldsError(problem->first, problem->last, problem->message).text();
            }
            // Comments, blank lines and a header make record numbers and line numbers differ. The
            // pair is stored only once the family has accepted the record, so count stays equal to
            // the record's index.
            lines.add(count, reader.lineNumber());
            ++count;
        }
    } catch (const std::bad_alloc&) {
        // The runtime vectors throw when they cannot grow. Turned into text here, this ends like
        // any other input error.
        return InputError{source, reader.lineNumber(), 0,
                          "out of memory after " + std::to_string(count) + " records"}
            .text();
    }
    // next() also returns false when it meets an error, so this comes before the test for no
    // records; otherwise a bad first line would be reported as empty input.
    if (reader.error()) {
        return reader.error()->text();
    }
    if (count == 0) {
        return source + ": no records (expected lines of " + family.columns().list() + ")";
    }
    return std::nullopt;
}

// Writes the same members for a failed fit as for a successful one, so readers must look at the
// status first. leftOut gives record indices, which lineOf turns into lines of the input.
void writeJson(const Family& family, const InputInfo& input, kStatus status, std::ostream& out) {
    JsonWriter json(out);
    json.beginObject().value("family", family.name());
    json.beginObject("input").value("source", input.source).value("records", input.records).endObject();
    // The value is the signed number and hex the same bits: 0x80000582 appears as -2147482238.
    json.beginObject("status")
        .value("name", statusName(status))
        .value("value", std::int64_t{status})
        .value("hex", statusHex(status))
        .endObject();
    family.json(json);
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
    // Making a family can already allocate, as p2p does for its vectors, and those throw
    // std::bad_alloc when the runtime refuses.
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
    // Answered before any file is opened, so help needs no input and creates no picture.
    if (call.help) {
        printFamilyHelp(*family, out);
        return kExitFitted;
    }

    const bool fromStdin = call.input == "-";
    const std::string source = fromStdin ? "<stdin>" : call.input;
    std::ifstream file;
    if (!fromStdin) {
        // Binary mode hands the reader the bytes as they are in the file, without line-end
        // translation on Windows.
        file.open(call.input, std::ios::binary);
        if (!file) {
            err << "korfit: cannot open " << quoteText(call.input) << ": " << std::strerror(errno) << '\n';
            return kExitUsage;
        }
    }
    // The picture's file is opened before reading, so that a path that
    // cannot be written fails at once rather than after a long input.
    std::ofstream svg;
    if (!call.svg.empty()) {
        // Truncation takes effect at once, so an earlier picture of that name is gone before the
        // first record is read.
        svg.open(call.svg, std::ios::binary | std::ios::trunc);
        if (!svg) {
            err << "korfit: cannot write " << quoteText(call.svg) << ": " << std::strerror(errno) << '\n';
            return kExitUsage;
        }
    }
    LineNumbers lines;
    // An input error leaves no empty picture behind.
    const auto abandonPicture = [&] {
        // The stream is closed first because Windows does not remove an open file. The error code
        // overload does not throw, so the caller still gets to print the input error.
        if (svg.is_open()) {
            svg.close();
            std::error_code ignored;
            std::filesystem::remove(call.svg, ignored);
        }
    };
    if (auto problem = readRecords(*family, fromStdin ? std::cin : file, source, lines)) {
        abandonPicture();
        err << "korfit: " << *problem << '\n';
        return kExitUsage;
    }
    // The reader stops at the end of the data and after a failed read alike; bad() is set by the
    // failure, not by the end.
    if (!fromStdin && file.bad()) {
        abandonPicture();
        err << "korfit: " << source << ": read error\n";
        return kExitUsage;
    }

    // From here on the sign decides: 0 or more is a success, negative a failure.
    const kStatus status = family->fit();
    // Keeps a pointer to lines, which therefore has to outlive it.
    const InputInfo input{source, family->size(), &lines};
    if (call.json) {
        writeJson(*family, input, status, out);
    } else {
        TextReport text;
        text.row("input", std::to_string(input.records) + (input.records == 1 ? " record" : " records") + " from " +
                              source);
        text.row("status", statusText(status));
        // A failed fit prints just the input and status rows.
        if (status >= 0) {
            family->report(text, input);
        }
        text.write(out);
    }
    // Sends the report on its way before the picture is drawn, so it is not held back if writing
    // the picture fails.
    out.flush();

    // A failed fit is drawn too, with the reason in the legend. A picture that cannot be written
    // returns first, so its exit status 2 takes the place of the 1 for the failed fit.
    if (!call.svg.empty()) {
        Picture picture("korfit " + std::string(name) + " fit of " + source);
        family->draw(picture, status >= 0);
        if (status < 0) {
            picture.addLegend("the fit failed: " + statusText(status));
        }
        if (!picture.write(svg)) {
            err << "korfit: cannot write " << quoteText(call.svg) << ": " << std::strerror(errno) << '\n';
            return kExitUsage;
        }
    }
    if (status < 0) {
        err << "korfit: the " << name << " fit failed: " << statusText(status) << '\n';
        return kExitFitFailed;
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
        // A family is built just to ask for its summary and is destroyed at the end of the pass.
        // Names are padded to 10 characters, so "p2p" gets 7 spaces.
        const auto family = entry.make();
        out << "  " << entry.name << std::string(entry.name.size() < 10 ? 10 - entry.name.size() : 1, ' ')
            << family->summary() << '\n';
    }
    out << "\n'korfit FAMILY --help' explains a family's input and options.\n"
           "'korfit demo [DIR]' fits every family to the bundled sample data and writes one SVG picture\n"
           "per fit into DIR (default korfit-demo).\n"
           "Exit status: 0 the fit succeeded, 1 the fit returned a failure status, 2 a usage or input error.\n";
}

}  // namespace korfit_cli
