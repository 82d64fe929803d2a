// Opening and closing network sessions: the host's listener, a client's connect, accepting
// connections, entering and leaving the lobby, and the deferred deletion of connections.
#include "net/session.h"

#include "net/irccon.h"
#include "net/lan.h"
#include "net/lobby.h"
#include "net/waitscreen.h"
#include "base/switches.h"
#include "gamestate/galaxy.h"
#include "gamestate/lockstep.h"
#include "gamestate/notices.h"
#include "info/tutorial.h"
#include "base/options.h"
#include "base/routines.h"
#include "base/screen_state.h"
#include "platform/clock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <arpa/inet.h>
#include <poll.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

NetSocket* listening_socket = nullptr;
uint8_t connect_in_progress = 0;
char local_addresses[LOCAL_ADDRESS_LIMIT + 1][16] = {};
char local_host_name[256] = {};
int32_t reconnect_count = 0;
int32_t hello_time_limit_ms = HELLO_TIME_LIMIT_MS;

namespace {

std::vector<MultiPlayer*> retired; // closed connections deleted at the next clean-up

constexpr char ACCEPT_LINE[] = "Socket: new connection accepted";
bool accept_line_untraced = false; // the socket layer's line after an accept that left no trace

void route_socket_log(const char* line)
{
    // The socket layer writes its accept line once the connection is handed over.
    if (accept_line_untraced && std::strcmp(line, ACCEPT_LINE) == 0) {
        accept_line_untraced = false;
        return;
    }
    multi_log("%s", line);
}

// Connections from the address that hold no player yet.
int waiting_from(const std::string& address)
{
    int n = 0;
    for (int k = 0; k < MultiListNum; ++k)
        if (MultiList[k] && MultiList[k]->waiting() && MultiList[k]->peer_address == address) ++n;
    return n;
}

// Players of the game whose machine is at the address (this machine's own excepted): as many
// may reconnect from there at once.
int players_at(const std::string& address)
{
    int n = 0;
    for (int e = 1; e <= std::clamp<int>(ProgramPlayers, 0, MAX_PLAYER_EMPIRES); ++e)
        n += e != EN && PlayerKi[e] == 1 && PlayerHanyasKliens[e] >= 1 &&
             std::strncmp(player_addresses[e], address.c_str(), sizeof player_addresses[e]) == 0;
    return n;
}

void close_listening_socket()
{
    if (!listening_socket) return;
    multi_log("Socket: Closing listening one");
    delete listening_socket;
    listening_socket = nullptr;
}

// A connection the session made: it owns it from here on.
MultiPlayer* make_connection(std::unique_ptr<GameSocket> socket)
{
    auto* c = new MultiPlayer(std::move(socket));
    c->owned_by_session = true;
    return c;
}

// ---- the one join at a time ----

// Connections that said hello while another join was under way, in the order they came.
struct JoinWait {
    int16_t id;
};
std::vector<JoinWait> join_queue;
uint32_t join_started_at = 0;      // the join under way began (its joiner was given the empire)
uint32_t join_contended_since = 0; // someone waits behind the join under way; 0 nobody

MultiPlayer* live_connection(int16_t id)
{
    for (int k = 0; k < MultiListNum; ++k)
        if (MultiList[k] && MultiList[k]->has_socket() && !MultiList[k]->closed && MultiList[k]->my_id == id)
            return MultiList[k];
    return nullptr;
}

bool join_under_way() { return MultiPlayer_ClientJoinNo != 0 || MultiPlayer_JoinLock != 0; }
// The joiner accepted the settings (the game stops at its join), or the join is over already.
bool join_past_readiness() { return JoiningPlayerReady || MultiPlayer_JoinLockUnlocked; }

void start_join(MultiPlayer* c, uint32_t now, bool waited)
{
    on_client_joining(c->my_id, c->peer_address.c_str(), &c->reconnect_key, waited);
    HandleSendFullData(); // what waits for the others goes before the join holds the game
    const int slot = MultiPlayer_ClientJoinNo;
    if (slot >= 1 && slot <= MAX_PLAYER_EMPIRES && PlayerHanyasKliens[slot] == c->my_id) {
        join_started_at = now;
        join_contended_since = 0;
    }
}

// A connection that comes while a join is under way waits for it in turn; false when there is
// no room (or its address has its share of the queue already).
bool queue_for_join(MultiPlayer* c, uint32_t now)
{
    int from_there = 0;
    for (const JoinWait& w : join_queue)
        if (MultiPlayer* other = live_connection(w.id); other && other->peer_address == c->peer_address) ++from_there;
    if (static_cast<int>(join_queue.size()) >= JOIN_QUEUE_LIMIT || from_there >= JOIN_QUEUE_PER_ADDRESS) return false;
    join_queue.push_back({c->my_id});
    if (!join_past_readiness() && join_contended_since == 0) join_contended_since = now;
    multi_log("Client %d (%s) waits for the join under way (%d waiting)", c->my_id, c->peer_address.c_str(),
              static_cast<int>(join_queue.size()));
    return true;
}

// The joiner under way does not get ready: it goes, and new joins from its address wait a
// few seconds.
void drop_join_under_way(const char* why, int32_t ms)
{
    const int slot = MultiPlayer_ClientJoinNo;
    const int16_t id = PlayerHanyasKliens[slot];
    MultiPlayer* c = live_connection(id);
    multi_log("Joining player %d (%s) %s %d ms: join dropped", slot, c ? c->peer_address.c_str() : "", why, ms);
    if (c) bar_joins(c->peer_of(), platform::tick_count());
    release_join_of(id);
    MultiKickClient(id, DISCONNECT_JOIN_DROPPED);
}

// A joiner holds the one join there is until it accepts the settings: one that never does is
// dropped when its time is up, or a few seconds after another comes to join. Then the first that
// waits gets the join.
void serve_joins(uint32_t now)
{
    if (!game_running) return;
    join_queue.erase(std::remove_if(join_queue.begin(), join_queue.end(),
                                    [](const JoinWait& w) { return !live_connection(w.id); }),
                     join_queue.end());
    const int slot = MultiPlayer_ClientJoinNo;
    if (slot >= 1 && slot <= MAX_PLAYER_EMPIRES && !join_past_readiness()) {
        if (!join_queue.empty() && join_contended_since == 0) join_contended_since = now;
        if (now - join_started_at > static_cast<uint32_t>(JOIN_READY_LIMIT_MS))
            drop_join_under_way("not ready in", JOIN_READY_LIMIT_MS);
        else if (join_contended_since != 0 && now - join_contended_since > static_cast<uint32_t>(JOIN_CONTENDED_MS))
            drop_join_under_way("not ready while others wait to join, in", JOIN_CONTENDED_MS);
    }
    if (join_under_way() || join_queue.empty()) return;
    MultiPlayer* next = live_connection(join_queue.front().id);
    join_queue.erase(join_queue.begin());
    multi_log("Client %d (%s) gets the join it waited for", next->my_id, next->peer_address.c_str());
    start_join(next, now, true);
}

void retire_server_connection()
{
    if (!MultiServer) {
        multi_log("Socket: ... but failed");
        return;
    }
    retire_connection(MultiServer);
    MultiServer = nullptr;
}

} // namespace

