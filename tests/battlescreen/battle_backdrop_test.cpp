// The galaxy behind a shown battle: the battle sits in the star map's scene at galaxy scale,
// the fly-in rescales it without a jump on the screen, the galaxy fades with the distance, and
// after the fly-out the star map's scene is as the battle found it.
#include "battle_frame_fixture.h"
#include "battlescreen/battle_backdrop.h"
#include "battlescreen/battle_scene.h"
#include "battlescreen/battle_screen.h"
#include "battlescreen/battle_view.h"
#include "display/grafika.h"
#include "engine3d/scene.h"
#include "platform/clock.h"
#include "base/screen_state.h"
#include "shell/topbar.h"
#include "starmap/scene.h"
#include "starmap/screen.h"
#include "starmap/starmap.h"

#include <cmath>
#include <set>

using namespace battletest;

namespace {

TEST(GalaxyVisibility, NothingCloseInWholeFarOutAtEitherScale)
{
    struct Case {
        float log_distance; // ln(distance / galaxy unit)
        float v;
    };
    const Case cases[] = {{-3, 0}, {-1.2f, 0}, {0.3f, 0.5f}, {1.8f, 1}, {4, 1}};
    for (float unit : {1.0f, BATTLE_SCENE_RESCALE})
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << "unit " << unit << ", ln " << k.log_distance);
            EXPECT_NEAR(galaxy_visibility_at(unit * std::exp(k.log_distance), unit), k.v, 1e-5f);
        }
    EXPECT_EQ(galaxy_visibility_at(0, 1), 0) << "a camera on the point sees no galaxy";
}

TEST(BattleSceneRescale, TheEngineCameraStaysAndTheWayBackReturns)
{
    battle_backdrop = BattleBackdrop{};
    BattleCamera c;
    c.scale = GALAXY_SCENE_SCALE;
    c.target = {0.01f, 0.2f, -0.3f};
    c.distance = 0.25f;
    const Vec3 eye_target = render_target(c);
    const float eye_distance = render_distance(c);
    const float v = galaxy_visibility_at(c.distance, battle_backdrop.galaxy_unit);

    rescale_battle_scene(c, BATTLE_SCENE_RESCALE);
    EXPECT_EQ(c.scale, 1) << "battle scale exactly";
    EXPECT_NEAR(c.distance, 625, 1e-2f);
    EXPECT_NEAR(render_distance(c), eye_distance, 1e-2f) << "the picture does not jump at the fly-in's end";
    EXPECT_NEAR(render_target(c).y, eye_target.y, 1e-3f);
    EXPECT_NEAR(render_target(c).z, eye_target.z, 1e-3f);
    EXPECT_EQ(c.pan_goal.y, c.target.y);
    EXPECT_NEAR(galaxy_visibility_at(c.distance, battle_backdrop.galaxy_unit), v, 1e-5f);

    rescale_battle_scene(c, GALAXY_SCENE_SCALE);
    EXPECT_NEAR(c.scale, GALAXY_SCENE_SCALE, 1e-9f);
    EXPECT_NEAR(c.distance, 0.25f, 1e-6f);
    EXPECT_NEAR(c.target.z, -0.3f, 1e-6f);
    EXPECT_EQ(battle_backdrop.galaxy_unit, 1);
}

TEST(BattleStarTwinkle, HiddenBehindAWholeGalaxyAndTwinklingWithoutIt)
{
    std::set<int> values;
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(twinkle_transparency(i, 77, 1), 255) << i;
        const int w = twinkle_transparency(i, 77, 0);
        EXPECT_GE(w, 0);
        EXPECT_LE(w, 240) << "a star at its dimmest still shows";
        EXPECT_NEAR(twinkle_transparency(i, 77, 0.5f), 255 - (255 - w) * 0.5f, 1) << i;
        values.insert(w);
    }
    EXPECT_GT(values.size(), 100u) << "stars differ";
    std::set<int> over_time;
    for (int t = 0; t < 360; ++t) over_time.insert(twinkle_transparency(5, t, 0));
    EXPECT_GT(over_time.size(), 20u) << "a star twinkles";

    std::vector<ParticlePoint> stars(3);
    twinkle_battle_stars(stars, 770, 0);
    for (size_t i = 0; i < stars.size(); ++i)
        EXPECT_EQ(stars[i].colour, uint32_t(twinkle_transparency(int(i), 77, 0)) << 24 | 0x646464u);
}

