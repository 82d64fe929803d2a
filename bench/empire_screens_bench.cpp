// One frame of the trade screen (full offer lists, a chosen offer with its turning model, the
// ticker), of the spy screen (twelve agents on the ring, a report up) and of the diplomacy screen
// (six negotiators, a category's cascade held open) at 1024x768 on the software device with the
// sample game's content, at the machine's raster threads; and the diplomacy lists' pass alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench_folder.h"
#include "keep_frame.h"
#include "display/ddutil.h"
#include "display/render_state.h"
#include "empire/diplomac.h"
#include "empire/spy.h"
#include "empire/trade.h"
#include "empirescreens/diplomacy_screen.h"
#include "empirescreens/diplomacy_texts.h"
#include "empirescreens/offer_menus.h"
#include "empirescreens/spy_screen.h"
#include "empirescreens/trade_screen.h"
#include "engine3d/models.h"
#include "engine3d/rotate.h"
#include "gamestate/calendar.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "platform/display.h"
#include "shell/main.h"
#include "base/screen_state.h"
#include "base/file.h"

namespace {

std::string sample_folder()
{
    return (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "sample").string();
}

bool open_sample(benchmark::State& state, BenchFolder&)
{
    namespace fs = std::filesystem;
    const std::string sample = sample_folder();
    if (!fs::exists(sample + "/vector/trade")) {
        state.SkipWithError("no sample data");
        return false;
    }
    for (const char* name : {"vector", "textures", "screen", "sounds", "anim"}) fs::create_symlink(sample + "/" + name, name);
    if (!set_display_mode(1024, 768, 16)) {
        state.SkipWithError("no display mode");
        return false;
    }
    create_root_scene();
    EN = 1;
    return true;
}

void BM_TradeScreenFrame(benchmark::State& state)
{
    BenchFolder folder("ot2_trade_bench");
    if (!open_sample(state, folder)) return;
    trade_market = TradeMarket{};
    for (int s = 0; s < MARKET_SLOTS; ++s) {
        TervTipus& o = trade_market.offers[s];
        std::snprintf(o.tNev, sizeof o.tNev, "Offer %d", s);
        o.tTipus = static_cast<int16_t>(1 + s % 2);
        o.tAr = 1000 + 37 * s;
        o.tKamuDarab = 1 + s % 9;
        o.tAlap = 5;
        o.tEredetiTulaj = 1;
    }
    trade_market.count = MARKET_SLOTS;
    push_ticker_line(0, 90);
    current_screen = SCREEN_TRADE;
    trade_screen = TradeScreenState{};
    trade_screen.open = true;
    load_trade_scene();
    trade_screen.selected_row = 2;
    apply_trade_window_rule();
    take_trade_offer();
    load_trade_offer_model(5, 1);
    for (auto _ : state) {
        animate_exchange_screen();
        draw_trade_panel();
        draw_exchange_screen();
        end_scene();
        benchmark::DoNotOptimize(back_buffer->pixels.data());
    }
    keep_frame();
    release_trade_offer_model();
    release_trade_scene();
    free_model_cache();
    release_display_objects(1);
    current_screen = 0;
}
BENCHMARK(BM_TradeScreenFrame)->Unit(benchmark::kMillisecond);

void BM_SpyScreenFrame(benchmark::State& state)
{
    BenchFolder folder("ot2_spy_bench");
    if (!open_sample(state, folder)) return;
    spy_slot_count[1] = SPY_SLOTS;
    for (int j = 1; j <= SPY_SLOTS; ++j) {
        KemTipus& k = spy_table[1][j];
        k = spy_race_templates[1 + j % 8];
        std::snprintf(k.sNev, sizeof k.sNev, "Agent %d", j);
        k.sStatusz = static_cast<int16_t>(1 + j % 4);
        k.sFaj = static_cast<uint8_t>(1 + j % 8);
    }
    // An applicant's report waits (set directly: the report log posts no message here).
    spy_reports[0] = KemBeszolasTipus{};
    spy_reports[0].MiTortent = 2;
    spy_reports[0].Kem = 3;
    KemHanyBeszolas = 1;
    current_screen = SCREEN_SPY;
    spy_screen = SpyScreenState{};
    spy_screen.open = true;
    spy_screen.slide = 50;
    load_spy_scene();
    pop_next_spy_report();
    for (auto _ : state) {
        animate_spy_screen();
        update_spy_screen_buttons();
        refresh_spy_screen();
        end_scene();
        benchmark::DoNotOptimize(back_buffer->pixels.data());
    }
    keep_frame();
    release_spy_scene();
    free_model_cache();
    release_display_objects(1);
    current_screen = 0;
}
BENCHMARK(BM_SpyScreenFrame)->Unit(benchmark::kMillisecond);

// Six negotiators met and at peace; the screen entered without its opening and the mouse held
// on the exchange category, dragged into its money list, so the cascade stays open.
bool open_diplomacy(benchmark::State& state, BenchFolder& folder)
{
    if (!open_sample(state, folder)) return false;
    // The lists as a new game has them: the run before this one left its cascade behind.
    std::memset(offer_menus, 0, sizeof offer_menus);
    keep_zone = 0;
    std::filesystem::create_symlink(sample_folder() + "/diplomac", "diplomac");
    // Texts of a few letters, so that the lists have their widths.
    for (int sec = 1; sec <= 10; ++sec)
        for (int e = 1; e <= 14; ++e) TextTable[6][sec][e] = "Text " + std::to_string(sec) + "." + std::to_string(e);
    for (int k = 1; k <= 12; ++k) TextTable[4][3][k] = "Category " + std::to_string(k);
    for (int e = 0; e < 19; ++e) {
        BirodalomEl[e] = e >= 1 && e <= 8;
        PlayerFaj[e] = uint8_t(e >= 1 && e <= 8 ? e : 1);
        for (int k = 1; k <= 8; ++k) {
            BirodalomIsmeri[e][k] = 1;
            Viszony[e][k].vSzovetsegiAllapot = STATE_PEACE;
            Viszony[e][k].vViszony = RELATION_NEUTRAL;
        }
    }
    diplomacy_contact_count = 6;
    for (int i = 0; i < 6; ++i) {
        diplomacy_contacts[i] = DiplomacyContact{};
        diplomacy_contacts[i].empire = i + 2 == 5 ? 8 : i + 2;
        diplomacy_contacts[i].accepts_calls = 1;
    }
    GameTime = 100000;
    game_running = 1;
    current_screen = SCREEN_DIPLOMACY;
    reset_diplomacy_screen_for_visit(false);
    load_diplomacy_scene();
    // As the player does it: hover the category, press, drag into its list's first entry.
    auto frame = [](int list, int i, bool down, bool pressed) {
        OfferMenu& m = offer_menus[list];
        clamp_offer_menu(m);
        int x = 0, y = 0;
        offer_entry_position(m, i, x, y);
        mouse_x = x + 1, mouse_y = y + offer_menu_line_height(m) / 2;
        mouse_button_down = mouse_left_down = down;
        mouse_pressed = mouse_buttons_changed = pressed;
        mouse_released = 0;
        diplomacy_screen_input();
        draw_registered_offer_menus();
        end_scene();
    };
    frame(0, 2, false, false);
    frame(0, 2, false, false);
    frame(0, 2, true, true);
    frame(0, 2, true, false);
    const int list = offer_menus[0].items[2].submenu;
    if (list < 0 || diplomacy_screen.category_menu != list) {
        state.SkipWithError("the exchange category opens no list");
        return false;
    }
    frame(list, 0, true, false);
    frame(list, 0, true, false);
    return true;
}

void close_diplomacy()
{
    release_diplomacy_scene();
    mouse_button_down = mouse_left_down = mouse_pressed = mouse_buttons_changed = 0;
    diplomacy_contact_count = 0;
    diplomacy_selected_contact = -1;
    diplomacy_screen = DiplomacyScreenState{};
    game_running = 0;
    free_model_cache();
    release_display_objects(1);
    current_screen = 0;
}

void BM_DiplomacyScreenFrame(benchmark::State& state)
{
    BenchFolder folder("ot2_diplomacy_bench");
    if (!open_diplomacy(state, folder)) return;
    for (auto _ : state) {
        animate_diplomacy_screen();
        refresh_diplomacy_screen();
        end_scene();
        benchmark::DoNotOptimize(back_buffer->pixels.data());
    }
    keep_frame();
    state.counters["lists_open"] = offer_menu_registered_count;
    close_diplomacy();
}
BENCHMARK(BM_DiplomacyScreenFrame)->Unit(benchmark::kMillisecond);

// The input pass of a frame with the cascade open: the lists rebuilt, placed and hit-tested,
// and their texts drawn.
void BM_DiplomacyListsPass(benchmark::State& state)
{
    BenchFolder folder("ot2_diplomacy_lists_bench");
    if (!open_diplomacy(state, folder)) return;
    for (auto _ : state) {
        diplomacy_screen_input();
        draw_registered_offer_menus();
        benchmark::DoNotOptimize(offer_menu_registered_count);
    }
    state.counters["lists_open"] = offer_menu_registered_count;
    end_scene();
    close_diplomacy();
}
BENCHMARK(BM_DiplomacyListsPass)->Unit(benchmark::kMicrosecond);

// A message text looked up in a 200 KB text file, as the diplomacy screen does every frame for
// a received message: the last key of the file, with its three variants.
void BM_DiplomacyTextLookup(benchmark::State& state)
{
    std::string file;
    for (int i = 0; file.size() < 200000; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "#%03d/%03d/%03d\r\n", i % 7, i / 7 % 1000, i % 7);
        file += std::string(key) + "- Some words of the message #1# sends about #2# and #3#.\r\n";
    }
    for (int v = 0; v < 3; ++v) file += "#999/999/999\r\n- The variant that is looked up, for #1# and #2#.\r\n";
    DiplomacyTextPanel panel;
    for (auto _ : state) {
        build_diplomacy_text(file, panel, 999, 999, 999, -1, "Ruhmani", "20000 credits", "", false, 5000);
        benchmark::DoNotOptimize(panel.lines[0][0]);
    }
}
BENCHMARK(BM_DiplomacyTextLookup)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
