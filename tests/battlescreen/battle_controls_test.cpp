// The battle screen's controls: the commands its buttons, slider and keys send, and the
// arithmetic of its camera and panels.
#include "../spacebattle/battle_fixture.h"
#include "battle_sent.h"
#include "battlescreen/battle_camera.h"
#include "battlescreen/battle_controls.h"
#include "battlescreen/battle_scene.h"
#include "battlescreen/battle_selection.h"
#include "platform/crt_random.h"
#include "gamestate/lockstep.h"
#include "base/switches.h"

#include <algorithm>
#include <cmath>

using namespace battletest;

namespace {

// Fixture for the command tests. It starts a battle between side 1 with three ships and side 2
// with two, and sorts the entity indices by side into `mine` and `theirs`. Tests set entity state
// directly, call a send function, and read the outgoing commands back through sent(). A send
// function is expected to leave the entities alone, because ships change when the commands run.
class BattleControls : public BattleWorld {
public:
    void SetUp() override
    {
        BattleWorld::SetUp();
        ASSERT_EQ(start({fleet(1, 3), fleet(2, 2)}, 0, false), 0);
        SingleStartGame();
        SpaceBattle& b = space_battles[0];
        b.local_side = 1;
        for (int i = 0; i < b.entity_count; ++i) (b.entities[i].side == 1 ? mine : theirs).push_back(i);
        // The tests subscript `mine` up to 2 and `theirs` up to 1 without checking. A fatal
        // failure here makes googletest skip the test body.
        ASSERT_EQ(mine.size(), 3u);
        ASSERT_EQ(theirs.size(), 2u);
        // Done last, so that a test counts just the commands it sends itself.
        clear_sent();
    }
    void TearDown() override
    {
        // The command buffer, the cheat flag and the tick ring are globals that outlive the
        // fixture. They are put back here so that one test's commands or cheat mode do not leak
        // into the next.
        clear_sent();
        cheat_mode = 0;
        empty_tick_ring();
        BattleWorld::TearDown();
    }
    BattleEntity& entity(int i) { return space_battles[0].entities[static_cast<size_t>(i)]; }
    // Sets the entities' flags alone and leaves the counters in battle_selection as they were.
    // Tests that read those counters go through toggle_entity_selection and its companions
    // instead.
    void select(std::initializer_list<int> list)
    {
        for (int i : list) entity(i).selected = 1;
    }
    // Every ship within laser range of the first enemy, weapons loaded.
    void close_in()
    {
        for (int i : mine) {
            // All own ships land on one point, 10 units from the enemy along y. A countdown of -1
            // marks a weapon as ready, so a test that wants one still loading must set that after
            // calling this.
            entity(i).position = entity(theirs[0]).position;
            entity(i).position.y += 10;
            for (EntityWeapon& w : entity(i).weapons) w.countdown = -1;
        }
    }
    float distance_between(int a, int c)
    {
        Vec3 d = entity(a).position, e = entity(c).position;
        return std::sqrt((d.x - e.x) * (d.x - e.x) + (d.y - e.y) * (d.y - e.y) + (d.z - e.z) * (d.z - e.z));
    }
    // The group of the ships' first weapon type.
    int laser_group()
    {
        // A weapon type is a bit position in each group's mask, and the lowest group with that bit
        // set wins. The result is -1 when no group has it, which must not be used as an index into
        // the state array.
        int t = entity(mine[0]).weapons.at(0).type;
        for (int g = 0; g < WEAPON_GROUPS; ++g)
            if ((WeaponGroups[g].mask >> t) & 1u) return g;
        return -1;
    }
    std::vector<int> mine, theirs;
};

TEST_F(BattleControls, WeaponGroupStatesFollowTheSelectedOwnShips)
{
    // The state sums up the selected own ships that carry the group: 7 when it is on for all of
    // them, 3 when they differ, 6 when it is off for all, and -1 when there is nothing to show.
    const int g = laser_group();
    ASSERT_GE(g, 0);
    struct Row {
        const char* why;
        std::vector<uint32_t> masks; // of the three own ships, all selected
        int state;
    } rows[] = {
        {"all switched on", {~0u, ~0u, ~0u}, 7},
        {"one ship switched off", {~0u, 0u, ~0u}, 3},
        {"all switched off", {0u, 0u, 0u}, 6},
    };
    select({mine[0], mine[1], mine[2]});
    for (const Row& r : rows) {
        for (size_t k = 0; k < 3; ++k) entity(mine[k]).weapon_mask = r.masks[k];
        EXPECT_EQ(weapon_group_stats(space_battles[0]).state[g], r.state) << r.why;
    }
    // Any group other than g will do here: group 1 if the lasers are group 0, otherwise group 0.
    EXPECT_EQ(weapon_group_stats(space_battles[0]).state[g == 0 ? 1 : 0], -1) << "a group no ship carries";
    for (int i : mine) entity(i).selected = 0;
    EXPECT_EQ(weapon_group_stats(space_battles[0]).state[g], -1) << "nothing selected";
}

TEST_F(BattleControls, GroupButtonSendsOneCommand110PerSelectedOwnShip)
{
    const int g = laser_group();
    // An enemy ship is selected too, yet the expected count is 2, because the switch skips
    // entities of the other side.
    select({mine[0], mine[2], theirs[0]});
    int state = weapon_group_stats(space_battles[0]).state[g];
    ASSERT_EQ(state, 7);
    EXPECT_EQ(send_weapon_group_switch(space_battles[0], 0, g, state), 2);
    std::vector<Sent> s = sent();
    ASSERT_EQ(s.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(s[k].type, 110);
        // The leading 1 marks a switch, where the fire order has 2. Then come the ship, the group
        // and the new setting, which is 0 here because state 7 means all on and so the press turns
        // the group off.
        EXPECT_EQ(s[k].fields, (std::vector<int32_t>{1, k == 0 ? mine[0] : mine[2], g, 0, 0}));
    }
    // Nothing changed here: the ships switch when the commands run.
    EXPECT_EQ(entity(mine[0]).weapon_mask, ~0u);
    clear_sent();
    // With one of the two selected own ships off, the state becomes the mixed 3. A press then
    // switches the group on for both ships, including the one that already had it on.
    entity(mine[0]).weapon_mask = 0;
    send_weapon_group_switch(space_battles[0], 0, g, weapon_group_stats(space_battles[0]).state[g]);
    ASSERT_EQ(sent().size(), 2u);
    EXPECT_EQ(sent()[0].fields[3], 1) << "state 3 switches the group on";
    clear_sent();
    EXPECT_EQ(send_weapon_group_switch(space_battles[0], 0, 9, 7), 0) << "the retreat button";
}

TEST_F(BattleControls, GroupFireSendsCommand110ForShipsThatCanReach)
{
    const int g = laser_group();
    select({mine[0], mine[1]});
    for (int i : mine)
        for (EntityWeapon& w : entity(i).weapons) w.countdown = -1;
    // The out-of-range check below means something only if the fleets start well apart. After
    // close_in the distance is 10.
    ASSERT_GT(distance_between(mine[0], theirs[0]), 50);
    EXPECT_FALSE(send_weapon_group_fire(space_battles[0], 0, g, theirs[0])) << "out of range: fire mode stays";
    EXPECT_TRUE(sent().empty());
    close_in();
    // Must follow close_in, which resets every own weapon to ready. With this ship loading, one
    // command is expected instead of two.
    entity(mine[1]).weapons[0].countdown = 30; // still loading
    EXPECT_TRUE(send_weapon_group_fire(space_battles[0], 0, g, theirs[0]));
    std::vector<Sent> s = sent();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].type, 110);
    EXPECT_EQ(s[0].fields, (std::vector<int32_t>{2, mine[0], g, theirs[0], 0}));
    // The command fires the group through the tick.
    TickRecord* r = GetFullDataByIdo(30);
    // Plays the part of the lockstep exchange. The commands waiting in new_data are handed to the
    // ring's record for tick 30, the record is marked ready, and the current tick is set to the
    // same number, so that decomposing and handling act on exactly what was sent.
    r->data = new_data.data;
    r->ready = 1;
    MG_ido = 30;
    decompose_tick_data(r);
    handle_battle_commands();
    // The countdown was -1 before the command, so a value of 0 or more shows that the weapon fired
    // and began to reload.
    EXPECT_GE(entity(mine[0]).weapons[0].countdown, 0) << "the weapon reloads";
    int shots = 0;
    for (const auto& row : space_battles[0].shots)
        for (const BattleShot& shot : row) shots += shot.shooter_kind == SHOOTER_ENTITY && shot.shooter == mine[0];
    EXPECT_GT(shots, 0);
}

