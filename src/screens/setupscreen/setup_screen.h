// Screen 14, the game set-up screen: the eight empire slots with portraits and names, the
// planet count, speed and computer players, the lobby log with its chat line, and the start
// and back buttons, over the main menu's animated background.
#pragma once
#include "display/panels.h"
#include "engine3d/scene.h"

#include <cstdint>

constexpr int SETUP_CHAT_FIELD = 141;
constexpr int SETUP_CHAT_X = 200, SETUP_CHAT_Y = 342;
constexpr int SETUP_CHAT_SIZE = 100;

// Screen-local zones.
enum SetupZone : int {
    SETUP_ZONE_PLANETS = 4,    // 4..7: 20, 40, 60, 80 planets
    SETUP_ZONE_SPEED = 10,     // 10, 11
    SETUP_ZONE_COMPUTERS = 12, // 12..18: 0..6 computer players
    SETUP_ZONE_SLOT = 21,      // 21..28: slots 1..8
    SETUP_ZONE_RACE = 29,      // 29..36 (never enabled)
    SETUP_ZONE_BACK = 37,
    SETUP_ZONE_START = 38,
    SETUP_ZONE_COUNT = 38,
};

struct SetupScreenState {
    float setup_fade = 1;       // 1 on entry, lowered by the menu's 10 ms step once drawn
    float setup_leave_fade = 0; // the leave animation's progress
    uint8_t setup_leaving = 0;
    uint8_t setup_drawn = 0; // set by the first 2D pass
    char chat[SETUP_CHAT_SIZE] = {};
    BoxHandle boxes[3];
    PanelSet panels;
};
extern SetupScreenState setup_screen;

// setup_screen.cpp
void register_setup_screen();
void enter_start_screen();
void create_lobby_buttons();
void set_lobby_mouse_regions();
void handle_lobby_input();
void leave_start_screen();
// The menu's 10 ms step while screen 14 is current: the fades and the panels.
void step_setup_screen_fades();
// Enter on the chat line: a story choice, or a chat line to everybody.
void submit_lobby_chat();

// setup_draw.cpp
// The animation level: the opening fade, or the leave fade while leaving.
float setup_level();
// How far a panel has appeared (0 hidden .. 1 shown), from its level thresholds.
float setup_panel_value(int panel);
// The x of a slot's column while it slides in; `shown` false while it is not drawn.
int setup_slot_x(int slot, bool& shown);
void draw_start_panels(int);
void draw_lobby_texts(int);
void draw_lobby_boxes(int);
void draw_start_screen_2d();
