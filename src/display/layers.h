// The shared 2D layers of the screens (the draw callbacks of their scene boxes, which
// engine3d/screen_layers.cpp makes), the spark particles and the two highlight bars.
#pragma once
#include <cstdint>

struct TextureSet;

extern TextureSet* layer_texture; // last "kerekit.bmp" a layer loaded
extern TextureSet* glow_texture;  // "laservago.bmp", the panel glow's texture

struct OverlayRect {
    float x = 0, y = 0, w = 0, h = 0;
    uint32_t colour = 0;
};
extern OverlayRect overlay_rect;

void flush_triangles_layer1(int);
void flush_triangles_layer2(int);
void flush_triangles_layer3(int);
void draw_overlay_rect(int);

struct Spark {
    float x, y, vx, vy;
    int r, g, b;
    uint8_t alive;
};
constexpr int SPARK_COUNT = 1500;
constexpr int SPARKS_PER_SPAWN = 10;
extern Spark sparks[SPARK_COUNT];
// (x, y) in pixels; velocities come from the C-library generator, never the game's streams.
void spawn_sparks(int x, int y, int r, int g, int b);
void update_sparks();
void draw_sparks();

struct HighlightBarChannel {
    int x, y, w, h; // current rectangle (pixels); (0, 0, 1, 1) no bar
    int target_x, target_y, target_w, target_h;
    float fade, fade_target; // radians: 0 fully shown, HIGHLIGHT_FADED fully faded
};
constexpr float HIGHLIGHT_FADED = 1.57075f;
extern HighlightBarChannel highlight_channels[2]; // A, B
extern uint8_t highlight_snap;
extern float highlight_phase;
extern int fades_screen;
// Ask for the bar over (x, y, w, h) (virtual units) and draw it where it currently is, in a
// palette colour.
void draw_highlight_bar(int x, int y, int w, int h, int colour);
void draw_highlight_bar_alt(int x, int y, int w, int h, int colour);

// Per input step: sparks, then the highlight channels.
void update_fades();
