// 2D primitives, virtual coordinates, the clip rectangle, palette colours, the flat-quad
// queue and the back-buffer access.
#include "display/grafika.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "display/ddutil.h"
#include "display/render_state.h"
#include "platform/raster.h"
#include "base/screen_state.h"
#include "base/routines.h"

using namespace platform;

// The edges are screen pixels and inclusive, which is why apply_clip_viewport adds 1 to get a
// size.
ClipRect clip_rect;
// Must stay within 0 to 100: above that, palette_rgb could push a channel past 8 bits and into its
// neighbour.
int intensity_percent = 100;
FlatQuad flat_quads[FLAT_QUAD_MAX];
int flat_quad_count = 0;
// Stamped on each quad as it is queued; flush_triangles picks out the quads of one layer by it.
int quad_layer = 1;
int panel_box_style = 1;
TLVertex triangle_vertices[TRIANGLE_VERTEX_MAX];
int triangle_vertex_count = 0;
// These describe the back buffer as lock_back_buffer found it. The pixels may be read only until
// unlock_back_buffer.
uint8_t* screen_pixels = nullptr;
int screen_pixel_width = 0, screen_pixel_height = 0, screen_pitch = 0;
int ScreenPixelMeret = 0;

// clang-format off
const uint8_t palette_colours[PALETTE_COLOURS][4] = {
    {0, 0, 0, 0},       {127, 127, 127, 0}, {255, 255, 255, 0}, {255, 255, 0, 0},   {255, 0, 255, 0},
    {0, 255, 255, 0},   {255, 0, 0, 0},     {50, 255, 50, 0},   {0, 0, 255, 0},     {127, 255, 255, 0},
    {255, 127, 255, 0}, {80, 80, 128, 0},   {70, 70, 70, 0},    {0, 0, 70, 0},      {100, 100, 255, 0},
    {100, 100, 100, 0}, {255, 255, 255, 0}, {255, 168, 0, 0},   {255, 63, 104, 0},  {255, 114, 255, 0},
    {150, 168, 255, 0}, {0, 204, 0, 0},     {255, 255, 96, 0},  {63, 63, 255, 0},   {107, 107, 107, 0},
    {186, 0, 0, 0},     {178, 247, 119, 0}, {0, 255, 255, 0},   {211, 68, 150, 0},  {122, 79, 206, 0},
    {255, 147, 147, 0}, {0, 147, 132, 0},   {128, 128, 0, 0},   {160, 160, 20, 0},  {127, 200, 255, 0},
    {63, 140, 255, 0},  {14, 14, 134, 0},   {200, 200, 200, 0}, {108, 46, 83, 0},   {50, 50, 50, 0},
    {255, 50, 50, 0},   {30, 100, 30, 0},   {100, 30, 30, 0},
};
// clang-format on

int virtual_to_pixel_x(int v) { return int(int64_t(v) * (display_width - 1) / 639); }
// The 64-bit product cannot overflow. Row 479 maps to the last pixel row, and fractions are cut
// off: at 768 rows, 240 becomes 384.
int virtual_to_pixel_y(int v) { return int(int64_t(v) * (display_height - 1) / 479); }
// Needs a display wider than one pixel. Both directions truncate, so a round trip can lose a unit:
// at 1024 across, 100 goes to 160 and comes back as 99.
int pixel_to_virtual_x(int p) { return int(int64_t(p) * 639 / (display_width - 1)); }
int pixel_to_virtual_y(int p) { return int(int64_t(p) * 479 / (display_height - 1)); }

