// The star map's content, all of our own design: the galaxy scene's models ("vector/starmap/":
// planets by surface kind, cloud shells, the nebula sphere, range rings, the production panel
// with its 32 slot boxes and slide keys, the control panel with its button keys), fleets and
// units by hull class ("vector/spacewar/", "vector/talalmanyok/", "vector/colony/"), the planet
// information model ("vector/info/"), their textures, and the star map's marker sheet and
// second panel picture (the HUD's pictures are mk_starmap_hud.cpp's).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "display/bmp.h"
#include "engine3d/xvwrite.h"
#include "mkdata.h"
#include "model_parts.h"

namespace {

using namespace xvwrite;
using mkdata::box;
using mkdata::container;
using mkdata::diagonal;
using mkdata::material;
using mkdata::screen_plate_mesh;

constexpr double PI = 3.14159265358979323846;

void write_package(const mkdata::Output& out, const std::string& folder, const std::string& file,
                   const std::vector<Item>& items)
{
    const std::vector<uint8_t> bytes = package(items);
    out.write_file("vector/" + folder + "/" + file, bytes.data(), bytes.size());
}

using mkdata::rgb;

template <class F>
void write_texture(const mkdata::Output& out, const std::string& path, int size, F pixel)
{
    mkdata::write_generated_bmp(out, "textures/" + path, size, size, [&](int x, int y) { return pixel(x, y, size); });
}

// Distance from the centre of a square texture, 0 at the centre and 1 at the edge's middle.
double radius_at(int x, int y, int size)
{
    const double dx = (x + 0.5) / size * 2 - 1, dy = (y + 0.5) / size * 2 - 1;
    return std::sqrt(dx * dx + dy * dy);
}

// A soft round glow in the colour (r, g, b): sprites are added, so black is clear.
auto glow(double r, double g, double b, double sharpness)
{
    return [=](int x, int y, int size) {
        const double f = std::pow(std::fmax(0, 1 - radius_at(x, y, size)), sharpness);
        return rgb(r * f, g * f, b * f);
    };
}

// A flat square in the y-z plane facing +x (the galaxy plane of the scene), two triangles.
Mesh quad_mesh(const std::string& mat)
{
    Mesh m;
    m.materials = {mat};
    const float c[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& p : c) {
        Vertex v;
        v.position = {0, p[0], p[1]};
        v.normal = {1, 0, 0};
        v.uv = {(p[0] + 1) / 2, (p[1] + 1) / 2};
        m.vertices.push_back(v);
    }
    m.faces = {{0, 1, 2, 0}, {0, 2, 3, 0}};
    return m;
}

// A flat ring of `segments` quads between radius `inner` and 1, in the y-z plane.
Mesh ring_mesh(int segments, float inner, const std::string& mat)
{
    Mesh m;
    m.materials = {mat};
    for (int i = 0; i <= segments; ++i) {
        const double a = 2 * PI * i / segments;
        for (int k = 0; k < 2; ++k) {
            const float r = k == 0 ? inner : 1.0f;
            Vertex v;
            v.position = {0, float(r * std::cos(a)), float(r * std::sin(a))};
            v.normal = {1, 0, 0};
            v.uv = {float(i) / segments, float(k)};
            m.vertices.push_back(v);
        }
    }
    for (int i = 0; i < segments; ++i) {
        const uint16_t a = uint16_t(2 * i), b = uint16_t(a + 1), c = uint16_t(a + 2), d = uint16_t(a + 3);
        m.faces.push_back({a, c, d, 0});
        m.faces.push_back({a, d, b, 0});
    }
    return m;
}

// A closed shell around the origin made to be seen from inside: every face turned so that its
// normal (b - a) x (c - a), by which the engine culls, points to the centre, whatever the
// winding it came with, and the vertex normals turned inward for the lighting.
Mesh inside_out(Mesh m)
{
    for (Face& f : m.faces) {
        const auto& a = m.vertices[f.a].position;
        const auto& b = m.vertices[f.b].position;
        const auto& c = m.vertices[f.c].position;
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        if (n[0] * a[0] + n[1] * a[1] + n[2] * a[2] > 0) std::swap(f.b, f.c);
    }
    for (Vertex& v : m.vertices)
        for (float& n : v.normal) n = -n;
    return m;
}

// ---- galaxy scene ----

// Planet surfaces by kind 1..8: base colours of the bands and of the poles.
// clang-format off
const double PLANET_COLOURS[8][6] = {
    {60, 120, 200, 230, 240, 250}, // ocean
    {170, 120, 70, 220, 200, 170}, // desert
    {70, 140, 60, 230, 240, 235},  // jungle
    {200, 220, 240, 250, 250, 255}, // ice
    {120, 110, 100, 170, 160, 150}, // rock
    {200, 80, 40, 250, 200, 90},   // volcanic
    {150, 160, 110, 210, 210, 190}, // steppe
    {140, 90, 160, 210, 180, 230}, // gas
};
// clang-format on

void write_planet_textures(const mkdata::Output& out)
{
    for (int k = 0; k < 8; ++k) {
        const double* c = PLANET_COLOURS[k];
        write_texture(out, "starmap/p" + std::to_string(k + 1) + ".bmp", 64, [c, k](int x, int y, int size) {
            const double lat = double(y) / size;
            const double band = std::sin(lat * (9 + 3 * k) + std::sin(x * 0.2 + k) * 0.8);
            if (lat < 0.07 || lat > 0.93) return rgb(c[3], c[4], c[5]);
            const double f = 0.75 + 0.25 * band;
            return rgb(c[0] * f, c[1] * f, c[2] * f);
        });
        // Star glow of the planet systems of this kind: a white core in a tinted halo.
        write_texture(out, "starmap/n" + std::to_string(k + 1) + ".bmp", 32, [c](int x, int y, int size) {
            const double r = radius_at(x, y, size), core = std::pow(std::fmax(0, 1 - r * 3), 2);
            const double halo = std::pow(std::fmax(0, 1 - r), 3);
            return rgb(255 * core + c[0] * halo, 255 * core + c[1] * halo, 255 * core + c[2] * halo);
        });
    }
}

void write_scene_textures(const mkdata::Output& out)
{
    write_planet_textures(out);
    // Clouds and dust are large additive sprites piled on one another: faint, so that the pile
    // tints the map instead of burning it white (the dithered target keeps faint sums), soft to
    // the rim so that no sprite shows an edge, and ragged so that the pile reads as gas.
    write_texture(out, "starmap/felho2.bmp", 64, [](int x, int y, int size) {
        const double r = radius_at(x, y, size);
        const double u = double(x) / size * 6.283, v = double(y) / size * 6.283;
        const double billow = 0.75 + 0.15 * std::sin(2 * u + std::sin(3 * v)) + 0.1 * std::cos(5 * v - 2 * u);
        const double f = std::pow(std::fmax(0, 1 - r * r), 2.5) * billow;
        return rgb(28 * f, 28 * f, 32 * f);
    });
    write_texture(out, "starmap/felho3.bmp", 64, [](int x, int y, int size) {
        const double r = radius_at(x, y, size);
        const double u = double(x) / size * 6.283, v = double(y) / size * 6.283;
        const double wisp = 0.55 + 0.25 * std::sin(3 * u + 2 * std::sin(2 * v)) * std::cos(2 * v - u) +
                            0.2 * std::sin(7 * u + 5 * v + std::sin(4 * u));
        const double f = std::pow(std::fmax(0, 1 - r * r), 3) * wisp;
        return rgb(34 * f, 33 * f, 38 * f);
    });
    write_texture(out, "starmap/select.bmp", 32, [](int x, int y, int size) {
        const double r = radius_at(x, y, size), f = std::fmax(0, 1 - std::fabs(r - 0.7) * 5);
        return rgb(255 * f, 255 * f, 255 * f);
    });
    write_texture(out, "starmap/radar.bmp", 64, [](int x, int y, int size) {
        const double r = radius_at(x, y, size);
        const double f = r > 1 ? 0 : 0.25 + 0.75 * std::pow(r, 6);
        return rgb(40 * f, 120 * f, 90 * f);
    });
    write_texture(out, "starmap/wormhole.bmp", 64, [](int x, int y, int size) {
        const double dx = (x + 0.5) / size * 2 - 1, dy = (y + 0.5) / size * 2 - 1, r = std::sqrt(dx * dx + dy * dy);
        const double spiral = 0.5 + 0.5 * std::sin(std::atan2(dy, dx) * 3 + r * 12);
        const double f = std::fmax(0, 1 - r) * spiral;
        return rgb(180 * f, 120 * f, 255 * f);
    });
    // A control-panel button's lamp: amber, brightest in the middle, never black (it covers
    // the button's face).
    write_texture(out, "starmap/lamp.bmp", 32, [](int x, int y, int size) {
        const double f = 1 - 0.5 * std::fmin(1, radius_at(x, y, size));
        return rgb(255 * f, 190 * f, 70 * f);
    });
    write_texture(out, "starmap/bermuda.bmp", 64, [](int x, int y, int size) {
        const double f = 0.5 + 0.5 * std::sin(x * 0.4 + y * 0.15);
        return rgb(160 * f, 160 * f, 170 * f);
    });
    // Arrow shaft: bright along its middle line; head: a filled triangle tip at v = 1.
    write_texture(out, "starmap/nyilszar.bmp", 32, [](int x, int, int size) {
        const double u = (x + 0.5) / size * 2 - 1, f = std::fmax(0, 1 - u * u);
        return rgb(255 * f, 255 * f, 255 * f);
    });
    write_texture(out, "starmap/nyilhegy.bmp", 32, [](int x, int y, int size) {
        const double u = (x + 0.5) / size * 2 - 1, v = (y + 0.5) / size;
        return std::fabs(u) <= 1 - v ? rgb(255, 255, 255) : 0u;
    });
    write_texture(out, "starmap/clouds.bmp", 64, [](int x, int y, int) {
        const double f = 0.5 + 0.25 * std::sin(x * 0.35) + 0.25 * std::sin(y * 0.5 + x * 0.1);
        return rgb(255 * f, 255 * f, 255 * f);
    });
    write_texture(out, "starmap/nebula.bmp", 64, [](int x, int y, int) {
        const double f = 0.5 + 0.25 * std::sin(x * 0.19 + 1) + 0.25 * std::sin(y * 0.23 + x * 0.07);
        return rgb(30 * f, 12 * f, 45 * f);
    });
    write_texture(out, "starmap/ring.bmp", 32, [](int, int y, int size) {
        const double f = 0.3 + 0.7 * (double(y) / size);
        return rgb(40 * f, 160 * f, 120 * f);
    });
    write_texture(out, "starmap/panel.bmp", 64, [](int x, int y, int size) {
        const bool edge = x < 2 || y < 2 || x >= size - 2 || y >= size - 2;
        return edge ? rgb(80, 170, 230) : rgb(10, 40 + y / 2, 70 + y);
    });
    const double bars[3][3] = {{40, 200, 90}, {230, 180, 40}, {220, 60, 50}};
    const char* bar_names[3] = {"gyart_gr.bmp", "gyart_gr_2.bmp", "gyart_gr_3.bmp"};
    for (int i = 0; i < 3; ++i) {
        const double* c = bars[i];
        write_texture(out, std::string("starmap/") + bar_names[i], 32, [c](int, int y, int size) {
            const double f = 0.6 + 0.4 * std::sin(double(y) / size * PI);
            return rgb(c[0] * f, c[1] * f, c[2] * f);
        });
    }
    // The production panel's backing: the dark blue of the game's panels inside a lighter rim.
    write_texture(out, "starmap/gyart_bk.bmp", 64, [](int x, int y, int size) {
        const bool rim = x < 1 || y < 1 || x >= size - 1 || y >= size - 1;
        return rim ? rgb(0, 90, 130) : rgb(0, 30 + y / 4, 54 + y / 3);
    });
    write_texture(out, "design/screen/dt.bmp", 64,
                  [](int x, int y, int) { return (x / 8 + y / 8) % 2 ? rgb(20, 50, 80) : rgb(30, 70, 110); });
}

void write_planets(const mkdata::Output& out)
{
    for (int k = 0; k < 8; ++k) {
        const std::string name = "b" + std::to_string(k) + "0";
        write_package(out, "starmap", name + ".xv",
                      {{name + ".xvb", encode(container({box("globe")}))},
                       {name + "-globe.xvo", encode(sphere_mesh(20, 10, "surface"))},
                       material(name + "-surface.xvm", "p" + std::to_string(k + 1) + ".bmp")});
    }
    write_package(out, "starmap", "felhoo_0.xv",
                  {{"felhoo_0.xvb", encode(container({box("shell")}))},
                   {"felhoo_0-shell.xvo", encode(sphere_mesh(16, 8, "clouds"))},
                   material("felhoo_0-clouds.xvm", "clouds.bmp", 0.5f)});
}

// The nebula sphere: two shells (each a container whose box 0 carries a light) and four
// nebula veils that drift through 16 animation keys.
void write_nebula_sphere(const mkdata::Output& out)
{
    constexpr int KEYS = 16;
    Container c = container({box("shell_a"), box("shell_b", {0, 0, 0}, diagonal(0.9f, 0.9f, 0.9f)),
                             box("veil_1", {0.3f, 0.4f, 0}, diagonal(0.5f, 0.5f, 0.5f)),
                             box("veil_2", {-0.3f, -0.4f, 0.2f}, diagonal(0.5f, 0.5f, 0.5f)),
                             box("veil_3", {0.2f, 0, -0.5f}, diagonal(0.4f, 0.4f, 0.4f)),
                             box("veil_4", {-0.2f, 0.2f, 0.5f}, diagonal(0.4f, 0.4f, 0.4f))});
    c.hanyframe = KEYS;
    for (int f = 0; f < KEYS; ++f)
        for (size_t b = 0; b < c.boxes.size(); ++b) {
            Key k;
            const double a = 2 * PI * f / KEYS + double(b);
            const float drift = b >= 2 ? 0.03f : 0.0f;
            k.first = c.boxes[b].base;
            k.position = {c.boxes[b].position[0] + float(drift * std::cos(a)),
                          c.boxes[b].position[1] + float(drift * std::sin(a)), c.boxes[b].position[2]};
            c.keys.push_back(k);
        }
    Container shell = container({box("sky")});
    Container shell_b = container({box("haze")});
    write_package(out, "starmap", "gomb.xv",
                  {{"gomb.xvb", encode(c)},
                   {"gomb-shell_a.xvb", encode(shell)},
                   {"gomb-shell_b.xvb", encode(shell_b)},
                   {"gomb-sky.xvo", encode(inside_out(sphere_mesh(24, 12, "nebula")))},
                   {"gomb-haze.xvo", encode(inside_out(sphere_mesh(16, 8, "nebula")))},
                   {"gomb-veil_1.xvo", encode(quad_mesh("veil"))},
                   {"gomb-veil_2.xvo", encode(quad_mesh("veil"))},
                   {"gomb-veil_3.xvo", encode(quad_mesh("veil"))},
                   {"gomb-veil_4.xvo", encode(quad_mesh("veil"))},
                   material("gomb-nebula.xvm", "nebula.bmp"),
                   material("gomb-veil.xvm", "felho3.bmp", 0.6f)});
}

void write_range_rings(const mkdata::Output& out)
{
    for (const char* name : {"rrange", "rrang2"}) {
        const std::string n = name;
        write_package(out, "starmap", n + ".xv",
                      {{n + ".xvb", encode(container({box("band")}))},
                       {n + "-band.xvo", encode(ring_mesh(48, n == "rrange" ? 0.94f : 0.9f, "ring"))},
                       material(n + "-ring.xvm", "ring.bmp", 0.1f)});
    }
}

// The production panel, placed in view space in front of the galaxy: a backing and 32 slot
// boxes "Group08" to "Group39" in two side columns of two (the two production lines), eight
// rows each, numbered as the star map binds them; each slot is a container whose box 0 is the
// slot's tile. Keys 0 to 12 slide the slots in from the screen's sides, 13 to 17 hold them,
// 18 to 30 slide them out again. Coordinates are in units of the placed size. A key moves a box
// by its difference from key 0, so each slot stands where key 0 has it: off the screen.
void write_production_panel(const mkdata::Output& out)
{
    constexpr int KEYS = 31;
    constexpr float SLIDE = 0.35f; // from the place to beyond the screen's side
    std::vector<Box> boxes = {box("backing", {0, 0.07f, 0.01f}, diagonal(0.45f, 0.2f, 1))};
    std::vector<std::array<float, 3>> places = {{0, 0.07f, 0.01f}};
    std::vector<Item> items;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 4; ++column) {
            const int number = 8 + 8 * (row % 4) + 4 * (row / 4) + (column ^ 1);
            char name[16];
            std::snprintf(name, sizeof name, "Group%02d", number);
            const float side = column < 2 ? -1.0f : 1.0f;
            const float inner = (column == 1 || column == 2) ? 0.0f : 1.0f;
            const std::array<float, 3> at = {side * (0.33f + 0.06f * inner), -0.09f + 0.045f * float(row), 0};
            boxes.push_back(box(name, {at[0] + side * SLIDE, at[1], at[2]}));
            places.push_back(at);
            const std::string tile = std::string("tile") + (name + 5);
            items.push_back({std::string("gyartas-") + name + ".xvb",
                             encode(container({box(tile, {0, 0, 0}, diagonal(0.028f, 0.018f, 1))}))});
            items.push_back({"gyartas-" + tile + ".xvo", encode(screen_plate_mesh("slot"))});
        }
    Container c = container(boxes);
    c.hanyframe = KEYS;
    for (int f = 0; f < KEYS; ++f) {
        // How far out of place the slots are: 1 beyond the screen's side, 0 in place.
        const double t = f <= 12 ? 1 - f / 12.0 : (f <= 17 ? 0 : (f - 17) / 13.0);
        for (size_t b = 0; b < boxes.size(); ++b) {
            Key k;
            k.first = boxes[b].base;
            k.position = places[b];
            if (b > 0) k.position[0] += float((places[b][0] < 0 ? -1 : 1) * SLIDE * t);
            // The backing folds up into the panel's middle as the slots leave: the closed
            // panel (the last key, where closing stops) leaves nothing in front of the map.
            if (b == 0) k.first = diagonal(float(0.45 * std::max(1 - t, 0.002)), float(0.2 * std::max(1 - t, 0.002)), 1);
            c.keys.push_back(k);
        }
    }
    items.insert(items.begin(), {"gyartas.xvb", encode(c)});
    items.push_back({"gyartas-backing.xvo", encode(screen_plate_mesh("back"))});
    items.push_back(material("gyartas-slot.xvm", "panel.bmp"));
    items.push_back(material("gyartas-back.xvm", "gyart_bk.bmp", 0.35f));
    write_package(out, "starmap", "gyartas.xv", items);
}

