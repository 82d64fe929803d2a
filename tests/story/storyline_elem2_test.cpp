// The element stories of the storylines' later stages on the storyline tests' galaxy: the food
// deal and its treason (850), the laboratory partner (852), the war over planet 8620 (862).
#include "storyline_fixture.h"

#include "groundbattle/grwar.h"
#include "base/screen_state.h"
#include "story/story.h"

#include "../gamestate/lockstep_fixture.h"
#include "../gamestate/sample_folder.h"
#include "base/strtab.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using storylinetest::BRUTAL;
using storylinetest::FRIEND;
using storylinetest::HUMAN;
using storylinetest::PLAYER;

class LaterElements : public storylinetest::Storylines {
protected:
    void SetUp() override
    {
        Storylines::SetUp();
        reset_design_tables();
        reset_ground_wars();
        std::memset(spy_table, 0, sizeof spy_table);
        std::memset(spy_slot_count, 0, sizeof spy_slot_count);
        meet_both(); // no contact announcements
    }
    void TearDown() override
    {
        StorySpyEmpire = StorySpyIndex = 0;
        reset_ground_wars();
        std::memset(spy_table, 0, sizeof spy_table);
        std::memset(spy_slot_count, 0, sizeof spy_slot_count);
        Storylines::TearDown();
    }
    void answer(int message, int a)
    {
        if (a)
            on_message_selected(message, a);
        else
            on_message_expired(message);
    }
    void spy_success(int32_t mission, int spy = 0)
    {
        StoryEventFlags.flags[EV_SPY] = 1;
        StoryEventFlags.SpyEventKind = 2;
        StoryEventFlags.SpyMissionId = mission;
        StoryEventFlags.Spy = spy;
        run_story_dispatcher(true);
    }
    void hire_spy(int slot, int race, const char* name)
    {
        KemTipus& s = spy_table[PLAYER][slot];
        s.sStatusz = 1;
        s.sFaj = static_cast<uint8_t>(race);
        std::snprintf(s.sNev, sizeof s.sNev, "%s", name);
        spy_slot_count[PLAYER] = std::max(spy_slot_count[PLAYER], slot);
    }
    double money() const { return empire_money[PLAYER].money_balance; }
    static void four_planets()
    {
        for (int p : {8, 9}) Bolygok[p].pTulaj = PLAYER;
        BirodalomHanyBolygo[PLAYER] = 4;
    }
    // The friend is the only peaceful empire a deal can be made with.
    static void only_the_friend_is_peaceful()
    {
        for (int e = 1; e <= 8; ++e)
            if (e != FRIEND && e != PLAYER) Viszony[PLAYER][e].vSzovetsegiAllapot = 2;
        BirodalomIsmeri[PLAYER][FRIEND] = 1; // met before: no contact announcement
    }
    // What the story asked the lockstep to carry (the spy's mission command).
    static int16_t queued_bytes() { return new_data.osszhossz; }
};

// ---- 811, 813 ----------------------------------------------------------------------------------

using ShortElements = LaterElements;

// 813 lowers the market's prices for a year and restores them; 811 only waits 30 days and ends.
TEST_F(ShortElements, TheYearOfLowerPricesAndThePlaceholder)
{
    begin(813);
    EXPECT_EQ(StoryAdat.PriceDiscountCount, 1);
    EXPECT_EQ(story_counter_days_left(8131), 360);
    stop(8131);
    EXPECT_EQ(StoryAdat.PriceDiscountCount, 0);
    EXPECT_FALSE(active(813));

    begin(811);
    EXPECT_EQ(story_counter_days_left(8110), 30);
    stop(8110);
    EXPECT_FALSE(active(811));
}

// 814: the pirate planet; a battle there arms its destruction countdown; the outcome table; answer 4
// pays 500000 and a monthly 100 x (100..200); a map without the planet ends the story.
TEST_F(ShortElements, ThePiratePlanetAndItsOutcomes)
{
    struct Row {
        bool lost, kind43, ends;
    };
    for (const Row& r : {Row{false, true, false}, Row{false, false, true}, Row{true, true, false},
                         Row{true, false, true}}) {
        TearDown();
        SetUp();
        st_bAddNewAzonosito(8, 8140);
        begin(814);
        ASSERT_TRUE(active(814));
        EXPECT_EQ(Bolygok[8].pTulaj, 10);
        StoryEventFlags = {};
        StoryEventFlags.flags[EV_GROUND_BATTLE_STARTED] = 1;
        StoryEventFlags.GroundPlanet = 8;
        run_story_dispatcher(true);
        EXPECT_EQ(ground_war(8)->destruction_countdown, 3000);
        if (r.kind43) {
            ASSERT_GT(build_on_planet(8, 43, true, 500.0f, 500.0f, 0), 0);
        }
        Bolygok[8].pTulaj = static_cast<uint8_t>(r.lost ? 10 : PLAYER);
        StoryEventFlags = {};
        StoryEventFlags.flags[EV_GROUND_BATTLE_FINISHED] = 1;
        StoryEventFlags.GroundPlanet = 8;
        run_story_dispatcher(true);
        EXPECT_EQ(ground_war(8)->destruction_countdown, -1);
        EXPECT_EQ(!active(814), r.ends) << r.lost << r.kind43;
        if (!r.ends) {
            EXPECT_EQ(is_story_counter_running(8140), r.lost) << "taken with its building: the clock stops";
        }
    }
    TearDown();
    SetUp();
    st_bAddNewAzonosito(8, 8140);
    begin(814);
    const double before = money();
    on_message_selected(8140, 4);
    EXPECT_EQ(money(), before + 500000);
    stop(8141);
    const double month = money() - before - 500000;
    EXPECT_TRUE(month >= 10000 && month <= 20000 && static_cast<int>(month) % 100 == 0) << month;
    EXPECT_EQ(story_counter_days_left(8141), 30);

    TearDown();
    SetUp();
    const int64_t errors = story_error_count;
    begin(814);
    EXPECT_FALSE(active(814));
    EXPECT_EQ(story_error_count, errors + 1) << "one error names the missing planet";
}

// ---- 832 ---------------------------------------------------------------------------------------

class Empire13 : public LaterElements {
protected:
    static constexpr int E13 = 13;
    void SetUp() override
    {
        LaterElements::SetUp();
        BirodalomEl[E13] = 1; // the map's planets 8320-8322 are empire 5's and 1's planets 5, 6, 7
    }
    void TearDown() override
    {
        BirodalomEl[E13] = 0;
        game_running = 0;
        LaterElements::TearDown();
    }
    static void battle_ended_at(int planet, int former_owner)
    {
        StoryEventFlags = {};
        StoryEventFlags.flags[EV_GROUND_BATTLE_FINISHED] = 1;
        StoryEventFlags.GroundPlanet = planet;
        StoryEventFlags.GroundPlanetOwner = former_owner;
        run_story_dispatcher(true);
    }
};

