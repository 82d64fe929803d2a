// The battle's units in the built view: where the view shows a group, the mouse commands and
// the drag frame through the view's own pick and projection, and the marks of dying units.
#include "built_view.h"

#include "../starmap/sent_commands.h"
#include "gamestate/commands.h"
#include "gamestate/lockstep.h"
#include "shell/keys.h"
#include "surface/colony3d.h"
#include "surface/surface_particles.h"
#include "surfaceview/surface_effects.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

int scorch_marks()
{
    int n = 0;
    for (const SurfaceEffect* e = surface_scorch_list; e; e = e->next) ++n;
    return n;
}

class SurfaceUnitsTest : public BuiltViewTest {
protected:
    void SetUp() override
    {
        BuiltViewTest::SetUp();
        install_surface_view_hooks();
        register_soldier_speech();
        game_running = 1;
        starmap_test::clear_sent();
        release_mouse();
        w = ground_war(1);
        ASSERT_TRUE(w);
    }
    void TearDown() override
    {
        release_mouse();
        game_running = 0;
        starmap_test::clear_sent();
        release_unit_models(true);
        clear_surface_effects(false);
        BuiltViewTest::TearDown();
    }
    static void release_mouse()
    {
        mouse_button_down = mouse_left_down = mouse_right_down = mouse_pressed = mouse_released = 0;
        shift_down = ctrl_down = alt_down = 0;
        surface_view.drag_selecting = false;
    }
    // The camera over cell (100, 100), one frame drawn with the pointer at (x, y).
    void frame_at(int x, int y)
    {
        float wx = 0, wy = 0;
        cell_to_world(100, 100, wx, wy);
        colony_camera.x = wx, colony_camera.y = -wy;
        colony_camera.pitch = -0.9f, colony_camera.heading = 0;
        mouse_x = x, mouse_y = y;
        colony_screen.frame_counter += 1;
        draw_surface_view();
    }
    struct Shown {
        bool on;
        GroupScreenPoint at;
    };
    Shown shown(int slot)
    {
        GroupScreenPoint p;
        const bool on = project_group_model(*w, slot, p);
        return {on, p};
    }
    GrWar* w = nullptr;
};

TEST_F(SurfaceUnitsTest, AClickOnAUnitsModelSelectsItAndARightClickOnTheGroundMovesIt)
{
    const int slot = add_tank_group(*w, 1, 10, 1, 0, false, 100, 100, 0);
    ASSERT_GE(slot, 0);
    w->group(slot)->melyikalap = 3;
    frame_at(320, 240);
    // The view made the unit's model where the rules put the group, and shows it.
    const UnitView* u = unit_view(slot);
    ASSERT_TRUE(u);
    ASSERT_TRUE(box_of(u->body));
    EXPECT_FALSE(u->hidden);
    Vector3 body{};
    get_box_position(u->body, body);
    EXPECT_NEAR(body.y * 1024, w->group(slot)->world_x, 1.0f);
    EXPECT_NEAR(body.z * 1024, w->group(slot)->world_y, 1.0f);
    const auto seen = shown(slot);
    ASSERT_TRUE(seen.on);
    EXPECT_GE(seen.at.radius, 10.0f) << "never less than 10 pixels";
    EXPECT_NEAR(seen.at.x, 320, 60);
    EXPECT_NEAR(seen.at.y, 240, 120);
    // A left press on the model selects it and orders nothing.
    mouse_x = int(seen.at.x), mouse_y = int(seen.at.y);
    mouse_button_down = mouse_left_down = mouse_pressed = 1;
    EXPECT_EQ(handle_unit_commands(seen.at.x, seen.at.y), 0);
    EXPECT_TRUE(w->group(slot)->flags & TG_SELECTED);
    EXPECT_TRUE(starmap_test::sent_commands().empty());
    // Far from the model, a right press on the ground: one move to the picked cell.
    release_mouse();
    frame_at(320, 420);
    ASSERT_TRUE(surface_view.on_ground);
    mouse_button_down = mouse_right_down = mouse_pressed = 1;
    EXPECT_EQ(handle_unit_commands(320, 420), 0);
    const auto sent = starmap_test::sent_commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, CMD_GROUP_MOVE);
    EXPECT_EQ(sent[0].fields, (std::vector<int32_t>{1, slot, surface_view.strike_cell_x, surface_view.strike_cell_y}));
    EXPECT_NE(surface_view.strike_cell_y, 100) << "the pointer's cell, not the unit's";
}

