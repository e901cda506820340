// The two report formats: an aligned text report for people and one JSON
// object for programs.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <korfit/korfit.h>

namespace korfit_cli {

// A number for people: 12 significant digits, so coordinates far from the
// origin keep their fraction; "inf", "-inf", "nan" for the non-finite.
std::string number(double value);
// "(x, y)".
std::string pointText(double x, double y);
// A term of an equation with its sign: "0.5 x", then " - 0.25 y" (the
// first term keeps a leading "-" only).
std::string term(double coefficient, std::string_view variable, bool first);
// Degrees from radians.
double degrees(double radians);

// Rows of "label   value", the labels padded to one width.
class TextReport {
public:
    void row(std::string_view label, std::string value);
    void write(std::ostream& out) const;

private:
    std::vector<std::pair<std::string, std::string>> rows_;
};

// A streaming JSON writer with two-space indentation. Non-finite numbers
// are written as null (JSON has no infinity or NaN).
class JsonWriter {
public:
    explicit JsonWriter(std::ostream& out) : out_(out) {}

    JsonWriter& beginObject(std::string_view key = {});
    JsonWriter& endObject();
    JsonWriter& beginArray(std::string_view key = {});
    JsonWriter& endArray();
    JsonWriter& value(std::string_view key, double number);
    JsonWriter& value(std::string_view key, std::int64_t number);
    JsonWriter& value(std::string_view key, std::int32_t number) { return value(key, std::int64_t{number}); }
    JsonWriter& value(std::string_view key, std::string_view text);
    JsonWriter& value(std::string_view key, const char* text) { return value(key, std::string_view(text)); }
    JsonWriter& value(std::string_view key, bool flag);
    // Array elements.
    JsonWriter& element(std::int64_t number);
    // Helpers for the runtime's value types.
    JsonWriter& point(std::string_view key, const kmath_vect& p);
    JsonWriter& transform(std::string_view key, const kmath_xformLinear& t);
    JsonWriter& indices(std::string_view key, std::span<const std::int32_t> values);

private:
    void separate(std::string_view key);
    void newline();

    std::ostream& out_;
    std::vector<bool> first_;  // per open container: no element written yet
};

// The JSON text of a string, quoted and escaped.
std::string jsonString(std::string_view text);
// The shortest text that reads back as the same double; "null" if not finite.
std::string jsonNumber(double value);

}  // namespace korfit_cli
