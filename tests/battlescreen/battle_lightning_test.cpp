// The chain lightning on the battle screen: the engine's beam effects that a lightning and the
// ships it holds get, set up, stretched and deleted as the battle's shot records and holds
// change, and the beams on the frame drawn through the screen's draw step.
#include "battle_frame_fixture.h"
#include "battlescreen/battle_beams.h"
#include "battlescreen/battle_view.h"
#include "platform/crt_random.h"

#include <cmath>
#include <cstdlib>

using namespace battletest;

namespace {

// Two ships of side 1 and two of side 2 in a row; entity 0 fires a lightning at entity 1, which
// holds entity 2 and craft group 0 near it.
SpaceBattle lightning_battle()
{
    SpaceBattle b;
    b.entity_count = 4;
    b.entities.resize(4);
    const Vec3 at[4] = {{0, -30, 0}, {0, 30, 0}, {0, 34, 4}, {0, -60, 0}};
    for (int i = 0; i < 4; ++i) {
        b.entities[static_cast<size_t>(i)].active = 1;
        b.entities[static_cast<size_t>(i)].side = i == 0 || i == 3 ? 1 : 2;
        b.entities[static_cast<size_t>(i)].position = at[i];
    }
    b.craft_groups.resize(1);
    b.craft_groups[0].active = 1;
    b.craft_groups[0].position = {2, 28, -3};
    b.shots[LIGHTNING_SHOT_ROW].resize(2);
    BattleShot& s = b.shots[LIGHTNING_SHOT_ROW][0];
    s.weapon_type = 12;
    s.shooter_kind = SHOOTER_ENTITY;
    s.shooter = 0;
    s.target = 1;
    s.target_kind = 0;
    b.entities[2].beam_shot_row = b.craft_groups[0].beam_shot_row = LIGHTNING_SHOT_ROW;
    b.entities[2].beam_shot = b.craft_groups[0].beam_shot = 0;
    return b;
}

void expect_at(const BeamPoint& p, const Vec3& v, const char* what)
{
    EXPECT_FLOAT_EQ(p.x, v.x) << what;
    EXPECT_FLOAT_EQ(p.y, v.y) << what;
    EXPECT_FLOAT_EQ(p.z, v.z) << what;
}

// A beam's set-up: points, half-width, brightness, wander, subdivisions and flare; every beam
// of the battle repeats its texture three times, scrolls by -0.05, is dark 15 percent of the
// time, never ends by itself and uses the first texture pair.
struct BeamSetup {
    int count;
    float width, brightness, jitter;
    int subdivisions;
    uint8_t flare;
};

void expect_setup(const BeamEffect& beam, const BeamSetup& want, const std::string& what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(beam.count, want.count);
    EXPECT_FLOAT_EQ(beam.width, want.width);
    EXPECT_FLOAT_EQ(beam.brightness, want.brightness);
    EXPECT_FLOAT_EQ(beam.jitter_factor, want.jitter);
    EXPECT_EQ(beam.subdivisions, want.subdivisions);
    EXPECT_EQ(beam.flare, want.flare);
    EXPECT_FLOAT_EQ(beam.texture_repeat, 3.0f);
    EXPECT_FLOAT_EQ(beam.scroll_speed, -0.05f);
    EXPECT_FLOAT_EQ(beam.dark_chance, 15);
    EXPECT_EQ(beam.style, 1);
    EXPECT_LT(beam.life, 0) << "never ends by itself";
}

TEST(LightningBeams, ALightningGetsSevenBeamsAndEveryShipItHoldsOne)
{
    SpaceBattle b = lightning_battle();
    LightningBeams beams;
    step_lightning_beams(b, beams);
    ASSERT_EQ(beams.shots.size(), 2u);
    // The main beam bright and with the flare on the target; three fainter strands, three
    // fainter still.
    const BeamSetup strands[LIGHTNING_BEAMS] = {{12, 1.0f, 1.0f, 1.6667f, 4, 1}, {12, 1.0f, 0.2f, 1.6667f, 3, 0},
                                                {12, 1.0f, 0.2f, 1.6667f, 3, 0}, {12, 1.0f, 0.2f, 1.6667f, 3, 0},
                                                {12, 1.0f, 0.1f, 1.6667f, 3, 0}, {12, 1.0f, 0.1f, 1.6667f, 3, 0},
                                                {12, 1.0f, 0.1f, 1.6667f, 3, 0}};
    for (int k = 0; k < LIGHTNING_BEAMS; ++k) {
        const BeamEffect* beam = beams.shots[0].beams[k].get();
        ASSERT_NE(beam, nullptr) << "beam " << k;
        expect_setup(*beam, strands[k], "beam " + std::to_string(k));
        expect_at(beam->points[0], b.entities[0].position, "from the shooter");
        expect_at(beam->points[11], b.entities[1].position, "to the target");
    }
    for (const auto& beam : beams.shots[1].beams) EXPECT_EQ(beam, nullptr) << "a free record has none";

    // The held ship and craft group: from the main beam's tenth point to themselves.
    ASSERT_EQ(beams.entities.size(), 4u);
    ASSERT_EQ(beams.craft.size(), 1u);
    const BeamPoint& hold_point = beams.shots[0].beams[0]->points[9];
    const struct {
        const char* what;
        const BeamEffect* beam;
        Vec3 at;
    } holds[] = {{"ship", beams.entities[2].beam.get(), b.entities[2].position},
                 {"craft", beams.craft[0].beam.get(), b.craft_groups[0].position}};
    for (const auto& h : holds) {
        ASSERT_NE(h.beam, nullptr) << h.what;
        expect_setup(*h.beam, {10, 0.5f, 0.5f, 3.3333f, 4, 1}, h.what);
        EXPECT_FLOAT_EQ(h.beam->points[0].x, hold_point.x) << h.what;
        EXPECT_FLOAT_EQ(h.beam->points[0].y, hold_point.y) << h.what;
        EXPECT_FLOAT_EQ(h.beam->points[0].z, hold_point.z) << h.what;
        expect_at(h.beam->points[9], h.at, h.what);
    }
    for (int i : {0, 1, 3}) EXPECT_EQ(beams.entities[static_cast<size_t>(i)].beam, nullptr) << "entity " << i;
}

// Step after step the beams stay and are stretched to the moving ships, flickering once a step;
// a record that fires anew gets beams of its own; an ended lightning and a released hold lose
// theirs.
TEST(LightningBeams, BeamsFollowTheShotsAndHoldsStepByStep)
{
    SpaceBattle b = lightning_battle();
    LightningBeams beams;
    step_lightning_beams(b, beams);
    BattleShot& s = b.shots[LIGHTNING_SHOT_ROW][0];
    s.age = 1;
    b.entities[1].position = {0, 40, 2};
    b.entities[2].position = {0, 42, 6};
    step_lightning_beams(b, beams);
    // One update a step: the life that a fresh beam starts at counts the steps down.
    const int two_steps = beams.shots[0].beams[0]->life;
    for (const auto& beam : beams.shots[0].beams) {
        ASSERT_NE(beam, nullptr);
        EXPECT_EQ(beam->life, two_steps) << "the same beams, stretched";
        expect_at(beam->points[11], b.entities[1].position, "to where the target is now");
    }
    expect_at(beams.entities[2].beam->points[9], b.entities[2].position, "to where the held ship is now");
    EXPECT_EQ(beams.entities[2].beam->life, two_steps);

    struct Case {
        const char* what;
        void (*change)(SpaceBattle&);
        bool shot_beams, fresh, ship_held, ship_fresh, craft_held;
    };
    const Case cases[] = {
        {"goes on", [](SpaceBattle&) {}, true, false, true, false, true},
        {"fires anew", [](SpaceBattle& x) { x.shots[LIGHTNING_SHOT_ROW][0].age = 0; }, true, true, true, false, true},
        {"fires anew at another ship",
         [](SpaceBattle& x) {
             x.shots[LIGHTNING_SHOT_ROW][0].target = 3;
             x.shots[LIGHTNING_SHOT_ROW][0].age = 5;
         },
         true, true, true, false, true},
        {"another lightning holds the ship",
         [](SpaceBattle& x) {
             x.shots[LIGHTNING_SHOT_ROW][1] = x.shots[LIGHTNING_SHOT_ROW][0];
             x.shots[LIGHTNING_SHOT_ROW][1].shooter = 3;
             x.entities[2].beam_shot = 1;
         },
         true, false, true, true, true},
        {"the ship is let go", [](SpaceBattle& x) { x.entities[2].beam_shot_row = x.entities[2].beam_shot = -1; }, true,
         false, false, false, true},
        {"the held ship is lost", [](SpaceBattle& x) { x.entities[2].active = 0; }, true, false, false, false, true},
        {"the craft group is lost", [](SpaceBattle& x) { x.craft_groups[0].active = 0; }, true, false, true, false,
         false},
        {"the target is lost", [](SpaceBattle& x) { x.entities[1].active = 0; }, false, false, false, false, false},
        {"the lightning ended", [](SpaceBattle& x) { x.shots[LIGHTNING_SHOT_ROW][0].shooter_kind = SHOOTER_NONE; },
         false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpaceBattle x = lightning_battle();
        x.shots[LIGHTNING_SHOT_ROW][0].age = 3;
        LightningBeams l;
        step_lightning_beams(x, l);
        step_lightning_beams(x, l);
        c.change(x);
        step_lightning_beams(x, l);
        const BeamEffect* main = l.shots[0].beams[0].get();
        EXPECT_EQ(main != nullptr, c.shot_beams);
        if (main) {
            EXPECT_EQ(main->life, c.fresh ? -2 : -4);
        }
        const BeamEffect* held = l.entities[2].beam.get();
        EXPECT_EQ(held != nullptr, c.ship_held);
        if (held) {
            EXPECT_EQ(held->life, c.ship_fresh ? -2 : -4);
        }
        EXPECT_EQ(l.craft[0].beam != nullptr, c.craft_held);
    }
}

class LightningFrame : public BattleDrawWorld {};

// Luminance of a pixel.
int light_of(uint32_t p) { return int(p & 255) + int(p >> 8 & 255) + int(p >> 16 & 255); }

// Through the battle's step and draw: the lightning from an own ship to an enemy lights a band
// along the way between them, a ribbon many pixels wide where a line would be one or two.
TEST_F(LightningFrame, TheLightningIsDrawnAsBeamsBetweenShooterAndTarget)
{
    Vec3 from, to;
    auto frame = [&](bool live) {
        const int a = fleet(2, 2), d = fleet(1, 2);
        EXPECT_EQ(start({a, d}), 0);
        SpaceBattle& b = show_slot_zero();
        int shooter = -1, target = -1;
        for (int i = 0; i < b.entity_count; ++i) {
            if (!b.entities[static_cast<size_t>(i)].active) continue;
            int& pick = b.entities[static_cast<size_t>(i)].side == 1 ? shooter : target;
            if (pick < 0) pick = i;
        }
        EXPECT_GE(shooter, 0);
        EXPECT_GE(target, 0);
        // Two ships across the view, 40 apart, the camera looking at the middle from the side.
        b.entities[static_cast<size_t>(shooter)].position = {0, -20, 0};
        b.entities[static_cast<size_t>(target)].position = {0, 20, 0};
        for (int i = 0; i < b.entity_count; ++i)
            if (i != shooter && i != target) b.entities[static_cast<size_t>(i)].position = {0, 0, 300};
        from = b.entities[static_cast<size_t>(shooter)].position;
        to = b.entities[static_cast<size_t>(target)].position;
        if (live) {
            b.shots[LIGHTNING_SHOT_ROW].resize(std::max<size_t>(1, b.shots[LIGHTNING_SHOT_ROW].size()));
            BattleShot& s = b.shots[LIGHTNING_SHOT_ROW][0];
            s = BattleShot{};
            s.weapon_type = 12;
            s.side = 1;
            s.count = 1;
            s.shooter_kind = SHOOTER_ENTITY;
            s.shooter = shooter;
            s.target = target;
            s.target_kind = 0;
            s.position = from;
        }
        BattleCamera& c = battle_screen.cameras[0];
        c.target = {};
        c.distance = 70;
        c.pitch = -0.4f;
        c.yaw = 1.5708f;
        mouse_x = 10, mouse_y = 10;
        battle_scene_hooks.step(b, true);
        draw_space_battles();
        return starmap_scene::back_buffer_pixels();
    };
    const auto [without, with] = frames_without_and_with(frame, "lightning");
    float x0, y0, x1, y1;
    ASSERT_TRUE(battle_point_on_screen(from, x0, y0));
    ASSERT_TRUE(battle_point_on_screen(to, x1, y1));
    ASSERT_GT(std::hypot(x1 - x0, y1 - y0), 100) << "the two ships stand apart on screen";
    // The way runs down the screen. Across it, at a quarter, the middle and three quarters, the
    // lit band is many pixels wide over ten rows.
    ASSERT_LT(std::fabs(x1 - x0), 10);
    for (float t : {0.25f, 0.5f, 0.75f}) {
        SCOPED_TRACE(t);
        const int cx = int(x0 + (x1 - x0) * t), cy = int(y0 + (y1 - y0) * t);
        int lit = 0;
        for (int yy = cy - 5; yy < cy + 5; ++yy)
            for (int xx = std::max(0, cx - 40); xx < std::min(640, cx + 40); ++xx) {
                const size_t k = size_t(yy) * 640 + size_t(xx);
                if (light_of(with[k]) > light_of(without[k]) + 60) ++lit;
            }
        EXPECT_GT(lit, 10 * 6) << "a ribbon, not a line";
    }
}

} // namespace
