// The planet surface view's models and textures, all our own: the skies, one terrain model per
// catalogue entry made from its map (ground, trees, lakes or lava), the base plate, the
// buildings of the building view table, the road pieces and the markers.
//
// Surface models are turned by a quarter turn when they are placed, so they are written with
// the world's height axis (which grows downwards) along their third axis, negated, the world
// x along their second and the world y along their first.
#include "archives.h"
#include "mkdata.h"
#include "model_parts.h"

#include "surface/building_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace xvwrite;
using mkdata::box;
using mkdata::container;

void write_package(const mkdata::Output& out, const std::string& file, const std::vector<Item>& items)
{
    const std::vector<uint8_t> bytes = package(items);
    out.write_file("vector/colony/" + file, bytes.data(), bytes.size());
}

using mkdata::rgb;

template <class F>
void write_texture(const mkdata::Output& out, const std::string& path, int size, F pixel)
{
    mkdata::write_generated_bmp(out, "textures/colony/" + path, size, size, [&](int x, int y) { return pixel(x, y); });
}

// A vertex at world (height, x, y), divided by `unit`.
Vertex at(double h, double x, double y, double unit, float u = 0, float v = 0)
{
    Vertex r;
    r.position = {float(y / unit), float(x / unit), float(-h / unit)};
    r.normal = {0, 0, 1};
    r.uv = {u, v};
    return r;
}

// Both windings, so the face shows from either side.
void two_sided(Mesh& m, uint16_t a, uint16_t b, uint16_t c, uint16_t material = 0)
{
    m.faces.push_back({a, b, c, material});
    m.faces.push_back({a, c, b, material});
}

// A flat rectangle at height h over [x0, x1] x [y0, y1].
Mesh plate(double h, double x0, double x1, double y0, double y1, double unit, const std::string& mat, float repeat = 1)
{
    Mesh m;
    m.materials = {mat};
    m.vertices = {at(h, x0, y0, unit, 0, 0), at(h, x1, y0, unit, repeat, 0), at(h, x1, y1, unit, repeat, repeat),
                  at(h, x0, y1, unit, 0, repeat)};
    two_sided(m, 0, 1, 2);
    two_sided(m, 0, 2, 3);
    return m;
}

// A box from height h0 (the ground) up to h1 over the rectangle.
Mesh block(double h0, double h1, double x0, double x1, double y0, double y1, double unit, const std::string& mat)
{
    Mesh m;
    m.materials = {mat};
    const double xs[2] = {x0, x1}, ys[2] = {y0, y1}, hs[2] = {h0, h1};
    for (int k = 0; k < 8; ++k)
        m.vertices.push_back(at(hs[k >> 2], xs[k & 1], ys[(k >> 1) & 1], unit, float(k & 1), float(k >> 2)));
    const uint16_t quads[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        two_sided(m, q[0], q[1], q[2]);
        two_sided(m, q[0], q[2], q[3]);
    }
    return m;
}

// A cone (tree, chimney top) standing on height h0, tip at h1.
Mesh cone(double h0, double h1, double x, double y, double radius, double unit, const std::string& mat, int sides = 6)
{
    Mesh m;
    m.materials = {mat};
    m.vertices.push_back(at(h1, x, y, unit, 0.5f, 0));
    for (int k = 0; k < sides; ++k) {
        const double a = 6.2831853 * k / sides;
        m.vertices.push_back(at(h0, x + radius * std::cos(a), y + radius * std::sin(a), unit, float(k) / sides, 1));
    }
    for (int k = 0; k < sides; ++k) two_sided(m, 0, uint16_t(1 + k), uint16_t(1 + (k + 1) % sides));
    return m;
}

void append(Mesh& into, const Mesh& part)
{
    const auto base = uint16_t(into.vertices.size());
    into.vertices.insert(into.vertices.end(), part.vertices.begin(), part.vertices.end());
    for (Face f : part.faces) {
        f.a = uint16_t(f.a + base), f.b = uint16_t(f.b + base), f.c = uint16_t(f.c + base);
        into.faces.push_back(f);
    }
}

// ---- the terrain ----

// The map file's layout, as the catalogue writer made it.
struct MapData {
    const uint8_t* placement;
    const uint8_t* path;
    const int16_t* heights;
    float height_offset;
};

double sample_height(const int16_t* heights, int i, int j) { return heights[j * 50 + i] / 16.0 - 700; }
double grid_x(double u) { return (49 - u) / 49 * 8192 - 4096; }
double grid_y(double v) { return v / 49 * 8192 - 4096; }
// The terrain model is written at a quarter of its size: the set-up scales it by 4.
constexpr double TERRAIN_UNIT = 4096;

bool blocked(const uint8_t* blocks, int bx, int by)
{
    if (bx < 0 || by < 0 || bx >= 50 || by >= 50) return true;
    return ((blocks[by * 13 + bx / 4] >> (2 * (bx % 4))) & 3) != 0;
}

