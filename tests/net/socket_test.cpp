// The socket layer on loopback: ordered sends through the pending buffer, the states that
// send nothing, closes reported once, the socket limit, UDP datagrams.
#include "platform/sock1.h"
#include "net/multipl.h"
#include "base/routines.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Records what a socket reports. Bytes are joined across calls because TCP may deliver one send in
// several pieces, or several sends in one. A socket keeps a bare pointer to its listener and calls
// on_clear when destroyed, so it must be detached or destroyed before the collector goes.
struct Collector : SocketListener {
    std::vector<uint8_t> got;
    int receives = 0;
    int closes = 0;
    int clears = 0;
    void on_data_received(int length, const uint8_t* bytes) override
    {
        ++receives;
        got.insert(got.end(), bytes, bytes + length);
    }
    void on_connection_closed() override { ++closes; }
    void on_clear() override { ++clears; }
};

// Owns the accepted ends. Tests work with bare pointers into it, which stay valid until the vector
// is cleared or the socket is moved out.
std::vector<std::unique_ptr<NetSocket>> accepted;
void keep_accepted(std::unique_ptr<NetSocket> s) { accepted.push_back(std::move(s)); }

struct SocketLayer : ::testing::Test {
    void SetUp() override
    {
        accepted.clear();
        accept_connection_hook = keep_accepted;
        // The socket count is shared by the whole process; a leftover from another test would
        // upset the exact counts checked here.
        ASSERT_EQ(socket_count, 0) << "a previous test left sockets registered";
    }
    // Detaches before destroying, because a socket's destructor calls its listener and the
    // collectors were locals of the finished test.
    void TearDown() override
    {
        // The tests' listeners are gone by now.
        for (auto& s : accepted) s->listener = nullptr;
        accepted.clear();
        accept_connection_hook = nullptr;
    }

    // Port 0 lets the system pick a free port, which the callers read back with local_port(). The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<NetSocket> listener_on_any_port()
    {
        auto l = std::make_unique<NetSocket>();
        EXPECT_TRUE(l->create_socket(false));
        EXPECT_TRUE(l->bind_socket(0));
        EXPECT_TRUE(l->listen_socket());
        return l;
    }
    // A connected pair through the layer: the client end and the accepted end.
    void connect_pair(NetSocket& listener, std::unique_ptr<NetSocket>& client, NetSocket*& server)
    {
        client = std::make_unique<NetSocket>();
        ASSERT_TRUE(client->connect_socket("127.0.0.1", listener.local_port(), 4000));
        // The system completes the connection before the program accepts it, so connect_socket can
        // succeed first; the polls then take the connection in and pass it to the hook.
        for (int i = 0; i < 1000 && accepted.empty(); ++i) poll_sockets();
        ASSERT_EQ(accepted.size(), 1u);
        server = accepted.back().get();
    }
    // A listener and a connected pair through it.
    struct Pair {
        std::unique_ptr<NetSocket> listener, client;
        NetSocket* server = nullptr;
    };
    Pair connected_pair()
    {
        Pair p;
        p.listener = listener_on_any_port();
        connect_pair(*p.listener, p.client, p.server);
        return p;
    }
    // Polls until the condition holds or a minute has passed. It does not fail on a timeout, so
    // callers check the outcome themselves. The short sleep is skipped once the condition is met.
    static void poll_until(const std::function<bool()>& done)
    {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < limit) {
            poll_sockets();
            if (!done()) ::usleep(100);
        }
    }
};

// A peer that never reads costs this machine a bounded queue, then its connection.
TEST_F(SocketLayer, APeerThatDoesNotReadIsDroppedPastTheSendQueueLimit)
{
    auto listener = listener_on_any_port();
    std::unique_ptr<NetSocket> client;
    NetSocket* server = nullptr;
    connect_pair(*listener, client, server);
    Collector seen;
    server->listener = &seen;
    // One block is 1 MiB, so the 256 rounds below offer 256 MiB unless the connection is dropped
    // earlier.
    const std::vector<uint8_t> block(1 << 20, 0x5a);
    int most_waiting = 0;
    // No poll meanwhile: the client reads nothing.
    for (int i = 0; i < 256 && server->is_connected(); ++i) {
        server->SendData(static_cast<int>(block.size()), block.data());
        most_waiting = std::max(most_waiting, server->buffer_len());
    }
    EXPECT_FALSE(server->is_connected()) << "256 MB waited for a peer that reads nothing";
    // The peak is sampled after each send, and the bound leaves room for one whole block above the
    // limit.
    EXPECT_LE(most_waiting, SEND_QUEUE_LIMIT + static_cast<int>(block.size()));
    // Nothing has been polled since the connection was made, so this report came out of SendData
    // itself.
    EXPECT_EQ(seen.closes, 1);
    server->listener = nullptr;
}

