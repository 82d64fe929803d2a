// Main menu and network operations that are not built yet.
#include "gamestate/lockstep.h"
#include "net/mainmenu.h"
#include "net/multipl.h"
#include "shell/routines.h"

// The set-up screen and its name tables do not exist yet: nothing to copy into.
void load_name_tables() {}


// Packing the game state is not built: the joining player is not sent one and its
// machine keeps waiting; the host goes on.
void send_game_state_to_joining_client()
{
    multi_log("send_game_state_to_joining_client: no game state packing in this build, join of %d not served",
              MultiPlayer_ClientJoinNo);
    MultiPlayer_ClientJoinNo = 0;
}

// Not built yet: the start handshake, the slow-player wait and its screen.
void count_down_ack_wait() {}
void wait_for_slow_players() {}
bool not_waiting_for_players() { return true; }
void update_wait_screen() {}
void draw_wait_screen_texts() {}
void clear_menu_scene_buffer() {}

#include "shell/screen_state.h"

// The slow-player wait screen is not built: no panels to draw.
void draw_wait_screen() {}
