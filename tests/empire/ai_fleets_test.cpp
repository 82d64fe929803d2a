// Computer fleets and wars: fleeing, escorts, colonisation targets, war declarations, the
// exploration grid, and the abandoned colony target in the saved game.
#include "colony/colony.h"
#include "empire/diplomac.h"
#include "empire/mi.h"
#include "gamestate/calendar.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/random.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"
#include "gamestate/units.h"
#include "story/story.h"
#include "test_support.h"

#include "../gamestate/galaxy_cleanup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Empire 2 (computer) owns planets 1 and 2 near the origin; every other planet is free and far
// away; no fleets. Empire 3 is at war with empire 2.
class ComputerFleets : public ::testing::Test {
protected:
    // As a fixture member this is constructed before SetUp runs, so it is in place when
    // start_simulation is called.
    ot2test::NewGameTexts texts_;
    // Besides the framework, one test calls this by hand after leave_empty_game to get a second
    // fresh world, so it has to set up everything the tests rely on and not lean on earlier state.
    void SetUp() override
    {
        start_simulation({5, 4, 60});
        reset_fleet_tables();
        reset_unit_tables();
        multiplayer_game = 0;
        ViszonyNemValtozhat = 0;
        Nehezseg = 4; // no stop on the game-time rule
        game_year = 2330, game_month = 5, game_day = 3;
        // Moving the planets to (250, 250), free and unexplored, keeps them out of the way; a test
        // then brings back just the ones it needs with place().
        for (int p = 1; p <= HanyBolygo; ++p) {
            BolygoTipus& b = Bolygok[p];
            b.pTulaj = 0;
            b.px = 250, b.py = 250;
            std::memset(b.pFelderites, 0, sizeof b.pFelderites);
            std::memset(b.pSpecials, 0, sizeof b.pSpecials);
            b.pStoryMark[0] = b.pStoryMark[1] = 0;
        }
        for (int e = 1; e <= MAX_EMPIRES; ++e) {
            mFoFlotta[e] = 0;
            mElhagyottBolygo[e] = 0;
        }
        place(1, 2, 0, 0);
        place(2, 2, 10, 0);
        // Peace is written over the whole table first; done after war(2, 3) it would wipe out that
        // war.
        for (int a = 1; a <= MAX_EMPIRES; ++a)
            for (int b = 1; b <= MAX_EMPIRES; ++b) Viszony[a][b].vSzovetsegiAllapot = STATE_PEACE;
        war(2, 3);
        PlayerKi[2] = PlayerKi[3] = 2;
        BirodalomEl[2] = BirodalomEl[3] = 1;
    }
    // Runs even when an ASSERT ends a test early, so the global tables do not carry over into the
    // next test.
    void TearDown() override { leave_empty_game(); }

    // Sets owner and position and nothing else: a planet placed here stays unexplored until the
    // test sets pFelderites for the empire concerned.
    static void place(int p, int owner, float x, float y)
    {
        Bolygok[p].pTulaj = static_cast<uint8_t>(owner);
        Bolygok[p].px = x, Bolygok[p].py = y;
    }
    // The relation is stored once for each side, so both entries must be written; a test that
    // changes one of them makes the two empires disagree.
    static void war(int a, int b) { Viszony[a][b].vSzovetsegiAllapot = Viszony[b][a].vSzovetsegiAllapot = STATE_WAR; }
    // An hp of 0 means "same as attack": fleet(2, 50, 50, 10) gets 10 hit points. The strengths
    // and the ship count are written straight into the fleet without a ship entry, and the fleet
    // is made visible to all empires so that it can count as a threat.
    static int fleet(int owner, float x, float y, int attack, int hp = 0)
    {
        int f = create_fleet("Test", owner, 0, x, y, 0.1f);
        Flottak[f].fAttack = attack;
        Flottak[f].fHitPoints = hp ? hp : attack;
        Flottak[f].fShips = 1;
        for (int e = 1; e <= MAX_EMPIRES; ++e) Flottak[f].fLathato[e] = 1;
        return f;
    }
};

} // namespace