TEST_F(BattleControls, BackspaceSends118PerSelectedEntityInCheatModeOnly)
{
    // One ship from each side is selected. Unlike the weapon group switch, this command goes out
    // for foreign entities as well, so two are expected once cheat mode is on.
    select({mine[1], theirs[1]});
    EXPECT_EQ(send_destroy_selected(space_battles[0], 0), 0);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(entity(mine[1]).active) << "nothing destroyed on this machine";
    cheat_mode = 1;
    EXPECT_EQ(send_destroy_selected(space_battles[0], 0), 2);
    std::vector<Sent> s = sent();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].type, 118);
    EXPECT_EQ(s[0].fields, (std::vector<int32_t>{0, mine[1]}));
    EXPECT_EQ(s[1].fields, (std::vector<int32_t>{0, theirs[1]}));
    EXPECT_TRUE(entity(mine[1]).active);
}

TEST_F(BattleControls, SliderSends119OncePerChange)
{
    // The slider runs from x 50 for 0 to x 163 for 100. At x 120 it is 70/113 of the way, 61.9
    // percent, and the fraction is dropped to give 61. x 200 lies past the end and is held at 100,
    // which equals the value sent before it, so nothing goes out.
    struct Row {
        int mouse_x, value;
        bool sends;
    } rows[] = {{50, 0, true}, {163, 100, true}, {200, 100, false}, {120, 61, true}, {120, 61, false}};
    // One sender serves all rows, because whether a row sends depends on the value the row before
    // it left behind. Attaching takes the side's present setting as the starting point, so an
    // untouched slider stays silent.
    FighterAggressionSender sender;
    sender.attach(space_battles[0]);
    EXPECT_FALSE(sender.update(space_battles[0], 0, 50)) << "the side's own value";
    for (const Row& r : rows) {
        clear_sent();
        int v = fighter_aggression_slider_value(r.mouse_x);
        EXPECT_EQ(v, r.value) << r.mouse_x;
        // The side keeps its old value until the command runs; several panel updates pass.
        for (int step = 0; step < 3; ++step) sender.update(space_battles[0], 0, v);
        std::vector<Sent> s = sent();
        ASSERT_EQ(s.size(), r.sends ? 1u : 0u) << r.mouse_x;
        if (!r.sends) continue;
        EXPECT_EQ(s[0].type, 119);
        EXPECT_EQ(s[0].fields, (std::vector<int32_t>{r.value, 1, 0}));
    }
}