void install_socket_hooks()
{
    socket_log_hook = route_socket_log;
    accept_connection_hook = accept_connection;
}

void retire_connection(MultiPlayer* c)
{
    if (!c) return;
    c->closed = true;
    c->close_socket();
    if (!c->owned_by_session) return; // a test or tool owns it
    if (std::find(retired.begin(), retired.end(), c) == retired.end()) retired.push_back(c);
}

bool socket_layer_busy() { return socket_frame_skip; }

void switch_screen_now(int screen)
{
    requested_screen = 0;
    current_screen = screen;
    screen_change_pending = 1;
}

void forget_closed_connections()
{
    for (int k = 0; k < MultiListNum; ++k) {
        MultiPlayer* c = MultiList[k];
        if (!c || c->has_socket()) continue;
        QuietScope quiet(c->quiet);
        multi_log("MultiPlayer deleted, No. %d", k);
        MultiList[k] = nullptr;
        retire_connection(c);
    }
    while (MultiListNum > 0 && !MultiList[MultiListNum - 1]) --MultiListNum;
}

void close_all_connections()
{
    if (session_active) {
        for (int k = 0; k < MultiListNum; ++k) {
            MultiPlayer* c = MultiList[k];
            if (!c || !c->marked_for_deletion) continue;
            QuietScope quiet(c->quiet);
            multi_log("MultiPlayer deleted, No. %d", k);
            MultiList[k] = nullptr;
            retire_connection(c);
        }
        while (MultiListNum > 0 && !MultiList[MultiListNum - 1]) --MultiListNum;
    }
    // In a running game too: a closed connection's player was taken out when it closed (or is
    // by the lockstep's wait), and its place is free for the next.
    if (SuperVisor || SuperVisorLesz) forget_closed_connections();
    if (MultiServer && MultiServer->marked_for_deletion) retire_server_connection();
    close_silent_connections(platform::tick_count());
    if (receive_lock) return; // never under a connection's own receive
    serve_lost_host(); // the change of host runs here, outside the socket poll
    std::vector<MultiPlayer*> doomed;
    doomed.swap(retired);
    for (MultiPlayer* c : doomed) delete c;
}

// ---- accepting and connecting ----

