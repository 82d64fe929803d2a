// The colony screen's input: scripted passes of the run step and keys on the latched mouse
// give exactly the commands of the local empire, and the screen's own tables (edge scroll,
// camera limits, panel colours, planet cycling).
#include "../colony/colony_fixture.h"
#include "../gamestate/lockstep_fixture.h"
#include "../starmap/sent_commands.h"
#include "sample_sound.h"
#include "test_support.h"

#include "colony/colony_view.h"
#include "colonyscreen/colony_screen.h"
#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "groundbattle/grwar.h"
#include "info/tutorial.h"
#include "platform/events.h"
#include "base/file.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/screen_state.h"
#include "base/vocab.h"
#include "gamestate/infos.h"
#include "surface/building_view.h"
#include "surface/name_list.h"
#include "story/story.h"
#include "surface/soldier_speech.h"
#include "surface/surface_particles.h"
#include "surfaceview/surface_view.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

using starmap_test::clear_sent;
using starmap_test::sent_commands;

namespace {

// Planet indices. They index Bolygok and Buildings, select a planet's ground war, and are the
// first field of the commands sent here, so the same constants serve as input and as expected
// output. Both are non-zero because 0 stands for no planet requested.
constexpr int P = 1;       // the local empire's colony
constexpr int FOREIGN = 2; // empire 3's, where the local empire fights

// One command as it should have been sent: its type number and its integer fields in sending
// order. Most rows begin with the planet. Payload that is not an integer field, such as a new
// planet name, does not appear here and is checked apart.
struct Expected {
    int type;
    std::vector<int32_t> fields;
};

class ColonyScreenInput : public colony_test::ColonyTest {
protected:
    // Builds the same world for each test: an own colony with an active hub, a colony of empire 3,
    // and kinds 28 and 1 developed for empire 1 so that the building menu has rows to list. The
    // base set-up runs first because the colonies and buildings are put into the state it
    // prepares. The list of sent commands is cleared last, so nothing the preparation sent can
    // count towards a test.
    void SetUp() override
    {
        ColonyTest::SetUp();
        register_colony_screen();
        colony(P, 1, 100000);
        colony(FOREIGN, 3, 100000);
        // Buildings are addressed by the slot that put() returns. The hub is made active by hand,
        // and it is not selected here: tests that need its buttons assign SelectedBuilding
        // themselves.
        hub = put(P, 1);
        Buildings[P][hub].flags |= eAktiv;
        put(FOREIGN, 1);
        develop(1, 28);
        develop(1, 1);
        reset_ground_wars();
        reset_design_tables();
        colony_screen = ColonyScreenState{};
        surface_view = SurfaceViewState{};
        SelectedBuilding = 0;
        // Kind 1 is the starting kind for placement. Several tests rely on it: a quick click on
        // the build button must leave PlaceType at 1, while choosing a row of the menu must change
        // it.
        PlaceType = 1;
        current_planet = P;
        current_screen = SCREEN_COLONY;
        requested_screen = requested_planet = 0;
        game_running = 1;
        // The clock stands still unless a test moves it. This makes the 300 ms limit between a
        // click and a hold exact: tests add 299 or 301 and get the same result on a slow machine.
        clock_now = 10000;
        clear_sent();
    }
    // The screen, the mouse latches and the tables are globals that outlive the test object, so
    // whatever a test left pressed, open or queued has to be undone here. The tick ring is emptied
    // in case a test stopped between loading a tick and emptying it. The base tear-down comes
    // last, mirroring the set-up.
    void TearDown() override
    {
        release();
        text_input_active = 0;
        keep_zone = 0;
        game_running = 0;
        current_screen = 0;
        clear_sent();
        empty_tick_ring();
        reset_ground_wars();
        reset_design_tables();
        ColonyTest::TearDown();
    }
    // Drops every mouse latch at once. pass() sets only some of them and leaves them standing
    // after the step, so without this call the next part of a test would start with a button still
    // down or a press still pending.
    static void release()
    {
        mouse_pressed = mouse_released = mouse_left_down = mouse_right_down = mouse_button_down = 0;
        mouse_left_released = mouse_left_pressed = mouse_right_pressed = mouse_right_released = 0;
    }
    // One pass of the run step on a zone: the buttons as latched this pass.
    static void pass(int zone, bool left, bool right, bool pressed, bool released, int x = 100, int y = 100)
    {
        // The zone is handed over directly and no hit test is made, so the coordinates matter only
        // to code that reads the pointer itself, such as the rows of an open list. All latches are
        // set before the step runs because the step reads them as one consistent moment.
        clicked_local_zone = zone;
        mouse_left_down = left, mouse_right_down = right, mouse_button_down = left || right;
        mouse_pressed = pressed, mouse_released = released;
        // A release counts as one of the left button unless the right one is passed as down. So
        // pass(19, false, false, false, true) is the left button being let go over the view.
        mouse_left_released = released && !right;
        mouse_x = x, mouse_y = y;
        handle_colony_buttons();
    }
    // A zone that acts on the press: the main loop runs the step once.
    static void click(int zone, int x = 100, int y = 100)
    {
        // Only the press pass is run. A zone that did its work on the release would send nothing
        // here, so a command seen after click() was caused by the press.
        pass(zone, true, false, true, false, x, y);
        release();
    }
    // A zone that also runs while held and on the release.
    static void tap(int zone, int x = 100, int y = 100)
    {
        // Press and release are two separate passes, as they would be in the main loop. A zone
        // that acted on both would send its command twice, which expect_sent() reports as a wrong
        // count.
        pass(zone, true, false, true, false, x, y);
        pass(zone, false, false, false, true, x, y);
        release();
    }
    // A group of `owner` on the planet; returns its slot.
    static int group(int planet, int owner, uint32_t flags, uint32_t weapons = 0, int charges = 0)
    {
        // Each group gets a fresh design, so changing one group's design record cannot alter
        // another group made by this helper. The design belongs to the owner passed in, which is
        // why foreign groups can be made in the same way as own ones.
        int design = new_design(owner, 3);
        design_record(owner, design)->tTipus = 2;
        design_record(owner, design)->tAlap = 19;
        GrWar& w = *ground_war(planet);
        int slot = add_tank_group(w, design, unit_hit_points(owner, design), owner, -1, false,
                                  60 + 10 * w.hanytank(), 60, 0);
        // The non-fatal check is used because googletest's ASSERT macros need a function that
        // returns void, and this one returns the slot.
        EXPECT_GE(slot, 0);
        TankGroup* g = w.group(slot);
        // The flags are added to those the group received on creation, whereas weapons and charges
        // are replaced outright. A caller can therefore rely on the exact weapon bits, but should
        // test single flag bits and not compare the whole flag word.
        g->flags |= flags;
        g->weapons = weapons;
        g->charges = charges;
        return slot;
    }
    // Speakers 1 to 9 with a selection answer each; the cool-down of speaker `key`'s answer.
    static void fill_selection_speech()
    {
        // Category 1 is the answer to being selected. Nine speakers are filled so that a group's
        // slot, mapped to a speaker by slot % 3 + 1, finds a sample whichever of the first three
        // it falls on.
        for (int s = 1; s <= 9; ++s) add_speech_sample(ground_speech, "sounds/groundwar/test.wav", s, 1);
    }
    // Playing an answer sets its cool-down, so the tests read the cool-down to learn whether a
    // soldier spoke: SPEECH_COOLDOWN_STEPS just after speaking, 0 when silent. A missing speaker
    // or category gives -1, which keeps a sample that was never loaded from passing as silence.
    static int selection_speech_cooldown(int key)
    {
        for (SpeechSpeaker* sp = ground_speech.first.get(); sp; sp = sp->next.get())
            if (sp->key == key)
                for (SpeechCategory* c = sp->categories.get(); c; c = c->next.get())
                    if (c->category == 1) return c->cooldown;
        return -1;
    }
    // Compares the whole list, in order, so an extra, missing or reordered command fails. The size
    // is asserted first because the loop indexes both lists together. That assertion leaves only
    // this helper, and the calling test goes on. The list is not cleared here, so callers clear it
    // between cases.
    static void expect_sent(const std::vector<Expected>& expected, const char* why)
    {
        const auto got = sent_commands();
        ASSERT_EQ(got.size(), expected.size()) << why;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].type, expected[i].type) << why;
            EXPECT_EQ(got[i].fields, expected[i].fields) << why;
        }
    }
    // Slot of the own colony's hub. Slot 0 means no building in SelectedBuilding, so a useful hub
    // slot is non-zero.
    int hub = 0;
};

// Six groups are set up, of which two qualify: own, selected, alive and not locked. The other four
// each miss one condition (not selected, dead, locked, foreign), so a command naming any of their
// slots shows which filter failed. Buttons that act on groups must send one command per qualifying
// group, in slot order.
TEST_F(ColonyScreenInput, ButtonsSendTheirCommands)
{
    SelectedBuilding = hub;
    const int own_group = group(P, 1, TG_SELECTED);
    const int other = group(P, 1, 0);
    const int dead = group(P, 1, TG_SELECTED | TG_DEAD);
    const int second = group(P, 1, TG_SELECTED);
    const int locked = group(P, 1, TG_SELECTED | TG_LOCKED);
    const int foreign = group(P, 2, TG_SELECTED);
    (void)other, (void)dead, (void)locked, (void)foreign;
    struct Case {
        const char* why;
        int zone;
        std::vector<Expected> expected;
    };
    // Command 25 carries planet, kind and value. The buttons use kinds 1 to 7 with value 0; the
    // drop-down lists use kinds 8 to 10 with the chosen row as value. In 301 the detonator kind
    // comes before the slot, while in 302 the slot comes before the switch, so the field order
    // cannot be carried over from one to the other.
    const std::vector<Case> cases = {
        {"tax to all planets", 21, {{25, {P, 5, 0}}}},
        {"tax down", 22, {{25, {P, 1, 0}}}},
        {"tax up", 23, {{25, {P, 2, 0}}}},
        {"list to all planets", 25, {{25, {P, 6, 0}}}},
        {"priority to all planets", 27, {{25, {P, 7, 0}}}},
        {"priority down", 28, {{25, {P, 3, 0}}}},
        {"priority up", 29, {{25, {P, 4, 0}}}},
        {"start the self-destruct", 10, {{39, {P}}}},
        {"cancel the self-destruct", 8, {{300, {P}}}},
        {"the building off or on", 17, {{306, {P, hub}}}},
        {"stop: the live selected groups of the local empire", 18, {{37, {P, own_group}}, {37, {P, second}}}},
        {"detonator kind 0: one per selected own group", 13, {{301, {P, 0, own_group}}, {301, {P, 0, second}}}},
        {"detonator kind 1", 14, {{301, {P, 1, own_group}}, {301, {P, 1, second}}}},
        {"mine switch: one per selected own group", 15, {{302, {P, own_group, 1}}, {302, {P, second, 1}}}},
    };
    for (const Case& c : cases) {
        // Cleared for each case, because expect_sent() compares everything sent since the last
        // clearing.
        clear_sent();
        click(c.zone);
        expect_sent(c.expected, c.why);
    }
}

