// Element stories 839 to 844 on the storyline tests' galaxy: the pirate triangle, the colony race
// with its occupation, the cheaper invention, the colony bonus, the passing pirate fleets and
// the trader to hunt.
#include "storyline_fixture.h"

#include "gamestate/design_stats.h"
#include "story/story.h"

#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

using storylinetest::BRUTAL;
using storylinetest::FRIEND;
using storylinetest::HUMAN;
using storylinetest::PLAYER;

class ThirdElements : public storylinetest::Storylines {
protected:
    void SetUp() override
    {
        Storylines::SetUp();
        reset_design_tables();
        reset_fleet_tables();
        reset_unit_tables();
        std::memcpy(static_cast<void*>(&saved_invention), &Talalmanyok[6], sizeof saved_invention);
        meet_both();
        for (int p = 1; p <= 10; ++p)
            for (int e = 0; e <= 18; ++e) Bolygok[p].pFelderites[e] = 0;
    }
    void TearDown() override
    {
        std::memcpy(static_cast<void*>(&Talalmanyok[6]), &saved_invention, sizeof saved_invention);
        reset_unit_tables();
        reset_fleet_tables();
        reset_design_tables();
        Storylines::TearDown();
    }
    void colony_founded(int empire, int planet) { raise_story_special_event(10, empire, planet, 0); }
    // A space war has ended between the sides (empire, story id), won by `winner`.
    static void war_ended(std::initializer_list<std::array<int, 2>> sides, int winner)
    {
        SpaceWarParticipantCount = 0;
        for (const auto& s : sides) {
            BattleFleetEntry& b = SpaceWarParticipants[SpaceWarParticipantCount++];
            b = {};
            b.birodalom = s[0], b.story_id = s[1];
        }
        last_space_battle_winner = winner;
        StoryEventFlags.flags[EV_SPACE_WAR_ENDED] = 1;
        run_story_dispatcher(true);
        StoryEventFlags.flags[EV_SPACE_WAR_ENDED] = 0;
    }
    static void arrive_at_point(int fleet)
    {
        on_fleet_arrived(fleet, TARGET_POINT, 0);
        dispatch_fleet_arrival();
    }
    static void arrive_at_planet(int fleet, int planet)
    {
        on_fleet_arrived(fleet, TARGET_PLANET, planet);
        dispatch_fleet_arrival();
    }
    double money() const { return empire_money[PLAYER].money_balance; }
    // A colony ship design of the player from slot 40 on, built on planet 1's first line.
    static int colony_ship(int price, int build_time)
    {
        int d = 0;
        while (d < 40) d = new_design(PLAYER, 0);
        TervTipus& t = Tervek[PLAYER][d];
        t.tTipus = 1;
        t.tKolonizalo = 1;
        t.tAr = price;
        t.tGyartasIdo = build_time;
        Bolygok[1].gyartas.terv[0][0] = static_cast<int16_t>(d);
        Bolygok[1].gyartas.ido[0] = build_time;
        return d;
    }
    // Free planets near the player's for the triangle and for the one it moves to: the
    // player holds 1, 2 and 7, and 5, 6, 8, 9 and 10 are free.
    static void room_for_triangles()
    {
        Bolygok[7].pTulaj = PLAYER;
        Bolygok[5].pTulaj = Bolygok[6].pTulaj = 0;
    }
    static int64_t errors_since(int64_t errors) { return story_error_count - errors; }

    InventionRecord saved_invention{};
};

// ---- 839 ---------------------------------------------------------------------------------------

// The pirates start at the triangle's first planet; settling one of its planets moves the
// triangle to free planets and stops the waiting reinforcement.
TEST_F(ThirdElements, TheTriangleMovesWhenSomebodySettlesIt)
{
    room_for_triangles();
    begin(839);
    ASSERT_TRUE(active(839));
    const int f = st_fSearch(8390, 1);
    ASSERT_TRUE(f);
    EXPECT_EQ(Flottak[f].fTulaj, 10);
    const int first = st_bSearch(8391, 1);
    EXPECT_EQ(Flottak[f].fX, Bolygok[first].px);
    EXPECT_EQ(story_counter_days_left(8399), 600);

    start_story_counter(8391, 20); // a reinforcement is waiting
    const int settled = st_bSearch(8392, 1);
    Bolygok[settled].pTulaj = FRIEND;
    stop(8398);
    for (int32_t id : {8391, 8392, 8393}) {
        const int p = st_bSearch(id, 1);
        ASSERT_TRUE(p) << id;
        EXPECT_EQ(Bolygok[p].pTulaj, 0) << id;
    }
    EXPECT_FALSE(is_story_counter_running(8391)) << "the reinforcement is called off";
    EXPECT_EQ(story_counter_days_left(8398), 5);
    EXPECT_TRUE(active(839));
}