// The control panel around the minimap at the bottom of the view: six buttons, sub-boxes 0 to
// 5 in the order the camera zones press them (zoom, reset view, turn -, tilt, fit to known
// planets, turn +), three left and three right of the minimap, then a frame of four bars. Over
// keys 0 to 10 a button sinks into the panel and its lamp, a glowing face in front of its cap,
// grows from nothing to the whole face: a screen shows a pressed button's light as its key.
void write_control_panel(const mkdata::Output& out)
{
    constexpr int KEYS = 11;
    const Matrix button = diagonal(0.04f, 0.04f, 0.02f);
    std::vector<Box> boxes = {box("zoom", {-0.4f, -0.15f, 0}, button),
                              box("reset", {0.4f, 0.15f, 0}, button),
                              box("turn_minus", {-0.4f, 0, 0}, button),
                              box("tilt", {-0.4f, 0.15f, 0}, button),
                              box("fit", {0.4f, -0.15f, 0}, button),
                              box("turn_plus", {0.4f, 0, 0}, button),
                              box("bar_top", {0, -0.22f, 0}, diagonal(0.31f, 0.015f, 0.01f)),
                              box("bar_bottom", {0, 0.22f, 0}, diagonal(0.31f, 0.015f, 0.01f)),
                              box("bar_left", {-0.3f, 0, 0}, diagonal(0.015f, 0.22f, 0.01f)),
                              box("bar_right", {0.3f, 0, 0}, diagonal(0.015f, 0.22f, 0.01f))};
    constexpr size_t BUTTONS = 6;
    Container c = container(boxes);
    c.hanyframe = KEYS;
    for (int f = 0; f < KEYS; ++f)
        for (size_t i = 0; i < boxes.size(); ++i) {
            Key k;
            k.first = boxes[i].base;
            k.position = boxes[i].position;
            if (i < BUTTONS) k.position[2] -= 0.002f * float(f);
            c.keys.push_back(k);
        }
    // A button: its cap, a cube, and the lamp on the cap's face towards the viewer (+z).
    const std::array<float, 3> lamp_at = {0, 0, 1.05f};
    Container cap = container({box("cap"), box("lamp", lamp_at, diagonal(0, 0, 1))});
    cap.hanyframe = KEYS;
    for (int f = 0; f < KEYS; ++f) {
        const float lit = 0.85f * float(f) / float(KEYS - 1);
        cap.keys.push_back({});
        Key lamp;
        lamp.first = diagonal(lit, lit, 1);
        lamp.position = lamp_at;
        cap.keys.push_back(lamp);
    }
    std::vector<Item> items = {{"kezel.xvb", encode(c)}};
    for (size_t i = 0; i < boxes.size(); ++i)
        items.push_back(i < BUTTONS ? Item{"kezel-" + boxes[i].name + ".xvb", encode(cap)}
                                    : Item{"kezel-" + boxes[i].name + ".xvo", encode(cube_mesh("metal"))});
    items.push_back({"kezel-cap.xvo", encode(cube_mesh("button"))});
    items.push_back({"kezel-lamp.xvo", encode(screen_plate_mesh("lamp"))});
    items.push_back(material("kezel-metal.xvm", "panel.bmp"));
    items.push_back(material("kezel-button.xvm", "bermuda.bmp"));
    // The lamp glows by itself (its second texture is added at full strength), whatever the
    // panel's lights.
    items.push_back({"kezel-lamp.xvm", encode(Material{"", mkdata::texture_name("lamp.bmp"), "lamp.bmp", 0})});
    write_package(out, "starmap", "kezel.xv", items);
}

