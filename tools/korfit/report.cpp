/*
 * Formats numbers, strings and small structures for the text report and the JSON report.
 * TextReport keeps its rows until write(), because the column width depends on the longest label,
 * whereas JsonWriter sends everything to its stream at once. The writer's state is a stack with
 * one flag per open container, from which commas, line breaks and indentation follow. Each begin
 * call therefore needs its matching end call, in nested order.
 */
#include "report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace korfit_cli {

std::string number(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.12g", value == 0.0 ? 0.0 : value);  // no "-0"
    return text;
}

std::string pointText(double x, double y) {
    std::string out = "(";
    out += number(x);
    out += ", ";
    out += number(y);
    out += ')';
    return out;
}

std::string term(double coefficient, std::string_view variable, bool first) {
    // A negative zero counts as positive, so it never prints as " - 0".
    const bool negative = std::signbit(coefficient) && coefficient != 0.0;
    std::string out = first ? (negative ? "-" : "") : (negative ? " - " : " + ");
    out += number(std::abs(coefficient));
    if (!variable.empty()) {
        out += ' ';
        out += variable;
    }
    return out;
}

double degrees(double radians) { return radians * (180.0 / std::numbers::pi); }

void TextReport::row(std::string_view label, std::string value) { rows_.emplace_back(label, std::move(value)); }

void TextReport::write(std::ostream& out) const {
    std::size_t width = 0;
    for (const auto& row : rows_) {
        width = std::max(width, row.first.size());
    }
    for (const auto& [label, value] : rows_) {
        // With the labels "rms" and "transform" the width is 9; "rms" gets 8 blanks, and both
        // values start after 11 characters.
        out << label << std::string(width + 2 - label.size(), ' ') << value << '\n';
    }
}

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // Plain char may be signed; without the cast the bytes of UTF-8 text would compare as
        // negative and be escaped as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string jsonNumber(double value) {
    if (!std::isfinite(value)) {
        return "null";
    }
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value == 0.0 ? 0.0 : value);
    // to_chars writes no terminating zero, so the end pointer sets the length. It also ignores the
    // locale, so the decimal sign stays a point.
    return std::string(text, result.ptr);
}

void JsonWriter::newline() { out_ << '\n' << std::string(2 * first_.size(), ' '); }

// Runs before anything is written into a container. The outermost value has no container and gets
// neither comma nor line break; an empty key, as for array elements, writes no name.
void JsonWriter::separate(std::string_view key) {
    if (!first_.empty()) {
        if (!first_.back()) {
            out_ << ',';
        }
        first_.back() = false;
        newline();
    }
    if (!key.empty()) {
        out_ << jsonString(key) << ": ";
    }
}

JsonWriter& JsonWriter::beginObject(std::string_view key) {
    separate(key);
    out_ << '{';
    // Pushed after separate(), which has to see the parent's flag.
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    // Read before the pop removes it. An empty object stays "{}" on one line; otherwise the line
    // break comes after the pop, so the brace lines up with the parent's depth.
    const bool empty = first_.back();
    first_.pop_back();
    if (!empty) {
        newline();
    }
    out_ << '}';
    if (first_.empty()) {
        out_ << '\n';
    }
    return *this;
}

JsonWriter& JsonWriter::beginArray(std::string_view key) {
    separate(key);
    out_ << '[';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    const bool empty = first_.back();
    first_.pop_back();
    if (!empty) {
        newline();
    }
    out_ << ']';
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view key, double number) {
    separate(key);
    out_ << jsonNumber(number);
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view key, std::int64_t number) {
    separate(key);
    out_ << number;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view key, std::string_view text) {
    separate(key);
    out_ << jsonString(text);
    return *this;
}

// String literals reach the text overload only through the const char* one in the class; without
// it they would convert to bool and print true.
JsonWriter& JsonWriter::value(std::string_view key, bool flag) {
    separate(key);
    out_ << (flag ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::element(std::int64_t number) { return value({}, number); }

JsonWriter& JsonWriter::point(std::string_view key, const kmath_vect& p) {
    return beginObject(key).value("x", p.x).value("y", p.y).endObject();
}

JsonWriter& JsonWriter::transform(std::string_view key, const kmath_xformLinear& t) {
    beginObject(key);
    point("translation", t.translation);
    beginObject("matrix")
        .value("m00", t.matrix.m00)
        .value("m01", t.matrix.m01)
        .value("m10", t.matrix.m10)
        .value("m11", t.matrix.m11)
        .endObject();
    return endObject();
}

JsonWriter& JsonWriter::indices(std::string_view key, std::span<const std::int32_t> values) {
    beginArray(key);
    for (const auto v : values) {
        element(v);
    }
    return endArray();
}

}  // namespace korfit_cli
