// The tutorial: its script language, the driver's waits, the events, the text window's typing
// and the mouse recording files, on a small galaxy built in each test.
#include "../gamestate/tables_fixture.h"
#include "audio/sound.h"
#include "empire/diplomac.h"
#include "gamestate/notices.h"
#include "gamestate/research.h"
#include "groundbattle/grwar.h"
#include "info/tutorial.h"
#include "base/options.h"
#include "base/routines.h"
#include "base/screen_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// The clock the scripts see: the tick_counter hook returns it, so time stands still until a test
// sets a new value.
int test_ticks = 0;
// Raised by the forget_menu_options hook, which the script table installs. It is zeroed before
// each case, so a value of 1 means one call in that case, not a sum over several.
int menu_options_forgotten = 0;

// Fixture that gives a test the game tables, an ended tutorial, clear screen locks and a clock
// under its control. Tests start a script with run or start_tutorial_from_text, move the clock,
// screen or tables, then call step_tutorial and look at the global state. That state outlives a
// test, so it is reset both before and after.
class TutorialTest : public tables_test::TablesTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the tutorial code called below works on the game
        // tables.
        tables_test::TablesTest::SetUp();
        test_ticks = 0;
        tutorial_hooks = TutorialHooks{};
        tutorial_hooks.tick_counter = [] { return test_ticks; };
        // Runs after the hooks are replaced, so that whatever ending a leftover script calls
        // reaches this test's hooks and not an earlier test's.
        end_tutorial(1);
        tutorial_waited_event = 0;
        std::memset(screen_disabled, 0, sizeof screen_disabled);
        current_screen = SCREEN_STARMAP;
        requested_screen = 0;
    }
    void TearDown() override
    {
        // Ends the script while the hooks and the tables it may restore are still in place; the
        // hooks go next and the tables last.
        end_tutorial(1);
        tutorial_hooks = TutorialHooks{};
        tables_test::TablesTest::TearDown();
    }
    // Starts the script and runs one step.
    static void run(const std::string& script, int steps = 1)
    {
        // One step runs commands until one of them holds, so a single step is enough for a script
        // whose commands all pass. More steps are for showing that a wait still holds after
        // several tries.
        start_tutorial_from_text("test", 1, script);
        for (int k = 0; k < steps; ++k) step_tutorial();
    }
    // The tutorial is in one of two running states. WAITFOREVENT switches to the guided one, and
    // the awaited event brings back the script one, so a test for "still going" has to accept
    // either.
    static bool active() { return tutorial_script_running || tutorial_guided_running; }
    static int make_fleet(const char* name, int owner) { return create_fleet(name, owner, 0, 100, 100, 0); }
};

// Holds the script once the commands before it ran.
const std::string HOLD = "<COUNT 999999>";

// n counts from 0, so in "800 x 600" n = 1 gives 600. A number that is absent, an index past the
// last one and an empty text give 0, so the result alone does not tell a missing number from a
// written 0. "1.5" and "4-2" give only their leading whole number.
TEST(TutorialNumbers, NthNumberReadsRunsOfNumberCharacters)
{
    struct Case {
        const char* text;
        int n;
        int expected;
    };
    const Case cases[] = {
        {"800 x 600", 1, 600},
        {"-3", 0, -3},
        {"1.5", 0, 1},
        {"4-2", 0, 4},
        {"AT 12, 34>", 0, 12},
        {"AT 12, 34>", 1, 34},
        {"no digits", 0, 0},
        {"1 2", 5, 0},
        {"", 0, 0},
        {"1234567890123456789012345678901234", 0, -1},
    };
    for (const Case& c : cases) {
        // -1 is a mark in this table, not a wanted result. A case that really should return -1
        // needs another mark, or it would be skipped here.
        if (c.expected == -1) {
            // More digits than the scratch holds: read over, never past the buffer.
            (void)parse_nth_number(c.text, c.n);
            // The value for so long a number is left open; the case is only that the call returns.
            continue;
        }
        EXPECT_EQ(parse_nth_number(c.text, c.n), c.expected) << c.text << " n " << c.n;
    }
}

