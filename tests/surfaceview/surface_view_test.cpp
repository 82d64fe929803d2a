// The colony view on the sample folder: every terrain lies on the terrain height after the
// set-up, the roads are laid from the view grid as their table says, the weather follows the
// planet and the option, the camera keeps its square, and the view never writes the game.
#include "colony/colony.h"
#include "colony/colony_view.h"
#include "colonyscreen/colony_screen.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "engine3d/models.h"
#include "engine3d/raycast.h"
#include "gamestate/buildings.h"
#include "gamestate/empires.h"
#include "gamestate/lockstep.h"
#include "gamestate/planets.h"
#include "gamestate/research.h"
#include "gamestate/save.h"
#include "gamestate/simulation.h"
#include "base/routines.h"
#include "surfaceview/surface_effects.h"
#include "groundbattle/grwar.h"
#include "base/options.h"
#include "base/screen_state.h"
#include "surface/building_view.h"
#include "surface/terrain.h"
#include "surface/name_list.h"
#include "surface/soldier_speech.h"
#include "platform/fs.h"
#include "audio/sound.h"
#include "surfaceview/surface_view.h"
#include "test_support.h"

#include "built_view.h"
#include "sample_logs.h"

#include "../gamestate/sample_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t VIEW_GRID_GOLDEN = 10149424514677431274ull;

class SurfaceViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(open_sample_surface());
        surface_roads = 1;
        surface_weather = 1;
    }
    void TearDown() override
    {
        free_model_cache();
        terrain_maps.clear();
        terrain_backgrounds.clear();
        reset_ground_wars();
        surface_roads = surface_weather = 1;
    }
    // The view of planet 1 on terrain entry `map`.
    static void build_view(int map)
    {
        Bolygok[1].pMap = uint8_t(map);
        Bolygok[1].pFelszin = uint8_t(terrain_maps[size_t(map)].kind + 1);
        current_planet = 1;
        purge_model_cache();
        reset_root_scene();
        init_colony_view();
    }
    // The mesh of box h and its vertices where the scene puts them (by vertex index); null
    // when nothing was collected.
    static const XVOStruct* collect_mesh(const BoxHandle& h, std::vector<Vector3>& world)
    {
        collect_box_vertices(h);
        const XVOStruct* mesh = collected_vertex_count > 0 ? collected_vertices[0].mesh : nullptr;
        world.assign(mesh ? size_t(mesh->hp) : 0, Vector3{});
        for (int i = 0; mesh && i < collected_vertex_count; ++i)
            world[size_t(collected_vertices[i].index)] = {collected_vertices[i].x, collected_vertices[i].y,
                                                          collected_vertices[i].z};
        release_collected();
        return mesh;
    }
    // The road pieces laid: the cell count of each, in laying order.
    static std::vector<int> road_lengths()
    {
        static const float SIZES[10] = {0,       0.0225f, 0.043f,  0.0635f, 0.0839f,
                                        0.1044f, 0.1249f, 0.1453f, 0.1658f, 0.1863f};
        std::vector<int> out;
        for (const BoxHandle& h : surface_scene.roads) {
            const BoxType* b = box_of(h);
            if (!b) continue;
            const float size = std::max({b->base.m[0][0], b->base.m[1][1], b->base.m[2][2]});
            int n = 0;
            for (int k = 1; k <= 9; ++k)
                if (std::fabs(SIZES[k] - size) < 0.001f) n = k;
            out.push_back(n);
        }
        return out;
    }
};

} // namespace

