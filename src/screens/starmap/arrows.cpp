// Flat textured arrows in screen space: a shaft quad and a triangular head whose tip is the end
// point, drawn additively. Fixed-size local vertex arrays: no allocation per arrow.
#include <cmath>

#include "display/render_state.h"
#include "engine3d/texcache.h"
#include "starmap/scene.h"

TextureSet* arrow_shaft_texture = nullptr;
TextureSet* arrow_head_texture = nullptr;

namespace {

uint32_t faded_colour(uint32_t colour, int mode)
{
    // A negative k means no fading. At galaxy_fade 0.25 a channel of 255 becomes 63 in mode 1 and
    // 191 in mode 2. Alpha is kept, as additive drawing fades by darkening the colour.
    float k = -1;
    if (mode == 2 && galaxy_fade > 0) k = 1 - galaxy_fade;
    if (mode == 1 && galaxy_fade < 1) k = galaxy_fade;
    if (k < 0) return colour;
    const uint32_t r = uint32_t(float((colour >> 16) & 255) * k), g = uint32_t(float((colour >> 8) & 255) * k),
                   b = uint32_t(float(colour & 255) * k);
    return (colour & 0xff000000u) | (r & 255) << 16 | (g & 255) << 8 | (b & 255);
}

TLVertex arrow_vertex(float x, float y, uint32_t colour, float u, float v)
{
    return TLVertex{x, y, 0.5f, 0.5f, colour, 0, u, v};
}

// The width w is half the shaft's. From (0,0) to (100,0) with w 2, the head's base is at x 90, the
// shaft spans y -2 to 2 and the head -5 to 5.
void draw_arrow_shape(float x1, float y1, float x2, float y2, uint32_t colour, float w)
{
    const float dx = x2 - x1, dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    // A zero-length arrow has no direction: nothing is drawn.
    if (!(length > 0)) return;
    const float tx = dx / length, ty = dy / length;
    const float nx = -ty * w, ny = tx * w;
    const float bx = x2 - 10 * tx, by = y2 - 10 * ty; // base of the head
    TLVertex shaft[6] = {
        arrow_vertex(x1 - nx, y1 - ny, colour, 0, 0), arrow_vertex(x1 + nx, y1 + ny, colour, 1, 0),
        arrow_vertex(bx - nx, by - ny, colour, 0, 1), arrow_vertex(bx - nx, by - ny, colour, 0, 1),
        arrow_vertex(bx + nx, by + ny, colour, 1, 1), arrow_vertex(x1 + nx, y1 + ny, colour, 1, 0),
    };
    set_texture_cached(arrow_shaft_texture);
    draw_blended_triangles(shaft, 2, 1);
    TLVertex head[3] = {
        arrow_vertex(x2, y2, colour, 0.5f, 1),
        arrow_vertex(bx + 2.5f * nx, by + 2.5f * ny, colour, 0, 0),
        arrow_vertex(bx - 2.5f * nx, by - 2.5f * ny, colour, 1, 0),
    };
    set_texture_cached(arrow_head_texture);
    draw_blended_triangles(head, 1, 1);
}

// Mode 1 takes galaxy coordinates and shifts and scales them first; other modes take the point as
// it is. Four floats are read, so callers must supply p[3] too.
TLVertex to_view(const float* p, int mode)
{
    Vector3 v{p[0], p[1], p[2]};
    if (mode == 1) {
        v.x = (v.x - galaxy_origin.x) * galaxy_scale;
        v.y = (v.y - galaxy_origin.y) * galaxy_scale;
        v.z = (v.z - galaxy_origin.z) * galaxy_scale;
    }
    Vector3 r;
    matrix_transform_vector(v, r, view_matrix);
    return TLVertex{r.x + world_origin_view.x, r.y + world_origin_view.y, r.z + world_origin_view.z, p[3], 0, 0, 0, 0};
}

} // namespace

void draw_3d_arrow(const float* start, const float* end, uint32_t colour, float width, int mode)
{
    TLVertex a = to_view(start, mode), b = to_view(end, mode);
    colour = faded_colour(colour, mode);
    // Negative sz is in front of the viewer. With neither end there, nothing can be seen.
    if (a.sz >= 0 && b.sz >= 0) return;
    if (a.sz > 0) {
        TLVertex c;
        // The end behind the viewer is replaced by the clipped point, then moved 2 further to the
        // front. The result goes through c, so the inputs stay intact during the call.
        clip_lerp_vertex(a, b, c);
        a = c;
        a.sz -= 2;
    } else if (b.sz > 0) {
        TLVertex c;
        clip_lerp_vertex(b, a, c);
        b = c;
        b.sz -= 2;
    }
    // An end with sz exactly 0 passes both tests above, and this nudge keeps 0 out of the
    // projection.
    a.sz -= 0.0001f;
    b.sz -= 0.0001f;
    Vector3 sa, sb;
    project_to_screen(Vector3{a.sx, a.sy, a.sz}, sa);
    project_to_screen(Vector3{b.sx, b.sy, b.sz}, sb);
    draw_arrow_shape(sa.x, sa.y, sb.x, sb.y, colour, width);
}

// Takes finished screen coordinates, so there is no view transform, clipping or fading.
void draw_screen_arrow(const float* start, const float* end, uint32_t colour, float width)
{
    draw_arrow_shape(start[0], start[1], end[0], end[1], colour, width);
}

// Both texture pointers are null until this has run.
void load_arrow_bitmaps()
{
    arrow_head_texture = load_texture("nyilhegy.bmp", 0, 0);
    arrow_shaft_texture = load_texture("nyilszar.bmp", 0, 0);
}