// A kicked player whose line is behind gets the kick: of what waits for it only the rest of the
// chunk under way goes, then the disconnect chunk, and the connection ends in order (the peer
// reads to the end of the stream, never a reset), also while the peer still sends.
TEST_F(SocketLayer, AKickReachesAPlayerWhoseLineIsBehind)
{
    auto listener = listener_on_any_port();
    // A raw socket, since poll_sockets would read for a NetSocket and the line would never fall
    // behind.
    const int raw = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(raw, 0);
    // The small receive buffer is requested before connecting, so that it already applies when the
    // connection is set up and the host's data backs up early.
    int small = 8192;
    ::setsockopt(raw, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(listener->local_port()));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(raw, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    poll_until([] { return !accepted.empty(); });
    ASSERT_EQ(accepted.size(), 1u);
    // A bounded send buffer on the host's side keeps the system from swallowing the ticks; what it
    // does not take has to wait in the socket's own queue.
    accepted.back()->limit_send_buffer(CLIENT_SEND_BUFFER);
    MultiPlayer host_end(std::move(accepted.back()));
    // The vector still holds the emptied pointer after the move. It has to go, because TearDown
    // dereferences each entry.
    accepted.clear();
    host_end.flush_receive_at_game_start();
    host_end.my_id = 1;
    // Ticks the player does not read, far more than the system holds for it.
    const std::vector<uint8_t> body(996, 0x5a);
    for (int k = 0; k < 2000; ++k)
        host_end.send_chunk(CHUNK_TICK_DATA, static_cast<int16_t>(body.size()), 1, body.data(),
                            static_cast<int>(body.size()));
    // The rest of the test means something only if data is waiting at the moment of the kick.
    ASSERT_GT(host_end.socket->queued_bytes(), 0) << "nothing waits: the line is not behind";
    host_end.send_kick(DISCONNECT_WAIT_KICK);
    host_end.close_socket();
    // The host lets go of its socket at once although the kick may still be waiting. The polls in
    // the loop below carry the remaining bytes out.
    EXPECT_FALSE(host_end.has_socket());
    // The player reads all and keeps sending its packets meanwhile.
    std::vector<uint8_t> got;
    bool ended = false, reset = false;
    // A small tick chunk with four zero bytes as its body. Sending it over and over keeps unread
    // data arriving at the host's end, and closing a TCP socket with unread data can turn the
    // orderly end into a reset.
    const std::vector<uint8_t> packet = build_game_chunk(CHUNK_TICK_DATA, 4, 2, "\0\0\0\0", 4);
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ended && !reset && std::chrono::steady_clock::now() < limit) {
        poll_sockets();
        uint8_t block[4096];
        // Non-blocking, because this one thread plays both sides and has to get back to
        // poll_sockets.
        ssize_t n = ::recv(raw, block, sizeof block, MSG_DONTWAIT);
        if (n > 0) got.insert(got.end(), block, block + n);
        // Zero bytes means the peer ended the stream in order. A negative result with EAGAIN or
        // EWOULDBLOCK only means nothing has arrived yet; other errors count as a reset.
        if (n == 0) ended = true;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) reset = true;
        ::send(raw, packet.data(), packet.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::usleep(200);
    }
    ::close(raw);
    EXPECT_TRUE(ended) << (reset ? "the connection was reset" : "the stream did not end");
    // Whole chunks, the last of them the kick.
    size_t at = 0, chunks = 0;
    int16_t last_type = 0, last_value = 0;
    // Walks the stream by its 6-byte headers, with the type at offset 0 and the value at offset 2.
    // For a tick chunk the value is the body length, so the step is 6 + 996 = 1002; for the kick
    // it is the reason and no body follows. The fields are copied out because they may lie at
    // unaligned positions.
    while (at + 6 <= got.size()) {
        std::memcpy(&last_type, &got[at], 2);
        std::memcpy(&last_value, &got[at + 2], 2);
        at += 6 + (last_type == CHUNK_TICK_DATA ? static_cast<size_t>(last_value) : 0);
        ++chunks;
    }
    // A cut-off body would carry the position past the end and a cut-off header would leave it
    // short, so equality proves whole chunks.
    EXPECT_EQ(at, got.size()) << "the stream ends inside a chunk";
    EXPECT_EQ(last_type, CHUNK_DISCONNECT);
    EXPECT_EQ(last_value, DISCONNECT_WAIT_KICK);
    // Fewer than 2000 chunks, the kick included, shows that waiting ticks were discarded rather
    // than sent ahead of it.
    EXPECT_LT(chunks, 2000u) << "everything that waited went first";
    std::printf("chunks read before the kick: %zu of 2000\n", chunks - 1);
    // The connection is gone once the player closed its end.
    poll_until([] { return socket_count <= 1; });
    EXPECT_EQ(socket_count, 1) << "only the listener is left";
}