class BackdropScene : public GalaxyBattleWorld {
public:
    // A battle at galaxy point (100, 100), shown: its scene attached, the fly-in not begun.
    bool show_battle_at_100_100()
    {
        int a = fleet(2, 4, 0, 100, 100), d = fleet(1, 3, 0, 100, 100);
        if (start({a, d}) != 0) return false;
        SpaceBattle& b = space_battles[0];
        current_battle_index = 0;
        current_battle = &b;
        current_screen = SCREEN_BATTLE;
        load_space_battle_assets(b, 0);
        return b.scene_attached != 0;
    }
    void flight_after(SpaceBattle& b, int ms)
    {
        battle_scene.flight.from_time = static_cast<int>(platform::tick_count()) - ms;
        step_camera_flight(b);
        update_battle_backdrop(battle_screen.cameras[0]);
    }
};

// A galaxy object's state that the battle changes.
struct Seen {
    Vector3 origin;
    float scale, fade;
    bool overlays_hidden;
    ParticlePoint star;
    float planet_size;
    uint8_t planet_hidden, hud_hidden;
    float planet_transparency;
    int ring_points;
};

Seen seen()
{
    const BoxType* planet = box_of(planet_boxes[0]);
    const BoxType* hud = box_of(hud_box);
    return {galaxy_origin,
            galaxy_scale,
            galaxy_fade,
            galaxy_overlays_hidden,
            background_star_points[7],
            planet ? planet->base.m[0][0] : -1,
            planet ? planet->hidden : uint8_t(9),
            hud ? hud->hidden : uint8_t(9),
            planet ? planet->transparency : -1,
            effect_lists[EFFECT_ZOOM_RING].count};
}

