// The battle screen driven as the player drives it: mouse moves, presses and releases go
// through the mouse latch, the zone hit test, the screen's run step, its input step and the
// draw step's view mouse, keys through the key handler; each script gives exactly the
// commands it should, and nothing changes the battle on this machine.
#include "battle_frame_fixture.h"
#include "battle_sent.h"
#include "battlescreen/battle_selection.h"
#include "battlescreen/battle_view.h"
#include "battlescreen/battle_weapon_bar.h"
#include "platform/clock.h"
#include "platform/crt_random.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/routines.h"
#include "base/switches.h"

#include <cmath>
#include <functional>

using namespace battletest;

namespace {

constexpr int VK_BACK = 0x08;

struct Point {
    int x, y;
};

class ScriptedInput : public BattleDrawWorld {
public:
    // Three own ships against two, at a planet with two guns (the local empire's, or the
    // enemy's), on the battle screen after the fly-in, the game running.
    void SetUp() override
    {
        BattleDrawWorld::SetUp();
        guns_on_planet(PLANET, enemy_planet ? 2 : 1, 2);
        ASSERT_EQ(start({fleet(2, 2), fleet(1, 3)}, PLANET, true), 0);
        SingleStartGame();
        SpaceBattle& b = space_battles[0];
        ASSERT_EQ(b.local_side, 1);
        ASSERT_EQ(b.guns.size(), 2u);
        for (int i = 0; i < b.entity_count; ++i) (b.entities[size_t(i)].side == 1 ? mine : theirs).push_back(i);
        ASSERT_EQ(mine.size(), 3u);
        ASSERT_EQ(theirs.size(), 2u);
        b.formation_mode = 0;
        b.sides[1].mobile = 1;
        show_slot_zero();
        define_battle_menu();
        game_paused = 0;
        cheat_mode = 0;
        shift_down = ctrl_down = 0;
        // Every object where the overview camera sees it apart from the others; the own ships
        // within laser range of the first enemy, their weapons loaded.
        const float r = static_cast<float>(WeaponTypes[entity(mine[0]).weapons.at(0).type].range);
        ASSERT_GT(r, 10);
        entity(theirs[0]).position = {0, 30, 0};
        entity(theirs[1]).position = {0, 50, 25};
        for (size_t k = 0; k < 3; ++k) {
            entity(mine[k]).position = {0, 30 - 0.5f * r, (static_cast<float>(k) - 1) * 0.5f * r};
            for (EntityWeapon& w : entity(mine[k]).weapons) w.countdown = -1;
        }
        BattleCamera& c = battle_screen.cameras[0];
        c.target = c.pan_goal = {0, 10, 0};
        c.distance = 120;
        c.pitch = -0.8f;
        c.yaw = 0;
        mouse_moved(320, 240);
        for (int i = 0; i < MENU_SLIDE_STEPS + 2; ++i) pass(); // the bar's buttons slide in
        for (int i : mine)
            for (int k : theirs) {
                const Point p = of_entity(i), q = of_entity(k);
                ASSERT_GT(std::hypot(p.x - q.x, p.y - q.y), 20) << "ships " << i << " and " << k << " apart on screen";
            }
        clear_sent();
    }
    void TearDown() override
    {
        clear_sent();
        cheat_mode = 0;
        shift_down = ctrl_down = 0;
        keep_zone = 0;
        clicked_zone = hovered_zone = 0;
        mouse_moved(0, 0);
        if (raw_left_down) mouse_button(true, false);
        if (raw_right_down) mouse_button(false, false);
        latch_mouse_state();
        empty_tick_ring();
        BattleDrawWorld::TearDown();
    }

    BattleEntity& entity(int i) { return space_battles[0].entities[size_t(i)]; }

