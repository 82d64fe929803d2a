// Screens that draw no sprites of their own: entering one leaves no sprite table of the screen
// before current.
#pragma once
#include "display/grafika.h"
#include "shell/main.h"
#include "base/screen_state.h"

#include <gtest/gtest.h>

// Enters `screen` from the star map with a sprite table current, then leaves it towards `next`.
inline void expect_entry_leaves_no_sprite_table(int screen, int next)
{
    static SpriteRecord before[4];
    current_sprite_table = before;
    previous_screen = SCREEN_STARMAP;
    current_screen = screen;
    screen_handlers(screen)->enter_load();
    EXPECT_EQ(current_sprite_table, nullptr);
    current_screen = next;
    screen_handlers(screen)->leave();
}