// The three planets and their guards go to empire 13; the deadline (by difficulty) loses the
// game three days later.
TEST_F(Empire13, TheDeadlineLosesTheGameThreeDaysLater)
{
    begin(832);
    ASSERT_TRUE(active(832));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(Bolygok[5 + k].pTulaj, E13) << k;
        const int f = st_fSearch(8320 + k, 1);
        ASSERT_TRUE(f) << k;
        EXPECT_EQ(Flottak[f].fTulaj, E13);
    }
    EXPECT_EQ(story_counter_days_left(8321), 1900) << "the hardest level";
    stop(8321);
    EXPECT_EQ(story_counter_days_left(8329), 3);
    EXPECT_EQ(BirodalomEl[PLAYER], 1);
    game_running = 1;
    stop(8329);
    EXPECT_EQ(BirodalomEl[PLAYER], 0) << "the player lost";
    BirodalomEl[PLAYER] = 1;
}

// A map that lacks one of the three planets ends the story with a story error; nothing changes hands.
TEST_F(Empire13, AMapWithoutAPlanetEndsTheStory)
{
    remove_planet_story_id(8321);
    const int64_t errors = story_error_count;
    begin(832);
    EXPECT_FALSE(active(832));
    EXPECT_EQ(story_error_count, errors + 1) << "one error names the missing planet";
    EXPECT_EQ(Bolygok[5].pTulaj, BRUTAL);
    EXPECT_FALSE(st_fSearch(8320, 1));
}

// The last planet's fall starts 100 days of grace; then the remaining fleets go and the story ends.
TEST_F(Empire13, TheLastPlanetsFallEndsTheStoryAfterTheGrace)
{
    begin(832);
    Bolygok[5].pTulaj = Bolygok[6].pTulaj = PLAYER;
    battle_ended_at(5, E13);
    EXPECT_FALSE(is_story_counter_running(8327)) << "one planet is left";
    Bolygok[7].pTulaj = PLAYER;
    battle_ended_at(7, E13);
    EXPECT_EQ(story_counter_days_left(8327), 100);
    EXPECT_TRUE(active(832)) << "its fleets are left";
    stop(8327);
    EXPECT_FALSE(active(832));
    for (int f = 1; f <= FleetCount; ++f) EXPECT_FALSE(fleet_in_use(f) && Flottak[f].fTulaj == E13) << f;
}

// Empire 13 left with nothing by other means: the story waits for a check or a space war's end.
TEST_F(Empire13, WithNothingLeftTheStoryEndsAtTheNextSpaceWar)
{
    begin(832);
    for (int32_t id = 8320; id <= 8322; ++id) remove_fleet_units(st_fSearch(id, 1));
    for (int p = 5; p <= 7; ++p) Bolygok[p].pTulaj = PLAYER;
    new_day();
    EXPECT_TRUE(active(832)) << "a new day is no check";
    StoryEventFlags = {};
    StoryEventFlags.flags[EV_SPACE_WAR_ENDED] = 1;
    run_story_dispatcher(true);
    EXPECT_FALSE(active(832));
}

// A guard whose planet was taken attacks it again while it carries ground units, and hunts the
// player's nearest fleet otherwise.
TEST_F(Empire13, AGuardWithoutItsPlanet)
{
    for (bool troops : {true, false}) {
        TearDown();
        SetUp();
        begin(832);
        const int guard = st_fSearch(8320, 1);
        const int mine = create_fleet("Mine", PLAYER, 0, 900, 0, 0);
        Bolygok[5].pTulaj = PLAYER;
        Flottak[guard].fGroundUnits = troops ? 3 : 0;
        new_day();
        EXPECT_EQ(Flottak[guard].fMozgasTipus, MOVE_ATTACK) << troops;
        EXPECT_EQ(Flottak[guard].fCelTipus, troops ? TARGET_PLANET : TARGET_FLEET);
        EXPECT_EQ(static_cast<int>(Flottak[guard].fCelX), troops ? 5 : mine);
    }
}

// ---- 835, 837 ----------------------------------------------------------------------------------

using RivalAndVictory = LaterElements;

// The rival's last known planet carries the mark; with none left the target is chosen 20 days later.
TEST_F(RivalAndVictory, TheRivalsLastPlanetIsMarkedAndItsFallEndsTheStory)
{
    set_story_value(8359, FRIEND);
    begin(835);
    new_day();
    EXPECT_EQ(get_planet_story_mark(-3), 0);
    EXPECT_EQ(get_planet_story_mark(-4), 0);
    Bolygok[3].pTulaj = PLAYER;
    new_day();
    EXPECT_EQ(get_planet_story_mark(-4), 1) << "the last planet is marked";
    Bolygok[4].pTulaj = PLAYER;
    new_day();
    EXPECT_EQ(story_counter_days_left(8351), 20);
    start_story_counter(8351, 7); // days have passed
    new_day();
    EXPECT_EQ(story_counter_days_left(8351), 7) << "the counter starts once";
    Bolygok[2].pFelderites[PLAYER] = 1;
    ASSERT_GT(build_on_planet(2, 5, true, 500.0f, 500.0f, 0), 0);
    stop(8351);
    EXPECT_FALSE(active(835));
    EXPECT_EQ(st_bSearch(8351, 1), 2) << "the player's planet with the most buildings";
}

// Every five days the map is counted: more than two thirds of the owned planets the player knows
// win; unknown planets do not count.
TEST_F(RivalAndVictory, TheVictoryCountsTheKnownOwnedPlanets)
{
    struct Row {
        int own;      // of the seven owned planets 1..7, the first `own` are the player's
        int unknown;  // the last `unknown` of them unknown to the player
        bool fires;
    };
    for (const Row& r : {Row{4, 0, false}, Row{5, 0, true}, Row{4, 1, false}, Row{4, 2, true}, Row{0, 7, false}}) {
        TearDown();
        SetUp();
        for (int p = 1; p <= 7; ++p) Bolygok[p].pTulaj = static_cast<uint8_t>(p <= r.own ? PLAYER : FRIEND);
        for (int p = 8 - r.unknown; p <= 7; ++p) Bolygok[p].pFelderites[PLAYER] = -1;
        begin(837);
        stop(8370);
        EXPECT_EQ(!active(837), r.fires) << r.own << "/" << r.unknown;
        if (r.fires) {
            const int f = st_fSearch(8370, 1);
            ASSERT_TRUE(f);
            EXPECT_EQ(Flottak[f].fTulaj, PLAYER);
            EXPECT_EQ(Flottak[f].fCelTipus, TARGET_PLANET);
        } else {
            EXPECT_EQ(story_counter_days_left(8370), 5);
        }
    }
}

