// The battle's units in the built view: where the view shows a group, the mouse commands and
// the drag frame through the view's own pick and projection, and the marks of dying units.
#include "built_view.h"

#include "../starmap/sent_commands.h"
#include "gamestate/commands.h"
#include "gamestate/lockstep.h"
#include "base/file.h"
#include "shell/keys.h"
#include "sample_logs.h"
#include "surface/building_view.h"
#include "surface/colony3d.h"
#include "surface/surface_particles.h"
#include "surfaceview/surface_effects.h"
#include "display/d3dtex.h"
#include "engine3d/3drout.h"
#include "engine3d/beams.h"
#include "engine3d/raycast.h"
#include "surface/terrain.h"
#include "colony/invention_models.h"
#include "engine3d/models.h"
#include "engine3d/scene.h"
#include "gamestate/designs.h"
#include "base/switches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <iterator>
#include <vector>

namespace {

// Walks the linked list from its global head, so an empty list gives 0. The list outlives a test's
// steps, so a test that counts marks per case has to clear the effects before each one.
int scorch_marks()
{
    int n = 0;
    for (const SurfaceEffect* e = surface_scorch_list; e; e = e->next) ++n;
    return n;
}

// Fixture for the battle units of planet 1. A test adds groups to the war `w`, draws with frame_at
// and then reads the result through unit_view. The drawing makes a group's models and drops them
// again, so unit_view tells of the last frame drawn, not of the rules' present state.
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
        // A fatal failure here makes the test framework skip the test's body, so the tests can use
        // `w` without checking it again.
        ASSERT_TRUE(w);
    }
    void TearDown() override
    {
        release_mouse();
        game_running = 0;
        starmap_test::clear_sent();
        // Unit models and surface effects are released while the scene of the base fixture still
        // stands; its own TearDown runs last, the reverse of the order in SetUp.
        release_unit_models(true);
        clear_surface_effects(false);
        BuiltViewTest::TearDown();
    }
    // Buttons, keys and the drag mark are globals that stay as last set. A test that presses twice
    // calls this in between, or the next frame would still see the first button held.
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
        // The camera's y runs against the ground's, hence the minus sign; without it the view
        // would centre on the mirrored cell. Pitch and heading are fixed too, so a given cell
        // lands at the same place on the screen in every test.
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
    // `at` means something only when `on` is true: a group the view hides gives no point, and the
    // tests check `on` before they use the coordinates.
    Shown shown(int slot)
    {
        GroupScreenPoint p;
        const bool on = project_group_model(*w, slot, p);
        return {on, p};
    }
    // Points at the war that ground_war keeps for planet 1. The fixture does not own it and
    // fetches it again in every SetUp.
    GrWar* w = nullptr;
};

// Follows one unit from the rules to the screen and back: its model stands at the group's place,
// the projection of that model gives the pixel to click, and the click comes back as a selection
// or an order.
TEST_F(SurfaceUnitsTest, AClickOnAUnitsModelSelectsItAndARightClickOnTheGroundMovesIt)
{
    // The second argument is the design and the fourth the owning empire. The result is the
    // group's slot, the number that group, unit_view and the orders all use; a negative one means
    // the group was not added.
    const int slot = add_tank_group(*w, 1, 10, 1, 0, false, 100, 100, 0);
    ASSERT_GE(slot, 0);
    // melyikalap chooses the body model. Kinds 0 and 4 are known to have one while -1 and 5 have
    // none, so 3 gives the group something to click on.
    w->group(slot)->melyikalap = 3;
    frame_at(320, 240);
    // The view made the unit's model where the rules put the group, and shows it.
    const UnitView* u = unit_view(slot);
    ASSERT_TRUE(u);
    ASSERT_TRUE(box_of(u->body));
    EXPECT_FALSE(u->hidden);
    Vector3 body{};
    get_box_position(u->body, body);
    // A box keeps height, ground x and ground y in its x, y and z, divided by 1024. A group at
    // world_x 512 therefore has body.y 0.5, and the factor brings it back to world units.
    EXPECT_NEAR(body.y * 1024, w->group(slot)->world_x, 1.0f);
    EXPECT_NEAR(body.z * 1024, w->group(slot)->world_y, 1.0f);
    const auto seen = shown(slot);
    ASSERT_TRUE(seen.on);
    EXPECT_GE(seen.at.radius, 10.0f) << "never less than 10 pixels";
    // The camera looks at the group's own cell, so the model must fall near the middle of the 640
    // x 480 picture. The wide margins allow for the tilted view and the model's height.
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
    // Drawing with the pointer at (320, 420) is what picks the ground below it. The order made
    // afterwards carries that stored pick, so the frame has to come before the press.
    ASSERT_TRUE(surface_view.on_ground);
    mouse_button_down = mouse_right_down = mouse_pressed = 1;
    EXPECT_EQ(handle_unit_commands(320, 420), 0);
    const auto sent = starmap_test::sent_commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, CMD_GROUP_MOVE);
    // After the leading 1 come the group's slot and the picked cell's x and y. They are compared
    // with the view's own pick because the exact cell depends on the camera's projection.
    EXPECT_EQ(sent[0].fields, (std::vector<int32_t>{1, slot, surface_view.strike_cell_x, surface_view.strike_cell_y}));
    EXPECT_NE(surface_view.strike_cell_y, 100) << "the pointer's cell, not the unit's";
}

// Runs one drag through its stages by changing only the pointer and the buttons between frames.
// The selection is made while drawing, so every change needs a frame_at before it can be checked.
TEST_F(SurfaceUnitsTest, TheDragFrameSelectsTheOwnUnitsInsideItAndIsDrawn)
{
    const int own = add_tank_group(*w, 1, 10, 1, 0, false, 100, 100, 0);
    const int enemy = add_tank_group(*w, 1, 10, 2, 0, false, 103, 100, 0);
    w->present[1] = 1;
    frame_at(320, 240);
    // Both groups must be on the screen first. If the enemy were not shown, its staying unselected
    // later would prove nothing about ownership.
    ASSERT_TRUE(shown(own).on && shown(enemy).on);
    // A small frame is a click: nothing framed, nothing drawn.
    surface_view.drag_selecting = true;
    // From (5, 5) to the pointer at (12, 12) is 7 pixels each way, still small enough to count as
    // a click. The start point is kept for the second frame, which stretches to (639, 479) and
    // covers the whole picture.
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
    // The release is a state of its own beside the two buttons at 0. The frame drawn next sees it
    // and ends the drag.
    mouse_released = 1;
    frame_at(639, 479);
    EXPECT_FALSE(surface_view.drag_selecting);
    EXPECT_FALSE(surface_view.frame_shown);
}

TEST_F(SurfaceUnitsTest, AnEnemyMineStaysUnseenAndOffThePick)
{
    const int mine = add_tank_group(*w, 1, 10, 2, 0, false, 100, 100, TG_MINE);
    ASSERT_GE(mine, 0);
    // The flag is set on the group itself as well, so the mine is a mine here whatever
    // add_tank_group does with its last argument.
    w->group(mine)->flags |= TG_MINE;
    w->group(mine)->targetable = 0; // laid, and it has not fired
    frame_at(320, 240);
    ASSERT_TRUE(unit_view(mine));
    // The view still keeps a record for the mine and only hides it. Code that walks the units must
    // therefore look at `hidden` and not take an existing record for a visible unit.
    EXPECT_TRUE(unit_view(mine)->hidden);
    EXPECT_FALSE(shown(mine).on);
}

