// Animated panels of the 2D screens, the panel glow and the animated frames.
#pragma once

constexpr int PANEL_COUNT = 30;

struct PanelSet {
    float flicker_timer[PANEL_COUNT];
    float jitter_steps[PANEL_COUNT];
    float jitter_strength[PANEL_COUNT];
    float brightness[PANEL_COUNT];
    float u_offset[PANEL_COUNT];
    float v_offset[PANEL_COUNT];
    float drift_speed[PANEL_COUNT];
    int jitter_axis[PANEL_COUNT];
    float hover_glow[PANEL_COUNT];
    int hover_variant[PANEL_COUNT];
    int last_hovered;
    float phase;
    int clear_a[PANEL_COUNT], clear_b[PANEL_COUNT];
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
void draw_panel_glow(int x, int y, int w, int h, int r, int g, int b, float t);
void draw_hline_pixels(int y, int x_end, int x_start, int r, int g, int b);
void draw_vline_pixels(int x, int y_end, int y_start, int r, int g, int b);
void draw_animated_frame(int x, int y, int w, int h, int r, int g, int b, int a, int spare1, int spare2, int spare3,
                         int spare4, float p, float spare5, int kind);
