// The per-tick housekeeping of what the colony view and the ground battle keep between ticks.
#include "colony/colony.h"

#include "groundbattle/grwar.h"

void tick_colony_caches()
{
    age_distance_maps();
    age_line_effects();
}