// An enemy mine that has fired shows, and the player's selected units can be sent at it with
// a right click on it; until it fires the same click finds nothing there.
TEST_F(SurfaceUnitsTest, AnEnemyMineThatHasFiredShowsAndCanBeAttacked)
{
    // The attacker stands eight cells from the mine, so a click on the mine's place does not land
    // on the attacker's model.
    const int own = add_tank_group(*w, 1, 10, 1, 0, false, 92, 100, 0);
    const int mine = add_tank_group(*w, 1, 10, 2, 0, false, 100, 100, TG_MINE);
    ASSERT_TRUE(own >= 0 && mine >= 0);
    w->group(mine)->flags |= TG_MINE;
    w->present[1] = 1;
    // Both passes use the same mine, fired first and unfired second. The view must therefore hide
    // a model it has already shown, not merely leave a new one hidden.
    for (bool fired : {true, false}) {
        SCOPED_TRACE(fired ? "fired" : "not fired");
        w->group(mine)->targetable = fired;
        w->group(own)->flags |= TG_SELECTED;
        release_mouse();
        starmap_test::clear_sent();
        frame_at(320, 240);
        ASSERT_TRUE(unit_view(mine));
        EXPECT_EQ(unit_view(mine)->hidden, !fired);
        EXPECT_EQ(shown(mine).on, fired);
        // Where the fired mine shows (the rules' point while hidden).
        float at[3] = {w->group(mine)->world_h, w->group(mine)->world_x, w->group(mine)->world_y};
        GroupScreenPoint p;
        // A hidden mine gives no point through its model, so the second pass projects the position
        // the rules hold for it. The click then falls where the mine really lies and still must
        // find nothing.
        ASSERT_TRUE(fired ? project_group_model(*w, mine, p) : project_world_point(at, 35, p));
        mouse_x = int(p.x), mouse_y = int(p.y);
        mouse_button_down = mouse_right_down = mouse_pressed = 1;
        handle_unit_commands(p.x, p.y);
        bool attacked = false;
        for (const auto& c : starmap_test::sent_commands())
            attacked = attacked || (c.type == CMD_GROUP_ATTACK && std::find(c.fields.begin(), c.fields.end(), mine) != c.fields.end());
        EXPECT_EQ(attacked, fired);
    }
}

// Cheat mode shows the units the local player cannot see: an enemy mine that has not fired,
// the dead, and the groups of a planet out of his view.
TEST_F(SurfaceUnitsTest, CheatModeShowsHiddenAndDeadUnits)
{
    struct Case {
        const char* why;
        int owner;
        uint32_t flags;
        bool planet_in_view;
    };
    const Case cases[] = {
        {"an enemy mine not fired", 2, TG_MINE, true},
        {"a dead group", 1, TG_DEAD, true},
        {"a planet out of view", 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const int slot = add_tank_group(*w, 1, 10, c.owner, 0, false, 100, 100, c.flags & TG_MINE);
        ASSERT_GE(slot, 0);
        TankGroup& g = *w->group(slot);
        g.flags |= c.flags;
        g.targetable = 0;
        g.melyikalap = 3;
        // Out of view means that empire 1 neither owns the planet nor is present in its war. In
        // the other two cases it owns the planet, so only the mine's or the dead group's own state
        // can hide it.
        Bolygok[1].pTulaj = c.planet_in_view ? 1 : 2;
        w->present[1] = 0;
        for (uint8_t cheat : {0, 1}) {
            cheat_mode = cheat;
            frame_at(320, 240);
            ASSERT_TRUE(unit_view(slot));
            EXPECT_EQ(unit_view(slot)->hidden, !cheat) << int(cheat);
            // The unit's record and its box each have a hidden mark. Both are checked, since a
            // record that says shown while its box stays hidden would draw nothing.
            EXPECT_EQ(!box_of(unit_view(slot)->body)->hidden, bool(cheat)) << int(cheat);
        }
        // Cheat mode and the planet's owner are globals, so they are put back before the next
        // case. The frame after the removal lets the view drop the old models before the slot is
        // used again.
        cheat_mode = 0;
        Bolygok[1].pTulaj = 1;
        remove_tank_group(*w, slot);
        frame_at(320, 240);
    }
}

// The strike pods of gun rows 17 and 18 are added at their own sizes with render flag 0x20; the
// other guns at the guns' size without it. The sample's pods come out as large as the others.
TEST_F(SurfaceUnitsTest, StrikePodGunsHaveTheirOwnSizesAndRenderFlag)
{
    reset_design_tables();
    struct Case {
        int part, row;
        float size;
        bool flag;
    };
    const Case cases[] = {{156, 17, 0.0000195f, true}, {157, 18, 0.0000879f, true}, {161, 0, 0.016f, false}};
    std::vector<float> largest;
    // The groups of earlier cases stay on the ground, so each new one gets its own cell: 94, 100
    // and 106.
    int x = 94;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        const int d = new_design(1, 0);
        Tervek[1][d].tPodTalalmany[0] = static_cast<int16_t>(c.part);
        EXPECT_EQ(unit_gun_row(c.part, 0), c.row);
        EXPECT_FLOAT_EQ(unit_gun_size(c.row), c.size);
        const int slot = add_tank_group(*w, d, 10, 1, 0, false, x, 100, 0);
        x += 6;
        ASSERT_GE(slot, 0);
        w->group(slot)->melyikalap = 3;
        // A gun box is made only for an armed group; without this the checks on u->gun below would
        // have nothing to look at.
        w->group(slot)->armed = 1;
        frame_at(320, 240);
        const UnitView* u = unit_view(slot);
        ASSERT_TRUE(u && box_of(u->gun));
        const BoxType& gun = *box_of(u->gun);
        EXPECT_EQ((gun.flags & 0x20) != 0, c.flag);
        EXPECT_TRUE(gun.flags & 0x2000);
        // set_model_folder returns the folder used before, which is put back after the load. The
        // folder is shared, so leaving it changed would send later loads to the wrong place.
        const std::string models = set_model_folder("vector/colony/");
        // Model names are numbered one above the gun rows: row 17 takes name 18 and row 0 takes
        // name 1.
        ModelNode* m = load_model_by_name(std::string(unit_model_name(c.row + 1)).c_str(), 0);
        set_model_folder(models.c_str());
        ASSERT_TRUE(m);
        float k[3];
        model_axis_scales(m, c.size, k);
        // The box's diagonal holds the scale along each axis. The largest of the three stands for
        // the gun's size, and the model's own scales are reduced in the same way for the
        // comparison.
        const float big = std::max({gun.base.m[0][0], gun.base.m[1][1], gun.base.m[2][2]});
        EXPECT_FLOAT_EQ(big, std::max({k[0], k[1], k[2]})) << "the gun's model at the row's size";
        largest.push_back(big);
    }
    // The row sizes differ by a factor of about 820 (0.016 against 0.0000195), yet the scales must
    // agree within 5 percent. The size alone thus says little; it has to suit the measures of the
    // model it is used with.
    EXPECT_NEAR(largest[0], largest[2], largest[2] * 0.05f) << "the sample's air strike pod";
    EXPECT_NEAR(largest[1], largest[2], largest[2] * 0.05f) << "the sample's laser strike pod";
}

TEST_F(SurfaceUnitsTest, AnOwnMineLiesHalfBuriedInTheGround)
{
    const int mine = add_tank_group(*w, 1, 10, EN, 0, false, 100, 100, TG_MINE);
    ASSERT_GE(mine, 0);
    TankGroup& g = *w->group(mine);
    g.flags |= TG_MINE;
    g.world_h -= 40; // the rules' height is not where the view lays it
    frame_at(320, 240);
    const UnitView* u = unit_view(mine);
    ASSERT_TRUE(u && !u->hidden && box_of(u->body) && box_of(u->body)->model);
    Vector3 p{};
    get_box_position(u->body, p);
    // Heights grow downwards, so the minus 5 lays the mine 5 units above the fitted ground. A view
    // that used the group's own height, moved by 40 above, would miss the margin of 0.5 by far.
    EXPECT_NEAR(p.x * 1024, ground_fit_height(g.world_x, g.world_y, w->planet - 1) - 5, 0.5f);
}

// A turret's building is its body: the view gives it a gun of its turret type's row, standing
// where the rules put the turret and turned by the turret's angle about the height axis. The
// gun models' barrels run along their second axis, so at angle a the barrel points along
// (cos a, sin a) of the ground, as the rules measure the aim.
TEST_F(SurfaceUnitsTest, ATurretsGunStandsOnTheTurretAndTurnsToItsAim)
{
    float x = 0, y = 0;
    cell_to_world(100, 100, x, y);
    const int t = add_turret(*w, 166, 100, 2, 0, x, y, -30);
    ASSERT_GE(t, 0);
    TankGroup& g = *w->group(t);
    // An inactive turret shows no gun, so the mark is cleared before the angles are tried and set
    // again at the end to check just that.
    g.flags2 &= ~TG2_INACTIVE;
    // The angles are in radians: none, a quarter and a half turn, a quarter turn back, and 2.0,
    // which lies on no axis and so catches swapped or mirrored sines that the others could let
    // through.
    for (const float a : {0.0f, 1.5708f, 3.1416f, -1.5708f, 2.0f}) {
        SCOPED_TRACE(a);
        g.turret_angle = a;
        frame_at(320, 240);
        const UnitView* u = unit_view(t);
        ASSERT_TRUE(u);
        EXPECT_FALSE(box_of(u->body)) << "the building stands for the body";
        ASSERT_TRUE(box_of(u->gun));
        EXPECT_FALSE(u->hidden);
        Vector3 at{};
        get_box_position(u->gun, at);
        EXPECT_NEAR(at.x * 1024, -30, 0.01f);
        EXPECT_NEAR(at.y * 1024, x, 0.01f);
        EXPECT_NEAR(at.z * 1024, y, 0.01f);
        matrix33 m;
        get_box_rotation_matrix(u->gun, m);
        Vector3 barrel{};
        // Turns the gun's own second axis into the world. At angle 0 the barrel is (0, 1, 0),
        // along the ground's x; at 1.5708 it is close to (0, 0, 1), along the ground's y.
        matrix_transform_vector(Vector3{0, 1, 0}, barrel, m);
        EXPECT_NEAR(barrel.x, 0, 1e-3f) << "level";
        EXPECT_NEAR(barrel.y, std::cos(a), 1e-3f);
        EXPECT_NEAR(barrel.z, std::sin(a), 1e-3f);
    }
    // Not yet built (inactive): no gun shows.
    g.flags2 |= TG2_INACTIVE;
    frame_at(320, 240);
    EXPECT_TRUE(box_of(unit_view(t)->gun)->hidden);
}

