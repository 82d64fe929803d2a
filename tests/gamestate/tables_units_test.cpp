/*
 * Checks the running totals in fleet and planet records while ships and units are added, moved and
 * lost. The small tests use hand-worked numbers; the random test mixes the same operations and,
 * after each step, compares the totals with a full recount and the units with its own tally. Unit
 * entries hold a signed place: a positive number is a fleet, a negative one a planet. Designs
 * belong to an empire, so an entry's design number means something only together with the owner of
 * its place.
 */
#include "tables_fixture.h"
#include "test_support.h"

#include "base/routines.h"

#include <map>
#include <random>
#include <vector>

using namespace tables_test;

namespace {

using UnitsTest = TablesTest;

// Design numbers for one owner; they index that owner's row of Tervek and cannot be used for
// another empire.
struct Designs {
    int transporter, warship, colony, terra, fighter, tank, heavy;
};

Designs make_designs(int owner)
{
    // The figures are chosen so that totals can be traced: capacity comes from max_tank, and type
    // 1 makes a ship or fighter where type 2 makes a ground unit.
    Designs d{};
    d.transporter = make_design(owner, {.tipus = 1, .ero = 2, .hp = 10, .max_tank = 4});
    d.warship = make_design(owner, {.tipus = 1, .ero = 20, .hp = 30, .max_tank = 1});
    d.colony = make_design(owner, {.tipus = 1, .hp = 5, .colony = 1});
    d.terra = make_design(owner, {.tipus = 1, .hp = 5, .terraform = 1});
    d.fighter = make_design(owner, {.tipus = 1, .ero = 3, .hp = 2, .fighter = 1});
    // Ground strength is the square root of attack times hit points: 4 x 9 = 36 gives 6, and 16 x
    // 25 = 400 gives 20.
    d.tank = make_design(owner, {.tipus = 2, .ero = 4, .hp = 9});    // strength 6 a unit
    d.heavy = make_design(owner, {.tipus = 2, .ero = 16, .hp = 25}); // strength 20 a unit
    return d;
}

TEST_F(UnitsTest, ShipTotals)
{
    Designs d = make_designs(2);
    int f = create_fleet("A", 2, 0, 0, 0, 0);
    add_ship_entry(f, d.warship);
    add_ship_entry(f, d.transporter);
    add_ship_entry(f, d.colony);
    TankNew(f, d.fighter, 5);
    const FleetRecord& r = Flottak[f];
    // Fighters count as ships too: 3 entries + 5 fighters = 8. They also add 5 x 3 to the attack
    // and 5 x 2 to the hit points, and the separate fighter fields repeat just that part. Capacity
    // is 4 + 1, as the colony ship and fighters carry nothing.
    EXPECT_EQ(r.fShips, 8);
    EXPECT_EQ(r.fFighters, 5);
    EXPECT_EQ(r.fAttack, 20 + 2 + 15);
    EXPECT_EQ(r.fFighterAttack, 15);
    EXPECT_EQ(r.fHitPoints, 30 + 10 + 5 + 10);
    EXPECT_EQ(r.fFighterHitPoints, 10);
    EXPECT_EQ(r.fGroundCapacity, 5);
    EXPECT_EQ(r.fColonyShips, 1);
    EXPECT_EQ(FreeColonyShips[2], 1);
}

TEST_F(UnitsTest, LosingATransporterDropsExactlyTheExcessFromGroundUnitsInListOrder)
{
    Designs d = make_designs(2);
    int f = create_fleet("A", 2, 0, 0, 0, 0);
    add_ship_entry(f, d.transporter);
    add_ship_entry(f, d.transporter);
    add_ship_entry(f, d.warship);
    add_ship_entry(f, d.warship); // capacity 10
    TankNew(f, d.fighter, 3);
    TankNew(f, d.tank, 3);
    TankNew(f, d.heavy, 7);
    ASSERT_EQ(Flottak[f].fGroundUnits, 10);
    // Capacity falls from 10 to 6, so four units must go. The tank entry is older and loses all 3,
    // the heavy entry loses the remaining 1, and the strength is 6 x 20 = 120.
    remove_ship_entry(1);
    EXPECT_EQ(Flottak[f].fGroundCapacity, 6);
    EXPECT_EQ(Flottak[f].fGroundUnits, 6);
    EXPECT_EQ(units_at_place(f, d.tank), 0) << "the first ground entry gives up all it has";
    EXPECT_EQ(units_at_place(f, d.heavy), 6);
    EXPECT_EQ(units_at_place(f, d.fighter), 3) << "fighters are not ground units";
    EXPECT_EQ(Flottak[f].fGroundStrength, 120);
}

TEST_F(UnitsTest, EmptiedFleets)
{
    Designs two = make_designs(2);
    Designs one = make_designs(1);
    int computer = create_fleet("C", 2, 0, 0, 0, 0);
    int local = create_fleet("L", 1, 0, 0, 0, 0);
    int hole = create_fleet("W", 2, 0, 0, 0, 0);
    // The flag has to be set before the last ship goes, since it is what keeps this empty fleet in
    // the table.
    Flottak[hole].display_flags |= fMeteor;
    add_ship_entry(computer, two.warship);
    add_ship_entry(local, one.warship);
    add_ship_entry(hole, two.warship);
    // Entries are numbered in the order they were added: 1 is the computer's ship, 2 the local
    // one, 3 the meteor's.
    remove_ship_entry(1);
    remove_ship_entry(2);
    remove_ship_entry(3);
    EXPECT_FALSE(fleet_in_use(computer)) << "a computer player's fleet goes at once";
    EXPECT_TRUE(fleet_in_use(local)) << "the local fleet waits for its delete command";
    EXPECT_TRUE(fleet_in_use(hole)) << "a meteor stays";
}

TEST_F(UnitsTest, UnitEntries)
{
    Designs d = make_designs(2);
    Bolygok[3].pTulaj = 2;
    int f = create_fleet("A", 2, 0, 0, 0, 0);
    TankNew(-3, d.warship, 2);
    EXPECT_EQ(TankokCount, 0) << "no ship design on a planet";
    TankNew(-3, d.tank, 2);
    TankNew(-3, d.tank, 3);
    EXPECT_EQ(TankokCount, 1) << "the same design joins its entry";
    EXPECT_EQ(Bolygok[3].pTankCount, 5);
    EXPECT_EQ(Bolygok[3].pTankStrength, 30);
    // The fleet has no ships and so no capacity, yet the transfer goes through: checking for room
    // is the caller's task.
    TankAtpakol(-3, f, d.tank, 2);
    EXPECT_EQ(Bolygok[3].pTankCount, 3);
    EXPECT_EQ(Flottak[f].fGroundUnits, 2);
    TankDelete(f, d.heavy, 1); // no entry: nothing happens
    EXPECT_EQ(Flottak[f].fGroundUnits, 2);
    TankAtpakol(f, -3, d.tank, 2);
    EXPECT_EQ(Flottak[f].fGroundUnits, 0);
    EXPECT_EQ(Bolygok[3].pTankCount, 5);
}

TEST_F(UnitsTest, CountsBeyondTheEntryAreCutNotFatal)
{
    // Fatal errors are caught here so that the EXPECT_NO_THROW checks can report one as a failed
    // test.
    ot2test::CatchFatalErrors fatal;
    Designs d = make_designs(2);
    Bolygok[3].pTulaj = 2;
    int f = create_fleet("A", 2, 0, 0, 0, 0);
    TankNew(-3, d.tank, 2);
    EXPECT_NO_THROW(TankDelete(-3, d.tank, 50));
    EXPECT_EQ(Bolygok[3].pTankCount, 0);
    TankNew(-3, d.tank, 2);
    // Asking for 9 of 2 must move 2. Adding the requested number at the target would create seven
    // units from nothing.
    EXPECT_NO_THROW(TankAtpakol(-3, f, d.tank, 9));
    EXPECT_EQ(Flottak[f].fGroundUnits, 2) << "only what was there moved";
    EXPECT_EQ(Bolygok[3].pTankCount, 0);
}

TEST_F(UnitsTest, FightersNeverReachAPlanetAndAreNotLostOnTheWay)
{
    ot2test::CatchFatalErrors fatal;
    Designs d = make_designs(2);
    Bolygok[3].pTulaj = 2;
    int f = create_fleet("A", 2, 0, 0, 0, 0);
    TankNew(f, d.fighter, 4);
    // The target has to be checked before the source is reduced. If the fighters were taken out
    // first, the refusal by the planet would destroy them.
    EXPECT_NO_THROW(TankAtpakol(f, -3, d.fighter, 4));
    EXPECT_EQ(units_at_place(f, d.fighter), 4);
    EXPECT_EQ(Flottak[f].fFighters, 4);
    EXPECT_NO_THROW(add_fighters_to_planet(-3, d.fighter, 2));
    EXPECT_EQ(Bolygok[3].pTankCount, 0);
}

TEST_F(UnitsTest, FullListRecordsNothingAndRefusesTransfers)
{
    Designs d = make_designs(2);
    Bolygok[3].pTulaj = 2;
    int f = create_fleet("A", 2, 0, 0, 0, 0);
    // The entries are written directly because TankNew would join one design at one place into a
    // single entry and never fill the list. The recount afterwards brings the planet's totals in
    // line with them.
    for (int i = 1; i <= MAX_UNIT_ENTRIES; ++i) Tankok[i] = UnitEntry{-3, static_cast<int16_t>(d.tank), 1};
    TankokCount = MAX_UNIT_ENTRIES;
    recount_fleet_totals();
    ASSERT_EQ(Bolygok[3].pTankCount, MAX_UNIT_ENTRIES);
    // The return value 0 reports that nothing was recorded, and a transfer needs to know this
    // before it takes units from the source.
    EXPECT_EQ(add_units_to_entry(f, d.heavy, 1), 0);
    EXPECT_EQ(Flottak[f].fGroundUnits, 0);
    TankAtpakol(-3, f, d.tank, 1);
    EXPECT_EQ(Bolygok[3].pTankCount, MAX_UNIT_ENTRIES) << "refused: the units would have nowhere to go";
}

TEST_F(UnitsTest, GroundStrengthIsTruncatedAtEveryChange)
{
    int odd = make_design(2, {.tipus = 2, .ero = 1, .hp = 2}); // sqrt 2 = 1.414...
    Bolygok[3].pTulaj = 2;
    // 3 x 1.414 = 4.24 is stored as 4. Taking one away leaves 2, whether reckoned as 4 - 1.41 =
    // 2.59 or afresh as 2 x 1.41 = 2.83.
    TankNew(-3, odd, 3);
    EXPECT_EQ(Bolygok[3].pTankStrength, 4);
    TankDelete(-3, odd, 1);
    EXPECT_EQ(Bolygok[3].pTankStrength, 2);
}

TEST_F(UnitsTest, RecountKeepsPendingColonisationsOutOfTheFreeCount)
{
    Designs d = make_designs(2);
    int f = create_fleet("A", 2, 0, 0, 0, 0);
    add_ship_entry(f, d.colony);
    add_ship_entry(f, d.colony);
    add_ship_entry(f, d.terra);
    add_ship_entry(f, d.terra);
    // Both calls return the number of the fleet that carries the order, or 0 on failure. One ship
    // of each kind is now spoken for, which leaves one free.
    int c = colonise_planet(f, 1);
    int t = terraform_planet(f, 2);
    ASSERT_TRUE(c && t);
    EXPECT_EQ(FreeColonyShips[2], 1);
    EXPECT_EQ(FreeTerraformers[2], 1);
    // The ships under orders are still in the list, so a recount that simply counted colony ships
    // would report 2 here.
    recount_fleet_totals();
    EXPECT_TRUE(Flottak[c].special_flags & fSpecKolonizalo);
    EXPECT_EQ(FreeColonyShips[2], 1);
    EXPECT_EQ(FreeTerraformers[2], 1);
    // Standing still cancels the colonisation, and its ship returns to the free count.
    order_fleet_move(c, MOVE_STAND, 0, 0, 0);
    EXPECT_EQ(FreeColonyShips[2], 2);
}

TEST_F(UnitsTest, RecountFreesEntriesOfFleetsBeyondTheTable)
{
    Designs d = make_designs(2);
    int f = create_fleet("A", 2, 0, 0, 0, 0);
    add_ship_entry(f, d.warship);
    // Only one fleet exists, so places 50 and 60 point past the used part of the table. The ship's
    // own entry is redirected, which is why fleet f ends with no ships.
    ShipList[1].fleet = 50;
    Tankok[1] = UnitEntry{60, static_cast<int16_t>(d.tank), 3};
    TankokCount = 1;
    recount_fleet_totals();
    EXPECT_EQ(ShipList[1].design, ENTRY_FREE);
    EXPECT_EQ(Tankok[1].kTerv, ENTRY_FREE);
    EXPECT_EQ(Flottak[f].fShips, 0);
}

// Every total against a full recount, and the lists' own invariants.
void expect_consistent(const char* step)
{
    // Copies are taken first because the recount overwrites the totals in place. The fleet copy
    // includes slot 0 so that its indexes match the table, while the planet list starts at planet
    // 1 and is read with p - 1.
    std::vector<FleetRecord> fleets(Flottak, Flottak + FleetCount + 1);
    std::vector<std::pair<int, int>> planets;
    for (int p = 1; p <= HanyBolygo; ++p) planets.emplace_back(Bolygok[p].pTankCount, Bolygok[p].pTankStrength);
    std::vector<int32_t> colony(FreeColonyShips, FreeColonyShips + 19), terra(FreeTerraformers, FreeTerraformers + 19);
    recount_fleet_totals();
    for (int i = 1; i <= FleetCount; ++i) {
        // Comparing whole records also catches a recount that changes a field it should leave
        // alone.
        ASSERT_EQ(std::memcmp(&fleets[i], &Flottak[i], sizeof(FleetRecord)), 0) << step << ": fleet " << i;
        if (fleet_in_use(i)) {
            ASSERT_LE(Flottak[i].fGroundUnits, Flottak[i].fGroundCapacity) << step << ": fleet " << i;
        }
    }
    for (int p = 1; p <= HanyBolygo; ++p) {
        ASSERT_EQ(planets[p - 1].first, Bolygok[p].pTankCount) << step << ": planet " << p;
        ASSERT_EQ(planets[p - 1].second, Bolygok[p].pTankStrength) << step << ": planet " << p;
    }
    for (int e = 1; e <= 18; ++e) {
        ASSERT_EQ(colony[e], FreeColonyShips[e]) << step;
        ASSERT_EQ(terra[e], FreeTerraformers[e]) << step;
    }
    std::map<std::pair<int, int>, int> seen;
    for (int i = 1; i <= TankokCount; ++i) {
        const UnitEntry& u = Tankok[i];
        // Freed entries stay as holes below TankokCount, so loops over the list have to skip them.
        if (u.kTerv == ENTRY_FREE) continue;
        ASSERT_GT(u.count, 0) << step;
        ASSERT_TRUE(u.place > 0 ? fleet_in_use(u.place) : planet_in_table(-u.place)) << step << ": entry " << i;
        // The increment returns the old count: 0 for the first entry of a place and design, 1 for
        // a second one, which fails. Two entries would split a count that units_at_place and the
        // transfers treat as one.
        ASSERT_EQ(seen[std::make_pair(int(u.place), int(u.kTerv))]++, 0)
            << step << ": two entries for one place and design";
    }
    // FleetsPerEmpire is kept on the side as fleets come and go, so it is counted again from the
    // fleet table, with slot 0 included.
    int32_t per_empire[19] = {};
    for (int i = 1; i <= FleetCount; ++i)
        if (fleet_in_use(i)) ++per_empire[Flottak[i].fTulaj];
    for (int i = 1; i <= ShipCount; ++i) {
        if (ShipList[i].design != ENTRY_FREE) {
            ASSERT_TRUE(fleet_in_use(ShipList[i].fleet)) << step;
        }
    }
    for (int e = 0; e <= 18; ++e) ASSERT_EQ(per_empire[e], FleetsPerEmpire[e]) << step << ": empire " << e;
}

int total_units()
{
    int n = 0;
    for (int i = 1; i <= TankokCount; ++i)
        if (Tankok[i].kTerv != ENTRY_FREE) n += Tankok[i].count;
    return n;
}

int units_in_place(int place)
{
    int n = 0;
    for (int i = 1; i <= TankokCount; ++i)
        if (Tankok[i].kTerv != ENTRY_FREE && Tankok[i].place == place) n += Tankok[i].count;
    return n;
}

class RandomSequences : public ::testing::TestWithParam<unsigned> {
protected:
    void SetUp() override { reset_galaxy(); }
};

TEST_P(RandomSequences, TotalsEqualARecountAfterEveryStep)
{
    // The seed is the test parameter, so a failing run can be repeated. The generator is fixed by
    // the standard but the distribution is not: another standard library may draw different steps.
    std::mt19937 rng(GetParam());
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Neither owner is the local empire, so a fleet that loses its last ship vanishes at once
    // together with its load.
    const int owners[] = {2, 3};
    Designs designs[19];
    for (int e : owners) designs[e] = make_designs(e);
    for (int p = 1; p <= HanyBolygo; ++p) Bolygok[p].pTulaj = static_cast<uint8_t>(owners[p % 2]);
    // Picks a random fleet of this owner, or of any owner when given 0. The result 0 means there
    // is none, and callers have to allow for it.
    auto live_fleet = [&](int owner) {
        std::vector<int> v;
        for (int i = 1; i <= FleetCount; ++i)
            if (fleet_in_use(i) && (owner == 0 || Flottak[i].fTulaj == owner)) v.push_back(i);
        return v.empty() ? 0 : v[pick(0, static_cast<int>(v.size()) - 1)];
    };
    // A tally of all units kept apart from the program's own totals. It catches units lost or
    // created in both the list and the totals, which a recount alone would accept.
    int expected_units = 0;
    for (int step = 0; step < 400; ++step) {
        int owner = owners[pick(0, 1)];
        const Designs& d = designs[owner];
        int ships[] = {d.transporter, d.warship, d.colony, d.terra};
        int ground[] = {d.tank, d.heavy};
        int planet = 0;
        // The last owned planet to pass a one-in-three draw is taken; planet stays 0 when none
        // does.
        for (int p = 1; p <= HanyBolygo; ++p)
            if (Bolygok[p].pTulaj == owner && pick(0, 2) == 0) planet = p;
        std::string what;
        switch (pick(0, 9)) {
        case 0:
            create_fleet("F", owner, 0, static_cast<float>(pick(0, 100)), 0, 0);
            what = "create";
            break;
        case 1:
        case 2:
            if (int f = live_fleet(owner)) add_ship_entry(f, ships[pick(0, 3)]);
            what = "add ship";
            break;
        case 3:
            if (ShipCount > 0) {
                int i = pick(1, ShipCount);
                if (ShipList[i].design != ENTRY_FREE) {
                    int f = ShipList[i].fleet;
                    const TervTipus& t = Tervek[Flottak[f].fTulaj][ShipList[i].design];
                    // Ground units above the capacity that remains are lost. With 8 units, a
                    // capacity of 10 and a ship that carries 4, the excess is 8 - 6 = 2.
                    int excess = Flottak[f].fGroundUnits - (Flottak[f].fGroundCapacity - t.tMaxTank);
                    if (excess > 0) expected_units -= excess;
                    if (Flottak[f].fShips == 1 && Flottak[f].fTulaj != EN) expected_units -= units_in_place(f);
                    // When the last ship goes, the fleet takes all its units with it, and the
                    // excess was already part of them. With 3 units on a single transporter the
                    // tally changes by -3 - 3 + 3 = -3.
                    if (Flottak[f].fShips == 1 && Flottak[f].fTulaj != EN && excess > 0) expected_units += excess;
                    remove_ship_entry(i);
                }
            }
            what = "remove ship";
            break;
        case 4:
            if (ShipCount > 0) {
                int i = pick(1, ShipCount);
                if (ShipList[i].design != ENTRY_FREE) {
                    int f = ShipList[i].fleet;
                    // The target comes from the same owner, since the ship's design number is only
                    // valid in that row of Tervek. It may be the fleet the ship is already in.
                    int to = live_fleet(Flottak[f].fTulaj);
                    const TervTipus& t = Tervek[Flottak[f].fTulaj][ShipList[i].design];
                    // A careful caller never strands units: the ship leaves only with room to spare.
                    if (to && Flottak[f].fGroundUnits <= Flottak[f].fGroundCapacity - t.tMaxTank)
                        move_ship_entry(i, to);
                }
            }
            what = "move ship";
            break;
        case 5: {
            // Either number may be 0 and both may name the same fleet. The tally is not touched,
            // so a merge must keep all units in each of these cases.
            int a = live_fleet(owner), b = live_fleet(owner);
            merge_fleets(a, b);
            what = "merge";
            break;
        }
        case 6: {
            int f = live_fleet(owner);
            if (pick(0, 1) && f) {
                // Ground units are added only up to the free room, because TankNew leaves that
                // limit to the caller and expect_consistent insists on it. Fighters take up no
                // room.
                int room = Flottak[f].fGroundCapacity - Flottak[f].fGroundUnits;
                if (pick(0, 2) == 0) {
                    int n = pick(1, 5);
                    TankNew(f, d.fighter, n);
                    expected_units += n;
                } else if (room > 0) {
                    int n = pick(1, room);
                    TankNew(f, ground[pick(0, 1)], n);
                    expected_units += n;
                }
            } else if (planet) {
                int n = pick(1, 9);
                TankNew(-planet, ground[pick(0, 1)], n);
                expected_units += n;
            }
            what = "new units";
            break;
        }
        case 7: {
            int place = pick(0, 1) ? live_fleet(owner) : -planet;
            if (place) {
                int design = pick(0, 2) ? ground[pick(0, 1)] : d.fighter;
                // More may be asked for than is there, so the tally falls by the smaller number: 8
                // requested of 3 takes off 3. A fighter at a planet gives 0.
                int there = units_at_place(place, design);
                int n = pick(1, 8);
                expected_units -= n < there ? n : there;
                TankDelete(place, design, n);
            }
            what = "delete units";
            break;
        }
        case 8: {
            int f = live_fleet(owner);
            if (f && planet) {
                int design = ground[pick(0, 1)];
                if (pick(0, 1)) {
                    // Loading a fleet is limited to its free room, unloading is not, and either
                    // may ask for more than the source holds. The tally stays as it is, for a
                    // transfer only moves units.
                    int room = Flottak[f].fGroundCapacity - Flottak[f].fGroundUnits;
                    if (room > 0) TankAtpakol(-planet, f, design, pick(1, room));
                } else {
                    TankAtpakol(f, -planet, design, pick(1, 6));
                }
            }
            what = "transfer";
            break;
        }
        case 9:
            // Only one in four of these turns removes a fleet, so that fleets have time to grow.
            // Its units are counted before the call, while they are still in the list.
            if (pick(0, 3) == 0) {
                if (int f = live_fleet(owner)) {
                    expected_units -= units_in_place(f);
                    remove_fleet_units(f);
                }
            }
            what = "remove fleet";
            break;
        }
        std::string label = "step " + std::to_string(step) + " " + what;
        // The tally is checked before the recount, which could free entries and so hide what the
        // step left behind.
        ASSERT_EQ(total_units(), expected_units) << label;
        expect_consistent(label.c_str());
        // A failed ASSERT in the helper returns only from the helper, so the loop has to stop
        // itself; later steps would just report the same damage again.
        if (HasFatalFailure()) return;
    }
}

// Each seed becomes a test of its own, so one failing sequence does not keep the others from
// running.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomSequences, ::testing::Values(1u, 2u, 3u, 17u, 2024u, 99991u));

} // namespace
