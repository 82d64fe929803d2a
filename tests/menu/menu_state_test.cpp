// The menu's ring state machine, the campaign selection's steps and the typewriter.
#include "gamestate/endgame.h"
#include "menu/mainmenu.h"
#include "menu/menu_state.h"
#include "menu/scenarios.h"
#include "display/grafika.h"
#include "display/layers.h"
#include "shell/mouse.h"
#include "test_support.h"
#include "net/lan.h"
#include "net/session.h"
#include "net/multipl.h"
#include "base/screen_state.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "base/options.h"
#include "base/switches.h"
#include "platform/events.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Puts the global menu, campaign and panel state into a known position, drives it with clicks,
// keys and counted ticks, and checks the flags and positions that result. A click is made by
// storing a zone number in clicked_local_zone and calling handle_main_menu_click. The fixture
// resets the menu, the campaign and the current screen before each test; other globals, such as
// the connection hooks and the text input, are put back by the test that changes them. Connections
// go through replaced hooks, and the settings and files that tests write go to a temporary folder.
struct MenuFixture : ::testing::Test {
    MenuFixture()
    {
        menu = MainMenuState{};
        campaign = CampaignState{};
        current_screen = SCREEN_MAINMENU;
        screen_change_pending = 0;
    }
};

// Steps the ring until its value equals its target. The comparison is exact, so the motion has to
// land on the target and not merely near it; the limit of 1000 steps turns a motion that never
// arrives into a failed check instead of an endless loop.
void settle()
{
    for (int i = 0; i < 1000 && menu.menu_motion_value != menu.menu_motion_target; ++i) menu_motion_step(false);
}

// Returns one row of the typewriter without its trailing blanks, so that it can be compared with
// plain text.
std::string row(const Typewriter& t, int r)
{
    // The length is passed because a row is a fixed number of cells and is not read as a
    // terminated string.
    std::string s(t.cells[r], TYPEWRITER_COLUMNS);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Steps until the source is typed (two steps a character).
void type_all(Typewriter& t)
{
    // The limit ends the loop if the text never finishes; the caller then finds characters
    // remaining.
    for (int i = 0; i < 20000 && t.remaining > 0; ++i) step_campaign_text(t, false);
}

} // namespace

TEST_F(MenuFixture, EscapeAndClicksByRingAndMotion)
{
    struct Case {
        const char* why;
        MenuRing ring;
        // Equal numbers mean a settled ring. A value of 1.5 with a target of 1 is a ring still on
        // its way in.
        float value, target;
        bool escape; // else a click on direct item `item`
        int item;
        MenuRing ring_after;
        float target_after;
        bool error_box = false; // open before the key
    } cases[] = {
        {"Esc on the top ring does nothing", TopRing, 1, 1, true, 0, TopRing, 1},
        {"Esc on a settled ring returns to the top", SinglePlayerRing, 1, 1, true, 0, TopRing, MOTION_RING_CHANGE},
        {"Esc while the ring still flies in does nothing", MultiplayerRing, 1.5f, 1, true, 0, MultiplayerRing, 1},
        {"single player opens its ring", TopRing, 1, 1, false, 4, SinglePlayerRing, MOTION_RING_CHANGE},
        {"multiplayer opens its ring", TopRing, 1, 1, false, 3, MultiplayerRing, MOTION_RING_CHANGE},
        {"back on the multiplayer ring", MultiplayerRing, 1, 1, false, 3, TopRing, MOTION_RING_CHANGE},
        {"back on the tutorial ring", TutorialRing, 1, 1, false, 5, TopRing, MOTION_RING_CHANGE},
        {"credits does nothing", TopRing, 1, 1, false, 0, TopRing, 1},
        {"Esc closes the error box and steps back from its ring", MultiplayerRing, 1, 1, true, 0, TopRing,
         MOTION_RING_CHANGE, true},
        {"Esc closes the error box over the top ring and nothing else", TopRing, 1, 1, true, 0, TopRing, 1, true},
        // last: the checks after the loop read it
        {"a tutorial part leaves", TutorialRing, 1, 1, false, 2, NoRing, MOTION_LEAVING},
    };
    for (const Case& c : cases) {
        // Each row starts from a fresh menu, so no ring, motion or box is carried over from the
        // row before.
        menu = MainMenuState{};
        menu.menu_ring = c.ring;
        menu.menu_motion_value = c.value;
        menu.menu_motion_target = c.target;
        menu.error_box_open = c.error_box;
        if (c.escape)
            main_menu_escape();
        else
            select_direct_item(c.item);
        EXPECT_EQ(menu.menu_ring, c.ring_after) << c.why;
        EXPECT_EQ(menu.menu_motion_target, c.target_after) << c.why;
        EXPECT_FALSE(menu.error_box_open) << c.why;
    }
    // Items count from 0 and parts from 1, so item 2 of the last row is part 3.
    EXPECT_EQ(menu.tutorial_part, 3);
    EXPECT_EQ(screen_change_pending, 1);
}

