// The shown battle's step effects: debris, hit marks, exhaust, explosion sequences, gun
// markers and where a lightning strikes; and that a battle whose scene is attached calls
// them at its steps and at hits on armoured guns.
#include "../spacebattle/battle_fixture.h"
#include "battlescreen/battle_camera.h"
#include "battlescreen/battle_effects.h"
#include "battlescreen/battle_particles.h"
#include "battlescreen/battle_scene.h"
#include "battlescreen/battle_shots.h"
#include "gamestate/random.h"
#include "gamestate/simulation.h"
#include "platform/clock.h"
#include "platform/crt_random.h"
#include "test_support.h"

#include <cmath>
#include <memory>

using namespace battletest;

namespace {

float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The frame an entity shows after its first step: created with its side's angles, along its
// heading.
matrix33 first_frame(BattleEntity e)
{
    e.angles = {1.57075f, 0, -1.57075f};
    matrix33 m = entity_start_frame(e);
    turn_ship_frame(e, e.spin, true, m);
    return m;
}
Vec3 minus(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
int busy_pieces(const BattleEffects& fx)
{
    int n = 0;
    for (const DebrisPiece& d : fx.debris) n += d.age != 0;
    return n;
}

TEST(BattleDebris, FortyFlyAtOnceTheScaleIsCappedAndEachIsGoneAfterEightySteps)
{
    platform::crt_srand(7);
    BattleEffects fx;
    for (int i = 0; i < DEBRIS_PIECES; ++i) spawn_debris_piece(fx, {1, 2, 3}, 0.01f, 2);
    EXPECT_EQ(busy_pieces(fx), DEBRIS_PIECES);
    const DebrisPiece last = fx.debris[DEBRIS_PIECES - 1];
    spawn_debris_piece(fx, {9, 9, 9}, 0.001f, 2); // the 41st: dropped
    EXPECT_EQ(fx.debris[DEBRIS_PIECES - 1].position.x, last.position.x);
    for (const DebrisPiece& d : fx.debris) {
        EXPECT_FLOAT_EQ(d.scale, DEBRIS_LARGEST_SCALE);
        for (float v : {d.velocity.x, d.velocity.y, d.velocity.z}) {
            EXPECT_GE(std::fabs(v), 2 * 50 / 400.0f);
            EXPECT_LE(std::fabs(v), 2 * 249 / 400.0f);
        }
    }
    // Age 1 when thrown: opaque through age 30, fading to age 80, freed by the 80th step.
    struct Row {
        int steps;
        int busy;
        float transparency;
    } rows[] = {{29, DEBRIS_PIECES, 0}, {30, DEBRIS_PIECES, 0.02f}, {79, DEBRIS_PIECES, 1.0f}, {80, 0, 0}};
    int done = 0;
    const Vec3 start = fx.debris[0].position, v = fx.debris[0].velocity;
    for (const Row& r : rows) {
        for (; done < r.steps; ++done) update_debris_pieces(fx);
        EXPECT_EQ(busy_pieces(fx), r.busy) << "after " << r.steps << " steps";
        if (r.busy) {
            EXPECT_NEAR(debris_transparency(fx.debris[0].age), r.transparency, 1e-5f) << "after " << r.steps << " steps";
            EXPECT_NEAR(fx.debris[0].position.x, start.x + v.x * static_cast<float>(r.steps), 1e-3f);
        }
    }
    spawn_debris_piece(fx, {0, 0, 0}, 0.001f, 1);
    EXPECT_EQ(fx.debris[0].age, 1) << "a freed slot takes the next piece";
}

TEST(BattleHitMarks, AMarkLivesThirtyOneTicksAndTheTwentyFirstIsDropped)
{
    BattleEffects fx;
    spawn_hit_mark(fx, 100, {10, 0, 0}, {20, 0, 0});
    EXPECT_FLOAT_EQ(fx.marks[0].active, 0.6f);
    EXPECT_FLOAT_EQ(fx.marks[0].facing.x, 1) << "the ring faces the shooter";
    animate_hit_marks(fx, 130);
    EXPECT_NE(fx.marks[0].active, 0) << "t = 30 gives frame 30 exactly: kept";
    EXPECT_NEAR(fx.marks[0].frame, 30, 1e-4f);
    animate_hit_marks(fx, 131);
    EXPECT_EQ(fx.marks[0].active, 0);
    for (int i = 0; i < HIT_MARKS + 1; ++i) spawn_hit_mark(fx, 200 + i, {static_cast<float>(i), 0, 0}, {});
    EXPECT_EQ(fx.marks[HIT_MARKS - 1].start_tick, 200 + HIT_MARKS - 1) << "slot 0 first, the 21st finds none free";
    for (const HitMark& m : fx.marks) EXPECT_NE(m.start_tick, 200 + HIT_MARKS);
}

TEST(BattleExhaust, NozzlesByLayoutKindBehindTheShipAndNoneWhenCloaked)
{
    struct Row {
        const char* why;
        int group, row;
        bool cloaked, active;
        int points;
    } rows[] = {
        {"destroyer: two", 1, 0, false, true, 2},
        {"flagship: four", 1, 3, false, true, 4},
        {"kind 3: four and their mirror images", 3, 2, false, true, 8},
        {"kind 5: one", 8, 0, false, true, 1},
        {"meteors none", 0, 0, false, true, 0},
        {"group 18 none", 18, 1, false, true, 0},
        {"bases (rows 8-11) none", 2, 9, false, true, 0},
        {"cloaked: none, also of the local side", 1, 0, true, true, 0},
        {"lost: none", 1, 0, false, false, 0},
    };
    for (const Row& r : rows) {
        BattleEntity e;
        e.model_group = r.group, e.model_row = r.row;
        e.cloaked = r.cloaked, e.active = r.active;
        e.position = {5, 40, -20};
        e.heading = {0, 0.6f, 0.8f};
        Vec3 p[8], back;
        const int n = exhaust_points(e, first_frame(e), p, back);
        EXPECT_EQ(n, r.points) << r.why;
        for (int i = 0; i < n; ++i) EXPECT_LT(dot(minus(p[i], e.position), e.heading), 0) << r.why << ": behind";
        if (n > 0) {
            EXPECT_NEAR(dot(back, e.heading), -1, 1e-4f) << r.why << ": blown backwards";
        }
        // The destroyer's nozzles sit a little above its middle (the height axis grows down).
        if (r.group == 1 && r.row == 0 && n == 2) {
            EXPECT_LT(p[0].x, e.position.x);
        }
        if (n == 8)
            for (int i = 0; i < 4; ++i) {
                // A mirror pair: same distance behind and up, opposite sides.
                const Vec3 a = minus(p[i], e.position), b = minus(p[i + 4], e.position);
                EXPECT_NEAR(dot(a, e.heading), dot(b, e.heading), 1e-3f);
                EXPECT_NEAR(a.x, b.x, 1e-3f);
                EXPECT_GT(std::fabs(a.y - b.y) + std::fabs(a.z - b.z), 1e-3f);
            }
    }
}

TEST(BattleExplosionSequence, FlashesDebrisAndCuesByTheCounter)
{
    platform::crt_srand(11);
    struct Row {
        const char* why;
        int counter;
        bool retreating, active;
        bool flash, debris;
        int cue_first, cue_last;
    } rows[] = {
        {"16: a flash, two pieces, a chain blast", 16, false, false, true, true, 8, 13},
        {"20: the big blast alone", 20, false, false, false, false, 0, 2},
        {"21: nothing", 21, false, false, false, false, -1, -1},
        {"46 and on: over", 46, false, false, false, false, -1, -1},
        {"lost while leaving: a flash, no debris", 5, true, false, true, false, 8, 13},
        {"lost while leaving, past 19: nothing", 20, true, false, false, false, -1, -1},
        {"an alive ship plays nothing", 16, false, true, false, false, -1, -1},
    };
    for (const Row& r : rows) {
        BattleEffects fx;
        BattleParticlePools pools;
        init_particle_pools(pools);
        BattleEntity e;
        e.model_group = 1, e.model_row = 2;
        e.explosion_counter = r.counter, e.retreating = r.retreating, e.active = r.active;
        const int cue = play_explosion_step(e, fx, pools, {1, 0, 0});
        EXPECT_GE(cue, r.cue_first) << r.why;
        EXPECT_LE(cue, r.cue_last) << r.why;
        EXPECT_EQ(busy_pieces(fx), r.debris ? 2 : 0) << r.why;
        EXPECT_EQ(pools.ring[0] + pools.ring[1] + pools.ring[2], r.flash ? 1 : 0) << r.why;
    }
}

TEST(BattleGunMarkers, BracketsCloseInOnARevealedGunAndLeaveWithItsBuilding)
{
    EXPECT_FLOAT_EQ(gun_marker_reach(1), 8993);
    EXPECT_FLOAT_EQ(gun_marker_reach(1000), 2);
    SpaceBattle b;
    b.guns.resize(2);
    b.guns[0].building = b.guns[1].building = 3;
    std::vector<int> ms;
    std::vector<uint8_t> seen;
    update_gun_markers(b, ms, seen, 40);
    EXPECT_EQ(ms, (std::vector<int>{0, 0})) << "hidden guns have no marker";
    b.guns[1].revealed = 1;
    update_gun_markers(b, ms, seen, 40);
    EXPECT_EQ(ms, (std::vector<int>{0, 41}));
    for (int i = 0; i < 40; ++i) update_gun_markers(b, ms, seen, 40);
    EXPECT_EQ(ms[1], 1000) << "held at a second";
    b.guns[1].building = 0;
    update_gun_markers(b, ms, seen, 40);
    EXPECT_EQ(ms[1], 0);
}

// A pick starts the brackets far outside and closes them in; a drop opens them again over a
// quarter second; what a selected own ship or gun attacks is marked while the attack lasts.
TEST(BattleSelectionTimers, BracketsGrowAndShrinkAndAttackedObjectsAreMarked)
{
    SpaceBattle b;
    b.entities.resize(3);
    b.entity_count = 3;
    for (BattleEntity& e : b.entities) e.active = 1;
    b.guns.resize(1);
    b.guns[0].live = 1;
    BattleEntity &own = b.entities[0], &enemy = b.entities[1], &other = b.entities[2];
    own.selected = 1;
    own.order = 3, own.target_kind = 1, own.target = 1;
    SelectionTimers t;
    update_selection_timers(b, t, 100);
    EXPECT_EQ(t.entities[0].selected_ms, 100);
    EXPECT_EQ(t.entities[0].deselected_ms, 0);
    EXPECT_EQ(t.entities[1].targeted_ms, 100) << "attacked by a selected ship";
    EXPECT_EQ(t.entities[2].targeted_ms, 0);
    for (int i = 0; i < 20; ++i) update_selection_timers(b, t, 100);
    EXPECT_EQ(t.entities[0].selected_ms, 1000) << "held at a second";
    EXPECT_EQ(t.entities[1].targeted_ms, 1000);

    // The attack turns on the gun; then the ship is dropped: the gun's mark ends with it.
    own.target_kind = 2, own.target = 0;
    update_selection_timers(b, t, 40);
    EXPECT_EQ(t.entities[1].targeted_ms, 0);
    EXPECT_EQ(t.guns[0].targeted_ms, 40);
    own.selected = 0;
    update_selection_timers(b, t, 40);
    EXPECT_EQ(t.entities[0].deselected_ms, 40);
    EXPECT_EQ(t.entities[0].selected_ms, 1000);
    EXPECT_EQ(t.guns[0].targeted_ms, 0) << "an unselected ship marks nothing";
    // A selected gun marks the ship it aims at; an unselected one does not.
    b.guns[0].target = 2;
    update_selection_timers(b, t, 40);
    EXPECT_EQ(t.entities[2].targeted_ms, 0);
    b.guns[0].selected = 1;
    update_selection_timers(b, t, 40);
    EXPECT_EQ(t.entities[2].targeted_ms, 40);
    EXPECT_EQ(t.guns[0].selected_ms, 40);
    // Picked again: the time since the pick starts over.
    own.selected = 1;
    update_selection_timers(b, t, 30);
    EXPECT_EQ(t.entities[0].selected_ms, 30);
    EXPECT_EQ(t.entities[0].deselected_ms, 0);
    (void)enemy, (void)other;
}

TEST(BattleSelectionTimers, TheMarksCloseInAndFade)
{
    struct Case {
        const char* what;
        SelectionTimer t;
        float r;
        SelectionMarks want;
    };
    const Case cases[] = {
        {"nothing", {}, 10, {}},
        {"just picked", {100, 0, 0, 1}, 10, {true, true, false, 0.4f, 1, 91, 45.5f, 0}},
        {"picked a second ago", {1000, 0, 0, 1}, 10, {true, true, false, 1, 1, 10, 5, 0}},
        {"dropped 125 ms ago", {1000, 125, 0, 0}, 10, {true, true, false, 1, 0.5f, 10, 2.5f, 0}},
        {"dropped a quarter second ago", {1000, 250, 0, 0}, 10, {}},
        {"attacked for a second", {0, 0, 1000, 0}, 20, {true, false, true, 1, 1, 0, 0, 20}},
        {"attacked, dropped long ago", {1000, 1000, 125, 0}, 20, {true, false, true, 0.5f, 1, 0, 0, 83}},
    };
    for (const Case& c : cases) {
        const SelectionMarks m = selection_marks(c.t, c.r);
        EXPECT_EQ(m.shown, c.want.shown) << c.what;
        EXPECT_EQ(m.brackets, c.want.brackets) << c.what;
        EXPECT_EQ(m.target, c.want.target) << c.what;
        EXPECT_FLOAT_EQ(m.u, c.want.u) << c.what;
        EXPECT_FLOAT_EQ(m.w, c.want.w) << c.what;
        EXPECT_FLOAT_EQ(m.bracket_reach, c.want.bracket_reach) << c.what;
        EXPECT_FLOAT_EQ(m.bracket_stroke, c.want.bracket_stroke) << c.what;
        EXPECT_FLOAT_EQ(m.target_reach, c.want.target_reach) << c.what;
    }
}

TEST(BattleLightning, ALightningStrikesFromItsShooterToItsLiveTarget)
{
    SpaceBattle b;
    b.entity_count = 2;
    b.entities.resize(2);
    b.entities[0].active = b.entities[1].active = 1;
    b.entities[0].position = {1, 1, 1}, b.entities[1].position = {5, 5, 5};
    b.shots[21].resize(1);
    BattleShot& s = b.shots[21][0];
    s.shooter_kind = SHOOTER_ENTITY, s.shooter = 0, s.target = 1, s.weapon_type = 12;
    Vec3 from, to;
    ASSERT_TRUE(lightning_target(b, 21, 0, from, to));
    EXPECT_EQ(from.x, 1);
    EXPECT_EQ(to.x, 5);
    b.entities[1].active = 0;
    EXPECT_FALSE(lightning_target(b, 21, 0, from, to)) << "a dead target holds no bolt";
    EXPECT_FALSE(lightning_target(b, 21, 5, from, to)) << "an index outside the records";
}

// The battle calls its scene's hooks only while the scene is attached: at every step, and
// when a shot strikes an armoured gun.
class SceneHooks : public BattleWorld {
public:
    static int steps, hits;
    static void on_step(SpaceBattle&, bool) { ++steps; }
    static void on_hit(SpaceBattle&, const Vec3&, const Vec3&) { ++hits; }
    void TearDown() override
    {
        battle_scene_hooks = BattleSceneHooks{};
        BattleWorld::TearDown();
    }
};
int SceneHooks::steps = 0;
int SceneHooks::hits = 0;

TEST_F(SceneHooks, AnAttachedBattleCallsItsSceneAtStepsAndArmouredGunHits)
{
    for (bool attached : {true, false}) {
        steps = hits = 0;
        battle_scene_hooks = {on_step, on_hit};
        int attacker = fleet(2, 16);
        int defender = fleet(1, 4);
        guns_on_planet(3, 1, 3);
        ASSERT_EQ(start({attacker, defender}, 3, true), 0);
        SpaceBattle& b = space_battles[0];
        ASSERT_FALSE(b.guns.empty());
        for (BattleGun& g : b.guns) g.armour = 1.5f;
        b.scene_attached = attached ? 1 : 0;
        int ticks = 0, step_count = 0;
        while (b.active && ticks < 20000) {
            step_space_battles();
            if (b.active) step_count = b.step_count;
            ++ticks;
        }
        if (attached) {
            EXPECT_GT(step_count, 10);
            // One call per step (the last tick's steps may end with the slot's release).
            EXPECT_GE(steps, step_count);
            EXPECT_LE(steps, step_count + 4);
            EXPECT_GT(hits, 0);
        } else {
            EXPECT_EQ(steps + hits, 0);
        }
        TearDown();
        SetUp();
    }
}

// The effects of a shown battle draw from the C library generator, seeded from the program
// clock when the battle is entered: battles entered at other times look different, and none
// of it reaches the game's streams or its shared state.
class EffectsGenerator : public BattleWorld {
public:
    static BattleParticlePools pools;
    static BattleEffects fx;
    static void on_step(SpaceBattle& b, bool)
    {
        std::vector<matrix33> frames;
        for (const BattleEntity& e : b.entities) frames.push_back(first_frame(e));
        emit_engine_exhaust(b, frames, pools);
        for (const BattleEntity& e : b.entities) {
            if (e.active) continue;
            emit_explosion(pools, 10, 1, 0.5f, 0.8f, e.position);
            spawn_debris_piece(fx, e.position, 0.001f, 2);
        }
        update_debris_pieces(fx);
    }
    void TearDown() override
    {
        battle_scene_hooks = BattleSceneHooks{};
        BattleWorld::TearDown();
    }
};
BattleParticlePools EffectsGenerator::pools;
BattleEffects EffectsGenerator::fx;

TEST_F(EffectsGenerator, SeededFromTheProgramClockAndNeverTouchesTheGameStreams)
{
    auto clock = std::make_unique<ot2test::ScopedEnv>("OT2_CLOCK_STEP_MS", "10");
    struct Run {
        uint64_t hash;
        int steps;
        std::vector<float> debris_x;
    };
    auto fight = [&](int entered_at_ms, bool effects) {
        platform::reset_clock_for_tests();
        platform::sleep_ms(static_cast<uint32_t>(entered_at_ms));
        seed_battle_effects_generator();
        pools = BattleParticlePools{};
        init_particle_pools(pools);
        fx = BattleEffects{};
        battle_scene_hooks = effects ? BattleSceneHooks{on_step, nullptr} : BattleSceneHooks{};
        const int attacker = fleet(2, 8), defender = fleet(1, 6);
        EXPECT_EQ(start({attacker, defender}), 0);
        SpaceBattle& b = space_battles[0];
        b.scene_attached = effects ? 1 : 0;
        Run r{};
        for (int ticks = 0; b.active && ticks < 20000; ++ticks) {
            step_space_battles();
            if (b.active) r.steps = b.step_count;
        }
        r.hash = shared_state_hash();
        for (const DebrisPiece& d : fx.debris) r.debris_x.push_back(d.position.x);
        battle_scene_hooks = BattleSceneHooks{};
        TearDown();
        SetUp();
        return r;
    };
    const Run plain = fight(1000, false);
    const Run a = fight(1000, true);
    const Run b = fight(2370, true);
    EXPECT_GT(plain.steps, 10);
    EXPECT_EQ(a.steps, plain.steps);
    EXPECT_EQ(b.steps, plain.steps);
    EXPECT_EQ(a.hash, plain.hash);
    EXPECT_EQ(b.hash, plain.hash);
    EXPECT_NE(a.debris_x, b.debris_x) << "the effects did not follow the clock";
    EXPECT_EQ(fight(2370, true).debris_x, b.debris_x) << "the same entry time, the same effects";

    // The seed is the program clock's tick count.
    platform::reset_clock_for_tests();
    platform::sleep_ms(4321);
    const uint32_t now = platform::tick_count();
    seed_battle_effects_generator();
    const int first = platform::crt_rand();
    platform::crt_srand(now);
    EXPECT_EQ(first, platform::crt_rand());
    clock.reset(); // the real clock again for whatever runs next
    platform::reset_clock_for_tests();
}

} // namespace

namespace {

int live_particles(const BattleParticlePools& pools, int pool)
{
    int n = 0;
    for (const ParticlePoint& p : pools.pool[pool]) n += p.colour != 0;
    return n;
}

// Each live shot writes its row's trail once a step: into the smoke and sparks pool or the glow
// pool, as many particles as its emitter's count; free records and rows without a trail none.
TEST(BattleShotTrails, EachLiveShotWritesItsRowsEmitterOnce)
{
    struct Case {
        int row;
        int sparks_pool, glow_pool;
    };
    const Case cases[] = {
        {0, 0, 0},  // bolt: no trail
        {5, 5, 0},  // ion: smoke
        {6, 0, 1},  // meson: glow
        {9, 5, 0},  // meson of the other weapon: fine sparks
        {10, 0, 1}, // antimatter: a glow fading with age
        {13, 0, 5}, // missile: a small burst
        {18, 0, 0}, // missile without a trail
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        SpaceBattle b;
        b.shots[static_cast<size_t>(c.row)].assign(static_cast<size_t>(ShotTypes[c.row].capacity), BattleShot{});
        BattleShot& s = b.shots[static_cast<size_t>(c.row)][2];
        s.shooter_kind = SHOOTER_GUN;
        s.shooter = 0;
        s.age = 3;
        s.position = {4, 5, 6};
        BattleParticlePools pools;
        init_particle_pools(pools);
        emit_shot_trails(b, c.row, pools);
        EXPECT_EQ(live_particles(pools, 4), c.sparks_pool);
        EXPECT_EQ(live_particles(pools, 3), c.glow_pool);
        s.shooter_kind = SHOOTER_NONE; // freed: nothing more
        emit_shot_trails(b, c.row, pools);
        EXPECT_EQ(live_particles(pools, 4) + live_particles(pools, 3), c.sparks_pool + c.glow_pool);
    }
}

// A shot's look by its weapon: the field weapons' fields swell to what they hold, the
// lightning has no body of its own, and a shot fades in the second half of its life.
TEST(BattleShotLook, SizeAndTransparencyFollowTheWeaponAndTheAge)
{
    SpaceBattle b;
    BattleShot s;
    s.weapon_type = 0;
    EXPECT_FLOAT_EQ(shot_drawn_size(b, s, 0), ShotTypes[0].size);
    s.weapon_type = 12;
    EXPECT_EQ(shot_drawn_size(b, s, 21), 0.0f);
    const int life = WeaponTypes[0].lifetime;
    ASSERT_GT(life, 4);
    s.weapon_type = 0;
    s.age = life / 2 - 1;
    EXPECT_EQ(shot_alpha(s, 0), 0) << "opaque in its first half";
    s.age = life;
    EXPECT_GE(shot_alpha(s, 0), 250) << "almost gone at its end";
    s.target_kind = 3; // against a gun it lives ten times as long
    EXPECT_EQ(shot_alpha(s, 0), 0);
}

} // namespace

namespace {

// One marker line per shown ship, from the ship to the plane one cell beyond the battle box,
// coloured by the local side's relation to it; side-less objects only in the editor, another
// side's cloaked ships never; a retreating ship's line grows opaque with its speed.
TEST(EntityMarkers, ALinePerShownShipColouredByRelation)
{
    SpaceBattle b;
    reset_battle_object(b);
    b.local_side = 1;
    b.relation[1][1] = 0, b.relation[1][2] = 1, b.relation[1][3] = 2;
    struct Row {
        int side;
        bool active, cloaked, retreating;
        float speed;
        bool drawn;
        uint32_t colour;
    };
    const Row rows[] = {
        {1, true, false, false, 0, true, 0x3700C000u},     // own: green
        {2, true, false, false, 0, true, 0x37E00000u},     // at war: red
        {3, true, false, false, 0, true, 0x37E0C000u},     // neither: yellow
        {2, true, false, true, 0.5f, true, 0x1BE00000u},   // retreating: 228
        {2, true, false, true, 2.0f, true, 0x00E00000u},   // at most opaque
        {1, true, true, false, 0, true, 0x3700C000u},      // own cloaked: still marked
        {2, true, true, false, 0, false, 0},               // enemy cloaked: none
        {0, true, false, false, 0, false, 0},              // side-less object: none
        {2, false, false, false, 0, false, 0},             // gone: none
    };
    b.entity_count = 0;
    for (const Row& r : rows) {
        BattleEntity& e = b.entities[static_cast<size_t>(b.entity_count++)];
        e.active = r.active, e.side = r.side, e.cloaked = r.cloaked, e.retreating = r.retreating, e.speed = r.speed;
        e.position = {3, static_cast<float>(10 * b.entity_count), -5};
    }
    std::vector<WorldLine> lines;
    update_entity_markers(b, lines);
    size_t k = 0;
    for (size_t i = 0; i < std::size(rows); ++i) {
        if (!rows[i].drawn) continue;
        SCOPED_TRACE(i);
        ASSERT_LT(k, lines.size());
        const WorldLine& l = lines[k++];
        EXPECT_EQ(l.colour1, rows[i].colour);
        EXPECT_EQ(l.colour2, rows[i].colour);
        EXPECT_EQ(l.x1, 18.0f) << "the foot: one cell beyond the box";
        EXPECT_EQ(l.x2, 3.0f);
        EXPECT_EQ(l.y1, 10.0f * static_cast<float>(i + 1));
        EXPECT_EQ(l.y2, l.y1);
        EXPECT_EQ(l.z1, -5.0f);
    }
    EXPECT_EQ(lines.size(), k);
    battle_editor_mode = 1;
    lines.clear();
    update_entity_markers(b, lines);
    EXPECT_EQ(lines.size(), k + 1) << "the editor marks side-less objects";
    battle_editor_mode = 0;
}

} // namespace
