// Top bar: the rule for leaving the current screen from the strip.
#include "shell/topbar.h"

#include "gamestate/lockstep.h"
#include "groundbattle/grwar.h"
#include "info/tutorial.h"
#include "shell/keys.h"
#include "shell/main.h"

bool top_bar_may_switch()
{
    if (options_from_menu) return false;
    bool battle = current_screen == SCREEN_BATTLE ||
                  (current_screen == SCREEN_COLONY && is_ground_battle_running(current_planet)) ||
                  (current_screen == SCREEN_OPTIONS && options_from_battle);
    if (battle) return multiplayer_game || cheat_mode;
    if (current_screen == SCREEN_MESSAGES) return message_screen_may_leave();
    return true;
}
