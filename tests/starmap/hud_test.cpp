// The star map's HUD: the pop-up menus' rows and what each row stands for, the production
// lines' progress, the minimap (a press on a planet's dot flies there; the outline frames the
// view) and the border discs on the map.
#include "starmap_scene.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gamestate/designs.h"
#include "gamestate/empires.h"
#include "gamestate/research.h"
#include "gamestate/selection.h"
#include "gamestate/units.h"
#include "shell/keys.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "base/vocab.h"
#include "starmap/borders.h"
#include "starmap/screen.h"
#include "starmap/starmap.h"
#include "story/story.h"

namespace {

// A reference to the global state, not a copy: assigning to it resets what the menu code itself
// reads.
StarMapUiState& ui = star_map_ui;

// Shown means that the handle is bound to a container and the box is not hidden. The null test has
// to come first, because an unbound handle has no box list to look in.
bool box_shown(const BoxHandle& h) { return h.xvbp && !h.xvbp->boxes[size_t(h.mb)].hidden; }

// Adds a design for empire 1 and returns its index in Tervek[1], the number that production lines
// and menu rows carry. Times are in the same unit as gyartas.ido, so a test picks them to get
// round percentages.
int make_design(const char* name, int type, int build_time = 100, bool visible = true)
{
    const int d = new_design(1, 0);
    TervTipus& t = Tervek[1][d];
    std::snprintf(t.tNev, sizeof t.tNev, "%s", name);
    t.tTipus = int16_t(type);
    t.tLathato = visible ? 1 : 0;
    t.tGyartasIdo = build_time;
    t.tAr = 10;
    return d;
}

// star_map_menu_rows() gives the rows of the open menus together; this keeps one menu's rows in
// their original order, on which the index checks below depend.
std::vector<PopupRow> rows_of(PopupMenu menu)
{
    std::vector<PopupRow> out;
    for (const PopupRow& r : star_map_menu_rows())
        if (r.menu == menu) out.push_back(r);
    return out;
}

// Fixture for the pop-up menus without a scene: the row and box functions work from the global
// tables alone. Five planets named P1 to P5 belong to nobody, the pop-up's corner is at (180,
// 200), and no menu is open. A hover of -1 matches no row, as 0 is already a valid value in
// several menus.
class StarMapMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_design_tables();
        reset_unit_tables();
        std::memset(Bolygok, 0, sizeof Bolygok);
        HanyBolygo = HanyBolygo2 = 5;
        EN = 1;
        PlayerFaj[1] = 1;
        for (int p = 1; p <= HanyBolygo; ++p) std::snprintf(Bolygok[p].pNev, sizeof Bolygok[p].pNev, "P%d", p);
        ui = StarMapUiState{};
        ui.popup_x = 180, ui.popup_y = 200, ui.popup_hover = -1;
        AktPlanet = 1;
        clicked_local_zone = 0;
    }
    void TearDown() override
    {
        ui = initial_star_map_ui_state();
        reset_design_tables();
        std::memset(Bolygok, 0, sizeof Bolygok);
        // Zone numbers here are the global ones less 30, as in the hit test further down, so -30
        // stands for global zone 0.
        clicked_local_zone = -30;
    }
};

