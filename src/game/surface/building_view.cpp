/*
 * Holds the per-kind display data of surface buildings and turns a building's cell position into a
 * place on the 3D terrain. The tables share one index, the building kind from 1 to 60, with entry
 * 0 as filler. Lookups go through building_view_row, which rejects kinds that have no model, so
 * its callers must handle null. For a height, the cell is first converted to a world point, then
 * to height grid coordinates, and the terrain is sampled there. The two conversions mirror x in
 * opposite ways and have to be changed together.
 */
#include "surface/building_view.h"

#include "surface/colony3d.h"
#include "surface/terrain.h"

// clang-format off
const BuildingViewRow BuildingViewTable[61] = {
    {nullptr, nullptr, 0, 0, 0, 0, 0},
    {"fov0.xvb", "fov0.xvb", 468, 1.2f, 10, 10, 0.59f},
    {"klv0.xvb", "klv0.xvb", 45, 1.1f, 3, 3, 0.63f},
    {"nlv0.xvb", "nlv0.xvb", 62, 1.3f, 6, 6, 0.51f},
    {"kgyv0.xvb", "kgyv0.xvb", 12.2f, 1.8f, 5, 7, 0.63f},
    {"kgyav0.xvb", "kgyav0.xvb", 32, 1.8f, 5, 7, 0.66f},
    {"khv0.xvb", "khv0.xvb", 18.3f, 1.8f, 6, 6, 0.56f},
    {"rdv0.xvb", "rdv0.xvb", 82, 1.6f, 6, 6, 0.51f},
    {"tzv0.xvb", "tzv0.xvb", 39.5f, 1.6f, 5, 4, 0.66f},
    {"vv0.xvb", "vv0.xvb", 59, 1.2f, 8, 8, 1},
    {"prkv2.xvb", "prkv2.xvb", 62.5f, 1.5f, 10, 10, 0.35f},
    {"bv2.xvb", "bv2.xvb", 43, 1.5f, 6, 6, 0.51f},
    {"dkv0.xvb", "dkv0.xvb", 17.5f, 1.5f, 4, 4, 0.56f},
    {"stv0.xvb", "stv0.xvb", 22, 1.8f, 9, 9, 0.69f},
    {"fe1v2.xvb", "fe1v2.xvb", 32.5f, 1.3f, 7, 7, 0.56f},
    {"fe2v2.xvb", "fe2v2.xvb", 32.5f, 1.3f, 7, 7, 0.59f},
    {"fe3v2.xvb", "fe3v2.xvb", 128, 1.2f, 7, 7, 0.66f},
    {"vv0.xvb", "vv0.xvb", 3, 1, 1, 1, 1},
    {"vv0.xvb", "vv0.xvb", 3, 1, 1, 1, 1},
    {"gy1v0.xvb", "gy1v0.xvb", 14.2f, 1.8f, 7, 7, 0.66f},
    {"gy1av0.xvb", "gy1av0.xvb", 14.2f, 1.8f, 7, 7, 0.69f},
    {"hgyv0.xvb", "hgyv0.xvb", 45.5f, 3, 7, 7, 0.73f},
    {"hgyav0.xvb", "hgyav0.xvb", 45.5f, 3, 7, 7, 0.73f},
    {"lxv0.xvb", "lxv0.xvb", 3.6f, 1, 7, 7, 1},
    {"lxav0.xvb", "lxav0.xvb", 3.7f, 1, 7, 7, 1},
    {"hhv0.xvb", "hhv0.xvb", 20, 3.4f, 3, 6, 0.73f},
    {"kemv0.xvb", "kemv0.xvb", 50, 1.3f, 6, 6, 0.63f},
    {"vv0.xvb", "vv0.xvb", 1, 4.8f, 1, 1, 1},
    {"a1v0.xvb", "a1full.xvb", 18, 1.5f, 3, 3, 0.77f},
    {"a2v0.xvb", "a2full.xvb", 18, 1.5f, 3, 3, 0.66f},
    {"a3v0.xvb", "a3full.xvb", 16.5f, 1.5f, 3, 3, 0.81f},
    {"a4v0.xvb", "a4full.xvb", 18, 1.5f, 3, 3, 0.73f},
    {"fr2v0.xvb", "fr2v0.xvb", 53, 1.3f, 6, 6, 0.56f},
    {"fr1v0.xvb", "fr1v0.xvb", 362, 3.4f, 6, 6, 0.54f},
    {"fr3v0.xvb", "fr3v0.xvb", 42, 1.4f, 7, 7, 0.63f},
    {"fr4v0.xvb", "fr4v0.xvb", 48, 1.8f, 8, 8, 0.63f},
    {"p1v0.xvb", "p1v0.xvb", 43.5f, 1.8f, 6, 6, 0.66f},
    {"p2v0.xvb", "p2v0.xvb", 43, 1.8f, 6, 6, 0.59f},
    {"p3v0.xvb", "p3v0.xvb", 43, 1.8f, 6, 6, 0.63f},
    {"vv0.xvb", "vv0.xvb", 28.5f, 1, 1, 1, 1},
    {"vv0.xvb", "vv0.xvb", 31, 1, 1, 1, 1},
    {"bkv0.xvb", "bkv0.xvb", 28.5f, 1.8f, 3, 6, 0.63f},
    {"hv0.xvb", "hv0.xvb", 31, 2.2f, 8, 8, 1},
    {"buv0.xvb", "buv0.xvb", 23, 1.2f, 3, 3, 0.69f},
    {"vv0.xvb", "vv0.xvb", 3, 1, 1, 1, 1},
    {"vv0.xvb", "vv0.xvb", 3, 1, 1, 1, 1},
    {"nrg1v0.xvb", "nrg1v0.xvb", 9, 1, 5, 5, 1},
    {"nrg2v0.xvb", "nrg2v0.xvb", 9, 1, 5, 5, 1},
    {"kkpv0.xvb", "kkpv0.xvb", 29.5f, 1.7f, 6, 6, 0.56f},
    {"bnv2.xvb", "bnv2.xvb", 51, 1.5f, 5, 5, 0.63f},
    {"kuv0.xvb", "kuv0.xvb", 68, 1.7f, 8, 8, 0.54f},
    {"rkv0.xvb", "rkv0.xvb", 3.03f, 2.5f, 5, 4, 1},
    {"ncv2.xvb", "ncv2.xvb", 34, 1.9f, 7, 5, 0.46f},
    {"npv0.xvb", "npv0.xvb", 33, 2, 5, 5, 0.44f},
    {"mgv0.xvb", "mgv0.xvb", 32, 1.8f, 6, 6, 0.41f},
    {"mzv0.xvb", "mzv0.xvb", 42.5f, 1.8f, 8, 8, 0.48f},
    {nullptr, nullptr, 0, 0, 0, 0, 0}, {nullptr, nullptr, 0, 0, 0, 0, 0}, {nullptr, nullptr, 0, 0, 0, 0, 0},
    {nullptr, nullptr, 0, 0, 0, 0, 0}, {nullptr, nullptr, 0, 0, 0, 0, 0},
};

