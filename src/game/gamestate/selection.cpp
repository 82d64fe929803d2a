// The local selection and star map view, their saved block and the stash around shared-state
// comparisons.
#include "gamestate/selection.h"

#include "gamestate/galaxy.h"
#include "gamestate/notices.h"
#include "gamestate/save.h"
#include "base/screen_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int AktFleet = 0;
int StarmapMode = 1;
float StarmapXStart = 0, StarmapYStart = 0;
float StarmapZoom = 300;
float StarmapRotate = 0;
float StarmapPitch = -0.95f;

StarMapPanels star_map_panels = {};

uint8_t production_panel_open = 0;
uint8_t line_model_present_0 = 0, line_model_present_1 = 0;
uint8_t line_model_release_0 = 0, line_model_release_1 = 0;
uint8_t line_model_load_0 = 0, line_model_load_1 = 0;
float line_progress_0 = 0, line_progress_1 = 0;

StarMapHooks star_map_hooks;

void reset_view_for_new_game()
{
    if (star_map_hooks.reset_view) star_map_hooks.reset_view();
}

namespace {
struct LocalStarMapState {
    int planet, fleet, mode;
    float x, y, zoom, rotate, pitch;
    char lines[8][128];
    int colours[8];
    int scroll, time;
} stashed_local_state;
} // namespace

void stash_local_star_map_state()
{
    LocalStarMapState& s = stashed_local_state;
    s.planet = AktPlanet, s.fleet = AktFleet, s.mode = StarmapMode;
    s.x = StarmapXStart, s.y = StarmapYStart, s.zoom = StarmapZoom;
    s.rotate = StarmapRotate, s.pitch = StarmapPitch;
    std::memcpy(s.lines, StatusLines, sizeof s.lines);
    std::memcpy(s.colours, StatusLineColours, sizeof s.colours);
    s.scroll = status_line_scroll, s.time = status_line_step_time;
    AktPlanet = AktFleet = StarmapMode = 0;
    StarmapXStart = StarmapYStart = StarmapZoom = StarmapRotate = StarmapPitch = 0;
    clear_status_lines();
}

void restore_local_star_map_state()
{
    const LocalStarMapState& s = stashed_local_state;
    AktPlanet = s.planet, AktFleet = s.fleet, StarmapMode = s.mode;
    StarmapXStart = s.x, StarmapYStart = s.y, StarmapZoom = s.zoom;
    StarmapRotate = s.rotate, StarmapPitch = s.pitch;
    std::memcpy(StatusLines, s.lines, sizeof s.lines);
    std::memcpy(StatusLineColours, s.colours, sizeof s.colours);
    status_line_scroll = s.scroll, status_line_step_time = s.time;
}

// The view a file holds is applied whatever its version; our files before the set-up version
// held zeros in its place, and an all-zero block keeps the view the game has.
bool serialise_star_map_view(int mode, int)
{
    int32_t planet = AktPlanet, fleet = AktFleet, kind = StarmapMode;
    float view[6] = {StarmapXStart, StarmapYStart, StarmapRotate, StarmapPitch, StarmapZoom, StarmapPlanetKering};
    if (!serialise_block(&planet, 4, mode) || !serialise_block(&fleet, 4, mode) || !serialise_block(&kind, 4, mode))
        return false;
    for (float& v : view)
        if (!serialise_block(&v, 4, mode)) return false;
    if (mode != LOAD_MODE) return true;
    // The selection is checked against the tables when the screen uses it; a value that is
    // not a number would poison every view computation, so the view falls back to its start.
    bool all_zero = planet == 0 && fleet == 0 && kind == 0;
    for (float v : view) {
        if (!std::isfinite(v)) {
            fail_stream("star map view value is not a number");
            return false;
        }
        all_zero = all_zero && v == 0;
    }
    if (all_zero) return true;
    AktPlanet = planet;
    AktFleet = fleet;
    StarmapMode = kind == 2 ? 2 : 1;
    StarmapXStart = view[0];
    StarmapYStart = view[1];
    StarmapRotate = view[2];
    StarmapPitch = view[3];
    // Beyond the closest view the edge scrolling would run backwards.
    StarmapZoom = std::min(view[4], STARMAP_ZOOM_LIMIT);
    StarmapPlanetKering = view[5];
    return true;
}
