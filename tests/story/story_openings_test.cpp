// The opening stories: what each asks of the player and what it gives.
#include "story_galaxy_fixture.h"

#include "empire/diplomac.h"
#include "empire/spy.h"
#include "empire/trade.h"
#include "colony/colony.h"
#include "gamestate/buildings.h"
#include "spacebattle/spacewar.h"
#include "gamestate/designs.h"
#include "gamestate/units.h"

#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/research.h"
#include "story/story_world.h"

#include <cstring>
#include <vector>

namespace {

// Plays the opening stories one at a time on a small galaxy. A test first stages the tables a
// story reads (owners, contacts, designs, inventions, spies), since the goal is often picked
// inside start(). It then drives the story with days, stopped counters, answered messages,
// arrivals or battles, and checks money, counters and story ids. The fixture marks the planets
// explored by empires 1 to 18, so a test has to write its exceptions afterwards. These tables are
// global, so tests that rewrite designs, inventions, spies or the market put them back at their
// end.
class Openings : public storytest::SmallGalaxy {
protected:
    void SetUp() override
    {
        SmallGalaxy::SetUp();
        // Has to follow the base SetUp, as the loop takes its bound from HanyBolygo. A value of 1
        // means explored; the tests below write 0 for seen but not explored and 2 for not seen.
        for (int p = 0; p <= HanyBolygo; ++p)
            for (int e = 1; e <= 18; ++e) Bolygok[p].pFelderites[e] = 1;
    }
};

} // namespace

// With planets 40 apart on one line, the scout at planet 1 is 80 from planet 3 and 160 from planet
// 5, so 3 has to win. Planets 2 and 4 are candidates too, but explored ones.
TEST_F(Openings, TheNearestSeenCandidateIsTheGoalAndReachingItPays)
{
    // Candidates 500..503 on planets 2..5: 2 is explored, 3 and 5 seen but not explored.
    set_story_value(500, 4);
    // Value 500 holds how many candidates there are, and their ids run upward from 500: c = 0
    // gives planet 2 the id 500, c = 3 gives planet 5 the id 503.
    for (int c = 0; c < 4; ++c) st_bAddNewAzonosito(2 + c, 500 + c);
    Bolygok[3].pFelderites[1] = Bolygok[5].pFelderites[1] = 0;
    int fleet = create_fleet("Scout", 1, 0, Bolygok[1].px, Bolygok[1].py, 1);
    start(22);
    ASSERT_TRUE(is_story_active(22, false));
    EXPECT_EQ(st_bSearch(221, 1), 3) << "the nearest planet seen but not explored";
    double before = available_money(1, 0);
    // Planet 4 carries candidate id 502, so this shows that being a candidate is not enough: the
    // arrival has to be at the planet that got id 221.
    arrive(fleet, 4);
    EXPECT_TRUE(is_story_active(22, false)) << "another planet is no goal";
    arrive(fleet, 3);
    EXPECT_TRUE(finished(22));
    EXPECT_EQ(available_money(1, 0) - before, 20000);
}

// The single candidate, planet 4, goes to empire 3 before the scout gets there. The story must
// close without touching the player's money.
TEST_F(Openings, TheCandidateColonisedByAnotherEmpireEndsTheStoryUnpaid)
{
    set_story_value(500, 1);
    st_bAddNewAzonosito(4, 500);
    Bolygok[4].pFelderites[1] = 0;
    create_fleet("Scout", 1, 0, Bolygok[1].px, Bolygok[1].py, 1);
    start(22);
    double before = available_money(1, 0);
    // The new owner is written before event 10 is raised, so a story that looks at the planet
    // while handling the event finds it already taken.
    Bolygok[4].pTulaj = 3;
    raise_story_special_event(10, 3, 4);
    EXPECT_TRUE(finished(22));
    EXPECT_EQ(available_money(1, 0), before);
}

// Takes the two conditions one after the other: first a good candidate but no fleet, then a fleet
// but no usable candidate. The second start works because the first run has already ended.
TEST_F(Openings, WithoutAFleetOrCandidatesTheStoryEndsAtOnce)
{
    set_story_value(500, 1);
    st_bAddNewAzonosito(4, 500);
    Bolygok[4].pFelderites[1] = 0;
    start(22);
    EXPECT_TRUE(finished(22)) << "no fleet of the player";
    create_fleet("Scout", 1, 0, Bolygok[1].px, Bolygok[1].py, 1);
    Bolygok[4].pFelderites[1] = 2;
    start(22);
    EXPECT_TRUE(finished(22)) << "no candidate seen and unexplored";
    // A story that gives up at its start must not leave its goal id 221 on a planet.
    EXPECT_EQ(st_bSearch(221, 1), 0);
}

