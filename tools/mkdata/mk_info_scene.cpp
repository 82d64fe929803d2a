// The information and message screens' scenes, of our own design: the information frame
// "info.xvb" whose pressable buttons lie under the screen's zones at the sub-box paths the
// screen addresses, the chart marker "negyzet1.xvb", the knob marker "hszog0.xvb", the row
// planets "bolygo_0/2/3.xvb" (bolygo_1 is the star map's), the page labels "info_*.bmp", the
// race pictures of the tabs, and the message screen's frame "messbck.xvb" with its video
// overlay "finalinter.bmp".
#include "mkdata.h"
#include "model_parts.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace xvwrite;
using mkdata::box;
using mkdata::container;
using mkdata::diagonal;

using mkdata::rgb;

using mkdata::write_model_package;
// A picture with a word in the font's 5x7 letters, doubled, on a bevelled face.
void write_label(const mkdata::Output& out, const std::string& path, const std::string& word, uint32_t ink,
                 uint32_t paper, uint32_t rim)
{
    const int w = 64, h = 32;
    std::vector<uint32_t> px(size_t(w) * h, paper);
    const int x0 = (w - int(word.size()) * 12) / 2 + 1, y0 = (h - 14) / 2;
    for (size_t i = 0; i < word.size(); ++i) {
        uint8_t rows[7];
        mkdata::glyph_rows(uint8_t(word[i]), rows);
        for (int r = 0; r < 14; ++r)
            for (int c = 0; c < 10; ++c)
                if (rows[r / 2] & (0x10 >> (c / 2))) {
                    const int x = x0 + int(i) * 12 + c, y = y0 + r;
                    if (x >= 0 && x < w) px[size_t(y) * w + size_t(x)] = ink;
                }
    }
    for (int x = 0; x < w; ++x) px[size_t(x)] = px[size_t(h - 1) * w + size_t(x)] = rim;
    for (int y = 0; y < h; ++y) px[size_t(y) * w] = px[size_t(y) * w + w - 1] = rim;
    mkdata::write_bmp(out, path, w, h, px);
}

template <class F>
void write_texture(const mkdata::Output& out, const std::string& path, int w, int h, F pixel)
{
    mkdata::write_generated_bmp(out, path, w, h, pixel);
}

// ---- the information frame ----
// The frame is placed in view space at (0, 15, -650), turned a quarter about x and sized
// 1.22: a stored unit is 1.22 × 1024 view units, the frame's x runs along the screen's x, its
// z up the screen and its y toward the eye. The projection's centre is the virtual (320, 240)
// and a virtual pixel at depth d spans d / 600 view units.
constexpr float UNIT = 1.22f * 1024;
constexpr float FRAME_Y = 15, FRAME_DEPTH = 650;

struct P3 {
    float x, y, z;
};

// Frame-local point that shows at virtual (vx, vy), `toward` view units in front of the frame.
P3 frame_point(float vx, float vy, float toward = 0)
{
    const float d = FRAME_DEPTH - toward;
    const float wx = (vx - 320) * d / 600, wy = (vy - 240) * d / 600 - FRAME_Y;
    return {wx / UNIT, toward / UNIT, -wy / UNIT};
}

// A group box: children's stored positions are (frame point - origin) / scale.
struct Group {
    P3 origin{0, 0, 0};
    float scale = 1;
    P3 child(const P3& parent) const
    {
        return {(parent.x - origin.x) / scale, (parent.y - origin.y) / scale, (parent.z - origin.z) / scale};
    }
};

// A group fitted so that children at stored depths z1, z2 show at virtual rows vy1, vy2
// (origin x and y at the frame's).
Group fit_group(const Group& parent, float vy1, float z1, float vy2, float z2)
{
    const float a = parent.child(frame_point(320, vy1)).z, b = parent.child(frame_point(320, vy2)).z;
    Group g;
    g.scale = (a - b) / ((z1 - z2) / 1024);
    g.origin = {0, 0, a - g.scale * z1 / 1024};
    return g;
}

// Composes a group inside a group, as frame-local origin and scale.
Group inside(const Group& outer, const Group& inner)
{
    return {{outer.origin.x + inner.origin.x * outer.scale, outer.origin.y + inner.origin.y * outer.scale,
             outer.origin.z + inner.origin.z * outer.scale},
            outer.scale * inner.scale};
}

