// The battle panels are not built yet: the star map's side panel and HUD call these while
// screen 11 is shown, and nothing is drawn.
#include "spacebattle/spacewar.h"

void show_battle_ship_status(int, int) {}
void show_battle_ship_info(int, int, int) {}