TEST_F(SurfaceViewTest, EveryTerrainLiesOnItsHeightAfterTheSetUp)
{
    ASSERT_FALSE(terrain_maps.empty());
    std::mt19937 rng(42);
    for (size_t j = 0; j < terrain_maps.size(); ++j) {
        build_view(int(j));
        ASSERT_TRUE(box_of(surface_scene.terrain_box)) << "map " << j;
        BoxHandle ground;
        ASSERT_TRUE(find_box_handle("tt", surface_scene.terrain_box, ground)) << "map " << j;
        // The ground mesh's vertices where the set-up put them.
        std::vector<Vector3> world;
        const XVOStruct* mesh = collect_mesh(ground, world);
        ASSERT_TRUE(mesh) << "map " << j;
        // The mesh's height over (x, y): the face whose ground plan holds the point.
        auto mesh_height = [&](float x, float y, float& h) {
            for (int f = 0; f < mesh->hf; ++f) {
                const Vector3& a = world[mesh->faces[f].vertex[0]];
                const Vector3& b = world[mesh->faces[f].vertex[1]];
                const Vector3& c = world[mesh->faces[f].vertex[2]];
                const double d = double(b.y - a.y) * (c.z - a.z) - double(c.y - a.y) * (b.z - a.z);
                if (d == 0) continue;
                const double s1 = ((x - a.y) * double(c.z - a.z) - double(c.y - a.y) * (y - a.z)) / d;
                const double s2 = (double(b.y - a.y) * (y - a.z) - (x - a.y) * double(b.z - a.z)) / d;
                if (s1 < -1e-6 || s2 < -1e-6 || s1 + s2 > 1 + 1e-6) continue;
                h = float(a.x + s1 * (b.x - a.x) + s2 * (c.x - a.x));
                return true;
            }
            return false;
        };
        std::uniform_real_distribution<float> at(-3900.0f, 3900.0f);
        int far = 0;
        for (int i = 0; i < 200; ++i) {
            const float x = at(rng), y = at(rng);
            float u = 0, v = 0, h = 0;
            world_to_height_grid(x, y, u, v);
            const bool found = mesh_height(x, y, h);
            const bool near = found && std::fabs(h - terrain_height(u, v, 0)) <= 1.0f;
            EXPECT_TRUE(near) << "map " << j << " at " << x << ", " << y << ": " << (found ? h : -1.0f) << " for "
                              << terrain_height(u, v, 0);
            far += !near;
        }
        EXPECT_EQ(far, 0) << "map " << j;
    }
}

TEST_F(SurfaceViewTest, RoadsFollowTheirTable)
{
    build_view(0);
    struct Case {
        const char* what;
        int row, first, cells;
        std::vector<int> pieces;
    };
    const Case cases[] = {
        {"three cells are laid vertically only, one piece each", 60, 60, 3, {1, 1, 1}},
        {"four cells are one horizontal piece", 60, 60, 4, {4}},
        {"twenty cells are nine, nine and two", 60, 60, 20, {9, 9, 2}},
    };
    for (const Case& c : cases) {
        std::memset(view_grid, 0, sizeof view_grid);
        for (int x = c.first; x < c.first + c.cells; ++x) view_grid[c.row * 200 + x] = 32;
        place_roads();
        EXPECT_EQ(road_lengths(), c.pieces) << c.what;
        for (uint8_t cell : view_grid) EXPECT_EQ(cell & 8, 0) << c.what << ": the laid marks are cleared";
    }
    surface_roads = 0;
    place_roads();
    EXPECT_EQ(road_lengths(), (std::vector<int>{9, 9, 2})) << "with the option off nothing is laid again";
    std::memset(view_grid, 0, sizeof view_grid);
    surface_scene.roads.clear();
    for (int x = 60; x < 80; ++x) view_grid[60 * 200 + x] = 32;
    place_roads();
    EXPECT_TRUE(road_lengths().empty()) << "option off: no road";
}

// The view grid of the sample's first map with two buildings: the terrain's blocked cells, each
// footprint 1 and its road ring 32 more. Any change to what the set-up marks changes the sum.
TEST_F(SurfaceViewTest, TheViewGridOfOneMapIsAsItWas)
{
    reset_building_tables();
    EN = 1;
    Bolygok[1].pTulaj = 1;
    build_on_planet(1, 2, true, 100, 100, 0);
    build_on_planet(1, 3, true, 60, 140, 0);
    build_view(0);
    uint64_t h = 1469598103934665603ull;
    for (uint8_t cell : view_grid) h = (h ^ cell) * 1099511628211ull;
    EXPECT_EQ(h, VIEW_GRID_GOLDEN) << std::hex << h;
    const BuildingViewRow* row = building_view_row(2);
    ASSERT_TRUE(row);
    const int w = row->width, d = row->depth;
    // Inside the footprint of the first building, and its ring: one cell left of it.
    EXPECT_EQ(view_grid[100 * 200 + 100], 1);
    EXPECT_GE(view_grid[100 * 200 + (100 - w / 2 - 1)], 32);
    EXPECT_GE(view_grid[(100 + d / 2) * 200 + 100], 32);
    reset_building_tables();
}

