// The star map's galaxy scene on the software device with the sample content: the layer's
// boxes and their order, picking, placement and routes, the per-step update, and damaged or
// missing content.
#include "../gamestate/lockstep_fixture.h"
#include "sent_commands.h"
#include "starmap_scene.h"
#include "display/panels.h"
#include "spacebattle/spacewar.h"
#include "starmap/screen.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "audio/speech.h"
#include "engine3d/screen_layers.h"
#include "gamestate/calendar.h"
#include "gamestate/commands.h"
#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/units.h"
#include "shell/keys.h"
#include "base/screen_state.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/routines.h"
#include "starmap/production_models.h"
#include "story/story.h"

namespace {

class StarMapScene : public ::testing::Test {
protected:
    ot2test::TempDir dir;
    ot2test::CatchFatalErrors fatal;
    void SetUp() override { ASSERT_TRUE(starmap_scene::open_test_galaxy(OT2_SAMPLE_DIR)); }
    void TearDown() override { starmap_scene::close_test_galaxy(); }
    // Entering the star map again: the leave step between gives the slot materials back.
    void build()
    {
        restore_production_slot_materials();
        build_star_map_scene();
        starmap_scene::set_view(0, 0, 300);
    }
};

int box_index(const BoxHandle& h) { return h.xvbp == scene_layer ? h.mb : -1; }

} // namespace

TEST_F(StarMapScene, LayerHoldsTheBoxesInDrawingOrder)
{
    build();
    // The boxes named in the build, in the order they must be drawn.
    std::vector<int> order = {box_index(sphere_box)};
    for (int i = 0; i < HanyBolygo2; ++i)
        for (const BoxHandle* b : {&planet_boxes[i], &planet_cloud_boxes_a[i], &planet_cloud_boxes_b[i]})
            order.push_back(box_index(*b));
    for (const BoxHandle* b : {&glow_layer_box, &star_glow_box, &effects_box, &fleet_container_box, &overlay_box})
        order.push_back(box_index(*b));
    for (const BoxHandle& ring : range_ring_boxes) order.push_back(box_index(ring));
    for (const BoxHandle* b : {&production_container_box, &production_panel_box, &buttons_box, &control_panel_box})
        order.push_back(box_index(*b));
    order.push_back(box_index(shared_layers.background));
    for (auto& slot : space_base_boxes)
        for (const BoxHandle& b : slot) order.push_back(box_index(b));
    for (const BoxHandle* b : {&hud_box, &shared_layers.middle, &menus_box, &shared_layers.front, &final_container_box})
        order.push_back(box_index(*b));
    for (size_t i = 0; i < order.size(); ++i) ASSERT_GE(order[i], 0) << "box " << i << " is not on the scene layer";
    for (size_t i = 1; i < order.size(); ++i) EXPECT_LT(order[i - 1], order[i]) << "box " << i;

    // The HUD's callbacks run in box order: overlay, buttons, HUD, menus.
    std::vector<BoxDrawCallback> callbacks;
    for (const BoxType& b : scene_layer->boxes)
        if (b.callback) callbacks.push_back(b.callback);
    std::vector<BoxDrawCallback> hud;
    for (BoxDrawCallback c : callbacks)
        if (c == draw_planet_overlay_panel || c == draw_star_map_buttons || c == draw_star_map_hud ||
            c == draw_star_map_menus)
            hud.push_back(c);
    const std::vector<BoxDrawCallback> expected = {draw_planet_overlay_panel, draw_star_map_buttons, draw_star_map_hud,
                                                   draw_star_map_menus};
    EXPECT_EQ(hud, expected);
    EXPECT_EQ(box_of(glow_layer_box)->callback, draw_star_map_glow);
    EXPECT_EQ(box_of(effects_box)->callback, draw_wormhole_particles);
    EXPECT_EQ(box_of(effects_box)->particle_list_count, EFFECT_LIST_COUNT);
    EXPECT_EQ(box_of(star_glow_box)->particle_list_count, STAR_GLOW_LIST_COUNT);
}

TEST_F(StarMapScene, PlanetsFillTheirKindsStarListsAndOrbits)
{
    build();
    for (int k = 0; k < 8; ++k) EXPECT_EQ(star_glow_lists[k].count, k < 4 ? 2 : 1) << "kind " << k + 1;
    const BolygoTipus& p = Bolygok[10];
    const PlanetOrbit& o = planet_orbits[9];
    EXPECT_FLOAT_EQ(o.spin_rate, float(p.SpinSpeed) / 100);
    EXPECT_FLOAT_EQ(o.radius, float(p.Dist) / 20 + 2);
    EXPECT_FLOAT_EQ(o.period, float(p.Speed) / 100 + 0.1f);
    EXPECT_FLOAT_EQ(planet_glow_size[9], float(p.csillagmeret / 2));
    const ParticlePoint& star = star_glow_lists[p.pFelszin - 1].points[planet_star_index[9]];
    EXPECT_FLOAT_EQ(star.y, p.px);
    EXPECT_FLOAT_EQ(star.z, p.py);
    EXPECT_EQ(star.colour, uint32_t(p.szin));
    // Entering again gives the same scene: no count carries over.
    build();
    for (int k = 0; k < 8; ++k) EXPECT_EQ(star_glow_lists[k].count, k < 4 ? 2 : 1);
}

// A terraformed planet's star point moves to the list of its new class, keeping its place
// and colour; the other planets' points stay where they are shown.
TEST_F(StarMapScene, ATerraformedPlanetsStarMovesToItsNewClassList)
{
    build();
    install_star_map_screen_hooks();
    ASSERT_NE(star_map_hooks.planet_classes_changed, nullptr);
    int counts[8];
    for (int k = 0; k < 8; ++k) counts[k] = star_glow_lists[k].count;
    BolygoTipus& p = Bolygok[10];
    const int from = p.pFelszin - 1, to = (from + 3) % 8;
    p.pFelszin = static_cast<uint8_t>(to + 1);
    star_map_hooks.planet_classes_changed();
    EXPECT_EQ(star_glow_lists[from].count, counts[from] - 1);
    EXPECT_EQ(star_glow_lists[to].count, counts[to] + 1);
    for (int i = 1; i <= HanyBolygo2; ++i) {
        const BolygoTipus& q = Bolygok[i];
        const ParticleList& list = star_glow_lists[q.pFelszin - 1];
        ASSERT_LT(planet_star_index[i - 1], list.count) << "planet " << i;
        const ParticlePoint& star = list.points[planet_star_index[i - 1]];
        EXPECT_FLOAT_EQ(star.y, q.px) << "planet " << i;
        EXPECT_FLOAT_EQ(star.z, q.py) << "planet " << i;
        EXPECT_EQ(star.colour, uint32_t(q.szin)) << "planet " << i;
    }
}

