// 3D engine, render side: the camera and its transforms, the primitive submitters, the
// engine set-up with its light, fog and gamma tables, the per-frame entry with the pick
// probe, the scene traversal, the leaf mesh pass with its vertex processing and clipping,
// particles and world lines. One thread; every state change goes through the render-state
// cache of display/render_state.h.
#pragma once
#include <cstdint>

#include "display/render_state.h"
#include "engine3d/3drout.h"

struct TextureSet;
struct ModelNode;
struct XVOStruct;
struct BoxType;
struct BoxLight;

// ---- camera.cpp: the camera and its transforms ----
extern Vector3 camera_position;
extern matrix33 view_matrix;
extern matrix33 inverse_view_matrix;
extern Vector3 view_offset;
extern float focal_length;
extern float screen_center_offset_x, screen_center_offset_y;
extern float near_clip_z, near_clip_distance;
constexpr float projection_epsilon = -0.0001f;

Vector3& world_to_view(const Vector3& point, Vector3& out);
void project_to_screen(const Vector3& view_point, Vector3& out);
Vector3& world_to_screen(const Vector3& point, Vector3& out);
float perspective_scale(float size, float z);
float depth_interpolate(float z0, float z1, float t);
// Virtual 640x480 point to the world plane x = plane_x.
void screen_to_world_plane(const float* screen_point, float plane_x, Vector3& out);
void clip_lerp_vertex(const TLVertex& a, const TLVertex& b, TLVertex& out);
void lerp_vertex(const TLVertex& a, const TLVertex& b, TLVertex& out, float t);

// ---- submit.cpp: primitive submitters ----
struct ColoredPoint {
    float x, y, z;
    uint32_t colour;
};
extern TextureSet* default_2d_texture;
void draw_pixel_points(const TLVertex* points, int count);
void draw_line_3d(const Vector3& p0, const Vector3& p1, uint32_t colour);
void draw_line_3d_gradient(const ColoredPoint& p0, const ColoredPoint& p1);
// Points: display x, y and view z.
void draw_segment_3d(const Vector3& p0, const Vector3& p1, uint32_t colour);
void draw_screen_triangles(TLVertex* vertices, int count);
// World-space triangles (3 per triangle) clipped at the near plane.
void draw_world_triangles(const TLVertex* vertices, int count, int mode);
void lerp_point(const Vector3& a, const Vector3& b, Vector3& out, float t);
void draw_box_corners(const matrix33& matrix, const Vector3& position, uint32_t colour);
void draw_circle_3d(const Vector3& centre, float radius, int count, uint32_t colour);

// ---- engine.cpp: set-up, light and fog tables, gamma ----
extern uint16_t light_table_main[8192];
extern uint16_t light_table_highlight[8192];
constexpr int FOG_TABLE_SIZE = 15000;
extern float fog_start, fog_range;
extern uint32_t fog_colour;
extern uint8_t fog_table[FOG_TABLE_SIZE];
extern uint32_t fog_colour_table[FOG_TABLE_SIZE];
extern uint8_t single_pass_dual_texture;
extern uint8_t device_is_savage4;
extern uint8_t shadows_enabled;
extern TextureSet* shadow_map_texture;
void init_3d_engine();
void build_light_tables(float exponent);
void build_fog_ramp();
void set_fog_parameters(float start, float second);
void set_fog_colour(uint32_t colour);
void set_vertex_fog_limit(XVOStruct* mesh, int vertex, float value);
void apply_gamma_ramp();
// Whether a device description names the device whose clears are done by the device.
bool device_description_is_savage4(const char* description);

// ---- frame.cpp: the per-frame entry and the pick probe ----
extern float camera_focus[4];
extern float camera_eye[4];
extern float camera_angles[3];
extern float frustum_slope_left, frustum_slope_right, frustum_slope_top, frustum_slope_bottom;
extern float frustum_norm_left, frustum_norm_right, frustum_norm_top, frustum_norm_bottom;
extern float frustum_slope_x, frustum_slope_y, frustum_half_width, frustum_half_height;
extern float frustum_inv_slope_x, frustum_inv_slope_y, frustum_aspect;
extern const float world_cube_corners[8][4];
extern float view_cube_corners[8][4];
extern Vector3 world_origin_view;
extern uint32_t primitive_draw_flags, primitive_draw_flags_noclip;
extern uint8_t inset_view_active;
extern float frames_per_second;
extern int frame_counter;
// The debug overlays drawn over every 3D frame, last: they decide themselves whether to
// draw. The shell installs them at start-up (the mouse zones live above this layer).
extern void (*frame_overlay_hook)();

