/*
 * Exercises the fleet table and what hangs on it: slot reuse and growth, merging, colony and
 * terraforming missions, waypoint routes, wormholes and searches by distance. Fleets are named by
 * slot number, with 0 for none, and an attack on a fleet stores that number as its target, so
 * deleting or merging a fleet has to stop or retarget its followers. Counters per empire are kept
 * beside the table and must follow such changes. The last test fills the tables to their limits
 * and resets them itself.
 */
#include "tables_fixture.h"

#include "gamestate/growable.h"
#include "base/vocab.h"

#include <cstring>

using namespace tables_test;

namespace {

using FleetsTest = TablesTest;

TEST_F(FleetsTest, NewFleetTakesTheHighestFreeSlot)
{
    for (int i = 0; i < 6; ++i) create_fleet("A", 2, 0, 0, 0, 0);
    // Slots 2, 5 and 3 are freed, and the highest free one is taken first: 5, 3, 2, then the new
    // slot 7. FleetCount stays at 6 because it is the highest slot used, not the number of fleets.
    remove_fleet_units(2);
    remove_fleet_units(5);
    remove_fleet_units(3);
    EXPECT_EQ(FleetCount, 6);
    EXPECT_EQ(create_fleet("B", 2, 0, 0, 0, 0), 5);
    EXPECT_EQ(create_fleet("C", 2, 0, 0, 0, 0), 3);
    EXPECT_EQ(create_fleet("D", 2, 0, 0, 0, 0), 2);
    EXPECT_EQ(create_fleet("E", 2, 0, 0, 0, 0), 7);
    EXPECT_EQ(FleetsPerEmpire[2], 7);
}

TEST_F(FleetsTest, TableGrowsByHundredAndKeepsRecords)
{
    // Identifier and x repeat the slot number, so a record lost when the table grows is noticed.
    // Steps of 100 take 250 fleets to a capacity of 300.
    for (int i = 1; i <= 250; ++i) ASSERT_EQ(create_fleet("X", 3, i, static_cast<float>(i), 0, 0), i);
    EXPECT_EQ(FleetCapacity, 300);
    for (int i = 1; i <= 250; ++i) {
        ASSERT_EQ(Flottak[i].fAzonosito, i);
        ASSERT_EQ(Flottak[i].fX, static_cast<float>(i));
    }
}

TEST_F(FleetsTest, SpeedArgument)
{
    // The speed is stored as a hundredth, so 250 becomes 2.5, and 0 selects the default 0.06. The
    // absolute speed is set for 250 but stays 0 for 1 and below.
    struct Case {
        float speed, sebesseg, abszolut;
    } cases[] = {{0, 0.06f, 0}, {250, 2.5f, 2.5f}, {0.5f, 0.005f, 0}, {1, 0.01f, 0}};
    for (const auto& c : cases) {
        int f = create_fleet("S", 2, 0, 0, 0, c.speed);
        EXPECT_FLOAT_EQ(Flottak[f].fSebesseg, c.sebesseg) << c.speed;
        EXPECT_FLOAT_EQ(Flottak[f].fAbszolutSebesseg, c.abszolut) << c.speed;
    }
}

TEST_F(FleetsTest, NameFlagFollowsTheDefaultName)
{
    int plain = create_fleet(fleet_word.c_str(), 2, 0, 0, 0, 0);
    int named = create_fleet("Armada", 2, 0, 0, 0, 0);
    EXPECT_FALSE(Flottak[plain].display_flags & fNeveLatszik);
    EXPECT_TRUE(Flottak[named].display_flags & fNeveLatszik);
    // A target that still has the default name takes over the name of the fleet merged into it.
    merge_fleets(plain, named);
    EXPECT_STREQ(Flottak[plain].fNev, "Armada");
    EXPECT_TRUE(Flottak[plain].display_flags & fNeveLatszik);
    EXPECT_EQ(Flottak[named].fTulaj, FLEET_FREE);
    EXPECT_EQ(FleetsPerEmpire[2], 1);
}

TEST_F(FleetsTest, LongNamesAreCut)
{
    int f = create_fleet("A name far longer than twenty characters", 2, 0, 0, 0, 0);
    EXPECT_EQ(std::strlen(Flottak[f].fNev), 20u);
}

TEST_F(FleetsTest, MergingStoryFleetsKeepsTargetIdentifierAndRetargetsAttackers)
{
    int a = create_fleet("A", 2, 11, 0, 0, 0);
    int b = create_fleet("B", 2, 12, 0, 0, 0);
    int c = create_fleet("C", 3, 0, 0, 0, 0);
    // For a fleet target the fleet number is passed as x and kept in fCelX as a float.
    order_fleet_move(c, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(b), 0);
    // The merge gives C a new attack order, which must not drop this flag.
    Flottak[c].special_flags |= fSpecAtiranyitott;
    merge_fleets(a, b);
    EXPECT_EQ(Flottak[a].fAzonosito, 11);
    EXPECT_EQ(Flottak[c].fMozgasTipus, MOVE_ATTACK);
    EXPECT_EQ(static_cast<int>(Flottak[c].fCelX), a);
    EXPECT_TRUE(Flottak[c].special_flags & fSpecAtiranyitott) << "kept through the re-order";
}

TEST_F(FleetsTest, MergeIgnoresFreeAndInvalidFleets)
{
    int a = create_fleet("A", 2, 0, 0, 0, 0);
    int b = create_fleet("B", 2, 0, 0, 0, 0);
    remove_fleet_units(b);
    // In turn: a free source, a free target, a fleet with itself, and a number beyond the table.
    // Fleet a must survive them and still be counted once.
    merge_fleets(a, b);
    merge_fleets(b, a);
    merge_fleets(a, a);
    merge_fleets(a, 999);
    EXPECT_TRUE(fleet_in_use(a));
    EXPECT_EQ(FleetsPerEmpire[2], 1);
}

TEST_F(FleetsTest, MergeMovesShipsAndUnitsAndSelection)
{
    int ship = make_design(2, {.tipus = 1, .ero = 5, .hp = 7, .max_tank = 4});
    int tank = make_design(2, {.tipus = 2, .ero = 4, .hp = 9});
    int a = create_fleet("A", 2, 0, 0, 0, 0);
    int b = create_fleet("B", 2, 0, 0, 0, 0);
    add_ship_entry(a, ship);
    add_ship_entry(b, ship);
    TankNew(b, tank, 3);
    AktFleet = b;
    merge_fleets(a, b);
    EXPECT_EQ(AktFleet, a);
    EXPECT_EQ(Flottak[a].fShips, 2);
    EXPECT_EQ(Flottak[a].fGroundUnits, 3);
    EXPECT_EQ(Flottak[a].fGroundStrength, 18);
    EXPECT_EQ(Flottak[a].fGroundCapacity, 8);
    EXPECT_EQ(units_at_place(b, tank), 0);
}

TEST_F(FleetsTest, MoveOrderCancelsPendingColonisation)
{
    int colony = make_design(2, {.tipus = 1, .hp = 1, .colony = 1});
    int f = create_fleet("A", 2, 0, 0, 0, 0);
    add_ship_entry(f, colony);
    EXPECT_EQ(FreeColonyShips[2], 1);
    EXPECT_EQ(colonise_planet(f, 4), f) << "a lone colony ship goes itself";
    EXPECT_STREQ(Flottak[f].fNev, "Colonization");
    EXPECT_EQ(FreeColonyShips[2], 0);
    // This holds while the fleet is merely bound for the planet: it is still at x 0 and planet 4
    // lies at x 40.
    EXPECT_TRUE(fleet_at_position(2, 4));
    order_fleet_move(f, MOVE_STAND, 0, 0, 0);
    EXPECT_EQ(FreeColonyShips[2], 1);
    EXPECT_FALSE(fleet_at_position(2, 4));
}

TEST_F(FleetsTest, ColonisationSplitsTheColonyShipOff)
{
    int colony = make_design(2, {.tipus = 1, .hp = 1, .colony = 1});
    int warship = make_design(2, {.tipus = 1, .ero = 3, .hp = 3});
    int f = create_fleet("A", 2, 0, 5, 6, 0);
    add_ship_entry(f, warship);
    add_ship_entry(f, colony);
    // The colony ship leaves in a fleet of its own, which starts where f stands, at x 5, and the
    // warship stays behind.
    int c = colonise_planet(f, 3);
    ASSERT_NE(c, f);
    EXPECT_STREQ(Flottak[c].fNev, "Colonization");
    EXPECT_EQ(Flottak[c].fColonyShips, 1);
    EXPECT_EQ(Flottak[f].fShips, 1);
    EXPECT_EQ(Flottak[c].fMozgasTipus, MOVE_GO);
    EXPECT_EQ(Flottak[c].fCelTipus, TARGET_PLANET);
    EXPECT_EQ(Flottak[c].fX, 5);
    EXPECT_EQ(colonise_planet(f, 3), 0) << "no colony ship left";
}

TEST_F(FleetsTest, TerraformerFleetLeftEmptyIsDeleted)
{
    int terra = make_design(2, {.tipus = 1, .hp = 1, .terraform = 1});
    int f = create_fleet("A", 2, 0, 0, 0, 0);
    add_ship_entry(f, terra);
    // Unlike a lone colony ship, the terraformer moves to a new fleet even when it is the only
    // ship, and the emptied f is deleted.
    int t = terraform_planet(f, 2);
    ASSERT_NE(t, 0);
    ASSERT_NE(t, f);
    EXPECT_STREQ(Flottak[t].fNev, "Terraformer");
    EXPECT_FALSE(fleet_in_use(f));
    EXPECT_EQ(FleetsPerEmpire[2], 1);
    EXPECT_EQ(FreeTerraformers[2], 0);
}

TEST_F(FleetsTest, RemovingAComputerFleetCountsItOnce)
{
    int ship = make_design(2, {.tipus = 1, .hp = 1});
    int f = create_fleet("A", 2, 0, 0, 0, 0);
    add_ship_entry(f, ship);
    add_ship_entry(f, ship);
    int other = create_fleet("B", 2, 0, 0, 0, 0);
    // Removing the ships empties the fleet, which must lower the counter once, not again for the
    // fleet itself.
    remove_fleet_units(f);
    EXPECT_FALSE(fleet_in_use(f));
    EXPECT_TRUE(fleet_in_use(other));
    EXPECT_EQ(FleetsPerEmpire[2], 1);
}

TEST_F(FleetsTest, DeletingAFleetStopsItsFollowersAndClosesItsPanel)
{
    int a = create_fleet("A", 2, 0, 0, 0, 0);
    int b = create_fleet("B", 3, 0, 0, 0, 0);
    order_fleet_move(b, MOVE_ATTACK, TARGET_FLEET, static_cast<float>(a), 0);
    AktFleet = a;
    star_map_panels.fleet_panel_open = true;
    remove_fleet_units(a);
    EXPECT_EQ(Flottak[b].fMozgasTipus, MOVE_STAND);
    EXPECT_FALSE(star_map_panels.fleet_panel_open);
}

TEST_F(FleetsTest, WaypointRequestsOnStandingAndMovingFleets)
{
    int f = create_fleet("A", 2, 0, 0, 0, 0);
    // A standing fleet has no route to extend, so the request becomes a plain move order and no
    // waypoint is used.
    order_fleet_move(f, MOVE_ADD_WAYPOINT, 0, 30, 40);
    EXPECT_EQ(Flottak[f].fMozgasTipus, MOVE_GO);
    EXPECT_EQ(Flottak[f].fCelX, 30);
    EXPECT_EQ(Flottak[f].fWaypointHead, 0);
    order_fleet_move(f, MOVE_ADD_WAYPOINT, 0, 50, 60);
    order_fleet_move(f, MOVE_ADD_WAYPOINT, 0, 70, 80);
    int head = Flottak[f].fWaypointHead;
    ASSERT_NE(head, 0);
    EXPECT_EQ(Waypoints[head].x, 50);
    EXPECT_EQ(Waypoints[Waypoints[head].next].x, 70);
    // Takes the first waypoint as the new target and frees it; with none left the fleet stands.
    advance_fleet_waypoint(f);
    EXPECT_EQ(Flottak[f].fCelX, 50);
    advance_fleet_waypoint(f);
    EXPECT_EQ(Flottak[f].fCelX, 70);
    EXPECT_EQ(Flottak[f].fWaypointHead, 0);
    advance_fleet_waypoint(f);
    EXPECT_EQ(Flottak[f].fMozgasTipus, MOVE_STAND);
    // Freed elements are handed out again, lowest first.
    EXPECT_EQ(alloc_waypoint(), 1);
}

TEST_F(FleetsTest, LoopingRouteOfOneWaypointShuttles)
{
    int f = create_fleet("A", 2, 0, 0, 0, 0);
    order_fleet_move(f, MOVE_GO, TARGET_POINT, 10, 0);
    order_fleet_move(f, MOVE_ADD_WAYPOINT_LOOP, 0, 20, 0);
    ASSERT_TRUE(Flottak[f].special_flags & fLoopRoute);
    // The point just reached goes to the end of the route as the next one is taken. Starting at
    // target 10 with waypoint 20, the first arrival gives target 20 and waypoint 10, the second
    // the reverse.
    float expected[] = {20, 10, 20, 10};
    for (float target : expected) {
        Flottak[f].fX = Flottak[f].fCelX; // the fleet arrives
        advance_fleet_waypoint(f);
        EXPECT_EQ(Flottak[f].fCelX, target);
        int head = Flottak[f].fWaypointHead;
        ASSERT_NE(head, 0);
        EXPECT_EQ(Waypoints[head].next, 0) << "the route holds one element";
    }
    EXPECT_EQ(WaypointUsed, 1);
}

TEST_F(FleetsTest, NewOrderDropsTheRoute)
{
    int f = create_fleet("A", 2, 0, 0, 0, 0);
    order_fleet_move(f, MOVE_GO, TARGET_POINT, 10, 0);
    for (int i = 0; i < 5; ++i) FlottaAddWaypoint(f, static_cast<float>(i), 0);
    order_fleet_move(f, MOVE_GO, TARGET_PLANET, 3, 0);
    EXPECT_EQ(Flottak[f].fWaypointHead, 0);
    // A next of -1 marks a free element, whereas 0 ends a chain.
    for (int i = 1; i <= WaypointUsed; ++i) EXPECT_EQ(Waypoints[i].next, -1);
}

TEST_F(FleetsTest, DamagedRouteIsLoggedNotFollowedForever)
{
    int f = create_fleet("A", 2, 0, 0, 0, 0);
    order_fleet_move(f, MOVE_GO, TARGET_POINT, 10, 0);
    FlottaAddWaypoint(f, 1, 0);
    FlottaAddWaypoint(f, 2, 0);
    int head = Flottak[f].fWaypointHead;
    // With the second waypoint pointing back at the head, a walk to the end of the route would not
    // stop without a bound. Both the next append and the release of the route have to return.
    Waypoints[Waypoints[head].next].next = static_cast<int16_t>(head); // a loop in the chain
    FlottaAddWaypoint(f, 3, 0);
    order_fleet_move(f, MOVE_STAND, 0, 0, 0);
    EXPECT_EQ(Flottak[f].fWaypointHead, 0);
}

TEST_F(FleetsTest, WormholesStopAtFive)
{
    int effects = 0;
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(create_wormhole(n, 0, n, 100), n);
    int fleets = FleetCount;
    EXPECT_EQ(create_wormhole(9, 9, 9, 9), 0);
    EXPECT_EQ(FleetCount, fleets);
    const WormholeRecord& w = Wormholes[1];
    EXPECT_EQ(w.red, 255);
    EXPECT_EQ(w.green, 128);
    EXPECT_EQ(w.blue, 128);
    int end = w.ends[1].fleet;
    EXPECT_EQ(Flottak[end].fY, 100);
    EXPECT_TRUE(Flottak[end].display_flags & fWormhole);
    EXPECT_EQ(Flottak[end].fTulaj, 0);
    remove_fleet_units(end);
    EXPECT_TRUE(fleet_in_use(end)) << "wormhole ends are never deleted";
    for (auto* e = wormhole_effects; e; e = e->next) ++effects;
    EXPECT_EQ(effects, 20);
}

TEST_F(FleetsTest, NearestPlanetKeepsTheFirstOfEqualDistances)
{
    Bolygok[2].pTulaj = 2;
    Bolygok[4].pTulaj = 2;
    int f = create_fleet("A", 2, 0, 30, 0, 0); // planets 2 and 4 lie 10 away
    // Planet 3 is at the fleet's own position. Among the planets of empire 2, numbers 2 and 4 tie
    // at 10 and the lower one is kept.
    EXPECT_EQ(nearest_planet_to_fleet(f, 100, false, false), 3);
    EXPECT_EQ(nearest_planet_to_fleet(f, 100, true, false), 2);
    EXPECT_EQ(nearest_planet_to_fleet(f, 10, true, false), 0) << "strictly below the maximum";
    Bolygok[3].pHarcbanAll = 1;
    // With the last argument set, the marked planet 3 gives 0 instead of the next nearest planet.
    EXPECT_EQ(nearest_planet_to_fleet(f, 100, false, true), 0);
    int nobody = create_fleet("W", 0, 0, 30, 0, 0);
    EXPECT_EQ(nearest_planet_to_fleet(nobody, 100, false, false), 0);
}

TEST_F(FleetsTest, FleetAtPlanetPrefersStandingFleets)
{
    Bolygok[5].pTulaj = 2; // at x 50
    int moving = create_fleet("M", 2, 0, 55, 0, 0);
    order_fleet_move(moving, MOVE_GO, TARGET_POINT, 0, 0);
    int standing = create_fleet("S", 2, 0, 52, 0, 0);
    int near_moving = create_fleet("N", 2, 0, 51, 0, 0);
    order_fleet_move(near_moving, MOVE_GO, TARGET_POINT, 0, 0);
    // Distances from planet 5 are 5 for moving, 2 for standing and 1 for near_moving.
    EXPECT_EQ(fleet_at_planet(5, 100, true, false, false, false, 0), standing)
        << "a nearer standing fleet replaces the first find; a nearer moving one does not";
    EXPECT_EQ(fleet_at_planet(5, 100, true, false, false, false, near_moving), near_moving);
    EXPECT_EQ(fleet_at_planet(5, 1.5f, true, false, false, false, 0), near_moving);
    EXPECT_EQ(fleet_at_planet(5, 100, true, true, false, false, 0), standing);
    Flottak[standing].special_flags |= FSPEC_MARKED;
    // Standing fleets alone are admitted here, and the one there is carries the mark.
    EXPECT_EQ(fleet_at_planet(5, 100, true, true, false, true, 0), 0);
    EXPECT_EQ(fleet_at_planet(5, 100, true, false, true, false, 0), 0) << "none has room";
    EXPECT_EQ(fleet_at_planet(5, 100, false, false, false, false, 0), standing);
    Bolygok[5].pTulaj = 3;
    // The planet's owner is now 3, so the fleets of empire 2 no longer match.
    EXPECT_EQ(fleet_at_planet(5, 100, true, false, false, false, 0), 0);
}

TEST_F(FleetsTest, NearestColonyFleetUsesTruncatedWeightedDistance)
{
    int colony = make_design(2, {.tipus = 1, .hp = 1, .colony = 1});
    int a = create_fleet("A", 2, 0, 10.9f, 0, 0); // 2 * 10 = 20
    int b = create_fleet("B", 2, 0, 0, 19.5f, 0); // 19
    add_ship_entry(a, colony);
    add_ship_entry(b, colony);
    // By true distance A would be nearer, 10.9 against 19.5; the doubled x and the dropped
    // fractions turn that into 20 against 19.
    EXPECT_EQ(nearest_fleet(0, 0, 2), b);
    EXPECT_EQ(nearest_fleet_alt(0, 0, 2), 0);
    // A fleet sent on a mission has no free colony ship, so it drops out of the search.
    colonise_planet(b, 1);
    EXPECT_EQ(nearest_fleet(0, 0, 2), a);
}

} // namespace