// The height field: one vertex per sample, each cell cut along the diagonal from (i + 1, j)
// to (i, j + 1), as the terrain height reads it.
Mesh ground_mesh(const int16_t* heights)
{
    Mesh m;
    m.materials = {"ground"};
    for (int j = 0; j < 50; ++j)
        for (int i = 0; i < 50; ++i)
            m.vertices.push_back(
                at(sample_height(heights, i, j), grid_x(i), grid_y(j), TERRAIN_UNIT, float(i) / 4, float(j) / 4));
    for (int j = 0; j < 49; ++j)
        for (int i = 0; i < 49; ++i) {
            const auto a = uint16_t(j * 50 + i), b = uint16_t(a + 1), c = uint16_t(a + 50), d = uint16_t(a + 51);
            two_sided(m, a, b, c);
            two_sided(m, d, c, b);
        }
    return m;
}

// The lake: the blocks closed to both paths and building that are no ridge (whose cells are
// steep), under one level just over their highest ground.
struct Lake {
    int bx0 = 50, by0 = 50, bx1 = -1, by1 = -1;
    double level = 0; // height axis: smaller is higher
};

Lake find_lake(const MapData& m)
{
    Lake l;
    double top = 1e9;
    for (int by = 0; by < 50; ++by)
        for (int bx = 0; bx < 50; ++bx) {
            if (!blocked(m.placement, bx, by) || !blocked(m.path, bx, by)) continue;
            // The ridge runs the whole height of the map; the lake is a small patch.
            if (blocked(m.placement, bx, 0) && blocked(m.placement, bx, 49)) continue;
            l.bx0 = std::min(l.bx0, bx), l.by0 = std::min(l.by0, by);
            l.bx1 = std::max(l.bx1, bx), l.by1 = std::max(l.by1, by);
        }
    if (l.bx1 < 0) return l;
    for (int j = l.by0; j <= l.by1 + 1 && j < 50; ++j)
        for (int i = l.bx0; i <= l.bx1 + 1 && i < 50; ++i) top = std::min(top, sample_height(m.heights, i, j));
    l.level = top - 4;
    return l;
}

Mesh lake_plate(const Lake& l, double lift, const std::string& mat)
{
    // Eight by eight vertices so the shimmer has something to move.
    Mesh fine;
    fine.materials = {mat};
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            const double u = l.bx0 + (l.bx1 + 1 - l.bx0) * i / 7.0, v = l.by0 + (l.by1 + 1 - l.by0) * j / 7.0;
            fine.vertices.push_back(at(l.level - lift, grid_x(u), grid_y(v), TERRAIN_UNIT, float(i) / 2, float(j) / 2));
        }
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 7; ++i) {
            const auto a = uint16_t(j * 8 + i);
            two_sided(fine, a, uint16_t(a + 1), uint16_t(a + 8));
            two_sided(fine, uint16_t(a + 9), uint16_t(a + 8), uint16_t(a + 1));
        }
    return fine;
}

// Trees in clumps on open ground near the map's rim, clear of the ridge and the lake.
Mesh tree_mesh(const MapData& m, int entry)
{
    Mesh trees;
    trees.materials = {"tree"};
    uint32_t r = 12345u + uint32_t(entry) * 7919u;
    auto next = [&r] { return (r = r * 1103515245u + 12345u) >> 16 & 0x7fff; };
    for (int n = 0; n < 160; ++n) {
        const double u = 1 + next() % 4700 / 100.0, v = 1 + next() % 4700 / 100.0;
        const bool rim = u < 7 || u > 42 || v < 7 || v > 42;
        if (!rim || blocked(m.placement, int(u), int(v))) continue;
        const int i = int(u), j = int(v);
        const double h = std::max({sample_height(m.heights, i, j), sample_height(m.heights, i + 1, j),
                                   sample_height(m.heights, i, j + 1), sample_height(m.heights, i + 1, j + 1)});
        const double tall = 40 + next() % 30;
        append(trees, cone(h + 5, h - tall, grid_x(u), grid_y(v), 12 + next() % 6, TERRAIN_UNIT, "tree", 5));
    }
    return trees;
}

// A lava field where the lake would lie on the hot surface kinds.
bool lava_kind(int kind) { return kind == 3 || kind == 6; }

void write_terrain(const mkdata::Output& out, int entry, int kind, const MapData& m)
{
    const std::string n = "terrain" + std::to_string(entry);
    std::vector<Item> items;
    std::vector<Box> boxes = {box("tt")};
    items.push_back({n + "-tt.xvo", encode(ground_mesh(m.heights))});
    Mesh trees = tree_mesh(m, entry);
    if (!trees.faces.empty()) {
        boxes.push_back(box("fak"));
        items.push_back({n + "-fak.xvo", encode(trees)});
    }
    const Lake lake = find_lake(m);
    if (lake.bx1 >= 0 && lava_kind(kind)) {
        boxes.push_back(box("lava"));
        items.push_back({n + "-lava.xvo", encode(lake_plate(lake, 0, "lava"))});
    } else if (lake.bx1 >= 0) {
        boxes.push_back(box("tavak"));
        items.push_back({n + "-tavak.xvb", encode(container({box("tavak_a"), box("tavak_b")}, {1024, 1024, 1024}))});
        items.push_back({n + "-tavak_a.xvo", encode(lake_plate(lake, 0, "water"))});
        items.push_back({n + "-tavak_b.xvo", encode(lake_plate(lake, 1, "water"))});
        boxes.push_back(box("VIZ"));
        items.push_back({n + "-VIZ.xvo", encode(lake_plate(lake, -2, "deep"))});
    }
    items.insert(items.begin(), {n + ".xvb", encode(container(boxes, {1024, 1024, 1024}))});
    items.push_back(mkdata::material(n + "-ground.xvm", "tt.bmp"));
    items.push_back(mkdata::material(n + "-tree.xvm", "fa.bmp"));
    items.push_back(mkdata::material(n + "-water.xvm", "viz.bmp"));
    items.push_back(mkdata::material(n + "-deep.xvm", "viz.bmp"));
    items.push_back(mkdata::material(n + "-lava.xvm", "lava.bmp"));
    write_package(out, "terrainobj/" + n + ".xv", items);
}