TEST_F(SurfaceViewTest, WeatherFollowsThePlanetAndTheOption)
{
    struct Case {
        int kind;
        bool option;
        int drops, flakes;
        bool clear;
    };
    const Case cases[] = {
        {0, true, 0, 0, true}, {1, true, 0, 1000, false}, {2, true, 1000, 0, false},
        {2, false, 0, 0, true}, {1, false, 0, 0, true},
        // A damaged kind is clear sky, whatever the planet shown before had.
        {7, true, 0, 0, true}, {-1, true, 0, 0, true},
    };
    VisiblePlanet = 1;
    for (const Case& c : cases) {
        // The planet shown before had rain.
        ground_war(1)->weather = 2;
        surface_weather = 1;
        set_planet_weather();
        ground_war(1)->weather = c.kind;
        surface_weather = c.option;
        set_planet_weather();
        const SurfaceWeather& w = surface_weather_state;
        EXPECT_EQ(w.rain_drop_count, c.drops) << c.kind << " " << c.option;
        EXPECT_EQ(w.snow_flake_count, c.flakes) << c.kind << " " << c.option;
        EXPECT_EQ(w.clear_sky, c.clear) << c.kind << " " << c.option;
        EXPECT_FALSE(w.clear_sky && w.snow_shown);
    }
}

// The view draws the sky without back-face culling, so each sky face shows from inside as it
// is: a second face over the same corners (a reversed copy) would only draw every sky pixel twice.
TEST_F(SurfaceViewTest, EverySkyIsDrawnUnculledWithEachFaceOnce)
{
    ASSERT_FALSE(terrain_backgrounds.empty());
    VisiblePlanet = 1;
    for (size_t b = 0; b < terrain_backgrounds.size(); ++b) {
        ground_war(1)->sky = int(b);
        build_view(0);
        ASSERT_TRUE(box_of(surface_scene.sky_box)) << "sky " << b;
        EXPECT_TRUE(box_of(surface_scene.sky_box)->flags & 0x20) << "sky " << b;
        BoxHandle sub;
        ASSERT_TRUE(get_sub_handle(surface_scene.sky_box, sub, 0)) << "sky " << b;
        std::vector<Vector3> world;
        const XVOStruct* mesh = collect_mesh(sub, world);
        ASSERT_TRUE(mesh) << "sky " << b;
        std::vector<std::array<uint16_t, 3>> corners;
        for (int f = 0; f < mesh->hf; ++f) {
            std::array<uint16_t, 3> c{mesh->faces[f].vertex[0], mesh->faces[f].vertex[1], mesh->faces[f].vertex[2]};
            std::sort(c.begin(), c.end());
            corners.push_back(c);
        }
        std::sort(corners.begin(), corners.end());
        EXPECT_EQ(std::adjacent_find(corners.begin(), corners.end()), corners.end())
            << terrain_backgrounds[b].model_name << ": a face drawn twice";
    }
}

TEST_F(SurfaceViewTest, SnowSwellsAndEbbs)
{
    build_view(0);
    ground_war(1)->weather = 1;
    set_planet_weather();
    create_snowflakes();
    const float crest = 600 * 3.14159265f / 2, trough = 600 * 3 * 3.14159265f / 2;
    const std::pair<float, int> cases[] = {{0.0f, 500}, {crest, 1000}, {trough, 0}};
    for (auto [t, flakes] : cases) {
        update_snow(t);
        EXPECT_EQ(surface_weather_state.snow_flake_count, flakes) << "t = " << t;
    }
}

TEST_F(SurfaceViewTest, TheEyeStaysInsideItsSquare)
{
    struct Case {
        float eye[3], look[3];
        float want_eye[3], want_look[3];
    };
    const Case cases[] = {
        {{-500, 100, 200}, {0, 0, 0}, {-500, 100, 200}, {0, 0, 0}},
        {{-500, 4000, 0}, {0, 3800, 0}, {-500, 3900, 0}, {0, 3700, 0}},
        {{-500, 0, -4100}, {0, 0, -3700}, {-500, 0, -3900}, {0, 0, -3500}},
        {{-500, 4000, 4000}, {0, 3800, 3800}, {-500, 3900, 3900}, {0, 3700, 3700}},
    };
    for (const Case& c : cases) {
        float eye[3] = {c.eye[0], c.eye[1], c.eye[2]}, look[3] = {c.look[0], c.look[1], c.look[2]};
        clamp_eye_to_square(eye, look, 3900);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(eye[k], c.want_eye[k], 0.01f) << k;
            EXPECT_NEAR(look[k], c.want_look[k], 0.01f) << k;
        }
    }
}