TEST_F(StarMapMenus, SettingMenusListTheirLevelsWithTheHoveredOneLit)
{
    struct Case {
        const char* why;
        // Points at the menu's flag in the shared state, so one loop can open a different menu for
        // each case.
        bool* open;
        PopupMenu menu;
        int race;
        std::vector<int> values; // what each row stands for, in order
        int first_y;             // y of the first row
    };
    const Case cases[] = {
        {"tax: levels 0 to 7", &ui.tax_menu_open, POPUP_TAX, 1, {0, 1, 2, 3, 4, 5, 6, 7}, 203},
        {"economy: 0 to 8", &ui.economy_menu_open, POPUP_ECONOMY, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 203},
        {"economy of race 5: no spy centres, no trade",
         &ui.economy_menu_open,
         POPUP_ECONOMY,
         5,
         {0, 1, 2, 3, 4, 5, 6},
         203},
        {"priority: 1 to 3, never 0", &ui.priority_menu_open, POPUP_PRIORITY, 1, {1, 2, 3}, 203},
    };
    for (const Case& c : cases) {
        // Run by hand to close the menu of the previous case. The race is set afterwards, because
        // SetUp puts it back to 1.
        SetUp();
        PlayerFaj[1] = uint8_t(c.race);
        *c.open = true;
        // The hover holds a row's value, not its index: in the priority menu the second row is lit
        // by 2, not by 1.
        ui.popup_hover = c.values[1];
        const std::vector<PopupRow> rows = rows_of(c.menu);
        ASSERT_EQ(rows.size(), c.values.size()) << c.why;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].value, c.values[i]) << c.why;
            // Text starts 3 pixels below the pop-up's corner, 200 + 3 = 203, and each row is 13
            // high.
            EXPECT_EQ(rows[i].y, c.first_y + 13 * int(i)) << c.why;
            EXPECT_EQ(rows[i].x, 180) << c.why;
            EXPECT_EQ(rows[i].colour, i == 1 ? 6 : 3) << c.why << " row " << i;
        }
        // The first priority row is level 1, so its name comes from index 1, while the other two
        // menus start at index 0.
        EXPECT_EQ(rows[0].text, c.menu == POPUP_TAX       ? tax_level_names[0]
                                : c.menu == POPUP_ECONOMY ? autobuild_list_names[0]
                                                          : autobuild_priority_names[1])
            << c.why;
    }
    float w = 0, h = 0;
    ui.economy_menu_open = true;
    PlayerFaj[1] = 5;
    EXPECT_TRUE(popup_menu_box(POPUP_ECONOMY, w, h));
    // Seven rows of 13 plus 4 pixels of border make 95; the two extra rows of the other races make
    // 9 * 13 + 4 = 121.
    EXPECT_EQ(h, 95);
    PlayerFaj[1] = 1;
    popup_menu_box(POPUP_ECONOMY, w, h);
    EXPECT_EQ(h, 121);
    EXPECT_FALSE(popup_menu_box(POPUP_TAX, w, h)) << "a closed menu has no box";
}

TEST_F(StarMapMenus, DesignMenuOffersTheEmptyChoiceThenVisibleDesignsOfItsLine)
{
    const int ship = make_design("Cruiser", 1);
    make_design("Hidden", 1, 100, false);
    const int tank = make_design("Tank", 2);
    const int base = make_design("Base", 1);
    Tervek[1][base].tUrbazis = 1;
    ui.design_menu_open = true;
    // With two rows a column the empty choice and the cruiser fill the first column, which forces
    // the base into a second one and so tests both coordinates.
    ui.popup_rows = 2, ui.popup_columns = 2, ui.popup_column_chars = 20;
    ui.popup_hover = base;
    std::snprintf(ScratchDesign.tNev, sizeof ScratchDesign.tNev, "Falcon"); // left by the designer

    ui.design_menu_line = 0;
    std::vector<PopupRow> rows = rows_of(POPUP_DESIGN);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].value, 0) << "the empty choice comes first";
    EXPECT_EQ(rows[0].text, "") << "not the name of the design being edited";
    EXPECT_EQ(rows[1].value, ship);
    EXPECT_EQ(rows[2].value, base);
    // Two rows a column: the third candidate opens the second column, 21 characters on.
    EXPECT_EQ(rows[1].y, 200 + 13 + 3);
    // A column is its 20 characters and one more as a gap, at 6 pixels each: 180 + 126 = 306.
    EXPECT_EQ(rows[2].x, 180 + 21 * 6);
    EXPECT_EQ(rows[2].y, 203);
    EXPECT_EQ(rows[2].colour, 6) << "hovered";

    ui.design_menu_line = 1;
    rows = rows_of(POPUP_DESIGN);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].value, tank);

    // Space bases in orbit plus those queued in the line: 8 or more greys the base out.
    ui.design_menu_line = 0;
    // The queued base counts like one in orbit: 6 + 1 = 7 is still allowed and keeps the hover
    // colour, while 7 + 1 = 8 turns the row to colour 1 although the cursor is on it.
    Bolygok[1].gyartas.terv[0][0] = int16_t(base);
    for (int bases : {6, 7}) {
        Bolygok[1].pSpBaseHany = bases;
        rows = rows_of(POPUP_DESIGN);
        EXPECT_EQ(rows[2].colour, bases + 1 > 7 ? 1 : 6) << bases << " in orbit and one queued";
    }
}

