// The scene tree that every screen draws through. A node is a container (`XVBStruct`) of
// numbered boxes, each placing one child node with its own transform, flags, animation frame,
// lights and draw callback, or a leaf mesh (`XVOStruct`). Screens hold `BoxHandle`s and change
// boxes only through the operations here; every change to what a mesh looks like marks the
// meshes below it changed. Screens hang their 2D layers on empty boxes of `scene_layer`, so
// the order of adding is the order of drawing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine3d/3drout.h"
#include "engine3d/texcache.h"

struct XVBStruct;
struct XVOStruct;
struct TextureSet;
struct ParticleList;
struct WorldLine;

using BoxDrawCallback = void (*)(int argument);

// The head every node starts with, so a node can be inspected before its kind is known.
struct ModelNode {
    uint8_t obj = 0; // 0 container, 1 leaf mesh
    float extents[3] = {1024.0f, 1024.0f, 1024.0f};
    float chain_value = 0;
    ModelNode* chain_next = nullptr; // level-of-detail chain, coarsest first
};

// One animation key of one box, as in the file.
struct XVBFrames {
    matrix33 first;  // the box's whole transform at this key
    matrix33 second; // its rotation part
    float position[3];
};
static_assert(sizeof(XVBFrames) == 84);

struct BoxLight {
    int32_t kind = -1;   // -1 free, 0 point at the box, 1 directional, 2 positional with a range
    uint32_t colour = 0; // 0x00RRGGBB
    float position[4] = {0, 0, 0, 0};
    float direction[4] = {0, 0, 0, 0};
    float view_direction[3] = {0, 0, 0};
    float range_factor = 0;
    float range = 1.0f;
    uint8_t flag1 = 0;
};

struct BoxType {
    // The 68-byte box record of the model file.
    float position[3] = {0, 0, 0}; // stored divided by 1024 by the handle operations
    float w = 0;
    matrix33 base;
    char name[16] = {};

    ModelNode* model = nullptr;
    uint8_t hidden = 0;
    uint32_t flags = 0; // own BoxRenderFlags
    uint32_t mask = 0;  // inherited bits: effective = (own & ~mask) | (parent & mask)
    uint32_t bracket_colour = 0;
    float transparency = 0;
    matrix33 rotation;
    matrix33 combined; // rotation × base
    float euler[3] = {0, 0, 0};
    float view_position[4] = {0, 0, 0, 0};
    int32_t frame = -1; // 8.8 fixed point; -1 the parent's, other negatives no animation
    uint8_t relative = 1;
    // A box placed in the view's frame (not relative) that is lit as if the camera looked along
    // the world's axes: its shading does not follow the camera (a picture in a panel).
    uint8_t lit_in_own_frame = 0;
    std::vector<BoxLight> lights;
    ParticleList* particle_lists = nullptr;
    int32_t particle_list_count = 0;
    WorldLine* lines = nullptr;
    int32_t line_count = 0;
    BoxDrawCallback callback = nullptr;
    int callback_argument = 0;
    float floor_level = 0;
    matrix33 world_matrix;
    float world_position[3] = {0, 0, 0};
    float bounding_length = 0;
};

struct XVBStruct : ModelNode {
    int32_t hanyframe = 0;
    std::vector<BoxType> boxes;    // may move when a box is added: hold indices
    std::vector<XVBFrames> frames; // key (frame f, box b) at f * hanybox() + b
    XVBStruct* parent = nullptr;
    int32_t parent_box = -1;
    int32_t reference_count = 0;
    float scale = 1.0f; // set when a model of largest extent 1024 was normalised

    int hanybox() const { return int(boxes.size()); }

    XVBStruct();
    ~XVBStruct();
    XVBStruct(const XVBStruct&) = delete;
    XVBStruct& operator=(const XVBStruct&) = delete;
};

struct VertType {
    float x, y, z;
    float second_uv[2];
    int32_t fog_limit;
    uint32_t fog_colour_word;
    int32_t outcode_word;
    int32_t render_stamp;
    void* projected_vertex;
};

struct FaceType {
    uint16_t vertex[3];
    uint16_t normal[3];
    uint16_t uv[3];
    float face_normal[3];
    float plane_distance;
    int32_t material;
};

struct XVOFrames {
    float v[6]; // position first
};
static_assert(sizeof(XVOFrames) == 24);

struct vertexnormal {
    float nx, ny, nz;
    uint32_t diffuse, specular;
};

