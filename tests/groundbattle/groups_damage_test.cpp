// Group table, refit, turrets and damage.
#include "ground_fixture.h"

#include <climits>
#include <cmath>

using namespace ground_test;

// Checks how groups enter, change and leave the ground war's slot table, and how damage reaches
// their units, their building and the planet's garrison. The rules are called directly and no
// battle tick runs, so a value changes only through the calls shown. A target of zero or more is a
// group slot, while a negative one is a building's negated slot. Damage takes units off a group
// but leaves the last one in place; removing the group is a separate step, which normally frees
// the slot, sets off a mine, or keeps a dead turret until its building falls.
TEST_F(GroundTest, SlotTableMergesOnlyBeforeTheFirstFreeSlot)
{
    int d = design(DEFENDER, 19);
    int a = group(DEFENDER, d, 1, 100, 100);
    int other = design(DEFENDER, 20);
    group(DEFENDER, other, 1, 101, 100);
    // Merging goes by the design and not by the place: this unit is added at (102, 100) and still
    // joins the group at (100, 100).
    int c = group(DEFENDER, d, 1, 102, 100);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(c, 0) << "merged into slot 0";
    EXPECT_EQ(war().group(0)->mennyi, 2);
    // Slots 0 and 2 used, slot 1 free: a unit matching group 2 makes a new group in slot 1.
    int third = design(DEFENDER, 21);
    group(DEFENDER, third, 1, 103, 100);
    remove_tank_group(war(), 1);
    ASSERT_EQ(war().group(1), nullptr);
    // The search for a match runs up from slot 0 and stops at the first free slot, here 1, so the
    // group in slot 2 is never reached. Two groups of the same design then stand side by side,
    // which means that removing a group can change how later units merge.
    int again = add_tank_group(war(), third, unit_hit_points(DEFENDER, third), DEFENDER, -1, true, 104, 100, 0);
    EXPECT_EQ(again, 1) << "a match behind a free slot is not found";
    EXPECT_EQ(war().group(1)->mennyi, 1);
    EXPECT_EQ(war().group(2)->mennyi, 1);
}

TEST_F(GroundTest, CompanionsRemovalAndWorldCells)
{
    int d = design(DEFENDER, 19);
    // A hit point argument of 0x8000 is no strength of 32768: it marks the unit as a companion,
    // and the unit gets 1 hit point.
    int s = add_tank_group(war(), d, 0x8000, DEFENDER, -1, true, 100, 100, 0);
    EXPECT_TRUE(war().group(s)->flags & TG_COMPANION);
    EXPECT_EQ(war().group(s)->hp[0], 1);
    EXPECT_EQ(war().group(s)->maxhp, 1);

    int g = group(ATTACKER, design(ATTACKER, 20), 3, 50, 50);
    int ad = war().group(g)->design;
    // The unit is looked up by design number and owner, not by slot. Three calls take the group
    // from 3 units to none, and the fourth finds nothing and returns false.
    EXPECT_TRUE(remove_tank(war(), ad, ATTACKER));
    ASSERT_NE(war().group(g), nullptr);
    EXPECT_EQ(war().group(g)->mennyi, 2) << "a larger group only loses a unit";
    remove_tank(war(), ad, ATTACKER);
    remove_tank(war(), ad, ATTACKER);
    EXPECT_EQ(war().group(g), nullptr) << "the last unit frees the slot";
    EXPECT_FALSE(remove_tank(war(), ad, ATTACKER));

    // Corners off the diagonal: a swapped pair lands in the other corner.
    float x, y;
    // A cell is about 41.79 world units wide and its centre is returned. Column 0 gives x = 4096 -
    // 20.9 = 4075.1, row 199 gives y = 199.5 * 41.79 - 4096, about 4241.4. World x falls as the
    // column rises, while y grows with the row.
    cell_to_world(0, 199, x, y);
    EXPECT_NEAR(x, 4075.1, 0.1);
    EXPECT_NEAR(y, 4241.5, 0.1);
    cell_to_world(199, 0, x, y);
    EXPECT_NEAR(x, -4241.5, 0.1);
    EXPECT_NEAR(y, -4075.1, 0.1);
    int cx, cy;
    world_to_cell(x, y, cx, cy);
    EXPECT_EQ(cx, 199);
    EXPECT_EQ(cy, 0);
    // Casting infinity or NaN to int is undefined in C++, so such input has to be sorted out
    // before the cast; the negative column tells the caller that there is no cell.
    world_to_cell(INFINITY, NAN, cx, cy);
    EXPECT_LT(cx, 0) << "a coordinate that is no number lands off the grid";
}

