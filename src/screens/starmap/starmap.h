// Star map hooks of the loop.
#pragma once
#include <cstdint>
#include <string>

#include "gamestate/notices.h"
#include "gamestate/selection.h"

// The status lines' text and their block of the stream: gamestate/notices.h.

// ---- view.cpp, screen.cpp, effects.cpp, hud.cpp: the star map's hooks of the loop ---------

void apply_pending_screen_switch();
void update_star_map_frame();
// The star map's pending switch (the options screen returns to a battle through it).
void set_star_map_pending_switch(int screen);
// Fleet tooltip: the hovered fleet's name while the star map shows one, else null.
const char* star_map_fleet_tooltip();
// The selection, the view and the panel flags game state keeps: gamestate/selection.h.

void restore_star_map_view();

// The background stars and clouds are made once per game; a new game clears this.
extern bool star_field_generated;

// The planet panels, the list views' texts and the action list rows of other screens' parts.
void draw_planet_info_panel(int x, int y);
void draw_selection_info_texts(int x, int y, int f);
// Whether the sell (1) or upgrade (2) row of the open designs or units view can be taken.
bool can_afford_item(int row, int owner, int design);
std::string format_production_item_text(int row, int owner, int design);
std::string format_design_item_text(int row, int owner, int design);
int count_production_options();
int collect_colony_items();
bool empire_has_satellite_invention(int empire, int kind); // kind 1 satellite, 2 spy satellite
float virus_alert_range(int empire);
void play_race_start_speech(int race);

// ---- fleet_view.cpp, screen.cpp, effects.cpp: hooks of game state, wormhole swirls --------

// Installs the star map's fleet hooks of game state (start-up, and tests of the panels).
void install_star_map_fleet_hooks();
// Installs the screen's `star_map_hooks` (start-up, and tests that need them).
void install_star_map_screen_hooks();

// Swirl effect objects of the wormholes, head of the list owned by the star map.
struct WormholeSwirlEffect {
    float x, y;
    uint8_t red, green, blue;
    int wormhole;
    int end;
    WormholeSwirlEffect* next;
};
extern WormholeSwirlEffect* wormhole_effects;

// ---- hud.cpp: the fleet order panel's tooltip -------------------------------------------

// The fleet order panel's hovered command (1..18, 0 none) and whether it shows its tooltip;
// the top bar sizes its tooltip box for that command's name.
extern int hovered_fleet_command;
extern uint8_t fleet_command_tooltip_shown;