TEST_F(SurfaceUnitsTest, TheDragFrameSelectsTheOwnUnitsInsideItAndIsDrawn)
{
    const int own = add_tank_group(*w, 1, 10, 1, 0, false, 100, 100, 0);
    const int enemy = add_tank_group(*w, 1, 10, 2, 0, false, 103, 100, 0);
    w->present[1] = 1;
    frame_at(320, 240);
    ASSERT_TRUE(shown(own).on && shown(enemy).on);
    // A small frame is a click: nothing framed, nothing drawn.
    surface_view.drag_selecting = true;
    surface_view.drag_start_x = 5, surface_view.drag_start_y = 5;
    mouse_button_down = mouse_left_down = 1;
    frame_at(12, 12);
    EXPECT_FALSE(surface_view.frame_shown);
    EXPECT_FALSE(w->group(own)->flags & TG_SELECTED);
    // Over the whole screen: both inside, only the own one stays.
    frame_at(639, 479);
    EXPECT_TRUE(surface_view.frame_shown);
    EXPECT_TRUE(w->group(own)->flags & TG_SELECTED);
    EXPECT_FALSE(w->group(enemy)->flags & TG_SELECTED);
    EXPECT_TRUE(surface_view.any_group_selected);
    // Letting go ends the frame.
    mouse_left_down = mouse_button_down = 0;
    mouse_released = 1;
    frame_at(639, 479);
    EXPECT_FALSE(surface_view.drag_selecting);
    EXPECT_FALSE(surface_view.frame_shown);
}

TEST_F(SurfaceUnitsTest, AnEnemyMineStaysUnseenAndOffThePick)
{
    const int mine = add_tank_group(*w, 1, 10, 2, 0, false, 100, 100, TG_MINE);
    ASSERT_GE(mine, 0);
    w->group(mine)->flags |= TG_MINE;
    frame_at(320, 240);
    ASSERT_TRUE(unit_view(mine));
    EXPECT_TRUE(unit_view(mine)->hidden);
    EXPECT_FALSE(shown(mine).on);
}

TEST_F(SurfaceUnitsTest, ADyingUnitOrABlastingMineScorchesTheViewedGroundButATurretDoesNot)
{
    struct Case {
        const char* what;
        uint32_t flags;
        int planet;
        int marks;
    };
    const Case cases[] = {
        {"a unit killed on the viewed planet", 0, 1, 1},
        {"a turret", TG_TURRET, 1, 0},
        {"a mine going off", TG_MINE, 1, 1},
        {"a unit on another planet", 0, 2, 0},
    };
    HanyBolygo = 2;
    for (const Case& c : cases) {
        clear_surface_effects(false);
        GrWar* war = ground_war(c.planet);
        ASSERT_TRUE(war) << c.what;
        const int s = add_tank_group(*war, 1, 10, 2, 0, false, 120, 120, 0);
        ASSERT_GE(s, 0) << c.what;
        war->group(s)->flags |= c.flags;
        if (c.flags & TG_MINE)
            remove_tank_group(*war, s);
        else
            while (war->group(s) && !damage_group(*war, s, 1000000, NO_TARGET)) {}
        EXPECT_EQ(scorch_marks(), c.marks) << c.what;
        if (war->group(s)) remove_tank_group(*war, s);
    }
}

TEST_F(SurfaceUnitsTest, ProjectilesFlashWhereTheyAppearAndBurstWhereTheyEnd)
{
    PlanetParticles* pp = planet_particles(1);
    ASSERT_TRUE(pp);
    clear_particles(pp->main);
    spawn_heavy_shot(*w, -100, 50, 60, 40, NO_TARGET, 10);
    update_projectile_particles(*w);
    ASSERT_EQ(pp->main.count(), 1) << "the muzzle flash";
    EXPECT_FLOAT_EQ(pp->main.at(0).x(), 50);
    update_projectile_particles(*w);
    EXPECT_EQ(pp->main.count(), 1) << "a shot in flight adds nothing";
    for (auto& r : w->heavy_shots) r.clear();
    update_projectile_particles(*w);
    EXPECT_EQ(pp->main.count(), 1 + 7) << "the explosion and six sparks";
    update_projectile_particles(*w);
    EXPECT_EQ(pp->main.count(), 8);
    clear_particles(pp->main);
}

TEST_F(SurfaceUnitsTest, ASelectedUnitsRingShrinksInFromFarThenBreathes)
{
    const int slot = add_tank_group(*w, 1, 10, 1, 0, false, 100, 100, 0);
    frame_at(320, 240);
    ASSERT_TRUE(unit_view(slot));
    animate_selection_rings(*w, 0);
    EXPECT_EQ(unit_view(slot)->ring_state, 0) << "not selected: untouched";
    w->group(slot)->flags |= TG_SELECTED;
    float radius = 300;
    int steps = 0;
    for (; steps < 20 && (steps == 0 || unit_view(slot)->ring_state == -1); ++steps) {
        animate_selection_rings(*w, steps);
        radius *= 0.8f;
        EXPECT_FLOAT_EQ(unit_view(slot)->ring_radius, radius) << steps;
        EXPECT_EQ(unit_view(slot)->ring_alpha, std::clamp(int((255 - (radius - 45)) / 3), 0, 255)) << steps;
    }
    // 300 x 0.8^9 = 40.3 is the first radius at or below the breathing circle (37 .. 43).
    EXPECT_EQ(steps, 9);
    animate_selection_rings(*w, 100);
    EXPECT_NEAR(unit_view(slot)->ring_radius, 40, 3.01f);
    // Deselected and selected again: from far out once more.
    w->group(slot)->flags &= ~TG_SELECTED;
    animate_selection_rings(*w, 101);
    w->group(slot)->flags |= TG_SELECTED;
    animate_selection_rings(*w, 102);
    EXPECT_FLOAT_EQ(unit_view(slot)->ring_radius, 240);
}