TEST_F(StarMapMenus, PlanetListShowsOwnPlanetsWithTheirShipLinesProgress)
{
    const int ship = make_design("Cruiser", 1, 200);
    for (int p : {2, 4, 5}) Bolygok[p].pTulaj = 1;
    Bolygok[2].gyartas.terv[0][0] = int16_t(ship);
    // Holds the time left, not the time spent: (200 - 190) / 200 is 5 %, padded with a space to
    // two places.
    Bolygok[2].gyartas.ido[0] = 190; // 5 % done
    Bolygok[5].gyartas.terv[0][0] = int16_t(ship);
    // Nothing left would be 100 %, which is held at 99 so that the text keeps its two digits and
    // the column its width.
    Bolygok[5].gyartas.ido[0] = 0; // done, shown as 99
    // Seven characters against two for the others, so this name decides where the progress column
    // starts.
    std::snprintf(Bolygok[4].pNev, sizeof Bolygok[4].pNev, "Longest");
    EXPECT_EQ(planet_progress_text(2), " 5%-Cruiser");
    EXPECT_EQ(planet_progress_text(5), "99%-Cruiser");
    EXPECT_EQ(planet_progress_text(4), "") << "an empty ship line";

    ui.planet_list_menu_open = true;
    ui.popup_rows = 3, ui.popup_columns = 1;
    ui.popup_hover = 4;
    const std::vector<PopupRow> rows = rows_of(POPUP_PLANET_LIST);
    // Names then progress texts: planet 2 (name, progress), 4 (name), 5 (name, progress).
    ASSERT_EQ(rows.size(), 5u);
    // Planets 1 and 3 have no owner and are skipped. Planet 4 adds only a name, since its ship
    // line is empty, and that is why three planets give five entries.
    EXPECT_EQ(rows[0].value, 2);
    EXPECT_EQ(rows[1].text, " 5%-Cruiser");
    EXPECT_EQ(rows[1].x, 180 + 2 + 7 * 6) << "after the longest name";
    EXPECT_EQ(rows[1].size, 1);
    EXPECT_EQ(rows[2].value, 4);
    EXPECT_EQ(rows[2].colour, 6);
    EXPECT_EQ(rows[3].value, 5);
    EXPECT_EQ(rows[3].y, 200 + 2 * 13 + 3);
    float w = 0, h = 0;
    ASSERT_TRUE(popup_menu_box(POPUP_PLANET_LIST, w, h));
    // Eleven characters of progress text, seven of the longest name and one more, at 6 pixels each
    // plus 3, make 117.
    EXPECT_EQ(w, (11 + 7 + 1) * 6 + 3);
    EXPECT_EQ(h, 3 * 13 + 4);
}

TEST_F(StarMapMenus, ProgressOfADesignWithoutBuildTimeNeverDividesByZero)
{
    // A design without build time would put zero under the fraction. It counts as finished,
    // whatever time the line still holds.
    const int instant = make_design("Instant", 1, 0);
    Bolygok[1].pTulaj = 1;
    Bolygok[1].gyartas.terv[0][0] = int16_t(instant);
    Bolygok[1].gyartas.ido[0] = 5;
    EXPECT_EQ(planet_progress_text(1), "99%-Instant");
    struct Case {
        int left, time, width;
    };
    // The full bar is 76 wide and grows as the time left shrinks: half the time left gives 38.
    // More time left than the design takes is held at 0 instead of going negative, and a build
    // time of zero or less gives a full bar.
    const Case cases[] = {{0, 100, 76}, {50, 100, 38}, {100, 100, 0}, {150, 100, 0}, {5, 0, 76}, {5, -3, 76}};
    for (const Case& c : cases) EXPECT_EQ(production_bar_width(c.left, c.time), c.width) << c.left << "/" << c.time;
}

