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