// A terraformed planet shows its new surface at the next frame, in the box it had, at the size
// of its record; the other planets keep their models. A scene built again agrees.
TEST_F(StarMapScene, ATerraformedPlanetShowsTheModelOfItsNewClassAtTheNextFrame)
{
    build();
    install_star_map_screen_hooks();
    for (int k = 0; k < 8; ++k) ASSERT_NE(planet_models[k], nullptr) << "kind " << k + 1;
    BolygoTipus& p = Bolygok[10];
    const int from = p.pFelszin - 1, to = (from + 3) % 8;
    ASSERT_NE(planet_models[from], planet_models[to]);
    const BoxHandle before = planet_boxes[9];
    p.pFelszin = static_cast<uint8_t>(to + 1);
    star_map_hooks.planet_classes_changed();
    draw_planets_in_orbit();
    const BoxType* b = box_of(planet_boxes[9]);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(planet_boxes[9].mb, before.mb) << "the planet keeps its place in the drawing order";
    EXPECT_EQ(b->model, planet_models[to]);
    EXPECT_FALSE(b->hidden);
    for (int i = 1; i <= HanyBolygo2; ++i)
        EXPECT_EQ(box_of(planet_boxes[i - 1])->model, planet_models[Bolygok[i].pFelszin - 1]) << "planet " << i;
    float k[3];
    model_axis_scales(planet_models[to], (float(p.bolygomeret) / 200000.0f + 0.002f) / 8, k);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(b->base.m[r][c], r == c ? k[r] : 0.0f) << r << c;
    const ModelNode* refitted = b->model;
    build();
    EXPECT_EQ(box_of(planet_boxes[9])->model, refitted) << "entering again builds the same";
}

// On screen: the planet drawn close up shows the colours of its new surface at the next frame,
// those that entering the star map again shows, and not its old ones.
TEST_F(StarMapScene, ATerraformedPlanetLooksItsNewSurfaceAtOnce)
{
    build();
    install_star_map_screen_hooks();
    current_sprite_table = star_map_sprites;
    BolygoTipus& p = Bolygok[10];
    // The mean colour of the planet's middle, 41 x 41 pixels, drawn close up.
    auto close_up = [&](const char* name) {
        float x, y;
        planet_orbit_position(10, x, y);
        starmap_scene::set_view(x, -y, 598);
        planet_spin_clock = 0; // every close-up at the same turn of the planet
        update_star_map_frame();
        draw_planets_in_orbit();
        draw_star_map_view();
        if (const char* folder = std::getenv("OT2_RENDER_BMP"))
            starmap_scene::save_bmp(std::string(folder) + "/" + name);
        const std::vector<uint32_t> px = starmap_scene::back_buffer_pixels();
        std::array<int, 3> mean{};
        for (int yy = 230; yy <= 270; ++yy)
            for (int xx = 300; xx <= 340; ++xx)
                for (int c = 0; c < 3; ++c) mean[size_t(c)] += int(px[size_t(yy) * 640 + size_t(xx)] >> (8 * c) & 255);
        for (int& m : mean) m /= 41 * 41;
        return mean;
    };
    const std::array<int, 3> before = close_up("terraform_before.bmp");
    p.pFelszin = static_cast<uint8_t>((p.pFelszin - 1 + 3) % 8 + 1);
    star_map_hooks.planet_classes_changed();
    const std::array<int, 3> after = close_up("terraform_after.bmp");
    build();
    const std::array<int, 3> entered = close_up("terraform_entered.bmp");
    int moved = 0;
    for (size_t c = 0; c < 3; ++c) {
        EXPECT_NEAR(after[c], entered[c], 4) << "channel " << c;
        moved = std::max(moved, std::abs(before[c] - entered[c]));
    }
    EXPECT_GT(moved, 12) << "the two surfaces look apart";
    free_star_map_effects();
}

TEST_F(StarMapScene, ProductionSlotsBindTheirNamedBoxes)
{
    const int expected[32] = {9,  8,  11, 10, 17, 16, 19, 18, 25, 24, 27, 26, 33, 32, 35, 34,
                              13, 12, 15, 14, 21, 20, 23, 22, 29, 28, 31, 30, 37, 36, 39, 38};
    for (int s = 0; s < 32; ++s) EXPECT_EQ(production_slot_box_number(s), expected[s]) << "slot " << s;
    build();
    for (int s = 0; s < 32; ++s) {
        const BoxType* b = box_of(production_slot_boxes[s]);
        ASSERT_NE(b, nullptr) << "slot " << s;
        char name[16];
        std::snprintf(name, sizeof name, "Group%02d", expected[s]);
        EXPECT_STREQ(b->name, name);
        // The slot's mesh draws with a private material copy the mesh never frees.
        BoxHandle mesh;
        ASSERT_TRUE(get_sub_handle(production_slot_boxes[s], mesh, 0));
        XVMStruct* m = nullptr;
        get_model_material_pointer(mesh, m);
        EXPECT_EQ(m, &production_slot_materials[s]);
        EXPECT_EQ(production_slot_materials[s].owned, 0);
        EXPECT_NE(production_slot_base_materials[s], nullptr);
    }
}

TEST_F(StarMapScene, OptionsDecideRingsAndCloudDensity)
{
    show_radar_ranges = 0;
    fog_resolution = 0;
    build();
    for (const BoxHandle& ring : range_ring_boxes) EXPECT_FALSE(ring.set());
    EXPECT_EQ(effect_lists[EFFECT_CLOUDS_1].count, 0);
    EXPECT_EQ(effect_lists[EFFECT_CLOUDS_2].count, 0);
    draw_planets_in_orbit(); // shows no ring it does not have
    show_radar_ranges = 1;
    fog_resolution = 2;
    build();
    EXPECT_EQ(effect_lists[EFFECT_CLOUDS_1].count, 100);
    EXPECT_TRUE(range_ring_boxes[399].set());
}

TEST_F(StarMapScene, OwnFleetOnAPlanetCyclesFleetPlanetFleet)
{
    build();
    const BolygoTipus& p = Bolygok[3];
    const int own = create_fleet("Own", 1, 0, p.px, p.py, 1);
    float x, y;
    ASSERT_TRUE(galaxy_point_to_screen(p.px, p.py, x, y));
    int kind = -1, current = 0;
    const int expected[3][2] = {{own, 2}, {3, 1}, {own, 2}};
    for (const auto& e : expected) {
        const int picked = pick_fleet_at_point(x + 2, y, 1, current, kind, false, false);
        EXPECT_EQ(picked, e[0]);
        EXPECT_EQ(kind, e[1]);
        current = kind == 2 ? picked : -picked;
    }
    // Far from everything nothing is picked.
    EXPECT_EQ(pick_fleet_at_point(x + 200, y + 200, 1, 0, kind, false, false), 0);
    EXPECT_EQ(kind, 0);
}