// Each row runs one script for one step and then checks the global state. The rows share that
// state, so the loop clears what they touch; a new row that reads another table needs its own
// reset there.
TEST_F(TutorialTest, ScriptLanguageTable)
{
    // Made before the table because the checks capture the fleet numbers by value.
    const int alpha = make_fleet("Alpha", 1);
    const int beta = make_fleet("Beta", 1);
    struct Case {
        const char* why;
        std::string script;
        std::function<bool()> check;
    };
    // The scripts end in HOLD so that the effects are read while the tutorial is still running.
    // The COUNT row needs none: its target becomes the 300 of the next command, and with the clock
    // at 0 that count itself holds. The TYPE row expects two carriage returns ahead of the text,
    // which the command puts in the queue before "ab cd ef".
    const Case cases[] = {
        {"keywords in any case", "<disable colony>" + HOLD, [] { return tutorial_locks.colony_screen == 1; }},
        {"COUNT without a number takes the next number", "<COUNT> <AT 300, 200>",
         [] { return tutorial.counter_target == 300; }},
        {"a command in a comment does not run", "/* <DISABLE COLONY> */ <DISABLE STARMAP>" + HOLD,
         [] { return tutorial_locks.colony_screen == 0 && tutorial_locks.holds_star_map == 1; }},
        {"TYPE turns CR LF into one space, a lone LF too", "<TYPE \"ab\r\ncd\nef\">" + HOLD,
         [] { return std::string(tutorial.queue, size_t(tutorial.queue_length)) == "\r\rab cd ef"; }},
        {"FIND FLEET split over two lines searches the second part", "<FIND FLEET \"Alpha\r\nBeta\">" + HOLD,
         [beta] { return AktFleet == beta && StarmapMode == 2; }},
        {"FIND FLEET on one line", "<FIND FLEET \"Alpha\">" + HOLD, [alpha] { return AktFleet == alpha; }},
        {"DISABLE ALL SCREENS keeps the options screen", "<DISABLE ALL SCREENS>" + HOLD,
         [] {
             // Slots are sampled, not looped over: the options slot must stay 0 while slot 0, slot
             // 19 and the star map's are set.
             return screen_disabled[SCREEN_OPTIONS] == 0 && screen_disabled[0] == 1 && screen_disabled[19] == 1 &&
                    screen_disabled[SCREEN_STARMAP] == 1;
         }},
        {"ENABLE SCREEN clears one", "<DISABLE ALL SCREENS><ENABLE SCREEN 2>" + HOLD,
         [] { return screen_disabled[2] == 0 && screen_disabled[3] == 1; }},
        {"DISABLE SCREEN past the table is skipped", "<DISABLE SCREEN 25><DISABLE SCREEN -1>" + HOLD,
         [] {
             // Looks at the whole table, so a number that was wrapped or clamped into range
             // instead of skipped would show, whichever slot it landed on.
             for (uint8_t s : screen_disabled)
                 if (s) return false;
             return true;
         }},
        {"DISABLE BUILDING past the table is skipped", "<DISABLE BUILDING 60><DISABLE BUILDING 59>" + HOLD,
         [] { return building_disabled[59] == 1; }},
        {"INVENTION outside its table is skipped",
         "<ENABLE INVENTION 193><DISABLE INVENTION 0><ENABLE INVENTION 18>" + HOLD,
         [] { return Talalmanyok[18].rProjectAllapot[1] == 5; }},
        {"EXPLORE EMPIRE outside 1 to 18 is skipped", "<EXPLORE EMPIRE 19><EXPLORE EMPIRE 0><EXPLORE EMPIRE 3>" + HOLD,
         [] { return BirodalomIsmeri[1][3] == 1 && BirodalomIsmeri[2][0] == 0; }},
        {"LOADSAVEGAME outside 1 to 24 is skipped", "<LOADSAVEGAME 30><DISABLE COLONY>" + HOLD,
         [] { return tutorial_locks.colony_screen == 1; }},
        {"LOADSAVEGAME: the options screen is no longer the main menu's", "<LOADSAVEGAME 5>" + HOLD,
         [] { return menu_options_forgotten == 1; }},
        {"SET MAIN BOLYGONEV keeps the name", "<SET MAIN BOLYGONEV \"Terra\">" + HOLD,
         [] { return std::string(tutorial_target_text()) == "Terra"; }},
        {"a long name is cut to 99 characters", "<SET MAIN BOLYGONEV \"" + std::string(150, 'x') + "\">" + HOLD,
         [] { return std::strlen(tutorial_target_text()) == 99; }},
        {"text outside commands is never run", "hello <DISABLE COLONY> world" + HOLD,
         [] { return tutorial_locks.colony_screen == 1; }},
    };
    for (const Case& c : cases) {
        menu_options_forgotten = 0;
        tutorial_hooks.forget_menu_options = [] { ++menu_options_forgotten; };
        // Without this the row that disables screens would leave marks behind, and the row that
        // expects an entirely clear table could fail for a neighbour's work.
        std::memset(screen_disabled, 0, sizeof screen_disabled);
        std::memset(BirodalomIsmeri, 0, sizeof BirodalomIsmeri);
        Talalmanyok[18].rProjectAllapot[1] = 0;
        AktFleet = 0;
        run(c.script);
        EXPECT_TRUE(c.check()) << c.why;
        // A script that fails also stops, so this shows that an out-of-range argument was passed
        // over and the script went on to its hold.
        EXPECT_TRUE(active()) << c.why;
        // Ends the held script before the next round clears the tables. Left to the next start,
        // the ending would come after the clearing and could put old values back.
        end_tutorial(1);
    }
}

