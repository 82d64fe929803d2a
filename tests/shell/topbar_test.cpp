/*
 * Drives the top bar's mouse handling by writing the latched mouse globals and running the
 * tracking code one loop pass at a time, with no window. A gesture is a run of passes: a press
 * opens a list, a pass with the button held moves the highlight, and a release chooses. Results
 * are read back from globals: the open-list flags, the highlight, the requested screen and the
 * bytes of the commands queued in new_data. Other tests check the zone states for each kind of
 * game, the research figures, the reset at a new game and the drawing boxes in the scene.
 */
#include "engine3d/scene.h"
#include "gamestate/calendar.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/research.h"
#include "gamestate/simulation.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/messageline.h"
#include "shell/mouse.h"
#include "base/routines.h"
#include "shell/topbar.h"

#include "../gamestate/galaxy_cleanup.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The tests count the strip's zones from 1, but the zone functions take a number 30 lower: zone 2
// is passed as -28 and zone 31 as 1.
bool zone_enabled(int zone) { return is_mouse_zone_enabled(zone - 30); }

class TopBar : public ::testing::Test {
protected:
    // The code under test keeps its state in globals, so each test starts from this baseline: star
    // map, single player, empire 1, no research, no button down and an empty command queue.
    TopBar()
    {
        install_shell_hooks();
        define_top_bar_zones();
        current_screen = SCREEN_STARMAP;
        multiplayer_game = 0;
        cheat_mode = 0;
        options_from_menu = options_from_battle = 0;
        requested_screen = 0;
        for (auto& u : top_bar_unavailable) u = 0;
        release();
        EN = 1;
        clear_research();
        game_running = 1;
        // The queued bytes and their length counter are reset together, here and wherever a test
        // empties the queue.
        new_data.data.clear();
        new_data.osszhossz = 0;
    }
    // Also clears what a test may leave behind when it stops at a failed assertion: an open list,
    // and keep_zone, which opening a list sets to 1.
    ~TopBar() override
    {
        multiplayer_game = 0;
        cheat_mode = 0;
        current_screen = 0;
        requested_screen = 0;
        release();
        screen_list_open = message_log_open = research_list_open = 0;
        keep_zone = 0;
        clear_research();
        game_running = 0;
        new_data.data.clear();
        new_data.osszhossz = 0;
    }
    // Clears the records of all empires, not just EN, and also ends scenario editing, which would
    // waive the laboratory check.
    static void clear_research()
    {
        for (auto& inv : Talalmanyok) inv = InventionRecord{};
        std::memset(ResearchAktFejlesztett, 0, sizeof ResearchAktFejlesztett);
        std::memset(LaborSzint, 0, sizeof LaborSzint);
        init_scenedit = 0;
    }
    // Makes invention n available to the local empire.
    static void available(int n) { Talalmanyok[n].rProjectAllapot[EN] = STATE_AVAILABLE; }
    // The commands queued so far: {type, empire, first 4-byte field}.
    struct Sent {
        // The value stays 0 when the command has no field, or when its first field is not 4 bytes
        // long.
        int type, empire, value;
        bool operator==(const Sent&) const = default;
    };
    // Decodes the queue: a 16-bit type, a 16-bit empire, then fields that each carry a 16-bit
    // length before their bytes, ended by a length of 0. The bytes 42 0 1 0 4 0 2 0 0 0 0 0 read
    // as {42, 1, 2}. The queue is not emptied, so a later call returns the earlier commands again.
    static std::vector<Sent> sent()
    {
        std::vector<Sent> out;
        const std::vector<uint8_t>& d = new_data.data;
        // Low byte first; the cast to int16_t keeps the sign of a negative number.
        auto i16 = [&](size_t at) { return int(int16_t(d[at] | d[at + 1] << 8)); };
        size_t at = 0;
        while (at + 4 <= d.size()) {
            Sent s{i16(at), i16(at + 2), 0};
            at += 4;
            bool first = true;
            // The loop stops with the position still on the zero length; the step of 2 after it
            // moves to the next command.
            for (int len; at + 2 <= d.size() && (len = i16(at)) != 0;) {
                if (first && len == 4) std::memcpy(&s.value, &d[at + 2], 4);
                first = false;
                at += 2 + size_t(len);
            }
            at += 2;
            out.push_back(s);
        }
        return out;
    }
    // Opens the screen list and releases on its row (from 0).
    static void choose_screen_row(int row)
    {
        // This pass has to come first: opening the list sets top_bar_list.x, which the next two
        // passes read. Row 2 is then pointed at with y 20 + 32 + 3 = 55.
        pass(6, 630, 5, true, false, true, false);
        pass(6, top_bar_list.x + 10, 20 + row * 16 + 3, true, false, false, false);
        pass(6, top_bar_list.x + 10, 20 + row * 16 + 3, false, false, false, true);
    }
    // Presses on zone 8 at (x, y), then releases there.
    static void click_research(int x, int y)
    {
        // Three passes: press on the button to open the list, move to (x, y) with the button held
        // so that the highlight follows, then release there.
        pass(8, 605, 5, true, false, true, false);
        pass(8, x, y, true, false, false, false);
        pass(8, x, y, false, false, false, true);
    }
    static void release()
    {
        mouse_button_down = mouse_left_down = mouse_right_down = 0;
        mouse_pressed = mouse_released = 0;
    }
    // One pass of the loop over `zone` with the latched mouse as given.
    static void pass(int zone, int x, int y, bool left, bool right, bool pressed, bool released)
    {
        // Every latched value is written on each pass, so a press or release flag lasts for one
        // pass only and nothing carries over from the pass before.
        clicked_zone = zone;
        mouse_x = x;
        mouse_y = y;
        mouse_left_down = left;
        mouse_right_down = right;
        mouse_button_down = left || right;
        mouse_pressed = pressed;
        mouse_released = released;
        track_top_bar_list();
    }
};

