// Loads every seed of a fuzz target's corpus folders with the target's own load and fails
// when one that should load is refused: a stale seed tests only the first check of a load.
// Seeds named "refused_*" are damaged on purpose and must be refused.
//   check_fuzz_seeds save_loader|snapshot_reader|scenario_reader FOLDER...
#include "seed_loads.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    using Load = bool (*)(const uint8_t*, size_t);
    static const struct {
        const char* target;
        Load load;
    } loads[] = {{"save_loader", fuzz_support::load_saved_game_input},
                 {"snapshot_reader", fuzz_support::load_snapshot_input},
                 {"scenario_reader", fuzz_support::load_scenario_input}};
    Load load = nullptr;
    for (const auto& l : loads)
        if (argc > 1 && std::strcmp(argv[1], l.target) == 0) load = l.load;
    if (!load || argc < 3) {
        std::fprintf(stderr, "usage: check_fuzz_seeds save_loader|snapshot_reader|scenario_reader FOLDER...\n");
        return 2;
    }
    std::vector<fs::path> files;
    for (int i = 2; i < argc; ++i) {
        fs::path folder = fs::absolute(argv[i]);
        if (!fs::is_directory(folder)) {
            std::fprintf(stderr, "check_fuzz_seeds: no such folder: %s\n", folder.c_str());
            return 1;
        }
        for (const auto& e : fs::directory_iterator(folder))
            if (e.is_regular_file()) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    int failed = 0;
    for (const fs::path& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool refused_on_purpose = path.filename().string().rfind("refused_", 0) == 0;
        const bool loaded = load(bytes.data(), bytes.size());
        if (loaded == refused_on_purpose) {
            std::printf("%s: %s (%s)\n", path.c_str(), loaded ? "loaded, but it is damaged on purpose" : "refused",
                        argv[1] == std::string("scenario_reader") ? scenario_error_text.c_str() : save_error_text.c_str());
            ++failed;
        }
    }
    std::printf("%zu seeds, %d not as expected\n", files.size(), failed);
    return failed == 0 && !files.empty() ? 0 : 1;
}
