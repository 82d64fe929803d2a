// The element stories of the storylines' middle stages on the storyline tests' galaxy: empire
// 13's drain of a planet (809), the laboratory offer (810), the forbidden triangle (815), the armed
// planet (824), the doomed planet (830), the research window (831) and empire 1's waves (834).
#include "storyline_fixture.h"

#include "empire/spy.h"
#include "groundbattle/grwar.h"
#include "spacebattle/spacewar.h"
#include "story/story.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

using storylinetest::BRUTAL;
using storylinetest::FRIEND;
using storylinetest::HUMAN;
using storylinetest::PLAYER;

class MiddleElements : public storylinetest::Storylines {
protected:
    void SetUp() override
    {
        Storylines::SetUp();
        reset_design_tables();
        reset_ground_wars();
        std::memset(spy_table, 0, sizeof spy_table);
        meet_both();
        BirodalomIsmeri[PLAYER][FRIEND] = 1; // met before: no contact announcements
        for (int e : {12, 13, 16}) BirodalomEl[e] = 1;
        for (int m = 14; m <= SPY_MISSIONS; ++m) spy_missions[m].mEnabled = 0;
    }
    void TearDown() override
    {
        for (int e : {12, 13, 16}) BirodalomEl[e] = 0;
        StorySpyEmpire = StorySpyIndex = 0;
        SpaceWarParticipantCount = 0;
        reset_ground_wars();
        std::memset(spy_table, 0, sizeof spy_table);
        Storylines::TearDown();
    }
    static void ground_battle(StoryEvent kind, int planet, int fleet_owner, bool win = true)
    {
        StoryEventFlags = {};
        StoryEventFlags.flags[kind] = 1;
        StoryEventFlags.GroundPlanet = planet;
        StoryEventFlags.GroundFleetOwner = fleet_owner;
        StoryEventFlags.GroundWin = win;
        run_story_dispatcher(true);
    }
    // A space war ended in which the story fleet `id` took part.
    static void space_war_ended_with(int32_t id)
    {
        SpaceWarParticipants[0] = {};
        SpaceWarParticipants[0].story_id = id;
        SpaceWarParticipantCount = 1;
        StoryEventFlags = {};
        StoryEventFlags.flags[EV_SPACE_WAR_ENDED] = 1;
        run_story_dispatcher(true);
    }
    static void special(int type, int d1, int d2)
    {
        raise_story_special_event(type, d1, d2);
        run_story_dispatcher(true);
    }
    static int64_t errors() { return story_error_count; }
    double money() const { return empire_money[PLAYER].money_balance; }
    static bool at_war(int a, int b) { return Viszony[a][b].vSzovetsegiAllapot == 1; }
};

// A campaign map without one of a story's planets: the story ends in its set-up with a story
// error, hands nothing out and leaves no triangle on; the game goes on.
TEST_F(MiddleElements, AMapWithoutAPlanetEndsTheStoryWithAnError)
{
    struct Row {
        int32_t story, missing;
        std::vector<std::pair<int, int32_t>> map; // planet, story id
        int untouched;                            // a planet the story would have handed out
    };
    const Row rows[] = {
        {809, 8093, {{5, 8091}, {6, 8092}, {7, 8093}}, 5},
        {815, 8152, {{8, 8150}, {9, 8151}, {10, 8152}}, 8},
        {830, 8302, {{8, 8301}, {9, 8302}}, 8},
        {834, 8340, {{9, 8340}}, 0},
    };
    for (const Row& r : rows) {
        TearDown();
        SetUp();
        for (const auto& [planet, id] : r.map) st_bAddNewAzonosito(planet, id);
        const int owner = r.untouched ? Bolygok[r.untouched].pTulaj : 0;
        remove_planet_story_id(r.missing);
        const int64_t before = errors();
        begin(r.story);
        EXPECT_FALSE(active(r.story)) << r.story;
        EXPECT_EQ(errors(), before + 1) << r.story;
        if (r.untouched) {
            EXPECT_EQ(Bolygok[r.untouched].pTulaj, owner) << r.story;
        }
        EXPECT_EQ(StoryAdat.TriangleOn, 0) << r.story;
    }
}

