// The diplomacy screen's scene in "vector/diplomac/": the console "dipbck8.xv" (box 0 the frame,
// its keys 80 to 89.75 a slow wobble; box 1 the door, whose leaves 0 to 3 slide apart over keys
// 40 to 80 and leaves 4 to 7 over keys 0 to 60, boxes 8 and 9 spare), the tube "tube.xv" (two
// rings turned apart), the circle "kor.xv" whose box 0 takes the head animation, the ball
// "golya.xv", the six race-picture squares "negyzet1.xv" to "negyzet6.xv" and the refused
// pictures "1b.bmp" to "8b.bmp" (the "a" pictures come with the information screen's tabs).
#include "mkdata.h"
#include "model_parts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace xvwrite;
using mkdata::box;
using mkdata::container;
using mkdata::diagonal;
using mkdata::rgb;

const std::string V = "vector/diplomac/", T = "textures/diplomac/";

using mkdata::write_model_package;
// Units of the scene at the console's depth; the console file holds them at 1/1024, sized 1.1.
constexpr float U = 1.0f / 1024 / 1.1f;
Box plate(const std::string& name, float x, float y, float z, float w, float h)
{
    return box(name, {x * U, y * U, z * U}, diagonal(w * U, h * U, U));
}

Key key_moved(const Box& b, float dx, float dy)
{
    return mkdata::key_at(b.base, {b.position[0] + dx * U, b.position[1] + dy * U, b.position[2]});
}

// A grid of cols x rows quads over the x-y square of half size 1, its edges raised toward -z.
Mesh lattice_mesh(int cols, int rows, const std::string& mat)
{
    Mesh m;
    m.materials = {mat};
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= cols; ++i) {
            Vertex v;
            const float x = 2.0f * float(i) / float(cols) - 1, y = 2.0f * float(j) / float(rows) - 1;
            v.position = {x, y, -1 - 0.8f * (x * x * x * x + y * y * y * y)};
            v.normal = {0, 0, 1};
            v.uv = {(x + 1) / 2, (y + 1) / 2};
            m.vertices.push_back(v);
        }
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            const auto at = [&](int a, int b) { return uint16_t(b * (cols + 1) + a); };
            m.faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), 0});
            m.faces.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1), 0});
            // Drawn as lines: the quads' sides, not their diagonals.
            m.face_bytes.push_back(6);
            m.face_bytes.push_back(5);
        }
    return m;
}