// The order asks for 4 units. Day one finds 3 on the planet and takes nothing, because a part
// delivery does not count. Day two finds 3 + 4 = 7, takes the 3 troopers and 1 guard, and leaves 3
// guards.
TEST_F(Openings, TheTroopOrderTakesExactlyTheUnitsOnThePlanetFromTheFirstEntries)
{
    reset_design_tables();
    reset_unit_tables();
    const int trooper = new_design(1, 1), other = new_design(1, 1), guard = new_design(1, 1);
    for (int d : {trooper, other, guard}) {
        design_record(1, d)->tTipus = 2;
        // The order goes by tAlap: trooper and guard share 19 and both count, while the design
        // with 5 must stay untouched although its tTipus is the same.
        design_record(1, d)->tAlap = d == other ? 5 : 19;
    }
    // Gives planet 1 the highest production, which is what the story goes by when it places the
    // order.
    Bolygok[1].pTermelesKapacitas1 = 10;
    start(7);
    counter_stops(71);
    ASSERT_EQ(st_bSearch(73, 1), 1) << "the player's busiest planet";
    EXPECT_EQ(st_vGet(71), 4);
    // Choice 2 accepts the order. Flag 71 then stays set until the units are handed over, so the
    // daily check has something to wait for.
    on_message_selected(72, 2);
    ASSERT_TRUE(is_story_flag_set(71));
    int fleet = create_fleet("Transport", 1, 0, Bolygok[1].px, Bolygok[1].py, 1);
    // A negative place means a planet and a positive one a fleet, so -1 is planet 1. The entries
    // are added in the order in which they are expected to be used up.
    add_units_to_entry(-1, trooper, 3);
    add_units_to_entry(-1, other, 5);
    add_units_to_entry(fleet, guard, 10);
    double before = available_money(1, 0);
    new_day();
    EXPECT_EQ(units_at_place(-1, trooper), 3) << "units in a fleet at the planet are no delivery";
    add_units_to_entry(-1, guard, 4);
    new_day();
    EXPECT_EQ(units_at_place(-1, trooper), 0) << "the first matching entry goes first";
    EXPECT_EQ(units_at_place(-1, guard), 3);
    EXPECT_EQ(units_at_place(-1, other), 5);
    EXPECT_EQ(units_at_place(fleet, guard), 10);
    EXPECT_EQ(available_money(1, 0) - before, 4 * 15000);
    EXPECT_TRUE(is_story_flag_clear(71));
    // The unit and design tables outlive the test, so they are emptied here for the next one.
    reset_unit_tables();
    reset_design_tables();
}

// Choice 3 of message 91 puts the offer off and choice 2 of message 92 accepts it. The story has
// to stay active across the wait, and the price of 1000 is taken on acceptance.
TEST_F(Openings, ATradeOfferPutOffComesBackAfterThreeHundredDays)
{
    // Contacts and agreements are wiped in both directions, so that empire 2, made known just
    // below, is the one possible partner.
    for (int e = 0; e <= 18; ++e) BirodalomIsmeri[1][e] = 0, Viszony[1][e].vTradeAgreement = Viszony[e][1].vTradeAgreement = 0;
    BirodalomIsmeri[1][2] = 1;
    Bolygok[3].pTulaj = 2;
    start(9);
    ASSERT_TRUE(is_story_active(9, false));
    EXPECT_EQ(st_vGet(92), 2) << "the one empire the player knows";
    on_message_selected(91, 3);
    EXPECT_EQ(story_counter_days_left(91), 300);
    counter_stops(91);
    EXPECT_TRUE(is_story_active(9, false));
    double before = available_money(1, 0);
    on_message_selected(92, 2);
    EXPECT_TRUE(finished(9));
    EXPECT_EQ(before - available_money(1, 0), 1000);
    // An agreement is stored once for each side, and both entries must be set.
    EXPECT_TRUE(Viszony[1][2].vTradeAgreement && Viszony[2][1].vTradeAgreement);
}

