// The surface minimap's buildings: a dot a building at half its surface position, bright while
// it works and dim while idle; finished fortresses stay off the map; an enemy jammer on the
// planet blanks it.
#include "built_view.h"
#include "../common/back_buffer_pixels.h"

#include "display/render_state.h"

#include <gtest/gtest.h>

namespace {

class MinimapBuildings : public BuiltViewTest {};

TEST_F(MinimapBuildings, DotsShowWorkingAndIdleBuildingsButNotFinishedFortresses)
{
    struct Placed {
        const char* what;
        int kind;
        bool instant, working;
        float x, y;
        int colour; // -1 not drawn
    };
    const Placed placed[] = {
        {"working", 2, true, true, 100, 60, 2},
        {"idle", 2, true, false, 40, 80, 1},
        {"a finished fortress", 32, true, true, 140, 120, -1},
        {"a fortress going up", 32, false, false, 160, 30, 1},
    };
    for (const Placed& p : placed) {
        const int n = build_on_planet(1, p.kind, p.instant, p.x, p.y, 0);
        ASSERT_GT(n, 0) << p.what;
        Buildings[1][n].flags = p.working ? eAktiv : 0;
    }
    SelectedBuilding = 0;
    auto draw = [] {
        fill_rect(0, 0, 640, 480, 0, 1);
        draw_surface_minimap();
        return back_buffer_pixels();
    };
    const uint32_t background = palette_rgb(0) & 0xFFFFFFu;
    std::vector<uint32_t> px = draw();
    auto at = [&px](float x, float y) { return px[size_t(362 + int(y) / 2) * 640 + size_t(522 + int(x) / 2)]; };
    const uint32_t bright = palette_rgb(2) & 0xFFFFFFu, dim = palette_rgb(1) & 0xFFFFFFu;
    for (const Placed& p : placed) {
        if (p.colour >= 0) {
            EXPECT_EQ(at(p.x, p.y), palette_rgb(p.colour) & 0xFFFFFFu) << p.what;
        } else {
            // Its turrets may show there as own units; the building itself does not.
            EXPECT_NE(at(p.x, p.y), bright) << p.what;
            EXPECT_NE(at(p.x, p.y), dim) << p.what;
        }
    }

    // An enemy map jammer (component 151) that the local empire has no sensor against: no dots.
    // The rocket jammer (component 150) leaves the map as it is.
    GrWar& w = *ground_war(1);
    const int slot = add_tank_group(w, 1, 100, 2, -1, false, 100, 100, 0);
    ASSERT_GE(slot, 0);
    w.group(slot)->flags |= TG_JAMMER;
    w.group(slot)->flags2 &= ~TG2_INACTIVE;
    px = draw();
    EXPECT_EQ(at(100, 60), palette_rgb(2) & 0xFFFFFFu) << "a rocket jammer does not jam the map";
    w.group(slot)->flags = (w.group(slot)->flags & ~TG_JAMMER) | TG_MAP_JAMMER;
    px = draw();
    for (const Placed& p : placed) EXPECT_EQ(at(p.x, p.y), background) << p.what << ": jammed, no units either";
    w.sensor[EN] = 1;
    px = draw();
    EXPECT_EQ(at(100, 60), palette_rgb(2) & 0xFFFFFFu) << "a sensor sees through the jamming";
}

} // namespace