// Each list is worked in three passes: the press opens it and fixes MenuX and MenuY, the held
// button moves to a row, and the release takes that row. The row position can only be worked out
// after the first pass, since before it the menu corner is not yet set.
TEST_F(ColonyScreenInput, DropDownListsSetTheChosenRow)
{
    struct Case {
        int zone, row, kind;
    };
    for (const Case c : {Case{20, 3, 8}, Case{24, 8, 9}, Case{26, 2, 10}}) {
        clear_sent();
        pass(c.zone, true, false, true, false, 400, 300);
        // The list of zone 26 begins at row 1, the other two at row 0. For zone 26 and row 2 the
        // pointer goes to MenuY + 13 * 1 + 6, that is 19 below the corner and in the middle of the
        // second line. For zone 24 and row 8 it is 13 * 8 + 6 = 110 below.
        const int first = c.zone == 26 ? 1 : 0;
        const int x = colony_screen.MenuX + 10, y = colony_screen.MenuY + 13 * (c.row - first) + 6;
        pass(c.zone, true, false, false, false, x, y);
        // MenuChoice holds the row number itself and not the line's position in the list, so for
        // zone 26 it reads 2 although the pointer is on the second line, whose index would be 1.
        // The same number goes out in the command.
        EXPECT_EQ(colony_screen.MenuChoice, c.row);
        pass(c.zone, false, false, false, true, x, y);
        expect_sent({{25, {P, c.kind, c.row}}}, "a row of the list");
    }
}

TEST_F(ColonyScreenInput, BuildingMenuPlacesAndBuildsOnce)
{
    // The menu columns hold technology rows and not building kinds. The row is looked up here to
    // find the line to point at, while PlaceType and the build command use the kind, 28.
    const int row = BuildingType[28].bTypeRow;
    // Press, hold past 300 ms, release on the row.
    pass(6, true, false, true, false, 60, 80);
    // One millisecond over the limit, so the release counts as choosing from the held menu. With
    // 299 the same release would be a quick click that only toggles placement, as the next test
    // shows.
    clock_now += 301;
    int x = 0, y = 0;
    for (int c = 0; c < 4; ++c)
        for (int l = 0; l < colony_screen.menu_column_count[c]; ++l)
            if (colony_screen.menu_columns[c][l] == row)
                x = colony_screen.MenuX + 120 * c + 20, y = colony_screen.MenuY + 13 * l + 18;
    ASSERT_GT(x, 0) << "the developed kind is listed";
    pass(6, true, false, false, false, x, y);
    pass(6, false, false, false, true, x, y);
    release();
    // Choosing a row only enters placement mode with the chosen kind. Nothing may be sent yet,
    // because the player has still to pick a cell.
    EXPECT_TRUE(colony_screen.PlacingBuilding);
    EXPECT_EQ(PlaceType, 28);
    EXPECT_TRUE(sent_commands().empty());

    // The view: placement not valid sends nothing; valid at (100, 100) sends one build.
    pass(19, true, false, true, false);
    release();
    EXPECT_TRUE(sent_commands().empty());
    // The view's verdict and cell are written by hand, so the screen's decision is tested without
    // drawing a surface. The preceding press had no valid verdict and had to be ignored while
    // placement mode stayed on.
    surface_view.placement_valid = true;
    surface_view.placement_cell_x = surface_view.placement_cell_y = 100;
    pass(19, true, false, true, false);
    // The release pass is run as well, because the view zone also acts on releases. The press has
    // already ended placement, so this pass must not send a second build.
    pass(19, false, false, false, true);
    release();
    expect_sent({{31, {P, 28, 100, 100}}}, "one build");
    EXPECT_FALSE(colony_screen.PlacingBuilding);

    // The menu stays inert until the build's tick has run, even when its handler drops it.
    clear_sent();
    // A full second passes, so what keeps the menu shut below is the pending build and not a time
    // limit. Without that hold the player could order again before the first order had taken
    // effect.
    clock_now += 1000;
    pass(6, true, false, true, false, 60, 80);
    EXPECT_FALSE(colony_screen.BuildMenuOpen);
    release();
    // The executed build names the foreign planet and the cell -1, -1, so it builds nothing. The
    // count of pending builds must still fall to 0. If it fell only on success, one refused order
    // would leave the menu dead.
    lstest::load_executing_tick(40, lstest::encode(31, 1, {lstest::int_field(FOREIGN), lstest::int_field(28),
                                                           lstest::int_field(-1), lstest::int_field(-1)}));
    handle_colony_commands();
    empty_tick_ring();
    EXPECT_EQ(colony_screen.PendingBuildCommands, 0);
    pass(6, true, false, true, false, 60, 80);
    EXPECT_TRUE(colony_screen.BuildMenuOpen);
}

// The press opens the menu, and a release inside 300 ms turns the gesture into a toggle. The first
// click switches placement on and keeps the current kind; the second switches it off and sets
// PlacementCancelled. Neither sends a command, because placement mode is local to the screen.
TEST_F(ColonyScreenInput, AQuickClickTogglesPlacement)
{
    pass(6, true, false, true, false, 60, 80);
    clock_now += 299;
    pass(6, false, false, false, true, 60, 80);
    EXPECT_TRUE(colony_screen.PlacingBuilding);
    EXPECT_EQ(PlaceType, 1);
    pass(6, true, false, true, false, 60, 80);
    clock_now += 100;
    pass(6, false, false, false, true, 60, 80);
    EXPECT_FALSE(colony_screen.PlacingBuilding);
    EXPECT_TRUE(colony_screen.PlacementCancelled);
    EXPECT_TRUE(sent_commands().empty());
}

// A strike takes two steps: the button chooses the mode if the empire's charge is full, then a
// click on the view sends the order for the cell the view has picked. At 199 the button does
// nothing, so the view click after it must not strike either. At 200 both work, and the mode falls
// back to 0 after one strike.
TEST_F(ColonyScreenInput, AirStrikeWaitsForAFullChargeAndTheTarget)
{
    current_planet = FOREIGN;
    // The group is not selected. Weapon bit 0x20 and one remaining charge are enough for the
    // strike button, which is not tied to the current selection.
    group(FOREIGN, 1, 0, 0x20, 1);
    GrWar& w = *ground_war(FOREIGN);
    surface_view.strike_cell_x = 40, surface_view.strike_cell_y = 70;
    w.charge_a[1] = 199;
    click(11);
    tap(19);
    EXPECT_EQ(colony_screen.StrikeMode, 0);
    EXPECT_TRUE(sent_commands().empty()) << "not ready at 199";
    w.charge_a[1] = 200;
    click(11);
    EXPECT_EQ(colony_screen.StrikeMode, 1);
    EXPECT_TRUE(sent_commands().empty()) << "the button only chooses";
    tap(19);
    expect_sent({{304, {FOREIGN, 40, 70, 0}}}, "the view click strikes");
    EXPECT_EQ(colony_screen.StrikeMode, 0);
    // The screen sends an order and leaves the war's state alone. Were the charge reduced here as
    // well, this machine's state would move away from that of the other players before the command
    // ran.
    EXPECT_EQ(w.charge_a[1], 200) << "the handler, not the screen, spends the charge";
}

// One group still landing blocks the retreat of the whole side, even though another group is
// already on the ground. Clearing that single flag is the only change between the two clicks, so
// nothing else can explain the different result.
TEST_F(ColonyScreenInput, RetreatOnlyWithEveryGroupPlaced)
{
    current_planet = FOREIGN;
    // Marks the planet as being in battle, which the retreat button needs. A group on the ground
    // is not enough, because the flag is kept apart from the war's list of groups.
    Bolygok[FOREIGN].pHarcbanAll = 1;
    group(FOREIGN, 1, 0);
    const int waiting = group(FOREIGN, 1, TG_LANDING);
    click(16);
    EXPECT_TRUE(sent_commands().empty());
    ground_war(FOREIGN)->group(waiting)->flags &= ~TG_LANDING;
    click(16);
    expect_sent({{303, {FOREIGN}}}, "retreat");
}

// Renaming edits a copy. Bolygok keeps the old name while the player types, Return sends the copy
// in command 308, and only the command's handler would change the planet. This keeps all players'
// worlds equal until the command is executed.
TEST_F(ColonyScreenInput, RenameSendsTheEditedCopy)
{
    std::strcpy(Bolygok[P].pNev, "Old");
    InfoPanelMode = 0;
    pass(4, true, true, true, false);
    ASSERT_TRUE(text_input_active);
    // The typed name replaces the copy; the planet keeps its name until the command runs.
    std::strcpy(text_input_buffer, "Nova");
    EXPECT_STREQ(Bolygok[P].pNev, "Old");
    EXPECT_TRUE(colony_editor_key(platform::VK_RETURN));
    const auto got = sent_commands();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, 308);
    // The decoded integer fields show the planet alone. The name travels as raw bytes in the same
    // command, so it has to be looked for in the outgoing data.
    EXPECT_EQ(got[0].fields, std::vector<int32_t>{P});
    const std::vector<uint8_t>& d = new_data.data;
    // The array is padded with zeros to its 16 bytes, and the search covers all of them. It
    // therefore matches only if the four letters are followed by twelve zero bytes, so remains of
    // a longer earlier name would make it fail.
    const char name[16] = "Nova";
    EXPECT_NE(std::search(d.begin(), d.end(), name, name + 16), d.end()) << "the 16 name bytes";
    EXPECT_FALSE(text_input_active);
}

// Own planets are 1 and 5, with the foreign planet 2 between them. Without Shift the search goes
// from 1 past 2 to 5, and from 5 round the end to 1; going backwards from 1 also ends at 5. With
// Shift ownership is ignored but exploration still counts, so 1 leads to 2.
TEST_F(ColonyScreenInput, PageDownVisitsTheNextOwnExploredPlanet)
{
    colony(5, 1, 1000);
    for (int p : {P, 5}) Bolygok[p].pFelderites[1] = 1;
    BirodalomHanyBolygo[1] = 2;
    struct Case {
        const char* why;
        int from;
        bool next, any;
        int expected;
    };
    Bolygok[FOREIGN].pFelderites[1] = 1;
    const Case cases[] = {
        {"next own planet", P, true, false, 5},
        {"wraps round", 5, true, false, P},
        {"previous", P, false, false, 5},
        {"with Shift any explored planet", P, true, true, FOREIGN},
    };
    for (const Case& c : cases) EXPECT_EQ(colony_cycle_planet(c.from, c.next, c.any), c.expected) << c.why;
    // The only planet: no change is requested.
    Bolygok[5].pTulaj = 0;
    // With planet 5 ownerless the search comes back to the planet already shown. The key must then
    // leave both requests at 0, as a request for the same planet would reload the screen for
    // nothing. BirodalomHanyBolygo still says 2 here, so the result rests on the owners and not on
    // that count.
    colony_key_input(platform::VK_NEXT, 0, true);
    EXPECT_EQ(requested_screen, 0);
    EXPECT_EQ(requested_planet, 0);
    Bolygok[5].pTulaj = 1;
    colony_key_input(platform::VK_NEXT, 0, true);
    EXPECT_EQ(requested_screen, SCREEN_COLONY);
    EXPECT_EQ(requested_planet, 5);
}