void write_console(const mkdata::Output& out)
{
    std::vector<Item> items;
    auto mesh = [&](const std::string& name, const std::string& texture, float transparency) {
        items.push_back({"dipbck8-" + name + ".xvo", encode(mkdata::screen_plate_mesh(name))});
        items.push_back(mkdata::material("dipbck8-" + name + ".xvm", texture, transparency));
    };
    // The door: four outer leaves (quarters of the screen) that part from a door value of 40 on,
    // four inner shutters (bands) that slide out sideways until 60, two spares.
    std::vector<Box> door;
    const float quarter[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        door.push_back(plate("leaf" + std::to_string(i), quarter[i][0] * 172, quarter[i][1] * 130, 30, 172, 130));
        mesh("leaf" + std::to_string(i), "dleaf.bmp", 0);
    }
    for (int i = 0; i < 4; ++i) {
        door.push_back(plate("shut" + std::to_string(i), 0, -195 + 130 * i, 25, 345, 65));
        mesh("shut" + std::to_string(i), "dshut.bmp", 0);
    }
    for (int i = 0; i < 2; ++i) {
        door.push_back(plate("spare" + std::to_string(i), 0, 0, 10, 1, 1));
        mesh("spare" + std::to_string(i), "dleaf.bmp", 0);
    }
    constexpr int DOOR_KEYS = 81;
    Container d = container(door, {1024, 1024, 1024});
    d.hanyframe = DOOR_KEYS;
    for (int f = 0; f < DOOR_KEYS; ++f)
        for (size_t b = 0; b < door.size(); ++b) {
            float dx = 0, dy = 0;
            if (b < 4) {
                const float part = std::fmax(0.0f, (f - 40) / 40.0f);
                dx = quarter[b][0] * 360 * part;
                dy = quarter[b][1] * 280 * part;
            } else if (b < 8) {
                const float part = std::fmin(f / 60.0f, 1.0f);
                dx = (b % 2 ? 1 : -1) * 720 * part * part;
            }
            d.keys.push_back(key_moved(door[b], dx, dy));
        }
    items.push_back({"dipbck8-door.xvb", encode(d)});

    // The frame, drawn as lines: a lattice over the screen that bows toward the viewer at its
    // edges, around the well where the tube stands.
    std::vector<Box> top = {box("frame", {0, 0, 0}, diagonal(345 * U, 262 * U, 100 * U)), box("door")};
    items.push_back({"dipbck8-frame.xvo", encode(lattice_mesh(24, 18, "frame"))});
    items.push_back(mkdata::material("dipbck8-frame.xvm", "dframe.bmp", 0));
    constexpr int KEYS = 90;
    Container c = container(top, {1024, 1024, 1024});
    c.hanyframe = KEYS;
    for (int f = 0; f < KEYS; ++f) {
        const float wobble = f >= 80 ? 2 * std::sin((f - 80) / 10.0f * 2 * 3.14159265f) : 0;
        c.keys.push_back(key_moved(top[0], 0, wobble));
        c.keys.push_back(mkdata::key_at(top[1].base, top[1].position));
    }
    items.insert(items.begin(), {"dipbck8.xvb", encode(c)});
    write_model_package(out, V + "dipbck8.xv", items);

    // The lattice's lines take their colour from here: bright at the rim, paler toward the well,
    // and dark in the bands at the top and the bottom, where the screen's half-transparent panels
    // lie over the lattice and their texts must not stand on its lines.
    mkdata::write_generated_bmp(out, T + "dframe.bmp", 64, 64, [](int x, int y) {
        const double r = std::hypot((x - 31.5) / 32, (y - 31.5) / 32);
        const double v = std::fmin(1.0, 0.35 + 0.65 * r);
        const double band = std::clamp((std::fabs(y - 31.5) / 32 - 0.35) / 0.2, 0.0, 1.0);
        const double k = 1 - 0.85 * band;
        return rgb((40 + 60 * v) * k, (120 + 110 * v) * k, (170 + 85 * v) * k);
    });
    mkdata::write_generated_bmp(out, T + "dleaf.bmp", 64, 64, [](int x, int y) {
        const bool edge = x < 2 || y < 2 || x > 61 || y > 61;
        const bool rivet = (x % 16 == 8) && (y % 16 == 8);
        return edge ? rgb(110, 160, 190) : rivet ? rgb(150, 170, 180) : rgb(40 + y / 4, 55 + y / 4, 70 + y / 3);
    });
    mkdata::write_generated_bmp(out, T + "dshut.bmp", 64, 16, [](int x, int y) {
        return y < 2 || y > 13 ? rgb(90, 130, 160) : rgb(30 + x / 4, 42 + x / 4, 58 + x / 4);
    });
}

// A ring of `segments` quads around z, inner and outer radius, faced both ways.
Mesh ring_mesh(float inner, float outer, int segments, const std::string& mat)
{
    Mesh m;
    m.materials = {mat};
    for (int i = 0; i <= segments; ++i) {
        const float a = float(i) / float(segments) * 2 * 3.14159265f;
        for (float r : {inner, outer}) {
            Vertex v;
            v.position = {r * std::cos(a), r * std::sin(a), 0};
            v.normal = {0, 0, 1};
            v.uv = {float(i) / float(segments), r == inner ? 0.0f : 1.0f};
            m.vertices.push_back(v);
        }
    }
    mkdata::add_two_sided_ring_faces(m, segments);
    return m;
}

// A disc of radius 1 in the x-y plane, the picture across it, faced both ways.
Mesh disc_mesh(int segments, const std::string& mat)
{
    Mesh m;
    m.materials = {mat};
    Vertex centre;
    centre.normal = {0, 0, 1};
    centre.uv = {0.5f, 0.5f};
    m.vertices.push_back(centre);
    for (int i = 0; i <= segments; ++i) {
        const float a = float(i) / float(segments) * 2 * 3.14159265f;
        Vertex v;
        v.position = {std::cos(a), std::sin(a), 0};
        v.normal = {0, 0, 1};
        v.uv = {(std::cos(a) + 1) / 2, (std::sin(a) + 1) / 2};
        m.vertices.push_back(v);
    }
    for (int i = 1; i <= segments; ++i) {
        m.faces.push_back({0, uint16_t(i), uint16_t(i + 1), 0});
        m.faces.push_back({0, uint16_t(i + 1), uint16_t(i), 0});
    }
    return m;
}