TEST(BattleScreenTables, EdgeScroll)
{
    // Each axis ramps from 30 at the edge to 0 at 70 pixels in, and a vector longer than 30 is
    // scaled back to 30. At (0, 35) the raw vector (-30, -15) is 33.5 long. Scaling gives (-26.8,
    // -13.4), and dropping the fractions leaves (-26, -13).
    struct Row {
        int x, y, tx, ty;
    } rows[] = {
        {0, 0, -21, -21},   // the corner: (-30, -30) brought to length 30
        {0, 35, -26, -13},  // (-30, -15) brought to length 30
        {0, 70, -30, 0},    // the end of the corner ramp
        {0, 71, -30, 0},    // no sideways part
        {320, 240, 0, 0},   // away from the edges
        {639, 479, 21, 21}, // the opposite corner
    };
    for (const Row& r : rows) {
        int tx = 0, ty = 0;
        battle_edge_scroll_target(r.x, r.y, false, tx, ty);
        EXPECT_EQ(tx, r.tx) << r.x << "," << r.y;
        EXPECT_EQ(ty, r.ty) << r.x << "," << r.y;
    }
    int tx = 1, ty = 1;
    battle_edge_scroll_target(0, 0, true, tx, ty);
    EXPECT_EQ(tx, 0) << "a held button stops the scroll";
    // The speed approaches its target in steps instead of jumping. Five steps in the corner take
    // it from 0 to -25, past the target of -21, and it has to rest there without swinging back.
    // Five more steps away from the edge bring it to exactly 0.
    EdgeScroll s;
    for (int i = 0; i < 5; ++i) step_edge_scroll(s, 0, 0, false);
    EXPECT_EQ(s.vx, -25);
    EXPECT_EQ(s.vy, -25);
    for (int i = 0; i < 5; ++i) step_edge_scroll(s, 0, 0, false);
    EXPECT_EQ(s.vx, -25) << "it stays";
    for (int i = 0; i < 5; ++i) step_edge_scroll(s, 320, 240, false);
    EXPECT_EQ(s.vx, 0);
    EXPECT_EQ(s.vy, 0);
}

TEST(BattleScreenTables, ZoomPitchAndStrength)
{
    float d = 10;
    // More steps than the range needs, so the limit is certainly reached. The exact comparison
    // requires the zoom to stop on the limit itself, not merely close to it.
    for (int i = 0; i < 100; ++i) d = zoom_step(d, +1);
    EXPECT_EQ(d, ZOOM_NEAREST);
    for (int i = 0; i < 300; ++i) d = zoom_step(d, -1);
    EXPECT_EQ(d, ZOOM_FARTHEST);
    EXPECT_EQ(clamp_pitch(-1.6f), PITCH_DOWN);
    EXPECT_EQ(clamp_pitch(0.3f), PITCH_FLAT);
    EXPECT_EQ(clamp_pitch(-0.8f), -0.8f);
    // The unit changes above 9999 and again above 999000, and the division drops the remainder.
    // 999001 is therefore already counted in millions and shows as 0M.
    struct Row {
        int value;
        const char* text;
    } rows[] = {{9999, "9999"}, {10000, "10K"}, {999000, "999K"}, {999001, "0M"}};
    for (const Row& r : rows) EXPECT_EQ(format_strength(r.value, strength_unit(r.value)), r.text);
}

TEST(BattleScreenTables, FlightsTurnTheShortWayAndKeepTheirFloors)
{
    // The call adjusts its arguments by a whole turn, so the test looks at their order and
    // difference, not at which one moved. From 10 to 350 degrees the plain difference is 340, and
    // the short way is 20 backwards.
    float from = 10 * 3.1415f / 180, to = 350 * 3.1415f / 180;
    shorter_yaw(from, to);
    EXPECT_LT(to, from) << "10 to 350 degrees turns back through 0";
    EXPECT_NEAR(from - to, 20 * 3.1415f / 180, 1e-4);
    EXPECT_EQ(flight_ease(0), 0);
    EXPECT_EQ(flight_ease(0.5f), 0.5f);
    EXPECT_EQ(flight_ease(2), 1);
    // Distance is interpolated by ratio, so each equal part of the flight scales it by the same
    // factor: halfway from 10 to 1000 is 10 * sqrt(100) = 100. A ratio needs positive ends, which
    // is why zero and negative distances are raised to FLIGHT_NEAREST first.
    struct Row {
        const char* why;
        float from, to, e, expected;
    } rows[] = {
        {"geometric middle", 10, 1000, 0.5f, 100},
        {"to a zero distance", 200, 0, 1, FLIGHT_NEAREST},
        {"from a zero distance", 0, 200, 0, FLIGHT_NEAREST},
        {"from a negative distance", -3, 200, 0, FLIGHT_NEAREST},
    };
    for (const Row& r : rows) {
        float v = flight_distance(r.from, r.to, r.e);
        EXPECT_TRUE(std::isfinite(v)) << r.why;
        EXPECT_NEAR(v, r.expected, 1e-3f * r.expected) << r.why;
    }
}

