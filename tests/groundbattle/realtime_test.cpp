// The real-time ground battle: orders, the throw, mines and detonations, the path search, the
// projectiles' sub-steps, the carriers' landing motion and the hand-over after a decision.
#include "ground_fixture.h"

#include "engine3d/beams.h"
#include "gamestate/simulation.h"
#include "surface/building_view.h"
#include "surface/colony3d.h"
#include "surface/surface_particles.h"
#include "base/screen_state.h"
#include "base/options.h"
#include "platform/crt_random.h"
#include "sample_sound.h"
#include "surface/soldier_speech.h"
#include "surfaceview/surface_view.h"
#include "test_support.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace ground_test;

namespace {

class RealTime : public RealTimeTest {
protected:
    int tank(int owner, int x, int y, std::initializer_list<int> parts = {}, int hull = 19)
    {
        return group(owner, design(owner, hull, parts), 1, x, y);
    }
};

TEST_F(RealTime, TheThrowHasASolutionOnlyWhereARealThrowDoes)
{
    struct Case {
        float d, h;
        bool ok;
        float horizontal, vertical;
        const char* why;
    };
    const Case cases[] = {
        {1250, 0, true, 3.5355f, 3.5355f, "the 45-degree throw"},
        {1251, 0, false, 0, 0, "one further is out of reach"},
        {100, 0, true, 4.996f, 0.2002f, "a short flat throw"},
        {0, 0, false, 0, 0, "no distance, no direction"},
        {0, 50, false, 0, 0, "straight up is no throw either"},
        {10, 3000, false, 0, 0, "a negative root"},
        {176, 50, false, 0, 0, "a horizontal speed beyond the total speed"},
    };
    for (const Case& c : cases) {
        const LaunchArc a = solve_launch_arc(c.d, c.h);
        EXPECT_EQ(a.ok, c.ok) << c.why;
        if (!c.ok) continue;
        EXPECT_NEAR(a.horizontal, c.horizontal, 0.001f) << c.why;
        EXPECT_NEAR(a.vertical, c.vertical, 0.001f) << c.why;
    }
}

TEST_F(RealTime, MoveOrdersKeepToTheBandAndSkipWhatCannotMove)
{
    const int s = tank(ATTACKER, 50, 50);
    TankGroup& g = *war().group(s);
    g.landing.state = 0x1;
    struct Case {
        int x, y, want_x, want_y;
        const char* why;
    };
    for (const Case c : {Case{5, 250, 10, 190, "beyond the far side: to the band"}, Case{-1, 50, 10, 190, "left of the grid: ignored"},
                         Case{120, 80, 120, 80, "inside"}}) {
        set_move_target(g, c.x, c.y);
        EXPECT_EQ(g.move_x, c.want_x) << c.why;
        EXPECT_EQ(g.move_y, c.want_y) << c.why;
        EXPECT_TRUE(g.flags & TG_MOVING) << c.why;
    }
    for (uint32_t flag : {TG_HELD, TG_LANDING, TG_TURRET, TG_MINE}) {
        g.flags |= flag;
        set_move_target(g, 30, 30);
        EXPECT_EQ(g.move_x, 120) << std::hex << flag;
        g.flags &= ~flag;
    }
    g.landing.state = 0x8; // riding in its carrier
    set_move_target(g, 30, 30);
    EXPECT_EQ(g.move_x, 120);
}

TEST_F(RealTime, OneMinePerCellAndMinesHaveDesignZero)
{
    const int m = add_mine(war(), 60, 60, ATTACKER, 3000, 0x4000);
    ASSERT_GE(m, 0);
    EXPECT_EQ(add_mine(war(), 60, 60, DEFENDER, 5000, 0x8000), -1);
    EXPECT_GE(add_mine(war(), 61, 60, DEFENDER, 5000, 0x8000), 0);
    EXPECT_EQ(war().group(m)->design, 0);
    EXPECT_EQ(war().group(m)->targetable, 0);
}

TEST_F(RealTime, ADetonationReachesSixCellsAndBuildingsHalfTheirWidthMore)
{
    // Groups of designs of their own, so that none merges into another (70000 hit points a unit).
    auto heavy = [&](int x) { return group(DEFENDER, design(DEFENDER, 22), 1, x, 100); };
    const int bomb = tank(ATTACKER, 100, 100, {154});
    const int at5 = heavy(105), at6 = heavy(106), at7 = heavy(107);
    // 4 cells across and 3 down: 5 cells away as the crow flies.
    const int diagonal = group(DEFENDER, design(DEFENDER, 22), 1, 96, 103);
    ASSERT_TRUE(war().group(bomb)->weapons & 0x40);
    explode_tank(1, war(), bomb);
    EXPECT_EQ(war().group(bomb), nullptr);
    EXPECT_EQ(war().group(at5)->hp[0], 70000 - static_cast<int>(80000.0 - 80000.0 * 5 / 6));
    EXPECT_EQ(war().group(diagonal)->hp[0], war().group(at5)->hp[0]) << "distance is straight-line";
    EXPECT_EQ(war().group(at6)->hp[0], 70000) << "at 6 cells the blast is spent";
    EXPECT_EQ(war().group(at7)->hp[0], 70000);
    const int bomb2 = tank(ATTACKER, 100, 100, {155});
    const int at3 = heavy(103);
    explode_tank(2, war(), bomb2);
    EXPECT_EQ(war().group(at3), nullptr) << "160000 - 80000 at 3 cells is more than it holds";
    // A building: reach half its width + 6.
    const int k = building(1, 100, 120);
    ASSERT_GT(k, 0);
    const int reach = BuildingViewTable[1].width / 2 + 6;
    const int bomb3 = tank(ATTACKER, 100, 120 - reach - 1, {154});
    explode_tank(1, war(), bomb3);
    EXPECT_EQ(Buildings[PLANET][k].eDamage, 0) << "one cell beyond its reach";
    const int bomb4 = tank(ATTACKER, 100, 120 - reach + 1, {154});
    explode_tank(1, war(), bomb4);
    EXPECT_EQ(Buildings[PLANET][k].eDamage, static_cast<int>(10000.0 / reach)) << "10000 falling to 0 at its reach";
}

TEST_F(RealTime, DetonatorsAndMineSwitchesActOnTheNamedGroupOfItsOwner)
{
    const int own = tank(ATTACKER, 40, 40, {154});
    const int other = tank(DEFENDER, 150, 150, {154});
    EXPECT_EQ(detonate_group(PLANET, ATTACKER, 0, other), -1) << "not the sender's group";
    EXPECT_EQ(detonate_group(PLANET, ATTACKER, 1, own), -1) << "no second detonator";
    EXPECT_NE(war().group(own), nullptr);
    EXPECT_EQ(detonate_group(PLANET, ATTACKER, 0, own), own);
    EXPECT_EQ(war().group(own), nullptr);
    EXPECT_NE(war().group(other), nullptr);
}

TEST_F(RealTime, ThePathSearchFindsTheWayAndKeepsOffTheBorder)
{
    const int s = tank(ATTACKER, 50, 50);
    TankGroup& g = *war().group(s);
    find_ground_path(50, 50, 60, 50, 1, s, PLANET);
    EXPECT_EQ(ground_path.arrived, 0);
    EXPECT_EQ(ground_path.best_y, 50) << "the straight line on an open map";
    EXPECT_GT(ground_path.best_x, 50);
    g.path_counter = 0;
    find_ground_path(50, 50, 50, 50, 1, s, PLANET);
    EXPECT_EQ(ground_path.arrived, 1) << "the target within the radius";
    // Towards the border: the goal cell 0 is never entered.
    g.path_counter = 0;
    g.cell_x = 2, g.cell_y = 2;
    find_ground_path(2, 2, 0, 0, 1, s, PLANET);
    EXPECT_GE(ground_path.best_x, 1);
    EXPECT_GE(ground_path.best_y, 1);
    // A chassis outside the ground hulls finds nothing.
    g.path_counter = 0;
    const int odd = group(ATTACKER, design(ATTACKER, 5), 1, 70, 70);
    find_ground_path(70, 70, 90, 90, 1, odd, PLANET);
    EXPECT_EQ(ground_path.best_x, 70);
    EXPECT_EQ(ground_path.no_move, 1);
}

// A target cell under a building is never a goal: the ring around it widens until it holds a
// free cell, and the group sets out; a target off the grid is taken to its edge.
TEST_F(RealTime, ABlockedTargetWidensTheGoalRingAndOffTheGridIsTheEdge)
{
    // Off the diagonal, so a footprint laid out with x and y the wrong way round misses the target.
    const int k = building(1, 100, 140);
    ASSERT_GT(k, 0);
    const int tx = surface_cell(Buildings[PLANET][k].x), ty = surface_cell(Buildings[PLANET][k].y);
    ASSERT_EQ(tx, 100);
    ASSERT_EQ(ty, 140);
    const int s = tank(ATTACKER, 60, 60);
    TankGroup& g = *war().group(s);
    g.cell_x = 60, g.cell_y = 60;
    find_ground_path(60, 60, tx, ty, 1, s, PLANET);
    EXPECT_EQ(ground_path.goal_widened, 1);
    EXPECT_GT(g.goal_radius, 1) << "the ring grew past the footprint";
    EXPECT_EQ(ground_path.no_move, 0);
    EXPECT_GT(ground_path.best_x, 60);
    EXPECT_GT(ground_path.best_y, 60);
    // Off the grid: towards its corner (199, 0), never beyond the border.
    g.path_counter = 0, g.goal_radius = -1;
    find_ground_path(60, 60, 5000, -5000, 1, s, PLANET);
    EXPECT_EQ(ground_path.no_move, 0);
    EXPECT_GT(ground_path.best_x, 60);
    EXPECT_LT(ground_path.best_y, 60);
}

TEST_F(RealTime, AnOccupiedGoalIsNotReachedUntilTheCounterPasses500)
{
    const int s = tank(ATTACKER, 50, 50);
    // Two groups stand on the goal and stay there.
    tank(DEFENDER, 80, 50);
    tank(DEFENDER, 80, 51);
    TankGroup& g = *war().group(s);
    g.cell_x = 78, g.cell_y = 50;
    g.path_counter = 0;
    g.goal_radius = -1;
    find_ground_path(78, 50, 80, 50, 1, s, PLANET);
    EXPECT_EQ(ground_path.arrived, 0);
    g.path_counter = 5;
    find_ground_path(78, 50, 80, 50, 1, s, PLANET);
    EXPECT_EQ(ground_path.arrived, 0) << "still crowded early on";
    g.path_counter = 500; // the next search is the counter's 501st
    find_ground_path(78, 50, 80, 50, 1, s, PLANET);
    EXPECT_EQ(ground_path.arrived, 1) << "past 500 the crowded goal counts as reached";
}

TEST_F(RealTime, TheHeapHoldsAtMostAThousandCells)
{
    const int s = tank(ATTACKER, 10, 10);
    TankGroup& g = *war().group(s);
    g.path_counter = 499; // an unpruned search
    find_ground_path(10, 10, 190, 190, 1, s, PLANET);
    EXPECT_LE(ground_path.heap_count, 1000);
    EXPECT_EQ(ground_path.no_move, 0);
}

TEST_F(RealTime, ProjectilesFlyTheirSubStepsBySpeed)
{
    // Speed 3: rockets 4, shots 16, heavy shots 4 sub-steps per tick.
    battle_speed_factor = 4;
    spawn_rocket(war(), 0, 0, 0, 80, NO_TARGET, 2.0f, 100, 0, false);
    ShotRecord shot{};
    shot.lifetime = 300, shot.kind = 0, shot.target = NO_TARGET;
    war().shots.emplace_back(sizeof shot);
    std::memcpy(war().shots.back().data(), &shot, sizeof shot);
    spawn_heavy_shot(war(), 0, 0, 0, 300, NO_TARGET, 5);
    start_fighter_flyby(war(), -1000, 0, 0, 0);
    step_ground_projectiles(war(), battle_steps_per_tick());
    step_fighters(war(), battle_steps_per_tick());
    EXPECT_EQ(fighter(war(), 0).phase, 8) << "the fighters fly 8 sub-steps";
    auto lifetime = [](const std::vector<uint8_t>& bytes, size_t offset) {
        int32_t v;
        std::memcpy(&v, bytes.data() + offset, 4);
        return v;
    };
    EXPECT_EQ(lifetime(war().rockets[0], offsetof(RocketRecord, lifetime)), 76);
    EXPECT_EQ(lifetime(war().shots[0], offsetof(ShotRecord, lifetime)), 284);
    EXPECT_EQ(lifetime(war().heavy_shots[0], offsetof(HeavyShotRecord, lifetime)), 296);
    multiplayer_game = 1;
    EXPECT_EQ(battle_steps_per_tick(), 1) << "a network game runs one sub-step";
}

TEST_F(RealTime, TheArmourTurnsBlowsFromTheSideAndBack)
{
    const int s = tank(DEFENDER, 50, 50);
    TankGroup& g = *war().group(s);
    g.heading = 0;
    EXPECT_EQ(armour_factor(g, 1, 0), 1.0f);
    EXPECT_EQ(armour_factor(g, 0, 1), 0.75f);
    EXPECT_EQ(armour_factor(g, -1, 0), 0.5f);
}

// A lightning's roll grows with the square of the firing group's live units, the laser's with
// their number; the target faces away from the shooter, so its armour leaves the blow whole.
TEST_F(RealTime, TheLightningGrowsWithTheSquareOfTheLiveUnits)
{
    struct Case {
        int weapon, units, low, high;
        const char* why;
    } cases[] = {
        {4, 1, 400, 600, "lightning, one unit"},
        {4, 3, 3600, 5400, "lightning, three units: nine times the roll"},
        {7, 3, 7200, 7800, "laser, three units: three times the roll"},
    };
    for (const Case& c : cases) {
        reset_ground_wars();
        const int shooter = group(ATTACKER, design(ATTACKER, 19), c.units, 50, 50);
        // World x falls as the cell's x grows: the blow travels along the target's facing.
        const int target = group(DEFENDER, design(DEFENDER, 21), 1, 48, 50);
        TankGroup& g = *war().group(shooter);
        g.weapons |= WeaponSlotBit[c.weapon];
        TankGroup& t = *war().group(target);
        t.heading = 0;
        const int before = t.hp[0];
        for (int shot = 0; shot < 20; ++shot) {
            const int hp = t.hp[0];
            fire_group_weapons_b(war(), shooter, target, c.weapon);
            const int damage = hp - war().group(target)->hp[0];
            EXPECT_GE(damage, c.low) << c.why;
            EXPECT_LE(damage, c.high) << c.why;
            t.hp[0] = before;
        }
    }
}

// A jammer bends the rockets that come near it, but one rocket in five and one missile in two
// are launched immune to it.
TEST_F(RealTime, OneRocketInFiveAndOneMissileInTwoIgnoreTheJammer)
{
    struct Case {
        int weapon;
        double share;
        const char* why;
    } cases[] = {{0, 0.2, "rockets"}, {1, 0.5, "missiles"}};
    for (const Case& c : cases) {
        reset_ground_wars();
        const int shooter = tank(ATTACKER, 50, 50);
        const int target = tank(DEFENDER, 56, 50);
        war().group(shooter)->weapons |= WeaponSlotBit[c.weapon];
        war().group(target)->flags |= TG_JAMMER;
        constexpr int N = 1000;
        for (int i = 0; i < N; ++i) fire_group_weapons_b(war(), shooter, target, c.weapon);
        ASSERT_EQ(war().rockets.size(), size_t(N)) << c.why;
        int immune = 0;
        for (const auto& bytes : war().rockets) immune += bytes[offsetof(RocketRecord, jammable)] == 0;
        EXPECT_NEAR(immune / double(N), c.share, 0.05) << c.why;
    }
}

TEST_F(RealTime, CarriersComeDownAndClimbOnTheirSchedule)
{
    const int s = tank(ATTACKER, 50, 50);
    TankGroup& g = *war().group(s);
    auto descend = [&](float from) {
        g.landing.offset_h = from, g.landing.offset_x = g.landing.offset_y = from / 3;
        g.landing.state = 0x2 | 0x8; // boarding: touch-down repeats
        for (int step = 1; step < 200; ++step) {
            update_landing_motion(war(), s);
            if (g.landing.offset_h == 0) return step;
        }
        return -1;
    };
    EXPECT_EQ(descend(-1650), 78);
    EXPECT_EQ(descend(-1151), 65);
    // Climb from the ground.
    g.landing = {};
    g.landing.state = 0x4;
    int steps = 0;
    while (!(g.landing.state & 0x1) && steps < 200) {
        ++steps;
        const float before = g.landing.offset_h;
        update_landing_motion(war(), s);
        if (g.landing.state & 0x1) {
            EXPECT_NEAR(before - std::max(std::sqrt(-before), 2.0f), -1426, 2);
        }
    }
    EXPECT_EQ(steps, 75);
    // Drop-off and the first climbing step in one call.
    g.landing = {};
    g.landing.offset_h = -1;
    g.landing.state = 0x2 | 0x8 | 0x10;
    g.flags |= TG_LANDING;
    update_landing_motion(war(), s);
    EXPECT_FLOAT_EQ(g.landing.offset_h, -2);
    EXPECT_FLOAT_EQ(g.landing.offset_x, 2.0f / 3);
    EXPECT_TRUE(g.landing.state & 0x4);
    EXPECT_FALSE(g.landing.state & 0x2);
    EXPECT_FALSE(g.flags & TG_LANDING);
    // No descent in a network game.
    multiplayer_game = 1;
    g.landing = {};
    g.landing.offset_h = -1500;
    g.landing.state = 0x2;
    update_landing_motion(war(), s);
    EXPECT_EQ(g.landing.offset_h, -1500);
}

// A carrier taking a retreating group aboard may be shot down: on the viewed surface it falls in
// sixteen pieces; elsewhere, or without a view, nothing is drawn.
int debris_pieces = 0;

TEST_F(RealTime, AShotDownCarrierFallsInPiecesOnTheViewedSurfaceOnly)
{
    const auto hooks_before = surface_view_hooks;
    surface_view_hooks.debris = [](int planet, const float*, const float* v) {
        EXPECT_EQ(planet, PLANET);
        EXPECT_GE(v[0], (0 - 4) / 1.5f);
        EXPECT_LE(v[0], (2.9f - 4) / 1.5f);
        ++debris_pieces;
    };
    for (int viewed : {PLANET, 0}) {
        SCOPED_TRACE(viewed);
        VisiblePlanet = viewed;
        debris_pieces = 0;
        int shot_down = 0;
        for (int tries = 0; tries < 60; ++tries) {
            const int s = tank(ATTACKER, 50, 50);
            TankGroup& g = *war().group(s);
            g.landing = {};
            g.landing.offset_h = -1;
            g.landing.state = 0x2 | 0x40;
            if (update_landing_motion(war(), s)) ++shot_down;
            remove_tank_group(war(), s);
        }
        ASSERT_GT(shot_down, 0) << "six in twenty are shot down";
        EXPECT_EQ(debris_pieces, viewed ? 16 * shot_down : 0);
    }
    VisiblePlanet = 0;
    surface_view_hooks = hooks_before;
}

// A group that falls and a mine that goes off blow up on the viewed surface only: 13 and 16
// pieces (the turret of a building leaves the building's own ruin instead).
TEST_F(RealTime, AFallenGroupAndABlastingMineThrowPiecesOnTheViewedSurfaceOnly)
{
    const auto hooks_before = surface_view_hooks;
    surface_view_hooks.debris = [](int, const float*, const float*) { ++debris_pieces; };
    for (int viewed : {PLANET, 0}) {
        SCOPED_TRACE(viewed);
        VisiblePlanet = viewed;
        debris_pieces = 0;
        const int s = tank(DEFENDER, 80, 80);
        ASSERT_TRUE(damage_tank(war(), s, 1000000, NO_TARGET));
        remove_tank_group(war(), s);
        EXPECT_EQ(debris_pieces, viewed ? 13 : 0) << "a fallen group";
        debris_pieces = 0;
        const int m = add_mine(war(), 150, 150, ATTACKER, 3000, 0x4000);
        ASSERT_GE(m, 0);
        remove_tank_group(war(), m);
        EXPECT_EQ(debris_pieces, viewed ? 16 : 0) << "a mine";
    }
    VisiblePlanet = 0;
    surface_view_hooks = hooks_before;
}

TickView view_planet() { return TickView{false, true, PLANET}; }

TEST_F(RealTime, ADecidedWarHandsThePlanetOver81TicksLaterViewedOrNot)
{
    for (bool viewed : {false, true}) {
        reset_ground_wars();
        Bolygok[PLANET].pTulaj = DEFENDER;
        PlayerKi[ATTACKER] = 1; // a human attacker: the decision waits for the countdown
        tick_view_hook = viewed ? view_planet : nullptr;
        ASSERT_GT(building(1, 100, 100), 0) << "a colony to hand over";
        tank(ATTACKER, 50, 50);
        const int defender = tank(DEFENDER, 150, 150);
        EXPECT_EQ(check_battle_outcome(war()), OUTCOME_RUNNING);
        remove_tank_group(war(), defender);
        EXPECT_EQ(check_battle_outcome(war()), OUTCOME_RUNNING);
        EXPECT_EQ(war().handover_countdown, 80) << viewed;
        Bolygok[PLANET].pHarcbanAll = 1;
        int ticks = 0;
        while (Bolygok[PLANET].pTulaj == DEFENDER && ticks < 200) {
            ++ticks;
            tick_ground_battles();
        }
        EXPECT_EQ(ticks, 81) << (viewed ? "viewed" : "not viewed");
        EXPECT_EQ(Bolygok[PLANET].pTulaj, ATTACKER) << viewed;
        PlayerKi[ATTACKER] = 0;
    }
}

TEST_F(RealTime, SupportChargesFillBySubStepsUpToTheirCaps)
{
    tick_view_hook = view_planet;
    battle_speed_factor = 4;
    tank(ATTACKER, 50, 50);
    tank(DEFENDER, 150, 150);
    war().charge_a[ATTACKER] = 140, war().charge_b[ATTACKER] = 298;
    tick_ground_battles();
    EXPECT_EQ(war().charge_a[ATTACKER], 144);
    EXPECT_EQ(war().charge_b[ATTACKER], 300);
}

TEST_F(RealTime, AMovingGroupReachesItsTarget)
{
    tick_view_hook = view_planet;
    const int s = tank(ATTACKER, 40, 40);
    tank(DEFENDER, 160, 160);
    war().group(s)->landing.state = 0x1;
    Bolygok[PLANET].pHarcbanAll = 1;
    order_group_move(PLANET, s, 60, 40);
    for (int t = 0; t < 2000 && (war().group(s)->flags & TG_MOVING); ++t) tick_ground_battles();
    const TankGroup& g = *war().group(s);
    EXPECT_FALSE(g.flags & TG_MOVING);
    EXPECT_NEAR(g.cell_x, 60, 1);
    EXPECT_NEAR(g.cell_y, 40, 1);
}

TEST_F(RealTime, TheFightersStrikeFlyTheirCourseAndBombTheGround)
{
    tick_view_hook = view_planet;
    Bolygok[PLANET].pHarcbanAll = 1;
    const int carrier = tank(ATTACKER, 30, 30, {156});
    ASSERT_EQ(war().group(carrier)->charges, 1);
    std::vector<int> targets;
    for (int i = 0; i < 6; ++i) targets.push_back(tank(DEFENDER, 96 + 2 * i, 60));
    launch_orbital_strike(war(), 100, 60, 0, ATTACKER);
    ASSERT_TRUE(war().flyby_active) << "kind 0 sends the fighters";
    EXPECT_EQ(war().group(carrier)->charges, 0);
    float x = 0, y = 0;
    flyby_cell(x, y);
    EXPECT_NEAR(x, 100, 4.5) << "within four cells of the strike point";
    EXPECT_NEAR(y, 60, 4.5);
    const FighterRecord first = fighter(war(), 0);
    start_fighter_flyby(war(), 0, 0, 0, 0);
    EXPECT_EQ(fighter(war(), 0).x, first.x) << "a second start while they fly changes nothing";
    int ticks = 0, bombs = 0;
    while (war().flyby_active && ticks < 500) {
        ++ticks;
        tick_ground_battles();
        for (const auto& shot : war().shots)
            if (!shot.empty()) {
                ShotRecord r;
                std::memcpy(&r, shot.data(), sizeof r);
                bombs += r.kind == 2;
            }
    }
    EXPECT_EQ(ticks, 100) << "200 sub-steps at two per tick";
    EXPECT_EQ(fighter(war(), 3).phase, 200);
    EXPECT_GT(bombs, 0);
    int hurt = 0;
    for (int t : targets)
        if (const TankGroup* g = war().group(t); !g || g->hp[0] < g->maxhp) ++hurt;
    EXPECT_GT(hurt, 0) << "bombs fall around the strike point";
}

// An orbital bolt (shot kind 1) explodes near the ground and harms every group within 60 world
// units of it; a fighter's bomb (kind 2) within 50. Groups stand all along the way out and on
// both sides of each edge.
TEST_F(RealTime, TheBlastOfABoltReachesSixtyUnitsAndABombsFifty)
{
    struct Case {
        int kind;
        float reach;
        const char* what;
    } cases[] = {{1, 60, "orbital bolt"}, {2, 50, "bomb"}};
    const float distances[] = {0, 10, 25, 40, 49, 51, 55, 59, 61, 75, 120};
    for (const Case& c : cases) {
        SetUp();
        const float ground = 0, x = 3000, y = 2000;
        std::vector<int> slots;
        for (float d : distances) {
            const int s = tank(DEFENDER, 100, 100);
            TankGroup& g = *war().group(s);
            // Along a slant, so that neither axis alone decides.
            g.world_x = x + d * 0.6f;
            g.world_y = y - d * 0.8f;
            slots.push_back(s);
        }
        ShotRecord shot{};
        shot.kind = c.kind;
        shot.h = ground;
        shot.x = x, shot.y = y;
        shot.aim_h = ground + 1000; // far from its aim: it flies on after the blast
        shot.target = static_cast<int32_t>(ground);
        shot.value = 1;
        shot.lifetime = 2; // one sub-step: one blast
        shot.shooter = NO_TARGET;
        war().shots.emplace_back(sizeof shot);
        std::memcpy(war().shots.back().data(), &shot, sizeof shot);
        step_ground_projectiles(war(), 1);
        for (size_t k = 0; k < slots.size(); ++k) {
            const TankGroup& g = *war().group(slots[k]);
            const bool hurt = g.hp[0] < g.maxhp;
            EXPECT_EQ(hurt, distances[k] < c.reach) << c.what << " at " << distances[k] << " units";
        }
    }
}

// The two special shots on the ground: the conversion shot (shot kind 3) hands a group to the
// shooter's empire (its value: odd, the empire 2e + 1 in its last two digits, the strength in
// hundreds), the stun shot (a heavy shot of value above 0) stuns it for 50 steps, each dealing
// its 2000 points of damage too; a turret, an even conversion value or a stun value of 0 leave
// the group as it was. The strength is high enough here for the roll never to fail.
TEST_F(RealTime, ConversionAndStunShotsActOnTheGroupTheyHit)
{
    struct Case {
        const char* why;
        bool heavy;
        int value;
        bool turret;
        int owner;    // after the hit
        bool stunned; // after the hit
    } cases[] = {
        {"conversion to empire 3", false, 200 + 2 * ATTACKER + 1, false, ATTACKER, false},
        {"conversion to empire 5", false, 200 + 2 * 5 + 1, false, 5, false},
        {"an even value leaves it as it was", false, 200 + 2 * ATTACKER, false, DEFENDER, false},
        {"a turret is not converted", false, 200 + 2 * ATTACKER + 1, true, DEFENDER, false},
        {"stun", true, 200, false, DEFENDER, true},
        {"a stun value of 0 leaves it as it was", true, 0, false, DEFENDER, false},
        {"a turret is not stunned", true, 200, true, DEFENDER, false},
    };
    for (const Case& c : cases) {
        SetUp();
        const int s = tank(DEFENDER, 100, 100);
        TankGroup& g = *war().group(s);
        if (c.turret) g.flags |= TG_TURRET;
        g.flags |= TG_MOVING;
        const int hp = g.hp[0];
        ASSERT_GT(hp, 2000) << c.why;
        const float h = 10, x = g.world_x, y = g.world_y;
        if (c.heavy) {
            HeavyShotRecord r{};
            r.h = r.aim_h = h, r.x = r.aim_x = x, r.y = r.aim_y = y;
            r.lifetime = 2, r.target = s, r.value = c.value;
            war().heavy_shots.emplace_back(sizeof r);
            std::memcpy(war().heavy_shots.back().data(), &r, sizeof r);
        } else {
            ShotRecord r{};
            r.kind = 3;
            r.h = r.aim_h = h, r.x = r.aim_x = x, r.y = r.aim_y = y;
            r.lifetime = 2, r.target = s, r.value = c.value, r.shooter = NO_TARGET;
            war().shots.emplace_back(sizeof r);
            std::memcpy(war().shots.back().data(), &r, sizeof r);
        }
        step_ground_projectiles(war(), 1);
        const TankGroup& after = *war().group(s);
        EXPECT_EQ(after.owner, c.owner) << c.why;
        EXPECT_EQ((after.flags & TG_CONVERTED) != 0, c.owner != DEFENDER) << c.why;
        EXPECT_EQ((after.flags & TG_STUNNED) != 0, c.stunned) << c.why;
        if (c.owner != DEFENDER) {
            EXPECT_EQ(after.conversion_countdown, 50) << c.why;
            EXPECT_EQ(after.flags & TG_MOVING, 0u) << c.why << ": its orders end";
        }
        if (c.stunned) {
            EXPECT_EQ(after.stun_countdown, 50) << c.why;
        }
        const bool hit = !c.turret && (c.heavy ? c.value != 0 : c.value % 2 == 1);
        if (!c.turret) {
            EXPECT_EQ(after.hp[0], hit ? hp - 2000 : hp) << c.why;
        }
    }
}

// Each movement update starts with the view's flags clear; wherever the tick places a group the
// slope under it sets its top speed, 3 (f + 1) with f the height part of its forward direction:
// slower uphill, faster downhill, 3 across the slope, whatever the kind's own speed.
TEST_F(RealTime, EachUpdateStartsCleanAndTheSlopeSetsTheTopSpeed)
{
    // The vertical axis points down: the ground rises towards +x, k per height sample.
    const double k = 20;
    terrain_maps.assign(1, TerrainMap{});
    for (int v = 0; v < 50; ++v)
        for (int u = 0; u < 50; ++u) terrain_maps[0].heights[v * 50 + u] = static_cast<int16_t>((k * u + 700) * 16);
    Bolygok[PLANET].pMap = 0;
    const int s = tank(ATTACKER, 60, 60);
    TankGroup& g = *war().group(s);
    g.flags |= TG_MOVED | TG_TURRET_MOVED | 0x4000;
    update_group_movement(war(), s);
    EXPECT_EQ(g.flags & (TG_MOVED | TG_TURRET_MOVED | 0x4000), 0u) << "an idle group starts clean";
    auto turn_to = [&](TankGroup& t, int slot, float heading) {
        t.desired_heading = heading;
        t.flags |= 0x1000;
        for (int i = 0; i < 200 && (t.flags & 0x1000); ++i) update_group_movement(war(), slot);
        EXPECT_NEAR(t.heading, heading, 0.001f);
    };
    // The rise along the heading, per unit of ground: -k * 49 / 8192 along +x.
    auto top_speed = [&](float heading) {
        const double m = -k * 49 / 8192 * std::cos(heading);
        return 3 * (1 + m / std::sqrt(1 + m * m));
    };
    struct Case {
        float heading;
        const char* why;
    };
    for (const Case c : {Case{0.05f, "uphill"}, Case{3.14159f, "downhill"}, Case{1.5708f, "across"}}) {
        turn_to(g, s, c.heading);
        // The slope is sampled a hundredth of a unit ahead in floats: about 1 % of noise.
        EXPECT_NEAR(g.top_speed, top_speed(c.heading), 0.04) << c.why;
    }
    EXPECT_LT(top_speed(0.05f), 2.7);
    EXPECT_GT(top_speed(3.14159f), 3.3);
    const int hover = tank(ATTACKER, 120, 120, {}, 21);
    ASSERT_EQ(war().group(hover)->top_speed, 6.0f) << "the hover kind's own speed";
    turn_to(*war().group(hover), hover, 1.5708f);
    EXPECT_NEAR(war().group(hover)->top_speed, 3.0f, 0.01f) << "placed across the slope";
}

// A target on the group's own point has no direction: the aim stays as it was, in the fire rule
// and in the movement update's attack step alike.
TEST_F(RealTime, ATargetOnTheGroupsOwnPointLeavesTheAimAsItWas)
{
    const int a = tank(ATTACKER, 70, 70, {163});
    const int b = tank(DEFENDER, 70, 70);
    TankGroup& g = *war().group(a);
    ASSERT_EQ(g.world_x, war().group(b)->world_x);
    ASSERT_EQ(g.world_y, war().group(b)->world_y);
    g.aim_angle = g.turret_angle = 1.0f;
    aim_and_fire(war(), a, b);
    EXPECT_EQ(g.aim_angle, 1.0f);
    EXPECT_EQ(g.turret_angle, 1.0f);
    g.attack_target = b;
    g.flags |= TG_ATTACK;
    update_group_movement(war(), a);
    EXPECT_EQ(g.aim_angle, 1.0f);
    EXPECT_EQ(g.turret_angle, 1.0f);
}

std::vector<int> heard;

// The battle sounds on the colony screen that shows its planet, and nowhere else: not on another
// screen, not while a screen change waits, not while the battle is simulated.
TEST_F(RealTime, TheBattleIsHeardOnlyWhereItIsWatched)
{
    const auto hooks_before = ground_view_hooks;
    ground_view_hooks.sound = [](int cue) { heard.push_back(cue); };
    const int layer = tank(ATTACKER, 50, 50, {170}, 23);
    const int gun = tank(ATTACKER, 60, 60, {166});
    const int target = tank(DEFENDER, 62, 60);
    auto sounds = [&] {
        heard.clear();
        war().group(layer)->mine_switch = 1;
        war().group(layer)->mine_cell_x = 0;
        war().group(layer)->mines_left = 3;
        update_group_movement(war(), layer); // lays a mine
        fire_group_weapons_b(war(), gun, target, 0);
        return heard;
    };
    struct Case {
        int screen, planet, change, simulating;
        bool heard;
        const char* why;
    };
    for (const Case c : {Case{SCREEN_COLONY, PLANET, 0, 0, true, "watched"},
                         Case{SCREEN_STARMAP, PLANET, 0, 0, false, "another screen"},
                         Case{SCREEN_COLONY, PLANET + 1, 0, 0, false, "another planet"},
                         Case{SCREEN_COLONY, PLANET, 1, 0, false, "a screen change waits"},
                         Case{SCREEN_COLONY, PLANET, 0, 1, false, "simulated"}}) {
        current_screen = c.screen, current_planet = c.planet, screen_change_pending = c.change;
        war().simulating = static_cast<uint8_t>(c.simulating);
        const std::vector<int> got = sounds();
        if (!c.heard) {
            EXPECT_TRUE(got.empty()) << c.why;
            continue;
        }
        ASSERT_EQ(got.size(), 2u) << c.why;
        EXPECT_EQ(got[0], CUE_MINE_LAID) << "the mine laid";
        EXPECT_GE(got[1], CUE_ROCKET) << "one of the three rocket launches";
        EXPECT_LT(got[1], CUE_ROCKET + 3);
    }
    war().simulating = 0;
    current_screen = 0, current_planet = 0, screen_change_pending = 0;
    ground_view_hooks = hooks_before;
}

// What a battle on screen shows, set up and put back.
class OnScreen : public RealTime {
protected:
    PlanetParticles* pp = nullptr;
    int old_en = 0;
    void SetUp() override
    {
        RealTime::SetUp();
        pp = planet_particles(PLANET);
        old_en = EN;
        EN = ATTACKER;
        VisiblePlanet = PLANET;
        war().present[EN] = 1; // the local empire fights there: its surface is in view
        watch(SCREEN_COLONY, PLANET, 0);
    }
    void TearDown() override
    {
        clear_global_beams();
        for (SurfaceParticleSystem* s : {&pp->trails, &pp->main}) clear_particles(*s);
        watch(0, 0, 0);
        VisiblePlanet = 0;
        EN = old_en;
        RealTime::TearDown();
    }
    static void watch(int screen, int planet, int change)
    {
        current_screen = screen, current_planet = planet, screen_change_pending = change;
    }
    struct Case {
        int screen, planet, change;
        bool seen;
        const char* why;
    };
    static constexpr Case CASES[] = {{SCREEN_COLONY, PLANET, 0, true, "watched"},
                                     {SCREEN_STARMAP, PLANET, 0, false, "another screen"},
                                     {SCREEN_COLONY, PLANET + 1, 0, false, "another planet"},
                                     {SCREEN_COLONY, PLANET, 1, false, "a screen change waits"}};
};

int beam_count()
{
    int n = 0;
    for (const SurfaceEffect* e = global_beam_effects; e; e = e->next) ++n;
    return n;
}

// The laser leaves its flickering beam from the gun to the target, the lightning a flash on the
// target; they hit alike where nobody watches, without a picture.
TEST_F(OnScreen, TheLaserBeamsAndTheLightningFlashesWhereTheBattleIsWatched)
{
    ASSERT_TRUE(pp);
    const int laser = tank(ATTACKER, 50, 50, {165});
    const int lightning = tank(ATTACKER, 52, 50, {161});
    const int target = tank(DEFENDER, 48, 50);
    for (const Case& c : CASES) {
        watch(c.screen, c.planet, c.change);
        clear_global_beams();
        clear_particles(pp->main);
        TankGroup& t = *war().group(target);
        t.hp[0] = 1000000;
        fire_group_weapons_b(war(), laser, target, 7);
        fire_group_weapons_b(war(), lightning, target, 4);
        ASSERT_TRUE(war().group(target)) << c.why;
        EXPECT_LT(t.hp[0], 1000000 - 2 * 400) << "both hit: " << c.why;
        if (!c.seen) {
            EXPECT_EQ(beam_count(), 0) << c.why;
            EXPECT_EQ(pp->main.count(), 0) << c.why;
            continue;
        }
        ASSERT_EQ(beam_count(), 1);
        const auto* b = dynamic_cast<const BeamEffect*>(global_beam_effects);
        ASSERT_TRUE(b);
        const TankGroup& g = *war().group(laser);
        EXPECT_EQ(b->count, 12);
        EXPECT_EQ(b->life, 20);
        EXPECT_FLOAT_EQ(b->width, 10);
        EXPECT_FLOAT_EQ(b->start.x, g.world_h - 10);
        EXPECT_FLOAT_EQ(b->start.y, g.world_x);
        EXPECT_FLOAT_EQ(b->end.x, t.world_h);
        EXPECT_FLOAT_EQ(b->end.y, t.world_x);
        EXPECT_FLOAT_EQ(b->end.z, t.world_y);
        ASSERT_EQ(pp->main.count(), 1) << "the lightning's flash";
        SurfaceParticle& f = pp->main.at(0);
        EXPECT_EQ(f.kind, 4);
        EXPECT_FLOAT_EQ(f.x(), t.world_x);
        EXPECT_GE(f.size, 10);
        EXPECT_LT(f.size, 40);
    }
    watch(SCREEN_COLONY, PLANET, 0);
    fire_group_weapons_b(war(), laser, target, 7);
    ASSERT_EQ(beam_count(), 1);
    for (int frame = 1; frame < 20; ++frame) update_and_draw_global_beams();
    EXPECT_EQ(beam_count(), 1) << "nineteen frames drawn";
    update_and_draw_global_beams();
    EXPECT_EQ(beam_count(), 0) << "the twentieth ends it";
}

// Rockets trail sparks and flash where they hit, shells throw up dirt: on screen only; the
// battle's steps age the trails while the colony screen is up.
TEST_F(OnScreen, ProjectilesTrailAndFlashWhereTheBattleIsWatchedAndTheTrailsAgeWithTheSteps)
{
    ASSERT_TRUE(pp);
    const int shooter = tank(ATTACKER, 50, 50);
    const int target = tank(DEFENDER, 56, 50);
    for (const Case& c : CASES) {
        watch(c.screen, c.planet, c.change);
        for (SurfaceParticleSystem* s : {&pp->trails, &pp->main}) clear_particles(*s);
        war().group(target)->hp[0] = 1000000;
        const TankGroup& t = *war().group(target);
        spawn_rocket(war(), t.world_h, t.world_x + 600, t.world_y, 80, target, 2.0f, 10, shooter, true);
        int steps = 0;
        while (!war().rockets.empty() && !war().rockets[0].empty() && steps < 80) step_ground_projectiles(war(), 1), ++steps;
        ASSERT_LT(steps, 80) << "the rocket hit: " << c.why;
        spawn_shell(war(), t.world_h - 30, t.world_x, t.world_y, int(t.world_h), int(t.world_x), int(t.world_y), 300,
                    10, int(t.world_h));
        step_ground_projectiles(war(), 1);
        int sparks = 0, dirt = 0;
        for (int i = 0; i < pp->trails.count(); ++i) {
            const SurfaceParticle& p = pp->trails.at(i);
            sparks += p.r == 255 && p.g == 130 && p.kind == 0;
            dirt += p.r == 150 && p.g == 100 && p.b == 50;
        }
        if (!c.seen) {
            EXPECT_EQ(pp->trails.count() + pp->main.count(), 0) << c.why;
            continue;
        }
        EXPECT_EQ(sparks, steps) << "a spark a step";
        EXPECT_EQ(dirt, 1) << "the bomb's burst";
        int flashes = 0;
        for (int i = 0; i < pp->main.count(); ++i) flashes += pp->main.at(i).kind == 4;
        EXPECT_EQ(flashes, 2) << "the rocket's hit and the bomb's";
    }
    clear_particles(pp->trails);
    add_particle(pp->trails, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0, 10, 4);
    ASSERT_EQ(pp->trails.count(), 1);
    watch(SCREEN_STARMAP, PLANET, 0);
    for (int i = 0; i < 30; ++i) update_ground_battle(war());
    EXPECT_EQ(pp->trails.count(), 1) << "only the colony screen ages them";
    watch(SCREEN_COLONY, PLANET, 0);
    for (int i = 0; i < 24; ++i) update_ground_battle(war());
    EXPECT_EQ(pp->trails.count(), 1);
    update_ground_battle(war());
    EXPECT_EQ(pp->trails.count(), 0) << "a flash lives 25 steps";
    // At the fastest speed the particles take 4 sub-steps a tick: 24 after six ticks, 28 after seven.
    battle_speed_factor = 4;
    add_particle(pp->trails, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0, 10, 4);
    for (int i = 0; i < 6; ++i) update_ground_battle(war());
    EXPECT_EQ(pp->trails.count(), 1);
    update_ground_battle(war());
    EXPECT_EQ(pp->trails.count(), 0);
}

std::vector<int> impacts_asked;
bool impact_on_model = true;

// Where a hit shows is the view's to say while the battle is watched (its model may be hit
// before the point the rules aim at); where nobody watches the view is not asked, and a view
// without a model there leaves the rules' point.
TEST_F(OnScreen, TheViewPlacesAHitsImpactOnlyWhereTheBattleIsWatched)
{
    ASSERT_TRUE(pp);
    const auto hooks_before = ground_view_hooks;
    const int laser = tank(ATTACKER, 50, 50, {165});
    const int target = tank(DEFENDER, 56, 50);
    const TankGroup& t = *war().group(target);
    ground_view_hooks.impact_on_model = [](const GrWar&, int target, const float*, const float*, float at[3]) {
        impacts_asked.push_back(target);
        at[0] = -1, at[1] = 7777, at[2] = 8888;
        return impact_on_model;
    };
    for (const Case& c : CASES)
        for (bool modelled : {true, false}) {
            SCOPED_TRACE(std::string(c.why) + (modelled ? ", on a model" : ", no model"));
            watch(c.screen, c.planet, c.change);
            clear_global_beams();
            clear_particles(pp->main);
            impacts_asked.clear();
            impact_on_model = modelled;
            war().group(target)->hp[0] = 1000000;
            fire_group_weapons_b(war(), laser, target, 7);
            spawn_rocket(war(), t.world_h, t.world_x + 600, t.world_y, 80, target, 2.0f, 10, laser, true);
            for (int k = 0; k < 80 && !war().rockets[0].empty(); ++k) step_ground_projectiles(war(), 1);
            ASSERT_TRUE(war().rockets[0].empty()) << "the rocket hit";
            if (!c.seen) {
                EXPECT_TRUE(impacts_asked.empty());
                EXPECT_EQ(beam_count() + pp->main.count(), 0);
                continue;
            }
            EXPECT_EQ(impacts_asked, (std::vector<int>{target, target}));
            ASSERT_EQ(beam_count(), 1);
            const auto* b = dynamic_cast<const BeamEffect*>(global_beam_effects);
            EXPECT_FLOAT_EQ(b->end.y, modelled ? 7777 : t.world_x);
            EXPECT_FLOAT_EQ(b->end.z, modelled ? 8888 : t.world_y);
            ASSERT_EQ(pp->main.count(), 1) << "the rocket's flash";
            EXPECT_EQ(pp->main.at(0).x() == 7777, modelled);
        }
    ground_view_hooks = hooks_before;
}

std::vector<std::pair<int, int>> spoken;

// On the watched planet the soldiers speak when a group of theirs is gone (category 7 for the
// local empire's, 9 for another's) and when one blows itself up (4); elsewhere they are silent.
TEST_F(RealTime, SoldiersSpeakOfTheFallenAndOfADetonationWhereTheBattleIsWatched)
{
    const auto hooks_before = ground_view_hooks;
    const int old_en = EN;
    ground_view_hooks.speech = [](int speaker, int category) { spoken.push_back({speaker, category}); };
    EN = ATTACKER;
    current_planet = PLANET;
    for (int watched : {1, 0}) {
        SCOPED_TRACE(watched);
        current_screen = watched ? SCREEN_COLONY : SCREEN_STARMAP;
        spoken.clear();
        const int own = tank(ATTACKER, 40, 40);
        const int other = tank(DEFENDER, 160, 160);
        for (int s : {own, other}) {
            ASSERT_TRUE(damage_tank(war(), s, 1000000, NO_TARGET));
            remove_tank_group(war(), s);
        }
        const int bomb = tank(ATTACKER, 100, 40, {154});
        ASSERT_EQ(detonate_group(PLANET, ATTACKER, 0, bomb), bomb);
        const std::vector<std::pair<int, int>> want{{own % 3 + 1, 7}, {other % 3 + 1, 9}, {bomb % 3 + 1, 4}};
        EXPECT_EQ(spoken, (watched ? want : std::vector<std::pair<int, int>>()));
    }
    EN = old_en;
    current_screen = 0, current_planet = 0;
    ground_view_hooks = hooks_before;
}

// One hit in 15 (the C library's draw) of the watched battle is spoken of: a hit on the local
// player's group by its own soldier (the hit line), a hit on another's by the shooter (the
// enemy-hit line), in the local player's voice set through the ground bank at the sound's
// volume; a battle not watched, or simulated, and the other 14 hits say nothing.
TEST_F(RealTime, OneHitInFifteenOfTheWatchedBattleIsSpokenOf)
{
    ot2test::TempDir dir;
    ot2test::open_sample_sound();
    ASSERT_TRUE(sound_enabled);
    if (!ground_speech.first) register_soldier_speech();
    const auto hooks_before = ground_view_hooks;
    install_ground_view_hooks();
    const int old_en = EN, old_volume = sound_volume;
    EN = ATTACKER; // empire 3 speaks in the third voice set
    speech_local_empire = &EN;
    speech_enabled = 1;
    sound_volume = 70;
    current_planet = PLANET;
    struct Case {
        const char* why;
        bool own_target, watched, simulating, draw_hits;
        const char* folder; // "" nothing
    };
    const Case cases[] = {
        {"the local player's group is hit", true, true, false, true, "Hit"},
        {"another's group is hit: its shooter speaks", false, true, false, true, "Enemy Hit"},
        {"the other fourteen hits", true, true, false, false, ""},
        {"a battle not watched", true, false, false, true, ""},
        {"a simulated battle", false, true, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        current_screen = c.watched ? SCREEN_COLONY : SCREEN_STARMAP;
        war().simulating = c.simulating;
        const int own = tank(ATTACKER, 40, 40), other = tank(DEFENDER, 160, 160);
        const int target = c.own_target ? own : other, shooter = c.own_target ? other : own;
        for (int i = 0; i < SPEECH_COOLDOWN_STEPS; ++i) age_speech_cooldowns(ground_speech);
        clear_started_sounds();
        for (uint32_t seed = 1;; ++seed) {
            platform::crt_srand(seed);
            if ((platform::crt_rand() % 15 == 0) == c.draw_hits) {
                platform::crt_srand(seed);
                break;
            }
        }
        ASSERT_FALSE(damage_tank(war(), target, 1, shooter));
        std::vector<std::string> heard;
        for (const StartedSound& st : started_sounds()) {
            heard.push_back(st.file.substr(0, st.file.rfind('_')));
            EXPECT_EQ(st.volume, volume_to_attenuation(70));
        }
        const int speaker = (c.own_target ? target : shooter) % 3 + 1;
        const std::vector<std::string> want =
            *c.folder ? std::vector<std::string>{std::string("Sounds/Colony/Speech/") + c.folder + "/P_soldier" +
                                                 std::to_string(speaker)}
                      : std::vector<std::string>{};
        EXPECT_EQ(heard, want);
        remove_tank_group(war(), own);
        remove_tank_group(war(), other);
    }
    war().simulating = 0;
    EN = old_en;
    sound_volume = old_volume;
    speech_local_empire = nullptr;
    current_screen = 0, current_planet = 0;
    ground_view_hooks = hooks_before;
    ot2test::close_sample_sound();
}

} // namespace
