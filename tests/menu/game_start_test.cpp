// The start routines: equal "rnd" options give equal campaigns; the scenario start writes the
// star log's first entry; a custom game's difficulty 3 plays as 4.
#include "gamestate/calendar.h"
#include "gamestate/empires.h"
#include "gamestate/endgame.h"
#include "gamestate/invention_table.h"
#include "gamestate/research.h"
#include "gamestate/lockstep.h"
#include "gamestate/scenario.h"
#include "gamestate/simulation.h"
#include "info/messages.h"
#include "info/starlog.h"
#include "info/tutorial.h"
#include "empire/mi.h"
#include "gamestate/newgame.h"
#include "platform/clock.h"
#include "menu/game_start.h"
#include "menu/menu_state.h"
#include "menu/scenarios.h"
#include "net/lobby.h"
#include "base/routines.h"
#include "story/story.h"
#include "test_support.h"
#include "../gamestate/sample_folder.h"

#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/planets.h"
#include "gamestate/selection.h"
#include "gamestate/units.h"
#include "base/screen_state.h"
#include "starmap/scene.h"
#include "starmap/screen.h"
#include "colonyscreen/colony_screen.h"
#include "empire/diplomac.h"
#include "empire/spy.h"
#include "gamestate/money.h"
#include "empirescreens/spy_screen.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "starmap/starmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

using ot2test::TempDir;
using ot2test::write_file;

namespace {

uint64_t campaign_stream(int rnd, int item, int difficulty_item)
{
    write_file("init/init", "rnd=" + std::to_string(rnd) + "\n");
    campaign = CampaignState{};
    campaign.campaign_start_requested = 1;
    campaign.campaign_zoom = 100;
    campaign.selected_campaign = item;
    campaign.campaign_difficulty_index = difficulty_item;
    start_campaign_game();
    run_simulation_ticks(40, nullptr);
    return shared_state_hash();
}

} // namespace

TEST(GameStart, CampaignsWithTheSameRndOptionGiveTheSameGame)
{
    TempDir dir;
    ot2test::write_new_game_texts(dir.path());
    std::filesystem::create_directories("init");
    ProgramMode = 1; // as a network game hosted before leaves it
    uint64_t first = campaign_stream(4242, 1, 2);
    EXPECT_EQ(ProgramMode, 0) << "a game of one machine";
    EXPECT_EQ(EN, 3);
    EXPECT_EQ(Nehezseg, 2);
    EXPECT_EQ(PlayerKi[3], 1);
    EXPECT_EQ(PlayerKi[1], 2);
    EXPECT_EQ(PlayerFaj[16], 3);
    EXPECT_EQ(PlayerFaj[17], 1);
    EXPECT_EQ(campaign_stream(4242, 1, 2), first);
    EXPECT_NE(campaign_stream(4243, 1, 2), first);
    campaign_stream(7, 2, 1);
    EXPECT_EQ(EN, 5);
    EXPECT_EQ(Nehezseg, 4);
    init_rnd = 0;
}

TEST(GameStart, CustomDifficultyThreePlaysAsFour)
{
    TempDir dir;
    ot2test::write_new_game_texts(dir.path());
    ProgramMode = 1; // as a network game hosted before leaves it
    start_custom_game(4, 2, 1, 20, 25000, 3, 0);
    EXPECT_EQ(ProgramMode, 0) << "a game of one machine";
    EXPECT_EQ(Nehezseg, 4);
    EXPECT_EQ(EN, 4);
    EXPECT_EQ(PlayerKi[4], 1);
    EXPECT_EQ(game_running, 1);
    EXPECT_EQ(pending_race_speech, PlayerFaj[4]) << "the player's race greets the new game";
    pending_race_speech = 0;
}

TEST(GameStart, TheScenarioDescriptionBecomesTheFirstStarLogEntry)
{
    clear_star_log();
    ScenarioEntry e;
    e.name = "gap";
    e.description[0] = "Two empires meet ";
    e.description[1] = "across a gap";
    e.description[3] = std::string(40, 'w') + " end";
    GameTime = 1234;
    finish_scenario_start(e);
    std::string joined = join_scenario_description(e);
    EXPECT_EQ(joined, "Two empires meet across a gap " + std::string(40, 'w') + " end ");
    EXPECT_EQ(star_log_entries, 1);
    // A blank line, the header, then the text wrapped at 33 with the long word broken.
    EXPECT_EQ(star_log_count, 2 + 3);
    std::string text;
    for (int i = STAR_LOG_LINES - 3; i < STAR_LOG_LINES; ++i) text += star_log_lines[i].text;
    EXPECT_EQ(text, joined);
    EXPECT_EQ(star_log_lines[STAR_LOG_LINES - 3].colour, 2);
    EXPECT_EQ(std::string(star_log_lines[STAR_LOG_LINES - 2].text), std::string(33, 'w'));
    EXPECT_STREQ(ScoreScenario, "gap");
    EXPECT_EQ(ScoreStartTime, 1234);
}