// Reward for a colony that reaches the asked population before counter 101 runs out. The counter
// starts at 1080 days when the planet is colonised, not when the story starts.
TEST_F(Openings, TheColonyGrownEarlyPaysForEveryNinetyDaysLeft)
{
    Nehezseg = 2;
    start(10);
    ASSERT_TRUE(is_story_active(10, false));
    Bolygok[3].pTulaj = 1;
    raise_story_special_event(10, 1, 3);
    ASSERT_EQ(st_bSearch(101, 1), 3);
    EXPECT_EQ(story_counter_days_left(101), 1080);
    // 1080 divides by 90 exactly and would pay 12 x 5000 + 20000 = 80000. With 1079 the division
    // has a remainder to drop, so the expected sum proves that a part period earns nothing.
    start_story_counter(101, 1079);
    Bolygok[3].pLakossag = 6999;
    new_day();
    EXPECT_TRUE(is_story_active(10, false)) << "7,000 people are asked for at difficulty 2";
    Bolygok[3].pLakossag = 7000;
    double before = available_money(1, 0);
    new_day();
    EXPECT_TRUE(finished(10));
    EXPECT_EQ(available_money(1, 0) - before, 75000) << "1079 / 90 = 11 times 5000, and 20000";
}

TEST_F(Openings, TheColonyTaskIsNoTaskForAnEmpireOfThreePlanets)
{
    // The planet count is written straight into the table the story reads, without changing who
    // owns the planets.
    BirodalomHanyBolygo[1] = 3;
    start(10);
    EXPECT_TRUE(finished(10));
}

// The fleet flees a player's fleet at distance 12 or less, the limit included: 12 x 12 = 144 still
// flees and 13 x 13 = 169 does not. Otherwise it makes for planet 1, unless it is already within
// 10 of it; then it flees the planet.
TEST_F(Openings, TheElusiveFleetFleesAPlayerFleetWithinTwelveAndHeadsForAFarPlanet)
{
    Nehezseg = 2;
    start(23);
    const int f = st_fSearch(231, 1);
    ASSERT_GT(f, 0);
    ASSERT_EQ(Flottak[f].fTulaj, 9);
    const int chaser = create_fleet("Chaser", 1, 0, 0, 0, 1);
    struct Case {
        const char* what;
        float fx, fy, cx, cy;
        int kind; // the order: 0 flee to a point, 1 make for the planet
        float from_x, from_y; // what it flees
    } cases[] = {
        {"a fleet at squared distance 50", 200, 10, 205, 15, TARGET_POINT, 205, 15},
        {"a fleet at squared distance 144", 200, 10, 212, 10, TARGET_POINT, 212, 10},
        {"a fleet at 169, the planet far", 200, 10, 213, 10, TARGET_PLANET, 0, 0},
        {"the planet within 10", 45, 10, 300, 300, TARGET_POINT, 40, 10},
    };
    for (const Case& c : cases) {
        // Both fleets are put in place by hand before the day runs, so a case does not depend on
        // where the previous one left them.
        Flottak[f].fX = c.fx, Flottak[f].fY = c.fy;
        Flottak[chaser].fX = c.cx, Flottak[chaser].fY = c.cy;
        new_day();
        ASSERT_TRUE(is_story_active(23, false)) << c.what;
        EXPECT_EQ(Flottak[f].fMozgasTipus, MOVE_GO) << c.what;
        ASSERT_EQ(Flottak[f].fCelTipus, c.kind) << c.what;
        if (c.kind == TARGET_PLANET) {
            // With a planet as target, fCelX holds the planet's number instead of a coordinate, so
            // the direction check below would make no sense.
            EXPECT_EQ(static_cast<int>(Flottak[f].fCelX), 1) << c.what;
            continue;
        }
        // The way it goes points away from what it flees.
        float away = (Flottak[f].fCelX - c.fx) * (c.fx - c.from_x) + (Flottak[f].fCelY - c.fy) * (c.fy - c.from_y);
        // The sum is the dot product of the way to the target and the way from the threat to the
        // fleet, positive when they differ by less than 90 degrees. In the first case the threat
        // lies at (5, 5) from the fleet, so a target at (-10, -10) from it would give 100.
        EXPECT_GT(away, 0) << c.what << ": away from it";
    }
}

