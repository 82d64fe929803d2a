// The menu's boxes are panels of its animated panel set: each box takes the next panel, its blue
// follows that panel's flicker, and the scenario panel's boxes settle as the panel fades in; the
// middle layer draws them.
#include "../display/display_support.h"

#include "display/panels.h"
#include "menu/menu_state.h"
#include "menu/scenarios.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Each box queues five fill quads, then twelve frame quads.
constexpr int QUADS_PER_BOX = 17;

uint32_t argb(int a, int r, int g, int b)
{
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

} // namespace

TEST(MenuPanels, EveryBoxIsTheNextPanelOfTheMenusSetWithItsFlicker)
{
    TestDisplay display{640, 480, 32};
    ASSERT_TRUE(display.ok);
    struct Case {
        const char* why;
        void (*open)();
        int boxes;
        int fill_alpha, frame_alpha;
    } cases[] = {
        {"the error box and its button", [] { menu.error_box_open = 1; }, 2, 100, 30},
        {"the IRC dialog and its three buttons", [] { menu.irc_dialog_open = 1; }, 4, 100, 30},
        {"the scenario panel half faded in",
         [] {
             menu.scenario_panel_open = 1;
             menu.scenario_panel_fade = 50;
         },
         10, 177, 142},
    };
    for (const Case& c : cases) {
        menu = MainMenuState{};
        scenario_panel = ScenarioPanelState{};
        PanelSet set;
        menu_panels = set;
        // Panel n glows at 1 + n / 10.
        for (int n = 0; n < PANEL_COUNT; ++n) menu_panels.brightness[n] = 1 + float(n) / 10;
        c.open();
        flat_quad_count = 0;
        draw_menu_panels(0);
        ASSERT_EQ(flat_quad_count, c.boxes * QUADS_PER_BOX) << c.why;
        for (int n = 0; n < c.boxes; ++n) {
            const float p = 1 + float(n) / 10;
            EXPECT_EQ(flat_quads[n * QUADS_PER_BOX].colour, argb(c.fill_alpha, 0, int(54 * p), int(90 * p)))
                << c.why << ", box " << n;
            // Drawn by the middle layer, which follows the panel pass.
            EXPECT_EQ(flat_quads[n * QUADS_PER_BOX].layer, 2) << c.why << ", box " << n;
            EXPECT_EQ(flat_quads[n * QUADS_PER_BOX + 5].colour, argb(c.frame_alpha, 0, int(90 * p), int(130 * p)))
                << c.why << ", frame of box " << n;
        }
    }
    menu = MainMenuState{};
    flat_quad_count = 0;
}
