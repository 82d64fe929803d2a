// The shared 2D layers of the screens, the spark particles and the two highlight bars.
#include "display/layers.h"

#include <cmath>
#include <string>
#include <vector>

#include "display/ddutil.h"
#include "display/grafika.h"
#include "display/render_state.h"
#include "platform/crt_random.h"
#include "base/screen_state.h"

using platform::crt_rand;

// Draws the overlay rectangle, the spark particles and two highlight bars, and advances their
// animation. Draw calls ask for a bar at a rectangle, which becomes the channel's target;
// update_fades then fades the old bar out, moves the channel to the target and fades it in. Sparks
// are started by spawn_sparks in free places of a fixed pool, moved and dimmed by update_fades,
// and shown by draw_sparks. Animation moves by fixed amounts per update_fades call, so its speed
// follows how often that is called.
TextureSet* layer_texture = nullptr;
TextureSet* glow_texture = nullptr;
OverlayRect overlay_rect;
Spark sparks[SPARK_COUNT] = {};
// A rectangle of 1x1 means that the channel has no bar yet; has_bar tests for exactly this.
HighlightBarChannel highlight_channels[2] = {
    {0, 0, 1, 1, 0, 0, 0, 0, 0.0f, HIGHLIGHT_FADED},
    {0, 0, 1, 1, 0, 0, 0, 0, 0.0f, HIGHLIGHT_FADED},
};
// Makes the next new target of the first channel take effect at once instead of fading over.
// Repeating the current target does not use it up.
uint8_t highlight_snap = 0;
float highlight_phase = 0;
// Starts at -1 so that the first update on a screen with another number resets the bars.
int fades_screen = -1;

// ---- layer callbacks ----

void flush_triangles_layer1(int) { flush_triangles(1); }
// The callback's argument is ignored, as the layer is fixed by the function chosen.
void flush_triangles_layer2(int) { flush_triangles(2); }
void flush_triangles_layer3(int) { flush_triangles(3); }

void draw_overlay_rect(int)
{
    // The rectangle is split along the diagonal from its top left to its bottom right corner, and
    // both triangles share that edge.
    const OverlayRect& o = overlay_rect;
    const TLVertex a[3] = {{o.x, o.y, 1.0f, 0.5f, o.colour, 0, 0, 0},
                           {o.x + o.w, o.y, 1.0f, 0.5f, o.colour, 0, 0, 0},
                           {o.x + o.w, o.y + o.h, 1.0f, 0.5f, o.colour, 0, 0, 0}};
    const TLVertex b[3] = {{o.x, o.y, 1.0f, 0.5f, o.colour, 0, 0, 0},
                           {o.x, o.y + o.h, 1.0f, 0.5f, o.colour, 0, 0, 0},
                           {o.x + o.w, o.y + o.h, 1.0f, 0.5f, o.colour, 0, 0, 0}};
    draw_inverted_triangle(a);
    draw_inverted_triangle(b);
}

// ---- sparks ----

namespace {
// Gives steps from about -0.83 to 2.43 units per update: (0 / 5 - 2.5) / 3 up to (49 / 5 - 2.5) /
// 3.
float spark_speed() { return float((double(crt_rand() % 50) / 5.0 - 2.5) / 3.0); }
} // namespace

void spawn_sparks(int x, int y, int r, int g, int b)
{
    // Takes real pixels and stores virtual units, mapping the last pixel onto the last unit: on a
    // 1024-wide display x = 1023 becomes 639.
    const float vx0 = float(x) * 639.0f / float(display_width - 1);
    const float vy0 = float(y) * 479.0f / float(display_height - 1);
    int started = 0;
    for (Spark& s : sparks) {
        if (started == SPARKS_PER_SPAWN) break;
        // Live sparks are left alone, so a nearly full pool starts fewer sparks than asked, or
        // none.
        if (s.alive) continue;
        s.x = vx0;
        s.y = vy0;
        s.vx = spark_speed();
        s.vy = spark_speed();
        s.r = r, s.g = g, s.b = b;
        s.alive = 1;
        ++started;
    }
}

void update_sparks()
{
    for (Spark& s : sparks) {
        if (!s.alive) continue;
        s.x += s.vx;
        s.y += s.vy;
        s.r -= 3, s.g -= 3, s.b -= 3;
        s.vx = float(double(s.vx) * 0.93);
        // Speed decays by 7 percent an update while 0.04 is added downwards, so a falling spark
        // settles towards 0.04 / 0.07, about 0.57 units per update.
        s.vy = float(double(s.vy) * 0.93 + 0.04);
        // Clamped before the sum below, so that a channel gone negative cannot cancel the light of
        // another and end the spark early.
        if (s.r < 0) s.r = 0;
        if (s.g < 0) s.g = 0;
        if (s.b < 0) s.b = 0;
        // A white spark dies after 80 updates at the latest, when its sum is 765 - 720 = 45. The
        // position limits leave one unit of room for the neighbour points that draw_sparks adds.
        if (s.r + s.g + s.b < 50 || s.x < 1.0f || s.x > 638.0f || s.y < 1.0f || s.y > 478.0f) s.alive = 0;
    }
}