// The story borrows a convoy that is already flying: it replaces the convoy's id with 241, stops
// it and marks it friendly. When help arrives, the id, the flag and the journey must all be put
// back.
TEST_F(Openings, TheStrandedShipWaitsForThePlayersFleetAndThenGoesOnItsWay)
{
    start(24);
    // A convoy 120 from the player's planet: too far; the story looks again in 10 days.
    int convoy = create_fleet("Convoy", 9, 10005, Bolygok[1].px + 120, Bolygok[1].py, 1);
    // The planet the convoy was bound for. It is read back at the end to show that the halt did
    // not lose the destination.
    Flottak[convoy].fCelX = 5;
    counter_stops(241);
    EXPECT_EQ(Flottak[convoy].fAzonosito, 10005);
    EXPECT_EQ(story_counter_days_left(241), 10);
    Flottak[convoy].fX = Bolygok[1].px + 50;
    counter_stops(241);
    ASSERT_EQ(Flottak[convoy].fAzonosito, 241) << "stranded within 80";
    EXPECT_TRUE(Flottak[convoy].display_flags & fBarat);
    EXPECT_EQ(Flottak[convoy].fMozgasTipus, 0);
    int helper = create_fleet("Helper", 1, 0, Flottak[convoy].fX, Flottak[convoy].fY, 1);
    double before = available_money(1, 0);
    // An arrival takes two steps: the first call records which fleet reached what, and the
    // dispatch lets the stories react to it.
    on_fleet_arrived(helper, TARGET_FLEET, convoy);
    dispatch_fleet_arrival();
    EXPECT_TRUE(finished(24));
    EXPECT_EQ(available_money(1, 0) - before, 4000);
    EXPECT_EQ(Flottak[convoy].fAzonosito, 10005) << "the convoy takes its own id back";
    EXPECT_FALSE(Flottak[convoy].display_flags & fBarat);
    EXPECT_EQ(Flottak[convoy].fCelTipus, TARGET_PLANET);
    EXPECT_EQ(static_cast<int>(Flottak[convoy].fCelX), 5) << "and goes on to its planet";
}

// The story copies the player's design with story id 81 to the market at a third of its price, 900
// / 3 = 300. Buying it does not end the story; the offer leaving its slot does.
TEST_F(Openings, TheStoryDesignIsOfferedAtAThirdAndWaitsUntilItLeavesTheMarket)
{
    reset_design_tables();
    while (DesignCount[1] < 40) new_design(1, 1);
    TervTipus& own = *design_record(1, 40);
    own.tTipus = 1;
    own.tStoryId = 81;
    own.tAr = 900;
    trade_market = {};
    start(8);
    ASSERT_EQ(trade_market.count, 1);
    const TervTipus& offer = trade_market.offers[0];
    EXPECT_EQ(offer.tStoryId, 81);
    EXPECT_EQ(offer.tAr, 300);
    EXPECT_EQ(offer.tKamuDarab, 3);
    new_day();
    EXPECT_TRUE(is_story_active(8, false));
    // Event 19 carries the buying empire and the design number, here the design whose tStoryId is
    // 81.
    raise_story_special_event(19, 1, 40);
    EXPECT_EQ(st_vGet(89), 1) << "bought: told once";
    new_day();
    EXPECT_TRUE(is_story_active(8, false)) << "the offer is still there";
    // A tTipus of -1 marks the slot as empty, which is what the daily check looks for.
    trade_market.offers[0].tTipus = -1;
    new_day();
    EXPECT_TRUE(finished(8));
    trade_market = {};
    reset_design_tables();
}

// When no slot is free the offer must be dropped without pushing the count past MARKET_SLOTS. The
// first daily check then finds no offer and closes the story.
TEST_F(Openings, AFullMarketTakesNoStoryOfferAndTheStoryEndsOnItsFirstDay)
{
    reset_design_tables();
    while (DesignCount[1] < 40) new_design(1, 1);
    design_record(1, 40)->tTipus = 1;
    design_record(1, 40)->tStoryId = 81;
    trade_market = {};
    trade_market.count = MARKET_SLOTS;
    // The slots are filled as well as the count, so that neither of them suggests a free place.
    for (TervTipus& o : trade_market.offers) o.tTipus = 1;
    start(8);
    EXPECT_EQ(trade_market.count, MARKET_SLOTS);
    new_day();
    EXPECT_TRUE(finished(8));
    trade_market = {};
    reset_design_tables();
}