    // One pass of the main loop: the mouse latched, the zone under it (kept while a zone asks
    // for it), the run step, one input step and the frame.
    void pass()
    {
        latch_mouse_state();
        if (!keep_zone) clicked_zone = hit_test_mouse_zones();
        if (!mouse_button_down) keep_zone = 0;
        hovered_zone = clicked_zone;
        run_space_battle_screen();
        run_active_battle_hook();
        draw_space_battles();
    }
    // The test put the camera elsewhere by hand: the next pass draws from there at once (the
    // view would glide there over many passes).
    void pass_with_camera_set()
    {
        battle_screen.view.camera_snap = 1;
        pass();
    }
    void move(Point p, int passes = 1)
    {
        mouse_moved(p.x, p.y);
        for (int i = 0; i < passes; ++i) pass();
    }
    void press(bool left)
    {
        mouse_button(left, true);
        pass();
    }
    void release(bool left)
    {
        mouse_button(left, false);
        pass();
        pass();
    }
    void click(Point p, bool left)
    {
        move(p);
        press(left);
        release(left);
    }
    void key(int code, int character)
    {
        battle_keyboard(code, character, true);
        battle_keyboard(code, character, false);
        pass();
    }

    // Where the view shows a battle point; it must lie in the 3D view, clear of the panels.
    Point on_screen(const Vec3& p)
    {
        float x = -1, y = -1;
        EXPECT_TRUE(battle_point_on_screen(p, x, y));
        EXPECT_TRUE(x > 20 && x < 560 && y > 40 && y < 370) << x << "," << y;
        return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
    }
    Point of_entity(int i) { return on_screen(entity(i).position); }
    // A point of the view over the battle plane with no object near it.
    Point empty_plane_point()
    {
        for (int y = 300; y > 60; y -= 10)
            for (int x = 100; x < 540; x += 10) {
                int index;
                const Vec3 p = battle_plane_point(x, y);
                const SpaceBattle& b = space_battles[0];
                if (pick_battle_object(b, x, y, index) != 0 || pick_battle_object(b, x, y - 40, index) != 0) continue;
                if (p.y > b.bounds[0] + 30 && p.y < b.bounds[1] - 30 && p.z > b.bounds[2] + 30 && p.z < b.bounds[3] - 30)
                    return {x, y};
            }
        ADD_FAILURE() << "no empty point of the plane on screen";
        return {320, 240};
    }
    // The middle of weapon-group button k's zone.
    static Point button(int k) { return {620, 42 * k + 50 + (k == 9 ? 15 : 0)}; }
    // The group of the own ships' lasers.
    int laser_group()
    {
        const int t = entity(mine[0]).weapons.at(0).type;
        for (int g = 0; g < WEAPON_GROUPS - 1; ++g)
            if ((WeaponGroups[g].mask >> t) & 1u) return g;
        return -1;
    }
    std::vector<int32_t> own_ship_fields(int k, std::initializer_list<int32_t> rest)
    {
        std::vector<int32_t> f{mine[size_t(k)]};
        f.insert(f.end(), rest);
        return f;
    }

    static constexpr int PLANET = 3;
    static inline bool enemy_planet = false;
    std::vector<int> mine, theirs;
};

std::vector<int> types_of(const std::vector<Sent>& s)
{
    std::vector<int> t;
    for (const Sent& c : s) t.push_back(c.type);
    return t;
}

TEST_F(ScriptedInput, RightClickOnThePlaneMovesTheThreeShipsToOnePoint)
{
    ASSERT_EQ(battle_selection.selected_entities, 3) << "the own ships are selected after the attach";
    const SpaceBattle& b = space_battles[0];
    const Point p = empty_plane_point();
    click(p, false);
    const std::vector<Sent> s = sent();
    ASSERT_EQ(types_of(s), (std::vector<int>{112, 112, 112}));
    const Vec3 plane = battle_plane_point(p.x, p.y);
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(s[k].empire, 1);
        ASSERT_EQ(s[k].fields.size(), 5u);
        EXPECT_EQ(s[k].fields[3], mine[k]);
        EXPECT_EQ(s[k].fields[4], 0) << "the battle slot";
        EXPECT_EQ(as_float(s[k].fields[0]), entity(mine[k]).position.x) << "each keeps its height";
        EXPECT_NEAR(as_float(s[k].fields[1]), plane.y, 1e-3f);
        EXPECT_NEAR(as_float(s[k].fields[2]), plane.z, 1e-3f);
        EXPECT_EQ(s[k].fields[1], s[0].fields[1]) << "one point";
        EXPECT_EQ(s[k].fields[2], s[0].fields[2]) << "one point";
    }
    // Near the edge of the battle the point is kept two cells inside.
    BattleCamera& c = battle_screen.cameras[0];
    c.target = c.pan_goal = {0, b.bounds[1] - 40, 0};
    pass_with_camera_set();
    Point edge{-1, -1};
    for (int y = 360; y > 40 && edge.x < 0; --y)
        for (int x = 30; x < 550; ++x) {
            const Vec3 q = battle_plane_point(x, y);
            if (q.y > b.bounds[1] - 2 * b.cell_size[0] && q.y < b.bounds[1] && q.z > b.bounds[2] + 30 &&
                q.z < b.bounds[3] - 30) {
                edge = {x, y};
                break;
            }
        }
    ASSERT_GE(edge.x, 0) << "the camera does not see the edge of the battle";
    clear_sent();
    click(edge, false);
    const std::vector<Sent> e = sent();
    ASSERT_EQ(types_of(e), (std::vector<int>{112, 112, 112}));
    for (const Sent& c : e) EXPECT_EQ(as_float(c.fields[1]), b.bounds[1] - 2 * b.cell_size[0]);
    // Beyond the battle: no move.
    clear_sent();
    for (int y = 40; y < 370; ++y) {
        const Vec3 q = battle_plane_point(300, y);
        if (q.y < b.bounds[1] && q.y > b.bounds[0] && q.z < b.bounds[3] && q.z > b.bounds[2]) continue;
        int index;
        if (pick_battle_object(b, 300, y, index) != 0) continue;
        click({300, y}, false);
        EXPECT_TRUE(sent().empty()) << "a right click outside the battle at y " << y;
        break;
    }
}