// In the cases with a gun the row is the type less 152: 165 gives 13 and 170 gives 18. The types
// just outside, 151 and 171, give -1, which must not be used to look up a model name.
TEST(TurretGunRow, TheTurretTypeChoosesTheGunRow)
{
    const struct {
        int type, row;
    } cases[] = {{165, 13}, {166, 14}, {167, 15}, {168, 16}, {152, 0}, {170, 18}, {151, -1}, {171, -1}};
    for (const auto& c : cases) EXPECT_EQ(turret_gun_row(c.type), c.row) << c.type;
}

// The sample's turret guns have their barrels along the second axis, where the aim turns it.
TEST_F(SurfaceUnitsTest, TheSamplesTurretGunsPointTheirBarrelsAlongTheAim)
{
    const std::string models = set_model_folder("vector/colony/");
    for (int type = 165; type <= 168; ++type) {
        const std::string name(unit_model_name(turret_gun_row(type) + 1));
        const ModelNode* m = load_model_by_name(name.c_str(), 0);
        ASSERT_TRUE(m) << name;
        // The barrel's axis has to be clearly the longest, by half again. If a model lay along
        // another axis, the turning would still be right by the numbers but the gun would point
        // aside.
        EXPECT_GT(m->extents[1], 1.5f * m->extents[0]) << name;
        EXPECT_GT(m->extents[1], 1.5f * m->extents[2]) << name;
    }
    set_model_folder(models.c_str());
}

// The models stand in light of their own: body and gun of a unit (75, 75, 75), a turret's gun
// (25, 25, 25); a mine has none.
TEST_F(SurfaceUnitsTest, UnitModelsCarryTheirPointLights)
{
    float x = 0, y = 0;
    cell_to_world(100, 100, x, y);
    const int tank = add_tank_group(*w, 1, 10, 1, 0, false, 100, 100, 0);
    const int bare = add_tank_group(*w, 1, 10, 1, 0, false, 104, 100, 0);
    const int mine = add_tank_group(*w, 1, 10, EN, 0, false, 96, 100, TG_MINE);
    const int turret = add_turret(*w, 165, 100, 2, 0, x, y, -30);
    ASSERT_TRUE(tank >= 0 && bare >= 0 && mine >= 0 && turret >= 0);
    w->group(tank)->melyikalap = w->group(bare)->melyikalap = 3;
    w->group(tank)->armed = 1;
    w->group(bare)->armed = 0;
    w->group(mine)->flags |= TG_MINE;
    w->group(turret)->flags2 &= ~TG2_INACTIVE;
    frame_at(320, 240);
    // Gathers the colours of the lights of kind 0. A handle without a box gives an empty list, so
    // "no gun" and "a gun without lights" look alike here; the mine's body is therefore checked
    // for a box separately.
    auto lights = [](const BoxHandle& h) {
        std::vector<uint32_t> out;
        if (const BoxType* b = box_of(h))
            for (const BoxLight& l : b->lights)
                if (l.kind == 0) out.push_back(l.colour);
        return out;
    };
    using L = std::vector<uint32_t>;
    const struct {
        const char* what;
        int slot;
        L body, gun;
    } cases[] = {
        {"an armed tank", tank, L{0x4B4B4B}, L{0x4B4B4B}},
        {"an unarmed tank", bare, L{0x4B4B4B}, L{}},
        {"a mine", mine, L{}, L{}},
        {"a turret", turret, L{}, L{0x191919}},
    };
    // The colours are one byte each for red, green and blue: 75 is 0x4B and 25 is 0x19, hence
    // 0x4B4B4B and 0x191919 in the table.
    for (const auto& c : cases) {
        const UnitView* u = unit_view(c.slot);
        ASSERT_TRUE(u) << c.what;
        EXPECT_EQ(lights(u->body), c.body) << c.what;
        EXPECT_EQ(lights(u->gun), c.gun) << c.what;
    }
    ASSERT_TRUE(box_of(unit_view(mine)->body)) << "the mine has its model";
}

// Scorch marks are left by the rules as a group ends, through the hooks set in SetUp. No frame is
// drawn here, so the marks cannot come from the drawing.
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
    // The last case needs a war on planet 2, so there have to be two planets.
    HanyBolygo = 2;
    for (const Case& c : cases) {
        clear_surface_effects(false);
        GrWar* war = ground_war(c.planet);
        ASSERT_TRUE(war) << c.what;
        const int s = add_tank_group(*war, 1, 10, 2, 0, false, 120, 120, 0);
        ASSERT_GE(s, 0) << c.what;
        war->group(s)->flags |= c.flags;
        // A mine goes off by being removed. The others take a million points of damage per turn
        // until damage_group reports the end or the slot is empty, since one call need not finish
        // a group of several.
        if (c.flags & TG_MINE)
            remove_tank_group(*war, s);
        else
            while (war->group(s) && !damage_group(*war, s, 1000000, NO_TARGET)) {}
        EXPECT_EQ(scorch_marks(), c.marks) << c.what;
        // A killed group can still hold its slot, so it is taken away here. Its mark has been
        // counted already, and the list is cleared before the next case.
        if (war->group(s)) remove_tank_group(*war, s);
    }
}

// Checks the ring step by step against its own sum. ring_state is -1 while the ring closes in and
// leaves that value once it breathes.
TEST_F(SurfaceUnitsTest, ASelectedUnitsRingShrinksInFromFarThenBreathes)
{
    const int slot = add_tank_group(*w, 1, 10, 1, 0, false, 100, 100, 0);
    frame_at(320, 240);
    ASSERT_TRUE(unit_view(slot));
    // Unselected groups are passed over, so their rings stay in the starting state until a
    // selection begins.
    animate_selection_rings(*w, 0);
    EXPECT_EQ(unit_view(slot)->ring_state, 0) << "not selected: untouched";
    w->group(slot)->flags |= TG_SELECTED;
    float radius = 300;
    int steps = 0;
    // The first turn always runs, because ring_state becomes -1 only in the first call. The limit
    // of 20 ends the loop should the ring never settle.
    for (; steps < 20 && (steps == 0 || unit_view(slot)->ring_state == -1); ++steps) {
        animate_selection_rings(*w, steps);
        radius *= 0.8f;
        EXPECT_FLOAT_EQ(unit_view(slot)->ring_radius, radius) << steps;
        // The ring grows more solid as it closes in. At the first radius, 240, the value is (255 -
        // 195) / 3 = 20; at 40.3 it is about 86.
        EXPECT_EQ(unit_view(slot)->ring_alpha, std::clamp(int((255 - (radius - 45)) / 3), 0, 255)) << steps;
    }
    // 300 x 0.8^9 = 40.3 is the first radius at or below the breathing circle (37 .. 43).
    EXPECT_EQ(steps, 9);
    animate_selection_rings(*w, 100);
    EXPECT_NEAR(unit_view(slot)->ring_radius, 40, 3.01f);
    // Deselected and selected again: from far out once more.
    w->group(slot)->flags &= ~TG_SELECTED;
    // This call between the two changes lets the animation see the group unselected. Without it
    // the flag would be set again before anyone noticed, and the ring would go on breathing.
    animate_selection_rings(*w, 101);
    w->group(slot)->flags |= TG_SELECTED;
    animate_selection_rings(*w, 102);
    // 300 x 0.8, the first step of a fresh selection.
    EXPECT_FLOAT_EQ(unit_view(slot)->ring_radius, 240);
}