TEST_F(StarMapScene, TargetPickSkipsOwnFriendlyAndUnownedObjects)
{
    build();
    // Planet 3 is ours, 1 unowned, 2 foreign (and friendly in the second case).
    for (int planet : {1, 2, 3}) {
        float x, y;
        ASSERT_TRUE(galaxy_point_to_screen(Bolygok[planet].px, Bolygok[planet].py, x, y));
        int kind = -1;
        const int picked = pick_fleet_at_point(x, y, 0.5f, 0, kind, true, true);
        EXPECT_EQ(picked, planet == 2 ? 2 : 0) << "planet " << planet;
    }
    Bolygok[2].pBarat = 1;
    float x, y;
    ASSERT_TRUE(galaxy_point_to_screen(Bolygok[2].px, Bolygok[2].py, x, y));
    int kind = -1;
    EXPECT_EQ(pick_fleet_at_point(x, y, 0.5f, 0, kind, true, true), 0);
    // The own-planet pick takes the nearest own planet within at least 15 units.
    EXPECT_EQ(pick_planet_at_point(x, y, 1, kind), 0);
    ASSERT_TRUE(galaxy_point_to_screen(Bolygok[3].px, Bolygok[3].py, x, y));
    EXPECT_EQ(pick_planet_at_point(x + 10, y, 1, kind), 3);
    EXPECT_EQ(kind, 1);
}

TEST_F(StarMapScene, HeavyOwnFleetStillWinsThePick)
{
    build();
    const BolygoTipus& p = Bolygok[4];
    const int foreign = create_fleet("Foreign", 2, 0, p.px, p.py, 1);
    const int own = create_fleet("Own", 1, 0, p.px, p.py, 1);
    Flottak[foreign].fLathato[1] = 1;
    Flottak[own].fShips = 300000; // a key of 3.1e9 does not fit 32 bits
    float x, y;
    ASSERT_TRUE(galaxy_point_to_screen(p.px, p.py, x, y));
    int kind = -1;
    EXPECT_EQ(pick_fleet_at_point(x, y, 1, 0, kind, false, false), own);
    EXPECT_EQ(pick_fleet_at_point(x, y, 1, own, kind, false, false), foreign);
    EXPECT_GT(fleet_pick_key(own), fleet_pick_key(foreign));
}

TEST_F(StarMapScene, HullClassesOutsideTheTableAreRefused)
{
    for (int hull : {-1, 0, 24, 1000}) EXPECT_EQ(star_map_model_row(hull), nullptr) << hull;
    ASSERT_NE(star_map_model_row(5), nullptr);
    EXPECT_STREQ(star_map_model_row(5)->file, "romb70.xvb");
    EXPECT_EQ(star_map_model_row(23)->folder_kind, 3);
    // A space base design whose hull is not one of the three base models shows nothing.
    EN = 1;
    TervTipus designs[3] = {};
    designs[1].tAlapTalalmany = 78;
    designs[2].tAlapTalalmany = 80;
    TervTipus* saved = Tervek[1];
    const int saved_count = DesignCount[1];
    Tervek[1] = designs;
    DesignCount[1] = 2;
    EXPECT_EQ(space_base_model_kind(1, 1), 1);
    EXPECT_EQ(space_base_model_kind(1, 2), -1);
    EXPECT_EQ(space_base_model_kind(1, 3), -1);
    Tervek[1] = saved;
    DesignCount[1] = saved_count;
}

TEST_F(StarMapScene, PlanetsMoveOnTheirOrbitsAndUnknownOnesHide)
{
    build();
    Bolygok[5].pFelderites[1] = 0;
    StarmapPlanetKering = 3.0f;
    draw_planets_in_orbit();
    for (int i : {2, 7}) {
        const PlanetOrbit& o = planet_orbits[i - 1];
        const float a = 3.0f / o.period;
        Vector3 at;
        get_box_position(planet_boxes[i - 1], at);
        // Boxes keep their position in 1024ths of a world unit.
        EXPECT_NEAR(at.y * 1024, Bolygok[i].px - o.radius * std::sin(a), 1e-2) << i;
        EXPECT_NEAR(at.z * 1024, Bolygok[i].py + o.radius * std::cos(a), 1e-2) << i;
        EXPECT_FALSE(box_of(planet_boxes[i - 1])->hidden);
    }
    EXPECT_TRUE(box_of(planet_boxes[4])->hidden);
    EXPECT_TRUE(box_of(planet_cloud_boxes_b[4])->hidden);
    const ParticlePoint& unknown = star_glow_lists[Bolygok[5].pFelszin - 1].points[planet_star_index[4]];
    EXPECT_EQ(unknown.size, 0);
    const ParticlePoint& known = star_glow_lists[Bolygok[6].pFelszin - 1].points[planet_star_index[5]];
    EXPECT_FLOAT_EQ(known.size, planet_glow_size[5]);
    cheat_mode = 1;
    draw_planets_in_orbit();
    EXPECT_FALSE(box_of(planet_boxes[4])->hidden);
}

TEST_F(StarMapScene, SeenWormholeFleetMakesItsEndKnown)
{
    build();
    WormholeCount = 1;
    Wormholes[1] = WormholeRecord{};
    const int end_fleet = create_fleet("Gate", 9, 0, 10, 10, 0);
    Flottak[end_fleet].display_flags |= fWormhole;
    Wormholes[1].ends[0].fleet = int16_t(end_fleet);
    Flottak[end_fleet].fLathato[1] = 0;
    place_moving_fleets();
    EXPECT_EQ(Wormholes[1].ends[0].zero, 0);
    Flottak[end_fleet].fLathato[1] = 1;
    place_moving_fleets();
    EXPECT_EQ(Wormholes[1].ends[0].zero, 1);
    EXPECT_TRUE(Flottak[end_fleet].display_flags & fMindigLathato);
    EXPECT_EQ(Wormholes[1].ends[1].zero, 0) << "the other end has no fleet";
    WormholeCount = 0;
}

TEST_F(StarMapScene, CameraFlightLastsNineFrames)
{
    build();
    star_map_ui.view_flight_active = true;
    star_map_ui.view_flight_steps = 8;
    star_map_ui.view_target_zoom = 500;
    star_map_ui.view_target_x = 100;
    StarmapZoom = 300;
    for (int frame = 1; frame <= 9; ++frame) {
        EXPECT_TRUE(star_map_ui.view_flight_active) << "before frame " << frame;
        draw_star_map_view();
    }
    EXPECT_FALSE(star_map_ui.view_flight_active);
    EXPECT_NEAR(StarmapZoom, 500 - 200 / 512.0f, 1e-3);
    EXPECT_NEAR(StarmapXStart, 100 - 100 / 512.0f, 1e-3);
}