// ---- fleets and units by hull class ----

// A hull: a long body, a bridge, two wings and an engine glow; proportions by hull class,
// the whole drawn at `scale`. Every screen turns hulls the same way: nose along +y, top along
// +z, wings along x.
void write_hull(const mkdata::Output& out, const std::string& folder, const std::string& name, float length, float span,
                const std::string& texture, float scale = 1)
{
    const float k = scale;
    write_package(
        out, folder, name + ".xv",
        {{name + ".xvb",
          encode(container(
              {box("hull", {0, 0, 0}, diagonal(k * 0.7f, k * length, k * 0.5f)),
               box("bridge", {0, k * length * 0.4f, k * 0.6f}, diagonal(k * 0.4f, k * 0.6f, k * 0.35f)),
               box("wing_l", {-k * span, -k * length * 0.2f, 0}, diagonal(k * span * 0.6f, k * length * 0.4f, k * 0.1f)),
               box("wing_r", {k * span, -k * length * 0.2f, 0}, diagonal(k * span * 0.6f, k * length * 0.4f, k * 0.1f)),
               box("engine", {0, -k * (length + 0.3f), 0}, diagonal(k * 0.4f, k * 0.3f, k * 0.4f))},
              {1024, 1024, 1024}))},
         {name + "-hull.xvo", encode(cube_mesh("plating"))},
         {name + "-bridge.xvo", encode(cube_mesh("plating"))},
         {name + "-wing_l.xvo", encode(cube_mesh("plating"))},
         {name + "-wing_r.xvo", encode(cube_mesh("plating"))},
         {name + "-engine.xvo", encode(cube_mesh("engine"))},
         material(name + "-plating.xvm", texture),
         material(name + "-engine.xvm", "engine.bmp", 0.25f)});
}