TEST_F(SurfaceViewTest, TheViewLeavesTheBuildingsAsTheRulesLeftThem)
{
    // Two buildings with the resting height the rules stored (a mark no fit would give).
    reset_building_tables();
    Buildings[1] = static_cast<SurfaceBuilding*>(std::calloc(3, sizeof(SurfaceBuilding)));
    BuildingCount[1] = BuildingUsed[1] = BuildingCapacity[1] = 2;
    const int kinds[2] = {1, 2};
    for (int i = 1; i <= 2; ++i) {
        SurfaceBuilding& b = Buildings[1][i];
        b.eTipus = uint8_t(kinds[i - 1]);
        b.x = b.y = float(80 + 30 * i);
        b.height = 12345.0f;
        b.planet = 1;
    }
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(Buildings[1]),
                                reinterpret_cast<uint8_t*>(Buildings[1]) + 3 * sizeof(SurfaceBuilding));
    build_view(0);
    ASSERT_EQ(surface_scene.buildings.size(), 2u);
    for (const BuildingViewRecord& r : surface_scene.buildings) EXPECT_TRUE(box_of(r.body)) << "every building shows";
    // The view's own fit: on the ground, nowhere near the stored mark.
    Vector3 at{};
    get_box_position(surface_scene.buildings[0].body, at);
    EXPECT_LT(std::fabs(at.x), 2000.0f);
    draw_surface_view();
    const std::vector<uint8_t> after(reinterpret_cast<uint8_t*>(Buildings[1]),
                                     reinterpret_cast<uint8_t*>(Buildings[1]) + 3 * sizeof(SurfaceBuilding));
    EXPECT_TRUE(before == after) << "the view wrote a building";
    reset_building_tables();
}

// Where a building rests is the rules' on every machine: the terrain height under its world
// point (odd footprints shifted half a cell) less 1, whether its planet is on screen or not.
TEST_F(SurfaceViewTest, TheRulesStoreTheGroundUnderABuildingLessOne)
{
    reset_building_tables();
    EN = 1;
    Bolygok[1].pTulaj = 1;
    struct Case {
        int kind;
        float x, y;
        bool shown;
    };
    // Kind 2 is 3 x 3 (odd), kind 3 6 x 6, kind 4 5 x 7.
    const Case cases[] = {{2, 100, 100, false}, {3, 60, 140, false}, {4, 150, 45, false},
                          {2, 40, 170, true},   {3, 130, 70, true},  {4, 90, 30, true}};
    for (const Case& c : cases) {
        if (c.shown && !surface_view.view_built) build_view(0);
        const BuildingViewRow* row = building_view_row(c.kind);
        ASSERT_TRUE(row);
        const float a = (c.x + (row->width % 2 ? 0.5f : 0.0f)) / 2 / 99 * 100;
        const float b = (c.y - (row->depth % 2 ? 0.5f : 0.0f)) / 2 / 99 * 100;
        const float wx = -(a * 8192 / 99 - 4096), wy = b * 8192 / 99 - 4096;
        float u = 0, v = 0;
        world_to_height_grid(wx, wy, u, v);
        const int n = build_on_planet(1, c.kind, true, c.x, c.y, 0);
        ASSERT_GT(n, 0);
        EXPECT_FLOAT_EQ(Buildings[1][n].height, terrain_height(u, v, 0) - 1) << c.kind << " at " << c.x << ", " << c.y;
    }
    reset_building_tables();
}

// Every ground soldier's line the speech table registers is a file of the sample folder, so a
// unit on the surface is heard whatever it says.
TEST(SurfaceSample, EverySoldierSpeechFileIsThere)
{
    const std::vector<SoldierSpeechFile> files = soldier_speech_files();
    ASSERT_EQ(files.size(), 753u);
    std::vector<std::string> missing;
    for (const SoldierSpeechFile& f : files)
        if (!platform::file_exists(std::string(OT2_SAMPLE_DIR) + "/" + f.file)) missing.push_back(f.file);
    EXPECT_TRUE(missing.empty()) << missing.size() << " missing, the first " << (missing.empty() ? "" : missing[0]);
}

