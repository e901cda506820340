/*
 * Reads numeric records from a text stream and reports what is wrong with them by line and column.
 * RecordReader::next() drives the work: LineSource assembles a line from chunks, splitFields()
 * cuts it by the current dialect, and a parser turns each chosen field into a double. The first
 * line with content is special, because it settles whether there is a header and which fields
 * --columns means, and later lines rely on that. Fields are views into the line just read, so text
 * that must outlive it is copied. The option readers at the end check --delimiter and --columns
 * values before a reader uses them.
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
    // Only a plus before a digit or point goes: "+5" becomes "5", while "+-5" keeps its plus and
    // is then refused by from_chars.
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

// Overwrites the chunk, so it may be called only once begin_ has reached end_. The byte count
// decides, not the stream's state, because a short last read sets the fail bit although it
// delivered data.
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

// Joins pieces until a newline, since a line may span several chunks. The view returned points
// into line_ and lasts only until the next call.
std::optional<std::string_view> LineSource::next() {
    if (tooLong_) {
        return std::nullopt;
    }
    line_.clear();
    bool any = false;
    for (;;) {
        if (begin_ == end_ && !fill()) {
            // Nothing read at all means the end of the input; otherwise this is a last line
            // without a newline. "1 2\n3" therefore gives two lines, then nothing.
            if (!any) {
                return std::nullopt;
            }
            break;
        }
        any = true;
        const char* start = chunk_.data() + begin_;
        const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
        const std::size_t length = newline ? static_cast<std::size_t>(newline - start) : end_ - begin_;
        // Tested before appending, so line_ never grows past the limit. The line is still counted,
        // so that the error names it, and tooLong_ makes later calls stop at once.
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
    // Removed from the assembled line, not from the chunk, because the '\r' and '\n' of one line
    // end can fall into different chunks.
    if (!line_.empty() && line_.back() == '\r') {
        line_.pop_back();
    }
    return std::string_view(line_);
}

std::string Dialect::describe() const {
    switch (delimiter) {
        case kMixed: return decimalComma ? "tabs or blanks" : "commas, tabs or blanks";
        case kBlanks: return "tabs or blanks";
        case '\t': return "tabs";
        default: return std::string("'") + delimiter + "'";
    }
}

namespace {

// There is no quoting: the first '#' ends the content wherever it stands, even inside a field.
std::string_view withoutComment(std::string_view line) {
    if (const auto hash = line.find('#'); hash != std::string_view::npos) {
        line = line.substr(0, hash);
    }
    return line;
}

// Fields separated by one character; blanks (other than that character)
// around each field are dropped.
std::optional<std::int64_t> splitOn(std::string_view line, char delimiter, std::vector<Field>& fields) {
    // The delimiter itself must not count as blank. Otherwise trimming around a tab delimiter
    // would swallow separators, and a line holding just a tab would pass as blank instead of as an
    // empty field.
    const auto blank = [delimiter](char c) { return c != delimiter && isBlank(c); };
    // A blank line is success without fields. It has to be caught here, because the loop below
    // would report it as an empty column.
    if (std::all_of(line.begin(), line.end(), blank)) {
        return std::nullopt;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t stop = std::min(line.find(delimiter, start), line.size());
        std::size_t first = start, last = stop;
        while (first < last && blank(line[first])) {
            ++first;
        }
        while (last > first && blank(line[last - 1])) {
            --last;
        }
        const bool atEnd = stop == line.size();
        if (first == last) {
            // One separator at the end of the line leaves an empty last field.
            if (atEnd && !fields.empty()) {
                return std::nullopt;
            }
            // The 1-based position of the empty field: "1;;3" gives 3, where the second separator
            // stands. "1;2;" is accepted with two fields, but "1;2;;" gives 5.
            return static_cast<std::int64_t>(std::min(first, line.size() - 1) + 1);
        }
        fields.push_back({line.substr(first, last - first), static_cast<std::int64_t>(first + 1)});
        if (atEnd) {
            return std::nullopt;
        }
        start = stop + 1;
    }
}

}  // namespace

// Returns nothing on success and the 1-based position of an empty field on failure. A blank or
// comment line succeeds with no fields, which is how the caller knows to pass over it. After a
// failure, fields may hold the part of the line already cut.
std::optional<std::int64_t> splitFields(std::string_view line, const Dialect& dialect, std::vector<Field>& fields) {
    fields.clear();
    line = withoutComment(line);
    const bool commas = dialect.delimiter == Dialect::kMixed && !dialect.decimalComma;
    if (dialect.delimiter != Dialect::kMixed && dialect.delimiter != Dialect::kBlanks) {
        return splitOn(line, dialect.delimiter, fields);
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
    // Blanks and at most one comma make up a single separator, so "1 , 2" has two fields. In
    // "1,,2" the second comma stands where a field should start, and the result is 3.
    for (;;) {
        // At the start of a field.
        const std::size_t start = i;
        while (i < n && !isBlank(line[i]) && !(commas && line[i] == ',')) {
            ++i;
        }
        // Blanks were skipped and the line has not ended, so only a comma can stop the scan
        // without progress.
        if (i == start) {
            return static_cast<std::int64_t>(start + 1);  // a comma where a field should be
        }
        fields.push_back({line.substr(start, i - start), static_cast<std::int64_t>(start + 1)});
        skipBlanks();
        if (i == n) {
            return std::nullopt;
        }
        if (commas && line[i] == ',') {
            ++i;
            skipBlanks();
            if (i == n) {
                return std::nullopt;  // one trailing comma
            }
        }
    }
}

std::optional<double> parseReal(std::string_view text, std::string& problem) {
    const std::string_view digits = withoutPlus(text);
    double value = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be consumed, so "2x" is no number. from_chars also moves its end past a
    // number that is out of range, so "1e999" goes on to the range message while "1e999x" stops
    // here.
    if (end != digits.data() + digits.size() || (error != std::errc() && error != std::errc::result_out_of_range)) {
        problem = "expected a number, found " + quoteText(text);
        return std::nullopt;
    }
    if (error == std::errc::result_out_of_range) {
        // Overflow and underflow alike: the text names no double.
        problem = "number out of range: " + quoteText(text);
        return std::nullopt;
    }
    // from_chars reads "inf" and "nan" without an error, so they have to be refused separately.
    if (!std::isfinite(value)) {
        problem = "expected a finite number, found " + quoteText(text);
        return std::nullopt;
    }
    return value;
}

std::optional<double> parseRealDecimalComma(std::string_view text, std::string& problem) {
    // A point is refused outright, so "1.234,5" is not taken for a number with grouped thousands.
    if (text.find('.') != std::string_view::npos) {
        problem = "expected a number with a decimal comma, found " + quoteText(text);
        return std::nullopt;
    }
    std::string dotted(text);
    // "1,5" is parsed as "1.5". Replacing every comma is enough, because "1,2,3" becomes "1.2.3"
    // and parsing fails at the second point.
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    const auto value = parseReal(dotted, problem);
    if (!value) {
        // The message quotes the text as it was written.
        parseReal(text, problem);
        // The comma at the end of this prefix matters: it matches the plain "not a number" message
        // only, so the out-of-range message for "1e999" stays as it is.
        if (problem.starts_with("expected a number,")) {
            problem = "expected a number with a decimal comma, found " + quoteText(text);
        }
    }
    return value;
}

// Reads 64 bits first, so 3000000000 is reported as out of range and not as malformed, while "1.5"
// stops at the point and is no whole number. A double holds each 32-bit integer exactly, so the
// result shares the type of the real parsers without loss.
std::optional<double> parseInteger32(std::string_view text, std::string& problem) {
    const std::string_view digits = withoutPlus(text);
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

RecordReader::RecordReader(std::istream& in, std::string source, Columns columns, ReadOptions options)
    : lines_(in), source_(std::move(source)), columns_(std::move(columns)), options_(std::move(options)) {
    // Only the decimal comma is known at this stage; settle() sets the delimiter once there is a
    // line to look at.
    dialect_.decimalComma = options_.decimalComma;
}

// Returns false so that next() can record the error and end in one statement. The line number is
// that of the line last read, and column 0 stands for the line as a whole.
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

bool isIndex(std::string_view item) {
    return !item.empty() && std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool sameName(std::string_view a, std::string_view b) {
    // tolower is undefined for negative values other than EOF, hence the casts of characters that
    // may be signed.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string joined(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (const auto& item : items) {
        out += out.empty() ? "" : separator;
        out += item;
    }
    return out;
}

}  // namespace

// One numeric field is enough to make the line data. "x 1 y" is thus read as a record and
// reported, not silently dropped as a header.
bool RecordReader::isHeader() const {
    return std::none_of(fields_.begin(), fields_.end(), [](const Field& field) { return looksNumeric(field.text); });
}

// The position is that of the field in the line, while the label counts the family's own columns.
// With --columns 3,1 a bad first value is called column 1 but points at the line's third field.
InputError RecordReader::fieldError(std::size_t i, const std::string& message) const {
    return InputError{source_, lines_.lineNumber(), fields_[picked(i)].column,
                      columnLabel(columns_, i) + ": " + message};
}

// Both ends are included and count from 0; the position is that of the first column's field. For 0
// to 1 with the names x and y, the text begins "columns 1 to 2 (x y): ".
InputError RecordReader::fieldsError(std::size_t first, std::size_t last, const std::string& message) const {
    std::string names;
    for (std::size_t i = first; i <= last; ++i) {
        names += (i == first ? "" : " ") + columns_.names[i];
    }
    return InputError{source_, lines_.lineNumber(), fields_[picked(first)].column,
                      "columns " + std::to_string(first + 1) + " to " + std::to_string(last + 1) + " (" + names +
                          "): " + message};
}

// Must run before the line is split. An explicit --delimiter wins; otherwise a semicolon outside a
// comment selects semicolons, and without one the dialect stays as it was.
void RecordReader::settle(std::string_view line) {
    if (options_.delimiter) {
        dialect_.delimiter = *options_.delimiter;
    } else if (withoutComment(line).find(';') != std::string_view::npos) {
        dialect_.delimiter = ';';
    }
}

// Turns the --columns items into 0-based field indices in the order given: "3,1" makes picks_ {2,
// 0} and widest_ 3. It appends to picks_, so it must run just once. Numbers are not compared with
// the line's fields here; next() does that for each record. Without --columns, picks_ stays empty.
bool RecordReader::resolveSelection(bool header) {
    widest_ = 0;
    for (const auto& item : options_.select) {
        std::size_t index = 0;
        if (isIndex(item)) {
            std::from_chars(item.data(), item.data() + item.size(), index);
            index -= 1;  // readSelection keeps indices >= 1
        } else if (!header) {
            return fail(0, "--columns names the column " + quoteText(item) +
                               ", but the first line with content is not a header (give column numbers, or --skip "
                               "the lines before the header)");
        } else {
            const auto byName = [&](auto&& equal) {
                return std::find_if(fields_.begin(), fields_.end(),
                                    [&](const Field& field) { return equal(field.text, item); });
            };
            // An exact match is tried before one that ignores case, so a header with both "x" and
            // "X" can still be addressed precisely. Among equal matches the leftmost field wins.
            auto found = byName([](std::string_view a, std::string_view b) { return a == b; });
            if (found == fields_.end()) {
                found = byName(sameName);
            }
            if (found == fields_.end()) {
                std::vector<std::string> names;
                for (const auto& field : fields_) {
                    names.emplace_back(field.text);
                }
                return fail(0, "--columns: no column " + quoteText(item) + " in the header (" + joined(names, ", ") +
                                   ")");
            }
            index = static_cast<std::size_t>(found - fields_.begin());
        }
        picks_.push_back(index);
        widest_ = std::max(widest_, index + 1);
    }
    return true;
}

std::string RecordReader::countMessage() const {
    const std::size_t expected = columns_.names.size();
    const std::size_t found = fields_.size();
    std::string separator = dialect_.describe();
    if (dialect_.delimiter == Dialect::kMixed && found > 1) {
        // Name what this line used: the text between its fields.
        bool comma = false, tab = false;
        // The pointer difference is valid because neighbouring fields are views into the same line
        // buffer. A comma in any gap takes precedence over a tab, and a tab over blanks.
        for (std::size_t i = 1; i < found; ++i) {
            const char* from = fields_[i - 1].text.data() + fields_[i - 1].text.size();
            const std::string_view gap(from, static_cast<std::size_t>(fields_[i].text.data() - from));
            comma = comma || gap.find(',') != std::string_view::npos;
            tab = tab || gap.find('\t') != std::string_view::npos;
        }
        separator = comma ? "','" : tab ? "tabs" : "blanks";
    }
    std::string message;
    if (!picks_.empty()) {
        message = "expected at least " + std::to_string(widest_) + " columns for --columns " +
                  joined(options_.select, ",") + ", found " + std::to_string(found) + " (separated by " + separator +
                  ")";
    } else {
        message = "expected " + std::to_string(expected) + " columns (" + columns_.list() + "), found " +
                  std::to_string(found) + " (separated by " + separator + ")";
    }
    // With surplus fields and no selection, --columns is the likely remedy. For 2 expected and 4
    // found the example is "1,2", or the first two header names if the header also has 4 fields.
    if (found > expected && picks_.empty()) {
        // The header's names where it has one per field, else numbers.
        const bool named = header_.size() == found;
        std::string example;
        for (std::size_t i = 0; i < expected; ++i) {
            example += (i == 0 ? "" : ",") + (named ? header_[i] : std::to_string(i + 1));
        }
        return message + "; choose " + std::to_string(expected) + " of them with --columns (e.g. --columns " +
               example + ")";
    }
    return message + "; --delimiter sets the separator, --skip N skips lines before the data";
}

// On true, values_ holds one record in the order of the family's columns. False means the end of
// the input or an error, told apart by error_; once that is set, further calls return false
// without reading.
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
        // Skipped lines are read and counted, so reported line numbers match the file: with a skip
        // of 2 the first line considered is number 3.
        if (lines_.lineNumber() <= options_.skip) {
            continue;
        }
        const bool first = !sawContent_;
        if (first) {
            settle(*line);
        }
        if (const auto empty = splitFields(*line, dialect_, fields_)) {
            return fail(*empty, "empty column (two separators in a row, or one at the start of the line)");
        }
        // Blank and comment lines leave sawContent_ unset, so the next line is still treated as
        // the first and can be the header.
        if (fields_.empty()) {
            continue;
        }
        sawContent_ = true;
        if (first) {
            const bool header = isHeader();
            // Needed for a first line of data too, since the count check and the value loop below
            // depend on picks_ and widest_.
            if (!resolveSelection(header)) {
                return false;
            }
            if (header) {
                for (const auto& field : fields_) {
                    // Copied, because the fields' views refer to a line buffer that the next read
                    // overwrites.
                    header_.emplace_back(field.text);
                }
                continue;
            }
        }
        const std::size_t expected = columns_.names.size();
        // Without a selection the count must match exactly; with one, extra fields are fine as
        // long as the rightmost chosen field exists.
        if (picks_.empty() ? fields_.size() != expected : fields_.size() < widest_) {
            const std::size_t need = picks_.empty() ? expected : widest_;
            // Points at the first surplus field, or just past the last field if some are missing.
            // With 2 expected, "1 2 3" gives column 5 and "1" gives column 2. At least one field
            // is certain here, so back() is valid.
            const std::int64_t column = fields_.size() > need
                                            ? fields_[need].column
                                            : static_cast<std::int64_t>(fields_.back().column +
                                                                        fields_.back().text.size());
            return fail(column, countMessage());
        }
        values_.resize(expected);
        for (std::size_t i = 0; i < expected; ++i) {
            const std::string_view text = fields_[picked(i)].text;
            std::string problem;
            std::optional<double> value;
            if (columns_.integers) {
                value = parseInteger32(text, problem);
            } else if (dialect_.decimalComma) {
                value = parseRealDecimalComma(text, problem);
            } else {
                value = parseReal(text, problem);
                std::string ignored;
                // A second parse made only to improve the message. "1,5;2,5" split at semicolons
                // leaves "1,5" whole, and since it reads as a decimal comma the option is
                // suggested; the value itself is still refused.
                if (!value && text.find(',') != std::string_view::npos && parseRealDecimalComma(text, ignored)) {
                    problem += " (a decimal comma: use --decimal-comma)";
                }
            }
            if (!value) {
                error_ = fieldError(i, problem);
                return false;
            }
            values_[i] = *value;
        }
        return true;
    }
}

// Returns a message on failure and leaves out unchanged then. "auto" empties out, which lets
// settle() choose by the first line.
std::optional<std::string> readDelimiter(std::string_view value, std::optional<char>& out) {
    struct Named {
        std::string_view name;
        char delimiter;
    };
    // The second entry is a backslash followed by the letter t, as it arrives when the shell does
    // not expand it.
    static constexpr Named kNamed[] = {
        {"tab", '\t'}, {"\\t", '\t'}, {"space", Dialect::kBlanks}, {"comma", ','}, {"semicolon", ';'},
    };
    if (value == "auto") {
        out.reset();
        return std::nullopt;
    }
    for (const auto& named : kNamed) {
        if (value == named.name) {
            out = named.delimiter;
            return std::nullopt;
        }
    }
    // A value that is not exactly one character becomes 0 and so falls under the control character
    // test below.
    const auto c = value.size() == 1 ? static_cast<unsigned char>(value[0]) : 0;
    // A separator cannot be part of a number or start a comment.
    if (c < 0x20 && c != '\t') {
        return "--delimiter expects one character, tab, space, comma, semicolon or auto, not " + quoteText(value);
    }
    // Letters are excluded because of exponents such as 1e5, and '#' because the comment is cut
    // off before splitting. From 0x7F on, a byte may be just a piece of a multi-byte character.
    if (std::isalnum(c) || c == '.' || c == '+' || c == '-' || c == '#' || c >= 0x7F) {
        return "--delimiter cannot be " + quoteText(value) + " (a part of numbers or the comment sign)";
    }
    out = static_cast<char>(c);
    return std::nullopt;
}

// Splits at commas and checks the numbers, but keeps all items as text, since names can be
// resolved only against the header.
std::optional<std::string> readSelection(std::string_view value, std::vector<std::string>& out) {
    out.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t stop = std::min(value.find(',', start), value.size());
        const std::string_view item = value.substr(start, stop - start);
        // Unlike a data line, a selection may not end in a comma: "1," leaves an empty last item
        // and is refused.
        if (item.empty()) {
            return "--columns expects column numbers (from 1) or header names separated by commas, not " +
                   quoteText(value);
        }
        if (isIndex(item)) {
            std::size_t index = 0;
            const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), index);
            // Refusing 0 keeps the later subtraction of 1 from wrapping around. The upper bound
            // loses nothing, as a line of at most kMaxLineLength characters cannot hold more
            // fields than that.
            if (error != std::errc() || index == 0 || index > kMaxLineLength) {
                return "--columns: column numbers count from 1, not " + quoteText(item);
            }
        }
        out.emplace_back(item);
        if (stop == value.size()) {
            return std::nullopt;
        }
        start = stop + 1;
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
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), record,
                                        [](std::int64_t r, const Run& run) { return r < run.firstRecord; });
    if (after == runs_.begin()) {
        return 0;
    }
    const Run& run = *(after - 1);
    return run.firstLine + (record - run.firstRecord);
}

// Makes input text printable in a message: control characters, bytes from 0x7F on, quotes and
// backslashes become hex escapes, so a tab shows as \x09. The length limit counts bytes of the
// input, so the escaped text can be up to four times as long.
std::string quoteText(std::string_view text) {
    std::string out = "'";
    const std::size_t shown = std::min(text.size(), kQuotedLength);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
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