// Empire 3 is not the local one. The fleet is looked up by its name, since the command hands back
// no fleet number.
TEST_F(TutorialTest, GiveKillerFleetForAnotherEmpirePutsUnbeatableAt60By300)
{
    run("<GIVE KILLER FLEET 3>" + HOLD);
    int found = 0;
    // Fleet numbers start at 1, so 0 can stand for "not found". With several matches the last one
    // wins.
    for (int f = 1; f <= FleetCount; ++f)
        if (fleet_in_use(f) && std::strcmp(Flottak[f].fNev, "Unbeatable") == 0) found = f;
    ASSERT_NE(found, 0);
    EXPECT_EQ(Flottak[found].fTulaj, 3);
    EXPECT_FLOAT_EQ(Flottak[found].fX, 60);
    EXPECT_FLOAT_EQ(Flottak[found].fY, 300);
    int ships = 0;
    // Adds 1 for each ship that is both in this fleet and of design 43. Ships of another design in
    // the fleet would go uncounted, so the 100 is a statement about that design alone.
    for (int k = 1; k <= ShipCount; ++k) ships += ShipList[k].fleet == found && ShipList[k].design == 43;
    EXPECT_EQ(ships, 100);
}

// The test gives empire 1 no planet. Both commands must then leave the fleet count as it was and
// let the script run on, rather than end the tutorial as a broken command does.
TEST_F(TutorialTest, GiveFleetsToALocalEmpireWithoutAPlanetDoNothing)
{
    const int before = FleetCount;
    run("<GIVE KILLER FLEET 1><GIVE KOLONIZALO FLEET>" + HOLD);
    EXPECT_EQ(FleetCount, before);
    EXPECT_TRUE(active());
}

// Five ways to break a script: running out of commands with text left, an unknown command, a
// comment left open, an unknown event and a recording that cannot be loaded. In each the tutorial
// stops and asks for the main menu.
TEST_F(TutorialTest, BrokenScriptsEndTheTutorialForTheMainMenu)
{
    const char* const scripts[] = {
        "<DISABLE COLONY> only text follows", "<FOO BAR>",
        "/* never closed <DISABLE COLONY>",   "<WAITFOREVENT \"no such event\">",
        "<PLAYMOUSE \"missing.mou\">",
    };
    for (const char* s : scripts) {
        // Cleared for each script, so the main menu request seen below is this script's own.
        requested_screen = 0;
        run(s);
        EXPECT_FALSE(active()) << s;
        EXPECT_EQ(requested_screen, SCREEN_MAINMENU) << s;
        // Covers two things: in the first script the lock was set and has to be undone by the
        // ending, and in the one with the open comment the command must not have run at all.
        EXPECT_EQ(tutorial_locks.colony_screen, 0) << s;
    }
}

