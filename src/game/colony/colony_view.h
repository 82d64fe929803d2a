// What the colony screen keeps of the game between visits and in the saved game: the
// selected building, the building kind chosen for placement (the cursor item), the live
// camera of the shown planet, and how the colony commands tell the screen what became of
// the builds it sent.
#pragma once
#include <cstdint>

// Building of the shown planet selected on the colony screen; 0 none.
extern int SelectedBuilding;
// The building kind chosen in the colony screen's building menu (the surface's cursor item);
// 0 none chosen yet.
extern int32_t PlaceType;
// Input steps left of the colony screen's ground-war status line; a war start sets 900.
extern int ground_war_message_countdown;

// The live colony camera: ground position, zoom, pitch and heading.
struct ColonyLiveCamera {
    float x, y, zoom, pitch, heading;
};
extern ColonyLiveCamera colony_camera;
constexpr float COLONY_CAMERA_LIMIT = 5000.0f;
constexpr float COLONY_ZOOM_MIN = -1100.0f, COLONY_ZOOM_MAX = 240.0f;
constexpr float COLONY_PITCH_MIN = -1.4922125f, COLONY_PITCH_MAX = -0.05f;
// The camera a new ground battle object starts with.
extern const float DEFAULT_COLONY_CAMERA[5];
// A camera whose ground position lies within the surface (|x| and |y| below 5000, finite).
bool colony_camera_position_valid(const float camera[5]);
// Puts an out-of-range camera back to the default, with a log line naming `what`; true when
// it had to.
bool reset_bad_colony_camera(float camera[5], const char* what);

// The saved blocks: the five live camera floats, and the cursor item. A loaded camera out
// of range, or a cursor item that is no building kind, is reset and logged (not refused).
bool serialise_colony_views(int mode);
bool serialise_surface_view(int mode);

// This machine's colony view is no part of the shared state: the state hash sets it aside
// (every planet's stored camera, the live camera, the cursor item) and puts it back.
void stash_local_colony_state();
void restore_local_colony_state();

// Queues the rename command of a planet (the name cut to 15 characters).
void send_planet_rename(int planet, const char* name);
// A rename entry edits a copy of the planet's name, cut to what a name may hold.
constexpr int PLANET_NAME_ENTRY = 16;
void copy_planet_name_for_entry(int planet, char (&entry)[PLANET_NAME_ENTRY]);

// What the colony commands tell the colony screen (installed by the screen).
struct ColonyScreenHooks {
    // Build commands of the local empire taken this tick, carried out or dropped.
    void (*local_builds_arrived)(int count) = nullptr;
    // A build of the local empire refused for want of money.
    void (*local_build_refused)(int planet) = nullptr;
    // A build of the local empire made building `index` on the planet.
    void (*local_building_built)(int planet, int index) = nullptr;
    // The planet changed hands after its ground battle (placing and the lists end on it).
    void (*planet_handed_over)(int planet) = nullptr;
    // A ground war began on the planet in real time (placing ends on it).
    void (*ground_war_started)(int planet) = nullptr;
    // An input step while the colony screen is current: its panels glow, drift and flicker.
    void (*input_step)() = nullptr;
};
extern ColonyScreenHooks colony_screen_hooks;
