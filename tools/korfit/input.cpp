/*
 * Turns a text stream into records of numbers, or into one located error. RecordReader::next()
 * pulls a line from LineSource, cuts it with splitFields(), passes over blank lines and a leading
 * header, checks the field count and parses each field into values_. The fields are views into the
 * line buffer that LineSource reuses, so they hold only until the following next(). Once error_ is
 * set the reader stays stopped. LineNumbers works apart from this, turning record indices back
 * into line numbers from what its caller adds.
 */
#include "input.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace korfit_cli {

namespace {

constexpr std::size_t kQuotedLength = 40;  // longest field text repeated in a message

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// from_chars takes no leading '+'; accept one before a digit or a point.
std::string_view withoutPlus(std::string_view text) {
    // A sign after the plus keeps it in place, so "+-5" fails to parse instead of passing as -5.
    // The cast matters because isdigit is undefined for negative char values.
    if (text.size() > 1 && text[0] == '+' && (std::isdigit(static_cast<unsigned char>(text[1])) || text[1] == '.')) {
        text.remove_prefix(1);
    }
    return text;
}

std::string columnLabel(const Columns& columns, std::size_t i) {
    return "column " + std::to_string(i + 1) + " (" + columns.names[i] + ")";
}

}  // namespace

std::string Columns::list() const {
    std::string out;
    for (const auto& name : names) {
        out += out.empty() ? "" : " ";
        out += name;
    }
    return out;
}

std::string InputError::text() const {
    std::string out = source;
    if (line > 0) {
        // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict)
        // about a literal + std::string temporary.
        out += ':';
        out += std::to_string(line);
        if (column > 0) {
            out += ':';
            out += std::to_string(column);
        }
    }
    return out + ": " + message;
}

// Called only when the chunk is used up, as it overwrites the buffer from the start. A short last
// read still counts as data; only a read of zero bytes ends the input.
bool LineSource::fill() {
    if (eof_) {
        return false;
    }
    in_.read(chunk_.data(), static_cast<std::streamsize>(chunk_.size()));
    begin_ = 0;
    end_ = static_cast<std::size_t>(in_.gcount());
    if (end_ == 0) {
        eof_ = true;
        return false;
    }
    return true;
}

std::optional<std::string_view> LineSource::next() {
    if (tooLong_) {
        return std::nullopt;
    }
    line_.clear();
    bool any = false;
    for (;;) {
        if (begin_ == end_ && !fill()) {
            // Nothing was read for this line, so the input is over. "a\nb" gives two lines, since
            // "b" had set `any`, while "a\n" gives one and no empty line after it.
            if (!any) {
                return std::nullopt;
            }
            break;
        }
        any = true;
        const char* start = chunk_.data() + begin_;
        const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
        const std::size_t length = newline ? static_cast<std::size_t>(newline - start) : end_ - begin_;
        // Tested before appending, so line_ never grows past the limit. The number is still
        // advanced so that the error names the overlong line, not the one before it.
        if (line_.size() + length > kMaxLineLength) {
            tooLong_ = true;
            ++lineNumber_;
            return std::nullopt;
        }
        line_.append(start, length);
        begin_ += length;
        if (newline) {
            ++begin_;
            break;
        }
    }
    ++lineNumber_;
    if (!line_.empty() && line_.back() == '\r') {
        line_.pop_back();
    }
    return std::string_view(line_);
}

std::optional<std::int64_t> splitFields(std::string_view line, std::vector<Field>& fields) {
    fields.clear();
    if (const auto hash = line.find('#'); hash != std::string_view::npos) {
        line = line.substr(0, hash);
    }
    std::size_t i = 0;
    const std::size_t n = line.size();
    auto skipBlanks = [&] {
        while (i < n && isBlank(line[i])) {
            ++i;
        }
    };
    skipBlanks();
    if (i == n) {
        return std::nullopt;
    }
    for (;;) {
        // At the start of a field.
        const std::size_t start = i;
        while (i < n && !isBlank(line[i]) && line[i] != ',') {
            ++i;
        }
        // In "1,,2" the second field would start at the comma at index 2, so 3 is returned; ",1"
        // gives 1.
        if (i == start) {
            return static_cast<std::int64_t>(start + 1);  // a comma where a field should be
        }
        fields.push_back({line.substr(start, i - start), static_cast<std::int64_t>(start + 1)});
        skipBlanks();
        if (i == n) {
            return std::nullopt;
        }
        if (line[i] == ',') {
            const std::size_t comma = i;
            ++i;
            skipBlanks();
            if (i == n) {
                return static_cast<std::int64_t>(comma + 1);  // a trailing comma
            }
        }
    }
}

std::optional<double> parseReal(std::string_view text, std::string& problem) {
    const std::string_view digits = withoutPlus(text);
    double value = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole field must be consumed, so "2x" fails here. An out-of-range result has also
    // consumed its digits, so "1e999" goes on to the range message below.
    if (end != digits.data() + digits.size() || (error != std::errc() && error != std::errc::result_out_of_range)) {
        problem = "expected a number, found " + quoteText(text);
        return std::nullopt;
    }
    if (error == std::errc::result_out_of_range) {
        // Overflow and underflow alike: the text names no double.
        problem = "number out of range: " + quoteText(text);
        return std::nullopt;
    }
    // from_chars accepts "inf" and "nan" without an error, so they have to be turned away here.
    if (!std::isfinite(value)) {
        problem = "expected a finite number, found " + quoteText(text);
        return std::nullopt;
    }
    return value;
}

