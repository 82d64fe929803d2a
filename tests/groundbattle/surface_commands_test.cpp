// The surface screen's mouse commands: what a scripted pass over the surface selects and which
// exact commands it queues.
#include "ground_fixture.h"

#include "../starmap/sent_commands.h"
#include "gamestate/commands.h"

using namespace ground_test;
using starmap_test::clear_sent;
using starmap_test::sent_commands;

namespace {

// A stand-in for the view's projection: a group's model shows at (3 cx, 2 cy), radius 4.
bool project(const GrWar& w, int slot, GroupScreenPoint& out)
{
    // A slot without a group has no place on the screen; out is then left unwritten and the caller
    // has to go by the return value.
    const TankGroup* g = w.group(slot);
    if (!g) return false;
    // The two axes have different scales, so code that swaps x and y misses the model unless both
    // products happen to agree.
    out = {3.0f * static_cast<float>(g->cell_x), 2.0f * static_cast<float>(g->cell_y), 4.0f};
    return true;
}

// One queued command. The fields start with the planet and the ordered group; a cell or a target
// follows.
struct Expected {
    int type;
    std::vector<int32_t> fields;
};

class SurfaceCommands : public RealTimeTest {
protected:
    void SetUp() override
    {
        RealTimeTest::SetUp();
        // The local empire is a global that outlives the test, so its old value is kept here and
        // put back in TearDown.
        old_en = EN;
        EN = ATTACKER;
        game_running = 1;
        ground_selection_owner = 0;
        clear_sent();
        own_design = design(ATTACKER, 19);
        enemy_design = design(DEFENDER, 19);
    }
    void TearDown() override
    {
        EN = old_en;
        game_running = 0;
        clear_sent();
        RealTimeTest::TearDown();
    }
    int own(int x, int y, uint32_t flags = 0)
    {
        int s = add_tank_group(war(), own_design, 10000, ATTACKER, -1, false, x, y, 0);
        // The flags are added to those add_tank_group has set, not put in their place.
        war().group(s)->flags |= flags;
        return s;
    }
    int enemy(int x, int y, uint32_t flags = 0)
    {
        int s = add_tank_group(war(), enemy_design, 10000, DEFENDER, -1, false, x, y, 0);
        war().group(s)->flags |= flags;
        return s;
    }
    // A pass with the pointer over cell (cx, cy) where a group there would show.
    static SurfacePointer at(int cx, int cy)
    {
        // Uses the same 3 and 2 scale as project, so the pointer lands on the centre of a model in
        // that cell. The screen point and the cell have to agree, because group picking goes
        // through the projection while move orders carry the cell.
        SurfacePointer p;
        p.x = 3.0f * static_cast<float>(cx), p.y = 2.0f * static_cast<float>(cy);
        p.cell_x = cx, p.cell_y = cy;
        return p;
    }
    static SurfacePointer right_press(SurfacePointer p)
    {
        // Works on its own copy, so one base pointer can serve both pressed and unpressed passes.
        p.right = p.any_button = p.pressed = true;
        return p;
    }
    // Returns the building that the pass leaves selected, 0 for none. The taken result isn't
    // checked by these tests.
    int pass(const SurfacePointer& p)
    {
        bool taken = false;
        return handle_unit_commands(war(), p, project, selected_building, taken);
    }
    static void expect_sent(const std::vector<Expected>& expected, const char* why)
    {
        const auto got = sent_commands();
        // A wrong count leaves this helper before the loop can index past the shorter list. It
        // ends only the helper, so the calling test goes on with its next case. Order counts too:
        // commands are compared one by one in the order they were queued.
        ASSERT_EQ(got.size(), expected.size()) << why;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].type, expected[i].type) << why << " #" << i;
            EXPECT_EQ(got[i].fields, expected[i].fields) << why << " #" << i;
        }
    }
    bool selected(int s) { return (war().group(s)->flags & TG_SELECTED) != 0; }
    int old_en = 0, own_design = 0, enemy_design = 0, selected_building = 0;
};

