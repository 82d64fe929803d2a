// The random stories on a small galaxy: the meteor against fleets and planets, the colony
// events, and the stories that must end by their check on a player without planets.
#include "random_stories_fixture.h"

#include "../gamestate/sample_folder.h"
#include "gamestate/calendar.h"
#include "gamestate/galaxy.h"
#include "groundbattle/grwar.h"
#include "info/messages.h"

#include "../gamestate/lockstep_fixture.h"

#include <string>
#include <vector>

// The meteor starts with a strength of 200 and each ship takes off its own. Five ships of 10 leave
// 150. Two ships of 100 bring it to 0, so the third stays. With two ships of 150 the sum is 200 -
// 150 - 150 = -100, and with ships of 300 a single one gives -100.
TEST_F(RandomStories, TheMeteorSmashesAFleetWholeOrShipByShip)
{
    struct Case {
        const char* what;
        int ships, strength;
        int ships_left; // -1: the fleet is gone
        int value;      // the meteor's strength left
        bool meteor_on; // the meteor flies on, its story active
    } cases[] = {
        {"weaker than the meteor: gone whole", 5, 10, -1, 150, true},
        {"exactly used up", 3, 100, 1, 0, false},
        {"the last ship with much to spare survives", 2, 150, 1, -100, false},
        {"a single hit far past the meteor's strength", 2, 300, 1, -100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs a new galaxy, because the TearDown at the end of the row before it
        // cleared the planets, fleets and buildings.
        SetUp();
        int m = meteor();
        int h = fleet_of(PLAYER, 2, c.ships, c.strength);
        // The last two arguments tell what was hit: 2 and the fleet here, 1 and the planet's
        // number in the planet test below.
        raise_story_special_event(18, m, 2, h);
        if (c.ships_left < 0) {
            EXPECT_FALSE(fleet_in_use(h));
        } else {
            EXPECT_EQ(ships_in(h), c.ships_left);
        }
        EXPECT_EQ(is_story_active(151, false), c.meteor_on);
        EXPECT_EQ(fleet_in_use(m), c.meteor_on);
        // Only the first row reads the strength back; in the others the story is already over.
        if (c.meteor_on) {
            EXPECT_EQ(st_vGet(1511), c.value);
        }
        TearDown();
    }
}

// The expected loss is (strength - defence) / 4 percent, rounded down. One building of each kind
// defends with 2 + 3 + 4 + 5 = 14, so a strength of 200 gives 186 / 4 = 46. Two of kind 28 and
// three of kind 31 make 19, and 181 / 4 gives 45.
TEST_F(RandomStories, TheMeteorStrikesAPlanetByItsDefence)
{
    struct Case {
        const char* what;
        int defence_kinds[4]; // how many of kinds 28..31
        int strength;
        int percent; // of the population lost
    } cases[] = {
        {"defence 14 against 14: unharmed", {1, 1, 1, 1}, 14, 0},
        {"defence 14 against 200", {1, 1, 1, 1}, 200, 46},
        {"weights 2, 3, 4, 5", {2, 0, 0, 3}, 200, 45},
        {"no defence", {0, 0, 0, 0}, 200, 50},
        {"no defence, a weakened meteor", {0, 0, 0, 0}, 41, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        int m = meteor();
        Bolygok[1].pLakossag = 10000;
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < c.defence_kinds[k]; ++i) put(1, 28 + k);
        // Forty buildings of kind 1, the housing whose number must stay the same and whose damage
        // is looked for below.
        for (int i = 0; i < 40; ++i) put(1, 1);
        // Replaces the strength the story gave the meteor, so that a row can bring the defence
        // exactly level with it or test a small remainder.
        set_story_value(1511, c.strength);
        raise_story_special_event(18, m, 1, 1);
        // One percent of 10000 is 100 people: a loss of 46 percent leaves 5400.
        EXPECT_EQ(Bolygok[1].pLakossag, 10000 - c.percent * 100);
        EXPECT_EQ(count_planet_objects(1, 1, false), 40) << "housing is damaged, never removed";
        // Only whether housing was damaged is compared, not how many buildings or how badly.
        int damaged = 0;
        for (int i = 1; i <= BuildingCount[1]; ++i)
            damaged += Buildings[1][i].eTipus == 1 && Buildings[1][i].eDamage > 0;
        EXPECT_EQ(damaged > 0, c.percent > 0);
        EXPECT_FALSE(fleet_in_use(m));
        EXPECT_TRUE(finished(151));
        TearDown();
    }
}

TEST_F(RandomStories, AMeteorWhosePlanetLostItsOwnerVanishesOnArrival)
{
    int m = meteor();
    put(1, 1);
    // The owner goes only after the meteor has been launched, so it is the arrival that has to
    // notice it.
    Bolygok[1].pTulaj = 0;
    // An arrival takes two calls, here and in the tests below: on_fleet_arrived with the fleet and
    // its target, then dispatch_fleet_arrival to let the stories react.
    on_fleet_arrived(m, TARGET_PLANET, 1);
    dispatch_fleet_arrival();
    EXPECT_FALSE(fleet_in_use(m));
    EXPECT_TRUE(finished(151));
    EXPECT_EQ(Buildings[1][1].eDamage, 0);
}

// The meteor belongs to no empire, and only empires 1 to 18 have design tables: it flies
// without ships at its own fixed speed, no sweep of empty fleets takes it, and it strikes its
// planet when it gets there.
TEST_F(RandomStories, TheMeteorFliesWithoutShipsAtItsOwnSpeedAndStrikesItsPlanet)
{
    {
        // The folder object lives only in this block. The loaded tables stay behind for the rest
        // of the test and are dropped by clear_story_data at its end.
        InSampleFolder sample;
        clear_story_data();
        ASSERT_TRUE(load_story_fleets()) << story_data_error;
        ASSERT_TRUE(load_story_designs()) << story_data_error;
    }
    for (int i = 0; i < StoryFlottaDataMut; ++i)
        EXPECT_NE(StoryFlottaData[i].key, 1511) << "no design table of empire 0 could fill it";
    // The errors are compared with this earlier count, so those counted before the meteor starts
    // do not matter.
    const int64_t errors = story_error_count;
    Bolygok[1].pLakossag = 10000;
    for (int i = 0; i < 10; ++i) put(1, 2);
    const int m = meteor();
    ASSERT_NE(m, 0);
    EXPECT_EQ(Flottak[m].fTulaj, 0);
    EXPECT_TRUE(Flottak[m].display_flags & fMeteor);
    EXPECT_EQ(ships_in(m) + Flottak[m].fGroundUnits + Flottak[m].fFighters, 0);
    EXPECT_EQ(story_error_count, errors) << "no automatic ship";

    // Just short of its planet; the first tick runs the sensor pass.
    Flottak[m].fX = Bolygok[1].px;
    // 2.1 short of the planet is far enough that the first tick leaves the meteor in flight, where
    // its speed can be read, and near enough that it lands within the ticks of the loop below.
    Flottak[m].fY = Bolygok[1].py + 2.1f;
    IdoSpeed = 1;
    GameTickCount = 0;
    step_galaxy_tick();
    ASSERT_TRUE(fleet_in_use(m)) << "an empty fleet, but a meteor";
    EXPECT_FLOAT_EQ(Flottak[m].fSebesseg, 0.07f) << "its own speed, not the crawl of a fleet without ships";
    // The limit of 20 ticks makes a meteor that does not land fail the next check instead of
    // hanging the test.
    for (int tick = 0; tick < 20 && fleet_in_use(m); ++tick) step_galaxy_tick();
    EXPECT_FALSE(fleet_in_use(m));
    EXPECT_TRUE(finished(151));
    // By the rule of the planet test, 200 / 4 = 50 percent of 10000 are lost.
    EXPECT_EQ(Bolygok[1].pLakossag, 5000) << "the full strength of 200 on a planet without defence";
    // Without this the story fleets and designs loaded above would still be there for the next
    // test.
    clear_story_data();
}

TEST_F(RandomStories, TheEarthquakeDamagesButNeverDestroys)
{
    own(1);
    const int hp = BuildingType[2].bHitPoints;
    // The first thirty stand one point from destruction, so a hit whose damage was not held below
    // the hit points would show at once.
    for (int i = 0; i < 30; ++i) put(1, 2, hp - 1);
    for (int i = 0; i < 30; ++i) put(1, 2);
    start(152);
    int damaged = 0;
    for (int i = 1; i <= BuildingCount[1]; ++i) {
        EXPECT_EQ(Buildings[1][i].eTipus, 2);
        EXPECT_LT(Buildings[1][i].eDamage, hp);
        // The first thirty were damaged beforehand, and a building without damage was not hit:
        // neither says anything about the size of a hit.
        if (i <= 30 || Buildings[1][i].eDamage == 0) continue;
        // A sound building that is hit loses a fifth to three quarters of its hit points.
        ++damaged;
        EXPECT_GE(Buildings[1][i].eDamage, hp / 5) << i;
        EXPECT_LE(Buildings[1][i].eDamage, hp * 3 / 4) << i;
    }
    // About 30 * 40 / 101, or 12, of the sound buildings should be hit. The bounds only exclude
    // none and all, and SetUp seeds the streams, so the result does not vary between runs.
    EXPECT_GT(damaged, 0);
    EXPECT_LT(damaged, 30) << "each building is hit with chance 40 in 101";
    EXPECT_TRUE(finished(152));
}

// 6 and 39 are the last counts at which the story runs, 5 and 40 the first at which it does not.
TEST_F(RandomStories, APoorPlanetLosesHalfItsWealthOnlyWithSixTo39Planets)
{
    struct Case {
        int planets;
        bool runs;
    } cases[] = {{5, false}, {6, true}, {39, true}, {40, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.planets);
        SetUp();
        own(4);
        for (int p = 1; p <= 4; ++p) Bolygok[p].pGazdagsag = 80;
        // The galaxy has only ten planets, so the count is written directly. The four planets
        // owned above are the ones the story can find.
        BirodalomHanyBolygo[PLAYER] = c.planets;
        start(155);
        int halved = 0;
        for (int p = 1; p <= 4; ++p) halved += Bolygok[p].pGazdagsag == 40;
        // Exactly one planet drops from 80 to 40; a story that halved several would fail as well.
        EXPECT_EQ(halved, c.runs ? 1 : 0);
        EXPECT_FALSE(is_story_active(155, false));
        EXPECT_EQ(finished(155), c.runs) << "too few or too many: ended without record";
        TearDown();
    }
}

TEST_F(RandomStories, TheBreakthroughTakesTheFirstProjectOfOneGroup)
{
    own(1);
    // Returns a reference, so the same call reads a project's state and sets it.
    auto state = [](int invention) -> uint8_t& { return Talalmanyok[invention].rProjectAllapot[PLAYER]; };
    for (int t = 1; t <= INVENTIONS; ++t) state(t) = STATE_AVAILABLE;
    state(3) = state(5) = STATE_IN_PROGRESS; // group 0
    // The groups hold 16 inventions each: this is invention 39, while 3 and 5 share group 0. The
    // story may thus develop 3 or 39, but not 5.
    state(2 * 16 + 7) = STATE_IN_PROGRESS;   // group 2
    int picks[2] = {};
    // One seed shows only one choice of group. Over twelve seeds both groups have to be chosen at
    // least once.
    for (int seed = 1; seed <= 12; ++seed) {
        reseed_random_streams(static_cast<uint32_t>(seed));
        start(163);
        ASSERT_TRUE(finished(163));
        EXPECT_EQ(state(5), STATE_IN_PROGRESS) << "only the first project of a group";
        bool first = state(3) == STATE_DEVELOPED, second = state(39) == STATE_DEVELOPED;
        EXPECT_NE(first, second) << "exactly one invention";
        // The bool serves as the index: 0 counts the rounds that gave invention 3, 1 those that
        // gave 39.
        ++picks[second];
        // Puts the round's result back: the developed project is in progress again, and the
        // story's record is cleared so that finished(163) speaks of the next round alone.
        state(3) = state(39) = STATE_IN_PROGRESS;
        FinishedStoryList = {};
        GrantedTechnologyQueue = {};
    }
    EXPECT_GT(picks[0], 0);
    EXPECT_GT(picks[1], 0);
    // Nothing in progress: ended without record, so it may come again.
    for (int t = 1; t <= INVENTIONS; ++t) state(t) = STATE_AVAILABLE;
    // Unlike the rounds above, this start finds no project to complete and leaves no entry in the
    // finished list.
    start(163);
    EXPECT_FALSE(is_story_active(163, false));
    EXPECT_FALSE(finished(163));
}

TEST_F(RandomStories, TheBoomKeepsTheModifierInItsByte)
{
    own(1);
    Talalmanyok[134].rProjectAllapot[PLAYER] = STATE_DEVELOPED;
    int a = put(1, 54), b = put(1, 54);
    Buildings[1][a].eModosito = 200;
    Buildings[1][b].eModosito = 100;
    start(161);
    counter_stops(1611);
    // A third more, rounded down, turns 100 into 133. The same growth would turn 200 into 266,
    // which wraps to 10 in a byte, so it stops at 255.
    EXPECT_EQ(Buildings[1][a].eModosito, 255);
    EXPECT_EQ(Buildings[1][b].eModosito, 133);
    EXPECT_TRUE(planet_has_info(1, 1611));
    EXPECT_TRUE(finished(161));
}

// These stories look for a planet of the player and find none. They must end without touching
// entry 0 of the planet table, which is what a failed search would lead to.
TEST_F(RandomStories, APlayerWithoutPlanetsEndsTheColonyStoriesByTheirCheck)
{
    // A marker in entry 0. Story 155 halves a planet's wealth, so writing through a failed search
    // would change the 7.
    Bolygok[0].pGazdagsag = 7;
    for (int32_t story : {150, 152, 155, 156, 164, 165, 174}) {
        SCOPED_TRACE(story);
        // Set again before each story. A count of 10 also passes the limits of story 155 (6 to
        // 39), so it is the search for a planet that ends it.
        BirodalomHanyBolygo[PLAYER] = 10; // a stale count: the search decides
        start(story);
        EXPECT_FALSE(is_story_active(story, false));
        EXPECT_TRUE(finished(story));
        EXPECT_EQ(Bolygok[0].pGazdagsag, 7);
        EXPECT_EQ(Bolygok[0].pVirusIdo, 0);
        EXPECT_EQ(planet_story_identifier(0), 0);
    }
}

namespace {

// Raises the end of a space war between the player and one fleet of empire 9. Both entries are
// cleared first, so nothing from an earlier battle is left in them.
void war_ended_against_trader(int32_t trader_id, int winner)
{
    SpaceWarParticipants[0] = {};
    SpaceWarParticipants[0].birodalom = PLAYER;
    SpaceWarParticipants[1] = {};
    SpaceWarParticipants[1].birodalom = 9;
    SpaceWarParticipants[1].story_id = trader_id;
    SpaceWarParticipantCount = 2;
    last_space_battle_winner = winner;
    StoryEventFlags.flags[EV_SPACE_WAR_ENDED] = 1;
    run_story_dispatcher(true);
}

} // namespace

TEST_F(RandomStories, BountiesArePaidOnlyForReleasedTradersAndNotForTheFifth)
{
    own(1);
    empire_money[PLAYER] = EmpireMoney{};
    empire_money[PLAYER].money_shares[1] = 1;
    start(118);
    // None of these three may count: the first id lies below the released traders' range, the
    // second is in it but the player lost, and the third lies above it.
    war_ended_against_trader(9000, PLAYER);  // a trader of no story
    war_ended_against_trader(10105, 9);      // lost
    war_ended_against_trader(11001, PLAYER); // above the released ids
    EXPECT_EQ(st_vGet(1181), 0);
    double before = 0;
    int32_t stream = 0;
    for (int victory = 1; victory <= 5; ++victory) {
        // Taken again before each victory, so after the loop both values hold the state just
        // before the fifth.
        before = empire_money[PLAYER].money_balance;
        stream = RandomStreams[5];
        war_ended_against_trader(10100 + victory, PLAYER);
    }
    EXPECT_EQ(st_vGet(1181), 5);
    // The balance and the random stream are both unchanged: the fifth victory is counted, but a
    // bounty is not even drawn.
    EXPECT_EQ(empire_money[PLAYER].money_balance, before) << "the fifth victory pays nothing";
    EXPECT_EQ(RandomStreams[5], stream) << "nor does it draw for a bounty";
    EXPECT_GE(empire_money[PLAYER].money_balance, st_vGet(1182) * 6000.0);
    EXPECT_TRUE(is_story_active(118, false)) << "it never ends";
}

// The service costs 9000, limited to what the player owns and not less than 0: 4000 pays 4000,
// 20000 pays 9000, and a debt of 500 pays nothing.
TEST_F(RandomStories, TheSecondServiceOfferTakesOnlyWhatThePlayerHas)
{
    struct Case {
        double money, paid;
    } cases[] = {{4000, 4000}, {20000, 9000}, {-500, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.money);
        SetUp();
        own(1);
        start(172);
        // The money is set after the story has started, so the row's sum is exactly what the
        // answer finds. The balance and account 1 get the same amount, so that the total and its
        // account agree.
        empire_money[PLAYER] = EmpireMoney{};
        empire_money[PLAYER].money_shares[1] = 1;
        empire_money[PLAYER].money_balance = empire_money[PLAYER].money_accounts[1] = c.money;
        StoryEventFlags.flags[EV_MESSAGE_SELECTED] = 1;
        StoryEventFlags.MessageId = 1722;
        StoryEventFlags.MessageAnswer = 5;
        run_story_dispatcher(true);
        EXPECT_EQ(empire_money[PLAYER].money_balance, c.money - c.paid);
        // The answer does not end the story yet: it starts counter 1721, and the stop of that
        // counter does.
        EXPECT_TRUE(is_story_counter_running(1721));
        counter_stops(1721);
        EXPECT_TRUE(finished(172));
        TearDown();
    }
}

TEST_F(RandomStories, ThePeaceBrokerNeverOffersToAnEmpireInStateTwo)
{
    own(1);
    // Clears all relations and makes all empires known to each other, so that nobody is passed
    // over for being a stranger and only state 2 can rule an empire out.
    for (int e = 1; e <= 18; ++e)
        for (int k = 1; k <= 18; ++k) Viszony[e][k] = RelationRecord{}, BirodalomIsmeri[e][k] = 1;
    // Every other empire but 5 (never asked) stands in state 2 with the player.
    for (int e = 2; e <= 8; ++e) Viszony[PLAYER][e].vSzovetsegiAllapot = Viszony[e][PLAYER].vSzovetsegiAllapot = 2;
    // The streams are seeded anew each time, so the refusal does not rest on one lucky draw.
    for (int seed = 1; seed <= 8; ++seed) {
        reseed_random_streams(static_cast<uint32_t>(seed));
        start(116);
        EXPECT_FALSE(is_story_active(116, false));
        EXPECT_FALSE(finished(116)) << "without record: it may be drawn again";
        // An offer on its way would leave a counter or a value numbered 1161; neither may remain.
        EXPECT_EQ(story_counter_exists(1161) || find_story_value(1161) > 0, false);
    }
}

TEST_F(RandomStories, AColonyEventCountsOnlyFinishedBuildings)
{
    own(1);
    int n = BuildingCount[1] + 1;
    // The false leaves the building under construction, unlike put, which passes true. The
    // building time checked next confirms it.
    int b = build_on_planet(1, 13, false, static_cast<float>(20 + 12 * n), 20, 0);
    ASSERT_GT(Buildings[1][b].eEpIdo, 0);
    start(166);
    EXPECT_FALSE(finished(166)) << "an unfinished type-13 building does not count";
    EXPECT_EQ(Bolygok[1].pMoralCSokkentoBarkacs, 0);
    // The construction time at 0 makes the building finished. The story can be started again
    // because its first try left no record.
    Buildings[1][b].eEpIdo = 0;
    start(166);
    EXPECT_TRUE(finished(166));
    EXPECT_EQ(Bolygok[1].pMoralCSokkentoBarkacs, -100);
}

// The first part proves that no offer comes without something to research. The rows then refuse
// nothing until the second offer and accept that one with too much or too little money.
TEST_F(RandomStories, ATechnologyForSaleIsPaidOnceAndNoMoreThanThePlayerHas)
{
    own(1);
    auto state = [](int invention) -> uint8_t& { return Talalmanyok[invention].rProjectAllapot[PLAYER]; };
    // Nothing left to research: the story ends before any offer.
    for (int t = 1; t <= INVENTIONS; ++t) state(t) = STATE_DEVELOPED;
    start(170);
    EXPECT_FALSE(is_story_active(170, false));
    EXPECT_FALSE(find_story_value(1709) > 0) << "no offer was made";

    struct Case {
        int money_times_price_percent, paid_percent;
    } cases[] = {{200, 100}, {50, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.money_times_price_percent);
        // This table does not call SetUp for its rows, so it removes the traces of the story
        // itself: the finished list and the values here, the granted technologies at the end of
        // the row.
        FinishedStoryList = {};
        StoryValueTable.count = 0;
        for (int t = 1; t <= INVENTIONS; ++t) state(t) = STATE_DEVELOPED;
        const int t = 20;
        // Invention 20 is the only one not developed and needs no other, so the draw of what is
        // offered has one possible result.
        state(t) = STATE_AVAILABLE;
        for (int k = 1; k <= 3; ++k) Talalmanyok[t].prerequisites[k] = 0;
        Talalmanyok[t].money_cost = 8000;
        start(170);
        ASSERT_EQ(st_vGet(1701), t);
        const int price = st_vGet(1702);
        // Half of the research cost of 8000.
        ASSERT_EQ(price, 4000);
        // The first offer is left unanswered; the stop of its counter brings the next one, and
        // value 1709 counts to 2.
        counter_stops(1701); // the second offer
        EXPECT_EQ(st_vGet(1709), 2);
        empire_money[PLAYER] = EmpireMoney{};
        empire_money[PLAYER].money_shares[1] = 1;
        // The player gets 200 or 50 percent of the price: with 8000 the full 4000 are paid, with
        // 2000 only those 2000, which leaves the balance at 0.
        const double money = price * c.money_times_price_percent / 100.0;
        empire_money[PLAYER].money_balance = empire_money[PLAYER].money_accounts[1] = money;
        StoryEventFlags.flags[EV_MESSAGE_SELECTED] = 1;
        StoryEventFlags.MessageId = 1702;
        StoryEventFlags.MessageAnswer = 2;
        run_story_dispatcher(true);
        EXPECT_EQ(empire_money[PLAYER].money_balance, money - price * c.paid_percent / 100.0);
        EXPECT_TRUE(finished(170));
        GrantedTechnologyQueue = {};
    }
}

TEST_F(RandomStories, ATraderConvoyWithTooManyPlanetsEndsBeforeAnyMessage)
{
    own(3);
    // Three planets really belong to the player; the count is raised past the limit on its own, as
    // the galaxy has only ten.
    BirodalomHanyBolygo[PLAYER] = 15;
    start(101);
    EXPECT_FALSE(is_story_active(101, false));
    // Ending early must also leave no planet marked as the start or the target of the convoy.
    for (int p = 1; p <= HanyBolygo; ++p) EXPECT_EQ(planet_story_identifier(p), 0) << p;
}

// Two ships are enough for the full pay of 10000 and a relation of 700, and a third adds nothing.
// A single ship brings 3500 and 300.
TEST_F(RandomStories, AConvoyIsPaidByTheShipsThatCameThroughAndFliesOnAsAReleasedTrader)
{
    struct Case {
        int ships, paid, relation;
    } cases[] = {{2, 10000, 700}, {3, 10000, 700}, {1, 3500, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ships);
        SetUp();
        own(1);
        empire_money[PLAYER] = EmpireMoney{};
        empire_money[PLAYER].money_shares[1] = 1;
        Viszony[9][PLAYER] = RelationRecord{};
        start(101);
        const int from = st_bSearch(1011, 1), to = st_bSearch(1012, 1);
        ASSERT_NE(from, 0);
        ASSERT_NE(to, 0);
        // The player accepts the request; the convoy itself appears only when counter 1019 stops.
        message_answered(1011, 2);
        counter_stops(1019);
        const int convoy = st_fSearch(1011, 1);
        ASSERT_NE(convoy, 0);
        EXPECT_EQ(Flottak[convoy].fTulaj, 9);
        // A plain design of the convoy's owner, used to bring the fleet up to the number of ships
        // in the row.
        const int d = design(9, 10);
        while (ships_in(convoy) < c.ships) add_ship_entry(convoy, d);
        // Removes one ship at a time and then searches again from the end of the list, so no index
        // is used after an entry has been taken out.
        while (ships_in(convoy) > c.ships)
            for (int i = ShipCount; i >= 1; --i)
                if (ShipList[i].design != ENTRY_FREE && ShipList[i].fleet == convoy) {
                    remove_ship_entry(i);
                    break;
                }
        on_fleet_arrived(convoy, TARGET_PLANET, to);
        dispatch_fleet_arrival();
        EXPECT_TRUE(finished(101));
        EXPECT_EQ(empire_money[PLAYER].money_balance, c.paid);
        // Empire 9's relation was cleared before the start, so the value is what the delivery
        // alone added.
        EXPECT_EQ(Viszony[9][PLAYER].vStoryViszony, c.relation);
        ASSERT_TRUE(fleet_in_use(convoy)) << "the trader flies on";
        EXPECT_EQ(Flottak[convoy].fTulaj, 9);
        // The convoy keeps its ships and owner but gets an id from 10101 to 10999, the range in
        // which story 118 recognises a released trader.
        EXPECT_GE(Flottak[convoy].fAzonosito, 10101) << "a released trader, for story 118's bounty";
        EXPECT_LT(Flottak[convoy].fAzonosito, 11000);
        EXPECT_EQ(Flottak[convoy].display_flags & fBarat, 0);
        TearDown();
    }
}

// Stream 5 set so that its next draw of 1..100 gives `value`.
void next_draw_of_100(int value)
{
    // Tries the states from 1 upwards and keeps the first whose draw fits. A value outside 1 to
    // 100 would not be found, and the loop would have no end.
    for (int32_t state = 1;; ++state) {
        RandomStreams[5] = state;
        if (random_range(5, 1, 100) != value) continue;
        // The draw above moved the stream on, so the state is put back for the game to draw the
        // same value.
        RandomStreams[5] = state;
        return;
    }
}

// 59 and 60 are the two sides of the limit, 1 and 100 the ends of the draw's range.
TEST_F(RandomStories, TheConvoyToAnotherEmpireMeetsPiratesOnlyWithADrawBelow60)
{
    struct Case {
        int draw;
        bool pirates;
    } cases[] = {{1, true}, {59, true}, {60, false}, {100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draw);
        SetUp();
        own(2);
        // Every other empire has a planet to deliver to.
        for (int e = 2; e <= 8; ++e) Bolygok[e + 2].pTulaj = static_cast<uint8_t>(e), BirodalomHanyBolygo[e] = 1;
        empire_money[PLAYER] = EmpireMoney{};
        empire_money[PLAYER].money_shares[1] = 1;
        start(102);
        ASSERT_TRUE(is_story_active(102, false));
        message_answered(1021, 2);
        counter_stops(1029);
        const int convoy = st_fSearch(1021, 1);
        ASSERT_NE(convoy, 0);
        // Set directly before the arrival, so that the draws made while the story started cannot
        // use up the prepared value.
        next_draw_of_100(c.draw);
        // The planet marked 1021 is only the first stop, where the draw decides about the pirates.
        // The cargo is delivered at the planet marked 1022 below.
        on_fleet_arrived(convoy, TARGET_PLANET, st_bSearch(1021, 1));
        dispatch_fleet_arrival();
        EXPECT_EQ(is_story_counter_running(1021), c.pirates);
        if (c.pirates) {
            counter_stops(1021);
            EXPECT_NE(st_fSearch(1022, 1), 0) << "the pirates";
        }
        // Delivered: paid, with or without a battle on the way.
        on_fleet_arrived(convoy, TARGET_PLANET, st_bSearch(1022, 1));
        dispatch_fleet_arrival();
        EXPECT_TRUE(finished(102));
        EXPECT_EQ(empire_money[PLAYER].money_balance, 10000);
        // If pirates came, they are gone once the convoy has delivered.
        EXPECT_EQ(st_fSearch(1022, 1), 0);
        TearDown();
    }
}

// The request's time limit passes unanswered: the traders take it ill once, and the story ends.
TEST_F(RandomStories, AnUnansweredConvoyRequestCostsTheTradersTwoPointsOnce)
{
    own(2);
    for (int e = 2; e <= 8; ++e) Bolygok[e + 2].pTulaj = static_cast<uint8_t>(e), BirodalomHanyBolygo[e] = 1;
    Viszony[9][PLAYER] = RelationRecord{};
    start(102);
    ASSERT_TRUE(is_story_active(102, false));
    // The game time is changed by hand below and put back at the end of the test.
    const int32_t saved_time = GameTime;
    GameTime = 1000;
    // Two unread requests past their limit (a loaded game may hold both), one a tick.
    message_count = 2;
    for (int k = 0; k < 2; ++k) {
        message_queue_records[k] = MessageRecord{};
        message_queue_records[k].id = 1021;
        // Ten before the current time of 1000, so both requests are overdue at the first tick.
        message_queue_records[k].expiry = 990;
    }
    update_messages_per_tick();
    EXPECT_TRUE(finished(102));
    // Relations are kept in hundredths: two points are 200.
    EXPECT_EQ(Viszony[9][PLAYER].vStoryViszony, -200);
    EXPECT_EQ(message_count, 1);
    update_messages_per_tick();
    // The second request expires when the story is already over, so it is removed without a
    // further penalty.
    EXPECT_EQ(Viszony[9][PLAYER].vStoryViszony, -200) << "only once";
    EXPECT_EQ(message_count, 0);
    EXPECT_EQ(st_fSearch(1021, 1), 0) << "no convoy";
    GameTime = saved_time;
}

// Joining takes three things: the player's ownership, being near, and nearness to the convoy and
// not to its attackers. The fleet named Near is 9 from the convoy but 21 from the pirates.
TEST_F(RandomStories, OnlyThePlayersFleetsCloseToTheConvoyJoinItsBattle)
{
    own(1);
    start(101);
    message_answered(1011, 2);
    counter_stops(1019);
    const int convoy = st_fSearch(1011, 1);
    ASSERT_NE(convoy, 0);
    const float x = Flottak[convoy].fX, y = Flottak[convoy].fY;
    const int near = create_fleet("Near", PLAYER, 0, x + 9, y, 0);
    // Exactly 10 away is already too far, so the limit itself is excluded.
    const int far = create_fleet("Far", PLAYER, 0, x + 10, y, 0);
    const int foreign = create_fleet("Foreign", 3, 0, x + 1, y, 0);
    const int pirates = create_fleet("Pirates", 10, 1012, x + 30, y, 0);
    // Emptied before and after: the list must hold only what this call adds, and later tests must
    // not find these fleets in it.
    NextBattleParticipantCount = 0;
    on_space_war_starting(pirates, convoy);
    std::vector<int> joined;
    for (int i = 0; i < NextBattleParticipantCount; ++i) joined.push_back(NextBattleParticipants[i].fleet);
    EXPECT_EQ(joined, std::vector<int>{near});
    EXPECT_EQ(StoryAdat.NoWarDeclaration, 1);
    (void)far, (void)foreign;
    NextBattleParticipantCount = 0;
}

// Each request is left unanswered and the counter stopped again, until the story stops starting
// it.
TEST_F(RandomStories, TheSubscriptionAsksAtMostSixTimes)
{
    own(1);
    for (int e = 1; e <= 8; ++e) BirodalomIsmeri[PLAYER][e] = 1;
    start(186);
    message_answered(1861, 2);
    int stops = 0;
    // The limit of 20 keeps the test from looping forever if the counter were started without end.
    while (is_story_counter_running(1862) && stops < 20) {
        counter_stops(1862);
        ++stops;
    }
    EXPECT_EQ(stops, 6);
    // The story's own count of its requests has to agree with the stops counted here.
    EXPECT_EQ(st_vGet(1868), 6);
    EXPECT_TRUE(is_story_active(186, false)) << "it waits for the last message's answer";
}

namespace {

// The player researches invention 20, whose three prerequisite slots are all used.
struct ResearchTransport {
    static constexpr int T = 20;
    uint8_t before[4];
    void set_up()
    {
        Talalmanyok[57].rProjectAllapot[PLAYER] = STATE_DEVELOPED;
        Talalmanyok[T].prerequisites[1] = 2;
        Talalmanyok[T].prerequisites[2] = 3;
        Talalmanyok[T].prerequisites[3] = 4;
        Talalmanyok[T].rProjectAllapot[PLAYER] = STATE_IN_PROGRESS;
        // Any number but 0 would do: it shows whether the time already spent survives the story or
        // is reset.
        Talalmanyok[T].rKutatasAktIdo[PLAYER] = 77;
        ResearchAktFejlesztett[PLAYER] = T;
        // Copied only after the slots are filled, since the tests compare the invention with this
        // state.
        std::memcpy(before, Talalmanyok[T].prerequisites, sizeof before);
    }
};

} // namespace

// The story puts invention 184 into the third slot, which stops the research. Both endings must
// restore the old prerequisite. Arrival also resumes the project with its 77 days, while a loss
// makes it merely available, with no time spent.
TEST_F(RandomStories, TheResearchTransportPutsBackTheThirdPrerequisite)
{
    enum How { ARRIVES, LOST };
    struct Case {
        const char* what;
        How how;
        int state;
        int time_spent;
    } cases[] = {
        {"the material arrives (the research was stopped by the block)", ARRIVES, STATE_IN_PROGRESS, 77},
        {"the transport is lost", LOST, STATE_AVAILABLE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        own(4);
        put(1, 14);
        put(3, 15);
        ResearchTransport r;
        r.set_up();
        start(131);
        ASSERT_TRUE(is_story_active(131, false));
        EXPECT_EQ(Talalmanyok[r.T].prerequisites[3], 184) << "blocked in the third slot";
        EXPECT_EQ(Talalmanyok[r.T].rProjectAllapot[PLAYER], 2);
        // The transport does not exist at first; the stop of this counter sends it out.
        counter_stops(1311);
        const int f = st_fSearch(1311, 1);
        ASSERT_NE(f, 0);
        if (c.how == ARRIVES) {
            on_fleet_arrived(f, TARGET_PLANET, st_bSearch(1312, 1));
            dispatch_fleet_arrival();
        } else {
            // The fleet is gone before the war's end is reported, so the story has to know it by
            // the id in the battle entry.
            delete_story_fleet(1311);
            BattleFleetEntry fleets[1] = {};
            fleets[0].birodalom = 9;
            fleets[0].story_id = 1311;
            on_space_war_ended(fleets, 1, 1);
        }
        EXPECT_TRUE(finished(131));
        EXPECT_EQ(std::memcmp(Talalmanyok[r.T].prerequisites, r.before, sizeof r.before), 0)
            << "slot 3: " << int(Talalmanyok[r.T].prerequisites[3]);
        EXPECT_EQ(Talalmanyok[r.T].rProjectAllapot[PLAYER], c.state);
        EXPECT_EQ(Talalmanyok[r.T].rKutatasAktIdo[PLAYER], c.time_spent);
        // Cleared by hand, so that later tests do not find the player still researching.
        ResearchAktFejlesztett[PLAYER] = 0;
        TearDown();
    }
    // Without finished laboratories nothing is blocked and the story may come again.
    SetUp();
    // The same start as in the rows, but without the building of kind 15, which is enough for the
    // story to give up.
    own(4);
    put(1, 14);
    ResearchTransport r;
    r.set_up();
    start(131);
    EXPECT_FALSE(is_story_active(131, false));
    EXPECT_FALSE(finished(131));
    EXPECT_EQ(Talalmanyok[r.T].prerequisites[3], 4);
    ResearchAktFejlesztett[PLAYER] = 0;
}

TEST_F(RandomStories, TheFindOnAnUndiscoveredPlanetRewardsTheOfferedTechnology)
{
    own(2);
    // Everything is developed except invention 40, so the offer can only be that one.
    for (int t = 1; t <= INVENTIONS; ++t) Talalmanyok[t].rProjectAllapot[PLAYER] = STATE_DEVELOPED;
    Talalmanyok[40].rProjectAllapot[PLAYER] = STATE_AVAILABLE;
    std::memset(Talalmanyok[40].prerequisites, 0, sizeof Talalmanyok[40].prerequisites);
    st_bAddNewAzonosito(5, 11001);
    // -1 marks a planet the player has not discovered, which this story looks for.
    Bolygok[5].pFelderites[PLAYER] = -1;
    start(129);
    ASSERT_EQ(st_vGet(1291), 40);
    ASSERT_TRUE(is_story_active(129, false));
    // Invention 1 becomes researchable meanwhile: it is not the reward.
    Talalmanyok[1].rProjectAllapot[PLAYER] = STATE_AVAILABLE;
    std::memset(Talalmanyok[1].prerequisites, 0, sizeof Talalmanyok[1].prerequisites);
    int f = fleet_of(PLAYER, 1, 1, 5);
    // The find needs a visit and then two waits: the arrival starts the chain, and the counters
    // 1291 and 1292 have to stop in that order.
    on_fleet_arrived(f, TARGET_PLANET, 5);
    dispatch_fleet_arrival();
    counter_stops(1291);
    counter_stops(1292);
    EXPECT_TRUE(finished(129));
    EXPECT_EQ(Talalmanyok[40].rProjectAllapot[PLAYER], STATE_DEVELOPED);
    EXPECT_EQ(Talalmanyok[1].rProjectAllapot[PLAYER], STATE_AVAILABLE);
}

// In an exchange the deal adds 20 to the research bonus, in the other rows 0. Each ending, by
// dismissal or by a lapsed request, may take back only that part.
TEST_F(RandomStories, TheResearchAgreementTakesBackOnlyTheBonusesItGave)
{
    struct Case {
        const char* what;
        int deal;            // the answer to 1831
        int end_message, end_answer; // 0 answer: the message expires
        int bonus_while;     // ResearchBonus during the deal
    } cases[] = {
        {"exchange, dismissed", 4, 1832, 5, 20},
        {"exchange, not paid", 4, 1834, 0, 20},
        {"knowledge, dismissed", 7, 1832, 5, 0},
        {"knowledge, not paid", 9, 1832, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        own(1);
        for (int e = 1; e <= 8; ++e) BirodalomIsmeri[PLAYER][e] = 1;
        // Bonuses from elsewhere, set before the deal. If the story's end reset the fields to 0
        // instead of subtracting its share, the last three checks would fail.
        StoryAdat.ResearchBonus = 5;
        StoryAdat.ExtraLabs[1] = StoryAdat.ExtraLabs[2] = 1;
        start(183);
        ASSERT_TRUE(is_story_active(183, false));
        message_answered(1831, c.deal);
        EXPECT_EQ(StoryAdat.ResearchBonus, 5 + c.bonus_while);
        counter_stops(1831);
        // Message 1834 belongs to a later year: the first request has to be paid and the counter
        // stopped once more before it can expire.
        if (c.end_message == 1834) {
            message_answered(1832, 2);
            counter_stops(1831);
        }
        if (c.end_answer) {
            message_answered(c.end_message, c.end_answer);
        } else {
            on_message_expired(c.end_message);
        }
        EXPECT_TRUE(finished(183));
        EXPECT_EQ(StoryAdat.ResearchBonus, 5);
        EXPECT_EQ(StoryAdat.ExtraLabs[1], 1);
        EXPECT_EQ(StoryAdat.ExtraLabs[2], 1);
        TearDown();
    }
}

namespace {

// Hired fleets: the player is rich and strong enough for every offer.
struct Hire {
    // The stories number their parts alike: with story 176, counter 1769 brings the offer, message
    // 1761 is the offer, counter 1761 the paid time and message 1762 the yearly request. The tests
    // build these ids from the story's number.
    int32_t story;
    int answer, price, first_year, yearly;
};

// Called after own and before the story starts, since the offers depend on what the player has
// developed and owns.
void rich_and_strong()
{
    for (int t : {7, 9, 10, 11, 78}) Talalmanyok[t].rProjectAllapot[PLAYER] = STATE_DEVELOPED;
    empire_money[PLAYER] = EmpireMoney{};
    empire_money[PLAYER].money_shares[1] = 1;
    CHANGE_MONEY_LOGGED(PLAYER, -1, 1000000.0);
}

} // namespace

// Follows each hire from the offer through one renewal to its end. Story 184 stands twice: answer
// 2 pays two years at once, 720 days for 100000, and answer 3 one year for 50000. Both then cost
// 50000 a year.
TEST_F(RandomStories, HiredFleetsChargeTheirPricesAndLeaveWithOnlyTheirOwnShips)
{
    const Hire hires[] = {
        {176, 2, 3000, 360, 3000},     {177, 2, 8500, 360, 8500},    {179, 2, 17000, 360, 17000},
        {181, 5, 25000, 360, 25000},   {182, 2, 28000, 360, 28000},  {184, 2, 100000, 720, 50000},
        {184, 3, 50000, 360, 50000},
    };
    for (const Hire& h : hires) {
        // Gives 1842 and 1843 for the two rows of story 184, so a failure names the right one.
        SCOPED_TRACE(h.story * 10 + h.answer);
        SetUp();
        own(3);
        for (int e = 1; e <= 8; ++e) BirodalomIsmeri[PLAYER][e] = 1;
        rich_and_strong();
        // A strong fleet of the player's own, and a ship of another family.
        fleet_of(PLAYER, 3, 1, 20000);
        // It belongs to the player as well but carries the code of another family, so it must keep
        // both ships when the mercenaries leave.
        const int other = family_fleet(PLAYER, 2, 2, 1781);
        start(h.story);
        counter_stops(h.story * 10 + 9);
        double before = empire_money[PLAYER].money_balance;
        message_answered(h.story * 10 + 1, h.answer);
        // Measured as a difference, so only what the answer itself charges is compared.
        EXPECT_EQ(before - empire_money[PLAYER].money_balance, h.price);
        EXPECT_EQ(story_counter_days_left(h.story * 10 + 1), h.first_year);
        // The templates would fill the fleet with ships of the family's design.
        const int merc = family_fleet(PLAYER, 1, 3, h.story * 10 + 1);
        before = empire_money[PLAYER].money_balance;
        counter_stops(h.story * 10 + 1);
        message_answered(h.story * 10 + 2, 2);
        EXPECT_EQ(before - empire_money[PLAYER].money_balance, h.yearly);
        // A renewal lasts one year, also for the hire that began with two.
        EXPECT_EQ(story_counter_days_left(h.story * 10 + 1), 360);
        // Copying their design: they leave, and only their ships go, all into one new fleet of
        // the pirates (181's into one of the empire that sent them).
        const int new_owner = h.story == 181 ? st_vGet(1811) : 10;
        raise_story_special_event(25, merc, ShipList[ShipCount].design);
        EXPECT_FALSE(is_story_active(h.story, false));
        EXPECT_EQ(ships_in(merc), 0);
        EXPECT_EQ(ships_in(other), 2);
        std::vector<int> taken;
        for (int f = 1; f <= FleetCount; ++f)
            if (fleet_in_use(f) && ships_in(f) > 0 && Flottak[f].fTulaj == new_owner) taken.push_back(ships_in(f));
        // One entry of 3 means that the ships went together; had they been split up or left
        // behind, the list would differ.
        EXPECT_EQ(taken, std::vector<int>{3});
        TearDown();
    }
}

// A hundred days after the hire the empire that sent them asks after its mercenaries, once:
// keeping them or letting the question lapse costs 10 points with it, sending them home ends
// the story and gives the empire the fleet.
TEST_F(RandomStories, TheEmpireThatSentTheMercenariesAsksAfterThemOnce)
{
    // No answer of the message: it stands for letting the time limit pass.
    const int EXPIRES = 0;
    const int answers[] = {2, EXPIRES, 3};
    for (int answer : answers) {
        SCOPED_TRACE(answer);
        SetUp();
        own(3);
        for (int e = 1; e <= 8; ++e) BirodalomIsmeri[PLAYER][e] = 1;
        rich_and_strong();
        fleet_of(PLAYER, 3, 1, 20000);
        start(181);
        counter_stops(1819);
        const int e = st_vGet(1811);
        // At least 2, so the empire that sent them is not the player.
        ASSERT_GE(e, 2);
        message_answered(1811, 5);
        const int merc = family_fleet(PLAYER, 1, 3, 1811);
        std::snprintf(Flottak[merc].fNev, sizeof Flottak[merc].fNev, "Iron Wolves");
        // Cleared here, so the value checked below is only what this question changes.
        Viszony[e][PLAYER] = RelationRecord{};
        EXPECT_EQ(story_counter_days_left(1813), 100);
        // Created this late on purpose: the offer's messages are not recorded, and the list can be
        // compared as a whole.
        PostedMessages posted;
        counter_stops(1813);
        EXPECT_EQ(posted.posts(), (std::vector<std::pair<int, int>>{{1814, 30}}));
        EXPECT_EQ(posted.alias(1), "Iron Wolves");
        if (answer == EXPIRES)
            on_message_expired(1814);
        else
            message_answered(1814, answer);
        // Ten points, kept in hundredths. Keeping the fleet and letting the question lapse cost
        // the same; sending it home costs nothing.
        EXPECT_EQ(Viszony[e][PLAYER].vStoryViszony, answer == 3 ? 0 : -1000);
        EXPECT_EQ(finished(181), answer == 3);
        // Both sides are compared as one truth value: the fleet must be whole and the player's, or
        // else be neither only when it was sent home.
        EXPECT_EQ(ships_in(merc) == 3 && Flottak[merc].fTulaj == PLAYER, answer != 3) << "still hired";
        int theirs = 0;
        for (int f = 1; f <= FleetCount; ++f)
            if (fleet_in_use(f) && Flottak[f].fTulaj == e) theirs += ships_in(f);
        EXPECT_EQ(theirs, answer == 3 ? 3 : 0);
        TearDown();
    }
}

// The bonus is worked out anew at each war from the two fleets that meet. It does not add up:
// after 46 the next war gives 18.
TEST_F(RandomStories, HiredFleetsAddTheirBonusOnlyWhenTheyAreOneOfTheTwoFleets)
{
    own(3);
    for (int e = 1; e <= 8; ++e) BirodalomIsmeri[PLAYER][e] = 1;
    rich_and_strong();
    fleet_of(PLAYER, 3, 1, 20000);
    int fleets[2] = {};
    const int32_t families[2] = {181, 182};
    for (int i = 0; i < 2; ++i) {
        start(families[i]);
        counter_stops(families[i] * 10 + 9);
        // Answer 2 hires the fleet in both stories, which makes the later bonus valid.
        message_answered(families[i] * 10 + 1, 2);
        fleets[i] = family_fleet(PLAYER, 1 + i, 1, families[i] * 10 + 1);
    }
    const int stranger = fleet_of(2, 1, 1, 5);
    on_space_war_starting(fleets[0], fleets[1]);
    // 18 from the family of story 181 and 28 from that of story 182.
    EXPECT_EQ(StoryAdat.BattleHitBonus, 18 + 28);
    on_space_war_starting(fleets[0], stranger);
    EXPECT_EQ(StoryAdat.BattleHitBonus, 18);
    const int plain = fleet_of(PLAYER, 1, 1, 5);
    // Both hires are still running here, but neither of their fleets takes part.
    on_space_war_starting(plain, stranger);
    EXPECT_EQ(StoryAdat.BattleHitBonus, 0) << "a family fleet outside the war adds nothing";
    EXPECT_EQ(StoryAdat.BattleDamageBonus, 0);
}

TEST_F(RandomStories, BoughtExplorationDataChartsOnlyPlanetsNearTheKnownNeighbour)
{
    struct Case {
        const char* what;
        bool neighbour_known;
        int free_revealed;
    } cases[] = {
        {"the five free planets nearest the neighbour", true, 5},
        {"a neighbour the player has never seen: no free planet", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        own(1);
        start(185);
        const int e = st_vGet(1859);
        ASSERT_GE(e, 1);
        // The free planets lie in a row from the neighbour's, 10 apart.
        for (int p = 2; p <= 10; ++p) {
            Bolygok[p].pFelderites[PLAYER] = 0;
            // Planets 2 and 3 stand at 500, 4 at 510 and so on up to 10 at 570, so the order of
            // distance from the neighbour is the order of the numbers.
            Bolygok[p].px = 500.0f + 10.0f * static_cast<float>(std::max(0, p - 3));
            Bolygok[p].py = 500.0f;
        }
        for (int p = 2; p <= 3; ++p) {
            Bolygok[p].pTulaj = static_cast<uint8_t>(e);
            // 0 is a planet the player knows of, -1 one it has never seen. In the second row the
            // search therefore has no known planet of the neighbour to start from.
            Bolygok[p].pFelderites[PLAYER] = c.neighbour_known ? 0 : -1;
        }
        message_answered(1851, 2);
        int revealed = 0;
        for (int p = 4; p <= 10; ++p) revealed += Bolygok[p].pFelderites[PLAYER] == 1;
        EXPECT_EQ(revealed, c.free_revealed);
        // The first planet that must stay uncharted: 9 after five were revealed (4 to 8), or 4
        // when none were.
        EXPECT_EQ(Bolygok[4 + c.free_revealed].pFelderites[PLAYER], 0) << "the nearest first";
        for (int p = 2; p <= 3; ++p) EXPECT_EQ(Bolygok[p].pFelderites[PLAYER], c.neighbour_known ? 1 : -1);
        EXPECT_EQ(StoryAdat.ExtraLabs[0], 1);
        TearDown();
    }
}

// Both ways out are tried after one paid renewal, so the bonuses have to survive a year's end
// before they are taken away.
TEST_F(RandomStories, BattleTrainingBonusesLastWhileItIsPaid)
{
    for (bool expires : {false, true}) {
        SCOPED_TRACE(expires ? "the request expires" : "dismissed");
        SetUp();
        own(1);
        start(187);
        message_answered(1871, 2);
        EXPECT_EQ(StoryAdat.PermanentHitBonus, 15);
        EXPECT_EQ(StoryAdat.GroundDamageBonus, 20) << "the ground battle reads the training's bonus";
        counter_stops(1872);
        message_answered(1872, 2);
        // The renewal just paid runs out and brings the request again; this one is not paid.
        counter_stops(1872);
        if (expires)
            on_message_expired(1872);
        else
            message_answered(1872, 3);
        EXPECT_TRUE(finished(187));
        EXPECT_EQ(StoryAdat.PermanentHitBonus, 0);
        EXPECT_EQ(StoryAdat.PermanentDamageBonus, 0);
        EXPECT_EQ(StoryAdat.GroundDamageBonus, 0);
        TearDown();
    }
}

TEST_F(RandomStories, TheMarketDiscountWaitsForTheStorylines)
{
    own(1);
    // The first pass already ends the story, and it does so without entering it in the finished
    // list.
    start(192);
    EXPECT_FALSE(is_story_active(192, false));
    EXPECT_FALSE(finished(192)) << "it may be drawn again";
}

// The price is 8500 until the fleet has fought twice and 10000 afterwards. Automatic payment can
// be chosen earlier but takes effect only from the second battle.
TEST_F(RandomStories, TheMercenariesOfTwoBattlesAskMoreAndAutoPayOnlyFromThen)
{
    own(3);
    rich_and_strong();
    fleet_of(PLAYER, 3, 1, 20000);
    start(177);
    counter_stops(1779);
    message_answered(1771, 2);
    const int merc = family_fleet(PLAYER, 1, 2, 1771);
    // Lets a year run out and returns what it cost. With message 0 nothing is answered, so a
    // result above 0 is money taken without asking.
    auto paid_for_year = [&](int message, int answer) {
        const double before = empire_money[PLAYER].money_balance;
        counter_stops(1771);
        if (message) message_answered(message, answer);
        return before - empire_money[PLAYER].money_balance;
    };
    EXPECT_EQ(paid_for_year(1772, 2), 8500);
    // Reports the end of a space war in which the hired fleet was the listed one. Story value 1770
    // counts these battles.
    auto battle = [&] {
        BattleFleetEntry fleets[1] = {};
        fleets[0].birodalom = PLAYER;
        fleets[0].fleet = merc;
        on_space_war_ended(fleets, 1, 1);
    };
    battle();
    EXPECT_EQ(st_vGet(1770), 1);
    // Answer 4 chooses automatic payment, right after the first battle.
    message_answered(1774, 4);
    EXPECT_EQ(paid_for_year(0, 0), 0) << "one battle: still asked for, auto-pay waits";
    battle();
    EXPECT_EQ(st_vGet(1770), 2);
    EXPECT_EQ(paid_for_year(0, 0), 10000) << "two battles: the new price, paid without asking";
    EXPECT_TRUE(is_story_active(177, false));
}

TEST_F(RandomStories, DeclinedMercenariesServeAnotherEmpireOnlyWithADrawBelow70)
{
    int served = 0, runs = 0;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SetUp();
        own(3);
        // Empires 2 to 8 get planets 3 to 9, so that each of them could take the mercenaries.
        // Planet 3 passes from the player to empire 2.
        for (int e = 2; e <= 8; ++e) Bolygok[e + 1 > 10 ? 10 : e + 1].pTulaj = static_cast<uint8_t>(e);
        rich_and_strong();
        fleet_of(PLAYER, 3, 1, 20000);
        reseed_random_streams(seed);
        start(184);
        counter_stops(1849);
        // Fleets numbered above this count after the refusal are the ones that another empire
        // received.
        const int fleets = FleetCount;
        message_answered(1841, 4);
        EXPECT_TRUE(finished(184));
        served += FleetCount > fleets;
        ++runs;
        for (int f = fleets + 1; f <= FleetCount; ++f) {
            EXPECT_NE(Flottak[f].fTulaj, PLAYER);
            EXPECT_EQ(Flottak[f].fAzonosito, 0) << "an ordinary fleet of that empire";
        }
        TearDown();
    }
    // Twenty seeds have to show both outcomes, since one alone would also fit a story that ignores
    // the draw.
    EXPECT_GT(served, 0);
    EXPECT_LT(served, runs);
}

TEST_F(RandomStories, OnlyThePlayersFleetFindsTheTechnologyCache)
{
    own(1);
    // Leaves planet 6 as the only one besides the player's own that is known, so the cache can
    // only be placed there.
    for (int p = 2; p <= 10; ++p) Bolygok[p].pFelderites[PLAYER] = -1;
    Bolygok[6].pFelderites[PLAYER] = 0;
    // Near, but outside the radar.
    Bolygok[6].px = Bolygok[1].px + 100;
    Bolygok[6].py = Bolygok[1].py;
    for (int t = 1; t <= INVENTIONS; ++t) Talalmanyok[t].rProjectAllapot[PLAYER] = STATE_DEVELOPED;
    Talalmanyok[40].rProjectAllapot[PLAYER] = STATE_AVAILABLE;
    std::memset(Talalmanyok[40].prerequisites, 0, sizeof Talalmanyok[40].prerequisites);
    start(137);
    ASSERT_EQ(st_bSearch(1371, 1), 6);
    // The foreign fleet arrives first: if it could take the cache, the story would be over before
    // the player's fleet gets there.
    const int stranger = fleet_of(2, 1, 1, 5);
    on_fleet_arrived(stranger, TARGET_PLANET, 6);
    dispatch_fleet_arrival();
    EXPECT_TRUE(is_story_active(137, false)) << "another empire's fleet finds nothing";
    EXPECT_EQ(Talalmanyok[40].rProjectAllapot[PLAYER], STATE_AVAILABLE);
    const int own_fleet = fleet_of(PLAYER, 1, 1, 5);
    on_fleet_arrived(own_fleet, TARGET_PLANET, 6);
    dispatch_fleet_arrival();
    EXPECT_TRUE(finished(137));
    EXPECT_EQ(Talalmanyok[40].rProjectAllapot[PLAYER], STATE_DEVELOPED);
}

// The radar event ends the story in both rows. A planet nobody owns goes to the player; one that
// another empire took meanwhile keeps its owner.
TEST_F(RandomStories, TheIndependentPlanetJoinsWhenTheRadarFindsItUnowned)
{
    for (int owner : {0, 2}) {
        SCOPED_TRACE(owner);
        SetUp();
        own(1);
        for (int p = 2; p <= 10; ++p) Bolygok[p].pFelderites[PLAYER] = -1;
        Bolygok[7].pFelderites[PLAYER] = 0;
        start(139);
        ASSERT_EQ(st_bSearch(1391, 1), 7);
        // Changed after the story has chosen and marked the planet, so the owner is judged when
        // the radar reports it.
        Bolygok[7].pTulaj = static_cast<uint8_t>(owner);
        StoryEventFlags.flags[EV_PLANET_IN_RADAR] = 1;
        StoryEventFlags.RadarEventPlanet = 7;
        run_story_dispatcher(true);
        EXPECT_FALSE(is_story_active(139, false));
        EXPECT_EQ(Bolygok[7].pTulaj, owner ? owner : PLAYER);
        TearDown();
    }
}

TEST_F(RandomStories, TheLeftTechnologyIsOfferedAgainAndWithdrawnWhenThePlanetIsTaken)
{
    own(1);
    for (int p = 2; p <= 10; ++p) {
        // The others lie 600 to 1000 away from planet 1. Planet 4 is then moved to 120, which
        // makes it the one the story picks.
        Bolygok[p].px = Bolygok[1].px + 500 + 50 * p;
        Bolygok[p].py = Bolygok[1].py;
    }
    Bolygok[4].px = Bolygok[1].px + 120;
    PostedMessages posted;
    start(128);
    ASSERT_EQ(st_bSearch(1281, 1), 4);
    ASSERT_NE(st_vGet(1281), 0);
    counter_stops(1289);
    // Answer 4 leaves the technology for now and restarts the counter instead of ending the story.
    message_answered(1281, 4);
    EXPECT_EQ(story_counter_days_left(1289), 90) << "the offer comes again";
    counter_stops(1289);
    // The same offer again, never a message of its own.
    const std::vector<std::pair<int, int>> offers{{1281, 40}, {1281, 40}};
    // Compared as a whole list, with the time limits of 40 days, so an additional message would
    // fail too.
    EXPECT_EQ(posted.posts(), offers);
    EXPECT_EQ(st_vGet(1283), 1);
    auto new_day = [] {
        StoryEventFlags.flags[EV_NEW_DAY] = 1;
        run_story_dispatcher(true);
    };
    // A day on which the planet is still free changes nothing; only the next one, after empire 3
    // has taken it, withdraws the offer.
    new_day();
    EXPECT_TRUE(is_story_active(128, false));
    Bolygok[4].pTulaj = 3;
    new_day();
    EXPECT_TRUE(finished(128));
}

// What counts when the counter stops is how many spies are on this mission and, for a single one,
// the rank. Only one spy of rank 2 brings the knowledge home; two get home without it.
TEST_F(RandomStories, TheStorySpyMissionEndsByTheSpiesSentOnIt)
{
    struct Case {
        const char* what;
        int spies, rank;
        int status_after; // of the first spy
        bool learns;      // the player learns the target's inventions
    } cases[] = {
        {"nobody went", 0, 2, 0, false},
        {"two went: both come home", 2, 2, 1, false},
        {"a novice is lost", 1, 1, 0, false},
        {"a veteran comes home with the knowledge", 1, 2, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        own(1);
        // Met already (meeting an empire announces it with the data files' texts).
        for (int k = 1; k <= 8; ++k) BirodalomIsmeri[PLAYER][k] = 1;
        start(127);
        const int e = st_vGet(1271);
        ASSERT_GE(e, 1);
        ASSERT_LE(e, 8);
        Talalmanyok[30].rProjectAllapot[e] = STATE_DEVELOPED;
        // The flag for what the player knows of empire e's invention stands at PLAYER * 9 + e,
        // here 9 + e. It starts at 0, so that only the mission can set it.
        Talalmanyok[30].rKemkedeshezIsmeri[PLAYER * 9 + e] = 0;
        const int mission = 16; // the story's mission type
        // The spy tables are changed by hand, so the number of slots and the first spy are kept
        // and put back at the end of the row.
        const int slots = spy_slot_count[PLAYER];
        const KemTipus saved = spy_table[PLAYER][1];
        spy_slot_count[PLAYER] = std::max(slots, 2);
        for (int i = 1; i <= 2; ++i) {
            spy_table[PLAYER][i] = KemTipus{};
            // Status 3 is a spy out on a mission, 1 one at home. Those not sent also get another
            // mission type, so they must not be counted.
            spy_table[PLAYER][i].sStatusz = static_cast<int16_t>(i <= c.spies ? 3 : 1);
            spy_table[PLAYER][i].sKuldetes = static_cast<int16_t>(i <= c.spies ? mission : 4);
            spy_table[PLAYER][i].sRang = static_cast<uint8_t>(c.rank);
        }
        // With nobody sent, the first slot is emptied and has to stay empty, while the spy in the
        // second one is at home.
        if (c.spies == 0) spy_table[PLAYER][1].sStatusz = 0;
        counter_stops(1271);
        EXPECT_TRUE(finished(127));
        EXPECT_EQ(spy_table[PLAYER][1].sStatusz, c.status_after);
        if (c.spies == 2) {
            EXPECT_EQ(spy_table[PLAYER][2].sStatusz, 1);
        }
        // Experience is checked against 800 because only the successful veteran gets that much;
        // the spies of the other rows begin with a cleared record.
        EXPECT_EQ(spy_table[PLAYER][1].sXP >= 800, c.learns);
        EXPECT_EQ(Talalmanyok[30].rKemkedeshezIsmeri[PLAYER * 9 + e], c.learns ? 1 : 0);
        spy_table[PLAYER][1] = saved;
        spy_table[PLAYER][2] = KemTipus{};
        spy_slot_count[PLAYER] = slots;
        TearDown();
    }
}

// Twenty seeds vary the pair of empires. The player is number 1, so the valid numbers are 2 to 8.
TEST_F(RandomStories, TheMessageAboutTwoEmpiresNeverNamesThePlayer)
{
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SetUp();
        own(1);
        reseed_random_streams(seed);
        start(189);
        for (int32_t v : {1898, 1899}) {
            EXPECT_GE(st_vGet(v), 1);
            EXPECT_LE(st_vGet(v), 8);
            EXPECT_NE(st_vGet(v), PLAYER);
        }
        EXPECT_TRUE(is_story_active(189, false)) << "the story has no ending";
        TearDown();
    }
}

// Story 174's planet lost before the revolt is the story's loss; once the revolt has left it to
// nobody only the revolt's counter or a ground battle the player wins there ends the story.
TEST_F(RandomStories, TheUnrestEndsByTheLossOnlyBeforeTheRevolt)
{
    // The steps that can happen to the planet; a row lists them in order, and the last one must
    // end the story.
    enum Step { LOST, REVOLT, DAYS_PASS, BATTLE_WON };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int last_message;
    } cases[] = {
        {"lost before the revolt", {LOST}, 1742},
        {"revolt, then its counter", {REVOLT, LOST, DAYS_PASS}, 1746},
        {"revolt, then a battle won", {REVOLT, LOST, BATTLE_WON}, 1747},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        own(1);
        PostedMessages posted;
        start(174);
        const int p = st_bSearch(1741, 1);
        ASSERT_EQ(p, 1);
        for (Step s : c.steps) {
            // Checked before each step, so the loss after a revolt must not end the story: only
            // the step that follows it may.
            ASSERT_FALSE(finished(174));
            switch (s) {
            case LOST:
                // Only the owner is changed; the story notices it at its check on a new day.
                Bolygok[p].pTulaj = 3;
                StoryEventFlags.flags[EV_NEW_DAY] = 1;
                run_story_dispatcher(true);
                break;
            case REVOLT: counter_stops(1744); break;
            case DAYS_PASS: counter_stops(1745); break;
            case BATTLE_WON:
                // The battle is reported for a fleet of the player on this planet and as won, then
                // dispatched, much like a fleet's arrival.
                on_ground_battle_finished(create_fleet("Troops", PLAYER, 0, Bolygok[p].px, Bolygok[p].py, 0), p, true);
                dispatch_ground_battle_result();
                break;
            }
        }
        EXPECT_TRUE(finished(174));
        ASSERT_FALSE(posted.posts().empty());
        EXPECT_EQ(posted.posts().back().first, c.last_message);
        int losses = 0;
        // The loss message comes once when the planet is lost first, and not at all after the
        // revolt.
        for (const auto& m : posted.posts()) losses += m.first == 1742;
        EXPECT_EQ(losses, c.last_message == 1742 ? 1 : 0);
        TearDown();
    }
}

TEST_F(RandomStories, TheDiscontentedPlanetIsSoughtElevenTimesAYearApartThenGivenUp)
{
    own(3);
    // All three planets are known to the player and content: 400 is above the level the story
    // looks for, while the next test finds a planet at 349.
    for (int p = 1; p <= 3; ++p) Bolygok[p].pFelderites[PLAYER] = 1, Bolygok[p].pHangulat = 400;
    start(146);
    EXPECT_EQ(story_counter_days_left(1469), 10);
    // The first search comes after 10 days and the later ones a year apart. Value 1469 counts
    // them, under the same number as the counter.
    for (int search = 1; search <= 11; ++search) {
        counter_stops(1469);
        ASSERT_TRUE(is_story_active(146, false)) << "search " << search;
        EXPECT_EQ(story_counter_days_left(1469), 360) << "search " << search;
        EXPECT_EQ(st_vGet(1469), search);
    }
    // A planet of the player unknown to it does not count, however unhappy.
    Bolygok[2].pFelderites[PLAYER] = 0;
    // The only planet unhappy enough, but just made unknown, so the twelfth search is still an
    // empty one.
    Bolygok[2].pHangulat = 100;
    counter_stops(1469);
    EXPECT_TRUE(finished(146)) << "the twelfth empty search gives up";
}

TEST_F(RandomStories, TheDiscontentedPlanetFoundIsToldTwoDaysLater)
{
    own(3);
    for (int p = 1; p <= 3; ++p) Bolygok[p].pFelderites[PLAYER] = 1, Bolygok[p].pHangulat = 400;
    PostedMessages posted;
    start(146);
    // Lowered after the start, so the first search already finds planet 3 and no year is waited.
    Bolygok[3].pHangulat = 349;
    counter_stops(1469);
    // The find marks the planet at once, but the player is told only when counter 1461 stops two
    // days later.
    EXPECT_EQ(st_bSearch(1461, 1), 3) << "the discontented planet is marked";
    EXPECT_EQ(story_counter_days_left(1461), 2);
    counter_stops(1461);
    ASSERT_FALSE(posted.posts().empty());
    EXPECT_EQ(posted.posts().back().first, 1461);
    EXPECT_EQ(PostedMessages::alias(1), Bolygok[3].pNev);
    EXPECT_EQ(story_counter_days_left(1462), 30);
    counter_stops(1462);
    EXPECT_TRUE(is_story_active(146, false)) << "after the message it waits, never ending";
}

TEST_F(RandomStories, TheDemandCostsByTheAnswersThatPay)
{
    own(1);
    struct Case {
        // A row may hold a chain of answers, and its price is the sum of the whole chain: 3 to
        // message 1882 is followed by 2 to 1884, together 45000.
        std::vector<std::pair<int, int>> answers; // message, answer
        int paid;
        bool ended;
    } cases[] = {
        {{{1881, 3}}, 20000, true},
        {{{1881, 6}}, 20000, true},
        {{{1882, 2}}, 45000, false},
        {{{1882, 6}}, 45000, false},
        {{{1882, 3}, {1884, 2}}, 45000, false},
        {{{1882, 5}}, 0, false},
    };
    for (const Case& c : cases) {
        SetUp();
        own(1);
        // The record is emptied, yet the full sum is expected: unlike the service and technology
        // offers above, the demand is not limited to what the player has.
        empire_money[PLAYER] = EmpireMoney{};
        empire_money[PLAYER].money_shares[1] = 1;
        start(188);
        // Taken after the start, so only the answers are measured.
        const double before = empire_money[PLAYER].money_balance;
        for (const auto& [message, answer] : c.answers) message_answered(message, answer);
        EXPECT_EQ(before - empire_money[PLAYER].money_balance, c.paid) << c.answers.front().first << "/" << c.answers.front().second;
        EXPECT_EQ(finished(188), c.ended) << c.answers.front().first << "/" << c.answers.front().second;
        TearDown();
    }
}

TEST_F(RandomStories, TheEscortToAnEmpireWithoutAKnownPlanetEndsByItsOwnCheck)
{
    // Has to exist before the story starts, because the check writes its message to the log during
    // the first pass.
    lstest::LogToTempDir logs;
    own(1);
    // Takes empires 3 to 8 out of the game, and nobody but the player has been given a planet, so
    // there is no target for the escort.
    for (int e = 3; e <= 8; ++e) BirodalomEl[e] = 0;
    start(102);
    EXPECT_FALSE(is_story_active(102, false));
    // The logged text names the check that failed (b2), so a story that ended for another reason
    // does not pass.
    EXPECT_TRUE(logs.contains("storyerr.!", "102: check failed in file st_rnd at line 297 (b2)."))
        << logs.file("storyerr.!");
}