// The ball is drawn as lines: every edge of its triangles.
Mesh wire_globe()
{
    Mesh m = sphere_mesh(12, 6, "shell");
    m.face_bytes.assign(m.faces.size(), 7);
    return m;
}

void write_small_models(const mkdata::Output& out)
{
    // The tube: two rings, the outer one broken by gaps so its turning shows.
    write_model_package(out, V + "tube.xv",
                  {{"tube.xvb", encode(container({box("outer"), box("inner", {0, 0, 0.02f}, diagonal(0.8f, 0.8f, 1))}))},
                   {"tube-outer.xvo", encode(ring_mesh(0.86f, 1.0f, 12, "rim"))},
                   {"tube-inner.xvo", encode(ring_mesh(0.72f, 0.82f, 7, "rim"))},
                   mkdata::material("tube-rim.xvm", "tube.bmp", 0.2f)});
    mkdata::write_generated_bmp(out, T + "tube.bmp", 64, 8, [](int x, int) {
        return x % 16 < 11 ? rgb(60, 150, 210) : rgb(10, 30, 50);
    });
    // The circle: a disc whose material's texture the head animation replaces.
    write_model_package(out, V + "kor.xv",
                  {{"kor.xvb", encode(container({box("face")}))},
                   {"kor-face.xvo", encode(disc_mesh(32, "face"))},
                   mkdata::material("kor-face.xvm", "korfej.bmp")});
    mkdata::write_generated_bmp(out, T + "korfej.bmp", 64, 64, [](int x, int y) {
        return rgb(20 + y / 2, 40 + y / 2, 60 + x / 2);
    });
    // The ball: a globe striped so that its turning shows.
    write_model_package(out, V + "golya.xv",
                  {{"golya.xvb", encode(container({box("globe")}))},
                   {"golya-globe.xvo", encode(wire_globe())},
                   mkdata::material("golya-shell.xvm", "golya.bmp")});
    mkdata::write_generated_bmp(out, T + "golya.bmp", 64, 32, [](int x, int y) {
        const bool band = (x / 8 + y / 8) % 2 == 0;
        return band ? rgb(40, 90, 140) : rgb(18, 40, 70);
    });
    // The squares: box 0 the race picture, in front of the ball and smaller than it, so that
    // the ball's lines show around it; two specks at the corners hold the model's extent.
    for (int k = 1; k <= 6; ++k) {
        const std::string n = "negyzet" + std::to_string(k);
        const Matrix speck = diagonal(1e-4f, 1e-4f, 1e-4f);
        write_model_package(out, V + n + ".xv",
                      {{n + ".xvb", encode(container({box("picture", {0, 0, 0.3f}, diagonal(0.6f, 0.6f, 1)),
                                                      box("speck0", {-1, -1, 0}, speck), box("speck1", {1, 1, 0}, speck)}))},
                       {n + "-picture.xvo", encode(mkdata::screen_plate_mesh("picture"))},
                       {n + "-speck0.xvo", encode(cube_mesh("picture"))},
                       {n + "-speck1.xvo", encode(cube_mesh("picture"))},
                       mkdata::material(n + "-picture.xvm", "1a.bmp")});
    }
    // A refusing empire's picture: its face greyed behind red bars.
    for (int race = 1; race <= 8; ++race) {
        const double hue = race * 0.785;
        mkdata::write_generated_bmp(out, T + std::to_string(race) + "b.bmp", 32, 32, [hue](int x, int y) {
            const double dx = (x - 15.5) / 11, dy = (y - 14) / 14;
            const bool head = dx * dx + dy * dy < 1;
            if (x % 8 < 2) return rgb(170, 30, 30);
            if (!head) return rgb(0, 0, 0);
            const double v = 0.6;
            const double g = v * (120 + 30 * std::sin(hue));
            return rgb(g, g, g);
        });
    }
}

} // namespace

MKDATA_WRITER("diplomacy scene", 100)
{
    write_console(out);
    write_small_models(out);
}
