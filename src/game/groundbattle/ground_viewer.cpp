// The viewer of runs without a screen: it looks at the planet of a real-time ground war as the
// colony screen would, from the war's start until its hand-over, and lets the computer player
// command the local empire's troops, which deploy at once.
#include "groundbattle/grwar.h"

#include "gamestate/calendar.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/simulation.h"
#include "base/screen_state.h"

namespace {

TickView viewer_tick_view() { return {false, headless_ground_viewer.planet != 0, headless_ground_viewer.planet}; }

bool local_involved(const GrWar& w)
{
    if (Bolygok[w.planet].pTulaj == EN) return true;
    for (int s = 0; s < w.hanytank(); ++s)
        if (const TankGroup* g = w.group(s); g && g->owner == EN) return true;
    return false;
}

// A war started for real time that is not yet handed over.
bool fought_in_real_time(int planet)
{
    const GrWar* w = ground_war(planet);
    return w && planet <= HanyBolygo && !w->finished &&
           (Bolygok[planet].pHarcbanAll || w->handover_countdown != -1);
}

} // namespace

HeadlessGroundViewer headless_ground_viewer;

void install_headless_ground_viewer(int speed)
{
    headless_ground_viewer = {};
    headless_ground_viewer.speed = speed;
    tick_view_hook = viewer_tick_view;
    ground_ai_plays_local = 1;
}

void step_headless_ground_viewer()
{
    HeadlessGroundViewer& v = headless_ground_viewer;
    if (multiplayer_game) {
        v.planet = 0;
        return;
    }
    int planet = v.planet;
    if (requested_screen == SCREEN_COLONY) {
        planet = requested_planet;
        requested_screen = 0;
        game_paused = 0;
    }
    if (planet && !fought_in_real_time(planet)) planet = 0;
    // A loaded game names no viewed planet: the war the local empire fights is the one.
    for (int p = 1; !planet && p <= HanyBolygo && p <= GROUND_WARS; ++p)
        if (fought_in_real_time(p) && local_involved(ground_wars[p - 1])) planet = p;
    if (planet != v.planet) set_game_speed(planet ? v.speed : 1);
    v.planet = planet;
    if (planet) deploy_landing_groups_near_cell(ground_wars[planet - 1], 120, 120, EN, false);
}