TEST_F(StarMapMenus, SellLineNamesTheClickedSpaceBaseAndItsRefund)
{
    const int base = make_design("Fortress", 1);
    Tervek[1][base].tAr = 3000;
    Bolygok[1].pSpBase[2] = int16_t(base);
    Bolygok[1].pSpBaseHany = 2;
    ui.sell_menu_open = true;
    ui.popup_hover = 1;
    // Zone 102 picks the entry pSpBase[2]. The menu has a single row of value 1, so a hover of 1
    // lights it.
    clicked_local_zone = 102;
    // Built from the game's own format and refund function, so the check holds in any text
    // language and follows a change of the refund rule.
    const std::string expected = format_game_text(
        sell_format[0], {TextArg(std::string_view("Fortress")), TextArg(design_refund_value(1, base))});
    const std::vector<PopupRow> rows = rows_of(POPUP_SELL);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, expected);
    EXPECT_EQ(rows[0].value, 1);
    EXPECT_EQ(rows[0].colour, 6);
    float w = 0, h = 0;
    ASSERT_TRUE(popup_menu_box(POPUP_SELL, w, h));
    // The box follows the text's length, 6 pixels a character and 10 for the margins.
    EXPECT_EQ(w, 6 * float(expected.size()) + 10);
    clicked_local_zone = 53;
    EXPECT_EQ(sell_popup_text(), "") << "no space base zone";
}

// ---- the minimap and the borders on the galaxy scene ----

class StarMapHud : public ::testing::Test {
protected:
    ot2test::TempDir dir;
    ot2test::CatchFatalErrors fatal;
    void SetUp() override
    {
        // A failed assertion in SetUp skips the test body, so no test draws on a galaxy that did
        // not open; TearDown still runs.
        ASSERT_TRUE(starmap_scene::open_test_galaxy(OT2_SAMPLE_DIR));
        battle_hud_slide = 0;
        restore_production_slot_materials();
        build_star_map_scene();
        starmap_scene::set_view(0, 0, 300);
    }
    void TearDown() override
    {
        starmap_scene::close_test_galaxy();
        mouse_pressed = 0;
        keep_zone = 0;
        star_map_ui = initial_star_map_ui_state();
    }
};

TEST_F(StarMapHud, PressOnAMinimapDotFliesToThatPlaceOfTheMap)
{
    // A map point, its dot on the minimap, and a press there: the flight's target is the point
    // (within the map units one minimap pixel spans: 600 / 92 across, 600 / 65 down).
    struct Case {
        float x, y;
    };
    const Case cases[] = {{0, 0}, {100, -50}, {-200, 150}, {250, 250}, {-280, -280}};
    for (const Case& c : cases) {
        float mx = 0, my = 0;
        // The test goes round in a circle: minimap_point() turns a map point into a dot, and the
        // press turns that dot back into a flight target. An error in either direction shows up as
        // a distance between the two points.
        ASSERT_TRUE(minimap_point(c.x, c.y, mx, my)) << c.x << "," << c.y;
        // Rounding to a whole pixel shifts the point by up to half a pixel, which is why the
        // target is compared with a tolerance and not exactly.
        mouse_x = int(std::lround(mx)), mouse_y = int(std::lround(my));
        mouse_pressed = 1;
        run_star_map_camera_zone(7);
        EXPECT_TRUE(star_map_ui.view_flight_active);
        EXPECT_EQ(star_map_ui.view_flight_steps, 4);
        EXPECT_NEAR(star_map_ui.view_target_x, c.x, 600.0f / 92) << c.x << "," << c.y;
        // The view's y is the map's y negated, so the sign is turned back before comparing.
        EXPECT_NEAR(-star_map_ui.view_target_y, c.y, 600.0f / 65) << c.x << "," << c.y;
    }
    float mx = 0, my = 0;
    EXPECT_FALSE(minimap_point(400, 0, mx, my)) << "beyond the galaxy's edge";
    // At 1 the HUD is fully away, and the minimap must not count as shown any more.
    battle_hud_slide = 1;
    EXPECT_FALSE(minimap_shown()) << "the battle has taken the HUD";
}

