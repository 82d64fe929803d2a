// The spy and trade screens' frames drawn from the sample folder's scenes on a software display:
// both carry the top bar's status line (the open screen list gets its frame), and the spy
// screen's side panels fade in as the screen opens.
#include "back_buffer_pixels.h"
#include "scene_display.h"
#include "test_support.h"
#include "sprite_table_entry.h"

#include "empirescreens/spy_screen.h"
#include "empirescreens/trade_screen.h"

#include "audio/sound.h"
#include "display/anim.h"
#include "display/grafika.h"
#include "engine3d/models.h"
#include "engine3d/scene.h"
#include "gamestate/empires.h"
#include "shell/main.h"
#include "shell/topbar.h"
#include "base/screen_state.h"
#include "platform/display.h"
#include "platform/raster.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

std::vector<uint32_t> frame(void (*draw)())
{
    draw();
    end_scene();
    return back_buffer_pixels();
}

uint32_t pixel(const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * 640 + size_t(x)]; }

// Pixels of the region right of the screen list's names, where only its frame draws, that
// differ between two frames.
int list_frame_pixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int n = 0;
    for (int y = top_bar_list.y + 2; y < top_bar_list.y + 60; ++y)
        for (int x = top_bar_list.x + 100; x < top_bar_list.x + 125; ++x) n += pixel(a, x, y) != pixel(b, x, y);
    return n;
}

class SpyTradeFrames : public ::testing::Test {
protected:
    ot2test::TempDir dir;
    int saved_sound = 0;
    void SetUp() override
    {
        std::filesystem::current_path(dir.path());
        ASSERT_TRUE(open_scene_display({"vector", "textures", "screen", "anim"}));
        EN = 1;
        // The screens' cues are not loaded here.
        saved_sound = sound_enabled;
        sound_enabled = 0;
        screen_list_open = 0;
    }
    void TearDown() override
    {
        close_anim();
        sound_enabled = saved_sound;
        screen_list_open = 0;
        current_screen = 0;
        spy_screen = SpyScreenState{};
        trade_screen = TradeScreenState{};
        end_scene();
        free_model_cache();
        release_display_objects(1);
        std::filesystem::current_path(OT2_SAMPLE_DIR);
    }
};

void open_spy_screen()
{
    spy_screen = SpyScreenState{};
    spy_screen.open = true;
    spy_screen.slide = 50;
    load_spy_scene();
}

void open_trade_screen()
{
    trade_screen = TradeScreenState{};
    trade_screen.open = true;
    trade_screen.slide = 50;
    load_trade_scene();
}

struct Screen {
    const char* name;
    int id;
    void (*enter)();
    void (*draw)();
};
const Screen screens[] = {
    {"spy", SCREEN_SPY, open_spy_screen, refresh_spy_screen},
    {"trade", SCREEN_TRADE, open_trade_screen, draw_exchange_screen},
};

// A screen entered and drawn twice with the top bar's screen list closed and once with it open.
struct ListFrames {
    std::vector<uint32_t> closed, closed_again, open;
};

ListFrames list_frames(const Screen& screen)
{
    current_screen = screen.id;
    screen.enter();
    ListFrames f;
    screen_list_open = 0;
    f.closed = frame(screen.draw);
    f.closed_again = frame(screen.draw);
    screen_list_open = 1;
    f.open = frame(screen.draw);
    screen_list_open = 0;
    return f;
}

} // namespace

// Each screen's frame ends with the status line: the open screen list of the top bar gets its
// frame behind the names, as on every other screen of the game.
TEST_F(SpyTradeFrames, BothScreensDrawTheStatusLineWithTheOpenScreenList)
{
    for (const Screen& c : screens) {
        const ListFrames f = list_frames(c);
        // The scenes move a little from frame to frame; the list's frame fills the region.
        const int moved = list_frame_pixels(f.closed, f.closed_again);
        ASSERT_LT(moved, 200) << c.name;
        EXPECT_GT(list_frame_pixels(f.closed, f.open), moved + 800) << c.name;
    }
}

// Leaving for the help, messages or options screen keeps the screen's picture as their backdrop,
// drawn without the top bar (those screens draw theirs over it): no frame of the open list.
TEST_F(SpyTradeFrames, TheBackdropLeftForTheHelpScreenHasNoStatusLine)
{
    register_spy_screen();
    register_trade_screen();
    for (const Screen& c : screens) {
        const ListFrames f = list_frames(c);
        screen_list_open = 1;
        current_screen = SCREEN_HELP;
        screen_handlers(c.id)->leave();
        screen_list_open = 0;
        const ImageSlot& backdrop = image_slots[53];
        ASSERT_TRUE(backdrop.loaded && backdrop.surface) << c.name;
        platform::raster_wait_for_surface(backdrop.surface);
        std::vector<uint32_t> left(640 * 480);
        platform::surface_read_argb(backdrop.surface, 0, 0, 640, 480, left.data(), 640);
        for (uint32_t& p : left) p &= 0x00FFFFFFu;
        const int moved = list_frame_pixels(f.closed, f.closed_again);
        EXPECT_GT(list_frame_pixels(left, f.open), moved + 800) << c.name << ": no list frame in the backdrop";
        EXPECT_LT(list_frame_pixels(left, f.closed), moved + 200) << c.name;
    }
}

// The side panels' boxes (alpha is transparency: 0 opaque) grow solid as the screen opens:
// with the scene's models hidden, a point of each panel away from its texts is brighter the
// further the slide has come.
TEST_F(SpyTradeFrames, TheSpyPanelsFadeInAsTheScreenOpens)
{
    current_screen = SCREEN_SPY;
    open_spy_screen();
    for (const BoxHandle* b : {&spy_screen.backdrop, &spy_screen.left_frame, &spy_screen.right_frame, &spy_screen.ring_box})
        if (b->set()) hide_box(*b);
    spy_screen.open = false;
    spy_screen.opening = true;
    struct Point {
        const char* panel;
        int x, y;
    } points[] = {{"left", 190, 420}, {"right", 628, 262}};
    for (const Point& p : points) {
        int last = -1;
        for (float slide : {10.0f, 25.0f, 40.0f, 50.0f}) {
            spy_screen.slide = slide;
            const uint32_t c = pixel(frame(refresh_spy_screen), p.x, p.y);
            const int brightness = int((c >> 16 & 0xff) + (c >> 8 & 0xff) + (c & 0xff));
            EXPECT_GT(brightness, last) << p.panel << " panel at slide " << slide;
            last = brightness;
        }
    }
}

// The trade screen draws no sprites of its own: entering it leaves none of the screen before
// current.
TEST_F(SpyTradeFrames, EnteringTheTradeScreenLeavesNoSpriteTableOfTheScreenBefore)
{
    register_trade_screen();
    expect_entry_leaves_no_sprite_table(SCREEN_TRADE, SCREEN_HELP); // no closing animation
}