// Ground colours per surface kind 1..8 (the folder number is the surface kind).
constexpr uint32_t GROUND[9] = {0x6a8a4a, 0x6a8a4a, 0xb09a6a, 0x8a8a90, 0x704030,
                                0xd8dde6, 0x5a7a3a, 0x905a3a, 0x7a6a8a};

void write_terrain_textures(const mkdata::Output& out)
{
    for (int k = 0; k <= 8; ++k) {
        const std::string dir = "terrainmap/" + std::to_string(k) + "/";
        const double r = GROUND[k] >> 16, g = GROUND[k] >> 8 & 255, b = GROUND[k] & 255;
        write_texture(out, dir + "tt.bmp", 64, [=](int x, int y) {
            const double n = 0.85 + 0.15 * std::sin(x * 0.7 + std::sin(y * 0.4) * 3) * std::cos(y * 0.5);
            return rgb(r * n, g * n, b * n);
        });
        write_texture(out, dir + "fa.bmp", 16, [=](int x, int y) {
            const double n = 0.7 + 0.3 * ((x * 7 + y * 3) % 5) / 4.0;
            return k == 5 ? rgb(200 * n, 210 * n, 215 * n) : rgb(40 * n, 95 * n, 35 * n);
        });
        write_texture(out, dir + "viz.bmp", 32,
                      [](int x, int y) { return rgb(40, 90 + 20 * std::sin(x * 0.5), 150 + 25 * std::cos(y * 0.4)); });
        write_texture(out, dir + "lava.bmp", 32, [](int x, int y) {
            const double n = 0.5 + 0.5 * std::sin(x * 0.6 + std::sin(y * 0.3) * 4);
            return rgb(180 + 75 * n, 60 + 120 * n * n, 20);
        });
    }
}

// ---- skies and the base plate ----

void write_sky(const mkdata::Output& out, const char* model, uint32_t top, uint32_t horizon)
{
    const std::string base(model, std::strlen(model) - 4); // without ".xvb"
    const std::string texture = base + ".bmp";
    std::string twin = texture;
    twin[0] = 'v';
    // One side only: the view draws the sky without back-face culling, so a second copy of each
    // face would only draw and blend every sky pixel twice. Turned to face inwards.
    Mesh dome = sphere_mesh(24, 12, "sky");
    for (auto& f : dome.faces) std::swap(f.b, f.c);
    write_package(out, base + ".xv",
                  {{model, encode(container({box("egbolt")}))},
                   {base + "-egbolt.xvo", encode(dome)},
                   mkdata::material(base + "-sky.xvm", texture)});
    auto mix = [](uint32_t a, uint32_t b, double t) {
        auto ch = [&](int s) { return (1 - t) * (a >> s & 255) + t * (b >> s & 255); };
        return rgb(ch(16), ch(8), ch(0));
    };
    write_texture(out, texture, 64, [=](int x, int y) {
        const double cloud = 0.08 * std::sin(x * 0.4 + std::sin(y * 0.7) * 2);
        return mix(top, horizon, std::clamp(std::fabs(y / 63.0 - 0.5) * 2 + cloud, 0.0, 1.0));
    });
    write_texture(out, twin, 32,
                  [=](int x, int y) { return mix(horizon, 0x204060, 0.5 + 0.2 * std::sin(x * 0.8 + y * 0.3)); });
}

// ---- buildings ----

// World units of one grid cell.
constexpr double CELL = 8192.0 * 100 / 2 / 99 / 99;

struct Style {
    double height; // in cells
    int shape;     // 0 hall, 1 tower, 2 dome, 3 stacks, 4 gun, 5 pad
};

Style style_of(int kind)
{
    switch (kind) {
    case 1: return {3.0, 2};
    case 10: return {0.4, 5};
    case 13:
    case 33: return {1.2, 3};
    case 28:
    case 29:
    case 30:
    case 31: return {2.0, 4};
    case 9:
    case 17:
    case 18:
    case 27:
    case 39:
    case 40:
    case 44:
    case 45: return {1.2, 1};
    case 46:
    case 47: return {4.0, 1};
    default: return {1.0 + (kind * 37 % 10) / 8.0, kind % 3 == 0 ? 3 : 0};
    }
}

