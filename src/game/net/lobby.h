// Lobby messages: the typed, length-prefixed blocks the machines exchange on the set-up
// screen and while a player joins a running game, their transport (send, queue, take) and
// the dispatcher that applies them.
//
// Peers are untrusted. Every type has a body size (or a cap); the host writes `who` from the
// connection and passes on only chat; a client takes the host's types only with `who` 0;
// a settings record is checked whole before any of it is applied.
#pragma once
#include "net/multipl.h"

#include <cstdint>
#include <string>
#include <vector>

enum LobbyMessageType : int16_t {
    LOBBY_CHAT = 1,
    LOBBY_SETTINGS = 2,
    LOBBY_START = 3,
    LOBBY_START_COMING = 4,
    LOBBY_LEAVE = 5,
    LOBBY_RACE = 6,
    LOBBY_START_ACK = 7,
    LOBBY_SLOT = 8,
    LOBBY_NAME = 9,
    LOBBY_PORTRAIT = 10,
    LOBBY_GAME_STATE = 30,
    LOBBY_JOIN_REQUEST = 31,
    LOBBY_JOIN_ACCEPTED = 32,
    LOBBY_JOIN_READY = 33,
    LOBBY_ADDRESSES = 141,
};

constexpr int LOBBY_CHAT_MAX = 200;
constexpr int LOBBY_SETTINGS_SIZE = 660;
constexpr int LOBBY_ADDRESSES_SIZE = 400;
constexpr int LOBBY_PORTRAIT_MAX = 2 + (1 << 20);
constexpr int LOBBY_GAME_STATE_MAX = 8 + (32 << 20);
constexpr int PLAYER_NAME_SIZE = 11;

// ---- lobby.cpp: what a peer may send ----------------------------------------------------

// The body length a header announces is that type's size (or within its cap); unknown types
// up to a small cap (their bodies are read and dropped).
bool lobby_body_size_ok(int tipus, int32_t hossz);
// Null when the received message may be queued here, else why it is dropped.
const char* lobby_message_refused(const LobbyMessage& message, bool host);

// ---- lobby.cpp: transport -----------------------------------------------------------------

// Recipient: a client id or -1 for all (on a client everything goes to the host).
void Newgame_send(int tipus, int who, int hossz, const void* data, int recipient);
// The first queued message of the type from another machine; a body longer than `capacity`
// is dropped with a log line and false.
bool newgame_get(int tipus, int16_t& who, void* buffer, int capacity, int* length);
bool newgame_get_buffer(int tipus, int16_t& who, std::vector<uint8_t>& data);
int newgame_pending_count();
void send_chat_line(const char* text);
int16_t my_client_id();
int clear_can_send_newgame(int empire);

// ---- lobby.cpp: lobby state -------------------------------------------------------------

extern int32_t ProgramMode;
extern int32_t ProgramGalaxyShape;
extern int16_t ready_marks[MAX_PLAYER_EMPIRES + 1];
extern uint8_t start_acks[MAX_PLAYER_EMPIRES + 1];
extern int32_t StartRejoinMode;    // the host's game ran when the last settings came
extern uint8_t StartNowStarting;   // the start handshake runs
extern int32_t lobby_start_seed;   // the seed of the host's START
extern uint8_t lobby_start_received;
extern int32_t JoiningPlayerReady;
extern uint8_t own_name_sent;
extern char lobby_player_name[PLAYER_NAME_SIZE]; // this machine's player name setting

struct LobbyLogLine {
    std::string text;
    int colour = 0;
};
constexpr int LOBBY_LOG_LINES = 30;
constexpr int LOBBY_LOG_LINE_CHARS = 99;
extern std::vector<LobbyLogLine> lobby_log; // oldest first, at most LOBBY_LOG_LINES
// Keeps at most 99 characters without one trailing line feed and carriage return; the 31st
// line drops the oldest.
void add_lobby_log_line(const std::string& text, int colour);

// ---- lobby.cpp: settings and the dispatcher ---------------------------------------------

// Packs the settings record (660 bytes) as the host sends it.
std::vector<uint8_t> pack_lobby_settings();
// Checks a received record whole; false with a log line when any field is out of range.
bool lobby_settings_valid(const uint8_t* record);
void send_lobby_settings();
// Applies every queued message, type by type, oldest first.
void handle_lobby_message();
// Resets the lobby state for a new lobby.
void reset_lobby_state();

// ---- lobby.cpp: clients coming and going ----------------------------------------------

// The host gives a client that connects to the lobby a slot and a portrait position, or
// refuses it (reason 4 while the start runs, 5 when nothing is free). Players behind one
// address (a LAN party behind one router) may take every place: what keeps strangers from
// filling the lobby is what their connections do (hellos in time, the chat allowance), and the
// host's player sees who is there before starting.
void on_client_connecting(int who, const char* address, const ReconnectKey* key = nullptr);
// The host gives a client that connects to a running game an empire the computer plays (none
// while another join is under way, reason 6, or while new joins from its address wait, reason
// 17; `waited`: it waited for the join in turn, and the bar is not its own).
void on_client_joining(int who, const char* address, const ReconnectKey* key = nullptr, bool waited = false);
// The joining player in `slot` accepted the settings: the game stops at the join tick, ten
// ticks on, every machine told by command 2.
void lock_join(int slot);
// A lobby connection broke: the host hands the slot to the computer; a client leaves.
void on_player_left_lobby(int who);
void reset_game_setup_defaults();
// Swaps two slots' players: control, participation, name, client, address and marks.
void swap_lobby_slots(int a, int b);
void pick_computer_player_slots();

// ---- lobby.cpp: leaving ---------------------------------------------------------------

// A client's session ended inside its receive (wrong version, no room, invalid chunk, the
// host lost): the connection is closed and deleted later; the player goes back to the IRC
// lobby when the session was found there, else to the main menu, which shows the reason.
void leave_lobby_session();
