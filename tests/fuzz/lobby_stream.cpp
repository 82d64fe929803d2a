// Feeds bytes to a connection from its hello on, as the host and as a client would receive
// them: the hello, lobby headers and bodies cut at the places the input chooses, and the
// dispatcher that applies the messages. Nothing a peer sends may crash the reader, and no
// allocation may grow beyond what the input brought.
#include "../net/lobby_session.h"
#include "lobby_fuzz_support.h"
#include "gamestate/lockstep.h"
#include "gamestate/empires.h"
#include "net/lobby.h"
#include "net/session.h"
#include "platform/memory_socket.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

void reset_lobby_tables()
{
    fuzz_support::enter_new_game_folder(); // a host's START or snapshot builds a new game here
    reset_lobby_session();
    MultiPlayer_ClientJoinNo = 0;
    for (int e = 0; e <= MAX_PLAYER_EMPIRES; ++e) {
        PlayerKi[e] = e <= 3 ? 1 : 2;
        BirodalomEl[e] = 1;
        PlayerHanyasKliens[e] = static_cast<int16_t>(e <= 3 ? e - 1 : -2);
        std::snprintf(PlayerNames[e], sizeof PlayerNames[e], "p%d", e);
        lobby_portrait_owner[e] = -1;
        player_addresses[e][0] = 0;
    }
}

// The first byte picks the block sizes; the rest is the stream.
void run_as(bool host, const uint8_t* data, size_t size)
{
    reset_lobby_tables();
    SuperVisor = host ? 1 : 0;
    EN = host ? 1 : 2;
    std::unique_ptr<MemorySocket> peers[2];
    std::unique_ptr<MultiPlayer> connections[2];
    for (int k = 0; k < (host ? 2 : 1); ++k) {
        auto here = std::make_unique<MemorySocket>();
        peers[k] = std::make_unique<MemorySocket>();
        connect_memory_sockets(*here, *peers[k]);
        connections[k] = std::make_unique<MultiPlayer>(std::move(here));
        if (host) {
            add_host_connection(connections[k].get());
            connections[k]->my_id = static_cast<int16_t>(k + 1);
        } else {
            MultiServer = connections[0].get();
        }
    }
    unsigned step = size ? data[0] % 31 + 1 : 1;
    size_t p = size ? 1 : 0;
    while (p < size) {
        size_t n = std::min<size_t>(size - p, step);
        connections[0]->receive_stream(static_cast<int>(n), data + p);
        p += n;
        step = step * 7 % 61 + 1;
    }
    handle_lobby_message();
    close_all_connections();
    for (auto& c : connections)
        if (c) c->receive_state = RECEIVE_DEAD;
    for (int k = 0; k < MAX_CONNECTIONS; ++k) MultiList[k] = nullptr;
    MultiListNum = 0;
    MultiServer = nullptr;
    multiplayer_game = 0;
    session_active = 0;
    SuperVisor = 0;
    game_running = 0;
    lockstep_active = 0;
    empty_tick_ring();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    run_as(true, data, size);
    run_as(false, data, size);
    return 0;
}