namespace {

// A space battle just fought by the given story fleet (of the owner), the other side the player's.
void war_ends(int32_t story_fleet, int owner, int winner)
{
    BattleFleetEntry fleets[2] = {};
    fleets[0].birodalom = owner;
    fleets[0].story_id = story_fleet;
    fleets[0].status = 1;
    fleets[1].birodalom = 1;
    fleets[1].status = 3;
    // The winner travels in a global, not in the call, so it has to be set before the battle's end
    // is reported.
    last_space_battle_winner = winner;
    on_space_war_ended(fleets, 2, 1);
}

// Keeps the order result, new owner, dispatch: the stories react in the dispatch and must by then
// see the planet in the hands of the fleet's owner.
void ground_battle_won(int fleet, int planet)
{
    on_ground_battle_finished(fleet, planet, true);
    Bolygok[planet].pTulaj = Flottak[fleet].fTulaj;
    dispatch_ground_battle_result();
}

void remove_story_fleet(int32_t id)
{
    // st_fSearch gives 0 when no fleet has the id, and then there is nothing to remove.
    if (int f = st_fSearch(id, 1)) remove_fleet_units(f);
}

} // namespace

// Planet 4 and a pirate fleet both carry id 11, in separate tables. The ten traders push the
// fleet's index above HanyBolygo, so mixing up the two lookups could not give the right planet by
// chance.
TEST_F(Openings, ThePiratesThirdFleetStartsAtTheirBaseWhenFleetsOutnumberPlanets)
{
    // Fleets of another empire first: the pirates' fleets get indices that name no planet.
    for (int i = 0; i < 10; ++i) create_fleet("Trader", 3, 0, 500, 500, 1);
    st_bAddNewAzonosito(4, 11);
    start(1);
    ASSERT_TRUE(is_story_active(1, false));
    EXPECT_EQ(Bolygok[4].pTulaj, 10) << "the base is the pirates'";
    ASSERT_GT(st_fSearch(11, 1), HanyBolygo);
    // Counter 11 running out is what sends fleet 14 on its way.
    counter_stops(11);
    const int f = st_fSearch(14, 1);
    ASSERT_GT(f, 0);
    EXPECT_EQ(Flottak[f].fTulaj, 10);
    EXPECT_EQ(Flottak[f].fX, Bolygok[4].px) << "fleet 14 sets out from story planet 11";
    EXPECT_EQ(Flottak[f].fY, Bolygok[4].py);
}

// Walks through the combinations: base lost with fleets out, fleets gone with the base held, then
// both. Only the last may end the story, while the 12000 is paid as soon as the base is won.
TEST_F(Openings, ThePirateBaseStoryEndsOnlyWhenItsFleetsAreGoneAndTheBaseIsLost)
{
    st_bAddNewAzonosito(4, 11);
    start(1);
    counter_stops(18);
    counter_stops(11);
    for (int32_t id : {11, 12, 14}) ASSERT_GT(st_fSearch(id, 1), 0) << id;
    const int marines = create_fleet("Marines", 1, 0, Bolygok[4].px, Bolygok[4].py, 1);
    const double before = available_money(1, 0);
    ground_battle_won(marines, 4);
    EXPECT_EQ(available_money(1, 0) - before, 12000);
    EXPECT_TRUE(is_story_active(1, false)) << "the base won, its fleets still out";
    // The base is handed back by hand so that the next step tests the missing fleets alone.
    Bolygok[4].pTulaj = 10;
    for (int32_t id : {11, 12, 14}) remove_story_fleet(id);
    // The end is examined when a battle finishes, so one is reported after the fleets are removed,
    // and again after the base changes hands.
    war_ends(14, 10, 1);
    EXPECT_TRUE(is_story_active(1, false)) << "the fleets gone, the base still the pirates'";
    Bolygok[4].pTulaj = 1;
    war_ends(14, 10, 1);
    EXPECT_TRUE(finished(1)) << "the fleets gone and the base lost to the pirates";
}