TEST_F(StarMapScene, DeferredSwitchFollowsOneStepAfterTheViewsClose)
{
    build();
    requested_screen = 0;
    star_map_ui.deferred_screen = 7;
    star_map_ui.fleet_transfer_open = true;
    apply_pending_screen_switch();
    EXPECT_EQ(requested_screen, 0);
    star_map_ui.fleet_transfer_open = false;
    apply_pending_screen_switch();
    EXPECT_EQ(requested_screen, 0) << "the request follows one step later";
    apply_pending_screen_switch();
    EXPECT_EQ(requested_screen, 7);
    // A battle the player entered and that is not over: back to it, whatever was asked for.
    requested_screen = 0;
    battle_screen_open = 1;
    battle_exit_screen = SCREEN_RESEARCH;
    star_map_ui.deferred_screen = 7;
    apply_pending_screen_switch();
    EXPECT_EQ(requested_screen, 11);
    EXPECT_EQ(battle_exit_screen, 0);
    EXPECT_EQ(star_map_ui.deferred_screen, 0);
    battle_screen_open = 0;
    // Over: the screen asked for from the battle opens, once the views are closed.
    requested_screen = 0;
    battle_exit_screen = SCREEN_RESEARCH;
    star_map_ui.fleet_transfer_open = true;
    apply_pending_screen_switch();
    EXPECT_EQ(battle_exit_screen, SCREEN_RESEARCH) << "kept while a view is open";
    star_map_ui.fleet_transfer_open = false;
    for (int k = 0; k < 3; ++k) apply_pending_screen_switch();
    EXPECT_EQ(requested_screen, SCREEN_RESEARCH);
    EXPECT_EQ(battle_exit_screen, 0);
    // The options screen's return to a battle goes through the star map.
    requested_screen = 0;
    set_star_map_pending_switch(11);
    apply_pending_screen_switch();
    EXPECT_EQ(requested_screen, 11);
    requested_screen = 0;
    set_star_map_pending_switch(0);
    apply_pending_screen_switch();
    EXPECT_EQ(requested_screen, 0);
}

TEST_F(StarMapScene, EnteringLoadsTheUnitBodiesAndTheHiddenPlanetInfoModel)
{
    restore_production_slot_materials();
    for (ModelNode*& m : ground_unit_models) m = nullptr;
    enter_star_map_screen();
    for (int i = 0; i < GROUND_UNIT_KINDS; ++i) EXPECT_NE(ground_unit_models[i], nullptr) << i;
    ASSERT_NE(planet_info_model, nullptr);
    const BoxType* info = box_of(planet_info_box);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->hidden, 1) << "shown only while a planet is selected";
    EXPECT_NE(info->flags & 0x2000000u, 0u);
    leave_star_map_screen();
}

TEST_F(StarMapScene, StarFieldIsMadeOncePerGame)
{
    star_field_generated = false;
    build();
    std::vector<float> first;
    for (const ParticlePoint& p : background_star_points) first.push_back(p.y);
    const uint32_t cloud = cloud_points_2[7].colour;
    background_star_points[3].y += 1000; // a second entry keeps what is there
    build();
    EXPECT_EQ(background_star_points[3].y, first[3] + 1000);
    star_field_generated = false;
    build();
    for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(background_star_points[i].y, first[i]) << i;
    EXPECT_EQ(cloud_points_2[7].colour, cloud);
    // Twinkle: a galaxy faded to 0 shows every star at the least visible alpha.
    galaxy_fade = 0;
    for (int k = 0; k < 4; ++k) twinkle_star_field();
    for (const ParticlePoint& p : background_star_points) ASSERT_EQ(p.colour >> 24, 255u);
    galaxy_fade = 1;
}

TEST_F(StarMapScene, MissingAndDamagedContentIsLoggedNotFatal)
{
    // A folder without the star map's models, and a damaged planet package.
    ot2test::TempDir empty;
    std::filesystem::create_symlink(std::string(OT2_SAMPLE_DIR) + "/screen", "screen");
    std::filesystem::create_directories("vector/starmap");
    ot2test::write_file("vector/starmap/b00.xv", std::string(200, '\x7f'));
    std::filesystem::create_directories("textures/starmap");
    ot2test::write_file("textures/starmap/felho2.bmp", "BM" + std::string(60, '\x01'));
    ot2test::write_file("textures/starmap/n1.bmp", "");
    model_load_refusals = 0;
    build_star_map_scene();
    EXPECT_GT(model_load_refusals, 0);
    EXPECT_FALSE(box_of(planet_boxes[0]) && box_of(planet_boxes[0])->model) << "no model, an empty box";
    EXPECT_TRUE(overlay_box.set()) << "the scene is built without the models";
    starmap_scene::set_view(0, 0, 300);
    draw_star_map_view();
    EXPECT_NE(model_load_last_refusal.find("b00"), std::string::npos) << model_load_last_refusal;
}

TEST_F(StarMapScene, DrawsAGalaxyOfStarsPlanetsFleetsAndClouds)
{
    starmap_scene::make_galaxy(60);
    star_field_generated = false;
    build();
    for (int i = 0; i < 8; ++i) {
        const int f = create_fleet("Fleet", 1 + i % 3, 0, Bolygok[i * 5 + 1].px + 4, Bolygok[i * 5 + 1].py, 1);
        Flottak[f].fLathato[1] = 1;
        Flottak[f].display_flags |= fNeveLatszik;
        Flottak[f].fMozgasTipus = 1;
        Flottak[f].fCelX = Bolygok[i * 5 + 3].px, Flottak[f].fCelY = Bolygok[i * 5 + 3].py;
    }
    current_sprite_table = star_map_sprites;
    // A known wormhole swirls at both ends, with arrows between them.
    install_star_map_fleet_hooks();
    const int w = create_wormhole(-120, 60, 90, -100);
    ASSERT_GT(w, 0);
    Wormholes[w].ends[0].zero = Wormholes[w].ends[1].zero = 1;
    for (int k = 0; k < 100; ++k) update_star_map_effects();
    int swirling = 0;
    for (int i = 0; i < wormhole_swirl_particles.count; ++i)
        swirling += wormhole_swirl_particles.particles[i].kind == -1;
    EXPECT_GT(swirling, 20);
    starmap_scene::set_view(0, 0, 250);
    for (int k = 0; k < 4; ++k) {
        update_star_map_frame();
        draw_planets_in_orbit();
        draw_star_map_view();
    }
    if (const char* folder = std::getenv("OT2_RENDER_BMP"))
        starmap_scene::save_bmp(std::string(folder) + "/starmap.bmp");
    // Lit pixels and their spread of colours: stars, clouds, markers and arrows.
    const std::vector<uint32_t> px = starmap_scene::back_buffer_pixels();
    int lit = 0;
    std::vector<uint32_t> colours;
    for (uint32_t p : px)
        if (p & 0xe0e0e0u) ++lit, colours.push_back(p & 0xf0f0f0u);
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    EXPECT_GT(lit, int(px.size() / 50));
    EXPECT_GT(colours.size(), 200u);
    WormholeCount = 0;
    free_star_map_effects();
}