namespace {

// The fleet table filled to its limit, every slot in use by empire 2.
void fill_fleet_table()
{
    // The table is grown first because slot MAX_FLEETS must exist. The records are then written
    // directly and FleetsPerEmpire is left alone, so that counter does not match the table
    // afterwards.
    grow_table(Flottak, FleetCapacity, MAX_FLEETS + FLEET_GROWTH);
    for (int f = FleetCount + 1; f <= MAX_FLEETS; ++f) {
        Flottak[f] = FleetRecord{};
        Flottak[f].fTulaj = 2;
    }
    FleetCount = MAX_FLEETS;
}

TEST_F(FleetsTest, FleetsAndWaypointsStopAtWhatASaveHolds)
{
    fill_fleet_table();
    EXPECT_EQ(create_fleet("A", 2, 0, 0, 0, 0), 0);
    EXPECT_EQ(FleetCount, MAX_FLEETS);
    // A ship moved into the last fleet keeps its number: it fits the entry's 16 bits.
    int ship_design = 1;
    add_ship_entry(MAX_FLEETS, ship_design);
    EXPECT_EQ(ShipList[ShipCount].fleet, MAX_FLEETS);
    remove_fleet_units(7);
    EXPECT_EQ(create_fleet("B", 2, 0, 0, 0, 0), 7) << "a freed slot is taken again";

    int f = create_fleet("C", 1, 0, 0, 0, 0);
    ASSERT_EQ(f, 0);
    remove_fleet_units(9);
    f = create_fleet("C", 1, 0, 0, 0, 0);
    ASSERT_EQ(f, 9);
    order_fleet_move(f, MOVE_GO, TARGET_POINT, 5, 5);
    grow_table(Waypoints, WaypointCapacity, MAX_WAYPOINTS + 10);
    // A next of 0 marks these elements as used, so no free one is left to hand out.
    for (int w = WaypointUsed + 1; w <= MAX_WAYPOINTS; ++w) Waypoints[w] = WaypointRecord{0, 0, 0, {}};
    WaypointUsed = MAX_WAYPOINTS;
    FlottaAddWaypoint(f, 10, 10);
    EXPECT_EQ(WaypointUsed, MAX_WAYPOINTS);
    EXPECT_EQ(Flottak[f].fWaypointHead, 0) << "no waypoint past the limit";
    reset_fleet_tables();
}

} // namespace
