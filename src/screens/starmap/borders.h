// Empire border discs: the radar coverage of the local empire and its allies drawn as the
// outline of the union of its radar discs. Every radar source is a disc with a ring of rim
// points; points inside another disc of the same coverage are removed, the rest become the
// sprites of the scene's border particle list, and discs that are not swallowed show a range
// ring. Rebuilt from the game state every frame; only reads the game state.
#pragma once
#include <cstdint>

#include "engine3d/scene.h"

constexpr int BORDER_DISC_LIMIT = 400;
constexpr int RIM_POINT_LIMIT = 4000;
constexpr int BORDER_SPRITE_LIMIT = 999;
constexpr int RANGE_RING_LIMIT = 400;

struct BorderDisc {
    float x, y;
    float radius;
    uint8_t covered; // wholly inside the coverage of other discs: no points, no ring
    int16_t first_point, last_point;
    int16_t source; // planet number, or minus the fleet number
};

struct RimPoint {
    float x, y;
    int16_t disc; // 0: removed
    int16_t source;
};

// Numbered from 1; element 0 unused.
extern BorderDisc border_discs[BORDER_DISC_LIMIT + 1];
extern int border_disc_count;
extern RimPoint rim_points[RIM_POINT_LIMIT + 1];
extern int rim_point_count;
// Counts right after the planet discs: higher numbers belong to fleets.
extern int planet_disc_count;
extern int planet_point_count;

// The points of the scene's border particle list ("radar.bmp"): the list shows
// `border_sprite_count` of them.
extern ParticlePoint border_sprites[BORDER_SPRITE_LIMIT];
extern int border_sprite_count;

// What the border discs read of the star map scene and screen: the galaxy transform, the
// zoom, the range-ring option and the 400 ring boxes (the first `HanyBolygo2` the planets').
struct BorderDiscView {
    Vector3 galaxy_origin;
    float galaxy_scale = 1;
    float galaxy_fade = 1;
    float zoom = 0;
    bool show_range_rings = false;
    BoxHandle* range_ring_boxes = nullptr; // RANGE_RING_LIMIT entries, or null for none
};

void rebuild_border_discs(const BorderDiscView& view);
// The same from the star map scene's galaxy transform, view and range rings.
void rebuild_border_discs();
// Radar radius of a planet of an owner at a radar level: its disc and its range ring.
float planet_radar_radius(int owner, int level);
void add_border_disc(int16_t source, float x, float y, float radius);
void prune_border_points(const BorderDiscView& view);
