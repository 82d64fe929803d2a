// The second random set's empire events: explored planets, marked production planets, the
// population cut and its rewards, the colony gift, all fleets in view and the technology level.
#include "story_galaxy_fixture.h"

#include "colony/colony.h"
#include "gamestate/designs.h"
#include "gamestate/infos.h"
#include "gamestate/units.h"
#include "info/messages.h"
#include "story/story_world.h"

#include <set>

namespace {

// The tests drive each story by hand: start(n) opens it, on_message_selected(id, k) gives the
// player's answer k, and counter_stops(id) stands for a counter's days running out. The state lies
// in globals, so SetUp and TearDown both put it back.
class EmpireEvents : public storytest::SmallGalaxy {
protected:
    void SetUp() override
    {
        SmallGalaxy::SetUp();
        reset_design_tables();
        reset_unit_tables();
        // Both go to zero so that the first message of a test lands in record 0, the one alias()
        // reads.
        message_count = message_build_index = 0;
        MoralPenalty = 0;
        StoryAdat.TechLevelBonus = 0;
        StoryAllFleetsVisible = 0;
    }
    void TearDown() override
    {
        reset_unit_tables();
        reset_design_tables();
        StoryAllFleetsVisible = 0;
        SmallGalaxy::TearDown();
    }
    // The player owns planets 1..n of the row, each with the people given.
    static void own_planets(int n, int32_t people)
    {
        // Writes planets 1..n and nothing above them: after own_planets(6, ...) a call with n = 4
        // lowers the count to 4, while planets 5 and 6 keep their owner and people.
        for (int p = 1; p <= n; ++p) Bolygok[p].pTulaj = 1, Bolygok[p].pLakossag = people;
        BirodalomHanyBolygo[1] = n;
    }
    static const char* alias(int n) { return message_queue_records[0].aliases[n]; }
    // The player's design slot that carries the story code (made when missing).
    static int design_with_code(int code)
    {
        if (int d = find_story_design(1, code)) return d;
        // Slots below 40 belong to the standard designs; the loop uses them up, and they stay
        // taken, until a slot for a story design comes.
        int d = new_design(1, 1);
        while (d < 40) d = new_design(1, 1);
        // Codes 901 to 903 are counted with units_at_place(), the others as entries of ShipList,
        // so the two groups need different types.
        design_record(1, d)->tTipus = code >= 901 && code <= 903 ? 2 : 1;
        design_record(1, d)->tStoryId = code;
        return d;
    }
    static int ships_of(int fleet, int design)
    {
        int n = 0;
        for (int s = 1; s <= ShipCount; ++s) n += ShipList[s].fleet == fleet && ShipList[s].design == design;
        return n;
    }
};

} // namespace

TEST_F(EmpireEvents, PlanetRevealTouchesOwnedPlanetsOnlyForAnEmpireOfMoreThanFiftyPlanets)
{
    HanyBolygo = 40;
    // Empire 2 holds planets 1 to 20 and nobody holds 21 to 40. The player owns none, so the count
    // set below is all that differs between the two rounds.
    for (int p = 1; p <= HanyBolygo; ++p) Bolygok[p] = BolygoTipus{}, Bolygok[p].pTulaj = p <= 20 ? 2 : 0;
    for (int owned : {50, 51}) {
        for (int p = 1; p <= HanyBolygo; ++p) Bolygok[p].pFelderites[1] = 0;
        BirodalomHanyBolygo[1] = owned;
        start(232);
        int owned_seen = 0, free_seen = 0;
        for (int p = 1; p <= HanyBolygo; ++p) (Bolygok[p].pTulaj ? owned_seen : free_seen) += Bolygok[p].pFelderites[1];
        EXPECT_GT(free_seen, 0) << owned;
        EXPECT_LT(free_seen, 20) << owned << ": each planet has its own draw";
        EXPECT_EQ(owned_seen > 0, owned > 50) << owned;
        EXPECT_TRUE(finished(232));
        clear_story_lists();
    }
}