TEST_F(SurfaceUnitsTest, AMarkerOverABuildingTellsWhatItLacksOnTheOwnPlanetOnly)
{
    const int n = build_on_planet(1, 3, true, 100, 100, 0);
    ASSERT_GT(n, 0);
    // Buildings are numbered from 1 and the scene's records from 0, so building n has record n -
    // 1. Its three markers are, in order, lightning, worker and cross.
    const BuildingViewRecord& r = surface_scene.buildings[size_t(n - 1)];
    for (const BoxHandle& m : r.markers) ASSERT_TRUE(box_of(m));
    struct Case {
        const char* what;
        int owner, build_time;
        uint8_t flags;
        bool lightning, worker, cross;
    };
    // The table also fixes which state wins. Switched off together with no power shows the cross
    // alone, and a building still going up or one on another's planet shows nothing whatever its
    // flags say.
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
    // Heights grow downwards, so the smaller number is the higher place.
    EXPECT_LT(at.x, body.x);
    // The kind's own raise (the colony screen's debug keys change it) lifts markers placed later.
    BuildingMarkerRaise[3] += 40;
    // The raise is read when markers are placed, so they are placed again after the change. The
    // table is shared by all buildings of the kind, hence the subtraction right after.
    add_building_markers(1, n);
    BuildingMarkerRaise[3] -= 40;
    Vector3 raised{};
    get_box_position(r.markers[0], raised);
    EXPECT_NEAR(at.x - raised.x, 40.0f / 1024, 1e-5f) << "box positions are in 1024ths";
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
        // Three entries of 100, of which only the first is lowered. The two flames of the third
        // case thus come from that one entry: 49 of 100 is below half, while 50 is not.
        g.hp.assign(3, 100);
        g.hp[0] = c.hp;
        g.flags |= c.flags;
        // State 0x8 means the group is still in its carrier. It must not burn there, however
        // damaged it is.
        g.landing.state = c.landing;
        emit_damaged_group_flames(*w);
        EXPECT_EQ(pp->main.count(), c.flames) << c.what;
        for (int i = 0; i < pp->main.count(); ++i) {
            // Particle kind 3 is the flame. It may start a little aside from the group, so its
            // place is checked within 10 units.
            EXPECT_EQ(pp->main.at(i).kind, 3) << c.what;
            EXPECT_NEAR(pp->main.at(i).x(), g.world_x, 10) << c.what;
        }
        remove_tank_group(*w, s);
    }
    clear_particles(pp->main);
}

TEST_F(SurfaceUnitsTest, EveryFrameMarksEachAttackedTargetOnce)
{
    const int a = add_tank_group(*w, 1, 10, 1, 0, false, 100, 100, 0);
    const int b = add_tank_group(*w, 1, 10, 1, 0, false, 102, 100, 0);
    const int enemy = add_tank_group(*w, 1, 10, 2, 0, false, 106, 100, 0);
    ASSERT_GE(enemy, 0);
    w->present[1] = 1;
    for (int s : {a, b}) {
        // A marker needs an attack order with a target. The two groups share one target, so a
        // count of 2 would mean markers are drawn per attacker.
        w->group(s)->flags |= TG_SELECTED | TG_ATTACK;
        w->group(s)->attack_target = enemy;
    }
    float wx = 0, wy = 0;
    cell_to_world(100, 100, wx, wy);
    colony_camera.x = wx, colony_camera.y = -wy;
    colony_camera.pitch = -0.9f, colony_camera.heading = 0;
    // The colony screen's frames: two groups after one target give one marker in each frame.
    for (int frame = 0; frame < 3; ++frame) {
        colony_screen.frame_counter += 1;
        draw_colony_overlays();
        // The count stays 1 through three frames, so it must start again in every frame and not
        // add up.
        EXPECT_EQ(target_markers_drawn(), 1) << "frame " << frame;
    }
    // A target nobody attacks any more is not marked.
    for (int s : {a, b}) w->group(s)->flags &= ~TG_ATTACK;
    draw_colony_overlays();
    EXPECT_EQ(target_markers_drawn(), 0);
}

// The colony screen's frame over cell (100, 100); the back surface's pixels within `reach` of a
// screen point (display pixels) that differ from `before`.
class MarkedFrameTest : public SurfaceUnitsTest {
protected:
    // Camera, frame counter and ground tick are set to the same values every time, so whatever
    // moves with them is drawn alike and two frames differ only by what the test changed. The
    // pixels are returned as a copy, which later drawing does not touch.
    std::vector<uint8_t> frame()
    {
        float wx = 0, wy = 0;
        cell_to_world(100, 100, wx, wy);
        colony_camera.x = wx, colony_camera.y = -wy;
        colony_camera.pitch = -0.9f, colony_camera.heading = 0;
        colony_screen.frame_counter = 7;
        ground_tick_counter = 3;
        draw_colony_overlays();
        return back_buffer->pixels;
    }
    int changed_near(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, float x, float y, int reach)
    {
        // Bytes per pixel, from the length of a row: a pitch of 2560 at a width of 640 gives 4.
        const int bytes = back_buffer->pitch / back_buffer->width;
        int n = 0;
        // The square is cut to the surface's edges, so a point near or beyond the border gives a
        // smaller count or 0 instead of a read outside the pixels.
        for (int py = std::max(0, int(y) - reach); py < std::min(back_buffer->height, int(y) + reach); ++py)
            for (int px = std::max(0, int(x) - reach); px < std::min(back_buffer->width, int(x) + reach); ++px) {
                const size_t at = size_t(py) * size_t(back_buffer->pitch) + size_t(px * bytes);
                n += std::memcmp(&before[at], &after[at], size_t(bytes)) != 0;
            }
        return n;
    }
};

TEST_F(MarkedFrameTest, AnOwnSelectedGroupShowsItsWaypointsAndALockedOneSaysSo)
{
    const int slot = add_tank_group(*w, 1, 10, 1, 0, false, 100, 100, 0);
    TankGroup& g = *w->group(slot);
    g.flags |= TG_SELECTED;
    frame();
    // The first frame makes the models and is thrown away; the second is the picture to compare
    // with. On a 640 x 480 surface a reach of 320 from the middle covers all of it in the next
    // check.
    const std::vector<uint8_t> plain = frame();
    EXPECT_EQ(changed_near(plain, frame(), 320, 240, 320), 0) << "frames repeat";
    GroupScreenPoint at;
    ASSERT_TRUE(project_group_model(*w, slot, at));
    // Waypoints ahead: crosses and lines at the waypoints' cells.
    g.waypoints = {104, 100, 104, 104};
    float x = 0, y = 0, m[9], ground[3];
    // Waypoints are stored as pairs of x and y, here (104, 100) and (104, 104). Cell (104, 102) is
    // halfway between, so the line joining them must pass through the point looked at.
    cell_to_world(104, 102, x, y);
    orientation_on_terrain(x, y, 0, 0, m, ground);
    const float mid[3] = {ground[0], x, y};
    GroupScreenPoint way;
    ASSERT_TRUE(project_world_point(mid, 1, way));
    // Projected points are in a 640 x 480 picture whatever the display's size. They are scaled to
    // real pixels before the back surface is read.
    const float sx = way.x * float(display_width) / 640, sy = way.y * float(display_height) / 480;
    EXPECT_GT(changed_near(plain, frame(), sx, sy, 30), 5) << "the waypoints";
    // There are two waypoints, so a next one of 3 lies behind both and nothing is left to draw,
    // even though the list itself is still full.
    g.waypoint_next = 3;
    EXPECT_EQ(changed_near(plain, frame(), sx, sy, 30), 0) << "all waypoints passed";
    g.waypoints.clear();
    // Locked: the text under the group's point.
    TextTable[3][5][4] = "Locked";
    g.flags |= TG_LOCKED;
    // The text stands about 16 lines of the 480 below the group's point; the shift is added before
    // scaling so that it grows with the display.
    const float gx = at.x * float(display_width) / 640, gy = (at.y + 16) * float(display_height) / 480;
    EXPECT_GT(changed_near(plain, frame(), gx, gy, 20), 5) << "the locked text";
}

