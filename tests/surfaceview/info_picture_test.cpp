// The info picture: what is selected (a unit, a building's kind, else the planet's globe) drawn lit
// into the colony screen's lower info panel by a second render, and nowhere else.
#include "built_view.h"

#include "colony/colony.h"
#include "display/bmp.h"
#include "display/render_state.h"
#include "engine3d/rotate.h"
#include "platform/display.h"
#include "platform/raster.h"
#include "test_support.h"
#include "back_buffer_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// The lower info panel in pixels of the 640x480 display, its tabs above it and its margin to the
// screen's edges included (the largest kinds reach a little past the panel's left edge).
constexpr int LEFT = 0, RIGHT = 167, TOP = 400, BOTTOM = 479;

bool in_corner(int x, int y) { return x >= LEFT && x <= RIGHT && y >= TOP && y <= BOTTOM; }

// The building panel's preview clip (virtual units are pixels at 640x480).
bool in_preview_clip(int x, int y) { return x >= 27 && x <= 169 && y >= 40 && y <= 136; }

class InfoPictureTest : public BuiltViewTest {
protected:
    void TearDown() override
    {
        InfoPanelMode = 0;
        release_unit_models(true);
        BuiltViewTest::TearDown();
    }
    // A frame with the colony screen's selection: 1 units (none here, an empty picture),
    // 2 a building of the kind `item`, 0 nothing.
    static std::vector<uint32_t> frame(int selection, int item)
    {
        InfoPanelMode = selection;
        PlaceType = item;
        colony_camera.x = colony_camera.y = 0;
        colony_camera.zoom = -600;
        colony_camera.pitch = -1.0f, colony_camera.heading = 0.3f;
        // One moment for every frame: the water and the panels do not move between them.
        colony_screen.frame_counter = 10;
        draw_colony_overlays();
        end_scene();
        return back_buffer_pixels();
    }
    // The same frame with the info picture's box hidden.
    static std::vector<uint32_t> without_picture(int selection, int item)
    {
        frame(selection, item);
        hide_box(surface_scene.info_box);
        std::vector<uint32_t> px = frame(selection, item);
        show_box(surface_scene.info_box);
        return px;
    }
    static void keep(const std::vector<uint32_t>& px, const char* name)
    {
        const char* folder = std::getenv("OT2_RENDER_BMP");
        if (!folder) return;
        const std::vector<uint8_t> bmp = bmp_encode_rgb24(display_width, display_height, px.data(), display_width);
        ot2test::write_file(std::string(folder) + "/" + name, std::string(bmp.begin(), bmp.end()));
    }
    struct Difference {
        int inside = 0, outside = 0, in_preview = 0;
        int x0 = 9999, y0 = 9999, x1 = -1, y1 = -1; // the changed pixels' bounds
        std::set<uint32_t> colours; // of the changed pixels inside, in the second frame
    };
    static Difference compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        Difference d;
        for (int y = 0; y < display_height; ++y)
            for (int x = 0; x < display_width; ++x) {
                const size_t i = size_t(y) * size_t(display_width) + size_t(x);
                if (a[i] == b[i]) continue;
                d.x0 = std::min(d.x0, x), d.y0 = std::min(d.y0, y), d.x1 = std::max(d.x1, x), d.y1 = std::max(d.y1, y);
                d.in_preview += in_preview_clip(x, y);
                if (!in_corner(x, y)) {
                    ++d.outside;
                    continue;
                }
                ++d.inside;
                d.colours.insert(b[i]);
            }
        return d;
    }
};

TEST_F(InfoPictureTest, TheSelectedKindIsDrawnLitInTheInfoPanelOnly)
{
    // The first frames of a new view settle (shadows, the sun) first.
    frame(2, 2), frame(2, 2);
    const std::vector<uint32_t> empty = without_picture(2, 2);
    const std::vector<uint32_t> first = frame(2, 2);
    ASSERT_NE(get_info_model(), nullptr);
    keep(first, "info_kind2.bmp");
    const Difference shown = compare(empty, first);
    EXPECT_GT(shown.inside, 150) << "the model covers part of the info panel";
    EXPECT_EQ(shown.outside, 0) << "nothing of it outside the info panel; bounds " << shown.x0 << "," << shown.y0
                                << " to " << shown.x1 << "," << shown.y1;
    EXPECT_EQ(shown.in_preview, 0) << "the building preview stays clear";
    // Lit, not a flat silhouette: many shades.
    EXPECT_GT(shown.colours.size(), 15u);
    // Another kind chosen (or a building of it selected) makes the picture again.
    // The panel's own texts follow the kind too: the picture is compared inside the corner.
    // (The preview model follows the kind in the frame after it was chosen.)
    frame(2, 3);
    const std::vector<uint32_t> second = frame(2, 3);
    keep(second, "info_kind3.bmp");
    EXPECT_GT(compare(first, second).inside, 100);
    EXPECT_EQ(compare(without_picture(2, 3), second).outside, 0);
    // Units chosen, none selected: no picture.
    frame(1, 3);
    EXPECT_EQ(get_info_model(), nullptr);
    EXPECT_FALSE(box_of(surface_scene.info_box));
}

TEST_F(InfoPictureTest, ThePlanetShowsItsGlobeForEverySurfaceKind)
{
    // Kinds 1..8 name globes 0..7; a kind of 0 wraps to the last globe instead of a name with
    // a minus sign that loads nothing.
    frame(2, 2), frame(2, 2);
    for (const int kind : {1, 8, 0}) {
        Bolygok[1].pFelszin = uint8_t(kind);
        surface_scene.info_globe_cached = false;
        frame(2, 2);
        const std::vector<uint32_t> globe = frame(0, 2);
        EXPECT_NE(get_info_model(), nullptr) << kind;
        const Difference shown = compare(without_picture(0, 2), globe);
        EXPECT_GT(shown.inside, 400) << kind;
        EXPECT_EQ(shown.in_preview, 0) << kind;
        EXPECT_EQ(shown.outside, 0) << kind;
        if (kind == 1) keep(globe, "info_globe.bmp");
    }
}

