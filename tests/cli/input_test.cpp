// The program's input reader below the command line: field splitting, line
// reading across chunk boundaries and the sparse line-number map.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "input.h"

namespace {

using korfit_cli::Columns;
using korfit_cli::Field;
using korfit_cli::LineNumbers;
using korfit_cli::LineSource;
using korfit_cli::RecordReader;

TEST(CliInput, SplitsOnCommasTabsAndBlanks) {
    // Columns count from 1 and a tab is one column wide: in "1\t2\t\t3" the fields start at 1, 3
    // and 6. A run of blanks or tabs separates once, while a comma needs a field on both sides.
    // emptyAt is the column of the comma that lacks one, so "1, 2 ," gives 6 for its last comma.
    struct Case {
        const char* name;
        std::string line;
        std::vector<std::string> fields;
        std::vector<std::int64_t> columns;
        std::int64_t emptyAt;  // 0: no empty field
    };
    const Case cases[] = {
        {"blanks", "  1.5   -2 ", {"1.5", "-2"}, {3, 9}, 0},
        {"tabs", "1\t2\t\t3", {"1", "2", "3"}, {1, 3, 6}, 0},
        {"comma with blanks", "1 , 2,3", {"1", "2", "3"}, {1, 5, 7}, 0},
        {"comment", "4 5 # six", {"4", "5"}, {1, 3}, 0},
        {"only a comment", "   # nothing", {}, {}, 0},
        {"carriage return", "7 8\r", {"7", "8"}, {1, 3}, 0},
        {"two commas", "1,,2", {"1"}, {1}, 3},
        {"leading comma", " ,1", {}, {}, 2},
        {"trailing comma", "1, 2 ,", {"1", "2"}, {1, 4}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Field> fields;
        const auto empty = korfit_cli::splitFields(c.line, fields);
        // Zero can stand for "no empty field" because real columns start at 1.
        EXPECT_EQ(empty.value_or(0), c.emptyAt);
        // For a line with an empty field only its position is checked; the fields and columns of
        // those rows are not compared.
        if (c.emptyAt == 0) {
            ASSERT_EQ(fields.size(), c.fields.size());
            for (std::size_t i = 0; i < fields.size(); ++i) {
                EXPECT_EQ(fields[i].text, c.fields[i]);
                EXPECT_EQ(fields[i].column, c.columns[i]);
            }
        }
    }
}

TEST(CliInput, LinesSpanChunksAndEndWithoutNewline) {
    // Lines longer than the reader's 64 KiB chunk, Windows line ends and a
    // last line without a newline.
    const std::string longLine(200000, '7');
    // Four lines: the long one ended by CR LF, an empty one, "short", and a long one that ends
    // with the input.
    std::istringstream in(longLine + "\r\n\nshort\n" + longLine + "x");
    LineSource lines(in);
    std::vector<std::string> got;
    while (auto line = lines.next()) {
        got.emplace_back(*line);
    }
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], longLine);
    EXPECT_EQ(got[1], "");
    EXPECT_EQ(got[2], "short");
    EXPECT_EQ(got[3], longLine + "x");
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
    EXPECT_EQ(reader.values()[1], 4.0);
    // next() returns false both at the end of the input and on a bad record; only error() tells
    // them apart.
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
    // Both ends of the range, one with a plus sign, then 2147483648, one past the largest value. A
    // double holds each of them exactly, so the comparisons below can be exact.
    std::istringstream in("256 -2147483648\n+2147483647 0\n2147483648 1\n");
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
    // Line minus record index is 3, 3, 3, 6, 6, 15: it changes only where lines were skipped.
    const std::int64_t lines[] = {3, 4, 5, 9, 10, 20};
    for (std::int64_t i = 0; i < 6; ++i) {
        numbers.add(i, lines[i]);
    }
    for (std::int64_t i = 0; i < 6; ++i) {
        EXPECT_EQ(numbers.lineOf(i), lines[i]) << i;
    }
}

}  // namespace