TEST(SurfaceLabels, FadeWithDepth)
{
    const struct {
        float depth;
        int intensity;
    } cases[] = {{-100, 100}, {-2300, 100}, {-2299, 100}, {-2550, 50}, {-2799, 0}, {-2800, 0}, {-2801, 0}, {-9000, 0}};
    for (const auto& c : cases) EXPECT_EQ(building_label_intensity(c.depth), c.intensity) << c.depth;
}

TEST(SurfaceLabels, MafiaBuildingsTakeANameFromTheList)
{
    parse_name_list("Zero\r\nDon Aldo\" of the docks\r\n\"quoted\nThree\n");
    EXPECT_EQ(mafia_names[0], "Zero");
    EXPECT_EQ(mafia_names[1], "Don Aldo") << "the part before the quote";
    EXPECT_EQ(mafia_names[2], "") << "a line that begins with a quote";
    EXPECT_EQ(mafia_names[3], "Three");
    EXPECT_EQ(mafia_names[4], "") << "a short file leaves the rest empty";
    for (int i = 0; i < MAFIA_NAMES; ++i) mafia_names[size_t(i)] = "name" + std::to_string(i);

    // A kind whose type row lies in the list's range and one whose row does not.
    int listed = 0, unlisted = 0;
    for (int k = 1; k <= BUILDING_KINDS; ++k) {
        const int r = BuildingType[k].bTypeRow - 81;
        if (r > 0 && r < MAFIA_NAMES && !listed) listed = k;
        if ((r <= 0 || r >= MAFIA_NAMES) && BuildingType[k].bTypeRow > 0 && !unlisted) unlisted = k;
    }
    ASSERT_GT(listed, 0);
    ASSERT_GT(unlisted, 0);
    std::memset(Bolygok, 0, sizeof Bolygok);
    HanyBolygo = 1;
    reset_building_tables();
    Buildings[1] = static_cast<SurfaceBuilding*>(std::calloc(4, sizeof(SurfaceBuilding)));
    BuildingCount[1] = BuildingUsed[1] = BuildingCapacity[1] = 3;
    Buildings[1][1].eTipus = uint8_t(listed);
    Buildings[1][1].flags = eMaffia;
    Buildings[1][2].eTipus = uint8_t(unlisted);
    Buildings[1][2].flags = eMaffia;
    Buildings[1][3].eTipus = uint8_t(listed);
    const int row = BuildingType[listed].bTypeRow;
    EXPECT_EQ(building_label(1, 1), "name" + std::to_string(row - 81));
    EXPECT_EQ(building_label(1, 2), std::string(Talalmanyok[BuildingType[unlisted].bTypeRow].name));
    EXPECT_EQ(building_label(1, 3), std::string(Talalmanyok[row].name)) << "not the mafia's: its type name";
    EXPECT_EQ(building_label(1, 4), "") << "no such building";
    reset_building_tables();
    for (std::string& n : mafia_names) n.clear();
}

TEST(SurfaceMinimap, MapsTheGroundOntoItsSquare)
{
    // The ground's corners and centre on the minimap's 100 x 100 pixels (x runs from the far
    // side, as the height grid does).
    const struct {
        float x, z, mx, my;
    } cases[] = {{-4096, -4096, 620, 362}, {4096, 4096, 522, 460}, {0, 0, 571, 411}};
    for (const auto& c : cases) {
        float mx = 0, my = 0;
        minimap_point_of_world(c.x, c.z, mx, my);
        EXPECT_FLOAT_EQ(mx, c.mx) << c.x;
        EXPECT_FLOAT_EQ(my, c.my) << c.z;
    }
}