// Destroyed in battle the pirates pay 25000 to 32000; a battle they survive pays nothing.
TEST_F(ThirdElements, DestroyingTheTrianglePiratesPays)
{
    room_for_triangles();
    begin(839);
    const double before = money();
    war_ended({{PLAYER, 0}, {10, 8390}}, PLAYER);
    EXPECT_TRUE(active(839)) << "the fleet is still there";
    EXPECT_EQ(money(), before);
    delete_story_fleet(8390);
    war_ended({{PLAYER, 0}, {10, 8390}}, PLAYER);
    EXPECT_FALSE(active(839));
    EXPECT_GE(money() - before, 25000);
    EXPECT_LE(money() - before, 32000);
}

// After 600 days the pirates hunt the player's nearest fleet; with none they wander off.
TEST_F(ThirdElements, AfterSixHundredDaysThePiratesTurnOnThePlayer)
{
    room_for_triangles();
    begin(839);
    const int mine = create_fleet("Mine", PLAYER, 0, Bolygok[1].px, Bolygok[1].py, 0);
    stop(8399);
    const int f = st_fSearch(8390, 1);
    EXPECT_EQ(st_vGet(8399), 1);
    EXPECT_EQ(Flottak[f].fMozgasTipus, MOVE_ATTACK);
    EXPECT_EQ(Flottak[f].fCelTipus, TARGET_FLEET);
    EXPECT_EQ(static_cast<int>(Flottak[f].fCelX), mine);
    EXPECT_TRUE(active(839));

    remove_fleet_units(mine);
    stop(8399);
    EXPECT_FALSE(active(839));
}

// ---- 840 ---------------------------------------------------------------------------------------

// Thirty days in, colony ships cost half and build twice as fast; the fifth colony ends the race
// a day later and the end doubles them back.
TEST_F(ThirdElements, FiveColoniesWinTheRaceAndTheBonusEnds)
{
    const int d = colony_ship(1000, 81);
    begin(840);
    EXPECT_EQ(story_counter_days_left(8400), 2 * 360);
    stop(8407);
    EXPECT_EQ(Tervek[PLAYER][d].tAr, 500);
    EXPECT_EQ(Tervek[PLAYER][d].tGyartasIdo, 40);
    EXPECT_EQ(Bolygok[1].gyartas.ido[0], 40);
    for (int i = 0; i < 5; ++i) colony_founded(PLAYER, 8);
    colony_founded(PLAYER, 9); // the sixth counts no more
    EXPECT_EQ(st_vGet(8400), 5);
    stop(8401);
    EXPECT_FALSE(active(840));
    EXPECT_EQ(Tervek[PLAYER][d].tAr, 1000);
    EXPECT_EQ(Tervek[PLAYER][d].tGyartasIdo, 80);
}

// At the deadline three known planets are enough to be occupied instead of defeated: the two
// smallest go to empire 17, and the bonus is taken back once, not again at the story's end.
TEST_F(ThirdElements, TheDeadlineOccupiesTheTwoSmallestPlanets)
{
    for (int p : {8, 9}) Bolygok[p].pTulaj = PLAYER;
    BirodalomHanyBolygo[PLAYER] = 4;
    Bolygok[9].pFelderites[PLAYER] = -1; // not known: neither counted nor taken
    const int populations[] = {0, 900, 300, 0, 0, 0, 0, 0, 200, 100};
    for (int p = 1; p <= 9; ++p) Bolygok[p].pLakossag = populations[p];
    const int d = colony_ship(1000, 80);
    begin(840);
    stop(8407);
    stop(8400);
    EXPECT_EQ(Bolygok[8].pTulaj, 17);
    EXPECT_EQ(Bolygok[2].pTulaj, 17);
    EXPECT_EQ(Bolygok[1].pTulaj, PLAYER);
    EXPECT_EQ(Bolygok[9].pTulaj, PLAYER);
    EXPECT_EQ(st_vGet(8409), 1);
    EXPECT_EQ(Tervek[PLAYER][d].tAr, 1000) << "the bonus is over";
    stop(8409);
    EXPECT_FALSE(active(840));
    EXPECT_EQ(Tervek[PLAYER][d].tAr, 1000) << "and not undone a second time";
}

// With fewer than three known planets the deadline is the defeat (master story 406).
TEST_F(ThirdElements, TheDeadlineWithTwoPlanetsIsTheDefeat)
{
    begin(840);
    stop(8400);
    EXPECT_EQ(Bolygok[1].pTulaj, PLAYER);
    EXPECT_EQ(st_vGet(8409), 0);
    EXPECT_TRUE(active(406) || story_list_contains(PendingStoryStartList, 406));
}