void accept_connection(std::unique_ptr<NetSocket> socket)
{
    std::string address;
    int port = 0;
    socket->get_peer_address(address, port);
    socket->limit_send_buffer(CLIENT_SEND_BUFFER);
    const int regnum = socket->regnum;
    accept_peer(std::move(socket), address, regnum);
}

void accept_peer(std::unique_ptr<GameSocket> socket, const std::string& address, int regnum)
{
    const uint32_t now = platform::tick_count();
    std::shared_ptr<PeerRecord> peer = peer_record(address, now);
    // What one address's connections leave in the log is bounded like its chunks.
    const bool quiet = !trace_connection(*peer, now);
    QuietScope quiet_scope(quiet);
    accept_line_untraced = quiet;
    // A refused connection is closed here, with the trace muted or not.
    auto refuse = [&](const char* why) {
        std::optional<LogUnmuted> shown;
        if (quiet && trace_refusal(*peer, now)) shown.emplace();
        multi_log("Connection from %s refused: %s", address.c_str(), why);
        socket.reset();
        note_untraced(*peer, now);
    };
    multi_log("New connection accepted: sv:%d svlesz:%d, gamestart:%d recon:%d", SuperVisor, SuperVisorLesz,
              game_running, Reconnecting);
    dump_multiplayer_info();
    // The places of closed connections are free at once: a new host's wait runs no frames.
    forget_closed_connections();
    if (!SuperVisor) {
        // A client's 5201 listener takes a reconnecting machine only during a change of host.
        if (!game_running) return socket.reset();
        if (!Reconnecting) multi_log("not in Reconnecting state!");
        if (!SuperVisorLesz) multi_log("I'm wouldn't be SuperVisor!");
        if (!Reconnecting || !SuperVisorLesz) return socket.reset();
        if (!is_reconnect_address(address.c_str())) {
            multi_log("Reconnecting connection from %s refused: no player of this game is there", address.c_str());
            return socket.reset();
        }
        // As many reconnect at once from an address as there are players there.
        if (waiting_from(address) >= players_at(address))
            return refuse("as many of its connections as it has players wait to name themselves");
        if (free_host_entry() < 0) {
            multi_log("MultiList full: connection refused");
            return socket.reset();
        }
        multi_log("Client reconnecting to me.");
        ++reconnect_count;
        MultiPlayer* c = make_connection(std::move(socket));
        c->my_id = -1;
        c->eat_my_id = 1;
        c->can_send_newgame = 0;
        c->peer_address = address;
        c->peer = peer;
        c->quiet = quiet;
        add_host_connection(c);
        multi_log("Set eat_my_id to 1 of %d", regnum);
        c->send_hello(true, 0, false);
        multi_log("Sending re-connection data...");
        return;
    }
    if (waiting_from(address) >= WAITING_PER_ADDRESS) return refuse("its connections wait for their hellos");
    if (free_host_entry() < 0) {
        multi_log("MultiList full: connection refused");
        return socket.reset();
    }
    if (game_running && MultiPlayer_JoinLock) {
        multi_log("Client tried to join during accept new player");
        // A fresh client reads the host's first hello whole before anything else: the refusal
        // takes that hello's size.
        uint8_t refusal[HELLO_SECRET_SIZE] = {};
        int16_t type = CHUNK_DISCONNECT, reason = DISCONNECT_JOIN_LOCKED;
        std::memcpy(refusal, &type, 2);
        std::memcpy(refusal + 2, &reason, 2);
        socket->SendData(sizeof refusal, refusal);
        return socket.reset();
    }
    if (Reconnecting) multi_log("in Reconnecting state!");
    // In a running game a connection does not restart the lockstep's wait: anyone connecting
    // again and again would hold off the slow-player screen and the drop of a silent player.
    if (!game_running) lockstep_recheck = 1;
    MultiPlayer* c = make_connection(std::move(socket));
    c->peer = peer;
    c->quiet = quiet;
    add_host_connection(c);
    int id = next_client_id;
    for (int e = 1; e <= std::clamp<int>(ProgramPlayers, 0, MAX_PLAYER_EMPIRES); ++e)
        id = std::max(id, PlayerHanyasKliens[e] + 1);
    c->my_id = static_cast<int16_t>(id);
    next_client_id = static_cast<int16_t>(id + 1);
    c->peer_address = address;
    const ReconnectSecret secret = new_reconnect_secret();
    c->reconnect_key = reconnect_key_of(secret);
    bool sent = c->send_hello(false, id, true, &secret);
    multi_log(game_running ? "Sending connection data... (3)" : "Sending connection data... (2)");
    // The slot or the join waits for the client's hello: a connection that says nothing holds
    // neither, and is closed when its time runs out.
    if (sent) c->await_hello(platform::tick_count());
}

