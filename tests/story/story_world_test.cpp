// The story-world operations: searches inside and outside a story, relations, spy chances and
// missions, the price discount, fleet tags, and the checks that end only their story.
#include "story_world_fixture.h"

#include "../gamestate/lockstep_fixture.h"

#include "empire/diplomac.h"
#include "empire/spy.h"
#include "empire/trade.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "story/story_world.h"
#include "audio/mpeg.h"
#include "base/screen_state.h"

#include <cstring>
#include <functional>
#include <string>

using storytest::StoryWorld;

// Each row makes one operation fail inside a story's block, which must end that story. The checks
// after the loop repeat searches quietly or outside a story, where a failure gives 0 and ends
// nothing.
TEST_F(StoryWorld, AFailedSearchOrCheckEndsOnlyItsStoryInsideABlock)
{
    // Every planet but 1 and 2 is unowned: hide them, so no unowned planet is known.
    for (int p = 3; p <= HanyBolygo; ++p) Bolygok[p].pFelderites[EN] = -1;
    struct Case {
        const char* what;
        std::function<void()> body;
    } cases[] = {
        {"unowned planet search", [] { st_bSearch(0, 0); }},
        {"empire planet search", [] { st_bSearch(-4, 0); }},
        {"earthquake on planet 0", [] { start_planet_earthquake(0); }},
        {"fleet at a missing fleet", [] { create_story_fleet("x", 10, 0, 0, 4, 0); }},
        {"garrison at a difficulty outside 1-4",
         [] {
             // Outside the accepted 1 to 4. The loop sets it back to 2 after every row so that the
             // bad value does not reach the next one.
             Nehezseg = 7;
             fill_story_fleet_from_templates(1, 4711);
         }},
    };
    for (const Case& c : cases) {
        int32_t story = 4700;
        EXPECT_FALSE(run_as_story(story, c.body)) << c.what << ": the story ends";
        EXPECT_TRUE(story_list_contains(FinishedStoryList, story)) << c.what;
        Nehezseg = 2;
    }
    // Quietly, and outside a story, a search that finds nothing only gives 0.
    EXPECT_TRUE(run_as_story(4701, [] { EXPECT_EQ(st_bSearch(0, 1), 0); }));
    // No block is running here, so even the form with second argument 0, which ended the story
    // above, just returns 0. The -4 below asks for a planet of empire 4, which owns none.
    EXPECT_EQ(st_bSearch(0, 0), 0);
    EXPECT_EQ(st_bSearch(-4, 2), 0);
    start_planet_earthquake(0);
    EXPECT_EQ(StoryEarthquakePlanet, 0);
}

// What failed is named in the story error log in the words of the story tools.
TEST_F(StoryWorld, FailuresAreNamedInTheStoryErrorLog)
{
    for (int p = 3; p <= HanyBolygo; ++p) Bolygok[p].pFelderites[EN] = -1;
    struct Case {
        const char* what;
        std::function<void()> body;
        const char* line;
    } cases[] = {
        {"no unowned planet", [] { st_bSearch(0, 0); }, "(!(k==0 && (BolygoAzonosito==0) && (deb!=TEST)))."},
        {"no planet of empire 4", [] { st_bSearch(-4, 0); }, "4700: bSearch(-4) failed in 4700"},
        {"earthquake on planet 0", [] { start_planet_earthquake(0); }, "4700: Foldrenges: hibas bolygo\n"},
        {"unknown undo record", [] { add_ozonviz(12, 0, 4700); }, "Unknown Ozonviz: 12"},
    };
    for (const Case& c : cases) {
        // A fresh log for every row, so a line written by an earlier row cannot satisfy a later
        // one.
        lstest::LogToTempDir log;
        run_as_story(4700, c.body);
        // The story is ended before the log is read, so whatever its ending writes is included and
        // the next row starts with it closed.
        end_story(4700, false);
        const std::string errors = log.file("storyerr.!");
        EXPECT_NE(errors.find(c.line), std::string::npos) << c.what << ":\n" << errors;
    }
}

