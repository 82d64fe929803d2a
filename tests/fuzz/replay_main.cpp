// Feeds every file of the given folders (or files) to the fuzz target once, so the corpus
// runs as a regression test under any compiler.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

static void run_file(const fs::path& path, int& count)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    ++count;
}

int main(int argc, char** argv)
{
    int count = 0;
    // Absolute before the first input: some targets move into a working folder of their own.
    std::vector<fs::path> paths;
    for (int i = 1; i < argc; ++i) paths.push_back(fs::absolute(argv[i]));
    for (const fs::path& p : paths) {
        if (fs::is_directory(p)) {
            std::vector<fs::path> files;
            for (const auto& e : fs::recursive_directory_iterator(p))
                if (e.is_regular_file()) files.push_back(e.path());
            std::sort(files.begin(), files.end());
            for (const auto& f : files) run_file(f, count);
        } else if (fs::is_regular_file(p)) {
            run_file(p, count);
        } else {
            std::fprintf(stderr, "replay: no such corpus: %s\n", p.c_str());
            return 1;
        }
    }
    if (count == 0) {
        std::fprintf(stderr, "replay: empty corpus\n");
        return 1;
    }
    std::printf("replayed %d inputs\n", count);
    return 0;
}
