// A machine joining a running game receives the host's game state as a lobby message, in
// blocks cut where the input chooses: it takes it whole or leaves the session, never crashes.
//
// Input: byte 0 picks the block sizes; byte 1 bit 0 set sends the rest as the message body
// as it stands (lengths that lie), clear packs the rest as a host packs a snapshot's block
// stream, so that the fuzzer mutates blocks and not deflate's bytes.
#include "../net/lobby_session.h"
#include "lobby_fuzz_support.h"
#include "gamestate/lockstep.h"
#include "net/lobby.h"
#include "platform/memory_socket.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>
#include <zlib.h>

namespace {

std::vector<uint8_t> snapshot_body(const uint8_t* data, size_t size, bool raw)
{
    if (raw) return std::vector<uint8_t>(data, data + size);
    uLongf packed = compressBound(static_cast<uLong>(size));
    std::vector<uint8_t> block(8 + packed);
    if (compress2(block.data() + 8, &packed, data, static_cast<uLong>(size), Z_BEST_SPEED) != Z_OK) std::abort();
    const int32_t lengths[2] = {static_cast<int32_t>(packed), static_cast<int32_t>(size)};
    std::memcpy(block.data(), lengths, sizeof lengths);
    block.resize(8 + packed);
    return block;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::enter_new_game_folder();
    if (size < 2) return 0;
    reset_lobby_session();
    SuperVisor = 0;
    EN = 2;
    for (int e = 0; e <= MAX_PLAYER_EMPIRES; ++e) {
        PlayerKi[e] = e <= 2 ? 1 : 2;
        PlayerHanyasKliens[e] = static_cast<int16_t>(e <= 2 ? e - 1 : -2);
    }
    StartRejoinMode = 1;
    auto here = std::make_unique<MemorySocket>();
    auto peer = std::make_unique<MemorySocket>();
    connect_memory_sockets(*here, *peer);
    auto connection = std::make_unique<MultiPlayer>(std::move(here));
    MultiServer = connection.get();

    std::vector<uint8_t> body = snapshot_body(data + 2, size - 2, data[1] & 1);
    ConnectionData hello{};
    std::memcpy(hello.version, PROGRAM_VERSION, 7);
    hello.client_id = 1;
    std::vector<uint8_t> wire(reinterpret_cast<const uint8_t*>(&hello),
                              reinterpret_cast<const uint8_t*>(&hello) + HELLO_LONG_SIZE);
    wire.resize(HELLO_SECRET_SIZE); // the client's reconnect secret
    int16_t type = LOBBY_GAME_STATE, who = 0;
    int32_t length = static_cast<int32_t>(body.size());
    uint8_t header[LOBBY_HEADER_SIZE];
    std::memcpy(header, &type, 2);
    std::memcpy(header + 2, &length, 4);
    std::memcpy(header + 6, &who, 2);
    wire.insert(wire.end(), header, header + sizeof header);
    wire.insert(wire.end(), body.begin(), body.end());

    size_t step = data[0] % 97 + 1;
    for (size_t p = 0; p < wire.size() && MultiServer;) {
        size_t n = std::min(wire.size() - p, step);
        connection->receive_stream(static_cast<int>(n), wire.data() + p);
        p += n;
        step = step * 13 % 4099 + 1;
    }
    handle_lobby_message();
    close_all_connections();
    connection->receive_state = RECEIVE_DEAD;
    MultiServer = nullptr;
    multiplayer_game = 0;
    session_active = 0;
    game_running = 0;
    lockstep_active = 0;
    empty_tick_ring();
    return 0;
}
