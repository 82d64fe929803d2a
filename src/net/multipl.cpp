/*
 * Cuts the byte stream of each connection into chunks and acts on them. receive_stream gathers
 * bytes until next_chunck_length of them are there; a header sets the length and state for the
 * body, and the body is checked, passed on or stored, after which a header is expected again. A
 * bad chunk goes to reject_peer, which just marks the connection; receive_stream closes it after
 * its loop, told by the global KellMultiplayerBezaras. The host functions at the end find, dismiss
 * and close connections by client id, and closed ones stay in MultiList.
 */
#include "net/multipl.h"

#include "shell/routines.h"

#include <algorithm>
#include <cstring>

// Filled from the front by add_host_connection; entries from MultiListNum on are unused. The
// pointers are not owned here: closing a connection neither deletes it nor takes it out.
MultiPlayer* MultiList[MAX_CONNECTIONS] = {};
int MultiListNum = 0;
MultiPlayer* MultiServer = nullptr;
uint8_t disconnect_received = 0;
int32_t disconnect_reason = 0;
// A request to close the connection whose data is being handled; 0 means none. The host stores the
// client id or -1, a client stores 1. It is shared by all connections, so two streams must not be
// handled at the same time.
int32_t KellMultiplayerBezaras = 0;
uint8_t Reconnecting = 0;
uint8_t SuperVisorLesz = 0;
uint8_t session_active = 0;

char PlayerNames[MAX_EMPIRES + 1][11] = {};
char player_addresses[MAX_PLAYER_EMPIRES + 1][50] = {};
int16_t lobby_portrait_owner[MAX_PLAYER_EMPIRES + 1] = {};