TEST_F(MenuFixture, ARingChangeTakesTheNewCountOnArrivalAndComesBack)
{
    menu.menu_motion_value = 1;
    menu.menu_ring = TopRing;
    select_direct_item(3);
    EXPECT_EQ(menu.ring_item_count, 6); // the old ring flies out first
    // The new item count is taken only once the old ring has flown out, and the target then
    // returns to 1 for the flight in.
    settle();
    EXPECT_EQ(menu.ring_item_count, 4);
    EXPECT_EQ(menu.menu_motion_target, 1);
    settle();
    EXPECT_EQ(menu.menu_motion_value, 1); // exactly, so items can be picked
    // The scenario panel closes first; then the error box; then the dialogs.
    menu.scenario_panel_open = 1;
    // With both open, the first call only starts the panel's closing and leaves the box alone. The
    // second passes over the panel that is already closing and shuts the box.
    menu.error_box_open = 1;
    close_main_menu_dialog();
    EXPECT_TRUE(menu.scenario_panel_closing);
    EXPECT_TRUE(menu.error_box_open);
    close_main_menu_dialog();
    EXPECT_FALSE(menu.error_box_open);
}

TEST_F(MenuFixture, CampaignSelectionStepsAndItsBackStep)
{
    menu.menu_ring = SinglePlayerRing;
    menu.menu_motion_value = 1;
    open_campaign_selection();
    EXPECT_EQ(menu.menu_motion_target, MOTION_LEAVING);
    // Esc while the object still opens does nothing.
    EXPECT_FALSE(campaign_back_step());
    // The tick counts in this test are generous upper limits for each motion, not exact durations.
    for (int i = 0; i < 300; ++i) step_campaign_tick();
    EXPECT_TRUE(campaign.campaign_opened);
    for (int i = 0; i < 120; ++i) step_campaign_tick();
    EXPECT_EQ(campaign.campaign_zoom, 100);

    // Choosing a campaign takes the zoom from 100 back to 0, and the back step is refused until it
    // gets there.
    choose_campaign(1);
    EXPECT_EQ(menu.menu_motion_target, 1.3f);
    EXPECT_FALSE(campaign_back_step()); // the zoom is moving
    for (int i = 0; i < 200; ++i) step_campaign_tick();
    EXPECT_EQ(campaign.campaign_zoom, 0);
    EXPECT_TRUE(campaign_back_step()); // difficulty ring back to the items
    // The back step only starts the ring's departure. The selection is dropped, back to -1, by the
    // ticks that follow.
    EXPECT_TRUE(campaign.difficulty_ring_leaving);
    for (int i = 0; i < 120; ++i) step_campaign_tick();
    EXPECT_FALSE(campaign.difficulty_ring_leaving);
    EXPECT_EQ(campaign.selected_campaign, -1);

    choose_campaign(2);
    for (int i = 0; i < 200; ++i) step_campaign_tick();
    choose_campaign_difficulty(1);
    // The index is not the level: choosing 1 here gives level 4, while indexes 0 and 2 give levels
    // 1 and 2 at the end of the test. The two must not be used for each other.
    EXPECT_EQ(campaign_difficulty_level(campaign.campaign_difficulty_index), 4);
    EXPECT_FALSE(campaign_back_step()); // a start is requested
    for (int i = 0; i < 120; ++i) step_campaign_tick();
    // A requested start zooms back in to 100 and keeps the selected campaign, unlike the back step
    // above.
    EXPECT_EQ(campaign.campaign_zoom, 100);
    EXPECT_EQ(campaign.selected_campaign, 2);

    // Esc on the items closes the object and the single-player ring comes back.
    campaign.campaign_start_requested = 0;
    // The request was cleared by hand just before, since a pending start makes the back step
    // refuse.
    EXPECT_TRUE(campaign_back_step());
    for (int i = 0; i < 200; ++i) step_campaign_tick();
    EXPECT_FALSE(campaign.campaign_mode);
    EXPECT_EQ(menu.menu_motion_target, 1);
    EXPECT_EQ(campaign_difficulty_level(0), 1);
    EXPECT_EQ(campaign_difficulty_level(2), 2);
}