namespace {

// Keeps the fraction, unlike virtual_to_pixel_x, so that draw_screen_line can clip exactly before
// rounding.
float pixel_x(float v) { return v * float(display_width - 1) / 639.0f; }
float pixel_y(float v) { return v * float(display_height - 1) / 479.0f; }

// Sets up flat 2D drawing: no depth, culling, fog or highlights. Binding plain_texture replaces
// the texture of whatever was drawn before, which would otherwise colour the shape.
void primitive_states(uint32_t src, uint32_t dst, uint32_t blend)
{
    set_render_state_cached(D3DRENDERSTATE_ZWRITEENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_ZENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    set_render_state_cached(D3DRENDERSTATE_FOGENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_SPECULARENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_SRCBLEND, src);
    set_render_state_cached(D3DRENDERSTATE_DESTBLEND, dst);
    set_render_state_cached(D3DRENDERSTATE_ALPHABLENDENABLE, blend);
    set_texture_surface_cached(plain_texture);
}

void draw_rectangle(int x, int y, int w, int h, uint32_t colour, int pixel_flag, uint32_t blend)
{
    if (!d3d_device) return;
    begin_scene_once();
    // Position and size are converted apart, and both are taken as pixels when pixel_flag is set.
    if (!pixel_flag) {
        x = virtual_to_pixel_x(x);
        y = virtual_to_pixel_y(y);
        w = virtual_to_pixel_x(w);
        h = virtual_to_pixel_y(h);
    }
    primitive_states(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, blend);
    const float X = float(x), Y = float(y), R = float(x + w), B = float(y + h);
    TLVertex v[4] = {{X, Y, 0.5f, 0.5f, colour, 0, 0, 0},
                     {R, Y, 0.5f, 0.5f, colour, 0, 0, 0},
                     {X, B, 0.5f, 0.5f, colour, 0, 0, 0},
                     {R, B, 0.5f, 0.5f, colour, 0, 0, 0}};
    uint16_t idx[6] = {0, 1, 2, 1, 2, 3};
    no_op_callback(v, idx);
    check_dd_result(d3d_device->draw_indexed_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 4, idx, 6, DRAW_FLAGS),
                    "grafika", __LINE__);
    frame_stats.other_faces += 2;
}

} // namespace

// Returns red in bits 16 to 23, green in 8 to 15 and blue lowest, with alpha 0 for the caller to
// fill in. A colour outside the table becomes entry 0, black. At 50 percent, entry 17 (255, 168,
// 0) gives 127, 84, 0.
uint32_t palette_rgb(int colour)
{
    if (colour < 0 || colour >= PALETTE_COLOURS) colour = 0;
    const uint8_t* p = palette_colours[colour];
    return uint32_t(p[0] * intensity_percent / 100) << 16 | uint32_t(p[1] * intensity_percent / 100) << 8 |
           uint32_t(p[2] * intensity_percent / 100);
}

// The view_clip values are updated even without a device, so they follow clip_rect at any time.
// The viewport takes a size, so edges 0 and 639 give a width of 640.
void apply_clip_viewport()
{
    view_clip_left = clip_rect.left;
    view_clip_top = clip_rect.top;
    view_clip_right = clip_rect.right;
    view_clip_bottom = clip_rect.bottom;
    if (!d3d_device || !d3d_viewport) return;
    *d3d_viewport = DisplayViewport{clip_rect.left, clip_rect.top, clip_rect.right - clip_rect.left + 1,
                                    clip_rect.bottom - clip_rect.top + 1};
    check_dd_result(
        d3d_device->set_viewport(d3d_viewport->x, d3d_viewport->y, d3d_viewport->width, d3d_viewport->height),
        "grafika", __LINE__);
}

// Draws the point as one right-angled triangle with legs of point_size pixels. The channels are
// added together, not masked, so each must lie within 0 to 255.
void draw_point(int x, int y, int r, int g, int b, int additive)
{
    if (!d3d_device) return;
    begin_scene_once();
    const float X = float(virtual_to_pixel_x(x)), Y = float(virtual_to_pixel_y(y)), d = point_size;
    if (additive)
        primitive_states(D3DBLEND_ONE, D3DBLEND_ONE, 1);
    else
        primitive_states(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0);
    // The field order has to match the format flags of the draw call: transformed position, then
    // diffuse colour, with no texture coordinates.
    struct {
        float x, y, z, rhw;
        uint32_t colour;
    } v[3];
    const uint32_t c = 0xFF000000u + (uint32_t(r) << 16) + (uint32_t(g) << 8) + uint32_t(b);
    v[0] = {X, Y, 0.5f, 0.5f, c};
    v[1] = {X + d, Y, 0.5f, 0.5f, c};
    v[2] = {X, Y + d, 0.5f, 0.5f, c};
    check_dd_result(d3d_device->draw_primitive(D3DPT_TRIANGLELIST, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, v, 3, DRAW_FLAGS),
                    "grafika", __LINE__);
    frame_stats.other_faces += 1;
}