// The map renders without clearing the screen: its sky shells must overdraw every pixel, or
// the additive clouds pile up frame after frame into white.
TEST_F(StarMapScene, SkyOverdrawsWhatTheLastFrameLeft)
{
    starmap_scene::make_galaxy(30);
    star_field_generated = false;
    build();
    current_sprite_table = star_map_sprites;
    for (const float zoom : {250.0f, 580.0f}) {
        starmap_scene::set_view(0, 0, zoom);
        ASSERT_EQ(platform::surface_fill(back_buffer, nullptr, 0x00FF00FFu), 0);
        update_star_map_frame();
        draw_star_map_view();
        int left = 0;
        for (uint32_t p : starmap_scene::back_buffer_pixels())
            left += (p >> 16) >= 0xF0 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) >= 0xF0;
        EXPECT_EQ(left, 0) << "zoom " << zoom;
    }
    free_star_map_effects();
}

// Story 815's triangle glows on the map while its flag is set, red once a fleet was lost in it;
// corners a damaged save left unusable draw nothing.
TEST_F(StarMapScene, TheStorysTriangleGlowsWhileItIsOn)
{
    starmap_scene::make_galaxy(1);
    star_field_generated = false;
    build();
    current_sprite_table = star_map_sprites;
    starmap_scene::set_view(0, 0, 250);
    const StoryAdatRecord saved = StoryAdat;
    StoryAdat.TriangleX[0] = -70, StoryAdat.TriangleY[0] = -50;
    StoryAdat.TriangleX[1] = 70, StoryAdat.TriangleY[1] = -50;
    StoryAdat.TriangleX[2] = 0, StoryAdat.TriangleY[2] = 70;
    struct Case {
        int32_t on, second;
        float corner;
        bool glows, red;
    } cases[] = {
        {0, 0, 0, false, false},  {1, 0, 0, true, false}, {1, 1, 0, true, true},
        {0x100, 0, 0, false, false}, // only the flag's byte counts
        {1, 1, NAN, false, false},   {1, 1, 1e30f, false, false},
    };
    auto frame = [] {
        update_star_map_frame();
        draw_star_map_view();
        int grey = 0, red = 0;
        for (uint32_t p : starmap_scene::back_buffer_pixels()) {
            const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
            grey += r > 40 && std::abs(r - g) < 12 && std::abs(r - b) < 12;
            red += r > 40 && r > 2 * g + 20 && r > 2 * b + 20;
        }
        return std::pair{grey, red};
    };
    StoryAdat.TriangleOn = 0;
    const auto [plain_grey, plain_red] = frame();
    for (const Case& c : cases) {
        StoryAdat.TriangleOn = c.on, StoryAdat.TriangleSecond = c.second;
        const float x0 = StoryAdat.TriangleX[0];
        if (c.corner != 0) StoryAdat.TriangleX[0] = c.corner;
        const auto [grey, red] = frame();
        if (const char* folder = std::getenv("OT2_RENDER_BMP"); folder && c.red)
            starmap_scene::save_bmp(std::string(folder) + "/triangle.bmp");
        StoryAdat.TriangleX[0] = x0;
        const int more_grey = grey - plain_grey, more_red = red - plain_red;
        SCOPED_TRACE(testing::Message() << "on " << c.on << " second " << c.second << " corner " << c.corner
                                        << ": grey " << more_grey << " red " << more_red);
        EXPECT_EQ(more_red > 2000, c.red);
        EXPECT_EQ(more_grey > 2000 || more_red > 2000, c.glows);
    }
    StoryAdat = saved;
    free_star_map_effects();
}

namespace {

// A view point (x, y, z) as a world point of the current camera.
void view_to_world(float x, float y, float z, float* out)
{
    Vector3 d{x - world_origin_view.x, y - world_origin_view.y, z - world_origin_view.z}, w;
    matrix_transform_vector(d, w, inverse_view_matrix);
    out[0] = w.x, out[1] = w.y, out[2] = w.z, out[3] = 0;
}

uint32_t pixel_at(int x, int y)
{
    return starmap_scene::back_buffer_pixels()[size_t(y) * size_t(display_width) + size_t(x)];
}

} // namespace

TEST_F(StarMapScene, ArrowsFadeWithTheGalaxyAndClipAtTheEye)
{
    reset_root_scene();
    set_texture_folder("textures/starmap/");
    load_arrow_bitmaps();
    starmap_scene::set_view(0, 0, 300);
    const float from[4] = {0, -60, 0, 0}, to[4] = {0, 60, 0, 0};
    float x, y;
    ASSERT_TRUE(galaxy_point_to_screen(-20, 0, x, y)); // on the shaft
    auto shaft_after = [&](int mode, float fade) {
        render_3d_scene(0, nullptr, nullptr, nullptr, 0); // a black frame
        galaxy_fade = fade;
        draw_3d_arrow(from, to, 0xff60a0e0u, 3, mode);
        galaxy_fade = 1;
        return pixel_at(int(x), int(y));
    };
    const uint32_t full = shaft_after(1, 1);
    ASSERT_NE(full & 0xe0e0e0u, 0u) << "the shaft is drawn";
    const uint32_t half = shaft_after(1, 0.5f);
    for (int shift : {0, 8, 16}) {
        const int f = int(full >> shift & 255), h = int(half >> shift & 255);
        EXPECT_NEAR(h, f / 2, 3) << "channel at " << shift;
    }
    EXPECT_EQ(shaft_after(2, 0), full) << "mode 2 with the galaxy faded out keeps the colour";
    EXPECT_EQ(shaft_after(0, 0.5f), full) << "other modes never fade";

    // Behind the eye nothing is drawn; across it the arrow starts just in front of it.
    platform::RasterRecorder recorder;
    auto draws = [&](float z1, float z2) {
        float a[4], b[4];
        view_to_world(-20, 0, z1, a);
        view_to_world(20, 10, z2, b);
        recorder.calls.clear();
        d3d_device->set_recorder(&recorder);
        draw_3d_arrow(a, b, 0xff808080u, 1, 0);
        d3d_device->set_recorder(nullptr);
        return std::count_if(recorder.calls.begin(), recorder.calls.end(),
                             [](const platform::RasterCall& c) { return c.kind == platform::RasterCall::DRAW; });
    };
    EXPECT_EQ(draws(50, 10), 0);
    EXPECT_EQ(draws(0, 30), 0) << "an end at the eye counts as behind it";
    EXPECT_EQ(draws(-200, -300), 2);
    EXPECT_EQ(draws(40, -300), 2);
}