// Empire 17 driven out of every planet: a fleet of the templates joins the player and the story
// ends twenty days later.
TEST_F(ThirdElements, WinningThePlanetsBackBringsTheRewardFleet)
{
    Bolygok[8].pTulaj = PLAYER;
    BirodalomHanyBolygo[PLAYER] = 3;
    begin(840);
    stop(8400);
    ASSERT_EQ(st_vGet(8409), 1);
    new_day();
    EXPECT_EQ(st_vGet(8409), 1) << "empire 17 still holds them";
    for (int p = 1; p <= 10; ++p)
        if (Bolygok[p].pTulaj == 17) Bolygok[p].pTulaj = PLAYER;
    // A wide radar: a fleet placed beyond it would stand far off, one placed beside its planet
    // stands within 14 to 30 of it.
    const TechFactors factors = EmpireTechFactors[PLAYER];
    for (float& f : EmpireTechFactors[PLAYER].f) f = 100;
    int fleets_before = 0;
    for (int f = 1; f <= FleetCount; ++f) fleets_before += fleet_in_use(f) && Flottak[f].fTulaj == PLAYER;
    new_day();
    EXPECT_EQ(st_vGet(8409), 2);
    int fleets_after = 0;
    for (int f = 1; f <= FleetCount; ++f) fleets_after += fleet_in_use(f) && Flottak[f].fTulaj == PLAYER;
    EXPECT_EQ(fleets_after, fleets_before + 1);
    EXPECT_EQ(Bolygok[StoryFleetPlacement.planet].pTulaj, PLAYER);
    EXPECT_GE(StoryFleetPlacement.distance, 14);
    EXPECT_LE(StoryFleetPlacement.distance, 30) << "beside one of the player's planets";
    EmpireTechFactors[PLAYER] = factors;
    stop(8408);
    EXPECT_FALSE(active(840));
    // The 900 days run out after the win: the ended story starts no defeat.
    stop_story_counter(8409);
    StoryEventFlags.flags[EV_COUNTER_STOPPED] = 1;
    StoryEventFlags.StoppedCounter = 8409;
    run_story_dispatcher(true);
    EXPECT_FALSE(active(406) || story_list_contains(PendingStoryStartList, 406));
}

// ---- 841, 842 ----------------------------------------------------------------------------------

TEST_F(ThirdElements, TheCheaperInventionIsHalvedForGoodUnlessAlreadyKnown)
{
    struct Case {
        const char* what;
        uint8_t state;
        bool stays;
        int time, cost, done;
    } cases[] = {
        {"not developed: halved", STATE_IN_PROGRESS, true, 50, 300, 21},
        {"developed: nothing halved", STATE_DEVELOPED, false, 101, 600, 43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Talalmanyok[6].research_time = 101;
        Talalmanyok[6].money_cost = 600;
        Talalmanyok[6].rKutatasAktIdo[PLAYER] = 43;
        Talalmanyok[6].rProjectAllapot[PLAYER] = c.state;
        begin(841);
        EXPECT_EQ(active(841), c.stays);
        EXPECT_EQ(Talalmanyok[6].research_time, c.time);
        EXPECT_EQ(Talalmanyok[6].money_cost, c.cost);
        EXPECT_EQ(Talalmanyok[6].rKutatasAktIdo[PLAYER], c.done);
        if (c.stays) {
            Talalmanyok[6].rProjectAllapot[PLAYER] = STATE_DEVELOPED;
            new_day();
            EXPECT_FALSE(active(841));
            EXPECT_EQ(Talalmanyok[6].research_time, 50) << "never doubled back";
        }
    }
}

// Colonies count only once a colony ship of the player has been seen; the second brings the
// morale bonus and ends the story.
TEST_F(ThirdElements, TwoColoniesAfterTheFirstColonyShipLiftTheSpirits)
{
    begin(842);
    colony_founded(PLAYER, 8);
    new_day();
    EXPECT_EQ(st_vGet(8429), 1) << "no colony ship yet";
    const int d = colony_ship(100, 10);
    const int f = create_fleet("Settlers", PLAYER, 0, Bolygok[1].px, Bolygok[1].py, 0);
    add_ship_entry(f, d);
    new_day();
    EXPECT_EQ(st_vGet(8429), 0);
    EXPECT_EQ(story_counter_days_left(8429), 540);
    colony_founded(FRIEND, 3);
    colony_founded(PLAYER, 9);
    EXPECT_EQ(st_vGet(8420), 1);
    EXPECT_TRUE(active(842));
    colony_founded(PLAYER, 10);
    EXPECT_FALSE(active(842));
    EXPECT_TRUE(finished(842));
}

// ---- 843 ---------------------------------------------------------------------------------------

// Each pirate fleet heads for the point 300 beyond planet 8044 and vanishes there; a map
// without planet 8044 ends the story with a story error.
TEST_F(ThirdElements, ThePassingFleetsVanishAtTheirPoint)
{
    const int64_t errors = story_error_count;
    begin(843);
    EXPECT_FALSE(active(843));
    EXPECT_EQ(errors_since(errors), 2) << "the failed lookup of the planet and the failed check";
    EXPECT_FALSE(st_fSearch(8430, 1));

    st_bAddNewAzonosito(6, 8044);
    begin(843);
    const int f = st_fSearch(8430, 1);
    ASSERT_TRUE(f);
    const float dx = Flottak[f].fCelX - Bolygok[6].px, dy = Flottak[f].fCelY - Bolygok[6].py;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 300.0f, 1.0f);
    stop(8435);
    EXPECT_TRUE(st_fSearch(8431, 1));
    arrive_at_point(f);
    EXPECT_FALSE(st_fSearch(8430, 1));
    EXPECT_TRUE(st_fSearch(8431, 1));
    stop(8436);
    stop(8430);
    EXPECT_FALSE(active(843));
}

