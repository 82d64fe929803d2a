// Main menu and network operations that are not built yet.
#include "gamestate/lockstep.h"
#include "net/multipl.h"
#include "base/routines.h"


void clear_menu_scene_buffer() {}