TEST_F(SocketLayer, PartialSendsKeepTheirOrderBehindThePendingBuffer)
{
    auto l = listener_on_any_port();
    std::unique_ptr<NetSocket> client;
    NetSocket* server = nullptr;
    connect_pair(*l, client, server);
    Collector sink;
    server->listener = &sink;
    // Smaller buffers on both sides make the system fill up sooner, which pushes bytes into the
    // pending buffer.
    int small = 65536;
    ::setsockopt(client->m_sock, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    ::setsockopt(server->m_sock, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);

    // Blocks of many sizes, numbered bytes, far more than the kernel takes at once.
    std::vector<uint8_t> sent;
    int max_pending = 0;
    for (int block = 0; block < 600; ++block) {
        // Sizes run from 1 to 20000 in a scattered but repeatable order: 1, 7920, 15839, then
        // 3758, where the product first wraps.
        std::vector<uint8_t> bytes(1 + (block * 7919) % 20000);
        // Each value follows from the byte's position in the whole stream, not in its block, so
        // swapped or missing pieces show up in the comparison. sent grows only after the block is
        // filled, which keeps the position right.
        for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>((sent.size() + k) * 31 / 7);
        // A send that is partly or wholly queued still returns 0; what waits is visible only
        // through buffer_len.
        EXPECT_EQ(client->SendData(static_cast<int>(bytes.size()), bytes.data()), 0);
        sent.insert(sent.end(), bytes.begin(), bytes.end());
        max_pending = std::max(max_pending, client->buffer_len());
        // The receiver reads now and then, so the kernel takes bytes while others wait queued.
        if (block % 40 == 0) poll_sockets();
    }
    // Guards the test itself: with nothing ever queued, the order behind the pending buffer would
    // not have been tried.
    EXPECT_GT(max_pending, 0) << "the kernel took everything: the pending buffer was never used";
    poll_until([&] { return sink.got.size() >= sent.size(); });
    EXPECT_EQ(client->buffer_len(), 0);
    // Checked after the wait because poll_until gives up silently, and a surplus of bytes would
    // also end the wait.
    ASSERT_EQ(sink.got.size(), sent.size());
    EXPECT_TRUE(sink.got == sent) << "bytes arrived out of order";
}

TEST_F(SocketLayer, SocketsThatAreNotConnectedSendNothing)
{
    auto l = listener_on_any_port();
    auto created = std::make_unique<NetSocket>();
    ASSERT_TRUE(created->create_socket(false));
    std::unique_ptr<NetSocket> client;
    NetSocket* server = nullptr;
    connect_pair(*l, client, server);
    // The object outlives its connection, so sending on it afterwards must be harmless.
    client->Close();
    struct Case {
        const char* why;
        NetSocket* socket;
        int state;
    } cases[] = {
        {"created, never connected", created.get(), SOCKET_CREATED},
        {"listening", l.get(), SOCKET_LISTENING},
        {"closed by its owner", client.get(), SOCKET_CLOSED},
    };
    const char bytes[] = "hello";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.socket->state, c.state);
        // The result is 0 here just as for a successful send, so the failure flag and the queue
        // length are checked as well: nothing may be marked as failed or kept for later.
        EXPECT_EQ(c.socket->SendData(5, bytes), 0);
        EXPECT_FALSE(c.socket->send_failed);
        EXPECT_EQ(c.socket->buffer_len(), 0);
    }
}

