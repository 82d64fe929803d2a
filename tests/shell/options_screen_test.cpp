// The options and load/save screen: slider arithmetic, the slot list, presets, the option
// rows, zone states, the opening stages, the bar lines and the pause state around a visit.
#include "display/ddutil.h"
#include "display/grafika.h"
#include "engine3d/scene.h"
#include "engine3d/rotate.h"
#include "engine3d/texcache.h"
#include "gamestate/planets.h"
#include "gamestate/lockstep.h"
#include "audio/mpeg.h"
#include "gamestate/save.h"
#include "info/tutorial.h"
#include "platform/events.h"
#include "loop_support.h"
#include "base/options.h"
#include "shell/options_screen.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

using ot2test::ScopedEnv;
using ot2test::TempDir;

namespace {

// A fresh working folder and registry, the shell's state reset, and the option table and
// settings put back afterwards.
class OptionsScreen : public ::testing::Test {
protected:
    // Declared before registry because the registry path is built from it. Members are built in
    // this order and destroyed in reverse, so the folder outlives the environment setting that
    // points into it.
    TempDir dir;
    ScopedEnv registry{"OT2_REGISTRY", dir.file("registry.txt").c_str()};
    OptionRecord saved_table[OPTION_COUNT];
    // These initialisers run when the fixture is constructed, before SetUp writes its own values,
    // so they hold what the test found. The option table is an array and is copied in SetUp
    // instead, before any test body can change it.
    int saved_slot = save_slot, saved_page = options_page, saved_preset = detail_preset;
    int saved_music = music_volume, saved_sound = sound_volume, saved_gamma = gamma_setting;
    uint8_t saved_gamma_available = gamma_available;
    int saved_width = display_width, saved_height = display_height;

    void SetUp() override
    {
        ot2test::write_new_game_texts(dir.path()); // a load sets up a new game first
        std::memcpy(saved_table, option_table, sizeof option_table);
        reset_shell_state();
        std::memset(save_slot_list, 0, sizeof save_slot_list);
        quit_confirm_pending = 0;
        options_closing = 0;
        options_open_progress = 0;
        options_page = 1;
        save_slot = 1;
    }
    void TearDown() override
    {
        std::memcpy(option_table, saved_table, sizeof option_table);
        save_slot = saved_slot;
        options_page = saved_page;
        detail_preset = saved_preset;
        music_volume = saved_music;
        sound_volume = saved_sound;
        gamma_setting = saved_gamma;
        gamma_available = saved_gamma_available;
        display_width = saved_width;
        display_height = saved_height;
        options_closing = 0;
        quit_confirm_pending = 0;
        reset_shell_state();
    }

    // One pass of the run step on one of the screen's zones.
    static void run_on(int zone, bool down, bool changed, int x = 0, int y = 0)
    {
        // The same zone is given by its number on the screen and by its global number, 30 higher.
        // The two button flags together tell the steps apart: down and changed is a press, down
        // without changed is a hold or drag, and changed without down is a release. Zone 0 is used
        // for a pass over none of the zones.
        clicked_local_zone = zone;
        clicked_zone = zone + 30;
        mouse_button_down = down;
        mouse_buttons_changed = changed;
        mouse_x = x;
        mouse_y = y;
        options_screen_frame();
    }