// Half sizes in a group's stored units of a virtual w × h rectangle, `thick` view units deep.
Matrix plate_scale(const Group& g, float w, float h, float thick = 1)
{
    const float k = FRAME_DEPTH / 600 / UNIT / g.scale;
    return diagonal(w / 2 * k, thick / UNIT / g.scale, h / 2 * k);
}

struct FrameWriter {
    std::vector<Item> items;
    const std::string P = "info-";
    void mesh(const std::string& name, const Mesh& m) { items.push_back({P + name + ".xvo", encode(m)}); }
    void mat(const std::string& name, const std::string& texture, float t = 0)
    {
        items.push_back(mkdata::material(P + name + ".xvm", texture, t));
    }
    void group(const std::string& name, const Container& c) { items.push_back({P + name + ".xvb", encode(c)}); }
    // A button: a face of w × h virtual pixels at (vx, vy) in group g, stored depth z.
    Box button(const std::string& name, const Group& g, float vx, float vy, float w, float h, float z,
               const std::string& texture)
    {
        P3 p = g.child(frame_point(vx, vy, 4));
        p.z = z / 1024;
        mesh(name, mkdata::plate_mesh("m_" + name, mkdata::PlateFace::FloorXZUp));
        mat("m_" + name, texture);
        return box(name, {p.x, p.y, p.z}, plate_scale(g, w, h));
    }
    // A page button: a container whose child 0 is the label plate.
    Box page_button(const std::string& name, const Group& g, float vx, float vy, float z, const std::string& texture)
    {
        P3 p = g.child(frame_point(vx, vy, 4));
        p.z = z / 1024;
        const std::string label = name + "_label";
        mesh(label, mkdata::plate_mesh("m_" + label, mkdata::PlateFace::FloorXZUp));
        mat("m_" + label, texture);
        group(name, container({box(label, {0, 3.5f / UNIT / g.scale, 0}, plate_scale(g, 45, 20))}));
        return box(name, {p.x, p.y, p.z});
    }
    Box plate(const std::string& name, const Group& g, float vx, float vy, float w, float h, const std::string& texture,
              float toward = -2)
    {
        const P3 p = g.child(frame_point(vx + w / 2, vy + h / 2, toward));
        mesh(name, mkdata::plate_mesh("m_" + name, mkdata::PlateFace::FloorXZUp));
        mat("m_" + name, texture);
        return box(name, {p.x, p.y, p.z}, plate_scale(g, w, h));
    }
    // A part the screen never shows: a speck behind the frame.
    Box spare(const std::string& name, const Group& g)
    {
        mesh(name, cube_mesh("m_spare"));
        const P3 p = g.child(frame_point(320, 240, -40));
        return box(name, {p.x, p.y, p.z}, diagonal(1e-5f, 1e-5f, 1e-5f));
    }
};

