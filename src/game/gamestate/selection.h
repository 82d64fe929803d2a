// The local player's selection and star map view, and the flags of the star map's panels
// that game-state routines keep up to date. Game state owns them: the selection and view
// are saved with the game, and commands move the selection and close the panels. The star
// map draws them and reaches back only through `star_map_hooks`.
#pragma once
#include <cstdint>

extern int AktPlanet;   // planet selected on the star map
extern int AktFleet;    // fleet selected on the star map
extern int StarmapMode; // 1 planet selected, 2 fleet selected
// The view; StarmapYStart holds the negated map y.
extern float StarmapXStart, StarmapYStart, StarmapZoom, StarmapRotate, StarmapPitch;
constexpr float STARMAP_ZOOM_LIMIT = 580; // the closest view

// Panels that show fleets; deleting or merging a fleet closes or refreshes them.
struct StarMapPanels {
    bool fleet_panel_open;
    bool fleet_panel_refresh;
    bool transfer_panel_open;
    int transfer_fleets[2];
    bool transfer_rebuild;
    bool transfer_dirty;
    bool fleet_name_entry_active;
    bool planet_panel_open;
};
extern StarMapPanels star_map_panels;

// Production panel of the selected planet: its line models and progress bars.
extern uint8_t production_panel_open;
extern uint8_t line_model_present_0, line_model_present_1;
extern uint8_t line_model_release_0, line_model_release_1;
extern uint8_t line_model_load_0, line_model_load_1;
extern float line_progress_0, line_progress_1; // done fraction of each line's head item

// The selection and view block of the game-state stream.
bool serialise_star_map_view(int mode, int version);
// Selection, view and status lines are this machine's own: a comparison of the shared state
// between machines sets them aside and puts them back.
void stash_local_star_map_state();
void restore_local_star_map_state();

// What game state asks of the star map screen, installed by the screen at start-up; a hook
// left empty does nothing.
struct StarMapHooks {
    void (*restore_view)() = nullptr; // back to the view saved before the planet close-up
    void (*new_game)() = nullptr;     // the background stars and clouds are made anew
    void (*reset_view)() = nullptr;   // the view frames the local player's known planets
    // The selected planet is going away: another planet of the local player is selected.
    void (*move_selection_off_planet)(int planet) = nullptr;
    void (*selection_moved)() = nullptr; // the selected fleet went: its name entry closes
};
// After a tick's commands: a selected fleet that is gone or out of sight gives way to one
// of the local empire's (else one it sees, else the planet).
void check_local_selection();
// The new game's first view; called again once a scenario has placed its planets.
void reset_view_for_new_game();
extern StarMapHooks star_map_hooks;