// COUNT is measured from the tick at which the script started, not from 0. Started at 50, a count
// of 100 is due at 50 + 100 = 150: tick 149 still holds and tick 150 passes.
TEST_F(TutorialTest, CountHoldsUntilTicksSinceTheStart)
{
    // Set before the start, which is when the base tick is taken.
    test_ticks = 50;
    start_tutorial_from_text("test", 1, "<COUNT 100><DISABLE COLONY>" + HOLD);
    test_ticks = 149;
    step_tutorial();
    EXPECT_EQ(tutorial_locks.colony_screen, 0);
    test_ticks = 150;
    step_tutorial();
    EXPECT_EQ(tutorial_locks.colony_screen, 1);
}

TEST_F(TutorialTest, WaitForTheShownScreenPassesInTheSameStep)
{
    current_screen = SCREEN_STARMAP;
    // The star map is on, so the wait is already met and the next command runs in the same step. A
    // wait that used up its step even when met would leave the lock at 0.
    run("<WAITFORSCREEN 2><DISABLE COLONY>" + HOLD);
    EXPECT_EQ(tutorial_locks.colony_screen, 1);
    current_screen = SCREEN_COLONY;
    // Starting again ends the first script and drops its colony lock, so the 0 below belongs to
    // this script. Three steps show that the wait holds and does not just delay.
    run("<WAITFORSCREEN 2><DISABLE COLONY>" + HOLD, 3);
    EXPECT_EQ(tutorial_locks.colony_screen, 0);
}

// This wait counts steps, not clock ticks: test_ticks stays 0 throughout. The step inside run only
// begins the wait; 1599 further ones leave it standing and the next, the 1600th, ends it.
TEST_F(TutorialTest, FifteenSecondEventResumesAfter1600Steps)
{
    run("<WAITFOREVENT \"15MASODPERC\"><DISABLE COLONY>" + HOLD);
    ASSERT_TRUE(tutorial_guided_running);
    for (int k = 0; k < 1599; ++k) step_tutorial();
    EXPECT_TRUE(tutorial_guided_running);
    step_tutorial();
    EXPECT_FALSE(tutorial_guided_running);
    EXPECT_TRUE(tutorial_script_running);
    // The step that ends the wait only switches back to the script. The command after it needs one
    // more step.
    step_tutorial();
    EXPECT_EQ(tutorial_locks.colony_screen, 1);
}

// On the first pass the queue is empty, so WAITFORTEXT lets the script through and TYPE queues
// four characters: two carriage returns, 'a' and 'b'. RESTART goes back to the top within the same
// step, and now WAITFORTEXT holds on that text. A length of 4 and not 8 shows that TYPE ran once.
// Without a wait at the top, the restarted script would meet nothing to stop it.
TEST_F(TutorialTest, RestartRunsFromTheBeginningInTheSameStep)
{
    run("<WAITFORTEXT><TYPE \"ab\"><RESTART>");
    EXPECT_TRUE(tutorial_script_running);
    EXPECT_EQ(tutorial.queue_length, 4);
    EXPECT_EQ(tutorial.wait_text, 1);
    EXPECT_STREQ(tutorial.history[0], "WAITING FOR TEXT TO BE TYPED OUT");
}

TEST_F(TutorialTest, EndStopsTheScriptAndSaysSo)
{
    run("<DISABLE COLONY><END><DISABLE STARMAP>");
    EXPECT_FALSE(active());
    EXPECT_EQ(tutorial_locks.holds_star_map, 0);
    // The newest message is read from StatusLines[7].
    EXPECT_STREQ(StatusLines[7], "Tutorial END.");
}

