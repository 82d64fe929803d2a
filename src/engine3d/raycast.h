// Scene queries: vertex collection and ray cast.
#pragma once
#include <cstdint>

#include "engine3d/rotate.h"

struct CollectedVertex {
    float x, y, z;  // world position
    uint32_t spare; // not written
    XVOStruct* mesh;
    int32_t index;
};
// Heap array (std::free) owned by the caller; a new collection starts a new list.
extern CollectedVertex* collected_vertices;
extern int collected_vertex_count;
extern float ray_start[4], ray_end[4];
extern float ray_hit_point[4];
extern uint8_t ray_hit_found;
// World positions of the vertices of every mesh with render flag 0x400.
void collect_flagged_vertices();
void collect_node_vertices(const matrix33& matrix, const float* translation, ModelNode* node, uint32_t flags);
// The point nearest `ray_start` (either side) where the line through the ray points meets a
// triangle of a mesh with render flag 0x100000.
void raycast_scene();
void raycast_node(const matrix33& matrix, const float* translation, ModelNode* node, uint32_t flags);