std::optional<double> parseInteger32(std::string_view text, std::string& problem) {
    const std::string_view digits = withoutPlus(text);
    // Parsed in 64 bits and then held to the 32-bit limits: 3000000000 parses but fails the limit,
    // while a number too long for 64 bits fails through `error`, with the same message.
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (end != digits.data() + digits.size() || (error != std::errc() && error != std::errc::result_out_of_range)) {
        problem = "expected a whole number, found " + quoteText(text);
        return std::nullopt;
    }
    if (error == std::errc::result_out_of_range || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        problem = "whole number outside the 32-bit range: " + quoteText(text);
        return std::nullopt;
    }
    return static_cast<double>(value);
}

RecordReader::RecordReader(std::istream& in, std::string source, Columns columns)
    : lines_(in), source_(std::move(source)), columns_(std::move(columns)) {}

bool RecordReader::fail(std::int64_t column, std::string message) {
    error_ = InputError{source_, lines_.lineNumber(), column, std::move(message)};
    return false;
}

namespace {

// A field starts like a number when from_chars reads anything of it
// ("1.5", "1e999", "nan", "2x" all do; "x", "width" do not).
bool looksNumeric(std::string_view text) {
    const std::string_view digits = withoutPlus(text);
    double value = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return end != digits.data() || error == std::errc::result_out_of_range;
}

}  // namespace

// One numeric field is enough to make the line data, so "x 2" is parsed and its error reported
// rather than skipped.
bool RecordReader::isHeader() const {
    return std::none_of(fields_.begin(), fields_.end(), [](const Field& field) { return looksNumeric(field.text); });
}

InputError RecordReader::fieldError(std::size_t i, const std::string& message) const {
    return InputError{source_, lines_.lineNumber(), fields_[i].column, columnLabel(columns_, i) + ": " + message};
}

InputError RecordReader::fieldsError(std::size_t first, std::size_t last, const std::string& message) const {
    std::string names;
    for (std::size_t i = first; i <= last; ++i) {
        names += (i == first ? "" : " ") + columns_.names[i];
    }
    return InputError{source_, lines_.lineNumber(), fields_[first].column,
                      "columns " + std::to_string(first + 1) + " to " + std::to_string(last + 1) + " (" + names +
                          "): " + message};
}

bool RecordReader::next() {
    if (error_) {
        return false;
    }
    for (;;) {
        const auto line = lines_.next();
        if (!line) {
            if (lines_.tooLong()) {
                return fail(0, "line longer than " + std::to_string(kMaxLineLength) + " characters");
            }
            return false;
        }
        if (const auto empty = splitFields(*line, fields_)) {
            return fail(*empty, "empty column (two separators in a row, or a comma at the start or end)");
        }
        if (fields_.empty()) {
            continue;
        }
        // The flag is set before the header test, so only the first line with content can be
        // skipped; a second line of names is taken as a record and fails.
        const bool first = !sawContent_;
        sawContent_ = true;
        if (first && isHeader()) {
            continue;
        }
        const std::size_t expected = columns_.names.size();
        if (fields_.size() != expected) {
            // Points at the first surplus field, or just past the last one present: with two
            // columns expected, "1 2 3" reports column 5 and "1" reports column 2.
            const std::int64_t column = fields_.size() > expected
                                            ? fields_[expected].column
                                            : static_cast<std::int64_t>(fields_.back().column +
                                                                        fields_.back().text.size());
            return fail(column, "expected " + std::to_string(expected) + " columns (" + columns_.list() +
                                    "), found " + std::to_string(fields_.size()));
        }
        values_.resize(expected);
        for (std::size_t i = 0; i < expected; ++i) {
            std::string problem;
            const auto value = columns_.integers ? parseInteger32(fields_[i].text, problem)
                                                 : parseReal(fields_[i].text, problem);
            if (!value) {
                error_ = fieldError(i, problem);
                return false;
            }
            values_[i] = *value;
        }
        return true;
    }
}

void LineNumbers::add(std::int64_t record, std::int64_t line) {
    if (record != nextRecord_ || line != nextLine_) {
        runs_.push_back({record, line});
    }
    nextRecord_ = record + 1;
    nextLine_ = line + 1;
}

std::int64_t LineNumbers::lineOf(std::int64_t record) const {
    // Finds the first run that starts beyond the record, so the one before it holds it: with runs
    // (0, 2) and (2, 5), record 1 gives 2 + (1 - 0) = 3. A record ahead of the first run, or no
    // runs at all, gives 0.
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), record,
                                        [](std::int64_t r, const Run& run) { return r < run.firstRecord; });
    if (after == runs_.begin()) {
        return 0;
    }
    const Run& run = *(after - 1);
    return run.firstLine + (record - run.firstRecord);
}

std::string quoteText(std::string_view text) {
    std::string out = "'";
    const std::size_t shown = std::min(text.size(), kQuotedLength);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Works on unsigned bytes, so those from 0x80 up are escaped and index kHex within its
        // bounds; a tab becomes \x09. The quote and backslash are escaped as well to keep the
        // quoted text unambiguous.
        if (c < 0x20 || c >= 0x7F || c == '\'' || c == '\\') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (shown < text.size()) {
        out += "...";
    }
    return out + "'";
}

}  // namespace korfit_cli
