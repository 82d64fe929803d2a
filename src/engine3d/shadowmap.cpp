// The projected ground shadow of the planet surface view: casters drawn as flat grey
// silhouettes seen along a fixed light into a 256 x 256 picture, the picture copied into the
// shadow texture, and every receiver vertex given its coordinates in that picture.
#include <algorithm>
#include <cmath>
#include <vector>

#include "display/d3dtex.h"
#include "display/ddutil.h"
#include "display/grafika.h"
#include "engine3d/rotate.h"
#include "engine3d/shadowmap.h"
#include "engine3d/scene.h"
#include "engine3d/scene_walk.h"

using namespace platform;

// Draws the casters into the corner of the back buffer, copies that corner into the shadow texture
// and writes texture coordinates into the receivers' own vertices. Both walks use the same matrix,
// scale and centre, so a receiver vertex is mapped to the pixel where the caster in its line of
// light was drawn. Depth never divides the position, which makes it a parallel projection. The
// camera globals are borrowed for the light's view, and the caster picture stays in the back
// buffer's corner afterwards.
float shadow_map_scale = 1.0f / 32.0f;
// Pixel where a rotated position of 0 lands. With the default scale of 1/32, -4096 falls on pixel
// 0 and 4096 on pixel 256, so the map spans 8192 units.
float shadow_map_centre[2] = {128, 128};