// ---- 809 -----------------------------------------------------------------------------------------

class Drain : public MiddleElements {
protected:
    void SetUp() override
    {
        MiddleElements::SetUp();
        for (int k = 0; k < 3; ++k) st_bAddNewAzonosito(5 + k, 8091 + k);
    }
};

// The fleet stands 25 from the player's planet nearest to planet 8091 and takes 50 people every
// five days (the hardest level) while there are more than 1000; it wanders off once the planet is lost.
TEST_F(Drain, TheFleetDrainsTheNearestPlanetUntilItIsLost)
{
    begin(809);
    ASSERT_TRUE(active(809));
    for (int p = 5; p <= 7; ++p) EXPECT_EQ(Bolygok[p].pTulaj, 13) << p;
    EXPECT_EQ(st_bSearch(8099, 1), 2) << "planet 2 at x 200 is nearest to planet 5 at x 500";
    const int drain = st_fSearch(8091, 1);
    ASSERT_TRUE(drain);
    EXPECT_EQ(Flottak[drain].fTulaj, 13);
    EXPECT_EQ(static_cast<int>(Flottak[drain].fX), 225);
    for (int32_t id : {8092, 8093, 8094}) EXPECT_EQ(Flottak[st_fSearch(id, 1)].fTulaj, 13) << id;
    struct Row {
        int people, after;
    };
    for (const Row& r : {Row{5000, 4950}, Row{1001, 951}, Row{1000, 1000}}) {
        Bolygok[2].pLakossag = r.people;
        stop(8099);
        EXPECT_EQ(Bolygok[2].pLakossag, r.after) << r.people;
        EXPECT_EQ(story_counter_days_left(8099), 5) << "the drain keeps checking";
    }
    Bolygok[2].pTulaj = FRIEND;
    stop(8099);
    EXPECT_TRUE(Flottak[drain].flags & fEltunes) << "the fleet wanders off";
    EXPECT_FALSE(is_story_counter_running(8099));
}

// Beating the drain fleet brings the two messages; the story ends when empire 13 holds none of the planets.
TEST_F(Drain, TheFleetsDefeatAndTheFallOfThePlanets)
{
    begin(809);
    const int drain = st_fSearch(8091, 1);
    StoryEventFlags = {};
    on_space_war_starting(drain, st_fSearch(-PLAYER, 1) ? st_fSearch(-PLAYER, 1) : drain);
    EXPECT_EQ(StoryAdat.EnemyNoRetreat, 1);
    EXPECT_EQ(StoryAdat.PlayerNoRetreat, 0) << "only that battle flag";
    space_war_ended_with(8091);
    EXPECT_FALSE(is_story_counter_running(8090)) << "the fleet still exists";
    remove_fleet_units(drain);
    space_war_ended_with(8091);
    EXPECT_EQ(story_counter_days_left(8090), 6);
    stop(8090);
    EXPECT_EQ(story_counter_days_left(8091), 30);
    space_war_ended_with(8091);
    EXPECT_FALSE(is_story_counter_running(8090)) << "once";
    for (int p : {5, 6}) Bolygok[p].pTulaj = PLAYER;
    ground_battle(EV_GROUND_BATTLE_FINISHED, 6, PLAYER);
    EXPECT_TRUE(active(809)) << "planet 7 is still empire 13's";
    Bolygok[7].pTulaj = PLAYER;
    ground_battle(EV_GROUND_BATTLE_FINISHED, 7, PLAYER);
    EXPECT_FALSE(active(809));
}

// ---- 810 -----------------------------------------------------------------------------------------

class LabOffer : public MiddleElements {
protected:
    void SetUp() override
    {
        MiddleElements::SetUp();
        for (int e = 1; e <= 8; ++e)
            if (e != FRIEND && e != PLAYER) Viszony[PLAYER][e].vSzovetsegiAllapot = 2;
        BirodalomIsmeri[PLAYER][FRIEND] = 1;
        begin(810);
    }
};