// A station: a core, a ring of four pods about its axis (+z, a hull's top); the heavy station
// has a second, wider ring. Its
// largest extent is one unit of the 1024-unit container, so that every screen draws it at the
// size it asks for (the battle's model rows, the planet panel, the research ball).
void write_station(const mkdata::Output& out, const std::string& name, float ring, bool heavy)
{
    constexpr float CORE = 1.2f, POD = 0.5f;
    // The outer ring's pods stand on the diagonals.
    const float outer = ring * 1.5f;
    const float k = 1 / std::max({CORE, ring + POD, heavy ? float(outer * std::cos(PI / 4)) + POD : 0});
    std::vector<Box> boxes = {box("core", {0, 0, 0}, diagonal(k * CORE, k * CORE, k * CORE))};
    std::vector<Item> items;
    for (int i = 0; i < (heavy ? 8 : 4); ++i) {
        const double a = PI / 2 * i + (i >= 4 ? PI / 4 : 0);
        const float r = k * (i >= 4 ? outer : ring);
        const std::string pod = "pod" + std::to_string(i);
        boxes.push_back(box(pod, {float(r * std::cos(a)), float(r * std::sin(a)), 0}, diagonal(k * POD, k * POD, k * POD)));
        items.push_back({name + "-" + pod + ".xvo", encode(cube_mesh("plating"))});
    }
    items.insert(items.begin(), {name + ".xvb", encode(container(boxes, {1024, 1024, 1024}))});
    items.push_back({name + "-core.xvo", encode(sphere_mesh(12, 6, "plating"))});
    items.push_back(material(name + "-plating.xvm", "station.bmp"));
    write_package(out, "talalmanyok", name + ".xv", items);
}