// Paused, not ended: five steps on the options screen run no command, and the first step after
// leaving it runs the script from where it stood, here its beginning.
TEST_F(TutorialTest, TheOptionsScreenPausesTheTutorial)
{
    current_screen = SCREEN_OPTIONS;
    run("<DISABLE COLONY>" + HOLD, 5);
    EXPECT_EQ(tutorial_locks.colony_screen, 0);
    current_screen = SCREEN_STARMAP;
    step_tutorial();
    EXPECT_EQ(tutorial_locks.colony_screen, 1);
}

TEST_F(TutorialTest, ASecondStartEndsTheFirstWithRestore)
{
    // Known values from before the script, which the restore has to bring back. DISABLE OVERRUN
    // changes them while it is in force.
    space_battles_resolved = 0;
    ground_battles_resolved = 0;
    run("<DISABLE OVERRUN><DISABLE COLONY>" + HOLD);
    EXPECT_EQ(space_battles_resolved, 1);
    music_duck_target = 0;
    // No step follows this start, so the checks below see what starting does by itself: it ends
    // the running script, puts back the battle settings, drops the colony lock and leaves the ship
    // sale locked.
    start_tutorial_from_text("again", 2, HOLD);
    EXPECT_EQ(space_battles_resolved, 0);
    EXPECT_EQ(ground_battles_resolved, 0);
    EXPECT_EQ(tutorial_locks.colony_screen, 0);
    EXPECT_EQ(tutorial_locks.ship_sale, 1);
}

// A missing sound file does not end the script, unlike a missing mouse recording. The wave length
// stays 0, the text after it types at speed 15, and the player's volume is untouched.
TEST_F(TutorialTest, PlayWavLeavesThePlayersSoundVolume)
{
    sound_volume = 80;
    run("<PLAYWAV \"missing.mp2\"><TYPE \"x\">" + HOLD);
    EXPECT_EQ(sound_volume, 80);
    EXPECT_EQ(tutorial.wave_length, 0);
    EXPECT_FLOAT_EQ(tutorial.speed, 15);
}

// The event compares the number of planets owned with the number when the wait began, and does not
// watch single planets. It begins at 2; losing planet 2 and gaining planet 3 leaves 2, so the wait
// stands, and planet 4 makes it 3.
TEST_F(TutorialTest, ColonizeAPlanetCountsOwnedPlanets)
{
    Bolygok[1].pTulaj = 1;
    Bolygok[2].pTulaj = 1;
    // The planets must be set before this, because the step in run takes the starting count.
    run("<WAITFOREVENT \"colonizeaplanet\"><DISABLE COLONY>" + HOLD);
    ASSERT_TRUE(tutorial_guided_running);
    Bolygok[2].pTulaj = 0; // one lost
    Bolygok[3].pTulaj = 1; // one gained
    step_tutorial();
    EXPECT_TRUE(tutorial_guided_running);
    Bolygok[4].pTulaj = 1;
    step_tutorial();
    EXPECT_FALSE(tutorial_guided_running);
    step_tutorial();
    EXPECT_EQ(tutorial_locks.colony_screen, 1);
}

// The second case also has four units in all, 3 + 1, so only the exclusion of the fighter keeps it
// waiting.
TEST_F(TutorialTest, TransferTanksNeedsFourUnitsThatAreNotFighters)
{
    // Both designs have the same tipus and differ just in the fighter flag, which makes that flag
    // the one thing under test.
    const int tank = tables_test::make_design(1, {.tipus = 2});
    const int fighter = tables_test::make_design(1, {.tipus = 2, .fighter = 1});
    struct Case {
        const char* why;
        int tanks, fighters;
        bool resumes;
    };
    const Case cases[] = {
        {"4 tanks", 4, 0, true},
        {"3 tanks and a fighter", 3, 1, false},
    };
    for (const Case& c : cases) {
        reset_unit_tables();
        const int f = make_fleet("ASSAULT FLEET", 1);
        run("<WAITFOREVENT \"transfer tanks\">" + HOLD);
        ASSERT_TRUE(tutorial_guided_running) << c.why;
        // The units arrive after the wait has begun; the next step has to notice them without any
        // event being signalled.
        if (c.tanks) TankNew(f, tank, c.tanks);
        if (c.fighters) TankNew(f, fighter, c.fighters);
        step_tutorial();
        EXPECT_EQ(!tutorial_guided_running, c.resumes) << c.why;
        end_tutorial(1);
    }
}

