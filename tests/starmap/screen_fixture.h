// The set-up shared by the tests of the star map screen's input: empty tables, a running
// single-player game of empire 1, the screen's state at its start and nothing sent; after a
// test the mouse is released and the tables emptied again.
#pragma once
#include "sent_commands.h"

#include "gamestate/designs.h"
#include "gamestate/fleets.h"
#include "gamestate/galaxy.h"
#include "gamestate/planets.h"
#include "gamestate/units.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/screen_state.h"
#include "starmap/scene.h"
#include "starmap/screen.h"

#include <gtest/gtest.h>

#include <cstring>

namespace starmap_test {

class StarMapInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_fleet_tables();
        reset_unit_tables();
        reset_design_tables();
        std::memset(Bolygok, 0, sizeof Bolygok);
        EN = 1;
        game_running = 1;
        multiplayer_game = 0;
        cheat_mode = 0;
        star_map_ui = StarMapUiState{};
        star_map_panels = StarMapPanels{};
        pending_split_count = 0;
        clear_sent();
    }
    void TearDown() override
    {
        star_map_ui = initial_star_map_ui_state();
        game_running = 0;
        cheat_mode = 0;
        clear_sent();
        mouse_pressed = mouse_released = mouse_left_down = mouse_right_down = mouse_button_down = 0;
        mouse_left_released = 0;
        keep_zone = 0;
        clicked_local_zone = -30;
        reset_fleet_tables();
        std::memset(Bolygok, 0, sizeof Bolygok);
    }
};

} // namespace starmap_test
