// Star map hooks before subsystem 5 is built.
#include "starmap/starmap.h"

void apply_pending_screen_switch() {}
void update_star_map_frame() {}
void step_star_map_camera_controls() {}
void scroll_star_map_at_edges() {}
void register_star_map_speech() {}
void push_status_line(const char*, int) {}
void set_star_map_pending_switch(int) {}
const char* star_map_fleet_tooltip() { return nullptr; }

// Star map state the game-state routines keep up to date, until the star map lands.
int AktFleet = 0;
StarMapPanels star_map_panels = {};
WormholeSwirlEffect* wormhole_effects = nullptr;

void restore_star_map_view() {}