namespace {

// Copied byte by byte because a field may lie at an odd address within the stream. The value is
// taken in the machine's own byte order, so both ends must have the same one.
int16_t read_i16(const uint8_t* p)
{
    int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

int32_t read_i32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

MultiPlayer::MultiPlayer(std::unique_ptr<GameSocket> socket_) : owned_socket_(std::move(socket_))
{
    socket = owned_socket_.get();
    // The socket reports to this very object, so the connection must stay at its address for as
    // long as the socket has it as listener. A null socket is allowed.
    if (socket) socket->listener = this;
}

MultiPlayer::~MultiPlayer()
{
    multi_log("~MultiPlayer called, sock %X", static_cast<unsigned>(reinterpret_cast<uintptr_t>(socket)));
    if (socket) {
        // Cleared before Close, so that closing cannot call back into an object that is being
        // destroyed.
        socket->listener = nullptr;
        socket->Close();
    }
}

void MultiPlayer::on_connection_closed()
{
    // What the game does about a lost peer (dropping the player, a change of host) is the
    // lockstep wait's and the session's business; the connection only stops counting.
    multi_log("Connection closed: my_id=%d", my_id);
    closed = true;
}

// length_field is what the header says and body_length what is really sent. They differ for a
// pong, whose header carries the ping's id while no body follows.
bool MultiPlayer::send_chunk(int16_t type, int16_t length_field, int16_t sender, const void* body, int body_length)
{
    if (!has_socket()) return false;
    std::vector<uint8_t> chunk = build_game_chunk(type, length_field, sender, body, body_length);
    // Reset so that the outcome of this send alone is looked at. socket_send_failed, in contrast,
    // is not cleared here: after one failure this keeps returning false, even if a later send goes
    // through.
    socket->send_failed = false;
    int error = socket->SendData(static_cast<int>(chunk.size()), chunk.data());
    if (socket->send_failed || error != 0) socket_send_failed = true;
    return !socket_send_failed;
}

// Puts the stream back to the start of a header. Bytes of an unfinished chunk are logged and
// dropped, so this belongs at a point where none are expected. Clearing can_send_newgame also
// changes the length of the farewell in MultiKickClient.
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

void MultiPlayer::receive_stream(int length, const uint8_t* bytes)
{
    if (length <= 0 || !bytes) return;
    multi_log("mprec nl: %d rd: %d hossz: %d from:%d", next_chunck_length, static_cast<int>(partial.size()), length,
              my_id);
    // A request left from an earlier call must not close this connection.
    KellMultiplayerBezaras = 0;
    int pos = 0;
    // The length is read anew on each turn because handling a chunk changes it. If 30 bytes of a
    // 100 byte body are waiting and 80 arrive, 70 complete the body and the remaining 10 start the
    // next chunk.
    while (receive_state != RECEIVE_DEAD && static_cast<int>(partial.size()) + (length - pos) >= next_chunck_length) {
        if (partial.empty()) {
            int n = next_chunck_length;
            // With nothing waiting, the chunk is handled directly in the caller's buffer without a
            // copy.
            handle_chunk(bytes + pos, n);
            pos += n;
        } else {
            int missing = next_chunck_length - static_cast<int>(partial.size());
            partial.insert(partial.end(), bytes + pos, bytes + pos + missing);
            pos += missing;
            std::vector<uint8_t> chunk;
            // Swapped out before handling, which leaves partial empty for the next chunk and keeps
            // the bytes valid even if the handler clears partial.
            chunk.swap(partial);
            handle_chunk(chunk.data(), static_cast<int>(chunk.size()));
        }
    }
    multi_log("hossz: %d, from:%d, next_chunck_length is %d, state is %d", length, my_id, next_chunck_length,
              receive_state);
    // What is left is shorter than the next chunk and waits for more data. The rest of a dead
    // stream is dropped.
    if (receive_state != RECEIVE_DEAD && pos < length) {
        multi_log("Copy: next length is %d, available: %d", next_chunck_length, length - pos);
        partial.insert(partial.end(), bytes + pos, bytes + length);
    }
    // Closing waits until here so that the socket is not shut while the loop is still handing out
    // chunks.
    if (KellMultiplayerBezaras) {
        int kick = KellMultiplayerBezaras;
        KellMultiplayerBezaras = 0;
        multi_log("KellMultiplayerBezaras!!! %d, SuperVisor=%d", kick, SuperVisor);
        receive_state = RECEIVE_DEAD;
        partial.clear();
        if (SuperVisor) {
            // The connection to drop is found by my_id; the stored value merely says that it has
            // to go, which is why -1 serves for an unknown client.
            MultiKickClient(my_id, 10);
        } else {
            multi_log("Socket: Closing client (cleanup:%d)", 1);
            closed = true;
            if (socket) socket->Close();
        }
    }
}

void MultiPlayer::reject_peer(const char* why)
{
    multi_log("Invalid multiplayer chunck in state %d: %s, supervisor=%d", receive_state, why, SuperVisor);
    log_print(5, "Invalid multiplayer chunck in state %d: %s, supervisor=%d", receive_state, why, SuperVisor);
    if (SuperVisor) {
        // my_id 0 is the host itself; a client with an unknown id still gets closed.
        KellMultiplayerBezaras = my_id != 0 ? my_id : -1;
    } else {
        // The client notes a disconnection of its own with reason 11, using the same two variables
        // that a farewell from the host sets.
        disconnect_reason = 11;
        disconnect_received = 1;
        KellMultiplayerBezaras = 1;
    }
    receive_state = RECEIVE_DEAD;
    // Together with the dead state this ends the loop in receive_stream. handle_game_body sets
    // state and length back for a header before it checks anything, so a rejection there
    // overwrites those values and holds.
    next_chunck_length = 1 << 30; // nothing more is cut from this stream
}

void MultiPlayer::handle_chunk(const uint8_t* chunk, int length)
{
    // Any state other than waiting for a header means a body. A dead stream does not get this far,
    // because the loop in receive_stream stops first.
    if (receive_state == RECEIVE_GAME_HEADER)
        handle_game_header(chunk);
    else
        handle_game_body(chunk, length);
}

// Reads three 16-bit fields: type, a value and the sender. The value is a body length for some
// types and a reason or an id for others. There is no length check here; the caller must deliver a
// whole header.
void MultiPlayer::handle_game_header(const uint8_t* chunk)
{
    int16_t type = read_i16(chunk);
    int16_t value = read_i16(chunk + 2);
    int16_t from = read_i16(chunk + 4);
    multi_log("5, Receive game header type=%d hossz=%d", type, value);
    switch (type) {
    case CHUNK_DISCONNECT:
        disconnect_received = 1;
        disconnect_reason = value;
        multi_log("'You are disconnected' received during state 10, reason %d", value);
        return;
    case CHUNK_TICK_DATA:
    case CHUNK_FULL_TICK_DATA:
        // The length includes the 4 bytes of the tick number, so 4 is a tick without commands.
        // Smaller and negative values have to stop here, before they become next_chunck_length.
        if (value < 4) return reject_peer("tick chunk shorter than its tick");
        // Clients resend complete ticks only to a new host while the session reconnects;
        // at any other time a complete tick from a client would carry other empires' commands.
        if (type == CHUNK_FULL_TICK_DATA && SuperVisor && !Reconnecting)
            return reject_peer("complete tick sent to the host");
        chunk_length = value;
        chunk_from = from;
        chunk_type = type;
        next_chunck_length = value;
        receive_state = type == CHUNK_TICK_DATA ? RECEIVE_TICK_DATA : RECEIVE_FULL_TICK_DATA;
        return;
    case CHUNK_WAIT_STRING:
    case CHUNK_WAIT_VECTOR:
    case CHUNK_JOIN_MODIFY:
        if (SuperVisor) return reject_peer("host notice sent to the host");
        if (type == CHUNK_WAIT_STRING) multi_log("Received WAIT STRING header, length: %d", value);
        if (type == CHUNK_WAIT_VECTOR) multi_log("Received WAIT VECT header, length: %d", value);
        if (type == CHUNK_JOIN_MODIFY) multi_log("Received MultiJoinKi modify: %d", value);
        // The body handler reads these notices without checking their size again, so the length
        // must be settled here: a limit for the string, an exact match for the vector and the join
        // record.
        if (value < 1 || (type == CHUNK_WAIT_STRING && value > WAIT_STRING_MAX) ||
            (type == CHUNK_WAIT_VECTOR && value != MAX_PLAYER_EMPIRES + 1) ||
            (type == CHUNK_JOIN_MODIFY && value != static_cast<int>(sizeof(JoinModifyRecord))))
            return reject_peer("host notice of a wrong length");
        chunk_type = type;
        chunk_length = value;
        next_chunck_length = value;
        // For the notices the chunk type itself is the state, and handle_game_body compares
        // against the same constants. Their numbers must therefore differ from those of the
        // RECEIVE states.
        receive_state = type;
        return;
    case CHUNK_PING: {
        multi_log("Received PING from %d id:%d", from, value);
        // The id goes back in the length field, so the other end can match the answer to its ping.
        // No body follows and the state stays at the header.
        send_chunk(CHUNK_PONG, value, static_cast<int16_t>(EN), nullptr, 0);
        return;
    }
    case CHUNK_PONG:
        multi_log("Ping: Received PONG from %d id:%d", from, value);
        receive_pong(from, value);
        return;
    // The length of an unknown chunk cannot be known, so there is no way to find where the next
    // one starts.
    default: return reject_peer("unknown chunk type");
    }
}

void MultiPlayer::handle_game_body(const uint8_t* chunk, int length)
{
    int state = receive_state;
    // Set before the body is looked at, so that each plain return below leaves the stream ready
    // for the next header.
    receive_state = RECEIVE_GAME_HEADER;
    next_chunck_length = GAME_CHUNK_HEADER_SIZE;
    if (state == RECEIVE_TICK_DATA || state == RECEIVE_FULL_TICK_DATA) {
        int32_t tick = read_i32(chunk);
        multi_log_level(5, "Receive game body length=%d ido:%d", length, tick);
        int empire = 0;
        // A machine that is to become the host counts as one during a reconnect and checks its
        // peers in the same way.
        bool from_client = SuperVisor || (Reconnecting && SuperVisorLesz);
        if (from_client) {
            // The empire of a client's data is the one its connection plays, whatever the chunk says.
            empire = empire_of_client(my_id);
            if (empire == 0) return reject_peer("tick data from a connection that plays no empire");
            if (chunk_from != empire) return reject_peer("tick data sent in the name of another empire");
        }
        const uint8_t* data = chunk + 4;
        // 0 lifts the restriction to a single empire, which is needed for full ticks and for
        // anything coming from the host.
        int data_length = length - 4;
        // A full tick holds every empire's commands; a client's own packet only its own.
        int only_empire = from_client && state == RECEIVE_TICK_DATA ? empire : 0;
        // Checked before the tick window: malformed data costs the peer its connection even when
        // the tick is out of range, while well-formed data for such a tick is merely dropped.
        if (!validate_command_data(data, data_length, only_empire, tick)) return reject_peer("malformed command data");
        if (!tick_in_window(tick)) {
            multi_log("Tick data for unknown tick %d (running %d) from %d dropped", tick, Multi_ido, chunk_from);
            return;
        }
        // The packet points into the chunk, whose bytes last no longer than this call. On a client
        // the empire is 0, as the data comes from the host.
        GameDataPacket packet{static_cast<int16_t>(data_length), static_cast<int16_t>(empire), data};
        if (state == RECEIVE_TICK_DATA)
            receive_game_data(packet, tick);
        else
            receive_full_tick_data(packet, tick);
        return;
    }
    if (state == CHUNK_WAIT_STRING) {
        // strnlen stops at the chunk's end, so the text needs no terminator.
        wait_string.assign(reinterpret_cast<const char*>(chunk), strnlen(reinterpret_cast<const char*>(chunk), length));
        multi_log("Receiving WAIT STRING: %s", wait_string.c_str());
        return;
    }
    if (state == CHUNK_WAIT_VECTOR) {
        // Entry 0 is left alone, and any byte other than zero becomes 1.
        for (int e = 1; e <= MAX_PLAYER_EMPIRES; ++e) wait_vector[e] = chunk[e] ? 1 : 0;
        wait_vector_valid = 1;
        multi_log("Receiving WAIT VECT %d %d %d %d %d %d %d %d", wait_vector[1], wait_vector[2], wait_vector[3],
                  wait_vector[4], wait_vector[5], wait_vector[6], wait_vector[7], wait_vector[8]);
        return;
    }
    if (state == CHUNK_JOIN_MODIFY) {
        JoinModifyRecord join;
        std::memcpy(&join, chunk, sizeof join);
        // The terminators are forced because the texts are logged and copied as C strings,
        // whatever bytes arrived.
        join.name[sizeof join.name - 1] = 0;
        join.address[sizeof join.address - 1] = 0;
        // 0 is accepted: it leaves the player tables alone and just sets MultiPlayerJoinKi. Other
        // values index those tables, so they must lie within 1 to MAX_PLAYER_EMPIRES.
        if (join.player < 0 || join.player > MAX_PLAYER_EMPIRES) return reject_peer("join of no player empire");
        multi_log("Received ReceiveMultiJoinModify: %d (client id %d), (%s)", join.player, join.client_id, join.name);
        if (join.player != 0) {
            // The record's field sizes decide how much is copied, so they must not exceed the 50
            // and 11 bytes of the table rows.
            std::memcpy(player_addresses[join.player], join.address, sizeof join.address);
            std::memcpy(PlayerNames[join.player], join.name, sizeof join.name);
            lobby_portrait_owner[join.player] = join.picture;
            PlayerHanyasKliens[join.player] = join.client_id;
        }
        MultiPlayerJoinKi = join.player;
    }
}

// Lays out type, length field and sender as 16-bit values, then the body. A body length of 0 or
// less gives a bare header, and body may then be null.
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

// Returns the index in the list, or -1 when it is full; a refused connection is not stored and
// stays with the caller.
int add_host_connection(MultiPlayer* connection)
{
    if (MultiListNum >= MAX_CONNECTIONS) {
        multi_log("MultiList full: connection refused");
        return -1;
    }
    connection->list_index = static_cast<int16_t>(MultiListNum);
    MultiList[MultiListNum++] = connection;
    return connection->list_index;
}

// Looks for an empire other than the own one with PlayerKi 1 and this client id. 0 means none,
// which callers must test, as real empires start at 1.
int empire_of_client(int client_id)
{
    for (int e = 1; e <= std::min<int>(ProgramPlayers, MAX_PLAYER_EMPIRES); ++e)
        if (PlayerKi[e] == 1 && e != EN && PlayerHanyasKliens[e] == client_id) return e;
    return 0;
}

// Skips connections without a socket and returns null for an empire out of range.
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
        multi_log("Sending disconnection data to client %d, %d in list, can_send_newgame=%d", client_id, k,
                  c->can_send_newgame);
        // The buffer is zeroed, so the fields after type and reason go out as 0. How many bytes
        // are sent depends on whether the client can still be sent a new game.
        uint8_t bytes[8] = {};
        int16_t type = CHUNK_DISCONNECT, why = static_cast<int16_t>(reason);
        std::memcpy(bytes, &type, 2);
        std::memcpy(bytes + 2, &why, 2);
        // The result is ignored, since the connection is closed right afterwards either way.
        c->socket->SendData(c->can_send_newgame ? 8 : 6, bytes);
    }
    close_host_connections(client_id, 1);
}

// Closes the connections with this client id, or the whole list for -1.
void close_host_connections(int client_id, int cleanup)
{
    multi_log("Socket: Closing server");
    for (int k = 0; k < MultiListNum; ++k) {
        MultiPlayer* c = MultiList[k];
        if (!c || (client_id != -1 && c->my_id != client_id)) continue;
        // The connection stays in the list, closed: the lockstep wait drops its player.
        c->closed = true;
        if (c->socket) c->socket->Close();
    }
    (void)cleanup;
}

void dump_multiplayer_info()
{
    multi_log("Displaying Mulitplayer Info at %d:", Multi_ido);
    std::string lasts = "Lasts: ", sents = "Sents: ", ki = "PlayerKi: ", kliens = "PlayerHanyasKliens: ";
    char item[24];
    // Starts at 0 to show the unused entry as well; the clamp keeps a wrong player count from
    // reading past the tables.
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
}
