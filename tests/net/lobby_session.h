// A machine in its lobby, as the lobby tests and the lobby fuzz target start it: no connection,
// a session on, no game running, four player empires. The callers fill the empires' tables.
#pragma once
#include "gamestate/empires.h"
#include "net/lobby.h"
#include "net/peers.h"
#include "net/session.h"

inline void reset_lobby_session()
{
    for (int k = 0; k < MAX_CONNECTIONS; ++k) MultiList[k] = nullptr;
    MultiListNum = 0;
    MultiServer = nullptr;
    multiplayer_game = 1;
    session_active = 1;
    game_running = 0;
    Reconnecting = SuperVisorLesz = 0;
    disconnect_received = 0;
    disconnect_reason = 0;
    next_client_id = 1;
    forget_peer_records();
    reset_lobby_state();
    ProgramPlayers = 4;
}
