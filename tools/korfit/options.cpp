/*
 * Turns option text into numbers, checks how many points may be left out, and words a fit's
 * outcome for the report. The readers return a message on failure and nothing on success;
 * readThreshold and readIgnore parse through readReal and readInt32 and then check the sign.
 * Left-out indices are 0-based record positions throughout.
 */
#include "options.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <system_error>

namespace korfit_cli {

std::optional<std::string> readInt32(std::string_view option, std::string_view value, std::int32_t& out) {
    std::string_view digits = value;
    // std::from_chars takes a leading '-' but no '+', so the plus is dropped first. A lone "+" is
    // kept and fails to parse.
    if (digits.size() > 1 && digits[0] == '+') {
        digits.remove_prefix(1);
    }
    std::int32_t parsed = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    // Parsing stops at the first character that does not fit, so "12x" is caught by the end check,
    // and "3000000000" by the error code.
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

std::optional<std::string> readThreshold(std::string_view value, double& out) {
    if (auto problem = readReal("--threshold", value, out)) {
        return problem;
    }
    // A nan passes, since it compares false. On this failure out has already been overwritten.
    if (out < 0) {
        return "--threshold expects an rms of 0 or more, not " + quoteText(value);
    }
    return std::nullopt;
}

std::optional<std::string> readIgnore(std::string_view value, std::int32_t& out) {
    if (auto problem = readInt32("--ignore", value, out)) {
        return problem;
    }
    if (out < 0) {
        return "--ignore expects the number of points to leave out, 0 or more, not " + quoteText(value);
    }
    return std::nullopt;
}

std::optional<std::string> ignoreProblem(std::int32_t ignore, std::int64_t records, std::int64_t minimum,
                                         std::string_view shape) {
    if (ignore <= 0 || records - ignore >= minimum) {
        return std::nullopt;
    }
    // Clamped for the message: 3 records with --ignore 5 and a minimum of 2 report 0 kept and
    // suggest 1 at most.
    const std::int64_t kept = std::max<std::int64_t>(records - ignore, 0);
    return "--ignore " + std::to_string(ignore) + " leaves " + std::to_string(kept) + " of " +
           std::to_string(records) + " points, and " + std::string(shape) + " needs at least " +
           std::to_string(minimum) + ": use --ignore " + std::to_string(std::max<std::int64_t>(records - minimum, 0)) +
           " at most";
}

std::vector<bool> keptMask(std::int64_t n, std::span<const std::int32_t> leftOut) {
    std::vector<bool> kept(static_cast<std::size_t>(n), true);
    for (const auto i : leftOut) {
        // Indices outside the records are skipped, and a repeated index changes nothing.
        if (i >= 0 && i < n) {
            kept[static_cast<std::size_t>(i)] = false;
        }
    }
    return kept;
}

std::string acceptedText(std::int32_t accepted, double threshold) {
    std::string out = accepted ? "yes" : "no";
    // Only plus infinity counts as no threshold; a nan is shown.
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
