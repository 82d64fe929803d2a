// Animated panels of the 2D screens, the panel glow and the animated frames.
#include "display/panels.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/layers.h"
#include "display/render_state.h"
#include "platform/crt_random.h"
#include "base/screen_state.h"

using platform::crt_rand;

// Animates the panels of a PanelSet and draws panel boxes, the glow that runs round a panel's
// edge, and six kinds of moving frame. Reset seeds a set's timers, step advances them once per
// call, and the panel draw reads the resulting texture offsets and may start a hover glow that
// later steps fade out. The glow and the frames turn virtual units into pixels, build line or
// triangle vertices and hand them to the shared draw calls, mostly with additive blending, so
// black adds nothing. Two globals carry state between calls: the point the glow's beams start
// from, and the rectangle where the next moving frame begins.
GlowOrigin glow_origin;
// Held in pixels, already converted, so moving_frame can blend it directly with the new pixel
// rectangle.
FrameRect last_frame_rect;

// ---- panel sets ----

int reset_panel_set(PanelSet& set)
{
    for (int i = 0; i < PANEL_COUNT; ++i) {
        // Random waits of 0 to 999 steps keep the panels from jittering in unison. A wait of 0
        // skips the countdown: the next step continues leftover jitter steps, or draws a fresh
        // wait if there are none.
        set.flicker_timer[i] = float(crt_rand() % 1000);
        set.jitter_strength[i] = 0;
        set.brightness[i] = 0;
        set.u_offset[i] = 0;
        set.v_offset[i] = 0;
        set.hover_glow[i] = 0;
        // The + 1 keeps the drift above zero: 1/30 to 10/30 is added to v_offset on each step.
        set.drift_speed[i] = float(double(crt_rand() % 10 + 1) / 30.0);
    }
    // -1 matches no panel index, so whichever panel is hovered first can start its glow.
    set.last_hovered = -1;
    set.phase = 0;
    return -1;
}

// Each panel cycles through a wait (flicker_timer), a jitter episode (jitter_steps) and a new
// wait. Only one of the two counters runs down in a given step, and the strength rises and fades
// around the episode.
void step_panel_set(PanelSet& set)
{
    set.phase = float(double(set.phase) + 0.003);
    for (int i = 0; i < PANEL_COUNT; ++i) {
        // A glow starts at 1 and loses 0.01 a step, so it lasts about 100 steps. The clamp to
        // exactly 0 matters because draw_ui_panel compares with 0 before starting another.
        if (set.hover_glow[i] > 0) {
            set.hover_glow[i] = float(double(set.hover_glow[i]) - 0.01);
            if (set.hover_glow[i] < 0) set.hover_glow[i] = 0;
        }
        // The strength gains 0.1 here and loses 0.02 below, a net 0.08, so it reaches about 1
        // after some 13 steps. Once the episode ends only the loss remains, and it fades out in
        // about 50 steps.
        if (set.jitter_steps[i] > 0) {
            if (set.jitter_strength[i] < 1.0f) set.jitter_strength[i] = float(double(set.jitter_strength[i]) + 0.1);
            float& offset = set.jitter_axis[i] == 0 ? set.v_offset[i] : set.u_offset[i];
            // Each jitter step moves the offset by -50 to 49 along the episode's axis, 0 for v and
            // 1 for u. The moves accumulate and are not undone when the episode ends.
            if (set.jitter_axis[i] == 0 || set.jitter_axis[i] == 1) offset += float(crt_rand() % 100 - 50);
        }
        if (set.jitter_strength[i] > 0) {
            set.jitter_strength[i] = float(double(set.jitter_strength[i]) - 0.02);
            if (set.jitter_strength[i] < 0) set.jitter_strength[i] = 0;
        }
        if (set.flicker_timer[i] > 0) {
            set.flicker_timer[i] -= 1;
            // The timer holds whole numbers and drops by 1, so the float comparison with 0 is
            // exact. The episode set up here lasts 50 to 99 steps and first moves the texture on
            // the next step, since the jitter block above has already run.
            if (set.flicker_timer[i] == 0) {
                set.jitter_steps[i] = float(crt_rand() % 50 + 50);
                set.jitter_axis[i] = crt_rand() % 2;
            }
        } else if (set.jitter_steps[i] > 0) {
            set.jitter_steps[i] -= 1;
        } else {
            // Both counters have run out, so the next episode is 1000 to 1999 steps away.
            set.flicker_timer[i] = float(crt_rand() % 1000 + 1000);
        }
        set.v_offset[i] += set.drift_speed[i];
        // Brightness rests at 0.9 and rises with the jitter strength. After a reset it is 0 until
        // the first step.
        set.brightness[i] = float(double(set.jitter_strength[i]) + 0.9);
    }
}

