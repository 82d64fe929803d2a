// Ground battle calls whose rules come with later work: the kind-43 building of the computer
// player.
#include "groundbattle/grwar.h"

// The computer player of the ground battle keeps no building reference yet.
void forget_kind43_building(int) {}

// No ground groups exist yet: there is no group of a design to refit.
void refit_group(int, int, int) {}
void upgrade_design_groups(int, int, int, int) {}