TEST_F(MarkedFrameTest, AScorchMarkDarkensTheGroundUnderItAndBrightensNothing)
{
    frame();
    const std::vector<uint8_t> plain = frame();
    float x = 0, y = 0, m[9], ground[3];
    cell_to_world(100, 100, x, y);
    orientation_on_terrain(x, y, 0, 0, m, ground);
    // Takes height, x and y on planet 1. The height comes from the ground fit at the same spot,
    // which puts the mark on the ground and under the point projected below.
    add_unit_scorch_mark(1, ground[0], x, y);
    const std::vector<uint8_t> marked = frame();
    const float at[3] = {ground[0], x, y};
    GroupScreenPoint p;
    ASSERT_TRUE(project_world_point(at, 1, p));
    const int cx = int(p.x * float(display_width) / 640), cy = int(p.y * float(display_height) / 480);
    const int bytes = back_buffer->pitch / back_buffer->width;
    int darker = 0, brighter = 0;
    for (int py = cy - 40; py < cy + 40; ++py)
        for (int px = cx - 40; px < cx + 40; ++px) {
            if (px < 0 || py < 0 || px >= back_buffer->width || py >= back_buffer->height) continue;
            const size_t i = size_t(py) * size_t(back_buffer->pitch) + size_t(px * bytes);
            const int before = plain[i] + plain[i + 1] + plain[i + 2], after = marked[i] + marked[i + 1] + marked[i + 2];
            // A pixel counts as darker only when its three colour bytes together fall by more than
            // 30, which leaves out faint changes. For brighter, a gain of 1 is already too much.
            darker += after < before - 30;
            brighter += after > before;
        }
    EXPECT_GT(darker, 40) << "burnt ground round the point";
    EXPECT_EQ(brighter, 0) << "a scorch mark only darkens";
}

TEST_F(MarkedFrameTest, ExplosionFlashesAreDrawnAsFramesOfTheExplosionSheet)
{
    frame();
    const std::vector<uint8_t> plain = frame();
    float x = 0, y = 0, m[9], ground[3];
    cell_to_world(100, 100, x, y);
    orientation_on_terrain(x, y, 0, 0, m, ground);
    PlanetParticles* pp = planet_particles(1);
    ASSERT_TRUE(pp);
    // A flash among the sparks; only the flash becomes a point.
    SurfaceParticle* flash = add_particle(pp->main, ground[0] - 20, x, y, 0, 0, 0, 255, 200, 100, 30, 60, 4);
    ASSERT_TRUE(flash);
    flash->frame = 6;
    // A spark of kind 1 beside the flash, which is kind 4, the last argument. Both are in the same
    // particle list, so a count of one below shows that the kind is looked at.
    ASSERT_TRUE(add_particle(pp->main, ground[0] - 20, x + 300, y, 0, 0, 0, 255, 200, 100, 0, 5, 1));
    const std::vector<uint8_t> shown = frame();
    const ParticleList& list = surface_scene.battle_lists[2];
    ASSERT_EQ(list.count, 1);
    // These points are in world units, not in the 1024ths used for boxes, so they equal the
    // particle's position exactly.
    EXPECT_EQ(list.points[0].x, ground[0] - 20);
    EXPECT_EQ(list.points[0].y, x);
    EXPECT_EQ(list.points[0].z, y);
    // Packed as alpha, red, green, blue: 30, 255, 200 and 100 give 0x1EFFC864.
    EXPECT_EQ(list.points[0].colour, 30u << 24 | 255u << 16 | 200u << 8 | 100u) << "the fade as alpha";
    // The frame number travels in the point's age. The sheet has 25 frames, so 6 lies well inside
    // it.
    EXPECT_EQ(list.points[0].age, 6.0f) << "the sheet's frame";
    ASSERT_TRUE(list.sprite);
    EXPECT_EQ(list.sprite->frame_count, 25);
    const float at[3] = {ground[0] - 20, x, y};
    GroupScreenPoint p;
    ASSERT_TRUE(project_world_point(at, 1, p));
    EXPECT_GT(changed_near(plain, shown, p.x * float(display_width) / 640, p.y * float(display_height) / 480, 20), 50)
        << "the flash is on the picture";
    clear_particles(pp->main);
    frame();
    EXPECT_EQ(surface_scene.battle_lists[2].count, 0) << "made anew every frame";
}

TEST_F(SurfaceUnitsTest, TheCageTheConversionRingAndTheCarrierShowWhenTheirStateDoes)
{
    struct Case {
        const char* what;
        uint32_t flags, landing;
        bool cage, conversion, carrier;
    };
    const Case cases[] = {
        {"standing", 0, 0x1, false, false, false},
        {"stunned", TG_STUNNED, 0x1, true, false, false},
        {"converted", TG_CONVERTED, 0x1, false, true, false},
        {"coming down in its carrier", 0, 0x8, false, false, true},
    };
    for (const Case& c : cases) {
        const int s = add_tank_group(*w, 1, 10, 1, 0, false, 100, 100, 0);
        TankGroup& g = *w->group(s);
        g.melyikalap = 1;
        g.flags |= c.flags;
        g.landing.state = c.landing;
        g.landing.offset_h = -150;
        frame_at(320, 240);
        const UnitView* u = unit_view(s);
        // Every unit gets all three boxes, whatever its state; only their hidden marks change. A
        // missing box would be a failure even in the case where nothing shows.
        ASSERT_TRUE(u && box_of(u->cage) && box_of(u->conversion) && box_of(u->carrier)) << c.what;
        EXPECT_EQ(!box_of(u->cage)->hidden, c.cage) << c.what;
        EXPECT_EQ(!box_of(u->conversion)->hidden, c.conversion) << c.what;
        EXPECT_EQ(!box_of(u->carrier)->hidden, c.carrier) << c.what;
        Vector3 carrier{};
        get_box_position(u->carrier, carrier);
        // The landing offset of -150 lifts the carrier above the group, since heights grow
        // downwards, and the view adds 20 more. The place is kept up to date even while the
        // carrier is hidden.
        EXPECT_NEAR(carrier.x * 1024, g.world_h - 150 - 20, 0.5f) << c.what;
        remove_tank_group(*w, s);
        frame_at(320, 240);
        // The removal alone does not touch the view's record here; it is checked after the frame
        // that follows.
        EXPECT_FALSE(unit_view(s)) << c.what;
    }
}

TEST_F(SurfaceUnitsTest, ReleasingAGroupsModelsTakesOnlyItsBoxes)
{
    const int a = add_tank_group(*w, 1, 10, 1, 0, false, 100, 100, 0);
    const int b = add_tank_group(*w, 1, 10, 1, 0, false, 102, 100, 0);
    w->group(a)->melyikalap = w->group(b)->melyikalap = 3;
    frame_at(320, 240);
    ASSERT_TRUE(unit_view(a) && unit_view(b));
    // The handles are copied before the release, because unit_view(a) is empty afterwards and
    // could no longer lead to the box.
    const BoxHandle body_a = unit_view(a)->body, body_b = unit_view(b)->body;
    ASSERT_TRUE(box_of(body_a) && box_of(body_b));
    // The rules' release of one group.
    ground_view_hooks.release_models(*w, a);
    // The old handle still reaches a box, only without a model: releasing empties the box instead
    // of making the handle useless. Code that keeps such a handle has to check the model.
    EXPECT_FALSE(box_of(body_a)->model) << "the box emptied";
    EXPECT_FALSE(unit_view(a));
    EXPECT_TRUE(box_of(body_b)->model);
}

// A group of a kind with no model (a damaged save) is drawn as nothing and said once on the
// permanent log; the groups beside it keep theirs.
TEST_F(SurfaceUnitsTest, AUnitKindWithoutAModelIsSkippedWithALogLine)
{
    SampleWithLogs logs;
    ASSERT_TRUE(logs.entered());
    open_log_files();
    struct Case {
        int kind;
        bool body;
    };
    // Kinds 0 and 4 have a model; -1 and 5 lie just outside on either side and 40 far beyond, so
    // both ends of the range are tried.
    const Case cases[] = {{-1, false}, {0, true}, {4, true}, {5, false}, {40, false}};
    std::vector<int> slots;
    for (const Case& c : cases) {
        const int s = add_tank_group(*w, 1, 10, 1, 0, false, 90 + 3 * int(slots.size()), 100, 0);
        ASSERT_GE(s, 0);
        w->group(s)->melyikalap = c.kind;
        slots.push_back(s);
    }
    frame_at(320, 240);
    // A second frame over the same groups. A line written per frame would now be there twice, and
    // the count below would tell.
    frame_at(330, 240);
    for (size_t i = 0; i < slots.size(); ++i) {
        // A group without a model still gets its record, only with no body box. Users of the
        // record must therefore test the box and not the record alone.
        ASSERT_TRUE(unit_view(slots[i])) << cases[i].kind;
        EXPECT_EQ(box_of(unit_view(slots[i])->body) != nullptr, cases[i].body) << cases[i].kind;
    }
    const std::string text = logs.log("permsys.!");
    for (size_t i = 0; i < slots.size(); ++i) {
        const std::string line = "Unit kind " + std::to_string(cases[i].kind) + " of group " +
                                 std::to_string(slots[i]) + " has no model";
        size_t n = 0;
        // Goes on one character after each find, so every copy of the line is counted. Group and
        // kind are both in the text, which keeps one group's line from counting for another.
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        EXPECT_EQ(n, cases[i].body ? 0u : 1u) << line;
    }
}

