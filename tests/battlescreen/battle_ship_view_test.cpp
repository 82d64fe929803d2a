// The ship view: the tracked ship is drawn beside the ship-info panel (the view's centre moves
// to x 160), the overlays and the mouse agree with what is drawn, and the panel slides out with
// the fly-out instead of vanishing.
#include "../common/test_support.h"
#include "battle_frame_fixture.h"
#include "battlescreen/battle_camera.h"
#include "battlescreen/battle_panels.h"
#include "battlescreen/battle_scene.h"
#include "battlescreen/battle_screen.h"
#include "battlescreen/battle_view.h"
#include "engine3d/scene.h"
#include "platform/clock.h"
#include "shell/mouse.h"
#include "base/screen_state.h"
#include "starmap/scene.h"
#include "starmap/screen.h"
#include "starmap/starmap.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace battletest;

namespace {

class ShipViewScene : public GalaxyBattleWorld {
public:
    void SetUp() override
    {
        // A still clock: two frames drawn one after the other see the same camera.
        clock_ = std::make_unique<ot2test::ScopedEnv>("OT2_CLOCK_STEP_MS", "10");
        platform::reset_clock_for_tests();
        GalaxyBattleWorld::SetUp();
        if (HasFatalFailure()) return;
        mouse_x = 630, mouse_y = 5; // away from every ship
    }
    void TearDown() override
    {
        mouse_x = mouse_y = 0;
        GalaxyBattleWorld::TearDown();
        clock_.reset();
        platform::reset_clock_for_tests();
    }
    // A battle in the star map's galaxy, shown, its fly-in over.
    SpaceBattle& shown_battle()
    {
        EXPECT_EQ(start({fleet(2, 4, 0, 100, 100), fleet(1, 3, 0, 100, 100)}), 0);
        SpaceBattle& b = space_battles[0];
        current_battle_index = 0;
        current_battle = &b;
        current_screen = SCREEN_BATTLE;
        load_space_battle_assets(b, 0);
        EXPECT_TRUE(star_map_scene_alive());
        flight_after(b, 80 * 50);
        EXPECT_EQ(battle_scene.flight.flying, 0);
        EXPECT_EQ(battle_screen.cameras[0].scale, 1);
        return b;
    }
    static void flight_after(SpaceBattle& b, int ms)
    {
        battle_scene.flight.from_time = static_cast<int>(platform::tick_count()) - ms;
        step_camera_flight(b);
    }
    // Only entity k selected.
    static void select_only(SpaceBattle& b, int k)
    {
        for (int i = 0; i < b.entity_count; ++i) b.entities[static_cast<size_t>(i)].selected = i == k ? 1 : 0;
    }
    // Where entity k's model is drawn: the mean column of the pixels of the 3D view (above the
    // radar) that change when its model is hidden. A foreign ship is hidden by cloaking it,
    // which leaves its brackets, so that only the model differs between the two frames.
    static bool drawn_x(SpaceBattle& b, int k, float& x)
    {
        BattleEntity& e = b.entities[static_cast<size_t>(k)];
        e.cloaked = 0;
        draw_space_battles(); // the panel's frame comes up in the first
        draw_space_battles();
        const std::vector<uint32_t> shown = starmap_scene::back_buffer_pixels();
        e.cloaked = 1;
        draw_space_battles();
        const std::vector<uint32_t> hidden = starmap_scene::back_buffer_pixels();
        e.cloaked = 0;
        double sum = 0;
        int n = 0;
        for (int y = 0; y < 380; ++y)
            for (int px = 0; px < 640; ++px)
                if (shown[static_cast<size_t>(y * 640 + px)] != hidden[static_cast<size_t>(y * 640 + px)])
                    sum += px, ++n;
        if (n < 20) return false;
        x = static_cast<float>(sum / n);
        return true;
    }
    static int foreign_entity(const SpaceBattle& b)
    {
        for (int i = 0; i < b.entity_count; ++i) {
            const BattleEntity& e = b.entities[static_cast<size_t>(i)];
            if (e.active && e.side != b.local_side && e.side != 0) return i;
        }
        return -1;
    }

private:
    std::unique_ptr<ot2test::ScopedEnv> clock_;
};

TEST_F(ShipViewScene, TheTrackedShipIsDrawnBesideThePanelAndPickedWhereItIsDrawn)
{
    SpaceBattle& b = shown_battle();
    const BattleCamera& c = battle_screen.cameras[0];
    const int k = foreign_entity(b);
    ASSERT_GE(k, 0);
    const Vec3& at = b.entities[static_cast<size_t>(k)].position;
    select_only(b, k);
    toggle_ship_view(b);
    ASSERT_EQ(battle_scene.ship_view, 1);
    flight_after(b, 20 * 50);
    ASSERT_FLOAT_EQ(c.centre_x, 160);

    struct Case {
        const char* why;
        bool ship_view;
    } cases[] = {{"in the ship view: left of the panel", true}, {"back from the ship view", false}};
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.why);
        if (!cs.ship_view) {
            toggle_ship_view(b);
            flight_after(b, 20 * 50);
            ASSERT_EQ(battle_scene.flight.flying, 0);
            ASSERT_FLOAT_EQ(c.centre_x, 320);
        }
        float x = 0;
        ASSERT_TRUE(drawn_x(b, k, x)) << "the ship is drawn";
        // The overlays, the radar's footprint and the mouse use the camera of the drawn frame.
        float sx = 0, sy = 0;
        ASSERT_TRUE(battle_point_on_screen(at, sx, sy));
        EXPECT_NEAR(x, sx, 12) << "drawn where it projects";
        if (cs.ship_view) {
            EXPECT_NEAR(x, 160, 12) << "the view's centre, beside the panel";
        }
        // The radar's footprint is the view's: the plane under the screen's corners.
        const RadarMap map = radar_map(b, c.yaw_snap);
        const float opened = flight_ease(std::clamp(static_cast<float>(battle_scene.radar_opening) / 100, 0.0f, 1.0f));
        const int corners[4][2] = {{640, 0}, {0, 480}, {640, 480}, {0, 0}};
        for (int q = 0; q < 4; ++q) {
            const Vec3 p = battle_plane_point(corners[q][0], corners[q][1]);
            float rx = 0, ry = 0;
            radar_from_plane(map, p.y, p.z, (1 - opened) * 6 + 1, rx, ry);
            EXPECT_NEAR(battle_scene.footprint[q][0], rx, 0.5f) << "corner " << q;
            EXPECT_NEAR(battle_scene.footprint[q][1], ry, 0.5f) << "corner " << q;
        }
        int picked = -1;
        EXPECT_EQ(pick_battle_object(b, static_cast<int>(x), static_cast<int>(sy), picked), 1);
        EXPECT_EQ(picked, k) << "the mouse on the drawn ship picks it";
        // The battle plane's point under the mouse lies under the mouse when drawn.
        const Vec3 under = battle_plane_point(static_cast<int>(sx), static_cast<int>(sy));
        float ux = 0, uy = 0;
        ASSERT_TRUE(battle_point_on_screen(under, ux, uy));
        EXPECT_NEAR(ux, static_cast<float>(static_cast<int>(sx)), 1);
        EXPECT_NEAR(uy, static_cast<float>(static_cast<int>(sy)), 1);
    }
}