// Defining the strip empties the zone table with every zone disabled and then defines the strip's
// zones 2 to 8 (enabled): an earlier screen's zone, or the never used global zones 1 and 9, hit
// nothing.
TEST_F(TopBar, DefiningTheStripDisablesEveryOtherZone)
{
    // An enabled zone over the whole 640 by 480 screen: if it survived the second definition, it
    // would be hit everywhere.
    define_mouse_zone(31 - 30, 0, 0, 0, 640, 480, "", 0, 1);
    define_top_bar_zones();
    for (int zone : {1, 9, 10, 30, 31, 100, 154}) EXPECT_FALSE(zone_enabled(zone)) << "zone " << zone;
    for (int zone = 2; zone <= 8; ++zone) EXPECT_TRUE(zone_enabled(zone)) << "zone " << zone;
    // The count stays 0 although seven zones are enabled: the strip's zones are not part of it.
    EXPECT_EQ(mouse_zone_count, 0);
}

// Zones 2 to 5 and 7 go together, zone 6 has its own condition, and zone 8 needs both that
// condition and an invention to choose. Each case therefore checks zone 8 twice, without and with
// an available invention.
TEST_F(TopBar, ZoneStatesByGameKind)
{
    struct Case {
        int screen;
        uint8_t multiplayer, cheat, from_menu;
        bool speed_buttons, screen_list;
        const char* why;
    } cases[] = {
        {SCREEN_STARMAP, 0, 0, 0, true, true, "star map"},
        {SCREEN_BATTLE, 0, 0, 0, true, false, "single-player battle: no leaving"},
        {SCREEN_BATTLE, 0, 1, 0, true, true, "single-player battle in cheat mode"},
        {SCREEN_BATTLE, 1, 0, 0, true, true, "network battle"},
        {SCREEN_OPTIONS, 0, 0, 1, false, false, "options from the main menu: no top bar"},
        {SCREEN_MAINMENU, 0, 0, 0, false, false, "main menu: no top bar"},
    };
    for (const Case& c : cases) {
        current_screen = c.screen;
        multiplayer_game = c.multiplayer;
        cheat_mode = c.cheat;
        options_from_menu = c.from_menu;
        update_top_bar_buttons();
        for (int z = 2; z <= 5; ++z) EXPECT_EQ(zone_enabled(z), c.speed_buttons) << c.why << " zone " << z;
        EXPECT_EQ(zone_enabled(6), c.screen_list) << c.why;
        EXPECT_EQ(zone_enabled(7), c.speed_buttons) << c.why;
        EXPECT_FALSE(zone_enabled(1));
        EXPECT_FALSE(zone_enabled(9));
        EXPECT_FALSE(zone_enabled(8)) << c.why << ": no invention can be chosen";
        available(7);
        update_top_bar_buttons();
        EXPECT_EQ(zone_enabled(8), c.screen_list) << c.why << ": the research list follows the screen list";
        // The next case begins by expecting zone 8 to be disabled, so the invention must go again.
        clear_research();
    }
}