// One building written in world units times 1000 / size, so the table's scale gives it its
// footprint; origin at the footprint's centre, base at height 0.
void write_building(const mkdata::Output& out, const std::string& model, int kind, bool full)
{
    const BuildingViewRow& row = BuildingViewTable[kind];
    const double unit = row.size / 1000.0;
    const double hx = row.width * CELL / 2 * 0.92, hy = row.depth * CELL / 2 * 0.92;
    const Style st = style_of(kind);
    const double top = -st.height * CELL * std::max(row.width, row.depth) / 3;
    const std::string base(model, 0, model.size() - 4);
    std::vector<Box> boxes;
    std::vector<Item> items;
    auto part = [&](const std::string& name, const Mesh& m) {
        boxes.push_back(box(name));
        items.push_back({base + "-" + name + ".xvo", encode(m)});
    };
    switch (st.shape) {
    case 2:
        part("body", block(0, top * 0.35, -hx, hx, -hy, hy, unit, "wall"));
        part("_A_dome", cone(top * 0.35, top, 0, 0, hx * 0.8, unit, "glass", 12));
        break;
    case 1: part("body", block(0, top, -hx * 0.5, hx * 0.5, -hy * 0.5, hy * 0.5, unit, "wall")); break;
    case 3:
        part("body", block(0, top * 0.5, -hx, hx, -hy, hy, unit, "wall"));
        part("kemeny", block(top * 0.5, top, -hx * 0.2, hx * 0.1, -hy * 0.2, hy * 0.1, unit, "roof"));
        part("fust1", block(top - 2, top - 4, -2, 2, -2, 2, unit, "roof"));
        break;
    case 4:
        part("body", block(0, top * 0.4, -hx, hx, -hy, hy, unit, "wall"));
        if (full) part("agyu", block(top * 0.4, top, -hx * 0.15, hx * 0.15, -hy * 0.9, hy * 0.15, unit, "roof"));
        break;
    // A pad: low, but with a height extent, so it has a base to rest on.
    case 5: part("body", block(0, -6, -hx, hx, -hy, hy, unit, "roof")); break;
    default:
        part("body", block(0, top * 0.7, -hx, hx, -hy, hy, unit, "wall"));
        part("+roof", block(top * 0.7, top, -hx * 0.7, hx * 0.7, -hy * 0.7, hy * 0.7, unit, "roof"));
        part("_A_ablak", block(top * 0.45, top * 0.55, -hx * 1.01, hx * 1.01, -hy * 0.6, hy * 0.6, unit, "glass"));
        break;
    }
    items.insert(items.begin(), {model, encode(container(boxes))});
    items.push_back(mkdata::material(base + "-wall.xvm", "epulet.bmp"));
    items.push_back(mkdata::material(base + "-roof.xvm", "teto.bmp"));
    items.push_back(mkdata::material(base + "-glass.xvm", "uveg.bmp"));
    write_package(out, base + ".xv", items);
}

// A road piece of n cells, long along the world y axis, one cell wide.
void write_road(const mkdata::Output& out, int n)
{
    const std::string base = "ut" + std::to_string(n);
    Mesh m = plate(0, -CELL * 0.45, CELL * 0.45, -CELL * n / 2, CELL * n / 2, 1, "road", float(n));
    write_package(out, base + ".xv",
                  {{base + ".xvb", encode(container({box("ut")}))},
                   {base + "-ut.xvo", encode(m)},
                   mkdata::material(base + "-road.xvm", "ut.bmp")});
}

// A marker over a building (lightning: no power; worker: no workers; cross: switched off),
// built upright from blocks; its texture a plain colour.
void write_marker(const mkdata::Output& out, const std::string& base, const Mesh& m, std::string texture = "")
{
    if (texture.empty()) texture = "jel" + base + ".bmp";
    write_package(out, base + ".xv",
                  {{base + ".xvb", encode(container({box("jel")}))},
                   {base + "-jel.xvo", encode(m)},
                   mkdata::material(base + "-jel.xvm", texture)});
}

void write_markers(const mkdata::Output& out)
{
    Mesh bolt = block(0, -14, -3, 5, -2, 2, 1, "jel");
    append(bolt, block(-12, -22, -5, 3, -2, 2, 1, "jel"));
    append(bolt, block(-20, -34, -3, 5, -2, 2, 1, "jel"));
    write_marker(out, "villam", bolt);
    Mesh worker = block(0, -10, -4, 4, -3, 3, 1, "jel");
    append(worker, block(-10, -24, -6, 6, -4, 4, 1, "jel"));
    append(worker, cone(-24, -34, 0, 0, 5, 1, "jel", 8));
    write_marker(out, "ember", worker);
    Mesh cross = block(0, -34, -3, 3, -3, 3, 1, "jel");
    append(cross, block(-20, -26, -12, 12, -3, 3, 1, "jel"));
    write_marker(out, "kereszt", cross);
    write_texture(out, "jelvillam.bmp", 8, [](int, int) { return rgb(255, 230, 60); });
    write_texture(out, "jelember.bmp", 8, [](int, int) { return rgb(90, 170, 255); });
    write_texture(out, "jelkereszt.bmp", 8, [](int, int) { return rgb(235, 40, 40); });
}