TEST_F(SurfaceCommands, RightClicksOrderTheSelectedOwnUnlockedGroups)
{
    // Only a and b meet every condition for an order. Each of the next three own groups fails
    // exactly one: locked, dead or not selected. A command for any of them would make the count
    // wrong.
    const int a = own(40, 40, TG_SELECTED);
    const int b = own(44, 40, TG_SELECTED);
    own(48, 40, TG_SELECTED | TG_LOCKED);
    own(52, 40, TG_SELECTED | TG_DEAD);
    own(56, 40); // not selected
    // Every point off the diagonal: an order that swaps x and y goes elsewhere.
    const int foe = enemy(100, 130, TG_SELECTED);
    const int k = building(1, 150, 170);
    ASSERT_GT(k, 0);
    war().present[ATTACKER] = 1; // on the planet with its troops: foreign groups can be picked
    // Read back from the group, so the expected move orders name the cell it really stands in.
    const int fx = war().group(foe)->cell_x, fy = war().group(foe)->cell_y;
    const int P = PLANET;
    // Takes the pointer by value, so the cases vary the base pointers without changing them for
    // the cases that follow.
    auto with = [](SurfacePointer p, bool shift, bool ctrl, bool alt, bool ground = true) {
        p.shift = shift, p.ctrl = ctrl, p.alt = alt, p.on_ground = ground;
        return p;
    };
    SurfacePointer ground = right_press(at(70, 80));
    SurfacePointer on_foe = right_press(at(fx, fy));
    // The cell differs on purpose from the building's own place at (150, 170). An attack has to
    // come from the building field, while a move has to go to the pointer's cell, (130, 110).
    SurfacePointer on_building = right_press(at(130, 110));
    // The pointer counts buildings from 0 but orders count from 1 and negate: building k is k - 1
    // here and -k as an attack target.
    on_building.building = k - 1;
    SurfacePointer held = ground;
    // right and any_button stay set, so only the missing press tells this pass from the first
    // case.
    held.pressed = false;
    // In the expected lists type 34 is a move, 35 a waypoint and 36 an attack. Fields after the
    // planet and the group are the cell's x and y for the first two and a single target for an
    // attack.
    struct Case {
        const char* why;
        SurfacePointer p;
        std::vector<Expected> sent;
    } cases[] = {
        {"ground: one move per own unlocked live group", ground, {{34, {P, a, 70, 80}}, {34, {P, b, 70, 80}}}},
        {"Shift: waypoints", with(ground, true, false, false), {{35, {P, a, 70, 80}}, {35, {P, b, 70, 80}}}},
        {"an enemy: attack it", on_foe, {{36, {P, a, foe}}, {36, {P, b, foe}}}},
        {"Alt on an enemy: move", with(on_foe, false, false, true), {{34, {P, a, fx, fy}}, {34, {P, b, fx, fy}}}},
        {"an enemy's building: attack it", on_building, {{36, {P, a, -k}}, {36, {P, b, -k}}}},
        {"Alt on an enemy's building: move", with(on_building, false, false, true),
         {{34, {P, a, 130, 110}}, {34, {P, b, 130, 110}}}},
        {"off the terrain: no move", with(ground, false, false, false, false), {}},
        {"off the terrain an enemy is still attacked", with(on_foe, false, false, false, false),
         {{36, {P, a, foe}}, {36, {P, b, foe}}}},
        {"Ctrl on the ground: no move", with(ground, false, true, false), {}},
        {"a held button without a press: nothing", held, {}},
    };
    // The cases share one selection: a and b are selected once, at the top, so each pass must
    // leave them selected for the next. The sent list is emptied each time, so a case sees only
    // its own commands.
    for (const Case& c : cases) {
        clear_sent();
        pass(c.p);
        expect_sent(c.sent, c.why);
    }
    // On the local empire's own planet its own building is attacked only with Ctrl.
    Bolygok[PLANET].pTulaj = ATTACKER;
    clear_sent();
    pass(with(on_building, false, true, false));
    expect_sent({{36, {P, a, -k}}, {36, {P, b, -k}}}, "Ctrl on an own building: attack it");
    clear_sent();
    // The same pointer sent an attack in the table above; only the planet's owner has changed
    // since.
    pass(on_building);
    expect_sent({{34, {P, a, 130, 110}}, {34, {P, b, 130, 110}}}, "an own building without Ctrl: move there");
}