// A catalogue scenario may be anyone's file: one that cannot be read gives an error box (headless:
// its default answer) and no game, and the program goes on.
TEST(GameStart, AScenarioThatCannotBeReadGivesAnErrorAndNoGame)
{
    TempDir dir;
    ot2test::write_new_game_texts(dir.path());
    ot2test::CatchFatalErrors fatal;
    write_file("broken.scn", "EN 2\r\nNehezseg\r\n");
    struct Case {
        const char* file;
        const char* error;
    } cases[] = {{"broken.scn", "Error in line 2: Insufficent parameter"}, {"missing.scn", "Cannot open missing.scn"}};
    pending_race_speech = 0;
    for (const Case& c : cases) {
        game_running = 0;
        EXPECT_FALSE(start_scenario_game(c.file)) << c.file;
        EXPECT_EQ(scenario_error_text, c.error);
        EXPECT_EQ(game_running, 0) << c.file;
        EXPECT_EQ(pending_race_speech, 0) << c.file << ": no game, no greeting";
    }
    write_file("good.scn", "EN 1\r\n");
    EXPECT_TRUE(start_scenario_game("good.scn"));
    EXPECT_EQ(game_running, 1);
    EXPECT_EQ(pending_race_speech, PlayerFaj[1]);
    game_running = 0;
    pending_race_speech = 0;
}

// A scenario's file may give what every new game takes out: its start takes inventions 89, 124
// and 159 out again for every empire, with what any player's spies knew of them, and leaves the
// file's other inventions as it gave them.
TEST(GameStart, TheScenarioStartTakesTheWithheldInventionsOutAgain)
{
    TempDir dir;
    ot2test::write_new_game_texts(dir.path());
    ot2test::CatchFatalErrors fatal;
    constexpr int KEPT = 90; // one the file gives and the start leaves
    std::string text = "EN 1\r\n";
    for (int n = 1; n <= 159; ++n) {
        text += "TALALMANY\r\n";
        if (n != 89 && n != 124 && n != 159 && n != KEPT) continue;
        text += " rProjectAllapot";
        for (int e = 1; e <= 18; ++e) text += " 5";
        text += "\r\n";
        for (int row = 1; row <= 8; ++row) text += " rKemkedeshezIsmeri " + std::to_string(row) + " 1 1 1 1 1 1 1 1\r\n";
    }
    write_file("given.scn", text);
    pending_race_speech = 0;
    ASSERT_TRUE(start_scenario_game("given.scn")) << scenario_error_text;
    ASSERT_EQ(template_invention_state(KEPT, 1) != 0, true) << "the race of empire 1 may have it";
    EXPECT_EQ(Talalmanyok[KEPT].rProjectAllapot[1], STATE_DEVELOPED);
    EXPECT_EQ(Talalmanyok[KEPT].rKemkedeshezIsmeri[2 * 9 + 1], 1);
    std::string left;
    for (int n : {89, 124, 159}) {
        for (int e = 1; e <= ProgramPlayers2; ++e)
            if (Talalmanyok[n].rProjectAllapot[e]) left += " " + std::to_string(n) + " of " + std::to_string(e);
        for (int knower = 1; knower <= 8; ++knower)
            for (int owner = 1; owner <= 8; ++owner)
                if (Talalmanyok[n].rKemkedeshezIsmeri[knower * 9 + owner])
                    left += " " + std::to_string(n) + " of " + std::to_string(owner) + " known to " + std::to_string(knower);
    }
    EXPECT_EQ(left, "") << "what the file gave of the withheld inventions";
    EXPECT_EQ(Talalmanyok[147].rProjectAllapot[0], 7);
    game_running = 0;
    pending_race_speech = 0;
}

