// The space battle's remaining models and pictures in "vector/spacewar/" and
// "textures/spacewar/": meteors and the small craft of the model table's first group, the
// cube, the weapon-group bar's icons with their charge dial and highlight, the craft pools'
// fighter, the planet's shell, the height marker's ring, and the particle pools' sheets.
#include "engine3d/xvwrite.h"
#include "mkdata.h"
#include "model_parts.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace xvwrite;
using mkdata::box;
using mkdata::container;
using mkdata::diagonal;
using mkdata::material;
using mkdata::rgb;

constexpr double PI = 3.14159265358979323846;
const std::string MODELS = "vector/spacewar/";
const std::string PICTURES = "textures/spacewar/";

// Distance from the middle of a cell of `size` pixels, 0 there and 1 at an edge's middle.
double radius_in(double x, double y, double size)
{
    const double dx = (x + 0.5) / size * 2 - 1, dy = (y + 0.5) / size * 2 - 1;
    return std::sqrt(dx * dx + dy * dy);
}

// A sheet of 25 frames, 5 x 5 cells of 32 pixels, read row by row: the texture loader cuts
// it so when asked for 25 frames. `cell(frame, x, y)` gives a cell's pixel.
template <class F>
void write_sheet(const mkdata::Output& out, const std::string& name, F cell)
{
    constexpr int CELL = 32;
    mkdata::write_generated_bmp(out, PICTURES + name, 5 * CELL, 5 * CELL,
                                [&](int x, int y) { return cell((y / CELL) * 5 + x / CELL, x % CELL, y % CELL); });
}

// The vertices of a flat ring in the x-z plane: inner and outer radius at each of `segments`
// + 1 steps round `sweep` radians, starting at the top.
void ring_vertices(std::vector<std::array<float, 3>>& at, int segments, float inner, float outer, double sweep)
{
    at.clear();
    for (int i = 0; i <= segments; ++i) {
        const double a = sweep * i / segments - PI / 2;
        for (float r : {inner, outer}) at.push_back({float(r * std::cos(a)), 0, float(r * std::sin(a))});
    }
}

Mesh ring_mesh(const std::string& mat, int segments, float inner, float outer, double sweep)
{
    Mesh m;
    m.materials = {mat};
    std::vector<std::array<float, 3>> at;
    ring_vertices(at, segments, inner, outer, sweep);
    for (size_t i = 0; i < at.size(); ++i) {
        Vertex v;
        v.position = at[i];
        v.normal = {0, 1, 0};
        v.uv = {float(i / 2) / float(segments), i % 2 ? 1.0f : 0.0f};
        m.vertices.push_back(v);
    }
    mkdata::add_two_sided_ring_faces(m, segments);
    return m;
}

// The charge dial: an arc that fills clockwise from the top, empty at frame 0 and whole at
// frame 32 (the bar shows a group's charge as the frame). The bar places it in the view's frame
// unturned, so it lies in the screen's x-y plane (y down): the ring's z becomes y. The mesh's
// own vertices are the whole ring, which gives the model its size.
Mesh charge_dial_mesh()
{
    constexpr int SEGMENTS = 32, FRAMES = 33;
    Mesh m = ring_mesh("dial", SEGMENTS, 0.78f, 1.0f, 2 * PI);
    for (Vertex& v : m.vertices) {
        v.position = {v.position[0], v.position[2], 0};
        v.normal = {0, 0, 1};
    }
    m.frames = FRAMES;
    std::vector<std::array<float, 3>> at;
    for (int f = 0; f < FRAMES; ++f) {
        ring_vertices(at, SEGMENTS, 0.78f, 1.0f, 2 * PI * f / (FRAMES - 1));
        for (const auto& p : at) m.frame_records.push_back({p[0], p[2], 0, 0, 0, 1});
    }
    return m;
}