// 836 keeps planet 8351 only while it is the player's; empire 1's fleet attacks it; taking it
// brings the general war against the player 30 days later.
TEST_F(RivalAndVictory, EmpireOnesAttackAndTheGeneralWar)
{
    Bolygok[2].pFelderites[PLAYER] = 1;
    ASSERT_GT(build_on_planet(2, 5, true, 500.0f, 500.0f, 0), 0);
    st_bAddNewAzonosito(4, 8351); // the friend's: chosen again
    begin(836);
    ASSERT_TRUE(active(836));
    EXPECT_EQ(st_bSearch(8351, 1), 2);
    const int attacker = st_fSearch(8360, 1);
    ASSERT_TRUE(attacker);
    EXPECT_EQ(Flottak[attacker].fTulaj, HUMAN);
    EXPECT_EQ(story_counter_days_left(8360), 600);
    StoryEventFlags = {};
    StoryEventFlags.flags[EV_GROUND_BATTLE_FINISHED] = 1;
    StoryEventFlags.GroundPlanet = 2;
    StoryEventFlags.GroundWin = 1;
    run_story_dispatcher(true);
    EXPECT_EQ(Flottak[attacker].fAzonosito, 0);
    stop(8361);
    EXPECT_FALSE(active(836));
    EXPECT_EQ(Viszony[HUMAN][BRUTAL].vSzovetsegiAllapot, 5);
    EXPECT_EQ(Viszony[PLAYER][FRIEND].vSzovetsegiAllapot, 1);
    EXPECT_EQ(Viszony[PLAYER][HUMAN].vSzovetsegiAllapot, 1);

    TearDown();
    SetUp();
    Bolygok[7].pTulaj = 0; // empire 1 has no planet: the story ends in its set-up
    begin(836);
    EXPECT_FALSE(active(836));
    EXPECT_FALSE(st_fSearch(8360, 1));
}

// ---- 850 ---------------------------------------------------------------------------------------

using FoodDeal = LaterElements;

// The offer follows 801's outcome; a refused 5310 ends the story, a refused 5311 arms the treason
// 300 days later; acceptance marks the three planets nearest the buyer.
TEST_F(FoodDeal, TheOfferAndItsAnswers)
{
    struct Row {
        int outcome_801, message, answer; // answer 0: expired
        bool ends, treason_counter;
    };
    const Row rows[] = {
        {2, 5310, 3, true, false}, {2, 5310, 0, true, false},  {0, 5311, 3, false, true},
        {0, 5311, 0, false, true}, {2, 5310, 2, false, false}, {0, 5311, 2, false, false},
    };
    for (const Row& r : rows) {
        TearDown();
        SetUp();
        four_planets(); // three of them are chosen
        only_the_friend_is_peaceful();
        set_story_value(8001, r.outcome_801);
        begin(850);
        ASSERT_TRUE(active(850));
        EXPECT_EQ(st_vGet(8509), FRIEND);
        answer(r.message, r.answer);
        EXPECT_EQ(!active(850), r.ends) << r.message << "/" << r.answer;
        EXPECT_EQ(is_story_counter_running(5311), r.treason_counter) << r.message << "/" << r.answer;
        if (r.treason_counter) {
            stop(5311);
            EXPECT_EQ(st_vGet(8055), 1);
        }
        if (r.answer == 2) {
            EXPECT_EQ(st_vGet(5310), 1);
            EXPECT_EQ(story_counter_days_left(8110), 30);
            for (int k = 0; k < 3; ++k) EXPECT_TRUE(planet_has_info(st_bSearch(8500 + k, 1), 200)) << k;
        }
    }
}

// A tally of 27 pays 3 a month; the twelfth payment waits for the renewal, which starts the
// months again; the renewal message's expiry ends the deal.
TEST_F(FoodDeal, TheTwelfthPaymentWaitsForTheRenewal)
{
    four_planets();
    only_the_friend_is_peaceful();
    begin(850);
    on_message_selected(5311, 2);
    set_story_value(8508, 1); // the spy episode was drawn: no draws in the months
    const double start = money();
    for (int month = 1; month <= 12; ++month) {
        StoryAdat.FoodExportTally = 27;
        stop(8110);
        EXPECT_EQ(StoryAdat.FoodExportTally, 0);
    }
    EXPECT_EQ(money(), start + 12 * 3);
    EXPECT_EQ(st_vGet(8110), 12);
    EXPECT_FALSE(is_story_counter_running(8110)) << "the twelfth payment does not restart the month";
    on_message_selected(8112, 2);
    EXPECT_EQ(st_vGet(8110), 0);
    EXPECT_EQ(story_counter_days_left(8110), 30);
    for (int month = 1; month <= 12; ++month) stop(8110);
    on_message_expired(8112);
    EXPECT_FALSE(active(850));
}

// The spy episode: with no idle spy the message still comes and answer 2 sends nobody; the
// mission's success stops the payments and the story ends 140 days later with the fee.
TEST_F(FoodDeal, TheSpySeesThroughTheDealAndEndsIt)
{
    for (bool with_spy : {false, true}) {
        TearDown();
        SetUp();
        four_planets();
        only_the_friend_is_peaceful();
        if (with_spy) hire_spy(2, 4, "Vell");
        spy_table[PLAYER][2].sTudas[2] = 9; // a sure agent: the chance is 100
        StorySpyEmpire = PLAYER;
        StorySpyIndex = 2;
        begin(850);
        on_message_selected(5311, 2);
        set_story_value(8508, 1);
        start_story_counter(5313, 13);
        stop(5313);
        EXPECT_EQ(st_vGet(8502), with_spy ? 2 : 0);
        EXPECT_EQ(is_story_spy_mission_enabled(8501), 1);
        game_running = 1;
        const int16_t queued = queued_bytes();
        on_message_selected(5320, 2);
        EXPECT_EQ(queued_bytes() > queued, with_spy) << "the spy goes only when there is one";
        game_running = 0;
    }
    spy_success(8501, 2);
    ASSERT_NE(StoryEventFlags.SpyAnswer, 0);
    EXPECT_EQ(is_story_spy_mission_enabled(8501), 0);
    EXPECT_FALSE(is_story_counter_running(8110));
    EXPECT_EQ(story_counter_days_left(5314), 140);
    const double before = money();
    stop(5314);
    EXPECT_EQ(money(), before - 2000);
    EXPECT_FALSE(active(850));
}

// After the treason the spy's discovery only tells of it: the payments go on and nothing ends.
TEST_F(FoodDeal, TheSpyAfterTheTreasonChangesNothing)
{
    four_planets();
    only_the_friend_is_peaceful();
    spy_table[PLAYER][2].sTudas[2] = 9;
    StorySpyEmpire = PLAYER;
    StorySpyIndex = 2;
    begin(850);
    on_message_selected(5311, 2);
    set_story_value(8056, 1);
    enable_story_spy_mission(8501);
    spy_success(8501, 2);
    ASSERT_NE(StoryEventFlags.SpyAnswer, 0);
    EXPECT_EQ(is_story_spy_mission_enabled(8501), 0);
    EXPECT_EQ(story_counter_days_left(8110), 30);
    EXPECT_FALSE(is_story_counter_running(5314));
}