// The battle's models around a unit: the cage of a stunned group (bars), the ring turning over
// a converted one, and the carrier that brings groups down from orbit.
void write_unit_effect_models(const mkdata::Output& out)
{
    Mesh cage = block(0, -2, -20, 20, -20, 20, 1, "jel");
    append(cage, block(-30, -32, -20, 20, -20, 20, 1, "jel"));
    for (int c = 0; c < 4; ++c) {
        const double x = c % 2 ? 18 : -20, y = c / 2 ? 18 : -20;
        append(cage, block(-2, -30, x, x + 2, y, y + 2, 1, "jel"));
    }
    write_marker(out, "racs2", cage);
    Mesh ring;
    for (int k = 0; k < 12; ++k) {
        const double a = k * 0.5236, x = 20 * std::cos(a), y = 20 * std::sin(a);
        append(ring, block(-1, -4, x - 3, x + 3, y - 3, y + 3, 1, "jel"));
    }
    write_marker(out, "manipulated", ring, "jelmanip.bmp");
    Mesh carrier = block(-8, -18, -30, 30, -16, 16, 1, "jel");
    append(carrier, block(-18, -24, -20, 20, -10, 10, 1, "jel"));
    for (double x : {-26.0, 26.0}) append(carrier, cone(0, -8, x, 0, 6, 1, "jel"));
    write_marker(out, "hordozo", carrier);
    // A laid mine: a low dome with six studs round its rim.
    Mesh mine = cone(0, -8, 0, 0, 20, 1, "jel", 12);
    for (int k = 0; k < 6; ++k) {
        const double a = k * 1.0472, x = 15 * std::cos(a), y = 15 * std::sin(a);
        append(mine, block(-4, -10, x - 2, x + 2, y - 2, y + 2, 1, "jel"));
    }
    write_marker(out, "akna", mine);
    write_texture(out, "jelakna.bmp", 8,
                  [](int x, int y) { return (x / 2 + y / 2) % 2 ? rgb(70, 75, 50) : rgb(190, 40, 30); });
    write_texture(out, "jelracs2.bmp", 8, [](int, int) { return rgb(120, 220, 255); });
    write_texture(out, "jelmanip.bmp", 8, [](int, int) { return rgb(220, 90, 255); });
    write_texture(out, "jelhordozo.bmp", 8,
                  [](int x, int y) { return (x + y) % 4 < 2 ? rgb(150, 150, 160) : rgb(110, 110, 125); });
}

// The battle's projectiles (long along their first axis, which they point along their way), the
// fly-by's fighter and the pieces of blasts: blocks in a plain colour each.
void write_projectile_models(const mkdata::Output& out)
{
    struct Model {
        const char* name;
        double length, width;
        uint32_t colour;
    };
    static const Model MODELS[] = {
        {"rocket", 14, 3, 0xd0d0c0},     {"laser", 24, 2, 0xff4030},     {"lightshot", 16, 3, 0x60ff90},
        {"heavyshot", 20, 4, 0xffd040},  {"megashot", 26, 6, 0xff60ff},  {"manipulator", 10, 5, 0xc070ff},
        {"biglaser4", 40, 3, 0xff3020},  {"biglaser5", 40, 3, 0x40a0ff}, {"paralyze", 12, 6, 0x80e0ff},
        {"vad", 30, 8, 0x9098a8},        {"repesz1", 8, 5, 0x605850},    {"repesz2", 6, 6, 0x504840},
        {"repesz3", 10, 3, 0x706860},
    };
    // The guns the designs' parts choose that no other writer makes, and the turrets' guns: a
    // barrel on a block. The barrel points along x, where a gun turned by its aim looks.
    for (const char* gun : {"a1v0+", "a2v0+", "a3v0+", "a4v0+", "fr1v2+", "fr3v2+", "fr4v2++"}) {
        Mesh barrel = block(0, -6, -6, 6, -5, 5, 1, "jel");
        append(barrel, block(-2, -4, 6, 20, -1, 1, 1, "jel"));
        write_marker(out, gun, barrel, "inv_unit.bmp");
    }
    // The strike pods are added at sizes of their own (0.0000195 and 0.0000879): their models
    // are measured in units that bring them to the other guns' size (0.016), marked by the
    // container's extents of 1024. Their barrel reaches 20 of the other guns' units, so it
    // reaches 0.016 / size model units.
    const struct {
        const char* name;
        double size;
    } pods[] = {{"airstrikepod", 0.0000195}, {"laserstrikepod", 0.0000879}};
    for (const auto& pod : pods) {
        const double u = 20 * pod.size / 0.016; // the other guns' units per model unit
        Mesh barrel = block(0, -6, -6, 6, -5, 5, u, "jel");
        append(barrel, block(-2, -4, 6, 20, -1, 1, u, "jel"));
        const std::string base = pod.name;
        write_package(out, base + ".xv",
                      {{base + ".xvb", encode(container({box("jel")}, {1024, 1024, 1024}))},
                       {base + "-jel.xvo", encode(barrel)},
                       mkdata::material(base + "-jel.xvm", "inv_unit.bmp")});
    }
    int n = 0;
    for (const Model& m : MODELS) {
        const double l = m.length / 2, w = m.width / 2;
        Mesh mesh = block(w, -w, -w, w, -l, l, 1, "jel");
        // The fighter has wings.
        if (std::string(m.name) == "vad") append(mesh, block(1, -1, -16, 16, -4, 6, 1, "jel"));
        const std::string texture = "lov" + std::to_string(n++) + ".bmp";
        write_marker(out, m.name, mesh, texture);
        const uint32_t c = m.colour;
        write_texture(out, texture, 8, [c](int, int) { return rgb(c >> 16 & 255, c >> 8 & 255, c & 255); });
    }
}

