// The window under a real X server (an Xvfb of the test's own): the frames reach the window
// whole through our own shared-memory images, and through SDL's hand-over where the server
// refuses the shared memory.
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/raster.h"
#include "platform/window.h"
#include "platform/x11_present.h"
#include "raster_test_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace platform;

// SDL's x11 driver opens the session bus and keeps what libdbus allocates until the process
// ends; the leak checker of the sanitizer build would count that against the test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

// The screen is the window's size, so the window (centred, no window manager) is all of it.
constexpr int W = 320, H = 200;

class WindowOnX11 : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        const std::string screen = std::to_string(W) + "x" + std::to_string(H) + "x24";
        server = ::fork();
        if (server == 0) {
            ::close(fds[0]);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM); // also when the test dies on the way
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // Xvfb writes its display number once it takes connections, then a newline in a write
        // of its own: closing the pipe before that one ends the server.
        std::string number;
        char c = 0;
        while (server > 0 && number.size() < 16 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (c == '\n' && !number.empty())
            display_name = ":" + std::to_string(std::strtoul(number.c_str(), nullptr, 10));
    }
    static void TearDownTestSuite()
    {
        if (server > 0) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
        }
    }
    void SetUp() override
    {
        if (display_name.empty()) GTEST_SKIP() << "no Xvfb to run the window under";
        ::setenv("DISPLAY", display_name.c_str(), 1);
        ::unsetenv("SDL_VIDEODRIVER");
        grab = XOpenDisplay(display_name.c_str());
        ASSERT_NE(grab, nullptr);
    }
    void TearDown() override
    {
        window_destroy();
        x11_present_refuse_shm_for_test(false);
        if (grab) XCloseDisplay(grab);
    }

    // What the server shows, as 0x00RRGGBB.
    std::vector<uint32_t> shown()
    {
        std::vector<uint32_t> out(size_t(W) * H);
        XImage* image = XGetImage(grab, DefaultRootWindow(grab), 0, 0, W, H, AllPlanes, ZPixmap);
        if (!image) return {};
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) out[size_t(y) * W + x] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu;
        XDestroyImage(image);
        return out;
    }

    // Every pixel of every frame differs from its neighbours and from the same pixel of the
    // other frames, so a missing row, a shifted pitch or a stale image shows.
    static std::vector<uint32_t> frame(int k)
    {
        std::vector<uint32_t> pixels(size_t(W) * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                pixels[size_t(y) * W + x] = (uint32_t(x * 3 + k * 40) & 0xFF) << 16 |
                                            (uint32_t(y + k * 70) & 0xFF) << 8 | (uint32_t(x ^ y ^ k) & 0xFF);
        return pixels;
    }

    // Pixels of `got` whose colour (alpha left out) is not `want`'s.
    static size_t differing(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want)
    {
        size_t n = 0;
        for (size_t i = 0; i < got.size(); ++i) n += (got[i] & 0xFFFFFFu) != want[i];
        return n;
    }

    // Presents frames 0..n-1, each three times (the last of them waits until the server is done
    // with the first, which had the same pixels), and checks each arrived whole.
    void expect_frames_shown(int n)
    {
        for (int k = 0; k < n; ++k) {
            const std::vector<uint32_t> pixels = frame(k);
            for (int repeat = 0; repeat < 3; ++repeat) window_present(pixels.data(), W, H, W * 4);
            XSync(grab, False);
            const std::vector<uint32_t> got = shown();
            ASSERT_EQ(got.size(), pixels.size()) << "frame " << k;
            EXPECT_EQ(differing(got, pixels), 0u) << "frame " << k << ": pixels not as presented";
        }
    }

    // The program's window: the one top-level window there is.
    Window program_window()
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree(grab, DefaultRootWindow(grab), &root, &parent, &children, &count) && count > 0)
            found = children[count - 1];
        if (children) XFree(children);
        return found;
    }

    // Presents the frame until the server shows what `expected` wants (the window's events
    // reach SDL in their own time); false if it never does.
    bool shown_after_a_while(const std::vector<uint32_t>& pixels,
                             bool (*expected)(const std::vector<uint32_t>&, const std::vector<uint32_t>&))
    {
        for (int attempt = 0; attempt < 200; ++attempt) {
            pump_window_events();
            window_present(pixels.data(), W, H, W * 4);
            XSync(grab, False);
            if (expected(shown(), pixels)) return true;
            ::usleep(10000);
        }
        return false;
    }

    static pid_t server;
    static std::string display_name;
    Display* grab = nullptr;
};

pid_t WindowOnX11::server = -1;
std::string WindowOnX11::display_name;

TEST_F(WindowOnX11, FramesReachTheWindowWholeThroughOurOwnImages)
{
    ASSERT_TRUE(window_create("test", W, H));
    ASSERT_FALSE(headless());
    expect_frames_shown(5);
    EXPECT_TRUE(window_presents_own_image());
}

