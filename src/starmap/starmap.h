// Star map hooks of the loop.
#pragma once

void apply_pending_screen_switch();
void update_star_map_frame();
void step_star_map_camera_controls();
void scroll_star_map_at_edges();
void register_star_map_speech();
void push_status_line(const char* text, int colour);
// The star map's pending switch (the options screen returns to a battle through it).
void set_star_map_pending_switch(int screen);
// Fleet tooltip: the hovered fleet's name while the star map shows one, else null.
const char* star_map_fleet_tooltip();