void welcome_client(MultiPlayer* c)
{
    if (!game_running) return on_client_connecting(c->my_id, c->peer_address.c_str(), &c->reconnect_key);
    const uint32_t now = platform::tick_count();
    if (joins_barred(c->peer_of(), now)) {
        multi_log("Join of %d from %s refused: joins from there wait", c->my_id, c->peer_address.c_str());
        return MultiKickClient(c->my_id, DISCONNECT_JOINS_WAIT);
    }
    if (join_under_way() || !join_queue.empty()) {
        if (!queue_for_join(c, now)) MultiKickClient(c->my_id, 6);
        return;
    }
    start_join(c, now, false);
}

void forget_join_queue()
{
    join_queue.clear();
    join_contended_since = 0;
}

void close_silent_connections(uint32_t now)
{
    if (!SuperVisor) return;
    for (int k = 0; k < MultiListNum; ++k) {
        MultiPlayer* c = MultiList[k];
        if (!c || !c->awaits_hello() || now - c->accepted_at < static_cast<uint32_t>(std::max(hello_time_limit_ms, 0)))
            continue;
        QuietScope quiet(c->quiet);
        multi_log("No hello from %d (%s) in %d ms: connection closed", c->my_id, c->peer_address.c_str(),
                  hello_time_limit_ms);
        MultiList[k] = nullptr;
        retire_connection(c);
    }
    while (MultiListNum > 0 && !MultiList[MultiListNum - 1]) --MultiListNum;
    serve_joins(now);
}

bool MultiConnectClient(const char* name, bool open_listener, int& result, int& error, int timeout_ms)
{
    multi_log("MultiConnectClient to %s (open_listen:%d)", name ? name : "", open_listener ? 1 : 0);
    install_socket_hooks();
    SuperVisor = 0;
    result = error = 0;
    auto socket = std::make_unique<NetSocket>();
    NetSocket* raw = socket.get();
    MultiServer = make_connection(std::move(socket));
    connect_in_progress = 1;
    bool connected = raw->connect_socket(name ? name : "", open_listener ? HOST_PORT : CLIENT_PORT, timeout_ms);
    connect_in_progress = 0;
    if (!connected) {
        result = 5;
        error = raw->last_error;
        return false;
    }
    if (!open_listener) return true;
    if (!MultiServer->send_hello(false, 0, false)) {
        result = 5;
        error = raw->last_error;
        return false;
    }
    multi_log("Sending connection data... (1)");
    listening_socket = new NetSocket;
    if (!listening_socket->create_socket(false)) result = 2;
    else if (!listening_socket->bind_socket(CLIENT_PORT)) result = 3;
    else if (!listening_socket->listen_socket()) result = 4;
    if (result) {
        error = listening_socket->last_error;
        return false;
    }
    multi_log("client-listening socket opened");
    return true;
}

bool connect_to_host(const char* address, int& result, int& error)
{
    if (MultiConnectClient(address, true, result, error)) return true;
    multi_log("MultiConnectClient failed: %d/%d", result, error);
    close_info_socket(0);
    multi_log("Socket: Closing client (cleanup:%d)", 0);
    retire_server_connection();
    close_listening_socket();
    return false;
}

void close_client_connection(int cleanup)
{
    multi_log("Socket: Closing client (cleanup:%d)", cleanup);
    retire_server_connection();
    close_listening_socket();
    if (cleanup) shutdown_sockets();
}

int open_host_socket(int& error)
{
    install_socket_hooks();
    error = 0;
    SuperVisor = 1;
    if (!listening_socket) listening_socket = new NetSocket;
    int result = 0;
    if (listening_socket->state == SOCKET_NOT_CREATED && !listening_socket->create_socket(false)) result = 2;
    else if (listening_socket->state == SOCKET_CREATED && !listening_socket->bind_socket(HOST_PORT)) result = 3;
    else if (listening_socket->state != SOCKET_LISTENING && !listening_socket->listen_socket()) result = 4;
    if (result) {
        error = listening_socket->last_error;
        close_listening_socket();
        return result;
    }
    local_addresses[0][0] = 0;
    std::string name;
    std::vector<std::string> found;
    if (local_host_addresses(name, found, LOCAL_ADDRESS_LIMIT)) {
        std::snprintf(local_host_name, sizeof local_host_name, "%s", name.c_str());
        for (size_t i = 0; i < found.size(); ++i)
            std::snprintf(local_addresses[i], sizeof local_addresses[i], "%s", found[i].c_str());
        local_addresses[found.size()][0] = 0;
    }
    multi_log("Socket: Server ready");
    return 0;
}

// ---- entering and leaving ----