void draw_ui_panel(int n, PanelSet& set, float x, float y, float w, float h, float fill_r, float fill_g, float fill_b,
                   float fill_a, float border_r, float border_g, float border_b, float border_a, int pixel_flag,
                   float u_scale, float v_scale)
{
    // An index outside the set draws nothing and leaves the set untouched, which protects the
    // array accesses below.
    if (n < 0 || n >= PANEL_COUNT) return;
    set.clear_a[n] = set.clear_b[n] = 0;
    int X = int(x), Y = int(y), W = int(w), H = int(h);
    if (!pixel_flag) {
        X = virtual_to_pixel_x(X), Y = virtual_to_pixel_y(Y);
        W = virtual_to_pixel_x(W), H = virtual_to_pixel_y(H);
    }
    draw_rounded_box(float(X), float(Y), float(W), float(H), int(fill_r), int(fill_g), int(fill_b), int(fill_a), 1,
                     u_scale, v_scale, set.u_offset[n], set.v_offset[n]);
    draw_rounded_border(float(X), float(Y), float(W), float(H), int(border_r), int(border_g), int(border_b),
                        int(border_a), 1, 0, 0, 0, 0);

    // The mouse is compared with x, y, w and h as the caller passed them, not with the converted
    // values. A mouse exactly on an edge counts as outside.
    const float mx = float(mouse_x), my = float(mouse_y);
    const bool inside = x < mx && mx < x + w && y < my && my < y + h;
    // A button held while moving in starts nothing; pressing over the panel does.
    const bool buttons_free = (!mouse_left_down && !mouse_right_down && !mouse_released) || mouse_pressed;
    // A panel does not restart its glow while it is still the last one hovered: another panel must
    // take over first, or the set be reset. Its previous glow must also have faded to 0.
    if (inside && buttons_free && n != set.last_hovered && set.hover_glow[n] == 0) {
        set.last_hovered = n;
        set.hover_glow[n] = 1.0f;
        set.hover_variant[n] = crt_rand() % 5 + 1;
    }
}

// ---- panel glow ----

int panel_glow_opacity(float t)
{
    // k is what is taken off full opacity. At t = 0.05 it is int(0.05 * 2550) = 127, giving 128;
    // between 0.1 and 0.9 it stays 0, giving 255.
    int k = 0;
    if (t < 0.1f)
        k = int((0.1f - t) * 2550.0f);
    else if (t > 0.9f)
        k = int((t - 0.9f) * 2550.0f);
    const int a = 255 - k;
    // The clamp covers t outside 0 to 1: t = -0.1 gives k = 510 and a = -255, returned as 0.
    return a < 0 ? 0 : a > 255 ? 255 : a;
}

namespace {

// Additive points from `from` towards `to` (virtual units along one axis), dimming by 2 a step.
template <typename Plot>
void trail(int from, int to, int r, int g, int b, Plot plot)
{
    // The end point is excluded, so equal ends plot nothing.
    const int step = to > from ? 1 : -1;
    for (int v = from; v != to; v += step) {
        // The brightest channel sets the length: starting from 255 it takes 128 points to reach 0,
        // however far away `to` is.
        if (r == 0 && g == 0 && b == 0) return; // nothing left to add
        plot(v, r, g, b);
        r = r > 2 ? r - 2 : 0;
        g = g > 2 ? g - 2 : 0;
        b = b > 2 ? b - 2 : 0;
    }
}

uint32_t argb(int a, int r, int g, int b)
{
    // Masking makes an oversized channel wrap rather than spill into its neighbour: 260 becomes 4.
    return uint32_t(a & 255) << 24 | uint32_t(r & 255) << 16 | uint32_t(g & 255) << 8 | uint32_t(b & 255);
}

// Two triangles of a textured square of half-size s centred on (x, y), texture 0 to 1 across.
void square(TLVertex* v, int x, int y, int s, uint32_t colour)
{
    const float l = float(x - s), r = float(x + s), t = float(y - s), b = float(y + s);
    // All four corners share one rhw, so the texture is mapped without perspective distortion.
    const TLVertex tl{l, t, 0.0f, 0.5f, colour, 0, 0, 0}, tr{r, t, 0.0f, 0.5f, colour, 0, 1, 0},
        br{r, b, 0.0f, 0.5f, colour, 0, 1, 1}, bl{l, b, 0.0f, 0.5f, colour, 0, 0, 1};
    // Writes exactly six vertices; the caller must have room for them at v.
    v[0] = tl, v[1] = tr, v[2] = br, v[3] = tl, v[4] = br, v[5] = bl;
}

} // namespace