TEST_F(TopBar, WithoutAnAvailableInventionTheResearchListStaysShut)
{
    // Neither a developed invention nor one whose prerequisite has merely been seen counts as
    // available.
    Talalmanyok[3].rProjectAllapot[EN] = STATE_DEVELOPED;
    Talalmanyok[4].rProjectAllapot[EN] = STATE_PREREQUISITE_SEEN;
    update_top_bar_buttons();
    EXPECT_FALSE(zone_enabled(8));
    // pass() sets clicked_zone directly, whatever the zone's state, so the list has to stay shut
    // by the tracking code's own check.
    pass(8, 605, 5, true, false, true, false);
    EXPECT_EQ(research_list_open, 0);
    pass(8, 605, 5, false, false, false, true);
    EXPECT_TRUE(sent().empty());

    // Research in progress alone enables the button (to stop it), but lists nothing.
    Talalmanyok[4].rProjectAllapot[EN] = STATE_IN_PROGRESS;
    // Research in progress is recorded in two places, the invention's state and the empire's
    // current invention; the tests set both.
    ResearchAktFejlesztett[EN] = 4;
    update_top_bar_buttons();
    EXPECT_TRUE(zone_enabled(8));
}

// The bottom of the list is 20 + 16 * rows + 2: 470 for 28 rows, but 486 for 29, so that list
// moves up to y 14. With 80 rows y becomes -802, and the upper rows lie above the screen.
TEST_F(TopBar, ResearchListGeometry)
{
    struct Case {
        int first_column_count; // inventions available in column 0 (1..80)
        int rows, y;
        const char* why;
    } cases[] = {
        {3, 3, 20, "a short list hangs from the strip"},
        {28, 28, 20, "28 rows end at 470: still fits"},
        {29, 29, 478 - 29 * 16, "29 rows would pass 480: moved up to end at 478"},
        {80, 80, 478 - 80 * 16, "the longest column"},
    };
    for (const Case& c : cases) {
        clear_research();
        for (int n = 1; n <= c.first_column_count; ++n) available(n);
        // One entry in each of the other columns gives three columns, while the row count still
        // comes from the longest one.
        available(81);  // column 1
        available(192); // column 2
        pass(8, 605, 5, true, false, true, false);
        ASSERT_EQ(research_list_open, 1) << c.why;
        EXPECT_EQ(top_bar_list.rows, c.rows) << c.why;
        EXPECT_EQ(top_bar_list.columns, 3) << c.why;
        EXPECT_EQ(top_bar_list.x, 320) << c.why;
        EXPECT_EQ(top_bar_list.y, c.y) << c.why;
        EXPECT_EQ(keep_zone, 1) << c.why;
        // Released on the button itself, outside the cells, so the list closes without a choice.
        pass(8, 605, 5, false, false, false, true);
        EXPECT_EQ(research_list_open, 0) << c.why;
    }
}

// Cells are 96 wide with columns 102 apart (x 320, 422, 524), and the first row begins 14 below
// the list's top. Row 0 covers y 34 to 49 and row 1 starts at 50. A point in the gap between
// columns (x 416), above the first row (y 33) or below a column's last entry gives -1.
TEST_F(TopBar, ResearchListHighlightsTheCellUnderTheMouse)
{
    available(2);
    available(9);   // column 0, second entry
    available(100); // column 1, first entry
    available(150); // column 2, first entry
    pass(8, 605, 5, true, false, true, false);
    struct Case {
        int x, y, highlight;
    } cells[] = {
        {320, 20 + 14, 2},   {320 + 95, 20 + 29, 2},   {320 + 96, 20 + 20, -1}, {320, 20 + 30, 9},
        {422, 20 + 14, 100}, {524 + 50, 20 + 20, 150}, {422, 20 + 31, -1},      {320, 20 + 13, -1},
    };
    for (const Case& c : cells) {
        pass(8, c.x, c.y, true, false, false, false);
        EXPECT_EQ(top_bar_highlight, c.highlight) << c.x << "," << c.y;
    }
}

