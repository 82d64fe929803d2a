// The scenario goal stories: each wins or loses on its condition, on the day it holds; a
// missing input ends only the goal; an id gone since the start never counts as met.
#include "story_galaxy_fixture.h"

#include "empire/diplomac.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/infos.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "base/routines.h"
#include "base/screen_state.h"
#include "story/story_modes.h"
#include "story/story_world.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

class Goals : public storytest::SmallGalaxy {
protected:
    void SetUp() override
    {
        SmallGalaxy::SetUp();
        // The base class has set up six planets; the goals use four, of which planet 3 goes to
        // empire 2. Planets 2 and 4 stay free to be taken.
        HanyBolygo = 4;
        Bolygok[3].pTulaj = 2;
        BirodalomHanyBolygo[2] = 1;
        game_running = 0;
        define_infos({3711, 3712, 3713});
    }
    void TearDown() override
    {
        game_running = 0;
        SmallGalaxy::TearDown();
    }
    // A finished record alone does not prove a win, since a failed check leaves one too. Tests
    // therefore first assert that the story was still active, or look at the player's empire as
    // well.
    static bool won(int story) { return finished(story); }
    // Turns the "-" of an info that is not shown into an empty text, so that several can be joined
    // and compared with "" at once.
    static std::string shown(int id)
    {
        std::string text = info(id);
        return text == "-" ? "" : text;
    }
};

} // namespace

TEST_F(Goals, EachWinningGoalWinsOnTheFirstDayItsConditionHolds)
{
    struct Case {
        int story;
        std::function<void()> inputs;    // what the scenario supplies
        std::function<void()> condition; // what the player achieves
    } cases[] = {
        {360, [] { create_fleet("Derelict", 0, 3601, 80, 10, 1); },
         [] { Flottak[st_fSearch(3601, 1)].fTulaj = 1; }},
        {361, [] { set_story_value(3611, 2), set_story_value(3612, 3); },
         [] { BirodalomEl[2] = BirodalomEl[3] = 0; }},
        {362, [] { st_bAddNewAzonosito(2, 3621); }, [] { Bolygok[2].pTulaj = 1; }},
        {363, [] { create_fleet("Patrol", 2, 3631, 120, 10, 1); },
         [] { remove_fleet_units(st_fSearch(3631, 1)); }},
        {364, [] { st_bAddNewAzonosito(4, 3641); }, [] { Bolygok[4].pTulaj = 1; }},
        {365, [] { st_bAddNewAzonosito(4, 3651); }, [] { Bolygok[4].pFelderites[1] = 2; }},
        {367, [] { set_story_value(3671, 1000); }, [] { CHANGE_MONEY_LOGGED(1, -1, 5000); }},
        {368, [] { set_story_value(3681, 1); }, [] { BirodalomHanyBolygo[1] = 2; }},
        {369,
         [] {
             // The limit is 500 and the condition sets 501, the first value above it. The number
             // 3691 serves both as a value's key and as a planet's id, which are kept in separate
             // tables.
             set_story_value(3691, 500);
             st_bAddNewAzonosito(1, 3691);
         },
         [] { Bolygok[1].pLakossag = 501; }},
        {374, [] { set_story_value(3741, 3); }, [] { Viszony[1][3].vSzovetsegiAllapot = 5; }},
    };
    for (const Case& c : cases) {
        // Each row gets a galaxy of its own, on top of the one the test framework has already
        // prepared, so no row sees another's planets or values.
        SetUp();
        c.inputs();
        start(c.story);
        new_day();
        ASSERT_TRUE(is_story_active(c.story, false)) << c.story << ": nothing reached yet";
        c.condition();
        // The condition already holds here, so a goal that checked it in every pass would end too
        // early.
        raise_story_special_event(25, 0, 0); // a pass that is no new day
        EXPECT_TRUE(is_story_active(c.story, false)) << c.story << ": only a new day decides";
        new_day();
        EXPECT_TRUE(won(c.story)) << c.story;
        EXPECT_TRUE(BirodalomEl[1]) << c.story << ": a win is no loss";
        TearDown();
    }
}

TEST_F(Goals, AWonGoalLeavesTheGameForTheMainMenu)
{
    st_bAddNewAzonosito(2, 3621);
    start(362);
    Bolygok[2].pTulaj = 1;
    game_running = 1;
    // Cleared first, so that the screen found afterwards can only come from the win.
    requested_screen = 0;
    new_day();
    EXPECT_TRUE(won(362));
    EXPECT_EQ(requested_screen, SCREEN_MAINMENU);
}

TEST_F(Goals, AMissingInputEndsOnlyTheGoalAndAGoneIdIsNeverMet)
{
    // Entry 0 of the tables holds no planet: were it read, it would be "owned" by the player.
    Bolygok[0].pTulaj = 1;
    // The error count runs on from earlier tests, so only its difference is meaningful.
    int64_t errors = story_error_count;
    start(362);
    EXPECT_FALSE(is_story_active(362, false));
    EXPECT_EQ(story_error_count - errors, 1) << "one story error naming the story and the id";
    EXPECT_TRUE(BirodalomEl[1]) << "the game goes on";

    st_bAddNewAzonosito(2, 3621);
    // The finished record of the failed attempt does not prevent a new start.
    start(362);
    ASSERT_TRUE(is_story_active(362, false));
    remove_planet_story_id(3621);
    errors = story_error_count;
    // Two days pass, so that a lookup that fails again and again would show up in the error count.
    new_day();
    new_day();
    EXPECT_TRUE(is_story_active(362, false)) << "no win from a planet that is no longer marked";
    EXPECT_EQ(story_error_count, errors);
}