TEST_F(StarMapHud, MinimapFramesTheViewAndMarksKnownPlanets)
{
    for (const float centre : {0.0f, 120.0f}) {
        // A view y of -centre / 2 looks at the map's +centre / 2, the value that the vertical
        // checks below use. The second, off-centre view catches an outline that stays fixed on the
        // middle.
        starmap_scene::set_view(centre, -centre / 2, 300);
        Vector3 c[4];
        minimap_view_outline(c);
        // The view centre lies inside the outline's corners on the map.
        float min_x = c[0].y, max_x = c[0].y, min_y = c[0].z, max_y = c[0].z;
        for (const Vector3& v : c) {
            min_x = std::min(min_x, v.y), max_x = std::max(max_x, v.y);
            min_y = std::min(min_y, v.z), max_y = std::max(max_y, v.z);
        }
        EXPECT_LT(min_x, centre);
        EXPECT_GT(max_x, centre);
        EXPECT_LT(min_y, centre / 2);
        EXPECT_GT(max_y, centre / 2);
    }
    // The outline is kept while the battle slides the HUD away.
    Vector3 kept[4], again[4];
    minimap_view_outline(kept);
    battle_hud_slide = 0.5f;
    // The view is moved far enough that a freshly computed outline would differ, so equal corners
    // prove that the earlier one was kept.
    starmap_scene::set_view(-200, 0, 100);
    minimap_view_outline(again);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(kept[k].y, again[k].y);
    // Brought back before the markers are drawn, because minimap_point() and the drawing should
    // see the HUD in place.
    battle_hud_slide = 0;

    // Known planets are dots of their owner's colour (12 for nobody's).
    fill_rect(0, 0, 640, 480, 0, 1);
    draw_planet_markers();
    const std::vector<uint32_t> px = starmap_scene::back_buffer_pixels();
    int marked = 0;
    for (int i = 1; i <= HanyBolygo; ++i) {
        float mx = 0, my = 0;
        // A planet outside the minimap's range has no dot to look for. The count after the loop
        // makes sure that not every planet was passed over this way.
        if (!minimap_point(Bolygok[i].px, Bolygok[i].py, mx, my)) continue;
        const uint32_t p = px[size_t(my) * 640 + size_t(mx)];
        EXPECT_NE(p, 0u) << "planet " << i;
        marked += p != 0;
    }
    EXPECT_GT(marked, 3);
}

TEST_F(StarMapHud, NameFieldGetsItsBoxOnlyWhenItAsksForOne)
{
    char name[20] = "Tessa";
    text_input_active = 1;
    text_input_purpose = 21;
    text_input_buffer = name;
    text_input_max = 15;
    // The cursor stands behind the fifth and last letter of the name.
    text_input_cursor = 5;
    text_input_x = 50, text_input_y = 427, text_input_size = 2, text_input_colour = 34;
    const FontSize& font = font_sizes[2];
    // Inside the box, outside every glyph: the pixel left of the text and the one right of it.
    const int left_x = virtual_to_pixel_x(49), right_x = virtual_to_pixel_x(50 + 5 * font.advance);
    const int top_y = virtual_to_pixel_y(426), bottom_y = virtual_to_pixel_y(427 + font.height);
    // Only the colour's lower three bytes are kept, to match the pixels read back from the frame.
    const uint32_t box = palette_rgb(39) & 0x00FFFFFFu;
    // If the box colour were black, a drawn box and a missing one would look the same and the
    // checks would prove nothing.
    ASSERT_NE(box, 0u);
    for (const uint8_t background : {0, 1}) {
        text_input_background = background;
        fill_rect(0, 0, 640, 480, 0, 1);
        draw_text_entry_line();
        const std::vector<uint32_t> px = starmap_scene::back_buffer_pixels();
        // Rows are counted with the real display width, since the sample points were converted
        // from virtual coordinates to pixels.
        auto at = [&](int x, int y) { return px[size_t(y) * size_t(display_width) + size_t(x)]; };
        EXPECT_EQ(at(left_x, top_y), background ? box : 0u) << int(background);
        EXPECT_EQ(at(right_x, top_y), background ? box : 0u) << int(background);
        EXPECT_EQ(at(left_x, bottom_y), background ? box : 0u) << int(background);
        EXPECT_EQ(at(right_x + 1, top_y), 0u) << "the box ends one pixel after the text";
    }
    text_input_active = 0;
    text_input_background = 0;
    // The buffer is a local array, so the global pointer must not outlive this test.
    text_input_buffer = nullptr;

    // The pop-up menus ask for their own look only for their boxes.
    star_map_ui.tax_menu_open = true;
    draw_popup_boxes();
    // The pop-ups change the style while they draw; afterwards it has to be back at 1 for the
    // other panels.
    EXPECT_EQ(panel_box_style, 1);
}

