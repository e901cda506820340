// The program's input reader below the command line: field splitting, line
// reading across chunk boundaries and the sparse line-number map.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "input.h"

namespace {

using korfit_cli::Columns;
using korfit_cli::Dialect;
using korfit_cli::ReadOptions;
using korfit_cli::Field;
using korfit_cli::LineNumbers;
using korfit_cli::LineSource;
using korfit_cli::RecordReader;

// The reader's default splitting: a comma separates fields, runs of blanks or tabs do too, and `#`
// ends the line's content. The table fixes the asymmetry between separators: doubled tabs are one
// gap, while doubled commas enclose an empty field, which is an error.
TEST(CliInput, SplitsOnCommasTabsAndBlanks) {
    struct Case {
        const char* name;
        std::string line;
        std::vector<std::string> fields;
        // Columns count from 1 and a tab counts as one character, so in "1\t2\t\t3" the fields
        // start at 1, 3 and 6.
        std::vector<std::int64_t> columns;
        std::int64_t emptyAt;  // 0: no empty field
    };
    // An empty field is reported at the separator that closes it: "1,,2" gives 3, the second
    // comma, and " ,1" gives 2. One trailing comma is forgiven, so only the second one in "1,2,,",
    // at column 5, is an error.
    const Case cases[] = {
        {"blanks", "  1.5   -2 ", {"1.5", "-2"}, {3, 9}, 0},
        {"tabs", "1\t2\t\t3", {"1", "2", "3"}, {1, 3, 6}, 0},
        {"comma with blanks", "1 , 2,3", {"1", "2", "3"}, {1, 5, 7}, 0},
        {"comment", "4 5 # six", {"4", "5"}, {1, 3}, 0},
        {"only a comment", "   # nothing", {}, {}, 0},
        {"carriage return", "7 8\r", {"7", "8"}, {1, 3}, 0},
        {"two commas", "1,,2", {"1"}, {1}, 3},
        {"leading comma", " ,1", {}, {}, 2},
        {"one trailing comma", "1, 2 ,", {"1", "2"}, {1, 4}, 0},
        {"two trailing commas", "1,2,,", {"1", "2"}, {1, 3}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Field> fields;
        const auto empty = korfit_cli::splitFields(c.line, fields);
        // Since real columns start at 1, 0 can stand for "no empty field" without hiding a result.
        EXPECT_EQ(empty.value_or(0), c.emptyAt);
        // The fields are compared only for lines that split completely; after an empty field just
        // its position is checked.
        if (c.emptyAt == 0) {
            ASSERT_EQ(fields.size(), c.fields.size());
            for (std::size_t i = 0; i < fields.size(); ++i) {
                EXPECT_EQ(fields[i].text, c.fields[i]);
                EXPECT_EQ(fields[i].column, c.columns[i]);
            }
        }
    }
}

// The overload with an explicit dialect. A chosen separator stops blanks from separating: they are
// trimmed around a field but kept inside it, so "a b" stays one field between tabs. An empty field
// is again placed at its closing separator, blanks included: "1; ;2" gives 4.
TEST(CliInput, SplitsOnAChosenSeparator) {
    struct Case {
        const char* name;
        Dialect dialect;
        std::string line;
        std::vector<std::string> fields;
        std::vector<std::int64_t> columns;
        std::int64_t emptyAt;  // 0: no empty field
    };
    const Dialect semicolon{';', false};
    const Dialect europe{';', true};
    const Dialect tab{'\t', false};
    // With the decimal comma on, the mixed dialect no longer splits at commas, which leaves blanks
    // and tabs: "1,5  2,5\t3" has three fields, at columns 1, 6 and 10.
    const Dialect blanksWithCommas{Dialect::kMixed, true};
    const Case cases[] = {
        {"semicolons with blanks", semicolon, " 1 ; 2;3 ", {"1", "2", "3"}, {2, 6, 8}, 0},
        {"decimal commas stay in the field", europe, "1,5;-2,25", {"1,5", "-2,25"}, {1, 5}, 0},
        {"one trailing semicolon", semicolon, "1;2;", {"1", "2"}, {1, 3}, 0},
        {"two trailing semicolons", semicolon, "1;2;;", {"1", "2"}, {1, 3}, 5},
        {"empty between", semicolon, "1; ;2", {"1"}, {1}, 4},
        {"leading semicolon", semicolon, ";1", {}, {}, 1},
        {"only blanks", semicolon, "   ", {}, {}, 0},
        {"comment", semicolon, "1;2 # a;b", {"1", "2"}, {1, 3}, 0},
        {"tabs keep inner blanks", tab, "a b\t2", {"a b", "2"}, {1, 5}, 0},
        {"blanks, commas inside numbers", blanksWithCommas, "1,5  2,5\t3", {"1,5", "2,5", "3"}, {1, 6, 10}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Field> fields;
        const auto empty = korfit_cli::splitFields(c.line, c.dialect, fields);
        EXPECT_EQ(empty.value_or(0), c.emptyAt);
        if (c.emptyAt == 0) {
            ASSERT_EQ(fields.size(), c.fields.size());
            for (std::size_t i = 0; i < fields.size(); ++i) {
                EXPECT_EQ(fields[i].text, c.fields[i]);
                EXPECT_EQ(fields[i].column, c.columns[i]);
            }
        }
    }
}

// With the decimal comma on, a point is refused rather than accepted as a second notation, so a
// file in the wrong format fails with a message instead of yielding a number. Overflow, such as
// 1e999, has its own message, apart from text that is no finite number.
TEST(CliInput, DecimalCommaNumbers) {
    struct Case {
        const char* text;
        bool ok;
        double value;
        const char* problem;
    };
    const Case cases[] = {
        {"1,5", true, 1.5, ""},
        {"-0,125e2", true, -12.5, ""},
        {"+3", true, 3.0, ""},
        {"1.5", false, 0, "expected a number with a decimal comma, found '1.5'"},
        {"1,2,3", false, 0, "expected a number with a decimal comma, found '1,2,3'"},
        {"1e999", false, 0, "number out of range: '1e999'"},
        {"nan", false, 0, "expected a finite number, found 'nan'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string problem;
        const auto value = korfit_cli::parseRealDecimalComma(c.text, problem);
        // Stops here on a mismatch, because the value is dereferenced below; the problem text then
        // shows why an input was refused.
        ASSERT_EQ(value.has_value(), c.ok) << problem;
        if (c.ok) {
            // Exact comparison is right: 1.5, -12.5 and 3 have exact binary representations.
            EXPECT_EQ(*value, c.value);
        } else {
            EXPECT_EQ(problem, c.problem);
        }
    }
}

// Reads every record of `text`; the values of each, or the error's text.
std::vector<std::vector<double>> readAll(const std::string& text, const Columns& columns, const ReadOptions& options,
                                         std::string& error) {
    std::istringstream in(text);
    RecordReader reader(in, "t", columns, options);
    std::vector<std::vector<double>> out;
    // next() returns false both at the end of the input and at an error, so error() has to be
    // asked after the loop to tell them apart. Records read before an error are still returned.
    while (reader.next()) {
        out.emplace_back(reader.values().begin(), reader.values().end());
    }
    error = reader.error() ? reader.error()->text() : "";
    return out;
}

// Each text spells the same two records in another layout, so all cases share one expected result.
// The values are exactly representable in binary, which allows comparing the vectors with ==.
TEST(CliInput, DialectsGiveTheSameRecords) {
    const std::vector<std::vector<double>> expected = {{1.5, -2}, {3, 4.25}};
    // The flag after the names selects whole numbers when true, as in the 32-bit test below; false
    // admits fractions.
    const Columns xy{{"x", "y"}, false};
    // Left at the defaults on purpose: the separator has to be found from the text itself.
    ReadOptions bySemicolon;
    ReadOptions europe;
    // Only the decimal comma is set; the separator is still detected, semicolons in one case and
    // blanks or tabs in another.
    europe.decimalComma = true;
    ReadOptions skipTwo;
    // The two skipped lines would fail if they were parsed (three columns, empty fields), and a
    // header may still follow them.
    skipTwo.skip = 2;
    ReadOptions byName;
    // The order of the selection is the order of the record: file column Y becomes x and X becomes
    // y, so the row -2,0,1.5 reads as {1.5, -2}. Names match regardless of case.
    byName.select = {"Y", "X"};
    ReadOptions byNumber;
    // Column 3 becomes x and column 1 becomes y; the columns not selected, here 2 and 4, are
    // ignored.
    byNumber.select = {"3", "1"};
    ReadOptions pipe;
    pipe.delimiter = '|';
    struct Case {
        const char* name;
        std::string text;
        ReadOptions options;
    };
    const Case cases[] = {
        {"semicolons found on the header", "x;y\n1.5;-2\n3;4.25\n", bySemicolon},
        {"semicolons and decimal commas", "1,5;-2\n3;4,25\n", europe},
        {"decimal commas, blank separated", "1,5 -2\n3\t4,25\n", europe},
        {"two lines skipped, then a header", "Probe 4\n2027-01-04\nx y\n1.5 -2\n3 4.25\n", skipTwo},
        {"skipped lines are not read", "1 2 3\n;;\n1.5 -2\n3 4.25\n", skipTwo},
        {"header names, reordered", "X,Z,Y\n-2,0,1.5\n4.25,0,3\n", byName},
        {"header names in another case", "y,z,x\n1.5,0,-2\n3,0,4.25\n", byName},
        {"numbers, with extra columns", "-2 0 1.5 9\n4.25 0 3 9\n", byNumber},
        {"a chosen delimiter", "1.5 | -2\n3|4.25|\n", pipe},
        {"crlf and trailing comma", "x,y,\r\n1.5,-2,\r\n3,4.25,\r\n", ReadOptions{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(readAll(c.text, xy, c.options, error), expected);
        EXPECT_EQ(error, "");
    }
}

// Positions read name:line:column. Surplus columns are reported at the first one too many, missing
// ones just past the end of the line: "3" alone gives column 2. Errors about the header or the
// selection carry only a line. The full texts are compared, so rewording a message means changing
// this table.
TEST(CliInput, DialectErrorsNameTheSeparatorAndTheOptions) {
    const Columns xy{{"x", "y"}, false};
    ReadOptions byName;
    byName.select = {"X", "Q"};
    ReadOptions byNumber;
    // The highest number chosen sets how many columns a row needs: "1 2 3 4" passes, and "1 2 3"
    // fails asking for at least 4.
    byNumber.select = {"1", "4"};
    struct Case {
        const char* name;
        std::string text;
        ReadOptions options;
        const char* error;
    };
    const Case cases[] = {
        {"too many, commas", "1,2,3\n", {}, "t:1:5: expected 2 columns (x y), found 3 (separated by ','); choose 2 of "
                                            "them with --columns (e.g. --columns 1,2)"},
        {"too many, header names offered", "X,Y,Z\n1,2,3\n", {},
         "t:2:5: expected 2 columns (x y), found 3 (separated by ','); choose 2 of them with --columns (e.g. "
         "--columns X,Y)"},
        {"too many, tabs", "1\t2\t3\n", {}, "t:1:5: expected 2 columns (x y), found 3 (separated by tabs); choose "
                                             "2 of them with --columns (e.g. --columns 1,2)"},
        {"too few, semicolons", "1;2\n3\n", {}, "t:2:2: expected 2 columns (x y), found 1 (separated by ';'); "
                                               "--delimiter sets the separator, --skip N skips lines before the data"},
        {"decimal comma hint", "1;2,5\n", {}, "t:1:3: column 2 (y): expected a number, found '2,5' (a decimal comma: "
                                            "use --decimal-comma)"},
        {"unknown header name", "X Y\n1 2\n", byName, "t:1: --columns: no column 'Q' in the header (X, Y)"},
        {"names without a header", "1 2\n", byName,
         "t:1: --columns names the column 'X', but the first line with content is not a header (give column "
         "numbers, or --skip the lines before the header)"},
        {"a chosen column missing", "1 2 3 4\n1 2 3\n", byNumber,
         "t:2:6: expected at least 4 columns for --columns 1,4, found 3 (separated by blanks); --delimiter sets the "
         "separator, --skip N skips lines before the data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // The records are dropped; some cases read a good first row before the error.
        readAll(c.text, xy, c.options, error);
        EXPECT_EQ(error, c.error);
    }
}

TEST(CliInput, DelimiterAndColumnOptionValues) {
    struct Delimiter {
        const char* value;
        // Empty for "auto" and also for refused values; the problem text tells the two apart.
        std::optional<char> delimiter;
        const char* problem;  // "" when accepted
    };
    const Delimiter delimiters[] = {
        {"auto", std::nullopt, ""},
        {"tab", '\t', ""},
        {"\\t", '\t', ""},
        {"space", Dialect::kBlanks, ""},
        {"comma", ',', ""},
        {"semicolon", ';', ""},
        {";", ';', ""},
        {"|", '|', ""},
        {"ab", std::nullopt, "--delimiter expects one character, tab, space, comma, semicolon or auto, not 'ab'"},
        {"", std::nullopt, "--delimiter expects one character, tab, space, comma, semicolon or auto, not ''"},
        {"5", std::nullopt, "--delimiter cannot be '5' (a part of numbers or the comment sign)"},
        {"-", std::nullopt, "--delimiter cannot be '-' (a part of numbers or the comment sign)"},
        {"#", std::nullopt, "--delimiter cannot be '#' (a part of numbers or the comment sign)"},
    };
    for (const auto& d : delimiters) {
        SCOPED_TRACE(d.value);
        // Preset to a character that no case expects, so that "auto" passes only if the call
        // really clears it.
        std::optional<char> out = 'x';
        const auto problem = korfit_cli::readDelimiter(d.value, out);
        EXPECT_EQ(problem.value_or(""), d.problem);
        if (!problem) {
            EXPECT_EQ(out, d.delimiter);
        }
    }
    struct Selection {
        const char* value;
        // Items stay text, whether numbers or names, and keep their case; they are matched to a
        // header only when a file is read. Unlike a data row, a selection may not end in a comma.
        std::vector<std::string> items;
        const char* problem;
    };
    const Selection selections[] = {
        {"1,3", {"1", "3"}, ""},
        {"X,Y,w", {"X", "Y", "w"}, ""},
        {"2", {"2"}, ""},
        {"0,1", {}, "--columns: column numbers count from 1, not '0'"},
        {"1,", {}, "--columns expects column numbers (from 1) or header names separated by commas, not '1,'"},
        {"", {}, "--columns expects column numbers (from 1) or header names separated by commas, not ''"},
    };
    for (const auto& c : selections) {
        SCOPED_TRACE(c.value);
        std::vector<std::string> out;
        const auto problem = korfit_cli::readSelection(c.value, out);
        EXPECT_EQ(problem.value_or(""), c.problem);
        if (!problem) {
            EXPECT_EQ(out, c.items);
        }
    }
}

TEST(CliInput, LinesSpanChunksAndEndWithoutNewline) {
    // Lines longer than the reader's 64 KiB chunk, Windows line ends and a
    // last line without a newline.
    const std::string longLine(200000, '7');
    std::istringstream in(longLine + "\r\n\nshort\n" + longLine + "x");
    LineSource lines(in);
    std::vector<std::string> got;
    while (auto line = lines.next()) {
        got.emplace_back(*line);
    }
    // The blank line counts as a line, and the unfinished last one is delivered once, with no
    // empty line after it.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], longLine);
    EXPECT_EQ(got[1], "");
    EXPECT_EQ(got[2], "short");
    EXPECT_EQ(got[3], longLine + "x");
    // After the end the number stays that of the last line delivered.
    EXPECT_EQ(lines.lineNumber(), 4);
    EXPECT_FALSE(lines.tooLong());
}

TEST(CliInput, HeaderOnlyOnTheFirstContentLine) {
    std::istringstream in("# comment\n\nx, y\n1, 2\n3 4\n");
    RecordReader reader(in, "t", Columns{{"x", "y"}, false});
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.lineNumber(), 4);
    EXPECT_EQ(reader.values()[0], 1.0);
    ASSERT_TRUE(reader.next());
    // This row is separated by a blank although the header and the first row used commas: both
    // work within one file.
    EXPECT_EQ(reader.values()[1], 4.0);
    EXPECT_FALSE(reader.next());
    EXPECT_FALSE(reader.error().has_value());

    // A first line with a number in it is data, and a bad one is an error.
    std::istringstream bad("x 2\n");
    RecordReader second(bad, "t", Columns{{"x", "y"}, false});
    EXPECT_FALSE(second.next());
    ASSERT_TRUE(second.error().has_value());
    EXPECT_EQ(second.error()->text(), "t:1:1: column 1 (x): expected a number, found 'x'");
}

TEST(CliInput, IntegersInThe32BitRange) {
    std::istringstream in("256 -2147483648\n+2147483647 0\n2147483648 1\n");
    // The values still arrive as double, which holds each 32-bit integer exactly, so the limits
    // can be compared with EXPECT_EQ. 2147483648 is the first whole number above the range.
    RecordReader reader(in, "t", Columns{{"x", "y"}, true});
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.values()[1], -2147483648.0);
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.values()[0], 2147483647.0);
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(reader.error()->text(), "t:3:1: column 1 (x): whole number outside the 32-bit range: '2147483648'");
}

TEST(CliInput, LineNumbersKeepOnlyTheGaps) {
    // Records on lines 3..5, 9, 10, 20: three runs.
    LineNumbers numbers;
    const std::int64_t lines[] = {3, 4, 5, 9, 10, 20};
    for (std::int64_t i = 0; i < 6; ++i) {
        numbers.add(i, lines[i]);
    }
    // Looked up only after every add, so earlier runs must survive later ones; the loop covers the
    // first, inner and last records of the runs.
    for (std::int64_t i = 0; i < 6; ++i) {
        EXPECT_EQ(numbers.lineOf(i), lines[i]) << i;
    }
}

}  // namespace