TEST_F(TopBar, ChoosingAnInventionSendsCommand42OnlyWhenAllowed)
{
    struct Case {
        uint8_t lab_needed, lab_has;
        int in_progress;
        int scenedit;
        bool sent;
        const char* why;
    } cases[] = {
        {0, 0, 0, 0, true, "no laboratory needed"},
        {2, 2, 0, 0, true, "laboratory level met"},
        {3, 2, 0, 0, false, "laboratory too low"},
        {3, 2, 0, 1, true, "scenario editing waives the laboratories"},
        {0, 0, 5, 0, false, "research already in progress"},
    };
    for (const Case& c : cases) {
        // This also puts init_scenedit back to 0, so the case's own value has to be set after it.
        clear_research();
        new_data.data.clear();
        new_data.osszhossz = 0;
        available(2);
        // The needed level and the empire's level are compared at the same laboratory index, here
        // 2. Needing 3 and having 2 refuses the invention; 2 against 2 is enough.
        Talalmanyok[2].lab_levels[2] = c.lab_needed;
        LaborSzint[EN][2] = c.lab_has;
        init_scenedit = c.scenedit;
        if (c.in_progress) {
            Talalmanyok[c.in_progress].rProjectAllapot[EN] = STATE_IN_PROGRESS;
            ResearchAktFejlesztett[EN] = c.in_progress;
        }
        // Point (330, 40) lies in column 0, row 0, where invention 2 is the first entry.
        click_research(330, 20 + 20);
        std::vector<Sent> expected;
        if (c.sent) expected.push_back({42, EN, 2});
        EXPECT_EQ(sent(), expected) << c.why;
        // The list closes on release whether or not the choice was accepted.
        EXPECT_EQ(research_list_open, 0) << c.why;
    }
}

// The command carries the invention being researched, 5, and not the available one in the list.
TEST_F(TopBar, TheStopButtonSendsCommand41)
{
    available(2);
    Talalmanyok[5].rProjectAllapot[EN] = STATE_IN_PROGRESS;
    ResearchAktFejlesztett[EN] = 5;
    // One row: the stop button spans x 320 + 306 - 63 = 563 .. 617, y 20 + 16 + 16 = 52 .. 76.
    click_research(300, 60);
    EXPECT_TRUE(sent().empty()) << "beside the button";
    click_research(570, 60);
    EXPECT_EQ(sent(), (std::vector<Sent>{{41, EN, 5}}));
}

// The last pass has no release flag and lies over no strip zone: the list closes because no button
// is down, even if the release itself was not seen.
TEST_F(TopBar, TheResearchListClosesWhenNoButtonIsDown)
{
    available(2);
    pass(8, 605, 5, true, false, true, false);
    ASSERT_EQ(research_list_open, 1);
    pass(0, 605, 5, false, false, false, false);
    EXPECT_EQ(research_list_open, 0);
}

// The right button acts on the press itself and opens no list, so no release pass is needed.
TEST_F(TopBar, RightClickOnTheScreenListJumpsToTheStarMap)
{
    current_screen = SCREEN_COLONY;
    pass(6, 625, 5, false, true, true, false);
    EXPECT_EQ(requested_screen, SCREEN_STARMAP);
    EXPECT_EQ(screen_list_open, 0);

    requested_screen = 0;
    top_bar_unavailable[SCREEN_STARMAP] = 1;
    pass(6, 625, 5, false, true, true, false);
    EXPECT_EQ(requested_screen, 0) << "not while the star map is unavailable";
}

