// The shared 2D layers of the screens as scene boxes: empty boxes in `scene_layer` whose
// draw callbacks flush the flat quads of quad layers 1 to 3 (display/layers.h).
#pragma once
#include "display/layers.h"
#include "engine3d/scene.h"

// The container the shared layers and the top bar go into; null: `scene_layer`. The colony
// view sets it while it builds its own containers.
extern XVBStruct* screen_layer_parent;
XVBStruct* layer_parent();

struct SharedScreenLayers {
    BoxHandle background, middle, front, overlay;
};
extern SharedScreenLayers shared_layers;

void create_background_layer();
void create_middle_layer();
void create_front_layer();
void create_overlay_layer();
void release_screen_layers();
void release_screen_layers_alt();