// Scaffolding over one cell in ten stages of height (stage k: 0.55 .. 10.5 tenths of the top),
// in tenths of world units: four poles, planks at every level, a platform on top.
void write_stands(const mkdata::Output& out)
{
    static const double STAGE[10] = {0.55, 1.62, 2.75, 3.8, 5.0, 6.0, 7.0, 8.5, 9.6, 10.5};
    const double u = 0.1, half = CELL * 0.46, pole = 1.2;
    for (int k = 0; k < 10; ++k) {
        const double top = -STAGE[k] * CELL * 0.3;
        Mesh m = block(0, top, -half, -half + pole, -half, -half + pole, u, "wood");
        append(m, block(0, top, half - pole, half, -half, -half + pole, u, "wood"));
        append(m, block(0, top, -half, -half + pole, half - pole, half, u, "wood"));
        append(m, block(0, top, half - pole, half, half - pole, half, u, "wood"));
        for (double h = -CELL * 0.3; h > top; h -= CELL * 0.3) {
            append(m, block(h, h - 1, -half, half, -half, -half + pole, u, "wood"));
            append(m, block(h, h - 1, -half, half, half - pole, half, u, "wood"));
        }
        append(m, block(top, top - 1, -half, half, -half, half, u, "wood"));
        const std::string base = "allvany" + std::to_string(k + 1);
        write_package(out, base + ".xv",
                      {{base + ".xvb", encode(container({box("allvany")}))},
                       {base + "-allvany.xvo", encode(m)},
                       mkdata::material(base + "-wood.xvm", "allvany.bmp")});
    }
    write_texture(out, "allvany.bmp", 16, [](int x, int y) {
        const double grain = 0.85 + 0.15 * std::sin(x * 1.3 + y * 0.2);
        return rgb(170 * grain, 125 * grain, 70 * grain);
    });
}

} // namespace

