// IRC lobby client.
#pragma once
#include <cstdint>

extern uint8_t via_irc_lobby; // the session was found through the IRC lobby
void irc_disconnect(int shutdown);
// Channel moves around a start lobby reached from the IRC lobby; each does nothing without a
// connection.
void irc_join_server_channel();
void irc_part_server_channel();
void irc_join_channel();
void irc_part_channel();