TEST_F(SocketLayer, AnIdleConnectionReceivesNothingAndStaysOpen)
{
    auto l = listener_on_any_port();
    std::unique_ptr<NetSocket> client;
    NetSocket* server = nullptr;
    connect_pair(*l, client, server);
    Collector a, b;
    client->listener = &a;
    server->listener = &b;
    // Many polls with nothing to read: an empty non-blocking read must not be taken for the end of
    // the stream.
    for (int i = 0; i < 50; ++i) poll_sockets();
    EXPECT_EQ(a.receives + b.receives, 0);
    EXPECT_EQ(a.closes + b.closes, 0);
    EXPECT_TRUE(client->is_connected());
    EXPECT_TRUE(server->is_connected());
    // The collectors were declared after the client and so are destroyed before it; detaching
    // keeps the client's destructor from calling one that is gone. TearDown does this for the
    // server end.
    client->listener = nullptr;
}

TEST_F(SocketLayer, APeersCloseIsReportedOnceAfterTheSocketIsGone)
{
    struct Case {
        const char* why;
        bool reset;         // the peer resets instead of closing cleanly
        int trailing_bytes; // sent just before the close
    } cases[] = {
        {"end of stream", false, 0},
        {"end of stream after data", false, 3000},
        {"connection reset", true, 0},
    };
    auto l = listener_on_any_port();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // connect_pair needs an empty list, and this also destroys the previous case's server end,
        // whose listener was detached at the end of that round.
        accepted.clear();
        std::unique_ptr<NetSocket> client;
        NetSocket* server = nullptr;
        connect_pair(*l, client, server);
        Collector sink;
        server->listener = &sink;
        std::vector<uint8_t> data(c.trailing_bytes, 0x5a);
        if (!data.empty()) client->SendData(static_cast<int>(data.size()), data.data());
        if (c.reset) {
            // Lingering switched on with a time of zero makes close drop the connection with a
            // reset instead of an orderly end.
            linger hard{1, 0};
            ::setsockopt(client->m_sock, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            ::close(client->m_sock); // behind the layer's back: the peer vanishes
            // The handle is already closed and the system may give its number out again, so it is
            // removed before Close runs. Close then only has the layer's own record to settle.
            client->m_sock = -1;
            client->Close();
        } else {
            client->Close();
        }
        EXPECT_EQ(client->state, SOCKET_CLOSED);
        // Waits for the first report only; the fifty polls after it give a second, wrong report
        // the chance to appear.
        for (int i = 0; i < 2000 && sink.closes == 0; ++i) {
            poll_sockets();
            ::usleep(100);
        }
        for (int i = 0; i < 50; ++i) poll_sockets();
        EXPECT_EQ(sink.closes, 1);
        // Data sent just before the close must still arrive in full: 3000 bytes in the second
        // case, none in the others.
        EXPECT_EQ(sink.got.size(), data.size());
        EXPECT_EQ(server->state, SOCKET_CLOSED);
        // The server object still exists in accepted, but its handle and its registration are both
        // given back.
        EXPECT_EQ(server->m_sock, -1);
        EXPECT_EQ(server->regnum, -1);
        EXPECT_EQ(client->state, SOCKET_CLOSED);
        server->listener = nullptr;
    }
}

TEST_F(SocketLayer, AnOwnersCloseDoesNotCallItsListenerButDestroyingClearsIt)
{
    auto l = listener_on_any_port();
    std::unique_ptr<NetSocket> client;
    NetSocket* server = nullptr;
    connect_pair(*l, client, server);
    Collector sink;
    client->listener = &sink;
    client->Close();
    for (int i = 0; i < 20; ++i) poll_sockets();
    // The listener hears of closes that come from the other side; an owner that closes the socket
    // itself already knows.
    EXPECT_EQ(sink.closes, 0);
    client.reset();
    // The listener stays attached through Close, so the destructor can still tell it, exactly
    // once, that the socket is going away.
    EXPECT_EQ(sink.clears, 1);
}