// The offer's answers: the partnership, a refusal or no answer; the storylines' 6800 counts alike.
TEST_F(LabOffer, TheOfferAndItsAnswers)
{
    struct Row {
        int message, answer; // answer 0: expired
        bool partner;
    };
    for (const Row& r : {Row{6601, 2, true}, Row{6800, 2, true}, Row{6601, 3, false}, Row{6800, 0, false},
                         Row{6601, 0, false}}) {
        TearDown();
        SetUp();
        ASSERT_TRUE(active(810));
        EXPECT_EQ(st_vGet(8109), FRIEND);
        if (r.answer)
            on_message_selected(r.message, r.answer);
        else
            on_message_expired(r.message);
        EXPECT_EQ(StoryAdat.LabPartnerEmpire, r.partner ? FRIEND : 0) << r.message << "/" << r.answer;
        EXPECT_EQ(active(810), r.partner);
        EXPECT_EQ(st_vGet(8101), r.partner ? 0 : 1);
        if (r.partner) {
            EXPECT_EQ(story_counter_days_left(6011), 50);
            EXPECT_EQ(story_counter_days_left(6602), 360);
        }
    }
}

// The partnership ends after 360 days, or at once when the relation falls below peace.
TEST_F(LabOffer, ThePartnershipEndsByTimeOrHostility)
{
    on_message_selected(6601, 2);
    stop(6011);
    EXPECT_EQ(story_counter_days_left(6011), 50) << "still at peace: another month";
    stop(6602);
    EXPECT_EQ(StoryAdat.LabPartnerEmpire, 0);
    EXPECT_TRUE(active(810)) << "until the notice is answered";
    on_message_expired(6602);
    EXPECT_FALSE(active(810));

    TearDown();
    SetUp();
    on_message_selected(6601, 2);
    Viszony[PLAYER][FRIEND].vSzovetsegiAllapot = 2;
    stop(6011);
    EXPECT_EQ(StoryAdat.LabPartnerEmpire, 0);
    EXPECT_EQ(st_vGet(8102), 0);
    EXPECT_FALSE(active(810));
}

// A scenario's value 6700 brings the spy's warning; acting on it ends in war.
TEST_F(LabOffer, TheWarningLeadsToWar)
{
    on_message_selected(6601, 2);
    set_story_value(6700, 1);
    stop(6011);
    EXPECT_EQ(st_vGet(6701), 1);
    EXPECT_EQ(st_vGet(6700), 0);
    EXPECT_EQ(story_counter_days_left(6011), 50);
    on_message_selected(6701, 2);
    stop(6701);
    on_message_selected(6702, 2);
    EXPECT_EQ(story_counter_days_left(6705), 10);
    stop(6705);
    EXPECT_TRUE(at_war(PLAYER, FRIEND));
    EXPECT_EQ(st_vGet(8102), 1);
    EXPECT_FALSE(active(810));
}

TEST_F(LabOffer, ThePartnersDeathEndsTheStory)
{
    on_message_selected(6601, 2);
    BirodalomEl[FRIEND] = 0;
    new_day();
    BirodalomEl[FRIEND] = 1;
    EXPECT_FALSE(active(810));
}

// ---- 815 -----------------------------------------------------------------------------------------

class Triangle : public MiddleElements {
protected:
    void SetUp() override
    {
        MiddleElements::SetUp();
        // Corners at (0, 0), (1000, 0), (0, 1000): the triangle runs from about 67 to 867.
        const float corners[3][2] = {{0, 0}, {1000, 0}, {0, 1000}};
        for (int k = 0; k < 3; ++k) {
            Bolygok[8 + k].px = corners[k][0];
            Bolygok[8 + k].py = corners[k][1];
            st_bAddNewAzonosito(8 + k, 8150 + k);
        }
    }
    static int fleet_at(int owner, float x, float y) { return create_fleet("F", owner, 0, x, y, 0); }
};

