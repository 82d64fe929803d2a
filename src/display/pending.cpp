// Display services of the shared screen layers, panels and blending whose code is being
// written; each does nothing yet, so callers keep running.
#include "display/blend.h"
#include "display/layers.h"
#include "display/panels.h"

SharedScreenLayers shared_layers;
TextureSet* layer_texture = nullptr;
TextureSet* glow_texture = nullptr;
OverlayRect overlay_rect;
Spark sparks[SPARK_COUNT] = {};
HighlightBarChannel highlight_channels[2] = {};
uint8_t highlight_snap = 0;
float highlight_phase = 0;
int fades_screen = -1;
GlowOrigin glow_origin;
FrameRect last_frame_rect;

void create_background_layer() {}
void create_middle_layer() {}
void create_front_layer() {}
void create_overlay_layer() {}
void release_screen_layers() {}
void release_screen_layers_alt() {}
void flush_triangles_layer1(int) {}
void flush_triangles_layer2(int) {}
void flush_triangles_layer3(int) {}
void draw_overlay_rect(int) {}
void spawn_sparks(int, int, int, int, int) {}
void update_sparks() {}
void draw_sparks() {}
void draw_highlight_bar(int, int, int, int, int) {}
void draw_highlight_bar_alt(int, int, int, int, int) {}
void update_fades() {}

int reset_panel_set(PanelSet&) { return -1; }
void step_panel_set(PanelSet&) {}
void draw_ui_panel(int, PanelSet&, float, float, float, float, float, float, float, float, float, float, float, float,
                   int, float, float) {}
void draw_panel_glow(int, int, int, int, int, int, int, float) {}
void draw_hline_pixels(int, int, int, int, int, int) {}
void draw_vline_pixels(int, int, int, int, int, int) {}
void draw_animated_frame(int, int, int, int, int, int, int, int, int, int, int, int, float, float, int) {}

void blend_add_call(void*, int, int, int, int, int, int) {}
void blend_add_pixel(int, void*, int, int, int, int, int, int) {}
void blend_add_rect(int, void*, const uint8_t*, int, int) {}
void create_work_surface(int) {}