    // Saves the current game state under the given name, at a path relative to the working folder,
    // so it needs the fixture's temporary folder. The ASSERT inside ends this helper, not the
    // calling test. The slot list in memory is not touched: callers run read_all_save_slot_headers
    // afterwards to see the new file.
    static void write_slot(int slot, const char* name)
    {
        // A loadable game: its planets have a surface, as every game's have.
        for (BolygoTipus& p : Bolygok)
            if (p.pFelszin == 0) p.pFelszin = 1;
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(save_game_to_bytes(name, bytes)) << save_error_text;
        std::filesystem::create_directories("saves");
        ot2test::write_file(save_slot_path(slot), std::string(bytes.begin(), bytes.end()));
    }
};

// The result is start + (to - from) * 100 / width, held to 0..100. The fraction must survive until
// the sum is made: from 100 to 99 on a width of 220 gives 50 - 0.45 = 49.55, so 49. Truncating the
// movement first would leave it at 50.
TEST_F(OptionsScreen, SliderDragFollowsTheMouseAcrossTheWidth)
{
    struct Case {
        int start, from, to, width, expected;
        const char* why;
    } cases[] = {
        {50, 100, 210, 220, 100, "110 units right on a 220-wide slider is half the range"},
        {50, 100, 0, 220, 4, "100 units left of 50 is 4.5, truncated"},
        {50, 100, -20, 220, 0, "left past the start stops at 0"},
        {90, 100, 400, 220, 100, "right past the end stops at 100"},
        {50, 100, 99, 220, 49, "a fraction below the start truncates toward zero"},
        {50, 100, 103, 220, 51, "a fraction above keeps the whole part"},
        {30, 100, 100, 220, 30, "no movement keeps the value"},
    };
    for (const Case& c : cases) EXPECT_EQ(slider_drag(c.start, c.from, c.to, c.width), c.expected) << c.why;
}

// The first pass presses at x = 100 and fixes the start of the drag at value 50; the next ones
// only move with the button held. At x = 210 the value is 50 + 110 * 100 / 220 = 100, and at -300
// it would fall far below 0 and is stopped there.
TEST_F(OptionsScreen, DraggingAVolumeSliderThroughTheRunStep)
{
    options_page = 0;
    // The flags depend on options_page, so the page is set first. Value and width are given by
    // hand, as this test never enters the screen.
    set_slider_flags_for_page();
    option_sliders[0].value = 50;
    option_sliders[0].width = 220;
    run_on(OPTIONS_ZONE_SLIDER0, true, true, 100, 110);
    EXPECT_TRUE(keep_zone);
    run_on(OPTIONS_ZONE_SLIDER0, true, false, 210, 110);
    EXPECT_EQ(option_sliders[0].value, 100);
    run_on(OPTIONS_ZONE_SLIDER0, true, false, -300, 110);
    EXPECT_EQ(option_sliders[0].value, 0);
}

// Being shown and being enabled are separate: page 1 shows the gamma slider even without gamma
// control, but it must then refuse the press. The same two mouse passes are run both ways, so
// gamma_available alone makes the difference between 50 and 100.
TEST_F(OptionsScreen, GammaSliderWithoutGammaControlDoesNotMove)
{
    options_page = 1;
    gamma_available = 0;
    set_slider_flags_for_page();
    ASSERT_TRUE(option_sliders[2].shown);
    ASSERT_FALSE(option_sliders[2].enabled);
    option_sliders[2].value = 50;
    option_sliders[2].width = 220;
    run_on(OPTIONS_ZONE_SLIDER0 + 2, true, true, 100, 110);
    run_on(OPTIONS_ZONE_SLIDER0 + 2, true, false, 210, 110);
    EXPECT_EQ(option_sliders[2].value, 50);
    // The refused press must not hold the zone either, or the later pass with the button down
    // would count as a drag.
    EXPECT_FALSE(keep_zone);

    gamma_available = 1;
    // The enabled flag is stored in the slider, so a change of gamma_available takes effect once
    // the flags are set again.
    set_slider_flags_for_page();
    run_on(OPTIONS_ZONE_SLIDER0 + 2, true, true, 100, 110);
    run_on(OPTIONS_ZONE_SLIDER0 + 2, true, false, 210, 110);
    EXPECT_EQ(option_sliders[2].value, 100);
}

// Rows are 12 units high and row n starts at 118 + 12 * n, so the row is (y - 118) / 12. For y =
// 183 that is 65 / 12 = 5, for 393 it is 275 / 12 = 22, and for 400 it is 23. Results below 1
// count as 1 and those above 24 as 24: y = 470 gives 29, so 24.
TEST_F(OptionsScreen, SlotRowsUnderTheMouse)
{
    struct Case {
        bool slot23, slot24;
        int y, expected;
        const char* why;
    } cases[] = {
        {false, false, 131, 1, "first row"},
        {false, false, 183, 5, "row 5 spans y 178 to 189"},
        {false, false, 100, 1, "above the list selects slot 1"},
        {false, false, 393, 22, "row 22 can always be chosen"},
        {false, false, 400, 9, "row 23 without a crash save keeps the old slot"},
        {true, false, 400, 23, "row 23 with a crash save"},
        {false, false, 470, 9, "below the last row without an autosave keeps the old slot"},
        {false, true, 470, 24, "below the last row counts as row 24"},
    };
    for (const Case& c : cases) {
        // None of the tested heights falls on row 9, so a 9 afterwards means that the choice was
        // refused and the old slot kept. Both exists flags are set in each pass, so nothing
        // carries over from the case before.
        save_slot = 9;
        save_slot_list[23].exists = c.slot23;
        save_slot_list[24].exists = c.slot24;
        select_save_slot_row(c.y);
        EXPECT_EQ(save_slot, c.expected) << c.why;
    }
    // Through the run step: the list holds the zone while the button is down.
    save_slot_list[23].exists = save_slot_list[24].exists = false;
    run_on(OPTIONS_ZONE_SLOTS, true, true, 450, 183);
    EXPECT_EQ(save_slot, 5);
    EXPECT_TRUE(keep_zone);
}

TEST_F(OptionsScreen, PresetsRewriteOnlyThePresetRows)
{
    // The rows a preset sets, with their low, medium and high values; every other row keeps
    // its value.
    struct Row {
        // The row numbers count from 1, while option_table counts from 0, hence the row - 1 in the
        // loops below. The values are indexed by preset: 0 low, 1 medium, 2 high.
        int row, values[3];
    } rows[] = {
        {7, {1, 0, 0}},  {9, {0, 0, 1}},  {10, {0, 1, 1}}, {11, {0, 1, 1}}, {12, {0, 0, 1}},
        {13, {0, 1, 2}}, {14, {0, 1, 1}}, {15, {0, 1, 2}}, {16, {0, 1, 1}},
    };
    // The order matters at the end: the last preset applied is 2, and that is the value looked for
    // in the registry file after the loop.
    for (int preset = 0; preset <= 2; ++preset) {
        int expected[OPTION_COUNT + 1];
        // -1 marks a row the preset must leave alone. It cannot be mistaken for a real value,
        // since those in the table start at 0.
        for (int row = 1; row <= OPTION_COUNT; ++row) expected[row] = -1;
        for (const Row& r : rows) expected[r.row] = r.values[preset];
        // Every row away from what it should end with, so an untouched row shows.
        int before[OPTION_COUNT + 1];
        for (int row = 1; row <= OPTION_COUNT; ++row) {
            OptionRecord& r = option_table[row - 1];
            int away = expected[row] < 0 ? 1 : expected[row];
            // Steps one on from the expected value and wraps within the row's range. With highest
            // 2 an expected 2 becomes 0, and with highest 1 an expected 0 becomes 1. An untouched
            // row has no expected value and starts from 1; before keeps what it was given for the
            // comparison.
            r.value = before[row] = (away + 1) % (r.highest + 1);
        }
        apply_detail_preset(preset);
        EXPECT_EQ(detail_preset, preset);
        for (int row = 1; row <= OPTION_COUNT; ++row)
            EXPECT_EQ(option_table[row - 1].value, expected[row] < 0 ? before[row] : expected[row])
                << "preset " << preset << " row " << row << " " << option_table[row - 1].name;
    }
    // The settings went to the registry.
    EXPECT_NE(ot2test::read_file(dir.file("registry.txt")).find("OptionsGfxDetail=2"), std::string::npos);
}

// Preset 3 is custom: it records that the rows are the player's own, so unlike presets 0 to 2 it
// must not write to the table.
TEST_F(OptionsScreen, CustomPresetKeepsTheRows)
{
    OptionRecord before[OPTION_COUNT];
    std::memcpy(before, option_table, sizeof before);
    options_page = 1;
    run_on(OPTIONS_ZONE_CUSTOM, true, true);
    EXPECT_EQ(detail_preset, 3);
    for (int row = 0; row < OPTION_COUNT; ++row) EXPECT_EQ(option_table[row].value, before[row].value) << row;
}

TEST_F(OptionsScreen, ClickingAThreeLevelRowWrapsToZeroAndMakesTheDetailCustom)
{
    options_page = 1;
    detail_preset = 2;
    OptionRecord& row = option_table[12]; // "OptionsBuildingRes", the 8th row of the graphics page
    // The wrap below holds for a row with three levels, 0 to 2. If the table changed, the test
    // should stop here rather than fail on a misleading value.
    ASSERT_EQ(row.highest, 2);
    row.value = 2;
    mouse_x = 100;
    // Rows are 15 units high, and the graphics page's list starts 100 lower than that of page 2.
    // Seven rows lie above the 8th, so it starts at 92 + 105 + 100 = 297, and the click lands at
    // 300, inside it.
    mouse_y = 92 + 15 * 7 + 100 + 3;
    mouse_pressed = 1;
    // The click raises the value by one, and 3 is past the highest level of 2, so it goes back to
    // 0. The rows no longer match preset 2 after that, which is why the detail becomes 3, custom.
    options_list_frame();
    EXPECT_EQ(row.value, 0);
    EXPECT_EQ(detail_preset, 3);
    EXPECT_EQ(building_model_detail, 0) << "the rows are applied to the game flags";

    // Without a press, or with a zone held, nothing changes.
    mouse_pressed = 0;
    options_list_frame();
    mouse_pressed = 1;
    // The press is real this time, but a held zone owns the mouse. Without that rule a slider drag
    // passing over the list would change rows on its way; here the value would go from 0 to 1.
    keep_zone = 1;
    options_list_frame();
    EXPECT_EQ(row.value, 0);
}

TEST_F(OptionsScreen, DisabledRowIgnoresClicks)
{
    options_page = 2;
    option_table[1].value = 1; // ground battles resolved at once
    option_table[2].value = 1;
    // Whether a row is enabled follows from the values of other rows, here option_table[1]
    // switching off option_table[2]. The values were written directly, so the flags must be worked
    // out again.
    update_option_enabled();
    ASSERT_FALSE(option_table[2].enabled);
    mouse_x = 100;
    // The list of page 2 starts at 92, so its third row, option_table[2], starts at 122 and the
    // click at 123 is on it.
    mouse_y = 92 + 15 * 2 + 1;
    mouse_pressed = 1;
    // Starts from a preset other than 3, so that a wrongly accepted click turning the detail to
    // custom would show.
    detail_preset = 1;
    options_list_frame();
    EXPECT_EQ(option_table[2].value, 1);
    EXPECT_EQ(detail_preset, 1);
}

// The panels open in stages and not together: at progress 20 Load is already at 60 and the list at
// 40, while Save, Exit and the left part have not begun. By 100 all five are complete.
TEST_F(OptionsScreen, StageFadesFollowTheOpeningProgress)
{
    options_open_progress = 20;
    OptionsStageFades f = options_stage_fades();
    EXPECT_FLOAT_EQ(f.load, 60);
    EXPECT_FLOAT_EQ(f.save, 0);
    EXPECT_FLOAT_EQ(f.exit, 0);
    EXPECT_FLOAT_EQ(f.list, 40);
    EXPECT_FLOAT_EQ(f.left, 0);

    options_open_progress = 100;
    f = options_stage_fades();
    for (float v : {f.load, f.save, f.exit, f.list, f.left}) EXPECT_FLOAT_EQ(v, 100);
    EXPECT_EQ(options_background_grey(), 127);

    options_open_progress = 0;
    EXPECT_EQ(options_background_grey(), 255);

    // Closing: every panel and the background follow the close counter.
    options_open_progress = 100;
    // The progress stays at 100 here, so the 40 in the five fades can come only from the close
    // counter. The background loses 128 of its 255 when fully open, so at 40 it loses 128 * 40 /
    // 100 = 51.2, taken as 51, and the grey is 204.
    options_closing = 1;
    options_close_counter = 40;
    f = options_stage_fades();
    for (float v : {f.load, f.save, f.exit, f.list, f.left}) EXPECT_FLOAT_EQ(v, 40);
    EXPECT_EQ(options_background_grey(), 255 - 51);
}

TEST_F(OptionsScreen, OpeningAndClosingSteps)
{
    current_screen = SCREEN_OPTIONS;
    options_opening = 1;
    // Just short of the end, so a whole step would overshoot. The progress must stop at exactly
    // 100, the value at which the left half of the screen begins to answer clicks.
    options_open_progress = 99.9f;
    options_screen_tick();
    EXPECT_FLOAT_EQ(options_open_progress, 100);
    options_opening = 0;
    options_closing = 1;
    options_close_counter = 1;
    options_screen_tick();
    EXPECT_EQ(options_close_counter, 0);
    // Only while the screen is current.
    current_screen = SCREEN_STARMAP;
    // options_closing is still 1, so the other screen being current is the one thing that keeps
    // the counter from moving.
    options_close_counter = 10;
    options_screen_tick();
    EXPECT_EQ(options_close_counter, 10);
}

TEST_F(OptionsScreen, SliderBarLinesGrowWithTheValue)
{
    // At 640x480 the scaling changes nothing, so the vertices can be compared directly with the
    // slider's own coordinates.
    display_width = 640;
    display_height = 480;
    OptionSlider s{};
    s.x = 30;
    s.y = 110;
    s.width = 220;
    struct Case {
        int value, bar_lines;
    } cases[] = {{0, 10}, {50, 60}, {100, 110}};
    // The bar has value + 10 lines, 2 units apart. At value 100 that makes 110 lines, which fill
    // the slider's width of 220.
    for (const Case& c : cases) {
        s.value = c.value;
        options_line_count = 0;
        EXPECT_EQ(add_slider_bar(s, 100), c.bar_lines) << c.value;
        EXPECT_EQ(options_line_count, c.bar_lines + 5) << "the bar and its five-line end mark";
    }
    // Value 0: line 0 full height, the last two shortened, the mark at x + 18.
    s.value = 0;
    options_line_count = 0;
    add_slider_bar(s, 100);
    const platform::D3DTLVERTEX* v = options_line_list;
    EXPECT_FLOAT_EQ(v[0].sx, 30);
    EXPECT_FLOAT_EQ(v[0].sy, 108);
    EXPECT_FLOAT_EQ(v[1].sy, 116);
    EXPECT_FLOAT_EQ(v[2 * 8].sy, 109);
    EXPECT_FLOAT_EQ(v[2 * 9].sx, 48);
    EXPECT_FLOAT_EQ(v[2 * 9].sy, 111);
    EXPECT_FLOAT_EQ(v[2 * 9 + 1].sy, 113);
    EXPECT_FLOAT_EQ(v[2 * 10].sx, 45); // end mark at X = 48: (X - 3, y - 2)
    EXPECT_FLOAT_EQ(v[2 * 10].sy, 108);
    // Scaled to the display: an 800x600 mode.
    display_width = 800;
    display_height = 600;
    int count = 0;
    platform::D3DTLVERTEX line[2];
    // The last column and row map onto each other, 639 to 799 and 479 to 599, so the factor is 799
    // / 639 and not 800 / 640. The expected values for the second point are integer divisions: 320
    // * 799 / 639 is 400 and 240 * 599 / 479 is 300, with the fraction dropped.
    add_scaled_hotspot(line, count, 639, 479, 0, 320, 240, 0);
    EXPECT_EQ(count, 1);
    EXPECT_FLOAT_EQ(line[0].sx, 799);
    EXPECT_FLOAT_EQ(line[0].sy, 599);
    EXPECT_FLOAT_EQ(line[1].sx, 320 * 799 / 639);
    EXPECT_FLOAT_EQ(line[1].sy, 240 * 599 / 479);
}

// Load needs a filled slot and a game that is not multiplayer. Save needs a running game not
// reached from the main menu, and a slot other than the crash save 23 and the autosave 24. Coming
// from a battle takes Save away unless cheat mode is on.
TEST_F(OptionsScreen, ZoneStatesByHowTheScreenWasReached)
{
    struct Case {
        const char* what;
        uint8_t running, from_menu, multiplayer, from_battle, cheat;
        int slot;
        bool load, save;
    } cases[] = {
        {"single-player game", 1, 0, 0, 0, 0, 5, true, true},
        {"opened from the main menu", 1, 1, 0, 0, 0, 5, true, false},
        {"multiplayer game", 1, 0, 1, 0, 0, 5, false, false},
        {"after a battle", 1, 0, 0, 1, 0, 5, true, false},
        {"after a battle in cheat mode", 1, 0, 0, 1, 1, 5, true, true},
        {"crash save slot", 1, 0, 0, 0, 0, 23, true, false},
        {"autosave slot", 1, 0, 0, 0, 0, 24, true, false},
        {"empty slot", 1, 0, 0, 0, 0, 6, false, true},
    };
    save_slot_list[5].exists = save_slot_list[23].exists = save_slot_list[24].exists = true;
    for (const Case& c : cases) {
        game_running = c.running;
        options_from_menu = c.from_menu;
        multiplayer_game = c.multiplayer;
        options_from_battle = c.from_battle;
        cheat_mode = c.cheat;
        save_slot = c.slot;
        options_page = 0;
        // Setup lays out the zones and update then decides which of them are enabled, so they go
        // in this order. The count is 18 in each pass, which also shows that setup starts afresh
        // and does not add to the zones of the pass before.
        setup_options_buttons();
        update_options_buttons();
        EXPECT_EQ(mouse_zone_count, 18) << c.what;
        EXPECT_EQ(is_mouse_zone_enabled(OPTIONS_ZONE_LOAD), c.load) << c.what;
        EXPECT_EQ(is_mouse_zone_enabled(OPTIONS_ZONE_SAVE), c.save) << c.what;
        EXPECT_TRUE(is_mouse_zone_enabled(OPTIONS_ZONE_EXIT)) << c.what;
        EXPECT_TRUE(is_mouse_zone_enabled(OPTIONS_ZONE_SLOTS)) << c.what;
        EXPECT_FALSE(is_mouse_zone_enabled(8)) << c.what;
        EXPECT_FALSE(is_mouse_zone_enabled(OPTIONS_ZONE_BACK)) << c.what;
        EXPECT_FALSE(is_mouse_zone_enabled(OPTIONS_ZONE_PRESET_LOW)) << "presets only on page 1: " << c.what;
        EXPECT_TRUE(is_mouse_zone_enabled(OPTIONS_ZONE_LEFT_HALF)) << c.what;
    }
    // A change of page needs no new setup: the preset zones already exist and update alone enables
    // them.
    options_page = 1;
    update_options_buttons();
    for (int z = OPTIONS_ZONE_PRESET_LOW; z <= OPTIONS_ZONE_CUSTOM; ++z) EXPECT_TRUE(is_mouse_zone_enabled(z));
    // While the save name is edited the list takes no clicks.
    text_input_active = 1;
    update_options_buttons();
    EXPECT_FALSE(is_mouse_zone_enabled(OPTIONS_ZONE_SLOTS));
}

TEST_F(OptionsScreen, TutorialModeMovesTheZonesUpAndOffersBack)
{
    struct Restore {
        // Clears the flag however the test body is left, because the fixture's TearDown does not
        // name it itself and a later test would otherwise find itself in tutorial mode.
        ~Restore() { tutorial_script_running = 0; }
    } restore;
    game_running = 1;
    tutorial_script_running = 1;
    save_slot = 5;
    save_slot_list[5].exists = true;
    options_page = 1;
    setup_options_buttons();
    update_options_buttons();
    // One zone more than the usual 18, for Back. Load, Save and the slot list are off even though
    // slot 5 is filled and a game is running, which would enable them outside tutorial mode.
    EXPECT_EQ(mouse_zone_count, 19);
    EXPECT_FALSE(is_mouse_zone_enabled(OPTIONS_ZONE_LOAD));
    EXPECT_FALSE(is_mouse_zone_enabled(OPTIONS_ZONE_SAVE));
    EXPECT_FALSE(is_mouse_zone_enabled(OPTIONS_ZONE_SLOTS));
    EXPECT_TRUE(is_mouse_zone_enabled(OPTIONS_ZONE_BACK));
    EXPECT_FALSE(is_mouse_zone_enabled(10)) << "zone 10 gives way to the moved page tabs";
    for (int z = 11; z <= 19; ++z) EXPECT_TRUE(is_mouse_zone_enabled(z)) << z;
    // The zone records are looked up by global number, so the screen's own number needs the same
    // 30 added as in run_on.
    const MouseZone& exit = mouse_zone_record(OPTIONS_ZONE_EXIT + 30);
    EXPECT_EQ(exit.x, 441);
    EXPECT_EQ(exit.width, 178);

    // The tabs answer one zone higher; Exit leaves for the main menu at once.
    run_on(11, true, true);
    EXPECT_EQ(options_page, 0);
    run_on(13, true, true);
    EXPECT_EQ(options_page, 2);
    options_return_screen = SCREEN_COLONY;
    run_on(OPTIONS_ZONE_BACK, true, true);
    EXPECT_EQ(current_screen, SCREEN_COLONY);
    // Cleared so that the change asked for by Back is not still waiting when Exit is tried.
    screen_change_pending = 0;
    // A game is running, which outside tutorial mode would make Exit ask for confirmation first.
    run_on(OPTIONS_ZONE_EXIT, true, true);
    EXPECT_FALSE(quit_confirm_pending);
    EXPECT_EQ(current_screen, SCREEN_MAINMENU);

    // The demonstration is no tutorial mode.
    demo_mode = 1;
    EXPECT_FALSE(options_tutorial_mode());
    demo_mode = 0;
}

// Exit is one gesture: pressing it starts the question, and where the button is released gives the
// answer. Over Save it means leaving for the main menu; elsewhere it cancels and the screen stays.
TEST_F(OptionsScreen, ExitConfirmationEndsOnlyWhenReleasedOverSave)
{
    game_running = 1;
    run_on(OPTIONS_ZONE_EXIT, true, true);
    EXPECT_TRUE(quit_confirm_pending);
    // The zone states depend on the pending question, so they are brought up to date while the
    // button is still held. Otherwise the release over Save would meet the states from before the
    // press.
    update_options_buttons();
    EXPECT_TRUE(is_mouse_zone_enabled(OPTIONS_ZONE_SAVE)) << "Save is the confirmation target";
    EXPECT_FALSE(is_mouse_zone_enabled(OPTIONS_ZONE_LOAD));
    run_on(0, false, true);
    EXPECT_FALSE(quit_confirm_pending) << "a release elsewhere cancels";
    EXPECT_FALSE(screen_change_pending);

    current_screen = SCREEN_OPTIONS;
    run_on(OPTIONS_ZONE_EXIT, true, true);
    run_on(OPTIONS_ZONE_SAVE, false, true);
    EXPECT_EQ(current_screen, SCREEN_MAINMENU);
    EXPECT_TRUE(screen_change_pending);

    // Opened from the main menu, Exit goes back at once.
    current_screen = SCREEN_OPTIONS;
    // Both flags are cleared by hand, so the last check sees only what this press does.
    // game_running is still 1, which leaves options_from_menu as the reason why no question is
    // asked.
    screen_change_pending = 0;
    quit_confirm_pending = 0;
    options_from_menu = 1;
    run_on(OPTIONS_ZONE_EXIT, true, true);
    EXPECT_FALSE(quit_confirm_pending);
    EXPECT_EQ(current_screen, SCREEN_MAINMENU);
}

TEST_F(OptionsScreen, SaveOpensTheNameEditorAndEscapeRestoresTheName)
{
    game_running = 1;
    write_slot(3, "stored name");
    // Fills the slot list from the files on disk. The editor takes its starting text from that
    // list, so without this step the name would be missing.
    read_all_save_slot_headers();
    save_slot = 3;
    update_options_buttons();
    run_on(OPTIONS_ZONE_SAVE, true, true);
    ASSERT_TRUE(text_input_active);
    EXPECT_EQ(text_input_purpose, SAVE_NAME_EDITOR_PURPOSE);
    // The editor sits on the slot's own row: 118 + 12 * 3 = 154, by the same row arithmetic as the
    // mouse selection.
    EXPECT_EQ(text_input_y, 118 + 12 * 3);
    EXPECT_EQ(text_input_max, 30);
    EXPECT_TRUE(text_input_replace);
    EXPECT_STREQ(text_input_buffer, "stored name");
    std::strcpy(text_input_buffer, "typed");
    // Escape in the editor reaches the screen through its editor hook.
    register_options_screen();
    const ScreenHandlers* h = screen_handlers(SCREEN_OPTIONS);
    ASSERT_TRUE(h && h->editor_key);
    EXPECT_TRUE(h->editor_key(platform::VK_ESCAPE));
    EXPECT_FALSE(text_input_active);
    // Typing changes the editor's buffer and not the slot list, so Escape can drop the text and
    // the stored name is still there.
    EXPECT_STREQ(save_slot_list[3].name, "stored name");
}

TEST_F(OptionsScreen, EnterSaveIntoTheSlotAndGoBack)
{
    game_running = 1;
    options_return_screen = SCREEN_RESEARCH;
    save_slot = 7;
    run_on(OPTIONS_ZONE_SAVE, true, true);
    ASSERT_TRUE(text_input_active);
    std::strcpy(text_input_buffer, "Seventh");
    // With the name editor open, this call completes the save: it closes the editor, fills the
    // slot's list entry with the typed name and goes back to the screen the visit came from.
    refresh_save_slots();
    EXPECT_FALSE(text_input_active);
    EXPECT_TRUE(save_slot_list[7].exists);
    EXPECT_STREQ(save_slot_list[7].name, "Seventh");
    EXPECT_EQ(current_screen, SCREEN_RESEARCH);
    EXPECT_TRUE(screen_change_pending);
}

TEST_F(OptionsScreen, LoadStartsTheGameUnpausedOnTheStartScreen)
{
    game_running = 1;
    write_slot(4, "to load");
    read_all_save_slot_headers();
    save_slot = 4;
    // Both values belong to the visit that is being ended. The load must clear them, or leaving
    // the screen would pause the new game again and treat it as opened from the menu.
    saved_pause_state = 1;
    options_from_menu = 1;
    // A loaded game opens on start_screen, not on the screen the options were opened from.
    start_screen = SCREEN_STARMAP;
    run_on(OPTIONS_ZONE_LOAD, true, true);
    EXPECT_EQ(current_screen, SCREEN_STARMAP);
    EXPECT_TRUE(screen_change_pending);
    EXPECT_EQ(saved_pause_state, 0);
    EXPECT_EQ(options_from_menu, 0);
}

TEST_F(OptionsScreen, CampaignSlotsLoadOnlyWhenTheirVideosAreThere)
{
    // The lambda below captures nothing, so the set it was asked for and the answer it gives are
    // kept in statics that both it and the loop can reach.
    static int asked_set;
    static bool answer;
    video_availability_override = [](int set) {
        asked_set = set;
        return answer;
    };
    struct Case {
        int campaign, empire;
        bool videos;
        int asked;
        bool loaded;
        const char* why;
    } cases[] = {
        {0, 3, false, 0, true, "no campaign: no videos needed"},
        {1, 1, false, 2, false, "empire 1 needs video set 2"},
        {2, 3, false, 3, false, "empire 3 needs set 3"},
        {3, 5, false, 4, false, "empire 5 needs set 4"},
        {1, 7, false, 2, false, "any other empire needs set 2"},
        {1, 5, true, 4, true, "with the videos the campaign loads"},
    };
    for (const Case& c : cases) {
        game_running = 1;
        write_slot(4, "campaign");
        // The campaign and the empire are the header's last two ints.
        std::string bytes = ot2test::read_file(save_slot_path(4));
        // The empire comes first, 8 bytes before the end of the header, and the campaign last. The
        // file is changed before the headers are read, because the slot list would otherwise still
        // hold the old values.
        std::memcpy(&bytes[SAVE_HEADER_SIZE - 8], &c.empire, 4);
        std::memcpy(&bytes[SAVE_HEADER_SIZE - 4], &c.campaign, 4);
        ot2test::write_file(save_slot_path(4), bytes);
        read_all_save_slot_headers();
        save_slot = 4;
        // 0 is none of the set numbers, so it still being 0 afterwards shows that no videos were
        // asked for, as a game without a campaign expects. The screen is set back too, since a
        // case that loads moves on to the star map.
        asked_set = 0;
        answer = c.videos;
        current_screen = SCREEN_OPTIONS;
        screen_change_pending = 0;
        start_screen = SCREEN_STARMAP;
        run_on(OPTIONS_ZONE_LOAD, true, true);
        EXPECT_EQ(asked_set, c.asked) << c.why;
        EXPECT_EQ(current_screen, c.loaded ? SCREEN_STARMAP : SCREEN_OPTIONS) << c.why;
    }
    video_availability_override = nullptr;
}

TEST_F(OptionsScreen, LeavingForTheMainMenuEndsTheGame)
{
    for (int target : {SCREEN_STARMAP, SCREEN_MAINMENU}) {
        game_running = 1;
        previous_screen = SCREEN_STARMAP;
        current_screen = SCREEN_OPTIONS;
        enter_options_screen();
        // Leaving reads current_screen as the destination, so it must hold the new screen before
        // the call. The main menu ends the game, while the star map keeps it running.
        current_screen = target;
        leave_options_screen();
        EXPECT_EQ(game_running, target == SCREEN_MAINMENU ? 0 : 1) << target;
    }
}

TEST_F(OptionsScreen, FailedLoadStaysOnTheScreen)
{
    game_running = 1;
    std::filesystem::create_directories("saves");
    write_slot(4, "damaged");
    std::string bytes = ot2test::read_file(save_slot_path(4));
    // Half the file keeps the header whole, so the slot is still listed and Load is offered. The
    // failure then comes from reading the game itself, which is the case meant here; the ASSERT
    // below makes sure of it.
    ot2test::write_file(save_slot_path(4), bytes.substr(0, bytes.size() / 2));
    read_all_save_slot_headers();
    ASSERT_TRUE(save_slot_list[4].exists) << "the header is whole";
    save_slot = 4;
    current_screen = SCREEN_OPTIONS;
    run_on(OPTIONS_ZONE_LOAD, true, true);
    EXPECT_EQ(current_screen, SCREEN_OPTIONS);
    EXPECT_FALSE(screen_change_pending);
}

TEST_F(OptionsScreen, LeftHalfGoesBackOnlyWhenFullyOpen)
{
    options_return_screen = SCREEN_COLONY;
    current_screen = SCREEN_OPTIONS;
    // Half open: the press must be ignored while the panels are still moving. The same press at
    // 100 goes back.
    options_open_progress = 50;
    run_on(OPTIONS_ZONE_LEFT_HALF, true, true);
    EXPECT_FALSE(screen_change_pending);
    options_open_progress = 100;
    run_on(OPTIONS_ZONE_LEFT_HALF, true, true);
    EXPECT_EQ(current_screen, SCREEN_COLONY);
    // A battle is reached again by way of the star map.
    screen_change_pending = 0;
    // The return screen is not taken as it stands here: a battle is replaced by the star map.
    options_return_screen = SCREEN_BATTLE;
    run_on(OPTIONS_ZONE_LEFT_HALF, true, true);
    EXPECT_EQ(current_screen, SCREEN_STARMAP);
}

TEST_F(OptionsScreen, FromTheMainMenuTheBackgroundStaysTheMenus)
{
    options_from_menu = 1;
    options_menu_background_shown = 0;
    options_screen_overlay();
    EXPECT_TRUE(options_menu_background_shown);
    // Still after the flag is gone (a load in this visit) the visit keeps the menu background.
    options_from_menu = 0;
    options_screen_overlay();
    EXPECT_TRUE(options_menu_background_shown);
}

TEST_F(OptionsScreen, WithoutASnapshotTheFrameStartsClear)
{
    ASSERT_TRUE(set_display_mode(640, 480, 32));
    create_root_scene();
    unload_image(53);
    // Filled with white, so a black pixel afterwards can come only from the overlay clearing the
    // frame. The mask in the check leaves out the alpha byte.
    platform::surface_fill(back_buffer, nullptr, platform::pack_argb(back_buffer->format, 0xFFFFFF));
    options_screen_overlay();
    end_scene();
    uint32_t pixel = 0;
    platform::surface_read_argb(back_buffer, 320, 240, 1, 1, &pixel, 1);
    EXPECT_EQ(pixel & 0xFFFFFF, 0u) << "last frame's pixels must not stay";
    release_display_objects(1);
}

TEST_F(OptionsScreen, PauseStateComesBackOnLeaving)
{
    struct Case {
        // A single-player game is paused during the visit and gets its earlier state back, so one
        // that was already paused stays paused. A multiplayer game must run on for the others and
        // is not paused at all.
        uint8_t paused_before, multiplayer, paused_inside, paused_after;
    } cases[] = {{0, 0, 1, 0}, {1, 0, 1, 1}, {0, 1, 0, 0}};
    for (const Case& c : cases) {
        game_running = 1;
        multiplayer_game = c.multiplayer;
        game_paused = c.paused_before;
        previous_screen = SCREEN_STARMAP;
        current_screen = SCREEN_OPTIONS;
        // Entering takes the return screen from previous_screen and sets up the boxes. Leaving
        // undoes the boxes and the closing state, so each pass starts as a first visit would.
        enter_options_screen();
        EXPECT_EQ(game_paused, c.paused_inside);
        EXPECT_EQ(options_return_screen, SCREEN_STARMAP);
        EXPECT_TRUE(options_boxes[0].set());
        current_screen = SCREEN_STARMAP;
        leave_options_screen();
        EXPECT_EQ(game_paused, c.paused_after);
        EXPECT_EQ(current_screen, SCREEN_STARMAP);
        EXPECT_FALSE(options_closing);
        EXPECT_FALSE(options_boxes[0].set());
        EXPECT_NE(ot2test::read_file(dir.file("registry.txt")).find("Sound Volume="), std::string::npos);
    }
}

} // namespace

namespace {

// The screens' "dt.bmp" is the engine's default 2D texture from the screen's entry on; the
// next scene build forgets it with the textures it may free.
TEST_F(OptionsScreen, EnteringMakesDtTheEnginesDefault2dTexture)
{
    game_running = 1;
    previous_screen = SCREEN_STARMAP;
    current_screen = SCREEN_OPTIONS;
    // Emptied first, so the match further down proves that entering the screen set it.
    default_2d_texture = nullptr;
    enter_options_screen();
    TextureSet* dt = nullptr;
    for (const TextureCacheEntry& e : texture_cache)
        if (std::string(e.path) == "textures/design/screen/dt.bmp") dt = e.texture;
    // If the texture were not found, dt would be null and could equal a default that was never
    // set, so the comparison needs this check first.
    ASSERT_NE(dt, nullptr);
    EXPECT_EQ(default_2d_texture, dt);
    current_screen = SCREEN_STARMAP;
    leave_options_screen();
    purge_model_cache();
    EXPECT_EQ(default_2d_texture, nullptr);
}

} // namespace