TEST_F(SurfaceCommands, ClicksSelectAndARightPressWithoutSelectionOnlySelects)
{
    const int a = own(40, 40);
    const int b = own(44, 40);
    const int foe = enemy(100, 100);
    // Lets foreign groups be picked. Without it the Shift-click on the foe could leave it
    // unselected merely because it can't be picked at all, and the plain click after it would
    // fail.
    war().present[ATTACKER] = 1;
    pass(right_press(at(40, 40)));
    EXPECT_TRUE(sent_commands().empty()) << "no order without a selection";
    EXPECT_TRUE(selected(a));
    SurfacePointer shift_click = at(44, 40);
    shift_click.left = shift_click.any_button = shift_click.pressed = shift_click.shift = true;
    pass(shift_click);
    EXPECT_TRUE(selected(a) && selected(b)) << "Shift adds an own group to an own selection";
    // At this point a and b are both selected, so the click tries to add a foreign group to an own
    // selection.
    SurfacePointer shift_foe = at(100, 100);
    shift_foe.left = shift_foe.shift = true;
    pass(shift_foe);
    EXPECT_FALSE(selected(foe)) << "Shift-click on a foreign group changes nothing";
    SurfacePointer click_foe = at(100, 100);
    click_foe.left = true;
    pass(click_foe);
    EXPECT_TRUE(selected(foe));
    EXPECT_FALSE(selected(a) || selected(b)) << "a plain click selects the foreign group alone";
}

TEST_F(SurfaceCommands, AFrameKeepsOwnGroupsUnlessItHoldsOneAlone)
{
    const int a = own(40, 40);
    const int b = own(60, 40);
    const int foe = enemy(80, 40);
    war().present[ATTACKER] = 1; // foreign groups can be picked
    // The groups show at (120, 80), (180, 80) and (240, 80). The frame runs from its corner at (0,
    // 0) to the pointer at (270, 120), so it holds all three.
    SurfacePointer p = at(90, 60);
    p.frame_active = p.any_button = p.left = true;
    p.frame_x = 0, p.frame_y = 0;
    EXPECT_TRUE(update_frame_selection(war(), p, project, selected_building));
    EXPECT_TRUE(selected(a) && selected(b));
    EXPECT_FALSE(selected(foe)) << "mixed: only own groups stay";
    // The frame now spans (230, 70) to (250, 90) and holds only the foe at (240, 80). The groups a
    // and b are still selected from the first frame, so this also shows that a new frame replaces
    // the old selection.
    p.frame_x = 230, p.frame_y = 70; // around the foreign group alone
    p.x = 250, p.y = 90;
    update_frame_selection(war(), p, project, selected_building);
    EXPECT_TRUE(selected(foe)) << "one foreign group alone stays selected";
    EXPECT_FALSE(selected(a) || selected(b));
    p.x = p.frame_x + 10, p.y = p.frame_y + 5; // a click-sized frame selects nothing
    // The foe is still selected from the frame before; unless its flag is cleared, the last check
    // can't tell an old selection from a new one.
    war().group(foe)->flags &= ~TG_SELECTED;
    EXPECT_FALSE(update_frame_selection(war(), p, project, selected_building));
    EXPECT_FALSE(selected(foe));
}

