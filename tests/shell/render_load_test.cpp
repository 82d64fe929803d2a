// A picture loaded while a frame is drawn must not run game ticks in the middle of it;
// loads outside the drawing keep the game running.
#include "display/bmp.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "loop_support.h"
#include "base/options.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <optional>

using ot2test::ScopedEnv;
using ot2test::TempDir;

namespace {

constexpr int SLOT = 99; // a slot read from the disk

int ticks_during_render = -1;

void render_loading_a_picture()
{
    const int before = transition_tick_counter;
    load_image(SLOT);
    ticks_during_render = transition_tick_counter - before;
}

class RenderLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        install_shell_hooks(); // a picture loaded mid-game runs the frame update through them
        ASSERT_TRUE(set_display_mode(640, 480, 32));
        std::vector<uint32_t> rgb(16 * 16, 0x405060);
        auto file = bmp_encode_rgb24(16, 16, rgb.data(), 16);
        ot2test::write_file("pic.bmp", std::string(file.begin(), file.end()));
        reset_shell_state();
        autosave_enabled = 0;
        game_running = 1;
        current_screen = SCREEN_INFO;
        set_image_file(SLOT, "../pic.bmp", 0);
    }
    void TearDown() override
    {
        unload_image(SLOT);
        init_image_slots();
        autosave_enabled = 1;
        release_display_objects(1);
        step.reset();
        reset_shell_state();
    }
    std::optional<ScopedEnv> step{std::in_place, "OT2_CLOCK_STEP_MS", "10"};
    TempDir dir;
};

TEST_F(RenderLoad, ARenderStepThatLoadsAPictureRunsNoTicks)
{
    ScreenHandlers h;
    h.render = render_loading_a_picture;
    register_screen(SCREEN_INFO, h);
    platform::sleep_ms(300); // six ticks are owed
    const int game_time = GameTime;
    draw_frame();
    ASSERT_TRUE(image_slots[SLOT].loaded) << "the picture was loaded";
    EXPECT_EQ(ticks_during_render, 0);
    EXPECT_EQ(GameTime, game_time) << "the game stood still while the frame was drawn";
    EXPECT_EQ(frame_rendering, 0) << "the drawing is over";

    // The owed ticks run at the next update outside the drawing.
    update_game_guarded();
    EXPECT_GT(GameTime, game_time);
}

TEST_F(RenderLoad, ALoadOutsideTheDrawingKeepsTheGameRunning)
{
    platform::sleep_ms(300);
    const int before = transition_tick_counter, game_time = GameTime;
    load_image(SLOT);
    EXPECT_GT(transition_tick_counter, before);
    EXPECT_GT(GameTime, game_time);
}

} // namespace
