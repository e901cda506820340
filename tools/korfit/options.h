// Option values and the options several families share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "family.h"

namespace korfit_cli {

inline constexpr OptionSpec kIgnoreOption{"--ignore", "K", "leave out the K points that fit worst (default 0)"};
inline constexpr OptionSpec kThresholdOption{
    "--threshold", "T", "accepted when rms is below T (default inf: every finished fit is accepted)"};
inline constexpr OptionSpec kWeightsOption{
    "--weights", "", "read a weight per record from an extra last column w (default: all weights 1)"};

// Reads an option's value; on failure returns the message.
std::optional<std::string> readInt32(std::string_view option, std::string_view value, std::int32_t& out);
std::optional<std::string> readReal(std::string_view option, std::string_view value, double& out);

// "yes" or "no", with the threshold when there is one.
std::string acceptedText(std::int32_t accepted, double threshold);

// The left-out records as people count them: input line numbers, with the
// 0-based record indices the result holds.
std::string leftOutText(std::span<const std::int32_t> indices, const InputInfo& input);

}  // namespace korfit_cli