void write_info_frame(const mkdata::Output& out)
{
    FrameWriter f;
    f.mat("m_spare", "button.bmp");
    const Group root;
    // Group 1 holds the buttons: its depths run up and down the screen, about 8.5 stored
    // units a virtual pixel, so a press (3 a step) lifts a button a little.
    const Group g1 = fit_group(root, 293, 594.882f, 401, -321.221f);
    const Group g7{};
    const Group g1_7 = inside(g1, g7);
    const Group g70 = fit_group(g1_7, 293, 668.1f, 401, -363.252f);
    const Group g71 = fit_group(g1_7, 283.5f, 720.23f, 440.5f, -703.135f);
    const Group g70f = inside(g1_7, g70), g71f = inside(g1_7, g71);

    std::vector<Box> b1(20);
    b1[0] = f.button("scroll_down", g1, 299, 459.5f, 18, 19, -817.299f, "arrow_dn.bmp");
    const float chart_z[5] = {594.882f, 363.387f, 133.056f, -98.439f, -321.221f};
    const float chart_y[5] = {293, 320, 347, 374, 401};
    for (int k = 0; k < 5; ++k)
        b1[size_t(k + 1)] = f.page_button("page" + std::to_string(k + 1), g1, 372.5f, chart_y[k], chart_z[k],
                                          "info_b" + std::to_string(k + 1) + ".bmp");
    b1[6] = f.page_button("page6", g1, 372.5f, 440, -638.109f, "info_b6.bmp");
    {
        std::vector<Box> c70(7);
        c70[0] = f.spare("c70_spare", g70f);
        const float z70[5] = {668.1f, 407.482f, 148.175f, -112.444f, -363.252f};
        for (int k = 0; k < 5; ++k) {
            const int child = k == 0 ? 6 : k;
            c70[size_t(child)] = f.button("chart" + std::to_string(k + 6), g70f, 610.5f, chart_y[k], 45, 20, z70[k],
                                          "info_c" + std::to_string(k + 6) + ".bmp");
        }
        c70[5] = f.button("stats_page", g70f, 610.5f, 440, 45, 20, -720.005f, "info_stat.bmp");
        f.group("c70", container(c70));
        std::vector<Box> c71(3);
        c71[0] = f.spare("c71_spare", g71f);
        c71[1] = f.button("log_back", g71f, 630, 283.5f, 18, 19, 720.23f, "arrow.bmp");
        c71[2] = f.button("log_forward", g71f, 630, 440.5f, 18, 19, -703.135f, "arrow_dn.bmp");
        f.group("c71", container(c71));
        f.group("c7", container({box("c70", {g70.origin.x, g70.origin.y, g70.origin.z}, diagonal(g70.scale, g70.scale, g70.scale)),
                                 box("c71", {g71.origin.x, g71.origin.y, g71.origin.z}, diagonal(g71.scale, g71.scale, g71.scale))}));
        b1[7] = box("c7");
    }
    b1[8] = f.plate("rule", g1, 157, 232, 330, 2, "frame.bmp");
    b1[9] = f.button("scroll_up", g1, 299, 256.5f, 18, 19, 907.497f, "arrow.bmp");
    // 10..13: shutters over the list, the lower panel, the summary and the triangle.
    const struct {
        float x, y, w, h;
    } shutters[4] = {{55, 246, 212, 226}, {385, 268, 252, 188}, {155, 144, 334, 87}, {262, 46, 110, 160}};
    for (int i = 0; i < 4; ++i) {
        const std::string n = "shutter" + std::to_string(i);
        const P3 c = g1.child(frame_point(shutters[i].x + shutters[i].w / 2, shutters[i].y + shutters[i].h / 2, 8));
        f.mesh(n + "_plate", mkdata::plate_mesh("m_shutter", mkdata::PlateFace::FloorXZUp));
        f.group(n, container({box(n + "_plate", {0, 0, 0}, plate_scale(g1, shutters[i].w, shutters[i].h))}));
        b1[size_t(10 + i)] = box(n, {c.x, c.y, c.z});
    }
    f.mat("m_shutter", "shutter.bmp");
    // 14..19: parts the screen keeps hidden or never presses.
    for (int i = 14; i <= 19; ++i) b1[size_t(i)] = f.spare("spare" + std::to_string(i), g1);
    f.group("buttons", container(b1));

    // Root 0: the border; root 2: the money triangle; root 3: the tabs.
    std::vector<Box> border = {f.plate("edge_top", root, 0, 0, 640, 3, "frame.bmp", -20),
                               f.plate("edge_bottom", root, 0, 477, 640, 3, "frame.bmp", -20),
                               f.plate("edge_left", root, 0, 0, 3, 480, "frame.bmp", -20),
                               f.plate("edge_right", root, 637, 0, 3, 480, "frame.bmp", -20),
                               f.plate("tab_rail", root, 30, 44, 580, 2, "frame.bmp", -20)};
    f.group("border", container(border));
    {
        Mesh tri;
        tri.materials = {"m_triangle"};
        const float pts[3][2] = {{271.9f, 50}, {366.1f, 50}, {319, 101.96f}};
        for (const auto& p : pts) {
            const P3 q = frame_point(p[0], p[1], -3);
            Vertex v;
            v.position = {q.x, q.y, q.z};
            v.normal = {0, 1, 0};
            v.uv = {(p[0] - 271.9f) / 94.2f, (p[1] - 50) / 52};
            tri.vertices.push_back(v);
        }
        tri.faces = {{0, 1, 2, 0}, {0, 2, 1, 0}};
        f.mesh("triangle", tri);
        f.mat("m_triangle", "triangle.bmp", 0.3f);
    }
    const int tab_x[8] = {41, 97, 157, 214, 382, 439, 496, 552};
    const int tab_box[8] = {7, 5, 4, 2, 3, 1, 6, 8};
    std::vector<Box> tabs(9);
    tabs[0] = f.spare("tabs_spare", root);
    for (int k = 0; k < 8; ++k) {
        const std::string n = "tab" + std::to_string(k);
        const P3 c = frame_point(float(tab_x[k]) + 23, 80, 2);
        f.mesh(n + "_picture", mkdata::plate_mesh("m_" + n + "_picture", mkdata::PlateFace::FloorXZUp));
        f.mat("m_" + n + "_picture", "tab.bmp");
        f.group(n + "_holder", container({box(n + "_picture", {0, 0, 0}, plate_scale(root, 44, 56))}));
        f.mesh(n + "_base", cube_mesh("m_spare"));
        f.group(n, container({box(n + "_base", {0, -4 / UNIT, -32 * FRAME_DEPTH / 600 / UNIT}, plate_scale(root, 48, 4, 2)),
                              box(n + "_holder")}));
        tabs[size_t(tab_box[k])] = box(n, {c.x, c.y, c.z});
    }
    f.group("tabs", container(tabs));
    // The opening: the screen sets the frame's animation frame to the panel slide (0 closed, 45
    // open); the buttons come in from the right and the tabs down from above. A box stands at its
    // key 0 place, so its stored position is where the slide starts.
    const Matrix g1_base = diagonal(g1.scale, g1.scale, g1.scale);
    const std::array<float, 3> buttons_rest = {g1.origin.x, g1.origin.y, g1.origin.z};
    const std::array<float, 3> buttons_start = {g1.origin.x + 0.3f, g1.origin.y, g1.origin.z};
    const std::array<float, 3> tabs_start = {0, 0, 0.1f};
    Container frame = container({box("border"), box("buttons", buttons_start, g1_base), box("triangle"),
                                 box("tabs", tabs_start)});
    constexpr int OPENING_KEYS = 46;
    frame.hanyframe = OPENING_KEYS;
    for (int k = 0; k < OPENING_KEYS; ++k) {
        const float t = float(k) / (OPENING_KEYS - 1), ease = 1 - (1 - t) * (1 - t);
        auto between = [ease](const std::array<float, 3>& a, const std::array<float, 3>& b) {
            return std::array<float, 3>{a[0] + (b[0] - a[0]) * ease, a[1] + (b[1] - a[1]) * ease,
                                        a[2] + (b[2] - a[2]) * ease};
        };
        frame.keys.push_back(mkdata::key_at(IDENTITY, {0, 0, 0}));
        frame.keys.push_back(mkdata::key_at(g1_base, between(buttons_start, buttons_rest)));
        frame.keys.push_back(mkdata::key_at(IDENTITY, {0, 0, 0}));
        frame.keys.push_back(mkdata::key_at(IDENTITY, between(tabs_start, {0, 0, 0})));
    }
    f.items.push_back({"info.xvb", encode(frame)});
    write_model_package(out, "vector/info/info.xv", f.items);

    const std::string T = "textures/info/";
    for (int k = 1; k <= 5; ++k)
        write_label(out, T + "info_b" + std::to_string(k) + ".bmp", std::to_string(k), rgb(230, 240, 255),
                    rgb(40, 60, 90), rgb(90, 130, 170));
    write_label(out, T + "info_b6.bmp", "LOG", rgb(230, 240, 255), rgb(40, 60, 90), rgb(90, 130, 170));
    write_label(out, T + "info_j6.bmp", "", rgb(0, 0, 0), rgb(30, 40, 55), rgb(60, 80, 110));
    write_label(out, T + "info_ures.bmp", "", rgb(0, 0, 0), rgb(45, 45, 45), rgb(80, 80, 80));
    for (int k = 6; k <= 10; ++k)
        write_label(out, T + "info_c" + std::to_string(k) + ".bmp", std::to_string(k), rgb(230, 240, 255),
                    rgb(40, 60, 90), rgb(90, 130, 170));
    write_label(out, T + "info_stat.bmp", "STAT", rgb(230, 240, 255), rgb(40, 60, 90), rgb(90, 130, 170));
    write_texture(out, T + "button.bmp", 16, 16, [](int x, int y) { return rgb(70 + x * 2, 90 + y * 2, 120); });
    write_texture(out, T + "arrow.bmp", 16, 16, [](int x, int y) {
        return std::abs(x - 8) < (y + 2) / 2 ? rgb(200, 220, 255) : rgb(50, 70, 100);
    });
    write_texture(out, T + "arrow_dn.bmp", 16, 16, [](int x, int y) {
        return std::abs(x - 8) < (17 - y) / 2 ? rgb(200, 220, 255) : rgb(50, 70, 100);
    });
    write_texture(out, T + "frame.bmp", 32, 32, [](int, int y) { return rgb(60, 80 + y * 2, 110 + y * 2); });
    write_texture(out, T + "shutter.bmp", 32, 32,
                  [](int, int y) { return y % 8 < 2 ? rgb(20, 28, 40) : rgb(60, 78, 100); });
    write_texture(out, T + "triangle.bmp", 32, 32, [](int x, int y) { return rgb(40 + y * 3, 70 + x, 120 + y * 2); });
    write_texture(out, T + "tab.bmp", 16, 16, [](int, int) { return rgb(60, 70, 90); });
    write_texture(out, T + "marker.bmp", 16, 16, [](int, int) { return rgb(120, 220, 255); });
    write_texture(out, T + "knob.bmp", 16, 16, [](int, int) { return rgb(255, 230, 120); });
}

