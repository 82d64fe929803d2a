// What the colony screen draws over its built view, read back from the drawn frame: the panels in
// their glow, the stop button of moving groups, and the building menu over the building panel.
#include "../surfaceview/built_view.h"

#include "back_buffer_pixels.h"
#include "colony/colony.h"
#include "display/bmp.h"
#include "shell/mouse.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Rect {
    int x0, y0, x1, y1; // pixels, the last row and column excluded
};

class ColonyDrawTest : public BuiltViewTest {
protected:
    void SetUp() override
    {
        BuiltViewTest::SetUp();
        register_colony_screen();
        current_sprite_table = colony_sprites; // as entering the screen makes it
        colony_camera = {0, 0, -600, -1.0f, 0.3f};
        mouse_x = mouse_y = 0;
        clock_now = 100000;
        PlaceType = 2;
    }
    void TearDown() override
    {
        release_unit_models(true);
        InfoPanelMode = 0;
        current_sprite_table = nullptr;
        BuiltViewTest::TearDown();
    }
    static std::vector<uint32_t> frame()
    {
        colony_screen.frame_counter = 10; // the water stands still between frames
        draw_colony_overlays();
        end_scene();
        return back_buffer_pixels();
    }
    // The frames of a test settle first (shadows, the sun, the preview model).
    static void settle() { frame(), frame(); }
    static void keep(const std::vector<uint32_t>& px, const char* name)
    {
        const char* folder = std::getenv("OT2_RENDER_BMP");
        if (!folder) return;
        const std::vector<uint8_t> bmp = bmp_encode_rgb24(display_width, display_height, px.data(), display_width);
        ot2test::write_file(std::string(folder) + "/" + name, std::string(bmp.begin(), bmp.end()));
    }
    static uint32_t at(const std::vector<uint32_t>& px, int x, int y) { return px[size_t(y) * size_t(display_width) + size_t(x)]; }
    static int channel(uint32_t p, int shift) { return int(p >> shift & 0xFF); }
    static int differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, Rect r)
    {
        int n = 0;
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) n += at(a, x, y) != at(b, x, y);
        return n;
    }
    // The largest change of any channel of any pixel of the rectangle.
    static int largest_change(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, Rect r)
    {
        int most = 0;
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x)
                for (int shift : {0, 8, 16}) most = std::max(most, std::abs(channel(at(a, x, y), shift) - channel(at(b, x, y), shift)));
        return most;
    }
};

// The information panel's fill and border are its colours times the panel's brightness: a
// flickering panel lights up, then falls back.
TEST_F(ColonyDrawTest, TheInformationPanelShinesWithItsBrightness)
{
    settle();
    colony_screen.panels.brightness[0] = 0.9f;
    const std::vector<uint32_t> calm = frame();
    colony_screen.panels.brightness[0] = 1.9f;
    const std::vector<uint32_t> flicker = frame();
    keep(flicker, "colony_panel_flicker.bmp");
    // A spot of the panel with no text on it.
    const uint32_t a = at(calm, 150, 468), b = at(flicker, 150, 468);
    EXPECT_GT(channel(b, 8), channel(a, 8) + 20) << std::hex << a << " " << b;
    EXPECT_GT(channel(b, 0), channel(a, 0) + 30) << std::hex << a << " " << b;
    // The border too.
    EXPECT_GT(differing(calm, flicker, {5, 423, 167, 424}), 100);
}