// The sample scenario plays as a game: what its file gives each empire stays theirs, the enemy
// lives on, and beating it is scored for the high-score table the menu then offers.
TEST(GameStart, TheSampleScenarioKeepsItsOwnersAndItsWinIsScored)
{
    TempDir dir(false);
    ot2test::ScopedEnv registry{"OT2_REGISTRY", dir.file("registry.txt").c_str()};
    InSampleFolder sample;
    ASSERT_GT(build_scenario_list(), 0);
    const ScenarioEntry* gap = nullptr;
    for (const auto& e : scenario_list.entries)
        if (e->title == "The Tessaryne Gap") gap = e.get();
    ASSERT_NE(gap, nullptr);

    // The owners the file gives, by planet number.
    std::map<int, int> owners;
    std::string path = gap->map_file;
    std::replace(path.begin(), path.end(), '\\', '/');
    std::istringstream lines(ot2test::read_file(path));
    int planet = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "PLANET") ++planet;
        if (key == "pTulaj") words >> owners[planet];
    }
    ASSERT_FALSE(owners.empty()) << path;

    // Fleets carry ships of ship designs: a ground unit design there would be listed as a
    // tank in the fleet's transfer with its planet.
    auto check_fleet_ships = [] {
        for (int i = 1; i <= ShipCount; ++i) {
            const ShipEntry& ship = ShipList[i];
            if (ship.design == ENTRY_FREE || !fleet_in_use(ship.fleet)) continue;
            const TervTipus* d = design_record(Flottak[ship.fleet].fTulaj, ship.design);
            ASSERT_NE(d, nullptr) << "ship " << i;
            EXPECT_EQ(d->tTipus, 1) << d->tNev;
            EXPECT_EQ(d->tVadasz, 0) << d->tNev;
            EXPECT_GT(d->tAlap, 0) << d->tNev << " has a hull";
        }
    };
    install_star_map_screen_hooks();
    StarmapXStart = StarmapYStart = 0;
    start_scenario_game(gap->map_file.c_str());
    finish_scenario_start(*gap);
    // The first view frames the home planet, the one planet the player knows.
    EXPECT_FLOAT_EQ(StarmapXStart, Bolygok[1].px);
    EXPECT_FLOAT_EQ(StarmapYStart, -Bolygok[1].py);
    current_screen = SCREEN_STARMAP;
    high_score_check = is_high_score;
    EXPECT_EQ(game_year, 3012) << "the file's date";
    ASSERT_GT(ShipCount, 0);
    check_fleet_ships();
    run_simulation_ticks(1, nullptr);
    for (auto [p, owner] : owners) EXPECT_EQ(Bolygok[p].pTulaj, owner) << Bolygok[p].pNev << " after the first tick";
    // Past the countdown that ends an empire without planets.
    run_simulation_ticks(120 * 50, nullptr);
    ASSERT_GE(GameTime - ScoreStartTime, 120 * 50);
    for (auto [p, owner] : owners) EXPECT_EQ(Bolygok[p].pTulaj, owner) << Bolygok[p].pNev << " after 120 days";
    ASSERT_TRUE(BirodalomEl[2]) << "the enemy lives";
    ASSERT_TRUE(game_running);

    empire_defeated(2);
    EXPECT_FALSE(game_running) << "won";
    EXPECT_EQ(requested_screen, SCREEN_MAINMENU);
    EXPECT_EQ(NewHighScore, 1);
    EXPECT_EQ(NewHighScorePoints, GameTime - ScoreStartTime);
    EXPECT_STREQ(ScoreScenario, gap->name.c_str());
    NewHighScore = 0;
    requested_screen = 0;
    current_screen = 0;
    free_scenario_list();
}

// Every tutorial part starts on its own map with the player holding a planet: the top bar's
// "no planet" countdown must not show, whatever the new game underneath (its seed the clock's
// seconds, 112 here) gave each empire.
TEST(GameStart, EveryTutorialPartStartsWithThePlayersPlanetCounted)
{
    TempDir dir(false);
    ot2test::ScopedEnv registry{"OT2_REGISTRY", dir.file("registry.txt").c_str()};
    InSampleFolder sample;
    {
        ot2test::ScopedEnv clock{"OT2_CLOCK_STEP_MS", "40"};
        platform::reset_clock_for_tests();
        platform::sleep_ms(12000);
        for (int part = 1; part <= 5; ++part) {
            ASSERT_EQ(platform::seed_time_seconds(), 112);
            ASSERT_TRUE(start_tutorial_game(part)) << part;
            int owned = 0;
            for (int p = 1; p <= HanyBolygo; ++p) owned += Bolygok[p].pTulaj == EN;
            ASSERT_GT(owned, 0) << "part " << part;
            EXPECT_TRUE(BirodalomEl[EN]) << "part " << part;
            EXPECT_EQ(BirodalomHanyBolygo[EN], owned) << "part " << part << ": the no planet warning shows";
            EXPECT_EQ(BirodalomVisszaSzamlalas[EN], 100) << "part " << part;
        }
    }
    platform::reset_clock_for_tests();
    game_running = 0;
    pending_race_speech = 0;
}