TEST_F(WindowOnX11, SharedMemoryRefusedLeavesSDLsHandOverAndTheFramesStillArrive)
{
    x11_present_refuse_shm_for_test(true);
    ASSERT_TRUE(window_create("test", W, H));
    ASSERT_FALSE(headless());
    // The refusal is known before the first frame goes anywhere: that frame is not lost to an
    // image the server cannot read.
    const std::vector<uint32_t> first = frame(9);
    window_present(first.data(), W, H, W * 4);
    XSync(grab, False);
    EXPECT_EQ(differing(shown(), first), 0u) << "the first frame did not arrive";
    EXPECT_FALSE(window_presents_own_image());
    expect_frames_shown(3);
    EXPECT_FALSE(window_presents_own_image());
}

// At twice the mode's size the picture is scaled into the window (SDL's way); back at the
// mode's size our own images show it again, unscaled.
TEST_F(WindowOnX11, AWindowAwayFromTheModesSizeShowsThePictureScaled)
{
    ASSERT_TRUE(window_create("test", W, H));
    expect_frames_shown(1);
    ASSERT_TRUE(window_presents_own_image());
    const Window window = program_window();
    ASSERT_NE(window, 0u);
    XResizeWindow(grab, window, 2 * W, 2 * H);
    const std::vector<uint32_t> pixels = frame(1);
    // The screen shows the window's top left quarter: the picture's, each pixel doubled.
    EXPECT_TRUE(shown_after_a_while(pixels, [](const std::vector<uint32_t>& got, const std::vector<uint32_t>& p) {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (got.size() != p.size() || got[size_t(y) * W + x] != p[size_t(y / 2) * W + x / 2]) return false;
        return true;
    }));
    XResizeWindow(grab, window, W, H);
    EXPECT_TRUE(shown_after_a_while(
        frame(2), [](const std::vector<uint32_t>& got, const std::vector<uint32_t>& p) { return got == p; }));
    EXPECT_TRUE(window_presents_own_image());
}

// With drawing threads the present converts the frame behind its drawing, still queued, and
// the last thread shows it: each frame reaches the window whole, the next frame's pixels
// written at once wait for that conversion, and the kept copy is the frame.
TEST_F(WindowOnX11, FramesConvertedOnTheDrawingThreadsReachTheWindowWholeAndInOrder)
{
    // On the virtual clock a present does not wait for the real one: what follows it comes
    // while its frame is still converted.
    ot2test::ScopedEnv clock("OT2_CLOCK_STEP_MS", "16");
    reset_clock_for_tests();
    raster_set_thread_count(4);
    ASSERT_TRUE(window_create("test", W, H));
    SurfacePtr back(surface_create(W, H, FORMAT_X888)), keep(surface_create(W, H, FORMAT_X888));
    RasterDevice device(back.get(), nullptr);
    ASSERT_EQ(device.worker_count(), 4);
    const Rect band{0, H / 3, W, H / 3 + 20};
    for (int k = 0; k < 5; ++k) {
        std::vector<uint32_t> pixels = frame(k);
        const uint32_t colour = 0x102030u * uint32_t(k + 1) & 0xFFFFFFu;
        for (int repeat = 0; repeat < 3; ++repeat) {
            surface_write_argb(back.get(), 0, 0, W, H, pixels.data(), W);
            // The band is drawn by the device, or after the first time by this thread, when
            // nothing of the frame is left for the device to draw.
            if (repeat > 0) {
                surface_fill(back.get(), &band, colour);
            } else {
                device.begin_scene();
                device.clear(D3DCLEAR_TARGET, &band, 1, colour, 0.0f);
                device.end_scene_queued();
            }
            display_present(back.get(), keep.get());
            surface_fill(back.get(), nullptr, 0x00FF00FFu); // the next frame, at once
        }
        window_wait_for_queued_frame();
        ASSERT_TRUE(window_presents_own_image());
        for (int y = band.top; y < band.bottom; ++y)
            for (int x = 0; x < W; ++x) pixels[size_t(y) * W + x] = colour;
        XSync(grab, False);
        const std::vector<uint32_t> got = shown();
        ASSERT_EQ(got.size(), pixels.size()) << "frame " << k;
        std::vector<uint32_t> kept(pixels.size());
        surface_read_argb(keep.get(), 0, 0, W, H, kept.data(), W);
        EXPECT_EQ(differing(got, pixels), 0u) << "frame " << k << ": pixels not as presented";
        EXPECT_EQ(differing(kept, pixels), 0u) << "frame " << k << ": the kept copy is not the frame";
    }
    window_destroy();
    raster_set_thread_count(0);
    reset_clock_for_tests();
}

} // namespace