TEST(Typewriter, WrapsWordsAtTheRowAndBreaksOnlyWordsLongerThanARow)
{
    // Longer than a row of 50, so it has to be broken: "go " and 47 letters fill the first row,
    // and the other 8 go to the next.
    const std::string fifty_five(55, 'x');
    struct Case {
        const char* why;
        std::string text;
        std::vector<std::string> rows; // the last rows, top first
        // clang-format off
    } cases[] = {
        {"fits on one row", "short text", {"short text"}},
        {"a word that does not fit starts a new row",
         std::string(45, 'a') + " bbbbbbbb", {std::string(45, 'a'), "bbbbbbbb"}},
        {"blanks at a row's head are dropped", std::string(50, 'c') + "   d", {std::string(50, 'c'), "d"}},
        {"a carriage return ends the row", "one\rtwo", {"one", "two"}},
        {"a word longer than a row is broken", "go " + fifty_five, {"go " + std::string(47, 'x'), std::string(8, 'x')}},
    };
    // clang-format on
    for (const Case& c : cases) {
        Typewriter t;
        reset_typewriter(t, c.text);
        type_all(t);
        ASSERT_EQ(t.remaining, 0) << c.why;
        // The text ends at the bottom of the screen, so its first row is found by counting up from
        // the last. When the column is 0 the typewriter already stands on an empty row below the
        // text, and the count goes up one more. Two rows with the column past 0 start at
        // TYPEWRITER_ROWS - 2.
        const int first = TYPEWRITER_ROWS - static_cast<int>(c.rows.size()) - (t.column == 0 ? 1 : 0);
        for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(row(t, first + static_cast<int>(i)), c.rows[i]) << c.why;
    }
}

TEST(RaceDescriptions, TakesTheQuotedTextAfterEachEmpireKey)
{
    // The keys are out of order, so the number has to choose the slot: Empire 01 goes to out[0]
    // although it comes second. Words between key and quote are skipped, and a text whose quote is
    // never closed runs to the end of the input.
    const std::string text = "Empire 02 \"Second\"\r\nEmpire 01 noise \"First one\"\r\nEmpire 03 \"Unclosed";
    std::string out[3];
    parse_race_descriptions(text.data(), text.size(), out);
    EXPECT_EQ(out[0], "First one");
    EXPECT_EQ(out[1], "Second");
    EXPECT_EQ(out[2], "Unclosed");
}

