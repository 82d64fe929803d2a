// The random stories of traders chased by pirates, bought planet positions, pirate deals and
// requests for help, the shape changers, and the special ships: the lent fleet, the improved
// design, the passing fleet and the special ship offers.
#include "random_stories_fixture.h"

#include "info/messages.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <set>

namespace {

// Plays stories by hand and checks what they leave behind: a test lays out planets, money and
// relations, starts a story, then feeds it answers, stopped counters, arrivals, battles or new
// days and reads the results. The game state is global, so table-driven tests call SetUp and
// TearDown around each case. The layout has to be ready before the start, because a story picks
// its planets, empires and fleets from it. One number can name a message, a fleet, a planet, a
// counter, a flag and a value at once; which is meant depends on the function it is passed to.
void undiscovered_planet_and_neighbours();

// Adds to the base fixture what these stories share: known empires, filled design lists, exact
// money and relations, and events sent the way the game sends them. The event helpers run the
// dispatcher themselves, so a test can check results on the very next line.
class DealStories : public RandomStories {
protected:
    void SetUp() override
    {
        RandomStories::SetUp();
        // Index 0 is skipped, since empires are numbered from 1. The mark is also set for the
        // player's own number.
        for (int e = 1; e <= 8; ++e) BirodalomIsmeri[PLAYER][e] = 1;
        // The standard designs fill the first 40 slots; story designs come after them.
        for (int owner : {PLAYER, 2, 3, 9, 10})
            while (DesignCount[owner] < 39) {
                // The loop ends because each new design raises DesignCount. Owners 9 and 10 are
                // included because the stories also make designs for the traders' and pirates'
                // side.
                const int d = new_design(owner, 0);
                Tervek[owner][d].tTipus = 1;
            }
    }
    // Empire 2 gets planet 5, unknown to the player, beside its other one; empires 3 to 8 are
    // gone (with two planets only empire 2 keeps the story going).
    void empire_two_alone_with_two_planets()
    {
        // The helper runs first because it gives planet 3 to empire 2 and marks planet 5 with -1;
        // the lines below then overwrite that mark with 0 and add planet 5 as the second planet.
        // The other empires keep their planets and are merely marked as not living, so tests using
        // this layout set BirodalomEl back to true for 3 to 8 before they tear down.
        undiscovered_planet_and_neighbours();
        Bolygok[5].pTulaj = 2;
        Bolygok[5].pFelderites[PLAYER] = 0;
        ++BirodalomHanyBolygo[2];
        for (int e = 3; e <= 8; ++e) BirodalomEl[e] = false;
    }
    static double balance() { return empire_money[PLAYER].money_balance; }
    static void give_money(double amount)
    {
        // The whole record is replaced first, so the balance afterwards is exactly the amount and
        // not an addition to earlier money. Tests compare with figures such as 100000 - 6000 and
        // depend on this.
        empire_money[PLAYER] = EmpireMoney{};
        empire_money[PLAYER].money_shares[1] = 1;
        CHANGE_MONEY_LOGGED(PLAYER, -1, amount);
    }
    // Reads the empire's record about the player, not the player's about the empire; the two
    // directions are separate entries of Viszony. Tests clear that entry beforehand so that the
    // number is the sum of the story's own changes.
    static int relation_of(int e) { return Viszony[e][PLAYER].vStoryViszony; }
    // Planet p belongs to empire e.
    static void give(int p, int e)
    {
        Bolygok[p].pTulaj = e;
        // The planet count is kept apart from the owner field, so both must change together or the
        // empire would own a planet that its count does not show.
        ++BirodalomHanyBolygo[e];
    }
    // A space war has ended between the sides (empire, fleet, story id), won by `winner`.
    static void war_ended(std::initializer_list<std::array<int, 3>> sides, int winner)
    {
        // The list is rebuilt from entry 0, so no side of an earlier battle remains in it. A fleet
        // that was lost may still be named here, which is how tests report a battle that destroyed
        // it.
        SpaceWarParticipantCount = 0;
        for (const auto& s : sides) {
            BattleFleetEntry& b = SpaceWarParticipants[SpaceWarParticipantCount++];
            b = {};
            b.birodalom = s[0], b.fleet = s[1], b.story_id = s[2];
        }
        last_space_battle_winner = winner;
        // The participants and the winner have to be in place before the flag is raised, because
        // the dispatcher runs the stories at once. The flag is lowered afterwards so that a later
        // dispatcher run, for a new day for example, does not report the same war again.
        StoryEventFlags.flags[EV_SPACE_WAR_ENDED] = 1;
        run_story_dispatcher(true);
        StoryEventFlags.flags[EV_SPACE_WAR_ENDED] = 0;
    }
    static void arrive(int fleet, int planet)
    {
        // Arrival takes two steps: the first call records which fleet reached which planet, the
        // second passes it on to the stories. The fleet is not moved to the planet beforehand.
        on_fleet_arrived(fleet, TARGET_PLANET, planet);
        dispatch_fleet_arrival();
    }
    static void new_day_passes()
    {
        // Raised for a single dispatcher run and lowered again, so one call counts as one day. It
        // does not stand in for counter_stops, which tests use to end a counter.
        StoryEventFlags.flags[EV_NEW_DAY] = 1;
        run_story_dispatcher(true);
        StoryEventFlags.flags[EV_NEW_DAY] = 0;
    }
    static int fleet_count_of(int owner)
    {
        int n = 0;
        // Fleets are numbered from 1 and slots are reused, so the owner alone is not enough: a
        // slot that is not in use may still carry an old owner.
        for (int f = 1; f <= FleetCount; ++f) n += fleet_in_use(f) && Flottak[f].fTulaj == owner;
        return n;
    }
    static int ships_of_design(int fleet, int design)
    {
        int n = 0;
        // Design numbers belong to an owner's own list, so the caller must pass a number taken
        // from the list of the fleet's owner.
        for (int i = 1; i <= ShipCount; ++i) n += ShipList[i].fleet == fleet && ShipList[i].design == design;
        return n;
    }
};

} // namespace

// ---- 108, 124 ----------------------------------------------------------------------------------