void write_fleet_models(const mkdata::Output& out)
{
    // Space war hulls with a race digit: corvettes, frigates, cruisers and flagships of races
    // 1 to 8 (the race flag of the star map is the race's flagship).
    // Hulls are drawn at a third of their proportions' units: the production panel's head item
    // (size 0.375 at depth 1600) and the list rows then show them whole. The flagships are also
    // the race flag in the star map's corner and the ships that pass the main menu's camera:
    // smaller still, they leave the fleet box and the ring readable.
    constexpr float HULL = 1.0f / 3;
    const struct {
        const char* base;
        float length, span, scale;
    } classes[4] = {{"romb", 2, 1.2f, HULL}, {"freg", 2.6f, 1.4f, HULL}, {"cirk", 3.4f, 1.6f, HULL},
                    {"flag", 4.2f, 2.2f, 0.2f}};
    for (const auto& c : classes)
        for (int race = 1; race <= 8; ++race)
            write_hull(out, "spacewar", c.base + std::to_string(race) + "0", c.length, c.span,
                       "race" + std::to_string(race) + ".bmp", c.scale);
    write_hull(out, "spacewar", "fenkt", 2.2f, 2.5f, "race1.bmp", HULL);
    write_hull(out, "spacewar", "kolonizalo", 3, 0.8f, "race3.bmp", HULL);
    write_hull(out, "spacewar", "terra2", 3, 1.0f, "race4.bmp", HULL);
    for (int k = 1; k <= 4; ++k)
        write_hull(out, "talalmanyok", "vad" + std::to_string(k), 1, 1.3f, "fighter.bmp", HULL);
    write_station(out, "ur_kurbazis", 2.2f, false);
    write_station(out, "ur_urbazis", 3, false);
    write_station(out, "ur_nehezur", 3, true);
    write_station(out, "ur_murbazis", 2.5f, true);
    for (int race = 1; race <= 8; ++race) {
        const double hue = race * 0.785;
        write_texture(out, "spacewar/race" + std::to_string(race) + ".bmp", 64, [hue](int x, int y, int size) {
            const int plate = size / 4;
            const bool seam = x % plate == 0 || y % plate == 0;
            const double v = seam ? 0.45 : 0.85;
            return rgb(v * (150 + 90 * std::sin(hue)), v * (150 + 90 * std::sin(hue + 2.1)),
                       v * (150 + 90 * std::sin(hue + 4.2)));
        });
    }
    write_texture(out, "spacewar/engine.bmp", 32, glow(255, 200, 140, 1.5));
    write_texture(out, "talalmanyok/engine.bmp", 32, glow(255, 200, 140, 1.5));
    write_texture(out, "talalmanyok/fighter.bmp", 32,
                  [](int x, int y, int) { return (x + y) % 8 < 4 ? rgb(170, 170, 180) : rgb(120, 120, 135); });
    write_texture(out, "talalmanyok/station.bmp", 64, [](int x, int y, int size) {
        const bool window = (x % 8 == 3) && (y % 6 == 2);
        return window ? rgb(255, 230, 150) : rgb(110 + 30 * (y * 3 / size), 115, 125);
    });

    // Ground units: a body and a turret, textured per empire colour.
    const char* units[5] = {"kerekes", "kozepes", "lebego", "lanctalp", "aknarako"};
    const char* textures[5] = {"kerekes", "kozep", "lebeg", "lanc", "aknarak"};
    for (int k = 0; k < 5; ++k) {
        const std::string n = units[k];
        write_package(out, "colony", n + ".xv",
                      {{n + ".xvb", encode(container({box("body", {0, 0, 0}, diagonal(1.4f, 0.5f, 0.9f)),
                                                      box("turret", {0, 0.6f, 0}, diagonal(0.5f, 0.3f, 0.5f))},
                                                     {1024, 1024, 1024}))},
                       {n + "-body.xvo", encode(cube_mesh("armour"))},
                       {n + "-turret.xvo", encode(cube_mesh("armour"))},
                       // The screens put the owner's colours on; until then a plain plating.
                       material(n + "-armour.xvm", "unit.bmp")});
        for (int e = 1; e <= 10; ++e) {
            const double hue = e * 0.63 + k;
            write_texture(out, std::string("colony/tankok/") + textures[k] + std::to_string(e) + ".bmp", 32,
                          [hue](int x, int y, int) {
                              const double v = ((x / 4 + y / 4) % 2) ? 0.7 : 1.0;
                              return rgb(v * (130 + 100 * std::sin(hue)), v * (130 + 100 * std::sin(hue + 2.1)),
                                         v * (130 + 100 * std::sin(hue + 4.2)));
                          });
        }
    }

    write_texture(out, "colony/unit.bmp", 32, [](int x, int y, int) {
        const double v = ((x / 4 + y / 4) % 2) ? 0.7 : 1.0;
        return rgb(v * 150, v * 150, v * 140);
    });

    // The planet information model: one turning globe whose box 0 takes the planet's texture.
    write_package(out, "info", "bolygo_1.xv",
                  {{"bolygo_1.xvb", encode(container({box("globe")}))},
                   {"bolygo_1-globe.xvo", encode(sphere_mesh(24, 12, "surface"))},
                   material("bolygo_1-surface.xvm", "globe.bmp")});
    write_texture(out, "info/globe.bmp", 32, [](int, int y, int) { return rgb(60, 100 + y * 3, 160); });
}

