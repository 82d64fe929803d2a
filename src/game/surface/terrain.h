// The terrain catalogue: sky backgrounds and surface maps (height field, block maps, default
// cell), read once at start-up, and the terrain height over a planet's map.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int TERRAIN_SAMPLES = 50;
// World units the terrain spans on each horizontal axis, centred on 0.
constexpr float TERRAIN_EXTENT = 8192.0f;
constexpr int BLOCK_MAP_BYTES = 650;
constexpr int TERRAIN_MAP_MIN_SIZE = 8808;
constexpr int TERRAIN_AUX_VALUES_MAX = 256;

struct TerrainBackground {
    std::string model_name;
    int32_t fog_red = 0, fog_green = 0, fog_blue = 0;
    std::vector<uint8_t> sky_classes, aux_classes;
};

struct TerrainMap {
    uint8_t kind = 0;
    std::vector<uint8_t> sky_classes;
    std::string model_name, aux_name_a, aux_name_b, ground_texture_name, title;
    float height_offset = 0;
    int32_t default_cell_x = 100, default_cell_y = 100;
    std::vector<int32_t> aux_values;
    uint8_t placement_blocks[BLOCK_MAP_BYTES] = {};
    uint8_t path_blocks[BLOCK_MAP_BYTES] = {};
    uint8_t aux_grid[TERRAIN_SAMPLES * TERRAIN_SAMPLES] = {};
    int16_t heights[TERRAIN_SAMPLES * TERRAIN_SAMPLES] = {};
};

extern std::vector<TerrainBackground> terrain_backgrounds;
extern std::vector<TerrainMap> terrain_maps;
extern uint8_t terrain_map_cursors[8];
// Where the weather's last sky choice stands in `terrain_backgrounds`; choices go on from it.
extern int32_t sky_background_cursor;

// Reads "colony/TerepLeiro.txt" and its maps; a missing or damaged catalogue stops the program.
void load_terrain_catalogue();
// The text file's sections into the two tables (maps without their map files); false with a
// reason when a record is cut short or the entries are more than a byte can index.
bool parse_terrain_catalogue(const char* text, int length, std::vector<TerrainBackground>& backgrounds,
                             std::vector<TerrainMap>& maps, std::string& error);
// One map file into the entry; false with a reason for a file outside the layout.
bool parse_terrain_map_file(const uint8_t* data, size_t size, TerrainMap& map, std::string& error);
int pick_terrain_map(int kind);
// Moves the sky cursor on by `steps` backgrounds that suit the map (share a sky class with it)
// and returns it; -1, the cursor kept, when three passes over the backgrounds find none.
int next_sky_background(const TerrainMap& map, int steps);
void assign_terrain_maps();

// The planet's map (planet number 1..); null without a catalogue or for a bad index.
const TerrainMap* planet_terrain(int planet);
// Whether the 4 x 4 block holding cell (x, y) is set in a block map.
bool block_set(const uint8_t* blocks, int x, int y);
float terrain_height(float u, float v, int planet_index);
// A unit at world (x, y) facing `angle` on the planet's terrain: its orientation (3 x 3, rows) and
// its ground position (h, x, y). Our own sine and cosine: the ground battle's tick keeps it.
void orientation_on_terrain(float x, float y, float angle, int planet_index, float out[9], float out_pos[3]);