TEST_F(ScriptedInput, RightDragUpMovesToTheSnappedHeightCell)
{
    const SpaceBattle& b = space_battles[0];
    const Point p = empty_plane_point();
    move(p);
    press(false);
    for (int dy = 8; dy <= 40; dy += 8) move({p.x, p.y - dy});
    release(false);
    const std::vector<Sent> s = sent();
    ASSERT_EQ(types_of(s), (std::vector<int>{112, 112, 112}));
    const Vec3 to{as_float(s[0].fields[0]), as_float(s[0].fields[1]), as_float(s[0].fields[2])};
    for (const Sent& c : s) EXPECT_EQ(std::vector<int32_t>(c.fields.begin(), c.fields.begin() + 3),
                                      std::vector<int32_t>(s[0].fields.begin(), s[0].fields.begin() + 3))
        << "one point for all";
    int cell[3], pressed[3];
    world_to_grid(b, to, cell);
    world_to_grid(b, battle_plane_point(p.x, p.y), pressed);
    const Vec3 centre = grid_to_world(b, cell[0], cell[1], cell[2]);
    EXPECT_EQ(centre.x, to.x) << "the centre of its cell";
    EXPECT_EQ(centre.y, to.y);
    EXPECT_EQ(centre.z, to.z);
    EXPECT_EQ(cell[0], pressed[0]) << "above the pressed point";
    EXPECT_EQ(cell[1], pressed[1]);
    EXPECT_GE(cell[2], 1);
    EXPECT_LE(cell[2], b.cells[2] - 2);
    EXPECT_NE(cell[2], pressed[2]) << "the drag changed the height";
}

