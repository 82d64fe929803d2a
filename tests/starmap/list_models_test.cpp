// The turning models of the star map's list views in the real scene on the software device:
// the transfer view's models follow its list, the planet units view refuses hulls without a
// body, and the fleet designs view holds at most its rows.
#include "starmap_scene.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include "gamestate/designs.h"
#include "gamestate/units.h"
#include "shell/main.h"
#include "shell/mouse.h"
#include "starmap/screen.h"
#include "starmap/starmap.h"

namespace {

class ListModels : public ::testing::Test {
protected:
    ot2test::TempDir dir;
    ot2test::CatchFatalErrors fatal;
    void SetUp() override
    {
        ASSERT_TRUE(set_display_mode(640, 480, 32));
        clip_rect = ClipRect{0, 639, 0, 479};
        apply_clip_viewport();
        create_root_scene();
        starmap_scene::link_sample(OT2_SAMPLE_DIR);
        starmap_scene::make_galaxy(6);
        reset_fleet_tables();
        reset_unit_tables();
        reset_design_tables();
        cheat_mode = 0;
        star_map_ui = initial_star_map_ui_state();
        star_map_panels = StarMapPanels{};
        list_scroll = 0;
        current_screen = 2;
        mouse_x = 320;
        mouse_y = 240;
        reset_list_view_models();
        build_star_map_scene();
        load_ground_unit_models();
        starmap_scene::set_view(0, 0, 300);
    }
    void TearDown() override
    {
        star_map_ui = initial_star_map_ui_state();
        reset_list_view_models();
        end_scene();
        restore_production_slot_materials();
        free_model_cache();
        release_display_objects(1);
        current_screen = 0;
        reset_fleet_tables();
        reset_unit_tables();
        reset_design_tables();
    }
    static int make_design(int type, int hull, int maker = 1)
    {
        const int d = new_design(1, maker);
        Tervek[1][d].tTipus = int16_t(type);
        Tervek[1][d].tAlap = hull;
        return d;
    }
    static bool holds_model(const BoxHandle& h)
    {
        const BoxType* b = box_of(h);
        return b && b->model;
    }
};

TEST_F(ListModels, TransferModelsFollowEveryChangeOfTheList)
{
    const int cruiser = make_design(1, 5), frigate = make_design(1, 7);
    const int a = create_fleet("A", 1, 0, 10, 10, 0), b = create_fleet("B", 1, 0, 12, 10, 0);
    add_ship_entry(b, cruiser);
    add_ship_entry(b, cruiser);
    const int frigate_ship = add_ship_entry(b, frigate);
    StarMapPanels& p = star_map_panels;
    p.transfer_panel_open = true;
    p.transfer_fleets[0] = a;
    p.transfer_fleets[1] = b;
    p.transfer_dirty = true;
    refresh_star_map_overlays();
    ASSERT_TRUE(star_map_ui.fleet_transfer_open);
    ASSERT_EQ(transfer_model_count, 2);
    EXPECT_TRUE(fleet_transfer_shown);
    for (int k = 0; k < 2; ++k)
        for (int side = 0; side < 2; ++side) EXPECT_TRUE(holds_model(transfer_model_boxes[k][side])) << k << side;
    EXPECT_EQ(transfer_models[0].units_b, 2);
    EXPECT_EQ(transfer_models[0].units_a, 0);
    // Party A holds none: its side is faded.
    EXPECT_FLOAT_EQ(box_of(transfer_model_boxes[0][1])->transparency, 0.75f);
    EXPECT_FLOAT_EQ(box_of(transfer_model_boxes[0][0])->transparency, 0.0f);

    // The frigate leaves both parties: a shorter list, and its models must go.
    const BoxHandle stale_left = transfer_model_boxes[1][0], stale_right = transfer_model_boxes[1][1];
    move_ship_entry(frigate_ship, create_fleet("C", 1, 0, 50, 50, 0));
    p.transfer_dirty = true;
    refresh_star_map_overlays();
    EXPECT_EQ(transfer_model_count, 1);
    EXPECT_FALSE(holds_model(stale_left)) << "no model of a design the list no longer holds";
    EXPECT_FALSE(holds_model(stale_right));
    EXPECT_TRUE(holds_model(transfer_model_boxes[0][0]));

    // A unit moved between the parties only changes the counts: the models stay.
    const BoxHandle kept = transfer_model_boxes[0][0];
    move_ship_entry(1, a);
    p.transfer_dirty = true;
    refresh_star_map_overlays();
    EXPECT_EQ(box_of(kept), box_of(transfer_model_boxes[0][0]));
    EXPECT_EQ(transfer_models[0].units_a, 1);
    EXPECT_FLOAT_EQ(box_of(transfer_model_boxes[0][1])->transparency, 0.0f);

    // Closing the view takes every model away.
    cleanup_after_fleet_transfer();
    refresh_star_map_overlays();
    EXPECT_FALSE(holds_model(kept));
}

TEST_F(ListModels, UnitsViewShowsGroundUnitsAndRefusesOtherHulls)
{
    AktPlanet = 3; // owned by empire 1
    // One entry per design: hull classes of wheeled and hover units, a ship hull and one past the table.
    const int hulls[9] = {19, 5, 21, 40, 19, 21, 19, 21, 19};
    for (int k = 0; k < 9; ++k) TankNew(-3, make_design(2, hulls[k]), k + 1);
    ASSERT_GE(TankokCount, 9);
    star_map_ui.planet_units_open = true;
    refresh_star_map_overlays();
    EXPECT_EQ(unit_list_count, 9) << "all stationed entries count, eight show";
    const int kinds[8] = {0, -1, 2, -1, 0, 2, 0, 2};
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(unit_row_kinds[r], kinds[r]) << "row " << r;
        EXPECT_EQ(holds_model(unit_row_boxes[r]), kinds[r] >= 0) << "row " << r;
    }
    EXPECT_EQ(selected_unit_kind, 0);
    // The selection on a refused row shows no model, and nothing breaks.
    unit_list_selected = 1;
    refresh_star_map_overlays();
    EXPECT_EQ(selected_unit_kind, -1);
    // Scrolled past the end: no row, no count.
    unit_list_scroll = 10;
    refresh_star_map_overlays();
    EXPECT_EQ(unit_list_count, 0);
    for (int r = 0; r < 8; ++r) EXPECT_EQ(unit_row_kinds[r], -1);
    // Closing removes everything.
    unit_list_scroll = 0;
    refresh_star_map_overlays();
    const BoxHandle row0 = unit_row_boxes[0];
    ASSERT_TRUE(holds_model(row0));
    star_map_ui.planet_units_open = false;
    refresh_star_map_overlays();
    EXPECT_FALSE(holds_model(row0));
}

