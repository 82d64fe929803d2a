// Colony, designer and research screen operations whose screens are not built yet.
#include "colony/colony.h"
#include "colony/design.h"
#include "colony/research_screen.h"
#include "gamestate/buildings.h"
#include "gamestate/lockstep.h"

#include <cstdint>

// The research screen and its caption slots do not exist yet: nothing to copy into.
void load_research_category_names() {}

// The colony and design commands are taken and dropped with a log line, so that no
// machine acts on them.
void handle_colony_commands()
{
    discard_commands(31, 39, "handle_colony_commands");
    discard_commands(300, 399, "handle_colony_commands");
}

void handle_design_commands() { discard_commands(51, 59, "handle_design_commands"); }

// No colonies exist yet: the loop's colony hooks have nothing to do.
void load_autobuild_lists() {}
void animate_research_screen() {}
void animate_designer_screen() {}
void designer_frame_noop() {}
void colony_tick_alerts() {}
void colony_ambience() {}
void update_colony_scroll() {}
void simulate_colony(int, int) {}
void simulate_all_colonies() {}
void tick_colony_caches() {}

// No building kinds are defined until the colony economy lands; tests fill rows.
BuildingTypeRow BuildingType[BUILDING_KINDS + 1] = {};
int colony_selected_building = 0;
bool research_screen_refresh = false;

void collect_local_designs() {}


// The colony economy does not run yet: no planet has defence strength, and the defence
// buildings bring only their hit points.
int32_t PlanetSpaceDefence[201] = {};
int32_t PlanetGroundDefence[201] = {};
void building_combat_values(int kind, int* attack, int* hit_points)
{
    *attack = 0;
    *hit_points = (kind >= 0 && kind <= BUILDING_KINDS) ? BuildingType[kind].hit_points : 0;
}

// The research screen keeps no selection yet: there is nothing to point at the invention.
void research_screen_select(int) {}

// The colony screen is not built: the view it is asked to open on is only kept.
int colony_view_mode = 0;
int colony_view_submode = 0;
int colony_view_planet = 0;

// The colony economy's building damage is not built yet: the damage is only added to the
// building's counter, so that a shot battle can still destroy it; nothing reacts to it.
void damage_building(int planet, int building, int amount)
{
    if (planet < 1 || planet > 200 || !Buildings[planet] || building < 1 || building > BuildingCount[planet] || amount <= 0)
        return;
    SurfaceBuilding& b = Buildings[planet][building];
    b.eDamage = amount > INT32_MAX - b.eDamage ? INT32_MAX : b.eDamage + amount;
}