void draw_line(int x1, int y1, int x2, int y2, uint32_t argb, int additive)
{
    if (!d3d_device) return;
    begin_scene_once();
    if (additive)
        primitive_states(D3DBLEND_ONE, D3DBLEND_ONE, 1);
    else
        primitive_states(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 1);
    // Only the end points are converted, so a line keeps its one-pixel rasterisation at any
    // resolution.
    TLVertex v[2] = {{float(virtual_to_pixel_x(x1)), float(virtual_to_pixel_y(y1)), 0.5f, 0.5f, argb, 0, 0, 0},
                     {float(virtual_to_pixel_x(x2)), float(virtual_to_pixel_y(y2)), 0.5f, 0.5f, argb, 0, 0, 0}};
    check_dd_result(d3d_device->draw_primitive(D3DPT_LINELIST, D3DFVF_TLVERTEX, v, 2, DRAW_FLAGS), "grafika", __LINE__);
    frame_stats.other_faces += 1;
}

// Blending is off, so the rectangle covers what lies beneath; the two variants below turn it on
// and take alpha into account.
void fill_rect(int x, int y, int w, int h, int colour, int pixel_flag)
{
    draw_rectangle(x, y, w, h, 0xFF000000u | palette_rgb(colour), pixel_flag, 0);
}

void fill_rect_translucent(int x, int y, int w, int h, int colour, int alpha, int pixel_flag)
{
    draw_rectangle(x, y, w, h, uint32_t(alpha & 0xFF) << 24 | palette_rgb(colour), pixel_flag, 1);
}

void fill_rect_argb(int x, int y, int w, int h, uint32_t argb, int, int pixel_flag)
{
    draw_rectangle(x, y, w, h, argb, pixel_flag, 1);
}

void fill_rect_wrapper(int x, int y, int w, int h, int colour, int pixel_flag)
{
    fill_rect(x, y, w, h, colour, pixel_flag);
}

void draw_point_simple(int x, int y, int r, int g, int b) { draw_point(x, y, r, g, b, 0); }

void draw_line_dimmed(int x1, int y1, int x2, int y2, int colour, int alpha)
{
    draw_line(x1, y1, x2, y2, uint32_t(alpha & 0xFF) << 24 | palette_rgb(colour), 0);
}

// Converts to pixels, clips the line against clip_rect and draws what is left. The palette is read
// directly here, so intensity_percent does not dim these lines.
void draw_screen_line(float x1, float y1, float x2, float y2, float colour, int alpha)
{
    x1 = pixel_x(x1), x2 = pixel_x(x2), y1 = pixel_y(y1), y2 = pixel_y(y2);
    // With x1 no greater than x2, only the first point can need cutting at the left edge and only
    // the second at the right.
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const float L = float(clip_rect.left), R = float(clip_rect.right), T = float(clip_rect.top),
                B = float(clip_rect.bottom);
    auto inside = [&](float x, float y) { return x >= L && x <= R && y >= T && y <= B; };
    if (!inside(x1, y1) || !inside(x2, y2)) {
        // Rejects a line that lies wholly beyond one edge. This also rules out a division by zero
        // below, since a vertical line that passes has its x between L and R.
        if (x2 < L || R < x1 || (y1 < T && y2 < T) || (y1 > B && y2 > B)) return;
        if (x1 < L) {
            // Moves the point along the line to the edge. From (50, 0) to (150, 100) with L = 100,
            // y1 becomes 0 + 100 * 50 / 100 = 50.
            y1 = y1 + (y2 - y1) * (L - x1) / (x2 - x1);
            x1 = L;
        }
        if (x2 > R) {
            y2 = y2 + (y2 - y1) * (R - x2) / (x2 - x1);
            x2 = R;
        }
        // A height difference below one pixel is skipped, since dividing by it could fail or throw
        // x far off.
        if (int(y1 - y2) != 0) {
            if (y1 < T) {
                x1 = x1 + (x2 - x1) * (T - y1) / (y2 - y1);
                y1 = T;
            }
            if (y2 < T) {
                x2 = x2 + (x2 - x1) * (T - y2) / (y2 - y1);
                y2 = T;
            }
            if (y1 > B) {
                x1 = x1 + (x2 - x1) * (B - y1) / (y2 - y1);
                y1 = B;
            }
            if (y2 > B) {
                x2 = x2 + (x2 - x1) * (B - y2) / (y2 - y1);
                y2 = B;
            }
        }
        // Catches lines that pass outside a corner without crossing the rectangle, which the first
        // rejection cannot tell.
        if (!inside(x1, y1) || !inside(x2, y2)) return;
    }
    int c = int(colour);
    if (c < 0 || c >= PALETTE_COLOURS) c = 0;
    const uint8_t* p = palette_colours[c];
    // Each channel is scaled by alpha as well as carrying it: 255 at alpha 128 gives 127.
    const uint32_t a = uint32_t(alpha & 0xFF);
    const uint32_t argb =
        a << 24 | uint32_t(p[0] * a >> 8) << 16 | uint32_t(p[1] * a >> 8) << 8 | uint32_t(p[2] * a >> 8);
    TLVertex seg[2];
    int count = 0;
    add_line_segment(seg, count, x1, y1, argb, x2, y2, argb);
    draw_line_list(seg, 1, 0, 1);
}