TEST_F(BattleControls, FlyInAndShipViewKeepTheirFloors)
{
    SpaceBattle& b = space_battles[0];
    // With every ship on the origin, the radius depends solely on what the test moves afterwards.
    // One ship 40 units out gives 100, and when it no longer counts the default of 200 returns.
    for (int i = 0; i < b.entity_count; ++i) b.entities[i].position = {};
    EXPECT_EQ(fly_in_radius(b), 200) << "every ship at the centre";
    b.entities[mine[0]].position = {0, 40, 0};
    EXPECT_EQ(fly_in_radius(b), 100);
    b.entities[mine[0]].retreating = 1;
    EXPECT_EQ(fly_in_radius(b), 200) << "a retreating ship does not count";
    Vec3 c;
    float d = 0;
    select({mine[1], mine[2]});
    // False means that there were ships to frame, true that none qualified. Both ships sit on the
    // origin, so their spread is zero and the distance comes from the floor.
    EXPECT_FALSE(compute_tracked_view(b, {mine[1], mine[2]}, c, d));
    EXPECT_EQ(d, FLIGHT_NEAREST) << "two ships on one point";
    // The two ships drop out for different reasons, one as inactive and the other as unselected,
    // so each condition is tested on its own.
    b.entities[mine[1]].active = 0;
    b.entities[mine[2]].selected = 0;
    EXPECT_TRUE(compute_tracked_view(b, {mine[1], mine[2]}, c, d)) << "none alive and selected";
    EXPECT_TRUE(compute_tracked_view(b, {}, c, d));
    EXPECT_EQ(d, 40) << "nothing tracked";
}

TEST(BattleScreenTables, PlanetModelNamesStayInTheEightModels)
{
    // The class is wrapped to 0 through 7: 8 gives 0, 9 gives 1 and 255 gives 7. Negative classes
    // must wrap upwards, -7 to 1, whereas the % operator would leave -7.
    struct Row {
        int planet_class;
        const char* name;
    } rows[] = {{0, "b72.xvb"}, {1, "b02.xvb"}, {8, "b72.xvb"}, {9, "b02.xvb"}, {-7, "b02.xvb"}, {255, "b62.xvb"}};
    for (const Row& r : rows) EXPECT_EQ(battle_planet_model_name(r.planet_class), r.name) << r.planet_class;
}

} // namespace

namespace {

TEST_F(BattleControls, SelectionTogglesAndNumberGroups)
{
    SpaceBattle& b = space_battles[0];
    // The counters in battle_selection are shared state, so the test starts from an empty
    // selection and changes it through the selection functions, which keep flags and counters in
    // step.
    clear_battle_selection(b);
    toggle_entity_selection(b, theirs[0]);
    EXPECT_EQ(battle_selection.selection_count, 1) << "a foreign ship alone, with nothing selected";
    EXPECT_EQ(battle_selection.own_selected, 0);
    assign_selection_to_group(b, 0);
    EXPECT_EQ(entity(theirs[0]).group_number, -1) << "Ctrl+1 with only enemy ships stores nothing";
    clear_battle_selection(b);
    toggle_entity_selection(b, mine[0]);
    toggle_entity_selection(b, theirs[0]);
    EXPECT_FALSE(entity(theirs[0]).selected) << "a foreign ship never joins";
    toggle_entity_selection(b, mine[2]);
    EXPECT_EQ(battle_selection.selection_count, 2);
    EXPECT_EQ(battle_selection.own_selected, 2);
    assign_selection_to_group(b, 0); // Ctrl+1
    // Widens the selection first, so that recalling the group has to deselect mine[1] as well as
    // select its two members.
    select_all_own(b);
    EXPECT_EQ(battle_selection.selected_entities, 3);
    select_entity_group(b, 0); // 1
    EXPECT_TRUE(entity(mine[0]).selected);
    EXPECT_FALSE(entity(mine[1]).selected);
    EXPECT_TRUE(entity(mine[2]).selected);
    EXPECT_EQ(battle_selection.selection_count, 2);
    EXPECT_EQ(battle_selection.last_selected, mine[2]);
    // Losing a ship changes its entity alone. The recount brings the counters up to date and moves
    // last_selected from the lost ship to one that is still there.
    entity(mine[2]).active = 0;
    recount_battle_selection(b);
    EXPECT_EQ(battle_selection.selection_count, 1) << "a lost ship leaves the count";
    EXPECT_EQ(battle_selection.last_selected, mine[0]);
}

TEST(BattleScreenTables, OneStarFieldForAllBattles)
{
    std::vector<BattleStar> first = make_battle_star_field();
    // Disturbs the random generator between the two calls. The second field must still equal the
    // first exactly, so it cannot depend on the generator state a battle leaves behind.
    platform::crt_srand(4711); // the effects of a battle in between
    platform::crt_rand();
    std::vector<BattleStar> second = make_battle_star_field();
    ASSERT_EQ(first.size(), 1000u);
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].colour, second[i].colour);
        EXPECT_EQ(first[i].position.x, second[i].position.x);
        EXPECT_EQ(first[i].size, second[i].size);
        EXPECT_NEAR(std::sqrt(first[i].position.x * first[i].position.x + first[i].position.y * first[i].position.y +
                              first[i].position.z * first[i].position.z),
                    700, 0.1)
            << i;
    }
}

