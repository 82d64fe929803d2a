// Network sessions: the host's listener and a client's connect, accepting connections,
// entering and leaving the lobby. The connections a session makes are its own; closed ones
// are deleted by the next frame's clean-up, never inside their own callbacks.
#pragma once
#include "net/multipl.h"

#include <cstdint>
#include <memory>
#include <string>

constexpr int LOCAL_ADDRESS_LIMIT = 14;

extern NetSocket* listening_socket; // 5200 on the host, 5201 on a client
extern char local_addresses[LOCAL_ADDRESS_LIMIT + 1][16]; // dotted texts, then an empty one
extern char local_host_name[256];
extern int32_t reconnect_count;
extern uint8_t connect_in_progress; // a client's connect waits for its answer

// Routes the socket layer's log lines and accepted connections to this layer.
void install_socket_hooks();
// Closes the connection now and deletes it at the next clean-up (when the session made it).
void retire_connection(MultiPlayer* c);
// The host's list forgets its closed connections (deleted at the next clean-up): a place a
// connection held is free once it closed, in the lobby and in a running game alike.
void forget_closed_connections();
// The network's screen changes: the screen and a pending change, with any screen request
// dropped, so that the screen is entered once and no other one after it.
void switch_screen_now(int screen);

void accept_connection(std::unique_ptr<NetSocket> socket);
// The same for any socket, with the peer's dotted address (regnum only names it in the log).
void accept_peer(std::unique_ptr<GameSocket> socket, const std::string& address, int regnum = -1);
// The host's answer to a client's hello: a slot in the lobby, a join in a running game.
void welcome_client(MultiPlayer* c);
// Connections that say hello while another join is under way wait for it in turn: at most
// JOIN_QUEUE_LIMIT, JOIN_QUEUE_PER_ADDRESS of them from one address (more are refused with reason
// 6). A joiner that is not ready yields the join JOIN_CONTENDED_MS after another came to wait:
// one that holds the join without getting ready keeps nobody out, players behind its address
// included, for more than a few seconds.
constexpr int JOIN_QUEUE_LIMIT = 4;
constexpr int JOIN_QUEUE_PER_ADDRESS = 2;
constexpr int32_t JOIN_CONTENDED_MS = 5000;
// A new session, or a test, starts with nobody waiting for a join.
void forget_join_queue();
// A connection that has not said hello this long after it was accepted is closed (tests may
// shorten it).
constexpr int32_t HELLO_TIME_LIMIT_MS = 5000;
extern int32_t hello_time_limit_ms;
// A joiner holds the one join there is until it accepts the settings (the game stops at the
// join only after that): it may take as long as a seated player may be silent, and no longer.
constexpr int32_t JOIN_READY_LIMIT_MS = 30000;
// Closes the host's connections whose hello is overdue at `now` (platform clock, ms), drops
// the join of a joiner not ready within its limit (or within JOIN_CONTENDED_MS of another's
// coming), and gives the join to the first that waits for it.
void close_silent_connections(uint32_t now);
// Result 0 success, 2 listener not created, 3 not bound, 4 not listening, 5 connect failed
// (error: the socket's last error). The connect waits `timeout_ms` at most.
bool MultiConnectClient(const char* name, bool open_listener, int& result, int& error, int timeout_ms = 4000);
void close_client_connection(int cleanup);
// 0 success, 2 socket not created, 3 not bound to 5200, 4 not listening.
int open_host_socket(int& error);
void LogonStartScreen(int host, int network);
// A client's connection to the host closed during a game. The change of host runs at the
// next clean-up (serve_lost_host), outside the socket poll: the machines left agree on the
// lowest human empire as the new host, the others reconnect to its 5201 and it takes out
// those who did not come back within 10 s; a machine left alone goes on as the host, the old
// host's empire played by the computer. A new host that does not host (refuses, says nothing,
// or sends no ticks after its hello) is given up by every machine alike and the next lowest
// human empire is tried; a machine that reaches none of the others, or becomes the new host
// and sees none of them come back, ends the session with reason 9.
void on_host_lost(MultiPlayer* old);
void serve_lost_host();
extern int32_t my_id_eat_count; // 1 plus the client ids the new host took from reconnect hellos
// Each candidate for the new host has a time of its own, the same on every machine counted
// from when the host was lost: candidate k (from 0) is given up at k + 1 times this if it has
// not hosted by then, so every machine moves on to the next one at once whether the candidate
// refused it at once, held it silent, or answered some machines and not others. It holds
// three connects of a second's pause and up to 4 s each, the candidate's wait for the others
// (10 s) and its first ticks.
constexpr int RECONNECT_CANDIDATE_MS = 20000;
// The new host's hello and challenge come as it accepts, or once its own connect to an
// earlier candidate has ended (4 s at most).
constexpr int NEW_HOST_HELLO_LIMIT_MS = 5000;
// Whether a connection to this new host's 5201 comes from where a player of the game is.
bool is_reconnect_address(const char* address);

// Set when every machine reconnected to this new host (flag 1 of WaitForFlag).
extern uint8_t reconnect_done;
// Waits up to `milliseconds` for flag `flag` (1 reconnect_done; 2 nothing sets it: a plain
// pause) with the sockets served; returns 1 when the flag was set, else 0. Flag 1 running
// out tells the player that someone did not reconnect.
int WaitForFlag(int milliseconds, int flag);

// Connects to the game at the address as a client (reconnecting host included); false with
// the socket layer's result and error values when it fails.
bool connect_to_host(const char* address, int& result, int& error);
// Leaves the running game or lobby (clears game_running).
void ExitToMainScreen();
// Leaving the start lobby back to the IRC lobby: the IRC connection and Winsock stay up.
void ExitToIrc();