TEST_F(StarMapScene, DesignGroupsListShipsThenFightersThenUnits)
{
    EN = 1;
    TervTipus designs[5] = {};
    designs[1].tTipus = 2;                         // ground unit
    designs[2].tTipus = 1, designs[2].tVadasz = 1; // fighter
    designs[3].tTipus = 1;                         // ship
    designs[4].tTipus = 1;
    TervTipus* saved = Tervek[1];
    const int saved_count = DesignCount[1];
    Tervek[1] = designs;
    DesignCount[1] = 4;
    reset_unit_tables();
    AktFleet = create_fleet("Mixed", 1, 0, 0, 0, 1);
    const int other = create_fleet("Other", 1, 0, 0, 0, 1);
    const ShipEntry ships[] = {{int16_t(AktFleet), 4, 0, 0}, {int16_t(AktFleet), 2, 0, 0},
                               {int16_t(other), 3, 0, 0},    {int16_t(AktFleet), 3, 0, 0},
                               {int16_t(AktFleet), 4, 0, 0}, {int16_t(AktFleet), ENTRY_FREE, 0, 0}};
    ShipCount = 6;
    for (int i = 0; i < 6; ++i) ShipList[i + 1] = ships[i];
    TankokCount = 2;
    Tankok[1] = UnitEntry{int16_t(AktFleet), 1, 3};
    Tankok[2] = UnitEntry{int16_t(-2), 1, 5};
    build_fleet_design_groups();
    ASSERT_EQ(fleet_design_group_count, 4);
    const int order[4] = {3, 4, 2, 1};
    const int counts[4] = {1, 2, 1, 3};
    for (int g = 0; g < 4; ++g) {
        EXPECT_EQ(fleet_design_groups[g].design, order[g]) << g;
        EXPECT_EQ(fleet_design_groups[g].count, counts[g]) << g;
    }
    EXPECT_EQ(fleet_design_groups[1].members[0], 1);
    EXPECT_EQ(fleet_design_groups[1].members[1], 5);
    EXPECT_EQ(fleet_design_groups[3].members[2], 1) << "a unit entry is listed once per unit";
    EXPECT_TRUE(fleet_design_groups_ready);
    AktFleet = other;
    ShipCount = 0, TankokCount = 0;
    build_fleet_design_groups();
    EXPECT_EQ(fleet_design_group_count, 0);
    free_fleet_design_groups();
    Tervek[1] = saved;
    DesignCount[1] = saved_count;
    reset_unit_tables();
}

// The HUD's panels are drawn at their set's brightness, which the screen's step brings up from
// the reset's 0 (black panels otherwise).
TEST_F(StarMapScene, HudPanelsLightUpOnTheFirstStep)
{
    build();
    reset_panel_set(star_map_panel_set);
    const float phase = star_map_panel_set.phase;
    update_star_map_frame();
    EXPECT_GT(star_map_panel_set.phase, phase);
    for (int n = 0; n < PANEL_COUNT; ++n) EXPECT_GE(star_map_panel_set.brightness[n], 0.9f) << n;
}

TEST_F(StarMapScene, ProductionPanelOpensAndClosesWhenTheSelectionLeaves)
{
    build();
    AktPlanet = 3; // owned by the local empire
    StarmapMode = 1;
    production_panel_open = 0;
    star_map_ui.production_panel_animating = star_map_ui.production_panel_opening = true;
    star_map_ui.production_panel_frame = 0;
    for (int frame = 1; frame <= 12; ++frame) {
        EXPECT_FALSE(production_panel_open) << frame;
        draw_star_map_view();
    }
    EXPECT_TRUE(production_panel_open);
    EXPECT_FALSE(star_map_ui.production_panel_animating);
    EXPECT_FALSE(box_of(production_panel_box)->hidden);
    update_star_map_frame();
    EXPECT_TRUE(production_panel_open) << "an own planet keeps it open";
    StarmapMode = 2;
    screen_transition_active = 0;
    update_star_map_frame();
    EXPECT_FALSE(production_panel_open);
    EXPECT_TRUE(star_map_ui.production_panel_animating);
    EXPECT_FALSE(star_map_ui.production_panel_opening);
    EXPECT_EQ(star_map_ui.production_panel_frame, 17);
    EXPECT_TRUE(screen_transition_active);
    for (int frame = 18; frame <= 30; ++frame) draw_star_map_view();
    EXPECT_FALSE(star_map_ui.production_panel_animating);
    screen_transition_active = 0;
    // A capture without the HUD hides the panel and the control panel.
    transition_capture = true;
    draw_star_map_view();
    EXPECT_TRUE(box_of(production_panel_box)->hidden);
    EXPECT_TRUE(box_of(control_panel_box)->hidden);
    transition_capture = false;
}