TEST(BattleScreenTables, GridCellsSurviveTheWayToTheWorldAndBack)
{
    SpaceBattle b;
    // No battle is started here. The reset supplies the grid dimensions that the loops and both
    // conversions rely on.
    reset_battle_object(b);
    int wrong = 0;
    for (int x = 0; x < b.cells[0]; ++x)
        for (int y = 0; y < b.cells[1]; ++y)
            for (int z = 0; z < b.cells[2]; ++z) {
                int c[3];
                world_to_grid(b, grid_to_world(b, x, y, z), c);
                // Adds at most one per cell, however many coordinates differ, so a broken
                // conversion is reported as a single count instead of one failure per cell.
                wrong += c[0] != x || c[1] != y || c[2] != z;
            }
    EXPECT_EQ(wrong, 0);
}

} // namespace

#include "battlescreen/battle_view.h"
#include "colony/colony.h"
#include "colony/invention_models.h"
#include "gamestate/buildings.h"
#include "shell/main.h"
#include "base/screen_state.h"

namespace {

// Adds the globals that the screen's own steps read, so that scrolling and input can be run
// without opening the screen. The base set-up must come first, because current_battle points at
// the battle it starts.
class ShownView : public BattleControls {
public:
    void SetUp() override
    {
        BattleControls::SetUp();
        battle_screen = BattleScreenState{};
        current_battle = &space_battles[0];
        current_battle_index = 0;
        current_screen = SCREEN_BATTLE;
        screen_change_pending = screen_entering = 0;
        // A held mouse button stops edge scrolling, so one left over from earlier would keep the
        // camera still.
        mouse_button_down = 0;
    }
    void TearDown() override
    {
        current_screen = 0;
        mouse_x = mouse_y = 0;
        BattleControls::TearDown();
    }
};

TEST_F(ShownView, EdgeScrollPansTheShownCameraOnly)
{
    BattleCamera& c = battle_screen.cameras[0];
    c.distance = 100;
    // The left edge at mid-height, out of reach of the corner ramps. The target is (-30, 0), and
    // ten steps are enough to reach full speed.
    mouse_x = 0, mouse_y = 240;
    for (int i = 0; i < 10; ++i) battle_mouse_scroll();
    EXPECT_EQ(battle_screen.scroll.vx, -30);
    EXPECT_GT(c.target.y, 0) << "yaw 0: the view slides toward the left edge";
    EXPECT_EQ(c.target.z, 0);
    // The pan goal has to travel with the target. If it stayed behind, the two would disagree
    // about where the view belongs.
    EXPECT_EQ(c.pan_goal.y, c.target.y);
    Vec3 before = c.target;
    current_screen = SCREEN_STARMAP;
    battle_mouse_scroll();
    EXPECT_EQ(c.target.y, before.y) << "only on the battle screen";
}

TEST_F(ShownView, InputStepZoomsWithinLimitsAndSends119Once)
{
    SpaceBattle& b = space_battles[0];
    b.scene_attached = 1;
    // Attached before the setting changes, so that the sender starts from the side's own value and
    // sees 90 as one change. The command is not run during the loop, so the side keeps its old
    // value through all 200 steps and a repeat would show up.
    battle_screen.aggression.attach(b);
    BattleCamera& c = battle_screen.cameras[0];
    c.zoom_speed = 1;
    battle_screen.fighter_aggression_setting = 90;
    for (int i = 0; i < 200; ++i) run_active_battle_hook();
    EXPECT_EQ(c.distance, ZOOM_NEAREST);
    EXPECT_EQ(battle_screen.battle_input_steps, 200);
    std::vector<Sent> s = sent();
    ASSERT_EQ(s.size(), 1u) << "once per slider change, not every sixth step";
    EXPECT_EQ(s[0].type, 119);
    EXPECT_EQ(s[0].fields, (std::vector<int32_t>{90, 1, 0}));
    b.scene_attached = 0;
    // Zooming out from the nearest distance has room to move, so an unchanged distance shows that
    // the step was skipped and not merely stopped by a limit. The step counter stands still too.
    c.zoom_speed = -1;
    for (int i = 0; i < 50; ++i) run_active_battle_hook();
    EXPECT_EQ(c.distance, ZOOM_NEAREST) << "a detached battle's camera stands still";
    EXPECT_EQ(battle_screen.battle_input_steps, 200);
}

} // namespace

#include "battlescreen/battle_orders_send.h"

