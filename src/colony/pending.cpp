// Colony, designer and research screen operations whose screens are not built yet.
#include "colony/colony.h"
#include "colony/design.h"
#include "colony/research_screen.h"
#include "gamestate/buildings.h"
#include "gamestate/lockstep.h"

#include <cstdint>

// The research screen and its caption slots do not exist yet: nothing to copy into.
void load_research_category_names() {}

// The colony, designer and research screens are not built: their loop hooks have nothing to do.
void animate_research_screen() {}
void colony_ambience() {}
void update_colony_scroll() {}
// Path-search maps, particles and surface effects belong to the ground battle and the surface
// view, which keep none yet.
void tick_colony_caches() {}

int colony_selected_building = 0;
// The colony screen is not built: no building panel to draw.
void draw_building_info_panel(int, int) {}
bool research_screen_refresh = false;

// The research screen keeps no selection yet: there is nothing to point at the invention.
void research_screen_select(int) {}

// The colony screen is not built: the view it is asked to open on is only kept.
int colony_view_mode = 0;
int colony_view_submode = 0;
int colony_view_planet = 0;
