// Socket layer as the connections see it: a byte stream to one other machine that reports
// received data and its closing to an owner. Real sockets (`NetSocket`, `UdpSocket`) and
// the in-memory pair used by the tests all implement it.
//
// Real sockets are non-blocking POSIX TCP/UDP sockets. Nothing waits: `poll_sockets`
// (once a frame, and in the network waiting loops) finds readable, writable, accepting,
// connected and closed sockets with a zero time-out and calls their owners. Headless twin:
// the same code; tests use 127.0.0.1 only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SocketListener {
public:
    virtual ~SocketListener() = default;
    virtual void on_data_received(int length, const uint8_t* bytes) = 0;
    virtual void on_connection_closed() = 0;
    virtual void on_clear() = 0; // the socket is being destroyed; forget it
    // Whether the socket's sends may leave their trace (dumps, queue notes) now; an owner
    // bounds what a peer's traffic costs the logs.
    virtual bool send_traced() { return true; }
};

class GameSocket {
public:
    virtual ~GameSocket() = default;
    // Sends the bytes or keeps what cannot go out at once; the bytes stay the caller's.
    // 0 or a platform error code; a hard error sets `send_failed`.
    virtual int SendData(int count, const void* bytes) = 0;
    virtual bool is_connected() const = 0;
    virtual void Close() = 0;
    // Bytes given to send that the peer has not got yet, as far as this machine can tell (what
    // waits here and what the system has not yet seen the peer take).
    virtual int unsent_bytes() const { return 0; }
    // Bytes given to send that still wait here, not yet handed to the system: only these can
    // still be taken back, by keeping the first `keep` of them.
    virtual int queued_bytes() const { return 0; }
    virtual void keep_queued(int /*keep*/) {}

    SocketListener* listener = nullptr;
    bool send_failed = false;
};

// Set by the last SendData that failed hard, cleared by every SendData (the tick exchange
// stops sending for the rest of a pass when it is set).
extern bool socket_send_failed;

// ---- Real sockets ----

constexpr int SOCKET_NOTIFY_MESSAGE = 883; // the notifications below, dispatched by `socket_window_proc`
constexpr int CONNECT_TIMER_ID = 17697;    // the deadline of a waiting connect
constexpr int SOCKET_SLOTS = 64;
constexpr int MAX_SOCKETS = 60; // registered at once; more are refused, never fatal
constexpr int LISTEN_BACKLOG = 5;
constexpr int UDP_BROADCAST_PORT = 5202;
constexpr int SOCKET_RECEIVE_BLOCK = 65536; // receives go through one fixed buffer of this size
constexpr int CLOSE_DRAIN_LIMIT = 65536;    // bytes a close reads and drops at most
// Bytes that may wait for a slow reader before a send drops the connection (one message of
// any size still fits behind a shorter queue).
constexpr int SEND_QUEUE_LIMIT = 8 << 20;

// Notifications, as bits the socket layer's handlers test. The poll raises accept, connect
// and close; read and write readiness it serves itself, so a read or write notification only
// warns. Urgent data is not polled: a peer's urgent byte would mark its socket at every poll
// until read, and the game reads none.
enum SocketNotification : int {
    SOCKET_EVENT_READ = 1,
    SOCKET_EVENT_WRITE = 2,
    SOCKET_EVENT_OOB = 4,
    SOCKET_EVENT_ACCEPT = 8,
    SOCKET_EVENT_CONNECT = 16,
    SOCKET_EVENT_CLOSE = 32,
};

enum SocketState : int {
    SOCKET_NOT_CREATED = 0,
    SOCKET_CREATED = 1,
    SOCKET_CONNECTED = 2, // a TCP connection is up, or a UDP socket is bound
    SOCKET_LISTENING = 3,
    SOCKET_CLOSED = 4,
};

// Last-error values of the layer's own failures; anything else is an errno value. POSIX
// sockets need no start-up and no notification window, so 1 (start-up), 3 (no window) and 4
// (events not selectable) never occur.
constexpr int SOCKET_ERROR_CREATE = 2;
constexpr int SOCKET_ERROR_LOOKUP = 5;

class NetSocket : public GameSocket {
public:
    NetSocket() = default;
    // Closes and unregisters, then tells the listener to forget this socket.
    ~NetSocket() override;
    NetSocket(const NetSocket&) = delete;
    NetSocket& operator=(const NetSocket&) = delete;

    bool create_socket(bool udp);
    bool bind_socket(int port);
    bool listen_socket();
    // Connects by dotted address or host name, waiting at most `timeout_ms` (the poll and the
    // wait hook run meanwhile); false with the reason in `last_error`, the socket closed.
    bool connect_socket(const char* host, int port, int timeout_ms);
    int SendData(int count, const void* bytes) override;
    bool is_connected() const override { return state == SOCKET_CONNECTED; }
    // Closes without telling the listener (the owner asked for it).
    void Close() override;
    bool get_peer_address(std::string& text, int& port) const;
    // The local port (a socket bound to port 0 learns its own here); 0 when unknown.
    int local_port() const;