TEST_F(SurfaceUnitsTest, OwnGroupsThatTakeNoDamagePulse)
{
    struct Case {
        const char* why;
        int owner;
        uint32_t flags;
        bool pulses;
    };
    const Case cases[] = {
        {"own, takes no damage", EN, TG_COMPANION, true},
        {"own, takes damage", EN, 0, false},
        {"another empire's", EN + 1, TG_COMPANION, false},
    };
    for (const Case& c : cases) {
        const int s = add_tank_group(*w, 1, 10, c.owner, 0, false, 100, 100, c.flags);
        w->group(s)->flags |= c.flags;
        w->group(s)->melyikalap = 3;
        w->group(s)->armed = 1;
        float still[2] = {-1, -1}; // a group that does not pulse keeps its first values
        for (int tick : {0, 10, 25}) {
            ground_tick_counter = tick;
            frame_at(320, 240);
            const UnitView* u = unit_view(s);
            ASSERT_TRUE(u && box_of(u->body) && box_of(u->gun)) << c.why;
            const float seen[2] = {box_of(u->body)->transparency, box_of(u->gun)->transparency};
            if (still[0] < 0) still[0] = seen[0], still[1] = seen[1];
            const float t = float(tick);
            // Swings between 0.25 and 0.75, so the unit is never quite solid nor gone. The gun
            // uses the sine and runs out of step: at tick 0 the body is at 0.75 and the gun at
            // 0.5, at tick 10 they are at about 0.40 and 0.73.
            const float body = c.pulses ? (std::cos(t / 5) + 1) * 0.25f + 0.25f : still[0];
            const float gun = c.pulses ? (std::sin(t / 5) + 1) * 0.25f + 0.25f : still[1];
            EXPECT_FLOAT_EQ(seen[0], body) << c.why << " at " << tick;
            EXPECT_FLOAT_EQ(seen[1], gun) << c.why << " at " << tick;
        }
        remove_tank_group(*w, s);
    }
    // The tick counter is shared, so it goes back to 0 for the tests after this one.
    ground_tick_counter = 0;
}

TEST_F(SurfaceUnitsTest, LeavingTheViewReleasesEveryModelTheViewMade)
{
    const int a = add_tank_group(*w, 1, 10, 1, 0, false, 100, 100, 0);
    const int b = add_tank_group(*w, 1, 10, 1, 0, false, 102, 100, 0);
    w->group(a)->melyikalap = w->group(b)->melyikalap = 3;
    frame_at(320, 240);
    ASSERT_TRUE(unit_view(a) && unit_view(b));
    const BoxHandle bodies[2] = {unit_view(a)->body, unit_view(b)->body};
    // Nothing in the rules marks the groups: the view answers which have models.
    ASSERT_FALSE((w->group(a)->flags | w->group(b)->flags) & TG_MODELS);
    release_group_models(*w);
    for (const BoxHandle& body : bodies) EXPECT_FALSE(box_of(body)->model);
    EXPECT_FALSE(unit_view(a) || unit_view(b));
}

// The sample terrain tilted into a ramp rising along +x.
class SlopeTest : public SurfaceUnitsTest {
protected:
    void SetUp() override
    {
        SurfaceUnitsTest::SetUp();
        // The heights can be copied only after the base set-up has the terrain in place, and
        // TearDown writes them back before the base fixture runs its own.
        saved.assign(std::begin(terrain_maps[0].heights), std::end(terrain_maps[0].heights));
    }
    void TearDown() override
    {
        std::copy(saved.begin(), saved.end(), terrain_maps[0].heights);
        SurfaceUnitsTest::TearDown();
    }
    // Fills the 50 x 50 height grid row by row with a value that depends on the column alone: with
    // a step of 900, column 10 holds 9000 in every row. A step of 0 gives flat ground. Only the
    // heights change; the ground's mesh is not rebuilt.
    void shape(int step)
    {
        for (int j = 0; j < 50; ++j)
            for (int i = 0; i < 50; ++i) terrain_maps[0].heights[j * 50 + i] = int16_t(i * step);
    }
    // A group at the cell, its height on the ground as the rules keep it.
    int group_at(int cx, int cy, float heading, float turret)
    {
        const int s = add_tank_group(*w, 1, 10, 1, 0, false, cx, cy, 0);
        TankGroup& g = *w->group(s);
        g.melyikalap = 1;
        g.armed = 1;
        g.heading = heading, g.turret_angle = turret;
        float m[9], ground[3];
        orientation_on_terrain(g.world_x, g.world_y, g.heading, 0, m, ground);
        // The height is taken from the ground as it is now, so shape has to be called before this.
        // A group added earlier would keep the height of the old ground.
        g.world_h = ground[0];
        return s;
    }
    // The expected rotation on level ground: a quarter turn that stands the model up, then the
    // turn about the height axis, which is the first one. The order of the product matters;
    // swapped, the model would be turned before it stands.
    static matrix33 upright(float turn)
    {
        matrix33 e, r, out;
        matrix_from_euler(0, 1.5707f, 0, e);
        matrix_from_axis_angle(Vector3{1, 0, 0}, turn, r);
        matrix_multiply(e, r, out);
        return out;
    }
    std::vector<int16_t> saved;
};

TEST_F(SlopeTest, OnFlatGroundBodyAndGunStandUprightTurnedToHeadingAndTurret)
{
    shape(0);
    const float turns[][2] = {{0, 0}, {1.2f, 1.2f}, {2.0f, -0.5f}, {4.0f, 5.5f}};
    // The slope's frame is found from points a hundredth apart: it agrees to a few thousandths.
    int cell = 100;
    for (const auto& t : turns) {
        const int s = group_at(cell, 100, t[0], t[1]);
        cell += 3;
        frame_at(320, 240);
        ASSERT_TRUE(unit_view(s) && box_of(unit_view(s)->gun));
        matrix33 body, gun;
        get_box_rotation_matrix(unit_view(s)->body, body);
        get_box_rotation_matrix(unit_view(s)->gun, gun);
        // The gun is expected at the turret's own angle, not at heading plus turret. The pair 2.0
        // and -0.5 tells the two apart, where 0 and 0 could not.
        const matrix33 want_body = upright(t[0]), want_gun = upright(t[1]);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                EXPECT_NEAR(body.m[i][j], want_body.m[i][j], 3e-3f) << t[0] << " " << i << j;
                EXPECT_NEAR(gun.m[i][j], want_gun.m[i][j], 3e-3f) << t[1] << " " << i << j;
            }
    }
}

TEST_F(SurfaceUnitsTest, AGroupTakingAFreedSlotBetweenFramesGetsItsOwnModels)
{
    const int s = add_tank_group(*w, 1, 10, 1, 0, false, 100, 100, 0);
    w->group(s)->melyikalap = 1;
    frame_at(320, 240);
    ASSERT_TRUE(unit_view(s));
    const ModelNode* before = box_of(unit_view(s)->body)->model;
    remove_tank_group(*w, s);
    // The new group must get the very slot just freed, with no frame drawn in between. The slot
    // number then looks unchanged to the view, which has to notice by other means that the models
    // belong to the old group.
    ASSERT_EQ(add_tank_group(*w, 1, 10, 2, 0, false, 100, 100, 0), s);
    w->group(s)->melyikalap = 3;
    frame_at(320, 240);
    ASSERT_TRUE(unit_view(s) && box_of(unit_view(s)->body));
    // The old pointer is only compared and never followed, as its model may be gone by now.
    EXPECT_NE(box_of(unit_view(s)->body)->model, before) << "the new group's kind";
}

