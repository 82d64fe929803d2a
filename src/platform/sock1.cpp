/*
 * Runs non-blocking IPv4 TCP and UDP sockets from a poll loop, using hooks and listeners instead
 * of threads. A registered socket sits in two tables: a slot list that poll_sockets walks, and a
 * hash that turns a handle back into its object. Received bytes go straight to the listener, while
 * bytes the kernel does not take at once wait in the socket's own queue until it is writable.
 * Fatal errors go through abort_socket and report_closed, which close and unregister the socket
 * before the listener hears of it. Callbacks may close sockets, so the poll looks each one up
 * again by handle and serial. The tables, the receive buffer and the guard are shared without
 * locks, so all calls belong on one thread.
 */
#include "platform/sock1.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

// Reflects the latest SendData call on whichever socket made it: cleared at the start, set when
// that call aborts the socket.
bool socket_send_failed = false;

NetSocket* socket_slots[SOCKET_SLOTS] = {};
// One past the highest slot in use, not the number of sockets: slots below it may be null.
int socket_count = 0;
// Takes ownership of each accepted connection. While it is null, new connections are closed again
// at once.
AcceptHandler accept_connection_hook = nullptr;
// Called on each turn of the wait in connect_socket, so the program can go on working; it may
// close the socket being connected.
void (*socket_wait_hook)() = nullptr;
void (*socket_log_hook)(const char* line) = nullptr;
void (*socket_dump_hook)(const char* file, const char* line) = nullptr;
void (*socket_report_hook)(const char* line) = nullptr;
bool socket_frame_skip = false;