// Two fleets of the player inside on one day are both lost and one warning counter starts; a
// fleet outside and another empire's fleet inside are left alone.
TEST_F(Triangle, FleetsInsideAreLostAndTheWarningsFollow)
{
    listen_to_signals();
    begin(815);
    ASSERT_TRUE(active(815));
    EXPECT_EQ(StoryAdat.TriangleOn, 1);
    EXPECT_EQ(StoryAdat.TriangleSecond, 0) << "campaign 2";
    for (int p = 8; p <= 10; ++p) {
        EXPECT_EQ(Bolygok[p].pTulaj, 12) << p;
        EXPECT_EQ(Bolygok[p].pFelderites[PLAYER], -1) << p;
    }
    EXPECT_NEAR(StoryAdat.TriangleX[1], 866.667f, 0.01f);
    EXPECT_NEAR(StoryAdat.TriangleY[1], 66.667f, 0.01f);
    const int in1 = fleet_at(PLAYER, 200, 200), in2 = fleet_at(PLAYER, 300, 100);
    const int out = fleet_at(PLAYER, 800, 800), other = fleet_at(FRIEND, 250, 250);
    new_day();
    EXPECT_FALSE(fleet_in_use(in1));
    EXPECT_FALSE(fleet_in_use(in2));
    EXPECT_TRUE(fleet_in_use(out));
    EXPECT_TRUE(fleet_in_use(other));
    EXPECT_EQ(story_counter_days_left(8151), 1);
    EXPECT_FALSE(is_story_counter_running(8150));
    EXPECT_EQ(StoryAdat.TriangleSecond, 1);
    stop(8151);
    EXPECT_EQ(st_vGet(8150), 1);
    fleet_at(PLAYER, 400, 300);
    new_day();
    EXPECT_EQ(story_counter_days_left(8150), 1) << "the second warning";
    stop(8150);
    EXPECT_EQ(Talalmanyok[177].rProjectAllapot[PLAYER], 3);
    EXPECT_EQ(st_vGet(8152), 1);
    const int late = fleet_at(PLAYER, 200, 200);
    new_day();
    EXPECT_FALSE(fleet_in_use(late));
    EXPECT_FALSE(is_story_counter_running(8150)) << "no third warning";
    Talalmanyok[177].rProjectAllapot[PLAYER] = STATE_DEVELOPED;
    new_day();
    EXPECT_EQ(st_vGet(8158), 0);
    for (int p = 8; p <= 10; ++p) EXPECT_EQ(Bolygok[p].pFelderites[PLAYER], 1) << p;
    EXPECT_TRUE(signalled(815, 2));
    const int safe = fleet_at(PLAYER, 200, 200);
    new_day();
    EXPECT_TRUE(fleet_in_use(safe)) << "the triangle lets fleets pass now";
    const double before = money();
    stop(8159);
    EXPECT_EQ(money(), before + 100000);
}

// Taking any one of the three planets switches the triangle off and ends the story.
TEST_F(Triangle, TakingACornerEndsTheStory)
{
    begin(815);
    ground_battle(EV_GROUND_BATTLE_FINISHED, 9, PLAYER);
    EXPECT_TRUE(active(815)) << "all three still empire 12's";
    Bolygok[9].pTulaj = PLAYER;
    ground_battle(EV_GROUND_BATTLE_FINISHED, 3, PLAYER);
    EXPECT_TRUE(active(815)) << "a battle elsewhere";
    ground_battle(EV_GROUND_BATTLE_FINISHED, 9, PLAYER);
    EXPECT_EQ(StoryAdat.TriangleOn, 0);
    EXPECT_FALSE(active(815));
}

// ---- 824 -----------------------------------------------------------------------------------------

