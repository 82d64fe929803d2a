// The slow-player wait screen: a modal panel over the game while the lockstep waits too long
// for a player (mode 1) or while a player joins the running game (mode 2). The host may kick
// a waiting player after 4 seconds, unlock or cancel a join; everyone may leave the game.
#pragma once
#include <cstdint>

extern int32_t wait_screen_mode;  // 0 none, 1 slow players, 2 a player joins
extern int32_t wait_hover;        // the button under the mouse (see wait_screen_input)
extern uint32_t wait_start_tick;  // platform clock when the screen opened
extern uint8_t reconnect_waiting; // a new host waits for the others to reconnect

constexpr uint32_t WAIT_BUTTON_DELAY_MS = 4000;

// One pass of the screen's loop, run by the shell: pumps (a quit ends the process), updates,
// draws a frame and latches the mouse; false when there is nothing to run, which ends the
// loop.
struct WaitScreenHooks {
    bool (*cycle)() = nullptr;
};
extern WaitScreenHooks wait_screen_hooks;

bool is_awaited_player(int empire);
// The i-th shown player box's top left corner (four a row).
void wait_box_position(int index, int& x, int& y);
// Hover and a click at (x, y) in virtual 640x480 coordinates.
void wait_screen_input(int x, int y, bool pressed);
