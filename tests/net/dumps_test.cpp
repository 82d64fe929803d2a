// The receive side's byte dumps: every block that arrives ("recvdump.!") and every chunk the
// receive state machine handles ("hexdump.!"), only with logging on in a network game; and the
// session dump of the multiplayer log.
#include "lobby_fixture.h"
#include "net/start.h"
#include "base/routines.h"
#include "test_support.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

class ReceiveDumps : public Lobby {};

std::vector<std::string> lines_in(const std::string& file)
{
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::string hex_of(const std::vector<uint8_t>& bytes, size_t from, size_t count)
{
    std::string out;
    char hex[4];
    for (size_t i = from; i < from + count; ++i) {
        std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
        out += hex;
    }
    return out;
}

TEST_F(ReceiveDumps, EveryBlockAndChunkIsDumpedWithLoggingOnInANetworkGame)
{
    // The host's settings (660 bytes) and a chat line of 3 arrive in one block of 679.
    const std::vector<uint8_t> long_chat =
        lobby_wire(static_cast<int16_t>(LOBBY_SETTINGS), LOBBY_SETTINGS_SIZE, 0, std::vector<uint8_t>(LOBBY_SETTINGS_SIZE, 0));
    const std::vector<uint8_t> short_chat = lobby_wire(1, 3, 0, text_body("hi"));
    std::vector<uint8_t> block = long_chat;
    block.insert(block.end(), short_chat.begin(), short_chat.end());
    const struct {
        int nolog;
        uint8_t multiplayer;
        bool written;
    } cases[] = {{0, 1, true}, {1, 1, false}, {0, 0, false}};
    for (const auto& c : cases) {
        ot2test::TempDir dir;
        Link& l = client(); // the host's hello is read
        const int kept_nolog = nolog;
        nolog = c.nolog;
        multiplayer_game = c.multiplayer;
        l.connection->receive_stream(static_cast<int>(block.size()), block.data());
        nolog = kept_nolog;
        close_log_files();
        if (!c.written) {
            EXPECT_TRUE(lines_in("recvdump.!").empty()) << c.nolog << " " << int(c.multiplayer);
            EXPECT_TRUE(lines_in("hexdump.!").empty()) << c.nolog << " " << int(c.multiplayer);
            continue;
        }
        // A block of more than 500 bytes: its first and last 250.
        const std::vector<std::string> received = {"- 679 - First 250 bytes:", hex_of(block, 0, 250),
                                                   "Last 250 bytes:", hex_of(block, block.size() - 250, 250)};
        EXPECT_EQ(lines_in("recvdump.!"), received);
        // Each header in state 1, each body in state 2; the 660-byte body without its bytes.
        const std::vector<std::string> chunks = {"  1   8" + hex_of(block, 0, 8), "  2 660",
                                                 "  1   8" + hex_of(block, 668, 8), "  2   3" + hex_of(block, 676, 3)};
        EXPECT_EQ(lines_in("hexdump.!"), chunks);
    }
}

TEST_F(ReceiveDumps, AShortBlockIsDumpedWhole)
{
    ot2test::TempDir dir;
    Link& l = client();
    const int kept_nolog = nolog;
    nolog = 0;
    const std::vector<uint8_t> chat = lobby_wire(1, 3, 0, text_body("hi"));
    l.connection->receive_stream(static_cast<int>(chat.size()), chat.data());
    nolog = kept_nolog;
    close_log_files();
    const std::vector<std::string> received = {"- 11 - " + hex_of(chat, 0, 11)};
    EXPECT_EQ(lines_in("recvdump.!"), received);
}

// The multiplayer log of a run with logging on, written into a folder of the test's own.
class FramingLog : public Lobby {
protected:
    void SetUp() override
    {
        Lobby::SetUp();
        close_log_files();
        nolog = 0;
        singlelog = 1;
    }
    void TearDown() override
    {
        close_log_files();
        nolog = kept_nolog;
        singlelog = kept_single;
        disconnect_received = 0;
        disconnect_reason = 0;
        Lobby::TearDown();
    }
    std::vector<std::string> lines(const char* file)
    {
        close_log_files();
        return lines_in(dir.file(file));
    }
    ot2test::TempDir dir;
    const int kept_nolog = nolog, kept_single = singlelog;
};

// The index of the first line from `from` on that starts with `head`; -1 when none does.
int line_starting(const std::vector<std::string>& lines, const std::string& head, int from = 0)
{
    for (int i = std::max(from, 0); i < static_cast<int>(lines.size()); ++i)
        if (lines[static_cast<size_t>(i)].rfind(head, 0) == 0) return i;
    return -1;
}

// A chunk cut by a block boundary is gathered from the partial buffer, handled, and the
// buffer cleared: the log shows the three in that order.
TEST_F(FramingLog, AChunkCutByABlockIsGatheredHandledAndCleared)
{
    Link& l = client();
    multi_log("the chat line comes");
    const std::vector<uint8_t> chat = lobby_wire(1, 3, 0, text_body("hi"));
    l.connection->receive_stream(5, chat.data());
    l.connection->receive_stream(static_cast<int>(chat.size()) - 5, chat.data() + 5);
    const std::vector<std::string> log = lines("multilog.!");
    const int gathered = line_starting(log, "1 -> recv", line_starting(log, "the chat line comes"));
    ASSERT_GE(gathered, 0) << "the gathered header was not logged";
    const int handled = line_starting(log, "Receive newgame header tipus=1, hossz=3", gathered);
    ASSERT_GT(handled, gathered);
    EXPECT_EQ(line_starting(log, "rd cleared", gathered), handled + 1);
    EXPECT_EQ(line_starting(log, "1 -> recv", gathered + 1), -1) << "the whole body was gathered too";
}

// A chunk of a type no machine sends: the host logs its type in both logs, kicks the sender and
// closes the log files, so that what follows starts them afresh on disk.
TEST_F(FramingLog, AnUnknownChunkIsLoggedByTypeAndTheLogsCloseAfterIt)
{
    host_with_clients(1);
    Link& l = *links.back();
    l.connection->flush_receive_at_game_start();
    multi_log("before the chunk");
    std::remove(dir.file("multilog.!").c_str()); // the open file has no name any more
    const std::vector<uint8_t> bad = build_game_chunk(77, 0, 2, nullptr, 0);
    l.connection->receive_stream(static_cast<int>(bad.size()), bad.data());
    EXPECT_FALSE(l.connection->has_socket()) << "the sender was not kicked";
    const std::string line = "Invalid multiplayer chunck in state 10: 77, supervisor=1";
    const std::vector<std::string> permanent = lines("permsys.!");
    EXPECT_NE(line_starting(permanent, line), -1);
    const std::vector<std::string> after = lines("multilog.!");
    EXPECT_NE(line_starting(after, "MultiKickClient(who=1, reason=10)"), -1)
        << "the log was not opened afresh after the chunk";
}

TEST(SessionDump, EndsWithTheJoinLockingValues)
{
    ot2test::TempDir dir;
    const int kept_nolog = nolog, kept_single = singlelog;
    nolog = 0;
    singlelog = 1;
    // Distinct values, so that a line showing the wrong one fails.
    MultiPlayer_JoinLock = 11;
    MultiPlayer_ClientJoinNo = 12;
    MultiPlayer_JoinLockUnlocked = 13;
    JoiningPlayerReady = 14;
    YouAreReadyToJoin = 15;
    StartRejoinMode = 16;
    dump_multiplayer_info();
    close_log_files();
    nolog = kept_nolog;
    singlelog = kept_single;
    MultiPlayer_JoinLock = MultiPlayer_ClientJoinNo = MultiPlayer_JoinLockUnlocked = 0;
    JoiningPlayerReady = StartRejoinMode = 0;
    YouAreReadyToJoin = 0;
    const std::vector<std::string> lines = lines_in("multilog.!");
    const std::vector<std::string> join_locking = {"Join-Locking system:",        "MultiPlayer_JoinLock: 11",
                                                   "MultiPlayer_ClientJoinNo: 12", "MultiPlayer_JoinLockUnlocked: 13",
                                                   "JoiningPlayerReady: 14",       "YouAreReadyToJoin: 15",
                                                   "StartRejoinMode: 16"};
    ASSERT_GE(lines.size(), join_locking.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(join_locking.size()), lines.end()), join_locking);
}

} // namespace