TEST_F(MenuFixture, NetworkStartsThatFailShowTheErrorBoxAndOnesThatWorkEnterTheSetUpScreen)
{
    ot2test::TempDir dir; // the join remembers its address in the working folder
    // Static, because the hooks below are lambdas without captures and can still read it.
    static bool works = false;
    auto saved_host = menu_open_host;
    auto saved_join = menu_join_connect;
    menu_open_host = [](int& error) {
        error = works ? 0 : 98;
        return works ? 0 : 3; // 3: port 5200 is taken
    };
    menu_join_connect = [](const char*, int& result, int& error) {
        result = works ? 0 : 5;
        error = 0;
        return works;
    };
    lan_endpoints = LanEndpoints{0, "127.0.0.1", 9}; // the host's offer stays on this machine
    // Hosting on the local network (zone 4) and joining an address (zone 6, then Enter).
    struct Case {
        int zone;
        bool works;
        int reason;
    } cases[] = {{4, false, DISCONNECT_HOST_FAILED},
                 {6, false, DISCONNECT_JOIN_FAILED},
                 {4, true, 0},
                 {6, true, 0}};
    // Both failures run before both successes, and each case goes through the same click as a
    // player's.
    for (const Case& c : cases) {
        works = c.works;
        menu = MainMenuState{};
        current_screen = SCREEN_MAINMENU;
        screen_change_pending = 0;
        std::snprintf(menu.join_address, sizeof menu.join_address, "10.1.2.3");
        clicked_local_zone = c.zone;
        handle_main_menu_click();
        if (c.zone == 6) {
            ASSERT_TRUE(menu.join_dialog_open);
            commit_menu_text_field();
            EXPECT_FALSE(menu.join_dialog_open);
        }
        // A failed start does not open the box at once. It leaves a request that
        // latch_main_menu_dialog_request turns into the open box, so the box is checked before and
        // after that call.
        EXPECT_FALSE(menu.error_box_open) << c.zone;
        latch_main_menu_dialog_request();
        EXPECT_EQ(menu.error_box_open, !c.works) << c.zone;
        EXPECT_EQ(current_screen, c.works ? SCREEN_SETUP : SCREEN_MAINMENU) << c.zone;
        // Entered as the host (slot 1, client id 0) or as a client; the session is on.
        EXPECT_EQ(session_active, c.works) << c.zone;
        if (c.works) {
            EXPECT_EQ(SuperVisor, c.zone == 4 ? 1 : 0) << c.zone;
        }
        if (!c.works) {
            EXPECT_EQ(menu_error_reason(), c.reason) << c.zone;
            // Esc on the box has to be taken as handled, and the failed attempt must not leave the
            // game marked as multiplayer.
            EXPECT_TRUE(main_menu_escape());
            EXPECT_FALSE(menu.error_box_open) << c.zone;
            EXPECT_FALSE(multiplayer_game) << c.zone;
        }
        // Runs after failed and successful cases alike, so the next one does not start from the
        // set-up screen or its session.
        ExitToMainScreen();
    }
    menu_open_host = saved_host;
    menu_join_connect = saved_join;
    lan_endpoints = LanEndpoints{};
    text_input_active = 0;
    disconnect_received = 0;
    current_screen = SCREEN_MAINMENU;
    screen_change_pending = 0;
    // The frame's clean-up deletes the failed join's connection.
    close_all_connections();
}

// Quitting from the menu stores the settings changed in this run before the program ends.
TEST_F(MenuFixture, QuitStoresTheSettingsFirst)
{
    ot2test::TempDir dir;
    // Points the settings store at a file in the temporary folder, so the test does not write to
    // the player's own settings.
    ot2test::ScopedEnv registry("OT2_REGISTRY", dir.file("registry.txt").c_str());
    const int volume = sound_volume;
    sound_volume = 37;
    std::snprintf(player_name, sizeof player_name, "Quitter");
    clicked_local_zone = 8;
    handle_main_menu_click();
    EXPECT_TRUE(quit_requested);
    // Starts at a value other than 37, so a read that stores nothing cannot pass for the saved
    // volume.
    int stored_volume = 0;
    char stored_name[SETTING_TEXT_SIZE] = {};
    // The values are read back from the store, since the globals would hold them even if nothing
    // had been written.
    EXPECT_TRUE(read_registry_int("Sound Volume", stored_volume));
    EXPECT_EQ(stored_volume, 37);
    EXPECT_TRUE(read_registry_string("Player name", stored_name, sizeof stored_name));
    EXPECT_STREQ(stored_name, "Quitter");
    // The quit flag, the volume and the name are global and would otherwise reach the tests that
    // follow.
    quit_requested = 0;
    sound_volume = volume;
    player_name[0] = 0;
    platform::reset_events_for_tests(); // the posted quit
}

