// The host receives a player's portrait (lobby message 10) from a client and hands it on:
// whatever the body, it is stored only as a sound picture at the sender's own position, the
// file written is the copy kept, and nothing crashes.
//
// Input: byte 0 bit 0 set puts the sender's own position (2) in front of the rest, so the
// picture decoder sees every input; clear takes the position from the input too.
#include "../net/lobby_session.h"
#include "data_fuzz_support.h"
#include "display/bmp.h"
#include "net/lobby.h"
#include "net/portraits.h"
#include "platform/memory_socket.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Sink : SocketListener {
    void on_data_received(int, const uint8_t*) override {}
    void on_connection_closed() override {}
    void on_clear() override {}
};

std::string read_all(const char* name)
{
    std::string out;
    if (FILE* f = std::fopen(name, "rb")) {
        char block[4096];
        size_t n;
        while ((n = std::fread(block, 1, sizeof block, f)) > 0) out.append(block, n);
        std::fclose(f);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool entered = [] {
        fuzz_support::enter_work_folder();
        return true;
    }();
    (void)entered;
    if (size < 1) return 0;
    reset_lobby_session();
    SuperVisor = 1;
    EN = 1;
    for (int e = 0; e <= MAX_PLAYER_EMPIRES; ++e) {
        PlayerKi[e] = e >= 1 && e <= 3 ? 1 : 2;
        PlayerHanyasKliens[e] = static_cast<int16_t>(e >= 1 && e <= 3 ? e - 1 : -2);
        lobby_portrait_owner[e] = static_cast<int16_t>(e >= 1 && e <= 3 ? e - 1 : -1);
    }
    forget_received_portraits();
    std::remove("extpic2.bmp");
    Sink sinks[2];
    std::unique_ptr<MemorySocket> peers[2];
    std::unique_ptr<MultiPlayer> clients[2];
    for (int c = 0; c < 2; ++c) {
        auto here = std::make_unique<MemorySocket>();
        peers[c] = std::make_unique<MemorySocket>();
        connect_memory_sockets(*here, *peers[c]);
        peers[c]->listener = &sinks[c];
        clients[c] = std::make_unique<MultiPlayer>(std::move(here));
        clients[c]->my_id = static_cast<int16_t>(c + 1);
        clients[c]->receive_state = RECEIVE_LOBBY_HEADER;
        add_host_connection(clients[c].get());
    }

    std::vector<uint8_t> body(data + 1, data + size);
    if (data[0] & 1) {
        body.insert(body.begin(), 2, uint8_t{0}); // the sender's own position, 2
        body[0] = 2;
    }
    if (body.size() > static_cast<size_t>(LOBBY_PORTRAIT_MAX)) body.resize(LOBBY_PORTRAIT_MAX);
    take_portrait_message(1, body);

    for (int p = 1; p <= MAX_PLAYER_EMPIRES; ++p) {
        const ReceivedPortrait& r = received_portraits[p];
        if (!r.present) continue;
        // Only the sender's own position, holding a picture, written as kept.
        if (p != 2) std::abort();
        BmpImage image;
        std::string why;
        if (!bmp_decode(r.bytes.data(), r.bytes.size(), image, why)) std::abort();
        if (read_all("extpic2.bmp") != std::string(r.bytes.begin(), r.bytes.end())) std::abort();
    }
    for (int c = 0; c < 2; ++c) MultiList[c] = nullptr;
    MultiListNum = 0;
    multiplayer_game = 0;
    session_active = 0;
    SuperVisor = 0;
    return 0;
}
