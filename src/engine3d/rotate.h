// 3D engine: the frame's scene, the render-state cache and the primitive submitters that
// the 2D drawing shares.
#pragma once
#include <cstdint>

#include "platform/raster.h"

namespace platform {
struct Surface;
}
struct TextureSet;

// ---- scene of the frame ----
extern bool scene_open;
void begin_scene_once();
void end_scene();

// ---- view and projection published by the display mode ----
extern int view_clip_left, view_clip_top, view_clip_right, view_clip_bottom;
extern float screen_centre_x, screen_centre_y;
extern float screen_scale;

// ---- render-state cache: a state reaches the device only when it changes ----
struct RenderStateCache {
    uint32_t zwrite_enable, z_enable, cull_mode, fog_enable, specular_enable;
    uint32_t src_blend, dest_blend, alpha_blend_enable, colour_key_enable;
    uint32_t alpha_test_enable, alpha_func;
    uint32_t stage0_address, stage0_min_filter, stage0_mag_filter;
    platform::Surface* bound_texture;
};
extern RenderStateCache render_state_cache;
// Forget what the device holds, so every next state is sent (after the device is made).
void reset_render_state_cache();
void set_render_state_cached(uint32_t state, uint32_t value);
void set_stage0_state_cached(uint32_t type, uint32_t value);
void set_texture_surface_cached(platform::Surface* texture);
void set_texture_cached(TextureSet* set);

// ---- values the 2D drawing reads ----
extern platform::Surface* plain_texture;
extern int drawn_primitive_count;
extern float point_size;
extern uint8_t half_texel_offset;
extern uint8_t use_texture_stage;
extern int texture_bytes_in_use;
extern int max_texture_level;
extern uint8_t gamma_available;
// The gamma setting the display's ramp was last built from (-1: none yet).
extern int gamma_applied;
// Builds the display's gamma ramp from `gamma_setting` when it changed (start of a 3D frame).
void apply_gamma_ramp();
extern TextureSet* current_2d_texture;

void no_op_callback(const void* vertices, const uint16_t* indices);

// ---- submitters used by the 2D layers ----
// Triangle list of 32-byte pre-transformed vertices; mode 0 inverts each vertex alpha and
// blends source alpha / inverse source alpha; z off, no culling, the current 2D texture.
void draw_sprite_quads(void* vertices, int triangle_count, int mode);
// `count` two-vertex segments as one line list; additive 1 blends one/one.
void draw_line_list(void* segments, int count, int z_enable, int additive);

using TLVertex = platform::D3DTLVERTEX;
// One triangle; each vertex's alpha byte is a transparency (inverted before blending).
void draw_inverted_triangle(const TLVertex* vertices);
// Triangle list with the current texture, z test on, z writes off. Mode 1: additive with the
// colours scaled by their alpha; 0: source alpha / inverse; 2: zero / source colour.
void draw_blended_triangles(TLVertex* vertices, int triangle_count, int mode);
// Screen quads (two corners each, depth slot = view z) as one indexed triangle list. Additive:
// one/one with the colours scaled by their transparency; otherwise alpha is a transparency.
void draw_polygon_batch(const TLVertex* quads, TextureSet* texture, int count, int depth_test, int additive);
// Distance of the near plane; the depth terms of pre-transformed vertices come from it.
extern float near_distance;