TEST_F(GroundTest, RefitReadsTheDesignsComponents)
{
    ASSERT_GE(count_hull_slots(DEFENDER, 22), 2) << "the ground hulls have equipment slots";
    struct Case {
        const char* why;
        int hull;
        std::vector<int> parts;
        uint32_t weapons;
        // A group may carry a weapon and still be unarmed: fighter support counts in maxweapons
        // but leaves armed at 0, and the range then stays at 1.
        int armed, maxweapons;
        float range;
    } cases[] = {
        {"two rockets halve the reload", 20, {166, 166}, 0x1, 1, 2, 12},
        {"long range adds two cells", 22, {164, 152}, 0x400, 1, 1, 14},
        {"kind 4 has its mine layer, unarmed", 23, {}, 0x10, 0, 0, 1},
        {"fighter support is no direct weapon", 20, {156}, 0x20, 0, 1, 1},
    };
    for (const Case& c : cases) {
        int d = design(DEFENDER, c.hull, c.parts);
        // Merging is switched off, so the cases fill slots 0 to 3 in the order of the table. The
        // checks after the loop use those slot numbers and depend on that order.
        int s = add_tank_group(war(), d, 10000, DEFENDER, -1, false, 100, 100, 0);
        const TankGroup& g = *war().group(s);
        EXPECT_EQ(g.weapons, c.weapons) << c.why;
        EXPECT_EQ(g.armed, c.armed) << c.why;
        EXPECT_EQ(g.maxweapons, c.maxweapons) << c.why;
        EXPECT_EQ(g.weapon_range, c.range) << c.why;
    }
    EXPECT_EQ(war().group(0)->reload[0], 30.0f) << "60 over two rockets";
    EXPECT_EQ(war().group(2)->mines_left, 3);
    EXPECT_EQ(war().group(3)->charges, 1);
}

TEST_F(GroundTest, DamageTakesUnitsOneByOne)
{
    int d = design(DEFENDER, 19);
    int s = group(DEFENDER, d, 3);
    // The damage passes from unit to unit: 25000 uses up two units of 10000 and leaves the third
    // with 5000. The result is false as long as a unit lives.
    EXPECT_FALSE(damage_tank(war(), s, 25000, NO_TARGET));
    const TankGroup& g = *war().group(s);
    EXPECT_EQ(g.mennyi, 1);
    EXPECT_EQ(g.hp[0], 5000);
    int t = group(ATTACKER, design(ATTACKER, 19), 3, 120, 120);
    // 40000 exceeds the 30000 hit points of all three units, so the call reports the group as
    // destroyed. The slot stays occupied, and freeing it is left to the caller.
    EXPECT_TRUE(damage_tank(war(), t, 40000, NO_TARGET));
    EXPECT_EQ(war().group(t)->mennyi, 1) << "a group of one keeps its dead unit";
    EXPECT_LE(war().group(t)->hp[0], 0);
    EXPECT_FALSE(damage_tank(war(), NO_TARGET, 100, NO_TARGET));
    EXPECT_FALSE(damage_tank(war(), 77, 100, NO_TARGET)) << "a free slot";
}