class ArmedPlanet : public MiddleElements {
protected:
    void SetUp() override
    {
        MiddleElements::SetUp();
        // The friend holds planets 3, 4 and 9; 9 has the buildings, 3 is nearest the player.
        Bolygok[9].pTulaj = FRIEND;
        for (int k = 0; k < 4; ++k) ASSERT_GT(build_on_planet(9, 5, true, 100.0f + 50 * k, 500.0f, 0), 0);
        set_story_value(5208, FRIEND);
        const int unit = new_design(FRIEND, 0); // slot 1: the ground unit the planet is armed with
        design_record(FRIEND, unit)->tTipus = 2;
        ASSERT_TRUE(read_story_data_text("designs.txt", "8241 \"Cutter\", nn, 9, Cruiser, 12/1\r\n"
                                                        "8242 \"Frigate\", nn, 9, Cruiser, 12/2\r\n"
                                                        "8243 \"Tank\", nn, 9, Tank2, 40/1\r\n"));
    }
    int q() const { return st_bSearch(8241, 1); }
    int player_fleet_near_q() { return create_fleet("Near", PLAYER, 0, Bolygok[q()].px + 5, 0, 0); }
    void spy_success(int32_t mission)
    {
        StorySpyEmpire = PLAYER;
        StorySpyIndex = 1;
        spy_table[PLAYER][1].sTudas[1] = 100; // every roll succeeds
        StoryEventFlags = {};
        StoryEventFlags.flags[EV_SPY] = 1;
        StoryEventFlags.SpyEventKind = 2;
        StoryEventFlags.SpyMissionId = mission;
        run_story_dispatcher(true);
    }
};

// The planet is the one nearest the player among those with fewer buildings than the average,
// never story 808's; it gets a building of type 43 and eleven units.
TEST_F(ArmedPlanet, ThePlanetChosenAndArmed)
{
    begin(824);
    ASSERT_TRUE(active(824));
    EXPECT_EQ(q(), 3);
    int units = 0;
    for (int i = 1; i <= TankokCount; ++i)
        if (Tankok[i].place == -3 && Tankok[i].kTerv != ENTRY_FREE) units += Tankok[i].count;
    EXPECT_EQ(units, 11);
    bool kind43 = false;
    for (int b = 1; b <= BuildingCount[3]; ++b) kind43 = kind43 || Buildings[3][b].eTipus == 43;
    EXPECT_TRUE(kind43);

    TearDown();
    SetUp();
    st_bAddNewAzonosito(3, 8080);
    begin(824);
    EXPECT_EQ(q(), 4) << "808's planet is never chosen";
}

// Refusing the offer: after a good 808 the story just ends, otherwise in war.
TEST_F(ArmedPlanet, RefusalsAndTheirWars)
{
    struct Row {
        int outcome_808, message, answer;
        bool war;
    };
    for (const Row& r : {Row{1, 8241, 4, false}, Row{1, 8241, 0, false}, Row{0, 8242, 4, true}, Row{0, 8242, 0, true}}) {
        TearDown();
        SetUp();
        set_story_value(8082, r.outcome_808);
        begin(824);
        if (r.answer)
            on_message_selected(r.message, r.answer);
        else
            on_message_expired(r.message);
        EXPECT_FALSE(active(824));
        EXPECT_EQ(at_war(PLAYER, FRIEND), r.war) << r.message << "/" << r.answer;
    }
}

// A fleet of the player close to the planet takes it from E: it becomes nobody's.
TEST_F(ArmedPlanet, AFleetCloseByTakesThePlanetToNobody)
{
    begin(824);
    const int fleet = create_fleet("Far", PLAYER, 0, Bolygok[q()].px + 10, 0, 0);
    new_day();
    EXPECT_TRUE(active(824)) << "squared distance 100 is not close";
    Flottak[fleet].fX = Bolygok[q()].px + 9.9f;
    new_day();
    EXPECT_EQ(Bolygok[3].pTulaj, 0);
    EXPECT_FALSE(active(824));
}

// The spy missions: the first opens the other two; after mission 8243 a battle at the planet
// arms a countdown of 3000 instead of 200.
TEST_F(ArmedPlanet, TheSpyMissionsAndTheBattleCountdown)
{
    for (bool third : {false, true}) {
        TearDown();
        SetUp();
        begin(824);
        on_message_selected(8242, 3);
        EXPECT_EQ(story_counter_days_left(8241), 720);
        spy_success(8242);
        EXPECT_EQ(st_vGet(8242), 0) << "mission 8242 is not open yet";
        spy_success(8241);
        EXPECT_EQ(st_vGet(8241), 1);
        EXPECT_TRUE(is_story_spy_mission_enabled(8242));
        if (third) spy_success(8243);
        EXPECT_EQ(st_vGet(8243), third ? 1 : 0);
        ground_battle(EV_GROUND_BATTLE_STARTED, 3, FRIEND);
        EXPECT_EQ(StoryAdat.NoWarDeclaration, 0) << "another empire's battle changes nothing";
        ground_battle(EV_GROUND_BATTLE_STARTED, 3, PLAYER);
        EXPECT_EQ(ground_war(3)->destruction_countdown, third ? 3000 : 200);
        EXPECT_EQ(StoryAdat.NoWarDeclaration, 1);
    }
}

