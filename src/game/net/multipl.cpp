#include "net/multipl.h"

#include "net/lobby.h"
#include "net/ping.h"
#include "net/session.h"
#include "net/start.h"
#include "base/dumps.h"
#include "base/routines.h"
#include "platform/clock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

MultiPlayer* MultiList[MAX_CONNECTIONS] = {};
int MultiListNum = 0;
MultiPlayer* MultiServer = nullptr;
uint8_t disconnect_received = 0;
int32_t disconnect_reason = 0;
int32_t KellMultiplayerBezaras = 0;
uint8_t Reconnecting = 0;
uint8_t SuperVisorLesz = 0;
uint8_t session_active = 0;
int16_t next_client_id = 1;
bool receive_lock = false;

char PlayerNames[MAX_EMPIRES + 1][11] = {};
char player_addresses[MAX_PLAYER_EMPIRES + 1][50] = {};
int16_t lobby_portrait_owner[MAX_PLAYER_EMPIRES + 1] = {};

MultiPlayer::MultiPlayer(std::unique_ptr<GameSocket> socket_) : owned_socket_(std::move(socket_))
{
    socket = owned_socket_.get();
    if (socket) socket->listener = this;
    // Each side first waits for the other side's hello: in a change of host the reconnecting
    // machine's 10 bytes and the new host's 8.
    if (Reconnecting)
        next_chunck_length = SuperVisorLesz ? HELLO_LONG_SIZE : HELLO_SHORT_SIZE;
    else
        next_chunck_length = SuperVisor ? HELLO_SHORT_SIZE : HELLO_SECRET_SIZE;
    multi_log("Starting next_chunck_length is %d (Reconnecting %d, SuperVisor %d, SuperVisorLesz %d)",
              next_chunck_length, Reconnecting, SuperVisor, SuperVisorLesz);
}

