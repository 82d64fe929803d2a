// Main menu and network operations that are not built yet.
#include "gamestate/lockstep.h"
#include "net/irccon.h"
#include "net/mainmenu.h"
#include "net/multipl.h"
#include "shell/routines.h"

// The set-up screen and its name tables do not exist yet: nothing to copy into.
void load_name_tables() {}

uint8_t via_irc_lobby = 0;

void irc_disconnect(int shutdown) { multi_log("irc_disconnect(%d): no IRC client in this build", shutdown); }
// No IRC client yet: there is never a connection to send on.
void irc_join_server_channel() {}
void irc_part_server_channel() {}
void irc_join_channel() {}
void irc_part_channel() {}

void clear_menu_scene_buffer() {}
void update_irc_screen() {}

