/*
 * Finds games on the local network with short UDP datagrams. open_info_socket creates the one
 * InfoSocket, which binds, sends the opening text of its mode and from then on reacts to what
 * arrives. handle_datagram_from turns a datagram into an answer, a new entry in found or a call of
 * lan_game_info_hook, depending on mode. Replies pass through answer(), which spends the allowance
 * before it sends, and close_info_socket ends the object's life.
 */
#include "net/lan.h"

#include "gamestate/lockstep.h"
#include "gamestate/newgame.h"
#include "base/routines.h"
#include "platform/clock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

LanEndpoints lan_endpoints;
InfoSocket* info_socket = nullptr;
void (*lan_game_info_hook)(const char* address, int humans, int computers) = nullptr;

namespace {

// The datagram begins with the text (its zero not required: a prefix, like the peers compare).
bool begins_with(int length, const uint8_t* bytes, const char* text)
{
    // The length is compared first, so a datagram shorter than the text is never read past its
    // end.
    auto n = static_cast<int>(std::strlen(text));
    return length >= n && std::memcmp(bytes, text, static_cast<size_t>(n)) == 0;
}

// The datagram's text, up to its zero or its end, is exactly this one.
bool text_equals(int length, const uint8_t* bytes, const char* text)
{
    // bytes[n] is read only when length is greater than n. "info" matches with 4 bytes or with its
    // zero as 5, but "inforpl" does not, since its byte 4 is 'r'.
    auto n = static_cast<int>(std::strlen(text));
    return begins_with(length, bytes, text) && (length == n || bytes[n] == 0);
}

int32_t read_le32(const uint8_t* p)
{
    // Widening to unsigned first keeps a top byte of 128 or more from being shifted into a sign
    // bit. The bytes 2, 1, 0, 0 give 258 on a machine of either byte order.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void write_le32(uint8_t* p, int32_t value)
{
    auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

int human_players()
{
    int humans = 0;
    for (int e = 1; e <= ProgramPlayers && e <= MAX_EMPIRES; ++e)
        if (PlayerKi[e] == 1) ++humans;
    return humans;
}

void send_text(UdpSocket& s, const char* text, const LanEndpoints& where)
{
    // The added 1 sends the closing zero too, so "where" leaves as 6 bytes.
    s.SendTo(text, static_cast<int>(std::strlen(text)) + 1, where.broadcast_address.c_str(), where.broadcast_port);
    multi_log("Broadcast message sent: %s", text);
}

} // namespace

InfoSocket::~InfoSocket()
{
    // The member socket is destroyed after this body; without its listener it cannot call back
    // into an object that is going away.
    if (socket) socket->listener = nullptr;
}

void InfoSocket::open(const LanEndpoints& where)
{
    socket = std::make_unique<UdpSocket>();
    socket->listener = this;
    if (!socket->create_socket(true)) {
        multi_log("Info-socket: no UDP socket (%d)", socket->last_error);
        return;
    }
    // Another program on this machine may hold the port: this one then only hears answers
    // sent to it directly, which is no reason to stop.
    if (!socket->bind_socket(where.bind_port)) {
        multi_log("Info-socket: bind to port %d failed (%d)", where.bind_port, socket->last_error);
        // Port 0 lets the system choose a free port.
        if (!socket->bind_socket(0)) multi_log("Info-socket: no port at all (%d)", socket->last_error);
    }
    if (!socket->set_broadcast(true)) multi_log("Info-socket: broadcasts not allowed (%d)", errno);
    // The setting "nobroadcast" silences only the search; an offering machine announces itself
    // regardless, and mode 2 sends nothing here.
    if (mode == 1) {
        if (std::atoi(get_config_string(config_strings, "nobroadcast", "0").c_str()) == 0)
            send_text(*socket, "where", where);
    } else if (mode == 0) {
        send_text(*socket, "hereiam", where);
    }
}

void InfoSocket::answer(const void* bytes, int length)
{
    if (!socket) return;
    if (!answers.take(platform::tick_count())) {
        multi_log("Datagram not answered: more than %d asks in %d ms", LAN_ANSWER_BURST,
                  LAN_ANSWER_BURST * LAN_ANSWER_INTERVAL_MS);
        return;
    }
    socket->SendToLast(bytes, length);
}

void InfoSocket::handle_datagram(int length, const uint8_t* bytes)
{
    handle_datagram_from(length, bytes, socket ? socket->last_sender() : std::string());
}

void InfoSocket::handle_datagram_from(int length, const uint8_t* bytes, const std::string& sender)
{
    multi_log("Datagram packet size: %d", length);
    if (length <= 0 || !bytes) return;
    if (mode == 0) {
        if (begins_with(length, bytes, "where")) {
            // Both words have seven letters, so 8 bytes cover either one with its zero.
            answer(game_running ? "started" : "hereiam", 8);
        } else if (text_equals(length, bytes, "info")) {
            uint8_t record[INFO_ANSWER_SIZE] = {};
            std::memcpy(record, "inforpl", 8);
            write_le32(record + 8, HanyGepiJatekos);
            write_le32(record + 12, human_players());
            answer(record, INFO_ANSWER_SIZE);
        }
    } else if (mode == 1) {
        bool started = begins_with(length, bytes, "started");
        if (!started && !begins_with(length, bytes, "hereiam")) return;
        if (sender.empty() || count >= LAN_HOST_LIMIT) return;
        // The first answer of an address is kept; repeats neither fill the list nor change its
        // started flag.
        for (int k = 0; k < count; ++k)
            if (found[k].address == sender) return;
        found[count++] = LanHostEntry{sender, static_cast<uint8_t>(started ? 1 : 0)};
    } else if (mode == 2) {
        // The length test comes before the reads at offsets 8 and 12, which need all 16 bytes.
        if (length < INFO_ANSWER_SIZE || !begins_with(length, bytes, "inforpl")) return;
        const char* address = sender.empty() ? "<unknown>" : sender.c_str();
        int computers = read_le32(bytes + 8);
        int humans = read_le32(bytes + 12);
        if (lan_game_info_hook)
            lan_game_info_hook(address, humans, computers);
        else
            multi_log("Game at %s: %d human and %d computer players", address, humans, computers);
    }
}

void open_info_socket(int mode)
{
    if (info_socket) {
        multi_log("Not re-open info-socket (type %d)", mode);
        // Only the mode changes: no opening datagram goes out again, and found keeps its entries.
        info_socket->mode = mode;
        return;
    }
    multi_log("Opening info-socket (type %d)", mode);
    info_socket = new InfoSocket(mode);
    info_socket->open(lan_endpoints);
}

void close_info_socket(int cleanup)
{
    if (!info_socket) {
        multi_log("Cannot close info-socket");
        return;
    }
    multi_log("Closing info-socket");
    delete info_socket;
    // Cleared so that the next open_info_socket makes a new object instead of writing a mode into
    // the deleted one.
    info_socket = nullptr;
    if (cleanup) shutdown_sockets();
}