// No planet is given the id these stories look for. Each must log one error, close itself and
// leave no planet to empire 10.
TEST_F(Openings, ThePirateBaseStoriesWithoutTheirPlanetEndWithOneErrorAndTheGameGoesOn)
{
    for (int story : {1, 6}) {
        // The error count runs on through both stories, so each is measured from its own start.
        const int64_t errors = story_error_count;
        start(story);
        EXPECT_TRUE(finished(story)) << story;
        EXPECT_EQ(story_error_count - errors, 1) << story;
        for (int p = 1; p <= HanyBolygo; ++p) EXPECT_NE(Bolygok[p].pTulaj, 10) << story;
    }
}

// Planets 3 and 5 tie at 5 buildings against 2 on planet 1, and the lower number wins. Choice 7
// pays the carrier off, so no fleet with id 41 may appear.
TEST_F(Openings, TheVirusCarrierPaidOffCostsSevenThousandAndSendsNoFleet)
{
    Nehezseg = 2;
    Bolygok[3].pTulaj = 1;
    BuildingUsed[1] = 2, BuildingUsed[3] = 5, BuildingUsed[5] = 5;
    Bolygok[5].pTulaj = 1;
    start(4);
    ASSERT_EQ(st_bSearch(41, 1), 3) << "the most buildings, the first on a tie";
    const double before = available_money(1, 0);
    on_message_selected(41, 7);
    EXPECT_TRUE(finished(4));
    EXPECT_EQ(before - available_money(1, 0), 7000);
    EXPECT_EQ(st_fSearch(41, 1), 0);
    BuildingUsed[1] = BuildingUsed[3] = BuildingUsed[5] = 0;
}

// Leaving message 41 unanswered sends the carrier. It heads for a point near planet 1, waits there
// for the 30 days of counter 49, and the infection starts when that counter stops.
TEST_F(Openings, TheVirusCarrierStopsShortOfThePlanetAndInfectsItAfterItsWait)
{
    Nehezseg = 2;
    start(4);
    on_message_expired(41);
    const int f = st_fSearch(41, 1);
    ASSERT_GT(f, 0);
    ASSERT_EQ(Flottak[f].fCelTipus, TARGET_POINT);
    const float dx = Flottak[f].fCelX - Bolygok[1].px, dy = Flottak[f].fCelY - Bolygok[1].py;
    // Compares squared lengths: 5 x 5 = 25, with a small margin for float rounding.
    EXPECT_NEAR(dx * dx + dy * dy, 25.0f, 0.1f) << "5 units short at difficulty 2";
    on_fleet_arrived(f, TARGET_POINT, 0);
    dispatch_fleet_arrival();
    EXPECT_EQ(story_counter_days_left(49), 30);
    counter_stops(49);
    EXPECT_EQ(Bolygok[1].pVirusIdo, 20);
    EXPECT_TRUE(is_story_flag_set(41));
}

// The choice is put off while the player has research under way and made when event 13 reports it
// complete. Cost, research time and the time already spent are all divided by three, so progress
// keeps its proportion.
TEST_F(Openings, TheCheapInventionWaitsForTheResearchUnderWayAndCostsAThird)
{
    std::vector<InventionRecord> saved(std::begin(Talalmanyok), std::end(Talalmanyok));
    // Everything is set as developed first, which leaves the few inventions changed below as the
    // only ones open to choice.
    for (int n = 1; n <= INVENTIONS; ++n) Talalmanyok[n].rProjectAllapot[1] = STATE_DEVELOPED;
    // 30 waits for 29, not developed; 31 and 32 are open, 32 with the smaller key.
    Talalmanyok[29].rProjectAllapot[1] = STATE_IN_PROGRESS;
    for (int n : {30, 31, 32}) Talalmanyok[n].rProjectAllapot[1] = STATE_AVAILABLE;
    Talalmanyok[30].prerequisites[1] = 29;
    Talalmanyok[30].prerequisites[0] = 1;
    Talalmanyok[32].prerequisites[0] = 5;
    // Not a multiple of 3 on purpose: 3001 / 3 drops the remainder and gives 1000.
    Talalmanyok[32].money_cost = 3001;
    Talalmanyok[32].research_time = 900;
    Talalmanyok[32].rKutatasAktIdo[1] = 300;
    ResearchAktFejlesztett[1] = 29;
    start(12);
    EXPECT_EQ(st_vGet(121), 0) << "nothing chosen while research is under way";
    EXPECT_EQ(story_counter_days_left(129), 180);
    raise_story_special_event(13, 1, 29);
    EXPECT_EQ(st_vGet(121), 32) << "chosen when the research under way completes";
    EXPECT_EQ(Talalmanyok[32].money_cost, 1000);
    EXPECT_EQ(Talalmanyok[32].research_time, 300);
    EXPECT_EQ(Talalmanyok[32].rKutatasAktIdo[1], 100);
    counter_stops(129);
    // The counter is a second occasion to choose. If it cut the price again, 1000 would become
    // 333.
    EXPECT_EQ(Talalmanyok[32].money_cost, 1000) << "chosen once";
    raise_story_special_event(13, 1, 32);
    EXPECT_TRUE(finished(12));
    ResearchAktFejlesztett[1] = 0;
    std::copy(saved.begin(), saved.end(), Talalmanyok);
}

