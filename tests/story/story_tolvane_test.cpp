// The Tolvane series: the Traders' convoys and what happens to them, the three ways to the
// upgrade trader (one per game), and the events on the player's planets and research.
#include "story_galaxy_fixture.h"

#include "empire/spy.h"
#include "gamestate/galaxy.h"
#include "gamestate/infos.h"
#include "gamestate/money.h"
#include "gamestate/research.h"
#include "gamestate/units.h"
#include "base/vocab.h"
#include "spacebattle/spacewar.h"
#include "story/story_world.h"

#include <cmath>
#include <cstring>

namespace {

// Starts stories 301 to 316 by number in a small galaxy, pushes them on by hand through stopped
// counters, message answers, battles, arrivals and new days, and reads back fleets, money, story
// values and planet fields. All that state is global, so SetUp and TearDown clear what the stories
// leave behind, and a test that changes further tables puts them back itself. The helpers place
// convoys of empire 9 and fleets of empire 1, and report finished space wars. Several tests run a
// second scenario after clear_story_lists, with fleets from the first still standing.
class Tolvane : public storytest::SmallGalaxy {
protected:
    // The base set-up runs first so that the values written here stand; TearDown goes the other
    // way and clears its own tables before the base. RadarFleet and ResearchBonus start at 0
    // because tests below expect to find 0 there again.
    void SetUp() override
    {
        SmallGalaxy::SetUp();
        reset_unit_tables();
        StoryAdat.RadarFleet = 0;
        StoryAdat.ResearchBonus = 0;
        CampaignNumber = 1;
    }
    void TearDown() override
    {
        reset_unit_tables();
        CampaignNumber = 0;
        SmallGalaxy::TearDown();
    }
    // A convoy of the Traders at x (planet 1, the player's, stands at x 40).
    static int convoy(float x, int16_t id = 10001)
    {
        // The fleet is made with story id 0 and gets its own id afterwards. Stories may replace
        // that id with a tag such as 3031, so the tests tell a tagged convoy from a released one
        // by it.
        int f = create_fleet("Convoy", 9, 0, x, 10, 1);
        Flottak[f].fAzonosito = id;
        return f;
    }
    // Same y as the convoys, so distances between these fleets are plain differences in x.
    static int own_fleet(float x) { return create_fleet("Own", 1, 0, x, 10, 1); }
    struct Side {
        int empire, fleet;
    };
    // A space war of these fleets ends; the winner's side keeps its fleets.
    static void war_ends(std::initializer_list<int> fleets, int winner)
    {
        // Room for eight fleets; each call here passes two. Entries past n stay zeroed.
        BattleFleetEntry entries[8] = {};
        int n = 0;
        for (int f : fleets) {
            BattleFleetEntry& e = entries[n++];
            std::snprintf(e.name, sizeof e.name, "%s", Flottak[f].fNev);
            e.birodalom = Flottak[f].fTulaj;
            e.fleet = f;
            // Owner and story id are copied as they stand at the call, so a tag that a story has
            // already put on the convoy, such as 3041, is the one the war reports.
            e.story_id = Flottak[f].fAzonosito;
        }
        // The winner is not an argument of on_space_war_ended, so the global has to be set before
        // the call.
        last_space_battle_winner = winner;
        on_space_war_ended(entries, n, 1);
    }
};

} // namespace