namespace {

// Goes straight to BattleWorld's set-up instead of BattleControls', because the guns have to stand
// on planet 3 before the battle there starts. The three own ships begin selected, and the clean-up
// is inherited from BattleControls.
class ViewOrders : public BattleControls {
public:
    // The battle at the local empire's planet with two guns of its own.
    void SetUp() override
    {
        BattleWorld::SetUp();
        guns_on_planet(3, 1, 2);
        ASSERT_EQ(start({fleet(1, 3), fleet(2, 2)}, 3, true), 0);
        SingleStartGame();
        SpaceBattle& b = space_battles[0];
        b.local_side = 1;
        for (int i = 0; i < b.entity_count; ++i) (b.entities[i].side == 1 ? mine : theirs).push_back(i);
        ASSERT_EQ(b.guns.size(), 2u);
        ASSERT_EQ(b.planet_side, 1);
        select({mine[0], mine[1], mine[2]});
        clear_sent();
    }
};

TEST_F(ViewOrders, RightClickOnThePlaneMovesEveryShipToOnePointInsideTheBounds)
{
    SpaceBattle& b = space_battles[0];
    ViewOrder o;
    o.cursor = CURSOR_SELECT;
    o.mouse_over_battle = true;
    // Both coordinates are far outside, so y is pulled back to two cells below its upper bound and
    // z to two cells above its lower one. The three ships share that point, and each command
    // carries the ship's own x, which is the height.
    o.plane_y = 500, o.plane_z = -500; // beyond the bounds: kept two cells inside
    issue_orders_to_selected_ships(b, 0, o);
    std::vector<Sent> s = sent();
    ASSERT_EQ(s.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(s[k].type, 112);
        EXPECT_EQ(s[k].fields[3], mine[k]);
        EXPECT_EQ(as_float(s[k].fields[1]), b.bounds[1] - 2 * b.cell_size[0]);
        EXPECT_EQ(as_float(s[k].fields[2]), b.bounds[2] + 2 * b.cell_size[1]);
        EXPECT_EQ(as_float(s[k].fields[0]), entity(mine[k]).position.x) << "each keeps its height";
    }
    clear_sent();
    o.mouse_over_battle = false;
    issue_orders_to_selected_ships(b, 0, o);
    EXPECT_TRUE(sent().empty()) << "outside the battle no move";
    // A height drag: the snapped cell's centre, its height cell off the top and bottom layers.
    o.height_drag = true;
    // The mouse still counts as outside the battle, so these orders go out because of the height
    // drag alone. A height of 100 is snapped to the second layer from the top, and this time the
    // ships take the target's height instead of keeping their own.
    o.drag_target = snap_height_target(b, {100, 30, 40});
    int c[3];
    world_to_grid(b, o.drag_target, c);
    EXPECT_EQ(c[2], b.cells[2] - 2);
    EXPECT_EQ(grid_to_world(b, c[0], c[1], c[2]).y, o.drag_target.y);
    issue_orders_to_selected_ships(b, 0, o);
    s = sent();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(as_float(s[0].fields[0]), o.drag_target.x);
    EXPECT_EQ(as_float(s[2].fields[2]), o.drag_target.z);
}

TEST_F(ViewOrders, AttacksGoPerShipAndPerOwnGun)
{
    SpaceBattle& b = space_battles[0];
    b.guns[1].selected = 1;
    // Three ships and one of the two own guns are selected. Against a ship, each ship sends 113
    // and the gun sends 116. Against a gun, each ship sends 115 and the own gun sends nothing.
    struct Row {
        const char* why;
        int cursor, hover_kind, hover_index;
        std::vector<int> types;
    } rows[] = {
        {"an enemy ship", CURSOR_ATTACK, 1, theirs[0], {113, 113, 113, 116}},
        {"a gun", CURSOR_ATTACK, 2, 0, {115, 115, 115}},
        {"nothing under the attack cursor", CURSOR_ATTACK, 0, -1, {}},
    };
    for (const Row& r : rows) {
        clear_sent();
        ViewOrder o;
        o.cursor = r.cursor, o.hover_kind = r.hover_kind, o.hover_index = r.hover_index;
        issue_orders_to_selected_ships(b, 0, o);
        std::vector<int> types;
        for (const Sent& s : sent()) types.push_back(s.type);
        EXPECT_EQ(types, r.types) << r.why;
    }
    clear_sent();
    ViewOrder o;
    // The same order sent four commands in the first row, so the silence below comes from the one
    // condition set each time. Computer control is cleared again before the flight is tested for
    // that reason.
    o.cursor = CURSOR_ATTACK, o.hover_kind = 1, o.hover_index = theirs[0];
    b.sides[1].computer_controlled = 1;
    issue_orders_to_selected_ships(b, 0, o);
    EXPECT_TRUE(sent().empty()) << "auto battle";
    b.sides[1].computer_controlled = 0;
    o.flying = true;
    issue_orders_to_selected_ships(b, 0, o);
    EXPECT_TRUE(sent().empty()) << "during a camera flight";
}

TEST_F(ViewOrders, RetreatMenuAndDragThresholds)
{
    EXPECT_FALSE(choose_retreat_menu_row(0, 2));
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(choose_retreat_menu_row(0, 1));
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].type, 114);
    EXPECT_EQ(sent()[0].fields, (std::vector<int32_t>{0}));
    // The threshold applies in both directions, and a distance of exactly 5 does not pass it.
    EXPECT_FALSE(dragged_past(100, 105)) << "5 pixels still click";
    EXPECT_FALSE(dragged_past(100, 95));
    EXPECT_TRUE(dragged_past(100, 106)) << "6 pixels make a box";
    EXPECT_TRUE(dragged_past(100, 94));
}

} // namespace