TEST_F(EmpireEvents, ThePopulationCutKeepsTheChosenShareOfEveryPlanet)
{
    own_planets(6, 100000);
    // Five planets of 100000 and one of 50000 make 550000 people: 0.9 of it is 495000 and 0.7 is
    // 385000, the two numbers expected in the message.
    Bolygok[6].pLakossag = 50000;
    start(234);
    EXPECT_STREQ(alias(1), "495000") << "the people before the cut times 0.9";
    EXPECT_STREQ(alias(3), "385000");
    on_message_selected(2340, 2);
    for (int p = 1; p <= 6; ++p) EXPECT_EQ(Bolygok[p].pLakossag, p == 6 ? 45000 : 90000) << p;
    EXPECT_TRUE(finished(234));

    clear_story_lists();
    own_planets(6, 100000);
    story_list_append(FinishedStoryList, 235, 0);
    start(234);
    EXPECT_TRUE(finished(234)) << "235 done: 234 ends at once";
    EXPECT_EQ(Bolygok[1].pLakossag, 100000);

    clear_story_lists();
    own_planets(4, 100000);
    start(235);
    EXPECT_FALSE(is_story_active(235, false));
    EXPECT_FALSE(story_list_contains(FinishedStoryList, 235)) << "four planets: no finished record";
}

TEST_F(EmpireEvents, TheCutsRewardsComeFiftyDaysLater)
{
    own_planets(5, 100000);
    start(235);
    on_message_selected(2350, 4);
    // The planets keep 64999 each and so drop by 35001, yet the value must be 5 * 35000 = 175000:
    // it is not the sum of the truncated losses.
    EXPECT_EQ(st_vGet(2351), 5 * 35000) << "the people lost";
    // 0.65 as a float lies a little below 0.65, so 100000 times it is about 64999.998, and the cut
    // to an integer gives 64999.
    EXPECT_EQ(Bolygok[5].pLakossag, 64999) << "single precision, truncated";
    EXPECT_EQ(story_counter_days_left(2351), 50);

    clear_story_lists();
    start(234);
    on_message_selected(2340, 3);
    ASSERT_EQ(story_counter_days_left(2340), 50);
    counter_stops(2340);
    EXPECT_EQ(MoralPenalty, -400);
    EXPECT_TRUE(finished(234));
}

TEST_F(EmpireEvents, ReinforcementsGrowWithThePeopleLost)
{
    own_planets(5, 100000);
    struct Case {
        int lost;
        int32_t counter;
        // Two ship designs are counted in each row, and a zero means the fleet must not hold that
        // one: 50000 lost gives no ship of 2353 but three of 2354, with three units of 902.
        int ships, ship_code, better, better_code, units, unit_code;
    } cases[] = {
        {0, 2350, 3, 2350, 0, 2351, 3, 901},
        {50000, 2350, 0, 2353, 3, 2354, 3, 902},
        {100000, 2350, 3, 2355, 0, 2356, 3, 903},
        {2000000, 2351, 0, 2356, 20, 2357, 20, 903},
    };
    // All designs exist before the first story starts. In the checks further down
    // design_with_code() is then a mere lookup and does not add a design in the middle of a row.
    for (int code : {2350, 2351, 2352, 2353, 2354, 2355, 2356, 2357, 901, 902, 903}) design_with_code(code);
    for (const Case& c : cases) {
        clear_story_lists();
        // Fleets and units go between the rows but the designs stay; with no older fleet left, the
        // search below finds the one this row's story gave.
        reset_fleet_tables();
        reset_unit_tables();
        start(235);
        set_story_value(2351, c.lost);
        start_story_counter(c.counter, 50);
        counter_stops(c.counter);
        EXPECT_TRUE(finished(235)) << c.lost;
        int fleet = 0;
        for (int f = 1; f <= FleetCount; ++f)
            if (fleet_in_use(f) && Flottak[f].fTulaj == 1) fleet = f;
        ASSERT_GT(fleet, 0) << c.lost;
        EXPECT_EQ(ships_of(fleet, design_with_code(c.ship_code)), c.ships) << c.lost;
        EXPECT_EQ(ships_of(fleet, design_with_code(c.better_code)), c.better) << c.lost;
        EXPECT_EQ(units_at_place(fleet, design_with_code(c.unit_code)), c.units) << c.lost;
    }
}