MKDATA_WRITER("surface view", 185)
{
    // The self-destruct countdown's panel: its two lines over the seconds left, and the label of
    // the owner's button that calls it off.
    mkdata::add_game_text(3, 5, 1, "Self-destruct");
    mkdata::add_game_text(3, 5, 2, "COUNTDOWN");
    mkdata::add_game_text(3, 5, 3, "Abort");
    // Under a locked group's selection marker.
    mkdata::add_game_text(3, 5, 4, "Locked");
    // The demolish and repair questions (their answers, 3/4/2 and 3/4/3, the battle screen writes).
    mkdata::add_game_text(3, 4, 1, "Demolish the building?");
    mkdata::add_game_text(3, 4, 4, "Repair the building now?");
    mkdata::add_game_text(3, 4, 5, "Cost: $");
    // The terrains: one model per catalogue entry, from the map the catalogue writer made.
    for (int j = 0;; ++j) {
        const std::string name = out.path("colony/gen_maps/" + std::to_string(j) + ".map");
        FILE* f = std::fopen(name.c_str(), "rb");
        if (!f) {
            if (j > 0) break;
            std::fprintf(stderr, "mkdata: cannot read %s for the terrain models\n", name.c_str());
            std::exit(1);
        }
        std::vector<uint8_t> bytes(16384);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
        if (bytes.size() < 8808) {
            std::fprintf(stderr, "mkdata: %s is too short for a terrain map\n", name.c_str());
            std::exit(1);
        }
        MapData m{bytes.data(), bytes.data() + 650, reinterpret_cast<const int16_t*>(bytes.data() + 3800), 0};
        write_terrain(out, j, j % 8, m);
    }
    write_terrain_textures(out);

    write_sky(out, "sky_day.xvb", 0x3a6ab0, 0xa8c8e8);
    write_sky(out, "sky_dusk.xvb", 0x403060, 0xe09060);
    write_sky(out, "sky_dust.xvb", 0x806040, 0xd0b890);
    write_package(out, "fogalap.xv",
                  {{"fogalap.xvb", encode(container({box("alap")}))},
                   {"fogalap-alap.xvo", encode(plate(0, -1, 1, -1, 1, 1, "plate"))},
                   mkdata::material("fogalap-plate.xvm", "fogalap.bmp")});
    write_texture(out, "fogalap.bmp", 16, [](int, int) { return rgb(60, 60, 60); });

    std::vector<std::string> written;
    for (int kind = 1; kind <= 60; ++kind) {
        const BuildingViewRow* row = building_view_row(kind);
        if (!row) continue;
        for (const char* model : {row->model, row->preview_model}) {
            if (std::find(written.begin(), written.end(), model) != written.end()) continue;
            written.push_back(model);
            write_building(out, model, kind, model == row->preview_model && model != row->model);
        }
    }
    write_texture(out, "epulet.bmp", 64, [](int x, int y) {
        const bool window = x % 16 >= 5 && x % 16 <= 10 && y % 16 >= 4 && y % 16 <= 9;
        const double n = 0.9 + 0.1 * ((x / 16 + y / 16) % 2);
        return window ? rgb(255, 220, 140) : rgb(170 * n, 172 * n, 178 * n);
    });
    write_texture(out, "teto.bmp", 32,
                  [](int x, int y) { return (x + y) % 8 < 4 ? rgb(120, 70, 60) : rgb(100, 60, 52); });
    write_texture(out, "uveg.bmp", 16, [](int x, int y) { return rgb(110 + x * 4, 170 + y * 3, 230); });

    // The sun and its aura (added over the sky), the selected building's footprint, a snow
    // flake, and the shadow map's first picture (no shadow).
    auto glow = [](double r, double g, double b, double power) {
        return [=](int x, int y) {
            const double dx = (x + 0.5) / 32 - 1, dy = (y + 0.5) / 32 - 1;
            const double f = std::pow(std::fmax(0, 1 - std::sqrt(dx * dx + dy * dy)), power);
            return rgb(r * f, g * f, b * f);
        };
    };
    write_texture(out, "sun.bmp", 64, glow(255, 250, 230, 0.6));
    write_texture(out, "sunaura.bmp", 64, glow(160, 120, 80, 2.5));
    write_texture(out, "hopehely.bmp", 64, glow(255, 255, 255, 1.5));
    write_texture(out, "epkij.bmp", 32, [](int x, int y) {
        const bool edge = x < 3 || y < 3 || x > 28 || y > 28;
        return edge ? rgb(80, 255, 120) : rgb(0, 60, 20);
    });
    write_texture(out, "shadowmap.bmp", 256, [](int, int) { return rgb(255, 255, 255); });
    // The particles' puff and light, and the scorch marks of units and buildings (drawn
    // darkening: bright where the ground burnt, black where it shows through unchanged).
    write_texture(out, "rcloud.bmp", 64, glow(255, 255, 255, 1.2));
    write_texture(out, "flare.bmp", 64, glow(255, 255, 255, 3.0));
    auto scorch = [](double reach) {
        return [=](int x, int y) {
            const double dx = (x + 0.5) / 32 - 1, dy = (y + 0.5) / 32 - 1;
            const double f = std::fmin(1, std::sqrt(dx * dx + dy * dy) / reach);
            const double v = 215 * (1 - f * f);
            return rgb(v * 0.94, v * 0.97, v);
        };
    };
    // The lens flare: a star-shaped glare at the sun and seven ghosts along the line through
    // the middle of the screen (discs, rings and a halo in pale tints).
    write_texture(out, "lens/flare.bmp", 64, [](int x, int y) {
        const double dx = (x + 0.5) / 32 - 1, dy = (y + 0.5) / 32 - 1, r = std::sqrt(dx * dx + dy * dy);
        const double core = std::pow(std::fmax(0, 1 - r), 3.0);
        const double rays = std::fmax(0, 1 - 12 * std::fabs(dx)) + std::fmax(0, 1 - 12 * std::fabs(dy));
        const double f = std::fmin(1, core + 0.5 * rays * std::fmax(0, 1 - r));
        return rgb(255 * f, 245 * f, 215 * f);
    });
    struct Ghost {
        double inner, outer, r, g, b;
    };
    static const Ghost GHOSTS[7] = {{0, 0.9, 45, 55, 80},    {0.7, 0.9, 120, 90, 60}, {0, 0.6, 70, 140, 90},
                                    {0.5, 0.95, 60, 80, 140}, {0, 0.8, 140, 100, 60}, {0.8, 1.0, 100, 150, 120},
                                    {0, 1.0, 80, 80, 120}};
    for (int k = 0; k < 7; ++k) {
        const Ghost& gh = GHOSTS[k];
        write_texture(out, "lens/sec" + std::to_string(k + 1) + ".bmp", 64, [gh](int x, int y) {
            const double dx = (x + 0.5) / 32 - 1, dy = (y + 0.5) / 32 - 1, r = std::sqrt(dx * dx + dy * dy);
            const double mid = (gh.inner + gh.outer) / 2, half = (gh.outer - gh.inner) / 2;
            const double f = r > gh.outer ? 0 : gh.inner == 0 ? 1 - 0.4 * r / gh.outer : 1 - std::fabs(r - mid) / half;
            return rgb(gh.r * f, gh.g * f, gh.b * f);
        });
    }
    // The colony outline's fourteen tiles: a hatched band along the sides and round the corners
    // where the occupied ground ends (each piece named by one neighbour mask it stands for:
    // bits 1 up, 2 up-left, 4 left, 8 down-left, 16 down, 32 down-right, 64 right, 128 up-right).
    static const int PIECE_MASKS[14] = {124, 112, 241, 193, 199, 7, 31, 28, 127, 253, 247, 223, 119, 221};
    static const int DIRECTIONS[8][2] = {{0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}};
    for (int k = 0; k < 14; ++k) {
        const int mask = PIECE_MASKS[k];
        write_texture(out, "landz" + std::to_string(k + 1) + ".bmp", 32, [mask](int x, int y) {
            const double u = (x + 0.5) / 32, v = (y + 0.5) / 32;
            double near = 0;
            for (int d = 0; d < 8; ++d) {
                if (mask & (1 << d)) continue;
                const int dx = DIRECTIONS[d][0], dy = DIRECTIONS[d][1];
                const double ex = dx < 0 ? u : 1 - u, ey = dy < 0 ? v : 1 - v;
                // A missing side: distance to that side; a missing corner only: distance to it.
                const double dist = dx == 0 ? ey : dy == 0 ? ex : std::sqrt(ex * ex + ey * ey);
                near = std::fmax(near, 1 - dist / 0.45);
            }
            const bool hatch = (x + y) % 8 < 4;
            const double f = 0.3 + 0.7 * near * (hatch ? 1.0 : 0.55);
            return rgb(255 * f, 255 * f, 255 * f);
        });
    }
    // A foreign building's footprint: a frame with a cross, as seen from orbit.
    write_texture(out, "hazalap.bmp", 32, [](int x, int y) {
        const bool frame = x < 2 || y < 2 || x > 29 || y > 29, cross = std::abs(x - y) < 2 || std::abs(x + y - 31) < 2;
        return frame ? rgb(130, 122, 80) : cross ? rgb(70, 64, 40) : rgb(0, 0, 0);
    });
    // The explosion sheet: 25 frames (5 x 5) of a fireball swelling and burning out; a star.
    mkdata::write_generated_bmp(out, "textures/colony/robbanas.bmp", 256, 256, [](int x, int y) {
        const double fx = (x + 0.5) * 5 / 256, fy = (y + 0.5) * 5 / 256;
        const int frame = int(fy) * 5 + int(fx);
        const double t = frame / 24.0;
        const double dx = (fx - int(fx)) * 2 - 1, dy = (fy - int(fy)) * 2 - 1, r = std::sqrt(dx * dx + dy * dy);
        const double reach = 0.35 + 0.6 * std::sqrt(t);
        const double swirl = 0.8 + 0.2 * std::sin(9 * std::atan2(dy, dx) + 20 * t + 7 * r);
        const double f = std::fmax(0, 1 - r / reach) * swirl * (1 - 0.85 * t);
        return rgb(255 * std::fmin(1, 1.6 * f), 230 * std::fmin(1, f * f * 1.4), 160 * f * f * f);
    });
    write_texture(out, "star.bmp", 16, glow(255, 255, 255, 2.0));
    write_texture(out, "tankkosz.bmp", 64, scorch(0.9));
    write_texture(out, "epuletkosz.bmp", 64, scorch(1.0));
    // Units' shadows by kind (drawn darkening: bright where the ground gets dark), soft-edged
    // boxes of each kind's outline, and the selection rings of own and foreign groups.
    auto shadow = [](double w, double d) {
        return [=](int x, int y) {
            const double dx = std::fabs((x + 0.5) / 32 - 1) / w, dy = std::fabs((y + 0.5) / 32 - 1) / d;
            const double f = std::fmin(1, std::fmax(0, 1.25 - std::fmax(dx, dy)) * 2.5);
            return rgb(150 * f, 150 * f, 150 * f);
        };
    };
    write_texture(out, "kerekes.bmp", 64, shadow(0.9, 0.6));
    write_texture(out, "kozepes.bmp", 64, shadow(0.9, 0.7));
    write_texture(out, "lebego.bmp", 64, shadow(0.7, 0.7));
    write_texture(out, "mega.bmp", 64, shadow(0.95, 0.75));
    write_texture(out, "aknarako.bmp", 64, shadow(0.8, 0.6));
    auto ring = [](double r, double g, double b) {
        return [=](int x, int y) {
            const double dx = (x + 0.5) / 32 - 1, dy = (y + 0.5) / 32 - 1;
            const double f = std::fmax(0, 1 - std::fabs(std::sqrt(dx * dx + dy * dy) - 0.85) / 0.1);
            return rgb(r * f, g * f, b * f);
        };
    };
    write_texture(out, "friend.bmp", 64, ring(90, 255, 120));
    write_texture(out, "enemy.bmp", 64, ring(255, 70, 60));
    // Target markers: four arrows pointing in at a group, corner brackets round a building.
    write_texture(out, "nyilak.bmp", 64, [](int x, int y) {
        const int dx = std::abs(2 * x - 63), dy = std::abs(2 * y - 63);
        const bool arrow = (dx < 8 && dy > 36 && dy - 36 < 24 - dx) || (dy < 8 && dx > 36 && dx - 36 < 24 - dy);
        return arrow ? rgb(255, 90, 60) : rgb(0, 0, 0);
    });
    write_texture(out, "epuletkij.bmp", 64, [](int x, int y) {
        const int dx = std::abs(2 * x - 63), dy = std::abs(2 * y - 63);
        const bool bracket = (dx > 52 && dy > 30) || (dy > 52 && dx > 30);
        return bracket ? rgb(255, 120, 60) : rgb(0, 0, 0);
    });

    for (int n = 1; n <= 9; ++n) write_road(out, n);
    write_markers(out);
    write_unit_effect_models(out);
    write_projectile_models(out);
    write_stands(out);
    write_texture(out, "ut.bmp", 32, [](int x, int y) {
        const bool stripe = x >= 15 && x <= 16 && y % 8 < 4;
        return stripe ? rgb(220, 210, 120) : rgb(75 + (x * y) % 7, 75, 80);
    });

    // The mafia's 64 names: the text before the first double quote of each line.
    static const char* const first[8] = {"Vito", "Carmela", "Enzo", "Lucia", "Tomas", "Rosa", "Aldo", "Nina"};
    static const char* const last[8] = {"Brasca", "Oriol", "Dantes", "Morvay", "Quell", "Sarno", "Tevik", "Ubari"};
    std::string names;
    for (int i = 0; i < 64; ++i)
        names += std::string(first[i % 8]) + " " + last[(i / 8 + i) % 8] + "\" family " + std::to_string(i) + "\r\n";
    out.write_text("text/maffia.txt", names);
}
