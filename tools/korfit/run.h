// The korfit program's commands.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace korfit_cli {

// Exit statuses.
inline constexpr int kExitFitted = 0;
inline constexpr int kExitFitFailed = 1;  // the fit returned a failure status
inline constexpr int kExitUsage = 2;      // usage, input or output error
inline constexpr int kExitNotAccepted = 3; // fitted, but the rms is above the threshold

// `korfit FAMILY args...`: reads the records, fits, reports, draws.
int runFamily(std::string_view family, std::span<const std::string> args, std::ostream& out, std::ostream& err);
// `korfit demo [DIR]`.
int runDemo(std::span<const std::string> args, std::ostream& out, std::ostream& err);
// `korfit --help`, the usage lines.
void printHelp(std::ostream& out);
void printUsage(std::ostream& err);

}  // namespace korfit_cli