namespace {

constexpr uint32_t CASTER_FLAG = 0x400000;
constexpr uint32_t RECEIVER_FLAG = 0x800000;
constexpr int MAP_SIZE = 256;

// Overlapping faces share one colour, so neither depth nor drawing order matters. The early return
// comes before the arena push, which keeps push and pop paired.
void draw_caster(const matrix33& m, const float* t, const XVOStruct* mesh)
{
    if (mesh->hp <= 0 || mesh->hf <= 0 || !d3d_device) return;
    // One arena block serves both arrays: the vertices, then 6 bytes per face for three 16-bit
    // indices.
    auto* v = static_cast<TLVertex*>(arena_push(size_t(mesh->hp) * sizeof(TLVertex) + size_t(mesh->hf) * 6));
    auto* index = reinterpret_cast<uint16_t*>(v + mesh->hp);
    const uint32_t colour = single_pass_dual_texture ? 0xFF606060u : 0xFFC8C8C8u;
    for (int i = 0; i < mesh->hp; ++i) {
        const Vector3 p = place_vertex(m, t, mesh->vertices[i]);
        v[i] = TLVertex{p.x * shadow_map_scale + shadow_map_centre[0],
                        p.y * shadow_map_scale + shadow_map_centre[1],
                        0.5f,
                        0.5f,
                        colour,
                        0,
                        0,
                        0};
    }
    int indices = 0;
    for (int f = 0; f < mesh->hf; ++f) {
        const uint16_t* c = mesh->faces[f].vertex;
        // A face naming a vertex outside the mesh is left out, as its index would point past the
        // vertex array.
        if (c[0] >= mesh->hp || c[1] >= mesh->hp || c[2] >= mesh->hp) continue;
        index[indices++] = c[0], index[indices++] = c[1], index[indices++] = c[2];
    }
    set_stage0_state_cached(D3DTSS_MINFILTER, D3DTFN_POINT);
    set_stage0_state_cached(D3DTSS_MAGFILTER, D3DTFG_POINT);
    set_render_state_cached(D3DRENDERSTATE_ZWRITEENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_ZENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_COLORKEYENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_SPECULARENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    set_render_state_cached(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    set_render_state_cached(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    set_texture_surface_cached(nullptr);
    // With blending off the grey is written unchanged, whatever the blend factors above say.
    set_render_state_cached(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_FOGENABLE, 0);
    if (indices > 0)
        check_dd_result(d3d_device->draw_indexed_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, uint32_t(mesh->hp),
                                                           index, uint32_t(indices), 0x18),
                        "rotate", 9127);
    arena_pop();
}

// The result is stored in the mesh itself, so it holds for one placement of that mesh.
void fill_receiver(const matrix33& m, const float* t, XVOStruct* mesh)
{
    for (int i = 0; i < mesh->hp; ++i) {
        VertType& v = mesh->vertices[i];
        const Vector3 p = place_vertex(m, t, v);
        // Dividing the pixel position by the map size gives texture coordinates: a rotated x of
        // 1024 becomes pixel 160, then 0.625. Positions beyond the map give values outside 0 to 1.
        v.second_uv[0] = (p.x * shadow_map_scale + shadow_map_centre[0]) / MAP_SIZE;
        v.second_uv[1] = (p.y * shadow_map_scale + shadow_map_centre[1]) / MAP_SIZE;
        v.fog_colour_word = 0xFFFFFFFFu;
    }
}

} // namespace

// Passes itself to the box walker as the callback, so nested containers are followed down to their
// meshes. Only the given node is drawn, not the other levels of detail in its chain.
void render_shadow_casters(const matrix33& matrix, const float* translation, ModelNode* node, uint32_t flags)
{
    if (!node) return;
    if (node->obj == 0) {
        walk_shown_boxes(matrix, translation, static_cast<XVBStruct*>(node), flags, render_shadow_casters);
        return;
    }
    if (flags & CASTER_FLAG) draw_caster(matrix, translation, static_cast<XVOStruct*>(node));
}

void compute_shadow_coordinates(const matrix33& matrix, const float* translation, ModelNode* node, uint32_t flags)
{
    // Goes through the whole chain, unlike the caster walk, because the later drawing may choose a
    // different level of detail and that one needs coordinates too.
    for (; node; node = node->chain_next) {
        if (node->obj == 0)
            walk_shown_boxes(matrix, translation, static_cast<XVBStruct*>(node), flags, compute_shadow_coordinates);
        else if (flags & RECEIVER_FLAG)
            fill_receiver(matrix, translation, static_cast<XVOStruct*>(node));
    }
}

void copy_surface_to_texture(Surface* surface, TextureSet* texture, int width, int height)
{
    // The software device samples the texture's surface directly: the copy goes straight
    // into the 256 x 256 level, opaque.
    if (!surface || !texture) return;
    Surface* level = texture->levels[8].texture_surface;
    if (!level) return;
    // The smallest of the request, the source and the target is copied, so neither surface is
    // accessed outside its bounds.
    const int w = std::min({width, surface->width, level->width});
    const int h = std::min({height, surface->height, level->height});
    if (w <= 0 || h <= 0) return;
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    surface_read_argb(surface, 0, 0, w, h, pixels.data(), w);
    surface_write_argb(level, 0, 0, w, h, pixels.data(), w);
    surface_set_opaque(level);
}

void render_shadow_map()
{
    if (!d3d_device) return;
    begin_scene_once();
    fill_rect_wrapper(0, 0, MAP_SIZE, MAP_SIZE, single_pass_dual_texture ? 2 : 0, 1);
    float kept_focus[4], kept_eye[4];
    std::copy(camera_focus, camera_focus + 4, kept_focus);
    std::copy(camera_eye, camera_eye + 4, kept_eye);
    const float eye[3] = {0, 0, 0};
    // Makes the direction one unit long: three times the square of 0.577 is 1.
    const float s = 1.0f / std::sqrt(3.0f);
    const float light[3] = {s, s, s};
    set_camera_look_at(eye, light, 0, world_cube_corners, view_cube_corners);
    // Averages the eight corners, an eighth of each, to get the cube's centre in view space. This
    // value is not put back at the end.
    world_origin_view = {};
    for (const auto& corner : view_cube_corners) {
        world_origin_view.x += corner[0] / 8;
        world_origin_view.y += corner[1] / 8;
        world_origin_view.z += corner[2] / 8;
    }
    // The scaling is done on a copy, so view_matrix keeps its length. 1024 times the default 1/32
    // gives 32 pixels per unit.
    matrix33 m = view_matrix;
    for (auto& row : m.m)
        for (float& x : row) x *= 1024;
    const float origin[4] = {0, 0, 0, 0};
    render_shadow_casters(m, origin, scene_root, 15);
    compute_shadow_coordinates(m, origin, scene_root, 15);
    if (lock_back_buffer()) unlock_back_buffer();
    copy_surface_to_texture(back_buffer, shadow_map_texture, MAP_SIZE, MAP_SIZE);
    std::copy(kept_focus, kept_focus + 4, camera_focus);
    std::copy(kept_eye, kept_eye + 4, camera_eye);
    // The software device keeps no managed textures to evict.
}