TEST_F(ComputerFleets, AThreatenedFleetFleesAwayUnlessEscortedOrPlanetless)
{
    int f = fleet(2, 50, 50, 10);
    int t = fleet(3, 55, 50, 100);
    EXPECT_EQ(assess_fleet_threat(f, 50, 50, 20, 1), 3) << "a strong enemy five away closes in";
    int r = steer_ai_fleet(f, TARGET_POINT, 0);
    EXPECT_EQ(r, 2) << "an idle threat is danger 2";
    EXPECT_EQ(Flottak[f].fMozgasTipus, MOVE_GO);
    // The threat stands at x 55, to the east, so a flight away from it needs a target west of the
    // fleet's own x of 50.
    EXPECT_LT(Flottak[f].fCelX, 50.0f) << "away from the threat";

    // Within 20 of its main fleet the fleet is safe.
    order_fleet_move(f, MOVE_STAND, TARGET_POINT, 0, 0);
    // (60, 60) is about 14.1 from the fleet at (50, 50), inside the limit of 20. The fleet was
    // told to stand first, because the flight before left it moving and the MOVE_STAND check below
    // would fail.
    mFoFlotta[2] = fleet(2, 60, 60, 50);
    EXPECT_EQ(steer_ai_fleet(f, TARGET_POINT, 0), 0);
    EXPECT_EQ(Flottak[f].fMozgasTipus, MOVE_STAND);

    // An empire without planets sees no danger.
    mFoFlotta[2] = 0;
    // The main fleet was cleared just above, so the escort rule cannot be what gives the zero
    // here.
    Bolygok[1].pTulaj = Bolygok[2].pTulaj = 0;
    EXPECT_EQ(assess_fleet_threat(f, 50, 50, 20, 1), 0);
    // Friends never threaten.
    Bolygok[1].pTulaj = Bolygok[2].pTulaj = 2;
    // Just empire 2's side changes; empire 3 still holds the war entry. The planets were given
    // back first, or the zero would prove nothing about friendship.
    Viszony[2][3].vSzovetsegiAllapot = STATE_FRIENDSHIP;
    EXPECT_EQ(assess_fleet_threat(f, 50, 50, 20, 1), 0);
    (void)t;
}

TEST_F(ComputerFleets, AFleetWithoutAWayOutAndOneAheadOfTheThreatKeepTheirCourse)
{
    // The threat sits on the fleet: no escape point passes the angle gates.
    int f = fleet(2, 50, 50, 10);
    fleet(3, 50, 50, 100);
    order_fleet_move(f, MOVE_GO, TARGET_POINT, 100, 120);
    // The danger is still reported although no new course is given: the return value and the order
    // are separate results.
    EXPECT_NE(steer_ai_fleet(f, TARGET_POINT, 0), 0);
    EXPECT_FLOAT_EQ(Flottak[f].fCelX, 100.0f) << "not sent to the map's corner";
    EXPECT_FLOAT_EQ(Flottak[f].fCelY, 120.0f);

    // Five ahead of the threat on the way to its planet, a fleet goes on.
    leave_empty_game();
    // The world is built anew, so the fleet number f from the first half must not be used below.
    SetUp();
    // On one line: the fleet at 55 is 5 from the planet at 60, and the threat at 70 is 10 from it,
    // so the fleet gets there first. Moving the threat to 64 leaves it 4 away and turns the result
    // round.
    place(5, 0, 60, 50);
    int g = fleet(2, 55, 50, 10);
    int t = fleet(3, 70, 50, 100);
    order_fleet_move(g, MOVE_GO, TARGET_PLANET, 5, 0);
    EXPECT_EQ(steer_ai_fleet(g, TARGET_PLANET, 5), 0);
    // With TARGET_PLANET, fCelX holds the planet's number and not a coordinate; it is a float,
    // hence the cast.
    EXPECT_EQ(static_cast<int>(Flottak[g].fCelX), 5);
    Flottak[t].fX = 64; // now the threat is nearer the planet
    EXPECT_NE(steer_ai_fleet(g, TARGET_PLANET, 5), 0);
}