// The armed treason locks the player's groups with even odds in a battle on the player's own
// planet; another empire's planet or an unarmed story locks nothing.
TEST_F(FoodDeal, TheTreasonLocksThePlayersGroups)
{
    struct Row {
        int planet;
        bool armed, locks;
    };
    const Row rows[] = {{1, true, true}, {1, false, false}, {3, true, false}};
    for (const Row& r : rows) {
        TearDown();
        SetUp();
        four_planets();
        only_the_friend_is_peaceful();
        begin(850);
        set_story_value(8055, r.armed ? 1 : 0);
        GrWar& w = *ground_war(r.planet);
        int mine[16], theirs = add_tank_group(w, 7, 10, FRIEND, 0, false, 1, 1, 0);
        for (int k = 0; k < 16; ++k) mine[k] = add_tank_group(w, 7, 10, PLAYER, 0, false, 2 + k, 1, 0);
        StoryEventFlags.flags[EV_GROUND_BATTLE_STARTED] = 1;
        StoryEventFlags.GroundPlanet = r.planet;
        run_story_dispatcher(true);
        int locked = 0;
        for (int slot : mine) locked += (w.group(slot)->flags & TG_LOCKED) != 0;
        EXPECT_EQ(w.group(theirs)->flags & TG_LOCKED, 0u);
        if (!r.locks) {
            EXPECT_EQ(locked, 0);
            EXPECT_FALSE(is_story_counter_running(8507));
            continue;
        }
        EXPECT_GT(locked, 0);
        EXPECT_LT(locked, 16) << "each group at even odds";
        EXPECT_EQ(st_vGet(8056), 1);
        EXPECT_EQ(story_counter_days_left(8507), 2);
        stop(8507);
        EXPECT_EQ(story_counter_days_left(5314), 400);
    }
}

// ---- 852 ---------------------------------------------------------------------------------------

using LabPartner = LaterElements;

// The partner's laboratories count until hostility, the 800 days, or the spy's discovery, which
// brings war 25 days after answer 2.
TEST_F(LabPartner, ThePartnershipEndsByHostilityTimeOrTheSpy)
{
    enum How { HOSTILE, TIME, SPY };
    for (How how : {HOSTILE, TIME, SPY}) {
        TearDown();
        SetUp();
        set_story_value(8521, FRIEND);
        hire_spy(1, 2, "Ossa");
        begin(852);
        ASSERT_TRUE(active(852));
        EXPECT_EQ(StoryAdat.LabPartnerEmpire, FRIEND);
        new_day();
        EXPECT_TRUE(active(852)) << "neutral is not hostile";
        if (how == HOSTILE) {
            Viszony[PLAYER][FRIEND].vSzovetsegiAllapot = 2;
            new_day();
        } else if (how == TIME) {
            stop(8100);
        } else {
            stop(8520);
            EXPECT_EQ(st_vGet(8522), 1);
            EXPECT_EQ(st_vGet(8523), 2);
            on_message_selected(6701, 2);
            EXPECT_EQ(is_story_spy_mission_enabled(8521), 1);
            spy_success(8521, 1);
            EXPECT_EQ(StoryEventFlags.SpyAnswer, 1);
            on_message_selected(6703, 2);
            EXPECT_EQ(StoryAdat.LabPartnerEmpire, 0);
            EXPECT_TRUE(active(852));
            stop(6705);
            EXPECT_EQ(Viszony[PLAYER][FRIEND].vSzovetsegiAllapot, 1);
        }
        EXPECT_FALSE(active(852)) << how;
        EXPECT_EQ(StoryAdat.LabPartnerEmpire, 0) << how;
    }
}

// With no idle spy the search is repeated every 20 days, ten times at most.
TEST_F(LabPartner, WithoutASpyTheSearchGivesUpAfterTenTries)
{
    set_story_value(8521, FRIEND);
    begin(852);
    int tries = 0;
    while (is_story_counter_running(8520)) {
        stop(8520);
        ++tries;
        ASSERT_LE(tries, 20);
    }
    EXPECT_EQ(tries, 10);
    EXPECT_EQ(st_vGet(8520), 10);
    EXPECT_TRUE(active(852));
}

// ---- 854 ---------------------------------------------------------------------------------------

class Rebellion : public LaterElements {
protected:
    static constexpr int HOME = 1;
    int designs[3] = {};
    void SetUp() override
    {
        LaterElements::SetUp();
        for (int& d : designs) {
            d = new_design(PLAYER, 0);
            design_record(PLAYER, d)->tTipus = 2; // ground units
        }
        Bolygok[HOME].pLakossag = 20000;
        Bolygok[HOME].pFelderites[PLAYER] = 1;
    }
    // A group of n units of the design in the planet's battle object.
    int group(int design, int n)
    {
        GrWar& w = *ground_war(HOME);
        const int slot = add_tank_group(w, design, 10, PLAYER, 0, false, 1, 1, 0);
        for (int k = 1; k < n; ++k)
            EXPECT_EQ(add_tank_group(w, design, w.group(slot)->maxhp, PLAYER, 0, true, 1, 1, 0), slot);
        Bolygok[HOME].pTankCount += n; // the planet's ground unit total
        return slot;
    }
    // A finished, working building of the type (hospital 6, police station 7).
    static void building(int type)
    {
        const int b = build_on_planet(HOME, type, true, 500.0f + 300.0f * BuildingCount[HOME], 500.0f, 0);
        ASSERT_GT(b, 0);
        Buildings[HOME][b].flags |= eAktiv;
        Buildings[HOME][b].eEpIdo = 0;
    }
    int rebels() const
    {
        int n = 0;
        const GrWar& w = *ground_war(HOME);
        for (int slot = 0; slot < w.hanytank(); ++slot)
            if (const TankGroup* g = w.group(slot); g && g->owner == 10) n += g->mennyi;
        return n;
    }
};