TEST(SurfaceViewGame, AGameWithTheViewOpenIsTheGameWithout)
{
    // 200 ticks of one game, once headless and once with the home planet's view open and drawn
    // at changing frame rates and cameras, on water, while a building goes up, one is pulled
    // down by command 32 (its collapse scorches the ground) and units stand and are picked.
    InSampleFolder sample;
    SampleWithLogs logs;
    ASSERT_TRUE(logs.entered());
    ASSERT_TRUE(set_display_mode(640, 480, 32));
    load_terrain_catalogue();
    install_surface_view_hooks();
    // The view's sounds (thunder in its rain) need the colony screen's cues: not the subject here.
    const uint8_t sound_before = sound_enabled;
    sound_enabled = 0;
    uint64_t hashes[2] = {};
    std::vector<uint8_t> buildings[2], saves[2];
    std::vector<std::string> streams[2];
    for (int shown = 0; shown < 2; ++shown) {
        open_log_files();
        start_simulation({7, 3, 40});
        int home = 0;
        for (int p = 1; p <= HanyBolygo && !home; ++p)
            if (Bolygok[p].pTulaj == EN && BuildingUsed[p] > 0) home = p;
        ASSERT_GT(home, 0);
        ASSERT_GT(BuildingCount[home], 2);
        ground_war(home)->weather = 2; // rain, and with it the lightning's draws
        current_planet = home;
        if (shown) {
            create_root_scene();
            purge_model_cache();
            reset_root_scene();
            init_colony_view();
            current_screen = SCREEN_COLONY;
            EXPECT_TRUE(surface_scene.water_vertices[0]) << "the home planet's terrain has water that shimmers";
        }
        CommandScript script;
        std::string error;
        ASSERT_TRUE(parse_command_script("60 32 " + std::to_string(EN) + " " + std::to_string(home) + " 2\n", script,
                                         error))
            << error;
        std::mt19937 rng(5);
        for (int tick = 1; tick <= 200; ++tick) {
            run_simulation_tick(&script);
            if (tick == 20) {
                EXPECT_GT(build_on_planet_checked(home, 2, false, 0), 0);
            }
            if (tick == 61) {
                EXPECT_EQ(Buildings[home][2].eTipus, 0) << "command 32 pulled building 2 down";
                if (shown) {
                    EXPECT_TRUE(surface_scorch_list) << "its collapse left a scorch mark";
                }
            }
            // Units on the surface: the view makes their models, picks and frames them.
            if (tick == 30) {
                for (int k = 0; k < 4; ++k) {
                    EXPECT_GE(add_tank_group(*ground_war(home), 1, 10, EN, 0, false, 90 + 3 * k, 100, 0), 0);
                }
            }
            if (!shown) continue;
            for (int f = int(rng() % 3); f > 0; --f) {
                colony_camera.pitch = -0.05f - float(rng() % 140) / 100;
                colony_camera.heading = float(rng() % 628) / 100;
                colony_screen.frame_counter += 1;
                mouse_x = int(rng() % 640), mouse_y = int(rng() % 480);
                mouse_button_down = mouse_left_down = rng() % 2;
                surface_view.drag_selecting = mouse_left_down;
                draw_surface_view();
            }
        }
        current_screen = 0;
        mouse_button_down = mouse_left_down = 0;
        surface_view.drag_selecting = false;
        // The save carries this machine's colony cameras, which the player turned: set aside.
        stash_local_colony_state();
        hashes[shown] = game_state_hash();
        buildings[shown].assign(reinterpret_cast<uint8_t*>(Buildings[home]),
                                reinterpret_cast<uint8_t*>(Buildings[home] + BuildingCount[home] + 1));
        EXPECT_TRUE(save_game_to_bytes("view", saves[shown])) << save_error_text;
        restore_local_colony_state();
        streams[shown] = logs.stream_lines();
    }
    EXPECT_EQ(hashes[0], hashes[1]);
    EXPECT_TRUE(buildings[0] == buildings[1]);
    EXPECT_FALSE(saves[0].empty());
    EXPECT_TRUE(saves[0] == saves[1]) << "the saved games";
    EXPECT_FALSE(streams[0].empty());
    EXPECT_EQ(streams[0].size(), streams[1].size());
    for (size_t i = 0; i < std::min(streams[0].size(), streams[1].size()); ++i)
        if (streams[0][i] != streams[1][i]) {
            ADD_FAILURE() << "stream logs part at line " << i << ":\n" << streams[0][i] << "\n" << streams[1][i];
            break;
        }
    clear_surface_effects(false);
    sound_enabled = sound_before;
    free_model_cache();
    terrain_maps.clear();
    terrain_backgrounds.clear();
}