TEST_F(ListModels, DesignsViewBuildsAtMostItsRowsAndTearsDownOnClose)
{
    const int fleet = create_fleet("Many", 1, 0, 10, 10, 0);
    for (int k = 0; k < DESIGN_ROWS + 3; ++k) add_ship_entry(fleet, make_design(1, k == 0 ? 99 : 5 + k % 7, 3));
    AktFleet = fleet;
    StarmapMode = 2;
    star_map_ui.fleet_designs_open = true;
    refresh_star_map_overlays();
    ASSERT_TRUE(fleet_designs_shown);
    EXPECT_EQ(fleet_design_group_count, DESIGN_ROWS + 3);
    EXPECT_EQ(design_row_count, DESIGN_ROWS);
    int with_models = 0;
    for (int i = 0; i < design_row_count; ++i) with_models += holds_model(design_row_boxes[i]);
    EXPECT_EQ(with_models, DESIGN_ROWS - 1) << "the row of an unknown hull has no model";
    // Rows of the same hull share nothing in the cache bookkeeping: closing gives each back once.
    const BoxHandle first_model_row = design_row_boxes[1];
    star_map_ui.fleet_designs_open = false;
    refresh_star_map_overlays();
    EXPECT_FALSE(holds_model(first_model_row));
    EXPECT_EQ(design_row_count, 0);
    EXPECT_FALSE(design_preview_shown);
}

} // namespace