TEST_F(BackdropScene, TheGalaxyStandsRoundTheBattleAndIsWholeAgainAfterTheFlyOut)
{
    ASSERT_TRUE(star_map_scene_alive());
    const Seen before = seen();
    ASSERT_GT(before.planet_size, 0);
    ASSERT_EQ(before.hud_hidden, 0);

    ASSERT_TRUE(show_battle_at_100_100());
    SpaceBattle& b = space_battles[0];
    const BattleCamera& c = battle_screen.cameras[0];

    // At galaxy scale the camera is the star map's, the battle's place its origin.
    EXPECT_EQ(c.scale, GALAXY_SCENE_SCALE);
    EXPECT_FLOAT_EQ(c.distance, 300);
    EXPECT_FLOAT_EQ(c.target.y, 120 - 100);
    EXPECT_FLOAT_EQ(c.target.z, 60 - 100);
    EXPECT_FLOAT_EQ(galaxy_origin.y, 100);
    EXPECT_FLOAT_EQ(galaxy_origin.z, 100);
    EXPECT_FLOAT_EQ(galaxy_scale, BATTLE_SCENE_RESCALE);
    EXPECT_TRUE(galaxy_overlays_hidden);
    EXPECT_EQ(seen().hud_hidden, 1) << "the star map's HUD is not the battle's";
    const ParticlePoint& star = background_star_points[7];
    EXPECT_NEAR(star.y, (before.star.y - 100) * BATTLE_SCENE_RESCALE, 1);
    EXPECT_NEAR(star.size, before.star.size * BATTLE_SCENE_RESCALE, 1e-2f);
    EXPECT_NEAR(seen().planet_size, before.planet_size * BATTLE_SCENE_RESCALE, before.planet_size);

    // The fly-in: the galaxy in full at the start, gone at the battle, which is then at scale 1.
    update_battle_backdrop(c);
    EXPECT_EQ(battle_backdrop.visibility, 1);
    EXPECT_EQ(seen().planet_hidden, 0);
    EXPECT_NEAR(std::hypot(zoom_ring_points[5].y, zoom_ring_points[5].z), 10 * BATTLE_SCENE_RESCALE, 1)
        << "the ring round the battle's place";
    flight_after(b, 40 * 50);
    const float half_way = battle_backdrop.visibility;
    flight_after(b, 80 * 50);
    EXPECT_EQ(battle_scene.flight.flying, 0);
    EXPECT_EQ(c.scale, 1);
    EXPECT_NEAR(c.distance, fly_in_radius(b), 1e-2f);
    EXPECT_EQ(battle_backdrop.visibility, 0);
    EXPECT_GT(half_way, 0);
    update_battle_backdrop(c); // and a frame later
    EXPECT_EQ(seen().planet_hidden, 1) << "a faded galaxy hides its planets";
    EXPECT_EQ(galaxy_fade, 0);

    // The fly-out: back to galaxy scale and to the star map camera.
    begin_leave_flight(b, SCREEN_STARMAP);
    EXPECT_EQ(c.scale, GALAXY_SCENE_SCALE);
    flight_after(b, 80 * 50);
    EXPECT_EQ(requested_screen, SCREEN_STARMAP);
    EXPECT_NEAR(c.distance, 300, 1e-3f);
    EXPECT_NEAR(c.target.y, 20, 1e-3f);
    EXPECT_NEAR(c.target.z, -40, 1e-3f);
    EXPECT_EQ(battle_backdrop.visibility, 1);

    detach_battle_scene(b);
    ASSERT_TRUE(star_map_scene_alive()) << "the detach leaves the star map's scene standing";
    const Seen after = seen();
    EXPECT_EQ(after.origin.x, before.origin.x);
    EXPECT_EQ(after.origin.y, before.origin.y);
    EXPECT_EQ(after.origin.z, before.origin.z);
    EXPECT_EQ(after.scale, before.scale);
    EXPECT_EQ(after.fade, before.fade);
    EXPECT_EQ(after.overlays_hidden, before.overlays_hidden);
    EXPECT_EQ(after.star.y, before.star.y);
    EXPECT_EQ(after.star.z, before.star.z);
    EXPECT_EQ(after.star.size, before.star.size);
    EXPECT_EQ(after.star.colour, before.star.colour);
    EXPECT_NEAR(after.planet_size, before.planet_size, before.planet_size * 1e-4f);
    EXPECT_EQ(after.planet_hidden, before.planet_hidden);
    EXPECT_EQ(after.planet_transparency, before.planet_transparency);
    EXPECT_EQ(after.hud_hidden, before.hud_hidden);
    EXPECT_EQ(after.ring_points, before.ring_points);
}

// While a battle is shown the star map's clocks, effects and panels run on under it: its
// lights circle, its notice fades; detached, only the notice still counts down.
TEST_F(BackdropScene, TheStarMapsClocksRunUnderAnAttachedBattle)
{
    ASSERT_TRUE(show_battle_at_100_100());
    SpaceBattle& b = space_battles[0];
    struct Clocks {
        float ticks, light, panel_phase;
        int effect_steps, notice;
    };
    auto now = [] {
        return Clocks{star_map_ticks, light_clock, star_map_panel_set.phase, effects_step_counter, notice_fade};
    };
    notice_fade = 30;
    struct Case {
        const char* why;
        bool attached;
        int steps;
        float ticks, light, panel_phase;
        int effect_steps, notice_after;
    };
    const Case cases[] = {
        {"attached", true, 10, 10, 0.002f, 0.03f, 10, 20},
        {"detached", false, 10, 0, 0, 0, 0, 10},
        {"the notice stops at 0", false, 15, 0, 0, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.why);
        if (!k.attached) detach_battle_scene(b);
        const Clocks was = now();
        for (int i = 0; i < k.steps; ++i) battle_input_step(b, 0);
        const Clocks is = now();
        EXPECT_FLOAT_EQ(is.ticks - was.ticks, k.ticks);
        EXPECT_NEAR(is.light - was.light, k.light, 1e-5f);
        EXPECT_NEAR(is.panel_phase - was.panel_phase, k.panel_phase, 1e-4f);
        EXPECT_EQ(is.effect_steps - was.effect_steps, k.effect_steps);
        EXPECT_EQ(is.notice, k.notice_after);
    }
}