void LogonStartScreen(int host, int network)
{
    sys_log("LogonStartScreen");
    sys_log("   %d", host * 10 + network);
    multiplayer_game = static_cast<uint8_t>(network);
    SuperVisor = static_cast<uint8_t>(host);
    SuperVisorLesz = 0;
    game_running = 0;
    Reconnecting = 0;
    disconnect_received = 0;
    session_active = 1;
    forget_peer_records();
    forget_join_queue();
    // The "Player name" setting, when there is one (a tool may have put its own name here).
    if (player_name[0]) std::snprintf(lobby_player_name, sizeof lobby_player_name, "%.10s", player_name);
    if (via_irc_lobby) {
        if (host) irc_join_server_channel();
        irc_part_channel();
    }
    if (host && network) open_info_socket(0);
    if (network) reset_game_setup_defaults();
}

void ExitToMainScreen()
{
    sys_log("ExitToMainScreen");
    sys_log("   %d", 0);
    multi_log("ExitToMainScreen");
    close_info_socket(0);
    if (multiplayer_game) {
        if (SuperVisor) {
            close_host_connections(-1, 1);
        } else {
            close_client_connection(1);
        }
        multiplayer_game = 0;
    }
    session_active = 0;
    game_running = 0;
    StartNowStarting = 0;
    // Nothing steps the lockstep any more to end its wait: the wait screen would open over
    // the main menu on every pass.
    slow_player_wait = 0;
    lockstep_wait = 0;
    desync_detected = 0;
    // The tutorial stops where it is; its script and recording stay until the next start. The
    // awaited event goes with the wait: the next game's keys, top bar and fleet split still ask
    // for it, and a lesson's event 28 would keep its main planet's colony closed there.
    tutorial_script_running = 0;
    tutorial_guided_running = 0;
    tutorial_waited_event = 0;
    mouse_playback_active = 0;
}

void ExitToIrc()
{
    sys_log("ExitToIrc");
    sys_log("   %d", 0);
    if (SuperVisor) {
        irc_part_server_channel();
        close_host_connections(-1, 0);
    } else {
        close_client_connection(0);
    }
    irc_join_channel();
    if (info_socket) open_info_socket(2);
    session_active = 0;
    game_running = 0;
}

// ---- the host lost during a game ----

int32_t my_id_eat_count = 0;