namespace {

TEST_F(ViewOrders, PreviewModelKeysAreCheckedAgainstThePlanetsBuildings)
{
    SpaceBattle& b = space_battles[0];
    bool battle_folders = false;
    // Ship keys pack a row and a group with 12 rows to a group, so group 2 with row 3 becomes 27.
    // Guns use a separate range that starts at PREVIEW_GUN_BASE, with the building slot added.
    EXPECT_EQ(selection_model_key(b), entity(mine[0]).model_row + 12 * entity(mine[0]).model_group);
    clear_battle_selection(b);
    EXPECT_EQ(selection_model_key(b), PREVIEW_NONE_SELECTED);
    EXPECT_EQ(preview_model_name(b, PREVIEW_NONE_SELECTED, battle_folders), "vad11.xvb");
    EXPECT_TRUE(battle_folders);
    b.guns[1].selected = 1;
    const int slot = b.guns[1].building;
    ASSERT_GT(slot, 0);
    EXPECT_EQ(selection_model_key(b), PREVIEW_GUN_BASE + slot);
    // Units 113 and 115 trade models in the preview: a gun of unit 113 shows the model of 115 and
    // the other way round. Every other unit uses its own.
    int unit = BuildingType[Buildings[3][slot].eTipus].bTypeRow;
    EXPECT_EQ(preview_model_name(b, PREVIEW_GUN_BASE + slot, battle_folders),
              std::string(invention_model_name(unit == 113 ? 115 : unit == 115 ? 113 : unit)));
    EXPECT_FALSE(battle_folders);
    // Keys that match no model must give an empty name, and the slot has to be checked before it
    // is used as an index. 19 * 12 is row 0 of group 19, just past the model table.
    struct Row {
        const char* why;
        int key;
    } rows[] = {
        {"slot 0", PREVIEW_GUN_BASE},
        {"a slot past the planet's buildings", PREVIEW_GUN_BASE + BuildingCount[3] + 1},
        {"a huge slot", 0x7fffffff},
        {"a model past the table", 19 * 12},
        {"a negative key", -5},
    };
    for (const Row& r : rows) EXPECT_EQ(preview_model_name(b, r.key, battle_folders), "") << r.why;
    const int count = BuildingCount[3];
    // Leaves the gun's slot one past the end of the planet's list while the gun still refers to
    // it. The count is a global, so it is restored afterwards.
    BuildingCount[3] = slot - 1; // the gun's building pulled down since
    EXPECT_EQ(preview_model_name(b, PREVIEW_GUN_BASE + slot, battle_folders), "");
    BuildingCount[3] = count;
}

} // namespace

#include "battlescreen/battle_particles.h"

namespace {

TEST(BattleParticles, RingsKeepTheNewestAndExplosionsSplitByShare)
{
    BattleParticlePools ps;
    ps.scale = 1;
    init_particle_pools(ps);
    // Each glow carries its number as x, so the survivors can be told apart. The ring holds 1000
    // points, so glows 1000 to 1199 replace 0 to 199 and the next write position is 1200 - 1000 =
    // 200.
    for (int i = 0; i < 1200; ++i) emit_glow(ps, 1, 1, {static_cast<float>(i), 0, 0});
    std::vector<float> xs;
    for (const ParticlePoint& p : ps.pool[3]) xs.push_back(p.x);
    EXPECT_EQ(*std::min_element(xs.begin(), xs.end()), 200) << "the first 200 were overwritten";
    EXPECT_EQ(*std::max_element(xs.begin(), xs.end()), 1199);
    EXPECT_EQ(ps.ring[3], 200);

    init_particle_pools(ps);
    // The two shares are cumulative limits. Of 10 particles, the first 0.5 are fire (5), those up
    // to 0.8 are sparks (3), and the remaining 2 are embers.
    emit_explosion(ps, 10, 1, 0.5f, 0.8f, {});
    int fire = 0, sparks = 0, embers = 0;
    for (const ParticlePoint& p : ps.pool[3]) {
        // The top byte is masked off before comparing colours. Fire is recognised by its red part
        // alone, and since the red parts of the three kinds are 192, 64 and 255, no particle is
        // counted twice.
        uint32_t rgb = p.colour & 0xFFFFFFu;
        fire += (rgb >> 16) == 192;
        sparks += rgb == 0x404034u;
        embers += rgb == 0xFF8000u;
    }
    EXPECT_EQ(fire, 5);
    EXPECT_EQ(sparks, 3);
    EXPECT_EQ(embers, 2);

    init_particle_pools(ps);
    ps.scale = 0.0004f;
    emit_sparks(ps, 300, 1, {});
    for (const ParticlePoint& p : ps.pool[4]) {
        EXPECT_GE(p.size, 0.0004f - 1e-9f);
        EXPECT_LE(p.size, 0.00238f + 1e-9f);
    }
}

} // namespace