// Wormhole swirls and end markers belong to the galaxy: seen with it from the star map's
// distance, fading as it fades, and back as they were after the battle.
TEST_F(BackdropScene, WormholeSwirlsShowAndFadeWithTheGalaxy)
{
    install_star_map_fleet_hooks();
    const int w = create_wormhole(92, 104, 108, 96);
    ASSERT_GT(w, 0);
    Wormholes[w].ends[0].zero = Wormholes[w].ends[1].zero = 1;
    current_screen = SCREEN_STARMAP;
    for (int k = 0; k < 60; ++k) update_star_map_effects();
    // Pure red, to be told from everything else on the screen.
    std::vector<WormholeParticle*> lit;
    for (WormholeParticleSystem* s : {&wormhole_swirl_particles, &wormhole_end_particles})
        for (int i = 0; i < s->count; ++i)
            if (s->particles[i].kind != 0 && s->particles[i].size > 0) {
                WormholeParticle& p = s->particles[i];
                p.red = 255, p.green = p.blue = 0;
                lit.push_back(&p);
            }
    ASSERT_GT(lit.size(), 10u);
    std::vector<int> before;
    for (const WormholeParticle* p : lit) before.push_back(p->intensity);

    // The star map looks at the battle's place from 40 galaxy units: the swirls stand out.
    starmap_scene::set_view(100, -100, 560);
    ASSERT_TRUE(show_battle_at_100_100());
    SpaceBattle& b = space_battles[0];

    auto red_pixels = [] {
        int n = 0;
        for (uint32_t p : starmap_scene::back_buffer_pixels()) {
            const int r = int(p >> 16 & 255), g = int(p >> 8 & 255), bl = int(p & 255);
            n += r > 60 && r > 3 * (g + bl);
        }
        return n;
    };
    auto drawn_red = [&](bool shown) {
        std::vector<float> sizes;
        for (WormholeParticle* p : lit) sizes.push_back(p->size), p->size = shown ? p->size : 0;
        draw_space_battles();
        for (size_t k = 0; k < lit.size(); ++k) lit[k]->size = sizes[k];
        return red_pixels();
    };
    draw_space_battles(); // the fly-in begins at the star map's camera
    ASSERT_EQ(battle_backdrop.visibility, 1);
    EXPECT_GT(drawn_red(true) - drawn_red(false), 100) << "the galaxy at battle scale keeps its wormholes' size";
    for (size_t k = 0; k < lit.size(); ++k) EXPECT_EQ(lit[k]->intensity, before[k]) << k;

    fade_galaxy_backdrop(0.5f);
    for (size_t k = 0; k < lit.size(); ++k) EXPECT_NEAR(lit[k]->intensity, before[k] / 2, 1) << k;
    fade_galaxy_backdrop(0);
    for (size_t k = 0; k < lit.size(); ++k) EXPECT_EQ(lit[k]->intensity, 0) << k;

    detach_battle_scene(b);
    for (size_t k = 0; k < lit.size(); ++k) EXPECT_EQ(lit[k]->intensity, before[k]) << "after the battle " << k;
    fleet_view_hooks = FleetViewHooks{};
    WormholeCount = 0;
    free_star_map_effects();
}

} // namespace

