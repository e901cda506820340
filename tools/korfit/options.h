// Option values and the options several families share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "family.h"

namespace korfit_cli {

inline constexpr OptionSpec kIgnoreOption{"--ignore", "K", "leave out the K points that fit worst (default 0)"};
inline constexpr OptionSpec kThresholdOption{
    "--threshold", "T", "accepted when rms is below T (default inf: every finished fit is accepted)"};
inline constexpr OptionSpec kWeightsOption{
    "--weights", "", "read a weight per record from an extra last column w (default: all weights 1)"};

// --threshold's value: a number, 0 or more (inf and nan allowed).
std::optional<std::string> readThreshold(std::string_view value, double& out);
// --ignore's value: a whole number, 0 or more.
std::optional<std::string> readIgnore(std::string_view value, std::int32_t& out);
// The usage error when leaving `ignore` of `records` points out keeps fewer
// than `minimum` (nothing when ignore is 0: the fit reports too few points);
// `shape` with its article, "a line".
std::optional<std::string> ignoreProblem(std::int32_t ignore, std::int64_t records, std::int64_t minimum,
                                         std::string_view shape);

// Which records a fit kept: true at every index not in leftOut.
std::vector<bool> keptMask(std::int64_t n, std::span<const std::int32_t> leftOut);

// Reads an option's value; on failure returns the message.
std::optional<std::string> readInt32(std::string_view option, std::string_view value, std::int32_t& out);
std::optional<std::string> readReal(std::string_view option, std::string_view value, double& out);

// "yes" or "no", with the threshold when there is one.
std::string acceptedText(std::int32_t accepted, double threshold);

// The left-out records as people count them: input line numbers, with the
// 0-based record indices the result holds.
std::string leftOutText(std::span<const std::int32_t> indices, const InputInfo& input);

}  // namespace korfit_cli