// Five or six units give one unit to the rebels, seven or more two; a group too large is never
// taken; one design taken twice is copied once to empire 10; the colony screen is called up.
TEST_F(Rebellion, TheUprisingTakesAtMostOneOrTwoUnits)
{
    struct Row {
        int big_group, taken;
    };
    for (const Row& r : {Row{4, 1}, Row{5, 2}, Row{6, 2}}) {
        TearDown();
        SetUp();
        group(designs[0], 1);
        group(designs[0], 1);
        const int big = group(designs[1], r.big_group);
        ASSERT_EQ(Bolygok[HOME].pTankCount, r.big_group + 2);
        begin(854);
        ASSERT_TRUE(active(854));
        stop(8540);
        EXPECT_EQ(rebels(), r.taken) << r.big_group;
        EXPECT_EQ(ground_war(HOME)->group(big)->owner, PLAYER) << "larger than the limit";
        int copy = 0; // every rebel group of the one design taken shares one copy
        for (int slot = 0; slot < ground_war(HOME)->hanytank(); ++slot)
            if (const TankGroup* g = ground_war(HOME)->group(slot); g && g->owner == 10) {
                if (!copy) copy = g->design;
                EXPECT_EQ(g->design, copy) << "one copy per design";
            }
        EXPECT_EQ(st_bSearch(8540, 1), HOME);
        EXPECT_EQ(st_vGet(8540), 1);
        EXPECT_EQ(st_vGet(8548), 1);
        EXPECT_EQ(st_vGet(8549), HOME);
        EXPECT_EQ(requested_screen, 3);
        EXPECT_EQ(requested_planet, HOME);
        EXPECT_EQ(StoryAdat.RebellionBanner, 1);
        const int holding = st_fSearch(8549, 1);
        ASSERT_TRUE(holding);
        EXPECT_TRUE(Flottak[holding].flags & fHidden);
        const GrWar& w = *ground_war(HOME);
        for (int slot = 0; slot < w.hanytank(); ++slot)
            if (const TankGroup* g = w.group(slot); g && g->owner == 10) {
                EXPECT_EQ(g->fleets[0], holding);
                EXPECT_EQ(design_record(10, g->design)->tTipus, 2) << "the player's design, copied";
            }
        requested_screen = requested_planet = 0;
        game_paused = 0;
    }
}

// A planet with enough hospitals or police stations, or too few units, does not rebel: the clock
// only runs again.
TEST_F(Rebellion, NoPlanetQualifiesAndTheClockRunsOn)
{
    struct Row {
        int hospitals, police, people, units;
    };
    for (const Row& r : {Row{4, 0, 20000, 8}, Row{0, 3, 20000, 8}, Row{0, 0, 20000, 4}}) {
        TearDown();
        SetUp();
        Bolygok[HOME].pLakossag = r.people;
        for (int k = 0; k < r.hospitals; ++k) building(6);
        for (int k = 0; k < r.police; ++k) building(7);
        group(designs[0], 1);
        group(designs[1], r.units - 1);
        begin(854);
        stop(8540);
        EXPECT_EQ(rebels(), 0) << r.hospitals << r.police << r.units;
        EXPECT_FALSE(st_bSearch(8540, 1));
        const int days = story_counter_days_left(8540);
        EXPECT_TRUE(days >= 80 && days <= 180) << days;
        EXPECT_TRUE(active(854));
    }
}

// The third uprising counts 3 and the next run of the clock ends the story.
TEST_F(Rebellion, TheThirdUprisingEndsTheStoryAtTheNextClock)
{
    group(designs[0], 1);
    group(designs[1], 5);
    begin(854);
    set_story_value(8540, 2);
    stop(8540);
    EXPECT_EQ(st_vGet(8540), 3);
    EXPECT_EQ(rebels(), 1);
    stop(8540);
    EXPECT_FALSE(active(854));
    game_paused = 0;
}

// Each run of the clock names its planet in the story log: the units counted in the search, 0 once
// the planet is the rebels' own.
TEST_F(Rebellion, TheClockLogsItsPlanetAndTheUnitsCounted)
{
    group(designs[0], 1);
    group(designs[1], 5);
    begin(854);
    lstest::LogToTempDir logs;
    stop(8540);
    EXPECT_TRUE(logs.contains("story.!", "Best planet: 1 tank num: 6")) << logs.file("story.!");
    stop(8540);
    EXPECT_TRUE(logs.contains("story.!", "Best planet: 1 tank num: 0")) << logs.file("story.!");
    game_paused = 0;
}

// Order comes back strictly below B6 x 5000 (or B7 x 7000) people; losing the planet ends it too.
TEST_F(Rebellion, TheUnrestEndsWhenOrderIsRestored)
{
    struct Row {
        int hospitals, police, people, owner;
        bool ends;
    };
    const Row rows[] = {{1, 0, 5000, PLAYER, false}, {1, 0, 4999, PLAYER, true}, {0, 1, 7000, PLAYER, false},
                        {0, 1, 6999, PLAYER, true},  {0, 0, 9000, FRIEND, true}};
    for (const Row& r : rows) {
        TearDown();
        SetUp();
        begin(854);
        st_bAddNewAzonosito(HOME, 8540);
        set_story_value(8548, 1);
        for (int k = 0; k < r.hospitals; ++k) building(6);
        for (int k = 0; k < r.police; ++k) building(7);
        Bolygok[HOME].pLakossag = r.people;
        Bolygok[HOME].pTulaj = static_cast<uint8_t>(r.owner);
        new_day();
        EXPECT_EQ(!active(854), r.ends) << r.hospitals << "/" << r.police << "/" << r.people;
    }
}

// During the unrest a ground battle on the player's planet rolls each group against the loyalty
// (25 without hospitals, so most refuse); its end unlocks them and takes the banner down.
TEST_F(Rebellion, GroupsRefuseOrdersDuringTheUnrest)
{
    for (int k = 0; k < 40; ++k) group(designs[0], 1);
    begin(854);
    set_story_value(8548, 1);
    StoryAdat.RebellionBanner = 1;
    StoryEventFlags.flags[EV_GROUND_BATTLE_STARTED] = 1;
    StoryEventFlags.GroundPlanet = HOME;
    run_story_dispatcher(true);
    EXPECT_EQ(st_vGet(8549), HOME);
    const GrWar& w = *ground_war(HOME);
    int locked = 0;
    for (int slot = 0; slot < w.hanytank(); ++slot) locked += (w.group(slot)->flags & TG_LOCKED) != 0;
    EXPECT_GT(locked, 20) << "loyalty 25: three in four refuse";
    EXPECT_LT(locked, 40);
    StoryEventFlags = {};
    StoryEventFlags.flags[EV_GROUND_BATTLE_FINISHED] = 1;
    StoryEventFlags.GroundPlanet = HOME;
    run_story_dispatcher(true);
    locked = 0;
    for (int slot = 0; slot < w.hanytank(); ++slot) locked += (w.group(slot)->flags & TG_LOCKED) != 0;
    EXPECT_EQ(locked, 0);
    EXPECT_EQ(StoryAdat.RebellionBanner, 0);
    EXPECT_EQ(st_vGet(8549), 0);
}

// ---- 856 ---------------------------------------------------------------------------------------