// The height drag picks the point of the vertical line above the pressed point that shows at the
// mouse's height: the chosen cell spans the mouse's screen y, up or down, steep view or flat.
TEST_F(ScriptedInput, RightDragPutsTheTargetUnderTheMouseAtEveryPitch)
{
    const SpaceBattle& b = space_battles[0];
    BattleCamera& c = battle_screen.cameras[0];
    const float sz = b.cell_size[2];
    int inside = 0;
    c.distance = 60;
    // The pressed point lies on the battle's floor, one cell beyond the highest: drags of some
    // cells' height on the screen each way (the way down past the highest cell), and one of 60
    // pixels.
    for (const float pitch : {-0.3f, -0.8f, -1.3f})
        for (const float cells : {-1.5f, 4.5f, 5.5f, 7.5f, 0.0f}) {
            c.pitch = pitch;
            pass_with_camera_set();
            const Point p = empty_plane_point();
            const Vec3 pressed_point = battle_plane_point(p.x, p.y);
            float x, y0, y1;
            ASSERT_TRUE(battle_point_on_screen({pressed_point.x - sz, pressed_point.y, pressed_point.z}, x, y0));
            ASSERT_TRUE(battle_point_on_screen(pressed_point, x, y1));
            int dy = cells == 0 ? 60 : static_cast<int>(std::lround(cells * std::fabs(y1 - y0)));
            if (dy > -7 && dy < 7) dy = dy < 0 ? -7 : 7; // past the drag threshold
            SCOPED_TRACE(::testing::Message() << "pitch " << pitch << ", drag up by " << dy);
            move(p);
            press(false);
            for (int k = 1; k <= 4; ++k) move({p.x, p.y - dy * k / 4});
            release(false);
            const std::vector<Sent> s = sent();
            clear_sent();
            ASSERT_EQ(types_of(s), (std::vector<int>{112, 112, 112}));
            const Vec3 to{as_float(s[0].fields[0]), as_float(s[0].fields[1]), as_float(s[0].fields[2])};
            const Vec3 base = battle_plane_point(p.x, p.y);
            int cell[3], pressed[3];
            world_to_grid(b, to, cell);
            world_to_grid(b, base, pressed);
            EXPECT_EQ(cell[0], pressed[0]) << "above the pressed point";
            EXPECT_EQ(cell[1], pressed[1]);
            // The cell's lower and upper ends on the guide line, on the screen; the mouse lies
            // between them (beyond them only past the lowest or highest cell).
            float lower, upper;
            ASSERT_TRUE(battle_point_on_screen({to.x - sz / 2, base.y, base.z}, x, lower));
            ASSERT_TRUE(battle_point_on_screen({to.x + sz / 2, base.y, base.z}, x, upper));
            ASSERT_GT(std::fabs(upper - lower), 0.5f);
            const float up = upper > lower ? 1.0f : -1.0f;
            const float my = static_cast<float>(p.y - dy);
            // The order keeps the height two cells inside the battle's bounds.
            const bool lowest = cell[2] <= 1 || to.x <= b.bounds[4] + 2 * sz;
            const bool highest = cell[2] >= b.cells[2] - 2 || to.x >= b.bounds[5] - 2 * sz;
            if (!lowest) {
                EXPECT_GE((my - lower) * up, -0.5f) << "cell " << cell[2] << " from " << lower << " to " << upper;
            }
            if (!highest) {
                EXPECT_GE((upper - my) * up, -0.5f) << "cell " << cell[2] << " from " << lower << " to " << upper;
            }
            if (!lowest && !highest) ++inside;
        }
    EXPECT_GE(inside, 8) << "most drags end between the height limits";
}

TEST_F(ScriptedInput, RightClickOnAnEnemyAttacksWithEveryShipAndEveryOwnGun)
{
    key('A', 'a');
    ASSERT_EQ(battle_selection.selected_entities, 3);
    ASSERT_EQ(battle_selection.selected_guns, 2) << "the planet's guns are the local side's";
    click(of_entity(theirs[0]), false);
    const std::vector<Sent> s = sent();
    ASSERT_EQ(types_of(s), (std::vector<int>{113, 113, 113, 116, 116}));
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(s[k].fields, own_ship_fields(int(k), {theirs[0], 0}));
    EXPECT_EQ(s[3].fields, (std::vector<int32_t>{0, theirs[0], 0}));
    EXPECT_EQ(s[4].fields, (std::vector<int32_t>{1, theirs[0], 0}));
}

class ScriptedInputAtEnemyPlanet : public ScriptedInput {
public:
    void SetUp() override
    {
        enemy_planet = true;
        ScriptedInput::SetUp();
    }
    void TearDown() override
    {
        ScriptedInput::TearDown();
        enemy_planet = false;
    }
};

TEST_F(ScriptedInputAtEnemyPlanet, RightClickOnAnEnemyGunAttacksItWithEveryShip)
{
    SpaceBattle& b = space_battles[0];
    ASSERT_EQ(b.planet_side, 2);
    BattleGun& g = b.guns[1];
    ASSERT_TRUE(g.live);
    // The gun where the view sees it apart from the ships (the planet itself lies beyond the
    // battle's box, which keeps the camera's target).
    g.position = {0, 30, 30};
    for (int i : theirs) entity(i).position = {0, -150, -150};
    pass();
    float x, y;
    ASSERT_TRUE(battle_point_on_screen(g.position, x, y));
    click({static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))}, false);
    const std::vector<Sent> s = sent();
    ASSERT_EQ(types_of(s), (std::vector<int>{115, 115, 115}));
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(s[k].fields, own_ship_fields(int(k), {1, 0}));
}

