// The fuzz harness of the korfit program's input reader (tools/korfit/input.h).
// The first byte chooses the columns (2 to 7, reals or 32-bit integers) and,
// with bit 6 set, takes a second byte of reading options (separator, decimal
// comma, lines to skip, columns chosen by number or by header name); the
// rest is the text. Checked for every input:
//
//  - no crash, no sanitizer report, and the reader stops (end or error);
//  - every record has exactly the columns asked for, real values are finite,
//    integer values whole and in the int32 range;
//  - record lines increase, and the sparse line-number map gives each
//    record's line back;
//  - an error names the source, a line within the input and a message.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "input.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "korfit input fuzzer: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t width = 2 + data[0] % 6;
    const bool integers = (data[0] & 0x80) != 0;
    korfit_cli::Columns columns;
    for (std::size_t i = 0; i < width; ++i) {
        columns.names.push_back("c" + std::to_string(i));
    }
    columns.integers = integers;
    korfit_cli::ReadOptions options;
    std::size_t header = 1;
    if ((data[0] & 0x40) != 0 && size >= 2) {
        const std::uint8_t bits = data[1];
        header = 2;
        static constexpr char kDelimiters[] = {',', ';', '\t', korfit_cli::Dialect::kBlanks, '|'};
        if ((bits & 7) != 0 && (bits & 7) <= 5) {
            options.delimiter = kDelimiters[(bits & 7) - 1];
        }
        options.decimalComma = (bits & 8) != 0;
        options.skip = (bits >> 4) & 3;
        if ((bits & 0x40) != 0) {
            // Every column by number, last field first.
            for (std::size_t i = width; i > 0; --i) {
                options.select.push_back(std::to_string(i));
            }
        } else if ((bits & 0x80) != 0) {
            for (std::size_t i = 0; i < width; ++i) {
                options.select.push_back("c" + std::to_string(i));
            }
        }
    }
    const std::string text(reinterpret_cast<const char*>(data + header), size - header);
    std::istringstream in(text);
    korfit_cli::RecordReader reader(in, "fuzz", columns, options);
    korfit_cli::LineNumbers numbers;
    std::vector<std::int64_t> lines;
    std::int64_t lastLine = 0;
    while (reader.next()) {
        const auto values = reader.values();
        if (values.size() != width) {
            fail("a record with the wrong number of values");
        }
        for (const double v : values) {
            if (!std::isfinite(v)) {
                fail("a non-finite value");
            }
            if (integers && (v != std::floor(v) || v < std::numeric_limits<std::int32_t>::min() ||
                             v > std::numeric_limits<std::int32_t>::max())) {
                fail("an integer column value that is not a 32-bit whole number");
            }
        }
        if (reader.lineNumber() <= lastLine) {
            fail("record lines do not increase");
        }
        lastLine = reader.lineNumber();
        numbers.add(static_cast<std::int64_t>(lines.size()), lastLine);
        lines.push_back(lastLine);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (numbers.lineOf(static_cast<std::int64_t>(i)) != lines[i]) {
            fail("the line-number map lost a record's line");
        }
    }
    if (const auto& error = reader.error()) {
        const std::int64_t newlines = static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n'));
        if (error->source != "fuzz" || error->message.empty() || error->line < 1 || error->line > newlines + 1 ||
            error->column < 0 || error->column > static_cast<std::int64_t>(korfit_cli::kMaxLineLength) + 1) {
            fail("an error without a sound location or message");
        }
    }
    return 0;
}