// The four sides stop short of the corners, so the corner points stay empty. For a width of 10 the
// top side covers x + 1 to x + 8.
void draw_rect_outline(int x, int y, int w, int h, int colour)
{
    fill_rect(x + 1, y, w - 2, 1, colour, 0);
    fill_rect(x + 1, y + h - 1, w - 2, 1, colour, 0);
    fill_rect(x, y + 1, 1, h - 2, colour, 0);
    fill_rect(x + w - 1, y + 1, 1, h - 2, colour, 0);
}

namespace {
// Fractions are cut off before the conversion as well as after it, so only whole virtual units
// count.
void to_pixels(float& x, float& y, float& w, float& h)
{
    x = float(virtual_to_pixel_x(int(x)));
    w = float(virtual_to_pixel_x(int(w)));
    y = float(virtual_to_pixel_y(int(y)));
    h = float(virtual_to_pixel_y(int(h)));
}
} // namespace

void draw_frame_quads(float x, float y, float w, float h, int r, int g, int b, int a, int pixel_flag)
{
    // Converting here and queueing the quads as pixels keeps the frame one pixel thick at every
    // resolution.
    if (!pixel_flag) to_pixels(x, y, w, h);
    queue_flat_quad(x, y, w, 1, r, g, b, a, 1, 0, 0, 0, 0);
    queue_flat_quad(x, y + h - 1, w, 1, r, g, b, a, 1, 0, 0, 0, 0);
    queue_flat_quad(x, y, 1, h, r, g, b, a, 1, 0, 0, 0, 0);
    queue_flat_quad(x + w - 1, y, 1, h, r, g, b, a, 1, 0, 0, 0, 0);
}

// Builds the filling from five bands that widen towards the middle. For a height of 20 they take
// 1, 2, 12, 2 and 1 rows, leaving the outermost row at top and bottom free. Width and height
// should exceed 8 pixels, or the bands get no size or a negative one.
void draw_rounded_box(float x, float y, float w, float h, int r, int g, int b, int a, int pixel_flag, float us,
                      float vs, float uo, float vo)
{
    if (!pixel_flag) to_pixels(x, y, w, h);
    queue_flat_quad(x + 4, y + 1, w - 8, 1, r, g, b, a, 1, us, vs, uo, vo);
    queue_flat_quad(x + 2, y + 2, w - 4, 2, r, g, b, a, 1, us, vs, uo, vo);
    queue_flat_quad(x + 1, y + 4, w - 2, h - 8, r, g, b, a, 1, us, vs, uo, vo);
    queue_flat_quad(x + 2, y + h - 4, w - 4, 2, r, g, b, a, 1, us, vs, uo, vo);
    queue_flat_quad(x + 4, y + h - 2, w - 8, 1, r, g, b, a, 1, us, vs, uo, vo);
}

void draw_rounded_border(float x, float y, float w, float h, int r, int g, int b, int a, int pixel_flag, float us,
                         float vs, float uo, float vo)
{
    if (!pixel_flag) to_pixels(x, y, w, h);
    const float right = x + w - 1, bottom = y + h - 1;
    // Four straight sides, then two short steps for each corner. The pieces fit around the bands
    // of draw_rounded_box without overlapping them, so a translucent border does not blend with
    // its own filling.
    const float q[12][4] = {{x + 4, y, w - 8, 1},      {x + 4, bottom, w - 8, 1},     {x, y + 4, 1, h - 8},
                            {right, y + 4, 1, h - 8},  {x + 2, y + 1, 2, 1},          {right - 3, y + 1, 2, 1},
                            {x + 2, bottom - 1, 2, 1}, {right - 3, bottom - 1, 2, 1}, {x + 1, y + 2, 1, 2},
                            {x + 1, bottom - 3, 1, 2}, {right - 1, y + 2, 1, 2},      {right - 1, bottom - 3, 1, 2}};
    for (const auto& e : q) queue_flat_quad(e[0], e[1], e[2], e[3], r, g, b, a, 1, us, vs, uo, vo);
}