TEST_F(ComputerFleets, ColonyShipsGoToTheNearestFreeExploredPlanetButNeverTheForbiddenOne)
{
    const int e = 2;
    // From this centre planet 3 is about 14 away, planet 6 is 20 and planet 4 about 113, so 4 is
    // the answer only when the two nearer ones are ruled out.
    mKozepX[e] = 0, mKozepY[e] = 0;
    place(3, 0, 10, 10); // nearest, but a story keeps it
    Bolygok[3].pSpecials[2] = -8340;
    place(4, 0, 80, 80);
    place(6, 0, 20, 0); // unexplored
    Bolygok[3].pFelderites[e] = Bolygok[4].pFelderites[e] = 1;
    int d = new_design(e, 0);
    // The result is used as an index into Tervek, so the test stops here if no design was made.
    ASSERT_GT(d, 0);
    Tervek[e][d].tKolonizalo = 1;
    int c = create_fleet("Colony", e, 0, 150, 150, 0.1f);
    add_ship_entry(c, d);
    Flottak[c].fColonyShips = 1;
    // This count stands for an existing colony ship; the last part of the test sets it to 0 to
    // make the planner wait for the tenth.
    mGyartas[e][3].gMeglevo1 = 1;
    // The day is still 3 from SetUp, so a plan made now comes from the first month's rule and not
    // from the tenth.
    game_year = 2327, game_month = 3; // the first month plans every day
    send_ai_fleet_to_target(e);
    EXPECT_EQ(mKolonizal[e], 1);
    ASSERT_TRUE(fleet_in_use(c));
    EXPECT_EQ(Flottak[c].fCelTipus, TARGET_PLANET);
    EXPECT_EQ(static_cast<int>(Flottak[c].fCelX), 4);
    EXPECT_TRUE(Flottak[c].special_flags & fSpecKolonizalo);

    // A planet abandoned once is not tried again.
    order_fleet_move(c, MOVE_STAND, TARGET_POINT, 0, 0);
    // Planet 4 is still free and explored, and nearer to the centre than planet 7 (about 113
    // against 141), so this entry alone makes the choice move to 7.
    mElhagyottBolygo[e] = 4;
    place(7, 0, 100, 100);
    Bolygok[7].pFelderites[e] = 1;
    send_ai_fleet_to_target(e);
    EXPECT_EQ(static_cast<int>(Flottak[c].fCelX), 7);

    // Outside the first month the planner waits for the tenth while no colony ship exists.
    mGyartas[e][3].gMeglevo1 = 0;
    // The calls above left this at 1; without the reset the check on day 9 would fail.
    mKolonizal[e] = 0;
    game_year = 2330, game_month = 5, game_day = 9;
    send_ai_fleet_to_target(e);
    EXPECT_EQ(mKolonizal[e], 0);
    game_day = 10;
    send_ai_fleet_to_target(e);
    EXPECT_EQ(mKolonizal[e], 1);
}

TEST_F(ComputerFleets, WarIsDeclaredOnlyByEmpiresAtPeaceOnceTheCountdownIsNegative)
{
    const int e = 4, t = 3;
    PlayerKi[e] = 2;
    BirodalomEl[e] = 1;
    ProgramPlayers = 4;
    // Empire 4 knows no one but empire 3, which leaves a single possible target.
    for (int k = 1; k <= MAX_EMPIRES; ++k) BirodalomIsmeri[e][k] = 0;
    BirodalomIsmeri[e][t] = 1;
    mFoFlotta[e] = fleet(e, 200, 200, 50); // empire 4 owns no planet: it declares at once
    peace_countdown[e][t] = 5;
    plan_ai_war(e);
    EXPECT_EQ(count_wars_of_empire(e), 0) << "the countdown still runs";
    // The target is already chosen while the countdown runs: the countdown holds back the
    // declaration, not the choice.
    EXPECT_EQ(choose_ai_attack_target(e), t);
    peace_countdown[e][t] = -1;
    // A scenario that freezes the relations stops the declaration, except in a network game.
    ViszonyNemValtozhat = 1;
    // Taken after the first plan, so the checks below count just the declarations made from here
    // on.
    const int declared = ai_war_declarations[e];
    plan_ai_war(e);
    EXPECT_EQ(ai_war_declarations[e], declared) << "the relations are frozen";
    EXPECT_EQ(count_wars_of_empire(e), 0);
    multiplayer_game = 1;
    plan_ai_war(e);
    EXPECT_EQ(ai_war_declarations[e], declared + 1) << "a network game ignores the freeze";
    multiplayer_game = 0;
    ViszonyNemValtozhat = 0;
    // Both sides go back to peace, whatever the network game's declaration did, so that the war
    // found below comes from the next call.
    Viszony[e][t].vSzovetsegiAllapot = Viszony[t][e].vSzovetsegiAllapot = STATE_PEACE;
    plan_ai_war(e);
    EXPECT_EQ(Viszony[e][t].vSzovetsegiAllapot, STATE_WAR);
    EXPECT_EQ(count_wars_of_empire(e), 1);
    EXPECT_EQ(choose_ai_attack_target(e), 0) << "at war already: no second target";
    // An empire at war declares no second war.
    BirodalomIsmeri[e][1] = 1;
    // Empire 1 now meets the same conditions that let the war with empire 3 begin, so the running
    // war is what holds this one back.
    peace_countdown[e][1] = -1;
    plan_ai_war(e);
    EXPECT_EQ(count_wars_of_empire(e), 1);
    EXPECT_EQ(choose_ai_attack_target(9), 0) << "the traders never attack";
}