// A sphere whose radius wobbles with the direction: a lump of rock.
Mesh rock_mesh()
{
    Mesh m = sphere_mesh(14, 9, "rock");
    for (Vertex& v : m.vertices) {
        const double x = v.position[0], y = v.position[1], z = v.position[2];
        const double f = 0.78 + 0.14 * std::sin(4 * x + 1) * std::cos(3 * y) + 0.08 * std::sin(6 * z + 2 * x);
        v.position = {float(x * f), float(y * f * 0.85), float(z * f)};
    }
    return m;
}

void write_models(const mkdata::Output& out)
{
    mkdata::write_model_package(out, MODELS + "meteor.xv",
                                {{"meteor.xvb", encode(container({box("rock")}))},
                                 {"meteor-rock.xvo", encode(rock_mesh())},
                                 material("meteor-rock.xvm", "meteor.bmp")});
    // The first group's small craft: a dart with a bridge and two engines; like every hull, nose
    // along +y and top along +z.
    mkdata::write_model_package(
        out, MODELS + "flagship7_0.xv",
        {{"flagship7_0.xvb",
          encode(container({box("hull", {0, 0, 0}, diagonal(0.3f, 1, 0.22f)),
                            box("bridge", {0, 0.3f, 0.28f}, diagonal(0.15f, 0.25f, 0.12f)),
                            box("engine_l", {-0.38f, -0.85f, 0}, diagonal(0.14f, 0.3f, 0.14f)),
                            box("engine_r", {0.38f, -0.85f, 0}, diagonal(0.14f, 0.3f, 0.14f))}))},
         {"flagship7_0-hull.xvo", encode(cube_mesh("plating"))},
         {"flagship7_0-bridge.xvo", encode(cube_mesh("plating"))},
         {"flagship7_0-engine_l.xvo", encode(cube_mesh("engine"))},
         {"flagship7_0-engine_r.xvo", encode(cube_mesh("engine"))},
         material("flagship7_0-plating.xvm", "race7.bmp"),
         material("flagship7_0-engine.xvm", "engine.bmp", 0.25f)});
    mkdata::write_model_package(out, MODELS + "kocka.xv",
                                {{"kocka.xvb", encode(container({box("block")}))},
                                 {"kocka-block.xvo", encode(cube_mesh("panels"))},
                                 material("kocka-panels.xvm", "kocka.bmp")});
    // The weapon-group bar: an icon per digit, the charge dial and the highlight frame.
    for (int d = 0; d <= 9; ++d) {
        const std::string name = "ikon" + std::to_string(d);
        mkdata::write_model_package(out, MODELS + name + ".xv",
                                    {{name + ".xvb", encode(container({box("face")}))},
                                     {name + "-face.xvo", encode(mkdata::plate_mesh("face", mkdata::PlateFace::FloorXZUp))},
                                     material(name + "-face.xvm", name + ".bmp")});
    }
    mkdata::write_model_package(out, MODELS + "ora.xv",
                                {{"ora.xvb", encode(container({box("dial")}))},
                                 {"ora-dial.xvo", encode(charge_dial_mesh())},
                                 // Self-lit: the bar lights only the icon, the dial glows on its own.
                                 {"ora-dial.xvm", encode(Material{"", mkdata::texture_name("ora.bmp"),
                                                                  mkdata::texture_name("ora.bmp"), 0})}});
    mkdata::write_model_package(out, MODELS + "no.xv",
                                {{"no.xvb", encode(container({box("frame")}))},
                                 {"no-frame.xvo", encode(mkdata::plate_mesh("frame", mkdata::PlateFace::ScreenXY))},
                                 material("no-frame.xvm", "no.bmp")});
    // The craft pools' fighter: a wing and a cockpit. A craft is drawn facing along its flight
    // (model x) with its model z across the battle plane, so the wing spans y and is thin in z.
    mkdata::write_model_package(out, MODELS + "vad10.xv",
                                {{"vad10.xvb", encode(container({box("wing", {0, 0, 0}, diagonal(0.8f, 1, 0.08f)),
                                                                 box("cockpit", {0.4f, 0, 0.12f}, diagonal(0.6f, 0.2f, 0.15f))}))},
                                 {"vad10-wing.xvo", encode(cube_mesh("skin"))},
                                 {"vad10-cockpit.xvo", encode(sphere_mesh(8, 5, "skin"))},
                                 material("vad10-skin.xvm", "vad10.bmp")});
    // The planet's shell: a sphere the battle draws half clear over the globe.
    mkdata::write_model_package(out, MODELS + "bolygo3.xv",
                                {{"bolygo3.xvb", encode(container({box("shell")}))},
                                 {"bolygo3-shell.xvo", encode(sphere_mesh(24, 12, "haze"))},
                                 material("bolygo3-haze.xvm", "bolygo3.bmp")});
    // The height marker: a thin flat ring.
    mkdata::write_model_package(out, MODELS + "lap.xv",
                                {{"lap.xvb", encode(container({box("ring")}))},
                                 {"lap-ring.xvo", encode(ring_mesh("ring", 24, 0.8f, 1.0f, 2 * PI))},
                                 material("lap-ring.xvm", "lap.bmp")});
}

