// Runs every file of a corpus folder through LLVMFuzzerTestOneInput once, for
// builds without libFuzzer: the seed corpus becomes an ordinary test.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR...\n", argv[0]);
        return 2;
    }
    size_t runs = 0;
    for (int a = 1; a < argc; ++a) {
        std::error_code ec;
        // With the error_code overload an unreadable folder is reported here instead of throwing.
        // It ends the whole run with status 1, so folders named after it are not replayed.
        std::filesystem::directory_iterator it(argv[a], ec);
        if (ec) {
            std::fprintf(stderr, "%s: %s\n", argv[a], ec.message().c_str());
            return 1;
        }
        std::vector<std::filesystem::path> files;
        for (const auto& e : it)
            if (e.is_regular_file()) files.push_back(e.path());
        // A directory iterator gives its entries in no fixed order; sorting makes repeated runs
        // meet the inputs in the same sequence.
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++runs;
        }
    }
    std::printf("replayed %zu inputs\n", runs);
    // Folders without a single regular file give a failing status, so a missing seed corpus does
    // not pass as a test.
    return runs == 0 ? 1 : 0;
}