namespace {

MultiPlayer* lost_host = nullptr; // the host's closed connection, until the change of host runs

using Clock = std::chrono::steady_clock;

int ms_left(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

// Serves the sockets until `done` holds or the deadline passes; between looks it sleeps in
// poll, never past the deadline. True when `done` held.
template <class Done>
bool serve_sockets_until(Clock::time_point deadline, Done done)
{
    while (!done()) {
        if (Clock::now() >= deadline) return false;
        poll_sockets();
        ::poll(nullptr, 0, std::min(ms_left(deadline), 5));
    }
    return true;
}

const char* name_of(int empire) { return empire >= 1 && empire <= MAX_EMPIRES ? PlayerNames[empire] : "?"; }

// The session cannot go on: back to the main menu. The change of host is over: a join from
// the menu waits for a first hello again, not for a new host's.
void host_loss_failed()
{
    sys_log("Kapcsolat megszakadt");
    sys_log("   %d", 0);
    lockstep_recheck = 1;
    switch_screen_now(SCREEN_MAINMENU);
    session_active = 0;
    ExitToMainScreen();
    Reconnecting = 0;
    SuperVisorLesz = 0;
}

// This machine hosts from now on: it takes new players on 5200 and offers the game on the LAN.
void open_new_host_sockets()
{
    open_info_socket(0);
    close_listening_socket();
    int error = 0;
    if (int result = open_host_socket(error); result != 0)
        multi_log("The game goes on without a listener: open_host_socket %d/%d", result, error);
}

// Nobody else plays: this machine hosts a game without other humans.
void continue_alone(int old_host)
{
    char line[96];
    std::snprintf(line, sizeof line, "%s (server) left the game, now you are the only one in.", name_of(old_host));
    push_status_line(line, 6);
    multi_log("Reconnect has no meaning.");
    ServerBirodalom = EN;
    SuperVisor = 1;
    if (EN >= 1 && EN <= MAX_PLAYER_EMPIRES) PlayerHanyasKliens[EN] = 0;
    prepare_host_takeover(true, old_host);
    // The old host ran each tick as soon as this machine's packet for it was in, up to
    // NETWORK_SEND_AHEAD - 1 ticks past this machine's, with its empire a human's. Handed to the
    // computer here and now, that empire would be the computer's in ticks the old host ran as
    // its player's: command 1028 in this machine's next packet takes it out past all of them,
    // as a new host takes out a player who did not come back (the old host's own notice of its
    // leave may come first).
    if (old_host >= 1 && old_host <= MAX_PLAYER_EMPIRES && old_host != EN && PlayerKi[old_host] == 1)
        drop_player(old_host);
    // Counted with the old host, whom its command 1028 counts down.
    ProgramMachines = 0;
    for (int e = 1; e <= std::clamp<int>(ProgramPlayers, 0, MAX_PLAYER_EMPIRES); ++e)
        ProgramMachines += PlayerKi[e] == 1;
    open_new_host_sockets();
}

// This machine is the lowest human empire left that answers (itself, once those before it
// failed): it waits `wait_ms` for the others to reconnect to its 5201 listener, takes out
// those who did not come back, and hosts. False when nobody came back: others were there to
// come (a machine left alone goes on without a change of host), so as far as this machine can
// tell it is the one cut off, and a game it went on with alone would part from theirs.
bool become_new_host(int old_host, int wait_ms)
{
    const int players = std::clamp<int>(ProgramPlayers, 0, MAX_PLAYER_EMPIRES);
    SuperVisorLesz = 1;
    prepare_host_takeover(false, old_host);
    multi_log("Reconnecting server waiting...");
    uint8_t old_ki[MAX_PLAYER_EMPIRES + 1] = {};
    uint8_t new_ki[MAX_PLAYER_EMPIRES + 1] = {};
    for (int e = 0; e <= players; ++e) {
        old_ki[e] = PlayerKi[e];
        new_ki[e] = 2;
    }
    new_ki[EN] = 1;
    reconnect_waiting = 1;
    reconnect_done = 0;
    WaitForFlag(wait_ms, 1);
    reconnect_waiting = 0;
    int back = 0;
    for (int k = 0; k < MultiListNum; ++k) {
        MultiPlayer* c = MultiList[k];
        if (!c) continue;
        int e = c->my_id >= 1 ? empire_of_client(c->my_id) : 0;
        if (c->my_id < 0 || !c->has_socket())
            multi_log("Clearing out %d, id not received", k);
        else if (e == 0)
            multi_log("Clearing out %d, invalid id: %d", k, c->my_id);
        if (e == 0 || !c->has_socket()) {
            MultiList[k] = nullptr;
            retire_connection(c);
            continue;
        }
        multi_log("Player %d (%s) managed to reconnect (PlayerKi was %d)", e, name_of(e), PlayerKi[e]);
        new_ki[e] = 1;
        ++back;
    }
    while (MultiListNum > 0 && !MultiList[MultiListNum - 1]) --MultiListNum;
    if (back == 0) {
        multi_log("Nobody reconnected: this one is cut off from the others");
        SuperVisorLesz = 0;
        return false;
    }
    for (int e = 1; e <= players; ++e) {
        multi_log("NewPlayerKi[%d]=%d, OldPlayerKi=%d", e, new_ki[e], old_ki[e]);
        if (e == old_host || (old_ki[e] == 1 && new_ki[e] != 1)) drop_player(e);
    }
    multi_log("Reconnecting terminated, %d managed to reconnect, %d id recv", reconnect_count - 1, my_id_eat_count - 1);
    ProgramMachines = 0;
    for (int e = 1; e <= players; ++e) ProgramMachines += PlayerKi[e] == 1;
    multi_log("ProgramMachines=%d (real one)", ProgramMachines);
    SuperVisor = 1;
    SuperVisorLesz = 0;
    open_new_host_sockets();
    HandleSendFullData();
    return true;
}

bool is_dotted_ipv4(const char* text)
{
    in_addr a{};
    return text && ::inet_pton(AF_INET, text, &a) == 1;
}

// A 5201 listener for the next change of host (a failed attempt may have closed it).
void reopen_client_listener()
{
    if (listening_socket) return;
    listening_socket = new NetSocket;
    if (listening_socket->create_socket(false) && listening_socket->bind_socket(CLIENT_PORT) &&
        listening_socket->listen_socket()) {
        multi_log("client-listening socket opened");
        return;
    }
    multi_log("client-listening socket not opened: %d", listening_socket->last_error);
    close_listening_socket();
}

// An attempt at a new host that failed: its connection goes, and so does its closing. This
// machine's 5201 listener stays open: once the candidates before it are given up, it may be the
// one the others reconnect to.
void drop_new_host_connection()
{
    close_info_socket(0);
    if (lost_host && lost_host == MultiServer) lost_host = nullptr;
    retire_server_connection();
}

// The connection just made to a would-be new host, empire `new_host`: this machine names
// itself with its old id, answers the candidate's challenge, resends what it holds of the last
// ticks and waits for the candidate's first ticks, which it sends once its own wait for the
// others is over. False, with a socket error to report, when the candidate closed, refused,
// or did not answer or host by the deadline.
bool new_host_answers(int old_id, Clock::time_point deadline, int& error)
{
    MultiPlayer* c = MultiServer;
    c->on_trial = true;
    c->my_id = static_cast<int16_t>(old_id);
    c->eat_my_id = -1;
    if (!c->send_hello(true, old_id, true)) {
        multi_log("The reconnect hello was not sent");
        error = ECONNRESET;
        return false;
    }
    auto live = [c] { return !c->closed && c->has_socket() && c->receive_state != RECEIVE_DEAD; };
    const auto hello_deadline = std::min(deadline, Clock::now() + std::chrono::milliseconds(NEW_HOST_HELLO_LIMIT_MS));
    serve_sockets_until(hello_deadline, [&] { return c->trial_answered || !live(); });
    if (live() && c->trial_answered) {
        multi_log("Set eat_my_id to -1 of %d", old_id);
        MultiSendAllFullData();
        serve_sockets_until(deadline, [&] { return !c->on_trial || !live(); });
        if (live() && !c->on_trial) return true;
    }
    if (!live()) {
        multi_log("The new host closed the connection or refused it");
        error = c->receive_state == RECEIVE_DEAD ? ECONNREFUSED : ECONNRESET;
    } else if (!c->trial_answered) {
        multi_log("No hello from the new host in time");
        error = ETIMEDOUT;
    } else {
        multi_log("The new host sent no ticks in time");
        error = ETIMEDOUT;
    }
    return false;
}

// Connects to the new host's 5201 until it hosts for this machine, trying until `deadline`:
// three connects that fail, or the time, end it. False when the new host did not host.
bool reconnect_to_new_host(int new_host, int old_id, Clock::time_point deadline)
{
    multi_log("Clearing datarecv_lasts[0]");
    datarecv_lasts[0] = 0;
    SuperVisorLesz = 0;
    const char* address = player_addresses[new_host];
    multi_log("reconnection to %s", address);
    // A host name would be looked up, and only a peer's own address says where its machine is.
    if (!is_dotted_ipv4(address)) {
        multi_log("Reconnect target is not an address: %.49s", address);
        return false;
    }
    int result = 0, error = 0;
    bool answered = false;
    // A connection the candidate closes before its hello may be one it took while still
    // trying an earlier candidate itself: it is tried again while its time lasts.
    for (int attempt = 1, failed_connects = 0; failed_connects < 3 && ms_left(deadline) > 0; ++attempt) {
        WaitForFlag(std::min(1000, ms_left(deadline)), 2);
        multi_log("Trying (%d) to connect", attempt);
        if (MultiConnectClient(address, false, result, error, std::clamp(ms_left(deadline), 1, 4000))) {
            answered = new_host_answers(old_id, deadline, error);
            if (answered) break;
        } else {
            ++failed_connects;
            multi_log("MultiConnectClient failed: %d/%d", result, error);
        }
        result = 5;
        drop_new_host_connection();
    }
    if (!answered) {
        multi_log("Reconnect would not work (%d:%d).", result, error);
        return false;
    }
    multi_log("Reconnect would work!");
    // The count is part of the shared state: every machine counts the humans as the new host
    // does, and the players taken out are counted down by their command 1028 alike.
    ProgramMachines = 0;
    for (int e = 1; e <= std::clamp<int>(ProgramPlayers, 0, MAX_PLAYER_EMPIRES); ++e)
        ProgramMachines += PlayerKi[e] == 1;
    multi_log("ProgramMachines=%d (real one)", ProgramMachines);
    reopen_client_listener();
    if (!MultiServer || !MultiServer->has_socket()) {
        multi_log("MultiServer doesn't exist!");
        log_print(5, "MultiServer doesn't exist!");
    }
    return true;
}

// The machines left without a host: the counted humans with a client id (the old host and
// the given-up candidates have none).
void count_machines_left()
{
    ProgramMachines = 0;
    for (int e = 1; e <= std::clamp<int>(ProgramPlayers, 0, MAX_PLAYER_EMPIRES); ++e)
        ProgramMachines += PlayerKi[e] == 1 && PlayerHanyasKliens[e] >= 0;
    multi_log("ProgramMachines corrected to %d", ProgramMachines);
}

// Empire e's machine is out of the session: no portrait of its client and no client id;
// the new host's command 1028 takes its player out.
void forget_machine_of(int e, int16_t client_id)
{
    for (int i = 1; i <= MAX_PLAYER_EMPIRES; ++i)
        if (lobby_portrait_owner[i] == client_id) lobby_portrait_owner[i] = -1;
    PlayerHanyasKliens[e] = -2;
}

// The change of host, outside the socket poll (the new host's wait polls the sockets itself).
void change_host(MultiPlayer* old)
{
    multi_log("MultiPlayer::OnCloseSocket() called");
    dump_multiplayer_info();
    if (disconnect_received) {
        multi_log("You are disconnected!!! Reason: %d", disconnect_reason);
        ExitToMainScreen();
        switch_screen_now(SCREEN_MAINMENU);
        return;
    }
    const auto lost_at = Clock::now();
    const int old_host = ServerBirodalom;
    if (debug_mode) push_status_line((std::string(name_of(old_host)) + " (server) leaving the game.").c_str(), 6);
    const int old_id = old->my_id;
    if (MultiServer == old) MultiServer = nullptr;
    retire_connection(old); // deleted at the next clean-up
    multi_log("ServerBirodalom=%d", old_host);
    const int players = std::clamp<int>(ProgramPlayers, 0, MAX_PLAYER_EMPIRES);
    if (old_host >= 1 && old_host <= MAX_PLAYER_EMPIRES) {
        forget_machine_of(old_host, PlayerHanyasKliens[old_host]);
        game_log("Server leaving the game: %d (%s)", old_host, name_of(old_host));
    }
    multi_log("Kapcsolat vege (server left the game), ProgramMachines=%d, ProgramPlayers=%d, EN=%d, my_id=%d",
              ProgramMachines, ProgramPlayers, EN, old_id);
    count_machines_left();
    for (int e = 1; e <= players; ++e) multi_log("Address %d: %.49s", e, player_addresses[e]);
    dump_multiplayer_info();
    if (ProgramMachines <= 1) return continue_alone(old_host);
    // Every machine left picks the same new host without a word: the lowest human empire. One
    // that does not host fails every machine alike, each gives it up at the end of its time and
    // tries the next.
    for (int given_up = 0;; ++given_up) {
        int r = 0;
        for (int e = 1; e <= players && !r; ++e)
            if (e != old_host && PlayerKi[e] == 1 && PlayerHanyasKliens[e] >= 0) r = e;
        if (!r) {
            multi_log("Reconnect error!");
            break;
        }
        multi_log("r<=ProgramPlayers, r=%d, PlayerHanyasKliens [r]=%d, PlayerKi[r]=%d, EN=%d", r,
                  PlayerHanyasKliens[r], PlayerKi[r], EN);
        ServerBirodalom = r;
        const int16_t client_id = PlayerHanyasKliens[r];
        PlayerHanyasKliens[r] = 0;
        Reconnecting = 1;
        reconnect_count = 1;
        my_id_eat_count = 1;
        if (r == EN) {
            if (given_up > 0 && ProgramMachines <= 1) {
                multi_log("No other machine answered: none is left to reconnect to this one");
                break;
            }
            // The others may spend up to a candidate's time on each one this machine gave up.
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lost_at);
            const int wait_ms = std::max<int>(10000, 10000 + given_up * RECONNECT_CANDIDATE_MS -
                                                         static_cast<int>(waited.count()));
            if (given_up > 0) multi_log("Waiting %d ms: the others may still be trying those given up", wait_ms);
            reopen_client_listener();
            if (!become_new_host(old_host, wait_ms)) break;
            Reconnecting = 0;
            return;
        }
        const auto deadline = lost_at + std::chrono::milliseconds(RECONNECT_CANDIDATE_MS) * (given_up + 1);
        if (reconnect_to_new_host(r, old_id, deadline)) {
            Reconnecting = 0;
            return;
        }
        multi_log("Giving up %d (%s) as the new host: the next human empire is tried", r, name_of(r));
        forget_machine_of(r, client_id);
        count_machines_left();
    }
    disconnect_received = 1;
    disconnect_reason = DISCONNECT_RECONNECT_FAILED;
    host_loss_failed();
}

} // namespace