void write_markers(const mkdata::Output& out)
{
    // The chart marker: a frame of four bars around a button (45 × 20), in the view's plane.
    {
        std::vector<Item> items;
        std::vector<Box> bars = {box("top", {0, -0.2f, 0}, diagonal(0.5f, 0.02f, 0.02f)),
                                 box("bottom", {0, 0.2f, 0}, diagonal(0.5f, 0.02f, 0.02f)),
                                 box("left", {-0.5f, 0, 0}, diagonal(0.02f, 0.22f, 0.02f)),
                                 box("right", {0.5f, 0, 0}, diagonal(0.02f, 0.22f, 0.02f))};
        for (const Box& b : bars) items.push_back({"negyzet1-" + b.name + ".xvo", encode(cube_mesh("glow"))});
        items.push_back(mkdata::material("negyzet1-glow.xvm", "marker.bmp"));
        items.push_back({"negyzet1.xvb", encode(container(bars, {1, 1, 1}))});
        write_model_package(out, "vector/info/negyzet1.xv", items);
    }
    // The knob marker: a small flat triangle pointing down.
    {
        Mesh tri;
        tri.materials = {"knob"};
        const float pts[3][2] = {{-1, -1}, {1, -1}, {0, 1}};
        for (const auto& p : pts) {
            Vertex v;
            v.position = {p[0], p[1], 0};
            v.normal = {0, 0, 1};
            v.uv = {(p[0] + 1) / 2, (p[1] + 1) / 2};
            tri.vertices.push_back(v);
        }
        tri.faces = {{0, 1, 2, 0}, {0, 2, 1, 0}};
        write_model_package(out, "vector/info/hszog0.xv",
                      {{"hszog0.xvb", encode(container({box("tip")}))},
                       {"hszog0-tip.xvo", encode(tri)},
                       mkdata::material("hszog0-knob.xvm", "knob.bmp")});
    }
    // Row planets of slots 0, 2 and 3: a globe whose box 0 takes the planet's texture.
    for (int k : {0, 2, 3}) {
        const std::string n = "bolygo_" + std::to_string(k);
        write_model_package(out, "vector/info/" + n + ".xv",
                      {{n + ".xvb", encode(container({box("globe")}))},
                       {n + "-globe.xvo", encode(sphere_mesh(24, 12, "surface"))},
                       mkdata::material(n + "-surface.xvm", "globe.bmp")});
    }
    // The tabs' race pictures: a face in the race's colours.
    for (int race = 1; race <= 8; ++race) {
        const double hue = race * 0.785;
        write_texture(out, "textures/diplomac/" + std::to_string(race) + "a.bmp", 32, 32, [hue](int x, int y) {
            const double dx = (x - 15.5) / 11, dy = (y - 14) / 14;
            const bool head = dx * dx + dy * dy < 1;
            const bool eye = (y == 11 || y == 12) && (x == 11 || x == 12 || x == 19 || x == 20);
            if (eye) return rgb(20, 20, 20);
            const double v = head ? 1.0 : 0.35;
            return rgb(v * (150 + 90 * std::sin(hue)), v * (150 + 90 * std::sin(hue + 2.1)),
                       v * (150 + 90 * std::sin(hue + 4.2)));
        });
    }
}