// With planet 1 at x 40 the convoys are 90, 40 and 110 away. The one at 90 would be the nearest
// beyond 60, but it is the one that fought, so the choice falls on the one at 110.
TEST_F(Tolvane, AConvoyTurnsOnThePlayerOnlyAfterABattleWithATrader)
{
    const int dead = convoy(130, 10001), near = convoy(80, 10002), far = convoy(150, 10003);
    const int player = own_fleet(40), pirate = create_fleet("Pirate", 10, 0, 40, 10, 1);
    start(301);
    war_ends({player, pirate}, 1);
    EXPECT_EQ(st_vGet(3011), 0) << "no trader in the battle";
    war_ends({player, dead}, 1);
    EXPECT_EQ(st_vGet(3011), 1);
    EXPECT_EQ(Flottak[far].fAzonosito, 3011) << "the nearest convoy farther than 60 from the player's planets";
    EXPECT_EQ(Flottak[near].fAzonosito, 10002) << "40 away: too near";
    EXPECT_EQ(Flottak[dead].fAzonosito, 10001) << "never the dead convoy";
    EXPECT_FALSE(Flottak[far].display_flags & fBarat);
    EXPECT_TRUE(Flottak[far].display_flags & fNeveLatszik);
    EXPECT_EQ(Flottak[far].fMozgasTipus, MOVE_ATTACK);
    // For an attack on a fleet, fCelX holds the target's fleet number instead of a coordinate,
    // hence the cast.
    EXPECT_EQ(static_cast<int>(Flottak[far].fCelX), player);
    EXPECT_EQ(story_counter_days_left(3011), 10);
    remove_fleet_units(player);
    counter_stops(3011);
    EXPECT_TRUE(finished(301)) << "nobody left to hunt";
}

// Story 302 ends unpaid because pirates beat the convoy; story 304 pays 36000 because the player's
// own fleet did.
TEST_F(Tolvane, AConvoyDefeatPaysOnlyThePlayerWhoFoughtIt)
{
    const int c = convoy(100), pirate = create_fleet("Pirate", 10, 0, 100, 10, 1);
    start(302);
    EXPECT_EQ(st_vGet(3021), 10001);
    EXPECT_TRUE(Flottak[c].display_flags & fNeveLatszik);
    war_ends({c, pirate}, 10);
    EXPECT_FALSE(fleet_in_use(c)) << "the beaten convoy is gone";
    EXPECT_TRUE(finished(302)) << "no reward for others' wars";

    // The first convoy is gone by now, so the new one is the only convoy story 304 can find.
    clear_story_lists();
    const int c2 = convoy(100, 10005), own = own_fleet(100);
    start(304);
    ASSERT_EQ(Flottak[c2].fAzonosito, 3041);
    const double before = available_money(1, 0);
    war_ends({c2, own}, 1);
    EXPECT_EQ(available_money(1, 0) - before, 36000);
    EXPECT_TRUE(finished(304));
    start_story(305, false);
    start(304);
    EXPECT_FALSE(is_story_active(304, false)) << "305 running keeps 304 out";
}

TEST_F(Tolvane, AStoppedConvoyCountsOnlyAnArrivalAtItself)
{
    const int c = convoy(100);
    // Planet 5 is the convoy's destination before the story stops it, so the last check on fCelX
    // can show that it travels on to the same place.
    Flottak[c].fCelX = 5;
    // This convoy is 160 from planet 1 and the first is 60, so the nearer one is expected to be
    // stopped.
    convoy(200, 10002);
    start(303);
    counter_stops(3031);
    ASSERT_EQ(Flottak[c].fAzonosito, 3031) << "60 from the player's planets";
    EXPECT_EQ(story_counter_days_left(3032), 240);
    const int own = own_fleet(40);
    arrive(own, 5);
    EXPECT_TRUE(is_story_active(303, false)) << "at the convoy's planet is not at the convoy";
    const double before = available_money(1, 0);
    // The target is now the fleet itself. The arrival at planet 5 above carried the convoy's
    // destination and still left the story running.
    on_fleet_arrived(own, TARGET_FLEET, c);
    dispatch_fleet_arrival();
    EXPECT_EQ(available_money(1, 0) - before, 10000);
    EXPECT_EQ(Flottak[c].fAzonosito, 10001);
    EXPECT_EQ(static_cast<int>(Flottak[c].fCelX), 5) << "on to its planet";
    EXPECT_TRUE(finished(303));

    clear_story_lists();
    // At x 90 this convoy is 50 from planet 1, nearer than the first one's 60, and it is the one
    // tagged.
    const int d = convoy(90, 10007);
    start(303);
    counter_stops(3031);
    ASSERT_EQ(Flottak[d].fAzonosito, 3031);
    remove_fleet_units(d);
    // A fleet search that finds nothing gives 0, so an order sent without a check would land in
    // record 0. The whole record is compared to catch a change in any field.
    const FleetRecord fleet0 = Flottak[0];
    counter_stops(3032);
    EXPECT_EQ(std::memcmp(&fleet0, &Flottak[0], sizeof fleet0), 0) << "no fleet 0 sent anywhere";
    EXPECT_TRUE(finished(303)) << "the convoy destroyed while it waited";
}

