/*
 * Turns option values into numbers and result values into text for the families. The two readers
 * share one contract: an empty return means the output was set, while a message means the value
 * was refused and the output kept its old content. The two text helpers only format what they are
 * given.
 */
#include "options.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace korfit_cli {

std::optional<std::string> readInt32(std::string_view option, std::string_view value, std::int32_t& out) {
    std::string_view digits = value;
    // from_chars takes no leading plus, so it is stripped here; a lone + stays and then fails to
    // parse.
    if (digits.size() > 1 && digits[0] == '+') {
        digits.remove_prefix(1);
    }
    std::int32_t parsed = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    // The number must use up the whole text: 12abc stops at the a and is refused, as is
    // 3000000000, which overflows 32 bits.
    if (digits.empty() || end != digits.data() + digits.size() || error != std::errc()) {
        return std::string(option) + " expects a whole number (32-bit), not " + quoteText(value);
    }
    out = parsed;
    return std::nullopt;
}

std::optional<std::string> readReal(std::string_view option, std::string_view value, double& out) {
    std::string_view digits = value;
    if (digits.size() > 1 && digits[0] == '+') {
        digits.remove_prefix(1);
    }
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    if (digits.empty() || end != digits.data() + digits.size() || error != std::errc()) {
        return std::string(option) + " expects a number (inf and nan allowed), not " + quoteText(value);
    }
    out = parsed;
    return std::nullopt;
}

std::string acceptedText(std::int32_t accepted, double threshold) {
    std::string out = accepted ? "yes" : "no";
    // Only positive infinity, which sets no limit, goes unprinted.
    if (!(std::isinf(threshold) && threshold > 0)) {
        out += " (threshold " + number(threshold) + ")";
    }
    return out;
}

std::string leftOutText(std::span<const std::int32_t> indices, const InputInfo& input) {
    if (indices.empty()) {
        return "none";
    }
    std::string lines;
    std::string records;
    for (const auto index : indices) {
        lines += (lines.empty() ? "" : ", ") + std::to_string(input.lineOf(index));
        records += (records.empty() ? "" : ", ") + std::to_string(index);
    }
    return std::to_string(indices.size()) + (indices.size() == 1 ? " point: line " : " points: lines ") + lines +
           " (record index " + records + ")";
}

}  // namespace korfit_cli
