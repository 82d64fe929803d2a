// When the star map's selected fleet gives way after a tick's commands, the star map's own
// name entries close with it; other screens' entries stay open.
#include "gamestate/empires.h"
#include "gamestate/fleets.h"
#include "gamestate/selection.h"
#include "shell/keys.h"
#include "starmap/screen.h"

#include <gtest/gtest.h>

namespace {

TEST(StarMapSelection, AFleetThatGoesClosesTheStarMapsNameEntries)
{
    install_star_map_screen_hooks();
    const int en_before = EN;
    EN = 1;
    struct Case {
        int purpose;
        bool stays_open;
    } cases[] = {{21, false}, {22, false}, {31, true}, {51, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.purpose);
        reset_fleet_tables();
        StarmapMode = 2;
        AktFleet = 1; // no fleet: the selected one is gone
        text_input_active = 1;
        text_input_purpose = c.purpose;
        check_local_selection();
        EXPECT_EQ(StarmapMode, 1) << "nothing else to select";
        EXPECT_EQ(text_input_active != 0, c.stays_open);
    }
    text_input_active = 0;
    text_input_purpose = 0;
    star_map_hooks.selection_moved = nullptr;
    reset_fleet_tables();
    EN = en_before;
}

} // namespace
