// The lobby tests' machine: a host or client whose connections are memory socket pairs, and
// the wire forms of hellos and lobby messages.
#pragma once
#include "lobby_session.h"
#include "gamestate/empires.h"
#include "gamestate/newgame.h"
#include "net/lobby.h"
#include "net/session.h"
#include "platform/memory_socket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Collector = ByteCollector;

inline std::vector<uint8_t> lobby_wire(int16_t tipus, int32_t hossz, int16_t who, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> w(LOBBY_HEADER_SIZE + body.size());
    std::memcpy(w.data(), &tipus, 2);
    std::memcpy(w.data() + 2, &hossz, 4);
    std::memcpy(w.data() + 6, &who, 2);
    if (!body.empty()) std::memcpy(w.data() + LOBBY_HEADER_SIZE, body.data(), body.size());
    return w;
}

inline std::vector<uint8_t> text_body(const std::string& s) { return std::vector<uint8_t>(s.c_str(), s.c_str() + s.size() + 1); }

inline std::vector<uint8_t> int_body(int32_t v)
{
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

// A hello: a client's first (8 bytes), or with the id and a reconnect secret after it (the
// host's first hello to a client, a reconnecting machine's to the new host).
inline std::vector<uint8_t> hello(const char* version, int id, bool with_id, const ReconnectSecret& secret = {})
{
    ConnectionData h{};
    std::memcpy(h.version, version, 7);
    h.client_id = static_cast<int16_t>(id);
    const auto* p = reinterpret_cast<const uint8_t*>(&h);
    if (!with_id) return std::vector<uint8_t>(p, p + HELLO_SHORT_SIZE);
    std::vector<uint8_t> bytes(p, p + HELLO_LONG_SIZE);
    bytes.insert(bytes.end(), secret.begin(), secret.end());
    return bytes;
}

// A reconnecting machine's hello to the new host: the 10-byte form in game framing.
inline std::vector<uint8_t> reconnect_hello(const char* version, int id)
{
    std::vector<uint8_t> h = hello(version, id, true);
    h.resize(HELLO_LONG_SIZE);
    h[7] = 1;
    return h;
}

// The reconnecting machine's answer to the new host's challenge, as a game chunk.
inline std::vector<uint8_t> answer_chunk(const ReconnectAnswer& answer)
{
    return build_game_chunk(CHUNK_RECONNECT_ANSWER, RECONNECT_ANSWER_SIZE, 0, answer.data(), RECONNECT_ANSWER_SIZE);
}

// The challenge a new host sent among `bytes` (its game chunks after any hello), if any.
inline bool challenge_in(const std::vector<uint8_t>& bytes, ReconnectChallenge& challenge)
{
    for (size_t p = 0; p + GAME_CHUNK_HEADER_SIZE + RECONNECT_CHALLENGE_SIZE <= bytes.size(); ++p) {
        int16_t type, length;
        std::memcpy(&type, &bytes[p], 2);
        std::memcpy(&length, &bytes[p + 2], 2);
        if (type != CHUNK_RECONNECT_CHALLENGE || length != RECONNECT_CHALLENGE_SIZE) continue;
        std::memcpy(challenge.data(), &bytes[p + GAME_CHUNK_HEADER_SIZE], challenge.size());
        return true;
    }
    return false;
}

// A message as the lobby reads it back from a stream: {tipus, who, body}.
struct Parsed {
    int16_t tipus;
    int16_t who;
    std::vector<uint8_t> body;
};
inline std::vector<Parsed> parse_lobby(const std::vector<uint8_t>& s, size_t from = 0)
{
    std::vector<Parsed> out;
    size_t p = from;
    while (p + LOBBY_HEADER_SIZE <= s.size()) {
        int16_t t, w;
        int32_t h;
        std::memcpy(&t, &s[p], 2);
        std::memcpy(&h, &s[p + 2], 4);
        std::memcpy(&w, &s[p + 6], 2);
        if (t == CHUNK_DISCONNECT) {
            out.push_back({t, static_cast<int16_t>(h & 0xffff), {}});
            break;
        }
        if (h < 0 || p + LOBBY_HEADER_SIZE + static_cast<size_t>(h) > s.size()) break;
        out.push_back({t, w, std::vector<uint8_t>(s.begin() + static_cast<long>(p) + 8,
                                                  s.begin() + static_cast<long>(p) + 8 + h)});
        p += LOBBY_HEADER_SIZE + static_cast<size_t>(h);
    }
    return out;
}

// One end of a machine's connection and the peer end the test reads.
struct Link {
    // Destroyed from the last: the connection closes its socket while the peer still lives.
    Collector seen;
    std::unique_ptr<MemorySocket> peer;
    std::unique_ptr<MultiPlayer> connection;
    // Everything the machine sent to the peer so far.
    const std::vector<uint8_t>& sent()
    {
        peer->deliver();
        return seen.got;
    }
};

// A connection of this machine whose far end is a memory socket the link holds.
inline std::unique_ptr<Link> memory_link()
{
    auto l = std::make_unique<Link>();
    auto here = std::make_unique<MemorySocket>();
    l->peer = std::make_unique<MemorySocket>();
    connect_memory_sockets(*here, *l->peer);
    l->peer->listener = &l->seen;
    l->connection = std::make_unique<MultiPlayer>(std::move(here));
    return l;
}

class Lobby : public ::testing::Test {
protected:
    std::vector<std::unique_ptr<Link>> links;

    void SetUp() override
    {
        reset_lobby_session();
        for (int e = 0; e <= MAX_PLAYER_EMPIRES; ++e) {
            PlayerKi[e] = 2;
            BirodalomEl[e] = 1;
            PlayerHanyasKliens[e] = -2;
            std::snprintf(PlayerNames[e], sizeof PlayerNames[e], "computer");
            lobby_portrait_owner[e] = -1;
            player_addresses[e][0] = 0;
        }
    }
    void TearDown() override
    {
        for (int k = 0; k < MAX_CONNECTIONS; ++k) MultiList[k] = nullptr;
        MultiListNum = 0;
        MultiServer = nullptr;
        multiplayer_game = 0;
        SuperVisor = 0;
        session_active = 0;
        links.clear();
    }

    Link& make_link()
    {
        links.push_back(memory_link());
        return *links.back();
    }
    // The host, empire 1, with clients in slots 2.. (ids 1..); their hellos are read.
    void host_with_clients(int clients)
    {
        SuperVisor = 1;
        EN = 1;
        PlayerKi[1] = 1;
        PlayerHanyasKliens[1] = 0;
        std::snprintf(PlayerNames[1], 11, "Host");
        for (int c = 1; c <= clients; ++c) {
            Link& l = make_link();
            add_host_connection(l.connection.get());
            l.connection->my_id = static_cast<int16_t>(c);
            PlayerKi[c + 1] = 1;
            PlayerHanyasKliens[c + 1] = static_cast<int16_t>(c);
            std::snprintf(PlayerNames[c + 1], 11, "Client%d", c % 10);
            feed(l, hello(PROGRAM_VERSION, 0, false));
        }
    }
    // A client with id 2 in slot 3; the host's hello read.
    Link& client()
    {
        SuperVisor = 0;
        EN = 3;
        PlayerKi[1] = PlayerKi[3] = 1;
        PlayerHanyasKliens[1] = 0;
        PlayerHanyasKliens[3] = 2;
        Link& l = make_link();
        MultiServer = l.connection.get();
        feed(l, hello(PROGRAM_VERSION, 2, true));
        return l;
    }
    // The next case of a table: the machine set up afresh as that client, in a network session.
    Link& fresh_client()
    {
        TearDown();
        SetUp();
        Link& l = client();
        multiplayer_game = 1;
        return l;
    }
    // Hands the bytes to the connection in blocks cut at pseudo-random places.
    static void feed(Link& l, const std::vector<uint8_t>& bytes, unsigned seed = 1)
    {
        size_t p = 0;
        while (p < bytes.size()) {
            seed = seed * 1103515245u + 12345u;
            size_t n = std::min<size_t>(bytes.size() - p, 1 + (seed >> 16) % 13);
            l.connection->receive_stream(static_cast<int>(n), bytes.data() + p);
            p += n;
        }
    }
};

} // namespace