TEST_F(Goals, AMissingInputLogsTheExpressionItLacks)
{
    // Story 369 appears twice because its checks run in order: with nothing supplied the value is
    // missed first, and with 3691 set to 5 it gets as far as the planet.
    expect_failed_checks({
        {360, [] {}, "360: check failed in file st_scen at line 155 (st_fSearch(3601))."},
        {365, [] {}, "365: check failed in file st_scen at line 278 (st_bSearch(3651))."},
        {369, [] {}, "369: check failed in file st_scen at line 363 (st_vGet(3691))."},
        {369, [] { set_story_value(3691, 5); }, "369: check failed in file st_scen at line 364 (st_bSearch(3691))."},
        {373, [] { set_story_value(3731, 2); }, "373: check failed in file st_scen at line 471 (st_vGet(3732))."},
        {375, [] {}, "375: check failed in file st_scen at line 510 (st_vGet(3751))."},
    });
}

TEST_F(Goals, TheCountdownShowsYearsMonthsDaysAndLosesAtItsEnd)
{
    set_story_value(3711, 500);
    start(371);
    struct Row {
        int days;
        int info;
        const char* text;
    } rows[] = {{400, 3711, "2"}, {45, 3712, "2"}, {20, 3713, "20"}, {361, 3711, "2"}, {31, 3712, "2"}, {2, 3713, "2"}};
    for (const Row& r : rows) {
        // Restarting the counter sets the days left directly, so there is no need to let hundreds
        // of days pass.
        start_story_counter(3711, r.days);
        new_day();
        EXPECT_EQ(shown(r.info), r.text) << r.days << " days";
        // The rows share one running story, so this also checks that the info of the row before
        // has been taken away.
        for (int other : {3711, 3712, 3713})
            if (other != r.info) {
                EXPECT_EQ(shown(other), "") << r.days << " days: only one is shown";
            }
    }
    start_story_counter(3711, 1);
    new_day();
    EXPECT_EQ(shown(3711) + shown(3712) + shown(3713), "") << "with one day left nothing is shown";
    counter_stops(3711);
    EXPECT_FALSE(BirodalomEl[1]) << "the time ran out: the game is lost";
}

TEST_F(Goals, EliminationHoldsWhileTheEmpireKeepsAKnownPlanet)
{
    set_story_value(3751, 2);
    // The number of planets the player must exceed. With 2 the goal is won because 2 > 1; in the
    // second half the player has only 1 and loses.
    set_story_value(3752, 1);
    start(375);
    Bolygok[3].pFelderites[1] = 0; // known, not explored
    new_day();
    EXPECT_TRUE(is_story_active(375, false));
    EXPECT_TRUE(BirodalomEl[1]);
    Bolygok[3].pTulaj = 0;
    BirodalomHanyBolygo[1] = 2;
    new_day();
    EXPECT_TRUE(won(375)) << "gone, and the player holds more than one planet";

    // A fresh galaxy, in which empire 2 holds planet 3 again and the player is back to one planet.
    SetUp();
    set_story_value(3751, 2);
    set_story_value(3752, 1);
    start(375);
    Bolygok[3].pTulaj = 0;
    new_day();
    EXPECT_FALSE(BirodalomEl[1]) << "gone, but the player holds only one planet: lost";
}

TEST_F(Goals, LosingGoalsEndTheGameWhenTheirConditionHolds)
{
    struct Case {
        int story;
        std::function<void()> inputs, condition;
    } cases[] = {
        {370, [] { set_story_value(3701, 3); }, [] { BirodalomEl[3] = 0; }},
        {373, [] { set_story_value(3731, 2), set_story_value(3732, 7); },
         [] { Talalmanyok[7].rProjectAllapot[2] = 5; }},
    };
    for (const Case& c : cases) {
        SetUp();
        // The fixtures do not reset the research table, so this entry is cleared before the case
        // and again after it.
        Talalmanyok[7].rProjectAllapot[2] = 0;
        c.inputs();
        start(c.story);
        new_day();
        ASSERT_TRUE(BirodalomEl[1]) << c.story;
        c.condition();
        new_day();
        EXPECT_FALSE(BirodalomEl[1]) << c.story;
        Talalmanyok[7].rProjectAllapot[2] = 0;
        TearDown();
    }
}

TEST_F(Goals, TheTimedGoalEndsOnlyItself)
{
    set_story_value(3661, 5);
    start(366);
    // The goal's counter has the same number as its value, 3661. Its end finishes the story and
    // leaves the player's empire alive, unlike the countdown of story 371.
    counter_stops(3661);
    EXPECT_TRUE(won(366));
    EXPECT_TRUE(BirodalomEl[1]);
}
