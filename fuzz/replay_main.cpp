// Runs a fuzz harness over saved inputs without libFuzzer, so that the
// normal build's test run replays the corpus and the regression inputs:
//
//     korfit_fuzz_<entry> [-option ...] <file or directory> ...
//
// Every file named, and every regular file in every directory named, is
// passed to LLVMFuzzerTestOneInput once. Arguments starting with '-' are
// libFuzzer options and are ignored, so the same command line works with the
// libFuzzer build (where -runs=0 makes it replay instead of fuzz).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void replay(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.starts_with("-")) {
            continue;
        }
        const std::filesystem::path path(argument);
        if (std::filesystem::is_directory(path)) {
            std::vector<std::filesystem::path> files;
            for (const auto& item : std::filesystem::directory_iterator(path)) {
                if (item.is_regular_file()) {
                    files.push_back(item.path());
                }
            }
            std::sort(files.begin(), files.end());
            for (const auto& file : files) {
                replay(file);
                ++replayed;
            }
        } else if (std::filesystem::is_regular_file(path)) {
            replay(path);
            ++replayed;
        } else {
            std::fprintf(stderr, "no such file or directory: %s\n", argument.c_str());
            return 2;
        }
    }
    std::printf("replayed %d inputs\n", replayed);
    return 0;
}