TEST_F(StarMapScene, ProductionLineModelsFollowTheHeadItemAndKeepTheirSpin)
{
    build();
    reset_production_line_models();
    reset_design_tables();
    PlayerFaj[1] = 2;
    const int ship = new_design(1, 0);
    Tervek[1][ship].tTipus = 1;
    Tervek[1][ship].tAlap = 5;
    Tervek[1][ship].tEredetiTulaj = 1;
    AktPlanet = 3; // owned by the local empire
    BolygoGyartasTipus& g = Bolygok[3].gyartas;
    g = BolygoGyartasTipus{};
    g.ismetles[0][1] = 1;
    g.ismetles[1][2] = g.orbitba[1][2] = 1;

    // An empty head slot keeps the request.
    line_model_load_0 = 1;
    prepare_production_model();
    EXPECT_EQ(line_model_load_0, 1);
    EXPECT_EQ(line_model_present_0, 0);
    // Markers: the repeat flag in column 3 of every slot row, the to-orbit flag in column 2 of
    // the ground unit rows.
    EXPECT_EQ(production_slot_materials[4 * 1 + 3].texture, production_textures[2]);
    EXPECT_EQ(production_slot_materials[4 * 0 + 3].texture, production_textures[0]);
    EXPECT_EQ(production_slot_materials[4 * 6 + 3].texture, production_textures[2]);
    EXPECT_EQ(production_slot_materials[4 * 6 + 2].texture, production_textures[2]);
    EXPECT_EQ(production_slot_materials[4 * 5 + 2].texture, production_textures[1]);

    g.terv[0][0] = int16_t(ship);
    line_progress_0 = 0;
    prepare_production_model();
    ASSERT_EQ(line_model_present_0, 1);
    EXPECT_EQ(line_model_load_0, 0);
    const BoxType* solid = box_of(line_model_box_0);
    const BoxType* wire = box_of(line_wire_box_0);
    ASSERT_NE(solid, nullptr);
    ASSERT_NE(wire, nullptr);
    EXPECT_FLOAT_EQ(line_progress_0, 0.05f) << "the progress is clamped where it is kept";
    EXPECT_FLOAT_EQ(solid->transparency, 0.95f);
    EXPECT_FLOAT_EQ(wire->transparency, 0.05f);
    EXPECT_NE(wire->flags & 0x40, 0u) << "the copy is a wireframe";

    // A few frames of spin, then the head item changes: the new model keeps the old spin.
    for (int i = 0; i < 5; ++i) prepare_production_model();
    matrix33 spun;
    get_box_rotation_matrix(line_model_box_0, spun);
    line_model_release_0 = line_model_load_0 = 1;
    line_progress_0 = 1;
    prepare_production_model();
    ASSERT_EQ(line_model_present_0, 1);
    matrix33 now;
    get_box_rotation_matrix(line_model_box_0, now);
    const Vector3 axis{0, std::cos(-0.5f), std::sin(-0.5f)};
    BoxHandle probe;
    add_empty_box(production_container, probe);
    set_box_rotation_matrix(probe, spun);
    rotate_box_axis(probe, axis, 0.05f);
    matrix33 expected;
    get_box_rotation_matrix(probe, expected);
    remove_box(probe);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(now.m[r][c], expected.m[r][c], 1e-5f) << r << c;
    EXPECT_FLOAT_EQ(box_of(line_model_box_0)->transparency, 0.05f);

    // A hull class without a model is refused, not loaded.
    Tervek[1][ship].tAlap = 24;
    line_model_release_0 = line_model_load_0 = 1;
    prepare_production_model();
    EXPECT_EQ(line_model_present_0, 0);
    EXPECT_EQ(line_model_load_0, 0);
    reset_design_tables();
}

// A player's first order: a left click selects the own fleet at home, a right click on a
// planet sends it there; the order runs at its tick, the fleet flies and stops in orbit, and
// the map shows it there.
TEST_F(StarMapScene, SelectedFleetSentToAPlanetFliesThereAndStays)
{
    build();
    const int home = 3, target = 7; // own and unowned
    const int fleet = create_fleet("First", 1, 0, Bolygok[home].px, Bolygok[home].py, 0);
    reset_design_tables();
    const int design = new_design(1, 0);
    Tervek[1][design].tTipus = 1;
    Tervek[1][design].tSebesseg = 10; // 3 units a tick
    add_ship_entry(fleet, design);
    // What the test changes goes back however it ends.
    struct Restore {
        uint8_t alive = BirodalomEl[1];
        int32_t speed = IdoSpeed, tick = GameTickCount;
        SpeechBank voices;
        ~Restore()
        {
            BirodalomEl[1] = alive;
            IdoSpeed = speed;
            GameTickCount = tick;
            game_running = 0;
            mouse_pressed = mouse_released = mouse_left_released = mouse_left_down = mouse_right_down = 0;
            mouse_button_down = mouse_all_released = 0;
            clicked_local_zone = -30;
            StarmapMode = 1;
            AktFleet = 0;
            starmap_test::clear_sent();
            reset_design_tables();
            std::swap(voices, star_map_speech);
        }
    } restore;
    BirodalomEl[1] = 1;
    IdoSpeed = 1;
    GameTickCount = 0; // the first tick takes the fleet's speed from its ships
    game_running = 1;  // commands are sent only in a running game
    shift_down = ctrl_down = alt_down = 0;
    // The crew answers as in the program, which registers the voices at start.
    std::swap(restore.voices, star_map_speech);
    register_star_map_speech();
    starmap_test::clear_sent();
    // One run step on the map with the buttons of that step.
    auto press_map = [](float x, float y, bool left, bool right) {
        clicked_local_zone = 53;
        mouse_x = int(std::lround(x)), mouse_y = int(std::lround(y));
        mouse_pressed = left || right;
        mouse_released = mouse_left_released = !left && !right;
        mouse_left_down = left, mouse_right_down = right, mouse_button_down = left || right;
        if (mouse_pressed) mouse_all_released = 1; // every button was up before this press
        run_star_map_screen();
    };
    float fx, fy, px, py;
    ASSERT_TRUE(galaxy_point_to_screen(Bolygok[home].px, Bolygok[home].py, fx, fy));
    ASSERT_TRUE(galaxy_point_to_screen(Bolygok[target].px, Bolygok[target].py, px, py));
    ASSERT_TRUE(px > 20 && px < 620 && py > 20 && py < 460) << "the target lies on the screen";

    press_map(fx + 2, fy, true, false);
    press_map(fx + 2, fy, false, false);
    ASSERT_EQ(StarmapMode, 2);
    ASSERT_EQ(AktFleet, fleet);
    EXPECT_TRUE(starmap_test::sent_commands().empty()) << "selecting changes no shared state";
    press_map(px, py, false, true);
    const std::vector<starmap_test::Sent> sent = starmap_test::sent_commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, CMD_MOVE_FLEET);
    ASSERT_EQ(sent[0].fields.size(), 5u);
    EXPECT_EQ(sent[0].fields[0], fleet);
    EXPECT_EQ(sent[0].fields[1], MOVE_GO);
    EXPECT_EQ(sent[0].fields[2], TARGET_PLANET);
    EXPECT_EQ(sent[0].as_float(3), float(target));
    EXPECT_EQ(Flottak[fleet].fMozgasTipus, MOVE_STAND) << "nothing moves before the order's tick";

    lstest::load_executing_tick(900, new_data.data);
    starmap_test::clear_sent();
    run_star_map_commands();
    ASSERT_EQ(Flottak[fleet].fMozgasTipus, MOVE_GO);

    // Every tick brings it nearer until it stops; the map keeps drawing it where it is.
    auto left_to_go = [&] {
        return std::hypot(Flottak[fleet].fX - Bolygok[target].px, Flottak[fleet].fY - Bolygok[target].py);
    };
    float before = left_to_go();
    int ticks = 0;
    for (; Flottak[fleet].fMozgasTipus != MOVE_STAND && ticks < 500; ++ticks) {
        step_galaxy_tick();
        mouse_x = 320, mouse_y = 240;
        draw_star_map_view();
        ASSERT_TRUE(fleet_in_use(fleet));
        EXPECT_TRUE(star_map_fleet_visible(fleet));
        const float now = left_to_go();
        EXPECT_LT(now, before) << "tick " << ticks;
        before = now;
    }
    EXPECT_GT(ticks, 10) << "it flies, it does not jump";
    EXPECT_LT(ticks, 500) << "it arrives";
    EXPECT_EQ(Flottak[fleet].fX, Bolygok[target].px);
    EXPECT_FLOAT_EQ(Flottak[fleet].fY, Bolygok[target].py + 2) << "in orbit just above the planet";
    EXPECT_EQ(fleet_at_planet(target, 3, false, true, false, false, 0), fleet);

    // On the map its marker sits on the planet, and a click there finds the fleet first.
    float mx, my;
    ASSERT_TRUE(galaxy_point_to_screen(Flottak[fleet].fX, Flottak[fleet].fY, mx, my));
    ASSERT_TRUE(galaxy_point_to_screen(Bolygok[target].px, Bolygok[target].py, px, py));
    EXPECT_NEAR(mx, px, 3);
    EXPECT_NEAR(my, py, 3);
    int kind = -1;
    EXPECT_EQ(pick_fleet_at_point(px, py, 1, 0, kind, false, false), fleet);
    EXPECT_EQ(kind, 2);
}

