// While a connect waits for its answer the program goes on drawing frames: the screen says
// that it connects.
#include "../display/display_support.h"

#include "base/file.h"
#include "base/vocab.h"
#include "loop_support.h"
#include "net/session.h"
#include "platform/clock.h"
#include "platform/sock1.h"
#include "test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

// A listener on loopback that answers no connect: its queue is full and nobody accepts.
class DeafListener {
public:
    // The port is left at 0 in the address, so the system picks a free one and getsockname reports
    // which.
    DeafListener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        // Even a queue length of 0 can leave room for a connection, hence the fillers below.
        EXPECT_EQ(::listen(fd_, 0), 0);
        EXPECT_EQ(::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length), 0);
        port_ = ntohs(a.sin_port);
        // These sockets do not block, so the calls return at once and their results do not matter.
        // They have to stay open until the destructor, or the queue could empty.
        for (int i = 0; i < 2; ++i) {
            int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
            fillers_.push_back(c);
        }
    }
    ~DeafListener()
    {
        for (int c : fillers_) ::close(c);
        ::close(fd_);
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

class ConnectWait : public ::testing::Test {
protected:
    // Stands before the display, so the variable is set when that is built.
    ot2test::ScopedEnv clock_{"OT2_CLOCK_STEP_MS", "10"};
    void SetUp() override
    {
        ASSERT_TRUE(display.ok);
        reset_shell_state();
        platform::reset_clock_for_tests();
        write_font_picture(dir.file("screen/CHARSET.BMP"), [](int) { return 0xFFFFFFu; });
        LanguageId = 0;
        glyph_map_built = false;
        clip_rect = ClipRect{0, 639, 0, 479};
        apply_clip_viewport();
        // Gives the message a text that surely leaves pixels; TearDown empties it again.
        TextTable[18][5][1] = "WWWW";
        install_shell_hooks();
        TestDisplay::clear(0);
    }
    void TearDown() override
    {
        // A global hook left in place would run during the socket waits of later tests.
        socket_wait_hook = nullptr;
        connect_in_progress = 0;
        TextTable[18][5][1].clear();
        release_image_tile(&font_tile);
        glyph_map_built = false;
        reset_shell_state();
    }
    ot2test::TempDir dir;
    TestDisplay display{640, 480, 32};
};

TEST_F(ConnectWait, FramesShowThatTheGameConnects)
{
    DeafListener deaf;
    const uint32_t before = platform::tick_count();
    // Set by hand, since the test calls the socket directly.
    connect_in_progress = 1;
    NetSocket s;
    // Nothing accepts, so the attempt has to give up and return false.
    EXPECT_FALSE(s.connect_socket("127.0.0.1", deaf.port(), 300)) << "the listener answered";
    connect_in_progress = 0;
    EXPECT_GT(platform::tick_count(), before) << "no frame was shown while the connect waited";
    // The text's first cell at (40, 40), size 4, in colour 3.
    const uint32_t text = palette_rgb(3);
    int drawn = 0;
    // The area is 20 by 12, or 240 pixels, of which more than 20 must have the text's colour.
    for (int y = 40; y < 52; ++y)
        for (int x = 40; x < 60; ++x) drawn += TestDisplay::px(x, y) == text;
    EXPECT_GT(drawn, 20) << "the connecting text is not on the screen";
    EXPECT_EQ(TestDisplay::px(300, 300), 0u) << "drawn where nothing is";
}

} // namespace