// ---- 844 ---------------------------------------------------------------------------------------

// The trader sails from empire A to a planet of empire B; destroying it pays 100000, and a
// trader whose target planet changed hands is sent to another planet of B.
TEST_F(ThirdElements, TheTraderIsRedirectedAndPaysWhenDestroyed)
{
    // A wide radar: a fleet placed beyond it would stand far off.
    const TechFactors factors = EmpireTechFactors[PLAYER];
    for (float& f : EmpireTechFactors[PLAYER].f) f = 100;
    for (int e = 1; e <= 18; ++e) BirodalomEl[e] = e == PLAYER || e == FRIEND || e == BRUTAL || e == 9 || e == 10;
    begin(844);
    const int a = st_vGet(8449), b = st_vGet(8448);
    EXPECT_NE(a, b);
    for (int e : {a, b}) EXPECT_TRUE(e == FRIEND || e == BRUTAL) << e;
    ASSERT_TRUE(st_fSearch(8443, 1));
    EXPECT_EQ(Bolygok[StoryFleetPlacement.planet].pTulaj, PLAYER);
    EXPECT_LE(StoryFleetPlacement.distance, 30) << "the pirates start beside one of the player's planets";
    arrive_at_point(st_fSearch(8443, 1));
    EXPECT_FALSE(st_fSearch(8443, 1));
    stop(8441);
    const int t = st_fSearch(8441, 1);
    ASSERT_TRUE(t);
    EXPECT_EQ(Flottak[t].fTulaj, 9);
    const int target = static_cast<int>(Flottak[t].fCelX);
    EXPECT_EQ(Bolygok[target].pTulaj, b);

    // The target changes hands: the next day the trader is sent to B's other planet.
    Bolygok[target].pTulaj = PLAYER;
    new_day();
    const int other = static_cast<int>(Flottak[t].fCelX);
    EXPECT_NE(other, target);
    EXPECT_EQ(Bolygok[other].pTulaj, b);
    EXPECT_EQ(st_bSearch(8441, 1), other);

    const double before = money();
    war_ended({{PLAYER, 0}, {9, 8441}}, PLAYER);
    EXPECT_EQ(money() - before, 100000);
    EXPECT_FALSE(active(844));
    for (int e = 1; e <= 18; ++e) BirodalomEl[e] = 1;
    EmpireTechFactors[PLAYER] = factors;
}

// An empire of the trade gone when the trader should leave: the story ends by its check.
TEST_F(ThirdElements, AGoneEmpireEndsTheTradeByItsCheck)
{
    for (int e = 1; e <= 18; ++e) BirodalomEl[e] = e == PLAYER || e == FRIEND || e == BRUTAL || e == 9 || e == 10;
    begin(844);
    BirodalomEl[st_vGet(8448)] = 0;
    arrive_at_point(st_fSearch(8443, 1));
    const int64_t errors = story_error_count;
    stop(8441);
    EXPECT_FALSE(active(844));
    EXPECT_EQ(errors_since(errors), 1);
    EXPECT_FALSE(st_fSearch(8441, 1));
    for (int e = 1; e <= 18; ++e) BirodalomEl[e] = 1;
}

} // namespace