// The y values are 55 for row 2, 181 for row 10 and 197, just past the end of the eleven rows at
// 196, which highlights nothing.
TEST_F(TopBar, HoldingTheLeftButtonOpensTheListAndTheReleaseChooses)
{
    pass(6, 630, 5, true, false, true, false);
    ASSERT_EQ(screen_list_open, 1);
    EXPECT_EQ(top_bar_list.x, 630 - 129);
    EXPECT_EQ(top_bar_list.y, 20);
    // Rows of 16 from y 20: the third row is the colony screen, the last one options (13).
    struct Case {
        int y;
        int highlight;
    } rows[] = {{20 + 2 * 16 + 3, SCREEN_COLONY}, {20 + 10 * 16 + 1, SCREEN_OPTIONS}, {20 + 11 * 16 + 1, -1}};
    for (const Case& r : rows) {
        pass(6, top_bar_list.x + 10, r.y, true, false, false, false);
        EXPECT_EQ(top_bar_highlight, r.highlight) << r.y;
    }
    // The loop above ended below the list with no highlight, so the mouse goes back to the colony
    // row before the release.
    pass(6, top_bar_list.x + 10, 20 + 2 * 16 + 3, true, false, false, false);
    pass(6, top_bar_list.x + 10, 20 + 2 * 16 + 3, false, false, false, true);
    EXPECT_EQ(requested_screen, SCREEN_COLONY);
    EXPECT_EQ(screen_list_open, 0);

    // An unavailable screen only closes the list.
    requested_screen = 0;
    top_bar_unavailable[SCREEN_COLONY] = 1;
    choose_screen_row(2);
    EXPECT_EQ(requested_screen, 0);
    EXPECT_EQ(screen_list_open, 0);
}

// Probes the middle of twelve row heights. The eleventh row stands for screen 13 rather than 11,
// so a row number cannot simply be used as a screen number there; the twelfth probe is already
// below the list.
TEST_F(TopBar, ScreensElevenAndTwelveTakeNoRow)
{
    pass(6, 630, 5, true, false, true, false);
    ASSERT_EQ(screen_list_open, 1);
    EXPECT_EQ(keep_zone, 1);
    std::vector<int> rows;
    for (int y = top_bar_list.y; y < top_bar_list.y + 16 * 12; y += 16) {
        pass(6, top_bar_list.x + 5, y + 8, true, false, false, false);
        rows.push_back(top_bar_highlight);
    }
    EXPECT_EQ(rows, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, -1}));
}

// Row 2 is the colony, the screen already shown: the list closes and no change is requested.
TEST_F(TopBar, TheCurrentScreenIsNotRequestedAgain)
{
    current_screen = SCREEN_COLONY;
    choose_screen_row(2);
    EXPECT_EQ(requested_screen, 0);
    EXPECT_EQ(screen_list_open, 0);
}

// Both ends of each column are checked: 1 to 80, 81 to 144 and 145 to 192. Numbers outside 1 to
// 192 fall back to column 0.
TEST_F(TopBar, InventionColumns)
{
    struct Case {
        int invention, column;
    } cases[] = {{1, 0}, {80, 0}, {81, 1}, {144, 1}, {145, 2}, {192, 2}, {0, 0}, {193, 0}};
    for (const Case& c : cases) EXPECT_EQ(invention_list_column(c.invention), c.column) << c.invention;
}

TEST_F(TopBar, ANewGameMakesEveryScreenAvailableAgain)
{
    // What the last game left: a race without diplomacy, a scenario without trade, messages.
    for (int s : {6, 7, 8, int(SCREEN_STARMAP)}) top_bar_unavailable[s] = 1;
    add_log_message("From the last game", 3, 0, 0);
    screen_list_open = 1;
    {
        ot2test::NewGameTexts texts;
        start_simulation({7, 2, 20});
    }
    // Checks all 17 entries, not just the four set above.
    for (int s = 0; s < 17; ++s) EXPECT_EQ(top_bar_unavailable[s], 0) << s;
    EXPECT_EQ(message_log_count, 0);
    EXPECT_EQ(message_queue_count, 0);
    EXPECT_EQ(screen_list_open, 0);
    EXPECT_EQ(date_advance_count, 0);
    leave_empty_game();
}