// ---- pictures ----

struct Picture {
    int width, height;
    std::vector<uint32_t> px;
    Picture(int w, int h) : width(w), height(h), px(size_t(w) * size_t(h), 0) {}
    void set(int x, int y, uint32_t c)
    {
        if (x >= 0 && y >= 0 && x < width && y < height) px[size_t(y) * size_t(width) + size_t(x)] = c;
    }
    void write(const mkdata::Output& out, const std::string& name) const
    {
        mkdata::write_bmp(out, name, width, height, px);
    }
};

// Empire colours of the markers, owners 1 to 16.
uint32_t owner_colour(int owner)
{
    const double h = owner * 0.39;
    return rgb(140 + 110 * std::sin(h), 140 + 110 * std::sin(h + 2.1), 140 + 110 * std::sin(h + 4.2));
}

void diamond(Picture& pic, int x0, int y0, int w, int h, uint32_t colour)
{
    const int cx = x0 + w / 2, cy = y0 + h / 2;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const double d = std::fabs(double(x - cx)) / (w / 2.0) + std::fabs(double(y - cy)) / (h / 2.0);
            if (d <= 1 && d >= 0.55)
                pic.set(x, y, colour);
            else if (d < 0.25)
                pic.set(x, y, 0xffffff);
        }
}