TEST_F(GroundTest, StoryBonusRaisesOnlyTheLocalPlayersHits)
{
    struct Case {
        const char* why;
        int shooter_owner;
        uint8_t multiplayer;
        int expected;
    } cases[] = {
        {"local player, single player", 1, 0, 1250},
        {"computer shooter", ATTACKER, 0, 1000},
        {"network game", 1, 1, 1000},
    };
    // The story's ground damage bonus and the word after it, which nothing writes, both count.
    StoryAdat.GroundDamageBonus = 20;
    // The two values are added before they are applied: 20 + 5 gives 25 per cent and turns 1000
    // into 1250. Applied one after the other they would give 1260.
    StoryAdat.GroundDamageBonus2 = 5;
    for (const Case& c : cases) {
        reset_ground_wars();
        multiplayer_game = c.multiplayer;
        int target = group(DEFENDER, design(DEFENDER, 19), 1, 100, 100);
        int shooter = group(c.shooter_owner, design(c.shooter_owner, 19), 1, 110, 110);
        damage_tank(war(), target, 1000, shooter);
        EXPECT_EQ(war().group(target)->hp[0], 10000 - c.expected) << c.why;
        EXPECT_EQ(war().group(target)->last_attacker, shooter) << c.why;
    }
    StoryAdat.GroundDamageBonus = StoryAdat.GroundDamageBonus2 = 0;
}

TEST_F(GroundTest, GarrisonDeathsLeaveTheUnitList)
{
    int d = design(DEFENDER, 19);
    // A negative place means the planet itself. The new units also enter the ground war as groups,
    // which is why the test looks for their slot instead of creating one.
    TankNew(-PLANET, d, 2);
    ASSERT_EQ(units_at_place(-PLANET, d), 2);
    int s = -1;
    for (int t = 0; t < war().hanytank(); ++t)
        if (war().group(t)) s = t;
    ASSERT_GE(s, 0);
    // The garrison of two may sit in one group or two; kill one unit.
    damage_tank(war(), s, 10000, NO_TARGET);
    EXPECT_EQ(units_at_place(-PLANET, d), 1) << "the dead unit left Tankok";
    // A unit from a fleet dies without touching the planet's garrison.
    int f = group(ATTACKER, design(ATTACKER, 19), 2, 130, 130, 5);
    // This group came with fleet 5, so the death of one of its units must not be booked against
    // the garrison, whose count stays at 1.
    damage_tank(war(), f, 10000, NO_TARGET);
    EXPECT_EQ(units_at_place(-PLANET, d), 1);
}

TEST_F(GroundTest, TurretsShareTheirBuilding)
{
    int k = building(33, 100, 100);
    ASSERT_GT(k, 0);
    int turrets = 0, first = -1;
    for (int s = 0; s < war().hanytank(); ++s)
        if (const TankGroup* g = war().group(s); g && (g->flags & TG_TURRET)) {
            ++turrets;
            if (first < 0) first = s;
            EXPECT_EQ(g->design, 33 + 133);
        }
    // Later steps address the turrets as first to first + 3, which needs all four in neighbouring
    // slots.
    ASSERT_EQ(turrets, 4);
    int E = BuildingType[33].bHitPoints;
    // A hit on the building itself is shared by all live turrets.
    damage_tank(war(), -k, 400, NO_TARGET);
    EXPECT_EQ(Buildings[PLANET][k].eDamage, 400);
    // A turret hit raises the building's damage without touching the other turrets.
    int other_hp = war().group(first + 1)->hp[0];
    // Damage to one turret is added to the building's total, 400 + 100 = 500, but is not spread
    // over the others.
    damage_tank(war(), first, 100, NO_TARGET);
    EXPECT_EQ(war().group(first + 1)->hp[0], other_hp);
    EXPECT_EQ(Buildings[PLANET][k].eDamage, 500);
    // Killing one turret leaves the building; killing them all removes it.
    war().group(first)->hp[0] = 0;
    remove_tank_group(war(), first);
    ASSERT_NE(war().group(first), nullptr) << "a dead turret keeps its slot";
    EXPECT_TRUE(war().group(first)->flags & TG_DEAD);
    EXPECT_EQ(Buildings[PLANET][k].eTipus, 33);
    // Repair with all live turrets whole revives the dead one.
    for (int s = first + 1; s < first + 4; ++s) war().group(s)->hp[0] = war().group(s)->maxhp;
    // Negative damage is a repair. The three live turrets were just set to full strength and can
    // take nothing more, so all 300 points go to the dead one and bring it back with exactly 300.
    damage_building_turrets(war(), PLANET, k, -300, NO_TARGET);
    EXPECT_FALSE(war().group(first)->flags & TG_DEAD);
    EXPECT_EQ(war().group(first)->hp[0], 300);
    // Dead turrets keep their slots until the fourth one falls, so each slot is still there when
    // its turn comes. Only the last removal clears the building and frees the slots.
    for (int s = first; s < first + 4; ++s) {
        war().group(s)->hp[0] = 0;
        remove_tank_group(war(), s);
    }
    EXPECT_EQ(Buildings[PLANET][k].eTipus, 0) << "the last turret takes the building with it";
    EXPECT_EQ(war().group(first), nullptr);
    (void)E;
}

