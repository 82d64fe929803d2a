// Planet 1 of the local empire on the sample's first terrain, its colony view built on the
// colony screen, an empty view grid.
#pragma once
#include "colony/colony_view.h"
#include "colonyscreen/colony_screen.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "engine3d/models.h"
#include "gamestate/buildings.h"
#include "gamestate/empires.h"
#include "gamestate/planets.h"
#include "groundbattle/grwar.h"
#include "base/screen_state.h"
#include "surface/building_view.h"
#include "surface/terrain.h"
#include "surfaceview/surface_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

// The sample folder's terrains, a 640x480 display with the root scene, one empty planet.
inline void open_sample_surface()
{
    ASSERT_EQ(chdir(OT2_SAMPLE_DIR), 0);
    load_terrain_catalogue();
    ASSERT_TRUE(set_display_mode(640, 480, 32));
    static bool roots = false;
    if (!roots) create_root_scene();
    roots = true;
    std::memset(Bolygok, 0, sizeof Bolygok);
    HanyBolygo = 1;
    reset_ground_wars();
}

class BuiltViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(open_sample_surface());
        reset_building_tables();
        EN = 1;
        Bolygok[1].pTulaj = 1;
        Bolygok[1].pMap = 0;
        Bolygok[1].pFelszin = uint8_t(terrain_maps[0].kind + 1);
        current_planet = 1;
        current_screen = SCREEN_COLONY;
        purge_model_cache();
        reset_root_scene();
        init_colony_view();
        colony_screen = ColonyScreenState{};
        std::memset(view_grid, 0, sizeof view_grid);
    }
    void TearDown() override
    {
        current_screen = 0;
        colony_screen = ColonyScreenState{};
        free_model_cache();
        terrain_maps.clear();
        terrain_backgrounds.clear();
        reset_ground_wars();
        reset_building_tables();
    }
};
