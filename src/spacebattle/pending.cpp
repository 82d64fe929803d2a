// The battle screen is not built yet: its per-input-step handler and edge scrolling have no
// screen to act on.
#include "spacebattle/spacewar.h"

void run_active_battle_hook() {}
void battle_mouse_scroll() {}