TEST_F(StarMapHud, SamplePicturesGiveTheIconsAndTheKeyedZones)
{
    // The mask map makes the control panel's buttons and the minimap hit where they are drawn.
    load_image(31);
    // The mask map has to be loaded and selected before the zones and buttons are defined. The
    // count is cleared first, so that only this screen's zones can answer the hit test.
    select_image_target(31);
    mouse_zone_count = 0;
    define_star_map_hot_zones();
    define_star_map_buttons();
    struct Case {
        int x, y, zone;
    };
    // The columns of buttons beside the minimap have zones 5, 3, 6 on the left and 1, 2, 4 on the
    // right, from top to bottom; two different points inside the minimap both give 7.
    const Case cases[] = {{320, 420, 7}, {280, 390, 7}, {249, 393, 5}, {249, 419, 3}, {249, 445, 6},
                          {389, 393, 1}, {389, 419, 2}, {389, 445, 4}};
    for (const Case& c : cases) {
        mouse_x = c.x, mouse_y = c.y;
        // The hit test returns global numbers, which lie 30 above the star map's own.
        EXPECT_EQ(hit_test_mouse_zones() - 30, c.zone) << c.x << "," << c.y;
    }
    // Zones, mask flag and mask map are all global, and a later screen test would otherwise hit
    // this panel.
    mouse_zone_count = 0;
    mouse_mask_enabled = 0;
    clear_mouse_mask_map();

    // The order icons, the wormhole and the meteor badges draw from the HUD's picture.
    current_sprite_table = star_map_sprites;
    for (const auto& [sprite, frame] : {std::pair{9, 1}, std::pair{9, 14}, std::pair{3, 1}, std::pair{11, 1}}) {
        fill_rect(0, 0, 640, 480, 0, 1);
        // Each sprite is drawn alone on black and its lit pixels counted. More than 500 rules out
        // an empty picture or one that the colour key removed almost entirely, without fixing what
        // the icon looks like.
        draw_sprite_frame_clipped_keyed(sprite, frame, 100, 100);
        int lit = 0;
        for (uint32_t p : starmap_scene::back_buffer_pixels()) lit += p != 0;
        EXPECT_GT(lit, 500) << "sprite " << sprite << " frame " << frame;
    }
    current_sprite_table = nullptr;
}

