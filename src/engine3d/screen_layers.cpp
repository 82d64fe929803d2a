// The shared 2D layers of the screens as scene boxes.
#include "engine3d/screen_layers.h"

#include <string>

#include "display/render_state.h"
#include "engine3d/texcache.h"
#include "base/screen_state.h"

// Puts the flat quad layers into the scene as empty boxes, each drawn by its callback. Boxes draw
// in the order they were added, so the order of the create calls decides which layer lies on top.
// The release removes the background, middle and front boxes; the overlay's handle is left as it
// is.
SharedScreenLayers shared_layers;
XVBStruct* screen_layer_parent = nullptr;

XVBStruct* layer_parent() { return screen_layer_parent ? screen_layer_parent : scene_layer; }

namespace {

void add_layer_box(BoxHandle& handle, BoxDrawCallback callback)
{
    add_empty_box(layer_parent(), handle);
    set_box_draw_callback(handle, callback, 0);
}

} // namespace

void create_background_layer()
{
    add_layer_box(shared_layers.background, flush_triangles_layer1);
    // The previous folder is kept as a string for the restore below; the middle and front layers
    // load from whatever folder is current.
    const std::string old_folder = set_texture_folder("textures/starmap/");
    layer_texture = load_texture("kerekit.bmp", 0, 0);
    glow_texture = load_texture("laservago.bmp", 0, 0);
    set_texture_folder(old_folder.c_str());
}

void create_middle_layer()
{
    add_layer_box(shared_layers.middle, flush_triangles_layer2);
    layer_texture = load_texture("kerekit.bmp", 0, 0);
}

void create_front_layer()
{
    add_layer_box(shared_layers.front, flush_triangles_layer3);
    layer_texture = load_texture("kerekit.bmp", 0, 0);
}

void create_overlay_layer()
{
    add_empty_box(scene_layer, shared_layers.overlay);
    set_box_draw_callback(shared_layers.overlay, draw_overlay_rect, 0);
}

void release_screen_layers()
{
    // The star map keeps drawing its background layer after the screen's own release.
    if (shared_layers.background.set() && current_screen != SCREEN_STARMAP) remove_box(shared_layers.background);
    // `remove_box` needs a handle that holds a box, so a layer that was not created is skipped.
    if (shared_layers.middle.set()) remove_box(shared_layers.middle);
    if (shared_layers.front.set()) remove_box(shared_layers.front);
    // On the star map this clears the background's handle while its box stays in the container.
    shared_layers.background = shared_layers.middle = shared_layers.front = BoxHandle{};
}

void release_screen_layers_alt() { release_screen_layers(); }