TEST_F(StarMapScene, LeavingForABattleOrBuildingAgainGivesTheSlotMeshesTheirOwnMaterials)
{
    // The battle builds its own scene and the star map's next build purges the models: a slot
    // mesh that still drew with the shared copy would lose its own material for good.
    for (const bool rebuild_without_leave : {false, true}) {
        SCOPED_TRACE(rebuild_without_leave ? "built again" : "left for a battle");
        restore_production_slot_materials();
        enter_star_map_screen();
        XVMStruct* own[PRODUCTION_SLOTS] = {};
        for (int s = 0; s < PRODUCTION_SLOTS; ++s) own[s] = production_slot_base_materials[s];
        BoxHandle meshes[PRODUCTION_SLOTS];
        for (int s = 0; s < PRODUCTION_SLOTS; ++s) ASSERT_TRUE(get_sub_handle(production_slot_boxes[s], meshes[s], 0));
        if (rebuild_without_leave) {
            build_star_map_scene();
        } else {
            current_screen = 11;
            leave_star_map_screen();
        }
        for (int s = 0; s < PRODUCTION_SLOTS; ++s) {
            ASSERT_NE(own[s], nullptr) << "slot " << s;
            XVMStruct* m = nullptr;
            get_model_material_pointer(meshes[s], m);
            if (rebuild_without_leave) {
                // Bound again, to the same own material.
                EXPECT_EQ(m, &production_slot_materials[s]) << "slot " << s;
                EXPECT_EQ(production_slot_base_materials[s], own[s]) << "slot " << s;
            } else {
                EXPECT_EQ(m, own[s]) << "slot " << s;
                EXPECT_EQ(production_slot_base_materials[s], nullptr) << "slot " << s;
            }
        }
        if (rebuild_without_leave) leave_star_map_screen();
    }
}

// Entering starts the screen's own counters and panels afresh: no split or colonise or
// satellite order is still waited for, the model detail threshold and the view's counters are
// back at their start, and both panel sets start dark.
TEST_F(StarMapScene, EnteringStartsTheScreensCountersAndPanelsAfresh)
{
    restore_production_slot_materials();
    pending_split_count = 2;
    colonise_order_pending = satellite_order_pending = 1;
    lod_base_threshold = 7;
    view_step_counter = 2;
    route_mark_phase = 7;
    for (PanelSet* set : {&star_map_panel_set, &transfer_panels}) {
        set->brightness[0] = 0.9f;
        set->phase = 5;
    }
    enter_star_map_screen();
    EXPECT_EQ(pending_split_count, 0);
    EXPECT_EQ(colonise_order_pending, 0);
    EXPECT_EQ(satellite_order_pending, 0);
    EXPECT_EQ(lod_base_threshold, 1600);
    EXPECT_EQ(view_step_counter, 0);
    EXPECT_EQ(route_mark_phase, 0);
    EXPECT_EQ(transfer_panels.brightness[0], 0);
    EXPECT_EQ(transfer_panels.phase, 0);
    EXPECT_EQ(star_map_panel_set.phase, 0);

    // A split carried out after that finds nothing waited for, and the next split may go.
    const int fleet = create_fleet("Own", 1, 0, 10, 10, 0);
    const int fleets = FleetCount;
    lstest::load_executing_tick(910, std::vector<std::vector<uint8_t>>{lstest::int_command(CMD_SPLIT_FLEET, 1, {fleet})});
    run_star_map_commands();
    ASSERT_EQ(FleetCount, fleets + 1) << "the split ran";
    EXPECT_EQ(pending_split_count, 0);

    // Leaving for another screen takes the HUD boxes out of the scene with the layers.
    const BoxHandle hud = hud_box, menus = menus_box;
    ASSERT_NE(box_of(hud), nullptr);
    ASSERT_NE(box_of(hud)->callback, nullptr);
    current_screen = 3;
    leave_star_map_screen();
    EXPECT_FALSE(hud_box.set());
    EXPECT_FALSE(menus_box.set());
    EXPECT_EQ(box_of(hud)->callback, nullptr);
    EXPECT_EQ(box_of(menus)->callback, nullptr);
    current_screen = 2;
}

// Every way of closing the production panel starts its closing animation and lets the line
// models it shows go with it.
TEST_F(StarMapScene, EveryWayOfClosingTheProductionPanelLetsItsLineModelsGo)
{
    struct Case {
        const char* why;
        void (*close)();
    };
    const Case cases[] = {
        {"leaving the screen", [] {
             current_screen = 3;
             leave_star_map_screen();
         }},
        {"zone 9", [] {
             clicked_local_zone = 9;
             mouse_pressed = 1;
             run_star_map_screen();
             mouse_pressed = 0;
             clicked_local_zone = -30;
         }},
        {"the selection leaving the planet", [] {
             StarmapMode = 2;
             update_star_map_frame();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        build();
        current_screen = 2;
        AktPlanet = 3;
        StarmapMode = 1;
        production_panel_open = 1;
        star_map_ui.production_panel_animating = false;
        line_model_present_0 = 1, line_model_present_1 = 0;
        line_model_release_0 = line_model_release_1 = 0;
        c.close();
        EXPECT_EQ(production_panel_open, 0);
        EXPECT_TRUE(star_map_ui.production_panel_animating);
        EXPECT_FALSE(star_map_ui.production_panel_opening);
        EXPECT_EQ(star_map_ui.production_panel_frame, 17);
        EXPECT_EQ(line_model_release_0, 1) << "the shown model goes";
        EXPECT_EQ(line_model_release_1, 0) << "nothing is shown on the other line";
        current_screen = 2;
        screen_transition_active = 0;
    }
    line_model_present_0 = line_model_release_0 = 0;
}