class ForbiddenPlace : public LaterElements {
protected:
    static constexpr int PLACE = 10; // story planet 8560 of the fixture's map, at x 1000
    int fleet = 0;
    // The story past its set-up; a fleet of the player waits at the place after the payment.
    void waiting_fleet(bool paid)
    {
        begin(856);
        ASSERT_TRUE(active(856));
        if (paid) set_story_value(8560, 1);
        fleet = create_fleet("Raid", PLAYER, 0, 1000, 0, 0);
        on_fleet_arrived(fleet, TARGET_PLANET, PLACE);
        dispatch_fleet_arrival();
        ASSERT_EQ(Flottak[fleet].fAzonosito, 8562);
    }
    // A fighter design of the player with the hull class.
    static int fighter_design(int hull)
    {
        const int d = new_design(PLAYER, 0);
        TervTipus* t = design_record(PLAYER, d);
        t->tTipus = 1;
        t->tVadasz = 1;
        t->tAlap = hull;
        return d;
    }
    int fighters_of(int design) const
    {
        int n = 0;
        for (int i = 1; i <= TankokCount; ++i)
            if (Tankok[i].place == fleet && Tankok[i].kTerv == design) n += Tankok[i].count;
        return n;
    }
    // The next stream-5 number after `draws` numbers from the seed, and the same from the story's
    // run: equal when the story drew exactly that many.
    static int after_draws(const std::vector<std::pair<int, int>>& draws)
    {
        reseed_random_streams(77);
        for (auto [lo, hi] : draws) random_range(5, lo, hi);
        return random_range(5, 0, 1 << 20);
    }
};

// A map without the place ends the story at once with a story error; the storyline goes on.
TEST_F(ForbiddenPlace, AMapWithoutThePlaceEndsTheStory)
{
    remove_planet_story_id(8560);
    begin(680);
    for (int32_t c : {6801, 6802, 6803}) stop(c);
    finish(816);
    const int64_t errors = story_error_count;
    stop(6805);
    EXPECT_FALSE(active(856));
    EXPECT_TRUE(finished(856));
    EXPECT_EQ(story_error_count, errors + 1) << "one error names the missing planet";
    new_day(); // the end of a story in its set-up reaches the storyline in the next pass
    EXPECT_TRUE(is_story_counter_running(6806)) << "the storyline goes on to 857";
}

// The offer's answers differ in the price; any of them reveals the place and brings the guard
// 1200 days later; an expired offer brings nothing. A colony founded there is taken away.
TEST_F(ForbiddenPlace, TheOfferAndTheColonyNobodyMayFound)
{
    struct Row {
        int answer;
        double paid;
        bool guard;
    };
    for (const Row& r : {Row{2, 50000, true}, Row{3, 30000, true}, Row{4, 0, true}, Row{0, 0, false}}) {
        TearDown();
        SetUp();
        begin(856);
        stop(8560);
        stop(8561);
        const double before = money();
        if (r.answer)
            on_message_selected(8562, r.answer);
        else
            on_message_expired(8562);
        EXPECT_EQ(money(), before - r.paid) << r.answer;
        EXPECT_EQ(st_vGet(8560), r.paid ? 1 : 0);
        EXPECT_EQ(is_story_counter_running(8569), r.guard);
        if (r.guard) {
            stop(8569);
            const int guard = st_fSearch(8561, 1);
            ASSERT_TRUE(guard);
            EXPECT_EQ(Flottak[guard].fTulaj, BRUTAL);
            EXPECT_EQ(Flottak[guard].fMozgasTipus, MOVE_GO);
            EXPECT_LE(std::abs(Flottak[guard].fCelX - 1000), 10);
        }
    }
    Bolygok[PLACE].pTulaj = FRIEND;
    raise_story_special_event(10, FRIEND, PLACE);
    run_story_dispatcher(true);
    EXPECT_EQ(Bolygok[PLACE].pTulaj, 0);
}

// The first fleet of the player to arrive waits hidden; a second is left alone; calling the raid
// off releases the fleet without its story id.
TEST_F(ForbiddenPlace, OneFleetWaitsAndIsReleased)
{
    waiting_fleet(false);
    EXPECT_TRUE(Flottak[fleet].flags & fHidden);
    const int second = create_fleet("Later", PLAYER, 0, 1000, 0, 0);
    on_fleet_arrived(second, TARGET_PLANET, PLACE);
    dispatch_fleet_arrival();
    EXPECT_EQ(Flottak[second].fAzonosito, 0);
    EXPECT_FALSE(Flottak[second].flags & fHidden);
    on_message_selected(8567, 3);
    EXPECT_EQ(Flottak[fleet].fAzonosito, 0);
    EXPECT_FALSE(Flottak[fleet].flags & fHidden);
    EXPECT_EQ(st_vGet(8562), 0);
}

// Five fighters sent from two entries of three roll three units of the first and two of the
// second; survivors bring a design and end the story.
TEST_F(ForbiddenPlace, FiveFightersFromTwoEntries)
{
    ASSERT_TRUE(read_story_data_text("designs.txt", "8561 \"Wasp\", nn, 9, Cruiser, 12/1\r\n"
                                                    "8562 \"Hornet\", nn, 9, Cruiser, 12/2\r\n"));
    while (DesignCount[PLAYER] < 40) ASSERT_TRUE(new_design(PLAYER, 0)); // the race's own designs
    waiting_fleet(true);
    const int a = fighter_design(4), b = fighter_design(4);
    TankNew(fleet, a, 3);
    TankNew(fleet, b, 3);
    ASSERT_EQ(Flottak[fleet].fFighters, 6);
    on_message_selected(8563, 5);
    EXPECT_EQ(st_vGet(8563), 1);
    reseed_random_streams(77);
    stop(8563);
    const int next = random_range(5, 0, 1 << 20);
    EXPECT_GE(fighters_of(b), 1) << "only two of the second entry go";
    EXPECT_EQ(next, after_draws({{0, 99}, {0, 99}, {0, 99}, {0, 99}, {0, 99}, {0, 1}}))
        << "five rolls, then the design";
    EXPECT_FALSE(active(856));
    EXPECT_TRUE(find_story_design(PLAYER, 8561) || find_story_design(PLAYER, 8562)) << "the reward";
    EXPECT_EQ(Flottak[fleet].fAzonosito, 0);
}

// Surviving fighters: the video of the raid plays before its message is posted.
TEST_F(ForbiddenPlace, TheRaidsVideoPlaysBeforeItsMessage)
{
    {
        InSampleFolder sample;
        load_start_up_string_tables();
    }
    const std::string video = get_string_by_id(6, 8566);
    ASSERT_FALSE(video.empty()) << "the sample names the raid's video";
    lstest::LogToTempDir logs;
    waiting_fleet(true);
    TankNew(fleet, fighter_design(4), 40);
    on_message_selected(8563, 7);
    stop(8563);
    ASSERT_FALSE(active(856)) << "fighters survived";
    const std::string log = logs.file("story.!");
    const size_t played = log.find("Playing " + video), posted = log.find("Post message 8566");
    ASSERT_NE(played, std::string::npos) << log;
    ASSERT_NE(posted, std::string::npos) << log;
    EXPECT_LT(played, posted) << log;
    clear_string_table();
}