// add_relation(3, 4, 2) changes Viszony[4][3], with the indexes swapped, by 100 a point: 1000 +
// 200 = 1200. The stored value stays within -32768 to 32767.
TEST_F(StoryWorld, RelationsStayInTheirRangeAndWarIsSetBothWays)
{
    Viszony[4][3].vStoryViszony = 1000;
    Viszony[3][4].vStoryViszony = 1000;
    add_relation(3, 4, 2);
    EXPECT_EQ(Viszony[4][3].vStoryViszony, 1200);
    EXPECT_EQ(Viszony[3][4].vStoryViszony, 1000) << "one way only";
    // Five wars in a row push the value past its lower end. A sum that wrapped round would come
    // out positive, so it has to stop at -32768.
    for (int i = 0; i < 5; ++i) set_pair_war(3, 4);
    EXPECT_EQ(Viszony[4][3].vStoryViszony, -32768) << "two or more wars never turn into friendship";
    EXPECT_EQ(Viszony[4][3].vSzovetsegiAllapot, 1);
    EXPECT_EQ(Viszony[3][4].vSzovetsegiAllapot, 1);
    // 1000 points are 100000, and -32768 + 100000 = 67232 lies above the range, so the value stops
    // at 32767.
    add_relation(3, 4, 1000);
    EXPECT_EQ(Viszony[4][3].vStoryViszony, 32767);
}

