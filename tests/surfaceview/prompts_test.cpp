// The demolish and repair questions of the colony screen: each answer is taken on the
// confirm row only, for the selected building or the first selected turret's, and the prompt
// closes whatever the answer; each prompt's width follows its title.
#include "../colony/colony_fixture.h"
#include "../starmap/sent_commands.h"

#include "audio/sound.h"
#include "colony/colony_view.h"
#include "colonyscreen/colony_screen.h"
#include "gamestate/commands.h"
#include "groundbattle/grwar.h"
#include "base/file.h"
#include "shell/mouse.h"
#include "gamestate/lockstep.h"
#include "base/screen_state.h"
#include "surfaceview/surface_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using starmap_test::clear_sent;
using starmap_test::sent_commands;

namespace {

// Checks how the two yes/no prompts turn a pointer position into a command or into nothing. The
// tests write the screen globals directly (pointer, selection, open flag, title length), call the
// function that takes the answer, then read back the commands sent and the state left behind.
// Drawing a prompt stores its length, and the answer later uses that length to find the row's
// right edge, so one test runs both steps in that order. The last test checks the row hit test by
// itself, without the fixture.
constexpr int P = 1;

// Holds a colony with two buildings and no ground war. The prompts work on globals, so SetUp puts
// them in a known state and TearDown clears them again for the tests that follow.
class SurfacePrompts : public colony_test::ColonyTest {
protected:
    void SetUp() override
    {
        ColonyTest::SetUp();
        colony(P, 1, 100000);
        first = put(P, 1);
        second = put(P, 2);
        // The buildings are placed before this point, and the sent list is cleared after them, so
        // a test counts only what its own prompt sends.
        reset_ground_wars();
        colony_screen = ColonyScreenState{};
        current_planet = P;
        SelectedBuilding = 0;
        clear_sent();
        // The blast cue needs the screen's loaded sounds: not the subject here.
        sound_before = sound_enabled;
        sound_enabled = 0;
        game_running = 1;
    }
    void TearDown() override
    {
        sound_enabled = sound_before;
        game_running = 0;
        clear_sent();
        clear_text_table();
        reset_ground_wars();
        mouse_x = mouse_y = 0;
        ColonyTest::TearDown();
    }
    // A selected turret group standing for `building`.
    static void selected_turret(int building)
    {
        // A fatal assertion in a void helper leaves only the helper. If no slot is free, the test
        // fails but the caller still runs on.
        GrWar& w = *ground_war(P);
        const int slot = add_tank_group(w, 0, 100, 1, -1, false, 60, 60, 0);
        ASSERT_GE(slot, 0);
        // Both flags are set along with the building number, because the answer falls back on a
        // selected turret and takes the building from its group.
        w.group(slot)->flags |= TG_SELECTED | TG_TURRET;
        w.group(slot)->building = building;
    }
    // No prompt open, nothing sent; the first building selected or not, a selected turret of the
    // second or none, the pointer at (x, y).
    void fresh_prompt(bool select_first, bool turret_second, int x, int y)
    {
        // Without this, the turret of an earlier case would still be selected when the "nothing
        // selected" case runs.
        reset_ground_wars();
        // This also wipes the open flag and the title lengths, so a caller must set those after
        // fresh_prompt, not before.
        colony_screen = ColonyScreenState{};
        clear_sent();
        SelectedBuilding = select_first ? first : 0;
        if (turret_second) selected_turret(second);
        mouse_x = x, mouse_y = y;
    }
    int first = 0, second = 0;
    uint8_t sound_before = 0;
};

TEST_F(SurfacePrompts, DemolishIsSentOnlyFromTheConfirmRow)
{
    // The left edge is 239 and the right edge 239 + 6 x 20 = 359, at six pixels a character. Both
    // edges miss, which leaves 240..358.
    constexpr int WIDTH = 20; // the confirm row is x 240..358, y 434..446
    struct Case {
        const char* why;
        int x, y;
        bool select_first, turret_second;
        int expected; // building demolished, 0 none
    };
    const std::vector<Case> cases = {
        {"inside the row", 300, 440, true, false, 1},
        {"the row's first column", 240, 434, true, false, 1},
        {"the row's last column and line", 358, 446, true, false, 1},
        {"on the prompt's left edge", 239, 440, true, false, 0},
        {"on its right edge", 359, 440, true, false, 0},
        {"above the row", 300, 433, true, false, 0},
        {"on the cancel row", 300, 449, true, false, 0},
        {"no building selected: the first selected turret's", 300, 440, false, true, 2},
        {"the selected building before a turret's", 300, 440, true, true, 1},
        {"nothing selected", 300, 440, false, false, 0},
    };
    for (const Case& c : cases) {
        fresh_prompt(c.select_first, c.turret_second, c.x, c.y);
        colony_screen.DemolishBandOpen = true;
        colony_screen.demolish_label_length = WIDTH;
        demolish_selected_building();
        EXPECT_FALSE(colony_screen.DemolishBandOpen) << c.why;
        const auto sent = sent_commands();
        if (c.expected == 0) {
            EXPECT_TRUE(sent.empty()) << c.why;
            // A refused answer leaves the selection as it was; only a sent demolition clears it
            // and records the building in last_demolished.
            EXPECT_EQ(SelectedBuilding, c.select_first ? first : 0) << c.why;
            EXPECT_EQ(colony_screen.last_demolished, 0) << c.why;
        } else {
            // Fatal, since the next lines index sent[0].
            ASSERT_EQ(sent.size(), 1u) << c.why;
            EXPECT_EQ(sent[0].type, CMD_DEMOLISH) << c.why;
            // The expected value is a marker, 1 for the first building and 2 for the second,
            // translated here to the number that put returned.
            EXPECT_EQ(sent[0].fields, (std::vector<int32_t>{P, c.expected == 1 ? first : second})) << c.why;
            EXPECT_EQ(SelectedBuilding, 0) << c.why;
            EXPECT_EQ(colony_screen.last_demolished, c.expected == 1 ? first : second) << c.why;
        }
    }
}

TEST_F(SurfacePrompts, RepairIsSentWhenTheButtonComesUpOnTheConfirmRow)
{
    // The same sum from a left edge of 222: 222 + 6 x 20 = 342, with both edges outside.
    constexpr int WIDTH = 20; // the confirm row is x 223..341, y 434..446
    PlaceType = 0;
    struct Case {
        const char* why;
        int x, y;
        bool held, select_first, turret_second;
        int expected; // building repaired, 0 none
    };
    const std::vector<Case> cases = {
        {"inside the row", 280, 440, false, true, false, 1},
        {"the row's first column and line", 223, 434, false, true, false, 1},
        {"the row's last column and line", 341, 446, false, true, false, 1},
        {"on the prompt's left edge", 222, 440, false, true, false, 0},
        {"on its right edge", 342, 440, false, true, false, 0},
        {"below the row", 280, 447, false, true, false, 0},
        {"on the cancel row", 280, 449, false, true, false, 0},
        {"the button still held", 280, 440, true, true, false, 0},
        {"no building selected: the first selected turret's", 280, 440, false, false, true, 2},
        {"nothing selected", 280, 440, false, false, false, 0},
    };
    for (const Case& c : cases) {
        fresh_prompt(c.select_first, c.turret_second, c.x, c.y);
        colony_screen.RepairBandOpen = true;
        colony_screen.repair_label_length = WIDTH;
        mouse_left_down = c.held;
        // The repair answer is taken while the overlay is drawn, so a single draw stands for one
        // frame with the button held or up.
        draw_colony_battle_overlay(0);
        // Released before the checks, because a fatal one would return early and TearDown does not
        // reset the button.
        mouse_left_down = 0;
        // With the button held the prompt must stay open and send nothing, even with the pointer
        // on the confirm row.
        EXPECT_EQ(colony_screen.RepairBandOpen, c.held) << c.why << ": open while held, closed on release";
        const auto sent = sent_commands();
        if (c.expected == 0) {
            EXPECT_TRUE(sent.empty()) << c.why;
        } else {
            ASSERT_EQ(sent.size(), 1u) << c.why;
            EXPECT_EQ(sent[0].type, CMD_IMMEDIATE_REPAIR) << c.why;
            EXPECT_EQ(sent[0].fields, (std::vector<int32_t>{P, c.expected == 1 ? first : second})) << c.why;
        }
    }
}

TEST_F(SurfacePrompts, EachPromptIsAsWideAsItsTitleAndTwo)
{
    TextTable[3][4][1] = "Demolish?";
    TextTable[3][4][4] = "Repair this building now?";
    TextTable[3][4][5] = "Cost: ";
    SelectedBuilding = first;
    draw_demolish_prompt();
    draw_repair_prompt();
    // "Demolish?" has 9 characters and the repair title 25, so two more each give 11 and 27. SetUp
    // reset the lengths, so these values come from the two draws.
    EXPECT_EQ(colony_screen.demolish_label_length, 11);
    EXPECT_EQ(colony_screen.repair_label_length, 27);
    // The demolish answer then takes the new width: column 239 + 6 x 11 - 1 is on the row.
    colony_screen.DemolishBandOpen = true;
    mouse_x = 239 + 6 * 11 - 1, mouse_y = 440;
    demolish_selected_building();
    EXPECT_EQ(sent_commands().size(), 1u);
}

// Uses no fixture, so it puts the pointer back itself at the end.
TEST(SurfacePromptRows, TheHoverBandOfARow)
{
    struct Case {
        int x, y;
        bool hovered;
    };
    // A prompt at x 222, 10 characters wide, row drawn at y 449 (band 448..460).
    const Case cases[] = {{223, 448, true}, {281, 460, true}, {222, 450, false}, {282, 450, false},
                          {250, 447, false}, {250, 461, false}};
    for (const Case& c : cases) {
        mouse_x = c.x, mouse_y = c.y;
        // The band runs from one line above the drawn y to eleven below it. Across, 222 and 222 +
        // 6 x 10 = 282 are both outside, so 223 and 281 are the outermost columns that hit.
        EXPECT_EQ(prompt_row_hovered(222, 10, 449), c.hovered) << c.x << "," << c.y;
    }
    mouse_x = mouse_y = 0;
}

} // namespace