// A tutorial part reads its scenario whole: the player's one agent, the designs of the part's
// three empires (fitted to their hulls) and the relations from the file's defaults, nothing
// of the new game underneath nor of the game played before.
TEST(GameStart, EveryTutorialPartReadsItsScenarioWhole)
{
    TempDir dir(false);
    ot2test::ScopedEnv registry{"OT2_REGISTRY", dir.file("registry.txt").c_str()};
    InSampleFolder sample;
    for (int part = 1; part <= 5; ++part) {
        SCOPED_TRACE(part);
        Viszony[1][2].vViszony = 1234; // what the game before left
        Viszony[6][1].vSzovetsegiAllapot = STATE_WAR;
        ASSERT_TRUE(start_tutorial_game(part));
        EXPECT_EQ(EN, 1);
        ASSERT_EQ(spy_slot_count[1], 1) << "the file's agent alone";
        const KemTipus& agent = spy_table[1][1];
        EXPECT_STREQ(agent.sNev, "Kestrel");
        EXPECT_EQ(agent.sStatusz, SPY_READY);
        EXPECT_EQ(int(agent.sRang), 2);
        for (int e = 2; e <= MAX_PLAYER_EMPIRES; ++e) EXPECT_EQ(spy_slot_count[e], 0) << "agents of empire " << e;
        for (int e = 1; e <= MAX_EMPIRES; ++e) {
            const bool in_part = e == 1 || e == 2 || e == 6;
            ASSERT_EQ(DesignCount[e], in_part ? 46 : 40) << "designs of empire " << e;
            if (!in_part) continue;
            const TervTipus& destroyer = Tervek[e][43];
            EXPECT_STREQ(destroyer.tNev, "Destroyer") << e;
            EXPECT_EQ(destroyer.tTipus, 1) << "fitted to its hull: " << e;
            EXPECT_GT(destroyer.tAr, 0) << e;
            EXPECT_EQ(Tervek[e][41].tTipus, 2) << "the wheeled tank: " << e;
        }
        EXPECT_EQ(Viszony[1][2].vViszony, 2500);
        EXPECT_EQ(Viszony[6][1].vSzovetsegiAllapot, 3);
    }
    game_running = 0;
    pending_race_speech = 0;
}

namespace {

// Runs the tutorial's steps until it waits for `event` (or has ended, for 0); false when it
// does neither within a generous number of steps.
bool play_tutorial_until(int event)
{
    for (int step = 0; step < 200000; ++step) {
        if (event == 0 && !tutorial_script_running && !tutorial_guided_running) return true;
        if (event != 0 && tutorial_guided_running && tutorial_waited_event == event) return true;
        ++transition_tick_counter;
        step_tutorial();
    }
    return false;
}

// The star map's back button (zone 9) pressed while the production panel is open; true when it
// closed the panel.
bool back_button_closes_the_production_panel()
{
    star_map_ui = initial_star_map_ui_state();
    StarmapMode = 1;
    production_panel_open = 1;
    clicked_local_zone = 9;
    mouse_pressed = mouse_left_down = mouse_button_down = 1;
    run_star_map_screen();
    mouse_pressed = mouse_left_down = mouse_button_down = 0;
    clicked_local_zone = -30;
    const bool closed = production_panel_open == 0;
    production_panel_open = 0;
    star_map_ui = initial_star_map_ui_state();
    return closed;
}

} // namespace