TEST_F(MenuFixture, HighScoreNameMustNotBeBlankAndEscDoesNotCloseTheEntry)
{
    ot2test::TempDir dir;
    ot2test::ScopedEnv registry("OT2_REGISTRY", dir.file("registry.txt").c_str());
    // The score waiting to be entered belongs to this scenario; the same name is used to read it
    // back at the end.
    std::snprintf(ScoreScenario, sizeof ScoreScenario, "gap");
    NewHighScorePoints = 750;
    register_main_menu_screen();
    // The entry stands over the scenario panel, as the enter step opens it.
    menu.menu_ring = NoRing;
    menu.scenario_panel_open = 1;
    menu.high_score_entry_open = 1;
    text_input_active = 1;
    text_input_purpose = 153;
    // The text input edits the menu's own field in place, so writing to high_score_name below
    // stands for typing.
    text_input_buffer = menu.high_score_name;
    // Blanks alone count as no name: the commit is refused, and both the entry and its text input
    // stay open.
    std::snprintf(menu.high_score_name, sizeof menu.high_score_name, "   ");
    commit_menu_text_field();
    EXPECT_TRUE(menu.high_score_entry_open);
    EXPECT_TRUE(text_input_active);
    // Esc through the shell's key handling, as the player presses it.
    window_procedure(platform::Event{platform::EventKind::KeyDown, platform::VK_ESCAPE});
    process_key_events();
    EXPECT_TRUE(menu.high_score_entry_open);
    EXPECT_TRUE(text_input_active);
    // The entry has to take the key itself. If Esc went on to the scenario panel underneath, that
    // panel would start closing.
    EXPECT_FALSE(menu.scenario_panel_closing);

    // Blanks before and after the name are dropped when it is stored, and the one inside it is
    // kept.
    std::snprintf(menu.high_score_name, sizeof menu.high_score_name, "  Ada Vey ");
    commit_menu_text_field();
    EXPECT_FALSE(menu.high_score_entry_open);
    EXPECT_FALSE(text_input_active);
    ScenarioEntry e;
    read_high_scores("gap", e);
    // The table had no entries for this scenario, so the new score takes the first place.
    EXPECT_EQ(e.high_score_names[0], "Ada Vey");
    EXPECT_EQ(e.high_score_values[0], 750);
    NewHighScorePoints = 0;
    ScoreScenario[0] = 0;
}

TEST(IrcDialog, ButtonsAreHitWithinTheirBoundsIncluded)
{
    struct Case {
        int x, y, button;
    } cases[] = {{141, 233, 1}, {241, 263, 1}, {242, 250, 0}, {270, 250, 0}, {271, 250, 2}, {371, 233, 2},
                 {401, 263, 3}, {501, 250, 3}, {502, 250, 0}, {200, 232, 0}, {200, 264, 0}, {140, 250, 0}};
    // Button 1 covers x from 141 to 241 and y from 233 to 263, both ends included. So (241, 263)
    // hits it, while x = 242 falls in the gap before button 2 at 271, and y = 232 or 264 misses. A
    // miss gives 0.
    for (const Case& c : cases) EXPECT_EQ(irc_dialog_button_at(c.x, c.y), c.button) << c.x << "," << c.y;
}

TEST_F(MenuFixture, IrcDialogButtonsFillTheDefaultServerCancelAndConnect)
{
    ot2test::TempDir dir;
    ot2test::ScopedEnv registry("OT2_REGISTRY", dir.file("registry.txt").c_str());
    // The server text is set before the click, because the dialog remembers what the field holds
    // as it opens. An ASSERT that fails in here leaves only the lambda, and the test itself goes
    // on.
    auto open_dialog = [] {
        std::snprintf(menu.irc_server, sizeof menu.irc_server, "typed.example:1");
        clicked_local_zone = 5;
        handle_main_menu_click();
        ASSERT_TRUE(menu.irc_dialog_open);
        ASSERT_TRUE(text_input_active);
    };

    // Button 2: the first line of "ircsrv", trailing blanks gone; with no file the field is emptied
    // (no public server built in).
    open_dialog();
    ot2test::write_file("ircsrv", "chat.example.org:7000 \t\r\nsecond line\n");
    press_irc_dialog_button(2);
    EXPECT_STREQ(menu.irc_server, "chat.example.org:7000");
    // The cursor goes to the end of the new text, which is 21 characters long.
    EXPECT_EQ(text_input_cursor, 21);
    EXPECT_TRUE(menu.irc_dialog_open);
    std::remove("ircsrv");
    // The earlier server is still in the field here, so the missing file has to clear it and not
    // merely leave it alone.
    press_irc_dialog_button(2);
    EXPECT_STREQ(menu.irc_server, "");
    EXPECT_EQ(text_input_cursor, 0);

    // Button 3 puts back what the field held when the dialog opened.
    press_irc_dialog_button(3);
    EXPECT_FALSE(menu.irc_dialog_open);
    EXPECT_FALSE(text_input_active);
    EXPECT_STREQ(menu.irc_server, "typed.example:1");

    // Button 1 connects even with an empty text (Enter does not); there is no server to reach,
    // so the error box is raised.
    open_dialog();
    menu.irc_server[0] = 0;
    // Committing an empty text is refused and the dialog stays open, which is why the button is
    // needed for the next step.
    commit_menu_text_field();
    EXPECT_TRUE(menu.irc_dialog_open);
    press_irc_dialog_button(1);
    EXPECT_FALSE(menu.irc_dialog_open);
    EXPECT_FALSE(text_input_active);
    // As with the other network starts, the failure is only a request until this call opens the
    // box.
    latch_main_menu_dialog_request();
    EXPECT_TRUE(menu.error_box_open);
    EXPECT_EQ(menu_error_reason(), 14);
}