// The pictures of the models above.
void write_model_pictures(const mkdata::Output& out)
{
    mkdata::write_generated_bmp(out, PICTURES + "meteor.bmp", 64, 64, [](int x, int y) {
        const double f = 0.55 + 0.2 * std::sin(x * 0.7) * std::cos(y * 0.5) + 0.15 * std::sin((x + y) * 1.9);
        return rgb(125 * f, 110 * f, 95 * f);
    });
    mkdata::write_generated_bmp(out, PICTURES + "kocka.bmp", 32, 32, [](int x, int y) {
        const bool seam = x % 16 == 0 || y % 16 == 0 || x % 16 == 15 || y % 16 == 15;
        return seam ? rgb(60, 200, 230) : rgb(70, 80, 95);
    });
    mkdata::write_generated_bmp(out, PICTURES + "vad10.bmp", 16, 16,
                                [](int x, int y) { return (x + y) % 6 < 3 ? rgb(190, 190, 200) : rgb(130, 135, 150); });
    // The shell: faint bands of haze with brighter streaks; the battle draws it clear at 0.7.
    mkdata::write_generated_bmp(out, PICTURES + "bolygo3.bmp", 64, 64, [](int x, int y) {
        const double band = 0.5 + 0.5 * std::sin(y * PI / 8 + 2 * std::sin(x * PI / 32));
        return rgb(60 + 80 * band, 110 + 90 * band, 180 + 60 * band);
    });
    mkdata::write_generated_bmp(out, PICTURES + "lap.bmp", 16, 16,
                                [](int x, int) { return x % 4 < 2 ? rgb(90, 255, 120) : rgb(40, 160, 70); });
    mkdata::write_generated_bmp(out, PICTURES + "ora.bmp", 16, 16, [](int, int y) { return rgb(255, 170 + 5 * y, 40); });
    // The highlight: a bright frame round a clear middle (the bar adds it).
    mkdata::write_generated_bmp(out, PICTURES + "no.bmp", 64, 64, [](int x, int y) {
        const int edge = std::min(std::min(x, 63 - x), std::min(y, 63 - y));
        return edge < 4 ? rgb(255, 240, 150) : edge < 7 ? rgb(120, 100, 40) : rgb(0, 0, 0);
    });
    // The icons: the group's digit, large, in a framed panel.
    for (int d = 0; d <= 9; ++d) {
        uint8_t rows[7];
        mkdata::glyph_rows(uint8_t('0' + d), rows);
        mkdata::write_generated_bmp(out, PICTURES + "ikon" + std::to_string(d) + ".bmp", 64, 64, [&](int x, int y) {
            const int edge = std::min(std::min(x, 63 - x), std::min(y, 63 - y));
            if (edge < 3) return rgb(80, 160, 220);
            // The digit: 5 x 7 cells of 6 pixels, in the middle.
            const int cx = (x - 17) / 6, cy = (y - 11) / 6;
            const bool ink = x >= 17 && y >= 11 && cx < 5 && cy < 7 && (rows[cy] >> (4 - cx) & 1);
            return ink ? rgb(240, 250, 255) : rgb(20, 50 + y / 2, 90 + y);
        });
    }
    // The formation picture the icons wear while a formation is chosen: ships in a wedge.
    mkdata::write_generated_bmp(out, PICTURES + "final2x.bmp", 64, 64, [](int x, int y) {
        const int edge = std::min(std::min(x, 63 - x), std::min(y, 63 - y));
        if (edge < 3) return rgb(220, 180, 60);
        for (int row = 0; row < 3; ++row)
            for (int k = 0; k <= 2 * row; ++k) {
                const int sx = 32 + (k - row) * 10, sy = 18 + 14 * row;
                if (std::abs(x - sx) < 3 && std::abs(y - sy) < 3) return rgb(255, 230, 140);
            }
        return rgb(40, 30, 10);
    });
}