// The ship raid draws for every ship even after k were lost; at most k (5..10) are lost, and the
// story waits for the next fleet.
TEST_F(ForbiddenPlace, TheShipRaidDrawsForEveryShip)
{
    waiting_fleet(true);
    const int ship = new_design(PLAYER, 0);
    design_record(PLAYER, ship)->tTipus = 1;
    for (int k = 0; k < 20; ++k) add_ship_entry(fleet, ship);
    on_message_selected(8564, 3);
    reseed_random_streams(77);
    stop(8564);
    const int next = random_range(5, 0, 1 << 20);
    std::vector<std::pair<int, int>> draws{{5, 10}};
    for (int k = 0; k < 20; ++k) draws.push_back({0, 99});
    EXPECT_EQ(next, after_draws(draws));
    reseed_random_streams(77);
    const int k = random_range(5, 5, 10);
    int lost_odds = 0;
    for (int i = 0; i < 20; ++i) lost_odds += random_range(5, 0, 99) < 65;
    int ships = 0;
    for (int i = 1; i <= ShipCount; ++i) ships += ShipList[i].fleet == fleet && ShipList[i].design != ENTRY_FREE;
    EXPECT_EQ(ships, 20 - std::min(k, lost_odds));
    EXPECT_TRUE(active(856));
    EXPECT_EQ(st_vGet(8562), 0);
}

// The guard attacks the player's fleet nearest the place below a truncated distance of 40, the
// lowest fleet number of equals.
TEST_F(ForbiddenPlace, TheGuardAttacksFleetsNearThePlace)
{
    struct Row {
        float first, second; // the two fleets' distances from the place
        int target;          // 0 none, 1 the first, 2 the second
    };
    for (const Row& r : {Row{39.9f, 50, 1}, Row{40, 45, 0}, Row{30, 30, 1}, Row{35, 30.5f, 2}}) {
        TearDown();
        SetUp();
        begin(856);
        const int guard = create_fleet("Guard", BRUTAL, 8561, 1000, 100, 0);
        const int one = create_fleet("One", PLAYER, 0, 1000 + r.first, 0, 0);
        const int two = create_fleet("Two", PLAYER, 0, 1000 - r.second, 0, 0);
        new_day();
        if (!r.target) {
            EXPECT_NE(Flottak[guard].fMozgasTipus, MOVE_ATTACK) << r.first;
            continue;
        }
        EXPECT_EQ(Flottak[guard].fMozgasTipus, MOVE_ATTACK) << r.first;
        EXPECT_EQ(static_cast<int>(Flottak[guard].fCelX), r.target == 1 ? one : two) << r.first;
    }
}

// ---- 862 ---------------------------------------------------------------------------------------

using ContestedPlanet = LaterElements;

constexpr int WEAK = 6; // empire 5's planet with fewer people

class ContestedPlanetRun : public ContestedPlanet {
protected:
    int guard = 0, planet = 0;
    void open()
    {
        while (DesignCount[BRUTAL] < 40) ASSERT_TRUE(new_design(BRUTAL, 0)); // the race's own designs
        ASSERT_TRUE(read_story_data_text("designs.txt", "8621 \"Siege\", nn, 9, Cruiser, 12/1\r\n"
                                                        "8622 \"Hunter\", nn, 9, Cruiser, 12/2\r\n"));
        Bolygok[5].pLakossag = 9000;
        Bolygok[WEAK].pLakossag = 3000;
        begin(862);
        ASSERT_TRUE(active(862));
        planet = st_bSearch(8620, 1);
        guard = st_fSearch(8621, 1);
        ASSERT_TRUE(guard);
    }
    void place(int fleet, float x, float y)
    {
        Flottak[fleet].fX = x;
        Flottak[fleet].fY = y;
    }
};

TEST_F(ContestedPlanetRun, TheGuardStandsAtTheWeakestPlanetAndEmpireOneIsAtWar)
{
    StoryAdat.SpareEmpire1 = StoryAdat.SpareEmpire5 = 1;
    open();
    EXPECT_EQ(planet, WEAK);
    EXPECT_EQ(Flottak[guard].fTulaj, BRUTAL);
    EXPECT_EQ(Viszony[HUMAN][BRUTAL].vSzovetsegiAllapot, 1);
    EXPECT_EQ(Viszony[PLAYER][HUMAN].vSzovetsegiAllapot, 5);
    EXPECT_EQ(st_vGet(8651), 1);
    EXPECT_EQ(StoryAdat.SpareEmpire1, 0);
    EXPECT_EQ(StoryAdat.SpareEmpire5, 0);
}

// The relief comes once, from 50 beyond the planet on the side away from the guard (from the
// map's origin when the guard is gone), when the guard strays more than 100 or is gone.
TEST_F(ContestedPlanet, TheReliefIsSentOnceWhenTheGuardStraysOrDies)
{
    struct Row {
        float guard_x; // from the planet at x 600; NAN: the guard is gone
        bool relief;
        float relief_x;
    };
    const Row rows[] = {{700, false, 0}, {700.5f, false, 0}, {701, true, 550}, {450, true, 650}, {NAN, true, 650}};
    for (const Row& r : rows) {
        TearDown();
        SetUp();
        Bolygok[5].pLakossag = 9000;
        Bolygok[WEAK].pLakossag = 3000;
        begin(862);
        const int guard = st_fSearch(8621, 1);
        ASSERT_TRUE(guard);
        if (std::isnan(r.guard_x)) {
            remove_fleet_units(guard);
        } else {
            Flottak[guard].fX = r.guard_x;
            Flottak[guard].fY = 0;
        }
        new_day();
        const int relief = st_fSearch(8623, 1);
        EXPECT_EQ(relief != 0, r.relief) << r.guard_x;
        if (!relief) continue;
        EXPECT_EQ(st_vGet(8621), 2);
        EXPECT_EQ(Flottak[relief].fTulaj, HUMAN);
        EXPECT_FLOAT_EQ(Flottak[relief].fX, r.relief_x) << r.guard_x;
        new_day();
        int reliefs = 0;
        for (int f = 1; f <= FleetCount; ++f) reliefs += fleet_in_use(f) && Flottak[f].fTulaj == HUMAN;
        EXPECT_EQ(reliefs, 1) << "the relief is sent once";
    }
}

// The guard attacks the player's fleet nearest to it within a squared measure below 1600, or
// goes back to its post 30 from the planet on its own side.
TEST_F(ContestedPlanet, TheGuardAttacksOnlyCloseFleets)
{
    struct Row {
        float dx, dy; // the player's fleet from the guard
        bool attack;
    };
    const Row rows[] = {{39, 0, true}, {24, 31.9f, true}, {40, 0, false}, {24, 32, false}};
    for (const Row& r : rows) {
        TearDown();
        SetUp();
        Bolygok[5].pLakossag = 9000;
        Bolygok[WEAK].pLakossag = 3000;
        begin(862);
        const int guard = st_fSearch(8621, 1);
        Flottak[guard].fX = 650;
        Flottak[guard].fY = 0;
        const int mine = create_fleet("Scout", PLAYER, 0, 650 + r.dx, r.dy, 0);
        new_day();
        EXPECT_EQ(st_vGet(8621), 0);
        if (r.attack) {
            EXPECT_EQ(Flottak[guard].fMozgasTipus, MOVE_ATTACK) << r.dx << "," << r.dy;
            EXPECT_EQ(Flottak[guard].fCelTipus, TARGET_FLEET);
            EXPECT_EQ(static_cast<int>(Flottak[guard].fCelX), mine);
        } else {
            EXPECT_EQ(Flottak[guard].fMozgasTipus, MOVE_GO) << r.dx << "," << r.dy;
            EXPECT_FLOAT_EQ(Flottak[guard].fCelX, 630);
        }
    }
}