// Taken after a good 808: the planet goes back on terms; E's laboratories count, four gift fleets
// come once a year, and the deal ends with counter 8243.
TEST_F(ArmedPlanet, TheBuyBackAndTheGiftFleets)
{
    set_story_value(8082, 1);
    begin(824);
    ground_battle(EV_GROUND_BATTLE_STARTED, 3, PLAYER);
    Bolygok[3].pTulaj = PLAYER;
    ground_battle(EV_GROUND_BATTLE_FINISHED, 3, PLAYER);
    EXPECT_EQ(ground_war(3)->destruction_countdown, -1);
    EXPECT_EQ(st_vGet(8244), 1);
    on_message_selected(8251, 4);
    EXPECT_EQ(Bolygok[3].pTulaj, FRIEND);
    EXPECT_EQ(StoryAdat.LabPartnerEmpire, FRIEND);
    EXPECT_EQ(story_counter_days_left(8243), 1800);
    Bolygok[1].pLakossag = 100;
    Bolygok[2].pLakossag = 9000;
    for (int year = 1; year <= 5; ++year) {
        const int fleets_before = fleets_of_empire(PLAYER);
        stop(8244);
        EXPECT_EQ(fleets_of_empire(PLAYER), fleets_before + (year <= 4 ? 1 : 0)) << year;
        if (year <= 4) {
            EXPECT_EQ(story_counter_days_left(8244), 360);
        }
    }
    int ships = 0, tanks = 0;
    for (int i = 1; i <= ShipCount; ++i) ships += ShipList[i].design != ENTRY_FREE;
    for (int i = 1; i <= TankokCount; ++i)
        if (Tankok[i].kTerv != ENTRY_FREE && Tankok[i].place > 0) tanks += Tankok[i].count;
    EXPECT_EQ(ships, 4 * 4);
    EXPECT_EQ(tanks, 4 * 1);
    stop(8243);
    EXPECT_EQ(StoryAdat.LabPartnerEmpire, 0);
    EXPECT_FALSE(active(824));
}

// Taken after a bad 808: E2 is named; a planet E still holds after the battle becomes nobody's;
// a broken relation ends the partnership through the story's undo.
TEST_F(ArmedPlanet, TheSecondEmpireAndTheBrokenPartnership)
{
    begin(824);
    ground_battle(EV_GROUND_BATTLE_FINISHED, 3, PLAYER);
    EXPECT_EQ(Bolygok[3].pTulaj, 0) << "E held it: nobody's now";

    TearDown();
    SetUp();
    begin(824);
    Bolygok[3].pTulaj = PLAYER;
    ground_battle(EV_GROUND_BATTLE_FINISHED, 3, PLAYER);
    const int e2 = st_vGet(8246);
    EXPECT_TRUE(e2 >= 1 && e2 != FRIEND) << e2;
    on_message_selected(8252, 4);
    EXPECT_EQ(StoryAdat.LabPartnerEmpire, FRIEND);
    EXPECT_EQ(story_counter_days_left(8243), 1080);
    Viszony[PLAYER][FRIEND].vSzovetsegiAllapot = 2;
    new_day();
    EXPECT_FALSE(active(824));
    EXPECT_EQ(StoryAdat.LabPartnerEmpire, 0);
}

// ---- 830, 831 ------------------------------------------------------------------------------------

class DoomedPlanet : public MiddleElements {
protected:
    void SetUp() override
    {
        MiddleElements::SetUp();
        st_bAddNewAzonosito(8, 8301);
        st_bAddNewAzonosito(9, 8302);
    }
};