TEST_F(MenuFixture, ListHighlightSitsOnTheSelectedVisibleRowAndJumpsWhenScrolled)
{
    scenario_list.entries.clear();
    // The entries are blank; they only make the row numbers used below valid.
    for (int i = 0; i < 40; ++i) scenario_list.entries.push_back(std::make_unique<ScenarioEntry>());
    scenario_panel = ScenarioPanelState{};
    menu.scenario_panel_open = 1;
    HighlightBarChannel& bar = highlight_channels[0];
    bar = HighlightBarChannel{};
    highlight_snap = 0;

    scenario_panel.list_top = 10;
    scenario_panel.selected_scenario = 13;
    draw_scenario_list_highlight();
    // Row 13 in a list that starts at 10 is the fourth visible row: 67 + 15 * 3 = 112 in virtual
    // units, then converted to pixels.
    EXPECT_EQ(bar.target_y, virtual_to_pixel_y(67 + 15 * 3));
    EXPECT_EQ(bar.target_x, virtual_to_pixel_x(437));

    // Scrolled so the selected row is off the list: the bar is not asked for.
    scenario_panel.selected_scenario = 9;
    const int before = bar.target_y;
    draw_scenario_list_highlight();
    EXPECT_EQ(bar.target_y, before);

    // Dragging the scroll bar makes the next move of the bar a jump.
    clicked_local_zone = 28;
    mouse_y = 300;
    handle_main_menu_click();
    EXPECT_TRUE(highlight_snap);
    // The drag has moved list_top, so the selection is set to whatever it is now. That is visible
    // row 0, at y = 67.
    scenario_panel.selected_scenario = scenario_panel.list_top;
    draw_scenario_list_highlight();
    // This reads the bar's position and not its target: a jump arrives in the same call. The flag
    // is used up by it, so later moves glide again.
    EXPECT_EQ(bar.y, virtual_to_pixel_y(67));
    EXPECT_FALSE(highlight_snap);
    scenario_list.entries.clear();
    menu = MainMenuState{};
}

TEST_F(MenuFixture, CustomSettingArrowsReachTheirBoundsAndNoFurther)
{
    struct Case {
        const char* what;
        int down_zone;
        // A pointer to member lets one loop run the same presses on every setting.
        int ScenarioPanelState::*value;
        int low, high;
    } cases[] = {
        {"empire", 24, &ScenarioPanelState::custom_empire, 1, 8},
        {"computer players", 26, &ScenarioPanelState::custom_computer_players, 1, 7},
        {"difficulty", 29, &ScenarioPanelState::custom_difficulty, 1, 4},
        {"planets", 31, &ScenarioPanelState::custom_planets_index, 0, 4},
        {"technology", 33, &ScenarioPanelState::custom_tech_level, 0, 3},
        {"money", 35, &ScenarioPanelState::custom_money_index, 0, 5},
        {"start planets", 37, &ScenarioPanelState::custom_start_planets, 0, 3},
    };
    // The button counts as held only during the click, so each call is one separate press.
    auto press = [](int zone) {
        clicked_local_zone = zone;
        mouse_pressed = 1;
        handle_main_menu_click();
        mouse_pressed = 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenario_panel = ScenarioPanelState{};
        int& value = scenario_panel.*c.value;
        // Starting one short of the bound makes the first press reach it and the second try to
        // pass it. For the empire that is 7, 8, 8 going up and 2, 1, 1 going down.
        value = c.high - 1;
        // The up arrow's zone is the one after the down arrow's: 24 lowers the empire and 25
        // raises it.
        press(c.down_zone + 1);
        EXPECT_EQ(value, c.high) << "the up arrow reaches the top";
        press(c.down_zone + 1);
        EXPECT_EQ(value, c.high) << "and stays there";
        value = c.low + 1;
        press(c.down_zone);
        EXPECT_EQ(value, c.low) << "the down arrow reaches the bottom";
        press(c.down_zone);
        EXPECT_EQ(value, c.low) << "and stays there";
    }
    scenario_panel = ScenarioPanelState{};
    clicked_local_zone = 0;
}