MultiPlayer::~MultiPlayer()
{
    QuietScope quiet_scope(quiet);
    multi_log("~MultiPlayer called, sock %X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(socket)));
    if (socket) {
        socket->listener = nullptr;
        socket->Close();
    }
}

void MultiPlayer::on_connection_closed()
{
    // In a running game the host takes a lost machine's player out at once (a joiner's join
    // ends); a client's lost host waits for the change of host, outside the socket poll.
    QuietScope quiet_scope(quiet);
    multi_log("Connection closed: my_id=%d", my_id);
    closed = true;
    auto log_close = [] {
        multi_log("MultiPlayer::OnCloseSocket() called");
        dump_multiplayer_info();
    };
    if (multiplayer_game && game_running && host_side()) {
        log_close();
        marked_for_deletion = 1;
        return player_connection_lost(my_id);
    }
    // The change of host logs the close when it runs.
    if (multiplayer_game && game_running && !SuperVisor && this == MultiServer) return on_host_lost(this);
    if (!multiplayer_game || game_running) return;
    // Lost in the lobby: the host frees the player's slot, a client leaves the session.
    log_close();
    marked_for_deletion = 1;
    on_player_left_lobby(SuperVisor ? my_id : 0);
}

bool MultiPlayer::send_chunk(int16_t type, int16_t length_field, int16_t sender, const void* body, int body_length)
{
    if (!has_socket()) return false;
    std::vector<uint8_t> chunk = build_game_chunk(type, length_field, sender, body, body_length);
    socket->send_failed = false;
    int error = send_bytes(static_cast<int>(chunk.size()), chunk.data());
    if ((socket && socket->send_failed) || error != 0) socket_send_failed = true;
    return !socket_send_failed;
}

uint64_t MultiPlayer::bytes_handed_on()
{
    // What the system took is gone for good; the ends of the messages before it are no longer
    // needed to take anything back.
    const uint64_t handed = given_ - static_cast<uint64_t>(socket->queued_bytes());
    while (!message_ends_.empty() && message_ends_.front() <= handed) {
        last_handed_end_ = message_ends_.front();
        message_ends_.pop_front();
    }
    return handed;
}

int MultiPlayer::send_bytes(int count, const void* bytes)
{
    if (!socket || count <= 0) return 0;
    bytes_handed_on();
    given_ += static_cast<uint64_t>(count);
    message_ends_.push_back(given_);
    return socket->SendData(count, bytes);
}

void MultiPlayer::send_kick(int reason)
{
    if (!has_socket()) return;
    // What waits for a player who is being sent away is of no use to it: of it only the rest of
    // the message the system already has part of goes, then the reason, at a message's start.
    const uint64_t handed = bytes_handed_on();
    uint64_t keep_to = handed;
    if (handed != last_handed_end_ && !message_ends_.empty()) keep_to = message_ends_.front();
    const int dropped = socket->queued_bytes() - static_cast<int>(keep_to - handed);
    if (dropped > 0) multi_log("Kick of %d: %d bytes waiting for it dropped", my_id, dropped);
    socket->keep_queued(static_cast<int>(keep_to - handed));
    given_ = keep_to;
    message_ends_.clear();
    last_handed_end_ = given_;
    uint8_t bytes[8] = {};
    int16_t type = CHUNK_DISCONNECT, why = static_cast<int16_t>(reason);
    std::memcpy(bytes, &type, 2);
    std::memcpy(bytes + 2, &why, 2);
    send_bytes(can_send_newgame ? 8 : 6, bytes);
    linger_on_close_ = true;
}

void MultiPlayer::close_socket()
{
    if (!socket) return;
    if (linger_on_close_ && owned_socket_) {
        if (auto* net = dynamic_cast<NetSocket*>(owned_socket_.get())) {
            // The reason reaches the player before the connection ends.
            owned_socket_.release();
            socket = nullptr;
            close_after_sending(std::unique_ptr<NetSocket>(net), KICK_LINGER_MS);
            return;
        }
    }
    socket->Close();
}

bool MultiPlayer::send_hello(bool game_framing, int client_id, bool with_id, const ReconnectSecret* secret)
{
    if (!has_socket()) return false;
    uint8_t bytes[HELLO_SECRET_SIZE] = {};
    ConnectionData hello{};
    std::memcpy(hello.version, PROGRAM_VERSION, sizeof hello.version);
    hello.game_framing = game_framing ? 1 : 0;
    hello.client_id = static_cast<int16_t>(client_id);
    std::memcpy(bytes, &hello, sizeof hello);
    if (secret) std::memcpy(bytes + HELLO_LONG_SIZE, secret->data(), secret->size());
    socket->send_failed = false;
    int error = send_bytes(secret ? HELLO_SECRET_SIZE : with_id ? HELLO_LONG_SIZE : HELLO_SHORT_SIZE, bytes);
    return error == 0 && socket && !socket->send_failed;
}

void MultiPlayer::flush_receive_at_game_start()
{
    receive_state = RECEIVE_GAME_HEADER;
    if (!partial.empty()) {
        sys_log("Socket buffer was not empty at startgame: ");
        sys_log("   %d", static_cast<int>(partial.size()));
        partial.clear();
    }
    next_chunck_length = GAME_CHUNK_HEADER_SIZE;
    can_send_newgame = 0;
}

namespace {

constexpr int DUMP_BYTES = 500;

// Every block received; of a long one its first and last 250 bytes.
void dump_received(const uint8_t* bytes, int length)
{
    if (!dumps_on()) return;
    std::string line = "- " + std::to_string(length) + " - ";
    if (length <= DUMP_BYTES) {
        append_hex(line, bytes, length);
    } else {
        line += "First 250 bytes:\n";
        append_hex(line, bytes, DUMP_BYTES / 2);
        line += "\nLast 250 bytes:\n";
        append_hex(line, bytes + length - DUMP_BYTES / 2, DUMP_BYTES / 2);
    }
    append_dump_line("recvdump.!", line.c_str());
}

// Every chunk the receive state machine handles, with its state.
void dump_chunk(int state, const uint8_t* chunk, int length)
{
    if (!dumps_on()) return;
    char head[24];
    std::snprintf(head, sizeof head, "%3d %3d", state, length);
    std::string line = head;
    if (length >= 1 && length < DUMP_BYTES) append_hex(line, chunk, length);
    append_dump_line("hexdump.!", line.c_str());
}

} // namespace

bool MultiPlayer::send_traced()
{
    if (quiet) return false;
    const uint32_t now = platform::tick_count();
    const bool traced = trace_send(peer_of(), now);
    if (!traced) note_untraced(peer_of(), now);
    return traced;
}

PeerRecord& MultiPlayer::peer_of()
{
    if (!peer) peer = lone_peer_record();
    return *peer;
}

void MultiPlayer::receive_stream(int length, const uint8_t* bytes)
{
    if (length <= 0 || !bytes) return;
    QuietScope quiet_scope(quiet);
    PeerRecord& from = peer_of();
    const uint32_t now = platform::tick_count();
    // A peer's trace is bounded by its address's allowance; the blocks of a chat flood go
    // untraced (the chat allowance lets a line through now and then, and the block after it
    // is traced).
    const bool traced = !flooding_chat_ && trace_chunk(from, now);
    if (traced) dump_received(bytes, length);
    OT2_ASSERT(!receive_lock); // "!lock": the poll guard keeps receives from nesting
    receive_lock = true;
    if (traced)
        multi_log("mprec nl: %d rd: %d hossz: %d from:%d", next_chunck_length, static_cast<int>(partial.size()),
                  length, my_id);
    KellMultiplayerBezaras = 0;
    int pos = 0;
    while (!closed && receive_state != RECEIVE_DEAD &&
           static_cast<int>(partial.size()) + (length - pos) >= next_chunck_length) {
        std::optional<LogMuted> untraced;
        if (!trace_chunk(from, now)) untraced.emplace();
        if (partial.empty()) {
            int n = next_chunck_length;
            handle_chunk(bytes + pos, n);
            pos += n;
        } else {
            int missing = next_chunck_length - static_cast<int>(partial.size());
            partial.insert(partial.end(), bytes + pos, bytes + pos + missing);
            pos += missing;
            multi_log("1 -> recv");
            std::vector<uint8_t> chunk;
            chunk.swap(partial);
            handle_chunk(chunk.data(), static_cast<int>(chunk.size()));
            multi_log("rd cleared");
        }
    }
    note_untraced(from, now);
    if (traced)
        multi_log("hossz: %d, from:%d, next_chunck_length is %d, state is %d", length, my_id, next_chunck_length,
                  receive_state);
    if (!closed && receive_state != RECEIVE_DEAD && pos < length) {
        if (traced) multi_log("Copy: next length is %d, available: %d", next_chunck_length, length - pos);
        partial.insert(partial.end(), bytes + pos, bytes + length);
    }
    receive_lock = false;
    if (KellMultiplayerBezaras) {
        int kick = KellMultiplayerBezaras;
        KellMultiplayerBezaras = 0;
        multi_log("KellMultiplayerBezaras!!! %d, SuperVisor=%d", kick, SuperVisor);
        receive_state = RECEIVE_DEAD;
        partial.clear();
        if (host_side() && my_id >= 1) {
            MultiKickClient(my_id, kick_reason_);
        } else if (host_side()) {
            // A reconnecting machine that has not named itself: this connection alone goes
            // (a kick of id -1 would close every connection).
            closed = true;
            if (socket) socket->Close();
        } else {
            // The connection object lives on until the frame's clean-up deletes it: this
            // call runs inside its own receive.
            multi_log("Socket: Closing client (cleanup:%d)", 1);
            closed = true;
            marked_for_deletion = 1;
            if (socket) socket->Close();
            leave_lobby_session();
        }
    }
}

void MultiPlayer::reject_peer(const char* why, int reason)
{
    // A would-be new host that says what no host says is given up like one that refused.
    if (on_trial) return end_trial(why);
    // Why a peer goes shows whatever its chunks' trace allowance; for a connection that leaves
    // no trace, within its address's allowance of such lines.
    std::optional<LogUnmuted> shown;
    if (!quiet || trace_refusal(peer_of(), platform::tick_count())) shown.emplace();
    kick_reason_ = reason;
    multi_log("Invalid multiplayer chunck in state %d: %s, supervisor=%d", receive_state, why, SuperVisor);
    log_print(5, "Invalid multiplayer chunck in state %d: %s, supervisor=%d", receive_state, why, SuperVisor);
    close_log_files(); // what led up to it is whole on disk
    if (host_side()) {
        // my_id 0 is the host itself; a client with an unknown id still gets closed.
        KellMultiplayerBezaras = my_id != 0 ? my_id : -1;
    } else {
        disconnect_reason = reason == DISCONNECT_INVALID_CHUNK ? DISCONNECT_INVALID_FROM_HOST : reason;
        disconnect_received = 1;
        KellMultiplayerBezaras = 1;
    }
    receive_state = RECEIVE_DEAD;
    next_chunck_length = 1 << 30; // nothing more is cut from this stream
}

void MultiPlayer::handle_chunk(const uint8_t* chunk, int length)
{
    // A chat line over its sender's allowance is skipped, header and body, and not dumped.
    if (receive_state == RECEIVE_LOBBY_HEADER) skip_chat_line_ = over_chat_allowance(chunk);
    if (!skip_chat_line_) dump_chunk(receive_state, chunk, length);
    switch (receive_state) {
    case RECEIVE_HELLO: handle_hello(chunk, length); return;
    case RECEIVE_LOBBY_HEADER: handle_lobby_header(chunk); return;
    case RECEIVE_LOBBY_BODY: handle_lobby_body(chunk, length); return;
    case RECEIVE_GAME_HEADER: handle_game_header(chunk); return;
    default: handle_game_body(chunk, length); return;
    }
}

namespace {

// A disconnect chunk in any framing: the reason waits for the main menu.
void note_disconnect(int state, int reason)
{
    disconnect_received = 1;
    disconnect_reason = reason;
    multi_log("'You are disconnected' received during state %d, reason %d", state, reason);
}

} // namespace

bool MultiPlayer::host_side() const { return SuperVisor || (Reconnecting && SuperVisorLesz); }

void MultiPlayer::end_trial(const char* why)
{
    multi_log("The new host's connection refused: %s", why);
    receive_state = RECEIVE_DEAD;
    next_chunck_length = 1 << 30;
}

void MultiPlayer::take_disconnect(int state, int reason)
{
    if (on_trial) return end_trial("a disconnect chunk for its hello");
    // Only the host disconnects anyone; a client leaves by closing its connection.
    if (host_side()) return reject_peer("disconnect chunk from a client");
    note_disconnect(state, reason);
}

void MultiPlayer::handle_hello(const uint8_t* chunk, int length)
{
    if (read_wire_i16(chunk) == CHUNK_DISCONNECT) return take_disconnect(0, read_wire_i16(chunk + 2));
    ConnectionData hello{};
    std::memcpy(&hello, chunk, std::min<int>(length, sizeof hello));
    char version[8] = {};
    std::memcpy(version, hello.version, 7);
    multi_log("Received connection data: %d/%s", hello.game_framing, version);
    multi_log("Connection data recv, reconnecting=%d", Reconnecting);
    // Exactly the 7 version bytes, on both sides: a host no longer takes any version.
    if (std::memcmp(hello.version, PROGRAM_VERSION, 7) != 0) {
        multi_log("Invalid version number received, disconnecting: %s (mine is %s)", version, PROGRAM_VERSION);
        if (host_side()) return reject_peer("wrong version", DISCONNECT_WRONG_VERSION);
        if (on_trial) return end_trial("wrong version");
        disconnect_received = 1;
        disconnect_reason = DISCONNECT_WRONG_VERSION;
        KellMultiplayerBezaras = 1;
        receive_state = RECEIVE_DEAD;
        return;
    }
    if (eat_my_id == 1 && length >= HELLO_LONG_SIZE) {
        // A reconnecting machine names the id it had; it is taken once the machine answered
        // this new host's challenge with that player's secret.
        multi_log("recon: %d supv: %d eat_my_id: %d of %d", Reconnecting, SuperVisor, eat_my_id, hello.client_id);
        if (!hello.game_framing) return reject_peer("reconnect hello in lobby framing");
        if (hello.client_id < 1) return reject_peer("client id below 1 in the hello");
        if (reconnecting_player(hello.client_id) == 0) return;
        claimed_id_ = hello.client_id;
        challenge_ = new_reconnect_challenge();
        awaiting_answer_ = true;
        receive_state = RECEIVE_GAME_HEADER;
        next_chunck_length = GAME_CHUNK_HEADER_SIZE;
        send_chunk(CHUNK_RECONNECT_CHALLENGE, RECONNECT_CHALLENGE_SIZE, static_cast<int16_t>(EN), challenge_.data(),
                   RECONNECT_CHALLENGE_SIZE);
        multi_log("Reconnect challenge sent for id %d", claimed_id_);
        return;
    }
    if (length >= HELLO_LONG_SIZE && !Reconnecting && !SuperVisor && eat_my_id != -1) {
        multi_log("recon: %d supv: %d eat_my_id: %d of %d", Reconnecting, SuperVisor, eat_my_id, hello.client_id);
        if (hello.client_id < 1) return reject_peer("client id below 1 in the hello");
        if (length >= HELLO_SECRET_SIZE)
            std::memcpy(own_reconnect_secret.data(), chunk + HELLO_LONG_SIZE, own_reconnect_secret.size());
        eat_my_id = 0;
        my_id = hello.client_id;
        next_client_id = std::max<int16_t>(next_client_id, static_cast<int16_t>(hello.client_id + 1));
        multi_log("Setting my_id to %d of %d", my_id, hello.client_id);
    }
    if (on_trial && !hello.game_framing) return end_trial("a hello in lobby framing");
    if (on_trial) trial_hello_seen = true;
    const bool welcome = awaiting_hello_;
    awaiting_hello_ = false;
    if (welcome && hello.game_framing) return reject_peer("a new client's hello in game framing");
    if (welcome) quiet = false; // a player from here on
    if (hello.game_framing) {
        receive_state = RECEIVE_GAME_HEADER;
        next_chunck_length = GAME_CHUNK_HEADER_SIZE;
    } else {
        receive_state = RECEIVE_LOBBY_HEADER;
        next_chunck_length = LOBBY_HEADER_SIZE;
    }
    if (welcome) welcome_client(this);
}

int MultiPlayer::reconnecting_player(int client_id)
{
    // One of a player of this game that no other connection has named.
    const int empire = empire_of_client(client_id);
    if (empire == 0) {
        reject_peer("reconnect hello with no player's id");
        return 0;
    }
    // The id is the player's only from the machine that player had (the accept path always
    // knows the address; a connection a tool made itself may not).
    if (!peer_address.empty() &&
        std::strncmp(player_addresses[empire], peer_address.c_str(), sizeof player_addresses[empire]) != 0) {
        reject_peer("reconnect hello with the id of a player at another address");
        return 0;
    }
    for (int k = 0; k < MultiListNum; ++k)
        if (MultiList[k] && MultiList[k] != this && MultiList[k]->my_id == client_id) {
            reject_peer("reconnect hello with an id another connection has");
            return 0;
        }
    return empire;
}

void MultiPlayer::take_answer(const uint8_t* answer_bytes)
{
    awaiting_answer_ = false;
    const int empire = reconnecting_player(claimed_id_);
    if (empire == 0) return;
    ReconnectAnswer answer;
    std::memcpy(answer.data(), answer_bytes, answer.size());
    // Where players share an address only the secret their host gave tells them apart.
    if (!reconnect_answer_matches(player_addresses[empire], challenge_, EN, claimed_id_, answer))
        return reject_peer("reconnect answer that is not that player's");
    multi_log("My_id eat! %d", claimed_id_);
    resends_ticks = true;
    resend_until = Multi_ido + NETWORK_SEND_AHEAD;
    quiet = false; // a player again
    if (++my_id_eat_count >= ProgramMachines) reconnect_done = 1;
    eat_my_id = 0;
    my_id = claimed_id_;
    next_client_id = std::max<int16_t>(next_client_id, static_cast<int16_t>(my_id + 1));
    multi_log("Setting my_id to %d of %d", my_id, claimed_id_);
}

void MultiPlayer::answer_challenge(const uint8_t* challenge_bytes)
{
    ReconnectChallenge challenge;
    std::memcpy(challenge.data(), challenge_bytes, challenge.size());
    // Signed for the new host this machine takes it for, under the id it had.
    const ReconnectAnswer answer = answer_reconnect_challenge(own_reconnect_secret, challenge, ServerBirodalom, my_id);
    trial_answered = true;
    send_chunk(CHUNK_RECONNECT_ANSWER, RECONNECT_ANSWER_SIZE, static_cast<int16_t>(EN), answer.data(),
               RECONNECT_ANSWER_SIZE);
    multi_log("Reconnect challenge answered as %d", my_id);
}

void MultiPlayer::handle_lobby_header(const uint8_t* chunk)
{
    int16_t tipus = read_wire_i16(chunk);
    int32_t hossz = read_wire_i32(chunk + 2);
    int16_t who = read_wire_i16(chunk + 6);
    if (tipus == CHUNK_DISCONNECT) return take_disconnect(1, read_wire_i16(chunk + 2));
    // On the host the sender is the connection's client, whatever the header says.
    if (SuperVisor) who = my_id;
    if (!skip_chat_line_)
        multi_log("Receive newgame header tipus=%d, hossz=%d, who=%d at %d", tipus, hossz, who,
                  static_cast<int>(newgame_buf.size()));
    if (!lobby_body_size_ok(tipus, hossz)) return reject_peer("lobby body of a wrong size");
    incoming = LobbyMessage{tipus, hossz, who, {}};
    next_chunck_length = hossz;
    receive_state = RECEIVE_LOBBY_BODY;
}

void MultiPlayer::handle_lobby_body(const uint8_t* chunk, int length)
{
    LobbyMessage message = std::move(incoming);
    incoming = LobbyMessage{};
    receive_state = RECEIVE_LOBBY_HEADER;
    next_chunck_length = LOBBY_HEADER_SIZE;
    if (skip_chat_line_) {
        skip_chat_line_ = false;
        return note_chat_line_skipped(platform::tick_count());
    }
    flooding_chat_ = false;
    multi_log("Receive newgame body %d, next_ch_len=%d, type=%d at %d", length, next_chunck_length, message.tipus,
              static_cast<int>(newgame_buf.size()));
    message.data.assign(chunk, chunk + length);
    const char* refused = lobby_message_refused(message, SuperVisor != 0);
    if (refused) {
        multi_log("Lobby message %d from %d dropped: %s", message.tipus, message.who, refused);
        return;
    }
    // The host passes on chat only; everything else is for the host itself.
    if (SuperVisor && !game_running && message.tipus == LOBBY_CHAT)
        Newgame_send(message.tipus, message.who, message.hossz, message.data.data(), -1);
    if (static_cast<int>(newgame_buf.size()) >= LOBBY_QUEUE_LIMIT) {
        multi_log("Lobby queue full: message %d from %d dropped", message.tipus, message.who);
        return;
    }
    int16_t tipus = message.tipus;
    newgame_buf.push_back(std::move(message));
    if (tipus == LOBBY_JOIN_REQUEST) flush_receive_at_game_start();
    handle_lobby_message();
}

bool MultiPlayer::over_chat_allowance(const uint8_t* header)
{
    const int16_t tipus = read_wire_i16(header);
    return SuperVisor && tipus == LOBBY_CHAT && lobby_body_size_ok(tipus, read_wire_i32(header + 2)) &&
           !peer_of().chat.take(platform::tick_count());
}

void MultiPlayer::note_chat_line_skipped(uint32_t now)
{
    flooding_chat_ = true;
    ++chat_lines_skipped_;
    if (!chat_skip_notes_.take(now)) return;
    multi_log("Chat of %d dropped: more than %d lines in %d ms (%u chat lines dropped)", my_id, CHAT_BURST,
              CHAT_BURST * CHAT_LINE_INTERVAL_MS, chat_lines_skipped_);
    chat_lines_skipped_ = 0;
}

bool MultiPlayer::take_newgame_message(int tipus, int16_t& who, void* buffer, int capacity, int* length)
{
    for (size_t i = 0; i < newgame_buf.size(); ++i) {
        LobbyMessage& m = newgame_buf[i];
        if (m.tipus != tipus) continue;
        who = m.who;
        int size = static_cast<int>(m.data.size());
        if (buffer && size > capacity) {
            multi_log("Newgame get: %d, who: %d, hossz: %d longer than the buffer (%d): dropped", tipus, who, size,
                      capacity);
            newgame_buf.erase(newgame_buf.begin() + static_cast<std::ptrdiff_t>(i));
            return false;
        }
        if (buffer && size > 0) std::memcpy(buffer, m.data.data(), static_cast<size_t>(size));
        if (length) *length = size;
        newgame_buf.erase(newgame_buf.begin() + static_cast<std::ptrdiff_t>(i));
        multi_log("Newgame get: %d, who: %d, hossz: %d", tipus, who, length ? size : -1);
        return true;
    }
    return false;
}

bool MultiPlayer::take_lobby_message_buffer(int tipus, int16_t& who, std::vector<uint8_t>& data)
{
    for (size_t i = 0; i < newgame_buf.size(); ++i) {
        if (newgame_buf[i].tipus != tipus) continue;
        who = newgame_buf[i].who;
        data = std::move(newgame_buf[i].data);
        newgame_buf.erase(newgame_buf.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

void MultiPlayer::handle_game_header(const uint8_t* chunk)
{
    int16_t type = read_wire_i16(chunk);
    int16_t value = read_wire_i16(chunk + 2);
    int16_t from = read_wire_i16(chunk + 4);
    multi_log("5, Receive game header type=%d hossz=%d", type, value);
    // A reconnecting machine says nothing but its answer before its id is taken.
    if (awaiting_answer_ && type != CHUNK_RECONNECT_ANSWER) return reject_peer("a chunk before the reconnect answer");
    switch (type) {
    case CHUNK_RECONNECT_CHALLENGE:
        // Only a would-be new host challenges, once, after its hello.
        if (!on_trial || !trial_hello_seen || trial_answered) return reject_peer("reconnect challenge unasked");
        if (value != RECONNECT_CHALLENGE_SIZE) return reject_peer("reconnect challenge of a wrong length");
        next_chunck_length = value;
        receive_state = RECEIVE_RECONNECT_CHALLENGE;
        return;
    case CHUNK_RECONNECT_ANSWER:
        if (!awaiting_answer_) return reject_peer("reconnect answer unasked");
        if (value != RECONNECT_ANSWER_SIZE) return reject_peer("reconnect answer of a wrong length");
        next_chunck_length = value;
        receive_state = RECEIVE_RECONNECT_ANSWER;
        return;
    case CHUNK_DISCONNECT: return take_disconnect(10, value);
    case CHUNK_TICK_DATA:
    case CHUNK_FULL_TICK_DATA:
        if (value < 4) return reject_peer("tick chunk shorter than its tick");
        if (on_trial && !trial_answered) return reject_peer("ticks before the reconnect challenge");
        // Clients resend complete ticks only to a new host they reconnected to (only their own
        // commands are taken from them); other clients have no complete ticks to send.
        if (type == CHUNK_FULL_TICK_DATA && SuperVisor && !Reconnecting && !resends_ticks)
            return reject_peer("complete tick sent to the host");
        chunk_length = value;
        chunk_from = from;
        next_chunck_length = value;
        receive_state = type == CHUNK_TICK_DATA ? RECEIVE_TICK_DATA : RECEIVE_FULL_TICK_DATA;
        return;
    case CHUNK_WAIT_STRING:
    case CHUNK_WAIT_VECTOR:
    case CHUNK_JOIN_MODIFY:
        if (host_side()) return reject_peer("host notice sent to the host");
        if (type == CHUNK_WAIT_STRING) multi_log("Received WAIT STRING header, length: %d", value);
        if (type == CHUNK_WAIT_VECTOR) multi_log("Received WAIT VECT header, length: %d", value);
        if (type == CHUNK_JOIN_MODIFY) multi_log("Received MultiJoinKi modify: %d", value);
        if (value < 1 || (type == CHUNK_WAIT_STRING && value > WAIT_STRING_MAX) ||
            (type == CHUNK_WAIT_VECTOR && value != MAX_PLAYER_EMPIRES + 1) ||
            (type == CHUNK_JOIN_MODIFY && value != static_cast<int>(sizeof(JoinModifyRecord))))
            return reject_peer("host notice of a wrong length");
        chunk_length = value;
        next_chunck_length = value;
        receive_state = type;
        return;
    case CHUNK_PING: {
        // Only the host measures pings: a client's would have the host answer each one.
        if (host_side()) return reject_peer("ping sent to the host");
        multi_log("Received PING from %d id:%d", from, value);
        send_chunk(CHUNK_PONG, value, static_cast<int16_t>(EN), nullptr, 0);
        return;
    }
    case CHUNK_PONG:
        multi_log("Ping: Received PONG from %d id:%d", from, value);
        // The answering empire is the connection's; a client never measures pings.
        if (SuperVisor) receive_pong(empire_of_client(my_id), value);
        return;
    default: return reject_peer(std::to_string(type).c_str()); // the line names the type
    }
}

void MultiPlayer::handle_game_body(const uint8_t* chunk, int length)
{
    int state = receive_state;
    receive_state = RECEIVE_GAME_HEADER;
    next_chunck_length = GAME_CHUNK_HEADER_SIZE;
    if (state == RECEIVE_RECONNECT_CHALLENGE) return answer_challenge(chunk);
    if (state == RECEIVE_RECONNECT_ANSWER) return take_answer(chunk);
    if (state == RECEIVE_TICK_DATA || state == RECEIVE_FULL_TICK_DATA) {
        int32_t tick = read_wire_i32(chunk);
        multi_log_level(5, "Receive game body length=%d ido:%d", length, tick);
        int empire = 0;
        bool from_client = host_side();
        if (from_client) {
            // The empire of a client's data is the one its connection plays, whatever the chunk says.
            empire = empire_of_client(my_id);
            if (empire == 0) return reject_peer("tick data from a connection that plays no empire");
            if (chunk_from != empire) return reject_peer("tick data sent in the name of another empire");
        }
        const uint8_t* data = chunk + 4;
        int data_length = length - 4;
        // A full tick holds every empire's commands; a client's own packet only its own.
        int only_empire = from_client && state == RECEIVE_TICK_DATA ? empire : 0;
        if (!validate_command_data(data, data_length, only_empire, tick)) return reject_peer("malformed command data");
        if (!tick_in_window(tick)) {
            multi_log("Tick data for unknown tick %d (running %d) from %d dropped", tick, Multi_ido, chunk_from);
            return;
        }
        std::vector<uint8_t> kept;
        if (from_client && state == RECEIVE_TICK_DATA) {
            // Ticks a machine resends to its new host may have run somewhere as the old host
            // sent them: those are taken as they come.
            const bool resent = Reconnecting || (resends_ticks && tick <= resend_until);
            if (!resent && !take_client_commands(empire, tick, data, data_length, kept)) {
                data = kept.data();
                data_length = static_cast<int>(kept.size());
            }
        }
        if (on_trial) {
            on_trial = false;
            multi_log("The new host hosts: its first tick %d came", tick);
        }
        GameDataPacket packet{static_cast<int16_t>(data_length), static_cast<int16_t>(empire), data};
        if (state == RECEIVE_TICK_DATA)
            receive_game_data(packet, tick);
        else if (from_client)
            receive_resent_full_tick(packet, tick);
        else
            receive_full_tick_data(packet, tick);
        return;
    }
    if (state == CHUNK_WAIT_STRING) {
        wait_string.assign(reinterpret_cast<const char*>(chunk), strnlen(reinterpret_cast<const char*>(chunk), length));
        multi_log("Receiving WAIT STRING: %s", wait_string.c_str());
        return;
    }
    if (state == CHUNK_WAIT_VECTOR) {
        for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) wait_vector[e] = chunk[e] ? 1 : 0;
        wait_vector_valid = 1;
        multi_log("Receiving WAIT VECT %d %d %d %d %d %d %d %d", wait_vector[1], wait_vector[2], wait_vector[3],
                  wait_vector[4], wait_vector[5], wait_vector[6], wait_vector[7], wait_vector[8]);
        return;
    }
    if (state == CHUNK_JOIN_MODIFY) {
        JoinModifyRecord join;
        std::memcpy(&join, chunk, sizeof join);
        join.name[sizeof join.name - 1] = 0;
        join.address[sizeof join.address - 1] = 0;
        if (join.player < 0 || join.player > MAX_PLAYER_EMPIRES) return reject_peer("join of no player empire");
        multi_log("Received ReceiveMultiJoinModify: %d (client id %d), (%s)", join.player, join.client_id, join.name);
        if (join.player != 0) {
            std::memcpy(player_addresses[join.player], join.address, sizeof join.address);
            std::memcpy(joining_player_name, join.name, sizeof join.name); // taken in at the join tick
            lobby_portrait_owner[join.player] = join.picture;
            PlayerHanyasKliens[join.player] = join.client_id;
        }
        MultiPlayerJoinKi = join.player;
    }
}

std::vector<uint8_t> build_game_chunk(int16_t type, int16_t length_field, int16_t sender, const void* body,
                                      int body_length)
{
    std::vector<uint8_t> chunk(GAME_CHUNK_HEADER_SIZE + std::max(body_length, 0));
    std::memcpy(chunk.data(), &type, 2);
    std::memcpy(chunk.data() + 2, &length_field, 2);
    std::memcpy(chunk.data() + 4, &sender, 2);
    if (body_length > 0) std::memcpy(chunk.data() + GAME_CHUNK_HEADER_SIZE, body, body_length);
    return chunk;
}

int free_host_entry()
{
    for (int k = 0; k < MAX_CONNECTIONS; ++k)
        if (!MultiList[k]) return k;
    return -1;
}

int add_host_connection(MultiPlayer* connection)
{
    // The first empty entry, one a closed connection left below the count too: otherwise
    // connections that come and go would use up the list while it holds a few.
    const int k = free_host_entry();
    if (k < 0) {
        multi_log("MultiList full: connection refused");
        return -1;
    }
    connection->list_index = static_cast<int16_t>(k);
    MultiList[k] = connection;
    MultiListNum = std::max(MultiListNum, k + 1);
    return k;
}

int empire_of_client(int client_id)
{
    for (int e = 1; e <= std::min<int>(ProgramPlayers, MAX_PLAYER_EMPIRES); ++e)
        if (PlayerKi[e] == 1 && e != EN && PlayerHanyasKliens[e] == client_id) return e;
    return 0;
}

MultiPlayer* find_client_connection(int empire)
{
    if (empire < 1 || empire > MAX_PLAYER_EMPIRES) return nullptr;
    for (int k = 0; k < MultiListNum; ++k)
        if (MultiList[k] && MultiList[k]->has_socket() && MultiList[k]->my_id == PlayerHanyasKliens[empire])
            return MultiList[k];
    return nullptr;
}

void MultiKickClient(int client_id, int reason)
{
    multi_log("MultiKickClient(who=%d, reason=%d)", client_id, reason);
    for (int k = 0; k < MultiListNum; ++k) {
        MultiPlayer* c = MultiList[k];
        if (!c || !c->has_socket() || c->my_id != client_id) continue;
        QuietScope quiet_scope(c->quiet);
        multi_log("Sending disconnection data to client %d, %d in list, can_send_newgame=%d", client_id, k,
                  c->can_send_newgame);
        c->send_kick(reason);
    }
    close_host_connections(client_id, 1);
}

void close_host_connections(int client_id, int cleanup)
{
    multi_log("Socket: Closing server");
    for (int k = 0; k < MultiListNum; ++k) {
        MultiPlayer* c = MultiList[k];
        if (!c || (client_id != -1 && c->my_id != client_id)) continue;
        if (game_running && client_id != -1) {
            // The player leaves the game at once, as when its line breaks: nothing waits for its
            // packets (the lockstep's own wait ends when the wait screen opens). The connection
            // stays in the list, closed, until the next clean-up.
            const bool playing = !c->closed && c->has_socket() && c->host_side();
            c->closed = true;
            c->marked_for_deletion = 1;
            c->close_socket();
            if (playing && multiplayer_game) player_connection_lost(c->my_id);
            continue;
        }
        if (client_id != -1 && c->has_socket() && multiplayer_game) on_player_left_lobby(c->my_id);
        MultiList[k] = nullptr;
        retire_connection(c);
    }
    while (MultiListNum > 0 && !MultiList[MultiListNum - 1]) --MultiListNum;
    if (client_id == -1) {
        if (listening_socket) multi_log("Socket: Closing listening one");
        delete listening_socket;
        listening_socket = nullptr;
        if (cleanup) shutdown_sockets();
    }
}

void dump_multiplayer_info()
{
    multi_log("Displaying Mulitplayer Info at %d:", Multi_ido);
    std::string lasts = "Lasts: ", sents = "Sents: ", ki = "PlayerKi: ", kliens = "PlayerHanyasKliens: ";
    char item[24];
    for (int e = 0; e <= std::clamp<int>(ProgramPlayers, 0, MAX_PLAYER_EMPIRES); ++e) {
        std::snprintf(item, sizeof item, "%d  ", datarecv_lasts[e]);
        lasts += item;
        std::snprintf(item, sizeof item, "%d  ", datasend_lasts[e]);
        sents += item;
        std::snprintf(item, sizeof item, "%d  ", PlayerKi[e]);
        ki += item;
        std::snprintf(item, sizeof item, "%d  ", PlayerHanyasKliens[e]);
        kliens += item;
    }
    multi_log("%s", lasts.c_str());
    multi_log("%s", sents.c_str());
    multi_log("%s", ki.c_str());
    multi_log("%s", kliens.c_str());
    multi_log("ServerBirodalom= %d, EN=%d, ProgramMachines=%d", ServerBirodalom, EN, ProgramMachines);
    multi_log("Join-Locking system:");
    multi_log("MultiPlayer_JoinLock: %d", MultiPlayer_JoinLock);
    multi_log("MultiPlayer_ClientJoinNo: %d", MultiPlayer_ClientJoinNo);
    multi_log("MultiPlayer_JoinLockUnlocked: %d", MultiPlayer_JoinLockUnlocked);
    multi_log("JoiningPlayerReady: %d", JoiningPlayerReady);
    multi_log("YouAreReadyToJoin: %d", YouAreReadyToJoin);
    multi_log("StartRejoinMode: %d", StartRejoinMode);
}