// Which planet the player took first and whether planet 8302 was seen decide the report; the
// doom destroys planet 8301 whatever the player did.
TEST_F(DoomedPlanet, TheReportsAndTheDoom)
{
    struct Row {
        bool seen, second_still_16, report_off;
    };
    for (const Row& r : {Row{false, true, true}, Row{true, true, false}, Row{true, false, false}}) {
        TearDown();
        SetUp();
        begin(830);
        ASSERT_TRUE(active(830));
        EXPECT_EQ(Bolygok[8].pTulaj, 16);
        EXPECT_EQ(Bolygok[9].pTulaj, 16);
        EXPECT_EQ(story_counter_days_left(8301), 900);
        EXPECT_EQ(Bolygok[9].pKellSzolniFelfedezeskor, 1);
        if (r.seen) {
            StoryEventFlags = {};
            Story_ArrivedToRadarRangeBolygo(PLAYER, 9);
            EXPECT_EQ(st_vGet(8300), 1);
        }
        if (!r.second_still_16) Bolygok[9].pTulaj = PLAYER;
        Bolygok[8].pTulaj = PLAYER;
        ground_battle(EV_GROUND_BATTLE_FINISHED, 8, PLAYER, false);
        EXPECT_EQ(st_vGet(8301), 0) << "a lost battle";
        ground_battle(EV_GROUND_BATTLE_FINISHED, 8, PLAYER, true);
        EXPECT_EQ(st_vGet(8301), 1);
        EXPECT_EQ(Bolygok[9].pKellSzolniFelfedezeskor, r.report_off ? 0 : 1);
        stop(8301);
        EXPECT_EQ(Bolygok[8].pTulaj, 0) << "destroyed";
        EXPECT_EQ(Bolygok[8].pFelderites[PLAYER], -1);
        EXPECT_FALSE(active(830));
    }
}

class ResearchWindow : public MiddleElements {
protected:
    void SetUp() override
    {
        MiddleElements::SetUp();
        for (int t = 161; t <= 171; ++t) {
            Talalmanyok[t].research_time = 1001;
            Talalmanyok[t].rKutatasAktIdo[PLAYER] = 301;
            Talalmanyok[t].rProjectAllapot[PLAYER] = 0;
        }
    }
    static void expect_fields(int needed, int done, const char* why)
    {
        for (int t = 161; t <= 171; ++t) {
            EXPECT_EQ(Talalmanyok[t].research_time, needed) << why << " " << t;
            EXPECT_EQ(Talalmanyok[t].rKutatasAktIdo[PLAYER], done) << why << " " << t;
        }
    }
    void open_window()
    {
        begin(831);
        on_message_viewed(8310);
        EXPECT_EQ(story_counter_days_left(8311), 5 * 30) << "the hardest level";
        stop(8312);
        expect_fields(500, 150, "halved");
    }
};

// An invention of the window developed inside it: the halving is doubled back once, in the same pass.
TEST_F(ResearchWindow, ADevelopmentInsideTheWindowRestoresOnce)
{
    open_window();
    special(13, PLAYER, 165);
    EXPECT_FALSE(active(831));
    expect_fields(1000, 300, "doubled back (odd halves lose their half)");
    special(13, PLAYER, 166);
    expect_fields(1000, 300, "the story is over");
}

// The window closes first: the fields come back and a later development changes nothing more.
TEST_F(ResearchWindow, TheWindowClosesThenADevelopmentEndsIt)
{
    open_window();
    special(13, FRIEND, 165);
    special(13, PLAYER, 172);
    EXPECT_TRUE(active(831)) << "another empire's, or an invention outside the window";
    stop(8311);
    expect_fields(1000, 300, "the window closed");
    EXPECT_TRUE(active(831));
    special(13, PLAYER, 161);
    EXPECT_FALSE(active(831));
    expect_fields(1000, 300, "not doubled twice");
}

TEST_F(ResearchWindow, AlreadyDevelopedEndsAtOnce)
{
    Talalmanyok[162].rProjectAllapot[PLAYER] = STATE_DEVELOPED;
    begin(831);
    EXPECT_FALSE(active(831));
    expect_fields(1001, 301, "untouched");
}

