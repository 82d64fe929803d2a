// Messages and information: laying out a 9,998-byte message text (aim 0.5 ms) and the monthly
// statistics sample of eight empires (aim 50 us), and the galaxy picture's radar of 200
// ellipses (aim 2 ms). The two screens' frames are not measured here.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "info/help.h"
#include "info/info.h"
#include "info/tutorial.h"
#include "info/message_files.h"
#include "info/messages.h"
#include "messagescreen/message_screen.h"

namespace {

void BM_LayOutAFullMessageText(benchmark::State& state)
{
    BenchFolder folder("ot2_bench_info");
    std::filesystem::create_directories("uzenetek");
    std::string text = "01 0000 05 TE #2\r\n";
    for (int line = 0; text.size() < MESSAGE_FILE_LIMIT - 80; ++line)
        text += line % 5 == 0 ? "+ A ~pnew~s paragraph of #1# begins with these words,\r\n"
                              : "- and goes on with more words than a page line holds, says #1#.\r\n";
    std::ofstream("uzenetek/txt1042.txt", std::ios::binary) << text;
    message_count = 1;
    std::memset(&message_queue_records[0], 0, sizeof message_queue_records[0]);
    message_queue_records[0].id = 1042;
    std::snprintf(message_queue_records[0].aliases[1], MESSAGE_ALIAS_SIZE, "Zed");
    selected_index = 0;
    load_message_texts();
    for (auto _ : state) {
        message_page.clear();
        layout_whole_message_part(1);
        benchmark::DoNotOptimize(message_page.data());
    }
    state.counters["text_bytes"] = static_cast<double>(message_text_buffer.size());
    state.counters["page_bytes"] = static_cast<double>(message_page.size());
    message_count = 0;
    selected_index = -1;
}
BENCHMARK(BM_LayOutAFullMessageText)->Unit(benchmark::kMicrosecond);

void BM_MonthlyStatisticsSample(benchmark::State& state)
{
    HanyBolygo = 150;
    for (int p = 1; p <= HanyBolygo; ++p) {
        Bolygok[p].pTulaj = static_cast<uint8_t>(p % 9);
        Bolygok[p].pOldTax = p * 10;
        Bolygok[p].pLakossag = p * 1000;
    }
    for (int e = 1; e <= 8; ++e) BirodalomEl[e] = 1;
    reset_info_statistics();
    for (auto _ : state) {
        record_info_statistics(0);
        benchmark::DoNotOptimize(statistics_smoothed);
    }
    HanyBolygo = 0;
}
void BM_GalaxyPictureWithTwoHundredRadars(benchmark::State& state)
{
    // Radars of 20 to 80 spread over the galaxy, half of them fleets.
    std::vector<MessageMapRadar> radars;
    for (int i = 0; i < 200; ++i)
        radars.push_back({float(i * 37 % 600), float(i * 91 % 600), float(20 + i * 13 % 61), i % 2 == 0});
    for (auto _ : state) {
        std::vector<uint8_t> rgb = message_map_radar(radars);
        benchmark::DoNotOptimize(rgb.data());
    }
}
BENCHMARK(BM_GalaxyPictureWithTwoHundredRadars)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_MonthlyStatisticsSample)->Unit(benchmark::kMicrosecond);

void BM_FormatAHundredKilobyteHelpPage(benchmark::State& state)
{
    std::string file;
    for (int i = 0; file.size() < 100000; ++i)
        file += (i % 7 == 0 ? "*<C5><F3>Heading " : "+<C1>Words of the help page, wrapped at the width ") +
                std::to_string(i) + " <C12>tag\r\n";
    file.resize(100000);
    const int heights[5] = {0, 7, 9, 11, 13};
    for (auto _ : state) {
        std::string page = format_help_page(file.data(), file.size());
        std::vector<HelpLine> lines = build_help_line_table(page, heights);
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_FormatAHundredKilobyteHelpPage)->Unit(benchmark::kMillisecond);

void BM_TutorialStepRunningATwoHundredCommandSetUp(benchmark::State& state)
{
    std::string script;
    const char* const commands[] = {"<DISABLE ALL SCREENS>", "<ENABLE SCREEN 2>", "<DISABLE BUILDING 7>",
                                    "<ENABLE ALL BUILDINGS>", "<DISABLE COLONY>", "<AT 100, 200>",
                                    "<SET MAIN BOLYGONEV \"Tessa Prime\">", "<CHAPTER>"};
    for (int i = 0; i < 200; ++i) script += commands[i % 8];
    script += "<COUNT 999999>";
    tutorial_hooks = TutorialHooks{};
    for (auto _ : state) {
        start_tutorial_from_text("bench", 1, script);
        step_tutorial();
        benchmark::DoNotOptimize(tutorial.position);
    }
    end_tutorial(1);
}
BENCHMARK(BM_TutorialStepRunningATwoHundredCommandSetUp)->Unit(benchmark::kMicrosecond);

void BM_LoadAFiftyThousandEntryRecording(benchmark::State& state)
{
    std::vector<TutorialMouseEvent> entries(INPUT_RECORDING_CAPACITY, TutorialMouseEvent{});
    for (size_t i = 0; i < entries.size(); i += 10) {
        entries[i].has_keys = 1;
        entries[i].key_codes[0] = 65;
    }
    std::vector<uint8_t> bytes = mouse_recording_bytes(entries.data(), int(entries.size()));
    std::vector<TutorialMouseEvent> out;
    std::string error;
    for (auto _ : state) {
        parse_mouse_recording(bytes.data(), bytes.size(), out, error);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_LoadAFiftyThousandEntryRecording)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