// The sample's tutorial parts 3 and 4 played through their waits as the player does what each
// asks: part 3 holds the star map's back button until the small house stands, and its colony
// prompt command closes the colony's confirmations; part 4 offers its one spy mission and keeps
// new agents away until its end. Each start makes the main menu open on the tutorial ring.
TEST(GameStart, TheSampleTutorialPartsHoldTheirLocksUntilTheirLessonsLetGo)
{
    TempDir dir(false);
    ot2test::ScopedEnv registry{"OT2_REGISTRY", dir.file("registry.txt").c_str()};
    InSampleFolder sample;
    install_shell_hooks();
    menu = MainMenuState{};
    current_screen = SCREEN_STARMAP;

    ASSERT_TRUE(start_tutorial_game(3));
    start_tutorial_script("main", 3);
    EXPECT_EQ(menu.return_to_tutorial_ring, 1);
    ASSERT_TRUE(play_tutorial_until(7)) << "the lesson waits for the colony";
    EXPECT_EQ(tutorial_locks.exit_button, 1);
    EXPECT_FALSE(back_button_closes_the_production_panel()) << "held while the lesson locks it";
    colony_screen.DemolishBandOpen = true;
    signal_tutorial_event(7);
    ASSERT_TRUE(play_tutorial_until(19)) << "the lesson waits for the small house";
    EXPECT_FALSE(colony_screen.DemolishBandOpen) << "CLEARCOLONYPROMPT";
    EXPECT_FALSE(back_button_closes_the_production_panel());
    signal_tutorial_event(19);
    ASSERT_TRUE(play_tutorial_until(36)) << "the lesson waits for the tax";
    EXPECT_EQ(tutorial_locks.exit_button, 0);
    EXPECT_TRUE(back_button_closes_the_production_panel()) << "let go once the house stands";
    signal_tutorial_event(36);
    ASSERT_TRUE(play_tutorial_until(0));

    menu.return_to_tutorial_ring = 0;
    ASSERT_TRUE(start_tutorial_game(4));
    start_tutorial_script("main", 4);
    EXPECT_EQ(menu.return_to_tutorial_ring, 1);
    ASSERT_TRUE(play_tutorial_until(10));
    EXPECT_EQ(only_spy_mission, -1);
    signal_tutorial_event(10);
    ASSERT_TRUE(play_tutorial_until(40));
    signal_tutorial_event(40);
    ASSERT_TRUE(play_tutorial_until(15)) << "the lesson waits for a spy on its mission";
    EXPECT_EQ(only_spy_mission, 2);
    EXPECT_EQ(tutorial_locks.new_spies, 1);
    int agent = 0;
    for (int s = 1; s <= spy_slot_count[EN] && !agent; ++s)
        if (spy_table[EN][s].sStatusz != SPY_FREE) agent = s;
    ASSERT_GT(agent, 0) << "the player has an agent";
    spy_table[EN][agent].sRang = 20; // every mission within its level
    empire_money[EN].money_balance = 10000000; // and paid for
    reset_money_shares(true, EN);
    // The lesson's mission alone may be chosen; the others stand greyed in the list.
    std::vector<int> offered;
    for (const SpyListRow& r : spy_mission_rows(agent))
        if (r.allowed) offered.push_back(r.value);
    EXPECT_EQ(offered, std::vector<int>{2});
    EXPECT_GT(spy_mission_rows(agent).size(), 1u);
    signal_tutorial_event(15);
    ASSERT_TRUE(play_tutorial_until(0));
    EXPECT_EQ(only_spy_mission, -1);
    EXPECT_EQ(tutorial_locks.new_spies, 0);
    offered.clear();
    for (const SpyListRow& r : spy_mission_rows(agent))
        if (r.allowed) offered.push_back(r.value);
    EXPECT_GT(offered.size(), 1u);

    game_running = 0;
    pending_race_speech = 0;
    current_screen = 0;
    colony_screen = ColonyScreenState{};
    tutorial_hooks = TutorialHooks{};
}

// The tutorial's LOADSAVEGAME loads the slot in place of the running game; the load's new game
// clears the main loop's counters, and the tutorial counter, which runs on the 50 ms one, goes on.
TEST(GameStart, ATutorialsSavedGameLoadKeepsTheTutorialCounterGoing)
{
    TempDir dir(false);
    ot2test::ScopedEnv registry{"OT2_REGISTRY", dir.file("registry.txt").c_str()};
    InSampleFolder sample;
    install_shell_hooks();
    ASSERT_TRUE(start_tutorial_game(1));
    transition_tick_counter = 1000;
    start_tutorial_from_text("test", 0, "<LOADSAVEGAME 9><COUNT 999999>");
    transition_tick_counter = 1234;
    step_tutorial();
    EXPECT_EQ(message_count, 3) << "the sample's slot 9 is the game now";
    EXPECT_EQ(transition_tick_counter, 1234);
    EXPECT_EQ(tutorial_counter(), 234);
    end_tutorial(1);
    message_count = 0;
    game_running = 0;
    pending_race_speech = 0;
    tutorial_hooks = TutorialHooks{};
}