// Answer 3 buys 1440 days of sight for 14000. When they run out the contract is not dropped at
// once but gets 10 more days, and the two endings after that must both clear RadarFleet.
TEST_F(Tolvane, TheRadarContractLastsWhileItsStoryRuns)
{
    const int c = convoy(100);
    start(305);
    ASSERT_EQ(st_vGet(3051), 10001);
    const double before = available_money(1, 0);
    on_message_selected(3051, 3);
    EXPECT_EQ(before - available_money(1, 0), 14000);
    EXPECT_EQ(StoryAdat.RadarFleet, c);
    EXPECT_EQ(story_scout_fleet, c) << "the convoy sees for the player";
    EXPECT_EQ(story_counter_days_left(3051), 1440);
    counter_stops(3051);
    EXPECT_EQ(story_counter_days_left(3051), 10) << "on until the convoy hides";
    end_story(305, true);
    EXPECT_EQ(StoryAdat.RadarFleet, 0) << "ended from outside: the undo record clears it";
    EXPECT_EQ(story_scout_fleet, 0);

    clear_story_lists();
    start(305);
    on_message_selected(3051, 3);
    // Empire 10 stands for the pirates in these tests. No event tells the story of the new owner;
    // it notices on the next new day.
    Flottak[c].fTulaj = 10;
    new_day();
    EXPECT_EQ(StoryAdat.RadarFleet, 0);
    EXPECT_TRUE(finished(305)) << "the convoy no longer a trader's";
}

TEST_F(Tolvane, TheFirstWayToTheTraderShutsTheOthers)
{
    // In the last row 311 starts with only three planets and ends at once, yet it still sets value
    // 3099 and so shuts out 309 and 310.
    struct Case {
        int first;
        int planets;
    } cases[] = {{309, 5}, {310, 5}, {311, 5}, {311, 3}};
    for (const Case& c : cases) {
        clear_story_lists();
        // Value 3099 left over from the previous row would keep this row's first story from
        // starting.
        StoryValueTable.count = 0;
        // The owners and the planet count are separate records, so both are set to the same
        // number.
        for (int p = 1; p <= 5; ++p) Bolygok[p].pTulaj = p <= c.planets ? 1 : 0;
        BirodalomHanyBolygo[1] = c.planets;
        spy_slot_count[1] = 0;
        start(c.first);
        EXPECT_EQ(st_vGet(3099), 1) << c.first;
        EXPECT_EQ(is_story_active(c.first, false), c.planets > 3) << c.first;
        for (int other : {309, 310, 311}) {
            if (other == c.first) continue;
            start(other);
            EXPECT_FALSE(is_story_active(other, false)) << c.first << " then " << other;
        }
        if (c.first == 310) {
            on_message_selected(3092, 4);
            EXPECT_TRUE(finished(310)) << "the hired spy refused";
            EXPECT_EQ(st_vGet(3099), 1) << "the gate stays taken";
        }
    }
}

