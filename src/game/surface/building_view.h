// The building view table: models, sizes and footprint of each building kind on the surface.
#pragma once
#include <cstdint>

struct BuildingViewRow {
    const char* model;         // on the surface and as the placement cursor
    const char* preview_model; // the info picture and the preview
    float size;                // the placed model's scale factor is size / 1024 / 1000
    float preview_scale;
    int32_t width;
    int32_t depth;
    float mark_scale;
};
// Kinds 1..60 (56..60 empty); index 0 unused.
extern const BuildingViewRow BuildingViewTable[61];
// How deep a building under construction starts below its resting height, per kind 0..60.
extern const float BuildingSinkDepth[61];
// The stand height of each kind (the colony screen's debug keys adjust it).
extern float BuildingStandHeight[61];
// How far above its model's top a kind's status markers float (the same debug keys adjust it).
extern float BuildingMarkerRaise[61];

// World point (x, y) of a building's surface position: the cell-to-world rule without its
// half-cell offset, after adding 0.5 to x for an odd footprint width and taking 0.5 from y
// for an odd depth.
void building_world_point(int kind, float cell_x, float cell_y, float& x, float& y);
// World (x, y) to height-grid (u, v).
void world_to_height_grid(float x, float y, float& u, float& v);
// The resting height the rules store for a building placed there: the terrain height under
// its world point, less 1.
float building_rest_height(int planet, int kind, float cell_x, float cell_y);

// The row of a kind, or null outside 1..60 and for the empty rows.
const BuildingViewRow* building_view_row(int kind);