// Leaving the battle from the ship view: the panel slides out by 0.02 every input step, not
// gone at the fly-out's first frame, and the ship view cannot be toggled meanwhile.
TEST_F(ShipViewScene, ThePanelSlidesOutDuringTheFlyOut)
{
    SpaceBattle& b = shown_battle();
    const int k = foreign_entity(b);
    ASSERT_GE(k, 0);
    select_only(b, k);
    toggle_ship_view(b);
    flight_after(b, 20 * 50);
    float slide = 0;
    ASSERT_TRUE(ship_view_panel_slide(slide));
    ASSERT_FLOAT_EQ(slide, 1) << "slid in";

    begin_leave_flight(b, SCREEN_STARMAP);
    ASSERT_EQ(battle_scene.flight.leaving, 1);
    struct Row {
        int steps; // input steps since the fly-out began
        bool shown;
        float slide;
    } rows[] = {{0, true, 1}, {1, true, 0.98f}, {10, true, 0.8f}, {25, true, 0.5f}, {49, true, 0.02f}, {60, false, 0}};
    int done = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.steps);
        for (; done < r.steps; ++done) battle_input_step(b, 0);
        flight_after(b, 40 * 50); // half way out: the flight's own share is no part of it
        float s = -1;
        EXPECT_EQ(ship_view_panel_slide(s), r.shown);
        if (r.shown) {
            EXPECT_NEAR(s, r.slide, 1e-4f);
        }
        EXPECT_NEAR(battle_scene.flight.panel_slide, r.slide, 1e-4f);
        toggle_ship_view(b);
        EXPECT_EQ(battle_scene.flight.leaving, 1) << "no ship view during the fly-out";
        EXPECT_EQ(battle_scene.flight.returning, 0);
    }
}

// Leaving without a ship view shows no panel on the way out.
TEST_F(ShipViewScene, NoPanelFliesOutWithoutAShipView)
{
    SpaceBattle& b = shown_battle();
    begin_leave_flight(b, SCREEN_STARMAP);
    flight_after(b, 10);
    float slide = -1;
    EXPECT_FALSE(ship_view_panel_slide(slide));
    battle_input_step(b, 0);
    EXPECT_FALSE(ship_view_panel_slide(slide));
}

} // namespace