TEST_F(Tolvane, TheHiredSpyFillsTheLastFreeSlot)
{
    ot2test::TempDir dir;
    ot2test::write_file("text/uzenet.txt", "  102New agent: %1\r\n");
    // With 12 spies the table is full and story 310 ends at its start; with 11 the hired spy must
    // get slot 12.
    for (int count : {12, 11}) {
        clear_story_lists();
        StoryValueTable.count = 0;
        // The pass with 12 spies fills slot 12. Without clearing the whole row, the pass with 11
        // would find an old spy there.
        std::memset(static_cast<void*>(spy_table[1]), 0, sizeof spy_table[1]);
        spy_slot_count[1] = count;
        for (int s = 1; s <= count; ++s) spy_table[1][s].sStatusz = 1, std::strcpy(spy_table[1][s].sNev, "Agent");
        start(310);
        EXPECT_EQ(is_story_active(310, false), count < 12) << count;
        if (count == 12) continue;
        on_message_selected(3092, 2);
        EXPECT_EQ(spy_slot_count[1], 12);
        EXPECT_EQ(spy_table[1][12].sKuldetes, 4);
        EXPECT_GE(spy_table[1][12].sXP, 500);
        // Whether story 404 is still waiting, running or already over depends on how far the
        // dispatcher has got, so each of the three counts as started.
        EXPECT_TRUE(is_story_active(404, false) || story_list_contains(PendingStoryStartList, 404) ||
                    story_list_contains(FinishedStoryList, 404));
        // The stopped counter only empties the spy's slot; story 310 itself closes on the
        // following new day.
        counter_stops(3101);
        EXPECT_EQ(spy_table[1][12].sStatusz, 0) << "the spy's time is up";
        new_day();
        EXPECT_TRUE(finished(310));
    }
}

TEST_F(Tolvane, ThePiratesOfTheRescueStandOppositeTheTrader)
{
    // Four planets, since 311 ends at once with three.
    for (int p = 1; p <= 4; ++p) Bolygok[p].pTulaj = 1;
    BirodalomHanyBolygo[1] = 4;
    start(311);
    const int trader = st_fSearch(4041, 1), pirates = st_fSearch(3111, 1);
    ASSERT_GT(trader, 0);
    ASSERT_GT(pirates, 0);
    const int p = StoryFleetPlacement.planet;
    // The pirates are expected at the planet's mirror image through the recorded placement: with
    // the planet at x 40 and the placement at x 60, they stand at 80.
    EXPECT_EQ(static_cast<int>(Flottak[pirates].fX), 2 * StoryFleetPlacement.x - static_cast<int>(Bolygok[p].px));
    EXPECT_EQ(static_cast<int>(Flottak[pirates].fY), 2 * StoryFleetPlacement.y - static_cast<int>(Bolygok[p].py));
    EXPECT_EQ(Flottak[pirates].fTulaj, 10);
}

TEST_F(Tolvane, PlanetEventsNeedAPlanetOfThePlayer)
{
    Bolygok[1].pTulaj = 0;
    // With no planet of the player to find, a search gives 0; the copy shows whether a story then
    // wrote to record 0.
    const BolygoTipus planet0 = Bolygok[0];
    for (int story : {312, 313, 314}) {
        start(story);
        EXPECT_TRUE(finished(story)) << story << ": ends by its check";
    }
    EXPECT_EQ(std::memcmp(&planet0, &Bolygok[0], sizeof planet0), 0) << "planet 0 untouched";
    EXPECT_EQ(PlanetStoryIdTable.count, 0);

    Bolygok[1].pTulaj = 1;
    clear_story_lists();
    start(312);
    ASSERT_EQ(st_bSearch(3121, 1), 1);
    // Answer 3 keeps the story alive. When counter 3120 stops, the offer returns as message 3121,
    // and its answer 2 costs 2000.
    on_message_selected(3120, 3);
    counter_stops(3120);
    const double before = available_money(1, 0);
    on_message_selected(3121, 2);
    EXPECT_EQ(before - available_money(1, 0), 2000) << "the repeated offer takes the same answers";
    EXPECT_TRUE(planet_has_info(1, 3120));
    EXPECT_TRUE(finished(312));
}