TEST_F(SlopeTest, OnARampTheBodyLeansWithTheGroundAndTurnsToANewHeadingOverFrames)
{
    shape(900);
    const int s = group_at(100, 100, 0.3f, 0.3f);
    frame_at(320, 240);
    const UnitView* u = unit_view(s);
    ASSERT_TRUE(u);
    float target[9], ground[3];
    orientation_on_terrain(w->group(s)->world_x, w->group(s)->world_y, 0.3f, 0, target, ground);
    matrix33 body;
    get_box_rotation_matrix(u->body, body);
    // New: on the slope at once; its up leans off the height axis.
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(body.m[k / 3][k % 3], target[k], 1e-5f) << k;
    // The two entries are the parts of the body's up that lie along the ground. A length over 0.2
    // is a lean of more than about 11 degrees, so an upright body fails.
    EXPECT_GT(std::hypot(body.m[1][2], body.m[2][2]), 0.2f);
    // Raised along its own up by the kind's lift.
    Vector3 at{};
    get_box_position(u->body, at);
    EXPECT_LT(at.x * 1024, w->group(s)->world_h - 1);
    // A lift straight up would leave the body at the group's x. The shift sideways shows that the
    // lift follows the leaning up.
    EXPECT_GT(std::fabs(at.y * 1024 - w->group(s)->world_x), 0.5f);
    // Turned by a radian: a step of at most 0.3 per entry each frame, then there.
    w->group(s)->heading = 1.3f;
    orientation_on_terrain(w->group(s)->world_x, w->group(s)->world_y, w->group(s)->heading, 0, target, ground);
    matrix33 before = body;
    frame_at(320, 240);
    get_box_rotation_matrix(u->body, body);
    bool there = true;
    for (int k = 0; k < 9; ++k) there = there && std::fabs(body.m[k / 3][k % 3] - target[k]) < 1e-4f;
    EXPECT_FALSE(there) << "not in one frame";
    // Compared with the frame before and not with the target; the limit leaves room above the step
    // of 0.3 but still refuses a jump.
    for (int k = 0; k < 9; ++k) EXPECT_LE(std::fabs(body.m[k / 3][k % 3] - before.m[k / 3][k % 3]), 0.45f) << k;
    // An entry of a rotation lies between -1 and 1, so it can be off by 2 at most, which is seven
    // steps of 0.3. Twelve more frames are enough for any turn.
    for (int f = 0; f < 12; ++f) frame_at(320, 240);
    get_box_rotation_matrix(u->body, body);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(body.m[k / 3][k % 3], target[k], 1e-4f) << k;
}

TEST_F(SurfaceUnitsTest, TheTargetRingShrinksInWithTheGroupsRingAndBreathesWider)
{
    const int slot = add_tank_group(*w, 1, 10, 1, 0, false, 100, 100, 0);
    frame_at(320, 240);
    w->group(slot)->flags |= TG_SELECTED;
    animate_selection_rings(*w, 0);
    // Both rings of a group begin alike, at 300 x 0.8 = 240. They part only at the end, where this
    // one settles round 50 and the group's own round 40.
    EXPECT_FLOAT_EQ(unit_view(slot)->ring2_radius, 240);
    EXPECT_EQ(unit_view(slot)->ring2_state, -1);
    for (int step = 1; step < 40; ++step) animate_selection_rings(*w, step);
    EXPECT_EQ(unit_view(slot)->ring2_state, 0);
    EXPECT_NEAR(unit_view(slot)->ring2_radius, 50, 3.01f);
    EXPECT_NEAR(unit_view(slot)->ring_radius, 40, 3.01f);
}

TEST_F(SurfaceUnitsTest, EveryProjectileInFlightHasAModelWhereTheRulesFlyIt)
{
    const int target = add_tank_group(*w, 1, 10, 2, 0, false, 110, 100, 0);
    ASSERT_GE(target, 0);
    // One projectile of each kind, all from the same point 80 units up, so the three models can be
    // checked in the same way.
    spawn_rocket(*w, -80, 10, 20, 80, target, 1, 5, 0, true);
    spawn_beam(*w, -80, 10, 20, 300, target, 5, 5, 0);
    spawn_heavy_shot(*w, -80, 10, 20, 300, target, 1);
    frame_at(320, 240);
    struct Case {
        const char* what;
        int list;
        std::vector<std::vector<uint8_t>>* records;
    };
    const Case cases[] = {{"a rocket", 0, &w->rockets}, {"a beam", 1, &w->shots}, {"a stun shot", 2, &w->heavy_shots}};
    for (const Case& c : cases) {
        ASSERT_EQ(c.records->size(), 1u) << c.what;
        const BoxHandle* m = projectile_model(c.list, 0);
        ASSERT_TRUE(m) << c.what;
        float at[3] = {};
        // The records are plain bytes with 20 of them before the position. Copying avoids reading
        // floats from an address that may not be aligned for them.
        std::memcpy(at, c.records->front().data() + 20, sizeof at); // h, x, y after the box and velocity
        Vector3 p{};
        get_box_position(*m, p);
        EXPECT_NEAR(p.x * 1024, at[0], 0.5f) << c.what;
        EXPECT_NEAR(p.y * 1024, at[1], 0.5f) << c.what;
        EXPECT_NEAR(p.z * 1024, at[2], 0.5f) << c.what;
    }
    // Ended records lose their models.
    for (const Case& c : cases) c.records->front().clear();
    frame_at(320, 240);
    for (const Case& c : cases) EXPECT_FALSE(projectile_model(c.list, 0)) << c.what;
}

using Point = std::array<float, 3>;