struct vertexuv {
    float u, v;
};

struct XVMStruct {
    char label[16];
    char texture_name[16];
    char second_name[16];
    float transparency;
    const uint16_t* main_light_table;
    const uint16_t* highlight_light_table;
    TextureSet* texture;
    TextureSet* second_texture;
    int32_t use_count;
    uint8_t owned; // freed with the mesh
};

// A leaf mesh: the head and all its arrays are one block (see `alloc_mesh`).
struct XVOStruct : ModelNode {
    int32_t hanyframe = 0;
    int32_t hv = 0, hp = 0, hpu = 0, hpn = 0, hf = 0, hm = 0;
    float uv_density = 1.0f;
    XVMStruct** materials = nullptr;
    VertType* vertices = nullptr;
    FaceType* faces = nullptr;
    XVOFrames* frames = nullptr;
    vertexuv* uvs = nullptr;
    vertexnormal* normals = nullptr;
    uint8_t* face_bytes = nullptr;
    XVBStruct* parent = nullptr;
    int32_t parent_box = -1;
    int32_t reference_count = 0;
    float mesh_world_inverse[9] = {};
    float mesh_world_origin[4] = {};
    uint8_t changed = 0;
    uint8_t changed_spare[3] = {};
};

// {container, box index}; a cleared handle is {null, -1}. It names an index, so it stays
// valid when the container's box array moves.
struct BoxHandle {
    XVBStruct* xvbp = nullptr;
    int mb = -1;
    bool set() const { return xvbp != nullptr; }
};

// Boxes `first`..`last` of `container` drawn later in the frame, right after the box `after`
// (held by box `last` + 1), in frames where `when` (asked once a frame, with the camera set)
// says so.
struct BoxDeferral {
    XVBStruct* container = nullptr;
    int first = 0, last = -1;
    BoxHandle after;
    bool (*when)() = nullptr;
};
extern BoxDeferral box_deferral;
void begin_box_deferral();

struct LightHandle {
    XVBStruct* xvbp = nullptr;
    int mb = -1;
    int light = -1;
};

extern XVBStruct* scene_root;
extern XVBStruct* scene_layer;
extern BoxHandle scene_layer_handle;

// ---- scene.cpp: nodes ----
XVBStruct* new_empty_container();
// A mesh block with room for the given array lengths, head cleared, pointers set.
XVOStruct* alloc_mesh(int vertices, int faces, int frame_records, int normals, int uvs, int materials);
// False for a container that was freed (or never made): stale handles do nothing.
bool container_alive(const XVBStruct* container);
// The box a handle names, or null when the handle is cleared, stale or out of range.
BoxType* box_of(const BoxHandle& handle);

// ---- scene.cpp: placing and removing ----
int add_box(const matrix33& base, XVBStruct* container, ModelNode* model);
void add_model_sized(ModelNode* model, XVBStruct* container, float size, BoxHandle& out);
// The scale along each of the model's axes that makes its largest extent `size` (times the
// scale word of a normalised container): the base matrix of a box so sized, and the frame of
// a particle drawn as the model.
void model_axis_scales(const ModelNode* model, float size, float out[3]);
void add_model_scaled(ModelNode* model, XVBStruct* container, float factor, BoxHandle& out);
void add_empty_box(XVBStruct* container, BoxHandle& out);
// The handle must hold a box ("obj && obj->xvbp" otherwise).
void remove_box(BoxHandle& handle);

// ---- scene.cpp: position and orientation ----
void set_box_position(const BoxHandle& h, float x, float y, float z);
void move_box(const BoxHandle& h, float dx, float dy, float dz);
void get_box_position(const BoxHandle& h, Vector3& out);
void get_box_world_position(const BoxHandle& h, Vector3& out);
void get_box_view_position(const BoxHandle& h, float out[4]);
void set_box_rotation(const BoxHandle& h, float a, float b, float c);
void add_box_rotation(const BoxHandle& h, float da, float db, float dc);
void rotate_box_axis(const BoxHandle& h, const Vector3& axis, float angle);
void orient_box_to_direction(const BoxHandle& h, const Vector3& direction, float roll);
void set_box_rotation_matrix(const BoxHandle& h, const matrix33& m);
void get_box_rotation_matrix(const BoxHandle& h, matrix33& out);
void set_box_axis_scales(const BoxHandle& h, float sx, float sy, float sz);
void get_box_axis_scales(const BoxHandle& h, float& sx, float& sy, float& sz);
void scale_box(const BoxHandle& h, float sx, float sy, float sz);
// As scale_box, but the combined matrix takes the new base only at the next rotation change.
void scale_box_rows(const BoxHandle& h, float sx, float sy, float sz);
void set_box_scale(const BoxHandle& h, float factor);
void swap_boxes(BoxHandle& h1, BoxHandle& h2);

