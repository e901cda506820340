// `korfit demo [DIR]`: every family of this build on the bundled sample data,
// one report and one SVG picture per fit.
#include <filesystem>
#include <system_error>
#include <vector>

#include "family.h"
#include "run.h"

#ifndef KORFIT_SOURCE_DATA_DIR
#  define KORFIT_SOURCE_DATA_DIR ""
#endif
#ifndef KORFIT_INSTALLED_DATA_DIR
#  define KORFIT_INSTALLED_DATA_DIR "share/korfit/data"
#endif

namespace korfit_cli {

namespace {

struct DemoFit {
    std::string_view family;
    std::string_view picture;  // file name in DIR
    std::string_view data;     // file name in the sample data folder
    std::vector<std::string> options;
};

// One row per sample fit; rows of families this build lacks are skipped.
const std::vector<DemoFit>& demoFits() {
    static const std::vector<DemoFit> fits = {
        {"line", "line_profile.svg", "straightness_profile.txt", {"--ignore", "2"}},
        {"line", "line_profile_zone.svg", "straightness_profile.txt", {"--zone", "--ignore", "2"}},
        {"line", "line_profile_spikes_zone.svg", "profile_semicolon.csv",
         {"--zone", "--ignore", "3", "--decimal-comma"}},
        {"circle", "circle_arc.svg", "arc_outliers.txt", {"--ignore", "3"}},
        {"circle", "circle_bore_cmm.svg", "bore_cmm.csv", {"--columns", "X,Y"}},
        {"ellipse", "ellipse_far.svg", "ellipse_far.txt", {}},
        {"parabola", "parabola_reflector.svg", "parabola_profile.txt", {}},
        {"p2p", "p2p_matched.svg", "matched_points.txt", {"--similarity"}},
        {"p2l", "p2l_edges.svg", "point_lines.txt", {}},
        {"roundness", "roundness_bore_cmm.svg", "bore_cmm.csv", {"--reference", "all", "--columns", "X,Y"}},
        {"straightness", "straightness_profile.svg", "straightness_profile.txt", {"--reference", "all"}},
    };
    return fits;
}

// The sample data: installed beside the program (PREFIX/share/korfit/data
// for PREFIX/bin/korfit), else the source tree the program was built from.
std::filesystem::path dataDirectory() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const auto installed = self.parent_path().parent_path() / KORFIT_INSTALLED_DATA_DIR;
        if (std::filesystem::is_directory(installed, error)) {
            return installed;
        }
    }
    return KORFIT_SOURCE_DATA_DIR;
}

}  // namespace

int runDemo(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    if (args.size() > 1 || (!args.empty() && args[0].starts_with("-"))) {
        err << "usage: korfit demo [DIR]\n";
        return kExitUsage;
    }
    const std::filesystem::path directory = args.empty() ? "korfit-demo" : args[0];
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        err << "korfit demo: cannot create " << directory.string() << ": " << error.message() << '\n';
        return kExitUsage;
    }
    const std::filesystem::path data = dataDirectory();
    int worst = kExitFitted;
    for (const auto& fit : demoFits()) {
        if (!makeFamily(fit.family)) {
            continue;
        }
        const std::string picture = (directory / fit.picture).string();
        std::vector<std::string> command = fit.options;
        command.push_back((data / fit.data).string());
        command.insert(command.end(), {"--svg", picture});
        out << "== korfit " << fit.family;
        for (const auto& word : command) {
            out << ' ' << word;
        }
        out << '\n';
        const int status = runFamily(fit.family, command, out, err);
        worst = std::max(worst, status);
        if (status != kExitUsage) {
            out << "picture  " << picture << '\n';
        }
        out << '\n';
    }
    return worst;
}

}  // namespace korfit_cli
