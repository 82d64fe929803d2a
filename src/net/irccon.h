// IRC lobby client.
#pragma once
#include <cstdint>

extern uint8_t via_irc_lobby; // the session was found through the IRC lobby
void irc_disconnect(int shutdown);