// "build 3 tanks" counts the local fleets' unit entries (an entry, not its units) and the
// units of the planets' ground battle groups, mines, turrets and companions aside.
TEST_F(TutorialTest, BuildThreeTanksCountsFleetEntriesAndGroundUnits)
{
    // One design for each entry a case can ask for, so the result does not depend on how several
    // additions of the same design are stored. fleet_entries must not exceed 3, the size of this
    // array.
    int tanks[3];
    for (int& t : tanks) t = tables_test::make_design(1, {.tipus = 2});
    struct Case {
        const char* why;
        int fleet_entries;  // entries of 5 units each on a local fleet
        int group_units;    // units of one ground group
        uint32_t group_flags;
        bool resumes;
    };
    // Entries and ground units go into one sum. Two entries of five are 10 units but count 2, so
    // the wait stands; one entry and a ground group of two units make 1 + 2 = 3, which is enough.
    const Case cases[] = {
        {"three fleet entries", 3, 0, 0, true},
        {"two entries of five units are two", 2, 0, 0, false},
        {"a ground group of three units", 0, 3, 0, true},
        {"a ground group of two units and one entry", 1, 2, 0, true},
        {"three mines", 0, 3, TG_MINE, false},
        {"three turrets", 0, 3, TG_TURRET, false},
        {"three companions", 0, 3, TG_COMPANION, false},
    };
    for (const Case& c : cases) {
        reset_unit_tables();
        reset_ground_wars();
        const int f = make_fleet("Builders", 1);
        run("<WAITFOREVENT \"build 3 tanks\">" + HOLD);
        ASSERT_TRUE(tutorial_guided_running) << c.why;
        for (int k = 0; k < c.fleet_entries; ++k) TankNew(f, tanks[k], 5);
        if (c.group_units) {
            GrWar& w = ground_wars[4];
            // Used and Tanks are filled together, one element each, so that the group and its mark
            // share an index.
            w.Used.push_back(1);
            w.Tanks.push_back(new TankGroup());
            w.Tanks.back()->mennyi = c.group_units;
            w.Tanks.back()->flags = c.group_flags;
        }
        step_tutorial();
        EXPECT_EQ(!tutorial_guided_running, c.resumes) << c.why << ": " << count_fleet_units();
        end_tutorial(1);
    }
    // The last case leaves a group in the ground battle table, which the fixture's own functions
    // here do not clear.
    reset_ground_wars();
}

TEST_F(TutorialTest, WaitForBattleHoldsUntilAGroundBattleStarts)
{
    // A ground battle left from an earlier test would let the wait pass at once.
    reset_ground_wars();
    run("<WAITFORBATTLE><DISABLE COLONY>" + HOLD, 3);
    EXPECT_EQ(tutorial_locks.colony_screen, 0);
    start_ground_war(3);
    // One step is enough here: the wait is checked by the script itself, so the next command
    // follows in the same step. An event wait needs one to resume and another to go on.
    step_tutorial();
    EXPECT_EQ(tutorial_locks.colony_screen, 1);
    reset_ground_wars();
}

// "gotonomaincolony" waits for event 28. Other numbers must neither end the wait nor disturb the
// stored planet name.
TEST_F(TutorialTest, OnlyTheAwaitedEventResumes)
{
    run("<SET MAIN BOLYGONEV \"Terra\"><WAITFOREVENT \"gotonomaincolony\"><DISABLE COLONY>" + HOLD);
    ASSERT_TRUE(tutorial_guided_running);
    signal_tutorial_event(26);
    // 0 is also what tutorial_waited_event holds when nothing is awaited, so it must not pass for
    // an event.
    signal_tutorial_event(0);
    EXPECT_TRUE(tutorial_guided_running);
    EXPECT_EQ(tutorial_waited_event, 28);
    EXPECT_STREQ(tutorial_target_text(), "Terra");
    // The signal ends the wait directly, without a step; the step below is for the command after
    // it.
    signal_tutorial_event(28);
    EXPECT_FALSE(tutorial_guided_running);
    EXPECT_EQ(tutorial_waited_event, 0);
    step_tutorial();
    EXPECT_EQ(tutorial_locks.colony_screen, 1);
}