TEST_F(SurfaceCommands, PendingLandingsDeployAndTurretBuildingsSelectTheirTurrets)
{
    const int pending = own(30, 30);
    war().group(pending)->flags |= TG_LANDING;
    SurfacePointer left = at(70, 90);
    left.left = left.any_button = left.pressed = true;
    pass(left);
    EXPECT_FALSE(war().group(pending)->flags & TG_LANDING) << "a left click deploys on the cell";
    EXPECT_EQ(war().group(pending)->cell_x, 70);
    EXPECT_EQ(war().group(pending)->cell_y, 90);
    const int second = own(30, 34);
    war().group(second)->flags |= TG_LANDING;
    // A right click may put the group down some cells away, here up to 5 on either axis, whereas
    // the left click above has to hit the cell exactly.
    pass(right_press(at(120, 60)));
    EXPECT_FALSE(war().group(second)->flags & TG_LANDING) << "a right click deploys near the cell";
    EXPECT_NEAR(war().group(second)->cell_x, 120, 5);
    // Covers both clicks: a press that deploys a landing must not also send a move order.
    EXPECT_TRUE(sent_commands().empty());

    Bolygok[PLANET].pTulaj = ATTACKER;
    // The planet's owner is set first, so the building goes up on the local empire's planet. Four
    // turrets are expected to come with it.
    const int k = building(33, 160, 160);
    ASSERT_GT(k, 0);
    // Gives the turrets to the local empire whatever owner they were created with. Slots below
    // hanytank() can be empty, hence the null test in both loops.
    for (int s = 0; s < war().hanytank(); ++s)
        if (TankGroup* g = war().group(s); g && (g->flags & TG_TURRET)) g->owner = ATTACKER;
    // Shows at (450, 40), well away from the groups placed so far and from the turrets' building,
    // so the building field alone decides what is picked.
    SurfacePointer on_building = at(150, 20);
    on_building.left = true;
    on_building.building = k - 1;
    EXPECT_EQ(pass(on_building), 0) << "a complete turret building gives its turrets";
    int turrets = 0;
    for (int s = 0; s < war().hanytank(); ++s)
        if (const TankGroup* g = war().group(s); g && (g->flags & TG_TURRET) && g->building == k) {
            EXPECT_TRUE(g->flags & TG_SELECTED);
            ++turrets;
        }
    EXPECT_EQ(turrets, 4);
    // Construction time left makes the building incomplete. The same pointer that selected the
    // turrets and returned 0 now has to return k.
    Buildings[PLANET][k].eEpIdo = 10;
    EXPECT_EQ(pass(on_building), k) << "under construction it is selected as a building";
}

} // namespace