// Touching an edge scrolls that axis at the full speed of 30. Close to a corner the other axis
// joins in, more strongly the nearer the corner is: on the left edge, y = 70 gives nothing, y = 60
// gives -4 and y = 0 gives -30. In the middle of the screen both targets are 0.
TEST(ColonyScreenTables, EdgeScrollTargets)
{
    struct Case {
        int x, y, sx, sy;
    };
    const Case cases[] = {
        {320, 240, 0, 0},  {0, 240, -30, 0},  {636, 240, 30, 0},   {320, 0, 0, -30}, {320, 474, 0, 30},
        {0, 0, -30, -30},  {0, 70, -30, 0},   {0, 60, -30, -4},    {636, 420, 30, 4}, {60, 474, -4, 30},
        {600, 474, 12, 30}, {100, 474, 0, 30},
    };
    for (const Case& c : cases) {
        int sx = 0, sy = 0;
        colony_scroll_target(c.x, c.y, sx, sy);
        EXPECT_EQ(sx, c.sx) << c.x << "," << c.y;
        EXPECT_EQ(sy, c.sy) << c.x << "," << c.y;
    }
    // A target of 17 is approached to 15 and held there; a released target falls by 5.
    int speed = 0;
    // Speed changes in steps of 5 and may not pass the target: 0, 5, 10, 15, and then 20 would be
    // beyond 17, so it stays at 15. Ten rounds are far more than needed, which shows that it
    // settles and does not swing about the target.
    for (int i = 0; i < 10; ++i) speed = colony_scroll_step(speed, 17);
    EXPECT_EQ(speed, 15);
    EXPECT_EQ(colony_scroll_step(15, 0), 10);
    EXPECT_EQ(colony_scroll_step(-30, -30), -30);
}

// The limits belong to the lower band. Just over a half gives 7 and exactly 0.5 gives 3; just over
// a quarter gives 3 and exactly 0.25 gives 6. For a building's condition only a full 100 has the
// normal colour, and 99 already shows 6.
TEST(ColonyScreenTables, PanelColours)
{
    struct Case {
        float ratio;
        int colour;
    };
    for (const Case c : {Case{1.0f, 7}, Case{0.51f, 7}, Case{0.5f, 3}, Case{0.26f, 3}, Case{0.25f, 6}, Case{0, 6}})
        EXPECT_EQ(health_bar_colour(c.ratio), c.colour) << c.ratio;
    EXPECT_EQ(condition_colour(100), 35);
    EXPECT_EQ(condition_colour(99), 6);
}

TEST(ColonyScreenTables, CameraKeysStayWithinTheLimits)
{
    colony_screen = ColonyScreenState{};
    colony_camera = {0, 0, 0, -0.5f, 0};
    current_screen = 0;
    for (int held : {3, 4}) {
        // Only one key is held at a time, so the keys of one axis cannot cancel each other and
        // each limit is reached by a single known key. The camera is not reset between the two
        // keys, which is why both limits can be checked after the loop.
        std::memset(colony_screen.camera_keys, 0, 6);
        colony_screen.camera_keys[held] = 1;
        // Far more steps than the range needs, so the camera presses against its limit for most of
        // them. The checks below compare exactly, which works because the value must be set to the
        // limit itself and not merely come near it.
        for (int i = 0; i < 5000; ++i) colony_ambience();
    }
    EXPECT_EQ(colony_camera.pitch, COLONY_PITCH_MAX);
    EXPECT_EQ(colony_camera.zoom, COLONY_ZOOM_MAX);
    for (int held : {2, 5}) {
        std::memset(colony_screen.camera_keys, 0, 6);
        colony_screen.camera_keys[held] = 1;
        for (int i = 0; i < 5000; ++i) colony_ambience();
    }
    EXPECT_EQ(colony_camera.pitch, COLONY_PITCH_MIN);
    EXPECT_EQ(colony_camera.zoom, COLONY_ZOOM_MIN);
    // This test has no fixture to tidy up after it, and the held keys live in a global. Left set,
    // they would move the camera in whichever test next runs the input step.
    colony_screen = ColonyScreenState{};
}

// A soldier who spoke is silent for ten ticks of ten input steps, on any screen, then speaks again.
TEST(ColonyScreenTables, SoldiersSpeakAgainOnceTheirCoolDownHasRunOut)
{
    colony_screen = ColonyScreenState{};
    current_screen = 0;
    add_speech_sample(ground_speech, "sounds/groundwar/test.wav", 2, 1);
    // Reads the first category of the first speaker, which is the one just added. This depends on
    // the bank being empty beforehand, and so tests that fill it empty it again at their end.
    auto cooldown = [] { return ground_speech.first->categories->cooldown; };
    play_speech(ground_speech, 2, 1);
    ASSERT_EQ(cooldown(), SPEECH_COOLDOWN_STEPS);
    // The cool-down falls by one for every ten input steps. With ten ticks this loop makes 90
    // calls and leaves 1; the ten calls after it bring it to 0. Stopping one tick short proves
    // that the soldier is not freed early.
    for (int i = 0; i < 10 * SPEECH_COOLDOWN_STEPS - 10; ++i) colony_ambience();
    EXPECT_EQ(cooldown(), 1) << "one tick is left";
    for (int i = 0; i < 10; ++i) colony_ambience();
    EXPECT_EQ(cooldown(), 0);
    play_speech(ground_speech, 2, 1);
    EXPECT_EQ(cooldown(), SPEECH_COOLDOWN_STEPS) << "spoke again";
    ground_speech = SpeechBank{};
    colony_screen = ColonyScreenState{};
}

} // namespace

namespace {

// The same world under a name of its own, for tests of which zones can be clicked. Each test must
// define the hot zones first, since the shared set-up does not, and must call
// update_colony_screen_zones() after each change because zones are not re-evaluated by themselves.
class ColonyScreenZones : public ColonyScreenInput {};

TEST_F(ColonyScreenZones, EnabledZonesFollowOwnerBattlePanelAndSelection)
{
    define_colony_hot_zones();
    SelectedBuilding = hub;
    Buildings[P][hub].eDamage = 10;
    // The two groups carry different weapon bits, and so different group buttons appear: zones 13
    // and 15 on the own planet, zone 11 for the air strike on the foreign one. Zones 14 and 12
    // stay off because no selected group has what they need.
    group(P, 1, TG_SELECTED | TG_ATTACK, 0x40 | 0x10);
    group(FOREIGN, 1, TG_SELECTED, 0x20, 1);
    struct Case {
        const char* why;
        int planet;
        bool battle, panel;
        std::vector<int> enabled, disabled;
    };
    // Each case names only the zones it is about; a zone in neither list is not checked. Battle
    // takes away the building buttons and the build menu, and the open settings panel replaces the
    // surface zones. On a foreign planet the panel keeps its frame zones 30 and 31 but loses the
    // settings.
    const std::vector<Case> cases = {
        {"own colony at peace", P, false, false, {1, 2, 4, 5, 6, 7, 13, 15, 17, 18, 19}, {3, 11, 12, 14, 16, 20, 31}},
        {"own colony in battle", P, true, false, {4, 5, 13, 18, 19}, {1, 2, 6, 7, 17, 16}},
        {"settings panel open", P, false, true, {4, 20, 25, 29, 30, 31}, {1, 2, 5, 6, 7, 19}},
        {"a foreign planet in battle", FOREIGN, true, false, {4, 5, 11, 16, 19}, {1, 2, 6, 7, 12, 17, 20}},
        {"its settings are not ours", FOREIGN, false, true, {4, 30, 31}, {20, 21, 29, 19}},
    };
    for (const Case& c : cases) {
        current_planet = c.planet;
        Bolygok[c.planet].pHarcbanAll = c.battle;
        colony_screen.SettingsPanelOpen = c.panel;
        update_colony_screen_zones();
        for (int z : c.enabled) EXPECT_TRUE(is_mouse_zone_enabled(z)) << c.why << ": zone " << z;
        for (int z : c.disabled) EXPECT_FALSE(is_mouse_zone_enabled(z)) << c.why << ": zone " << z;
        // The battle flag belongs to the planet and not to the screen, so it is taken back here
        // before another case looks at the same planet.
        Bolygok[c.planet].pHarcbanAll = 0;
    }
    // A building taken over by the mafia has no buttons.
    current_planet = P;
    colony_screen.SettingsPanelOpen = false;
    // The hub is still selected, damaged and at peace, which was enough for its three buttons in
    // the first case. Only the mafia flag differs.
    Buildings[P][hub].flags |= eMaffia;
    update_colony_screen_zones();
    for (int z : {1, 2, 17}) EXPECT_FALSE(is_mouse_zone_enabled(z)) << "mafia: zone " << z;
}

// The self-destruct's zones: its panel (9) wherever a countdown runs, its Abort (8) only on
// an own planet; the button that starts it (10) on an own planet with an active charge.
TEST_F(ColonyScreenZones, TheSelfDestructZonesAreTheOwnersOnly)
{
    define_colony_hot_zones();
    // A charge of kind 43 stands on both planets, so that ownership alone can explain why the
    // start button appears on one and not on the other.
    const int own_charge = put(P, 43), foreign_charge = put(FOREIGN, 43);
    group(P, 1, 0);
    group(FOREIGN, 3, 0);
    struct Case {
        const char* why;
        int planet, countdown;
        bool charge_active;
        bool abort, panel, start;
    } cases[] = {
        {"own planet, nothing running", P, -1, false, false, false, false},
        {"own planet counting down", P, 400, false, true, true, false},
        {"a foreign planet counting down", FOREIGN, 400, false, false, true, false},
        {"own planet with an active charge", P, -1, true, false, false, true},
        {"own planet, the charge not yet active", P, -1, false, false, false, false},
        {"a foreign planet's active charge", FOREIGN, -1, true, false, false, false},
        {"a foreign planet counting down with its charge", FOREIGN, 400, true, false, true, false},
    };
    for (const Case& c : cases) {
        current_planet = c.planet;
        // A countdown of -1 means that none is running; 0 and above do count as running. The value
        // is put back to -1 after each case, because the war record stays with its planet when the
        // table moves on.
        ground_war(c.planet)->destruction_countdown = c.countdown;
        const int b = c.planet == P ? own_charge : foreign_charge;
        // The flag is written both ways, as a building keeps it from case to case. Without the
        // clearing branch, the case of a charge not yet active would inherit the active charge of
        // the case before it.
        if (c.charge_active)
            Buildings[c.planet][b].flags |= eAktiv;
        else
            Buildings[c.planet][b].flags &= static_cast<uint8_t>(~eAktiv);
        update_colony_screen_zones();
        EXPECT_EQ(is_mouse_zone_enabled(8), c.abort) << c.why << ": the Abort zone";
        EXPECT_EQ(is_mouse_zone_enabled(9), c.panel) << c.why << ": the panel";
        EXPECT_EQ(is_mouse_zone_enabled(10), c.start) << c.why << ": the self-destruct button";
        ground_war(c.planet)->destruction_countdown = -1;
    }
}

// The turrets of one building stand for the building: its buttons are the selection's; a
// turret of an unfinished building (inactive) does not count, a mobile group spoils it.
TEST_F(ColonyScreenZones, TheTurretsOfOneBuildingSelectItsButtons)
{
    define_colony_hot_zones();
    Buildings[P][hub].eDamage = 10;
    const int other = put(P, 28);
    // A turret is an ordinary group with TG_TURRET set and a link to its building's slot. That
    // link is what lets a selection of turrets be traced back to one building. The optional flags2
    // value makes the turret inactive.
    auto turret = [&](int building, uint32_t flags2 = 0) {
        int slot = group(P, 1, TG_SELECTED | TG_TURRET);
        ground_war(P)->group(slot)->building = building;
        ground_war(P)->group(slot)->flags2 |= flags2;
        return slot;
    };
    const int a = turret(hub), b = turret(hub), c3 = turret(other, TG2_INACTIVE);
    GrWar& w = *ground_war(P);
    // The changes add up: each one works on what the previous left. First only the hub's turrets
    // count, which gives the hub. Then the third turret becomes active and two buildings are
    // involved; next it turns into a mobile group; finally nothing is selected. The last three all
    // yield 0, so reordering the rows would change their meaning.
    struct Case {
        const char* why;
        std::function<void()> change;
        bool buttons;
    } cases[] = {
        {"two turrets of the hub and an inactive one of another building", [] {}, true},
        {"the inactive turret works again", [&] { w.group(c3)->flags2 = 0; }, false},
        {"a mobile group joins",
         [&] {
             w.group(c3)->flags &= ~TG_TURRET;
             w.group(c3)->building = 0;
         },
         false},
        {"nothing selected", [&] { for (int s : {a, b, c3}) w.group(s)->flags &= ~TG_SELECTED; }, false},
    };
    for (const Case& c : cases) {
        c.change();
        // With no building selected directly, the buttons can come only from the selected turrets.
        SelectedBuilding = 0;
        update_colony_screen_zones();
        EXPECT_EQ(selected_turrets_building(*ground_war(P)), c.buttons ? hub : 0) << c.why;
        for (int z : {1, 2, 17}) EXPECT_EQ(is_mouse_zone_enabled(z), c.buttons) << c.why << ": zone " << z;
    }
}

// The group panel names one weapon kind of the selected groups, taking turns every 120 steps of
// the colony clock; the mine layer's ammunition shows none.
TEST_F(ColonyScreenInput, TheGroupPanelNamesTheSelectedWeaponKindsInTurn)
{
    // Rows 166 and 168 hold the names for weapon bits 0x1 and 0x4. The unselected group carries
    // 0x2, so if it were counted the rotation would gain a third entry and the names at the later
    // clock values would no longer fit.
    std::snprintf(Talalmanyok[166].name, sizeof Talalmanyok[166].name, "Rocket");
    std::snprintf(Talalmanyok[168].name, sizeof Talalmanyok[168].name, "Cannon");
    group(FOREIGN, 1, TG_SELECTED, 0x1);
    // The second group belongs to empire 3 and is counted all the same: the panel names the
    // weapons of what is selected, whoever owns it. Bit 0x10 is ammunition for mines and must add
    // no name of its own.
    group(FOREIGN, 3, TG_SELECTED, 0x4 | 0x10);
    group(FOREIGN, 1, 0, 0x2); // not selected
    const GrWar& w = *ground_war(FOREIGN);
    struct Case {
        float clock;
        const char* name;
    } cases[] = {{0, "Rocket"}, {119.9f, "Rocket"}, {120, "Cannon"}, {240, "Rocket"}, {365, "Cannon"}};
    // The turn is the whole number of 120-step periods, modulo the two names present. 119.9 is
    // still period 0, 120 is period 1, 240 is period 2 and so back to the first name, and 365 is
    // period 3 and so the second.
    for (const Case& c : cases) EXPECT_EQ(selected_weapon_kind_name(w, c.clock), c.name) << c.clock;
    // Leaves at most the mine bit on both selected groups. With nothing to name the result must be
    // empty, so the turn must not be taken modulo a count of zero.
    for (int s = 0; s < 2; ++s) ground_war(FOREIGN)->group(s)->weapons &= 0x10;
    EXPECT_EQ(selected_weapon_kind_name(w, 0), "");
}

} // namespace