// Each panel shines with its own brightness: raised for one panel alone, that panel's fill and
// border light up and no other panel's pixels change, with the settings panel closed (the
// information panel is then panel 0) and open (it is panel 0, the information panel 1).
TEST_F(ColonyDrawTest, EachPanelShinesWithItsOwnBrightness)
{
    const Rect settings{319, 33, 621, 359}, info{5, 423, 167, 475}, left{6, 403, 83, 420}, right{89, 403, 166, 420};
    const struct {
        const char* layout;
        bool settings_open;
        std::vector<Rect> panels; // in panel order
    } layouts[] = {
        {"settings panel closed", false, {info, left, right}},
        {"settings panel open", true, {settings, info, left, right}},
    };
    for (const auto& l : layouts) {
        colony_screen.SettingsPanelOpen = l.settings_open;
        settle();
        auto lit_alone = [&](int n) {
            for (float& b : colony_screen.panels.brightness) b = 0.9f;
            if (n >= 0) colony_screen.panels.brightness[n] = 1.9f;
            return frame();
        };
        const std::vector<uint32_t> calm = lit_alone(-1);
        for (int n = 0; n < int(l.panels.size()); ++n) {
            const std::vector<uint32_t> lit = lit_alone(n);
            if (l.settings_open && n == 1) keep(lit, "colony_info_panel_lit.bmp");
            for (int k = 0; k < int(l.panels.size()); ++k) {
                const Rect& r = l.panels[size_t(k)];
                const int changed = differing(calm, lit, r);
                if (k == n)
                    EXPECT_GT(changed, (r.x1 - r.x0) * (r.y1 - r.y0) / 4) << l.layout << ": panel " << n << " stays dark";
                else
                    EXPECT_EQ(changed, 0) << l.layout << ": panel " << k << " shines with panel " << n << "'s brightness";
            }
        }
    }
}

// The pointer entering a panel starts that panel's hover glow and no other's.
TEST_F(ColonyDrawTest, TheGlowStartsOnTheHoveredPanelOnly)
{
    colony_screen.SettingsPanelOpen = true;
    settle();
    const struct {
        const char* panel;
        int x, y, n;
    } cases[] = {
        {"the settings panel", 470, 200, 0},
        {"the information panel", 80, 450, 1},
        {"the left button panel", 44, 411, 2},
        {"the right button panel", 127, 411, 3},
    };
    for (const auto& c : cases) {
        for (float& g : colony_screen.panels.hover_glow) g = 0;
        colony_screen.panels.last_hovered = -1;
        mouse_x = c.x, mouse_y = c.y;
        frame();
        EXPECT_EQ(colony_screen.panels.last_hovered, c.n) << c.panel;
        for (int n = 0; n < 4; ++n) EXPECT_EQ(colony_screen.panels.hover_glow[n], n == c.n ? 1.0f : 0.0f) << c.panel << ", panel " << n;
    }
}

// The pointer entering a panel starts its hover glow; the screen's input step lets it fade out.
TEST_F(ColonyDrawTest, AHoveredPanelGlowsAndTheGlowFades)
{
    settle();
    mouse_x = 80, mouse_y = 450;
    frame();
    EXPECT_EQ(colony_screen.panels.hover_glow[0], 1.0f);
    EXPECT_EQ(colony_screen.panels.last_hovered, 0);
    for (int i = 0; i < 50; ++i) colony_tick_alerts();
    EXPECT_NEAR(colony_screen.panels.hover_glow[0], 0.5f, 0.001f);
    for (int i = 0; i < 60; ++i) colony_tick_alerts();
    EXPECT_EQ(colony_screen.panels.hover_glow[0], 0.0f);
}

// The stop button shows while some selected group of the local empire moves or has a target.
TEST_F(ColonyDrawTest, TheStopButtonShowsWhileTheSelectedGroupsMove)
{
    GrWar& w = *ground_war(1);
    const int slot = add_tank_group(w, 1, 10, 1, 0, false, 12, 12, 0);
    ASSERT_GE(slot, 0);
    TankGroup& g = *w.group(slot);
    g.flags |= TG_SELECTED;
    settle();
    const Rect button{311, 443, 342, 474};
    const std::vector<uint32_t> standing = frame();
    struct Case {
        const char* why;
        uint32_t flags;
        int owner;
        bool shown;
    } cases[] = {
        {"moving", TG_MOVING, 1, true},
        {"attacking", TG_ATTACK, 1, true},
        {"standing", 0, 1, false},
        {"another empire's group", TG_MOVING, 2, false},
    };
    for (const Case& c : cases) {
        g.flags = (g.flags & ~(TG_MOVING | TG_ATTACK)) | c.flags;
        g.owner = c.owner;
        const std::vector<uint32_t> px = frame();
        if (c.shown) keep(px, "colony_stop_button.bmp");
        if (c.shown)
            EXPECT_GT(differing(standing, px, button), 300) << c.why;
        else
            EXPECT_EQ(differing(standing, px, button), 0) << c.why;
    }
}

