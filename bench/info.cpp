// Messages and information: laying out a 9,998-byte message text (aim 0.5 ms) and the monthly
// statistics sample of eight empires (aim 50 us), and the galaxy picture's radar of 200
// ellipses (aim 2 ms); the message and information screens' frames at 1024x768 on the software
// device with the sample folder's models (aim 8 ms each).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "keep_frame.h"
#include "../tests/starmap/starmap_scene.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/render_state.h"
#include "empire/diplomac.h"
#include "engine3d/models.h"
#include "gamestate/fleets.h"
#include "infoscreen/info_scene.h"
#include "infoscreen/info_screen.h"
#include "shell/main.h"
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
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before load_message_texts runs. The number in the name has to agree with the record's id,
    // 1042.
    std::ofstream("uzenetek/txt1042.txt", std::ios::binary) << text;
    message_count = 1;
    std::memset(&message_queue_records[0], 0, sizeof message_queue_records[0]);
    message_queue_records[0].id = 1042;
    std::snprintf(message_queue_records[0].aliases[1], MESSAGE_ALIAS_SIZE, "Zed");
    selected_index = 0;
    load_message_texts();
    for (auto _ : state) {
        // Emptied in each iteration so that every layout starts from the same blank page;
        // page_bytes below is then the size of one layout, not a sum over the iterations.
        message_page.clear();
        layout_whole_message_part(1);
        benchmark::DoNotOptimize(message_page.data());
    }
    state.counters["text_bytes"] = static_cast<double>(message_text_buffer.size());
    state.counters["page_bytes"] = static_cast<double>(message_page.size());
    // The message state is global and outlives this row, so the list is put back to empty with
    // nothing selected.
    message_count = 0;
    selected_index = -1;
}
BENCHMARK(BM_LayOutAFullMessageText)->Unit(benchmark::kMicrosecond);

