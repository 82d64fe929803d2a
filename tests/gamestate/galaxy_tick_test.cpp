// Scenarios through the galaxy tick: arrival, pursuit, the cancelled orders, colonisation,
// terraforming, battles, production and sensor meetings.
#include "colony/colony.h"
#include "empire/diplomac.h"
#include "gamestate/buildings.h"
#include "gamestate/calendar.h"
#include "gamestate/commands.h"
#include "gamestate/design_stats.h"
#include "gamestate/galaxy.h"
#include "gamestate/growable.h"
#include "gamestate/lockstep.h"
#include "gamestate/money.h"
#include "gamestate/research.h"
#include "gamestate/random.h"
#include "gamestate/empires.h"
#include "lockstep_fixture.h"
#include "spacebattle/spacewar.h"
#include "story/story.h"
#include "tables_fixture.h"

#include "galaxy_cleanup.h"

#include "base/file.h"
#include "base/routines.h"
#include "base/switches.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tables_test;

namespace {

// Fixture for a galaxy with eighteen living empires, where empire 1 is played by a human and the
// others by computers. Scenarios place fleets with fleet(), give them orders and advance the game
// by hand, then read the global tables. As those tables are global, SetUp has to overwrite what an
// earlier test left in them.
class GalaxyTick : public ::testing::Test {
protected:
    ot2test::TempDir dir;
    void SetUp() override
    {
        // Posted messages read their texts from the message file.
        close_data_archives();
        ot2test::write_file("text/uzenet.txt", "    3%1 was defeated\r\n   19%1 was lost\r\n");
        reset_galaxy(10);
        reset_building_tables();
        for (int e = 1; e <= 18; ++e) {
            BirodalomEl[e] = 1;
            PlayerKi[e] = e == 1 ? 1 : 2;
            // The comma joins two assignments, so both are done for each pair: relations go back
            // to their default and an empire knows nobody but itself.
            for (int k = 1; k <= 18; ++k) Viszony[e][k] = RelationRecord{}, BirodalomIsmeri[e][k] = e == k;
        }
        for (auto& inv : Talalmanyok) std::memset(inv.rProjectAllapot, 0, sizeof inv.rProjectAllapot);
        multiplayer_game = 0;
        game_running = 0;
        IdoSpeed = 1;
        GameTickCount = 1; // the next tick is not a sensor tick
        StoryAllFleetsVisible = 0;
        story_scout_fleet = 0;
        // fleet() uses this one index whoever the owner is, so empires 2 and 3 get an identical
        // design below. A test that arms further empires has to make one for them at the same
        // index, as the lost-target table does for 4 and 9.
        ship = make_design(1, {.tipus = 1, .ero = 10, .hp = 5});
        make_design(2, {.tipus = 1, .ero = 10, .hp = 5});
        make_design(3, {.tipus = 1, .ero = 10, .hp = 5});
    }

    void TearDown() override { leave_empty_game(); }