TEST_F(ComputerFleets, AnIdleMainFleetExploresWithinItsGridAndFightersGoHome)
{
    const int e = 2;
    // Undoes the war from SetUp on both sides, so that the main fleet has no enemy to deal with
    // and is free to explore.
    Viszony[2][3].vSzovetsegiAllapot = Viszony[3][2].vSzovetsegiAllapot = STATE_PEACE;
    place(8, e, 900, 900); // far beyond the grid's last cell
    std::memset(mTerkep, 0, sizeof mTerkep);
    mKozepX[e] = 300, mKozepY[e] = 300;
    mAtrakasIdo[e] = 10;
    int m = fleet(e, -290, -290, 100);
    Flottak[m].fShips = 3;
    mFoFlotta[e] = m;
    mFoBolygo[e] = 1;
    plan_ai_war(e);
    // The grids of the empires follow one another in memory, so a cell index past the end of
    // empire 2's grid, as planet 8 could cause, would show up in a later one.
    for (int k = e + 1; k <= MAX_EMPIRES; ++k)
        for (auto& row : mTerkep[k])
            for (uint8_t cell : row) ASSERT_EQ(cell, 0) << "another empire's grid";
    EXPECT_EQ(mTerkep[e][20][20], 2);
    EXPECT_EQ(mTerkep[e][1][1], 2) << "the fleet's own cell";
    EXPECT_EQ(Flottak[m].fMozgasTipus, MOVE_GO);
    EXPECT_EQ(Flottak[m].fCelTipus, TARGET_POINT);

    order_fleet_move(m, MOVE_STAND, TARGET_POINT, 0, 0);
    // Three fighters in a fleet of three ships: the whole fleet is fighters. It was told to stand
    // first so that the plan finds it idle again.
    Flottak[m].fFighters = 3;
    plan_ai_war(e);
    EXPECT_EQ(Flottak[m].fCelTipus, TARGET_PLANET);
    EXPECT_EQ(static_cast<int>(Flottak[m].fCelX), 1) << "a fleet of fighters goes home";
}

TEST_F(ComputerFleets, TheAbandonedTargetIsSavedAndOlderFilesHaveNone)
{
    mElhagyottBolygo[3] = 17;
    // The version is a global that later saves read, so it is put back before returning. The check
    // inside is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    auto save = [](int version) {
        save_write_version = version;
        begin_stream_save(true);
        EXPECT_TRUE(LoadSaveVariables(SAVE_MODE));
        std::vector<uint8_t> bytes = stream_saved_bytes();
        end_stream();
        save_write_version = SAVE_VERSION;
        return bytes;
    };
    // The stream is closed on failure too, and the result is handed back, since one of the loads
    // below is meant to fail.
    auto load = [](std::vector<uint8_t>& bytes) {
        begin_stream_load(bytes.data(), bytes.size(), true);
        bool ok = LoadSaveVariables(LOAD_MODE);
        end_stream();
        return ok;
    };
    // Both images are taken while the entry is 17, the second in the last version before abandoned
    // targets were stored.
    std::vector<uint8_t> now = save(SAVE_VERSION), old = save(ABANDONED_TARGETS_VERSION - 1);
    mElhagyottBolygo[3] = 0;
    ASSERT_TRUE(load(now));
    EXPECT_EQ(mElhagyottBolygo[3], 17);
    ASSERT_TRUE(load(old));
    // The load before this one had put 17 back, so the zero shows that reading an old file clears
    // the entry instead of leaving it alone.
    EXPECT_EQ(mElhagyottBolygo[3], 0) << "an older file keeps no stale target";

    // Saving accepts this number; it is the load that refuses it. The 2 set afterwards differs
    // from both 5000 and 0, so it shows that the refused load left the entry untouched.
    mElhagyottBolygo[3] = 5000;
    std::vector<uint8_t> bad = save(SAVE_VERSION);
    mElhagyottBolygo[3] = 2;
    EXPECT_FALSE(load(bad));
    EXPECT_EQ(mElhagyottBolygo[3], 2);
}

