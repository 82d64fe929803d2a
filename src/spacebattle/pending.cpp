// The battle screen is not built yet: its per-input-step handler, edge scrolling and ship
// list have no screen to act on.
#include "spacebattle/spacewar.h"

void run_active_battle_hook() {}
void battle_mouse_scroll() {}
// The battle screen's ship list is drawn by the screen that is not built yet.
void show_battle_ship_status(int, int) {}
void show_battle_ship_info(int, int, int) {}