namespace {

TEST(BattleScreenTables, HitMarkEndsAfter31Ticks)
{
    // The mark lasts while its frame does not exceed HIT_MARK_LAST_FRAME. Ticks 0 to 30 are 31
    // ticks in all, and the two checks sit on either side of that limit.
    EXPECT_EQ(hit_mark_frame(0), 0);
    EXPECT_LE(hit_mark_frame(30), HIT_MARK_LAST_FRAME) << "t = 30 keeps the mark";
    EXPECT_GT(hit_mark_frame(31), HIT_MARK_LAST_FRAME);
}

} // namespace

namespace {

TEST(BattleScreenTables, RadarTurnsWithTheSnappedYawAndItsClickMapsBack)
{
    SpaceBattle b;
    b.bounds[0] = -192, b.bounds[1] = 192, b.bounds[2] = -192, b.bounds[3] = 192;
    // Yaw is rounded to the nearest quarter turn of 1.57075, so the change-over lies at about
    // 0.785: 0.7 falls to 0 and 0.8 rises to a full quarter.
    EXPECT_FLOAT_EQ(snap_yaw(0.7f), 0);
    EXPECT_FLOAT_EQ(snap_yaw(0.8f), 1.57075f);
    EXPECT_FLOAT_EQ(snap_yaw(3.1415f), 3.1415f);
    EXPECT_FLOAT_EQ(snap_yaw(-0.8f), -1.57075f);
    // A ship at world y 96 (a quarter of the extent): left of the centre when the fly-in looked
    // along 0, right of it from the other side, above or below at the quarter turns.
    struct Row {
        float yaw_snap, x, y;
    };
    // The plane is 384 units across, so 96 is a quarter of it. A quarter of the radar's extent is
    // 23.5 pixels across or 16.75 down from the centre at (321, 421), and the snapped yaw decides
    // which axis and sign it falls on.
    const Row rows[] = {{0, 321 - 23.5f, 421}, {3.1415f, 321 + 23.5f, 421}, {1.57075f, 321, 421 + 16.75f},
                        {-1.57075f, 321, 421 - 16.75f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.yaw_snap);
        const RadarMap m = radar_map(b, r.yaw_snap);
        float rx, ry;
        radar_from_plane(m, 96, 0, 1, rx, ry);
        EXPECT_NEAR(rx, r.x, 0.01f);
        EXPECT_NEAR(ry, r.y, 0.01f);
        // Spread while the radar opens: ten times as far from the centre when closed.
        radar_from_plane(m, 96, 0, 10, rx, ry);
        EXPECT_NEAR(rx - 321, 10 * (r.x - 321), 0.1f);
        // A click where a point shows puts the view's goal on that point.
        for (const auto& p : {std::pair{96.0f, 0.0f}, std::pair{-40.0f, 150.0f}, std::pair{0.0f, -192.0f}}) {
            // The points cover one axis, a mix of both, and the very edge of the bounds. Each is
            // mapped to the radar and back under all four turns, so a sign or axis changed in one
            // direction alone would show up.
            radar_from_plane(m, p.first, p.second, 1, rx, ry);
            float y, z;
            plane_from_radar(m, rx, ry, y, z);
            EXPECT_NEAR(y, p.first, 0.01f);
            EXPECT_NEAR(z, p.second, 0.01f);
        }
    }
}

TEST(BattleScreenTables, FootprintSidesAreCutToTheRadarWindow)
{
    struct Row {
        float x0, y0, x1, y1;
        bool inside;
        float cx0, cy0, cx1, cy1;
    };
    // The window spans x 275 to 367 and y 389 to 454. The horizontal line from x 200 to 400 keeps
    // its y and is shortened to 275 and 367. Lines parallel to an axis are included because one of
    // their differences is zero, which a cut by slope must not divide by.
    const Row rows[] = {
        {300, 400, 340, 440, true, 300, 400, 340, 440},  // inside: kept
        {200, 421, 400, 421, true, 275, 421, 367, 421},  // across: cut at both sides
        {321, 300, 321, 421, true, 321, 389, 321, 421},  // from above: cut at the top
        {200, 300, 250, 350, false, 0, 0, 0, 0},         // outside
        {321, 500, 321, 600, false, 0, 0, 0, 0},         // below
    };
    for (const Row& r : rows) {
        float x0 = r.x0, y0 = r.y0, x1 = r.x1, y1 = r.y1;
        const bool in = clip_segment(x0, y0, x1, y1, 275, 389, 367, 454);
        ASSERT_EQ(in, r.inside) << r.x0 << "," << r.y0;
        // The end points are cut in place and have a meaning only when part of the segment is
        // inside, so rejected rows are not compared.
        if (!in) continue;
        EXPECT_NEAR(x0, r.cx0, 0.01f);
        EXPECT_NEAR(y0, r.cy0, 0.01f);
        EXPECT_NEAR(x1, r.cx1, 0.01f);
        EXPECT_NEAR(y1, r.cy1, 0.01f);
    }
}

} // namespace