// The story makes the player's spy a double agent and follows that slot. It ends when a report
// names the spy in it or when the slot's status falls to 0.
TEST_F(Openings, TheOnlySpyIsTurnedAndAReportThatUnmasksItEndsTheStory)
{
    std::vector<KemTipus> spies(std::begin(spy_table[1]), std::end(spy_table[1]));
    const int32_t slots = spy_slot_count[1];
    for (KemTipus& k : spy_table[1]) k = KemTipus{};
    spy_slot_count[1] = 4;
    // Slot 3 is the one in use among four, so the expected 3 is a slot number and not a count of
    // spies.
    spy_table[1][3].sStatusz = 2;
    for (int e = 0; e <= 18; ++e) BirodalomIsmeri[1][e] = 0;
    start(21);
    ASSERT_TRUE(is_story_active(21, false));
    EXPECT_EQ(st_vGet(211), 3) << "the one spy there is";
    const int master = spy_table[1][3].sKinekKettosKem;
    EXPECT_TRUE(master == 2 || master == 3) << master << ": a living empire other than the player";
    EXPECT_EQ(story_counter_days_left(211), 360);
    new_day();
    EXPECT_TRUE(is_story_active(21, false)) << "the spy still serves";
    last_spy_event = KemBeszolasTipus{};
    last_spy_event.MiTortent = 1;
    last_spy_event.MitSzolBe = 1;
    // Slot 2 is not the turned spy, so the same kind of report must leave the story running.
    last_spy_event.Kem = 2;
    on_spy_event();
    run_story_dispatcher(true);
    EXPECT_TRUE(is_story_active(21, false)) << "another spy's report";
    last_spy_event.Kem = 3;
    on_spy_event();
    run_story_dispatcher(true);
    EXPECT_TRUE(finished(21));
    // A spy that already serves two masters keeps the one it has.
    spy_table[1][3].sKinekKettosKem = 7;
    start(21);
    EXPECT_EQ(spy_table[1][3].sKinekKettosKem, 7);
    spy_table[1][3].sStatusz = 0;
    new_day();
    EXPECT_TRUE(finished(21)) << "the spy is gone";
    std::copy(spies.begin(), spies.end(), spy_table[1]);
    spy_slot_count[1] = slots;
}

