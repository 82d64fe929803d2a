// The layout editor's mouse: a right click makes a new object at the clicked cell (in the first
// free slot, or with Shift right after the picked one) or, with Ctrl, adds the cell to the route
// of every picked object; a loaded layout is shown at once; the first object is picked while
// none is; routes show as grey lines
// in the editor and in auto battle, and a picked object shows its table index.
#include "battle_frame_fixture.h"
#include "battlescreen/battle_effects.h"
#include "battlescreen/battle_orders_send.h"
#include "battlescreen/battle_selection.h"
#include "engine3d/models.h"
#include "engine3d/scene.h"
#include "platform/clock.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "test_support.h"

#include <cmath>
#include <string>
#include <vector>

using namespace battletest;

namespace {

class EditorClicks : public BattleDrawWorld {
public:
    void SetUp() override
    {
        BattleDrawWorld::SetUp();
        if (HasFatalFailure()) return;
        battle_editor_mode = 1;
    }
    void TearDown() override
    {
        battle_editor_mode = 0;
        mouse_x = mouse_y = 0;
        hovered_zone = clicked_zone = 0;
        BattleDrawWorld::TearDown();
    }
    // The editor battle with three objects on cells of their own, marked 100 + slot in `value`,
    // shown with the camera above it.
    SpaceBattle& editor_battle()
    {
        SpaceBattle& b = space_battles[0];
        current_battle = &b;
        current_battle_index = 0;
        EXPECT_EQ(start_new_space_battle(b), 0);
        current_battle = &b;
        for (int k = 1; k < 3; ++k) EXPECT_EQ(create_battle_entity(18, 0x8000 + k, 0, 0, 0, -1, 0), k);
        for (int k = 0; k < 3; ++k) {
            const int cell[3] = {60 + 4 * k, 64, 5};
            set_entity_grid_position(b, 0, cell, k);
            b.entities[size_t(k)].value = 100 + k;
        }
        show_slot_zero();
        BattleCamera& c = battle_screen.cameras[0];
        c.target = c.pan_goal = Vec3{};
        c.yaw = 0.3f, c.pitch = -0.8f, c.distance = 120;
        clear_battle_selection(b);
        return b;
    }
    static void pick(SpaceBattle& b, std::initializer_list<int> list)
    {
        clear_battle_selection(b);
        for (int i : list) b.entities[size_t(i)].selected = 1;
        recount_battle_selection(b);
    }
    static std::string shown(int i) { return entity_model_file(i); }
};

TEST_F(EditorClicks, ARightClickMakesObjectsOrAddsToTheRoutes)
{
    struct Case {
        const char* why;
        std::vector<int> picked;
        bool shift, ctrl;
        int free_slot;         // an object removed first (-1 none)
        int full_route;        // an object whose route is full (-1 none)
        int made;              // the slot of the new object (-1 none)
        std::vector<int> marks; // `value` of slots 0.. afterwards
    } cases[] = {
        {"a click: a new object in the first free slot", {0}, false, false, 1, -1, 1, {100, 0, 102}},
        {"Shift: right after the picked one, the later ones move up", {0}, true, false, -1, -1, 1, {100, 0, 101, 102}},
        {"Shift after the last picked of two", {0, 1}, true, false, -1, -1, 2, {100, 101, 0, 102}},
        {"Ctrl: the cell joins every picked route", {0, 2}, false, true, -1, -1, -1, {100, 101, 102}},
        {"Ctrl: a full route takes no more", {0}, false, true, -1, 0, -1, {100, 101, 102}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        release_all_battles();
        SpaceBattle& b = editor_battle();
        b.entities[1].model_row = 2; // the row the info panel shows for slot 1
        if (c.free_slot >= 0) b.entities[size_t(c.free_slot)].active = 0;
        if (c.full_route >= 0) b.entities[size_t(c.full_route)].waypoint_count = 4;
        pick(b, {});
        for (int i : c.picked) b.entities[size_t(i)].selected = 1;
        recount_battle_selection(b);
        const int shown_row = b.entities[size_t(battle_selection.last_selected)].model_row;
        const int before = b.entity_count;
        ViewOrder o;
        o.cursor = CURSOR_NONE;
        o.mouse_over_battle = true;
        o.plane_y = 21, o.plane_z = -30;
        o.shift = c.shift, o.ctrl = c.ctrl;
        issue_orders_to_selected_ships(b, 0, o);
        int cell[3];
        world_to_grid(b, Vec3{0, 21, -30}, cell);
        std::vector<int> marks;
        for (int i = 0; i < b.entity_count; ++i) marks.push_back(b.entities[size_t(i)].value);
        EXPECT_EQ(marks, c.marks);
        for (int i = 0; i < b.entity_count; ++i) EXPECT_EQ(b.entities[size_t(i)].index, i);
        if (c.made >= 0) {
            const BattleEntity& e = b.entities[size_t(c.made)];
            EXPECT_TRUE(e.active);
            EXPECT_EQ(e.model_row, shown_row) << "the row the info panel shows";
            EXPECT_EQ(e.cell[0], cell[0]);
            EXPECT_EQ(e.cell[1], cell[1]);
            EXPECT_EQ(battle_selection.selection_count, 1) << "the new object alone is picked";
            EXPECT_TRUE(e.selected);
            EXPECT_EQ(shown(c.made), "kocka.xvb") << "shown at once";
        } else {
            EXPECT_EQ(b.entity_count, before);
            for (int i : c.picked) {
                const BattleEntity& e = b.entities[size_t(i)];
                if (i == c.full_route) {
                    EXPECT_EQ(e.waypoint_count, 4);
                    continue;
                }
                ASSERT_EQ(e.waypoint_count, 2) << i;
                EXPECT_EQ(e.waypoints[1][0], cell[0]);
                EXPECT_EQ(e.waypoints[1][1], cell[1]);
            }
        }
        detach_battle_scene(b);
    }
}

// A layout loaded into the shown editor battle: every object of the file is shown as its block,
// and the first one alone is picked.
TEST_F(EditorClicks, ALoadedLayoutIsShownAtOnce)
{
    SpaceBattle& b = editor_battle();
    pick(b, {0, 2});
    std::vector<BattleLayoutRecord> records;
    for (int k = 0; k < 5; ++k) records.push_back(layout_record(50 + 5 * k, 60, 4, k % 4));
    ot2test::write_file("SPACEWAR/editor5", layout_bytes(records));
    ASSERT_TRUE(load_battle_layout(b, "editor5"));
    ASSERT_EQ(b.entity_count, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(shown(i), "kocka.xvb") << i;
    EXPECT_EQ(battle_selection.selection_count, 1);
    EXPECT_EQ(battle_selection.last_selected, 0);
}

TEST_F(EditorClicks, TheFirstObjectIsPickedWhileNoneIs)
{
    SpaceBattle& b = editor_battle();
    b.entities[0].active = 0;
    hovered_zone = 0;
    mouse_x = 3, mouse_y = 3;
    handle_battle_view_mouse(b, 0);
    EXPECT_EQ(battle_selection.selection_count, 1);
    EXPECT_TRUE(b.entities[1].selected) << "the first alive object";
    battle_editor_mode = 0;
    clear_battle_selection(b);
    handle_battle_view_mouse(b, 0);
    EXPECT_EQ(battle_selection.selection_count, 0) << "outside the editor nothing is picked by itself";
}

TEST_F(EditorClicks, RoutesShowInTheEditorAndInAutoBattle)
{
    ASSERT_EQ(start({fleet(1, 2), fleet(2, 2)}), 0);
    SpaceBattle& b = space_battles[0];
    b.local_side = 1;
    for (int i = 0; i < b.entity_count; ++i) {
        BattleEntity& e = b.entities[size_t(i)];
        const int cell[3] = {40 + 10 * i, 50, 5};
        set_entity_grid_position(b, 0, cell, i);
        // The goal is the ship's own cell; two cells further on.
        e.waypoint_count = 3;
        e.waypoints[1][0] = cell[0] + 5, e.waypoints[1][1] = 60, e.waypoints[1][2] = 5;
        e.waypoints[2][0] = cell[0] + 5, e.waypoints[2][1] = 70, e.waypoints[2][2] = 4;
    }
    struct Row {
        const char* why;
        uint8_t editor, auto_battle;
        int lines;
    } rows[] = {
        {"the player's battle: no routes", 0, 0, 0},
        {"auto battle: the own ships' routes", 0, 1, 2 * 2},
        {"the editor: every object's route", 1, 0, 4 * 2},
    };
    for (const Row& r : rows) {
        battle_editor_mode = r.editor;
        b.sides[1].computer_controlled = r.auto_battle;
        std::vector<WorldLine> lines;
        add_route_lines(b, lines);
        EXPECT_EQ(int(lines.size()), r.lines) << r.why;
        for (const WorldLine& l : lines) EXPECT_EQ(l.colour1, 0x7F808080u) << r.why;
    }
    battle_editor_mode = 0;
    b.sides[1].computer_controlled = 0;
}

TEST_F(EditorClicks, APickedObjectShowsItsTableIndex)
{
    ot2test::ScopedEnv clock("OT2_CLOCK_STEP_MS", "10");
    float x = 0, y = 0;
    auto frame = [&](bool in_slot_seven) {
        platform::reset_clock_for_tests();
        battle_editor_mode = 1;
        SpaceBattle& b = editor_battle();
        for (int k = 1; k < 3; ++k) b.entities[size_t(k)].active = 0;
        int slot = 0;
        if (in_slot_seven) {
            // The same object, in slot 7 of the table.
            b.entities[7] = b.entities[0];
            b.entities[7].index = 7;
            b.entities[0].active = 0;
            b.entity_count = 8;
            detach_battle_scene(b);
            show_slot_zero();
            BattleCamera& c = battle_screen.cameras[0];
            c.target = c.pan_goal = Vec3{};
            c.yaw = 0.3f, c.pitch = -0.8f, c.distance = 120;
            slot = 7;
        }
        pick(b, {slot});
        battle_hud_slide = 1; // the fly-in is over: the overlays at full strength
        // The brackets and the index come in with the selection's time.
        for (int k = 0; k < 40; ++k) {
            draw_space_battles();
            platform::advance_virtual_clock_on_present();
        }
        EXPECT_TRUE(battle_point_on_screen(b.entities[size_t(slot)].position, x, y));
        return starmap_scene::back_buffer_pixels();
    };
    const auto [zero, seven] = frames_without_and_with(frame, "battle_editor_index");
    ASSERT_EQ(zero.size(), seven.size());
    int near = 0, elsewhere = 0;
    for (size_t i = 0; i < zero.size(); ++i) {
        if (zero[i] == seven[i]) continue;
        const float px = float(i % 640), py = float(i / 640);
        (std::fabs(px - x) < 70 && std::fabs(py - y) < 70 ? near : elsewhere)++;
    }
    EXPECT_GE(near, 4) << "the index beside the object at (" << x << ", " << y << ")";
    EXPECT_EQ(elsewhere, 0);
}

} // namespace
