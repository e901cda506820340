// korfit: fits lines, shapes and transforms to points read from text files,
// prints the result and draws it. Built on the library's exported C
// interface only, as any caller would use it.
#include <iostream>
#include <string>
#include <vector>

#include "run.h"

#ifndef KORFIT_VERSION
#  define KORFIT_VERSION "unknown"
#endif

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        korfit_cli::printUsage(std::cerr);
        std::cerr << "Try 'korfit --help'.\n";
        return korfit_cli::kExitUsage;
    }
    const std::string& command = args[0];
    const std::span<const std::string> rest(args.begin() + 1, args.end());
    if (command == "--help" || command == "-h" || command == "help") {
        korfit_cli::printHelp(std::cout);
        return 0;
    }
    if (command == "--version") {
        std::cout << "korfit " KORFIT_VERSION "\n";
        return 0;
    }
    if (command == "demo") {
        return korfit_cli::runDemo(rest, std::cout, std::cerr);
    }
    if (command.starts_with("-")) {
        std::cerr << "korfit: unknown option '" << command << "' (a family comes first)\n";
        korfit_cli::printUsage(std::cerr);
        return korfit_cli::kExitUsage;
    }
    return korfit_cli::runFamily(command, rest, std::cout, std::cerr);
}
