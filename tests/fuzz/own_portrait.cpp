// The player's own portrait ("mypic.bmp" beside the game) on arbitrary bytes: the set-up
// screen's picture of it is its size or none, and what goes to the host is the position and
// the file as it is, or nothing when it is too large.
#include "lobby_fuzz_support.h"
#include "../net/lobby_session.h"
#include "display/bmp.h"
#include "display/grafika.h"
#include "net/portraits.h"
#include "platform/memory_socket.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::enter_new_game_folder();
    fuzz_support::write_bytes("mypic.bmp", data, size);

    // The set-up screen's own picture.
    unload_image(OWN_PORTRAIT_IMAGE);
    set_image_file(OWN_PORTRAIT_IMAGE, "../mypic.bmp", 0);
    fuzz_support::guarded([] { load_image(OWN_PORTRAIT_IMAGE); });
    if (const platform::Surface* s = get_image_surface(OWN_PORTRAIT_IMAGE);
        s && (s->width <= 0 || s->height <= 0 || s->width > BMP_MAX_SIDE || s->height > BMP_MAX_SIDE))
        std::abort();
    unload_image(OWN_PORTRAIT_IMAGE);

    // A client in slot 2 (client id 1, portrait position 2) sends it to its host.
    reset_lobby_session();
    SuperVisor = 0;
    EN = 2;
    for (int e = 0; e <= MAX_PLAYER_EMPIRES; ++e) {
        PlayerKi[e] = e <= 2 ? 1 : 2;
        PlayerHanyasKliens[e] = static_cast<int16_t>(e == 2 ? 1 : e == 1 ? 0 : -2);
        lobby_portrait_owner[e] = static_cast<int16_t>(e == 2 ? 1 : e == 1 ? 0 : -1);
    }
    auto here = std::make_unique<MemorySocket>();
    MemorySocket host;
    ByteCollector seen;
    connect_memory_sockets(*here, host);
    host.listener = &seen;
    {
        MultiPlayer connection(std::move(here));
        connection.my_id = 1;
        MultiServer = &connection;
        SendPic(2, -1);
        host.deliver();
        MultiServer = nullptr;
    }
    host.listener = nullptr;
    multiplayer_game = 0;
    session_active = 0;
    if (seen.got.empty()) {
        if (size + 2 <= static_cast<size_t>(LOBBY_PORTRAIT_MAX)) std::abort(); // it fits and was not sent
        return 0;
    }
    int16_t tipus, who, position;
    int32_t hossz;
    if (seen.got.size() < LOBBY_HEADER_SIZE + 2u) std::abort();
    std::memcpy(&tipus, seen.got.data(), 2);
    std::memcpy(&hossz, seen.got.data() + 2, 4);
    std::memcpy(&who, seen.got.data() + 6, 2);
    std::memcpy(&position, seen.got.data() + 8, 2);
    if (tipus != LOBBY_PORTRAIT || who != 1 || position != 2 || hossz != static_cast<int32_t>(size + 2) ||
        seen.got.size() != LOBBY_HEADER_SIZE + size + 2 ||
        (size && std::memcmp(seen.got.data() + LOBBY_HEADER_SIZE + 2, data, size) != 0))
        std::abort();
    return 0;
}