// ---- the text window ----

std::string row_text(int row)
{
    // Drops the blanks that fill the row to its end so that it compares with a short string.
    // Leading blanks are kept, and a blank row gives an empty string.
    std::string s;
    for (const TutorialCell& c : tutorial.grid[row]) s += char(c.ch);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Ends only if each call takes something off the queue. A code that was not consumed would loop
// here forever.
void type_all()
{
    while (tutorial.queue_length > 0) type_tutorial_character();
}

// Text is typed on the bottom row, 7, and moves up to row 6 when a line ends. A row has 40
// columns.
TEST(TutorialTextWindow, WordsWrapAndCodesTakeNoRoom)
{
    struct Case {
        const char* why;
        std::string text;
        std::string row6, row7;
    };
    // After 29 letters and a blank, 30 columns are used. Twelve more would make 42, so that word
    // wraps; ten make exactly 40, so it stays, and the full line goes up leaving row 7 empty. In
    // the blanks case 19 + 1 + 19 + 1 = 40 fills the line, and the two blanks still to come are
    // dropped before "c".
    const Case cases[] = {
        {"a 12-character word with 30 columns used wraps", std::string(29, 'a') + " abcdefghijkl", std::string(29, 'a'),
         "abcdefghijkl"},
        // A full line moves up at once.
        {"a word that fits exactly stays", std::string(29, 'a') + " abcdefghij", std::string(29, 'a') + " abcdefghij",
         ""},
        {"colour codes take no room", std::string(29, 'a') + " #C5#abcdefghij", std::string(29, 'a') + " abcdefghij",
         ""},
        {"leading blanks after a wrap are dropped", std::string(19, 'b') + " " + std::string(19, 'b') + "   c",
         std::string(19, 'b') + " " + std::string(19, 'b'), "c"},
        {"an unknown code does not stall", "#X#ok", "", "ok"},
    };
    for (const Case& c : cases) {
        // The window is global and these tests have no fixture, so each starts by clearing the
        // grid and the queue.
        clear_tutorial_text_grid();
        tutorial.queue_length = 0;
        ASSERT_TRUE(queue_tutorial_text(c.text.data(), int(c.text.size())));
        type_all();
        EXPECT_EQ(row_text(6), c.row6) << c.why;
        EXPECT_EQ(row_text(7), c.row7) << c.why;
    }
}

TEST(TutorialTextWindow, ColourAndPulseCodesSetTheAttribute)
{
    clear_tutorial_text_grid();
    tutorial.queue_length = 0;
    // Starts at another colour than the 5 in the text, so a 5 in the grid can only come from the
    // code.
    tutorial.colour = 1;
    tutorial.pulse = 0;
    const std::string text = "#C5#Hi #V#go";
    ASSERT_TRUE(queue_tutorial_text(text.data(), int(text.size())));
    type_all();
    EXPECT_EQ(row_text(7), "Hi go");
    EXPECT_EQ(tutorial.grid[7][0].attribute, 5);
    // Column 3 is the 'g': "Hi " takes columns 0 to 2 and the codes take none. The pulse adds 64
    // to the attribute and keeps the colour, so 5 becomes 69.
    EXPECT_EQ(tutorial.grid[7][3].attribute, 5 + 64);
}

TEST(TutorialTextWindow, MoreThanEightLinesScrollAndTheQueueIsBounded)
{
    clear_tutorial_text_grid();
    tutorial.queue_length = 0;
    std::string text;
    for (int k = 0; k < 10; ++k) text += "line" + std::to_string(k) + "\r";
    ASSERT_TRUE(queue_tutorial_text(text.data(), int(text.size())));
    type_all();
    EXPECT_EQ(row_text(6), "line9");
    EXPECT_EQ(row_text(0), "line3");
    const std::string big(TUTORIAL_QUEUE_SIZE, 'z');
    tutorial.queue_length = 0;
    // A text as long as the queue's size is refused even when the queue is empty, and refused
    // whole: no part of it stays queued.
    EXPECT_FALSE(queue_tutorial_text(big.data(), int(big.size())));
    EXPECT_EQ(tutorial.queue_length, 0);
}

// ---- mouse recordings ----

TEST(TutorialRecording, SavedFilesHaveTheirSizeAndLoadAsTheyWere)
{
    std::vector<TutorialMouseEvent> entries(300);
    for (int i = 0; i < 300; ++i) {
        entries[size_t(i)] = TutorialMouseEvent{};
        // The values differ from entry to entry, so swapped or shifted entries would show.
        // cursor_y reaches 598, which does not fit in one byte.
        entries[size_t(i)].cursor_x = i;
        entries[size_t(i)].cursor_y = 2 * i;
        entries[size_t(i)].left_down = i % 2;
        entries[size_t(i)].modifiers = uint8_t(i % 8);
    }
    entries[10].has_keys = 1;
    entries[10].key_codes[0] = 'A';
    entries[10].key_kinds[0] = 1;
    entries[20].has_keys = 1;
    // Uses the second key slot and leaves the first empty, so a reader that packs the keys
    // together would fail the comparison.
    entries[20].key_codes[1] = 13;
    std::vector<uint8_t> bytes = mouse_recording_bytes(entries.data(), 300);
    // Four bytes for the count, 13 for each entry, and 20 more for an entry that has keys. Two
    // entries have them: 4 + 3900 + 40 = 3944.
    EXPECT_EQ(bytes.size(), 4u + 13u * 300u + 40u);
    std::vector<TutorialMouseEvent> back;
    std::string error;
    ASSERT_TRUE(parse_mouse_recording(bytes.data(), bytes.size(), back, error)) << error;
    ASSERT_EQ(back.size(), 300u);
    for (size_t i = 0; i < 300; ++i) {
        EXPECT_EQ(back[i].cursor_x, entries[i].cursor_x);
        EXPECT_EQ(back[i].cursor_y, entries[i].cursor_y);
        EXPECT_EQ(back[i].left_down, entries[i].left_down);
        EXPECT_EQ(back[i].modifiers, entries[i].modifiers);
        EXPECT_EQ(back[i].has_keys, entries[i].has_keys);
        // Compares the whole array, so the unused key slots have to come back as they were too.
        EXPECT_EQ(std::memcmp(back[i].key_codes, entries[i].key_codes, sizeof back[i].key_codes), 0);
    }
}

TEST(TutorialRecording, HostileFilesAreRefused)
{
    // Builds a recording whose stated count and real length are chosen apart, with zeros for the
    // entries, which means entries without keys.
    auto file = [](int32_t count, size_t body) {
        std::vector<uint8_t> b(4 + body, 0);
        std::memcpy(b.data(), &count, 4);
        return b;
    };
    struct Case {
        const char* why;
        std::vector<uint8_t> bytes;
        bool accepted;
    };
    std::vector<uint8_t> keys_cut = file(1, 13);
    // The flag is the last of the entry's 13 bytes, behind the 4 of the count. Setting it promises
    // key bytes that the file does not have.
    keys_cut[4 + 12] = 1; // has keys, but the key bytes are missing
    // A count of 3 needs 39 bytes and gets 26. The file with 50001 entries is long enough for
    // them, so it is the limit on entries that refuses it and not the length. A count of 0 is a
    // valid, empty recording.
    const Case cases[] = {
        {"count 2^31 - 1", file(INT32_MAX, 13), false},
        {"negative count", file(-1, 13), false},
        {"count beyond the size", file(3, 26), false},
        {"more than 50,000 entries", file(50001, 13 * 50001), false},
        {"no count", {1, 2}, false},
        {"keys cut off", keys_cut, false},
        {"count 1", file(1, 13), true},
        {"count 0", file(0, 0), true},
    };
    for (const Case& c : cases) {
        std::vector<TutorialMouseEvent> out;
        std::string error;
        EXPECT_EQ(parse_mouse_recording(c.bytes.data(), c.bytes.size(), out, error), c.accepted) << c.why;
    }
}

} // namespace
