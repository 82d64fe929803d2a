// The host's side of network play from the accept on: several connections come in through the
// real accept path (accept_peer), say hello or not, send lobby messages, game chunks and
// reconnect hellos, and go, while the game moves from the lobby to a running game or a change
// of host. The input is a script of steps:
//   0 a: accept a connection from 10.0.0.(a % 4 + 1)
//   1 k n0 n1 bytes: the connection k % 4 sends the next n0 + 256 n1 bytes
//   2 k: the connection k % 4 hangs up
//   3: the time for hellos runs out
//   4: the game runs (a join may start)
//   5: the host is lost and this machine becomes the new host (reconnects are taken)
// Nothing a peer sends may crash the host, and nothing may outlive the input.
#include "../net/lobby_session.h"
#include "lobby_fuzz_support.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "net/lobby.h"
#include "net/secret.h"
#include "net/session.h"
#include "platform/clock.h"
#include "platform/memory_socket.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int PEERS = 4;

// Empire 1 is this machine, 2 and 3 its players' (ids 1 and 2, at 10.0.0.2 and 10.0.0.3, each
// with the reconnect secret of 16 bytes of its empire number), 4 a computer empire in play that
// a joiner may take.
void reset_tables()
{
    fuzz_support::enter_new_game_folder();
    reset_lobby_session();
    SuperVisor = 1;
    EN = 1;
    ServerBirodalom = 1;
    Multi_ido = 20;
    MultiPlayer_ClientJoinNo = 0;
    MultiPlayer_JoinLock = 0;
    MultiPlayer_JoinLockUnlocked = 0;
    for (int e = 0; e <= MAX_PLAYER_EMPIRES; ++e) {
        PlayerKi[e] = e <= 3 ? 1 : 2;
        BirodalomEl[e] = e <= 4 ? 1 : 0;
        PlayerHanyasKliens[e] = static_cast<int16_t>(e <= 3 ? e - 1 : -2);
        std::snprintf(PlayerNames[e], sizeof PlayerNames[e], "p%d", e);
        std::memset(player_addresses[e], 0, sizeof player_addresses[e]);
        std::snprintf(player_addresses[e], sizeof player_addresses[e], e >= 1 && e <= 3 ? "10.0.0.%d" : "", e);
        ReconnectSecret secret;
        secret.fill(static_cast<uint8_t>(e));
        if (e >= 2 && e <= 3) put_reconnect_key(player_addresses[e], reconnect_key_of(secret));
        lobby_portrait_owner[e] = -1;
        datarecv_lasts[e] = datasend_lasts[e] = 0;
    }
}

// Every connection the host holds is a memory socket: hand each what its peer sent.
void deliver_all()
{
    for (int k = 0; k < MultiListNum; ++k)
        if (MultiList[k] && MultiList[k]->socket) static_cast<MemorySocket*>(MultiList[k]->socket)->deliver();
}

void run(const uint8_t* data, size_t size)
{
    reset_tables();
    std::vector<std::unique_ptr<MemorySocket>> peers;
    size_t p = 0;
    auto next = [&]() -> int { return p < size ? data[p++] : 0; };
    while (p < size) {
        switch (next() % 6) {
        case 0: {
            char address[16];
            std::snprintf(address, sizeof address, "10.0.0.%d", next() % 4 + 1);
            if (peers.size() >= static_cast<size_t>(PEERS)) break;
            auto near = std::make_unique<MemorySocket>();
            peers.push_back(std::make_unique<MemorySocket>());
            connect_memory_sockets(*near, *peers.back());
            accept_peer(std::move(near), address);
            break;
        }
        case 1: {
            const int k = next();
            size_t n = static_cast<size_t>(next());
            n += static_cast<size_t>(next()) << 8;
            n = std::min(n, size - p);
            if (!peers.empty()) peers[static_cast<size_t>(k) % peers.size()]->SendData(static_cast<int>(n), data + p);
            p += n;
            break;
        }
        case 2: {
            const int k = next();
            if (!peers.empty()) peers[static_cast<size_t>(k) % peers.size()]->Close();
            break;
        }
        case 3: close_silent_connections(platform::tick_count() + static_cast<uint32_t>(HELLO_TIME_LIMIT_MS) + 1); break;
        case 4: game_running = 1; break;
        case 5:
            game_running = 1;
            SuperVisor = 0;
            SuperVisorLesz = 1;
            Reconnecting = 1;
            ProgramMachines = 3;
            my_id_eat_count = 1;
            reconnect_done = 0;
            break;
        }
        deliver_all();
        handle_lobby_message();
        close_all_connections();
    }
    for (auto& peer : peers) peer->Close();
    deliver_all();
    SuperVisor = 1; // every connection the host holds is closed and deleted
    close_host_connections(-1, 0);
    close_all_connections();
    peers.clear();
    multiplayer_game = 0;
    session_active = 0;
    SuperVisor = SuperVisorLesz = Reconnecting = 0;
    game_running = 0;
    lockstep_active = 0;
    MultiPlayer_JoinLock = MultiPlayer_ClientJoinNo = MultiPlayer_JoinLockUnlocked = 0;
    new_data.osszhossz = 0;
    new_data.data.clear();
    empty_tick_ring();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    run(data, size);
    return 0;
}
