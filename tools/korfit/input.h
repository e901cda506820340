// Reading the korfit program's input: text with one record per line.
//
// By default columns are separated by commas, tabs or spaces (a comma may
// have blanks around it; runs of blanks count once), or by semicolons when
// the first line with content holds one (the export of spreadsheets that
// write decimal commas). '#' starts a comment that runs to the end of the
// line; blank lines are skipped; one separator at the end of a line is
// allowed. A number of lines before the data may be skipped outright. The
// first line with content may be a header: it is skipped when none of its
// fields is a number. Every record must have exactly the columns the caller
// asked for, unless the caller chose which of the record's columns to read.
//
// The reader streams: it holds one chunk of the input and the current line,
// never the whole text, so its memory does not grow with the input.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korfit_cli {

// Longest line the reader accepts; a longer one is an input error rather
// than an unbounded allocation.
inline constexpr std::size_t kMaxLineLength = 1 << 20;

// What a record must hold: its column names, in order, and whether the
// values are whole numbers (32-bit) rather than finite reals.
struct Columns {
    std::vector<std::string> names;
    bool integers = false;

    std::string list() const;  // "x y w"
};

// An input error, located: source name, 1-based line and character column
// (0 when the error concerns the whole line or the whole input).
struct InputError {
    std::string source;
    std::int64_t line = 0;
    std::int64_t column = 0;
    std::string message;

    std::string text() const;  // "source:line:column: message"
};

// Splits a text into lines, reading the stream in chunks. A final line
// without a newline counts; "\r\n" endings lose their '\r'.
class LineSource {
public:
    explicit LineSource(std::istream& in) : in_(in) {}

    // The next line (without its end), or nothing at the end of the input.
    // A line longer than kMaxLineLength sets tooLong() and ends the input.
    std::optional<std::string_view> next();
    std::int64_t lineNumber() const { return lineNumber_; }
    bool tooLong() const { return tooLong_; }

private:
    bool fill();

    std::istream& in_;
    std::vector<char> chunk_ = std::vector<char>(1 << 16);
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    bool tooLong_ = false;
    std::string line_;
    std::int64_t lineNumber_ = 0;
};

// How the fields of a line are separated and how numbers are written.
struct Dialect {
    // kMixed: commas, tabs or blanks; kBlanks: runs of tabs and blanks; any
    // other character: that character alone, blanks around fields dropped.
    static constexpr char kMixed = 0;
    static constexpr char kBlanks = ' ';
    char delimiter = kMixed;
    // ',' is the decimal separator (then it separates no fields in kMixed).
    bool decimalComma = false;

    // "',' ';' or blanks"-like words for messages.
    std::string describe() const;
};

// What the caller asks of the reader besides the columns.
struct ReadOptions {
    // Lines skipped before anything is read (a header of several lines).
    std::int64_t skip = 0;
    // Nothing: find the separator on the first line with content (';' when
    // it holds one, else commas, tabs or blanks).
    std::optional<char> delimiter;
    bool decimalComma = false;
    // The record's columns to read, one per requested column in order: a
    // 1-based index or a header name. Empty: the record is the columns.
    std::vector<std::string> select;
};

// One field of a line: its text and its 1-based character column.
struct Field {
    std::string_view text;
    std::int64_t column;
};

// Splits a line into fields (a comment removed). Returns the character
// column of an empty field (two separators in a row, a leading separator
// or a second one at the end) when there is one; a single separator at the
// end of the line is allowed.
std::optional<std::int64_t> splitFields(std::string_view line, const Dialect& dialect, std::vector<Field>& fields);
inline std::optional<std::int64_t> splitFields(std::string_view line, std::vector<Field>& fields) {
    return splitFields(line, Dialect{}, fields);
}

// The value of a field: a finite real (an optional leading '+' allowed) or,
// for integer columns, a whole number in the int32 range. On failure returns
// nothing and sets `problem` to what was expected.
std::optional<double> parseReal(std::string_view text, std::string& problem);
std::optional<double> parseInteger32(std::string_view text, std::string& problem);
// A real written with a decimal comma ("-1,25e3"); '.' is refused.
std::optional<double> parseRealDecimalComma(std::string_view text, std::string& problem);

// Reads records of the given columns one by one.
class RecordReader {
public:
    RecordReader(std::istream& in, std::string source, Columns columns, ReadOptions options = {});

    // Reads the next record into values(); returns false at the end of the
    // input or on an error (then error() is set).
    bool next();
    std::span<const double> values() const { return values_; }
    // The line and the character column of the record's i-th field.
    std::int64_t lineNumber() const { return lines_.lineNumber(); }
    std::int64_t fieldColumn(std::size_t i) const { return fields_[picked(i)].column; }
    // The separator in use (known once the first line with content is read).
    const Dialect& dialect() const { return dialect_; }
    const std::optional<InputError>& error() const { return error_; }
    const std::string& source() const { return source_; }
    const Columns& columns() const { return columns_; }
    // An error at the current line, at field i (column names in the message).
    InputError fieldError(std::size_t i, const std::string& message) const;
    InputError fieldsError(std::size_t first, std::size_t last, const std::string& message) const;

private:
    bool fail(std::int64_t column, std::string message);
    bool isHeader() const;
    // Settles the separator and the chosen columns on the first line with
    // content; false on an error.
    void settle(std::string_view line);
    bool resolveSelection(bool header);
    std::string countMessage() const;
    std::size_t picked(std::size_t i) const { return picks_.empty() ? i : picks_[i]; }

    LineSource lines_;
    std::string source_;
    Columns columns_;
    ReadOptions options_;
    Dialect dialect_;
    std::vector<Field> fields_;
    std::vector<double> values_;
    std::vector<std::size_t> picks_;  // 0-based field per column when chosen
    std::size_t widest_ = 0;          // fields a record needs for the chosen columns
    std::vector<std::string> header_;  // the header's fields, when the input has one
    bool sawContent_ = false;
    std::optional<InputError> error_;
};

// Reads a --delimiter value: one character, or "tab", "space", "comma",
// "semicolon", "auto" (nothing). On failure returns the message.
std::optional<std::string> readDelimiter(std::string_view value, std::optional<char>& out);
// Splits a --columns value ("1,3" or "X,Y") into its items; the message on
// failure.
std::optional<std::string> readSelection(std::string_view value, std::vector<std::string>& out);

// Line numbers of records, kept sparsely: one entry wherever the records
// stop being on consecutive lines (a comment, a blank line, a header), so
// the memory grows with the gaps, not with the records.
class LineNumbers {
public:
    void add(std::int64_t record, std::int64_t line);
    std::int64_t lineOf(std::int64_t record) const;

private:
    struct Run {
        std::int64_t firstRecord;
        std::int64_t firstLine;
    };
    std::vector<Run> runs_;
    std::int64_t nextRecord_ = 0;
    std::int64_t nextLine_ = -1;
};

// A field's text as it may appear in a message: quoted, shortened when long,
// with bytes that do not print shown as \xNN.
std::string quoteText(std::string_view text);

}  // namespace korfit_cli