// The race's factor scales both time and cost, and urgency doubles the cost but not the
// percentage. The remaining cost follows from the exact fraction, not from the rounded percent:
// for race 5, 40 of 120 leaves two thirds of 1200 = 800, where 33 percent would give 804. For race
// 1, half of 699.3 is 349.65, cut to 349.
TEST_F(TopBar, ResearchFiguresOfTheList)
{
    struct Case {
        int race, time, done, cost;
        uint8_t urgent;
        int percent, remaining;
        const char* why;
    } cases[] = {
        {2, 100, 25, 1000, 0, 25, 750, "a quarter done"},
        {2, 100, 25, 1000, 1, 25, 1500, "urgent research costs double"},
        {1, 100, 35, 999, 0, 50, 349, "race 1 researches in 0.7 of the time: 35 of 70, 0.7 of the cost"},
        {5, 100, 40, 1000, 0, 33, 800, "race 5 needs 1.2 times: 40 of 120, rounded percent"},
        {2, 300, 1, 1000, 0, 0, 996, "the remaining cost is truncated"},
        {2, 0, 0, 1000, 0, 100, 0, "an invention needing no time is finished"},
    };
    // The fixture does not reset the empire's race, so the test saves it and puts it back itself.
    uint8_t race_before = PlayerFaj[EN];
    for (const Case& c : cases) {
        PlayerFaj[EN] = static_cast<uint8_t>(c.race);
        KutatasSurgos[EN] = c.urgent;
        Talalmanyok[9].research_time = c.time;
        Talalmanyok[9].rKutatasAktIdo[EN] = c.done;
        Talalmanyok[9].money_cost = c.cost;
        ResearchFigures f = research_list_figures(9);
        EXPECT_EQ(f.percent, c.percent) << c.why;
        EXPECT_EQ(f.remaining_cost, c.remaining) << c.why;
    }
    PlayerFaj[EN] = race_before;
    KutatasSurgos[EN] = 0;
}

// A handle's mb is the index of its box in the layer. A removed box keeps its slot with a null
// callback, so the checks look at callbacks rather than at the number of boxes.
TEST_F(TopBar, DrawingBoxesComeAndGoWithTheScene)
{
    // The boxes are installed into scene_layer, so the root scene must exist before the install
    // calls.
    create_root_scene();
    size_t boxes_before = scene_layer->boxes.size();
    install_top_bar_buttons();
    install_top_bar_display();
    ASSERT_TRUE(top_bar_button_box.set());
    ASSERT_TRUE(top_bar_display_box.set());
    EXPECT_EQ(top_bar_button_box.xvbp, scene_layer);
    EXPECT_EQ(scene_layer->boxes.size(), boxes_before + 2);
    EXPECT_EQ(scene_layer->boxes[size_t(top_bar_button_box.mb)].callback, &update_top_bar_buttons_frame);
    EXPECT_EQ(scene_layer->boxes[size_t(top_bar_display_box.mb)].callback, &draw_top_bar);
    // Installing again replaces the boxes instead of drawing the strip twice.
    install_top_bar_display();
    int callbacks = 0;
    for (const BoxType& b : scene_layer->boxes) callbacks += b.callback == &draw_top_bar;
    EXPECT_EQ(callbacks, 1);

    // Removing the bar clears the global handles; these copies still tell which slots to look at
    // afterwards.
    BoxHandle button = top_bar_button_box, display = top_bar_display_box;
    remove_top_bar();
    EXPECT_FALSE(top_bar_button_box.set());
    EXPECT_FALSE(top_bar_display_box.set());
    EXPECT_EQ(scene_layer->boxes[size_t(button.mb)].callback, nullptr);
    EXPECT_EQ(scene_layer->boxes[size_t(display.mb)].callback, nullptr);
    remove_top_bar(); // nothing left to remove: no assertion

    // The star map's rebuilding keeps the button box in its scene.
    current_screen = SCREEN_STARMAP;
    install_top_bar_buttons();
    install_top_bar_display();
    button = top_bar_button_box;
    // Both handles are cleared here as well, but the button box keeps its callback and goes on
    // being drawn with the scene.
    remove_top_bar_keep_map();
    EXPECT_FALSE(top_bar_button_box.set());
    EXPECT_FALSE(top_bar_display_box.set());
    EXPECT_EQ(scene_layer->boxes[size_t(button.mb)].callback, &update_top_bar_buttons_frame);
    // No handle is left for the button box kept above, so remove_top_bar could not reach it; the
    // test ends with a new root scene.
    create_root_scene();
}

// The right press opens the log, a held button without a new press keeps it open, and the release
// closes it.
TEST_F(TopBar, MessageLogShowsWhileTheRightButtonIsHeld)
{
    pass(7, 300, 5, true, false, true, false);
    EXPECT_EQ(message_log_open, 0) << "the left button does not open it";
    pass(7, 300, 5, false, true, true, false);
    EXPECT_EQ(message_log_open, 1);
    pass(7, 300, 5, false, true, false, false);
    EXPECT_EQ(message_log_open, 1);
    pass(7, 300, 5, false, false, false, true);
    EXPECT_EQ(message_log_open, 0);
}

} // namespace