TEST_F(StoryWorld, SpyChancesFollowTheSkillsAndABadDivisorGivesNoChance)
{
    spy_slot_count[1] = 2;
    KemTipus& spy = spy_table[1][2];
    spy = KemTipus{};
    spy.sTudas[1] = 40, spy.sTudas[2] = 20, spy.sTudas[3] = 60;
    // The chance functions take no spy as an argument; these two globals point them at
    // spy_table[1][2].
    StorySpyEmpire = 1, StorySpyIndex = 2;
    // The rows with a maximum of 100000 let the unclamped result through, such as 3200 * 50 / 2 /
    // 10 = 8000. When the minimum is above the maximum, the minimum wins. A divisor of 0 or less
    // gives 0 even though the minimum is 10, so that case does not go through the clamp.
    struct Case {
        int kind, divisor, min, max, expected;
    } cases[] = {
        {1, 2, 0, 100, 100},      // 10000, clamped at max
        {4, 2, 0, 100000, 8000},  // (1400 + 1800) * 50 / 2 / 10
        {3, 2, 0, 100000, 13500}, // (1200 + 4200) * 50 / 2 / 10
        {1, 2, 500, 100, 500},    // min above max: min
        {1, 0, 10, 100, 0},       // a divisor of 0: no chance
        {1, -5, 10, 100, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compute_story_spy_chance(c.kind, c.divisor, c.min, c.max, false), c.expected)
            << c.kind << " " << c.divisor;
    spy.sTudas[2] = 30, spy.sTudas[3] = 50;
    // The same skills give 400 under a wide maximum and exactly 100 when the maximum is 100.
    EXPECT_EQ(compute_story_spy_chance_linear(4, 20, 10, 0, 100000, false), 400);
    EXPECT_EQ(compute_story_spy_chance_linear(4, 20, 10, 0, 100, false), 100);
}

// Spies 2 and 3 are set up alike and both would catch, so finding 2 in StoryCaughtSpy shows that
// the search went in slot order and stopped at the first success.
TEST_F(StoryWorld, CounterIntelligenceStopsAtTheFirstCatchAndKeepsTheSpyQuestion)
{
    spy_slot_count[1] = 3;
    for (int s = 1; s <= 3; ++s) {
        spy_table[1][s] = KemTipus{};
        spy_table[1][s].sStatusz = 3;
        spy_table[1][s].sKuldetes = 13;
        spy_table[1][s].sTudas[2] = 100;
        spy_table[1][s].sTudas[3] = 100;
    }
    spy_table[1][1].sKuldetes = 12; // not on counter-intelligence: never tries
    // The chance is worked out for the spy these globals name. They hold the spy being hunted, and
    // the values 4 and 7 must still be there after others have tried to catch it.
    StorySpyEmpire = 4, StorySpyIndex = 7;
    EXPECT_TRUE(try_counter_intelligence(100));
    EXPECT_EQ(StoryCaughtSpy, 2) << "the first spy that tries is sure to catch";
    EXPECT_EQ(StorySpyEmpire, 4);
    EXPECT_EQ(StorySpyIndex, 7);
}

TEST_F(StoryWorld, AStoryMissionIsAvailableUntilItsStoryEnds)
{
    // Switched off first, so that the 1 read later can only come from the call inside the story.
    spy_missions[22].mEnabled = 0;
    EXPECT_TRUE(run_as_story(824, [] { EXPECT_TRUE(enable_story_spy_mission(8241)); }));
    EXPECT_EQ(spy_missions[22].mEnabled, 1);
    EXPECT_EQ(is_story_spy_mission_enabled(8241), 1);
    // No spy mission carries the id 4711, so the call reports false.
    EXPECT_FALSE(enable_story_spy_mission(4711));
    // The mission belongs to the story that enabled it, and ending that story switches it off
    // again.
    end_story(824, true);
    EXPECT_EQ(spy_missions[22].mEnabled, 0);
}

// Only the first switch-on and the last switch-off touch the prices. A fifth off 101 is 80.8, kept
// as 80, and undoing it gives 80 / 0.8 = 100, so the lost fraction does not come back.
TEST_F(StoryWorld, NestedDiscountsCutPricesOnceAndRestoreThemOnce)
{
    trade_market.count = 1;
    trade_market.offers[0].tAr = 101;
    switch_story_price_discount(true);
    EXPECT_EQ(trade_market.offers[0].tAr, 80);
    switch_story_price_discount(true);
    EXPECT_EQ(trade_market.offers[0].tAr, 80);
    switch_story_price_discount(false);
    EXPECT_EQ(trade_market.offers[0].tAr, 80);
    switch_story_price_discount(false);
    EXPECT_EQ(trade_market.offers[0].tAr, 100);
    switch_story_price_discount(false);
    EXPECT_EQ(trade_market.offers[0].tAr, 100) << "an extra switch-off does nothing";
    // A price of 0 stays 0 under the discount; no minimum price is applied.
    EXPECT_EQ(apply_story_design_discount(0), 0);
    trade_market.count = 0;
}

TEST_F(StoryWorld, FleetsAreTaggedOnlyAtAPlanetThatExists)
{
    // A search for an unknown planet id gives 0. This ownerless fleet at the origin, with planet
    // record 0 also ownerless, is there to show if that 0 were taken for a real planet.
    int at_origin = create_fleet("Zero", 0, 0, 0, 0, 1);
    Bolygok[0].pTulaj = 0;
    tag_fleets_at_story_planet(9999, 77);
    EXPECT_EQ(Flottak[at_origin].fAzonosito, 0) << "no planet: nothing is tagged";
    st_bAddNewAzonosito(1, 9999);
    // Placed on the exact coordinates of planet 1, which has just received the id 9999, so this
    // time there is a planet to match.
    int home = create_fleet("Home", 1, 0, Bolygok[1].px, Bolygok[1].py, 1);
    tag_fleets_at_story_planet(9999, 77);
    EXPECT_EQ(Flottak[home].fAzonosito, 77);
}

TEST_F(StoryWorld, AMissingVideoIsLoggedAndToldAndTheGameGoesOn)
{
    // Static because the notice below is a lambda without captures and can reach no local
    // variable.
    static std::string told;
    told.clear();
    // The notice is a global hook; the previous one is put back at the end.
    auto kept = video_missing_notice;
    video_missing_notice = [](const char* name) { told = name; };
    screen_transition_active = 0;
    play_story_video("misc/no_such_video.bik");
    EXPECT_EQ(told, "misc/no_such_video.bik");
    EXPECT_EQ(screen_transition_active, 0) << "the game tick runs again";
    // Emptied so that the next check sees only what the call with an empty name reports.
    told.clear();
    play_story_video("");
    EXPECT_EQ(told, "") << "no name: nothing to play";
    video_missing_notice = kept;
}

TEST_F(StoryWorld, AStoryFleetIsPlacedByItsModeAndAnEmptyOneGetsItsAutomaticShip)
{
    Nehezseg = 2;
    struct Case {
        int mode, data;
        int planet, min_distance, max_distance; // expected placement
    } cases[] = {
        {-3, 0, 3, 14, 30},    // around planet 3, data 0 means 20: 0.7 to 1.5 of it
        {-4, 100, 4, 70, 150}, // around planet 4 at 70 to 150
        {2, 5, 5, 0, 0},       // at planet 5
        {3, 0, -1, 350, 350},  // on the circle of 350 round the origin; planet left as it was
    };
    for (const Case& c : cases) {
        // Cleared before each call, so the placement checked below comes from this row and not
        // from the one before.
        StoryFleetPlacement = {};
        int f = create_story_fleet("Test", 10, 0, 0, c.mode, c.data);
        ASSERT_GT(f, 0) << c.mode;
        const StoryFleetPlacementRecord& p = StoryFleetPlacement;
        // A planet of -1 in the table means the field is not checked.
        if (c.planet >= 0) {
            EXPECT_EQ(p.planet, c.planet) << c.mode;
        }
        EXPECT_GE(p.distance, c.min_distance) << c.mode;
        EXPECT_LE(p.distance, c.max_distance) << c.mode;
        EXPECT_EQ(static_cast<int>(Flottak[f].fX), p.x) << c.mode;
        EXPECT_EQ(static_cast<int>(Flottak[f].fY), p.y) << c.mode;
        if (c.mode == 2) {
            EXPECT_EQ(p.x, static_cast<int>(Bolygok[5].px));
        }
    }
    int leader = create_story_fleet("Leader", 10, 0, 0, 2, 1);
    // Sevens serve as a marker: a field that still holds 7 after a call was not written by it.
    StoryFleetPlacement = {7, 7, 7, 7, 7};
    int follower = create_story_fleet("Follower", 10, 0, 0, 4, leader);
    // In mode 4 the planet field holds the number of the fleet that is followed, not a planet.
    EXPECT_EQ(StoryFleetPlacement.planet, leader) << "mode 4 records the fleet";
    EXPECT_EQ(Flottak[follower].fX, Flottak[leader].fX);
    StoryFleetPlacement = {7, 7, 7, 7, 7};
    create_story_fleet("Nowhere", 10, 0, 0, 9, 0);
    EXPECT_EQ(StoryFleetPlacement.distance, 7) << "another mode leaves the placement alone";

    // A fleet that got no units before the next fleet is made is given its automatic ship.
    const int64_t errors = story_error_count;
    // The fleets above have story id 0 and leave nothing pending. Fleet 1021 gets no units, so
    // making 1022 first gives 1021 its automatic ship, with one error line, and then leaves 1022
    // pending.
    create_story_fleet("First", 10, 1021, 0, 2, 1);
    EXPECT_EQ(PendingAutoAddShip, 1021);
    create_story_fleet("Second", 10, 1022, 0, 2, 1);
    EXPECT_EQ(PendingAutoAddShip, 1022);
    EXPECT_EQ(story_error_count, errors + 1) << "\"Automatic AddShip : 1021\"";
    add_units_to_story_fleet(1022, 3, 1);
    EXPECT_EQ(PendingAutoAddShip, 0) << "units were added: nothing pending";
}

// Here no later fleet is made, so the pending ship has to be added by the dispatcher, before any
// script of that pass can look at the fleet.
TEST_F(StoryWorld, AnAddShipLeftPendingIsCarriedOutBeforeTheNextPassRunsItsScripts)
{
    reset_design_tables();
    while (DesignCount[1] < 3) ASSERT_TRUE(new_design(1, 0));
    TervTipus* slot3 = design_record(1, 3);
    ASSERT_NE(slot3, nullptr);
    // Type 1 makes the design a ship, so the automatic add has one to use.
    slot3->tTipus = 1;
    int fleet = create_story_fleet("Left", 1, 1031, 0, 2, 1);
    ASSERT_EQ(PendingAutoAddShip, 1031);
    static int ships_seen;
    // Stays at -1 if the script never runs, which tells that case apart from a fleet seen with 0
    // ships.
    ships_seen = -1;
    // Replaces the opening scripts with a single one for story 5, which records the ship count at
    // the moment it runs.
    story_scripts[SCRIPT_OPENING] = {{5, [](bool) { ships_seen = Flottak[st_fSearch(1031, 0)].fShips; }}};
    start_story(5, true);
    int64_t errors = story_error_count;
    run_story_dispatcher(true);
    EXPECT_EQ(ships_seen, 1) << "the scripts already see the fleet's automatic ship";
    EXPECT_EQ(Flottak[fleet].fShips, 1);
    EXPECT_EQ(PendingAutoAddShip, 0);
    EXPECT_EQ(story_error_count, errors + 2) << "the pending line and the add-ship line";
    errors = story_error_count;
    // The second pass shows that the pending add was carried out once and not repeated.
    run_story_dispatcher(true);
    EXPECT_EQ(story_error_count, errors) << "nothing pending: no line";
    reset_design_tables();
}