struct PickProbe {
    float x = 0, y = 0, z = 0;
    Vector3 best{0, 0, -1e13f};
    Vector3 world{12345678.0f, 0, 0};
    const XVOStruct* mesh = nullptr;
    int triangle = 0;
};
extern PickProbe pick_probe;
// Ten 32-bit words: world hit, spare, camera-frame hit, spare, mesh, triangle.
struct PickResult {
    float world[3];
    float spare_a;
    float camera[3];
    float spare_b;
    const XVOStruct* mesh;
    int32_t triangle;
};
constexpr float PICK_NOTHING = 12345678.0f;

struct WorldLine {
    float x1, y1, z1;
    uint32_t colour1;
    float x2, y2, z2;
    uint32_t colour2;
};
static_assert(sizeof(WorldLine) == 32);

// background: -1 none, 0 black, else a picture surface.
void render_3d_scene(intptr_t background, platform::Surface* target, const float* pick_point, PickResult* result,
                     int mode);
void render_3d_frame(intptr_t background, platform::Surface* target, int mode);
void apply_camera();
void set_camera(const float* focus, const float* eye_offset, float a, float b, float c, const float (*src)[4],
                float (*dst)[4]);
void set_camera_look_at(const float* eye, const float* target, int unused, const float (*src)[4], float (*dst)[4]);
void set_view_volume();
void set_global_line_list(const WorldLine* lines, int count);

// ---- traverse.cpp: scene traversal ----
struct NodeRenderContext {
    matrix33 model_to_view;
    matrix33 rotation_to_view;
    float view_translation[4];
    ModelNode* model;
    uint8_t clip_test;
    float transparency;
    int32_t frame;
    uint32_t flags;
    BoxLight** lights;
    int32_t light_count;
    float floor_level;
    uint8_t culled;
    uint8_t all_planes;
    float projected_size;
    uint8_t plane_mask;
    BoxType* box;
    int32_t box_index; // the box's place in its container (the box array may move)
    // Inside a box placed in the view's frame and lit in its own (`lit_in_own_frame`): the lights
    // are applied as if the camera looked along the world's axes, so that its shading does not
    // follow the camera (and the cached lighting of its meshes stays right when the camera turns).
    uint8_t view_frame;
};
extern int lod_base_threshold;
extern BoxLight* frame_light_list[15];
extern int frame_light_count;
extern uint8_t frame_lights_pending;
extern int debug_box_brackets;
void render_model_node(NodeRenderContext& context);
// The chain member the level of detail draws for a squared screen size and flags.
ModelNode* choose_level_of_detail(ModelNode* model, float size, uint32_t flags);

// ---- meshpass.cpp: leaf pass, vertex processing, inline paths, pick tests ----
constexpr int MESH_VERTEX_RECORDS = 7500;
extern uint8_t mesh_vertex_buffer[240000];
extern int last_mesh_vertex_count;
extern int mesh_render_stamp;
extern int current_material;
extern int texture_detail_level;
extern uint32_t glow_colour;
extern uint8_t glow_pass_enabled;
void render_leaf_mesh(NodeRenderContext& context, XVOStruct* mesh);
// The vertex-processing variants: the mesh's faces through culling, material batches, the
// view planes (the clipping ones) and projection into `mesh_vertex_buffer`, drawn batch by
// batch. The view scratch holds four floats per mesh vertex; the clipping variants scale the
// context in place.
void process_mesh_vertices(NodeRenderContext& context, XVOStruct* mesh, float* view_scratch);
void process_mesh_vertices_unclipped(NodeRenderContext& context, XVOStruct* mesh, float* view_scratch);
void process_mesh_vertices_shadowed(NodeRenderContext& context, XVOStruct* mesh, float* view_scratch);
void process_mesh_vertices_shadowed_unclipped(NodeRenderContext& context, XVOStruct* mesh, float* view_scratch);
void process_mesh_vertices_floor(NodeRenderContext& context, XVOStruct* mesh, float* view_scratch);
// Stage 0 gets the material's texture at `texture_detail_level`, or none with render flag
// 0x800; a material without a texture leaves the binding as it is.
void bind_material_texture(int material, const NodeRenderContext& context, const XVOStruct* mesh);
void apply_mesh_render_states(NodeRenderContext& context, XVOStruct* mesh, int opacity);
void light_mesh_normals(const NodeRenderContext& context, XVOStruct* mesh, int opacity);
void pick_test_triangles(const void* vertices, int count, const XVOStruct* mesh);
void pick_test_triangles_dual(const void* vertices, int count, const XVOStruct* mesh);