// The trail is brightest at x_start and dims towards x_end, although x_end comes first in the
// arguments. Pixel ends are converted back because trail steps in virtual units.
void draw_hline_pixels(int y, int x_end, int x_start, int r, int g, int b)
{
    const int vy = pixel_to_virtual_y(y);
    trail(pixel_to_virtual_x(x_start), pixel_to_virtual_x(x_end), r, g, b,
          [vy](int x, int pr, int pg, int pb) { draw_point(x, vy, pr, pg, pb, 1); });
}

// Vertical counterpart of draw_hline_pixels, again brightest at the start and with the end passed
// first.
void draw_vline_pixels(int x, int y_end, int y_start, int r, int g, int b)
{
    const int vx = pixel_to_virtual_x(x);
    trail(pixel_to_virtual_y(y_start), pixel_to_virtual_y(y_end), r, g, b,
          [vx](int y, int pr, int pg, int pb) { draw_point(vx, y, pr, pg, pb, 1); });
}

void draw_panel_glow(int x, int y, int w, int h, int r, int g, int b, float t)
{
    const int X = virtual_to_pixel_x(x), Y = virtual_to_pixel_y(y);
    const int Wp = virtual_to_pixel_x(w), Hp = virtual_to_pixel_y(h);
    const int Fx = virtual_to_pixel_x(glow_origin.x), Fy = virtual_to_pixel_y(glow_origin.y);
    const int A = panel_glow_opacity(t);

    // Four points run clockwise, one per side: right along the top, left along the bottom, up the
    // left side and down the right. With X = 100, Wp = 200 and t = 0.25 the top point is at 150
    // and the bottom one at 250.
    const int px[4] = {int(float(X) + t * float(Wp)), int(float(X) + (1.0f - t) * float(Wp)), X, X + Wp};
    const int py[4] = {Y, Y + Hp, int(float(Y) + (1.0f - t) * float(Hp)), int(float(Y) + t * float(Hp))};

    // Each trail starts at its running point and dims back towards the corner that point set out
    // from.
    draw_hline_pixels(py[0], X, px[0], r, g, b);
    draw_hline_pixels(py[1], X + Wp, px[1], r, g, b);
    draw_vline_pixels(px[2], Y + Hp, py[2], r, g, b);
    draw_vline_pixels(px[3], Y, py[3], r, g, b);

    // A fifth of the colour plus 0 to 14, drawn anew on each call, makes the beams flicker: 255
    // gives 51 to 65.
    const int r2 = r / 5 + crt_rand() % 15;
    const int g2 = g / 5 + crt_rand() % 15;
    const int b2 = b / 5 + crt_rand() % 15;
    const uint32_t c2 = argb(A, r2, g2, b2), c3 = argb(A, r2 / 2, g2 / 2, b2 / 2);
    // Room for exactly 12 segments of two vertices: four beams at full strength, then four shifted
    // a pixel left and four a pixel up at half strength, which widen them. Another pass needs a
    // larger array.
    TLVertex beams[24];
    int count = 0;
    for (int i = 0; i < 4; ++i)
        add_line_segment(beams, count, float(Fx), float(Fy), c2, float(px[i]), float(py[i]), c2);
    for (int i = 0; i < 4; ++i)
        add_line_segment(beams, count, float(Fx - 1), float(Fy), c3, float(px[i]), float(py[i]), c3);
    for (int i = 0; i < 4; ++i)
        add_line_segment(beams, count, float(Fx), float(Fy - 1), c3, float(px[i]), float(py[i]), c3);
    draw_line_list(beams, count, 0, 1);

    // Must follow the beams, because draw_line_list unbinds the texture and draw_blended_triangles
    // uses whichever one is bound.
    set_texture_cached(glow_texture);
    for (int i = 0; i < 4; ++i) {
        spawn_sparks(px[i], py[i], r, g, b);
        const int q = crt_rand() % 10;
        // The half-sizes vary together, 10 to 16 pixels for the coloured square and 3 to 9 for the
        // white one at its centre.
        const int s1 = int(double(q + 15) / 1.5), s2 = int(double(q + 5) / 1.5);
        TLVertex v[12];
        square(v, px[i], py[i], s1, argb(A, r, g, b));
        square(v + 6, px[i], py[i], s2, argb(A, 255, 255, 255));
        // Mode 1 scales the colours by their alpha, which is how the opacity A dims these additive
        // squares. It overwrites v, which is rebuilt for each point.
        draw_blended_triangles(v, 4, 1);
    }
}