TEST_F(ComputerFleets, TheMainFleetAttacksAnEnemyPlanetItsTroopsCanTakeButNotInTheFirstMonth)
{
    const int e = 2, enemy = 3;
    Nehezseg = 2; // a chosen target is always followed
    place(9, enemy, 60, 0);
    Bolygok[9].pFelderites[e] = 1;
    // The troops' strength of 50 set below beats this 10; the last part raises it to 80, which
    // they cannot beat.
    Bolygok[9].pTankStrength = 10;
    Bolygok[9].pLakossag = 5000;
    PlanetFortressPower[9] = 0;
    mInvazioIdo[e] = 0;
    mAtrakasIdo[e] = 10;
    int m = fleet(e, 0, 0, 100);
    Flottak[m].fShips = 3;
    Flottak[m].fGroundUnits = 4;
    Flottak[m].fGroundCapacity = 4;
    Flottak[m].fGroundStrength = 50;
    mFoFlotta[e] = m;
    mFoBolygo[e] = 1;
    game_year = 2327, game_month = 3;
    plan_ai_war(e);
    EXPECT_NE(Flottak[m].fMozgasTipus, MOVE_ATTACK) << "no target in the first month";

    order_fleet_move(m, MOVE_STAND, TARGET_POINT, 0, 0);
    // Nothing but the month changes from the plan before, so the attack is due to the first month
    // being over.
    game_year = 2327, game_month = 4;
    plan_ai_war(e);
    EXPECT_EQ(Flottak[m].fMozgasTipus, MOVE_ATTACK);
    EXPECT_EQ(Flottak[m].fCelTipus, TARGET_PLANET);
    EXPECT_EQ(static_cast<int>(Flottak[m].fCelX), 9);

    // A planet stronger than the troops is left alone.
    order_fleet_move(m, MOVE_STAND, TARGET_POINT, 0, 0);
    Bolygok[9].pTankStrength = 80;
    plan_ai_war(e);
    EXPECT_NE(Flottak[m].fMozgasTipus, MOVE_ATTACK);
}

TEST_F(ComputerFleets, AThreatenedMainFleetLeavesItsTroopsOnTheNearestOwnPlanet)
{
    const int e = 2;
    int d = new_design(e, 0);
    ASSERT_GT(d, 0);
    Tervek[e][d].tAlap = 20; // a ground unit of grade 2
    Tervek[e][d].tTipus = 2;
    int m = fleet(e, 5, 0, 10);
    Flottak[m].fShips = 2;
    mFoFlotta[e] = m;
    mAtrakasIdo[e] = 5; // no exchange today
    TankNew(m, d, 6);
    ASSERT_EQ(units_at_place(m, d), 6);
    // Four away from the main fleet, with an attack of 1000 against its 10.
    fleet(3, 9, 0, 1000); // far stronger, at war, next to it
    plan_ai_war(e);
    EXPECT_EQ(units_at_place(m, d), 0);
    // Places below zero are planets: -1 is planet 1 and -2 is planet 2. The fleet at x 5 is
    // equally far from both, at x 0 and 10, so the sum accepts either one.
    EXPECT_EQ(units_at_place(-1, d) + units_at_place(-2, d), 6);
    // It was 5 before the plan, so leaving the troops behind also sets the waiting time anew.
    EXPECT_EQ(mAtrakasIdo[e], 60);
}
