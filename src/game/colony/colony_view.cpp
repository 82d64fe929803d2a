// The colony screen's saved values and their place in the state hash.
#include "colony/colony_view.h"

#include "colony/colony.h"
#include "gamestate/commands.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/save.h"
#include "groundbattle/grwar.h"
#include "base/routines.h"

#include <cmath>
#include <cstdio>
#include <cstring>

int SelectedBuilding = 0;
int32_t PlaceType = 1;
int ground_war_message_countdown = 0;
// The order is x, y, zoom, pitch, heading, the same as the fields of ColonyLiveCamera; the live
// camera below repeats the numbers and has to be changed along with them.
const float DEFAULT_COLONY_CAMERA[5] = {-517.5549f, 499.8431f, -1100.0f, -0.05f, 6.145f};
ColonyLiveCamera colony_camera = {-517.5549f, 499.8431f, -1100.0f, -0.05f, 6.145f};
ColonyScreenHooks colony_screen_hooks;

// All five values must be finite, but only the ground position is held to the limit; zoom, pitch
// and heading are not range-checked here.
bool colony_camera_position_valid(const float camera[5])
{
    for (int i = 0; i < 5; ++i)
        if (!std::isfinite(camera[i])) return false;
    return std::fabs(camera[0]) < COLONY_CAMERA_LIMIT && std::fabs(camera[1]) < COLONY_CAMERA_LIMIT;
}

bool reset_bad_colony_camera(float camera[5], const char* what)
{
    if (colony_camera_position_valid(camera)) return false;
    game_log("%s camera (%g, %g) out of range: reset", what, double(camera[0]), double(camera[1]));
    std::memcpy(camera, DEFAULT_COLONY_CAMERA, sizeof DEFAULT_COLONY_CAMERA);
    return true;
}

bool serialise_colony_views(int mode)
{
    // The values pass through a copy, so a read that fails halfway leaves the live camera as it
    // was. Their order is the order in the stream.
    float c[5] = {colony_camera.x, colony_camera.y, colony_camera.zoom, colony_camera.pitch, colony_camera.heading};
    for (float& v : c)
        if (!serialise_value(v, mode)) return false;
    if (mode != LOAD_MODE) return true;
    // An older file holds zeros here; the camera is this machine's view, never worth a refused load.
    reset_bad_colony_camera(c, "Loaded colony");
    colony_camera = {c[0], c[1], c[2], c[3], c[4]};
    return true;
}

bool serialise_surface_view(int mode)
{
    // Read into a local first, so a failed read does not disturb the current choice.
    int32_t item = PlaceType;
    if (!serialise_value(item, mode)) return false;
    if (mode != LOAD_MODE) return true;
    // 0: nothing chosen yet (older files hold zeros here).
    if (item != 0 && !is_real_building_kind(item)) {
        game_log("Loaded cursor item %d is no building kind: reset", item);
        item = 0;
    }
    PlaceType = item;
    return true;
}

void send_planet_rename(int planet, const char* name)
{
    // The buffer is zero-filled and snprintf ends it within 16 bytes, which the receiving command
    // demands of a name.
    char field[16] = {};
    std::snprintf(field, sizeof field, "%s", name);
    int32_t p = planet;
    Multi_Send(CMD_RENAME_PLANET, EN, {cmd_field(p), cmd_field(field)});
}

void copy_planet_name_for_entry(int planet, char (&entry)[PLANET_NAME_ENTRY])
{
    const char* name = Bolygok[planet].pNev;
    size_t length = strnlen(name, PLANET_NAME_ENTRY - 1);
    std::memcpy(entry, name, length);
    entry[length] = '\0';
}

namespace {
// There is room for one set only: a second stash before the restore would overwrite the real
// values with the zeros left by the first.
struct LocalColonyState {
    float cameras[GROUND_WARS][5];
    ColonyLiveCamera live;
    int32_t place_type;
} stashed;
} // namespace

// Zeroing the local view makes the state hash come out the same on machines that look at different
// planets. Every call has to be followed by restore_local_colony_state, or the player's cameras
// and cursor item are lost.
void stash_local_colony_state()
{
    for (int i = 0; i < GROUND_WARS; ++i) {
        std::memcpy(stashed.cameras[i], ground_wars[i].camera, sizeof stashed.cameras[i]);
        std::memset(ground_wars[i].camera, 0, sizeof ground_wars[i].camera);
    }
    stashed.live = colony_camera;
    stashed.place_type = PlaceType;
    colony_camera = {};
    PlaceType = 0;
}

void restore_local_colony_state()
{
    for (int i = 0; i < GROUND_WARS; ++i) std::memcpy(ground_wars[i].camera, stashed.cameras[i], sizeof stashed.cameras[i]);
    colony_camera = stashed.live;
    PlaceType = stashed.place_type;
}