// ---- animated frames ----

namespace {

std::vector<TLVertex> frame_segments; // reused by every frame drawn

void line(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2)
{
    const size_t n = frame_segments.size();
    // Grow first, then take the pointer, because resizing can move the buffer. The local count
    // starts at 0, so the segment lands at the new end.
    frame_segments.resize(n + 2);
    int count = 0;
    add_line_segment(frame_segments.data() + n, count, x1, y1, c1, x2, y2, c2);
}

void line(float x1, float y1, float x2, float y2, uint32_t c) { line(x1, y1, x2, y2, c, c); }

void rect_edges(float l, float t, float r, float b, uint32_t c)
{
    line(l, t, r, t, c);
    line(r, t, r, b, c);
    line(r, b, l, b, c);
    line(l, b, l, t, c);
}

// How far the guide lines and corner marks of kinds 2 and 3 stand off the rectangle.
int converge(float p) { return p < 0.5f ? int((0.5f - p) * 200.0f) : 0; }

void scan_band(int X, int Y, int Wd, int Hd, int r, int g, int b, int a, float p)
{
    const float hd = float(Hd), tenth = 0.1f * hd;
    const int sixth = Wd / 6;
    // Rows are 4 pixels apart and only those within a tenth of the height from p light up. With Hd
    // = 200 and p = 0.5, row 100 has intensity 1 and row 112, where e = 0.06, has 0.4. A height of
    // 0 or less draws nothing.
    for (int d = 0; d < Hd; d += 4) {
        const float e = std::fabs(p - float(d) / hd);
        if (e >= 0.1f) continue;
        float intensity = (0.1f - e) / 0.1f;
        if (float(d) < tenth)
            intensity *= float(d) / tenth; // same as dividing by tenth / d, without d = 0 trouble
        else if (float(d) > hd - tenth)
            intensity *= (hd - float(d)) / tenth;
        if (intensity < 0.1f) continue;
        const float half = intensity / 2.0f;
        const uint32_t row = argb(a, int(float(r) * half), int(float(g) * half), int(float(b) * half));
        const uint32_t black = argb(a, 0, 0, 0);
        const float yy = float(Y + d);
        // The row fades in from black over the left sixth and back to black over the right sixth.
        line(float(X), yy, float(X + sixth), yy, black, row);
        line(float(X + sixth), yy, float(X + Wd - sixth), yy, row, row);
        line(float(X + Wd - sixth), yy, float(X + Wd), yy, row, black);
    }
}

void cross_hair(int X, int Y, int Wd, int Hd, int r, int g, int b, int a, float p)
{
    float cx = 0, cy = 0;
    // The centre travels clockwise round the rectangle from its top-left corner, one side per
    // quarter of p: at p = 0.125 it is halfway along the top.
    if (p < 0.25f)
        cx = float(X) + 4 * p * float(Wd), cy = float(Y);
    else if (p < 0.5f)
        cx = float(X + Wd), cy = float(Y) + 4 * (p - 0.25f) * float(Hd);
    else if (p < 0.75f)
        cx = float(X + Wd) - 4 * (p - 0.5f) * float(Wd), cy = float(Y + Hd);
    else if (p < 1.0f)
        cx = float(X), cy = float(Y + Hd) - 4 * (p - 0.75f) * float(Hd);
    const uint32_t c = argb(a, r, int(float(g) / 1.2f), int(float(b) / 1.2f));
    line(cx, 0, cx, float(display_height - 1), c);
    line(0, cy, float(display_width - 1), cy, c);
    // 31.415 is about ten times pi, so the box pulses five times over a full run, its half-size
    // staying between 5 and 15 pixels.
    const float s = float(int(5.0f * std::sin(31.415f * p)) + 10);
    rect_edges(cx - s, cy - s, cx + s, cy + s, c);
}

void guide_lines(int X, int Y, int Wd, int Hd, int r, int g, int b, int a, float p)
{
    // The lines start 100 pixels out at p = 0, are 50 out at 0.25 and touch the rectangle from 0.5
    // on.
    const int v = converge(p);
    uint32_t c;
    // The colour fades in while the lines close in, half strength at p = 0.25. After that it
    // blinks, and the black phase adds nothing to the screen.
    if (p < 0.5f)
        c = argb(a, int(2 * p * float(r)), int(2 * p * float(g)), int(2 * p * float(b)));
    else
        c = blink_200 ? argb(a, r, g, b) : argb(a, 0, 0, 0);
    const float bottom = float(display_height - 1), right = float(display_width - 1);
    line(float(X - v), 0, float(X - v), bottom, c);
    line(float(X + Wd + v), 0, float(X + Wd + v), bottom, c);
    line(0, float(Y - v), right, float(Y - v), c);
    line(0, float(Y + Hd + v), right, float(Y + Hd + v), c);
}

void corner_marks(int X, int Y, int Wd, int Hd, uint32_t c, float p)
{
    // Once the marks have arrived they blink by adding no segments at all, so the line draw gets a
    // count of 0.
    if (!(p < 0.5f || blink_200)) return;
    const int v = converge(p);
    struct Corner {
        int x, y, dx, dy; // the directions pointing away from the rectangle
    } corners[4] = {
        {X - v, Y - v, -1, -1}, {X + Wd + v, Y - v, 1, -1}, {X + Wd + v, Y + Hd + v, 1, 1}, {X - v, Y + Hd + v, -1, 1}};
    for (const Corner& k : corners) {
        line(float(k.x), float(k.y), float(k.x + 20 * k.dx), float(k.y), c);
        line(float(k.x), float(k.y), float(k.x), float(k.y + 20 * k.dy), c);
    }
}

void flying_edges(int X, int Y, int Wd, int Hd, uint32_t c, float p)
{
    if (!(p < 0.5f || blink_200)) return;
    if (p >= 0.5f) {
        rect_edges(float(X), float(Y), float(X + Wd), float(Y + Hd), c);
        return;
    }
    // p and rest add up to 0.5, so doubling the weighted sum gives a full blend: the top edge
    // starts at X - 300 for p = 0, X - 150 for 0.25 and X for 0.5. Top, right, bottom and left
    // come in from the left, above, the right and below.
    const float rest = 0.5f - p;
    const float top_start = 2 * (float(X) * p + float(X - 300) * rest);
    const float right_start = 2 * (float(Y) * p + float(Y - 300) * rest);
    const float bottom_end = 2 * (float(X + Wd) * p + float(X + Wd + 300) * rest);
    const float left_end = 2 * (float(Y + Hd) * p + float(Y + Hd + 300) * rest);
    line(top_start, float(Y), top_start + float(Wd), float(Y), c);
    line(float(X + Wd), right_start, float(X + Wd), right_start + float(Hd), c);
    line(bottom_end - float(Wd), float(Y + Hd), bottom_end, float(Y + Hd), c);
    line(float(X), left_end - float(Hd), float(X), left_end, c);
}

void moving_frame(int X, int Y, int Wd, int Hd, uint32_t c, float p)
{
    // Before any frame has been recorded this is all zeros, so the first one grows out of the
    // screen's top-left corner. Once a call beyond p = 0.8 has recorded the target, later calls
    // with that target draw it in place.
    const FrameRect& s = last_frame_rect;
    const float k = 1.0f - p;
    const float l = float(s.x) * k + float(X) * p, t = float(s.y) * k + float(Y) * p;
    const float r = float(s.x + s.w) * k + float(X + Wd) * p, b = float(s.y + s.h) * k + float(Y + Hd) * p;
    rect_edges(l, t, r, b, c);
}

} // namespace