TEST_F(InfoPictureTest, TheColonyScreenChoosesThePlanetTheKindBeingPlacedOrTheSelectedUnit)
{
    frame(0, 2), frame(0, 2);
    // Nothing selected: the planet's globe.
    const std::vector<uint32_t> planet = frame(0, 2);
    keep(planet, "info_planet.bmp");
    const BoxType* preview = box_of(surface_scene.preview_model_box);
    ASSERT_TRUE(preview);
    ASSERT_NE(get_info_model(), nullptr);
    EXPECT_NE(get_info_model(), preview->model);
    EXPECT_GT(compare(without_picture(0, 2), planet).inside, 300);
    // A kind picked from the building menu, nothing selected: still the planet. The kind shows
    // in the building panel's preview; the info panel shows what is selected.
    colony_screen.PlacingBuilding = true;
    const std::vector<uint32_t> placing = frame(0, 3);
    EXPECT_NE(get_info_model(), box_of(surface_scene.preview_model_box)->model);
    EXPECT_EQ(compare(planet, placing).inside, 0);
    colony_screen.PlacingBuilding = false;
    // A building selected: its kind.
    const std::vector<uint32_t> building = frame(2, 3);
    EXPECT_EQ(get_info_model(), box_of(surface_scene.preview_model_box)->model);
    EXPECT_GT(compare(planet, building).inside, 150);
    // An own unit selected: its model, found by the screen's own selection step.
    GrWar* w = ground_war(1);
    ASSERT_TRUE(w);
    const int slot = add_tank_group(*w, 1, 10, 1, 0, false, 100, 100, 0);
    ASSERT_GE(slot, 0);
    w->group(slot)->melyikalap = 3;
    w->group(slot)->flags |= TG_SELECTED;
    colony_tick_alerts();
    ASSERT_EQ(InfoPanelMode, 1);
    PlaceType = 3;
    draw_colony_overlays();
    end_scene();
    const UnitView* u = unit_view(slot);
    ASSERT_TRUE(u && box_of(u->body));
    const std::vector<uint32_t> unit = frame(InfoPanelMode, 3);
    keep(unit, "info_unit.bmp");
    EXPECT_EQ(get_info_model(), box_of(u->body)->model);
    EXPECT_GT(compare(without_picture(1, 3), unit).inside, 150);
    EXPECT_GT(compare(building, unit).inside, 150);
}

// The layers after the info picture in the scene (the top bar, the front layer) are drawn after
// it, in its pass, once a frame: the picture never covers them.
std::vector<int> passes_of_last_layer;
void record_pass(int) { passes_of_last_layer.push_back(inset_view_active); }

TEST_F(InfoPictureTest, TheLayersAfterThePictureAreDrawnAfterIt)
{
    BoxHandle last;
    add_empty_box(surface_scene.overlay_front, last);
    set_box_draw_callback(last, record_pass, 0);
    passes_of_last_layer.clear();
    frame(0, 2), frame(2, 3);
    EXPECT_EQ(passes_of_last_layer, (std::vector<int>{1, 1}));
    remove_box(last);
}

// Every building kind, selected, shows in the info panel and stays within it, clear of the
// building panel's preview.
TEST_F(InfoPictureTest, EveryBuildingKindStaysInTheInfoPanel)
{
    frame(2, 2), frame(2, 2);
    std::vector<int> unseen, outside;
    for (int kind = 1; kind < 61; ++kind) {
        if (!BuildingViewTable[kind].model) continue;
        frame(2, kind);
        const std::vector<uint32_t> shown = frame(2, kind);
        const Difference d = compare(without_picture(2, kind), shown);
        if (d.inside < 30) unseen.push_back(kind);
        if (d.outside != 0 || d.in_preview != 0) outside.push_back(kind);
        if (kind == 9 || kind == 46) keep(shown, ("info_kind" + std::to_string(kind) + ".bmp").c_str());
    }
    EXPECT_EQ(unseen, std::vector<int>{}) << "kinds not seen";
    EXPECT_EQ(outside, std::vector<int>{}) << "kinds drawn outside the info panel";
}

// The chosen kind's preview model stands in the building panel and nowhere else.
TEST_F(InfoPictureTest, ThePreviewModelIsDrawnInTheBuildingPanelOnly)
{
    for (const int kind : {2, 9}) {
        frame(0, kind), frame(0, kind);
        const std::vector<uint32_t> shown = frame(0, kind);
        ASSERT_TRUE(box_of(surface_scene.preview_model_box)) << kind;
        keep(shown, ("preview_kind" + std::to_string(kind) + ".bmp").c_str());
        // The same frame without the preview (the kind stays, so it is not made again).
        remove_box(surface_scene.preview_model_box);
        surface_scene.preview_model_box = BoxHandle{};
        const std::vector<uint32_t> empty = frame(0, kind);
        int inside = 0, outside = 0;
        for (int y = 0; y < display_height; ++y)
            for (int x = 0; x < display_width; ++x) {
                const size_t i = size_t(y) * size_t(display_width) + size_t(x);
                if (shown[i] != empty[i]) ++(in_preview_clip(x, y) ? inside : outside);
            }
        EXPECT_GT(inside, 150) << "kind " << kind << ": the preview shows in the panel";
        EXPECT_EQ(outside, 0) << "kind " << kind;
        surface_scene.last_preview_item = -1;
    }
}

} // namespace