TEST_F(SocketLayer, ConnectionsBeyondTheSocketLimitAreRefusedNotFatal)
{
    auto l = listener_on_any_port();
    std::vector<int> peers;
    for (int i = 0; i < 61; ++i) {
        // Raw sockets take no place in the layer's table, so only the listener and the accepted
        // ends count towards the limit.
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(l->local_port()));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // This succeeds even for the connections refused later, because the system completes them
        // before the layer decides.
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        peers.push_back(fd);
        size_t before = accepted.size();
        // Each connection gets up to 50 polls to be taken in. For the ones over the limit the list
        // does not grow and the loop simply runs out.
        for (int k = 0; k < 50 && accepted.size() == before; ++k) poll_sockets();
    }
    // The listener takes one of the 60 places.
    EXPECT_EQ(static_cast<int>(accepted.size()), MAX_SOCKETS - 1);
    EXPECT_EQ(socket_count, MAX_SOCKETS);
    int refused = 0;
    for (int fd : peers) {
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        char b;
        // A refused connection was closed by the layer and reads as end of stream, 0. An accepted
        // one has nothing to read and gives -1 at once, thanks to the non-blocking mode. With 60
        // places and one used by the listener, 59 are accepted and 2 of the 61 refused.
        if (::recv(fd, &b, 1, 0) == 0) ++refused;
        ::close(fd);
    }
    EXPECT_EQ(refused, 61 - (MAX_SOCKETS - 1));
    // Room again once connections go.
    accepted.clear();
    auto late = std::make_unique<NetSocket>();
    EXPECT_TRUE(late->create_socket(false));
}

// Each datagram to a shared port reaches one of the sharers only: the info socket of a second
// program on this machine would take the first one's questions and answers (the IRC lobby's
// info button then never hears its answer). The second program's bind fails instead.
TEST_F(SocketLayer, ADatagramPortIsHeldByOneSocketOnly)
{
    int port = 0;
    {
        // The probe only finds a free port number. Its inner scope ends before the real sockets
        // bind, so the port is free again by then.
        UdpSocket probe;
        ASSERT_TRUE(probe.create_socket(true));
        ASSERT_TRUE(probe.bind_socket(0));
        port = probe.local_port();
    }
    UdpSocket first, second;
    ASSERT_TRUE(first.create_socket(true));
    ASSERT_TRUE(first.bind_socket(port));
    ASSERT_TRUE(second.create_socket(true));
    EXPECT_FALSE(second.bind_socket(port));
}

TEST_F(SocketLayer, ConnectingToAClosedPortFailsWithTheSocketClosed)
{
    auto l = listener_on_any_port();
    // Read while the listener still exists. Once it is destroyed nothing listens on that port and
    // the connection is refused.
    int port = l->local_port();
    l.reset();
    NetSocket s;
    EXPECT_FALSE(s.connect_socket("127.0.0.1", port, 2000));
    EXPECT_NE(s.last_error, 0);
    // A failed connect leaves neither a system handle nor a registration behind.
    EXPECT_EQ(s.m_sock, -1);
    EXPECT_EQ(s.regnum, -1);
    NetSocket named;
    // The .invalid ending is reserved and does not resolve, so this fails in the name lookup,
    // which has an error code of its own.
    EXPECT_FALSE(named.connect_socket("no-such-host.invalid", port, 2000));
    EXPECT_EQ(named.last_error, SOCKET_ERROR_LOOKUP);
}

TEST_F(SocketLayer, NotificationsForUnknownHandlesAreIgnored)
{
    Collector sink;
    auto l = listener_on_any_port();
    l->listener = &sink;
    // Saved before the close, so that a notification arriving late for the old handle can be
    // played back.
    int handle = l->m_sock;
    l->Close();
    socket_window_proc(handle, SOCKET_EVENT_CLOSE, 0);
    socket_window_proc(12345, SOCKET_EVENT_READ, 0);
    EXPECT_EQ(sink.closes, 0);
}

