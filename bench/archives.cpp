// Data archive lookups and the start-up text load.
//   bench_archives [--benchmark_filter=...]; the sample folder is $OT2_SAMPLE_DIR or build/sample-pristine.
#include "base/file.h"
#include "shell/main.h"
#include "base/strtab.h"
#include "base/vocab.h"

#include <benchmark/benchmark.h>

#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int ARCHIVE_ENTRIES = 10000;
constexpr int OPENED = 1000;

std::string entry_name(int i) { return "Entry_" + std::to_string(i) + ".bin"; }

// A folder with one archive of 10,000 small zlib entries, opened as the game opens it.
struct BigArchive {
    fs::path folder;
    fs::path old_cwd = fs::current_path();
    BigArchive()
    {
        folder = fs::temp_directory_path() / ("ot2bench" + std::to_string(::getpid()));
        fs::create_directories(folder / "data");
        fs::current_path(folder);
        std::vector<DatWriterEntry> entries;
        for (int i = 0; i < ARCHIVE_ENTRIES; ++i) {
            std::string text = "small entry number " + std::to_string(i) + " with a little text in it";
            entries.push_back({entry_name(i), std::vector<uint8_t>(text.begin(), text.end()), true});
        }
        std::string error;
        if (!write_dat_archive("data/big.dat", "bench", entries, &error)) std::abort();
        close_data_archives();
        open_data_archives();
    }
    ~BigArchive()
    {
        close_data_archives();
        fs::current_path(old_cwd);
        fs::remove_all(folder);
    }
};

void BM_OpenThousandEntriesOfTenThousand(benchmark::State& state)
{
    BigArchive archive;
    std::vector<std::string> paths;
    for (int k = 0; k < OPENED; ++k) paths.push_back("BENCH/" + entry_name((k * 7919) % ARCHIVE_ENTRIES));
    for (auto _ : state) {
        for (const std::string& p : paths) {
            DataFile fd;
            datafile_open(fd, p);
            benchmark::DoNotOptimize(fd.data.get());
        }
    }
    state.SetItemsProcessed(state.iterations() * OPENED);
}
BENCHMARK(BM_OpenThousandEntriesOfTenThousand)->Unit(benchmark::kMillisecond);

// The lookup alone: the hashed index against a linear scan of the names without regard to
// case, as a directory walk would do it.
std::vector<std::string> lookup_keys()
{
    std::vector<std::string> keys;
    for (int k = 0; k < OPENED; ++k) keys.push_back("entry_" + std::to_string((k * 7919) % ARCHIVE_ENTRIES) + ".bin");
    return keys;
}

void BM_LookupByHash(benchmark::State& state)
{
    BigArchive archive;
    DatArchive& a = *dat_archives;
    std::vector<std::string> keys = lookup_keys();
    for (auto _ : state)
        for (const std::string& k : keys) benchmark::DoNotOptimize(a.name_index.find(k));
    state.SetItemsProcessed(state.iterations() * OPENED);
}
BENCHMARK(BM_LookupByHash)->Unit(benchmark::kMicrosecond);

void BM_LookupByLinearScan(benchmark::State& state)
{
    BigArchive archive;
    DatArchive& a = *dat_archives;
    std::vector<std::string> keys = lookup_keys();
    for (auto _ : state)
        for (const std::string& k : keys) {
            int found = -1;
            for (int i = 0; a.entry_names[static_cast<size_t>(i)]; ++i)
                if (::strcasecmp(a.entry_names[static_cast<size_t>(i)], k.c_str()) == 0) {
                    found = i;
                    break;
                }
            benchmark::DoNotOptimize(found);
        }
    state.SetItemsProcessed(state.iterations() * OPENED);
}
BENCHMARK(BM_LookupByLinearScan)->Unit(benchmark::kMicrosecond);

std::string sample_folder()
{
    if (const char* env = std::getenv("OT2_SAMPLE_DIR")) return env;
    return (fs::path(__FILE__).parent_path().parent_path() / "build" / "sample-pristine").string();
}

// Start-up: archives, the eighteen text table files, the vocabulary lists, the five string
// tables and the info strings of the sample data.
void BM_StartUpTextLoad(benchmark::State& state)
{
    fs::path old = fs::current_path();
    fs::current_path(sample_folder());
    LanguageId = 1;
    for (auto _ : state) {
        close_data_archives();
        clear_string_table();
        clear_info_strings();
        open_data_archives();
        load_game_texts();
        load_start_up_string_tables();
        load_info_strings();
    }
    close_data_archives();
    fs::current_path(old);
}
BENCHMARK(BM_StartUpTextLoad)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
