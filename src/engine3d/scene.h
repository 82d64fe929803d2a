// The scene tree that every screen draws through: containers of numbered boxes, each box
// holding a child container (or nothing) and optionally a draw callback that the renderer
// calls after the box every frame. Screens hang their 2D layers on empty boxes of
// `scene_layer`, so the order of adding is the order of drawing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct XVBStruct;
struct TextureSet;

using BoxDrawCallback = void (*)(int argument);

struct BoxType {
    XVBStruct* model = nullptr; // child container; meshes are not loaded by this build
    uint8_t hidden = 0;
    uint32_t flags = 0;
    uint32_t mask = 0;
    BoxDrawCallback callback = nullptr;
    int callback_argument = 0;
};

struct XVBStruct {
    std::vector<BoxType> boxes;
    XVBStruct* parent = nullptr;
    int parent_box = -1;
};

// {container, box index}; a cleared handle is {null, -1}.
struct BoxHandle {
    XVBStruct* xvbp = nullptr;
    int mb = -1;
    bool set() const { return xvbp != nullptr; }
};

extern XVBStruct* scene_root;
extern XVBStruct* scene_layer;
extern BoxHandle scene_layer_handle;

XVBStruct* create_container();
// Puts `model` into the first free box of the container; returns the box index.
int add_box(XVBStruct* container, XVBStruct* model);
void add_empty_box(XVBStruct* container, BoxHandle& out);
void set_box_draw_callback(const BoxHandle& handle, BoxDrawCallback callback, int argument);
// The handle must hold a box ("obj && obj->xvbp" otherwise).
void remove_box(BoxHandle& handle);
void hide_box(const BoxHandle& handle);
void show_box(const BoxHandle& handle);

// Initialises the engine's scene and creates the roots (once, at start-up).
void create_root_scene();
// Recreates `scene_root` and `scene_layer`; boxes of the old tree are forgotten.
void reset_root_scene();
// Called by a screen when it builds its scene; frees the containers of earlier scenes.
void purge_model_cache();

// Renders the scene: background mode 0 fills the back buffer with the background colour
// first, -1 keeps what is there. Walks the tree from `scene_root` in box order, calling
// each visible box's callback after its contents.
void render_3d_scene(int background_mode, void* target, void* pick_point, void* pick_result, int flags);
extern uint32_t scene_background_colour; // 0x00RRGGBB

// Camera values every 2D screen sets before its first render.
extern float camera_position[3];
extern float projection_scale;
void set_2d_screen_camera();

// ---- texture cache ----
struct TextureCacheEntry {
    char path[64];
    int32_t uses;
    TextureSet* texture;
};
extern std::vector<TextureCacheEntry> texture_cache;
extern char texture_folder[64];
extern TextureSet* detail_texture;
// Finds or loads a texture set by the texture folder + name (case-blind); a missing file
// still leaves an entry with an empty set.
TextureSet* load_texture(const char* name, int option_a, int option_b);
void free_all_textures();
// Sets the texture folder; returns the previous one so callers can put it back.
std::string set_texture_folder(const char* folder);