// The demolish button of a building shows for the building selected, or for the turrets of
// one building; turrets of two buildings name no building, whichever comes first.
TEST_F(ColonyDrawTest, TheBuildingButtonsFollowTheSelectedBuildingOrTheTurretsOfOne)
{
    reset_building_tables();
    Bolygok[1].pLakossag = 100000;
    const int gun = build_on_planet_checked(1, 28, true, 0);
    const int other = build_on_planet_checked(1, 28, true, 0);
    ASSERT_GT(gun, 0);
    ASSERT_GT(other, 0);
    GrWar& w = *ground_war(1);
    const int t1 = add_tank_group(w, 1, 10, 1, 0, false, 12, 12, 0);
    const int t2 = add_tank_group(w, 1, 10, 1, 0, false, 30, 30, 0);
    ASSERT_GE(t1, 0);
    ASSERT_GE(t2, 0);
    for (int s : {t1, t2}) w.group(s)->flags |= TG_TURRET;
    w.group(t1)->building = gun;
    SelectedBuilding = 0;
    settle();
    const std::vector<uint32_t> nothing = frame();
    const Rect demolish{212, 443, 243, 474};
    struct Case {
        const char* why;
        int selected_building;
        bool first_selected, second_selected;
        int second_building;
        bool shown;
    } cases[] = {
        {"the selected building", gun, false, false, gun, true},
        {"the turrets of one building", 0, true, true, gun, true},
        {"turrets of two buildings", 0, true, true, other, false},
        {"nothing selected", 0, false, false, gun, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SelectedBuilding = c.selected_building;
        w.group(t2)->building = c.second_building;
        for (auto [s, on] : {std::pair{t1, c.first_selected}, std::pair{t2, c.second_selected}})
            w.group(s)->flags = on ? (w.group(s)->flags | TG_SELECTED) : (w.group(s)->flags & ~TG_SELECTED);
        const std::vector<uint32_t> px = frame();
        if (c.shown)
            EXPECT_GT(differing(nothing, px, demolish), 300);
        else
            EXPECT_EQ(differing(nothing, px, demolish), 0);
    }
    SelectedBuilding = 0;
}

// The building menu, once it shows, lies over the building panel: the kind's figures beside the
// preview shine through its backing no more than the surface does, under the menu's own texts.
TEST_F(ColonyDrawTest, TheBuildingMenuCoversTheBuildingPanelsFigures)
{
    ColonyScreenState& s = colony_screen;
    s.BuildMenuOpen = true;
    s.MenuPressTime = clock_now - 1000;
    s.MenuX = 72, s.MenuY = 63;
    s.menu_column_count[0] = 1;
    s.menu_columns[0][0] = 81;
    s.menu_rows = 1;
    settle();
    // The last digits of the cost "$:..." (the kind's figures start at x 160; the preview's clip
    // ends at 169), where no text of the menu lies.
    const Rect cost{171, 61, 197, 71};
    const std::vector<uint32_t> figures = frame();
    keep(figures, "colony_building_menu.bmp");
    PlaceType = 0; // no kind chosen: no figures
    const std::vector<uint32_t> none = frame();
    ASSERT_GT(differing(figures, none, cost), 10) << "the figures are drawn";
    EXPECT_LT(largest_change(figures, none, cost), 90) << "under the menu's backing";
    // Without the menu they show in full.
    s.BuildMenuOpen = false;
    PlaceType = 2;
    const std::vector<uint32_t> open_figures = frame();
    PlaceType = 0;
    EXPECT_GT(largest_change(open_figures, frame(), cost), 120);
}

} // namespace