// The colony panel's weapon picture takes turns over the selected groups' weapons (bit 4, the
// ammunition, never shows), and a selection of one building's turrets stands for the building.
TEST_F(SurfaceCommands, ThePanelShowsTheSelectionsWeaponsInTurnAndItsTurretBuilding)
{
    // Groups of one design merge: the second has a design of its own.
    const int a = group(ATTACKER, own_design, 1, 40, 40), b = group(ATTACKER, design(ATTACKER, 20), 1, 50, 50);
    war().group(a)->weapons = 0x1 | 0x10; // bit 0 and the ammunition bit
    war().group(b)->weapons = 0x200;      // bit 9
    EXPECT_EQ(pick_selected_weapon_icon(war(), 0), 0) << "nothing selected";
    war().group(a)->flags |= TG_SELECTED;
    war().group(b)->flags |= TG_SELECTED;
    // Each picture lasts 120 units of the clock. With two weapons to show, 119.9 still gives the
    // first, 120 the second, and 240 starts over. A negative clock gives the first picture too.
    struct Case {
        float clock;
        int picture;
    } cases[] = {{0, 166}, {119.9f, 166}, {120, 162}, {239, 162}, {240, 166}, {-5, 166}};
    for (const Case& c : cases) EXPECT_EQ(pick_selected_weapon_icon(war(), c.clock), c.picture) << c.clock;
    war().group(a)->weapons = 0x10;
    war().group(b)->weapons = 0;
    EXPECT_EQ(pick_selected_weapon_icon(war(), 500), 0) << "the ammunition alone shows nothing";

    EXPECT_FALSE(selection_is_single_building_turrets(war())) << "mobile groups are selected";
    war().group(a)->flags &= ~TG_SELECTED;
    war().group(b)->flags &= ~TG_SELECTED;
    EXPECT_FALSE(selection_is_single_building_turrets(war())) << "nothing selected";
    // Two turrets belong to building 3 and one to building 4, so selecting the third decides
    // whether the selection stands for a single building.
    const int t1 = add_turret(war(), own_design, 1000, ATTACKER, 3, 100, 100, 0);
    const int t2 = add_turret(war(), own_design, 1000, ATTACKER, 3, 120, 100, 0);
    const int t3 = add_turret(war(), own_design, 1000, ATTACKER, 4, 140, 100, 0);
    for (int t : {t1, t2}) war().group(t)->flags |= TG_SELECTED;
    EXPECT_FALSE(selection_is_single_building_turrets(war())) << "turrets of an unfinished building are inactive";
    // New turrets start inactive and don't count as selected turrets until this flag goes, which
    // is why the check above fails with t1 and t2 already selected.
    for (int t : {t1, t2, t3}) war().group(t)->flags2 &= ~TG2_INACTIVE;
    EXPECT_TRUE(selection_is_single_building_turrets(war()));
    war().group(t3)->flags |= TG_SELECTED | TG_DEAD;
    EXPECT_TRUE(selection_is_single_building_turrets(war())) << "a dead turret does not count";
    // Bringing t3 back while it is still selected makes the selection span buildings 3 and 4, so
    // the answer turns from true to false through this flag alone.
    war().group(t3)->flags &= ~TG_DEAD;
    EXPECT_FALSE(selection_is_single_building_turrets(war())) << "turrets of two buildings";
}

namespace {
// The hooks are lambdas that capture nothing, so what they record has to live at namespace scope.
// The test clears all three before use.
std::vector<int> released;
int marks_cleared = 0;
std::vector<int> markers;
} // namespace

// Leaving the view releases the models of the groups that have them; each frame clears the
// marks and draws every live group's marker, through the view's hooks.
TEST_F(SurfaceCommands, TheViewIsToldToReleaseModelsAndRedrawMarkers)
{
    // Three designs keep the groups apart. Each stands for one case: a is alive with models, b is
    // alive without, and c is dead with models.
    const int a = group(ATTACKER, own_design, 1, 40, 40), b = group(ATTACKER, design(ATTACKER, 20), 1, 50, 50),
              c = group(DEFENDER, enemy_design, 1, 60, 60);
    war().group(a)->flags |= TG_MODELS;
    war().group(c)->flags |= TG_MODELS | TG_DEAD;
    released.clear(), markers.clear(), marks_cleared = 0;
    release_group_models(war()); // no hooks installed: the flags still go
    EXPECT_FALSE(war().group(a)->flags & TG_MODELS);
    // The call without hooks has taken the flags away, so both are set again to give the hooked
    // call something to release.
    war().group(a)->flags |= TG_MODELS;
    war().group(c)->flags |= TG_MODELS;
    ground_view_hooks.release_models = [](const GrWar&, int slot) { released.push_back(slot); };
    ground_view_hooks.clear_marks = [](const GrWar&) { ++marks_cleared; };
    ground_view_hooks.draw_selection_marker = [](const GrWar&, int slot) { markers.push_back(slot); };
    release_group_models(war());
    clear_group_marks(war());
    // The hooks are global; emptying them before the checks keeps them from recording calls made
    // by later tests.
    ground_view_hooks = {};
    // Slot order, with the dead c included: death doesn't free a group's models, so leaving the
    // view has to. b never had the flag and is skipped.
    EXPECT_EQ(released, (std::vector<int>{a, c}));
    for (int s : {a, b, c}) EXPECT_FALSE(war().group(s)->flags & TG_MODELS) << s;
    EXPECT_EQ(marks_cleared, 1);
    EXPECT_EQ(markers, (std::vector<int>{a, b})) << "no marker for the dead group";
}