// The relief's arrival gives the planet to empire 1; only the guard's ships of design 8621 turn
// into design 8622; the guard then hunts and the story ends with it.
TEST_F(ContestedPlanetRun, TheReliefTakesThePlanetAndTheGuardHunts)
{
    open();
    const int d1 = give_story_design(BRUTAL, 8621, 3), d2 = give_story_design(BRUTAL, 8622, 3);
    ASSERT_NE(d1, d2);
    const int other = d1 == 4 ? 5 : 4;
    add_ship_entry(guard, other);
    int ships_d1 = 0;
    for (int i = 1; i <= ShipCount; ++i) ships_d1 += ShipList[i].fleet == guard && ShipList[i].design == d1;
    ASSERT_GT(ships_d1, 0);
    place(guard, 900, 0);
    new_day();
    const int relief = st_fSearch(8623, 1);
    ASSERT_TRUE(relief);
    on_fleet_arrived(relief, TARGET_PLANET, planet);
    dispatch_fleet_arrival();
    EXPECT_EQ(Bolygok[planet].pTulaj, HUMAN);
    EXPECT_FALSE(planet_has_info(planet, -8620));
    EXPECT_EQ(st_vGet(8621), 3);
    EXPECT_FALSE(st_fSearch(8623, 1));
    int now_d1 = 0, now_d2 = 0, now_other = 0;
    for (int i = 1; i <= ShipCount; ++i) {
        if (ShipList[i].fleet != guard) continue;
        now_d1 += ShipList[i].design == d1;
        now_d2 += ShipList[i].design == d2;
        now_other += ShipList[i].design == other;
    }
    EXPECT_EQ(now_d1, 0);
    EXPECT_EQ(now_d2, ships_d1);
    EXPECT_EQ(now_other, 1);
    EXPECT_FLOAT_EQ(Flottak[guard].fAbszolutSebesseg, 0.09f);

    const int prey = create_fleet("Far", PLAYER, 0, 100, 300, 0);
    new_day();
    EXPECT_EQ(Flottak[guard].fMozgasTipus, MOVE_ATTACK);
    EXPECT_EQ(static_cast<int>(Flottak[guard].fCelX), prey) << "the hunt has no range limit";
    remove_fleet_units(guard);
    new_day();
    EXPECT_FALSE(active(862));
}

// Whoever starts a ground battle at the planet loses the fleet; the first time names planet 8622.
TEST_F(ContestedPlanetRun, ALandingFleetIsLost)
{
    open();
    st_bAddNewAzonosito(2, 8622);
    for (int round = 0; round < 2; ++round) {
        const int lander = create_fleet("Lander", PLAYER, 0, 600, 0, 0);
        add_ship_entry(lander, 3);
        StoryEventFlags.flags[EV_GROUND_BATTLE_STARTED] = 1;
        StoryEventFlags.GroundPlanet = planet;
        StoryEventFlags.GroundFleet = lander;
        run_story_dispatcher(true);
        EXPECT_FALSE(fleet_in_use(lander)) << round;
        EXPECT_EQ(st_vGet(8622), 1);
    }
}

// Storyline 530 after the player took empire 1's side: 862 comes 60 days after 861, ends when
// the relief has taken the planet and the guard is gone, and 90 days later 863 begins with its
// planet of empire 1 and its year to pay.
TEST_F(ContestedPlanetRun, WhenTheWarIsOverStoryline530BeginsThePoliticalVictory)
{
    while (DesignCount[BRUTAL] < 40) ASSERT_TRUE(new_design(BRUTAL, 0));
    ASSERT_TRUE(read_story_data_text("designs.txt", "8621 \"Siege\", nn, 9, Cruiser, 12/1\r\n"
                                                    "8622 \"Hunter\", nn, 9, Cruiser, 12/2\r\n"));
    Bolygok[5].pLakossag = 9000;
    Bolygok[WEAK].pLakossag = 3000;
    begin(530, 3); // the console's stage: the storyline waits for its elements
    start_story(861, true);
    run_story_dispatcher(true);
    finish(861);
    set_story_value(8611, 1);
    stop(5306);
    ASSERT_TRUE(active(862));
    EXPECT_FALSE(active(864));
    const int guard = st_fSearch(8621, 1);
    ASSERT_TRUE(guard);
    remove_fleet_units(guard);
    new_day();
    const int relief = st_fSearch(8623, 1);
    ASSERT_TRUE(relief);
    on_fleet_arrived(relief, TARGET_PLANET, WEAK);
    dispatch_fleet_arrival();
    EXPECT_EQ(Bolygok[WEAK].pTulaj, HUMAN);
    EXPECT_TRUE(active(862)) << "the hunt goes on until the next day finds the guard gone";
    new_day();
    EXPECT_FALSE(active(862));
    EXPECT_FALSE(active(863));
    EXPECT_EQ(story_counter_days_left(5307), 90);
    stop(5307);
    ASSERT_TRUE(active(863));
    EXPECT_TRUE(is_story_counter_running(8630));
    const int q = st_bSearch(8631, 1);
    ASSERT_TRUE(q);
    EXPECT_EQ(Bolygok[q].pTulaj, HUMAN);
}

// Empire 1 with neither planets nor fleets while the guard holds: value 1 and the end, the guard
// left as a fleet of its own; empire 5 with neither: the end.
TEST_F(ContestedPlanetRun, TheStoryEndsWhenEitherEmpireHasNothingLeft)
{
    for (int gone : {HUMAN, BRUTAL}) {
        TearDown();
        SetUp();
        open();
        for (int p = 1; p <= HanyBolygo; ++p)
            if (Bolygok[p].pTulaj == gone) Bolygok[p].pTulaj = 0;
        for (int f = 1; f <= FleetCount; ++f)
            if (fleet_in_use(f) && Flottak[f].fTulaj == gone) remove_fleet_units(f);
        new_day();
        EXPECT_FALSE(active(862)) << gone;
        if (gone == HUMAN) {
            EXPECT_EQ(st_vGet(8621), 1);
            EXPECT_TRUE(fleet_in_use(guard));
            EXPECT_EQ(Flottak[guard].fAzonosito, 0);
        }
    }
}

} // namespace
