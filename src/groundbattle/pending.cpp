// Ground battle calls whose rules come with later work: the kind-43 building of the computer
// player, and the move, mine and support orders.
#include "groundbattle/grwar.h"

// The computer player of the ground battle keeps no building reference yet.
void forget_kind43_building(int) {}

// Orders that need the movement and support rules: the groups keep their state.
void order_group_move(int, int, int, int) {}
void add_group_waypoint(int, int, int, int) {}
void detonate_selected_groups(int, int, int) {}
void switch_selected_mines(int, int) {}
void launch_orbital_strike(int, int, int, int, int) {}
// No ground groups exist yet: there is no group of a design to refit.
void refit_group(int, int, int) {}
void upgrade_design_groups(int, int, int, int) {}