TEST_F(ScriptedInput, LeftDragOfFivePixelsClicksAndOfSixDrawsABox)
{
    // Pressed on an enemy: a click selects it alone; a box selects own ships only.
    struct Row {
        int dx;
        bool enemy_selected;
        int count;
    } rows[] = {{5, true, 1}, {-5, true, 1}, {6, false, 0}, {-6, false, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.dx);
        key('A', 'a');
        const Point e = of_entity(theirs[0]);
        move(e);
        press(true);
        move({e.x + r.dx, e.y});
        release(true);
        EXPECT_EQ(entity(theirs[0]).selected != 0, r.enemy_selected);
        EXPECT_EQ(battle_selection.selection_count, r.count);
    }
    // A box round two own ships selects just those.
    key('A', 'a');
    const Point a = of_entity(mine[0]), c = of_entity(mine[1]);
    move({std::min(a.x, c.x) - 8, std::min(a.y, c.y) - 8});
    press(true);
    move({std::max(a.x, c.x) + 8, std::max(a.y, c.y) + 8});
    release(true);
    EXPECT_TRUE(entity(mine[0]).selected);
    EXPECT_TRUE(entity(mine[1]).selected);
    EXPECT_FALSE(entity(mine[2]).selected);
    EXPECT_EQ(battle_selection.selected_entities, 2);
    EXPECT_TRUE(sent().empty()) << "selection sends nothing";
}

TEST_F(ScriptedInput, CtrlDigitStoresAGroupAndTheDigitReselectsIt)
{
    click(of_entity(mine[0]), true);
    shift_down = 1;
    click(of_entity(mine[2]), true);
    shift_down = 0;
    ASSERT_EQ(battle_selection.selected_entities, 2);
    ctrl_down = 1;
    key('1', '1');
    ctrl_down = 0;
    key('A', 'a');
    ASSERT_EQ(battle_selection.selected_entities, 3);
    key('1', '1');
    EXPECT_TRUE(entity(mine[0]).selected);
    EXPECT_FALSE(entity(mine[1]).selected);
    EXPECT_TRUE(entity(mine[2]).selected);
    EXPECT_EQ(battle_selection.selection_count, 2) << "the guns are left out";
    key('2', '2');
    EXPECT_EQ(battle_selection.selection_count, 0) << "an empty group";
    EXPECT_TRUE(sent().empty());
}

TEST_F(ScriptedInput, RetreatMenuFirstRowSendsOneRetreatAndTheSecondNone)
{
    ASSERT_TRUE(is_mouse_zone_enabled(3 + 9)) << "the retreat button has slid in";
    const int width = static_cast<int>(get_text(11, 1, 1).size()) + 2;
    const int row_x = 400 + 3 * width;
    struct Row {
        int y;
        std::vector<int> types;
    } rows[] = {{400, {114}}, {414, {}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.y);
        clear_sent();
        move(button(9));
        press(true);
        move({row_x, r.y}, 3);
        release(true);
        const std::vector<Sent> s = sent();
        EXPECT_EQ(types_of(s), r.types);
        if (!s.empty()) {
            EXPECT_EQ(s[0].fields, (std::vector<int32_t>{0}));
        }
        EXPECT_FALSE(battle_scene.mouse.retreat_menu_open);
    }
}