// One value per kind, ten to a line after the first, which also carries entry 0. A new kind must
// be filled in at the same index here as in BuildingViewTable.
const float BuildingSinkDepth[61] = {
    -0.05f, 170, 15, 205, 50, 55, 40, 30, 15, 0, 5,    // 0..10
    0, 5, 60, 55, 65, 95, 0, 0, 45, 45,                // 11..20
    45, 45, 0, 0, 40, 85, 0, 5, 5, 5,                  // 21..30
    0, 35, 15, 20, 20, 20, 20, 20, 0, 0,               // 31..40
    1, 0, 40, 0, 0, 0, 0, 35, 45, 35,                  // 41..50
    0, 20, 10, 25, 1, 0, 0, 0, 0, 0,                   // 51..60
};
// clang-format on

float BuildingStandHeight[61] = {0, 170.0f};
// Only kinds 6 and 10 (100) and 28 to 31 (60) are raised; entries past the written ones are zero
// by initialization.
float BuildingMarkerRaise[61] = {0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0, 60,  60, 60, 60};

// Cell 0 of an even-sized kind lands on +TERRAIN_EXTENT / 2 in x but on -TERRAIN_EXTENT / 2 in y,
// because x runs against the cell numbers.
void building_world_point(int kind, float cell_x, float cell_y, float& x, float& y)
{
    const BuildingViewRow* row = building_view_row(kind);
    // An odd footprint has its middle half a cell off, so it is shifted by 0.5, upward in x and
    // downward in y. An unknown kind is treated as even and still gets a point.
    const float odd_w = row && row->width % 2 ? 1.0f : 0.0f, odd_d = row && row->depth % 2 ? 1.0f : 0.0f;
    // Halving turns cells into steps of two, and the factor 100/99 stretches them: cell 100 of an
    // even kind becomes about 50.5, which the next lines place on a scale of 99 across the
    // terrain.
    const float a = ((cell_x + 0.5f * odd_w) / 2) / 99 * 100, b = ((cell_y - 0.5f * odd_d) / 2) / 99 * 100;
    x = -(a * TERRAIN_EXTENT / 99 - TERRAIN_EXTENT / 2);
    y = b * TERRAIN_EXTENT / 99 - TERRAIN_EXTENT / 2;
}

// Maps the terrain's extent onto grid coordinates 0 to 49. Subtracting from 49 undoes the mirrored
// x, so u grows with the cell number again: cell 100 of an even kind ends near 25, about a quarter
// of its number. The results stay fractional and are not clamped, so a point off the terrain gives
// coordinates outside the grid.
void world_to_height_grid(float x, float y, float& u, float& v)
{
    u = 49 - (TERRAIN_EXTENT / 2 + x) / TERRAIN_EXTENT * 50 * 49 / 50;
    v = (TERRAIN_EXTENT / 2 + y) / TERRAIN_EXTENT * 50 * 49 / 50;
}

float building_rest_height(int planet, int kind, float cell_x, float cell_y)
{
    float x = 0, y = 0, u = 0, v = 0;
    building_world_point(kind, cell_x, cell_y, x, y);
    world_to_height_grid(x, y, u, v);
    // Planets count from 1 in this function's argument but from 0 in the terrain call. The result
    // lies one unit below the sampled ground, and BuildingSinkDepth is not applied here.
    return terrain_height(u, v, planet - 1) - 1;
}

const BuildingViewRow* building_view_row(int kind)
{
    // The range test must come first, since it guards the table access after it. The model test
    // then turns away the blank rows 56 to 60.
    if (kind < 1 || kind > 60 || !BuildingViewTable[kind].model) return nullptr;
    return &BuildingViewTable[kind];
}

// Only kinds 28 to 31 have a separate complete model; for the others both choices give the same
// name. The view points at string literals, so it stays valid for the whole run.
std::string_view building_model_name(int building_type, bool complete)
{
    const BuildingViewRow* row = building_view_row(building_type);
    // An unknown kind gives an empty view, which callers can test before loading anything.
    if (!row) return {};
    return complete ? row->preview_model : row->model;
}