namespace {

// Hash of live sockets by handle: 0 empty, 1 deleted, else the socket.
constexpr uintptr_t HASH_EMPTY = 0;
// Cannot clash with a real entry, since an object with virtual functions is never aligned to an
// odd address.
constexpr uintptr_t HASH_DELETED = 1;
uintptr_t socket_hash[SOCKET_SLOTS] = {};
// Set while poll_sockets runs, so that a callback which polls again returns at once.
bool poll_guard = false;
// The kernel reuses handle numbers; the serial tells a new socket from an old one that had the
// same handle.
uint32_t next_serial = 1;
// Shared by TCP and UDP reads. A listener must use or copy the bytes before it returns, as the
// next read overwrites them.
uint8_t receive_block[SOCKET_RECEIVE_BLOCK];

// Does no formatting without a hook, and cuts a line at 511 characters.
void sock_log(const char* format, ...)
{
    if (!socket_log_hook) return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    socket_log_hook(line);
}

// Used in two ways: the dump of what went out shows the first 500 bytes, while the dump of what
// SendData was given shows no bytes at all for a message of 500 or more.
constexpr int DUMP_BYTES = 500;
// The most a connection's reads take of one poll of the sockets.
constexpr int RECEIVE_BLOCKS_PER_POLL = 16;

// A dump line: its head, then bytes as " %02X".
void dump_line(const char* file, const char* head, const uint8_t* bytes, int count)
{
    if (!socket_dump_hook) return;
    std::string line = head;
    // Exactly a space, two hex digits and the terminator.
    char hex[4];
    for (int i = 0; i < count; ++i) {
        std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
        line += hex;
    }
    socket_dump_hook(file, line.c_str());
}

// What went out: the handle, the bytes offered and those the kernel took, and the first bytes.
void dump_true_send(int handle, const uint8_t* bytes, int count, ssize_t sent)
{
    char head[48];
    std::snprintf(head, sizeof head, "%d -> %3d/%3d - ", handle, count, static_cast<int>(sent));
    dump_line("truedump.!", head, bytes, std::min(count, DUMP_BYTES));
}

// The handle must not be negative, because % would then give a negative index.
int hash_start(int handle) { return handle % SOCKET_SLOTS; }

// Linear probing from the handle's start slot. Handles that differ by SOCKET_SLOTS start at the
// same place, so each entry's m_sock is compared as well.
NetSocket* find_socket(int handle)
{
    if (handle < 0) return nullptr;
    int i = hash_start(handle);
    // The probe count ends the search even when deletions have left no empty entry in the table.
    for (int probes = 0; probes < SOCKET_SLOTS; ++probes, i = (i + 1) % SOCKET_SLOTS) {
        uintptr_t entry = socket_hash[i];
        if (entry == HASH_EMPTY) return nullptr;
        if (entry == HASH_DELETED) continue;
        auto* s = reinterpret_cast<NetSocket*>(entry);
        if (s->m_sock == handle) return s;
    }
    return nullptr;
}

// The socket a poll entry was made for, if it is still registered under that handle.
NetSocket* find_socket(int handle, uint32_t serial)
{
    NetSocket* s = find_socket(handle);
    return s && s->serial == serial ? s : nullptr;
}

// Works in two steps, slot and hash, and skips a step already done. If the hash step fails, the
// slot stays taken, so the caller has to undo it through unregister_socket or the destructor.
bool register_socket(NetSocket* s)
{
    if (s->regnum == -1) {
        // Takes the lowest free slot, and extends the list only when there is no hole below
        // socket_count.
        int slot = 0;
        while (slot < socket_count && socket_slots[slot]) ++slot;
        // Also the bounds check for socket_slots, so MAX_SOCKETS must not exceed SOCKET_SLOTS.
        if (slot >= MAX_SOCKETS) {
            // Refused rather than fatal: a peer opening connections must not end the program.
            sock_log("Too many sockets!");
            return false;
        }
        socket_slots[slot] = s;
        s->regnum = slot;
        if (slot == socket_count) {
            ++socket_count;
            if (socket_count > 32) sock_log("Socket: No. of sockets has grown to %d\r\n", socket_count);
        }
    }
    if (s->hash_slot == -1) {
        // The handle decides the position, so attach has to run before registration.
        int i = hash_start(s->m_sock);
        for (int probes = 0; probes < SOCKET_SLOTS; ++probes, i = (i + 1) % SOCKET_SLOTS) {
            if (socket_hash[i] == HASH_EMPTY || socket_hash[i] == HASH_DELETED) {
                socket_hash[i] = reinterpret_cast<uintptr_t>(s);
                s->hash_slot = i;
                return true;
            }
        }
        sock_log("Socket hashtable full!");
        return false;
    }
    return true;
}

// Harmless to repeat, since both fields go back to -1. The count falls past trailing holes: with
// slots 0 and 3 in use it is 4, and removing slot 3 brings it down to 1.
void unregister_socket(NetSocket* s)
{
    if (s->regnum >= 0) {
        socket_slots[s->regnum] = nullptr;
        while (socket_count > 0 && !socket_slots[socket_count - 1]) --socket_count;
        s->regnum = -1;
    }
    if (s->hash_slot >= 0) {
        // Marked deleted rather than empty, because an empty entry would end the probe for a
        // socket stored further along the same chain.
        socket_hash[s->hash_slot] = HASH_DELETED;
        s->hash_slot = -1;
    }
}

bool make_non_blocking(int fd)
{
    int flags = ::fcntl(fd, F_GETFL, 0);
    // Adds the flag to those already set instead of replacing them.
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// A dotted address is parsed directly and skips the resolver, which can block the calling thread.
// When a name has several addresses, the first one is used.
bool resolve_ipv4(const char* host, in_addr& out)
{
    if (host && ::inet_pton(AF_INET, host, &out) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (!host || ::getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return false;
    out = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
    return true;
}

// The address is expected in network byte order, the port in host order.
sockaddr_in ipv4_address(in_addr address, int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr = address;
    return a;
}

// Reading SO_ERROR also clears it, so the result has to be passed on: a second read would give 0.
int socket_error_of(int fd)
{
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
}

} // namespace

// Makes no lookup: a host name or a null pointer gives false.
bool is_dotted_address(const char* text)
{
    in_addr a{};
    return text && ::inet_pton(AF_INET, text, &a) == 1;
}

bool resolve_host_address(const char* host, std::string& dotted)
{
    in_addr a{};
    // On failure the caller's string is left unchanged.
    if (!resolve_ipv4(host, a)) return false;
    char text[INET_ADDRSTRLEN] = {};
    if (!::inet_ntop(AF_INET, &a, text, sizeof text)) return false;
    dotted = text;
    return true;
}

bool loopback_games_listed()
{
    const char* v = std::getenv("OT2_LOOPBACK_GAMES");
    return v && std::strcmp(v, "1") == 0;
}

// Close releases the handle and the table entries first, and on_clear comes last. A listener must
// therefore outlive the socket or be detached by setting the pointer to null.
NetSocket::~NetSocket()
{
    Close();
    unregister_socket(this);
    if (listener) listener->on_clear();
}

// Takes over an open handle without registering it; each attachment gets a new serial.
void NetSocket::attach(int handle)
{
    m_sock = handle;
    serial = next_serial++;
}

bool NetSocket::create_socket(bool udp)
{
    last_error = 0;
    // SOCK_CLOEXEC keeps the handle from being inherited by programs this process starts.
    int fd = ::socket(AF_INET, (udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        last_error = SOCKET_ERROR_CREATE;
        return false;
    }
    // The poll loop relies on this: a blocking recv or send would stop the whole program.
    if (!make_non_blocking(fd)) {
        ::close(fd);
        last_error = SOCKET_ERROR_CREATE;
        return false;
    }
    if (!udp) {
        int nodelay = 0; // Nagle stays on
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nodelay, sizeof nodelay);
    }
    attach(fd);
    if (!register_socket(this)) {
        ::close(fd);
        // Forgetting the handle keeps a later Close from closing the same number twice, when it
        // might already belong to another file. The unregister call frees a slot taken before the
        // hash step failed.
        m_sock = -1;
        unregister_socket(this);
        last_error = SOCKET_ERROR_CREATE;
        return false;
    }
    state = SOCKET_CREATED;
    return true;
}

// Port 0 lets the system choose, and local_port then tells which one it took.
bool NetSocket::bind_socket(int port)
{
    if (m_sock < 0) return false;
    int type = 0;
    socklen_t type_size = sizeof type;
    const bool stream = ::getsockopt(m_sock, SOL_SOCKET, SO_TYPE, &type, &type_size) == 0 && type == SOCK_STREAM;
    // A listener must come back on its port at once after a session ended. A datagram port
    // is never shared: each datagram reaches one of the sharers only, so a second program on
    // this machine would take the first one's questions and answers.
    if (stream && state == SOCKET_CREATED && port != 0) {
        int on = 1;
        ::setsockopt(m_sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    sockaddr_in a = ipv4_address(in_addr{htonl(INADDR_ANY)}, port);
    if (::bind(m_sock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        last_error = errno;
        sock_log("BIND failed!");
        return false;
    }
    // For a datagram socket this state is what makes poll_sockets ask for input and SendData
    // accept bytes. A stream listener goes on to listen_socket, which replaces the state.
    state = SOCKET_CONNECTED;
    return true;
}

bool NetSocket::listen_socket()
{
    if (m_sock < 0 || ::listen(m_sock, LISTEN_BACKLOG) != 0) {
        // With no handle, listen was not called and errno would be left over from something else.
        last_error = m_sock < 0 ? EBADF : errno;
        sock_log("LISTEN failed!");
        return false;
    }
    // From here poll_sockets takes readability as connections waiting to be accepted.
    state = SOCKET_LISTENING;
    return true;
}

// Blocks the caller until the connection stands, fails or times out. It creates a TCP socket first
// when none exists, and a name lookup comes before the timeout starts, so it is not counted in it.
bool NetSocket::connect_socket(const char* host, int port, int timeout_ms)
{
    last_error = 0;
    if (state == SOCKET_NOT_CREATED && !create_socket(false)) return false;
    if (m_sock < 0) return false;
    sockaddr_in local = ipv4_address(in_addr{htonl(INADDR_ANY)}, 0);
    if (::bind(m_sock, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        last_error = errno;
        sock_log("BIND failed!");
        sock_log("Bind failed (%d).", last_error);
        return false;
    }
    in_addr address{};
    if (!resolve_ipv4(host, address)) {
        last_error = SOCKET_ERROR_LOOKUP;
        return false;
    }
    sockaddr_in remote = ipv4_address(address, port);
    if (::connect(m_sock, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0) {
        state = SOCKET_CONNECTED;
        return true;
    }
    // EINPROGRESS is the normal answer of a non-blocking connect; any other error is final.
    if (errno != EINPROGRESS) {
        last_error = errno;
        Close();
        return false;
    }
    // Lets poll_sockets watch this socket too, so a hook that runs the poll can complete the
    // connection before the loop here does.
    connecting = true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // Kept as copies because Close sets m_sock to -1, and the hook may call it.
    int handle = m_sock;
    uint32_t me = serial;
    // The outcome arrives through these two members, which socket_window_proc sets on success or
    // through abort_socket.
    while (last_error == 0 && state < SOCKET_CONNECTED) {
        if (std::chrono::steady_clock::now() >= deadline) {
            sock_log("Socket: (wait) timeout (%d)", regnum);
            break;
        }
        if (socket_wait_hook) socket_wait_hook();
        pollfd p{handle, POLLOUT, 0};
        // Waits at most 10 ms, so the hook keeps running. A failed connect also reports the socket
        // as ready, so SO_ERROR has to tell success from failure.
        if (::poll(&p, 1, 10) > 0) socket_window_proc(handle, SOCKET_EVENT_CONNECT, socket_error_of(handle));
        // The hook may have closed this socket.
        if (find_socket(handle, me) != this) break;
    }
    connecting = false;
    if (state == SOCKET_CONNECTED) return true;
    // Reached with no error after a timeout, or when the hook closed the socket itself.
    if (last_error == 0) last_error = ETIMEDOUT;
    Close();
    return false;
}

namespace {

// A socket without a listener counts as traced.
bool send_traced(GameSocket& s) { return !s.listener || s.listener->send_traced(); }

} // namespace

void NetSocket::queue_send_data(const uint8_t* bytes, int count)
{
    if (send_traced(*this)) sock_log("Socket: Using buffer: %d+%d", buffer_len(), count);
    pending_.insert(pending_.end(), bytes, bytes + count);
}

// Returns 0 when the bytes were sent, when they were queued, and also when the socket is not
// connected, so 0 is no proof of delivery. Only a failure that ended the socket returns an error
// code and sets both failure flags.
int NetSocket::SendData(int count, const void* bytes)
{
    send_failed = false;
    socket_send_failed = false;
    if (state != SOCKET_CONNECTED || m_sock < 0) {
        sock_log("SendData failed due to invalid state (%d, socket %d)", state, m_sock);
        return 0;
    }
    if (count <= 0) return 0;
    const auto* p = static_cast<const uint8_t*>(bytes);
    // Tested before the new bytes are added, so a single call can still take the queue past the
    // limit.
    if (buffer_len() > SEND_QUEUE_LIMIT) {
        // A peer that does not read would have this machine keep everything for it.
        sock_log("Socket: %d bytes wait for socket %d, which does not read: dropped", buffer_len(), m_sock);
        send_failed = true;
        socket_send_failed = true;
        abort_socket(ENOBUFS);
        return ENOBUFS;
    }
    const bool traced = send_traced(*this);
    char head[24];
    std::snprintf(head, sizeof head, "%3d  - ", count);
    if (traced) dump_line("senddump.!", head, p, count < DUMP_BYTES ? count : 0);
    if (!pending_.empty()) {
        queue_send_data(p, count); // behind what waits, so the order holds
        return 0;
    }
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE, which
    // ends the process by default.
    ssize_t sent = ::send(m_sock, p, static_cast<size_t>(count), MSG_NOSIGNAL);
    if (sent >= 0) {
        if (traced) dump_true_send(m_sock, p, count, sent);
        // If the kernel takes 600 of 1000 bytes, the last 400 are queued and go out from OnSend.
        if (sent < count) queue_send_data(p + sent, count - static_cast<int>(sent));
        return 0;
    }
    int error = errno;
    // These are temporary refusals: nothing was taken, so the whole message is queued.
    if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) {
        queue_send_data(p, count);
        return 0;
    }
    sock_log("Socket: Unknown error (%d) trying to send %d bytes to socket %d", error, count, m_sock);
    send_failed = true;
    socket_send_failed = true;
    abort_socket(error);
    return error;
}

// Makes one attempt per call; what the kernel leaves stays queued until the poll next finds the
// socket writable.
void NetSocket::OnSend()
{
    if (pending_.empty() || state != SOCKET_CONNECTED) return;
    const bool traced = send_traced(*this);
    if (traced) sock_log("Continue sending: %d", buffer_len());
    ssize_t sent = ::send(m_sock, pending_.data(), pending_.size(), MSG_NOSIGNAL);
    if (sent < 0) {
        int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) return;
        // Saved for the log line, as abort_socket resets m_sock to -1.
        int handle = m_sock;
        abort_socket(error);
        sock_log("Socket: error on send %d, socket %d", error, handle);
        return;
    }
    if (traced) dump_true_send(m_sock, pending_.data(), static_cast<int>(pending_.size()), sent);
    pending_.erase(pending_.begin(), pending_.begin() + sent);
    if (pending_.empty()) {
        // Asks for the memory of a large backlog to be given back once it has gone out.
        pending_.shrink_to_fit();
        if (traced) sock_log("Ready.");
    } else if (traced) {
        sock_log("  remaining %d", buffer_len());
    }
}

// Returns the bytes read, 0 at the end of the stream, or -1 when nothing was waiting or the socket
// was aborted. The listener runs inside this call and may close the socket, so callers must check
// it again afterwards.
int NetSocket::receive_some(int wanted)
{
    // One fixed buffer: a peer's announced size never decides an allocation.
    wanted = wanted < SOCKET_RECEIVE_BLOCK ? wanted : SOCKET_RECEIVE_BLOCK;
    ssize_t got = ::recv(m_sock, receive_block, static_cast<size_t>(wanted), 0);
    if (got < 0) {
        int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) return -1;
        sock_log("Socket: error on recv %d", error);
        abort_socket(error);
        return -1;
    }
    if (got > 0 && listener) listener->on_data_received(static_cast<int>(got), receive_block);
    return static_cast<int>(got);
}

// The count must be above zero: a read of zero bytes returns 0, which is taken here as the end of
// the stream.
void NetSocket::OnReceive(int count)
{
    if (receive_some(count) == 0) {
        sock_log("Socket: error on recv, end of stream");
        abort_socket(0);
    }
}

// Can be called repeatedly. It drops what is still queued; close_after_sending is the way to let
// the queue go out first.
void NetSocket::Close()
{
    if (m_sock >= 0) {
        // Closing a TCP socket with unread input makes the kernel send a reset, which can cost the
        // peer the last bytes sent to it. So the sending side is ended first and the input is then
        // read away.
        if (state == SOCKET_CONNECTED) {
            if (::shutdown(m_sock, SHUT_WR) != 0 && errno != ENOTCONN)
                sock_log("Socket Shutdown failed due to %d", errno);
            // Drain what the peer already sent, but never more than a bounded amount.
            uint8_t scrap[512];
            for (int drained = 0; drained < CLOSE_DRAIN_LIMIT;) {
                // Does not wait: an empty queue ends the loop at once.
                ssize_t n = ::recv(m_sock, scrap, sizeof scrap, MSG_DONTWAIT);
                if (n <= 0) break;
                drained += static_cast<int>(n);
            }
        }
        if (::close(m_sock) != 0) sock_log("Socket close failed due to %d", errno);
        sock_log("Socket closed: %d (%d) ::Close", m_sock, regnum);
    }
    // A socket that was never created keeps its state, so connect_socket can still create it.
    if (state != SOCKET_NOT_CREATED) state = SOCKET_CLOSED;
    if (regnum >= 0 || hash_slot >= 0) sock_log("Removing socket: regnum=%d, m_sock=%d", regnum, m_sock);
    m_sock = -1;
    pending_.clear();
    // Still works with m_sock at -1, because the entries are found through regnum and hash_slot,
    // not through the handle.
    unregister_socket(this);
}

// Adds the socket's own queue to what the kernel still holds. For TCP that includes bytes sent but
// not yet acknowledged.
int NetSocket::unsent_bytes() const
{
    int in_system = 0;
    if (m_sock >= 0 && ::ioctl(m_sock, SIOCOUTQ, &in_system) != 0) in_system = 0;
    return buffer_len() + std::max(in_system, 0);
}

void NetSocket::keep_queued(int keep)
{
    // Cuts from the end: keeping 100 of 250 queued bytes drops the newest 150. A negative or
    // larger number changes nothing, and bytes the kernel already has are not touched.
    if (keep >= 0 && keep < buffer_len()) pending_.resize(static_cast<size_t>(keep));
}

void NetSocket::limit_send_buffer(int bytes)
{
    // Linux doubles the size asked for, to allow for its own bookkeeping, and caps it at a system
    // limit.
    if (m_sock >= 0 && ::setsockopt(m_sock, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) != 0)
        sock_log("Socket: send buffer of %d bytes refused (%d)", bytes, errno);
}

namespace {

// A socket whose owner has let go of it but whose last bytes are still on their way. This entry
// owns it, so erasing the entry closes it.
struct Lingering {
    std::unique_ptr<NetSocket> socket;
    // After this moment the socket is closed even if bytes are still queued.
    std::chrono::steady_clock::time_point until;
    bool shut = false; // its last byte went out: the peer was told the end
};
std::vector<Lingering> lingering;

// Ends the sockets whose last bytes went out and whose peer closed, or whose time is up.
void serve_lingering_sockets()
{
    const auto now = std::chrono::steady_clock::now();
    for (auto it = lingering.begin(); it != lingering.end();) {
        NetSocket& s = *it->socket;
        // The end may only be announced once the queue is empty, since nothing can be sent after
        // the shutdown.
        if (s.state == SOCKET_CONNECTED && s.buffer_len() == 0 && !it->shut) {
            ::shutdown(s.m_sock, SHUT_WR);
            it->shut = true;
        }
        // The state changes when the poll sees the peer's end of stream or an error, both of which
        // run Close.
        if (s.state != SOCKET_CONNECTED || now >= it->until) {
            if (s.state == SOCKET_CONNECTED) sock_log("Socket: %d bytes for socket %d not sent in time", s.buffer_len(), s.m_sock);
            it = lingering.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace

// Takes ownership. A socket that is not connected has nothing to wait for and is destroyed on
// return.
void close_after_sending(std::unique_ptr<NetSocket> socket, uint32_t limit_ms)
{
    if (!socket) return;
    socket->listener = nullptr; // what the peer still sends is read and dropped
    if (!socket->is_connected()) return;
    // When the list is full the oldest entry gives way, and its unsent bytes are lost.
    if (static_cast<int>(lingering.size()) >= LINGERING_SOCKETS) lingering.erase(lingering.begin());
    lingering.push_back({std::move(socket), std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms)});
    // A socket with an empty queue is shut down right now instead of at the next poll.
    serve_lingering_sockets();
}

// The callback comes last, so the listener finds the socket closed and out of both tables. Callers
// set last_error beforehand.
void NetSocket::report_closed()
{
    sock_log("Socket closed: error=%d regno=%d ::OnClose", last_error, regnum);
    Close();
    state = SOCKET_CLOSED;
    if (listener) listener->on_connection_closed();
}

void NetSocket::abort_socket(int error)
{
    last_error = error;
    sock_log("Socket ABORTED! errorcode is %d, socket %d", error, m_sock);
    report_closed();
}

bool NetSocket::get_peer_address(std::string& text, int& port) const
{
    // Both results are reset first, so a failed call leaves an empty text and port 0.
    text.clear();
    port = 0;
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (m_sock < 0 || ::getpeername(m_sock, reinterpret_cast<sockaddr*>(&a), &length) != 0 || a.sin_family != AF_INET)
        return false;
    char dotted[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a.sin_addr, dotted, sizeof dotted);
    text = dotted;
    port = ntohs(a.sin_port);
    return true;
}

// Gives 0 when there is no socket or the query fails.
int NetSocket::local_port() const
{
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (m_sock < 0 || ::getsockname(m_sock, reinterpret_cast<sockaddr*>(&a), &length) != 0) return 0;
    return ntohs(a.sin_port);
}

// ---- UDP ----

void UdpSocket::OnReceive(int count)
{
    (void)count;
    // The count is not needed, as a datagram is always read whole.
    receive_datagram();
}

// True means that another datagram may be waiting, so the poll calls again; false means the queue
// is empty or the read failed.
bool UdpSocket::receive_datagram()
{
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ssize_t got = ::recvfrom(m_sock, receive_block, sizeof receive_block, 0, reinterpret_cast<sockaddr*>(&from),
                             &length);
    if (got < 0) {
        int error = errno;
        // An empty queue is the poll's usual end, not an error.
        if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR) return false;
        sock_log("Error was: %d", error);
        sock_log("recvfrom failed %d", error);
        abort_socket(error);
        return false;
    }
    // An empty datagram is no end of stream: anyone can send one, so it is dropped.
    if (got == 0) return true;
    // Stored before the listener runs, so it can answer with SendToLast from inside its callback.
    // The address stays in network order, the port is turned to host order.
    last_address_ = from.sin_addr.s_addr;
    last_port_ = ntohs(from.sin_port);
    if (listener) listener->on_data_received(static_cast<int>(got), receive_block);
    return true;
}

// Goes to the sender of the latest datagram that was not empty. Unlike SendData, the datagram
// calls queue nothing: when the kernel refuses, the result is false and the caller has to send
// again.
bool UdpSocket::SendToLast(const void* bytes, int count)
{
    sockaddr_in to = ipv4_address(in_addr{last_address_}, last_port_);
    if (m_sock < 0 || ::sendto(m_sock, bytes, static_cast<size_t>(count), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to),
                               sizeof to) < 0) {
        sock_log("SendToLast failed due to %d", m_sock < 0 ? EBADF : errno);
        return false;
    }
    return true;
}

// The kernel refuses this unless set_broadcast(true) was called on the socket before.
bool UdpSocket::SendBroadcast(const void* bytes, int count, int port)
{
    sockaddr_in to = ipv4_address(in_addr{htonl(INADDR_BROADCAST)}, port);
    if (m_sock < 0 || ::sendto(m_sock, bytes, static_cast<size_t>(count), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to),
                               sizeof to) < 0) {
        sock_log("SendBroadcast failed due to %d", m_sock < 0 ? EBADF : errno);
        return false;
    }
    return true;
}

bool UdpSocket::SendTo(const void* bytes, int count, const char* address, int port)
{
    in_addr a{};
    // Takes dotted addresses only, so sending never waits for a name lookup.
    if (!address || ::inet_pton(AF_INET, address, &a) != 1) return false;
    sockaddr_in to = ipv4_address(a, port);
    if (m_sock < 0 || ::sendto(m_sock, bytes, static_cast<size_t>(count), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to),
                               sizeof to) < 0) {
        sock_log("SendTo failed due to %d", m_sock < 0 ? EBADF : errno);
        return false;
    }
    return true;
}

bool UdpSocket::set_broadcast(bool on)
{
    int value = on ? 1 : 0;
    return m_sock >= 0 && ::setsockopt(m_sock, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) == 0;
}

std::string UdpSocket::last_sender() const
{
    char dotted[INET_ADDRSTRLEN] = {};
    in_addr a{last_address_};
    ::inet_ntop(AF_INET, &a, dotted, sizeof dotted);
    return dotted;
}

// ---- Notifications and the poll ----

void socket_window_proc(int handle, int event, int error)
{
    // Looks the socket up by handle alone; the poll checks the serial just before it calls. An
    // event for an unknown handle is ignored.
    NetSocket* s = find_socket(handle);
    if (!s) return;
    switch (event) {
    case SOCKET_EVENT_ACCEPT: {
        // Accept until none waits; each new connection is registered and handed over.
        for (;;) {
            // Both flags are set as the connection is accepted, with no further call needed. The
            // peer's address is not fetched here, since get_peer_address can ask for it later.
            int fd = ::accept4(handle, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) return;
            auto accepted = std::make_unique<NetSocket>();
            accepted->attach(fd);
            accepted->state = SOCKET_CONNECTED;
            if (!register_socket(accepted.get())) {
                sock_log("Socket: new connection refused, no socket left");
                continue; // the destructor closes it
            }
            // With no hook the unique_ptr goes out of scope here, which closes the connection.
            if (!accept_connection_hook) continue;
            accept_connection_hook(std::move(accepted));
            sock_log("Socket: new connection accepted");
            if (find_socket(handle) != s) return; // the owner closed the listener
        }
    }
    case SOCKET_EVENT_CONNECT:
        if (error == 0) {
            s->state = SOCKET_CONNECTED;
            sock_log("Socket: connect callback (%d/%d)", s->regnum, handle);
        } else {
            s->abort_socket(error);
            sock_log("Error in connect %d", error);
        }
        return;
    case SOCKET_EVENT_CLOSE:
        // An error of 0 stands for an orderly end by the peer.
        s->last_error = error;
        s->report_closed();
        return;
    case SOCKET_EVENT_READ: {
        // Readiness comes from the poll; a read notification is not asked for.
        sock_log("Warning! calling to FD_READ!");
        int count = 0;
        if (::ioctl(handle, FIONREAD, &count) != 0) {
            int e = errno;
            s->abort_socket(e);
            sock_log("Error in ioctl %d", e);
            return;
        }
        // A count of zero is passed over, because OnReceive would take it for the end of the
        // stream.
        if (count > 0) s->OnReceive(count);
        return;
    }
    case SOCKET_EVENT_WRITE:
        sock_log("Warning! calling to FD_WRITE!");
        s->OnSend();
        return;
    case SOCKET_EVENT_OOB: sock_log("Warning! calling to FD_OOB!"); return;
    default: return;
    }
}

void poll_sockets()
{
    socket_frame_skip = false;
    // A nested poll would overwrite receive_block while a listener further up the stack is still
    // reading from it.
    if (poll_guard) return;
    poll_guard = true;
    pollfd fds[SOCKET_SLOTS];
    uint32_t serials[SOCKET_SLOTS];
    int n = 0;
    for (int i = 0; i < socket_count; ++i) {
        NetSocket* s = socket_slots[i];
        if (!s || s->m_sock < 0) continue;
        short events = 0;
        // Room to write is only asked about while bytes are queued. An idle socket is nearly
        // always writable and would be reported at every poll for nothing.
        if (s->state == SOCKET_CONNECTED) events = POLLIN | (s->buffer_len() > 0 ? POLLOUT : 0);
        if (s->state == SOCKET_LISTENING) events = POLLIN;
        if (s->state == SOCKET_CREATED && s->connecting) events = POLLOUT;
        if (!events) continue;
        fds[n] = pollfd{s->m_sock, events, 0};
        // Remembered beside the entry, so a new socket that gets the same handle during this round
        // is not mistaken for the old one.
        serials[n++] = s->serial;
    }
    // A timeout of 0 means the poll never waits. Lingering sockets are served on this path too, or
    // their time limits would not run out while the network is quiet.
    if (n == 0 || ::poll(fds, static_cast<nfds_t>(n), 0) <= 0) {
        serve_lingering_sockets();
        poll_guard = false;
        return;
    }
    for (int i = 0; i < n; ++i) {
        short r = fds[i].revents;
        if (!r) continue;
        int handle = fds[i].fd;
        // A callback may have closed or replaced any socket: look each one up again.
        NetSocket* s = find_socket(handle, serials[i]);
        if (!s) continue;
        if (s->state == SOCKET_LISTENING) {
            socket_window_proc(handle, SOCKET_EVENT_ACCEPT, 0);
            continue;
        }
        auto* udp = dynamic_cast<UdpSocket*>(s);
        // A datagram socket never connects: one its first send bound takes datagrams.
        if (s->state == SOCKET_CREATED && !udp) {
            socket_window_proc(handle, SOCKET_EVENT_CONNECT, socket_error_of(handle));
            continue;
        }
        // Input comes before the error and hang-up checks, so bytes sent ahead of the peer's end
        // are offered to the listener first.
        if (r & POLLIN) {
            int count = 0;
            if (udp) {
                // Every waiting datagram, empty ones included, until the queue is empty.
                for (int k = 0; k < 256 && find_socket(handle, serials[i]) == s; ++k)
                    if (!udp->receive_datagram()) break;
            } else {
                // What is there, block by block, while the socket lives: a short block emptied
                // the queue. One read a frame for the usual small packet; at most a few blocks,
                // so that a peer that keeps its socket full never starves the others' reads
                // (the rest is read at the next poll).
                count = s->receive_some(SOCKET_RECEIVE_BLOCK);
                // The first read counts as one, so with a limit of 16 at most 15 more follow in
                // the loop.
                int blocks = 1;
                // With POLLERR set, the branch further down reports the close with the socket's
                // error code instead of 0.
                if (count == 0 && !(r & POLLERR)) {
                    // Readable with nothing to read: the peer's end of stream.
                    socket_window_proc(handle, SOCKET_EVENT_CLOSE, 0);
                    continue;
                }
                // The lookup has to stand before the state test: the listener may have destroyed
                // the socket, and s must not be followed then.
                while (count == SOCKET_RECEIVE_BLOCK && blocks++ < RECEIVE_BLOCKS_PER_POLL &&
                       find_socket(handle, serials[i]) == s && s->state == SOCKET_CONNECTED)
                    count = s->receive_some(SOCKET_RECEIVE_BLOCK);
            }
        }
        // The reads above ran listener code, so the pointer is fetched again before it is used.
        s = find_socket(handle, serials[i]);
        if (!s) continue;
        if (r & POLLERR) {
            socket_window_proc(handle, SOCKET_EVENT_CLOSE, socket_error_of(handle));
            continue;
        }
        if ((r & POLLHUP) && !udp) {
            socket_window_proc(handle, SOCKET_EVENT_CLOSE, 0);
            continue;
        }
        // Comes last, so nothing is written to a socket that was just found closed or broken.
        if (r & POLLOUT) s->OnSend();
    }
    serve_lingering_sockets();
    poll_guard = false;
}

void shutdown_sockets()
{
    // Done before the tables are examined, so these sockets do not show up in the reports below.
    lingering.clear(); // the session ends: what they still hold is given up

    std::string hash_report, list_report;
    char item[48];
    for (int i = 0; i < SOCKET_SLOTS; ++i) {
        // Passes over empty entries and deletion marks; what remains are sockets still alive at
        // the end.
        if (socket_hash[i] > HASH_DELETED) {
            std::snprintf(item, sizeof item, " [%d] = %p ", i, reinterpret_cast<void*>(socket_hash[i]));
            hash_report += item;
        }
        if (socket_slots[i]) {
            std::snprintf(item, sizeof item, " [%d] = %p ", i, static_cast<void*>(socket_slots[i]));
            list_report += item;
        }
    }
    auto report = [](const char* head, const std::string& items) {
        if (items.empty()) return;
        const std::string line = head + items;
        // The log cuts a long line at its buffer size, while the report hook gets all of it.
        sock_log("%s", line.c_str());
        if (socket_report_hook) socket_report_hook(line.c_str());
    };
    report("Hash table not empty: ", hash_report);
    report("List not empty: ", list_report);
}

std::vector<std::string> reachable_addresses(const std::vector<std::string>& resolved,
                                             const std::vector<std::string>& interfaces, int limit)
{
    std::vector<std::string> out;
    // The whole 127 block is loopback, so the prefix is enough.
    auto loopback = [](const std::string& a) { return a.rfind("127.", 0) == 0; };
    auto take = [&](const std::vector<std::string>& from, bool want_loopback) {
        for (const std::string& a : from)
            if (static_cast<int>(out.size()) < limit && loopback(a) == want_loopback &&
                std::find(out.begin(), out.end(), a) == out.end())
                out.push_back(a);
    };
    // Resolved addresses come before interface ones, duplicates are dropped and the limit covers
    // the total. A loopback address from the resolver with one loopback and one network address
    // from the interfaces gives the network address alone.
    take(resolved, false);
    take(interfaces, false);
    // Loopback is the last resort, for a machine with no other address.
    if (out.empty()) {
        take(resolved, true);
        take(interfaces, true);
    }
    return out;
}

bool local_host_addresses(std::string& name, std::vector<std::string>& addresses, int limit)
{
    addresses.clear();
    // One byte more than gethostname may fill, so the text stays terminated even if the name is
    // cut.
    char text[501] = {};
    if (::gethostname(text, sizeof text - 1) != 0) return false;
    name = text;
    // Reads the address as IPv4, so callers must pass AF_INET entries only.
    auto dotted = [](const sockaddr* a) {
        char out[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, out, sizeof out);
        return std::string(out);
    };
    std::vector<std::string> resolved, interfaces;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type the resolver would list each address once for every type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // A name that does not resolve is no failure; the interfaces can still supply addresses.
    if (::getaddrinfo(text, nullptr, &hints, &found) == 0) {
        for (addrinfo* a = found; a; a = a->ai_next) resolved.push_back(dotted(a->ai_addr));
        ::freeaddrinfo(found);
    }
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) == 0) {
        // An interface may have no address at all, so the pointer is tested before its family is
        // read.
        for (ifaddrs* i = list; i; i = i->ifa_next)
            if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET && (i->ifa_flags & IFF_UP))
                interfaces.push_back(dotted(i->ifa_addr));
        ::freeifaddrs(list);
    }
    addresses = reachable_addresses(resolved, interfaces, limit);
    // True only says that the host name was read; the address list may still be empty.
    return true;
}