namespace {

// The rule is kept at both ends. In a network game the key sends nothing, and a command 309 that
// arrives anyway is dropped. The two loops test these ends separately, because the first alone
// would not show what happens to a command that came from elsewhere.
TEST_F(ColonyScreenInput, DeveloperKeysActInSinglePlayerGamesOnly)
{
    const int slot = group(P, 1, TG_SELECTED);
    const int other = group(P, 1, 0);
    cheat_mode = 1;
    struct Case {
        const char* why;
        bool multiplayer;
        bool sent;
        uint32_t weapons;
    };
    const Case cases[] = {
        {"a single-player game", false, true, 8},
        {"a network game sends nothing", true, false, 0},
    };
    for (const Case& c : cases) {
        clear_sent();
        multiplayer_game = c.multiplayer;
        ground_war(P)->group(slot)->weapons = 0;
        // Character keys arrive in the second argument with a virtual key of 0. Keys such as Page
        // Down or Insert come in the first argument instead.
        colony_key_input(0, 'v', true);
        const auto got = sent_commands();
        // Asserted and not merely expected, because the checks that follow read the first element
        // of the list.
        ASSERT_EQ(got.size(), c.sent ? 1u : 0u) << c.why;
        if (!c.sent) continue;
        EXPECT_EQ(got[0].type, 309);
        EXPECT_EQ(got[0].fields, (std::vector<int32_t>{P, 'v'}));
    }
    // The command's handler: the selected group gets the weapon, its reach and a charge; a
    // network game's dispatcher drops it.
    for (const Case& c : cases) {
        multiplayer_game = c.multiplayer;
        ground_war(P)->group(slot)->weapons = 0;
        ground_war(P)->group(slot)->charges = 0;
        // The command is put straight into the executing tick, so this half does not depend on the
        // key having sent anything.
        lstest::load_executing_tick(40, lstest::encode(309, 1, {lstest::int_field(P), lstest::int_field('v')}));
        handle_colony_commands();
        empty_tick_ring();
        EXPECT_EQ(ground_war(P)->group(slot)->weapons, c.weapons) << c.why;
        EXPECT_EQ(ground_war(P)->group(slot)->charges, c.multiplayer ? 0 : 1) << c.why;
        EXPECT_EQ(ground_war(P)->group(other)->weapons, 0u) << c.why << ": not selected";
    }
    // The reach is not reset between the cases, so this looks at the value the single-player case
    // left. The network case that ran last must not have touched it.
    EXPECT_GE(ground_war(P)->group(slot)->weapon_range, 40.0f);
    multiplayer_game = 0;
    cheat_mode = 0;
}

// Insert makes or empties its file in the working folder, beside the logs, never among the
// game's data, and only in cheat mode.
TEST_F(ColonyScreenInput, InsertEmptiesItsFileBesideTheLogs)
{
    namespace fs = std::filesystem;
    // The working folder belongs to the whole process and the key writes relative to it. It is
    // remembered here so that the tests that follow still find their files by relative path.
    const fs::path old = fs::current_path();
    // The process id keeps test runs at the same time from sharing one folder and emptying each
    // other's files.
    const fs::path dir = fs::temp_directory_path() / ("ot2_insert_" + std::to_string(::getpid()));
    fs::create_directories(dir / "colony");
    fs::current_path(dir);
    auto write = [](const char* name) {
        FILE* f = std::fopen(name, "wb");
        ASSERT_TRUE(f);
        std::fputs("old", f);
        std::fclose(f);
    };
    // The same file name exists in the working folder and in its data folder, each with three
    // bytes. After the key the first must be empty and the second still hold three, which shows
    // that the path is not looked up among the data.
    write("EpuletVillogoPos.dat");
    write("colony/EpuletVillogoPos.dat");
    cheat_mode = 0;
    colony_key_input(platform::VK_INSERT, 0, true);
    EXPECT_EQ(fs::file_size("EpuletVillogoPos.dat"), 3u) << "not without cheat mode";
    cheat_mode = 1;
    colony_key_input(platform::VK_INSERT, 0, true);
    EXPECT_EQ(fs::file_size("EpuletVillogoPos.dat"), 0u);
    EXPECT_EQ(fs::file_size("colony/EpuletVillogoPos.dat"), 3u) << "the data stay as they were";
    fs::remove("EpuletVillogoPos.dat");
    colony_key_input(platform::VK_INSERT, 0, true);
    EXPECT_TRUE(fs::exists("EpuletVillogoPos.dat")) << "made when missing";
    cheat_mode = 0;
    // The folder is left before it is removed. Otherwise the process would stand in a directory
    // that no longer exists, and later relative paths would fail.
    fs::current_path(old);
    fs::remove_all(dir);
}

// The developer keys of the building kind being placed, with a building selected: "~" adds a
// light mark (the new one current), "%" steps the current mark round, "$" clears the planet's
// particles, "," and "." lower and raise the kind's stand height and its status markers; outside the cheat mode, with
// no building selected or ("~") in a network game they do nothing.
TEST_F(ColonyScreenInput, DeveloperKeysMarkLightsAndTuneTheKindBeingPlaced)
{
    PlaceType = 3;
    // The heights are tables shared by the whole program. The starting values serve both as the
    // base for the expected results and for putting the tables back at the end.
    const float height = BuildingStandHeight[3], raise = BuildingMarkerRaise[3];
    // Counts all three particle lists of the planet together, so a test can add to any one of them
    // and still see whether the whole planet was cleared.
    auto particles = [] {
        PlanetParticles& p = *planet_particles(P);
        return p.trails.count() + p.main.count() + p.flash.count();
    };
    auto current = [] {
        const auto& marks = colony_light_marks(3);
        for (size_t i = 0; i < marks.size(); ++i)
            if (marks[i].current) return int(i);
        return -1;
    };
    struct Case {
        const char* why;
        bool cheat, multiplayer;
        int building;
        size_t marks;
    };
    const Case cases[] = {
        {"cheat mode", true, false, 1, 2},
        {"no cheat mode", false, false, 1, 0},
        {"no building selected", true, false, 0, 0},
        {"a network game adds no mark", true, true, 1, 0},
    };
    for (const Case& c : cases) {
        colony_light_marks(3).clear();
        BuildingStandHeight[3] = height;
        BuildingMarkerRaise[3] = raise;
        cheat_mode = c.cheat;
        multiplayer_game = c.multiplayer;
        SelectedBuilding = c.building;
        // Two different conditions are tested. All the keys need the cheat mode and a selected
        // building, but only \"~\" is also barred in a network game. In that case no mark is
        // added, while clearing the particles and tuning the heights still work.
        const bool acts = c.cheat && c.building;
        for (int k = 0; k < 2; ++k) {
            // A particle is added before each \"~\" because a successful key also clears the
            // planet's particles. So 0 left goes together with a mark being added, and 1 left with
            // the key being ignored. The list is then emptied so that an ignored key does not
            // carry its particle into the next round.
            ASSERT_TRUE(add_screen_particle(planet_particles(P)->flash, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0, 10, 12, 1));
            colony_key_input(0, '~', true);
            EXPECT_EQ(particles(), c.marks ? 0 : 1) << c.why;
            clear_particles(planet_particles(P)->flash);
        }
        ASSERT_EQ(colony_light_marks(3).size(), c.marks) << c.why;
        if (c.marks) {
            EXPECT_EQ(current(), 0) << c.why << ": the newest is current";
            for (const auto& m : colony_light_marks(3)) {
                EXPECT_GE(m.x, -60);
                EXPECT_LE(m.y, 60);
                EXPECT_EQ(m.z, -200.0f);
            }
            // With two marks the current one goes from index 0 to 1 and then back to 0. The second
            // press is the one that tests the step from the last mark to the first.
            colony_key_input(0, '%', true);
            EXPECT_EQ(current(), 1) << c.why;
            colony_key_input(0, '%', true);
            EXPECT_EQ(current(), 0) << c.why << ": after the last the first";
        }
        ASSERT_TRUE(add_screen_particle(planet_particles(P)->main, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0, 10, 1, 0));
        colony_key_input(0, '$', true);
        EXPECT_EQ(particles(), acts ? 0 : 1) << c.why;
        clear_particles(planet_particles(P)->main);
        // Two steps down and one up leave one step of 5 below the start: -5 - 5 + 5 = -5. Using
        // both keys in one sum shows that they have the same step size and opposite directions.
        colony_key_input(0, ',', true);
        colony_key_input(0, ',', true);
        colony_key_input(0, '.', true);
        EXPECT_EQ(BuildingStandHeight[3], acts ? height - 5.0f : height) << c.why;
        EXPECT_EQ(BuildingMarkerRaise[3], acts ? raise - 5.0f : raise) << c.why;
        EXPECT_EQ(BuildingStandHeight[4], 0.0f) << c.why << ": the kind being placed alone";
        EXPECT_EQ(BuildingMarkerRaise[4], 0.0f) << c.why;
    }
    BuildingStandHeight[3] = height;
    BuildingMarkerRaise[3] = raise;
    colony_light_marks(3).clear();
    multiplayer_game = 0;
    cheat_mode = 0;
    SelectedBuilding = 0;
}

// The developer keys that retune a group, switch its landing state or hand it to the next
// empire: the key goes out as 309 and the handler changes the selected groups alone.
TEST_F(ColonyScreenInput, DeveloperKeysRetuneSwitchAndHandOverTheSelectedGroups)
{
    const int slot = group(P, 1, TG_SELECTED);
    const int other = group(P, 1, 0);
    // Read before the loop, because each case overwrites the group's design with 7. It is needed
    // to check which design a group is given when it changes hands.
    const int first_design = ground_war(P)->group(slot)->design; // empire 1's first ground design
    cheat_mode = 1;
    struct Case {
        int key;
        float factor_a;
        uint32_t landing;
        int owner;
    };
    const Case cases[] = {
        {'A', 40, 0x1, 1},
        {'9', 3, 0x2, 1},
        {'0', 3, 0x4, 1},
        {'e', 3, 0x1, 2},
    };
    for (const Case& c : cases) {
        // Both groups are put back to the same values for each key, so a result shows the effect
        // of that key alone. The unselected group starts out equal to the selected one and must
        // still hold these values afterwards.
        for (int s : {slot, other}) {
            TankGroup& g = *ground_war(P)->group(s);
            g.factor_a = 3;
            // Bit 0x20 stands beside the landing state and must survive. Key '9' replaces 0x1 by
            // 0x2 and gives 0x22, '0' gives 0x24, and the other keys leave 0x21.
            g.landing.state = 0x1 | 0x20;
            g.owner = g.side = 1;
            g.design = 7;
        }
        // A war already decided must be opened again when a group changes sides, since the balance
        // is no longer the same. The other three keys leave the outcome alone.
        ground_war(P)->decided = 1;
        clear_sent();
        colony_key_input(0, c.key, true);
        const auto got = sent_commands();
        ASSERT_EQ(got.size(), 1u) << char(c.key);
        EXPECT_EQ(got[0].fields, (std::vector<int32_t>{P, c.key}));
        lstest::load_executing_tick(40, lstest::encode(309, 1, {lstest::int_field(P), lstest::int_field(c.key)}));
        handle_colony_commands();
        empty_tick_ring();
        const TankGroup& g = *ground_war(P)->group(slot);
        EXPECT_EQ(g.factor_a, c.factor_a) << char(c.key);
        EXPECT_EQ(g.landing.state, c.landing | 0x20) << char(c.key);
        EXPECT_EQ(g.owner, c.owner) << char(c.key);
        EXPECT_EQ(g.side, c.owner) << char(c.key);
        EXPECT_EQ(g.design, c.key == 'e' ? first_design : 7) << char(c.key) << ": the old owner's first ground design";
        EXPECT_EQ(ground_war(P)->decided, c.key == 'e' ? 0 : 1) << char(c.key);
        const TankGroup& o = *ground_war(P)->group(other);
        EXPECT_EQ(o.factor_a, 3) << char(c.key) << ": not selected";
        EXPECT_EQ(o.landing.state, 0x21u) << char(c.key);
        EXPECT_EQ(o.owner, 1) << char(c.key);
    }
    cheat_mode = 0;
}

} // namespace

