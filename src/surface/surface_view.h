// The planet surface view as the colony screen drives it: the state the screen reads and
// writes every frame, and the view's set-up, frame and mouse commands.
#pragma once
#include <cstdint>

#include "engine3d/scene.h"

struct SurfaceViewState {
    // Placement cursor: the cell the placement model stands on and whether a build fits there.
    bool placement_valid = false;
    bool placement_blocked = false;
    int32_t placement_cell_x = 0, placement_cell_y = 0;
    // The surface point under the cursor (world units) and its cell, the strike cell.
    int32_t cursor_point[3] = {0, 0, 0};
    int32_t strike_cell_x = 98, strike_cell_y = 98;
    // What the pick found under the cursor; -1 none.
    int32_t group_under_cursor = -1, building_under_cursor = -1;
    // The first selected group belongs to the local empire.
    bool own_selection = false;
    bool drag_selecting = false;
    int32_t drag_start_x = 0, drag_start_y = 0;
    // A camera jump the scroll step applies; -1.0 none.
    float jump_x = -1.0f, jump_y = -1.0f;
    // The view preset glide: a quarter of the remaining way per step for 15 steps.
    float preset_zoom = 0, preset_pitch = 0;
    int32_t preset_steps = 0;
    bool special_camera = false;
    bool hold = false;
    // The sun: shown, screen position, value and rate.
    bool sun_shown = false;
    float sun_x = 0, sun_y = 0, sun_value = -1.0f, sun_rate = 0;
    // The five boxes whose draw callbacks the colony screen hangs its layers on.
    BoxHandle overlay_boxes[5];
    // The colony view is the 3D scene being drawn.
    bool colony_view_drawn = false;
    bool view_built = false;
    int32_t debug_scale = 0;
};
extern SurfaceViewState surface_view;
// The planet whose colony view was built; 0 none.
extern int VisiblePlanet;

// Builds the colony view of `current_planet` and sets `VisiblePlanet`.
void init_colony_view();
// Draws the colony view (its boxes run the screen's callbacks).
void draw_surface_view();
// Selects units and orders them with the mouse; the building under the cursor, 0 none.
int handle_unit_commands(float x, float y);
