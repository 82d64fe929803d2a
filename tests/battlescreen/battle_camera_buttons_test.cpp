// The control panel's camera buttons on the battle screen: the star map's panel frames the
// radar, its six buttons are hit through the keys of the star map's mask map, and the button
// pressed last lights up while a mouse button is held.
#include "battle_frame_fixture.h"
#include "battlescreen/battle_camera.h"
#include "battlescreen/battle_view.h"
#include "display/grafika.h"
#include "engine3d/scene.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "starmap/scene.h"

#include <cmath>
#include <functional>

using namespace battletest;

namespace {

struct Point {
    int x, y;
};

// The middle of each button's key in the sample's mask map, by the button's box (0 zoom, 1
// angled overview, 2 turn by zone 72, 3 tilt, 4 overview, 5 turn by zone 71).
constexpr Point BUTTON_AT[6] = {{250, 394}, {390, 446}, {250, 420}, {250, 446}, {390, 394}, {390, 420}};

class CameraButtons : public GalaxyBattleWorld {
public:
    // The star map's scene with its control panel, a battle shown in it after the fly-in, and
    // the screen's zones keyed by the star map's mask map.
    void SetUp() override
    {
        GalaxyBattleWorld::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(start({fleet(2, 2), fleet(1, 3)}), 0);
        SpaceBattle& b = show_slot_zero();
        ASSERT_TRUE(b.scene_attached);
        b.formation_mode = 0;
        define_battle_menu();
        load_image(31);
        select_image_target(31);
        ASSERT_NE(mouse_mask_map.pixels, nullptr);
        game_paused = 1;
        BattleCamera& c = battle_screen.cameras[0];
        c.target = c.pan_goal = {0, 0, 0};
        c.distance = 150, c.pitch = -0.8f, c.yaw = 0;
        battle_screen.camera_buttons = CameraButtonLight{};
        move({320, 200});
    }
    void TearDown() override
    {
        keep_zone = 0;
        clicked_zone = hovered_zone = 0;
        if (raw_left_down) mouse_button(true, false);
        if (raw_right_down) mouse_button(false, false);
        mouse_moved(0, 0);
        latch_mouse_state();
        unload_image(31);
        GalaxyBattleWorld::TearDown();
    }

    // One pass of the main loop: the mouse latched, the zone under it (kept while a zone asks
    // for it), the run step while a button is held or was just let go, and one input step.
    static void pass()
    {
        latch_mouse_state();
        if (!keep_zone) clicked_zone = hit_test_mouse_zones();
        if (!mouse_button_down) keep_zone = 0;
        hovered_zone = clicked_zone;
        if (mouse_button_down || mouse_buttons_changed) run_space_battle_screen();
        run_active_battle_hook();
    }
    static void move(Point p)
    {
        mouse_moved(p.x, p.y);
        pass();
    }
    static void press(bool left = true)
    {
        mouse_button(left, true);
        pass();
    }
    static void release(bool left = true)
    {
        mouse_button(left, false);
        pass();
    }
    static const BoxType* button_box(int k)
    {
        BoxHandle h;
        return get_sub_handle(control_panel_box, h, k) ? box_of(h) : nullptr;
    }
    static std::vector<uint32_t> frame()
    {
        draw_space_battles();
        return starmap_scene::back_buffer_pixels();
    }
    // The summed brightness of the pixels of a rectangle.
    static long brightness(const std::vector<uint32_t>& px, int x0, int y0, int w, int h)
    {
        long sum = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                const uint32_t p = px[static_cast<size_t>(y) * 640 + static_cast<size_t>(x)];
                sum += (p >> 16 & 255) + (p >> 8 & 255) + (p & 255);
            }
        return sum;
    }
};