TEST_F(GroundTest, MineBlastFallsWithDistance)
{
    int d = design(ATTACKER, 19);
    int mine = group(DEFENDER, design(DEFENDER, 19), 1, 100, 100);
    // The flag alone turns an ordinary group into a mine, and removing that group later sets off
    // the blast.
    war().group(mine)->flags |= TG_MINE;
    struct Case {
        // The blast falls in a straight line from 50000 at the mine to nothing at 100 world units:
        // 40 units away it does 50000 * 0.6 = 30000, and at 99.5 still 250.
        float dx;
        int expected;
    } cases[] = {{0, 50000}, {40, 30000}, {99.5f, 250}, {100, 0}};
    std::vector<int> slots;
    for (const Case& c : cases) {
        // With 70000 hit points each group outlives even the full blast, so its loss can be read
        // off afterwards. All of them share one cell and differ only in world position, which is
        // what the blast measures.
        int s = add_tank_group(war(), d, 70000, ATTACKER, -1, false, 120, 120, 0);
        war().group(s)->world_x = war().group(mine)->world_x + c.dx;
        war().group(s)->world_y = war().group(mine)->world_y;
        slots.push_back(s);
    }
    remove_tank_group(war(), mine);
    for (size_t i = 0; i < slots.size(); ++i)
        EXPECT_EQ(70000 - war().group(slots[i])->hp[0], cases[i].expected) << "distance " << cases[i].dx;
}

// Targets arrive in group attack commands: only no target, a live group or a building slot of
// the planet is taken; anything else leaves the group as it was.
TEST_F(GroundTest, AGroupTakesOnlyATargetThatExists)
{
    int b = building(34, 100, 100);
    int plain = group(DEFENDER, design(DEFENDER, 22, {166}), 2, 60, 60);
    int enemy = group(ATTACKER, design(ATTACKER, 22, {166}), 2, 120, 120);
    struct Case {
        const char* why;
        // Building slots count from 1 to BuildingCount inclusive. The lowest int is a case of its
        // own because its negation does not fit into an int, so it cannot simply be turned into a
        // slot number.
        int target;
        bool taken;
    } cases[] = {
        {"a live group", enemy, true},
        {"its building", -b, true},
        {"the highest building slot", -BuildingCount[PLANET], true},
        {"a free group slot", war().hanytank() + 3, false},
        {"past the building slots", -BuildingCount[PLANET] - 1, false},
        {"the lowest int", INT32_MIN, false},
        {"the highest int", INT32_MAX, false},
    };
    for (const Case& c : cases) {
        // Clears the order left by the case before. Without this a refused target would still show
        // the attack flag and the target of the last accepted one.
        stop_group_record(*war().group(plain));
        set_group_target(war(), plain, c.target);
        const TankGroup& g = *war().group(plain);
        EXPECT_EQ((g.flags & TG_ATTACK) != 0, c.taken) << c.why;
        EXPECT_EQ(g.attack_target, c.taken ? c.target : NO_TARGET) << c.why;
    }
}