    int fleet(int owner, float x, float y, float speed, int ships = 1)
    {
        int f = create_fleet("Test", owner, 0, x, y, 0);
        for (int i = 0; i < ships; ++i) add_ship_entry(f, ship);
        // Written after the ships are added, so the given speed stands. A sensor tick works the
        // speed out again from the ship designs, so a hand-set speed lasts only while such ticks
        // are avoided.
        Flottak[f].fSebesseg = speed;
        return f;
    }
    // Sets the counter back to 1 before the step, so a scenario can run thousands of ticks without
    // meeting a sensor tick. Tests that want one set the counter to 0 and step the galaxy
    // directly.
    void tick_without_sensors()
    {
        GameTickCount = 1;
        step_galaxy_tick();
    }
    int ship = 0;
};

TEST_F(GalaxyTick, FleetArrivesAboveThePlanetOneTickAfterTheLastStep)
{
    // Speed 10 moves a fleet 3 units a tick, or 0.3 per point of speed. The y coordinate runs -5,
    // -2, 1, and then the remaining 1 is shorter than a step, so the third tick puts the fleet
    // exactly on 2 instead of overshooting to 4.
    int f = fleet(1, 30, -5, 10); // a step of 3 a tick toward (30, 2)
    order_fleet_move(f, MOVE_GO, TARGET_PLANET, 3, 0);
    tick_without_sensors();
    EXPECT_FLOAT_EQ(Flottak[f].fY, -2);
    tick_without_sensors();
    EXPECT_FLOAT_EQ(Flottak[f].fY, 1);
    // Being within one step of the goal is not arrival yet: the order stays active until the tick
    // that places the fleet on the goal.
    EXPECT_EQ(Flottak[f].fMozgasTipus, MOVE_GO);
    tick_without_sensors();
    EXPECT_FLOAT_EQ(Flottak[f].fX, 30);
    EXPECT_FLOAT_EQ(Flottak[f].fY, 2);
    EXPECT_EQ(Flottak[f].fMozgasTipus, MOVE_STAND);
}

TEST_F(GalaxyTick, PursuerOfEqualSpeedCatchesItsTarget)
{
    int hunter = fleet(1, 0, 0, 1);
    int prey = fleet(2, 5, 0, 1);
    // Without this mark empire 1 would not see the prey, and the hunter would turn to its last
    // position instead of following it.
    Flottak[prey].fLathato[1] = 1;
    // The goal is so far away that the prey is still under way when it is caught: 3000 ticks of
    // 0.3 cover 900 units at most.
    order_fleet_move(prey, MOVE_GO, TARGET_POINT, 5000, 0);
    order_fleet_move(hunter, MOVE_GO, TARGET_FLEET, static_cast<float>(prey), 0);
    int ticks = 0;
    // The tick limit ends the loop if the gap never closes, so a failure shows up in the check
    // below instead of as a hanging test.
    while (Flottak[hunter].fMozgasTipus != MOVE_STAND && ticks < 3000) {
        tick_without_sensors();
        ++ticks;
    }
    EXPECT_LT(ticks, 3000);
    // The gap must shrink from 5 to 1 although both fleets have speed 1, so the pursuer gains a
    // little each tick. More than 100 ticks shows that this gain is small and not a jump onto the
    // target.
    EXPECT_GT(ticks, 100);
    float gap = Flottak[prey].fX - Flottak[hunter].fX;
    // The prey's step at speed 1 is 0.3, and the extra 0.01 leaves room for rounding.
    EXPECT_LE(gap, 1.0f + 0.31f); // arrived within 1, then the prey moved on one step
}

TEST_F(GalaxyTick, OrdersThatCannotBeCarriedOutAreCancelled)
{
    lstest::LogToTempDir log;
    int ghost = fleet(2, 50, 0, 1);
    int chaser = fleet(1, 0, 0, 1);
    order_fleet_move(chaser, MOVE_GO, TARGET_FLEET, static_cast<float>(ghost), 0);
    Flottak[ghost].fTulaj = FLEET_FREE; // a slot freed behind the follower's back
    tick_without_sensors();
    EXPECT_EQ(Flottak[chaser].fMozgasTipus, MOVE_STAND);
    // The log line ends with the number of the chasing fleet, not of the vanished one.
    EXPECT_TRUE(log.contains("prglog.!", "EXTREM : Nem letezo flottara mozgas   " + std::to_string(chaser)));

    int own_planet_attacker = fleet(2, 0, 0, 1);
    // One owner serves two cases: empire 2 is now attacking its own planet, and the colonist of
    // empire 3 is heading for a planet that is already taken.
    Bolygok[5].pTulaj = 2;
    order_fleet_move(own_planet_attacker, MOVE_ATTACK, TARGET_PLANET, 5, 0);
    int late_colonist = fleet(3, 0, 0, 1);
    order_fleet_move(late_colonist, MOVE_GO, TARGET_PLANET, 5, 0);
    Flottak[late_colonist].special_flags |= fSpecKolonizalo;
    tick_without_sensors();
    EXPECT_EQ(Flottak[own_planet_attacker].fMozgasTipus, MOVE_STAND);
    EXPECT_EQ(Flottak[late_colonist].fMozgasTipus, MOVE_STAND);
    EXPECT_TRUE(log.contains("prglog.!", "EXTREM : Sajat bolygot tamad"));
    EXPECT_TRUE(log.contains("prglog.!", "EXTREM : Kolonizalo bolygojat kolonizaltak"));

    // A fleet whose empire no longer exists is not just stopped, as the ones above are: the tick
    // removes it from the table.
    BirodalomEl[4] = 0;
    int orphan = fleet(4, 0, 0, 1);
    tick_without_sensors();
    EXPECT_FALSE(fleet_in_use(orphan));
    EXPECT_TRUE(log.contains("prglog.!", "EXTREM : Nem letezo birodalomnak van flottaja"));
}

TEST_F(GalaxyTick, LostTargetBecomesAMoveToItsLastPosition)
{
    lstest::LogToTempDir log;
    int prey = fleet(2, 80, 40, 1);
    int hunter = fleet(1, 0, 0, 1);
    // The order itself is accepted although empire 1 cannot see the prey. Visibility is tested
    // during the tick, which is where the attack becomes a plain move to the point (80, 40).
    order_fleet_move(hunter, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(prey), 0);
    tick_without_sensors(); // prey not visible to empire 1
    EXPECT_EQ(Flottak[hunter].fMozgasTipus, MOVE_GO);
    EXPECT_EQ(Flottak[hunter].fCelTipus, TARGET_POINT);
    EXPECT_FLOAT_EQ(Flottak[hunter].fCelX, 80);
    EXPECT_FLOAT_EQ(Flottak[hunter].fCelY, 40);
    EXPECT_TRUE(log.contains("prglog.!", "LEALLITANI : Nem lathato flottara mozgas, single player"));
}

// The story radar shows its buyer the fleets it marked: the buyer's fleet keeps such a target,
// a fleet of an empire it was not marked for loses it.
TEST_F(GalaxyTick, ATargetTheStoryRadarMarkedForTheHuntersEmpireStaysItsTarget)
{
    struct Case {
        const char* why;
        int marked_for;
        int move;
    } cases[] = {
        {"marked for the hunter's empire", 1, MOVE_ATTACK},
        {"marked for another empire", 3, MOVE_GO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        int prey = fleet(2, 80, 40, 1);
        int hunter = fleet(1, 0, 0, 1);
        // This entry is a set of bits, one per empire, unlike the entries that belong to a single
        // empire. Marking for empire 1 stores 1 << 1 = 2 and for empire 3 stores 1 << 3 = 8, so
        // the hunter of empire 1 finds its bit in the first case alone.
        Flottak[prey].fLathato[FLEET_RADAR_MARKS] = static_cast<uint8_t>(1 << c.marked_for);
        order_fleet_move(hunter, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(prey), 0);
        tick_without_sensors();
        EXPECT_EQ(Flottak[hunter].fMozgasTipus, c.move);
        // Both fleets go before the next case, so each case sees one hunter and one prey.
        remove_fleet_units(hunter);
        remove_fleet_units(prey);
    }
}

TEST_F(GalaxyTick, MultiplayerTurnsAHumanFleetsLostTargetIntoACommand)
{
    lstest::LogToTempDir log;
    SingleStartGame();
    multiplayer_game = 1;
    int prey = fleet(2, 80, 40, 1);
    int hunter = fleet(1, 0, 0, 1);
    order_fleet_move(hunter, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(prey), 0);
    tick_without_sensors();
    EXPECT_EQ(Flottak[hunter].fMozgasTipus, MOVE_ATTACK); // unchanged until the command runs
    // Makes sure the buffer holds something before its first bytes are read. An ASSERT leaves the
    // test here, where an EXPECT would go on to read an empty buffer.
    ASSERT_GE(new_data.osszhossz, 4);
    int16_t type;
    // The queued command starts with its 16-bit type. Copying the two bytes avoids reading them
    // through a pointer that may not be aligned for it.
    std::memcpy(&type, new_data.data.data(), 2);
    EXPECT_EQ(type, CMD_MOVE_FLEET);
    EXPECT_TRUE(log.contains("prglog.!", "LEALLITANI : Nem lathato flottara mozgas, multiplayer"));
    // The network state is global and would change how later tests run, so the test takes it down
    // itself, together with the command ring.
    multiplayer_game = 0;
    empty_tick_ring();
    game_running = lockstep_active = 0;
}

// Who gives up a chase whose target went out of sight, by the chaser's empire and the game:
// in a single-player game the player empires (1 to 8, computers too) unless cheat mode is on,
// the empires beyond them never; in a network game every computer's fleet at once, and another
// machine's player's fleet not here (its own machine sends the order).
TEST_F(GalaxyTick, ALostTargetIsGivenUpAsTheChasersEmpireAndTheGameAllow)
{
    struct Case {
        const char* why;
        int owner;
        uint8_t network, cheat;
        bool gives_up;
    } cases[] = {
        {"the player, single player", 1, 0, 0, true},
        {"a computer of the player empires", 3, 0, 0, true},
        {"cheat mode keeps the player's chase", 1, 0, 1, false},
        {"cheat mode keeps a computer's chase too", 3, 0, 1, false},
        {"an empire beyond the players", 9, 0, 0, false},
        {"a computer in a network game", 3, 1, 0, true},
        {"a computer in a network game, cheat mode or not", 3, 1, 1, true},
        {"another machine's player", 2, 1, 0, false},
        {"in a network game every computer gives up, beyond the players too", 9, 1, 0, true},
    };
    for (const Case& c : cases) {
        // gtest calls SetUp once per test, not once per case, so the galaxy is rebuilt by hand
        // here and each row starts from the same state.
        SetUp();
        // With empire 1 played on this machine, a second human empire stands for a player
        // elsewhere. It has to follow SetUp, which makes every empire but the first a computer.
        PlayerKi[2] = 1; // a second human player, on another machine
        if (c.network) {
            SingleStartGame();
            multiplayer_game = 1;
        }
        cheat_mode = c.cheat;
        // The prey belongs to empire 4 and one hunter to empire 9, and fleet() gives both the
        // design index of empire 1. The check stops the test if their designs land on another
        // index.
        for (int e : {4, 9}) ASSERT_EQ(make_design(e, {.tipus = 1, .ero = 10, .hp = 5}), ship);
        int prey = fleet(4, 80, 40, 1);
        int hunter = fleet(c.owner, 0, 0, 1);
        order_fleet_move(hunter, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(prey), 0);
        // Emptied after the order and just before the tick, so the size checked at the end counts
        // what the tick itself queued.
        new_data.data.clear();
        new_data.osszhossz = 0;
        tick_without_sensors(); // prey not visible to the hunter's empire
        const FleetRecord& h = Flottak[hunter];
        // A chase given up turns into a move to the point where the prey stood. One that is kept
        // must stay an attack on the fleet, so type and goal are checked together.
        EXPECT_EQ(h.fMozgasTipus, c.gives_up ? MOVE_GO : MOVE_ATTACK) << c.why;
        EXPECT_EQ(h.fCelTipus, c.gives_up ? TARGET_POINT : TARGET_FLEET) << c.why;
        if (c.gives_up) {
            EXPECT_FLOAT_EQ(h.fCelX, 80) << c.why;
            EXPECT_FLOAT_EQ(h.fCelY, 40) << c.why;
        }
        // No row has the local player in a network game, so the queue must stay empty in each of
        // them, even where the chase is given up.
        EXPECT_EQ(new_data.osszhossz, 0) << c.why << ": no order sent for another's fleet";
        cheat_mode = 0;
        multiplayer_game = 0;
        empty_tick_ring();
        game_running = lockstep_active = 0;
        // Pairs with the SetUp at the top of the loop. gtest calls TearDown once more after the
        // test, so after the last row it runs twice.
        TearDown();
    }
}

TEST_F(GalaxyTick, ColonistFoundsAColonyAndIsUsedUp)
{
    // Planet 4 lies at (40, 0) and fleets stop 2 above it, at (40, 2). The start is 3 away, one
    // step at speed 10, so a single tick is enough to land.
    int colonist = fleet(2, 40, -1, 10);
    order_fleet_move(colonist, MOVE_GO, TARGET_PLANET, 4, 0);
    // The move order is an ordinary one; this flag makes the arrival found a colony.
    Flottak[colonist].special_flags |= fSpecKolonizalo;
    tick_without_sensors();
    EXPECT_EQ(Bolygok[4].pTulaj, 2);
    EXPECT_EQ(Bolygok[4].pFaj, PlayerFaj[2]);
    // A new colony's settlers and its hub alone, not a home planet's people and buildings.
    EXPECT_GE(Bolygok[4].pLakossag, 2900);
    EXPECT_LE(Bolygok[4].pLakossag, 3100);
    EXPECT_EQ(BuildingCount[4], 1);
    EXPECT_EQ(Buildings[4][1].eTipus, 1);
    EXPECT_FALSE(fleet_in_use(colonist));
}

TEST_F(GalaxyTick, TerraformingFollowsTheOwnersRace)
{
    PlayerFaj[2] = 8; // best class 1; row 2 would give class 3
    int terraformer = fleet(2, 40, -1, 10);
    order_fleet_move(terraformer, MOVE_GO, TARGET_PLANET, 4, 0);
    Flottak[terraformer].special_flags |= fSpecTerraformalo;
    Bolygok[4].pFelszin = 6;
    tick_without_sensors();
    // Class 1 is what suits race 8. Getting 3 would mean that the table was looked up with the
    // empire's number, 2, instead of the empire's race.
    EXPECT_EQ(Bolygok[4].pFelszin, 1);
    // Terraforming changes the surface without claiming the planet, so it stays without an owner
    // although the fleet is used up.
    EXPECT_EQ(Bolygok[4].pTulaj, 0);
    EXPECT_FALSE(fleet_in_use(terraformer));
}

// A fleet through a wormhole comes out at the other end and tells the stories its owner, the
// value 1, itself and the wormhole end it entered (special event 20).
TEST_F(GalaxyTick, AFleetThroughAWormholeIsToldToTheStoriesWithTheEndItEntered)
{
    ASSERT_EQ(create_wormhole(10, 10, 90, 90), 1);
    // The ends of a wormhole are entries in the fleet table, so a traveller is sent to one as it
    // would be to a fleet.
    const int entry = Wormholes[1].ends[0].fleet;
    int traveller = fleet(2, 10, 8, 10);
    // The entry must be visible to empire 2, as a fleet that loses sight of its target is sent to
    // a bare point instead.
    Flottak[entry].fLathato[2] = 1;
    order_fleet_move(traveller, MOVE_GO, TARGET_FLEET, static_cast<float>(entry), 0);
    StoryEventFlags = {};
    // Stops at the first tick that raises a special event, so the data compared below is that
    // event's. Clearing the flags beforehand keeps an old event from ending the loop at once.
    for (int t = 0; t < 3 && StoryEventFlags.SpecialType == 0; ++t) tick_without_sensors();
    EXPECT_FLOAT_EQ(Flottak[traveller].fX, 90);
    EXPECT_EQ(StoryEventFlags.SpecialType, 20);
    // The event data is counted from 1, so the leading 0 merely fills the unused place and is not
    // compared.
    const int32_t expected[5] = {0, 2, 1, traveller, entry};
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(StoryEventFlags.SpecialData[k], expected[k]) << "data " << k;
    StoryEventFlags = {};
}

TEST_F(GalaxyTick, FleetsAfterABattleWaitForTheNextTick)
{
    int defender = fleet(3, 100, 0, 1);
    // Half a unit from the defender, the attacker is within reach at once and the battle starts in
    // the first tick.
    int attacker = fleet(2, 100.5f, 0, 1);
    Flottak[defender].fLathato[2] = 1;
    order_fleet_move(attacker, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(defender), 0);
    // Made after the two fighting fleets and with no part in their battle. It stays at 0 in the
    // tick of the battle and takes its step of 3 in the next one.
    int later = fleet(2, 0, 0, 10);
    order_fleet_move(later, MOVE_GO, TARGET_POINT, 50, 0);
    tick_without_sensors();
    EXPECT_EQ(Viszony[2][3].vSzovetsegiAllapot, 1); // war declared
    EXPECT_FLOAT_EQ(Flottak[later].fX, 0);
    tick_without_sensors();
    EXPECT_FLOAT_EQ(Flottak[later].fX, 3);
}

TEST_F(GalaxyTick, AtOnceBattleWithoutPossibleDamageEnds)
{
    // A fighter cannot hit a defence building, the ship has no attack, and the building
    // cannot hit fighters.
    Bolygok[6].pTulaj = 3;
    ASSERT_GT(build_on_planet(6, 28, true, 10, 10, 0), 0);
    int unarmed = make_design(2, {.tipus = 1, .ero = 0, .hp = 5});
    int fighter = make_design(2, {.tipus = 1, .ero = 5, .hp = 1, .fighter = 1});
    int f = create_fleet("Raid", 2, 0, 60, 0, 0);
    add_ship_entry(f, unarmed);
    Tervek[2][fighter].tMaxTank = 0;
    Flottak[f].fGroundCapacity = 10;
    TankNew(f, fighter, 1);
    // With no possible hit on either side, a fight that ran until one side was destroyed would
    // never finish. The call must return 0 and leave both the fleet and the building where they
    // were.
    EXPECT_EQ(auto_resolve_space_battle(f, 0, 6), 0);
    EXPECT_TRUE(fleet_in_use(f));
    EXPECT_EQ(count_planet_objects(6, 28, false), 1);
}

TEST_F(GalaxyTick, AtOnceBattleRemovesTheLosersShips)
{
    int strong = make_design(2, {.tipus = 1, .ero = 1000, .hp = 100});
    int a = create_fleet("Strong", 2, 0, 0, 0, 0);
    add_ship_entry(a, strong);
    int b = fleet(3, 0, 0, 1, 2);
    EXPECT_EQ(auto_resolve_space_battle(a, b, 0), 2);
    EXPECT_FALSE(fleet_in_use(b));
    EXPECT_EQ(Flottak[a].fShips, 1);
    EXPECT_EQ(AutoBattleSideValue[0], 20) << "the attacker destroyed two ships of attack 10";
    EXPECT_EQ(AutoBattleSideValue[1], 0) << "the defender destroyed nothing";
    // A fleet number that names no fleet gives 0 instead of a battle.
    EXPECT_EQ(auto_resolve_space_battle(-1, a, 0), 0);
}

TEST_F(GalaxyTick, AnAtOnceBattleIsToldToTheStoriesAtTheEndOfTheStep)
{
    multiplayer_game = 1; // every battle of a network game is resolved at once
    int strong = make_design(2, {.tipus = 1, .ero = 1000, .hp = 100});
    int a = create_fleet("Strong", 2, 0, 0, 0, 0);
    add_ship_entry(a, strong);
    int b = fleet(3, 0, 0, 1, 3);
    StoryEventFlags = {};
    SpaceWarParticipantCount = 0;
    // Called directly and not through a galaxy tick, so nothing hands the event on to the stories
    // and the test can look at it while it waits.
    start_fleet_battle(a, b, 0);
    // Put back before the checks, because a failing ASSERT would leave the test without reaching a
    // later line.
    multiplayer_game = 0;
    EXPECT_FALSE(fleet_in_use(b));
    // Three destroyed ships of attack 10 each.
    EXPECT_EQ(AutoBattleSideValue[0], 30);
    ASSERT_TRUE(StoryEventFlags.flags[EV_SPACE_WAR_ENDED]) << "the event waits for the step's dispatch";
    ASSERT_EQ(SpaceWarParticipantCount, 2);
    EXPECT_EQ(SpaceWarParticipants[0].birodalom, 2);
    EXPECT_EQ(SpaceWarParticipants[0].status, 3);
    EXPECT_EQ(SpaceWarParticipants[1].birodalom, 3);
    EXPECT_EQ(SpaceWarParticipants[1].fleet, b);
    EXPECT_EQ(SpaceWarParticipants[1].status, 1) << "destroyed";
    // The strength at the start is the number of ships, three, and is kept although the fleet no
    // longer exists.
    EXPECT_EQ(SpaceWarParticipants[1].strength_start, 3);
    StoryEventFlags = {};
}

// Adds planet 2 of empire 1 with an empty production block, money and two designs: one costing
// 1000 with a build time of 100, and a free one with a build time of 2. At a rate of 0.6 a step,
// neither is finished by a single step.
class Production : public GalaxyTick {
protected:
    void SetUp() override
    {
        GalaxyTick::SetUp();
        Bolygok[2].pTulaj = 1;
        Bolygok[2].gyartas = default_production_block();
        Bolygok[2].pTermelesKapacitas0 = 20; // rate 20 x 0.03 = 0.6
        empire_money[1] = EmpireMoney{};
        empire_money[1].money_balance = 100000;
        reset_money_shares(true, 1);
        priced = make_design(1, {.tipus = 1, .ero = 1, .hp = 1, .ar = 1000});
        Tervek[1][priced].tGyartasIdo = 100;
        free_design = make_design(1, {.tipus = 1, .ero = 1, .hp = 1, .ar = 0});
        Tervek[1][free_design].tGyartasIdo = 2;
    }
    // Writes an order straight into the first production line. The tables are indexed by line
    // first and by place in the queue second.
    void queue(int slot, int design, int quantity, bool repeat = false)
    {
        BolygoGyartasTipus& g = Bolygok[2].gyartas;
        g.terv[0][slot] = static_cast<int16_t>(design);
        g.mennyiseg[0][slot] = static_cast<uint8_t>(quantity);
        g.ismetles[0][slot] = repeat;
        // The remaining time belongs to the line and not to each order, so it is set just for the
        // order in front, the one being built.
        if (slot == 0) g.ido[0] = Tervek[1][design].tGyartasIdo;
    }
    int priced = 0, free_design = 0;
};

TEST_F(Production, FractionalRateAdvancesByWholeUnitsAndPaysTheFraction)
{
    queue(0, priced, 1);
    double before = available_money(1, 0);
    step_production();
    // The remaining time is a whole number: 100 - 0.6 = 99.4 is kept as 99. The payment still
    // follows the exact rate, so this step costs 1000 x 0.6 / 100 = 6 and not the 10 of a full
    // unit.
    EXPECT_EQ(Bolygok[2].gyartas.ido[0], 99);
    EXPECT_NEAR(before - available_money(1, 0), 1000 * 0.6 / 100, 1e-6);
}

TEST_F(Production, FreeDesignAdvancesWithoutMoneyAndRepeatsGoBehindTheQueue)
{
    // Takes back the money the fixture gave, so any progress below is made without paying.
    empire_money[1] = EmpireMoney{};
    reset_money_shares(true, 1);
    queue(0, free_design, 1, true);
    queue(1, priced, 3);
    // Remembered to show that a repeated order keeps its identifier when it moves behind the
    // others.
    uint8_t id0 = Bolygok[2].gyartas.azonosito[0][0];
    step_production(); // 2 - 0.6 -> 1
    step_production(); // 1 - 0.6 -> 0: finished
    const BolygoGyartasTipus& g = Bolygok[2].gyartas;
    EXPECT_EQ(g.terv[0][0], priced);
    EXPECT_EQ(g.terv[0][1], free_design);
    EXPECT_EQ(g.ismetles[0][1], 1);
    EXPECT_EQ(g.azonosito[0][1], id0);
    // With the free order finished, the priced one has moved to the front and the line's time
    // starts at that design's 100.
    EXPECT_EQ(g.ido[0], 100);
    int ships = 0;
    for (int s = 1; s <= ShipCount; ++s) ships += ShipList[s].design == free_design;
    EXPECT_EQ(ships, 1);
}

TEST_F(Production, GroundBattleStopsBothLines)
{
    queue(0, priced, 1);
    Bolygok[2].pHarcbanAll = 1;
    step_production();
    EXPECT_EQ(Bolygok[2].gyartas.ido[0], 100);
}

TEST_F(Production, SpaceBasesStopAtTenSlots)
{
    Bolygok[2].pSpBaseHany = 10;
    // At ten bases the call changes nothing. With three, the new base goes into place 4, as the
    // places are counted from 1.
    register_produced_units(1, 2, 0, priced, 1, 0, true, 1, false, true, false, false);
    EXPECT_EQ(Bolygok[2].pSpBaseHany, 10);
    Bolygok[2].pSpBaseHany = 3;
    register_produced_units(1, 2, 0, priced, 1, 0, true, 1, false, true, false, false);
    EXPECT_EQ(Bolygok[2].pSpBaseHany, 4);
    EXPECT_EQ(Bolygok[2].pSpBase[4], priced);
}

// Ships finished at a planet without a fleet of their own, with the fleet table full: they
// join the owner's fleet nearest the planet, or without one their price comes back.
TEST_F(Production, ShipsPaidForAreNeverLostToAFullFleetTable)
{
    const int far = fleet(1, 900, 900, 0);
    // The table must have room up to index MAX_FLEETS before the loop writes there. Entries are
    // counted from 1, hence one element more than there are fleets.
    grow_table(Flottak, FleetCapacity, MAX_FLEETS + 1);
    for (int f = FleetCount + 1; f <= MAX_FLEETS; ++f) {
        // Fills the remaining places with fleets of empire 3, so no new fleet can be made and the
        // one far away is the only one empire 1 has.
        Flottak[f] = FleetRecord{};
        Flottak[f].fTulaj = 3;
    }
    FleetCount = MAX_FLEETS;
    auto ships_of = [](int f) {
        int n = 0;
        for (int s = 1; s <= ShipCount; ++s) n += ShipList[s].design != ENTRY_FREE && ShipList[s].fleet == f;
        return n;
    };
    register_produced_units(1, 2, 0, priced, 2, 0, true, 1, false, false, false, false);
    // The ship the fleet was made with plus the two produced, even though the fleet is far from
    // the planet.
    EXPECT_EQ(ships_of(far), 3);
    EXPECT_EQ(FleetCount, MAX_FLEETS);

    Flottak[far].fTulaj = 3; // empire 1 keeps no fleet
    const double before = empire_money[1].money_balance;
    register_produced_units(1, 2, 0, priced, 2, 0, true, 1, false, false, false, false);
    EXPECT_EQ(ships_of(far), 3);
    // Two ships at a price of 1000 each are paid back.
    EXPECT_EQ(empire_money[1].money_balance, before + 2000);
    // Drops the padded table, so that no later step works on thousands of placeholder fleets.
    reset_fleet_tables();
}

TEST_F(Production, FightersArriveFiveAtATimeUnlessDelivered)
{
    int fighter = make_design(1, {.tipus = 1, .ero = 1, .hp = 1, .fighter = 1});
    int f = fleet(1, 20, 0, 1);
    Flottak[f].fGroundCapacity = 100;
    register_produced_units(1, 2, f, fighter, 1, 0, true, 1, true, false, false, false);
    EXPECT_EQ(units_at_place(f, fighter), 5);
    // The last argument decides how the quantity is read. With false above, one order gives five
    // fighters; with true, the 3 are taken as they are, so 5 + 3 = 8.
    register_produced_units(1, 2, f, fighter, 3, 0, true, 1, true, false, false, true);
    EXPECT_EQ(units_at_place(f, fighter), 8);
}

TEST_F(GalaxyTick, SensorPassMakesEmpiresMeet)
{
    Talalmanyok[33].rProjectAllapot[1] = STATE_DEVELOPED;
    int radar_design = make_design(1, {.tipus = 1, .ero = 1, .hp = 1});
    Tervek[1][radar_design].tRadar = 2;
    Tervek[1][radar_design].tSebesseg = 1;
    Bolygok[3].pTulaj = 1;
    ASSERT_GT(build_on_planet(3, 1, true, 5, 5, 0), 0);
    int scout = create_fleet("Scout", 1, 0, 30, 5, 0);
    add_ship_entry(scout, radar_design);
    // The stranger is 5 units from the scout, well inside its radar range of 20. Planet 4 is about
    // 11.2 away, the root of 10 x 10 + 5 x 5, and so is scouted too.
    int stranger = fleet(2, 35, 5, 1);
    GameTickCount = 0;
    step_galaxy_tick(); // a sensor tick
    EXPECT_EQ(Bolygok[3].pRadarRange, 1);
    EXPECT_FLOAT_EQ(Flottak[scout].fRadar, 20.0f); // level 2: 40 / 2, human factor 1
    EXPECT_TRUE(Flottak[stranger].fLathato[1]);
    EXPECT_TRUE(BirodalomIsmeri[1][2]);
    // The fleet was given no speed by hand: this 1 was worked out from the ship's design during
    // the sensor tick.
    EXPECT_FLOAT_EQ(Flottak[scout].fSebesseg, 1.0f);
    EXPECT_EQ(Bolygok[4].pFelderites[1], 1); // planet 4 at (40, 0) lies within the scout's radar
}

TEST_F(GalaxyTick, RoamingTraderPaysForMarketsAndHides)
{
    int trade_ship = make_design(EMPIRE_TRADERS, {.tipus = 1, .ero = 0, .hp = 1});
    Bolygok[5].pTulaj = 2;
    Bolygok[6].pTulaj = 3;
    // Planet 6 has the building that earns from traders and planet 5 has none, so the visit to
    // planet 5 brings its owner nothing.
    ASSERT_GT(build_on_planet(6, 48, true, 3, 3, 0), 0);
    for (int e : {2, 3}) {
        empire_money[e] = EmpireMoney{};
        empire_money[e].money_balance = 1000;
        reset_money_shares(true, e);
        EmpireOtherIncomeThisYear[e] = 0;
    }
    struct Case {
        int planet;
        int income;
    } cases[] = {{5, 0}, {6, 10000}}; // the owner of planet 6 is of race 3: double
    // A fixed seed makes the draws the same in each run, so the trader does not happen to leave in
    // the tick that is checked.
    reseed_random_streams(11);        // a docked trader leaves again on a 1-in-101 draw
    for (const Case& c : cases) {
        // Starts 3 below the stopping point, one step at speed 10, so it docks within the single
        // tick.
        int trader = create_fleet("Trader", EMPIRE_TRADERS, 10001, Bolygok[c.planet].px, Bolygok[c.planet].py - 1, 0);
        add_ship_entry(trader, trade_ship);
        Flottak[trader].fSebesseg = 10;
        order_fleet_move(trader, MOVE_GO, TARGET_PLANET, static_cast<float>(c.planet), 0);
        tick_without_sensors();
        int owner = Bolygok[c.planet].pTulaj;
        EXPECT_EQ(EmpireOtherIncomeThisYear[owner], c.income) << c.planet;
        // The trader hides at both planets, whether it paid or not.
        EXPECT_TRUE(Flottak[trader].flags & fHidden) << c.planet;
        EXPECT_EQ(Flottak[trader].fMozgasTipus, MOVE_STAND);
        remove_fleet_units(trader);
    }
}

TEST_F(GalaxyTick, TradersChooseNoPlanetBeyond900Units)
{
    int trade_ship = make_design(EMPIRE_TRADERS, {.tipus = 1, .ero = 0, .hp = 1});
    Bolygok[5].pTulaj = 2;
    Bolygok[6].pTulaj = 3;
    Viszony[2][3].vSzovetsegiAllapot = Viszony[3][2].vSzovetsegiAllapot = 3;
    Viszony[2][2].vSzovetsegiAllapot = Viszony[3][3].vSzovetsegiAllapot = 3;
    struct Case {
        float x;
        // From x 5000 both owned planets are farther than 900, so the trader stays where it is;
        // from x 0 they are near and it sets off in the same tick.
        bool leaves;
    } cases[] = {{5000, false}, {0, true}};
    for (const Case& c : cases) {
        int trader = create_fleet("Trader", EMPIRE_TRADERS, 10002, c.x, 0, 0);
        add_ship_entry(trader, trade_ship);
        tick_without_sensors();
        EXPECT_EQ(Flottak[trader].fMozgasTipus == MOVE_GO, c.leaves) << c.x;
        remove_fleet_units(trader);
    }
}

TEST_F(GalaxyTick, FleetOfShipsWithoutSpeedCrawls)
{
    // Neither the fleet nor its design has any speed. The sensor tick gives it 0.06 instead of 0,
    // so it can still reach a goal, if slowly.
    int f = fleet(2, 0, 0, 0);
    GameTickCount = 0;
    step_galaxy_tick();
    EXPECT_FLOAT_EQ(Flottak[f].fSebesseg, 0.06f);
}

TEST_F(GalaxyTick, SpeedBoosterMultipliesTheSlowestShipsSpeedOnceInSinglePlayer)
{
    int fast = make_design(1, {.tipus = 1, .ero = 1, .hp = 1});
    int slow = make_design(1, {.tipus = 1, .ero = 1, .hp = 1});
    Tervek[1][fast].tSebesseg = 3;
    Tervek[1][slow].tSebesseg = 2;
    struct Case {
        const char* why;
        int speed_option;
        int network;
        float speed;
    } cases[] = {
        {"option off: the slowest ship", 0, 0, 2},
        {"option on: a hundred times the slowest ship, not once per ship", 1, 0, 200},
        {"a network game keeps every machine in step", 1, 1, 2},
    };
    for (const Case& c : cases) {
        int f = create_fleet("Convoy", 1, 0, 0, 0, 0);
        // The slow ship stands in the middle, so taking the speed of the first or of the last ship
        // would give 3 and fail.
        for (int d : {fast, slow, fast}) add_ship_entry(f, d);
        init_speed = c.speed_option;
        multiplayer_game = c.network;
        GameTickCount = 0;
        step_galaxy_tick();
        // Both switches are global, so they go back before the check and before the next case.
        init_speed = 0;
        multiplayer_game = 0;
        EXPECT_FLOAT_EQ(Flottak[f].fSebesseg, c.speed) << c.why;
        remove_fleet_units(f);
    }
}

} // namespace
