// The client side of a change of host: empire 1's host is gone, this machine (empire 3) has
// reconnected to the new host (empire 2), said its reconnect hello and resent its ticks, and
// reads what the new host sends: its hello that switches to game framing, its challenge (which
// this machine answers while it is on trial), then game chunks,
// cut where the input says, with lockstep steps between. Nothing the new host sends may crash
// the client, and nothing may outlive the input.
#include "small_game_support.h"
#include "gamestate/lockstep.h"
#include "gamestate/save.h"
#include "net/multipl.h"
#include "net/secret.h"
#include "net/session.h"
#include "platform/memory_socket.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    restore_game_state(fuzz_support::small_game());
    EN = 3;
    SuperVisor = 0;
    SuperVisorLesz = 0;
    ProgramPlayers = 3;
    for (int e = 1; e <= 3; ++e) PlayerKi[e] = 1;
    PlayerHanyasKliens[1] = 0;
    PlayerHanyasKliens[2] = 1;
    PlayerHanyasKliens[3] = 2;
    MultiStartGame(false);
    // What the change of host leaves on a machine that reconnects to empire 2.
    PlayerHanyasKliens[1] = -2;
    ServerBirodalom = 2;
    PlayerHanyasKliens[2] = 0;
    ProgramMachines = 3;
    datarecv_lasts[0] = 0;
    Reconnecting = 1;
    auto here = std::make_unique<MemorySocket>();
    MemorySocket new_host;
    ByteCollector seen;
    connect_memory_sockets(*here, new_host);
    new_host.listener = &seen;
    // The target owns it: a session that ends forgets it without deleting it.
    auto* connection = new MultiPlayer(std::move(here));
    MultiServer = connection;
    MultiServer->my_id = 2;
    MultiServer->eat_my_id = -1;
    MultiServer->on_trial = true; // until the new host has hosted
    own_reconnect_secret.fill(3);
    MultiServer->send_hello(true, 2, true);
    MultiSendAllFullData();
    new_host.deliver();
    if (seen.got.size() < static_cast<size_t>(HELLO_LONG_SIZE)) std::abort(); // the reconnect hello went out

    // The input: a byte n, then n + 1 bytes of the new host's stream, again and again.
    size_t p = 0;
    while (p < size && MultiServer && MultiServer->has_socket()) {
        const size_t n = std::min<size_t>(data[p] + 1u, size - p - 1);
        ++p;
        if (n) MultiServer->receive_stream(static_cast<int>(n), data + p);
        p += n;
        // The change of host is over once the new host has hosted.
        if (MultiServer && !MultiServer->on_trial) Reconnecting = 0;
        run_lockstep_step();
    }
    new_host.listener = nullptr;
    new_host.Close();
    MultiServer = nullptr;
    delete connection;
    on_host_lost(nullptr);
    close_all_connections();
    empty_tick_ring();
    game_running = lockstep_active = multiplayer_game = 0;
    session_active = 0;
    Reconnecting = 0;
    disconnect_received = 0;
    new_data.osszhossz = 0;
    new_data.data.clear();
    return 0;
}
