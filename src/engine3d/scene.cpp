// The scene tree, its render walk and the texture cache.
#include "engine3d/scene.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <strings.h>

#include "audio/soundenginemain.h"
#include "display/d3dtex.h"
#include "display/ddutil.h"
#include "engine3d/rotate.h"
#include "shell/routines.h"

using namespace platform;

XVBStruct* scene_root = nullptr;
XVBStruct* scene_layer = nullptr;
BoxHandle scene_layer_handle;
uint32_t scene_background_colour = 0;
float camera_position[3] = {0, 0, 0};
float projection_scale = 1.0f;

namespace {

// Every container lives here until a purge finds it outside the current scene, so a handle
// left over from an earlier scene never points at freed memory.
std::vector<std::unique_ptr<XVBStruct>> containers;

bool container_alive(const XVBStruct* c)
{
    if (!c) return false;
    return std::any_of(containers.begin(), containers.end(), [c](const auto& p) { return p.get() == c; });
}

BoxType* box_of(const BoxHandle& h)
{
    if (!container_alive(h.xvbp) || h.mb < 0 || h.mb >= int(h.xvbp->boxes.size())) return nullptr;
    return &h.xvbp->boxes[size_t(h.mb)];
}

int free_box(XVBStruct* container)
{
    auto& boxes = container->boxes;
    for (size_t i = 0; i < boxes.size(); ++i)
        if (!boxes[i].model && boxes[i].hidden) return int(i);
    boxes.emplace_back();
    return int(boxes.size() - 1);
}

void mark_reachable(const XVBStruct* c, std::vector<const XVBStruct*>& seen)
{
    if (!c || std::find(seen.begin(), seen.end(), c) != seen.end()) return;
    seen.push_back(c);
    for (const BoxType& b : c->boxes) mark_reachable(b.model, seen);
}

void render_container(XVBStruct* c, int depth)
{
    // Boxes may be added by callbacks while the walk runs: index, do not iterate.
    if (depth > 64) return;
    for (size_t i = 0; i < c->boxes.size(); ++i) {
        if (c->boxes[i].hidden) continue;
        if (XVBStruct* child = c->boxes[i].model) render_container(child, depth + 1);
        if (i < c->boxes.size() && c->boxes[i].callback) c->boxes[i].callback(c->boxes[i].callback_argument);
    }
}

} // namespace

XVBStruct* create_container()
{
    containers.push_back(std::make_unique<XVBStruct>());
    return containers.back().get();
}

int add_box(XVBStruct* container, XVBStruct* model)
{
    int i = free_box(container);
    BoxType& b = container->boxes[size_t(i)];
    b = BoxType{};
    b.model = model;
    b.flags = 15;
    b.mask = 0xFFFEFFFFu;
    if (model) {
        model->parent = container;
        model->parent_box = i;
    }
    return i;
}

void add_empty_box(XVBStruct* container, BoxHandle& out)
{
    out = BoxHandle{};
    if (!container) return;
    int i = free_box(container);
    BoxType& b = container->boxes[size_t(i)];
    b = BoxType{};
    b.flags = 0x1000F;
    b.mask = 0xFFFFFFFFu;
    out = BoxHandle{container, i};
}

void set_box_draw_callback(const BoxHandle& handle, BoxDrawCallback callback, int argument)
{
    if (BoxType* b = box_of(handle)) {
        b->callback = callback;
        b->callback_argument = argument;
    }
}

void remove_box(BoxHandle& handle)
{
    if (!handle.xvbp) assertion_failed(__FILE__, __LINE__, "obj && obj->xvbp");
    if (BoxType* b = box_of(handle)) {
        b->model = nullptr;
        b->callback = nullptr;
        b->hidden = 1;
    }
    handle = BoxHandle{};
}

void hide_box(const BoxHandle& handle)
{
    if (BoxType* b = box_of(handle)) b->hidden = 1;
}

void show_box(const BoxHandle& handle)
{
    if (BoxType* b = box_of(handle)) b->hidden = 0;
}

void reset_root_scene()
{
    scene_root = create_container();
    scene_layer = create_container();
    int i = add_box(scene_root, scene_layer);
    scene_root->boxes[size_t(i)].flags |= 0x10000;
    scene_layer_handle = BoxHandle{scene_root, i};
}

void create_root_scene()
{
    // The software display always has a gamma ramp.
    gamma_available = 1;
    gamma_applied = -1;
    containers.clear();
    reset_root_scene();
}

void purge_model_cache()
{
    std::vector<const XVBStruct*> live;
    mark_reachable(scene_root, live);
    std::erase_if(containers, [&](const auto& p) { return std::find(live.begin(), live.end(), p.get()) == live.end(); });
}

void render_3d_scene(int background_mode, void*, void*, void*, int)
{
    apply_gamma_ramp();
    if (d3d_device) {
        begin_scene_once();
        if (background_mode == 0)
            d3d_device->clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, nullptr, 0, 0xFF000000u | scene_background_colour,
                              1.0f);
        else
            d3d_device->clear(D3DCLEAR_ZBUFFER, nullptr, 0, 0, 1.0f);
    }
    if (scene_root) render_container(scene_root, 0);
}

void set_2d_screen_camera()
{
    camera_position[0] = 30;
    camera_position[1] = 25;
    camera_position[2] = -210;
    screen_centre_x = 320;
    screen_centre_y = 250;
    projection_scale = 0.1f;
}

// ---- texture cache ----

std::vector<TextureCacheEntry> texture_cache;
char texture_folder[64] = "textures/";
TextureSet* detail_texture = nullptr;

TextureSet* load_texture(const char* name, int option_a, int option_b)
{
    char key[64];
    std::snprintf(key, sizeof key, "%s%s", texture_folder, name ? name : "");
    for (TextureCacheEntry& e : texture_cache)
        if (strcasecmp(e.path, key) == 0) {
            ++e.uses;
            return e.texture;
        }
    TextureCacheEntry e{};
    std::snprintf(e.path, sizeof e.path, "%s", key);
    e.uses = 1;
    e.texture = new TextureSet;
    texture_set_init(e.texture);
    texture_set_load(e.texture, direct_draw, d3d_device, key, option_a, 0, 1, option_b);
    poll_sound(1);
    texture_cache.push_back(e);
    return e.texture;
}

void free_all_textures()
{
    for (auto it = texture_cache.rbegin(); it != texture_cache.rend(); ++it) {
        texture_set_release(it->texture);
        delete it->texture;
    }
    texture_cache.clear();
    detail_texture = nullptr;
    current_2d_texture = nullptr;
}

std::string set_texture_folder(const char* folder)
{
    std::string old = texture_folder;
    std::snprintf(texture_folder, sizeof texture_folder, "%s", folder ? folder : "");
    return old;
}