// What the battle draws lies under the star map's HUD (the summary panel's callback) and the
// top bar, and under the radar: a battle that covers the whole screen leaves them standing.
namespace painted {
constexpr uint32_t BATTLE = 0xFFFF00FFu, HUD = 0xFF00FF00u, TOP_BAR = 0xFF0000FFu;
void battle(int) { fill_rect_argb(0, 0, 640, 480, BATTLE, 0, 0); }
void hud(int) { fill_rect_argb(20, 420, 60, 40, HUD, 0, 0); }
void top_bar(int) { fill_rect_argb(100, 2, 80, 12, TOP_BAR, 0, 0); }
void hud_over_everything(int) { fill_rect_argb(0, 0, 640, 480, HUD, 0, 0); }
} // namespace painted

TEST_F(BackdropScene, TheBattleIsDrawnUnderThePanelsTheTopBarAndTheRadar)
{
    ASSERT_TRUE(show_battle_at_100_100());
    SpaceBattle& b = space_battles[0];
    flight_after(b, 80 * 50);
    ASSERT_EQ(battle_scene.flight.flying, 0);
    battle_scene.radar_opening = 100;

    // The root's own callback runs after everything in it.
    ASSERT_NE(box_of(battle_root_box()), nullptr);
    set_box_draw_callback(battle_root_box(), painted::battle, 0);
    set_box_draw_callback(hud_box, painted::hud, 0); // the summary panel's
    set_box_draw_callback(top_bar_display_box, painted::top_bar, 0);

    draw_space_battles();
    const std::vector<uint32_t> px = starmap_scene::back_buffer_pixels();
    auto at = [&](int x, int y) { return px[size_t(y) * 640 + size_t(x)] | 0xFF000000u; };
    EXPECT_EQ(at(320, 240), painted::BATTLE) << "the battle covers the screen";
    EXPECT_EQ(at(50, 440), painted::HUD) << "the panels are drawn over the battle";
    EXPECT_EQ(at(140, 8), painted::TOP_BAR) << "the top bar is drawn over the battle";
    // The radar's frame, drawn last: the screen's layers lay a translucent shade over the battle there.
    constexpr uint32_t RADAR_FRAME = 0xFF2878C8u;
    EXPECT_EQ(at(RADAR_LEFT + RADAR_WIDTH / 2, RADAR_TOP), RADAR_FRAME) << "the radar is drawn over the battle";
    EXPECT_EQ(at(RADAR_LEFT, RADAR_TOP + RADAR_HEIGHT / 2), RADAR_FRAME);
}

// The brackets of the selected ships are the battle's drawing too: a panel laid over the whole
// screen hides them.
TEST_F(BackdropScene, TheSelectionBracketsLieUnderThePanels)
{
    ASSERT_TRUE(show_battle_at_100_100());
    SpaceBattle& b = space_battles[0];
    flight_after(b, 80 * 50);
    ASSERT_EQ(battle_scene.flight.flying, 0);
    // The camera on the own ships.
    Vec3 sum{0, 0, 0};
    int own = 0;
    for (int i = 0; i < entity_limit(b); ++i)
        if (const BattleEntity& e = b.entities[size_t(i)]; e.active && e.side == b.local_side)
            sum = {sum.x + e.position.x, sum.y + e.position.y, sum.z + e.position.z}, ++own;
    ASSERT_GT(own, 0);
    battle_screen.cameras[0].target = {sum.x / float(own), sum.y / float(own), sum.z / float(own)};
    auto bright_pixels = [] {
        const std::vector<uint32_t> px = starmap_scene::back_buffer_pixels();
        int n = 0;
        for (int y = 60; y < 380; ++y)
            for (int x = 0; x < 640; ++x) {
                const uint32_t p = px[size_t(y) * 640 + size_t(x)];
                n += (p >> 16 & 255) > 200 && (p >> 8 & 255) > 200 && (p & 255) > 200;
            }
        return n;
    };
    draw_space_battles();
    ASSERT_GT(bright_pixels(), 20) << "the own ships are selected and bracketed on the screen";
    set_box_draw_callback(hud_box, painted::hud_over_everything, 0);
    draw_space_battles();
    EXPECT_EQ(bright_pixels(), 0);
}