// The marker sheet "KIJELOL.BMP" of the star map's sprite table (see the table in the star
// map): fleet markers by owner and the meteor at (0, 0) 28x20 each, the small markers at
// (0, 24) 14x10, four virus frames at (0, 40) 26x26 and four special ship frames at (120, 40)
// 30x26. Black is the colour key.
Picture marker_sheet()
{
    Picture pic(640, 480);
    for (int owner = 1; owner <= 16; ++owner) {
        diamond(pic, (owner - 1) * 28, 0, 28, 20, owner_colour(owner));
        diamond(pic, (owner - 1) * 14, 24, 14, 10, owner_colour(owner));
    }
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 28; ++x) {
            const double dx = (x - 10) / 8.0, dy = (y - 10) / 8.0;
            if (dx * dx + dy * dy < 1)
                pic.set(16 * 28 + x, y, rgb(150, 110, 80));
            else if (x > 16 && std::abs(y - 10 + (x - 16) / 3) < 2)
                pic.set(16 * 28 + x, y, rgb(255, 190, 90));
        }
    for (int f = 0; f < 4; ++f)
        for (int y = 0; y < 26; ++y)
            for (int x = 0; x < 26; ++x) {
                const double dx = x - 12.5, dy = y - 12.5, r = std::sqrt(dx * dx + dy * dy);
                const double a = std::atan2(dy, dx) + f * PI / 8;
                if (r < 12 && r > 8 && std::sin(a * 6) > 0.3) pic.set(f * 28 + x, 40 + y, rgb(90, 230, 60));
                const double s = std::fabs(r - 6 - f * 1.5);
                if (s < 1) pic.set(120 + f * 32 + x, 40 + y, rgb(255, 240, 120));
            }
    return pic;
}

// A panel picture of the star map: a dark blue plate with a lighter frame.
Picture panel_picture(int shade)
{
    Picture pic(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const bool frame = x % 160 < 2 || y % 120 < 2;
            pic.set(x, y, frame ? rgb(70, 140, 200) : rgb(8, 20 + shade, 40 + shade + y / 24));
        }
    return pic;
}

} // namespace

MKDATA_WRITER("star map models and pictures", 180)
{
    write_scene_textures(out);
    write_planets(out);
    write_nebula_sphere(out);
    write_range_rings(out);
    write_production_panel(out);
    write_control_panel(out);
    write_fleet_models(out);
    marker_sheet().write(out, "screen/KIJELOL.BMP");
    panel_picture(20).write(out, "screen/STAR_PL2.BMP");
}