void BM_MonthlyStatisticsSample(benchmark::State& state)
{
    HanyBolygo = 150;
    for (int p = 1; p <= HanyBolygo; ++p) {
        // Owners run through 0 to 8: planet 9 gets 0, planet 10 gets 1. Of the 150 planets 16 have
        // owner 0, and the eight empires hold 16 or 17 each.
        Bolygok[p].pTulaj = static_cast<uint8_t>(p % 9);
        Bolygok[p].pOldTax = p * 10;
        Bolygok[p].pLakossag = p * 1000;
    }
    for (int e = 1; e <= 8; ++e) BirodalomEl[e] = 1;
    // Reset once, outside the loop: each iteration records on top of the samples before it, not
    // into fresh tables.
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
    // 37 and 91 share no factor with 600, so no two of the 200 radars have the same first or
    // second coordinate. For i = 20 the entry is 140, 20, size 36, and the flag is set because i
    // is even.
    for (int i = 0; i < 200; ++i)
        radars.push_back({float(i * 37 % 600), float(i * 91 % 600), float(20 + i * 13 % 61), i % 2 == 0});
    for (auto _ : state) {
        // The picture comes back as a new vector in every iteration, so providing its storage is
        // part of the measured time.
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
    // The loop above stops at the first line that reaches 100,000 bytes, so the text is cut back
    // to exactly that size; the last line may end in the middle.
    file.resize(100000);
    const int heights[5] = {0, 7, 9, 11, 13};
    for (auto _ : state) {
        // Both stages are timed together: the raw text is formatted into a page, and the line
        // table is then built from that page with the five heights.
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
    // The eight commands are repeated 25 times, which makes 200; the COUNT added after the loop is
    // one more, at the very end of the script.
    for (int i = 0; i < 200; ++i) script += commands[i % 8];
    script += "<COUNT 999999>";
    // Default hooks replace any that were set earlier, so the row does not depend on what ran
    // before it.
    tutorial_hooks = TutorialHooks{};
    for (auto _ : state) {
        // The script is started anew in every iteration, so that each step meets the whole set-up
        // again. The time therefore includes the start as well as the step.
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
    // Every tenth entry, from entry 0 on, carries a key; the others stay zeroed, so the parser
    // meets entries of both sorts.
    for (size_t i = 0; i < entries.size(); i += 10) {
        entries[i].has_keys = 1;
        entries[i].key_codes[0] = 65;
    }
    // The input is produced by the recording writer itself, once and outside the timed loop, so
    // only the parsing is measured.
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

namespace {

std::string sample_folder()
{
    // Resolves the running program's own path through Linux's /proc and goes up two levels:
    // /w/bin/info gives /w/sample. The path is absolute, so it stays valid when the working
    // directory changes.
    return (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "sample").string();
}

bool open_screen_display(benchmark::State& state, const std::string& sample)
{
    // One model file stands for the whole sample folder. The check comes before the display is set
    // up, so a skipped row has no display objects to release. On false the row is already marked
    // as skipped and the caller has to return at once.
    if (!std::filesystem::exists(sample + "/vector/info/info.xv")) {
        state.SkipWithError("no sample data");
        return false;
    }
    if (!set_display_mode(1024, 768, 16)) {
        state.SkipWithError("no display mode");
        return false;
    }
    // The bounds are inclusive, hence 1023 and 767 for a 1024x768 picture.
    clip_rect = ClipRect{0, 1023, 0, 767};
    apply_clip_viewport();
    create_root_scene();
    starmap_scene::link_sample(sample);
    return true;
}

void close_screen_display()
{
    // The scene is ended first, so that drawing is finished before the models and display objects
    // it uses are released.
    end_scene();
    free_model_cache();
    release_display_objects(1);
    current_screen = 0;
}

// The information screen with four planet rows and a fleet of the local empire, the panels
// open, the chart of kind 0, all eight tabs met.
void BM_InformationScreenFrame1024(benchmark::State& state)
{
    const std::string sample = sample_folder();
    BenchFolder folder("ot2_info_bench");
    if (!open_screen_display(state, sample)) return;
    // The planet table is global, and the statistics row leaves owners in it after setting
    // HanyBolygo back to 0. Without the clearing, planets 5 to 8 would still count as owned here.
    std::memset(Bolygok, 0, sizeof Bolygok);
    reset_fleet_tables();
    EN = 1;
    HanyBolygo = 8;
    for (int p = 1; p <= 4; ++p) {
        Bolygok[p].pTulaj = 1;
        Bolygok[p].pFelszin = uint8_t(p);
        Bolygok[p].pHangulat = p == 2 ? 100 : 500; // one alarm light
        std::snprintf(Bolygok[p].pNev, sizeof Bolygok[p].pNev, "Planet %d", p);
    }
    create_fleet("Fleet", 1, 0, 10, 10, 1);
    for (int e = 1; e <= 8; ++e) BirodalomIsmeri[1][e] = 1, BirodalomEl[e] = 1;
    info_viewed_empire = 1;
    info_list_offset = 0;
    info_statistics_page = 1;
    current_screen = SCREEN_INFO;
    info_screen = InfoScreenState{};
    info_screen.panels_open = 1;
    info_screen.slide = 45;
    info_screen.text_intensity = 100;
    // Called once the planets, the fleet and the viewed empire are in place, since the rows are
    // gathered from that state.
    list_empire_planets();
    setup_info_scene();
    for (auto _ : state) {
        draw_info_2d();
        end_scene();
        // Animation runs after the frame is closed, so it prepares the next frame; its cost is
        // still counted in this one.
        animate_info_scene();
    }
    keep_frame();
    close_screen_display();
}
BENCHMARK(BM_InformationScreenFrame1024)->Unit(benchmark::kMillisecond);

// The message screen entered without transitions, then shown at frame value 30: the list,
// the page, the frame model and the video overlay.
void BM_MessageScreenFrame1024(benchmark::State& state)
{
    const std::string sample = sample_folder();
    BenchFolder folder("ot2_message_bench");
    if (!open_screen_display(state, sample)) return;
    // Registration has to come before the screen_handlers lookup below, which is how this row
    // reaches the screen's enter and render steps.
    register_message_screen();
    screen_transitions_enabled = 0;
    previous_screen = SCREEN_STARMAP;
    current_screen = SCREEN_MESSAGES;
    const ScreenHandlers* h = screen_handlers(SCREEN_MESSAGES);
    if (!h || !h->enter_load || !h->render) return state.SkipWithError("no message screen");
    h->enter_load();
    // Set after enter_load, so that this value holds whatever the load step put there. Loading is
    // done once and is not timed; the loop measures rendering alone.
    message_screen.frame_value = 30;
    for (auto _ : state) {
        h->render();
        end_scene();
    }
    keep_frame();
    // No leave step: without a sound device its cue stops would fail.
    close_screen_display();
}
BENCHMARK(BM_MessageScreenFrame1024)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