TEST_F(StarMapHud, BorderDiscsOfOwnPlanetsShowOnTheMap)
{
    // Level 1 makes only the owner's empire see from the planet, and level 0 silences the others,
    // so every planet disc belongs to empire 1.
    for (int i = 1; i <= HanyBolygo; ++i) Bolygok[i].pRadarRange = Bolygok[i].pTulaj == 1 ? 1 : 0;
    Talalmanyok[34].rProjectAllapot[1] = STATE_DEVELOPED; // radar 40
    rebuild_border_discs();
    // The radius is already stored in the discs, so the research state can go back at once and
    // does not leak into other tests.
    Talalmanyok[34].rProjectAllapot[1] = 0;
    const ParticleList& list = effect_lists[EFFECT_BORDERS];
    // The scene's list points at the sprite array itself rather than at a copy, so its count must
    // be renewed with every rebuild or old sprites would be drawn.
    EXPECT_EQ(list.points, border_sprites);
    EXPECT_GT(border_sprite_count, 0);
    EXPECT_EQ(list.count, border_sprite_count) << "the scene's list shows every sprite of this frame";
    ASSERT_NE(list.sprite, nullptr) << "radar.bmp";
    // Each own planet's ring is shown (none is swallowed here) with the disc's radius.
    for (int i = 1; i <= HanyBolygo; ++i) {
        if (Bolygok[i].pTulaj != 1) continue;
        // Ring boxes count from 0 and planets from 1, hence the shift by one.
        EXPECT_TRUE(box_shown(range_ring_boxes[i - 1])) << "planet " << i;
    }
    // Drawn, from near by: the rim points redden the frame where they lie.
    starmap_scene::set_view(Bolygok[3].px, -Bolygok[3].py, 500);
    std::vector<std::pair<int, int>> spots;
    for (int k = 1; k <= rim_point_count; ++k) {
        float x = 0, y = 0;
        // Takes only points that survived pruning and whose centre projects into the upper part of
        // the frame.
        if (rim_points[k].disc && galaxy_point_to_screen(rim_points[k].x, rim_points[k].y, x, y) && x >= 2 && x < 637 &&
            y >= 2 && y < 370)
            spots.emplace_back(int(x), int(y));
    }
    ASSERT_GT(spots.size(), 8u);
    // Draws a whole frame and returns the average redness per spot. Red minus half of green and
    // half of blue is 0 for any even grey, such as 128 - 64 - 64, and 255 for pure red, so stars
    // and white text add little.
    auto redness_at_spots = [&spots] {
        draw_star_map_view();
        const std::vector<uint32_t> px = starmap_scene::back_buffer_pixels();
        long sum = 0;
        for (auto [x, y] : spots)
            // A rim point is a small red ring: its window, not its centre.
            for (int dy = -7; dy <= 7; ++dy)
                for (int dx = -7; dx <= 7; ++dx) {
                    const uint32_t p = px[size_t(y + dy) * 640 + size_t(x + dx)];
                    sum += long(p >> 16 & 255) - long(p >> 8 & 255) / 2 - long(p & 255) / 2;
                }
        return sum / long(spots.size());
    };
    const long with_borders = redness_at_spots();
    // Emptying the list removes only the border sprites. The second frame is otherwise drawn from
    // the same view, so the difference comes from them.
    effect_lists[EFFECT_BORDERS].count = 0;
    const long without = redness_at_spots();
    // Compared as a ratio, because the background has some redness of its own that no fixed
    // threshold would fit.
    EXPECT_GT(with_borders, 2 * without) << with_borders << " against " << without;
}

} // namespace

TEST(StarMapRadialMenu, TheOpenMenuNamesItsHoveredSlotBesideTheCursor)
{
    // The command names are a global text table, so the original is put back at the end.
    const std::string kept = fleet_command_names[13];
    fleet_command_names[13] = "Split fleet";
    struct Case {
        bool open;
        int hover;
        // Four cases: a named slot, slot 0, a closed menu that still remembers its hover, and slot
        // 19. The last three must give no label.
        const char* label;
    } cases[] = {{true, 13, "Split fleet"}, {true, 0, nullptr}, {false, 13, nullptr}, {true, 19, nullptr}};
    for (const Case& c : cases) {
        star_map_ui.radial_menu_open = c.open;
        star_map_ui.radial_menu_hover = c.hover;
        const char* label = star_map_fleet_tooltip();
        // A null label is turned into a readable word, so a failure message shows what was
        // missing.
        EXPECT_STREQ(label ? label : "(none)", c.label ? c.label : "(none)") << c.open << " " << c.hover;
    }
    star_map_ui.radial_menu_open = false;
    star_map_ui.radial_menu_hover = 0;
    fleet_command_names[13] = kept;
}