    virtual void OnReceive(int count);
    // Reads at most `wanted` bytes and hands them to the listener: the count read, 0 at the
    // peer's end of stream (the caller's to report), -1 when nothing came or the socket failed
    // (then closed and reported).
    int receive_some(int wanted);
    virtual void OnSend();
    int buffer_len() const { return static_cast<int>(pending_.size()); }
    int unsent_bytes() const override;
    int queued_bytes() const override { return buffer_len(); }
    void keep_queued(int keep) override;
    // The system keeps at most this much of what waits to go out (the rest waits here, where
    // it can still be taken back and counted).
    void limit_send_buffer(int bytes);

    int regnum = -1;
    int hash_slot = -1;
    int state = SOCKET_NOT_CREATED;
    int last_error = 0;
    int m_sock = -1;
    bool connecting = false; // a connect is under way
    uint32_t serial = 0;     // tells a reused handle from the socket a notification was meant for

protected:
    // A hard error (or the peer's end of stream, error 0): closes, unregisters, then tells the
    // listener once.
    void abort_socket(int error);
    void report_closed();

private:
    friend void poll_sockets();
    friend void socket_window_proc(int handle, int event, int error);
    void queue_send_data(const uint8_t* bytes, int count);
    void attach(int handle);
    std::vector<uint8_t> pending_;
};

class UdpSocket : public NetSocket {
public:
    void OnReceive(int count) override; // receives one datagram (recvfrom)
    // Takes one waiting datagram (an empty one is dropped): false when none waited or the
    // socket failed (then closed and reported).
    bool receive_datagram();
    void OnSend() override {}
    bool SendToLast(const void* bytes, int count);
    bool SendBroadcast(const void* bytes, int count, int port = UDP_BROADCAST_PORT);
    // Does nothing when the address is not a dotted IPv4 text.
    bool SendTo(const void* bytes, int count, const char* address, int port);
    bool set_broadcast(bool on);
    // Dotted address and port of the sender of the last datagram.
    std::string last_sender() const;
    int last_sender_port() const { return last_port_; }

private:
    uint32_t last_address_ = 0; // network order
    int last_port_ = 0;
};

// Registry of live sockets.
extern NetSocket* socket_slots[SOCKET_SLOTS];
extern int socket_count;

// Takes each accepted connection (the multiplayer layer); without one it is closed.
using AcceptHandler = void (*)(std::unique_ptr<NetSocket> accepted);
extern AcceptHandler accept_connection_hook;
// Run while a connect waits (the shell polls sound and draws a frame).
extern void (*socket_wait_hook)();
// Where the layer's log lines go (the multiplayer log); none by default.
extern void (*socket_log_hook)(const char* line);
// Where the report of sockets left registered at `shutdown_sockets` goes besides the layer's
// log (the permanent system log); none by default.
extern void (*socket_report_hook)(const char* line);
// Where the byte dumps of the sends go: a dump file's name and one line without its end.
// The logs decide whether a dump is written; none by default.
extern void (*socket_dump_hook)(const char* file, const char* line);

// A socket its owner is done with, whose last bytes must still reach the peer (a kick's
// reason): the layer keeps it until what waits has gone out and the peer has closed too, or
// `limit_ms` have passed, reading and dropping what the peer still sends, then closes it. At
// most LINGERING_SOCKETS at once; beyond, the oldest is closed at once.
void close_after_sending(std::unique_ptr<NetSocket> socket, uint32_t limit_ms);
constexpr int LINGERING_SOCKETS = 8;
// Readiness with a zero time-out over every registered socket, then the callbacks. A poll
// started inside a callback returns at once.
void poll_sockets();
// Notifications of a handle: ignored when no registered socket has it.
void socket_window_proc(int handle, int event, int error);
// Reports sockets left registered; the next create starts the layer again.
void shutdown_sockets();
// Set by the lobby while it handles a received game state, so that the rest of the frame's
// update is skipped; cleared by every poll.
extern bool socket_frame_skip;
// True when the text is a dotted IPv4 address.
bool is_dotted_address(const char* text);
// The IPv4 address of a dotted text or a host name (looked up at once, waiting for the
// answer) as a dotted text; false when the name has none.
bool resolve_host_address(const char* host, std::string& dotted);
// Test harnesses only: with OT2_LOOPBACK_GAMES=1 a game announced at a loopback address
// (127.x.x.x) is listed like one at another machine's, as tests run every program on one.
bool loopback_games_listed();
// This machine's host name and up to `limit` of its IPv4 addresses as dotted texts, the ones
// others can reach first; false when the name cannot be read (the list then stays empty).
bool local_host_addresses(std::string& name, std::vector<std::string>& addresses, int limit);
// The addresses a host shows to players who want to join: the host name's addresses and the
// interfaces' addresses, loopback ones (127.x.x.x) only when nothing else is there, each once,
// in that order, at most `limit`. A name that resolves to loopback alone (as /etc/hosts often
// has it) would show an address no other machine can reach.
std::vector<std::string> reachable_addresses(const std::vector<std::string>& resolved,
                                             const std::vector<std::string>& interfaces, int limit);