TEST_F(SocketLayer, DatagramsRememberTheirSenderAndEmptyOnesAreDropped)
{
    UdpSocket a, b;
    ASSERT_TRUE(a.create_socket(true));
    ASSERT_TRUE(a.bind_socket(0));
    ASSERT_TRUE(b.create_socket(true));
    ASSERT_TRUE(b.bind_socket(0));
    Collector got_a, got_b;
    a.listener = &got_a;
    b.listener = &got_b;
    // The address is taken as numbers only, without a name lookup, so even "localhost" is turned
    // down.
    EXPECT_FALSE(a.SendTo("x", 1, "localhost", b.local_port())) << "only dotted addresses";
    // Sending an empty datagram counts as success. It goes out ahead of "hereiam", yet the
    // receiver's count below must be 1.
    EXPECT_TRUE(a.SendTo("", 0, "127.0.0.1", b.local_port()));
    EXPECT_TRUE(a.SendTo("hereiam", 7, "127.0.0.1", b.local_port()));
    poll_until([&] { return got_b.receives > 0; });
    ASSERT_EQ(got_b.receives, 1);
    EXPECT_EQ(std::string(got_b.got.begin(), got_b.got.end()), "hereiam");
    EXPECT_EQ(b.last_sender(), "127.0.0.1");
    EXPECT_EQ(b.last_sender_port(), a.local_port());
    // Answers the sender remembered from the last datagram, without being given an address.
    EXPECT_TRUE(b.SendToLast("started", 7));
    poll_until([&] { return got_a.receives > 0; });
    EXPECT_EQ(std::string(got_a.got.begin(), got_a.got.end()), "started");
    // What waits is taken in one poll, an empty datagram among them included.
    got_b.got.clear();
    for (const char* text : {"one", "", "two"})
        EXPECT_TRUE(a.SendTo(text, static_cast<int>(std::strlen(text)), "127.0.0.1", b.local_port()));
    // Waits in the system until a datagram is there and leaves it unread, so the single
    // poll_sockets below has something to take.
    pollfd readable{b.m_sock, POLLIN, 0};
    ASSERT_EQ(::poll(&readable, 1, 2000), 1);
    poll_sockets();
    EXPECT_EQ(std::string(got_b.got.begin(), got_b.got.end()), "onetwo");
    // On a datagram socket a read of zero bytes is an empty message, not the end of a stream, so
    // it must not close the socket.
    EXPECT_EQ(got_b.closes, 0);
    EXPECT_TRUE(b.is_connected());
    // Both collectors are destroyed before the sockets, which were declared first.
    a.listener = b.listener = nullptr;
}

} // namespace

namespace {
// Keeps each dumped line with the name of the file it was meant for, in order, so that both dumps
// can be compared as one sequence.
std::vector<std::pair<std::string, std::string>> dumped;
void keep_dump(const char* file, const char* line) { dumped.emplace_back(file, line); }
} // namespace

TEST_F(SocketLayer, EverySendIsDumpedAsOfferedAndAsTaken)
{
    Pair pair = connected_pair();
    NetSocket* client = pair.client.get();
    auto kept = socket_dump_hook;
    // Installed only after the pair is connected, and taken out again before the comparison, so
    // that only the two sends below are recorded.
    socket_dump_hook = keep_dump;
    dumped.clear();
    const uint8_t three[] = {0x01, 0xAB, 0x10};
    client->SendData(3, three);
    std::vector<uint8_t> big(600, 0x5A);
    client->SendData(600, big.data());
    socket_dump_hook = kept;

    // The second dump shows at most 500 bytes, so the 600-byte block appears there as 500 repeated
    // values after its full count.
    std::string first_500;
    for (int i = 0; i < 500; ++i) first_500 += " 5A";
    const std::string h = std::to_string(client->m_sock);
    // Each send writes two lines, first what was offered and then what the system took. Counts are
    // padded to three places, and the second line starts with the socket's handle.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"senddump.!", "  3  -  01 AB 10"},
        {"truedump.!", h + " ->   3/  3 -  01 AB 10"},
        {"senddump.!", "600  - "}, // 500 bytes and more: the count alone
        {"truedump.!", h + " -> 600/600 - " + first_500},
    };
    EXPECT_EQ(dumped, expected);
}