void draw_sparks()
{
    for (const Spark& s : sparks) {
        if (!s.alive) continue;
        const int X = int(s.x), Y = int(s.y);
        draw_point(X, Y, s.r, s.g, s.b, 1);
        const int r = s.r >> 1, g = s.g >> 1, b = s.b >> 1;
        draw_point(X + 1, Y, r, g, b, 1);
        draw_point(X, Y + 1, r, g, b, 1);
        draw_point(X - 1, Y, r, g, b, 1);
        draw_point(X, Y - 1, r, g, b, 1);
    }
}

// ---- highlight bars ----

namespace {

std::vector<TLVertex> bar_segments; // reused by every bar drawn

uint32_t rgb(int r, int g, int b) { return uint32_t(r & 255) << 16 | uint32_t(g & 255) << 8 | uint32_t(b & 255); }

void add_segment(float x1, float y1, uint32_t c1, float x2, float y2, uint32_t c2)
{
    // Two vertices are appended per segment. The write address is taken after the resize, which
    // may move the storage.
    const size_t n = bar_segments.size();
    bar_segments.resize(n + 2);
    int count = 0;
    add_line_segment(bar_segments.data() + n, count, x1, y1, c1, x2, y2, c2);
}

// The bar's rows and its running lights, from the channel's current rectangle.
void draw_bar(const HighlightBarChannel& c, int colour, float left_divisor)
{
    // At rest the fade is 0, giving full light and the true width. As s grows, q dims the bar
    // while the bar widens.
    const float s = std::sin(c.fade), q = 1.0f - s;
    const uint32_t base = palette_rgb(colour);
    const int R = int(base >> 16 & 255), G = int(base >> 8 & 255), B = int(base & 255);
    const int L = int((1.0f + s) * float(c.w));
    // With x = 100, w = 300 and s = 0.5, L is 450. A divisor of 3 puts the left edge at 25 and the
    // right at 475, 75 out on both sides; a divisor of 2 puts the left edge at -12.
    const int U = int(float(c.x) - s * float(L) / left_divisor);
    const int V = U + L, K = L / 10;
    const int cy = c.y, ch = c.h;
    bar_segments.clear();

    const float m = float(ch + 1) / 2.0f;
    for (int i = 0; i <= ch; ++i) {
        // Light peaks in the middle row and falls off towards top and bottom. For ch = 19, m is
        // 10: row 0 gets 0, row 10 gets q and row 19 gets a tenth of q.
        const float bi = (1.0f - std::fabs(float(int(m - float(i)))) / m) * q;
        const uint32_t row = rgb(int(bi * float(R) / 2), int(bi * float(G) / 2), int(bi * float(B) / 2));
        const float y1 = float(cy - 1 + i), y2 = float(cy + i);
        add_segment(float(U), y1, row, float(U + K), y2, 0);
        add_segment(float(U + K) + 0.01f, y1, row, float(V - K), y2, row);
        add_segment(float(V - K) + 0.01f, y1, 0, float(V), y2, row);
    }

    // Running lights around the bar's outline with cut corners, counter-clockwise from the
    // top right. Each piece is a one-pixel-thick rectangle, as the batch draws the rectangle
    // spanned by a segment's two ends.
    const float x = float(U), y = float(cy - 1), w = float(L), h = float(ch + 1);
    // The straight edges leave 4 pixels at each end for the cut corners and are split in four: a
    // width of 208 gives parts of 50.
    const float top_part = (w - 8.0f) / 4.0f;
    struct Piece {
        float x1, y1, x2, y2;
    };
    // Holds 4 top pieces, 5 down the left side, 4 along the bottom and 5 up the right side. The
    // count must agree with the loop below and its phase step.
    Piece pieces[18];
    int k = 0;
    for (int j = 0; j < 4; ++j)
        pieces[k++] = {x + w - 4 - top_part * float(j), y, x + w - 4 - top_part * float(j + 1), y + 1};
    pieces[k++] = {x + 4, y + 1, x + 2, y + 2};
    pieces[k++] = {x + 2, y + 2, x + 1, y + 4};
    pieces[k++] = {x, y + 4, x + 1, y + h - 4};
    pieces[k++] = {x + 1, y + h - 4, x + 2, y + h - 2};
    pieces[k++] = {x + 2, y + h - 2, x + 4, y + h - 1};
    for (int j = 0; j < 4; ++j)
        pieces[k++] = {x + 4 + top_part * float(j), y + h - 1, x + 4 + top_part * float(j + 1), y + h};
    pieces[k++] = {x + w - 4, y + h - 1, x + w - 2, y + h - 2};
    pieces[k++] = {x + w - 2, y + h - 2, x + w - 1, y + h - 4};
    pieces[k++] = {x + w - 1, y + h - 4, x + w, y + 4};
    pieces[k++] = {x + w - 1, y + 4, x + w - 2, y + 2};
    pieces[k++] = {x + w - 2, y + 2, x + w - 4, y + 1};
    for (k = 0; k < 18; ++k) {
        // 18 steps of 0.3490555 make one full sine turn, so the light pattern joins up where the
        // last piece meets the first.
        const float wave = (std::sin(highlight_phase + float(k) * 0.3490555f) + 1.0f) / 2.0f;
        const float light = q * std::fmod(wave, 1.0f);
        const uint32_t c2 = rgb(int(light * float(R)), int(light * float(G)), int(light * float(B)));
        add_segment(pieces[k].x1, pieces[k].y1, c2, pieces[k].x2, pieces[k].y2, c2);
    }
    draw_polygon_batch(bar_segments.data(), nullptr, int(bar_segments.size() / 2), 0, 1);
}

void request_bar(HighlightBarChannel& c, bool snap_channel, int x, int y, int w, int h)
{
    const int px = virtual_to_pixel_x(x), py = virtual_to_pixel_y(y);
    const int pw = virtual_to_pixel_x(w), ph = virtual_to_pixel_y(h);
    // Draw calls repeat the same rectangle frame after frame; returning here keeps them from
    // restarting the fade.
    if (px == c.target_x && py == c.target_y && pw == c.target_w && ph == c.target_h) return;
    c.target_x = px, c.target_y = py, c.target_w = pw, c.target_h = ph;
    if (snap_channel && highlight_snap) {
        c.x = px, c.y = py, c.w = pw, c.h = ph;
    } else {
        c.fade_target = HIGHLIGHT_FADED;
    }
    if (snap_channel) highlight_snap = 0;
}

bool has_bar(const HighlightBarChannel& c) { return !(c.w == 1 && c.h == 1); }

// The move to the new rectangle happens at the faded end, and a target of 0 then starts the fade
// back in.
void arrive(HighlightBarChannel& c)
{
    c.x = c.target_x, c.y = c.target_y, c.w = c.target_w, c.h = c.target_h;
    c.fade = c.fade_target;
    c.fade_target = 0;
}

void step_channel(HighlightBarChannel& c)
{
    if (c.fade < c.fade_target) {
        c.fade += 0.05f;
        if (c.fade >= c.fade_target) arrive(c);
    } else if (c.fade > c.fade_target) {
        c.fade -= 0.05f;
        if (c.fade < c.fade_target) c.fade = c.fade_target;
    } else {
        // Reached when fade and target are equal. At rest with a nonzero x, arrive copies the same
        // rectangle and brings fade back to 0. If a new target comes just as the bar is fully
        // faded, arrive moves the bar there at once.
        c.fade = c.x != 0 ? 1.0f : 0.0f;
        if (c.fade == 1.0f) arrive(c);
    }
}

} // namespace

void draw_highlight_bar(int x, int y, int w, int h, int colour)
{
    HighlightBarChannel& c = highlight_channels[0];
    // The request comes before the has_bar test, so a channel without a bar still records its
    // target and gets one after later updates.
    request_bar(c, true, x, y, w, h);
    if (has_bar(c)) draw_bar(c, colour, 3.0f);
}

void draw_highlight_bar_alt(int x, int y, int w, int h, int colour)
{
    HighlightBarChannel& c = highlight_channels[1];
    request_bar(c, false, x, y, w, h);
    if (has_bar(c)) draw_bar(c, colour, 2.0f);
}

void update_fades()
{
    update_sparks();
    if (current_screen != fades_screen) {
        fades_screen = current_screen;
        for (HighlightBarChannel& c : highlight_channels) {
            c.x = 0, c.y = 0, c.w = 1, c.h = 1;
            // Clearing the targets makes the new screen's first bar count as a new request, even
            // at the rectangle the old screen used.
            c.target_x = c.target_y = c.target_w = c.target_h = 0;
        }
    }
    for (HighlightBarChannel& c : highlight_channels) step_channel(c);
    highlight_phase += 0.02f;
}