void draw_animated_frame(int x, int y, int w, int h, int r, int g, int b, int a, int, int, int, int, float p, float,
                         int kind)
{
    // A nearly black frame is skipped entirely and does not update last_frame_rect either.
    if (r < 2 && g < 2 && b < 2) return;
    if (kind < 0 || kind > 5) return;
    const int X = virtual_to_pixel_x(x), Y = virtual_to_pixel_y(y);
    const int Wd = virtual_to_pixel_x(w), Hd = virtual_to_pixel_y(h);
    const uint32_t C = argb(a, r, g, b);
    // The buffer still holds the previous frame's segments; clearing keeps its memory, so repeated
    // frames rarely allocate.
    frame_segments.clear();
    switch (kind) {
    case 0: scan_band(X, Y, Wd, Hd, r, g, b, a, p); break;
    case 1: cross_hair(X, Y, Wd, Hd, r, g, b, a, p); break;
    case 2: guide_lines(X, Y, Wd, Hd, r, g, b, a, p); break;
    case 3: corner_marks(X, Y, Wd, Hd, C, p); break;
    case 4: flying_edges(X, Y, Wd, Hd, C, p); break;
    case 5: moving_frame(X, Y, Wd, Hd, C, p); break;
    }
    draw_line_list(frame_segments.data(), int(frame_segments.size() / 2), 0, 1);
    // The next kind-5 frame starts from the last one that came near its end.
    if (kind != 0 && p > 0.8f) last_frame_rect = FrameRect{X, Y, Wd, Hd};
}