// The overlay picture and the five particle pools' pictures, in pool order: flashes in three
// looks (25-frame sheets that burn out), glows, and sparks.
void write_effect_pictures(const mkdata::Output& out)
{
    // A bar shaded from bright to dark along its length.
    mkdata::write_generated_bmp(out, PICTURES + "szar.bmp", 64, 8, [](int x, int y) {
        const double along = 1 - x / 63.0, across = 1 - std::fabs(y - 3.5) / 4;
        return rgb(255 * along * across, 255 * along * across, 255 * across);
    });
    // White-hot core swelling and cooling to orange.
    write_sheet(out, "animated.bmp", [](int frame, int x, int y) {
        const double t = frame / 24.0, r = radius_in(x, y, 32);
        const double f = std::fmax(0, 1 - r / (0.3 + 0.7 * t)) * (1 - 0.8 * t);
        return rgb(255 * std::fmin(1, 1.5 * f), 255 * std::fmin(1, f * f * 1.3), 230 * f * f * f);
    });
    // A blue shock ring that widens and fades.
    write_sheet(out, "anim2.bmp", [](int frame, int x, int y) {
        const double t = frame / 24.0, r = radius_in(x, y, 32);
        const double f = std::fmax(0, 1 - std::fabs(r - (0.15 + 0.8 * t)) / 0.12) * (1 - 0.85 * t);
        return rgb(140 * f, 200 * f, 255 * f);
    });
    // A grey puff that spreads, its edge curling, and thins out.
    write_sheet(out, "smoke.bmp", [](int frame, int x, int y) {
        const double t = frame / 24.0, dx = (x + 0.5) / 16 - 1, dy = (y + 0.5) / 16 - 1;
        const double r = std::sqrt(dx * dx + dy * dy), curl = 0.85 + 0.15 * std::sin(5 * std::atan2(dy, dx) + 6 * t);
        const double f = std::fmax(0, 1 - r / ((0.35 + 0.6 * t) * curl)) * (1 - 0.9 * t);
        return rgb(130 * f, 125 * f, 120 * f);
    });
    mkdata::write_generated_bmp(out, PICTURES + "star.bmp", 32, 32, [](int x, int y) {
        const double f = std::pow(std::fmax(0, 1 - radius_in(x, y, 32)), 2.5);
        return rgb(255 * f, 255 * f, 255 * f);
    });
    // A spark: a small hot point with a short cross of light.
    mkdata::write_generated_bmp(out, PICTURES + "texcsor.bmp", 32, 32, [](int x, int y) {
        const double r = radius_in(x, y, 32), dx = std::fabs(x - 15.5), dy = std::fabs(y - 15.5);
        const double cross = std::fmax(0, 1 - std::fmin(dx, dy) / 2) * std::fmax(0, 1 - r);
        const double f = std::fmin(1, std::pow(std::fmax(0, 1 - r), 4) + 0.6 * cross);
        return rgb(255 * f, 220 * f, 160 * f);
    });
}

} // namespace

MKDATA_WRITER("battle screen models and pictures", 174)
{
    write_models(out);
    write_model_pictures(out);
    write_effect_pictures(out);
}
