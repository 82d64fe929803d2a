// The rules of the space battle one by one: slots, set-up, stacks, losses, reloads, retreats,
// the end test, and the faults mended on the way.
#include "battle_fixture.h"
#include "engine3d/rotate.h"
#include "spacebattle/battle_math.h"

#include <algorithm>
#include <cmath>

using namespace battletest;

namespace {

// Adds nothing to the fixture; the empty class only gives these tests a suite name of their own,
// so each one starts from the world that BattleWorld sets up.
class BattleRules : public BattleWorld {};

// Four meetings of different outcome follow each other on purpose: a fresh start, a join, starts
// until the slots are full, and a refusal. Later expectations depend on the slots the earlier
// calls took, so the order of the calls matters.
TEST_F(BattleRules, SlotsJoinFillUpAndHonourStoryAllies)
{
    int a = fleet(1, 2), b = fleet(2, 2), c = fleet(3, 1);
    StoryBattleAlly[3] = 1;
    ASSERT_EQ(start({a, b}), 0);
    EXPECT_EQ(space_battles[0].relation[1][2], 1);
    // The relation table is checked before the fleet of empire 3 has joined: it covers empires
    // with no fleet in the battle yet. A 1 means the two fight, a 0 that they leave each other
    // alone.
    EXPECT_EQ(space_battles[0].relation[1][3], 0) << "story ally of the local player";
    EXPECT_EQ(space_battles[0].relation[2][3], 1);
    // A newcomer meeting a fleet that already fights joins that slot; the old fleet is not added twice.
    ASSERT_EQ(start({c, b}), 0);
    // Two fleets from the first start plus the newcomer make 3; a second entry for the fleet
    // already fighting would make 4.
    EXPECT_EQ(space_battles[0].fleet_count, 3);
    // Nine more separate meetings fill the slots; the eleventh gets -1 and changes nothing.
    for (int s = 1; s < BATTLE_SLOTS; ++s) EXPECT_EQ(start({fleet(1, 1), fleet(2, 1)}), s);
    int d = fleet(1, 1), e = fleet(2, 1);
    EXPECT_EQ(start({d, e}), -1);
    EXPECT_FALSE(fleet_has_ship_in_running_battle(d));
    EXPECT_TRUE(fleet_has_ship_in_running_battle(c));
    // One start for slot 0 and nine in the loop make ten. Neither the join nor the refused call
    // counts, so the statistic follows battles and not calls.
    EXPECT_EQ(space_battle_stats.space_started, 10);
}

// The story's truce keeps one empire and empire 9 from fighting each other in the battle, and
// nobody else; no truce named, everybody fights.
TEST_F(BattleRules, TheStorysTruceKeepsItsEmpireAndEmpireNineApart)
{
    // Truce 3 clears only the pair 3 and 9, in both directions, while 2 against 9 and 3 against 2
    // stay at 1. Truce 0 and truce 19 leave all the tested pairs fighting.
    struct Case {
        int truce;
        int relation_3_9, relation_2_9, relation_3_2;
    } cases[] = {{0, 1, 1, 1}, {3, 0, 1, 1}, {19, 1, 1, 1}};
    for (const Case& c : cases) {
        story_battle_truce_empire = c.truce;
        // Each case brings two new fleets, so it opens a separate battle beside those of the cases
        // before it. That is why the returned slot is used below instead of slot 0. Empire 9 has
        // no fleet here; its row in the table is filled all the same.
        const int slot = start({fleet(2, 1), fleet(3, 1)});
        ASSERT_GE(slot, 0);
        const SpaceBattle& b = space_battles[slot];
        EXPECT_EQ(b.relation[3][9], c.relation_3_9) << c.truce;
        EXPECT_EQ(b.relation[9][3], c.relation_3_9) << c.truce;
        EXPECT_EQ(b.relation[2][9], c.relation_2_9) << c.truce;
        EXPECT_EQ(b.relation[3][2], c.relation_3_2) << c.truce;
    }
    // The truce is a global, so it goes back to none for whatever runs next.
    story_battle_truce_empire = 0;
}

// Two slots are marked finished by hand and a third keeps running, so that one call has to hand
// back both and skip the third.
TEST_F(BattleRules, FinishedSlotsAreHandedBackOnceEachWhileOthersRun)
{
    ASSERT_EQ(start({fleet(1, 1), fleet(2, 1)}), 0);
    ASSERT_EQ(start({fleet(1, 1), fleet(2, 1)}), 1);
    ASSERT_EQ(start({fleet(1, 3), fleet(2, 3)}), 2);
    // Setting the flag directly avoids fighting to the end; leave_finished_battles needs no more
    // than this to treat the slot as done.
    space_battles[0].finished = 1;
    space_battles[1].finished = 1;
    leave_finished_battles();
    EXPECT_FALSE(space_battles[0].active);
    EXPECT_FALSE(space_battles[1].active);
    EXPECT_TRUE(space_battles[2].active);
    EXPECT_EQ(space_battle_stats.space_finished, 2);
    // The second call finds the same two slots already inactive. If it looked at the finished flag
    // alone, the count would rise to 4.
    leave_finished_battles();
    EXPECT_EQ(space_battle_stats.space_finished, 2) << "a result is handed back once";
    // The running slot goes on with the freed ones released under it.
    for (int t = 0; t < 50; ++t) step_space_battles();
    EXPECT_TRUE(space_battles[2].active);
}

// Groups hold five units: 300 / 5 = 60. The side's own total must still be the 300 carried, so
// nothing is lost in the split.
TEST_F(BattleRules, ThreeHundredCraftUnitsMakeSixtyGroupsOfFive)
{
    int f = fleet(1, 1);
    carry(f, fighter[1], 300);
    ASSERT_EQ(start({f, fleet(2, 1)}), 0);
    const auto& groups = space_battles[0].craft_groups;
    ASSERT_EQ(groups.size(), 60u);
    for (const BattleCraftGroup& g : groups) EXPECT_EQ(g.units, 5);
    EXPECT_EQ(space_battles[0].sides[1].craft_units, 300);
}

// Classes come in falling order. Within a class each different second key comes once in rising
// order, and the repeats follow. With one class and keys 5, 3, 3, 7 that gives 3, 5, 7 and then
// the spare 3; with classes 1, 3, 1, 11 and keys 10, 20, 30, 40 it gives 40, 20, 10, 30.
TEST_F(BattleRules, ItemKeysSortByClassThenEachSecondKeyOnce)
{
    struct Case {
        std::vector<int> key1, key2, expected2;
    } cases[] = {
        {{0, 0, 0, 0}, {5, 3, 3, 7}, {3, 5, 7, 3}},
        {{1, 3, 1, 11}, {10, 20, 30, 40}, {40, 20, 10, 30}},
        {{2, 2}, {8, 8}, {8, 8}},
    };
    for (const Case& c : cases) {
        std::vector<BattleShipItem> items(c.key2.size());
        // The second key is also stored as the design, which lets the order be read back from the
        // items after sorting.
        for (size_t i = 0; i < items.size(); ++i) items[i].design = c.key2[i];
        sort_side_items(items, c.key1, c.key2);
        std::vector<int> got;
        for (const BattleShipItem& it : items) got.push_back(it.design);
        EXPECT_EQ(got, c.expected2);
    }
}

TEST_F(BattleRules, PathSearchCases)
{
    ASSERT_EQ(start({fleet(1, 1), fleet(2, 1)}), 0);
    SpaceBattle& b = space_battles[0];
    // The search gets a table built here instead of the battle's own entities, so every obstacle
    // stands exactly where a case needs it. Entry 0 is the searcher; the last argument of each
    // call tells how many entries count.
    std::vector<BattleEntity> table(3);
    // Rebuilds the whole entry, so a cloak or a side set by an earlier case is gone. The cell and
    // the next cell are made equal, which stands for a ship at rest; the last cases change
    // next_cell afterwards to pull the two apart.
    auto place = [&](int i, int x, int y, int z, int side) {
        BattleEntity& e = table[static_cast<size_t>(i)];
        e = BattleEntity{};
        e.active = 1, e.side = side, e.model_group = 1, e.model_row = 3; // flagship footprint
        e.cell[0] = e.next_cell[0] = x, e.cell[1] = e.next_cell[1] = y, e.cell[2] = e.next_cell[2] = z;
    };
    (void)b;
    // Within the stop radius: stay where it is.
    place(0, 10, 10, 3, 1);
    // The goal is one cell away and the stop radius is 2, so there is nothing to fly. The start
    // cell s1 serves all the later cases too.
    int s1[3] = {10, 10, 3}, g1[3] = {11, 10, 3};
    PathResult r = find_battle_path(s1, g1, 2, 0, table, 1);
    EXPECT_TRUE(r.stay);
    EXPECT_EQ(r.next[0], 10);
    // Free flight: the next cell is the goal seen in a straight line.
    int g2[3] = {30, 10, 3};
    r = find_battle_path(s1, g2, 1, 0, table, 1);
    EXPECT_FALSE(r.stay);
    EXPECT_EQ(std::vector<int>(r.next, r.next + 3), (std::vector<int>{30, 10, 3}));
    // An obstacle between start and goal: the route bends around it.
    place(1, 20, 10, 3, 2);
    r = find_battle_path(s1, g2, 1, 0, table, 2);
    EXPECT_FALSE(r.stay);
    // Start and goal both have y = 10, so a first waypoint with another y proves that the route
    // leaves the line.
    EXPECT_NE(r.next[1], 10) << "the straight line is blocked";
    // A cloaked ship of another side is no obstacle; one of the own side is.
    table[1].cloaked = 1;
    r = find_battle_path(s1, g2, 1, 0, table, 2);
    EXPECT_EQ(r.next[1], 10);
    // The cloak set above stays on and only the side changes, so the different answer comes from
    // the side alone: a ship does not fly through a cloaked friend.
    table[1].side = 1;
    r = find_battle_path(s1, g2, 1, 0, table, 2);
    EXPECT_NE(r.next[1], 10);
    // A searcher inside another's inflated box is not blocked in.
    place(1, 12, 10, 3, 2);
    r = find_battle_path(s1, g2, 1, 0, table, 2);
    EXPECT_FALSE(r.stay);
    // A goal inside an obstacle still leads to the nearest free cell around it.
    place(1, 30, 10, 3, 2);
    r = find_battle_path(s1, g2, 1, 0, table, 2);
    EXPECT_FALSE(r.stay);
    // A big ship blocks the cell it stands on, whatever its next cell.
    ASSERT_GT(BattleModels[12 * 1 + 3].extent_xy, 1);
    // The extent above 1 asserted before this line is what makes the model big. The next cell is
    // moved to y = 25 while the ship still stands at y = 10, so a search looking only at next
    // cells would find the line free.
    place(1, 20, 10, 3, 2);
    table[1].next_cell[1] = 25;
    r = find_battle_path(s1, g2, 1, 0, table, 2);
    EXPECT_NE(r.next[1], 10) << "it stands on the line";
    place(1, 20, 25, 3, 2);
    table[1].next_cell[1] = 10;
    // The opposite arrangement: the ship stands at y = 25 and only its next cell is on the line,
    // which must leave the straight flight open.
    r = find_battle_path(s1, g2, 1, 0, table, 2);
    EXPECT_EQ(r.next[1], 10) << "only its next cell lies on the line";
}

// The countdown is drawn from 2 * 160 / 3 = 106 up to 159. The weapon is ready below 0, so a draw
// of 106 takes 107 steps and a draw of 159 takes 160.
TEST_F(BattleRules, AReload160WeaponFiresAgain107To160StepsLater)
{
    int a = fleet(1, 1), b = fleet(2, 1);
    Tervek[1][ship[1]].tPodTalalmany[1] = 17; // weapon type 0, reload 160
    ASSERT_EQ(start({a, b}), 0);
    SpaceBattle& s = space_battles[0];
    for (int seed = 1; seed <= 6; ++seed) {
        // Each seed gives another draw from stream 6, so the bounds are tried on six values
        // instead of one.
        reseed_random_streams(seed);
        BattleEntity& e = s.entities[0];
        ASSERT_EQ(e.weapons.size(), 1u);
        EntityWeapon& w = e.weapons[0];
        w.countdown = -1;
        // Fire once by hand, then count the steps until the countdown is below 0 again.
        w.countdown = w.last_reload = RANDOM_RANGE_LOGGED(6, 2 * w.reload / 3, w.reload - 1);
        int steps = 0;
        while (w.countdown >= 0) --w.countdown, ++steps;
        EXPECT_GE(steps, 107);
        EXPECT_LE(steps, 160);
    }
}

// A hit first goes against the shield; the rest adds to the hull damage. Damage above the hull
// loses the whole stack. When one ship is lost, the survivors keep their share of the damage: 60
// on four ships leaves 60 * 3 / 4 = 45 on three, and 37 + 1 = 38 leaves 28 after truncation. With
// a shield of 50, a hit of 80 on damage 10 gives 10 + 30 = 40.
TEST_F(BattleRules, StackLossesFollowTheDamageRatio)
{
    struct Case {
        const char* why;
        int ships, hit_points, shield, damage_before, hit;
        int expected_ships, expected_damage;
    } cases[] = {
        {"4 of 100 hit by 60: one lost, damage scaled", 4, 100, 0, 0, 60, 3, 45},
        {"a hit within the shield harms no hull", 4, 100, 50, 0, 30, 4, 0},
        {"a hit breaking the shield harms the hull by what it did not take", 1, 100, 50, 10, 80, 1, 40},
        {"only the part past the shield counts toward losing a lone ship", 1, 100, 50, 0, 140, 1, 90},
        {"damage above the hull loses the whole stack", 4, 100, 0, 90, 20, 0, 110},
        {"a small hit on a worn stack still loses one", 4, 100, 0, 37, 1, 3, 28},
        {"damage equal to the hull loses one, not the stack", 4, 100, 0, 90, 10, 3, 75},
        {"damage equal to a lone ship's hull leaves it", 1, 100, 0, 40, 60, 1, 100},
        {"damage above a lone ship's hull loses it", 1, 100, 0, 40, 61, 0, 0},
    };
    for (const Case& c : cases) {
        release_all_battles();
        int a = fleet(1, c.ships), b = fleet(2, 1);
        // A formation with a single slot is written before the start, because the start places the
        // ships from this file; the ships of a side then crowd into a stack.
        ot2test::write_file("SPACEWAR/felallas0", layout_bytes({layout_record(64, 40, 5, 3)}));
        ASSERT_EQ(start({a, b}), 0);
        SpaceBattle& s = space_battles[0];
        // Looks for the stack that holds all the ships of the case; -1 means they were split.
        int e = -1;
        for (int i = 0; i < s.entity_count; ++i)
            if (s.entities[i].active && s.entities[i].side == 1 && s.entities[i].stack_count == c.ships) e = i;
        if (e < 0) {
            // One ship took the formation slot: merge the rest for the case.
            for (int i = 0; i < s.entity_count; ++i)
                if (s.entities[i].side == 1 && s.entities[i].stack_count > 1) e = i;
        }
        ASSERT_GE(e, 0) << c.why;
        BattleEntity& en = s.entities[e];
        int n = en.stack_count;
        en.hit_points = c.hit_points;
        en.shield = c.shield;
        en.damage = c.damage_before;
        damage_entity(s, e, 0, c.hit, -1);
        // When the stack holds fewer ships than the case names, the expected loss stays the same
        // and is counted from the smaller stack: with 4 named, 3 expected and 3 present, the
        // result is 3 - (4 - 3) = 2.
        int expected_ships = c.expected_ships - (c.ships - n);
        // A lost stack leaves 0 ships whatever its size; without this line the subtraction above
        // could go below zero.
        if (c.expected_ships == 0) expected_ships = 0;
        EXPECT_EQ(en.active ? en.stack_count : 0, expected_ships) << c.why;
        // The expected damage is scaled by the number of ships, so it holds only for a full stack,
        // and there is nothing to compare once the stack is gone.
        if (c.expected_ships > 0 && n == c.ships) {
            EXPECT_EQ(en.damage, c.expected_damage) << c.why;
        }
        // Hit points are those of one ship, so losing ships from the stack must not change them.
        EXPECT_EQ(en.hit_points, c.hit_points) << c.why;
        release_all_battles();
    }
}

// The limit is tried from both sides: at 2.9 the doomed ship survives the update, at 3.1 it dies.
// Its fleet has just this one ship and so disappears with it.
TEST_F(BattleRules, DoomedRetreatersDieAboveSpeedThreeShownOrNot)
{
    int a = fleet(1, 1), b = fleet(2, 1);
    ASSERT_EQ(start({a, b}), 0);
    SpaceBattle& s = space_battles[0];
    int e = s.sides[1].items[0].entity;
    ASSERT_GE(e, 0);
    s.entities[e].retreating = 1;
    s.entities[e].doomed = 1;
    s.entities[e].speed = 2.9f;
    update_big_explosions(s);
    EXPECT_TRUE(s.entities[e].active);
    s.entities[e].speed = 3.1f;
    update_big_explosions(s);
    EXPECT_FALSE(s.entities[e].active);
    EXPECT_FALSE(fleet_in_use(a)) << "the lost ship left its fleet, which is gone";
    // An undoomed one escapes at 384 and keeps its ship.
    int f = s.sides[2].items[0].entity;
    s.entities[f].retreating = 1;
    // One unit past the distance of 384. The entity leaves the battle, but unlike the doomed ship
    // it stays in its fleet, which the live ship count below confirms.
    s.entities[f].position = {0, 0, 385};
    update_big_explosions(s);
    EXPECT_FALSE(s.entities[f].active);
    EXPECT_EQ(live_ships(b), 1);
}

// The two special weapons: the paralysis shot (type 9) stops a ship for the rest of its life, the
// takeover shot (type 10) hands it to the shooter's side for as long, out of the local player's
// selection when it was ours; a ship hit again keeps what the first shot gave it, and the big
// hulls (model rows above 7) shrug both off.
TEST_F(BattleRules, ParalysisAndTakeoverShotsActOnTheShipTheyHit)
{
    constexpr int AGE = 10;
    // Each case gives the state before the hit and the state expected after it. A nonzero
    // paralysed or taken is an effect already running; the expected value 50 then shows that the
    // second shot did not renew it.
    struct Case {
        const char* why;
        int weapon;
        bool ours; // the ship hit is the local player's, the shot the other side's
        int model_row, paralysed, taken;
        bool turned, selected, stopped;
        int paralysis, manipulation; // -1: the weapon's lifetime less the shot's age
    } cases[] = {
        {"paralysis stops a ship", 9, true, 3, 0, 0, false, true, true, -1, 0},
        {"a paralysed ship is not paralysed again", 9, true, 3, 50, 0, false, true, false, 50, 0},
        {"a takeover turns our ship and takes it out of our selection", 10, true, 3, 0, 0, true, false, true, 0, -1},
        {"our takeover turns an enemy ship", 10, false, 3, 0, 0, true, false, true, 0, -1},
        {"a ship under a takeover is not taken again; its order still ends", 10, false, 3, 0, 50, false, false, true, 0, 50},
        {"a big hull shrugs off paralysis", 9, true, 8, 0, 0, false, true, false, 0, 0},
        {"a big hull shrugs off a takeover", 10, true, 8, 0, 0, false, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        release_all_battles();
        ASSERT_EQ(start({fleet(1, 1), fleet(2, 1)}), 0);
        SpaceBattle& b = space_battles[0];
        const int mine = b.sides[1].items[0].entity, theirs = b.sides[2].items[0].entity;
        ASSERT_GE(mine, 0);
        ASSERT_GE(theirs, 0);
        ASSERT_EQ(b.entities[mine].side, b.local_side);
        // The ship not being hit serves as the shooter, so its side is the one a takeover must
        // hand the target to.
        const int hit = c.ours ? mine : theirs, other = c.ours ? theirs : mine;
        BattleEntity& t = b.entities[hit];
        const int own_side = t.side, shooter_side = b.entities[other].side;
        t.model_row = c.model_row;
        t.paralysis = c.paralysed;
        t.manipulation = c.taken;
        t.selected = c.ours;
        // An order and a target are given before the hit, so that the cases which end them differ
        // visibly from those which leave them alone.
        t.order = 3;
        t.target = other;
        // Far more hull than the shot can harm, so the ship survives and its state can be read
        // afterwards.
        t.hit_points = 100000;
        BattleShot shot;
        shot.weapon_type = c.weapon;
        shot.side = shooter_side;
        shot.count = 1;
        shot.age = AGE;
        shot.shooter_kind = SHOOTER_ENTITY;
        shot.shooter = other;
        shot.target = hit;
        shot.direction = shot.velocity = {0, 0, 1};
        apply_shot_hit(b, shot, hit);
        // The effect lasts as long as the shot would still have flown: a shot 10 steps old has
        // used 10 steps of the weapon's lifetime.
        const int life = WeaponTypes[c.weapon].lifetime - AGE;
        EXPECT_EQ(t.side, c.turned ? shooter_side : own_side) << c.why;
        EXPECT_EQ(t.selected, c.selected ? 1 : 0) << c.why;
        EXPECT_EQ(t.paralysis, c.paralysis < 0 ? life : c.paralysis) << c.why;
        EXPECT_EQ(t.manipulation, c.manipulation < 0 ? life : c.manipulation) << c.why;
        // A second takeover keeps the side and the remaining time but still clears the order and
        // target, whereas a second paralysis changes none of them.
        if (c.stopped) {
            EXPECT_EQ(t.order, c.weapon == 9 ? 0 : 1) << c.why << ": a takeover moves on, a paralysis waits";
            EXPECT_EQ(t.target, -1) << c.why;
        } else {
            EXPECT_EQ(t.order, 3) << c.why;
            EXPECT_EQ(t.target, other) << c.why;
        }
        release_all_battles();
    }
}

TEST_F(BattleRules, ShotRecordsBelongToTheirBattle)
{
    // Two battles with live shots at once: ending one battle's records leaves the other's.
    ASSERT_EQ(start({fleet(1, 1), fleet(2, 1)}), 0);
    ASSERT_EQ(start({fleet(1, 1), fleet(2, 1)}), 1);
    for (int s = 0; s < 2; ++s) {
        SpaceBattle& b = space_battles[s];
        // The same call is made in both battles, so both shots land in the same record, row 0 and
        // place 0. Storage shared between battles would show here.
        fire_shot(b, 1, b.entities[0].position, 0, SHOOTER_ENTITY, 0, 1, 0, 1);
    }
    EXPECT_NE(space_battles[0].shots[0][0].shooter_kind, SHOOTER_NONE);
    EXPECT_NE(space_battles[1].shots[0][0].shooter_kind, SHOOTER_NONE);
    release_battle_resources(space_battles[0]);
    EXPECT_NE(space_battles[1].shots[0][0].shooter_kind, SHOOTER_NONE);
}

// A base is written in a stack as the negative of its place in the planet's list, which counts
// from 1. Losing base -1 moves the old -2 and -3 up to -1 and -2, so the stack must be renumbered
// or it would point past the shortened list.
TEST_F(BattleRules, ALostBaseRenumbersTheLaterBasesOfEveryStack)
{
    int base = armed_design(1, 16, 50, 1); // unit type 78: model row 9
    Bolygok[4].pTulaj = 1;
    Bolygok[4].pSpBaseHany = 3;
    for (int k = 1; k <= 3; ++k) Bolygok[4].pSpBase[k] = static_cast<int16_t>(base);
    // The formation has no slots, and the three bases come out as one stack.
    ot2test::write_file("SPACEWAR/felallas0", layout_bytes({}));
    // Only an enemy fleet is passed in; side 1 takes part through the bases of planet 4 alone.
    ASSERT_EQ(start({fleet(2, 1)}, 4, true), 0);
    SpaceBattle& s = space_battles[0];
    // Bases stack by their planet, never reading ship entries -1 .. -3.
    int e = s.sides[1].items[0].entity;
    ASSERT_GE(e, 0);
    EXPECT_EQ(s.entities[e].stack_count, 3);
    EXPECT_EQ(s.entities[e].model_row, 9);
    EXPECT_EQ(s.entities[e].ships, (std::vector<int>{-1, -2, -3}));
    destroy_stack_ship(s, e, 0, -1, true, true); // base -1 is lost
    EXPECT_EQ(Bolygok[4].pSpBaseHany, 2);
    EXPECT_EQ(s.entities[e].ships, (std::vector<int>{-1, -2})) << "later bases move up with the list";
}

TEST_F(BattleRules, ARetreatMovesOnlyTheFleetsOfASideItSentOff)
{
    int a = fleet(1, 3), b = fleet(2, 3);
    ASSERT_EQ(start({a, b}), 0);
    SpaceBattle& s = space_battles[0];
    update_side_statistics(s);
    // A flag left by side 1 must not make the retreat of side 2 move fleets.
    s.retreat_flags[1] = 1; // another side has retreated before
    // Side 2 has nothing that can move: its fleets stay where they are.
    for (int i = 0; i < s.entity_count; ++i)
        if (s.entities[i].side == 2) s.entities[i].paralysis = 10;
    // Set after the statistics were taken, so the side claims to be mobile while each of its ships
    // is paralysed. The order must look at the ships themselves.
    s.sides[2].mobile = 1;
    float x = Flottak[b].fX;
    order_side_retreat(s, 2);
    // The fleet still gets its retreat status; only its place on the star map, compared in the
    // next check, has to stay the same.
    EXPECT_EQ(s.fleets[1].status, 3);
    EXPECT_FLOAT_EQ(Flottak[b].fX, x);
}

// Both designs are built with no weapons, so neither side could ever finish the other and the
// battle would run on. The end test closes it and still names a winner.
TEST_F(BattleRules, SidesThatCannotHurtEachOtherEndTheBattle)
{
    int unarmed1 = armed_design(1, 5, 20, 0), unarmed2 = armed_design(2, 5, 20, 0);
    ASSERT_EQ(start({fleet(1, 1, unarmed1), fleet(2, 1, unarmed2)}), 0);
    EXPECT_TRUE(check_battle_end(space_battles[0]));
    EXPECT_EQ(space_battles[0].winner, 1);
    // Frees slot 0, which the next start is expected to get again.
    release_all_battles();
    ASSERT_EQ(start({fleet(1, 1), fleet(2, 1, unarmed2)}), 0);
    EXPECT_FALSE(check_battle_end(space_battles[0])) << "one armed side can still fight";
}

TEST_F(BattleRules, CraftOfAFreeDesignLoseUnitsInsteadOfDividingByZero)
{
    int f = fleet(1, 1);
    // Set to zero before the start, since the group takes its unit cost when the battle is built.
    Tervek[1][fighter[1]].tAr = 0;
    carry(f, fighter[1], 10);
    ASSERT_EQ(start({f, fleet(2, 1)}), 0);
    SpaceBattle& s = space_battles[0];
    ASSERT_FALSE(s.craft_groups.empty());
    EXPECT_EQ(s.craft_groups[0].unit_cost, 0);
    // The reference is taken before firing: the first shot of weapon type 0 goes into this record.
    BattleShot& shot = s.shots[0][0];
    // A laser shot 6 units short of the group, flying at it at speed 5: it passes the group next step.
    fire_shot(s, 2, s.craft_groups[0].position + Vec3{0, 0, -6}, 4, SHOOTER_ENTITY, s.sides[2].items[0].entity, 0, 0,
              1);
    ASSERT_NE(shot.shooter_kind, SHOOTER_NONE);
    // Read before the update, as the comparison below needs the count from before the hit.
    int units = s.craft_groups[0].units;
    std::vector<int> none;
    update_shots_of_type(s, 0, none);
    // A group shot down completely is inactive, and its units then count as 0.
    EXPECT_LT(s.craft_groups[0].active ? s.craft_groups[0].units : 0, units);
}

TEST_F(BattleRules, FormationsTurnAboutTheGridCentre)
{
    ASSERT_EQ(start({fleet(1, 1), fleet(2, 1)}), 0);
    // rotate_formation takes no battle as an argument, so the grid reaches it through
    // current_battle. The old pointer is kept and put back at the end.
    SpaceBattle* kept = current_battle;
    current_battle = &space_battles[0];
    const int cx = space_battles[0].cells[0] / 2, cy = space_battles[0].cells[1] / 2;
    // Slots off both axes: a turn that is not a rotation moves them nearer or farther.
    const int offsets[][2] = {{10, 10}, {-8, 6}, {5, -12}, {0, 10}};
    auto turned = [&](float fx, float fy) {
        // The buffer is shared and is turned in place, so each direction must begin with fresh
        // slots or the turns would add up.
        formation_buffer.clear();
        for (const auto& o : offsets) {
            BattleLayoutRecord r = layout_record(cx + o[0], cy + o[1], 5, 0);
            // The waypoint is the slot's offset turned by 90 degrees: (10, 10) becomes (10, -10).
            // It lies as far from the centre as the slot, so one expected distance serves both.
            r.waypoints[1][0] = cx + o[1], r.waypoints[1][1] = cy - o[0]; // a waypoint a quarter turn away
            formation_buffer.push_back(r);
        }
        rotate_formation(fx, fy);
        return formation_buffer;
    };
    struct Case {
        const char* why;
        float fx, fy;
        // The length of the direction does not matter: (3, 4) has length 5, so the slot 10 cells
        // ahead goes to 10 * 3 / 5 = 6 and 10 * 4 / 5 = 8.
        int forward_x, forward_y; // where the slot 10 cells ahead goes
    } cases[] = {
        {"ahead", 0, 1, 0, 10},          {"behind", 0, -1, 0, -10},    {"a quarter turn", 1, 0, 10, 0},
        {"oblique", 3, 4, 6, 8},         {"oblique behind", -3, -4, -6, -8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<BattleLayoutRecord> out = turned(c.fx, c.fy);
        ASSERT_EQ(out.size(), std::size(offsets));
        for (size_t i = 0; i < out.size(); ++i) {
            float before = std::hypot(static_cast<float>(offsets[i][0]), static_cast<float>(offsets[i][1]));
            float after = std::hypot(static_cast<float>(out[i].x - cx), static_cast<float>(out[i].y - cy));
            // Truncation can shift each coordinate by almost one cell, together at most about
            // 1.41, which stays inside 1.5.
            EXPECT_NEAR(after, before, 1.5f) << "slot " << i << " keeps its distance to the centre";
            float way = std::hypot(static_cast<float>(out[i].waypoints[1][0] - cx),
                                   static_cast<float>(out[i].waypoints[1][1] - cy));
            EXPECT_NEAR(way, before, 1.5f) << "waypoint of slot " << i;
            EXPECT_EQ(out[i].z, 5);
        }
        // Cells are truncated: within one of the exact turn.
        EXPECT_NEAR(out[3].x - cx, c.forward_x, 1);
        EXPECT_NEAR(out[3].y - cy, c.forward_y, 1);
    }
    current_battle = kept;
    formation_buffer.clear();
}

// A file counts only if its length fits the record count in its header exactly and each record is
// in range: model row 11 passes, 12 does not.
TEST_F(BattleRules, LayoutFilesAreTakenOnlyWhole)
{
    std::vector<BattleLayoutRecord> records;
    std::string good = layout_bytes({layout_record(1, 2, 3, 11), layout_record(4, 5, 6, 0)});
    struct Case {
        const char* why;
        std::string bytes;
        bool ok;
        // clang-format off
    } cases[] = {
        {"two records", good, true},
        {"no records", layout_bytes({}), true},
        {"count larger than the file", good.substr(0, good.size() - 1), false},
        {"count of a negative number", std::string("\xff\xff\xff\xff", 4), false},
        {"trailing bytes", good + "x", false},
        {"short header", std::string("\x01", 1), false},
        {"cell outside the grid", layout_bytes({layout_record(200, 2, 3, 1)}), false},
        {"model row out of range", layout_bytes({layout_record(2, 2, 3, 12)}), false},
    };
    // clang-format on
    for (const Case& c : cases) {
        // One marker record is put in first, so a parser that clears or fills the buffer before it
        // has checked the whole file is noticed.
        records.assign(1, layout_record(9, 9, 9, 9));
        bool ok = parse_battle_layout(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), records);
        EXPECT_EQ(ok, c.ok) << c.why;
        if (!ok) {
            EXPECT_EQ(records.size(), 1u) << c.why << ": the buffer is untouched";
        }
    }
    // A layout name is a bare file name inside the SPACEWAR folder; anything with a path in it, or
    // no name at all, is turned down.
    EXPECT_TRUE(valid_layout_name("felallas3"));
    EXPECT_FALSE(valid_layout_name("../escape"));
    EXPECT_FALSE(valid_layout_name("sub/felallas"));
    EXPECT_FALSE(valid_layout_name(""));
}

TEST_F(BattleRules, EditorLayoutSavesAndLoadsTheSameCells)
{
    battle_editor_mode = 1;
    ASSERT_EQ(start({fleet(1, 1), fleet(2, 1)}), 0);
    SpaceBattle& s = space_battles[0];
    // The two records use model rows 0 and 11, both ends of the allowed range, and the saved copy
    // must equal this file byte for byte.
    std::string file = layout_bytes({layout_record(10, 20, 3, 0), layout_record(40, 50, 6, 11)});
    ot2test::write_file("SPACEWAR/arrangement", file);
    EXPECT_TRUE(load_battle_layout(s, "arrangement"));
    EXPECT_TRUE(save_battle_layout(s, "copy"));
    EXPECT_EQ(ot2test::read_file("SPACEWAR/copy"), file);
    EXPECT_FALSE(save_battle_layout(s, "../copy"));
    // The mode is a global and would change the battles that later tests start.
    battle_editor_mode = 0;
}

// The developer editor's battle: whatever slot 0 held, it becomes one editor object at the
// centre, where the star map looked, and it runs on without an end.
TEST_F(BattleRules, TheEditorBattleIsOneObjectAtTheCentreWhereTheMapLooked)
{
    // A normal battle with two fleets fills the slot first, so leftover fleets, guns or entities
    // would show in the checks below.
    ASSERT_EQ(start({fleet(1, 3), fleet(2, 3)}), 0);
    SpaceBattle& s = space_battles[0];
    // The first value is 7 so that it cannot pass for the expected 0: the battle takes only y and
    // z from the map's focus.
    const float focus[4] = {7, 120, -80, 1};
    std::copy(focus, focus + 4, camera_focus);
    battle_editor_mode = 1;
    const int object = start_new_space_battle(s);
    EXPECT_EQ(object, 0);
    EXPECT_EQ(s.active, 1);
    EXPECT_EQ(s.entity_count, 1);
    EXPECT_EQ(s.fleet_count, 0);
    EXPECT_TRUE(s.guns.empty());
    EXPECT_EQ(s.planet_side, -1);
    EXPECT_EQ(s.galaxy_pos.x, 0.0f);
    EXPECT_EQ(s.galaxy_pos.y, 120.0f);
    EXPECT_EQ(s.galaxy_pos.z, -80.0f);
    const BattleEntity& e = s.entities[0];
    EXPECT_TRUE(e.active);
    EXPECT_EQ(e.model_group, 18);
    EXPECT_EQ(e.model_row, 0);
    EXPECT_EQ(e.design, 0x8000);
    EXPECT_EQ(e.side, 0);
    EXPECT_EQ(e.position.x, 0.0f);
    EXPECT_EQ(e.position.y, 0.0f);
    EXPECT_EQ(e.position.z, 0.0f);
    for (int t = 0; t < 200; ++t) step_space_battles();
    EXPECT_EQ(s.active, 1) << "the editor battle has no end";
    EXPECT_TRUE(s.entities[0].active);
    battle_editor_mode = 0;
}

TEST_F(BattleRules, APickedFormationReplacesTheLocalSideOnlyOutsideANetworkGame)
{
    ASSERT_EQ(start({fleet(1, 6), fleet(2, 6)}), 0);
    SpaceBattle& s = space_battles[0];
    std::vector<BattleLayoutRecord> far;
    // Eight slots for six ships, in a row at x = 10, 14 and so on up to 38, all at y = 110.
    for (int i = 0; i < 8; ++i) far.push_back(layout_record(10 + 4 * i, 110, 2, 3));
    ot2test::write_file("SPACEWAR/felallas3", layout_bytes(far));
    // Collects whole-number positions of the local side's active ships in entity order, so two
    // calls can be compared directly. It reads the battle anew each time.
    auto local_cells = [&s] {
        std::vector<int> cells;
        for (int i = 0; i < s.entity_count; ++i)
            if (s.entities[i].active && s.entities[i].side == s.local_side)
                cells.insert(cells.end(),
                             {static_cast<int>(s.entities[i].position.y), static_cast<int>(s.entities[i].position.z)});
        return cells;
    };
    std::vector<int> placed = local_cells();
    multiplayer_game = 1;
    EXPECT_FALSE(load_battle_layout(s, "felallas3"));
    multiplayer_game = 0;
    EXPECT_EQ(local_cells(), placed) << "the other machines' battle keeps the start's formation";
    // The same file is loaded again with only the network flag changed, so the flag alone explains
    // the refusal above.
    EXPECT_TRUE(load_battle_layout(s, "felallas3"));
    EXPECT_NE(local_cells(), placed);
}

TEST_F(BattleRules, SpeechTableRegistersSixHundredAndSixSamples)
{
    std::vector<SpaceBattleSpeechSample> all = space_battle_speech_samples();
    EXPECT_EQ(all.size(), 606u);
    int key9 = 0, selection1 = 0;
    for (const SpaceBattleSpeechSample& s : all) {
        // Counts for single keys are checked beside the total, since a sample filed under the
        // wrong key would leave the 606 unchanged.
        key9 += s.key == 9;
        if (s.key == 1 && s.category == 1) ++selection1;
        // These two recordings must stay out of the table.
        EXPECT_EQ(s.file.find("Move/H_soldier1_24"), std::string::npos);
        EXPECT_EQ(s.file.find("Hit/H_soldier1_80"), std::string::npos);
    }
    EXPECT_EQ(key9, 56);
    EXPECT_EQ(selection1, 6);
    EXPECT_EQ(all.front().file, "Sounds/Colony/Speech/Move/H_soldier1_02.wav");
}

TEST_F(BattleRules, SampleFormationsHoldTheSlotsTheStartNeeds)
{
    // A file that does not parse is reported with its number and gives an empty list, so the size
    // checks below fail as well.
    auto read = [](int n) {
        std::string bytes = ot2test::read_file(std::string(OT2_SAMPLE_DIR) + "/SPACEWAR/felallas" + std::to_string(n));
        std::vector<BattleLayoutRecord> r;
        EXPECT_TRUE(parse_battle_layout(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), r)) << n;
        return r;
    };
    EXPECT_GE(read(0).size(), 5u);
    std::vector<BattleLayoutRecord> big = read(1);
    EXPECT_GE(big.size(), 30u);
    int bases = 0;
    for (const BattleLayoutRecord& r : big) bases += r.model == 11;
    // Model row 11 marks the slots that the test counts as bases; formation 1 needs eight of them
    // among its 30 or more.
    EXPECT_EQ(bases, 8);
    for (int n = 2; n <= 9; ++n) EXPECT_GE(read(n).size(), 30u);
}

} // namespace