// Cheat mode's lines under the HUD: each says what it stands for, in its own place and colour,
// and the optional ones are left out when there is nothing to tell.
TEST(StarMapCheatLines, EachLineTellsItsValueInItsPlace)
{
    // Finds lines by how they begin, so one call can return none, one or several and the test can
    // check the count as well as the text.
    auto lines_with = [](const std::string& start) {
        std::vector<HudDebugLine> found;
        for (const HudDebugLine& l : star_map_debug_lines())
            if (l.text.rfind(start, 0) == 0) found.push_back(l);
        return found;
    };
    // The lines are drawn from campaign-wide tables that other tests may have filled, so each one
    // is emptied before the first look.
    for (auto& bucket : ActiveStoryTable) bucket.clear();
    FinishedStoryList.clear();
    StoryCounterTable.count = 0;
    std::memset(Bolygok, 0, sizeof Bolygok);
    HanyBolygo = 5;
    EN = 1;
    multiplayer_game = 0;
    BirodalomHanyBolygo[1] = 5; // level 3: two thresholds passed
    Nehezseg = 4;
    AktPlanet = 2;

    // The virus time of a selected planet only.
    Bolygok[2].pVirusIdo = 7;
    StarmapMode = 2;
    EXPECT_TRUE(lines_with("Virusido:").empty()) << "a fleet is selected";
    StarmapMode = 1;
    auto virus = lines_with("Virusido:");
    ASSERT_EQ(virus.size(), 1u);
    EXPECT_EQ(virus[0].text, "Virusido:7");
    EXPECT_EQ(virus[0].y, 380);
    EXPECT_EQ(virus[0].colour, 2);
    Bolygok[2].pVirusIdo = 0;
    EXPECT_TRUE(lines_with("Virusido:").empty()) << "no virus";

    auto level = lines_with("3 4");
    ASSERT_EQ(level.size(), 1u) << "empire level and difficulty";
    EXPECT_EQ(level[0].x, 10);
    EXPECT_EQ(level[0].y, 390);

    // The campaign's storyline and map, each left out when 0.
    struct Campaign {
        int storyline, map;
        const char* text;
    } campaigns[] = {{0, 0, nullptr}, {2, 0, "s2"}, {0, 3, " m3"}, {2, 3, "s2 m3"}};
    // The storyline and map parts are joined without trimming: with no storyline the text is "
    // m3", still with the space that separates the two.
    for (const Campaign& c : campaigns) {
        CampaignStoryLine = c.storyline, CampaignScenario = c.map;
        int shown = 0;
        for (const HudDebugLine& l : star_map_debug_lines())
            if (l.x == 50 && l.y == 390) {
                ++shown;
                EXPECT_EQ(l.text, c.text ? c.text : "(none)");
                EXPECT_EQ(l.colour, 6);
            }
        EXPECT_EQ(shown, c.text ? 1 : 0) << c.storyline << " " << c.map;
    }
    CampaignStoryLine = CampaignScenario = 0;

    // Active and finished stories, and the running counters in days, one line each further down.
    story_list_append(ActiveStoryTable[120 & 0xff], 120, 1);
    story_list_append(ActiveStoryTable[815 & 0xff], 815, 1);
    story_list_append(FinishedStoryList, 401, 0);
    // Entries count from 1. Fifty ticks make a day and fractions are dropped: 500 gives 10 and 120
    // gives 2. The value -1 marks a stopped counter.
    StoryCounterTable.count = 3;
    StoryCounterTable.entries[1] = {7001, 500};
    StoryCounterTable.entries[2] = {7002, -1};
    StoryCounterTable.entries[3] = {7003, 120};
    int active = 0, finished = 0;
    std::vector<HudDebugLine> counters;
    for (const HudDebugLine& l : star_map_debug_lines()) {
        if (l.y == 400) {
            ++active;
            EXPECT_EQ(l.text, "815, 120, ");
            EXPECT_EQ(l.colour, 3);
        }
        if (l.y == 410) {
            ++finished;
            EXPECT_EQ(l.text, "401, ");
            EXPECT_EQ(l.colour, 7);
        }
        if (l.x == 540) counters.push_back(l);
    }
    EXPECT_EQ(active, 1);
    EXPECT_EQ(finished, 1);
    ASSERT_EQ(counters.size(), 2u) << "a stopped counter is left out";
    EXPECT_EQ(counters[0].text, "7001 : 10");
    EXPECT_EQ(counters[0].y, 140);
    EXPECT_EQ(counters[1].text, "7003 : 2");
    // The stopped counter between the two leaves no gap: the next line follows 10 pixels below the
    // first.
    EXPECT_EQ(counters[1].y, 150);

    // This test has no fixture, so it clears the story tables, planets and difficulty by hand.
    for (auto& bucket : ActiveStoryTable) bucket.clear();
    FinishedStoryList.clear();
    StoryCounterTable.count = 0;
    BirodalomHanyBolygo[1] = 0;
    Nehezseg = 2;
    std::memset(Bolygok, 0, sizeof Bolygok);
}