TEST_F(SurfaceUnitsTest, AMarkerOverABuildingTellsWhatItLacksOnTheOwnPlanetOnly)
{
    const int n = build_on_planet(1, 3, true, 100, 100, 0);
    ASSERT_GT(n, 0);
    const BuildingViewRecord& r = surface_scene.buildings[size_t(n - 1)];
    for (const BoxHandle& m : r.markers) ASSERT_TRUE(box_of(m));
    struct Case {
        const char* what;
        int owner, build_time;
        uint8_t flags;
        bool lightning, worker, cross;
    };
    const Case cases[] = {
        {"working", 1, 0, eAktiv, false, false, false},
        {"no power", 1, 0, eNincsAram, true, false, false},
        {"no workers", 1, 0, 0x40, false, true, false},
        {"switched off", 1, 0, 0x20 | eNincsAram, false, false, true},
        {"no power while building", 1, 50, eNincsAram, false, false, false},
        {"another's planet", 2, 0, 0x20 | eNincsAram, false, false, false},
    };
    for (const Case& c : cases) {
        Bolygok[1].pTulaj = uint8_t(c.owner);
        Buildings[1][n].flags = c.flags;
        Buildings[1][n].eEpIdo = c.build_time;
        update_building_markers(1, n, 10);
        EXPECT_EQ(!box_of(r.markers[0])->hidden, c.lightning) << c.what;
        EXPECT_EQ(!box_of(r.markers[1])->hidden, c.worker) << c.what;
        EXPECT_EQ(!box_of(r.markers[2])->hidden, c.cross) << c.what;
    }
    Bolygok[1].pTulaj = 1;
    // Over the roof.
    Vector3 at{}, body{};
    get_box_position(r.markers[0], at);
    get_box_position(r.body, body);
    EXPECT_LT(at.x, body.x);
}

TEST_F(SurfaceUnitsTest, AGroupBelowHalfItsHitPointsBurns)
{
    PlanetParticles* pp = planet_particles(1);
    ASSERT_TRUE(pp);
    struct Case {
        const char* what;
        int hp;
        uint32_t flags, landing;
        int flames;
    };
    const Case cases[] = {
        {"whole", 100, 0, 0x1, 0},
        {"at half", 50, 0, 0x1, 0},
        {"below half", 49, 0, 0x1, 2},
        {"a damaged mine", 10, TG_MINE, 0x1, 0},
        {"riding its carrier", 10, 0, 0x8, 0},
    };
    for (const Case& c : cases) {
        clear_particles(pp->main);
        const int s = add_tank_group(*w, 1, 10, 1, 0, false, 100, 100, 0);
        TankGroup& g = *w->group(s);
        g.maxhp = 100;
        g.hp.assign(3, 100);
        g.hp[0] = c.hp;
        g.flags |= c.flags;
        g.landing.state = c.landing;
        emit_damaged_group_flames(*w);
        EXPECT_EQ(pp->main.count(), c.flames) << c.what;
        for (int i = 0; i < pp->main.count(); ++i) {
            EXPECT_EQ(pp->main.at(i).kind, 3) << c.what;
            EXPECT_NEAR(pp->main.at(i).x(), g.world_x, 10) << c.what;
        }
        remove_tank_group(*w, s);
    }
    clear_particles(pp->main);
}

TEST(UnitGunRow, FromTheDesignsWeaponParts)
{
    struct Case {
        int first, second, row;
    };
    const Case cases[] = {{0, 0, 17},     {156, 170, 17}, {157, 0, 18}, {0, 157, 18}, {161, 0, 0},
                          {175, 162, 14}, {179, 0, 18},   {180, 0, 17}, {100, 0, 17}};
    for (const Case& c : cases) EXPECT_EQ(unit_gun_row(c.first, c.second), c.row) << c.first << " " << c.second;
}

TEST(UnitBodyTexture, OwnersAboveTenShareTheTenth)
{
    const int owners[][2] = {{1, 1}, {7, 7}, {10, 10}, {11, 10}, {12, 10}, {18, 10}};
    for (const auto& o : owners) EXPECT_EQ(body_texture_number(o[0]), o[1]) << o[0];
}

} // namespace