// Without a laboratory, counter 3151 starts again for 10 days and the bonus stays 0. One
// laboratory level above 0 is enough for the slowdown of -30, which counter 3150 takes back.
TEST_F(Tolvane, ResearchSlowsOnlyWhileTheLabsWork)
{
    LaborSzint[1][1] = LaborSzint[1][2] = LaborSzint[1][3] = 0;
    ResearchAktFejlesztett[1] = 5;
    start(315);
    counter_stops(3151);
    EXPECT_EQ(StoryAdat.ResearchBonus, 0);
    EXPECT_EQ(story_counter_days_left(3151), 10) << "no lab: asked again";
    LaborSzint[1][2] = 1;
    counter_stops(3151);
    EXPECT_EQ(StoryAdat.ResearchBonus, -30);
    counter_stops(3150);
    EXPECT_EQ(StoryAdat.ResearchBonus, 0);
    EXPECT_TRUE(finished(315));
    // The class's own TearDown does not touch these two tables, so the test restores them.
    LaborSzint[1][2] = 0;
    ResearchAktFejlesztett[1] = 0;
}

TEST_F(Tolvane, ARadarChangeEndsOnAPlanetLost)
{
    start(316);
    EXPECT_TRUE(finished(316)) << "no planet with radar";
    clear_story_lists();
    Bolygok[1].pRadarRange = 3;
    start(316);
    EXPECT_EQ(Bolygok[1].pRadarRange, 2);
    // The planet changes hands while its range is lowered from 3 to 2. The end must leave 0,
    // neither the lowered nor the earlier range.
    Bolygok[1].pTulaj = 2;
    counter_stops(3161);
    EXPECT_EQ(Bolygok[1].pRadarRange, 0);
    EXPECT_TRUE(finished(316));
}

TEST_F(Tolvane, TheWormholeSoldIsOneNotYetSeenWithBothEnds)
{
    // Fills wormhole w from nothing. Fleet 0 at an end means that end is missing, and the zero
    // field is set once the end has been seen.
    auto wormhole = [](int w, int fleet_a, int fleet_b, bool seen_a, bool seen_b) {
        Wormholes[w] = {};
        Wormholes[w].ends[0].fleet = static_cast<int16_t>(fleet_a);
        Wormholes[w].ends[1].fleet = static_cast<int16_t>(fleet_b);
        Wormholes[w].ends[0].zero = seen_a;
        Wormholes[w].ends[1].zero = seen_b;
    };
    const int a = create_fleet("End", 0, 0, 0, 0, 0), b = create_fleet("End", 0, 0, 50, 0, 0);
    const int c = create_fleet("End", 0, 0, 100, 0, 0), d = create_fleet("End", 0, 0, 150, 0, 0);
    const int saved_count = WormholeCount;
    WormholeCount = 3;
    wormhole(1, a, b, true, true); // both ends seen: nothing to sell
    wormhole(2, c, 0, false, false); // an end missing
    // One seen end does not rule a wormhole out; only a pair with both ends seen has nothing left
    // to sell.
    wormhole(3, c, d, true, false);
    const double before = available_money(1, 0);
    start(307);
    EXPECT_EQ(st_vGet(3071), 3) << "the only wormhole worth selling";
    on_message_selected(3071, 4);
    EXPECT_EQ(before - available_money(1, 0), 12000);
    EXPECT_TRUE(Wormholes[3].ends[0].zero && Wormholes[3].ends[1].zero);
    EXPECT_TRUE(Flottak[c].display_flags & fMindigLathato);
    EXPECT_TRUE(Flottak[d].display_flags & fMindigLathato);
    EXPECT_TRUE(finished(307));

    wormhole(3, c, d, true, true);
    start(307);
    EXPECT_FALSE(is_story_active(307, false)) << "nothing left to sell: it ends at once";
    for (int w = 1; w <= 3; ++w) Wormholes[w] = {};
    WormholeCount = saved_count;
}

