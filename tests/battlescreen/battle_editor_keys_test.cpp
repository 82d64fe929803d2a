// The battle screen's developer keys: the layout editor's keys rearrange the selected entities
// on this machine, and Q loads the scene in cheat mode; outside those modes they do nothing of
// the kind.
#include "battle_frame_fixture.h"
#include "battle_sent.h"
#include "battlescreen/battle_selection.h"
#include "engine3d/models.h"
#include "engine3d/scene.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "base/switches.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace battletest;

namespace {

// VK_PRIOR is Page Up and VK_NEXT is Page Down; the values are the Windows virtual-key codes.
constexpr int VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
              VK_DELETE = 0x2E;

// Puts a started battle into slot 0 with the layout editor on, then lets the tests press keys
// through the real keyboard handler and read the entity records back. The screen, the modes, the
// held modifiers and the selection are globals, so SetUp gives each a known value, and TearDown
// drops the modes, modifiers and selection again.
class EditorKeys : public BattleDrawWorld {
public:
    // Six own ships against five, shown on the battle screen (no scene), every entity on a
    // cell of its own with a second waypoint and a marker in `value`.
    void SetUp() override
    {
        BattleDrawWorld::SetUp();
        ASSERT_EQ(start({fleet(1, 6), fleet(2, 5)}), 0);
        SingleStartGame();
        SpaceBattle& b = space_battles[0];
        // Six and five make places 0 to 10; the expected tables further down are written for
        // exactly these eleven.
        ASSERT_EQ(b.entity_count, 11);
        b.local_side = 1;
        current_battle = &b;
        current_battle_index = 0;
        current_screen = SCREEN_BATTLE;
        battle_screen = BattleScreenState{};
        battle_scene.flight.flying = 0;
        for (int i = 0; i < b.entity_count; ++i) {
            BattleEntity& e = entity(i);
            // The marker travels with its record, so after an exchange `value - 1000` names the
            // place the record came from.
            e.value = 1000 + i;
            e.model_row = 5;
            // Entity i stands at x = 4 + i, so entity 1 is at 5, entity 2 at 6 and entity 3 at 7,
            // all in one row at y = 10.
            const int cell[3] = {4 + i, 10, b.cells[2] / 2};
            set_entity_grid_position(b, 0, cell, i);
            e.waypoint_count = 2;
            // No entity's starting cell has these coordinates (x ends at 14, y is 10), so a
            // waypoint cannot be mistaken for a cell.
            e.waypoints[1][0] = 20, e.waypoints[1][1] = 21, e.waypoints[1][2] = 3;
        }
        clear_battle_selection(b);
        shift_down = ctrl_down = 0;
        cheat_mode = 0;
        battle_editor_mode = 1;
        // Anything sent while the battle was starting must not count against the tests that expect
        // nothing sent.
        clear_sent();
    }
    void TearDown() override
    {
        battle_editor_mode = 0;
        cheat_mode = 0;
        shift_down = ctrl_down = 0;
        clear_battle_selection(space_battles[0]);
        clear_sent();
        empty_tick_ring();
        current_battle = nullptr;
        BattleDrawWorld::TearDown();
    }
    BattleEntity& entity(int i) { return space_battles[0].entities[static_cast<size_t>(i)]; }
    // Adds to the selection and clears nothing, so a test that wants exactly this list clears
    // first. The flags are set directly, hence the recount.
    void select(std::initializer_list<int> list)
    {
        for (int i : list) entity(i).selected = 1;
        recount_battle_selection(space_battles[0]);
    }
    // A full press and release. A held state, such as a turning camera, is over when this returns.
    void key(int code, int character)
    {
        battle_keyboard(code, character, true);
        battle_keyboard(code, character, false);
    }
    // Worked out from the world position, not read from the entity's stored `cell`, so it shows
    // where the entity really stands.
    std::vector<int> cell_of(int i)
    {
        int c[3];
        world_to_grid(space_battles[0], entity(i).position, c);
        return {c[0], c[1], c[2]};
    }
    std::vector<int> waypoint(int i, int w)
    {
        return {entity(i).waypoints[w][0], entity(i).waypoints[w][1], entity(i).waypoints[w][2]};
    }
};

// Runs every row twice: in the editor the two selected entities must change as listed, outside it
// the same key must leave them alone. The rows are not reset in between, so each expectation is
// relative to the cell read just before the key.
TEST_F(EditorKeys, KeysMoveTheSelectedEntitiesByCellsAndModelRows)
{
    struct Row {
        const char* why;
        int code, character;
        bool shift;
        int start_row;
        std::vector<int> move; // cells along grid x, y, z
        int row;               // model row after the key
    } rows[] = {
        {"Right: +1 along x", VK_RIGHT, 0, false, 5, {1, 0, 0}, 5},
        {"Left: -1 along x", VK_LEFT, 0, false, 5, {-1, 0, 0}, 5},
        {"Up: +1 along y", VK_UP, 0, false, 5, {0, 1, 0}, 5},
        {"Down: -1 along y", VK_DOWN, 0, false, 5, {0, -1, 0}, 5},
        {"Shift+Up: -1 along z", VK_UP, 0, true, 5, {0, 0, -1}, 5},
        {"Shift+Down: +1 along z", VK_DOWN, 0, true, 5, {0, 0, 1}, 5},
        {"Shift+Right: no move", VK_RIGHT, 0, true, 5, {0, 0, 0}, 5},
        {"Page Up: the row before", VK_PRIOR, 0, false, 5, {0, 0, 0}, 4},
        {"Page Down: the row after", VK_NEXT, 0, false, 5, {0, 0, 0}, 6},
        {"Page Up stops at row 0", VK_PRIOR, 0, false, 0, {0, 0, 0}, 0},
        {"Page Down stops at row 11", VK_NEXT, 0, false, 11, {0, 0, 0}, 11},
        {"another key: no move", 'X', 'x', false, 5, {0, 0, 0}, 5},
    };
    SpaceBattle& b = space_battles[0];
    for (const bool editor : {true, false})
        for (const Row& r : rows) {
            SCOPED_TRACE(::testing::Message() << r.why << (editor ? " (editor)" : " (no editor)"));
            battle_editor_mode = editor ? 1 : 0;
            clear_battle_selection(b);
            select({1, 3});
            // Entity 2 lies between the selected ones and gets the same row, so a key that reached
            // it would show.
            for (int i : {1, 2, 3}) entity(i).model_row = r.start_row;
            // Off the cell's centre and turned: a key puts it back on the centre facing ahead.
            entity(1).position.y += b.cell_size[0] / 4;
            entity(1).angles.x = 0.5f;
            // Read after the shift above. In the editor the key undoes that shift; outside it the
            // quarter cells add up from row to row, which does no harm because only the position
            // just before the key is compared.
            const std::vector<int> cell1 = cell_of(1), cell3 = cell_of(3), way1 = waypoint(3, 1);
            const Vec3 was2 = entity(2).position, was1 = entity(1).position;
            // Held over both the press and the release, and dropped before the next row.
            shift_down = r.shift ? 1 : 0;
            key(r.code, r.character);
            shift_down = 0;
            if (editor) {
                std::vector<int> want1 = cell1, want3 = cell3, want_way = way1;
                // For Right in the first row, entity 3 goes from x = 7 to 8 and its second
                // waypoint from {20, 21, 3} to {21, 21, 3}.
                for (int k = 0; k < 3; ++k) want1[size_t(k)] += r.move[size_t(k)], want3[size_t(k)] += r.move[size_t(k)],
                                           want_way[size_t(k)] += r.move[size_t(k)];
                EXPECT_EQ(cell_of(1), want1);
                EXPECT_EQ(cell_of(3), want3);
                EXPECT_EQ(waypoint(3, 0), want3) << "the first waypoint is the new cell";
                EXPECT_EQ(waypoint(3, 1), want_way) << "every waypoint moves alike";
                // Checked for every row, so even a key that moves nothing, such as Shift+Right or
                // X, must centre the entity and clear its turn.
                const Vec3 centre = grid_to_world(b, want1[0], want1[1], want1[2]);
                EXPECT_EQ(entity(1).position.y, centre.y) << "on the cell's centre";
                EXPECT_EQ(entity(1).angles.x, 0);
                EXPECT_EQ(entity(1).model_row, r.row);
                EXPECT_EQ(entity(3).model_row, r.row);
            } else {
                EXPECT_EQ(cell_of(3), cell3);
                EXPECT_EQ(waypoint(3, 1), way1);
                EXPECT_EQ(entity(1).position.y, was1.y);
                EXPECT_EQ(entity(1).angles.x, 0.5f);
                EXPECT_EQ(entity(1).model_row, r.start_row);
            }
            EXPECT_EQ(entity(2).position.y, was2.y) << "an unselected entity stays";
            EXPECT_EQ(entity(2).model_row, r.start_row);
            const BattleCamera& c = battle_screen.cameras[0];
            EXPECT_EQ(c.yaw_speed, 0) << "the arrows' release stops the camera in any mode";
            EXPECT_EQ(c.pitch_speed, 0);
            entity(1).angles.x = 0;
        }
    EXPECT_TRUE(sent().empty()) << "editor keys act on this machine only";
}

// Presses and releases separately, because the speed has to be read while the arrow is still held.
TEST_F(EditorKeys, ArrowsTurnTheCameraOnlyOutsideTheEditor)
{
    const BattleCamera& c = battle_screen.cameras[0];
    select({0});
    battle_keyboard(VK_LEFT, 0, true);
    EXPECT_EQ(c.yaw_speed, 0);
    battle_keyboard(VK_LEFT, 0, false);
    battle_editor_mode = 0;
    battle_keyboard(VK_LEFT, 0, true);
    EXPECT_EQ(c.yaw_speed, -1);
    battle_keyboard(VK_LEFT, 0, false);
    EXPECT_EQ(c.yaw_speed, 0);
}

// The selected records trade places from the outside in, first with last, while unselected places
// keep theirs. With 1, 3, 6 and 8 selected, 1 trades with 8 and 3 with 6.
TEST_F(EditorKeys, CReversesTheSelectedRecordsInTheTable)
{
    struct Row {
        const char* why;
        std::vector<int> selected;
        std::vector<int> after; // the markers of places 0..10
    } rows[] = {
        {"places 2, 5 and 9: 2 and 9 exchange, 5 stays", {2, 5, 9}, {0, 1, 9, 3, 4, 5, 6, 7, 8, 2, 10}},
        {"four: both pairs", {1, 3, 6, 8}, {0, 8, 2, 6, 4, 5, 3, 7, 1, 9, 10}},
        {"one: nothing to exchange", {4}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    SpaceBattle& b = space_battles[0];
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        for (int i = 0; i < 11; ++i) entity(i).value = 1000 + i;
        clear_battle_selection(b);
        // Only the flags are set, without a recount, so the exchange must not depend on the caller
        // having refreshed the totals.
        for (int i : r.selected) entity(i).selected = 1;
        key('C', 'c');
        std::vector<int> after;
        for (int i = 0; i < 11; ++i) after.push_back(entity(i).value - 1000);
        EXPECT_EQ(after, r.after);
        EXPECT_FALSE(battle_scene.follow.on) << "C follows craft only outside the editor";
    }
    // A dead selected entity takes no part; during a camera flight nothing is exchanged.
    for (int i = 0; i < 11; ++i) entity(i).value = 1000 + i;
    clear_battle_selection(b);
    for (int i : {2, 5, 9}) entity(i).selected = 1;
    // With 9 dead, the live selected places are 2 and 5, so those two trade and 9 keeps its own
    // record.
    entity(9).active = 0;
    key('C', 'c');
    EXPECT_EQ(entity(2).value, 1005);
    EXPECT_EQ(entity(5).value, 1002);
    EXPECT_EQ(entity(9).value, 1009);
    // Entities 2 and 5 are still selected, so an exchange here would bring 1002 back to place 2;
    // 1005 staying there shows that C was ignored.
    battle_scene.flight.flying = 1;
    key('C', 'c');
    battle_scene.flight.flying = 0;
    EXPECT_EQ(entity(2).value, 1005);
    // Outside the editor C is the craft follow.
    battle_editor_mode = 0;
    key('C', 'c');
    EXPECT_TRUE(battle_scene.follow.on);
    EXPECT_EQ(entity(2).value, 1005);
    battle_scene.follow.on = false;
}

TEST_F(EditorKeys, DeleteRemovesTheSelectedAndCtrlDeleteForgetsTheirWaypoints)
{
    SpaceBattle& b = space_battles[0];
    // Outside the editor Delete does nothing.
    battle_editor_mode = 0;
    // This selection serves all three Delete presses: outside the editor, with Ctrl, and plain.
    select({1, 2});
    key(VK_DELETE, 0);
    EXPECT_TRUE(entity(1).active && entity(1).selected && entity(1).waypoint_count == 2);
    battle_editor_mode = 1;
    ctrl_down = 1;
    key(VK_DELETE, 0);
    ctrl_down = 0;
    for (int i : {1, 2}) {
        EXPECT_TRUE(entity(i).active);
        EXPECT_EQ(entity(i).waypoint_count, 1);
        // The one waypoint left is the entity's own cell, not the far one from SetUp.
        EXPECT_EQ(waypoint(i, 0), (std::vector<int>{entity(i).cell[0], entity(i).cell[1], entity(i).cell[2]}));
    }
    EXPECT_EQ(entity(3).waypoint_count, 2) << "only the selected";
    const std::vector<int> cell1 = cell_of(1);
    // Only text written after this point is searched, so an earlier entry cannot satisfy the
    // check.
    const size_t log_start = log.file("syslog.!").size();
    key(VK_DELETE, 0);
    for (int i : {1, 2}) EXPECT_FALSE(entity(i).active || entity(i).selected);
    // Unlike the keys that move or centre entities, Delete must leave the position as it was.
    EXPECT_EQ(cell_of(1), cell1) << "not re-placed";
    EXPECT_TRUE(entity(3).active);
    // The totals have to fall together with the flags; a stale count would still claim selected
    // ships.
    EXPECT_EQ(battle_selection.selection_count, 0);
    EXPECT_EQ(battle_selection.selected_entities, 0);
    EXPECT_EQ(battle_selection.own_selected, 0);
    EXPECT_NE(log.file("syslog.!").substr(log_start).find("entity 1 removed"), std::string::npos);
    EXPECT_TRUE(sent().empty());
    (void)b;
}

TEST_F(EditorKeys, QLoadsTheSceneInCheatModeOnly)
{
    SpaceBattle& b = space_battles[0];
    for (const bool editor : {false, true}) {
        SCOPED_TRACE(editor ? "editor" : "no editor");
        battle_editor_mode = editor ? 1 : 0;
        // The refusal is tried first, because once the scene is attached the flag could no longer
        // show it.
        cheat_mode = 0;
        key('Q', 'q');
        EXPECT_EQ(b.scene_attached, 0);
        cheat_mode = 1;
        key('Q', 'q');
        EXPECT_EQ(b.scene_attached, 1);
        // A mark on the scene's state: a second load that reset it would be noticed.
        battle_scene.radar_opening = 40;
        key('Q', 'q');
        EXPECT_EQ(b.scene_attached, 1);
        EXPECT_EQ(battle_scene.radar_opening, 40) << "nothing while attached";
        // The next pass expects to start without a scene.
        detach_battle_scene(b);
    }
}

// The scene's models belong to the table's slots: after a row change or an exchange of records
// each slot shows its entity's model at once, not at the next attach.
// The layout editor shows every object as its block, sized as a ship of its row: a key that
// changes a row or exchanges records shows each slot's record at once.
TEST_F(EditorKeys, TheSceneShowsNewRowsAndExchangedRecordsAtOnce)
{
    SpaceBattle& b = space_battles[0];
    const auto shown = entity_model_file;
    // The box's scale against the block's scale for a ship of the row.
    auto sized_as = [&](int i, int row) {
        // A slot without a box or model counts as a mismatch, so a missing object fails the check.
        const BoxType* box = battle_entity_box(i);
        if (!box || !box->model) return false;
        float k[3];
        // The table holds twelve rows per group, so group 1, row 4 is entry 16. Comparing one axis
        // is enough, with a relative tolerance of a thousandth.
        model_axis_scales(box->model, BattleModels[12 * 1 + row].size, k);
        return std::fabs(box->base.m[0][0] - k[0]) <= 1e-3f * std::fabs(k[0]);
    };
    // If neighbouring rows had equal sizes, `sized_as` could not tell them apart and the checks
    // below would prove nothing.
    ASSERT_NE(BattleModels[12 + 4].size, BattleModels[12 + 3].size);
    ASSERT_NE(BattleModels[12 + 2].size, BattleModels[12 + 3].size);
    entity(1).model_row = 4;
    entity(3).model_row = 2;
    // The rows are set before loading, so the boxes start out matching them and later differences
    // come from the keys.
    load_space_battle_assets(b, 0);
    // C exchanges nothing during a camera flight, so none may be running when it is pressed.
    battle_scene.flight.flying = 0;
    ASSERT_EQ(shown(1), "kocka.xvb");
    ASSERT_EQ(shown(3), "kocka.xvb");
    ASSERT_TRUE(sized_as(1, 4));
    ASSERT_TRUE(sized_as(3, 2));

    clear_battle_selection(b);
    select({1});
    key(VK_PRIOR, 0);
    ASSERT_EQ(entity(1).model_row, 3);
    // The file is the same block for every row; only the size reveals the change.
    EXPECT_EQ(shown(1), "kocka.xvb");
    EXPECT_TRUE(sized_as(1, 3)) << "Page Up: the row before";
    EXPECT_TRUE(sized_as(3, 2)) << "not selected: as it was";

    clear_battle_selection(b);
    select({1, 3});
    // After Page Up, slot 1 holds row 3 and slot 3 holds row 2; the exchange swaps these, and the
    // boxes must follow without a reload.
    key('C', 'c');
    ASSERT_EQ(entity(1).model_row, 2);
    ASSERT_EQ(entity(3).model_row, 3);
    EXPECT_TRUE(sized_as(1, 2)) << "C: each slot shows the record it holds now";
    EXPECT_TRUE(sized_as(3, 3));

    // Every object is drawn see-through.
    draw_space_battles();
    const BoxType* box = battle_entity_box(1);
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(box->transparency, 0.5f);
}

} // namespace
