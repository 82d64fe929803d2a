// Colony, designer and research screen operations whose screens are not built yet.
#include "colony/colony.h"
#include "colony/design.h"
#include "colony/research_screen.h"
#include "gamestate/buildings.h"
#include "gamestate/lockstep.h"

#include <cstdint>

// The research screen and its caption slots do not exist yet: nothing to copy into.
void load_research_category_names() {}

// The designer and research screens are not built: their loop hooks have nothing to do.
void animate_research_screen() {}
void animate_designer_screen() {}
void designer_frame_noop() {}
// Path-search maps, particles and surface effects belong to the ground battle and the surface
// view, which keep none yet.
void tick_colony_caches() {}

bool research_screen_refresh = false;

// The research screen keeps no selection yet: there is nothing to point at the invention.
void research_screen_select(int) {}
