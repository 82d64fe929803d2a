// Main menu and network operations that are not built yet.
#include "gamestate/lockstep.h"
#include "net/mainmenu.h"
#include "net/multipl.h"
#include "shell/routines.h"

// The set-up screen and its name tables do not exist yet: nothing to copy into.
void load_name_tables() {}


void clear_menu_scene_buffer() {}