void on_host_lost(MultiPlayer* old) { lost_host = old; }

void serve_lost_host()
{
    MultiPlayer* old = lost_host;
    lost_host = nullptr;
    // The session may have ended since the connection closed.
    if (!old || old != MultiServer || !multiplayer_game || !game_running || SuperVisor) return;
    change_host(old);
}

bool is_reconnect_address(const char* address)
{
    for (int e = 1; e <= std::clamp<int>(ProgramPlayers, 0, MAX_PLAYER_EMPIRES); ++e)
        if (e != EN && PlayerKi[e] == 1 && PlayerHanyasKliens[e] >= 1 &&
            std::strncmp(player_addresses[e], address, sizeof player_addresses[e]) == 0)
            return true;
    return false;
}

// ---- waiting with the sockets served ----

uint8_t reconnect_done = 0;

int WaitForFlag(int milliseconds, int flag)
{
    const auto start = Clock::now();
    auto is_set = [flag] { return flag == 1 && reconnect_done; };
    if (!serve_sockets_until(start + std::chrono::milliseconds(std::max(milliseconds, 0)), is_set)) {
        if (flag == 1) {
            push_status_line("Player was unable to reconnect!!!!!!", 6);
            multi_log("Player was unable to reconnect!!!!!!");
        } else {
            multi_log("waited %d msecond in waitforflag, proc=%d", milliseconds, flag);
        }
    }
    double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    multi_log("Returning from WaitForFlag after %.02f sec", elapsed / 1000.1);
    return is_set() ? 1 : 0;
}