// From planet 1, planet 3 is 80 away and planet 5 is 160, so empire 3 is the target. Value 202
// holds the stage: it stays at 1 until a spy report on that empire names an invention the player
// has not developed.
TEST_F(Openings, TheTheftTargetsTheNearestForeignPlanetsOwnerAndTakesAnUndevelopedInvention)
{
    std::vector<InventionRecord> saved(std::begin(Talalmanyok), std::end(Talalmanyok));
    for (int e = 0; e <= 18; ++e) BirodalomIsmeri[1][e] = 0;
    Bolygok[5].pTulaj = 2, Bolygok[3].pTulaj = 3;
    get_or_add_contact(3, 0); // on the contact list without its announcement (no message files here)
    start(20);
    ASSERT_TRUE(is_story_active(20, false));
    EXPECT_EQ(st_bSearch(201, 1), 3) << "no empire met: the nearest foreign planet";
    EXPECT_EQ(st_vGet(201), 3);
    EXPECT_TRUE(BirodalomIsmeri[1][3]) << "its owner is met";
    counter_stops(201);
    Talalmanyok[40].rProjectAllapot[1] = STATE_DEVELOPED;
    Talalmanyok[41].rProjectAllapot[1] = STATE_AVAILABLE;
    // Fills the global report afresh, then records and dispatches it. Inventions 40 and 41 are
    // offered together; as 40 is developed, 41 is the one to pick.
    auto report = [](int mission, int target_empire, int cel) {
        last_spy_event = KemBeszolasTipus{};
        last_spy_event.MiTortent = 1;
        last_spy_event.Sikeres = 1;
        last_spy_event.Kuldetes = mission;
        last_spy_event.CelBirodalom = target_empire;
        last_spy_event.Cel = cel;
        last_spy_event.BeszolasParam1 = 40;
        last_spy_event.BeszolasParam3 = 41;
        on_spy_event();
        run_story_dispatcher(true);
    };
    report(4, 2, 0);
    EXPECT_EQ(st_vGet(202), 1) << "a report on another empire";
    report(4, 3, 0);
    EXPECT_EQ(st_vGet(203), 41) << "the one found that the player lacks";
    EXPECT_EQ(st_vGet(202), 3);
    // This theft brings invention 40 while the story waits for 41, so it must not count as
    // success.
    report(8, 3, 40);
    EXPECT_TRUE(is_story_active(20, false)) << "another invention stolen";
    Talalmanyok[41].rProjectAllapot[1] = STATE_DEVELOPED;
    new_day();
    EXPECT_TRUE(finished(20)) << "developed by the player's own research";
    std::copy(saved.begin(), saved.end(), Talalmanyok);
}

// Damage is capped at hit points - 1. The first strike falls inside start(), on a building already
// at that cap; a later one hits an undamaged building and must do 40 to 90 percent of its hit
// points.
TEST_F(Openings, TheSaboteurDamagesTheBuildingsButNeverDestroysOne)
{
    reset_building_tables();
    const int plant = build_on_planet(1, 52, true, 40, 40, 0);
    ASSERT_GT(plant, 0);
    const int hp = BuildingType[52].bHitPoints;
    ASSERT_GT(hp, 1);
    Buildings[1][plant].eDamage = hp - 1;
    start(19);
    ASSERT_TRUE(is_story_active(19, false)) << "no counter-intelligence agent";
    EXPECT_EQ(st_bSearch(191, 1), 1);
    EXPECT_EQ(Buildings[1][plant].eDamage, hp - 1) << "a building at hit points - 1 stays there";
    EXPECT_EQ(story_counter_days_left(196), 10);
    // Repaired by hand, so that the damage read after the next strike comes from that strike
    // alone.
    Buildings[1][plant].eDamage = 0;
    counter_stops(195);
    EXPECT_GE(Buildings[1][plant].eDamage, hp * 40 / 100);
    EXPECT_LE(Buildings[1][plant].eDamage, hp * 90 / 100);
    // Removes the last building, so the strike on counter 197 finds no target and the story ends.
    reset_building_tables();
    counter_stops(197);
    EXPECT_TRUE(finished(19)) << "nothing left to damage";
}

TEST_F(Openings, AFailedSetUpCheckNamesTheFileLineAndExpressionInTheStoryErrorLog)
{
    // Each entry gives a story, a change to the galaxy made before it starts, and the exact text
    // expected in the log. Where a story appears twice, the change decides which check stops it:
    // story 22 fails on the missing fleet first, and with a scout present gets as far as the
    // missing candidates.
    expect_failed_checks({
        {1, [] {}, "1: check failed in file st_begin at line 20 (b)."},
        {4, [] { Bolygok[1].pTulaj = 0; }, "4: check failed in file st_begin at line 343 (best)."},
        {5, [] {}, "5: check failed in file st_begin at line 455 (st_fSearch(-EN))."},
        {21, [] { BirodalomEl[2] = BirodalomEl[3] = 0; }, "21: check failed in file st_begin at line 2173 (bb)."},
        {21, [] {}, "21: check failed in file st_begin at line 2188 (sb)."},
        {22, [] {}, "22: check failed in file st_begin at line 2259 (st_fSearch(-EN, TEST))."},
        {22, [] { create_fleet("Scout", 1, 0, 40, 10, 1); }, "22: check failed in file st_begin at line 2260 (m)."},
    });
}
