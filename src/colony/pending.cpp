// Colony operations whose owners are not built yet.
#include "colony/colony.h"

// Path-search maps, particles and surface effects belong to the ground battle and the surface
// view, which keep none yet.
void tick_colony_caches() {}
