// Scene queries outside the frame: the world positions of the vertices of flagged meshes,
// and the nearest point where a line meets a triangle of a flagged mesh. Both walk the
// tree as the renderer places boxes, without the camera and without animation keys.
#include <cstdlib>
#include <vector>

#include "engine3d/raycast.h"
#include "engine3d/rotate.h"
#include "engine3d/scene.h"
#include "engine3d/scene_walk.h"
#include "base/routines.h"

// Answers two questions about the placed scene without drawing it: where the vertices of flagged
// meshes lie, and where a line meets such a mesh nearest its start. Both begin at scene_root with
// the same matrix, and walk_shown_boxes is handed the calling function so that nested nodes go
// through it too. Results build up in the globals below: the scene-wide functions clear them
// first, the node functions add to what is there. ray_start and ray_end must be set before a cast.
CollectedVertex* collected_vertices = nullptr;
int collected_vertex_count = 0;
float ray_start[4] = {0, 0, 0, 0};
float ray_end[4] = {0, 0, 0, 0};
float ray_hit_point[4] = {0, 0, 0, 0};
uint8_t ray_hit_found = 0;

namespace {

constexpr uint32_t COLLECT_FLAG = 0x400;
constexpr uint32_t RAYCAST_FLAG = 0x100000;
constexpr uint32_t NEVER_PRUNED = 0x10000;

// The last link of the chain is used, so both queries see the same detail whatever the distance;
// null stays null.
ModelNode* finest(ModelNode* node)
{
    while (node && node->chain_next) node = node->chain_next;
    return node;
}

void walk_collect(const matrix33& m, const float* t, ModelNode* node, uint32_t flags)
{
    node = finest(node);
    if (!node) return;
    if (node->obj == 0) {
        walk_shown_boxes(m, t, static_cast<XVBStruct*>(node), flags, walk_collect);
        return;
    }
    auto* mesh = static_cast<XVOStruct*>(node);
    if (!(flags & COLLECT_FLAG) || mesh->hp <= 0) return;
    const size_t total = size_t(collected_vertex_count) + size_t(mesh->hp);
    // The list grows by one mesh at a time: 100 vertices and a mesh of 50 ask for 150. The result
    // goes to a separate pointer because a failed realloc leaves the old block valid; that mesh is
    // then skipped.
    auto* grown = static_cast<CollectedVertex*>(std::realloc(collected_vertices, total * sizeof(CollectedVertex)));
    if (!grown) {
        log_print(5, "Vertex collection: no memory for %d more vertices", mesh->hp);
        return;
    }
    collected_vertices = grown;
    matrix33 inverse;
    matrix_invert(m, inverse);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) mesh->mesh_world_inverse[r * 3 + c] = inverse.m[r][c];
    // Reads four floats, so t must not point to a plain three-float translation.
    for (int k = 0; k < 4; ++k) mesh->mesh_world_origin[k] = t[k];
    for (int i = 0; i < mesh->hp; ++i) {
        const VertType& v = mesh->vertices[i];
        const Vector3 p = place_vertex(m, t, v);
        collected_vertices[collected_vertex_count++] = CollectedVertex{p.x, p.y, p.z, 0, mesh, i};
    }
}

void raycast_mesh(const matrix33& m, const float* t, const XVOStruct* mesh)
{
    if (mesh->hp <= 0 || mesh->hf <= 0) return;
    std::vector<Vector3> world(static_cast<size_t>(mesh->hp));
    for (int i = 0; i < mesh->hp; ++i) {
        const VertType& v = mesh->vertices[i];
        world[size_t(i)] = place_vertex(m, t, v);
    }
    const Vector3 a{ray_start[0], ray_start[1], ray_start[2]}, b{ray_end[0], ray_end[1], ray_end[2]};
    const Vector3 best{ray_hit_point[0], ray_hit_point[1], ray_hit_point[2]};
    // Starts from the hit of an earlier mesh, so the nearest one survives across the whole walk.
    float best_d2 = ray_hit_found ? vector_distance_squared(a, best) : 0;
    for (int f = 0; f < mesh->hf; ++f) {
        const uint16_t* corner = mesh->faces[f].vertex;
        if (corner[0] >= mesh->hp || corner[1] >= mesh->hp || corner[2] >= mesh->hp) continue;
        const Vector3 &p0 = world[corner[0]], &p1 = world[corner[1]], &p2 = world[corner[2]];
        Vector3 hit;
        if (!solve_line_plane(p0, p1, p2, a, b, hit) || !point_in_triangle_3d(p0, p1, p2, hit)) continue;
        const float d2 = vector_distance_squared(a, hit);
        // Squared distances are enough for comparing: a hit at distance 3 (9) replaces one at 5
        // (25), and a tie keeps the earlier one.
        if (ray_hit_found && d2 >= best_d2) continue;
        ray_hit_point[0] = hit.x, ray_hit_point[1] = hit.y, ray_hit_point[2] = hit.z;
        ray_hit_found = 1;
        best_d2 = d2;
    }
}

} // namespace

void collect_node_vertices(const matrix33& matrix, const float* translation, ModelNode* node, uint32_t flags)
{
    walk_collect(matrix, translation, node, flags);
}

void collect_flagged_vertices()
{
    // Dropped without freeing, because the caller owns the earlier list and must have taken its
    // pointer.
    collected_vertices = nullptr;
    collected_vertex_count = 0;
    const float origin[4] = {0, 0, 0, 0};
    if (scene_root) collect_node_vertices(matrix_diagonal(1024, 1024, 1024), origin, scene_root, 15);
}

void raycast_node(const matrix33& matrix, const float* translation, ModelNode* node, uint32_t flags)
{
    if (!(flags & NEVER_PRUNED)) {
        // The row sums are where the matrix sends (1, 1, 1), so their length is the half diagonal
        // of the node's box. If the line passes farther from the origin than that, the whole
        // subtree is skipped. Sums of 1024 each give a reach of about 1774.
        const Vector3 rows{matrix.m[0][0] + matrix.m[0][1] + matrix.m[0][2],
                           matrix.m[1][0] + matrix.m[1][1] + matrix.m[1][2],
                           matrix.m[2][0] + matrix.m[2][1] + matrix.m[2][2]};
        const Vector3 a{ray_start[0], ray_start[1], ray_start[2]}, b{ray_end[0], ray_end[1], ray_end[2]};
        const Vector3 origin{translation[0], translation[1], translation[2]};
        if (vector_length(rows) < point_line_distance(a, b, origin)) return;
    }
    node = finest(node);
    if (!node) return;
    if (node->obj == 0) {
        walk_shown_boxes(matrix, translation, static_cast<XVBStruct*>(node), flags, raycast_node);
        return;
    }
    if (flags & RAYCAST_FLAG) raycast_mesh(matrix, translation, static_cast<XVOStruct*>(node));
}

void raycast_scene()
{
    ray_hit_found = 0;
    for (float& w : ray_hit_point) w = 0;
    const float origin[4] = {0, 0, 0, 0};
    if (scene_root) raycast_node(matrix_diagonal(1024, 1024, 1024), origin, scene_root, 0x1000F);
}