namespace {

// Key "a": the local empire's groups on the planet are selected, turrets and foreign groups
// not; the first of them answers unless it is a mine.
TEST_F(ColonyScreenInput, SelectAllTakesTheOwnGroupsAndTheFirstAnswers)
{
    fill_selection_speech();
    const auto cooldown = selection_speech_cooldown;
    for (bool mine_first : {false, true}) {
        SCOPED_TRACE(mine_first ? "a mine first" : "a tank first");
        reset_ground_wars();
        // Runs the cool-downs down to 0, as the speech bank is shared by both rounds and the first
        // round makes a soldier speak. Resetting the wars does not touch it.
        for (int k = 0; k < SPEECH_COOLDOWN_STEPS; ++k) age_speech_cooldowns(ground_speech);
        ASSERT_EQ(cooldown(2), 0);
        current_planet = FOREIGN;
        // The enemy group is added first, so the first own group is not the first group of the
        // war. A search that took the very first group would let the wrong one answer.
        const int enemy = group(FOREIGN, 3, 0);
        const int first = group(FOREIGN, EN, mine_first ? TG_MINE : 0);
        const int turret = group(FOREIGN, EN, TG_TURRET);
        const int second = group(FOREIGN, EN, 0);
        GrWar& w = *ground_war(FOREIGN);
        // An enemy group, a building and a foreign selection owner are set beforehand. The key
        // must replace all of this, not add to it, or the new selection would mix two empires.
        w.group(enemy)->flags |= TG_SELECTED;
        ground_selection_owner = 3;
        SelectedBuilding = 1;
        colony_key_input('A', 'a', true);
        EXPECT_EQ(SelectedBuilding, 0);
        EXPECT_FALSE(w.group(enemy)->flags & TG_SELECTED);
        EXPECT_TRUE(w.group(first)->flags & TG_SELECTED);
        EXPECT_FALSE(w.group(turret)->flags & TG_SELECTED);
        EXPECT_TRUE(w.group(second)->flags & TG_SELECTED);
        EXPECT_EQ(ground_selection_owner, EN);
        // The speaker follows from the slot: slot 1 gives 1 % 3 + 1 = 2. When the first group is a
        // mine its speaker must stay silent, although a tank that could answer is selected further
        // on.
        EXPECT_EQ(cooldown(first % 3 + 1), mine_first ? 0 : SPEECH_COOLDOWN_STEPS);
    }
    ground_speech = SpeechBank{};
}

// Letting go of the left button over the surface: the first selected group answers when it
// is one of ours and no mine; a release after no left press, or a foreign first group, is silent.
TEST_F(ColonyScreenInput, ASelectionLetGoOnTheSurfaceAnswers)
{
    fill_selection_speech();
    const auto cooldown = selection_speech_cooldown;
    struct Case {
        const char* why;
        int first_owner;
        uint32_t first_flags;
        bool left_held;
        bool answers;
    } cases[] = {
        {"our tank after a left press", EN, 0, true, true},
        {"a release with no left press before it", EN, 0, false, false},
        {"our mine", EN, TG_MINE, true, false},
        {"a foreign group first", 3, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        reset_ground_wars();
        for (int k = 0; k < SPEECH_COOLDOWN_STEPS; ++k) age_speech_cooldowns(ground_speech);
        current_planet = FOREIGN;
        const int first = group(FOREIGN, c.first_owner, TG_SELECTED | c.first_flags);
        // A second own tank is selected in each case. It could answer, so the silent cases show
        // that the answer is decided by the first selected group.
        group(FOREIGN, EN, TG_SELECTED);
        ASSERT_EQ(cooldown(first % 3 + 1), 0);
        // Stands in for a left press seen in an earlier pass. The release pass has no button down
        // any more, so the screen must remember the press to tell a finished selection from a
        // stray release.
        colony_screen.left_was_held = c.left_held;
        pass(19, false, false, false, true);
        release();
        EXPECT_EQ(cooldown(first % 3 + 1), c.answers ? SPEECH_COOLDOWN_STEPS : 0);
    }
    ground_speech = SpeechBank{};
}

// The function takes the present shape and a description of the situation, so the choice can be
// tested without a surface or a mouse. The present shape passed in is 9, which none of the rules
// yields, and a result of 9 therefore means that no rule applied.
TEST(ColonyCursor, TheShapeFollowsTheSelectionAndWhatIsUnderThePointer)
{
    struct Case {
        const char* what;
        ColonyCursorSituation s;
        int shape;
    };
    auto own_sel = [](ColonyCursorSituation s) {
        s.own_selection = true;
        return s;
    };
    ColonyCursorSituation building, own_building, group, own_group, both;
    building.over_building = true;
    own_building = building, own_building.own_planet = true;
    group.over_group = true;
    own_group = group, own_group.own_group = true;
    both.over_building = both.over_group = true;
    // The modifier cases are copies of the plain situations with one key added, so each pair
    // differs in that key alone. Ctrl is tried on own targets, where it turns shape 5 into 6; Alt
    // on foreign ones, where it turns 6 into the move shape 2.
    ColonyCursorSituation ctrl_own = own_group, alt_foreign = group, alt_building = building, ctrl_building = own_building;
    ctrl_own.ctrl = ctrl_building.ctrl = true;
    alt_foreign.alt = alt_building.alt = true;
    ColonyCursorSituation placing, placing_over = group, strike = own_group, strike2;
    placing.placing = placing_over.placing = true;
    strike.strike_mode = 1, strike2.strike_mode = 2;
    ColonyCursorSituation strike3 = placing;
    strike3.strike_mode = 3;
    // The rows also fix the order of the rules. Strike modes 1 and 2 win over what lies under the
    // pointer, and placement wins over a group there. Strike mode 3 does not aim, so placement
    // shows through with shape 3. With a building and a group both under the pointer and an own
    // selection, the shape is left as it was.
    const Case cases[] = {
        {"own selection over nothing: move", own_sel({}), 2},
        {"own selection over an own planet's building", own_sel(own_building), 5},
        {"... with Ctrl", own_sel(ctrl_building), 6},
        {"own selection over a foreign planet's building", own_sel(building), 6},
        {"... with Alt", own_sel(alt_building), 2},
        {"own selection over an own group", own_sel(own_group), 5},
        {"... with Ctrl", own_sel(ctrl_own), 6},
        {"own selection over a foreign group", own_sel(group), 6},
        {"... with Alt", own_sel(alt_foreign), 2},
        {"own selection over both: unchanged", own_sel(both), 9},
        {"no own selection over a building", building, 5},
        {"no own selection over a group", group, 5},
        {"no own selection over nothing: unchanged", {}, 9},
        {"placement mode", placing, 3},
        {"placement mode over a group", placing_over, 3},
        {"air strike aimed", strike, 7},
        {"laser strike aimed", own_sel(strike2), 7},
        {"strike mode 3 is no aim", strike3, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(colony_cursor_shape(9, c.s), c.shape) << c.what;
}

} // namespace

namespace {

// The colony screen with the sample's sounds and music on the captured mixer.
class ColonyScreenMusic : public ColonyScreenInput {
protected:
    ot2test::TempDir dir;
    // The sound is opened only after the colony world exists, and closed before that world is torn
    // down. A fatal failure here keeps the test body from running, so a missing music sample is
    // not mistaken for a wrong tune.
    void SetUp() override
    {
        ColonyScreenInput::SetUp();
        ot2test::open_sample_sound();
        ot2test::open_sample_music();
        ASSERT_TRUE(music_enabled);
    }
    void TearDown() override
    {
        ot2test::close_sample_sound();
        ColonyScreenInput::TearDown();
    }
};

} // namespace

// The shown planet's ground battle fades the galaxy's music over to the looping battle music;
// when the battle is over the galaxy's music comes back (the battle's would loop on for ever).
TEST_F(ColonyScreenMusic, TheGalaxysMusicComesBackWhenTheGroundBattleEnds)
{
    play_ingame_music(true);
    ASSERT_EQ(ot2test::mixer_music().file, "data/mfx/brutal1.mfx");
    group(P, 1, 0);
    // A second empire is needed for a battle: with only the local group on the planet there would
    // be nobody to fight.
    const int raider = group(P, 5, 0);
    start_ground_war(P);
    colony_ambience();
    // Lets the fade run through before looking at the mixer, since the old piece plays on while it
    // is being faded out. The same number of steps is used for the way back.
    ot2test::run_music_steps(201);
    EXPECT_EQ(ot2test::mixer_music().file, "data/mfx/gwar1.mfx") << "the battle runs";
    EXPECT_TRUE(ot2test::mixer_music().loops);

    GrWar& w = *ground_war(P);
    // Removes the raider from the fight by its flags, without simulating combat. The war does not
    // end at once: the handover countdown must still run out, which the loop below does. Its limit
    // of 200 turns a battle that never ends into a failed assertion instead of a hang.
    w.group(raider)->flags |= TG_DEAD | TG_REMOVED;
    w.decided = 0;
    for (int i = 0; i < 200 && is_ground_battle_running(P); ++i) run_handover_countdown(w);
    ASSERT_FALSE(is_ground_battle_running(P));
    colony_ambience();
    ot2test::run_music_steps(201);
    EXPECT_EQ(ot2test::mixer_music().file, "data/mfx/brutal1.mfx") << "the battle is over";
    // The galaxy's piece does not loop while the battle's does, so the loop setting has to change
    // back together with the file.
    EXPECT_FALSE(ot2test::mixer_music().loops);
}

// The status line of a ground war names the attacker of an own planet and the owner of a
// foreign one (empire first in Hungarian), shows from the war's start and goes when its
// countdown has run out.
TEST_F(ColonyScreenInput, TheGroundWarStatusLineNamesTheOtherSideWhileItsCountdownRuns)
{
    // The language and the empire names are globals used far beyond this screen, so they are saved
    // here and put back at the end.
    const int saved_language = LanguageId;
    const std::string saved_names[2] = {empire_names[3], empire_names[5]};
    empire_names[3] = "Ardwyn";
    empire_names[5] = "Velkor";
    std::strcpy(Bolygok[P].pNev, "Home");
    std::strcpy(Bolygok[FOREIGN].pNev, "Brisca");
    // The first text takes the attacker and then the planet, the second the planet and then the
    // empire. In language 4 the second text's arguments are swapped, which is why the expected
    // line reads \"Ground war on Ardwyn against Brisca\"; the first text keeps its order in both
    // languages.
    TextTable[3][2][5] = "%s lands on %s";
    TextTable[3][2][6] = "Ground war on %s against %s";
    reset_fleet_tables();
    const int fleet = create_fleet("Raiders", 5, 0, 0, 0, 1);
    // The attacker's name is taken from the owner of the landing fleet and not from the groups on
    // the ground. Changing only the fleet's owner further down is enough to blank the line.
    ground_war(P)->landing_fleet = fleet;
    group(P, 1, 0);
    group(P, 5, 0);
    start_ground_war(P);
    EXPECT_EQ(ground_war_message_countdown, 900);
    // Shortened from 900 so that the end can be reached in a few steps. The text is still empty at
    // this point, as it is the input step that puts the line up.
    ground_war_message_countdown = 3;
    EXPECT_EQ(ground_war_status_text(P), "") << "not before the input step";
    colony_ambience();
    struct Case {
        int planet, language;
        const char* text;
    };
    const Case cases[] = {
        {P, 1, "Velkor lands on Home"},
        {FOREIGN, 1, "Ground war on Brisca against Ardwyn"},
        {FOREIGN, 4, "Ground war on Ardwyn against Brisca"},
        {P, 4, "Velkor lands on Home"},
    };
    for (const Case& c : cases) {
        LanguageId = c.language;
        EXPECT_EQ(ground_war_status_text(c.planet), c.text) << c.planet << " " << c.language;
    }
    LanguageId = 1;
    Flottak[fleet].fTulaj = 16;
    EXPECT_EQ(ground_war_status_text(P), "") << "an attacker beyond empire 15";
    Flottak[fleet].fTulaj = 5;
    // Counting the first call above, these are the second and third steps of a countdown of 3, and
    // the line must still show after the third. The fourth call finds the countdown at 0 and takes
    // the line away. A check made one step earlier would cut the message short.
    colony_ambience();
    colony_ambience();
    EXPECT_EQ(ground_war_status_text(P), "Velkor lands on Home") << "the last step of the countdown";
    colony_ambience();
    EXPECT_EQ(ground_war_status_text(P), "") << "the countdown ran out";
    EXPECT_EQ(ground_war_status_text(FOREIGN), "");
    LanguageId = saved_language;
    empire_names[3] = saved_names[0];
    empire_names[5] = saved_names[1];
    clear_text_table();
}

namespace {

// A panel text reduced to what the tests compare: position, colour and wording. Other members,
// such as the flags, are left out, so a change in them does not break these tests. The defaulted
// comparison lets whole vectors be compared at once.
struct Seen {
    int x, y, colour;
    std::string text;
    bool operator==(const Seen&) const = default;
};
// googletest finds this operator by argument type and uses it to print a mismatch, which would
// otherwise appear as raw bytes.
std::ostream& operator<<(std::ostream& o, const Seen& s)
{
    return o << "(" << s.x << ", " << s.y << ", colour " << s.colour << ") \"" << s.text << "\"";
}

// Keeps the order in which the panel lists its texts, so the comparisons check the order too and
// not only which texts are present.
std::vector<Seen> seen(const InfoPanel& p)
{
    std::vector<Seen> out;
    for (const PanelText& t : p.texts) out.push_back({t.x, t.y, t.colour, t.text});
    return out;
}

class ColonyInfoPanel : public ColonyScreenInput {
protected:
    void SetUp() override
    {
        ColonyScreenInput::SetUp();
        const char* const entries[] = {"Health", "Working%", "Output", "Idle", "No output", "Building", "Progress",
                                       "Turret", "Jammer", "Shield", "Lightning", "Gun", "Waiting", "Moving", "Attacking",
                                       "Guarding", "Retreating", "Health",
                                       "Range %d", "Mines %d", "Fighters %d", "Barrages %d", "%d groups"};
        // The entries fill the 23 consecutive places from 11 to 33, so their order in the list
        // matters: the entry at index 0 goes to 11 and the one at index 22 to 33. \"Health\"
        // stands there twice, at 11 and at 28. A new entry needs both the list and the upper bound
        // changed.
        for (int e = 11; e <= 33; ++e) TextTable[3][2][e] = entries[e - 11];
        saved_name = empire_names[1];
        empire_names[1] = "Sunward";
    }
    void TearDown() override
    {
        empire_names[1] = saved_name;
        clear_text_table();
        InfoPanelMode = 0;
        ColonyScreenInput::TearDown();
    }
    std::string saved_name;
};

// A building says whether it works from the economy's working flag alone: one never powered,
// unpowered or switched off is idle whatever condition it last had.
TEST_F(ColonyInfoPanel, ABuildingShowsItsStateConditionAndOutput)
{
    const int hospital = put(P, HOSPITAL_BUILDING);
    const BuildingTypeRecord& t = BuildingType[HOSPITAL_BUILDING];
    // The expected output figures hold only for a building of this group, so the test stops at
    // once if the table says otherwise.
    ASSERT_EQ(t.bGroup, 1);
    const std::string glyph(1, '\1');
    const std::string full = glyph + std::to_string(100 * t.bOutput);
    // Condition is measured in 256ths, so 128 is one half. With an output of 50 the full figure
    // would be 5000 and the half 5000 * 128 / 256 = 2500. Multiplying first keeps the integer
    // division from dropping the whole value to 0.
    const std::string half = glyph + std::to_string(100 * t.bOutput * 128 / 256);
    const std::string name = Talalmanyok[t.bTypeRow].name;
    struct Case {
        const char* what;
        uint8_t flags;
        int16_t condition, build_left;
        int damage_percent;
        std::vector<Seen> texts;
        std::vector<float> bars;
    };
    // Shared by three cases that reach the idle state in different ways. Their conditions are 256
    // or 200, yet no percentage may appear, since a stored condition says nothing about a building
    // that is not working now.
    const std::vector<Seen> idle = {{0, 3, 34, name}, {0, 24, 35, "Health"}, {0, 15, 35, "Idle"}, {0, 33, 35, "No output"}};
    const Case cases[] = {
        {"working", eAktiv, 256, 0, 0,
         {{0, 3, 34, name}, {0, 24, 35, "Health"}, {0, 15, 35, "Working"}, {42, 15, 35, "100%"}, {0, 33, 35, "Output"},
          {36, 32, 35, full}},
         {1.0f}},
        {"working at half health", eAktiv, 128, 0, 50,
         {{0, 3, 34, name}, {0, 24, 35, "Health"}, {0, 15, 35, "Working"}, {42, 15, 6, " 50%"}, {0, 33, 35, "Output"},
          {36, 32, 35, half}},
         {0.5f}},
        {"placed and never worked", 0, 256, 0, 0, idle, {1.0f}},
        {"without power", eNincsAram, 256, 0, 0, idle, {1.0f}},
        {"switched off", BUILDING_SWITCHED_OFF, 200, 0, 0, idle, {1.0f}},
        {"under construction", 0, 256, static_cast<int16_t>(t.bBuildDays * 25), 0,
         {{0, 3, 34, name}, {0, 24, 35, "Health"}, {0, 15, 35, "Building"}, {0, 33, 35, "Progress"}},
         {1.0f, 0.5f}},
    };
    InfoPanelMode = 2;
    SelectedBuilding = hospital;
    for (const Case& c : cases) {
        SurfaceBuilding& b = Buildings[P][hospital];
        b.flags = c.flags;
        b.eMennyireMukodik = c.condition;
        // Half of the building time is left when this is bBuildDays * 25, because the full time is
        // bBuildDays * 50. The second bar then reads 0.5. A building with time left shows that
        // progress bar; a finished one has the health bar alone.
        b.eEpIdo = c.build_left;
        b.eDamage = t.bHitPoints * c.damage_percent / 100;
        b.eModosito = 100;
        const InfoPanel panel = building_info_panel(0, 0);
        EXPECT_EQ(seen(panel), c.texts) << c.what;
        ASSERT_EQ(panel.bars.size(), c.bars.size()) << c.what;
        for (size_t i = 0; i < c.bars.size(); ++i) EXPECT_FLOAT_EQ(panel.bars[i].ratio, c.bars[i]) << c.what;
    }
}

// The mafia's building goes by its boss's name; on the rebels' planet hospitals and police
// stations are worth their fixed headcounts.
TEST_F(ColonyInfoPanel, MafiaNamesAndTheRebelPlanetsFixedOutputs)
{
    struct Case {
        int kind;
        bool mafia, rebels;
        const char* name;
        int output;
    };
    const int police = 7;
    const Case cases[] = {
        {HOSPITAL_BUILDING, false, true, nullptr, 5000},
        {police, false, true, nullptr, 7000},
        {police, true, false, "Don Brasko", -1},
        {HOSPITAL_BUILDING, false, false, nullptr, -1},
    };
    InfoPanelMode = 2;
    for (const Case& c : cases) {
        const int b = put(P, c.kind);
        const BuildingTypeRecord& t = BuildingType[c.kind];
        const int row = t.bTypeRow;
        // The boss's name is found at the technology row less 81. Both bounds are asserted before
        // the write below, so that a changed building table cannot make this test write outside
        // the array.
        ASSERT_GT(row - 81, 0);
        ASSERT_LT(row - 81, MAFIA_NAMES);
        mafia_names[size_t(row - 81)] = "Don Brasko";
        Buildings[P][b].flags = eAktiv | (c.mafia ? eMaffia : 0);
        Buildings[P][b].eMennyireMukodik = 256;
        Buildings[P][b].eModosito = 100;
        // The record -8540 on the planet is what makes it the rebels' planet here. It is removed
        // after each case, or the fixed figures of 5000 and 7000 would also appear in the ordinary
        // cases that follow.
        if (c.rebels) BolygoInfoAdd(P, -8540, false);
        SelectedBuilding = b;
        const std::vector<Seen> texts = seen(building_info_panel(0, 0));
        ASSERT_EQ(texts.size(), 6u);
        EXPECT_EQ(texts[0].text, c.name ? c.name : Talalmanyok[row].name) << c.kind;
        // An output of -1 in the table means the usual figure, which is worked out from the
        // building's own record.
        const int output = c.output >= 0 ? c.output : 100 * t.bOutput;
        EXPECT_EQ(texts[5].text, std::string(1, '\1') + std::to_string(output)) << c.kind;
        BolygoInfoRemove(P, -8540, true);
        mafia_names[size_t(row - 81)].clear();
    }
}

// One selected group: its kind, owner, health and its figures; a special group names each of
// its kinds; several: their count.
TEST_F(ColonyInfoPanel, SelectedGroupsShowTheirKindsAndFigures)
{
    struct Case {
        const char* what;
        uint32_t flags, weapons;
        float range;
        std::vector<Seen> texts;
    };
    const Case cases[] = {
        {"a tank", 0, 0, 3.9f,
         {{0, 3, 16, "Pounder"}, {0, 24, 35, "Health"}, {0, 33, 35, "Range 3"}, {0, 15, 16, "Sunward"}, {0, 42, 35, ""}}},
        {"a tank of range 1 (no ranged weapon)", 0, 0, 1.0f,
         {{0, 3, 16, "Pounder"}, {0, 24, 35, "Health"}, {0, 33, 35, "Range 0"}, {0, 15, 16, "Sunward"}, {0, 42, 35, ""}}},
        {"a mine layer", 0, 0x10, 2.0f,
         {{0, 3, 16, "Pounder"},
          {0, 24, 35, "Health"},
          {0, 33, 35, "Range 2"},
          {64, 33, 35, "Mines 6"},
          {0, 15, 16, "Sunward"},
          {0, 42, 35, ""}}},
        {"fighter support", 0, 0x20, 2.0f,
         {{0, 3, 16, "Pounder"},
          {0, 24, 35, "Health"},
          {0, 33, 35, "Range 2"},
          {64, 33, 35, "Fighters 4"},
          {0, 15, 16, "Sunward"},
          {0, 42, 35, ""}}},
        {"orbital barrage", 0, 0x8, 2.0f,
         {{0, 3, 16, "Pounder"},
          {0, 24, 35, "Health"},
          {0, 33, 35, "Range 2"},
          {64, 33, 35, "Barrages 4"},
          {0, 15, 16, "Sunward"},
          {0, 42, 35, ""}}},
        {"a special group", TG_MINE, 0x4000 | 0x2, 2.0f,
         {{0, 3, 16, "Jammer"}, {0, 3, 16, "Gun"}, {0, 24, 35, "Health"}, {0, 15, 16, "Sunward"}, {0, 42, 35, ""}}},
    };
    InfoPanelMode = 1;
    for (const Case& c : cases) {
        reset_ground_wars();
        // The four charges passed here appear as \"Fighters 4\" or \"Barrages 4\", depending on
        // the weapon bit. A mine layer shows mines_left instead, set to 6 below, so that the two
        // sources cannot be confused.
        const int slot = group(P, 1, TG_SELECTED | c.flags, c.weapons, 4);
        TankGroup& g = *ground_war(P)->group(slot);
        std::strcpy(design_record(1, g.design)->tNev, "Pounder");
        // The panel shows whole numbers: 3.9 becomes 3, not 4. A range of exactly 1 stands for
        // having no ranged weapon and is shown as 0.
        g.weapon_range = c.range;
        g.mines_left = 6;
        std::vector<Seen> want = c.texts;
        // The last text is the weapon name, which changes with the screen's clock. The table
        // leaves it empty, and it is filled in from the same function and the same clock value
        // that the panel uses.
        want.back().text = selected_weapon_kind_name(*ground_war(P), colony_screen.frame_counter);
        // An ordinary group's order state on the status line.
        if (!(c.flags & TG_MINE)) want.insert(want.begin() + 1, {9, 465, 1, "Waiting"});
        EXPECT_EQ(seen(building_info_panel(0, 0)), want) << c.what;
        ASSERT_EQ(building_info_panel(0, 0).bars.size(), 1u) << c.what;
    }
    // Adds to the group left by the last case, so two are now selected. The panel then drops the
    // single group's health bar and figures and gives the number, the owner and the weapon name.
    group(P, 1, TG_SELECTED);
    const std::vector<Seen> several = {{0, 6, 16, "2 groups"},
                                       {0, 15, 16, "Sunward"},
                                       {0, 42, 35, selected_weapon_kind_name(*ground_war(P), colony_screen.frame_counter)}};
    EXPECT_EQ(seen(building_info_panel(0, 0)), several);
    EXPECT_TRUE(building_info_panel(0, 0).bars.empty());
}

// The status line names what the one selected group does: its side's retreat before an attack
// order, an attack order before a move, a target it took itself, else it waits. Turrets, special
// groups and several groups have none.
TEST_F(ColonyInfoPanel, TheStatusLineNamesTheSelectedGroupsOrderState)
{
    struct Case {
        const char* what;
        uint32_t flags;
        int auto_target;
        int retreating_side; // 0 none
        const char* status;  // nullptr: no status line
    };
    // The rows fix the precedence: retreat, attack order, move order, own target, waiting. The
    // mixed rows carry the proof. Attack together with moving reads \"Attacking\", moving with an
    // own target reads \"Moving\", and a retreat of side 5 leaves a group of side 1 at \"Moving\".
    const Case cases[] = {
        {"no order", 0, NO_TARGET, 0, "Waiting"},
        {"a move order", TG_MOVING, NO_TARGET, 0, "Moving"},
        {"an attack order", TG_ATTACK, NO_TARGET, 0, "Attacking"},
        {"an attack order on the way", TG_ATTACK | TG_MOVING | TG_CHASING, NO_TARGET, 0, "Attacking"},
        {"a target of its own", 0, 3, 0, "Guarding"},
        {"moving with a target of its own", TG_MOVING, 3, 0, "Moving"},
        {"its side retreats", TG_ATTACK, 3, 1, "Retreating"},
        {"another side retreats", TG_MOVING, NO_TARGET, 5, "Moving"},
        {"a turret", TG_TURRET | TG_ATTACK, NO_TARGET, 0, nullptr},
        {"a special group", TG_MINE | TG_MOVING, NO_TARGET, 0, nullptr},
    };
    InfoPanelMode = 1;
    for (const Case& c : cases) {
        reset_ground_wars();
        GrWar& w = *ground_war(P);
        TankGroup& g = *w.group(group(P, 1, TG_SELECTED | c.flags, 0x2));
        g.auto_target = c.auto_target;
        if (c.retreating_side) w.retreat[c.retreating_side] = 1;
        std::vector<Seen> status, want;
        // Keeps only the text at the status line's position. The result is a list, so both a
        // missing line and a line drawn twice are noticed.
        for (const Seen& t : seen(building_info_panel(0, 0)))
            if (t.x == 9 && t.y == 465) status.push_back(t);
        if (c.status) want.push_back({9, 465, 1, c.status});
        EXPECT_EQ(status, want) << c.what;
    }
    // Two selected groups: a count, no status line.
    reset_ground_wars();
    group(P, 1, TG_SELECTED | TG_MOVING);
    group(P, 1, TG_SELECTED);
    for (const Seen& t : seen(building_info_panel(0, 0))) EXPECT_FALSE(t.x == 9 && t.y == 465) << t;
}

} // namespace

namespace {

// While a planet's self-destruct countdown runs the text layer shows its panel with the seconds
// left (and the cancel line on an own planet); the story's battle planet gets the story's line.
TEST_F(ColonyScreenInput, TheTextLayerShowsTheCountdownAndTheStorysLine)
{
    TextTable[3][5][1] = "SELF-DESTRUCT";
    TextTable[3][5][2] = "in seconds";
    TextTable[3][5][3] = "Cancel";
    TextTable[3][2][7] = "The rebels hold out";
    using T = BattlePanelText;
    const T title{415, 78, 18, 2, 5, 2, "SELF-DESTRUCT"}, under{400, 90, 18, 3, 5, 2, "in seconds"};
    const T cancel{452, 143, 6, 2, 5, 2, "Cancel"}, story{220, 70, 130, 2, 0, 2, "The rebels hold out"};
    struct Case {
        const char* what;
        int planet, countdown, story_planet;
        std::vector<T> notes;
    };
    // The countdown runs at 20 steps a second and the figure is rounded down: 399 / 20 gives 19,
    // 3000 / 20 gives 150, and 19 / 20 gives 0, so the panel stays up through the last second.
    // When both apply, the story's line comes after the countdown's texts.
    const Case cases[] = {
        {"no countdown", P, -1, 0, {}},
        {"own planet", P, 399, 0, {title, under, {450, 112, 3, 4, 5, 6, "19"}, cancel}},
        {"foreign planet", FOREIGN, 3000, 0, {title, under, {450, 112, 3, 4, 5, 6, "150"}}},
        {"the story's planet", FOREIGN, -1, FOREIGN, {story}},
        {"another planet is the story's", FOREIGN, -1, P, {}},
        {"both", P, 19, P, {title, under, {450, 112, 3, 4, 5, 6, "0"}, cancel, story}},
    };
    for (const Case& c : cases) {
        ground_war(c.planet)->destruction_countdown = c.countdown;
        StoryAdat.StoryBattlePlanet = c.story_planet;
        EXPECT_EQ(colony_text_layer_notes(c.planet), c.notes) << c.what;
        ground_war(c.planet)->destruction_countdown = -1;
    }
    StoryAdat.StoryBattlePlanet = 0;
    clear_text_table();
}

} // namespace

namespace {

// A planet handed over while its surface is shown: placing ends and the menu and lists close;
// another planet's hand-over leaves the screen alone.
TEST_F(ColonyScreenInput, AHandOverOfTheShownPlanetEndsPlacingAndClosesTheLists)
{
    // The foreign planet goes first, while planet 1 is on the screen, and must leave every switch
    // as it was. All switches are set anew in each round, because the second hand-over is expected
    // to clear them.
    for (int planet : {FOREIGN, P}) {
        ColonyScreenState& s = colony_screen;
        s.PlacingBuilding = true;
        s.PlacementCancelled = false;
        s.BuildMenuOpen = s.TaxListOpen = s.AutoBuildListOpen = s.PriorityListOpen = true;
        hand_over_colony(planet, 3, true);
        const bool shown = planet == P;
        EXPECT_EQ(s.PlacingBuilding, !shown) << planet;
        EXPECT_EQ(s.PlacementCancelled, shown) << planet;
        for (bool open : {s.BuildMenuOpen, s.TaxListOpen, s.AutoBuildListOpen, s.PriorityListOpen})
            EXPECT_EQ(open, !shown) << planet;
    }
}

} // namespace

namespace {

// The rows 81 to 144 that the open building menu lists, with where the cursor takes each.
struct MenuRow {
    int row, x, y;
};
std::vector<MenuRow> listed_menu_rows()
{
    std::vector<MenuRow> rows;
    const ColonyScreenState& s = colony_screen;
    for (int c = 0; c < 4; ++c)
        for (int l = 0; l < s.menu_column_count[c]; ++l)
            rows.push_back({s.menu_columns[c][l], s.MenuX + 120 * c + 20, s.MenuY + 13 * l + 18});
    return rows;
}

// The colour the text layer gives a row's name.
int menu_row_colour(int row)
{
    // Looks the row up by its name, so the names have to differ from one another. The flags value
    // 4 picks the row names out from other texts that may read the same. A row that is not drawn
    // gives -1, which equals no colour expected here.
    const std::string name = Talalmanyok[row].name;
    for (const PanelText& t : colony_menu_texts())
        if (t.text == name && t.flags == 4) return t.colour;
    return -1;
}

// A kind the tutorial has locked can neither be hovered nor chosen, and its row shows in
// colour 12; the others keep theirs (6 under the cursor, 3 choosable).
TEST_F(ColonyScreenInput, TheTutorialsLockedKindsCannotBeChosenAndShowInColour12)
{
    // Together with kinds 1 and 28 from the set-up this gives three rows: one to hover, one to
    // lock and one that is neither. They get distinct names because the colour is looked up by
    // name.
    develop(1, 2);
    std::snprintf(Talalmanyok[BuildingType[1].bTypeRow].name, sizeof Talalmanyok[0].name, "Colony Hub");
    std::snprintf(Talalmanyok[BuildingType[2].bTypeRow].name, sizeof Talalmanyok[0].name, "Small house");
    std::snprintf(Talalmanyok[BuildingType[28].bTypeRow].name, sizeof Talalmanyok[0].name, "Rocket tower");
    const int hub_row = BuildingType[1].bTypeRow, house_row = BuildingType[2].bTypeRow,
              tower_row = BuildingType[28].bTypeRow;
    // The lock is indexed by building kind, while MenuChoice and the menu columns use technology
    // rows. The two must not be mixed up when a lock is set or checked.
    building_disabled[28] = 1;
    pass(6, true, false, true, false, 60, 80);
    clock_now += 301;
    const std::vector<MenuRow> rows = listed_menu_rows();
    auto where = [&](int row) {
        for (const MenuRow& r : rows)
            if (r.row == row) return r;
        // A failure is recorded and a harmless point returned, because a lambda that returns a
        // value cannot use ASSERT.
        ADD_FAILURE() << "row " << row << " is not listed";
        return MenuRow{row, 0, 0};
    };
    const MenuRow tower = where(tower_row), house = where(house_row);
    pass(6, true, false, false, false, house.x, house.y);
    EXPECT_EQ(colony_screen.MenuChoice, house_row);
    EXPECT_EQ(menu_row_colour(house_row), 6);
    EXPECT_EQ(menu_row_colour(hub_row), 3);
    EXPECT_EQ(menu_row_colour(tower_row), 12);
    // The pointer moves from a free row to the locked one with the button still held. The old
    // choice must be dropped to -1; if it stayed, the release would take the house although the
    // pointer had left it.
    pass(6, true, false, false, false, tower.x, tower.y);
    EXPECT_EQ(colony_screen.MenuChoice, -1) << "a locked kind is not hovered";
    EXPECT_EQ(menu_row_colour(tower_row), 12);
    EXPECT_EQ(menu_row_colour(house_row), 3);
    pass(6, false, false, false, true, tower.x, tower.y);
    release();
    EXPECT_EQ(PlaceType, 1) << "nor chosen";
    EXPECT_FALSE(colony_screen.BuildMenuOpen);

    // Locked while it was under the cursor: the release takes nothing and closes the menu.
    clock_now += 1000;
    pass(6, true, false, true, false, 60, 80);
    clock_now += 301;
    pass(6, true, false, false, false, house.x, house.y);
    ASSERT_EQ(colony_screen.MenuChoice, house_row);
    // The lock arrives between the last hover and the release, when MenuChoice already holds the
    // row. The release must therefore check the lock again and not rely on the check made while
    // hovering.
    building_disabled[2] = 1;
    pass(6, false, false, false, true, house.x, house.y);
    release();
    EXPECT_FALSE(colony_screen.PlacingBuilding);
    EXPECT_EQ(PlaceType, 1);
    EXPECT_FALSE(colony_screen.BuildMenuOpen);
    std::memset(building_disabled, 0, sizeof building_disabled);
    clear_text_table();
}

// The tutorial's lock on the colony screen leaves no zone to click; its lock on demolition
// takes the demolish button away alone.
TEST_F(ColonyScreenZones, TheTutorialsLocksTakeTheirZonesAway)
{
    define_colony_hot_zones();
    SelectedBuilding = hub;
    Buildings[P][hub].eDamage = 10;
    update_colony_screen_zones();
    // Asserted first, so that a zone found missing later was really taken away by the lock and was
    // not off from the beginning.
    for (int z : {1, 2, 4, 5, 6, 17, 19}) ASSERT_TRUE(is_mouse_zone_enabled(z)) << z;
    tutorial_locks.demolition = 1;
    update_colony_screen_zones();
    EXPECT_FALSE(is_mouse_zone_enabled(2)) << "demolition locked";
    for (int z : {1, 4, 5, 6, 17, 19}) EXPECT_TRUE(is_mouse_zone_enabled(z)) << "demolition locked: zone " << z;
    tutorial_locks.demolition = 0;
    tutorial_locks.colony_screen = 1;
    update_colony_screen_zones();
    // Goes through all the zones and not a chosen few, as the lock on the screen makes no
    // exceptions. Once it is lifted, the next update must bring back what the selection allows, so
    // the lock may not destroy any state.
    for (int z = 1; z <= COLONY_ZONES; ++z) EXPECT_FALSE(is_mouse_zone_enabled(z)) << "screen locked: zone " << z;
    tutorial_locks.colony_screen = 0;
    update_colony_screen_zones();
    for (int z : {1, 2, 4, 5, 6, 17, 19}) EXPECT_TRUE(is_mouse_zone_enabled(z)) << "unlocked: zone " << z;
}

// A ground war that starts on the planet shown switches placing off; one elsewhere, or while the
// screen is being changed, leaves it on.
TEST_F(ColonyScreenInput, AGroundWarStartingOnTheShownPlanetEndsPlacing)
{
    struct Case {
        const char* why;
        int planet;
        bool changing;
        bool placing_after;
    } cases[] = {
        {"another planet", FOREIGN, false, true},
        {"while the screen changes", P, true, true},
        {"the planet shown", P, false, false},
    };
    for (const Case& c : cases) {
        reset_ground_wars();
        // Two empires on the planet keep the war undecided. The outcome of -1 checked below
        // confirms this, so the end of placement is due to the start of a battle.
        group(c.planet, 1, 0);
        group(c.planet, 3, 0);
        colony_screen.PlacingBuilding = true;
        colony_screen.PlacementCancelled = false;
        // Set only around the start of the war, which is the moment it is looked at. Placement
        // then stays on, because the screen is about to be replaced anyway.
        screen_change_pending = c.changing;
        start_ground_war(c.planet);
        screen_change_pending = 0;
        EXPECT_EQ(check_battle_outcome(*ground_war(c.planet)), -1) << c.why << ": the battle runs";
        EXPECT_EQ(colony_screen.PlacingBuilding, c.placing_after) << c.why;
        EXPECT_EQ(colony_screen.PlacementCancelled, !c.placing_after) << c.why << ": the surface drops its model";
        // Starting a war can touch the current screen, the requests and the pause, so all of them
        // are put back for the next case.
        current_screen = SCREEN_COLONY;
        current_planet = P;
        requested_screen = requested_planet = 0;
        game_paused = 0;
    }
}

// The screen's panels take their step with every input step while the screen is current: they
// drift, their phase runs and a hover glow fades; on another screen they stand.
TEST_F(ColonyScreenInput, TheInputStepMovesTheScreensPanels)
{
    PanelSet& panels = colony_screen.panels;
    reset_panel_set(panels);
    panels.hover_glow[1] = 1.0f;
    // The timer is set far beyond the ten steps run below, so no flicker can disturb the
    // brightness that is checked at the end.
    panels.flicker_timer[0] = 500; // no flicker in the steps below
    const float drift = panels.drift_speed[0];
    // If the drift were 0, the check of the offset below would pass even with panels that never
    // move.
    ASSERT_GT(drift, 0.0f);
    current_screen = SCREEN_STARMAP;
    for (int i = 0; i < 10; ++i) colony_tick_alerts();
    EXPECT_EQ(panels.phase, 0.0f);
    EXPECT_EQ(panels.hover_glow[1], 1.0f);
    current_screen = SCREEN_COLONY;
    for (int i = 0; i < 10; ++i) colony_tick_alerts();
    // Ten steps of 0.003 each make 0.03 for the phase, and ten of 0.01 take the glow from 1.0 to
    // 0.9. The checks allow a small difference because the sums are built up in floating point.
    EXPECT_NEAR(panels.phase, 0.03f, 1e-5f);
    EXPECT_NEAR(panels.hover_glow[1], 0.9f, 1e-5f);
    EXPECT_NEAR(panels.v_offset[0], 10 * drift, 1e-4f);
    EXPECT_NEAR(panels.brightness[0], 0.9f, 1e-6f);
}

} // namespace