TEST_F(Tolvane, TheMarkedPlanetsOfAnEmpireShowUntilLostOrTheirTimeIsUp)
{
    Bolygok[3].pTulaj = 2;
    Bolygok[5].pTulaj = 2;
    empire_names[2] = "Vandel";
    const double before = available_money(1, 0);
    start(308);
    EXPECT_EQ(st_vGet(3081), 2) << "empires 1, 3 and 5 are never the one";
    on_message_selected(3081, 2);
    EXPECT_EQ(before - available_money(1, 0), 2000);
    // Two planets to mark among a hundred draws: each once.
    for (int p : {3, 5}) {
        EXPECT_TRUE(planet_has_info(p, -3081)) << p;
        EXPECT_EQ(Bolygok[p].pRadarRange, 4) << p;
    }
    // The draw decides which planet gets id 3081 and which 3082, so only their presence is
    // checked. There is no third planet for 3083.
    EXPECT_NE(st_bSearch(3081, 1), 0);
    EXPECT_NE(st_bSearch(3082, 1), 0);
    EXPECT_EQ(st_bSearch(3083, 1), 0);
    EXPECT_EQ(story_counter_days_left(3082), 90);
    // Losing a planet removes its own mark and radar range on the next new day, while planet 3
    // keeps both until counter 3082 stops.
    Bolygok[5].pTulaj = 1;
    new_day();
    EXPECT_FALSE(planet_has_info(5, -3081)) << "a planet the empire lost is no longer marked";
    EXPECT_EQ(Bolygok[5].pRadarRange, 0);
    EXPECT_TRUE(planet_has_info(3, -3081));
    counter_stops(3082);
    EXPECT_FALSE(planet_has_info(3, -3081));
    EXPECT_EQ(Bolygok[3].pRadarRange, 0);
    EXPECT_TRUE(finished(308));
}

TEST_F(Tolvane, AFailedCheckNamesItsLineAndTextAndEndsTheStory)
{
    spy_slot_count[1] = 0;
    // Each row gives a story, the change that breaks its first condition, and the text expected
    // for it.
    expect_failed_checks({
        {309, [] { set_story_value(3099, 1); }, "309: check failed in file st_tolvane at line 525 (!st_vGet(3099))."},
        {310, [] { spy_slot_count[1] = SPY_SLOTS; },
         "310: check failed in file st_tolvane at line 565 (OsszHanyKem[EN]<MAXHANYKEM)."},
        {311, [] { set_story_value(3099, 1); }, "311: check failed in file st_tolvane at line 654 (!st_vGet(3099))."},
        {313, [] { Bolygok[1].pTulaj = 0; }, "313: check failed in file st_tolvane at line 796 (b)."},
        {314, [] { Bolygok[1].pTulaj = 0; }, "314: check failed in file st_tolvane at line 817 (b)."},
    });
    // The row for 310 leaves the spy count at SPY_SLOTS, so it is set back to 0.
    spy_slot_count[1] = 0;
}

TEST_F(Tolvane, TheMarkingOfAnEmpireWithoutAKnownPlanetEndsTheStoryAtOnce)
{
    Bolygok[3].pTulaj = 2;
    // A value of -1 hides the planet from empire 1. Story 308 still picks empire 2; only the
    // answer starts the search for planets, which finds none, so counter 3082 never runs.
    Bolygok[3].pFelderites[1] = -1;
    start(308);
    ASSERT_EQ(st_vGet(3081), 2);
    on_message_selected(3081, 2);
    EXPECT_TRUE(finished(308)) << "the search for its planets finds none";
    EXPECT_FALSE(is_story_counter_running(3082));
}