TEST_F(ScriptedInput, GroupButtonSwitchesAndFiresThroughCommand110)
{
    const int g = laser_group();
    ASSERT_GE(g, 0);
    ASSERT_TRUE(is_mouse_zone_enabled(3 + g));
    // A left click on the all-enabled group: switched off on every selected own ship.
    click(button(g), true);
    std::vector<Sent> s = sent();
    ASSERT_EQ(types_of(s), (std::vector<int>{110, 110, 110}));
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(s[k].fields, (std::vector<int32_t>{1, mine[k], g, 0, 0}));
    for (int i : mine) EXPECT_EQ(entity(i).weapon_mask, ~0u) << "the ships switch when the commands run";
    // A right click chooses the group to fire; a right click on an enemy fires it.
    clear_sent();
    click(button(g), false);
    EXPECT_EQ(battle_scene.mouse.fire_group, g);
    EXPECT_TRUE(sent().empty());
    click(of_entity(theirs[0]), false);
    s = sent();
    ASSERT_EQ(types_of(s), (std::vector<int>{110, 110, 110}));
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(s[k].fields, (std::vector<int32_t>{2, mine[k], g, theirs[0], 0}));
    EXPECT_EQ(battle_scene.mouse.fire_group, -1) << "a loaded weapon in range ends the fire mode";
    for (int i : mine) EXPECT_LT(entity(i).weapons[0].countdown, 0) << "nothing fired on this machine";
    // Right-clicked twice the group's fire mode ends again.
    click(button(g), false);
    click(button(g), false);
    EXPECT_EQ(battle_scene.mouse.fire_group, -1);
}

TEST_F(ScriptedInput, SliderDraggedSends119OncePerValue)
{
    click(empty_plane_point(), true); // nothing selected: the slider is there
    ASSERT_EQ(battle_selection.selection_count, 0);
    move(empty_plane_point(), 6); // once the panel update (every sixth input step) has seen it
    ASSERT_TRUE(is_mouse_zone_enabled(25));
    clear_sent();
    move({50, 465});
    press(true);
    for (int x : {50, 163, 200}) move({x, 465}, 12);
    release(true);
    std::vector<int32_t> values;
    for (const Sent& s : sent()) {
        EXPECT_EQ(s.type, 119);
        EXPECT_EQ(s.fields.size(), 3u);
        values.push_back(s.fields.at(0));
        EXPECT_EQ(s.fields.at(1), 1) << "the local side";
    }
    EXPECT_EQ(values, (std::vector<int32_t>{0, 100}));
}

TEST_F(ScriptedInput, DeveloperKeysActOnlyInCheatMode)
{
    SpaceBattle& b = space_battles[0];
    shift_down = 1;
    key('A', 'a');
    click(of_entity(theirs[1]), true); // a foreign ship never joins the selection
    shift_down = 0;
    ASSERT_EQ(battle_selection.selected_entities, 3);
    const size_t log_start = log.file("syslog.!").size();
    key(VK_BACK, 8);
    key('U', 'u');
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(b.sides[1].computer_controlled, 0);
    const std::string lines = log.file("syslog.!").substr(log_start);
    EXPECT_NE(lines.find("Backspace needs cheat mode"), std::string::npos);
    EXPECT_NE(lines.find("U needs cheat mode"), std::string::npos);
    cheat_mode = 1;
    key(VK_BACK, 8);
    const std::vector<Sent> s = sent();
    ASSERT_EQ(types_of(s), (std::vector<int>{118, 118, 118}));
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(s[k].fields, (std::vector<int32_t>{0, mine[k]}));
    for (int i : mine) EXPECT_TRUE(entity(i).active) << "destroyed only when the commands run";
    key('U', 'u');
    EXPECT_EQ(b.sides[1].computer_controlled, 1);
    key('U', 'u');
    EXPECT_EQ(b.sides[1].computer_controlled, 0);
}

// Entering seeds the effects' generator from the program clock (the virtual one here), after
// the attach has drawn the star field from its fixed seed.
TEST_F(BattleDrawWorld, EnteringSeedsTheEffectsFromTheProgramClock)
{
    ASSERT_EQ(start({fleet(2, 2), fleet(1, 3)}), 0);
    SpaceBattle& b = space_battles[0];
    ot2test::ScopedEnv clock("OT2_CLOCK_STEP_MS", "10");
    platform::reset_clock_for_tests();
    platform::sleep_ms(2370);
    current_battle_index = 0;
    current_battle = &b;
    previous_screen = SCREEN_STARMAP;
    current_screen = SCREEN_BATTLE;
    enter_space_battle();
    ASSERT_EQ(b.scene_attached, 1);
    const int first = platform::crt_rand(), second = platform::crt_rand();
    platform::crt_srand(platform::tick_count());
    EXPECT_EQ(first, platform::crt_rand());
    EXPECT_EQ(second, platform::crt_rand());
    leave_space_battle();
    leave_space_battle();
    screen_change_pending = 0;
    requested_screen = 0;
    platform::reset_clock_for_tests();
}

} // namespace
