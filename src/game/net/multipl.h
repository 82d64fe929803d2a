// Multiplayer connections and the game chunk framing: 6-byte headers {type, length,
// sender} followed by the tick data and the control chunks of the lockstep exchange.
#pragma once
#include "gamestate/lockstep.h"
#include "net/allowance.h"
#include "net/peers.h"
#include "net/secret.h"
#include "platform/sock1.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// Little-endian fields of the wire.
inline int16_t read_wire_i16(const uint8_t* p)
{
    int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline int32_t read_wire_i32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Game chunk types.
enum NetChunkType : int16_t {
    CHUNK_TICK_DATA = 10,
    CHUNK_FULL_TICK_DATA = 21,
    CHUNK_WAIT_STRING = 30,
    CHUNK_WAIT_VECTOR = 31,
    CHUNK_JOIN_MODIFY = 32,
    CHUNK_PING = 40,
    CHUNK_PONG = 41,
    // A change of host: the new host's challenge to a reconnecting machine that named its id,
    // and that machine's answer (net/secret.h); each one chunk, of its fixed length.
    CHUNK_RECONNECT_CHALLENGE = 50,
    CHUNK_RECONNECT_ANSWER = 51,
    CHUNK_DISCONNECT = 99,
};
constexpr int GAME_CHUNK_HEADER_SIZE = 6;
constexpr int16_t HOST_NOTICE_SENDER = 13330; // sender field of the host's notices 30 to 32
constexpr int MAX_CONNECTIONS = 16;
constexpr int WAIT_STRING_MAX = 1000;

// Receive states: the hello, the lobby framing, then the game framing.
constexpr int RECEIVE_DEAD = -1;
constexpr int RECEIVE_HELLO = 0;
constexpr int RECEIVE_LOBBY_HEADER = 1;
constexpr int RECEIVE_LOBBY_BODY = 2;
constexpr int RECEIVE_GAME_HEADER = 10;
constexpr int RECEIVE_TICK_DATA = 11;
constexpr int RECEIVE_FULL_TICK_DATA = 13;
constexpr int RECEIVE_RECONNECT_CHALLENGE = 14;
constexpr int RECEIVE_RECONNECT_ANSWER = 15;

// The hello that opens every connection: the version text without its NUL, the framing that
// follows (0 lobby, 1 game) and, in the 10-byte form, a client id.
struct ConnectionData {
    char version[7];
    uint8_t game_framing;
    int16_t client_id;
};
static_assert(sizeof(ConnectionData) == 10);
constexpr int HELLO_SHORT_SIZE = 8;
constexpr int HELLO_LONG_SIZE = 10;
// The host's first hello to a client is the 10-byte form followed by the client's reconnect
// secret (net/secret.h). A reconnecting machine says the 10-byte form to the new host, which
// then challenges it (CHUNK_RECONNECT_CHALLENGE): the secret never leaves the machine again.
constexpr int HELLO_SECRET_SIZE = HELLO_LONG_SIZE + RECONNECT_SECRET_SIZE;
constexpr char PROGRAM_VERSION[] = "ZR2v1.2";
static_assert(sizeof PROGRAM_VERSION == 8);
constexpr int HOST_PORT = 5200;   // the host listens here
constexpr int CLIENT_PORT = 5201; // a client listens here for a new host

// Reasons of a disconnect chunk (and of the notice the main menu shows).
enum DisconnectReason : int {
    DISCONNECT_WAIT_KICK = 1,
    DISCONNECT_CONSOLE_KICK = 2,
    DISCONNECT_JOIN_LOCKED = 3,
    DISCONNECT_NO_ROOM = 5,
    DISCONNECT_JOIN_DROPPED = 8,
    DISCONNECT_RECONNECT_FAILED = 9,
    DISCONNECT_INVALID_CHUNK = 10,
    DISCONNECT_INVALID_FROM_HOST = 11,
    DISCONNECT_WRONG_VERSION = 12,
    DISCONNECT_LOBBY_LOST = 13,
    DISCONNECT_IRC_FAILED = 14,
    // Shown by the main menu only: joining found nobody at the address; hosting found the port taken.
    DISCONNECT_JOIN_FAILED = 15,
    DISCONNECT_HOST_FAILED = 16,
    // A join refused for a few seconds: a join from the same address ended without its player.
    DISCONNECT_JOINS_WAIT = 17,
};

// One received lobby message: [short tipus][int hossz][short who] then hossz bytes.
struct LobbyMessage {
    int16_t tipus = 0;
    int32_t hossz = 0;
    int16_t who = 0;
    std::vector<uint8_t> data;
};
constexpr int LOBBY_HEADER_SIZE = 8;
constexpr int LOBBY_QUEUE_LIMIT = 1000; // queued messages per connection; a flood beyond is dropped

struct JoinModifyRecord {
    int32_t player; // 0: the join was dropped
    char name[11];
    uint8_t padding1;
    int16_t client_id;
    int16_t picture;
    char address[50];
    uint8_t padding2[2];
};
static_assert(sizeof(JoinModifyRecord) == 72);
static_assert(offsetof(JoinModifyRecord, name) == 4);
static_assert(offsetof(JoinModifyRecord, client_id) == 16);
static_assert(offsetof(JoinModifyRecord, picture) == 18);
static_assert(offsetof(JoinModifyRecord, address) == 20);

// The host notes a client's dropped chat lines in the log at most once in this time (the
// chat allowance is its address's, net/peers.h).
constexpr int CHAT_DROP_NOTE_INTERVAL_MS = 10000;
// A kicked player's connection stays open this long at most for the reason to reach it.
constexpr uint32_t KICK_LINGER_MS = 5000;
// The system keeps this much at most of what the host sends a client: the rest waits in the
// connection, where it is counted and a kick can take it back.
constexpr int CLIENT_SEND_BUFFER = 65536;

// One connection to another machine; owns its socket.
class MultiPlayer : public SocketListener {
public:
    explicit MultiPlayer(std::unique_ptr<GameSocket> socket);
    ~MultiPlayer() override;
    MultiPlayer(const MultiPlayer&) = delete;
    MultiPlayer& operator=(const MultiPlayer&) = delete;

    void on_data_received(int length, const uint8_t* bytes) override { receive_stream(length, bytes); }
    void on_connection_closed() override;
    void on_clear() override { socket = nullptr; }
    // Its sends leave their trace within its address's allowance (and never while it is quiet).
    bool send_traced() override;

    // Cuts the byte stream into chunks; a chunk cut by a block boundary waits in the
    // partial buffer.
    void receive_stream(int length, const uint8_t* bytes);
    void flush_receive_at_game_start();
    bool has_socket() const { return socket && socket->is_connected(); }
    // Sends one game chunk; false when the socket is gone or the send failed.
    bool send_chunk(int16_t type, int16_t length_field, int16_t sender, const void* body, int body_length);
    // Sends one whole message (a chunk, a hello, a lobby message): the socket's SendData, with
    // the message's end remembered while it may still be taken back.
    int send_bytes(int count, const void* bytes);
    // Sends the disconnect chunk with the reason as the next whole message: what still waits
    // here behind the message under way is dropped. The connection's close then waits (at most
    // KICK_LINGER_MS) until the reason has gone out.
    void send_kick(int reason);
    // Closes the socket (after a kick, once the reason has gone out).
    void close_socket();
    // Sends the hello: 8 bytes, or 10 with the client id, or with the id and `secret` after it.
    bool send_hello(bool game_framing, int client_id, bool with_id, const ReconnectSecret* secret = nullptr);
    // The first queued lobby message of the type: copied into the buffer (at most `capacity`
    // bytes; a longer body is refused and stays queued) or handed over.
    bool take_newgame_message(int tipus, int16_t& who, void* buffer, int capacity, int* length);
    bool take_lobby_message_buffer(int tipus, int16_t& who, std::vector<uint8_t>& data);

    GameSocket* socket = nullptr;
    std::vector<uint8_t> partial; // bytes of the next chunk held so far
    int receive_state = RECEIVE_HELLO;
    int can_send_newgame = 1;
    std::vector<LobbyMessage> newgame_buf; // received lobby messages in arrival order
    LobbyMessage incoming;                 // the message whose body is awaited
    int next_chunck_length = GAME_CHUNK_HEADER_SIZE;
    int marked_for_deletion = 0;
    int16_t my_id = 0;
    int eat_my_id = 0;
    // It came back to this new host by a reconnect hello: its resent ticks may come after the
    // change of host is over (the last hello ends the wait).
    bool resends_ticks = false;
    int32_t resend_until = 0; // the last tick it may resend as it sent it to the old host
    int16_t list_index = -1;
    int16_t chunk_from = 0;
    int16_t chunk_length = 0;
    bool closed = false; // the socket closed; the game treats the connection as gone
    std::string peer_address; // host side: the dotted address the client connected from
    // Host side: accepted, the client's hello not yet received (since `accepted_at`, ms).
    void await_hello(uint32_t now)
    {
        awaiting_hello_ = true;
        accepted_at = now;
    }
    bool awaits_hello() const { return awaiting_hello_ && !closed; }
    uint32_t accepted_at = 0;
    ReconnectKey reconnect_key{}; // host side: the key of the secret this client was given
    bool owned_by_session = false; // the session made it and deletes it (else a test or tool owns it)
    // What its address may do (chat, trace): the address's record on the host; a record of its
    // own for a connection a tool or test made.
    std::shared_ptr<PeerRecord> peer;
    PeerRecord& peer_of();
    // It came when its address had used up its connection trace: nothing of it is logged until
    // its hello makes it a player.
    bool quiet = false;
    // Holds no player yet: no hello, or a reconnect that has not named itself.
    bool waiting() const { return !closed && (awaiting_hello_ || (eat_my_id == 1 && my_id < 0)); }

    // The connection is to a client: this machine hosts, or becomes the host.
    bool host_side() const;
    // A client's connection to a would-be new host until that host has hosted: said its hello,
    // challenged this machine, and sent the first ticks. A refusal, a wrong hello or any chunk
    // refused meanwhile ends this connection alone (the next candidate is tried), not the
    // session.
    bool on_trial = false;
    bool trial_hello_seen = false; // the would-be host's hello came
    bool trial_answered = false;   // and this machine answered its challenge

private:
    void handle_chunk(const uint8_t* chunk, int length);
    void handle_hello(const uint8_t* chunk, int length);
    void handle_lobby_header(const uint8_t* chunk);
    void handle_lobby_body(const uint8_t* chunk, int length);
    void handle_game_header(const uint8_t* chunk);
    void handle_game_body(const uint8_t* chunk, int length);
    // A disconnect chunk: the host's reason on a client; from a client it is refused.
    void take_disconnect(int state, int reason);
    // The would-be new host's challenge: this machine answers it with its secret's signature.
    void answer_challenge(const uint8_t* challenge);
    // The reconnecting machine's answer: the id it named is taken when the answer is that
    // player's (a reconnect hello, a new host's side).
    void take_answer(const uint8_t* answer);
    // The player empire the reconnect hello's id names, checked as the id is taken: 0 (and the
    // peer rejected) when it names nobody of this game, a player at another address, or one
    // another connection has.
    int reconnecting_player(int client_id);
    // The would-be new host refused this connection or answered it wrongly.
    void end_trial(const char* why);
    // Drops this connection's peer after a chunk that no honest machine sends.
    void reject_peer(const char* why, int reason = DISCONNECT_INVALID_CHUNK);
    // Host side: the lobby header is of a chat line over the client's allowance (counted in it).
    bool over_chat_allowance(const uint8_t* header);
    // Counts a chat line dropped over the allowance; the log has the count now and then.
    void note_chat_line_skipped(uint32_t now);
    bool skip_chat_line_ = false; // the lobby body awaited is a chat line over the allowance
    bool flooding_chat_ = false;  // the last lobby message was such a line
    uint32_t chat_lines_skipped_ = 0; // since the last note
    Allowance chat_skip_notes_{1, CHAT_DROP_NOTE_INTERVAL_MS};
    int kick_reason_ = DISCONNECT_INVALID_CHUNK;
    // The bytes the system has taken of all given to the socket.
    uint64_t bytes_handed_on();
    bool awaiting_hello_ = false;
    uint64_t given_ = 0;                 // bytes given to the socket in all
    std::deque<uint64_t> message_ends_;  // where the messages given end, of those not all gone
    uint64_t last_handed_end_ = 0;       // the end of the last message the system took whole
    bool linger_on_close_ = false;
    // A new host's side of a reconnect: the id the hello named and the challenge sent for it.
    int16_t claimed_id_ = -1;
    ReconnectChallenge challenge_{};
    bool awaiting_answer_ = false;
    std::unique_ptr<GameSocket> owned_socket_;
};

extern MultiPlayer* MultiList[MAX_CONNECTIONS]; // host: one per client
extern int MultiListNum;                        // one past the highest used entry
extern MultiPlayer* MultiServer;                // client: its connection to the host
extern uint8_t disconnect_received;
extern int32_t disconnect_reason;
extern int32_t KellMultiplayerBezaras; // close after the received block: host the client id, client 1
extern uint8_t Reconnecting;
extern uint8_t SuperVisorLesz; // this client becomes the new host
extern uint8_t session_active;

// Lobby tables per player empire.
extern char PlayerNames[MAX_EMPIRES + 1][11];
extern char player_addresses[MAX_PLAYER_EMPIRES + 1][50];
extern int16_t lobby_portrait_owner[MAX_PLAYER_EMPIRES + 1];

// Adds a connection to MultiList (host) in its first empty entry; returns the index or -1
// when the list is full.
int add_host_connection(MultiPlayer* connection);
// The first empty entry of MultiList; -1 when every one holds a connection.
int free_host_entry();
// The connection (host side) whose client plays the empire; null when none is live.
MultiPlayer* find_client_connection(int empire);
// The player empire of a client id (host side); 0 when no human player has it.
int empire_of_client(int client_id);
// Builds a game chunk: header then body.
std::vector<uint8_t> build_game_chunk(int16_t type, int16_t length_field, int16_t sender, const void* body,
                                      int body_length);
void MultiKickClient(int client_id, int reason);
void close_host_connections(int client_id, int cleanup);
void dump_multiplayer_info();

extern int16_t next_client_id; // the next id the host hands out
extern bool receive_lock;       // a connection's receive runs

// The lockstep's join tick: the host sends the joining player the game state (start.cpp).
void send_game_state_to_joining_client();

// The loop's network hooks. The socket poll itself is the socket layer's (poll_sockets).
// True while a received game state is handled (the rest of the frame's update is skipped).
bool socket_layer_busy();
// Deletes the connections that closed in the lobby (host) and a lost host connection.
void close_all_connections();
void wait_for_all_acks();
void count_down_ack_wait();
void send_ping();
void wait_for_slow_players();
bool not_waiting_for_players();
void update_wait_screen();
void draw_wait_screen_texts();
// The slow-player wait panels, drawn first by the top bar's status line.
void draw_wait_screen();