// ---- the message frame ----
// "messbck.xvb" at size 0.9 at (33, 10, -650), unturned: x and y on the screen's axes.
constexpr float MUNIT = 0.9f * 1024;
P3 message_point(float vx, float vy, float toward = 0)
{
    const float d = 650 - toward;
    return {((vx - 320) * d / 600 - 33) / MUNIT, ((vy - 240) * d / 600 - 10) / MUNIT, toward / MUNIT};
}

void write_message_frame(const mkdata::Output& out)
{
    std::vector<Item> items;
    const std::string P = "messbck-";
    auto plate = [&](const std::string& name, float x, float y, float w, float h, const std::string& mat,
                     float toward) {
        const P3 c = message_point(x + w / 2, y + h / 2, toward);
        items.push_back({P + name + ".xvo", encode(mkdata::screen_plate_mesh(mat))});
        const float k = (650 - toward) / 600 / MUNIT;
        return box(name, {c.x, c.y, c.z}, diagonal(w / 2 * k, h / 2 * k, 1 / MUNIT));
    };
    // A container whose child `index` is the given plate (the others tiny spares), placed at
    // stored depth `rest` so that the screen's own depth writes move it about its place.
    auto holder = [&](const std::string& name, int index, Box inner, float rest) {
        std::vector<Box> kids;
        for (int i = 0; i <= index; ++i) {
            if (i == index) {
                inner.position[2] -= rest / 1024;
                kids.push_back(inner);
            } else {
                const std::string s = name + "_s" + std::to_string(i);
                items.push_back({P + s + ".xvo", encode(cube_mesh("rim"))});
                kids.push_back(box(s, {0, 0, -rest / 1024}, diagonal(0.0001f, 0.0001f, 0.0001f)));
            }
        }
        items.push_back({P + name + ".xvb", encode(container(kids))});
        return box(name, {0, 0, rest / 1024});
    };
    std::vector<Box> top(8);
    top[0] = holder("list_up", 0, plate("list_up_face", 160, 189, 13, 19, "button", 2), -34.16871f);
    top[1] = holder("list_panel", 6, plate("list_glass", 0, 185, 175, 240, "glass", -6), 0);
    top[2] = holder("page_panel", 7, plate("page_glass", 205, 14, 342, 166, "glass", -6), 0);
    top[3] = holder("list_down", 0, plate("list_down_face", 160, 400, 13, 19, "button", 2), -310.71292f);
    top[4] = holder("answer_panel", 0, plate("answer_glass", 205, 426, 350, 52, "glass", -6), 0);
    top[5] = plate("video_rim", 195, 198, 346, 200, "rim", -10);
    top[6] = plate("rail_top", 0, 180, 600, 3, "rim", -4);
    top[7] = plate("rail_side", 580, 0, 3, 400, "rim", -4);
    items.push_back(mkdata::material(P + "button.xvm", "mbutton.bmp"));
    items.push_back(mkdata::material(P + "glass.xvm", "mglass.bmp"));
    items.push_back(mkdata::material(P + "rim.xvm", "mrim.bmp"));
    items.push_back({"messbck.xvb", encode(container(top))});
    write_model_package(out, "vector/messages/messbck.xv", items);
    const std::string T = "textures/messages/";
    write_texture(out, T + "mbutton.bmp", 16, 16, [](int x, int y) { return rgb(70 + x * 3, 90 + y * 3, 130); });
    write_texture(out, T + "mglass.bmp", 32, 32, [](int x, int y) { return rgb(30 + y, 45 + x / 2, 70 + y); });
    write_texture(out, T + "mrim.bmp", 16, 16, [](int, int y) { return rgb(70, 90 + y * 4, 120 + y * 4); });
    // The video overlay: scan lines and a soft vignette.
    write_texture(out, T + "finalinter.bmp", 64, 64, [](int x, int y) {
        const double dx = (x - 31.5) / 32, dy = (y - 31.5) / 32;
        const double v = (y % 4 < 2 ? 200 : 120) * (1 - 0.4 * (dx * dx + dy * dy));
        return rgb(v * 0.8, v * 0.95, v);
    });
}

} // namespace

MKDATA_WRITER("information and message scenes", 125)
{
    write_info_frame(out);
    write_markers(out);
    write_message_frame(out);
}