float distance(const float a[3], const float b[3])
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// A model's triangles in the world and the middle of its extents.
struct ModelShape {
    std::vector<std::array<Point, 3>> triangles;
    float centre[3] = {};
    // The point lies on one of the triangles (within half a world unit of its plane).
    bool on_surface(const float p[3]) const
    {
        auto sub = [](const Point& a, const Point& b) { return Point{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
        auto dot = [](const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
        const Point q{p[0], p[1], p[2]};
        for (const auto& t : triangles) {
            const Point e1 = sub(t[1], t[0]), e2 = sub(t[2], t[0]), d = sub(q, t[0]);
            const Point n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
            const float area = std::sqrt(dot(n, n));
            // The length of the normal is twice the triangle's area, and dividing by it gives the
            // distance from the plane. A triangle without area has no plane and is passed over;
            // written this way, the test also drops one whose area is not a number.
            if (!(area > 0) || std::fabs(dot(d, n)) / area > 0.5f) continue;
            const float a = dot(e1, e1), b = dot(e1, e2), cc = dot(e2, e2), da = dot(d, e1), db = dot(d, e2);
            const float det = a * cc - b * b;
            // Solves for the shares of the two edges that lead from the first corner to the point:
            // the corner itself gives 0 and 0, the middle of the first edge 0.5 and 0. The divisor
            // is the normal's length squared, which is not zero for the triangles that get this
            // far.
            const float u = (cc * da - b * db) / det, v = (a * db - b * da) / det;
            // Inside means both shares at least 0 and their sum at most 1. The hundredth of slack
            // keeps a point on the edge between two triangles from falling through both.
            if (u >= -0.01f && v >= -0.01f && u + v <= 1.01f) return true;
        }
        return false;
    }
};

// Reads the model as it stands in the world now, so it has to be called while the box is still
// where the hit happened. A box without vertices gives no triangles, and callers check for that.
ModelShape shape_of(const BoxHandle& h)
{
    ModelShape s;
    collect_box_vertices(h);
    float low[3] = {1e30f, 1e30f, 1e30f}, high[3] = {-1e30f, -1e30f, -1e30f};
    // The list holds each mesh's vertices in order, mesh after mesh.
    for (int i = 0; i < collected_vertex_count; i += collected_vertices[i].mesh->hp) {
        // v is the first vertex of one mesh, so v[k] is that mesh's vertex k and the faces' corner
        // numbers can be used as they are. The loop jumps ahead by the mesh's vertex count.
        const CollectedVertex* v = collected_vertices + i;
        const XVOStruct* mesh = v->mesh;
        auto point = [v](int k) { return Point{v[k].x, v[k].y, v[k].z}; };
        for (int k = 0; k < mesh->hp; ++k)
            for (int a = 0; a < 3; ++a) low[a] = std::min(low[a], point(k)[a]), high[a] = std::max(high[a], point(k)[a]);
        for (int f = 0; f < mesh->hf; ++f) {
            const uint16_t* c = mesh->faces[f].vertex;
            if (c[0] < mesh->hp && c[1] < mesh->hp && c[2] < mesh->hp)
                s.triangles.push_back({point(c[0]), point(c[1]), point(c[2])});
        }
    }
    // The triangles hold copies of the points, so the collected list can go before the shape is
    // returned.
    release_collected();
    for (int a = 0; a < 3; ++a) s.centre[a] = (low[a] + high[a]) / 2;
    return s;
}

// A hit shows where the shooter's line meets the target's model, on the side facing the shooter:
// the laser's beam ends there, a rocket's or a bolt's flash burns there.
TEST_F(SurfaceUnitsTest, AHitShowsOnTheSurfaceOfTheTargetsModelFacingTheShooter)
{
    const int shooter = add_tank_group(*w, 1, 10, 1, 0, false, 100, 100, 0);
    const int tank = add_tank_group(*w, 1, 10, 2, 0, false, 106, 100, 0);
    const int building = build_on_planet(1, 3, true, 100, 112, 0);
    ASSERT_GE(tank, 0);
    ASSERT_GT(building, 0);
    // A turret stands on the building and is drawn with its model.
    const int turret = add_tank_group(*w, 1, 10, 2, 0, false, 100, 112, 0);
    ASSERT_GE(turret, 0);
    w->group(turret)->flags |= TG_TURRET;
    w->group(turret)->building = building;
    w->group(tank)->melyikalap = 3; // a body model
    w->present[1] = 1;
    // The hit is looked for on the models in the scene, so they must have been made by a frame
    // before the first shot.
    frame_at(320, 240);
    ASSERT_TRUE(unit_view(tank) && !unit_view(tank)->hidden && box_of(unit_view(tank)->body));
    PlanetParticles* pp = planet_particles(1);
    ASSERT_TRUE(pp);
    struct Case {
        const char* what;
        int target, weapon; // 7 laser, 0 rocket, 8 bolt
        const BoxHandle* model;
    };
    // A negative target means a building and a positive one a group's slot. The turret is a group,
    // but its case names the building's model, since that is what is drawn for it.
    const Case cases[] = {
        {"a laser at a tank", tank, 7, &unit_view(tank)->body},
        {"a laser at a building", -building, 7, &surface_scene.buildings[size_t(building - 1)].body},
        {"a laser at a building's turret", turret, 7, &surface_scene.buildings[size_t(building - 1)].body},
        {"a rocket at a tank", tank, 0, &unit_view(tank)->body},
        {"a bolt at a building", -building, 8, &surface_scene.buildings[size_t(building - 1)].body},
    };
    for (const Case& c : cases) {
        clear_global_beams();
        clear_particles(pp->main);
        w->rockets.clear(), w->shots.clear();
        // Enough hit points to outlive every shot. A target that died would lose its model, and
        // the later cases would have nothing to hit.
        w->group(tank)->hp[0] = w->group(turret)->hp[0] = 1000000;
        const TankGroup& g = *w->group(shooter);
        const float from[3] = {g.world_h - 10, g.world_x, g.world_y};
        // Noted before the shot, because the search for the hit changes the model's marks for a
        // moment; a mark left behind would make the model answer later picks as well.
        const uint32_t flags = box_of(*c.model)->flags, mask = box_of(*c.model)->mask;
        if (c.weapon == 7) {
            w->group(shooter)->weapons = WeaponSlotBit[7];
            fire_group_weapons_b(*w, shooter, c.target, 7);
        } else if (c.weapon == 0) {
            spawn_rocket(*w, from[0], from[1], from[2], 80, c.target, 2.0f, 10, shooter, true);
        } else {
            spawn_missile(*w, from[0], from[1], from[2], 300, c.target, 10, shooter);
        }
        auto in_flight = [this] {
            for (const auto* list : {&w->rockets, &w->shots})
                for (const auto& r : *list)
                    if (!r.empty()) return true;
            return false;
        };
        // An ended projectile leaves an empty record, so the loop looks for one that still has
        // data. The limit of 80 steps ends it if a shot never lands, and the missing flash then
        // fails the case.
        for (int k = 0; k < 80 && in_flight(); ++k) step_ground_projectiles(*w, 1);
        float at[3] = {};
        if (c.weapon == 7) {
            const auto* beam = dynamic_cast<const BeamEffect*>(global_beam_effects);
            ASSERT_TRUE(beam) << c.what;
            at[0] = beam->end.x, at[1] = beam->end.y, at[2] = beam->end.z;
        } else {
            int flashes = 0;
            for (int i = 0; i < pp->main.count(); ++i)
                if (pp->main.at(i).kind == 4) {
                    ++flashes;
                    at[0] = pp->main.at(i).h(), at[1] = pp->main.at(i).x(), at[2] = pp->main.at(i).y();
                }
            // Exactly one: none would mean the shot missed or ran out of steps, and with more the
            // place read above would be merely that of the last.
            ASSERT_EQ(flashes, 1) << c.what << ": it hit";
        }
        // The model takes rays only while the hit is looked for.
        EXPECT_EQ(box_of(*c.model)->flags, flags) << c.what;
        EXPECT_EQ(box_of(*c.model)->mask, mask) << c.what;
        const ModelShape m = shape_of(*c.model);
        ASSERT_FALSE(m.triangles.empty()) << c.what;
        EXPECT_TRUE(m.on_surface(at)) << c.what << ": " << at[0] << ", " << at[1] << ", " << at[2];
        // The point must be at least 5 units nearer to the shooter than the model's middle. Being
        // on the surface alone would also hold for the far side, where the line leaves the model.
        EXPECT_LT(distance(at, from), distance(m.centre, from) - 5) << c.what << ": on the shooter's side";
    }
    clear_global_beams();
    clear_particles(pp->main);
}

TEST_F(SurfaceUnitsTest, TheFlyBysFightersShowOnlyWhileItIsUnderWay)
{
    frame_at(320, 240);
    for (int k = 0; k < FIGHTERS; ++k) {
        // The fighters' models are there from the first frame and only hidden, so the fly-by has
        // nothing to load when it starts.
        ASSERT_TRUE(fighter_model(k) && box_of(*fighter_model(k))) << k;
        EXPECT_TRUE(box_of(*fighter_model(k))->hidden) << k;
    }
    start_fighter_flyby(*w, -50, 0, 0, -50);
    frame_at(320, 240);
    for (int k = 0; k < FIGHTERS; ++k) {
        EXPECT_FALSE(box_of(*fighter_model(k))->hidden) << k;
        Vector3 p{};
        get_box_position(*fighter_model(k), p);
        // Checked after a frame, which puts each model at the height the rules hold for that
        // fighter.
        EXPECT_NEAR(p.x * 1024, fighter(*w, k).h, 0.5f) << k;
    }
}

TEST_F(SurfaceUnitsTest, DebrisFallsFadesAndGoesAndNeverOutlivesItsSteps)
{
    frame_at(320, 240);
    struct Case {
        const char* what;
        float rise;
        int countdown;
        int spawned, steps;
    };
    // A negative rise goes up. The first piece slows by 2 in 40 steps, so one thrown at 100 would
    // need about 2000 steps to turn at that pace; its end therefore has to come from the age
    // limit.
    const Case cases[] = {
        // Rising 2 a step, it turns to falling after 40 steps, then fades out in 100.
        {"thrown up", -2, -1, 1, 141},
        {"thrown far up: ends by age", -100, -1, 1, DEBRIS_STEPS},
        {"while every building goes", -2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A countdown of -1 means no destruction is under way. At 0 no debris may be made at all,
        // so the third case expects no piece and no steps.
        w->destruction_countdown = c.countdown;
        const float at[3] = {-20, 0, 0}, velocity[3] = {c.rise, 1, 0};
        surface_debris(1, at, velocity);
        EXPECT_EQ(debris_count(), c.spawned) << c.what;
        int steps = 0;
        // The limit of 1000 keeps a piece that never ends from hanging the test; it is of use only
        // as long as it lies above DEBRIS_STEPS.
        while (debris_count() > 0 && steps < 1000) {
            step_debris();
            ++steps;
        }
        EXPECT_EQ(steps, c.steps) << c.what;
    }
    w->destruction_countdown = -1;
}

TEST(UnitGunRow, FromTheDesignsWeaponParts)
{
    struct Case {
        int first, second, row;
    };
    // Parts 161 to 179 give the part less 161: 175 gives 14, 179 gives 18. Parts 156 and 157 have
    // rows 17 and 18 of their own. The second part counts only if the first is no weapon, and with
    // none at all the row is 17, never a failure.
    const Case cases[] = {{0, 0, 17},     {156, 170, 17}, {157, 0, 18}, {0, 157, 18}, {161, 0, 0},
                          {175, 162, 14}, {179, 0, 18},   {180, 0, 17}, {100, 0, 17}};
    for (const Case& c : cases) EXPECT_EQ(unit_gun_row(c.first, c.second), c.row) << c.first << " " << c.second;
}

TEST(UnitBodyTexture, OwnersAboveTenShareTheTenth)
{
    // Tries both sides of the limit: 10 is the last owner with a number of its own, and from 11 on
    // the number stays at 10 so that no missing texture is asked for.
    const int owners[][2] = {{1, 1}, {7, 7}, {10, 10}, {11, 10}, {12, 10}, {18, 10}};
    for (const auto& o : owners) EXPECT_EQ(body_texture_number(o[0]), o[1]) << o[0];
}

} // namespace
