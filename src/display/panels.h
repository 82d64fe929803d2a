// Animated panels of the 2D screens, the panel glow and the animated frames.
#pragma once

constexpr int PANEL_COUNT = 30;

// Zero until the screen's reset: the reset keeps the episode counters, axes and hover
// variants as they were, so a fresh set must not start with garbage in them.
struct PanelSet {
    float flicker_timer[PANEL_COUNT] = {};
    float jitter_steps[PANEL_COUNT] = {};
    float jitter_strength[PANEL_COUNT] = {};
    float brightness[PANEL_COUNT] = {};
    float u_offset[PANEL_COUNT] = {};
    float v_offset[PANEL_COUNT] = {};
    float drift_speed[PANEL_COUNT] = {};
    int jitter_axis[PANEL_COUNT] = {};
    float hover_glow[PANEL_COUNT] = {};
    int hover_variant[PANEL_COUNT] = {};
    int last_hovered = -1;
    float phase = 0;
    int clear_a[PANEL_COUNT] = {}, clear_b[PANEL_COUNT] = {};
};

struct GlowOrigin {
    int x = 0, y = 0;
};
extern GlowOrigin glow_origin;
struct FrameRect {
    int x = 0, y = 0, w = 0, h = 0;
};
extern FrameRect last_frame_rect;

int reset_panel_set(PanelSet& set);
void step_panel_set(PanelSet& set);
void draw_ui_panel(int n, PanelSet& set, float x, float y, float w, float h, float fill_r, float fill_g, float fill_b,
                   float fill_a, float border_r, float border_g, float border_b, float border_a, int pixel_flag,
                   float u_scale, float v_scale);
// The glow frame around (x, y, w, h) (virtual units) at time t (0 to 1), lit from
// `glow_origin`.
void draw_panel_glow(int x, int y, int w, int h, int r, int g, int b, float t);
// The glow's opacity at time t: fades in over the first tenth and out over the last.
int panel_glow_opacity(float t);
void draw_hline_pixels(int y, int x_end, int x_start, int r, int g, int b);
void draw_vline_pixels(int x, int y_end, int y_start, int r, int g, int b);
// Frame animation `kind` (0 to 5) around (x, y, w, h) (virtual units) at progress p (0 to 1);
// the spare arguments have no effect.
void draw_animated_frame(int x, int y, int w, int h, int r, int g, int b, int a, int spare1, int spare2, int spare3,
                         int spare4, float p, float spare5, int kind);