namespace {
std::vector<std::string> socket_lines;
void keep_socket_line(const char* line) { socket_lines.emplace_back(line); }
} // namespace

// Readiness is the poll's to find: a read or write notification warns and is served all the
// same, an urgent-data one only warns.
TEST_F(SocketLayer, ReadWriteAndUrgentNotificationsWarn)
{
    Pair pair = connected_pair();
    NetSocket *client = pair.client.get(), *server = pair.server;
    ASSERT_NE(server, nullptr);
    Collector seen;
    server->listener = &seen;
    ASSERT_EQ(client->SendData(3, "abc"), 0);
    // Makes sure the bytes have reached the server's socket before the read notification is
    // played; otherwise it could find nothing to read.
    pollfd readable{server->m_sock, POLLIN, 0};
    ASSERT_EQ(::poll(&readable, 1, 5000), 1);
    socket_log_hook = keep_socket_line;
    const struct {
        int event;
        const char* warning;
    } cases[] = {
        {SOCKET_EVENT_READ, "Warning! calling to FD_READ!"},
        {SOCKET_EVENT_WRITE, "Warning! calling to FD_WRITE!"},
        {SOCKET_EVENT_OOB, "Warning! calling to FD_OOB!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        socket_lines.clear();
        socket_window_proc(server->m_sock, c.event, 0);
        // front() on an empty vector is undefined, so the test stops here if no warning came. Only
        // the first line is compared, which leaves room for further log lines.
        ASSERT_FALSE(socket_lines.empty());
        EXPECT_EQ(socket_lines.front(), c.warning);
    }
    socket_log_hook = nullptr;
    // No poll_sockets runs after the send, so these bytes can only have come in through the
    // notification.
    EXPECT_EQ(std::string(seen.got.begin(), seen.got.end()), "abc") << "the read notification was not served";
    EXPECT_EQ(seen.closes, 0);
    EXPECT_TRUE(server->is_connected());
    server->listener = nullptr;
}

// What is left registered when a session's sockets shut down is reported to the layer's log
// and to the permanent system log, each table only when it holds something.
TEST_F(SocketLayer, SocketsLeftAtShutdownAreReportedToBothLogs)
{
    ot2test::TempDir dir;
    // Closes log files that earlier tests may have left open, before the log settings change. The
    // second close further down comes before the file is read.
    close_log_files();
    const int kept_nolog = nolog, kept_single = singlelog;
    nolog = 0;
    singlelog = 1;
    socket_log_hook = keep_socket_line;
    auto left = std::make_unique<NetSocket>();
    // Creating the socket is enough to register it; no connection is needed to leave something
    // behind.
    ASSERT_TRUE(left->create_socket(false));
    socket_lines.clear();
    shutdown_sockets();
    // Copied because the next shutdown collects into the same vector.
    const std::vector<std::string> with_one = socket_lines;
    // Destroying the socket takes it out of the tables, so the second shutdown has nothing to
    // report.
    left.reset();
    socket_lines.clear();
    shutdown_sockets();
    const std::vector<std::string> with_none = socket_lines;
    // The hook and the log settings are put back before the checks, since a failing ASSERT leaves
    // the function at once and would skip the clean-up.
    socket_log_hook = nullptr;
    close_log_files();
    nolog = kept_nolog;
    singlelog = kept_single;

    ASSERT_EQ(with_one.size(), 2u);
    // rfind from position 0 is a prefix test; what follows in the line is left out of the
    // comparison. One leftover socket gives two lines, one for each table that still holds it.
    EXPECT_EQ(with_one[0].rfind("Hash table not empty:  [", 0), 0u) << with_one[0];
    EXPECT_EQ(with_one[1].rfind("List not empty:  [0] = ", 0), 0u) << with_one[1];
    EXPECT_TRUE(with_none.empty()) << "reported with nothing left";
    const std::vector<std::string> permanent = ot2test::read_lines(dir.file("permsys.!"));
    // Exact equality also proves that the second, empty shutdown added nothing to the file.
    EXPECT_EQ(permanent, with_one);
}
