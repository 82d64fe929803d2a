// Lightning and energy beams: a polyline whose inner points wander around the straight line
// between its ends, drawn every frame as a flickering additive ribbon with a flare sprite.
// Cosmetic: random numbers come from the C library generator, not the game streams.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "display/d3dtex.h"
#include "display/ddutil.h"
#include "engine3d/beams.h"
#include "engine3d/rotate.h"
#include "engine3d/texcache.h"
#include "platform/crt_random.h"

using namespace platform;

TextureSet* beam_strip_texture_1 = nullptr;
TextureSet* beam_flare_texture_1 = nullptr;
TextureSet* beam_strip_texture_2 = nullptr;
TextureSet* beam_flare_texture_2 = nullptr;
// The pair in use: aliases of set 1 or set 2 above, shared by all beams and switched by draw_beam
// according to the style.
TextureSet* beam_strip_texture = nullptr;
TextureSet* beam_flare_texture = nullptr;

namespace {

constexpr uint32_t BEAM_WHITE = 0x80FFFFFFu;

TextureSet* load_beam_texture(const char* name)
{
    // The previous folder is kept as an own string and put back after the load, so that other
    // loads are not redirected.
    const std::string saved = set_texture_folder("textures/spacewar/");
    TextureSet* set = load_texture(name, 0, 0);
    set_texture_folder(saved.c_str());
    return set;
}

// The four textures loaded where missing (`reload`: all that had been loaded, into the
// emptied cache).
void load_beam_texture_set(bool reload)
{
    // Holds the address of the global pointer, so one loop can both test the slot and fill it.
    struct Slot {
        TextureSet** set;
        const char* name;
    };
    const Slot slots[] = {{&beam_strip_texture_1, "villam.bmp"},
                          {&beam_flare_texture_1, "flare.bmp"},
                          {&beam_strip_texture_2, "villam2.bmp"},
                          {&beam_flare_texture_2, "flare.bmp"}};
    for (const Slot& s : slots)
        if (reload ? *s.set != nullptr : *s.set == nullptr) *s.set = load_beam_texture(s.name);
}

Vector3 random_unit_vector()
{
    // Separate statements fix the order of the random calls. Components run from -50 to 49; if all
    // three are 0, the result is the zero vector.
    const float x = float(crt_rand() % 100 - 50);
    const float y = float(crt_rand() % 100 - 50);
    const float z = float(crt_rand() % 100 - 50);
    Vector3 v{x, y, z};
    vector_normalize(v);
    return v;
}

// The cross product is at right angles to direction, whose length does not matter because p is
// normalized. If the random vector is zero or parallel to direction, p stays zero.
Vector3 random_perpendicular(const Vector3& direction)
{
    const Vector3 r = random_unit_vector();
    Vector3 p;
    vector_cross(r, direction, p);
    vector_normalize(p);
    return p;
}

// A flicker grey: 0 when dark, else 128..255 scaled by the brightness.
uint32_t flicker_colour(bool dark, float brightness)
{
    // A dark beam takes no random number here.
    const int grey = dark ? 0 : 128 + crt_rand() % 128;
    // Brightness 0.5 turns 128..255 into 64..127. The clamp keeps factors above 1 from spilling
    // into the neighbouring channel.
    const int g = std::clamp(int(float(grey) * brightness), 0, 255);
    // The multiplication copies the byte into red, green and blue: 0x40 becomes 0x404040.
    return 0x80000000u | uint32_t(g) * 0x010101u;
}

// direction is the whole vector from start to end, not a unit vector, so f is a fraction of the
// beam: 0 at the start, 1 at the end.
BeamPoint along(const BeamPoint& start, const Vector3& direction, float f)
{
    return BeamPoint{start.x + f * direction.x, start.y + f * direction.y, start.z + f * direction.z, BEAM_WHITE};
}

void set_additive_ribbon_states()
{
    set_render_state_cached(D3DRENDERSTATE_FOGENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_SPECULARENABLE, 0);
    // The two triangles of the quads drawn below wind in opposite directions, so culling either
    // side would lose half of them.
    set_render_state_cached(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    set_render_state_cached(D3DRENDERSTATE_COLORKEYENABLE, 0);
    set_stage0_state_cached(D3DTSS_MINFILTER, D3DTFN_LINEAR);
    set_stage0_state_cached(D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    set_render_state_cached(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    // Depth is tested but not written: nearer objects hide the beam, yet the beam does not hide
    // what is drawn after it.
    set_render_state_cached(D3DRENDERSTATE_ZWRITEENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_ZENABLE, 1);
    // With both factors ONE the drawn colour is added to the picture, so black adds nothing.
    set_render_state_cached(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    set_render_state_cached(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    // Scrolling and repetition take the strip's texture coordinate outside 0..1, which needs
    // wrapping.
    set_stage0_state_cached(D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
}

// Projected point: sz is the depth value, rhw the reciprocal depth for the vertex, and s the
// number of pixels per world unit at that depth, used to size widths.
struct ScreenPoint {
    float x, y, sz, rhw, s;
};

ScreenPoint project_beam_point(const BeamPoint& p)
{
    Vector3 v;
    world_to_view(Vector3{p.x, p.y, p.z}, v);
    const float z = v.z + projection_epsilon;
    // Points in front of the camera have negative view z, so the minus sign makes the scale
    // positive.
    const float s = -focal_length / z;
    // Depth is 0 at the near distance and approaches 1 far away. With a near distance of 1, z = -4
    // gives sz = 0.75 and rhw = 0.25.
    const float sz = 1.0f + near_distance / z;
    return {screen_center_x + s * v.x, screen_center_y + s * v.y, sz, 1.0f - sz, s};
}

// Unit screen direction from a to b (zero when they coincide).
Vector3 screen_direction(const ScreenPoint& a, const ScreenPoint& b)
{
    Vector3 d{b.x - a.x, b.y - a.y, 0};
    vector_normalize(d);
    return d;
}

} // namespace

void load_beam_textures()
{
    load_beam_texture_set(true);
    // Re-pointed after the reload, because the aliases still hold the pointers from before it. Set
    // 1 will do for the moment, as draw_beam selects again for styles 1 and 2.
    if (beam_strip_texture) beam_strip_texture = beam_strip_texture_1;
    if (beam_flare_texture) beam_flare_texture = beam_flare_texture_1;
}

void BeamEffect::init_beam()
{
    // A count of 0 marks the beam as empty: setup_beam accepts no other state, and updating and
    // drawing do nothing in it.
    count = 0;
    points.clear();
    base_points.clear();
    velocities.clear();
    amplitude = 0;
    direction = {};
    width = brightness = jitter_factor = 0;
    // setup_beam leaves the offset and the flare size alone, so a reused beam gets them reset
    // here.
    texture_offset = 0;
    flare_size = 0;
}

bool BeamEffect::setup_beam(int point_count, float beam_width, float beam_brightness, float jitter,
                            int subdivision_count, bool with_flare, float repeat, float scroll, int dark_percent,
                            int beam_life, int beam_style, const BeamPoint& from, const BeamPoint& to)
{
    // A beam needs its two ends, and one already set up is refused until init_beam or
    // free_beam_points has emptied it.
    if (point_count <= 1 || count != 0) return false;
    load_beam_texture_set(false);
    if (!beam_strip_texture) beam_strip_texture = beam_strip_texture_1;
    if (!beam_flare_texture) beam_flare_texture = beam_flare_texture_1;
    count = point_count;
    width = beam_width;
    brightness = beam_brightness;
    jitter_factor = jitter;
    subdivisions = subdivision_count;
    flare = with_flare ? 1 : 0;
    texture_repeat = repeat;
    scroll_speed = scroll;
    dark_chance = float(dark_percent);
    life = beam_life;
    style = beam_style;
    start = from;
    end = to;
    direction = {to.x - from.x, to.y - from.y, to.z - from.z};
    // Sideways reach of the jitter in world units: width 4 and jitter 0.5 give 2. It is fixed
    // here; later changes of width do not alter it.
    amplitude = width * jitter_factor;
    points.assign(size_t(count), BeamPoint{});
    base_points.assign(size_t(count), BeamPoint{});
    velocities.assign(size_t(count), BeamPoint{});
    // The ends sit on their base points and keep zero velocity; the loops over inner points skip
    // them.
    points[0] = base_points[0] = BeamPoint{from.x, from.y, from.z, BEAM_WHITE};
    points[size_t(count - 1)] = base_points[size_t(count - 1)] = BeamPoint{to.x, to.y, to.z, BEAM_WHITE};
    for (int i = 1; i <= count - 2; ++i) {
        // At i / count of the way: the last segment is twice as long as the others.
        const BeamPoint base = along(from, direction, float(i) / float(count));
        base_points[size_t(i)] = base;
        // Starts the point one amplitude to the side of its base, in a random direction across the
        // beam.
        const Vector3 off = random_perpendicular(direction);
        points[size_t(i)] =
            BeamPoint{base.x + off.x * amplitude, base.y + off.y * amplitude, base.z + off.z * amplitude, BEAM_WHITE};
        // A second random direction across the beam. The point moves a sixth of the amplitude per
        // update and so drifts sideways, not along the beam.
        const Vector3 v = random_perpendicular(direction);
        velocities[size_t(i)] = BeamPoint{v.x * amplitude / 6, v.y * amplitude / 6, v.z * amplitude / 6, 0};
    }
    return true;
}

// The ends jump to the new positions at once, while inner points keep theirs and get new bases;
// update_beam draws them in when they are too far off. The amplitude does not follow the new
// length.
void BeamEffect::set_beam_endpoints(const BeamPoint& from, const BeamPoint& to)
{
    start = from;
    end = to;
    direction = {to.x - from.x, to.y - from.y, to.z - from.z};
    if (count == 0) return;
    for (int i = 1; i <= count - 2; ++i) base_points[size_t(i)] = along(from, direction, float(i) / float(count));
    points[0] = base_points[0] = BeamPoint{from.x, from.y, from.z, BEAM_WHITE};
    points[size_t(count - 1)] = base_points[size_t(count - 1)] = BeamPoint{to.x, to.y, to.z, BEAM_WHITE};
}

void BeamEffect::scale_beam(float factor)
{
    width *= factor;
    flare_size *= factor;
    // Multiplies the coordinates themselves, so the points move relative to the world origin, not
    // to the beam's middle. Base points, velocities and amplitude keep their values.
    for (BeamPoint& p : points) p.x *= factor, p.y *= factor, p.z *= factor;
}

// Advances the beam by one step and returns true on the step that brings life to 0. A life set to
// 0 or less passes below 0 without meeting that test, so such a beam does not expire by itself.
bool BeamEffect::update_beam()
{
    if (count == 0) return false;
    // Drawn once per update, so the whole beam goes dark together; 0 means never and 100 always.
    const bool dark = float(crt_rand() % 100) < dark_chance;
    // Square of twice the amplitude, compared with a squared distance to save the root: amplitude
    // 3 gives 36, a limit of 6.
    const float stray = 2 * amplitude * 2 * amplitude;
    for (int i = 1; i <= count - 2; ++i) {
        BeamPoint& p = points[size_t(i)];
        const BeamPoint& v = velocities[size_t(i)];
        const BeamPoint& base = base_points[size_t(i)];
        p.x += v.x, p.y += v.y, p.z += v.z;
        p.colour = flicker_colour(dark, brightness);
        const float dx = base.x - p.x, dy = base.y - p.y, dz = base.z - p.z;
        // A point beyond the limit gets a new random drift and is pulled 40% of the way to its
        // base. With amplitude 3, one at distance 7 ends up at 4.2.
        if (dx * dx + dy * dy + dz * dz > stray) {
            const Vector3 n = random_perpendicular(direction);
            velocities[size_t(i)] = BeamPoint{n.x * amplitude / 6, n.y * amplitude / 6, n.z * amplitude / 6, 0};
            p.x += dx * 0.4f, p.y += dy * 0.4f, p.z += dz * 0.4f;
        }
    }
    // Both ends share one grey, while inner points draw their own.
    const uint32_t ends = flicker_colour(dark, brightness);
    points[0].colour = points[size_t(count - 1)].colour = ends;
    // Kept within -1..1 below. With a wrapped texture a whole step looks the same, so the
    // correction does not show.
    texture_offset += scroll_speed;
    while (texture_offset > 1) texture_offset -= 1;
    while (texture_offset < -1) texture_offset += 1;
    --life;
    const float f = float(crt_rand() % 100) / 100.0f;
    // f runs from 0 to 0.99, so the flare varies between 4 and just under 6 widths.
    flare_size = (2 * f + 4) * width;
    return life == 0;
}

void BeamEffect::draw_beam()
{
    if (count == 0) return;
    // Any other style draws with whichever pair was selected last.
    if (style == 1) beam_strip_texture = beam_strip_texture_1, beam_flare_texture = beam_flare_texture_1;
    if (style == 2) beam_strip_texture = beam_strip_texture_2, beam_flare_texture = beam_flare_texture_2;
    // The curve needs at least three points, and with one sample per segment it would return just
    // the points themselves.
    if (subdivisions < 2 || count < 3) {
        draw_beam_strip(points.data(), width, count - 1, texture_repeat, texture_offset, beam_strip_texture);
    } else {
        // Positions on the Hermite curve; every sample keeps the colour of its segment's start.
        const int segments = subdivisions * (count - 1);
        std::vector<float> path(size_t(count) * 4), samples(size_t(segments + 1) * 4);
        // Copies points as raw floats, so BeamPoint must stay four 4-byte fields with x, y, z
        // first. The colour bits travel as w but are not read back; colours are taken from points
        // below.
        std::memcpy(path.data(), points.data(), path.size() * sizeof(float));
        int n = 0;
        resample_spline_path(path.data(), count, subdivisions, samples.data(), &n);
        std::vector<BeamPoint> strip(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
            const int from = std::min(k / subdivisions, count - 1);
            strip[size_t(k)] = BeamPoint{samples[size_t(k) * 4], samples[size_t(k) * 4 + 1], samples[size_t(k) * 4 + 2],
                                         points[size_t(from)].colour};
        }
        draw_beam_strip(strip.data(), width, n - 1, texture_repeat, texture_offset, beam_strip_texture);
    }
    if (flare) {
        // The flare sits on the far end and stays white, so it flickers in size and not in
        // brightness.
        BeamPoint tip = points[size_t(count - 1)];
        tip.colour = BEAM_WHITE;
        draw_beam_flare(tip, flare_size, beam_flare_texture);
    }
}

void BeamEffect::free_beam_points()
{
    // Emptying the arrays goes with count = 0, which lets setup_beam use the object again.
    points.clear();
    base_points.clear();
    velocities.clear();
    count = 0;
}

// points must hold segments + 1 entries. They are projected first, then widened on the screen, so
// the ribbon faces the viewer from any angle.
void draw_beam_strip(const BeamPoint* points, float width, int segments, float repeat, float offset,
                     TextureSet* texture)
{
    if (segments <= 0 || !d3d_device) return;
    begin_scene_once();
    set_render_state_cached(D3DRENDERSTATE_ALPHATESTENABLE, 0);
    set_render_state_cached(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_ALWAYS);
    set_additive_ribbon_states();
    set_texture_surface_cached(texture ? texture->levels[8].texture : nullptr);

    const int n = segments + 1;
    std::vector<ScreenPoint> screen(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) screen[size_t(i)] = project_beam_point(points[i]);
    // Offsets across the strip: perpendicular at the ends, along the bisector inside, all on
    // the side of the end offsets; not lengthened at bends.
    std::vector<Vector3> across(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const ScreenPoint& p = screen[size_t(i)];
        // Offset in pixels to either side, so the ribbon is twice width across and narrows with
        // distance.
        const float w = width * p.s;
        if (i == 0 || i == n - 1) {
            const Vector3 d = i == 0 ? screen_direction(p, screen[1]) : screen_direction(screen[size_t(i - 1)], p);
            across[size_t(i)] = {w * d.y, -w * d.x, 0};
            continue;
        }
        const Vector3 back = screen_direction(p, screen[size_t(i - 1)]);
        const Vector3 ahead = screen_direction(p, screen[size_t(i + 1)]);
        Vector3 bisector{back.x + ahead.x, back.y + ahead.y, 0};
        vector_normalize(bisector);
        // An end offset (d.y, -d.x) has a positive cross product with its direction d. Flipping
        // bisectors with a negative one keeps them on the same side; otherwise the ribbon would
        // cross over itself between two points.
        if (bisector.x * ahead.y - bisector.y * ahead.x < 0) bisector = {-bisector.x, -bisector.y, 0};
        across[size_t(i)] = {w * bisector.x, w * bisector.y, 0};
    }
    std::vector<TLVertex> v(size_t(segments) * 4);
    std::vector<uint16_t> index(size_t(segments) * 6);
    for (int i = 0; i < segments; ++i) {
        // repeat counts textures over the whole beam, and a segment ends at the value where the
        // next begins. With 4 segments, repeat 2 and offset 0.25, segment 1 runs from 0.75 to
        // 1.25.
        const float v0 = float(i) / float(segments) * repeat + offset;
        const float v1 = float(i + 1) / float(segments) * repeat + offset;
        for (int e = 0; e < 2; ++e) {
            const ScreenPoint& p = screen[size_t(i + e)];
            const Vector3& o = across[size_t(i + e)];
            const uint32_t c = points[i + e].colour;
            const float tv = e == 0 ? v0 : v1;
            v[size_t(4 * i + 2 * e)] = TLVertex{p.x + o.x, p.y + o.y, p.sz, p.rhw, c, 0, 0, tv};
            v[size_t(4 * i + 2 * e + 1)] = TLVertex{p.x - o.x, p.y - o.y, p.sz, p.rhw, c, 0, 1, tv};
        }
        // Indices are 16 bits wide and a segment has its own four vertices, so segments must not
        // exceed 16384.
        const uint16_t b = uint16_t(4 * i);
        const uint16_t quad[6] = {
            b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 3)};
        std::copy(quad, quad + 6, index.begin() + 6 * i);
    }
    check_dd_result(d3d_device->draw_indexed_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(),
                                                       uint32_t(v.size()), index.data(), uint32_t(index.size()),
                                                       DRAW_FLAGS),
                    "rotate", 3006);
}

void draw_beam_flare(const BeamPoint& point, float size, TextureSet* texture)
{
    if (!d3d_device) return;
    Vector3 view;
    world_to_view(Vector3{point.x, point.y, point.z}, view);
    // A point level with or behind the camera has no valid projection, so nothing is drawn.
    if (view.z >= 0) return;
    begin_scene_once();
    const ScreenPoint p = project_beam_point(point);
    // Half the side of the square in pixels.
    const float r = p.s * size;
    const uint32_t c = point.colour;
    const TLVertex v[4] = {{p.x - r, p.y - r, p.sz, p.rhw, c, 0, 0, 0},
                           {p.x - r, p.y + r, p.sz, p.rhw, c, 0, 0, 1},
                           {p.x + r, p.y + r, p.sz, p.rhw, c, 0, 1, 1},
                           {p.x + r, p.y - r, p.sz, p.rhw, c, 0, 1, 0}};
    const uint16_t index[6] = {0, 2, 3, 0, 2, 1};
    set_additive_ribbon_states();
    set_texture_surface_cached(texture ? texture->levels[0].texture : nullptr);
    check_dd_result(d3d_device->draw_indexed_primitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 4, index, 6, DRAW_FLAGS),
                    "rotate", 3110);
}

// Head of a singly linked list that owns its effects, newest first.
SurfaceEffect* global_beam_effects = nullptr;

// Takes over the beam: the list deletes it later, so it must come from new and must not be in the
// list already, or the links would form a loop. Null is ignored.
void add_global_beam(BeamEffect* beam)
{
    if (!beam) return;
    beam->next = global_beam_effects;
    global_beam_effects = beam;
}

void update_and_draw_global_beams()
{
    // link is the address of the pointer that leads to the current effect, the head or a next
    // field, so the first effect is unlinked like any other.
    for (SurfaceEffect** link = &global_beam_effects; *link;) {
        SurfaceEffect* e = *link;
        // A finished effect is unlinked before it is deleted, and it is not drawn in that frame.
        if (e->update()) {
            *link = e->next;
            delete e;
            continue;
        }
        e->draw();
        link = &e->next;
    }
}

void clear_global_beams()
{
    while (SurfaceEffect* e = global_beam_effects) {
        // The head moves on before the delete, so next is not read from a deleted object and the
        // list ends up null.
        global_beam_effects = e->next;
        delete e;
    }
}