TEST_F(GroundTest, ADesignChangeRefitsOnlyTheOwnersMobileGroupsOfThatDesign)
{
    int d = design(DEFENDER, 20, {166});
    ASSERT_EQ(design(ATTACKER, 20, {166}), d) << "each owner has a design of that number";
    int own = group(DEFENDER, d, 2, 100, 100);
    int other_owner = add_tank_group(war(), d, 10000, ATTACKER, -1, false, 110, 110, 0);
    int mine = add_mine(war(), 120, 120, DEFENDER, 100, 0);
    ASSERT_GE(mine, 0);
    // The mine gets the same owner and design number as the group to be refitted, so only its
    // being a mine can keep it out.
    war().group(mine)->design = d;
    // The design now carries a laser in place of its rocket.
    design_record(DEFENDER, d)->tPodTalalmany[1] = 164;
    // A group holds its own weapon bits, so the changed design record has no effect on it until
    // this call reads the parts again.
    refit_group(PLANET, DEFENDER, d);
    EXPECT_EQ(war().group(own)->weapons, 0x400u) << "the owner's group takes the new parts";
    EXPECT_EQ(war().group(other_owner)->weapons, 0x1u) << "another owner's group of that number is another design";
    EXPECT_EQ(war().group(mine)->weapons, 0u) << "a mine is never refitted";
    // These calls and the last one of the test have no expectation of their own: with no groups or
    // no valid planet they simply have to return.
    refit_group(PLANET + 1, DEFENDER, d); // a planet without groups
    refit_group(0, DEFENDER, d);          // no planet
    refit_group(GROUND_WARS + 1, DEFENDER, d);

    // The successor design: the owner's groups of the old design take it, with its parts.
    int successor = design(DEFENDER, 22, {161, 162});
    upgrade_design_groups(PLANET, DEFENDER, d, successor);
    EXPECT_EQ(war().group(own)->design, successor);
    EXPECT_EQ(war().group(own)->weapons, 0x300u);
    EXPECT_EQ(war().group(own)->hp.size(), 2u) << "units and hit points stay";
    EXPECT_EQ(war().group(other_owner)->design, d);
    EXPECT_EQ(war().group(mine)->design, d);
    upgrade_design_groups(0, DEFENDER, d, successor);
}

TEST_F(GroundTest, TheDestructionCountdownEndsWithItsBuildingOrTheOwner)
{
    struct Case {
        const char* why;
        int kind;
        bool capture;
        int countdown_after;
    } cases[] = {
        {"the kind-43 building removed", 43, false, -1},
        {"another building removed", 1, false, 399},
        {"the planet taken", 1, true, -1},
    };
    for (const Case& c : cases) {
        int k = building(c.kind, 60, 60);
        ASSERT_GT(k, 0) << c.why;
        // No tick runs in this test, so the timer stays at 399 unless the removal or the capture
        // itself ends it; -1 means that no countdown is running.
        set_self_destruct_timer(PLANET, 399);
        if (c.capture)
            BolygoElfoglal(PLANET, ATTACKER);
        else
            remove_planet_object(PLANET, k);
        EXPECT_EQ(war().destruction_countdown, c.countdown_after) << c.why;
        // After the capture case the building still stands and has to go before the next round. In
        // the other cases its slot is already empty, and the call must cope with that.
        remove_planet_object(PLANET, k);
        Bolygok[PLANET].pTulaj = DEFENDER;
    }
}