TEST_F(CameraButtons, EachKeyedButtonDoesItsCameraMove)
{
    const BattleCamera& c = battle_screen.cameras[0];
    const BattleFlight& f = battle_scene.flight;
    struct Case {
        const char* what;
        int button, zone;
        std::function<bool()> done; // after one pass with the left button pressed on it
    };
    const Case cases[] = {
        {"zoom in", 0, 74, [&] { return c.zoom_speed == 1; }},
        {"angled overview", 1, 73, [&] { return f.flying && std::fabs(f.to_pitch + 0.8f) < 1e-4f; }},
        {"turn by zone 72", 2, 72, [&] { return std::fabs(c.yaw - 0.1f) < 1e-4f; }},
        {"tilt up", 3, 75, [&] { return std::fabs(c.pitch - (-0.8f + 0.0314159f)) < 1e-4f; }},
        {"overview from above", 4, 70, [&] { return f.flying && std::fabs(f.to_pitch - PITCH_DOWN) < 1e-4f; }},
        {"turn by zone 71", 5, 71, [&] { return std::fabs(c.yaw + 0.1f) < 1e-4f; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BattleCamera& cam = battle_screen.cameras[0];
        cam.distance = 150, cam.pitch = -0.8f, cam.yaw = 0, cam.zoom_speed = 0, cam.flying = 0;
        battle_scene.flight = BattleFlight{};
        battle_screen.camera_buttons.camera_button = -1;
        move(BUTTON_AT[k.button]);
        EXPECT_EQ(hit_test_mouse_zones(), k.zone) << "the key under the mouse names the zone";
        press();
        EXPECT_TRUE(k.done());
        EXPECT_EQ(battle_screen.camera_buttons.camera_button, k.button);
        release();
        move({320, 200});
    }
    // Beside the keys the 3D view is under the mouse, as before: the old stand-in buttons right
    // of the radar are gone.
    mouse_moved(430, 410);
    latch_mouse_state();
    EXPECT_EQ(hit_test_mouse_zones(), 76);
}

TEST_F(CameraButtons, TheLightRisesWhileHeldAndFallsAfterAndTheButtonsBoxShowsIt)
{
    CameraButtonLight& l = battle_screen.camera_buttons;
    move(BUTTON_AT[3]);
    press(); // the run step restarts the light, the input step brightens it once
    EXPECT_EQ(l.camera_button, 3);
    EXPECT_EQ(l.camera_button_light, 1);
    const float held[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10};
    for (float want : held) {
        pass();
        EXPECT_EQ(l.camera_button_light, want);
        ASSERT_NE(button_box(3), nullptr);
        EXPECT_EQ(button_box(3)->frame, static_cast<int>(want * 256)) << "the box shows the light as its frame";
    }
    release();
    EXPECT_EQ(l.camera_button_light, 9);
    for (float want : {8, 7, 6}) {
        pass();
        EXPECT_EQ(l.camera_button_light, want);
        EXPECT_EQ(button_box(3)->frame, static_cast<int>(want * 256));
    }
    // A press on another button restarts the light there from dark.
    move(BUTTON_AT[0]);
    press();
    EXPECT_EQ(l.camera_button, 0);
    EXPECT_EQ(l.camera_button_light, 1);
    EXPECT_EQ(button_box(0)->frame, 256);
    release();
    for (int i = 0; i < 12; ++i) pass();
    EXPECT_EQ(l.camera_button_light, 0);
    EXPECT_EQ(button_box(0)->frame, 0);
}

TEST_F(CameraButtons, ThePanelFramesTheRadarAndThePressedButtonLightsUp)
{
    ASSERT_NE(box_of(control_panel_box), nullptr);
    EXPECT_FALSE(box_of(control_panel_box)->hidden) << "the battle shows the star map's control panel";
    const std::vector<uint32_t> shown = frame();
    hide_box(control_panel_box);
    const std::vector<uint32_t> hidden = frame();
    show_box(control_panel_box);
    int differ = 0;
    for (int y = 375; y < 465; ++y)
        for (int x = 235; x < 405; ++x) {
            const size_t i = static_cast<size_t>(y) * 640 + static_cast<size_t>(x);
            differ += shown[i] != hidden[i];
        }
    EXPECT_GT(differ, 1000) << "the panel's frame and buttons are drawn round the radar";

    // Each button: drawn over its key, its lamp dark at frame 0 and bright at 10.
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        BoxHandle h;
        ASSERT_TRUE(get_sub_handle(control_panel_box, h, k));
        set_box_frame(h, 0);
        const long dark = brightness(frame(), BUTTON_AT[k].x - 4, BUTTON_AT[k].y - 4, 9, 9);
        set_box_frame(h, 10);
        const long lit = brightness(frame(), BUTTON_AT[k].x - 4, BUTTON_AT[k].y - 4, 9, 9);
        set_box_frame(h, 0);
        EXPECT_GT(dark, 81 * 60) << "the button's cap is drawn";
        EXPECT_GT(lit, dark + 81 * 150) << "the lit button is much brighter";
    }
}

} // namespace