TEST_F(EmpireEvents, MarkedProductionPlanetsLoseMoraleForThreeYears)
{
    own_planets(4, 1000);
    for (int p = 1; p <= 4; ++p) Bolygok[p].pFelderites[1] = 1, Bolygok[p].pTermelesKapacitas0 = 10 * p;
    start(233);
    std::set<int> marked;
    // The set ignores the order of the three picks, and its size shows that they are different
    // planets. Production is 10, 20, 30 and 40, so planet 1 is left out.
    for (int id = 2330; id <= 2332; ++id) marked.insert(st_bSearch(id, 1));
    EXPECT_EQ(marked, (std::set<int>{2, 3, 4})) << "the three of the highest production";
    on_message_selected(2330, 2);
    for (int p = 2; p <= 4; ++p) {
        EXPECT_TRUE(planet_has_info(p, 2331)) << p;
        EXPECT_EQ(Bolygok[p].pMoralCSokkentoBarkacs, 200) << p;
    }
    EXPECT_FALSE(planet_has_info(1, 2331));
    EXPECT_EQ(story_counter_days_left(2331), 1080);
    counter_stops(2331);
    for (int p = 2; p <= 4; ++p) {
        EXPECT_FALSE(planet_has_info(p, 2331)) << p;
        EXPECT_EQ(Bolygok[p].pMoralCSokkentoBarkacs, 0) << p;
    }
    EXPECT_TRUE(finished(233));
}

TEST_F(EmpireEvents, TheColonyGiftAndItsLaterOffers)
{
    HanyBolygo = 16;
    for (int p = 1; p <= HanyBolygo; ++p) Bolygok[p] = BolygoTipus{};
    own_planets(9, 1000);
    start(236);
    EXPECT_FALSE(is_story_active(236, false)) << "nine planets are too few";
    own_planets(10, 1000);
    double before = available_money(1, 0);
    start(236);
    EXPECT_EQ(available_money(1, 0) - before, 12000);
    const int p = st_bSearch(2360, 1);
    ASSERT_GE(p, 1);
    ASSERT_LE(p, 10);
    // The chosen planet passes to empire 2 while the message is still open: the message event and
    // the answer must both look at the owner again.
    Bolygok[p].pTulaj = 2;
    // Cleared first because on_message_event() reports through these globals; the one parameter
    // expected is 4, the number of the answer chosen next.
    message_parameter_count = 0;
    on_message_event(2360, 0);
    ASSERT_EQ(message_parameter_count, 1) << "the planet lost";
    EXPECT_EQ(message_parameters[0], 4);
    on_message_selected(2360, 4);
    EXPECT_EQ(Bolygok[p].pMoralCSokkentoBarkacs, 0) << "a lost planet gets no morale";
    EXPECT_TRUE(finished(236));

    clear_story_lists();
    start(236);
    on_message_selected(2360, 3);
    counter_stops(2360);
    on_message_selected(2361, 4);
    ASSERT_EQ(story_counter_days_left(2362), 6);
    counter_stops(2362);
    int seen = 0;
    for (int q = 1; q <= HanyBolygo; ++q) seen += Bolygok[q].pFelderites[1];
    EXPECT_EQ(seen, 5) << "five unknown planets come to the maps";
    EXPECT_TRUE(finished(236));
}

TEST_F(EmpireEvents, AllFleetsInViewAndTheTechnologyLevelHoldForTheirDays)
{
    define_infos({2371});
    start(237);
    EXPECT_EQ(StoryAllFleetsVisible, 1);
    EXPECT_NE(info(2371), "-");
    counter_stops(2370);
    EXPECT_EQ(StoryAllFleetsVisible, 0);
    EXPECT_TRUE(finished(237));

    start(238);
    on_message_selected(2380, 3);
    EXPECT_EQ(StoryAdat.TechLevelBonus, 0) << "refused";
    EXPECT_TRUE(finished(238));
    clear_story_lists();
    start(238);
    on_message_selected(2380, 2);
    EXPECT_EQ(StoryAdat.TechLevelBonus, 1);
    // 720 days are two years of 360. A refusal closes the story at once, while this answer keeps
    // it open until the counter stops.
    EXPECT_EQ(story_counter_days_left(2380), 720);
    counter_stops(2380);
    EXPECT_EQ(StoryAdat.TechLevelBonus, 0);
    EXPECT_TRUE(finished(238));
}
