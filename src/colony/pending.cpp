// Designer screen operations whose screen is not built yet.
#include "colony/colony.h"
#include "colony/design.h"
#include "gamestate/buildings.h"
#include "gamestate/lockstep.h"

#include <cstdint>

// The designer screen is not built: its loop hooks have nothing to do.
void animate_designer_screen() {}
void designer_frame_noop() {}
// Path-search maps, particles and surface effects belong to the ground battle and the surface
// view, which keep none yet.
void tick_colony_caches() {}