void draw_panel_box(float x, float y, float w, float h, int fr, int fg, int fb, int fa, int br, int bg, int bb, int ba,
                    int pixel_flag, float us, float vs, float uo, float vo)
{
    // Converted once here; the calls below pass a pixel flag of 1 so that the coordinates are not
    // scaled a second time.
    if (!pixel_flag) to_pixels(x, y, w, h);
    draw_rounded_box(x, y, w, h, fr, fg, fb, fa, 1, us, vs, uo, vo);
    draw_rounded_border(x, y, w, h, br, bg, bb, ba, 1, 0, 0, 0, 0);
}

void draw_text(const char* text, int x, int y, int length, int size, int flags, int colour)
{
    KiirStr(text, x, y, length, size, flags, colour);
}

void draw_number(int n, int x, int y, int length, int size, int flags, int colour)
{
    char buf[200];
    std::snprintf(buf, sizeof buf, "%d", n);
    KiirStr(buf, x, y, length, size, flags, colour);
}

void draw_number_alt(int n, int x, int y, int length, int size, int flags, int colour)
{
    draw_number(n, x, y, length, size, flags, colour);
}

// Stores a quad for flush_triangles to draw later; a full queue drops it silently. Coordinates
// keep the caller's units, with pixel_flag telling the flush whether to convert them.
void queue_flat_quad(float x, float y, float w, float h, int r, int g, int b, int a, int pixel_flag, float us, float vs,
                     float uo, float vo)
{
    if (flat_quad_count >= FLAT_QUAD_MAX) return;
    FlatQuad& q = flat_quads[flat_quad_count++];
    q = FlatQuad{x,
                 y,
                 w,
                 h,
                 uint32_t(a & 0xFF) << 24 | uint32_t(r & 0xFF) << 16 | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF),
                 uint8_t(quad_layer),
                 us,
                 vs,
                 uo,
                 vo,
                 uint8_t(pixel_flag)};
}

void queue_triangle(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t colour, float us, float vs,
                    float uo, float vo, int pixel_flag)
{
    // Room for all three vertices is required, so a triangle is never stored in part.
    if (triangle_vertex_count > TRIANGLE_VERTEX_MAX - 3) return;
    float xs[3] = {x1, x2, x3}, ys[3] = {y1, y2, y3};
    for (int i = 0; i < 3; ++i) {
        // Texture coordinates follow the position before conversion, so the pattern is fixed to
        // the screen and runs on across neighbouring quads. With us = 1/64 and uo = 0, x = 32
        // gives u = 0.5. A us of 0 switches both coordinates off.
        float u = us == 0.0f ? 0.0f : us * (xs[i] + uo);
        float v = us == 0.0f ? 0.0f : vs * (ys[i] + vo);
        float x = xs[i], y = ys[i];
        if (!pixel_flag) {
            x = float(virtual_to_pixel_x(int(x)));
            y = float(virtual_to_pixel_y(int(y)));
        }
        triangle_vertices[triangle_vertex_count++] = TLVertex{x, y, 1.0f, 0.5f, colour, 0, u, v};
    }
}

// Turns the queued quads of one layer into triangles, two each, and draws them together. The
// vertex list starts empty, so triangles gathered before the call are discarded.
void flush_triangles(int layer)
{
    triangle_vertex_count = 0;
    for (int i = 0; i < flat_quad_count; ++i) {
        const FlatQuad& q = flat_quads[i];
        if (q.layer != layer) continue;
        queue_triangle(q.x, q.y, q.x + q.w, q.y, q.x + q.w, q.y + q.h, q.colour, q.u_scale, q.v_scale, q.u_offset,
                       q.v_offset, q.pixel_flag);
        queue_triangle(q.x, q.y, q.x, q.y + q.h, q.x + q.w, q.y + q.h, q.colour, q.u_scale, q.v_scale, q.u_offset,
                       q.v_offset, q.pixel_flag);
    }
    draw_sprite_quads(triangle_vertices, triangle_vertex_count / 3, 0);
    // The screens drawn as flat 2D pages keep their panels until the front layer is drawn.
    if (current_screen >= 1 && current_screen <= 11 && layer != 3) return;
    // Empties the queue for all layers at once, so panels have to be queued again before the next
    // flush.
    flat_quad_count = 0;
}

