// Feeds bytes to a connection in game framing (or from its hello on), as the host and as a client would receive
// them, on a small live game: the commands they carry reach the handlers of every subsystem.
// Nothing a peer sends may crash the reader or a handler.
#include "small_game_support.h"
#include "gamestate/lockstep.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"
#include "platform/memory_socket.h"
#include "net/multipl.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Each run starts from the same game, so that an input does what it did when it was found.
// From the hello on (a reconnecting machine's connection opens with one that switches it to
// game framing), or already in game framing.
void run_as(bool host, bool from_hello, const uint8_t* data, size_t size)
{
    const std::vector<uint8_t>& game = fuzz_support::small_game();
    restore_game_state(game);
    EN = host ? 1 : 2;
    SuperVisor = host ? 1 : 0;
    ProgramPlayers = 3;
    PlayerKi[1] = PlayerKi[2] = PlayerKi[3] = 1;
    PlayerHanyasKliens[1] = 0;
    PlayerHanyasKliens[2] = 1;
    PlayerHanyasKliens[3] = 2;
    auto here = std::make_unique<MemorySocket>();
    auto there = std::make_unique<MemorySocket>();
    connect_memory_sockets(*here, *there);
    MultiPlayer connection(std::move(here));
    connection.my_id = host ? 2 : 1;
    if (host) {
        MultiList[0] = &connection;
        MultiListNum = 1;
    } else {
        MultiServer = &connection;
    }
    MultiStartGame(false);
    if (from_hello) {
        connection.receive_state = RECEIVE_HELLO;
        connection.next_chunck_length = host ? HELLO_SHORT_SIZE : HELLO_SECRET_SIZE;
    }
    // Half the bytes, then the rest, so that chunks cut by a block boundary are covered.
    size_t half = size / 2;
    if (half) connection.receive_stream(static_cast<int>(half), data);
    if (size > half) connection.receive_stream(static_cast<int>(size - half), data + half);
    for (int i = 0; i < 20; ++i) run_lockstep_step();
    empty_tick_ring();
    MultiList[0] = nullptr;
    MultiListNum = 0;
    MultiServer = nullptr;
    game_running = lockstep_active = multiplayer_game = 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (bool from_hello : {false, true}) {
        run_as(true, from_hello, data, size);
        run_as(false, from_hello, data, size);
    }
    return 0;
}