// ---- scene.cpp: appearance ----
void hide_box(const BoxHandle& handle);
void show_box(const BoxHandle& handle);
void set_box_flags(const BoxHandle& h, uint32_t bits);
void clear_box_flags(const BoxHandle& h, uint32_t bits);
void set_box_flag1(const BoxHandle& h, int on);
void set_box_transparency(const BoxHandle& h, float t);
void set_box_frame(const BoxHandle& h, float x);
void set_box_relative(const BoxHandle& h, int on);
void set_box_lit_in_own_frame(const BoxHandle& h, int on);
void set_box_draw_callback(const BoxHandle& handle, BoxDrawCallback callback, int argument);
void attach_box_particles(const BoxHandle& h, ParticleList* lists, int count);
void set_box_user(const BoxHandle& h, float value);
void set_box_bracket_colour(const BoxHandle& h, uint32_t colour);
void attach_box_lines(const BoxHandle& h, WorldLine* lines, int count);

// ---- scene.cpp: the model in a box (mesh operations act on its first material) ----
bool get_sub_handle(const BoxHandle& h, BoxHandle& out, int i);
void set_box_model_texture(const BoxHandle& h, TextureSet* texture);
void set_box_model_texture2(const BoxHandle& h, TextureSet* texture);
TextureSet* GetTexture(const BoxHandle& h);
void set_model_material_pointer(const BoxHandle& h, XVMStruct* material);
void get_model_material_pointer(const BoxHandle& h, XVMStruct*& out);
void get_model_material(const BoxHandle& h, XVMStruct& out);
void get_model_mesh(const BoxHandle& h, VertType*& out_vertices, int& out_count);
void compute_vertex_normals(const BoxHandle& h);

// ---- scene.cpp: tree operations ----
void mark_model_changed(ModelNode* node);
// Boxes first to last - 1, or every box when first is -1.
void update_world_transforms(XVBStruct* container, int first, int last);
void add_model_refs(ModelNode* node);
ModelNode* clone_model(const ModelNode* node, XVBStruct* parent, int parent_box);
void free_model_tree(ModelNode* node, bool deep);
void reset_model_tree(ModelNode* node, bool deep);

// ---- boxlights.cpp: lights and lookup by name ----
void add_point_light(uint32_t colour, const BoxHandle& box, LightHandle& out);
void add_directional_light(uint32_t colour, const Vector3& direction, const BoxHandle& box, LightHandle& out);
void add_range_light(uint32_t colour, const float position[4], float range, const BoxHandle& box, LightHandle& out);
void remove_light(const LightHandle& light);
void set_light_vector(const LightHandle& light, const float v[4]);
void set_light_range(const LightHandle& light, float r);
void set_light_colour(const LightHandle& light, uint32_t c);
void set_light_flag(const LightHandle& light, uint8_t b);
int find_box_by_name(const char* text, const BoxHandle& box);
int find_box_by_name_from(const char* text, const ModelNode* container, int start);
bool find_box_handle(const char* text, const BoxHandle& box, BoxHandle& out);
int find_box_by_exact_name(const char* text, const BoxHandle& box, BoxHandle& out);
ModelNode* get_next_model_node(const ModelNode* node);

// ---- modelcache.cpp: the scene roots (the rest of the cache is in models.h) ----
// A new empty container in a cache entry of its own.
XVBStruct* create_container();
// Initialises the engine's scene and creates the roots (once, at start-up).
void create_root_scene();
// New `scene_root` and `scene_layer`, the layer in box 0 of the root.
void reset_root_scene();
// Called by a screen when it builds its scene, before `reset_root_scene`: frees the copies
// handed out, keeps recently used masters, frees the rest and every empty container.
void purge_model_cache();

// ---- scene.cpp: the frame ----
// The camera every 2D screen sets before its first render: focus, projection centre and near
// plane (render_3d_scene is in rotate.h).
void set_2d_screen_camera();

#include "engine3d/rotate.h"