// Appends one segment, two vertices, and raises count. The list must have room for 2 * count + 2
// vertices; nothing here checks it.
void add_line_segment(TLVertex* list, int& count, float x1, float y1, uint32_t colour1, float x2, float y2,
                      uint32_t colour2)
{
    list[2 * count] = TLVertex{float(int(x1)), float(int(y1)), -1.0f, 0.5f, colour1, 0, 0, 0};
    list[2 * count + 1] = TLVertex{float(int(x2)), float(int(y2)), -1.0f, 0.5f, colour2, 0, 0, 0};
    ++count;
}

// Publishes the address and layout of the locked buffer for the pixel readers below. On failure
// the previous values stay, so callers must test the result. A successful lock needs a matching
// unlock_back_buffer.
bool lock_back_buffer()
{
    if (!back_buffer) return false;
    SurfaceLock lock;
    if (surface_lock(back_buffer, &lock) != DD_OK) return false;
    screen_pixels = lock.bits;
    screen_pitch = lock.pitch;
    screen_pixel_width = back_buffer->width;
    screen_pixel_height = back_buffer->height;
    ScreenPixelMeret = back_buffer->format.bits / 8;
    return true;
}

void unlock_back_buffer()
{
    // The count check makes the call harmless when no lock is held.
    if (back_buffer && back_buffer->lock_count > 0) surface_unlock(back_buffer);
}

// Returns red in the lowest byte and blue in the third, the reverse of palette_rgb. A position off
// the screen, or a buffer that was never locked, gives 0, which looks the same as black.
uint32_t read_screen_pixel(int x, int y)
{
    if (!screen_pixels || x < 0 || y < 0 || x >= screen_pixel_width || y >= screen_pixel_height) return 0;
    const uint8_t* p = screen_pixels + size_t(y) * size_t(screen_pitch) + size_t(x) * size_t(ScreenPixelMeret);
    uint32_t r, g, b;
    if (ScreenPixelMeret == 2) {
        uint32_t v = uint32_t(p[0] | p[1] << 8);
        const ChannelLayout& c = channel_layout;
        // The mask applies after the shift, so it starts at bit 0. For a 565 pixel, full red is
        // 31, and shifting it up by 3 gives 248, not 255.
        r = ((v >> c.red.position) & uint32_t(c.red.mask)) << c.red.scale_shift;
        g = ((v >> c.green.position) & uint32_t(c.green.mask)) << c.green.scale_shift;
        b = ((v >> c.blue.position) & uint32_t(c.blue.mask)) << c.blue.scale_shift;
    } else {
        b = p[0], g = p[1], r = p[2];
    }
    return b << 16 | g << 8 | r;
}

// Copies raw pixels in the screen's own format, so the destination needs count * ScreenPixelMeret
// bytes. A row running past the right edge is shortened and the rest of the destination left
// untouched; a negative x copies nothing.
void copy_screen_row(int x, int y, int count, void* destination)
{
    if (count * ScreenPixelMeret < 0) assertion_failed(__FILE__, __LINE__, "hany*ScreenPixelMeret>=0");
    if (!screen_pixels || y < 0 || y >= screen_pixel_height || x < 0) return;
    count = std::min(count, screen_pixel_width - x);
    if (count <= 0) return;
    std::memcpy(destination, screen_pixels + size_t(y) * size_t(screen_pitch) + size_t(x) * size_t(ScreenPixelMeret),
                size_t(count) * size_t(ScreenPixelMeret));
}

void fill_bytes(void* pointer, int count, uint8_t value)
{
    if (count > 0) std::memset(pointer, value, size_t(count));
}

// Here and in the next two functions count is in elements, not bytes, and zero or less does
// nothing.
void fill_words16(void* pointer, int count, uint16_t value)
{
    auto* p = static_cast<uint16_t*>(pointer);
    for (int i = 0; i < count; ++i) p[i] = value;
}

void fill_words32(void* pointer, int count, uint32_t value)
{
    auto* p = static_cast<uint32_t*>(pointer);
    for (int i = 0; i < count; ++i) p[i] = value;
}

void copy_words32(const void* source, void* destination, int count)
{
    // memmove allows source and destination to overlap. The source comes first in this function's
    // parameters, the other way round from memmove.
    if (count > 0) std::memmove(destination, source, size_t(count) * 4);
}