TEST_F(DealStories, ThePiratesCatchingTheTraderCallOnlyAPlayersFleetCloserThanSevenAndAHalf)
{
    // The two distances sit on either side of the limit: 7*7 + 0*0 = 49 brings the attack, 7*7 +
    // 1*1 = 50 does not.
    struct Case {
        const char* what;
        int dx, dy; // the player's fleet from the pirates; 0, 0: none
        bool attacks;
    } cases[] = {
        {"no fleet of the player", 0, 0, false},
        {"squared distance 49", 7, 0, true},
        {"squared distance 50", 7, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Called by hand for every case, on top of the call the test framework makes before the
        // test body. SetUp and TearDown therefore have to bear being run repeatedly within one
        // test.
        SetUp();
        own(1);
        start(108);
        ASSERT_TRUE(is_story_active(108, false));
        // A search result of 0 means that no fleet carries the code, which is why 0 is ruled out
        // before the numbers are used as indexes.
        const int trader = st_fSearch(1081, 1), pirates = st_fSearch(1082, 1);
        ASSERT_NE(trader, 0);
        ASSERT_NE(pirates, 0);
        EXPECT_EQ(Flottak[trader].fTulaj, 9);
        EXPECT_EQ(Flottak[pirates].fTulaj, 10);
        EXPECT_EQ(Flottak[pirates].fMozgasTipus, MOVE_ATTACK);
        // Stays 0 in the case without a fleet, and the check of its movement below is then
        // skipped. The fleet can be created only after the start, because its place is measured
        // from where the story put the pirates.
        int own_fleet = 0;
        if (c.dx || c.dy)
            own_fleet = create_fleet("Guard", PLAYER, 0, Flottak[pirates].fX + static_cast<float>(c.dx),
                                     Flottak[pirates].fY + static_cast<float>(c.dy), 0);
        // Their meeting is an arrival while the chase is on.
        on_space_war_starting(pirates, trader);
        dispatch_fleet_arrival();
        EXPECT_FALSE(get_story_flag(1081)) << "the chase is over";
        EXPECT_TRUE(is_story_counter_running(1089));
        EXPECT_EQ(Flottak[pirates].fMozgasTipus, MOVE_STAND);
        if (own_fleet) {
            // Compares two truth values, so the case at distance 50 accepts any movement other
            // than an attack.
            EXPECT_EQ(Flottak[own_fleet].fMozgasTipus == MOVE_ATTACK, c.attacks);
        }
        // Without help the pirates attack again after 35 days.
        counter_stops(1089);
        EXPECT_EQ(Flottak[pirates].fMozgasTipus, MOVE_ATTACK);
        TearDown();
    }
}

TEST_F(DealStories, ATraderSavedInBattlePaysAndFliesOnAsAReleasedTrader)
{
    // The relation rises only when the trader survives and the player took part. A surviving
    // trader without the player's help costs the same 600 points as a lost one.
    struct Case {
        const char* what;
        bool trader_survives, player_fought;
        int relation;
    } cases[] = {
        {"saved by the player", true, true, 800},
        {"the trader lost", false, true, -600},
        {"the player was not there", true, false, -600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        own(1);
        give_money(0);
        // Cleared before the start, so that 800 or -600 is the full effect of the story from
        // beginning to end.
        Viszony[9][PLAYER] = RelationRecord{};
        start(108);
        const int trader = st_fSearch(1081, 1), pirates = st_fSearch(1082, 1);
        ASSERT_NE(trader, 0);
        on_space_war_starting(pirates, trader);
        dispatch_fleet_arrival();
        const int own_fleet = fleet_of(PLAYER, 1, 1, 50);
        // Removes the trader before the battle is reported, yet its number still appears among the
        // sides. The story has to find out the loss from the fleet itself.
        if (!c.trader_survives) delete_story_fleet(1081);
        if (c.player_fought)
            war_ended({{PLAYER, own_fleet, 0}, {9, trader, 1081}, {10, pirates, 1082}}, PLAYER);
        else
            war_ended({{9, trader, 1081}, {10, pirates, 1082}}, 9);
        EXPECT_TRUE(finished(108));
        EXPECT_EQ(relation_of(9), c.relation);
        const int level = empire_level_by_planets();
        if (c.relation > 0) {
            // The reward is drawn from a range that grows with the player's level, so the test
            // checks its bounds. At level 1 it lies between 4000 and 14000, at level 2 between
            // 8000 and 18000.
            EXPECT_GE(balance(), (4 * level) * 1000.0);
            EXPECT_LE(balance(), (10 + 4 * level) * 1000.0);
        } else {
            EXPECT_EQ(balance(), 0);
        }
        if (c.trader_survives) {
            ASSERT_TRUE(fleet_in_use(trader));
            // The trader loses code 1081 and gets one from 10101 upwards, so it flies on although
            // the story that created it is finished.
            EXPECT_GE(Flottak[trader].fAzonosito, 10101);
            EXPECT_EQ(Flottak[trader].special_flags & fVillogas, 0) << "no longer blinking";
        }
        TearDown();
    }
}

TEST_F(DealStories, HuntedPiratesAppearOutsideTheRadarOrTheStoryEndsByItsCheck)
{
    // Both halves need the same start: the player allied with nobody and planet 5 in the hands of
    // empire 3. They differ in the radar fleet alone, so that fleet accounts for the different
    // outcome.
    auto set_up = [this] {
        SetUp();
        own(1);
        for (int e = 2; e <= 8; ++e) Viszony[PLAYER][e].vSzovetsegiAllapot = 0;
        give(5, 3);
    };
    // A fleet of the player sees everything: no place is left for the pirates.
    set_up();
    const int eye = create_fleet("Eye", PLAYER, 0, 100, 0, 0);
    // Planet distances here are far below 5000, so the circle around x 100 leaves no hidden spot.
    // The radar must be set before the start, since the pirates are placed during it.
    Flottak[eye].fRadar = 5000;
    start(124);
    EXPECT_FALSE(is_story_active(124, false));
    EXPECT_FALSE(st_fSearch(1241, 1)) << "no pirates were placed";
    TearDown();

    // Without that radar they wait out of sight.
    set_up();
    start(124);
    ASSERT_TRUE(is_story_active(124, false));
    const int trader = st_fSearch(1242, 1), pirates = st_fSearch(1241, 1);
    ASSERT_NE(trader, 0);
    ASSERT_NE(pirates, 0);
    const float reach = std::hypot(Flottak[pirates].fX - Flottak[trader].fX, Flottak[pirates].fY - Flottak[trader].fY);
    // The bounds leave two units of slack on each side of the ten to fifteen: 10 - 2 = 8 and 15 +
    // 2 = 17.
    EXPECT_GE(reach, 8.0f) << "ten to fifteen beyond the trader, on its line";
    EXPECT_LE(reach, 17.0f);
    // The player sees the trader: the pirates hunt the player's nearest fleet.
    const int near = fleet_of(PLAYER, 1, 1, 50);
    Story_ArrivedToRadarRangeFleet(PLAYER, trader);
    EXPECT_FALSE(is_story_counter_running(1249));
    // The counter and the value share the number 1249 but are separate: sighting the trader stops
    // the one and sets the other to 1.
    EXPECT_EQ(st_vGet(1249), 1);
    EXPECT_EQ(Flottak[pirates].fMozgasTipus, MOVE_ATTACK);
    // For an attacking fleet fCelX holds the number of its target fleet and not a coordinate. It
    // is stored as a float, hence the cast.
    EXPECT_EQ(static_cast<int>(Flottak[pirates].fCelX), near);
    ASSERT_TRUE(fleet_in_use(trader));
    EXPECT_GE(Flottak[trader].fAzonosito, 10101) << "released";
    EXPECT_EQ(Flottak[trader].display_flags & fBarat, 0);
    // With no fleet of the player left they wander off and the story ends.
    remove_fleet_units(near);
    new_day_passes();
    EXPECT_TRUE(finished(124));
}

// ---- 132, 133, 136, 138: undiscovered planets ------------------------------------------------------

namespace {

// Planet 5 is a story planet the player has not found; planets 3, 4 and 6 to 10 belong to the
// empires 2 to 8.
// Only empires 2 and 3 live, with planets 3 and 4, and 6 and 7.
void two_empires_with_two_planets()
{
    for (int e = 4; e <= 8; ++e) BirodalomEl[e] = false;
    for (int p : {3, 4}) Bolygok[p].pTulaj = 2;
    for (int p : {6, 7}) Bolygok[p].pTulaj = 3;
    // The counts are set outright and not raised, so they match the owners given above whatever
    // they were before. Two planets each is what lets a story take one from an empire and leave it
    // another.
    BirodalomHanyBolygo[2] = BirodalomHanyBolygo[3] = 2;
}

// Lays out the map most tests here start from. The list skips planet 5, so index e - 2 gives
// planet 3 for empire 2, planet 4 for empire 3, planet 6 for empire 4 and planet 10 for empire 8.
// Planet 5 gets a code and the mark -1 but no owner. Counts are raised and not set, so it is meant
// to run once after each SetUp.
void undiscovered_planet_and_neighbours()
{
    st_bAddNewAzonosito(5, 11001);
    Bolygok[5].pFelderites[PLAYER] = -1;
    const int planets[] = {3, 4, 6, 7, 8, 9, 10};
    for (int e = 2; e <= 8; ++e) {
        Bolygok[planets[e - 2]].pTulaj = e;
        ++BirodalomHanyBolygo[e];
    }
}

} // namespace

TEST_F(DealStories, TheBoughtPlanetPositionIsWithdrawnOnceThePlanetIsTaken)
{
    // Two things withdraw the position: another owner on the planet, or the player's own fleet
    // reaching it. The remaining cases show that buying it does not end either story.
    struct Case {
        const char* what;
        int32_t story;
        int answer; // 0: none
        bool taken, player_there;
        bool active;
    } cases[] = {
        {"132 bought and still free", 132, 2, false, false, true},
        {"132 taken while the offer stands", 132, 0, true, false, false},
        {"132 the player's fleet finds it", 132, 2, false, true, false},
        {"133 taken while the offer stands", 133, 0, true, false, false},
        {"133 bought and still free", 133, 2, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        own(2);
        give_money(100000);
        undiscovered_planet_and_neighbours();
        start(c.story);
        ASSERT_TRUE(is_story_active(c.story, false));
        EXPECT_EQ(st_bSearch(c.story * 10 + 1, 1), 5);
        if (c.answer) {
            message_answered(c.story * 10 + 1, c.answer);
            // The same answer number costs 1000 in story 132 and 3000 in story 133, leaving 99000
            // and 97000.
            EXPECT_EQ(balance(), 100000 - (c.story == 132 ? 1000 : 3000));
        }
        // Only the owner field changes and no event is raised, so the story has to notice the loss
        // in its own check on the next day.
        if (c.taken) Bolygok[5].pTulaj = 2;
        if (c.player_there) arrive(fleet_of(PLAYER, 1, 1, 5), 5);
        new_day_passes();
        EXPECT_EQ(is_story_active(c.story, false), c.active);
        TearDown();
    }
}

TEST_F(DealStories, TheRivalsRaceForTheFreePlanetAndTheSecondTurnsHome)
{
    own(2);
    give_money(100000);
    undiscovered_planet_and_neighbours();
    start(133);
    // Values 1331 and 1332 hold the two rival empires. The checks on fleet owners below are
    // meaningful only if they differ.
    const int e1 = st_vGet(1331), e2 = st_vGet(1332);
    ASSERT_NE(e1, e2);
    // The dearer answer buys the position and keeps the rivals at home.
    message_answered(1331, 3);
    EXPECT_EQ(balance(), 100000 - 6000);
    EXPECT_FALSE(is_story_counter_running(1331));
    EXPECT_FALSE(is_story_counter_running(1332));
    // The same message is answered a second time within one story, so the cheaper answer can be
    // compared with the dearer one: this time both rivals' counters start. The balance is not
    // checked again.
    message_answered(1331, 2);
    const int d1 = story_counter_days_left(1331), d2 = story_counter_days_left(1332);
    EXPECT_GE(d1, 260);
    EXPECT_LE(d1, 318);
    EXPECT_GE(d2, 240);
    EXPECT_LE(d2, 344);
    counter_stops(1331);
    // The codes are shifted by one: counter 1331 sends the fleet coded 1332, and counter 1332
    // sends the one coded 1333.
    const int first = st_fSearch(1332, 1);
    ASSERT_NE(first, 0);
    EXPECT_EQ(Flottak[first].fTulaj, e1);
    arrive(first, 5);
    EXPECT_EQ(Bolygok[5].pTulaj, e1) << "the first to arrive founds a colony";
    // The fleet is used up by founding the colony, unlike the second one, which outlives the
    // story.
    EXPECT_FALSE(fleet_in_use(first));
    counter_stops(1332);
    const int second = st_fSearch(1333, 1);
    ASSERT_NE(second, 0);
    EXPECT_EQ(Flottak[second].fTulaj, e2);
    arrive(second, 5);
    EXPECT_EQ(Bolygok[5].pTulaj, e1);
    EXPECT_EQ(Flottak[second].fMozgasTipus, MOVE_GO);
    // Planet code 1333 marks where the second fleet turns back to. With MOVE_GO, fCelX holds a
    // planet number.
    EXPECT_EQ(static_cast<int>(Flottak[second].fCelX), st_bSearch(1333, 1)) << "home";
    new_day_passes();
    EXPECT_TRUE(finished(133));
    EXPECT_TRUE(fleet_in_use(second));
    EXPECT_EQ(Flottak[second].fAzonosito, 0) << "no longer the story's";
}

TEST_F(DealStories, ThePiratesSecretIsBoughtByTheAnswerToTheirLastMessage)
{
    struct Case {
        int32_t message;
        int answer, relation;
        // Money the player receives, not spends: the balance starts at 0 and must equal this
        // figure afterwards. The more an answer brings in, the more it costs in relations: 25000
        // for 700 points, 30000 for 1000, 50000 for 1700.
        double paid;
        bool flag_1361;
    } cases[] = {
        {1363, 2, -700, 25000, false}, {1363, 5, -1000, 30000, false}, {1363, 6, -1700, 50000, false},
        {1363, 4, 900, 0, false},      {1362, 4, 900, 0, true},        {1362, 2, -700, 0, false},
    };
    for (const Case& c : cases) {
        // Joins message and answer into one label, so message 1363 with answer 2 is reported as
        // 13632.
        SCOPED_TRACE(c.message * 10 + c.answer);
        SetUp();
        own(2);
        give_money(0);
        Viszony[10][PLAYER] = RelationRecord{};
        undiscovered_planet_and_neighbours();
        start(136);
        const int pirates = st_fSearch(1362, 1);
        ASSERT_NE(pirates, 0);
        EXPECT_EQ(st_bSearch(1362, 1), StoryFleetPlacement.planet);
        message_answered(c.message, c.answer);
        EXPECT_TRUE(finished(136));
        EXPECT_EQ(balance(), c.paid);
        EXPECT_EQ(relation_of(10), c.relation);
        // Answer 4 has the same money and relation in messages 1362 and 1363. The flag is the one
        // result that tells them apart, set when the answer came at 1362.
        EXPECT_EQ(get_story_flag(1361) != 0, c.flag_1361);
        EXPECT_TRUE(Flottak[pirates].flags & fEltunes) << "they sail off";
        TearDown();
    }
}

TEST_F(DealStories, ShapeChangersOfferTwoAtFirstThenOnlyWhatBringsThePlayerToTwo)
{
    ot2test::TempDir dir;
    ot2test::write_file("text/uzenet.txt", "  102New agent: %1\r\n");
    static KemTipus saved_spies[19][SPY_SLOTS + 1];
    static int32_t saved_slots[9];
    // The spy tables are emptied for this test so that the slots found later hold its own spies,
    // and are copied back at the end. The copies have the same dimensions as the tables; a change
    // in those dimensions has to be made here too, because the copying goes by the size of the
    // copies.
    std::memcpy(saved_spies, spy_table, sizeof saved_spies);
    std::memcpy(saved_slots, spy_slot_count, sizeof saved_slots);
    std::memset(spy_table, 0, sizeof spy_table);
    std::memset(spy_slot_count, 0, sizeof spy_slot_count);
    own(2);
    undiscovered_planet_and_neighbours();
    start(138);
    // The start reverses the view of the planet: the player's mark, set to -1 by the layout, is no
    // longer negative, while that of every other number up to 18 is.
    for (int e = 1; e <= 18; ++e) EXPECT_EQ(Bolygok[5].pFelderites[e] < 0, e != PLAYER) << e;
    const int fleet = fleet_of(PLAYER, 1, 1, 5);
    // Returns pointers into the spy table and not copies. A spy changed through one of them is
    // changed in the game, and a pointer kept across a new hiring shows whatever its slot holds
    // then.
    auto shape_changers = [] {
        std::vector<const KemTipus*> out;
        for (int s = 0; s <= SPY_SLOTS; ++s)
            if (spy_table[PLAYER][s].sFaj == 14 && spy_table[PLAYER][s].sStatusz > 0) out.push_back(&spy_table[PLAYER][s]);
        return out;
    };
    arrive(fleet, 5);
    // Value 1382 stands for the offer of two and value 1383 for the offer of one. With no shape
    // changer in service the first is set, with one the second, with two neither.
    EXPECT_EQ(st_vGet(1382), 1);
    message_answered(1382, 2);
    auto spies = shape_changers();
    ASSERT_EQ(spies.size(), 2u);
    for (const KemTipus* s : spies) {
        EXPECT_EQ(s->sRang, 2);
        EXPECT_GE(s->sXP, 1000);
        EXPECT_LE(s->sXP, 2000);
    }
    EXPECT_STRNE(spies[0]->sNev, spies[1]->sNev);
    ASSERT_GT(KemHanyBeszolas, 0);
    // KemHanyBeszolas is the number of reports, so the newest is at index count - 1; the check
    // above keeps that index from becoming -1. It belongs to the spy hired last, found second in
    // the slot scan.
    const KemBeszolasTipus& report = spy_reports[KemHanyBeszolas - 1];
    EXPECT_EQ(report.MiTortent, 2) << "each new spy is reported as an applicant";
    EXPECT_EQ(report.CelBirodalom, PLAYER) << "the report is the player's";
    EXPECT_EQ(&spy_table[PLAYER][report.Kem], spies[1]);
    // Two serve already: none are offered, and the next visit waits seven days.
    arrive(fleet, 5);
    EXPECT_EQ(st_vGet(1383), 0);
    EXPECT_EQ(st_vGet(1382), 0);
    EXPECT_EQ(story_counter_days_left(1381), 7);
    arrive(fleet, 5);
    EXPECT_EQ(story_counter_days_left(1381), 7) << "no offer while the counter runs";
    // Without this the next arrival would bring no offer, as the check just above shows, whatever
    // the number of spies in service.
    counter_stops(1381);
    // One of them died: one more is offered.
    const std::string survivor = spies[1]->sNev;
    // The slot is freed by its status alone, since the scan counts a spy only while sStatusz is
    // above 0. The cast works because the table itself is not constant.
    const_cast<KemTipus*>(spies[0])->sStatusz = 0;
    arrive(fleet, 5);
    EXPECT_EQ(st_vGet(1383), 1);
    message_answered(1383, 2);
    spies = shape_changers();
    ASSERT_EQ(spies.size(), 2u);
    EXPECT_STRNE(spies[0]->sNev, spies[1]->sNev) << "the new one takes another name than " << survivor;
    EXPECT_TRUE(is_story_active(138, false)) << "it never ends while the planet is free";
    std::memcpy(spy_table, saved_spies, sizeof saved_spies);
    std::memcpy(spy_slot_count, saved_slots, sizeof saved_slots);
}

// ---- 145, 147, 148: the seized planet and the calls for help ---------------------------------------

TEST_F(DealStories, TheSeizedPlanetIsSoldByTheChanceOfTheAnswer)
{
    struct Case {
        int answer;
        double price;
        int chance;
    } cases[] = {{2, 50000, 7}, {3, 10000, 2}, {4, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            SetUp();
            // Reseeding comes after SetUp and before the start, so each pass draws its own planet
            // and its own result. Which seed leads to a sale is not fixed here, just what has to
            // hold in either case.
            reseed_random_streams(seed);
            own(2);
            give_money(100000);
            two_empires_with_two_planets();
            start(145);
            const int p = st_bSearch(1451, 1), e = st_vGet(1459);
            ASSERT_NE(p, 0);
            EXPECT_EQ(Bolygok[p].pTulaj, 9);
            counter_stops(1451);
            message_answered(1451, c.answer);
            EXPECT_EQ(balance(), 100000 - c.price);
            // The chance is stored under the number of the message, as 7, 2 or 0. It is set by the
            // answer, while the draw happens later, when counter 1452 stops.
            EXPECT_EQ(st_vGet(1451), c.chance);
            counter_stops(1452);
            const bool sold = Bolygok[p].pTulaj == PLAYER;
            // There are exactly two ways on: a sale finishes the story, and a refusal starts
            // counter 1453. Checking both against the same truth value rules out a story that does
            // both or neither.
            EXPECT_EQ(sold, finished(145));
            EXPECT_EQ(!sold, is_story_counter_running(1453));
            if (c.chance == 0) {
                EXPECT_FALSE(sold);
            }
            if (!sold) {
                // The empire comes to take it back.
                counter_stops(1453);
                const int f = st_fSearch(1451, 1);
                ASSERT_NE(f, 0);
                EXPECT_EQ(Flottak[f].fTulaj, e);
                arrive(f, 1);
                EXPECT_EQ(Bolygok[p].pTulaj, e);
                EXPECT_TRUE(is_story_active(145, false));
            }
            TearDown();
        }
    }
}

TEST_F(DealStories, TheEmpiresFleetBeatenAtTheSeizedPlanetLeavesItToThePlayer)
{
    own(2);
    two_empires_with_two_planets();
    Viszony[3][PLAYER] = RelationRecord{};
    start(145);
    const int p = st_bSearch(1451, 1), e = st_vGet(1459);
    // Cleared again once the start has chosen the empire, so the -1800 covers what follows from
    // the answer onwards.
    Viszony[e][PLAYER] = RelationRecord{};
    // Answer 4 carries chance 0, so the planet is surely not sold and counter 1453 runs. The test
    // thus needs no particular seed to reach the battle.
    message_answered(1451, 4);
    counter_stops(1452);
    counter_stops(1453);
    const int f = st_fSearch(1451, 1);
    ASSERT_NE(f, 0);
    war_ended({{PLAYER, fleet_of(PLAYER, 1, 1, 5), 0}, {e, f, 1451}}, PLAYER);
    EXPECT_EQ(Bolygok[p].pTulaj, PLAYER);
    EXPECT_EQ(relation_of(e), -1800);
    EXPECT_TRUE(finished(145));
}

TEST_F(DealStories, AnEmpireAsksForHelpAgainstThePirates)
{
    // Sending a fleet takes answer 2 and no diplomatic reply. In the other cases the story ends
    // when the counter stops, and for story 147 the diplomatic way also costs 600 points with the
    // pirates.
    struct Case {
        int32_t story;
        int answer;
        bool diplomacy; // the empire answered the diplomacy special
        int days;
        bool fleet_sent;
        int pirates_relation;
    } cases[] = {
        {148, 2, false, 20, true, 0},  {148, 3, false, 20, false, 0}, {148, 2, true, 20, false, 0},
        {147, 2, false, 25, true, 0},  {147, 3, false, 25, false, 0}, {147, 2, true, 25, false, -600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story * 100 + c.answer * 10 + c.diplomacy);
        SetUp();
        own(2);
        Viszony[10][PLAYER] = RelationRecord{};
        empire_two_alone_with_two_planets();
        const int32_t id = c.story * 10 + 1;
        start(c.story);
        ASSERT_TRUE(is_story_active(c.story, false));
        const int e = st_vGet(c.story * 10 + 9);
        ASSERT_EQ(e, 2);
        // The codes id and id + 1 mark two planets, for example 1481 and 1482. They must differ,
        // because the fleet sent later flies to the second of them.
        EXPECT_NE(st_bSearch(id, 1), st_bSearch(id + 1, 1));
        message_answered(id, c.answer);
        EXPECT_EQ(story_counter_days_left(id), c.days);
        // The reply has to arrive while the counter still runs, since its stop decides whether a
        // fleet is sent.
        if (c.diplomacy) StoryDiplomaciaValasz(id, e);
        counter_stops(id);
        const int f = st_fSearch(id, 1);
        EXPECT_EQ(f != 0, c.fleet_sent);
        EXPECT_EQ(is_story_active(c.story, false), c.fleet_sent);
        EXPECT_EQ(relation_of(10), c.pirates_relation);
        if (f) {
            EXPECT_EQ(Flottak[f].fTulaj, e);
            EXPECT_EQ(static_cast<int>(Flottak[f].fCelX), st_bSearch(id + 1, 1));
        }
        for (int k = 3; k <= 8; ++k) BirodalomEl[k] = true;
        TearDown();
    }
}

TEST_F(DealStories, TheHelpIsPaidOnlyWhenTheEmpiresFleetWasBeaten)
{
    // A victory of the player ends both stories, but only 148 pays for it. If the empire wins,
    // nothing is paid and the story goes on.
    struct Case {
        int32_t story;
        int winner_side; // 0 the player, 1 the empire
        double paid;
        bool ends;
    } cases[] = {{148, 0, 100000, true}, {148, 1, 0, false}, {147, 0, 0, true}, {147, 1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story * 10 + c.winner_side);
        SetUp();
        own(2);
        give_money(0);
        empire_two_alone_with_two_planets();
        const int32_t id = c.story * 10 + 1;
        start(c.story);
        message_answered(id, 2);
        counter_stops(id);
        const int f = st_fSearch(id, 1);
        ASSERT_NE(f, 0);
        war_ended({{PLAYER, fleet_of(PLAYER, 1, 1, 5), 0}, {2, f, id}}, c.winner_side ? 2 : PLAYER);
        EXPECT_EQ(balance(), c.paid);
        EXPECT_EQ(is_story_active(c.story, false), !c.ends);
        for (int k = 3; k <= 8; ++k) BirodalomEl[k] = true;
        TearDown();
    }
}

// ---- 178, 180, 190, 242: special ships ------------------------------------------------------------

namespace {

// The lent fleet's designs in the story data: a warship, a ground unit and the transport.
void lent_fleet_data()
{
    ASSERT_TRUE(read_story_data_text("designs.txt", "1781 \"Lent Cruiser\", NN, 10, Cruiser, 12/3\r\n"
                                                    "1783 \"Lent Tank\", NN, 10, Tank2, 40/1\r\n"
                                                    "1782 \"Lent Transport\", NN, 10, Transport, 30/1\r\n"))
        << story_data_error;
    // Fleet 1781 is made of design 1781, the same number in two separate data sets. The tests
    // expect two ships from this record and work out the carried units from that.
    ASSERT_TRUE(read_story_data_text("fleet.txt", "level 1\r\n1781 1781 2 2 2 2\r\n")) << story_data_error;
}

} // namespace

TEST_F(DealStories, TheLentFleetGoesBackAfterAThousandDaysWithTransportsForItsUnits)
{
    enum Held { ONE_FLEET, TWO_FLEETS, NONE };
    for (Held held : {ONE_FLEET, TWO_FLEETS, NONE}) {
        SCOPED_TRACE(held);
        SetUp();
        lent_fleet_data();
        own(2);
        for (int t : {8, 148}) Talalmanyok[t].rProjectAllapot[PLAYER] = STATE_DEVELOPED;
        // The strength of this fleet is what brings the offer at the start. Counter 1789 would be
        // running if the player were too weak, and message 1781 would have nothing to answer.
        fleet_of(PLAYER, 2, 1, 4000);
        give_money(100000);
        start(178);
        EXPECT_FALSE(is_story_counter_running(1789)) << "strong enough: the offer is made";
        message_answered(1781, 6);
        EXPECT_EQ(balance(), 100000 - 20000);
        const int lent = st_fSearch(1781, 1);
        ASSERT_NE(lent, 0);
        ASSERT_EQ(Flottak[lent].fTulaj, 10);
        ASSERT_EQ(ships_in(lent), 2);
        const int hold = Tervek[10][give_story_design(10, 1781, 3)].tMaxTank;
        // With a hold of 10, for example, this makes 25 units: 20 fit into the two cruisers and 5
        // need transports on the way back.
        const int carried_units = 2 * hold + 5; // five more than the cruisers hold
        TankNew(lent, give_story_design(10, 1783, 3), carried_units);
        // Units were added to the fleet directly, so its totals are brought up to date before the
        // arrival hands it over.
        recount_fleet_totals();
        arrive(lent, 1);
        // Handed over: the player's fleet, of the player's copies of the designs.
        EXPECT_EQ(Flottak[lent].fTulaj, PLAYER);
        EXPECT_EQ(st_fSearch(1781, 1), 0);
        // After the handover the fleet carries no story code, so it is found by the design its
        // ships were built from.
        EXPECT_EQ(find_fleet_with_design(PLAYER, 1781), lent);
        EXPECT_EQ(units_at_place(lent, give_story_design(PLAYER, 1783, 3)), carried_units);
        EXPECT_EQ(story_counter_days_left(1781), 1000);
        int other = 0;
        if (held == TWO_FLEETS) {
            other = create_fleet("Split", PLAYER, 0, 500, 0, 0);
            // Moves one of the two cruisers and stops, leaving one in each fleet. The loop must
            // not go on after the move, as it would take the second cruiser as well.
            for (int i = ShipCount; i >= 1; --i)
                if (ShipList[i].fleet == lent) {
                    move_ship_entry(i, other);
                    break;
                }
        }
        if (held == NONE) remove_fleet_units(lent);
        // Counter 1782 gives the warning and 1781 the return. Stopping the first without a lent
        // ship ends the story, so there is no return to check and the case stops here.
        counter_stops(1782);
        EXPECT_EQ(is_story_active(178, false), held != NONE) << "the warning needs a lent ship";
        if (held == NONE) {
            TearDown();
            continue;
        }
        // Counted before the return, so that pirate fleets already on the map do not distort the
        // number of new ones.
        const int pirate_fleets = fleet_count_of(10);
        counter_stops(1781);
        EXPECT_TRUE(finished(178));
        // Half of the 20000 paid comes back with the ships, leaving 90000.
        EXPECT_EQ(balance(), 100000 - 20000 + 10000);
        EXPECT_EQ(fleet_count_of(10), pirate_fleets + (held == TWO_FLEETS ? 2 : 1)) << "one per fleet that held them";
        EXPECT_EQ(ships_in(lent), 0);
        if (other) {
            EXPECT_EQ(ships_in(other), 0);
        }
        int ships = 0, units = 0, transports = 0, needed = 0;
        for (int f = 1; f <= FleetCount; ++f) {
            if (!fleet_in_use(f) || Flottak[f].fTulaj != 10) continue;
            const int cruisers = ships_of_design(f, give_story_design(10, 1781, 3));
            const int carried = units_at_place(f, give_story_design(10, 1783, 3));
            ships += cruisers;
            units += carried;
            transports += ships_of_design(f, give_story_design(10, 1782, 3));
            // Worked out per fleet, because free room in one cannot carry units of another.
            // Together the cruisers are five places short, so the sum is 5 with one fleet and may
            // be higher after the split: one cruiser with every unit aboard lacks hold + 5.
            needed += std::max(0, carried - cruisers * hold);
            EXPECT_TRUE(Flottak[f].flags & fEltunes) << "they sail off";
        }
        EXPECT_EQ(ships, 2);
        EXPECT_EQ(units, carried_units);
        EXPECT_GE(needed, 5);
        EXPECT_EQ(transports, needed) << "a transport for every unit the cruisers cannot hold";
        TearDown();
    }
}

TEST_F(DealStories, TheLentFleetEndsTheLoanOnlyByItsOwnBattles)
{
    // Ending the story and taking the ships back are separate results. A ground battle elsewhere
    // ends the story, but the lent ships stay with the player.
    struct Case {
        const char* what;
        bool ground; // a ground battle, else a space war
        bool its_own;
        bool returned;
    } cases[] = {
        {"a space war without it", false, false, false},
        {"a space war it fought", false, true, true},
        {"a ground battle elsewhere", true, false, false},
        {"its own ground battle", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        lent_fleet_data();
        own(2);
        for (int t : {8, 148}) Talalmanyok[t].rProjectAllapot[PLAYER] = STATE_DEVELOPED;
        const int mine = fleet_of(PLAYER, 2, 1, 4000);
        start(178);
        message_answered(1781, 6);
        const int lent = st_fSearch(1781, 1);
        ASSERT_NE(lent, 0);
        arrive(lent, 1);
        // Both fleets belong to the player and neither has a story code by now, so the story must
        // tell the lent one apart by other means than its owner or code.
        const int fighter = c.its_own ? lent : mine;
        if (c.ground) {
            on_ground_battle_finished(fighter, 2, true);
            dispatch_ground_battle_result();
        } else {
            war_ended({{PLAYER, fighter, 0}, {3, fleet_of(3, 3, 1, 5), 0}}, PLAYER);
        }
        EXPECT_EQ(is_story_active(178, false), !c.ground && !c.its_own) << "a ground battle always ends it";
        EXPECT_EQ(ships_in(lent) == 0, c.returned);
        TearDown();
    }
}

TEST_F(DealStories, TheImprovedDesignCopiesTheStrongestOrdinaryShip)
{
    own(1);
    start(180);
    EXPECT_FALSE(is_story_active(180, false));
    EXPECT_FALSE(finished(180)) << "no ship: without record";

    SetUp();
    own(1);
    ASSERT_TRUE(read_story_data_text("designs.txt", "1801 \"Improved\", NN, 9, Cruiser, 12/1\r\n")) << story_data_error;
    const int weak = fleet_of(PLAYER, 1, 2, 50);
    const int strong = fleet_of(PLAYER, 1, 2, 80);
    family_fleet(PLAYER, 1, 1, 1811); // a story design, however strong, is no candidate
    // ShipList is filled in order, so the last entry is the ship of the story design. The entry
    // before it is the second ship of the strong fleet, whose design is the expected choice.
    Tervek[PLAYER][ShipList[ShipCount].design].tEro = 500;
    const int best = ShipList[ShipCount - 1].design;
    start(180);
    // With 500 against 80 the story design would win on strength alone; that 80 is chosen shows
    // that designs with a story code are passed over.
    ASSERT_EQ(st_vGet(1802), best);
    message_answered(1801, 2);
    const int s = give_story_design(PLAYER, 1801, 0);
    ASSERT_GT(s, 0);
    EXPECT_EQ(Tervek[PLAYER][s].tEro, 80);
    EXPECT_EQ(Tervek[PLAYER][s].tStoryId, 1801);
    EXPECT_EQ(Tervek[PLAYER][s].tNemLehetModositani, 1);
    // The strong fleet has two ships of the copied design, so one of each must be left. A count of
    // two here would mean the whole fleet was upgraded.
    EXPECT_EQ(ships_of_design(strong, s), 1) << "one ship of the design is upgraded";
    EXPECT_EQ(ships_of_design(strong, best), 1);
    const int stranger = fleet_of(3, 3, 1, 5);
    on_space_war_starting(weak, stranger);
    EXPECT_EQ(StoryAdat.BattleHitBonus, 0);
    // The improved ship is on the second side here, so the bonus must not depend on who starts the
    // war. The fleet without it is tried first, while the bonus is still 0.
    on_space_war_starting(stranger, strong);
    EXPECT_EQ(StoryAdat.BattleHitBonus, 30);
    raise_story_special_event(25, strong, s);
    EXPECT_TRUE(finished(180));
    EXPECT_EQ(Tervek[PLAYER][s].tStoryId, 0) << "an ordinary design now";
    EXPECT_EQ(Tervek[PLAYER][s].tNemLehetModositani, 0);
}

TEST_F(DealStories, WithoutItsDesignInTheDataTheUpgradeOverwritesNoDesign)
{
    own(1);
    fleet_of(PLAYER, 1, 1, 80);
    // The whole record is copied, so the byte comparison at the end notices a change in any field
    // and not just in those a test would think of naming.
    const TervTipus third = Tervek[PLAYER][3];
    start(180);
    message_answered(1801, 2);
    EXPECT_EQ(std::memcmp(&Tervek[PLAYER][3], &third, sizeof third), 0);
}

TEST_F(DealStories, ThePassingFleetFliesAwayFromThePlayerAndItsEscortJoinsTheBattle)
{
    own(1);
    undiscovered_planet_and_neighbours();
    // The player's radar covers the empire's planets: the story ends at once.
    const int eye = create_fleet("Eye", PLAYER, 0, 100, 0, 0);
    Flottak[eye].fRadar = 5000;
    start(190);
    EXPECT_FALSE(is_story_active(190, false));
    EXPECT_FALSE(finished(190));
    EXPECT_FALSE(st_fSearch(1901, 1));
    TearDown();

    // Fleets that survived decide how the story goes on. It ends when the passing fleet alone is
    // left; with the escort alone, or with neither, a counter of five days starts, 1901 or 1903.
    struct Case {
        const char* what;
        bool passing, escort;
        bool active;
        int32_t counter;
    } cases[] = {
        {"both left", true, true, true, 0},
        {"only the passing fleet", true, false, false, 0},
        {"only the escort", false, true, true, 1901},
        {"neither", false, false, true, 1903},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        own(1);
        undiscovered_planet_and_neighbours();
        start(190);
        ASSERT_TRUE(is_story_active(190, false));
        const int passing = st_fSearch(1901, 1);
        ASSERT_NE(passing, 0);
        // Planet 1 of the player lies at x 100, every empire further right: the way leads left
        // to the edge of the map.
        EXPECT_GE(st_vGet(1902), -320);
        EXPECT_LE(st_vGet(1902), -280);
        EXPECT_GE(st_vGet(1903), -20);
        EXPECT_LE(st_vGet(1903), 20);
        EXPECT_TRUE(Flottak[passing].flags & fEltunes);
        const int mine = fleet_of(PLAYER, 1, 1, 50);
        // Emptied first, so the single entry found afterwards was added by the story: the escort,
        // owned by 9 and marked as an ally for the coming battle.
        NextBattleParticipantCount = 0;
        on_space_war_starting(mine, passing);
        ASSERT_EQ(NextBattleParticipantCount, 1);
        const int escort = NextBattleParticipants[0].fleet;
        EXPECT_EQ(Flottak[escort].fTulaj, 9);
        EXPECT_EQ(StoryBattleAlly[9], 1);
        EXPECT_EQ(StoryAdat.PlayerNoRetreat, 1);
        NextBattleParticipantCount = 0;
        // Losses are made by emptying fleets before the war is reported. Both stay in the list of
        // sides, since they did take part.
        if (!c.passing) remove_fleet_units(passing);
        if (!c.escort) remove_fleet_units(escort);
        war_ended({{PLAYER, mine, 0}, {10, passing, 1901}, {9, escort, 1902}}, PLAYER);
        EXPECT_EQ(is_story_active(190, false), c.active);
        EXPECT_EQ(st_vGet(1901), 1);
        EXPECT_FALSE(st_fSearch(1902, 1)) << "the escort leaves";
        if (c.counter) {
            EXPECT_EQ(story_counter_days_left(c.counter), 5);
        }
        if (c.passing && c.escort) {
            EXPECT_EQ(static_cast<int>(Flottak[passing].fCelX), st_vGet(1902)) << "on its way again";
        }
        TearDown();
    }
}

TEST_F(DealStories, SpecialShipsAreOfferedAtMostFourTimesAndNeverTwice)
{
    own(1);
    fleet_of(PLAYER, 1, 1, 9000); // attack 3000: every threshold is passed
    // Levels 2, 3 and 5 are open (inventions 6 and 8, not 9, 10 or 12); level 7 is not.
    for (int t : {6, 8}) Talalmanyok[t].rProjectAllapot[PLAYER] = STATE_DEVELOPED;
    for (int t : {9, 10, 12}) Talalmanyok[t].rProjectAllapot[PLAYER] = STATE_AVAILABLE;
    start(242);
    const int first = story_counter_days_left(2421);
    EXPECT_GE(first, 1800);
    EXPECT_LE(first, 2880);
    std::set<int> rows;
    // The limit of eight passes keeps the test from running forever if the story kept drawing
    // dates. A correct run leaves after four, when the counter no longer runs.
    for (int offer = 1; offer <= 8 && is_story_counter_running(2421); ++offer) {
        counter_stops(2421);
        // A set ignores repeated rows, so four entries after four offers prove that each row was
        // different.
        rows.insert(st_vGet(2422));
    }
    EXPECT_EQ(st_vGet(2421), 4);
    EXPECT_EQ(rows.size(), 4u) << "no row twice";
    EXPECT_FALSE(is_story_counter_running(2421)) << "no fifth date";
    EXPECT_EQ(rows.count(8), 0u) << "the level-7 ship needs invention 10";
    int offered = 0;
    // Row r belongs to code 2431 + r, so row 0 is 2431 and row 8 is 2439. The value 1 marks a ship
    // that has been offered.
    for (int code = 2431; code <= 2439; ++code) offered += st_vGet(code) == 1;
    EXPECT_EQ(offered, 4);
    EXPECT_TRUE(is_story_active(242, false));
}

TEST_F(DealStories, NoSpecialShipIsOfferedToAWeakPlayerButTheNextDateIsDrawn)
{
    own(1);
    fleet_of(PLAYER, 1, 1, 300); // attack 100: below every threshold
    start(242);
    counter_stops(2421);
    // A date that passes without an offer does not use up one of the four, so the count stays 0.
    EXPECT_EQ(st_vGet(2421), 0);
    EXPECT_GE(story_counter_days_left(2421), 2520);
    EXPECT_LE(story_counter_days_left(2421), 3600);
}

TEST_F(DealStories, ABoughtSpecialShipCostsItsUpkeepAndHelpsOnlyItsOwnBattles)
{
    ASSERT_TRUE(read_story_data_text("designs.txt", "2433 \"Lancer\", NN, 9, Corvette, 12/1\r\n")) << story_data_error;
    own(1);
    const int mine = fleet_of(PLAYER, 1, 1, 1650); // attack 550: rows 0 to 2 only
    Talalmanyok[6].rProjectAllapot[PLAYER] = STATE_DEVELOPED;
    Talalmanyok[10].rProjectAllapot[PLAYER] = STATE_AVAILABLE;
    Talalmanyok[9].rProjectAllapot[PLAYER] = STATE_AVAILABLE;
    // Marks rows 0 and 1 as done with. The attack of 550 admits rows 0 to 2, so row 2 is the one
    // choice left and the draw must give design 2433.
    set_story_value(2431, 2);
    set_story_value(2432, 2);
    give_money(100000);
    start(242);
    counter_stops(2421);
    ASSERT_EQ(st_vGet(2422), 2);
    message_answered(2421, 2);
    EXPECT_EQ(balance(), 100000 - 11000);
    const int ship_fleet = find_fleet_with_design(PLAYER, 2433);
    ASSERT_NE(ship_fleet, 0);
    EXPECT_EQ(ships_in(ship_fleet), 1);
    EXPECT_EQ(story_counter_days_left(2433), 360);
    counter_stops(2433);
    // The price and the first upkeep are 11000 each, together 22000. Counter 2433 carries the
    // number of the ship's design, and its stop takes the money.
    EXPECT_EQ(balance(), 100000 - 22000) << "the yearly upkeep";
    const int stranger = fleet_of(3, 3, 1, 5);
    on_space_war_starting(mine, stranger);
    EXPECT_EQ(StoryAdat.BattleDamageBonus, 0);
    on_space_war_starting(ship_fleet, stranger);
    EXPECT_EQ(StoryAdat.BattleDamageBonus, 12);
    EXPECT_EQ(StoryAdat.BattleHitBonus, 18);
    // Ordering a design command for it destroys it and ends the upkeep.
    raise_story_special_event(25, ship_fleet, ShipList[ShipCount - 1].design);
    EXPECT_EQ(st_vGet(2433), 2);
    EXPECT_EQ(find_fleet_with_design(PLAYER, 2433), 0);
    // Stopped once more after the ship is gone: the balance has to stay at 78000, so the upkeep is
    // tied to the ship and not just to the counter.
    counter_stops(2433);
    EXPECT_EQ(balance(), 100000 - 22000);
}

// ---- the sample's data of these stories ----------------------------------------------------------

TEST_F(DealStories, TheSampleHoldsTheAnswersTheStoriesReadAndTheirFleets)
{
    namespace fs = std::filesystem;
    const fs::path before = fs::current_path();
    // The files below are named relative to the sample's folder, so the working folder is changed
    // and put back at the end for the tests that follow.
    fs::current_path(OT2_SAMPLE_DIR);
    const struct {
        int message;
        std::vector<int> answers;
    } messages[] = {
        {1321, {2, 3}},    {1331, {2, 3, 4}}, {1361, {2, 3}}, {1362, {2, 3, 4}},    {1363, {2, 4, 5, 6}},
        {1382, {2, 3}},    {1383, {2, 3}},    {1451, {2, 3, 4}}, {1471, {2, 3}},    {1479, {2, 3}},
        {1481, {2, 3}},    {1781, {3, 5, 6, 7}}, {1801, {2, 4, 5}}, {1902, {2, 3}}, {2421, {2, 3}},
    };
    for (const auto& m : messages) {
        char name[32];
        std::snprintf(name, sizeof name, "uzenetek/msg%04d.txt", m.message);
        ASSERT_TRUE(fs::exists(name)) << name;
        std::istringstream lines(ot2test::read_file(name));
        // Collects the answers that lead to no further message. Characters 2 and 3 of a line hold
        // the answer's number and characters 5 and 6 the next message, where -1 means none: a line
        // beginning with - 02 -1 gives 2.
        std::vector<int> closing;
        for (std::string line; std::getline(lines, line);)
            if (line.size() > 7 && line.compare(0, 2, "- ") == 0 && line.compare(5, 2, "-1") == 0)
                closing.push_back(std::atoi(line.substr(2, 2).c_str()));
        // Compares order as well as content, so the lists above follow the order of the lines in
        // each file.
        EXPECT_EQ(closing, m.answers) << m.message;
        std::snprintf(name, sizeof name, "uzenetek/txt%04d.txt", m.message);
        EXPECT_TRUE(fs::exists(name)) << name;
    }
    // Story data loaded by earlier tests is dropped first; otherwise a code could be found
    // although the sample's own files do not hold it.
    clear_story_data();
    ASSERT_TRUE(load_story_fleets() && load_story_designs()) << story_data_error;
    for (int32_t code : {1761, 1771, 1791, 1811, 1821, 1841, 1781, 1782, 1783, 1801, 2431, 2439}) {
        bool found = false;
        for (int i = 0; i < StoryDesignDataMut; ++i) found = found || StoryDesignData[i].id == code;
        EXPECT_TRUE(found) << "design " << code;
    }
    for (int32_t key : {1761, 1771, 1791, 1811, 1821, 1841, 1781}) {
        bool found = false;
        for (int i = 0; i < StoryFlottaDataMut; ++i) found = found || StoryFlottaData[i].key == key;
        EXPECT_TRUE(found) << "fleet " << key;
    }
    fs::current_path(before);
}
