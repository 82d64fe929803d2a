// The colony view's minimap: each group a dot at its cell, the local empire's green and every
// other red.
#include "built_view.h"

#include "display/render_state.h"
#include "surface/surface_particles.h"
#include "back_buffer_pixels.h"

#include <gtest/gtest.h>

namespace {

class SurfaceMinimapDrawn : public BuiltViewTest {};

TEST_F(SurfaceMinimapDrawn, OwnUnitsAreGreenAndOthersRedAtTheirCells)
{
    VisiblePlanet = 1;
    GrWar* w = ground_war(1);
    ASSERT_TRUE(w);
    // Cells unlike in x and y and far apart, so that a swapped pair or colour shows.
    const struct {
        int owner, x, y;
        uint32_t colour;
    } groups[] = {{1, 20, 60, 0x00FF00}, {2, 140, 30, 0xFF0000}, {3, 90, 170, 0xFF0000}};
    for (const auto& g : groups) ASSERT_GE(add_tank_group(*w, 1, 10, g.owner, 0, false, g.x, g.y, 0), 0);
    fill_rect_wrapper(0, 0, 640, 480, 7, 1);
    draw_surface_minimap();
    end_scene();
    const std::vector<uint32_t> px = back_buffer_pixels();
    for (const auto& g : groups) {
        const int x = 522 + g.x / 2, y = 362 + g.y / 2;
        EXPECT_EQ(px[size_t(y) * 640 + size_t(x)], g.colour) << "owner " << g.owner << " at " << g.x << "," << g.y;
    }
}

} // namespace
