// The ground battle's computer player: its squads, its choice of targets, its plans and
// strikes, and a battle it fights against itself to the end.
#include "ground_fixture.h"

#include "gamestate/simulation.h"
#include "base/screen_state.h"

#include <cmath>
#include <set>
#include <vector>

using namespace ground_test;

namespace {

// Sets up small battles by hand on one planet and checks what the computer player decides in them.
// Most tests place one-unit groups, overwrite squad numbers, hit markers or a side's plan record,
// call one rule or a whole run_ground_battle_ai, and read the result back from the groups and the
// record. A record is loaded as a copy, so a change to it counts only once it is stored again.
// Tests that loop over cases reset the ground wars for each one, which makes slot numbers from
// before the reset worthless. The last test runs full ground ticks instead of single rules.
constexpr int ROCKET = 166, LASER = 164, FIGHTERS = 156, BARRAGE = 157;

TickView view_planet() { return TickView{false, true, PLANET}; }

// Has both empires played by the computer for the length of a test. The base fixture's teardown
// does not touch PlayerKi, so the values are put back to 0 here; otherwise they would carry over
// into tests that run later in the same process.
class ComputerPlayer : public RealTimeTest {
protected:
    void SetUp() override
    {
        RealTimeTest::SetUp();
        PlayerKi[DEFENDER] = 2;
        PlayerKi[ATTACKER] = 2;
    }
    void TearDown() override
    {
        PlayerKi[DEFENDER] = 0;
        PlayerKi[ATTACKER] = 0;
        RealTimeTest::TearDown();
    }
    // Adds a one-unit group and returns its slot. Each call makes a design of its own: group()
    // lets units of one design merge, so tanks sharing a design would end up in a single slot
    // instead of standing apart.
    int tank(int owner, int x, int y, std::initializer_list<int> parts = {ROCKET}, int hull = 19)
    {
        const int s = group(owner, design(owner, hull, parts), 1, x, y);
        war().group(s)->landing.state = 0x1;
        return s;
    }
    // Forces a side into a given plan without waiting for the dice. The record is read first and
    // written back whole, so its other fields keep their values.
    void set_plan(int e, int mode, int phase)
    {
        GroundAiRecord r = load_ai_record(war(), e);
        r.mode = mode, r.phase = phase;
        store_ai_record(war(), e, r);
    }
};

TEST_F(ComputerPlayer, ASquadLinesUpMiddlePlusTwoMinusTwoPlusFour)
{
    // Facing along +x from (100, 100): the line runs along y, its step (0, -2).
    std::vector<int> members;
    for (int i = 0; i < 5; ++i) members.push_back(tank(ATTACKER, 60, 60 + 3 * i));
    // The field behaviour holds the squad number, and order_squad_line picks its members by owner
    // and that number.
    for (int s : members) war().group(s)->behaviour = 1;
    const int other_squad = tank(ATTACKER, 70, 70);
    war().group(other_squad)->behaviour = 2;
    order_squad_line(war(), ATTACKER, 1, 100, 100, 150, 100);
    // Places go outwards from the middle in the order the members were created. Members 1 and 2
    // stand one step to either side, members 3 and 4 two steps: with a step of -2 in y, member 3
    // gets 100 - 4 = 96 and member 4 gets 100 + 4 = 104.
    const int want_y[] = {100, 98, 102, 96, 104};
    for (int i = 0; i < 5; ++i) {
        const TankGroup& g = *war().group(members[static_cast<size_t>(i)]);
        EXPECT_EQ(g.move_x, 100) << "member " << i;
        EXPECT_EQ(g.move_y, want_y[i]) << "member " << i;
        EXPECT_TRUE(g.flags & TG_MOVING);
    }
    EXPECT_FALSE(war().group(other_squad)->flags & TG_MOVING) << "another squad keeps its place";
}

TEST_F(ComputerPlayer, TheBestTargetWeighsDistanceRangeHitPointsAndDeadTurrets)
{
    // Serves only to measure the weapon range from which the second case is built; the first reset
    // in the loop removes it. With a range of 12, for instance, that case's far enemy would stand
    // 14 cells off, just out of reach.
    const int g = tank(ATTACKER, 100, 100);
    const float range = war().group(g)->weapon_range;
    ASSERT_GT(range, 2.0f);
    struct Case {
        const char* why;
        int near_dx, far_dx; // the two enemies' x offsets
        bool near_is_dead_turret;
        // One entry for each unit. In the last case the mean of 1 and 100000 is about 50000, which
        // makes the enemy at 20 cells lose to the one at 30; judged by its first unit alone it
        // would win.
        std::vector<int> near_hp; // the near enemy's units
        bool want_near;
    };
    const Case cases[] = {
        {"the nearer enemy", 20, 40, false, {1}, true},
        {"one in range counts a third: it wins though sturdier", 1, static_cast<int>(range) + 2, false, {3000}, true},
        {"a turret whose building is off counts a thousandfold", 20, 60, true, {1}, false},
        {"a unit of many hit points counts as farther", 20, 30, false, {100000}, false},
        {"the mean of its units weighs a group, not its first unit", 20, 30, false, {1, 100000}, false},
    };
    for (const Case& c : cases) {
        reset_ground_wars();
        const int a = tank(ATTACKER, 100, 100);
        int near = tank(DEFENDER, 100 + c.near_dx, 100);
        // The hit point list and the unit count are set as a pair, because a group carries one
        // entry for each of its units.
        war().group(near)->hp = c.near_hp;
        war().group(near)->mennyi = static_cast<int>(c.near_hp.size());
        if (c.near_is_dead_turret) {
            const int b = building(32, 100.0f + static_cast<float>(c.near_dx), 130);
            ASSERT_GT(b, 0);
            // The turret is tied to this building by its index, not by its place, so the two may
            // stand 30 cells apart. Clearing the active bit is what makes the turret count as
            // dead.
            Buildings[PLANET][b].flags = static_cast<uint8_t>(Buildings[PLANET][b].flags & ~eAktiv);
            war().group(near)->flags |= TG_TURRET;
            war().group(near)->building = b;
        }
        const int far = tank(DEFENDER, 100 + c.far_dx, 100);
        // A single unit with 1 hit point gives the far enemy next to no weight beyond its
        // distance, so the near enemy's traits decide each case.
        war().group(far)->hp.assign(1, 1);
        EXPECT_EQ(find_nearest_enemy_group(war(), a), c.want_near ? near : far) << c.why;
    }
    reset_ground_wars();
    const int empty = tank(ATTACKER, 100, 100);
    tank(DEFENDER, 110, 100);
    // A live enemy stands 10 cells away, so finding no target can come only from the searching
    // group's own unit count.
    war().group(empty)->mennyi = 0;
    EXPECT_EQ(find_nearest_enemy_group(war(), empty), NO_TARGET) << "a group with no units finds no target";
}

TEST_F(ComputerPlayer, HitMarkersReportEachBlowOnce)
{
    const int a = tank(DEFENDER, 100, 100), b = tank(DEFENDER, 104, 100);
    const int enemy = tank(ATTACKER, 130, 100), old_enemy = tank(ATTACKER, 140, 100);
    war().group(a)->behaviour = war().group(b)->behaviour = 2;
    // A fresh blow sets the marker to 10000. The value 50 stands for a blow that has mostly
    // decayed, and the attacker stored beside it must then be ignored.
    war().group(a)->hit_marker = 50, war().group(a)->last_attacker = old_enemy;
    EXPECT_EQ(squad_attacker(war(), DEFENDER, 2, 1), NO_TARGET) << "a blow of an earlier tick is no news";
    war().group(b)->hit_marker = 10000, war().group(b)->last_attacker = enemy;
    war().group(a)->hit_marker = 50, war().group(a)->last_attacker = enemy;
    EXPECT_EQ(squad_attacker(war(), DEFENDER, 2, 10000), enemy) << "the member hit in this tick names its attacker";
    EXPECT_EQ(squad_attacker(war(), DEFENDER, 2, 10000), NO_TARGET) << "a second test in the tick reports nothing";
    war().group(a)->hit_marker = 10000, war().group(a)->last_attacker = enemy;
    war().group(b)->hit_marker = 300;
    // The result is the marker as it stood before the call; after that the last argument is taken
    // off each member's marker, so 10000 and 300 become 9900 and 200. A following squad_attacker
    // therefore no longer sees a fresh blow.
    EXPECT_EQ(squad_hit_marker(war(), DEFENDER, 2, 100), 10000);
    EXPECT_EQ(war().group(a)->hit_marker, 9900);
    EXPECT_EQ(war().group(b)->hit_marker, 200);
    EXPECT_EQ(squad_attacker(war(), DEFENDER, 2, 100), NO_TARGET) << "a marker that has decayed is no fresh blow";
}

TEST_F(ComputerPlayer, PlansAtTheStartFollowTheOddsOfEachSide)
{
    // Over many seeds: an attacker never starts in mode 2; a defender stronger in mobile groups
    // always attacks; one without mobile groups faces plan 3 variant 3.
    std::set<int> attacker_modes, defender_modes;
    // The mode sets are compared whole after the loop, so a mode that never comes up in sixty
    // rolls fails the test just as an unexpected one does.
    for (int seed = 1; seed <= 60; ++seed) {
        reset_ground_wars();
        // Must come before the plans are made, since the opening mode is drawn from these streams.
        reseed_random_streams(static_cast<uint32_t>(seed));
        tank(ATTACKER, 40, 40);
        tank(DEFENDER, 150, 150);
        tank(DEFENDER, 152, 150);
        Bolygok[PLANET].pHarcbanAll = 1;
        run_ground_battle_ai(war());
        const GroundAiRecord a = load_ai_record(war(), ATTACKER), d = load_ai_record(war(), DEFENDER);
        attacker_modes.insert(a.mode);
        defender_modes.insert(d.mode);
        EXPECT_EQ(a.phase, 1);
        EXPECT_EQ(a.variant, 1);
    }
    EXPECT_EQ(attacker_modes, (std::set<int>{1, 3, 4, 5})) << "a roll of 2 becomes 3";
    EXPECT_EQ(defender_modes, (std::set<int>{1, 2, 3, 4, 5})) << "the stronger defender never defends";

    reset_ground_wars();
    tank(ATTACKER, 40, 40);
    const int turret = tank(DEFENDER, 150, 150);
    // With this flag the defender's only group no longer counts as mobile. The attacker's plan
    // then follows from that and not from a roll, which is why one run without reseeding is
    // enough.
    war().group(turret)->flags |= TG_TURRET;
    run_ground_battle_ai(war());
    const GroundAiRecord a = load_ai_record(war(), ATTACKER);
    EXPECT_EQ(a.mode, 3);
    EXPECT_EQ(a.variant, 3);

    // The record still holds mode 3 from the run above, so the 0 expected next shows that an
    // existing plan is cleared, not just that no new one is made.
    PlayerKi[ATTACKER] = 1;
    run_ground_battle_ai(war());
    EXPECT_EQ(load_ai_record(war(), ATTACKER).mode, 0) << "a human's empire has no computer plan";
}

TEST_F(ComputerPlayer, PhasesTurnToTheAttackByTheirOwnRules)
{
    struct Case {
        const char* why;
        int mode;
        int ticks;  // idle ticks run
        bool hit;   // squad 1 is hit before the last tick
        int phase;  // wanted at the end
    };
    // Deployed (phase 2) 12 cells from the enemy centre: too far for the close rule (64 / 121).
    const Case cases[] = {
        {"mode 1 waits out its timer", 1, 5, false, 2},
        {"mode 1 attacks at once when hit", 1, 1, true, 3},
        {"mode 4 sweeps for 10 ticks", 4, 10, false, 2},
        {"mode 4 attacks on the 11th sweep", 4, 11, false, 3},
        {"mode 5 attacks at once when hit", 5, 1, true, 3},
    };
    for (const Case& c : cases) {
        reset_ground_wars();
        const int a = tank(ATTACKER, 88, 100);
        tank(DEFENDER, 100, 100);
        Bolygok[PLANET].pHarcbanAll = 1;
        // The squad number and the record are overwritten only after this run, so that each case
        // starts from a known phase 2 whatever opening plan was drawn.
        run_ground_battle_ai(war()); // sets the plans up
        war().group(a)->behaviour = 1;
        GroundAiRecord r = load_ai_record(war(), ATTACKER);
        r.mode = c.mode, r.phase = 2, r.variant = 1, r.step_timer = 140, r.sweep = 0;
        r.front_x = 88, r.front_y = 100;
        store_ai_record(war(), ATTACKER, r);
        for (int t = 0; t < c.ticks; ++t) {
            // The group stands on its ordered cell, so nobody is busy.
            TankGroup& g = *war().group(a);
            // Repeated before each run, because the run before may have given the group a new
            // order and no ground tick is run here to carry it out.
            g.flags &= ~(TG_MOVING | TG_ATTACK);
            g.move_x = g.cell_x, g.move_y = g.cell_y;
            // The blow lands just before the last run. In the cases of one tick that is the only
            // run, so a single marked hit has to turn the phase at once.
            if (c.hit && t == c.ticks - 1) g.hit_marker = 10000;
            run_ground_battle_ai(war());
        }
        EXPECT_EQ(load_ai_record(war(), ATTACKER).phase, c.phase) << c.why;
    }
}

TEST_F(ComputerPlayer, ModeTwosRearSquadAdvancesSlowlyAndBacksOffFast)
{
    struct Case {
        const char* why;
        // The rear point moves in the record, not the group: the tank itself stands at (60, 120)
        // and only lends its hit marker. From 80 the point goes to 80 + 1 = 81 or 80 - 3 = 77.
        // From 93 the enemy centre is 7 cells off, under the limit of 9, so it falls back to 90
        // even without a hit.
        float rear_x;
        int marker; // of the rear squad's member
        float want_x;
    };
    // The enemy centre is (100, 100), the front stays 20 cells off it.
    const Case cases[] = {
        {"far and unhit: one cell on", 80, 0, 81},
        {"far but hit in this tick: three back", 80, 10000, 77},
        {"far, hit within the last 100 ticks: it holds", 80, 50, 80},
        {"closer than 9 cells: three back", 93, 0, 90},
    };
    for (const Case& c : cases) {
        reset_ground_wars();
        const int rear = tank(ATTACKER, 60, 120);
        tank(DEFENDER, 100, 100);
        Bolygok[PLANET].pHarcbanAll = 1;
        run_ground_battle_ai(war());
        TankGroup& g = *war().group(rear);
        // Squad 3 is the rear squad, whose markers decide between advancing, holding and backing
        // off.
        g.behaviour = 3;
        g.flags &= ~(TG_MOVING | TG_ATTACK);
        g.hit_marker = c.marker;
        GroundAiRecord r = load_ai_record(war(), ATTACKER);
        r.mode = 2, r.phase = 2, r.front_x = 80, r.front_y = 100, r.rear_x = c.rear_x, r.rear_y = 100;
        store_ai_record(war(), ATTACKER, r);
        run_ground_battle_ai(war());
        r = load_ai_record(war(), ATTACKER);
        EXPECT_FLOAT_EQ(r.rear_x, c.want_x) << c.why;
        EXPECT_EQ(r.phase, 2) << c.why;
    }
}

TEST_F(ComputerPlayer, DefendersGuardTheTurretPostsAndWithoutPostsAttack)
{
    const int low = building(32, 60, 60), high = building(33, 140, 140);
    ASSERT_GT(low, 0);
    ASSERT_GT(high, 0);
    // Over several seeds both choices turn up: spread over the posts, or all at the strongest.
    std::set<std::vector<int>> seen;
    for (int seed = 1; seed <= 8; ++seed) {
        reset_ground_wars();
        reseed_random_streams(seed);
        std::vector<int> guards;
        for (int i = 0; i < 3; ++i) guards.push_back(tank(DEFENDER, 100 + 3 * i, 100));
        tank(ATTACKER, 20, 20);
        // Mode 6 is the guarding plan. It is set by hand because the opening rolls tested above
        // never produce it with a stronger defender.
        set_plan(DEFENDER, 6, 1);
        assign_ai_squads(war());
        std::vector<int> squads;
        for (int s : guards) {
            const TankGroup& g = *war().group(s);
            squads.push_back(g.behaviour);
            // A goal below zero names a building by its negated slot, while squad numbers count
            // the posts from 1: squad 1 belongs to the first post and squad 2 to the second.
            EXPECT_EQ(g.squad_goal, g.behaviour == 1 ? -low : -high) << "each guard's post is its squad's";
        }
        seen.insert(squads);
    }
    // Spread over two posts, three guards take turns and get squads 1, 2, 1. Gathered at the
    // strongest post they all get squad 2, the kind-33 building. Both results must turn up within
    // the eight seeds.
    EXPECT_EQ(seen, (std::set<std::vector<int>>{{1, 2, 1}, {2, 2, 2}}));
    EXPECT_EQ(war().group(tank(ATTACKER, 30, 30))->behaviour, 0) << "set up by its own plan only";

    reset_ground_wars();
    // The buildings stay in their slots but become a kind that is no post, so the plan has to look
    // at the kind and not just at whether a slot is used.
    Buildings[PLANET][low].eTipus = 1, Buildings[PLANET][high].eTipus = 1;
    tank(DEFENDER, 100, 100);
    set_plan(DEFENDER, 6, 1);
    assign_ai_squads(war());
    EXPECT_EQ(load_ai_record(war(), DEFENDER).mode, 1) << "no post to guard: the defence attacks";
}

TEST_F(ComputerPlayer, StrikesComeOnlyAtFullChargeAndNeverOnOwnCrowds)
{
    const int carrier = tank(ATTACKER, 20, 40, {FIGHTERS, BARRAGE}, 22);
    // Both strike weapons must be fitted, or the charge cases below would have nothing to fire.
    ASSERT_EQ(war().group(carrier)->weapons & 0x28, 0x28u);
    // An enemy pair at (150, 110) with the attacker's own crowd at (60, 140) and an enemy in it;
    // every point off the diagonal, so a cell given back as (y, x) misses.
    tank(DEFENDER, 150, 110);
    tank(DEFENDER, 151, 110);
    for (int i = 0; i < 4; ++i) tank(ATTACKER, 60 + i, 140);
    tank(DEFENDER, 61, 141);
    // The pair stands in neighbouring columns, and a radius of 5 cells reaches both from either
    // one, so x may be off by one while y must match exactly. The lone enemy at (61, 141) loses
    // because the attacker's own groups stand around it.
    const StrikeCell c = best_strike_cell(war(), ATTACKER, 5.0f);
    EXPECT_GT(c.score, 0);
    EXPECT_NEAR(c.x, 150, 1);
    EXPECT_EQ(c.y, 110);
    const StrikeCell other = best_strike_cell(war(), DEFENDER, 5.0f);
    EXPECT_EQ(other.x, 20) << "the other side aims at the carrier alone, not the crowd round its own group";
    EXPECT_EQ(other.y, 40);

    struct Case {
        int a, b;
        bool strike;
    };
    // Either charge is enough by itself, the first from 200 and the second from 300. The first
    // case sits one below both limits and must leave the carrier's charges alone.
    for (const Case k : {Case{199, 299, false}, Case{200, 0, true}, Case{0, 300, true}}) {
        Bolygok[PLANET].pHarcbanAll = 1;
        war().charge_a[ATTACKER] = k.a, war().charge_b[ATTACKER] = k.b;
        // The defender is given full charges each time, so unchanged values show that it holds its
        // strike back although it could afford one.
        war().charge_a[DEFENDER] = 200, war().charge_b[DEFENDER] = 300;
        const size_t shots = war().shots.size();
        const int charges = war().group(carrier)->charges = 2;
        run_ground_battle_ai(war());
        EXPECT_EQ(war().group(carrier)->charges, charges - (k.strike ? 1 : 0)) << k.a << " " << k.b;
        EXPECT_EQ(war().charge_a[DEFENDER], 200) << "the planet's owner never strikes";
        EXPECT_EQ(war().charge_b[DEFENDER], 300);
        if (k.strike && k.b == 300) {
            EXPECT_GT(war().shots.size(), shots);
        }
    }
}

// The state a battle ends in: the tick, the outcome and every group's place and hit points.
struct BattleEnd {
    int ticks = 0, outcome = 0;
    // Filled for each live group with its slot, flags and cell, followed by the hit points of its
    // units. The slot number is included so that the same group in another slot counts as a
    // difference.
    std::vector<int> groups;
    bool operator==(const BattleEnd&) const = default;
};

TEST_F(ComputerPlayer, TwoComputerEmpiresFightTheBattleToItsEndAlikeEachTime)
{
    // Both sides computer-played on the viewed planet: the plans must bring them together, and
    // the same start must end the same way.
    tick_view_hook = view_planet;
    ASSERT_GT(building(1, 100, 100), 0);
    auto fight = [&] {
        reset_ground_wars();
        // Both fights must draw the same random numbers. The designs are made anew for each fight
        // and may get other numbers, but these are not part of the compared result.
        reseed_random_streams(11);
        for (int i = 0; i < 3; ++i) tank(ATTACKER, 30 + 3 * i, 40, {i % 2 ? LASER : ROCKET});
        for (int i = 0; i < 2; ++i) tank(DEFENDER, 160 + 3 * i, 150, {LASER});
        Bolygok[PLANET].pHarcbanAll = 1;
        BattleEnd end;
        // The limit keeps a battle that never gets decided from hanging the test; such a run stops
        // at 6000 ticks and fails the check on the tick count.
        while (check_battle_outcome(war()) == OUTCOME_RUNNING && end.ticks < 6000) {
            ++end.ticks;
            tick_ground_battles();
        }
        end.outcome = check_battle_outcome(war());
        for (int k = 0; k < war().hanytank(); ++k)
            if (const TankGroup* g = war().group(k)) {
                end.groups.insert(end.groups.end(), {k, static_cast<int>(g->flags), g->cell_x, g->cell_y});
                end.groups.insert(end.groups.end(), g->hp.begin(), g->hp.end());
            }
        return end;
    };
    const BattleEnd first = fight();
    EXPECT_LT(first.ticks, 6000) << "the battle ends";
    EXPECT_NE(first.outcome, OUTCOME_RUNNING);
    EXPECT_TRUE(fight() == first) << "the same battle again";

    // A battle flag that goes out sends every plan back to the start.
    reset_ground_wars();
    tank(ATTACKER, 40, 40);
    tank(DEFENDER, 150, 150);
    Bolygok[PLANET].pHarcbanAll = 1;
    // One tick with the flag set gives both sides a plan first, so that the zeros after the flag
    // is cleared mark a real change.
    tick_ground_battles();
    ASSERT_NE(load_ai_record(war(), ATTACKER).mode, 0);
    Bolygok[PLANET].pHarcbanAll = 0;
    tick_ground_battles();
    EXPECT_EQ(load_ai_record(war(), ATTACKER).mode, 0);
    EXPECT_EQ(load_ai_record(war(), DEFENDER).mode, 0);
}

} // namespace
