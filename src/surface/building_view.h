// The building view table: footprint of each building kind on the surface grid.
#pragma once
#include <cstdint>

struct BuildingViewRow {
    int32_t width;
    int32_t depth;
};
// Kinds 1..60 (56..60 empty); index 0 unused.
extern const BuildingViewRow BuildingViewTable[61];