TEST_F(MenuFixture, CursorIsHiddenOnlyWhileTheLogoShows)
{
    // The values stand on both sides of the limit: at 599 the cursor is still hidden, at 600 it is
    // left as it was.
    for (float offset : {0.0f, 599.0f, 600.0f}) {
        menu.logo_offset = offset;
        // Set again for each offset, or the -2 of the round before would still be there at 600.
        cursor_frame = -1;
        draw_menu_logo();
        EXPECT_EQ(cursor_frame, offset < 600 ? -2 : -1) << offset;
    }
    cursor_frame = -1;
}

TEST_F(MenuFixture, JoinDialogOffersTheGamesTheSearchFoundAndAClickJoinsOne)
{
    static std::string joined;
    auto saved = menu_join_connect;
    // The hook notes the address and then fails, so the test sees which game was chosen without
    // starting a session.
    menu_join_connect = [](const char* address, int& result, int& error) {
        joined = address;
        result = -1;
        error = 0;
        return false;
    };
    lan_endpoints = LanEndpoints{0, "127.0.0.1", 9}; // the search stays on this machine
    define_main_menu_zones();
    clicked_local_zone = 6;
    handle_main_menu_click();
    ASSERT_TRUE(menu.join_dialog_open);
    // Opening the dialog starts the search, and info_socket exists for as long as the search runs.
    ASSERT_NE(info_socket, nullptr);
    EXPECT_EQ(info_socket->mode, 1); // searching
    update_main_menu_zones();
    for (int z : {9, 10, 11}) EXPECT_FALSE(is_mouse_zone_enabled(z)) << "nothing found yet: " << z;

    // An entry without an address is passed over: the second game offered is the third entry.
    info_socket->count = 3;
    info_socket->found[0] = {"10.0.0.9", 0};
    info_socket->found[2] = {"10.0.0.12", 1};
    update_main_menu_zones();
    EXPECT_TRUE(is_mouse_zone_enabled(9));
    EXPECT_TRUE(is_mouse_zone_enabled(10));
    EXPECT_FALSE(is_mouse_zone_enabled(11));
    // found_game counts only entries with an address: game 0 is entry 0 and game 1 is entry 2.
    // Zones 9, 10 and 11 offer games 0, 1 and 2, so only the third stays disabled.
    ASSERT_NE(found_game(1), nullptr);
    EXPECT_EQ(found_game(1)->address, "10.0.0.12");

    clicked_local_zone = 10;
    handle_main_menu_click();
    EXPECT_EQ(joined, "10.0.0.12");
    EXPECT_STREQ(menu.join_address, "10.0.0.12");
    EXPECT_FALSE(menu.join_dialog_open);
    // The search is closed even though this join failed, and the zones of its games go with it at
    // the next update.
    EXPECT_EQ(info_socket, nullptr) << "the search ends with the join";
    update_main_menu_zones();
    EXPECT_FALSE(is_mouse_zone_enabled(9));

    // Esc in the field closes the search as well.
    clicked_local_zone = 6;
    handle_main_menu_click();
    ASSERT_NE(info_socket, nullptr);
    // Leaving the field without a join must end the search too, or it would go on after the dialog
    // is gone.
    cancel_menu_text_field();
    EXPECT_EQ(info_socket, nullptr);
    lan_endpoints = LanEndpoints{};
    menu_join_connect = saved;
    text_input_active = 0;
    disconnect_received = 0;
    zone_hold = 0;
}
