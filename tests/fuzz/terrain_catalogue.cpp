// The terrain catalogue text and a map file over arbitrary bytes, then the height, the
// placement search and the reachability build on what was read: refused with a reason or
// taken, never a crash.
#include "gamestate/planets.h"
#include "groundbattle/grwar.h"
#include "surface/terrain.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Kept between inputs (the reader empties them): a catalogue of many entries then reuses
    // the room of the last one instead of mapping megabytes afresh.
    static std::vector<TerrainBackground> backgrounds;
    static std::vector<TerrainMap> maps;
    std::string error;
    parse_terrain_catalogue(reinterpret_cast<const char*>(data), static_cast<int>(size), backgrounds, maps, error);
    TerrainMap map;
    if (!parse_terrain_map_file(data, size, map, error)) return 0;
    terrain_maps.assign(1, map);
    std::memset(Bolygok, 0, sizeof Bolygok);
    HanyBolygo = 2;
    Bolygok[1].pMap = 0;
    Bolygok[1].pFelszin = 1;
    for (size_t i = 0; i + 8 <= size && i < 64; i += 8) {
        float u, v;
        std::memcpy(&u, data + i, 4);
        std::memcpy(&v, data + i + 4, 4);
        terrain_height(u, v, 0);
        float x = u, y = v;
        find_free_position(1, 1 + static_cast<int>(i % 60), &x, &y);
    }
    int x, y;
    LocateTankSuitablePosition(1, &x, &y, -1, -1);
    if (size % 7 == 0) {
        GroundDistanceMap m;
        build_distance_map(m, 0);
    }
    terrain_maps.clear();
    return 0;
}