// ---- clip.cpp: view-volume classification and polygon clipping ----
enum ViewOutcode : uint32_t {
    OUT_RIGHT = 1,
    OUT_LEFT = 2,
    OUT_TOP = 4,
    OUT_BOTTOM = 8,
    OUT_NEAR = 0x20,
    VERTEX_PROJECTED = 0x40,
};
// A clip vertex: view x, y, z (scaled), the outcode in the rhw slot, colours, texture
// coordinates; the dual form adds a second pair.
struct ClipVertex {
    float x, y, z;
    uint32_t outcode;
    uint32_t diffuse, specular;
    float tu, tv;
};
struct ClipVertexDual {
    float x, y, z;
    uint32_t outcode;
    uint32_t diffuse, specular;
    float tu, tv, tu2, tv2;
};
static_assert(sizeof(ClipVertex) == 32 && sizeof(ClipVertexDual) == 40);
void classify_box_view_planes(NodeRenderContext& context);
void clip_edge_to_view_plane(ClipVertex& out, const ClipVertex& a, const ClipVertex& b, uint32_t plane,
                             uint32_t& outcode);
void clip_edge_to_view_plane_dual(ClipVertexDual& out, const ClipVertexDual& a, const ClipVertexDual& b, uint32_t plane,
                                  uint32_t& outcode);
template <class V>
int clip_transformed_polygon(V* buffer, uint32_t plane, int slot, int& count, uint32_t& outcode);
void clip_edge_to_floor_plane(ClipVertex& out, const ClipVertex& a, const ClipVertex& b, float level,
                              uint32_t& outcode);
int clip_triangle_to_floor_plane(ClipVertex* buffer, int slot, int& count, const NodeRenderContext& context,
                                 uint32_t& outcode);
// Clips the face at slot s through the planes of its outcode (and the floor plane first
// when asked); returns the number of triangles it became.
template <class V>
int clip_face(V* buffer, int s, int& count, const NodeRenderContext* floor_context);
// The outcode of a new vertex (paired tests).
uint32_t vertex_outcode(float x, float y, float z);

// ---- particles.cpp ----
struct ParticlePoint {
    float x, y, z;
    uint32_t colour;
    float base_size, size;
    float vx, vy, vz;
    float spare;
    float roll;
    float age;
    float fade;
    float damping;
    float fade_factor;
    float fade_decrement;
    float pulse_amplitude;
    float pulse_rate;
    int32_t phase_range;
};
struct ParticleList {
    ParticlePoint* points;
    TextureSet* sprite;
    ModelNode* model;
    uint8_t model_mode;
    int32_t count;
    float blend;
};
extern int particle_pulse_counter;
void update_particles(ParticlePoint* points, int count);
void draw_particle_lists(const ParticleList* lists, int list_count, const matrix33& model_to_view,
                         const float* view_translation, uint32_t render_flags);
// A particle of a particle system (ground battle objects, the wormhole effect): the fields
// the engine reads; the owners keep the rest.
struct Particle {
    Vector3 position;  // world space
    int32_t r, g, b;   // 0..255
    int32_t intensity; // 0..255, a transparency
    float size;
    int32_t kind; // kind 4 is not drawn here
    int32_t frame;
};
struct ParticleSystem {
    Particle** particles; // null entries are skipped
    int32_t count;
    int32_t blend_mode; // 0 additive, 1 darkening, 2 alpha with depth write
    TextureSet* sprite;
};
void draw_particle_system(const ParticleSystem* system);

// ---- worldlines.cpp ----
void draw_world_lines(const WorldLine* lines, int count);
void clip_line_left(TLVertex& a, TLVertex& b);
void clip_line_right(TLVertex& a, TLVertex& b);
void clip_line_top(TLVertex& a, TLVertex& b);
void clip_line_bottom(TLVertex& a, TLVertex& b);
