// Device state that the 2D drawing and the 3D engine share: the frame's scene, the
// render-state cache, the vertex arena, the frame statistics, the projection values the
// display mode publishes and the submitters of the 2D layers. The 3D engine builds on this
// header (engine3d/rotate.h); nothing here reaches up into the engine.
#pragma once
#include <cstddef>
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
// Ends it without waiting for its pixels (the present that follows waits, row by row).
void end_scene_queued();

// ---- view and projection published by the display mode ----
// The Direct3D viewport (pixels, inclusive), from the clip rectangle.
extern int view_clip_left, view_clip_top, view_clip_right, view_clip_bottom;
extern float screen_center_x, screen_center_y;
extern float projection_zoom;
// Distance of the near plane; the depth terms of pre-transformed vertices come from it.
extern float near_distance;

// ---- render-state cache: a state reaches the device only when it changes ----
struct RenderStateCache {
    uint32_t zwrite_enable, z_enable, cull_mode, fog_enable, specular_enable;
    uint32_t src_blend, dest_blend, alpha_blend_enable, colour_key_enable;
    uint32_t alpha_test_enable, alpha_func, fog_colour;
    uint32_t stage0_address, stage0_min_filter, stage0_mag_filter, stage0_texcoord_index;
    uint32_t stage1[platform::D3DTSS_COUNT];
    platform::Surface* bound_texture;
    platform::Surface* stage1_texture;
};
extern RenderStateCache render_state_cache;
// Forget what the device holds, so every next state is sent (after the device is made).
void reset_render_state_cache();
void set_render_state_cached(uint32_t state, uint32_t value);
void set_stage0_state_cached(uint32_t type, uint32_t value);
void set_stage1_state_cached(uint32_t type, uint32_t value);
void set_texture_surface_cached(platform::Surface* texture);
void set_stage1_texture_cached(platform::Surface* texture);
// Binds level 8 of the set, or `plain_texture` for none.
void set_texture_cached(TextureSet* set);
// Binds the given level of the set; none for a null set.
void set_texture_level_cached(TextureSet* set, int level);

// ---- vertex arena: last-in-first-out scratch for per-frame arrays ----
// Blocks are popped in reverse order of their pushes. The first block is 3 MB; a push that
// does not fit opens a further block, so pointers handed out never move and nothing fails.
constexpr size_t VERTEX_ARENA_SIZE = 3145728;
void* arena_push(size_t n);
void arena_pop();
// Bytes held (trailers included) and blocks in use, for tests.
size_t arena_bytes_in_use();
int arena_block_count();
// Empties the arena (engine set-up).
void arena_reset();

// ---- frame statistics ----
struct FrameStats {
    int faces_submitted, vertices_submitted, boxes_visited, boxes_drawn, meshes_drawn, other_faces;
    float quad_area;
    int debug_counter, unused_a, unused_b, unused_c;
};
extern FrameStats frame_stats;

// ---- values the 2D drawing reads ----
extern platform::Surface* plain_texture;
// Side of the one-pixel triangles of point drawing.
extern float point_size;
extern uint8_t half_texel_offset;
extern uint8_t use_texture_stage;
extern int texture_bytes_in_use;
extern int max_texture_level;
extern uint8_t gamma_available;
// The gamma setting the display's ramp was last built from (-1: none yet).
extern int gamma_applied;
extern TextureSet* current_2d_texture;

void no_op_callback(const void* vertices, const uint16_t* indices);

// ---- submitters used by the 2D layers ----
constexpr uint32_t DRAW_FLAGS = platform::D3DDP_DONOTUPDATEEXTENTS | platform::D3DDP_DONOTLIGHT;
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

// ---- colour conventions of the submitters (bytes blue, green, red, alpha) ----
// Each colour byte times (255 - alpha) / 256, alpha 255: additive drawing of a transparency.
uint32_t premultiply_transparency(uint32_t c);
// Each colour byte times alpha / 256, alpha 255: additive drawing of an opacity.
uint32_t premultiply_opacity(uint32_t c);

// Depth as given, no culling, fog or specular, blending one / one.
void set_additive_quad_states(uint32_t z_enable, uint32_t z_write);
// A quad that adds nothing to the colours and raises every depth of the rectangle nearer
// than `depth` to it (the frame's depth reset). Virtual coordinates unless pixel_flag.
void draw_textured_rect(float x, float y, float w, float h, float depth, int pixel_flag);