// ---- 834 -----------------------------------------------------------------------------------------

class Waves : public MiddleElements {
protected:
    static constexpr int TARGET = 9;
    void SetUp() override
    {
        MiddleElements::SetUp();
        st_bAddNewAzonosito(TARGET, 8340);
        Bolygok[TARGET].pTulaj = PLAYER;
    }
};

// The five waves start on their days; one reaching the planet attacks the player's fleet there
// and starts the delayed defeat.
TEST_F(Waves, AWaveReachingThePlanetLosesTheCampaign)
{
    for (bool defender : {true, false}) {
        TearDown();
        SetUp();
        begin(834);
        ASSERT_TRUE(active(834));
        EXPECT_EQ(Bolygok[TARGET].pRadarRange, 5);
        const int days[5] = {240, 400, 700, 750, 755};
        for (int k = 0; k < 5; ++k) EXPECT_EQ(story_counter_days_left(8340 + k), days[k]) << k;
        stop(8341);
        const int wave = st_fSearch(8341, 1);
        ASSERT_TRUE(wave);
        EXPECT_EQ(Flottak[wave].fTulaj, HUMAN);
        EXPECT_EQ(static_cast<int>(Flottak[wave].fX), 700) << "from empire 1's planet";
        EXPECT_EQ(Flottak[wave].fCelTipus, TARGET_PLANET);
        const int mine = defender ? create_fleet("Guard", PLAYER, 0, Bolygok[TARGET].px + 15, 0, 0) : 0;
        Flottak[wave].fX = Bolygok[TARGET].px;
        on_fleet_arrived(wave, TARGET_PLANET, TARGET);
        dispatch_fleet_arrival();
        EXPECT_FALSE(active(834));
        EXPECT_EQ(Bolygok[TARGET].pRadarRange, 0) << "the story's undo";
        EXPECT_TRUE(active(406) || story_list_contains(PendingStoryStartList, 406)) << "the delayed defeat";
        if (defender) {
            EXPECT_EQ(Flottak[wave].fMozgasTipus, MOVE_ATTACK);
            EXPECT_EQ(static_cast<int>(Flottak[wave].fCelX), mine);
        }
        end_story(406, false);
    }
}

// All five gone after a space war: the story ends; while one is left it goes on.
TEST_F(Waves, AllFiveBeatenEndTheStory)
{
    begin(834);
    for (int32_t c = 8340; c <= 8344; ++c) stop(c);
    EXPECT_EQ(st_vGet(8349), 1);
    for (int32_t id = 8340; id <= 8343; ++id) remove_fleet_units(st_fSearch(id, 1));
    space_war_ended_with(8343);
    EXPECT_TRUE(active(834)) << "fleet 8344 is left";
    remove_fleet_units(st_fSearch(8344, 1));
    space_war_ended_with(8344);
    EXPECT_FALSE(active(834));
}

// Without a planet of empire 1 the story ends, at its start or at a wave's turn.
TEST_F(Waves, EmpireOneWithoutAPlanetEndsTheStory)
{
    Bolygok[7].pTulaj = 0;
    begin(834);
    EXPECT_FALSE(active(834));
    EXPECT_FALSE(is_story_counter_running(8340));

    TearDown();
    SetUp();
    begin(834);
    Bolygok[7].pTulaj = 0;
    stop(8340);
    EXPECT_FALSE(active(834));
    EXPECT_FALSE(st_fSearch(8340, 1));
}

// A colony founded on planet 8340 takes planet 8560's owner away; a map without 8560 says so with
// a story error and the waves go on.
TEST_F(Waves, AColonyOnThePlanetAndTheMissingPlanet8560)
{
    Bolygok[10].pTulaj = FRIEND; // story planet 8560 of the fixture
    begin(834);
    special(10, FRIEND, TARGET);
    EXPECT_EQ(Bolygok[10].pTulaj, 0);
    remove_planet_story_id(8560);
    const int64_t before = errors();
    special(10, FRIEND, TARGET);
    EXPECT_EQ(errors(), before + 1);
    EXPECT_TRUE(active(834));
}

} // namespace
