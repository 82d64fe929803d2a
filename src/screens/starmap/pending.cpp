// Star map hooks and state whose own files are not built yet.
#include "starmap/scene.h"

#include "gamestate/lockstep.h"
#include "shell/main.h"
#include "starmap/screen.h"

// The fleet order panel is not built: no command is ever hovered.
int hovered_fleet_command = 0;
uint8_t fleet_command_tooltip_shown = 0;
