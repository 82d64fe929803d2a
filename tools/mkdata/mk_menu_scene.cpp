// The main menu's 3D scene, all of our own design: the ring items and their labelled plates,
// the loading plates, the galaxy disc, the asteroid, the campaign object with its opening keys
// ("vector/main/"), their textures and the particle sprites ("textures/main/"), the item
// labels in English ("textures/main/eng/"), the leader heads, the logo and the ambient sounds.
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

uint32_t colour(double r, double g, double b)
{
    auto c = [](double v) { return uint32_t(std::lround(std::fmin(std::fmax(v, 0), 255))); };
    return c(r) << 16 | c(g) << 8 | c(b);
}

struct Picture {
    int w, h;
    std::vector<uint32_t> px;
    Picture(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height), 0) {}
    void set(int x, int y, uint32_t c)
    {
        if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * size_t(w) + size_t(x)] = c;
    }
    template <class F>
    void fill(F f)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = f(x, y);
    }
    // Text in the game's 5x7 font, each font pixel a scale x scale block, centred on (cx, cy).
    void text(const std::string& s, int cx, int cy, int scale, uint32_t c)
    {
        const int advance = 6 * scale;
        int x = cx - int(s.size()) * advance / 2 + scale / 2;
        const int y = cy - 7 * scale / 2;
        for (char ch : s) {
            uint8_t rows[7];
            if (mkdata::glyph_rows(uint8_t(ch), rows))
                for (int r = 0; r < 7; ++r)
                    for (int k = 0; k < 5; ++k)
                        if (rows[r] & (0x10 >> k))
                            for (int dy = 0; dy < scale; ++dy)
                                for (int dx = 0; dx < scale; ++dx) set(x + k * scale + dx, y + r * scale + dy, c);
            x += advance;
        }
    }
    void write(const mkdata::Output& out, const std::string& path) const { mkdata::write_bmp(out, path, w, h, px); }
};

// Distance from the centre, 0 there and 1 at the middle of an edge.
double radius(int x, int y, int w, int h)
{
    const double dx = (x + 0.5) / w * 2 - 1, dy = (y + 0.5) / h * 2 - 1;
    return std::sqrt(dx * dx + dy * dy);
}

// Sprites are added to the picture, so black is clear.
Picture glow(int size, double r, double g, double b, double sharpness)
{
    Picture p(size, size);
    p.fill([&](int x, int y) {
        const double f = std::pow(std::fmax(0, 1 - radius(x, y, size, size)), sharpness);
        return colour(r * f, g * f, b * f);
    });
    return p;
}

void write_package(const mkdata::Output& out, const std::string& file, const std::vector<Item>& items)
{
    const std::vector<uint8_t> bytes = package(items);
    out.write_file("vector/main/" + file, bytes.data(), bytes.size());
}

// A round disc of radius 1 in the x-y plane, a fan around its centre, faced both ways.
Mesh disc_mesh(int segments, const std::string& mat)
{
    Mesh m;
    m.materials = {mat};
    Vertex centre;
    centre.normal = {0, 0, 1};
    centre.uv = {0.5f, 0.5f};
    m.vertices.push_back(centre);
    for (int i = 0; i <= segments; ++i) {
        const double a = 2 * PI * i / segments;
        Vertex v;
        v.position = {float(std::cos(a)), float(std::sin(a)), 0};
        v.normal = {0, 0, 1};
        v.uv = {float(0.5 + 0.5 * std::cos(a)), float(0.5 + 0.5 * std::sin(a))};
        m.vertices.push_back(v);
    }
    for (int i = 1; i <= segments; ++i) {
        m.faces.push_back({0, uint16_t(i), uint16_t(i + 1), 0});
        m.faces.push_back({0, uint16_t(i + 1), uint16_t(i), 0});
    }
    return m;
}

// A flat ring between `inner` and 1 in the x-y plane with a rim of some depth, faced both ways.
Mesh ring_mesh(int segments, float inner, float depth, const std::string& mat)
{
    Mesh m;
    m.materials = {mat};
    for (int i = 0; i <= segments; ++i) {
        const double a = 2 * PI * i / segments;
        for (int k = 0; k < 4; ++k) {
            const float r = (k == 0 || k == 3) ? inner : 1.0f;
            const float z = k < 2 ? depth : -depth;
            Vertex v;
            v.position = {float(r * std::cos(a)), float(r * std::sin(a)), z};
            v.normal = {float(std::cos(a) * 0.5), float(std::sin(a) * 0.5), k < 2 ? 0.85f : -0.85f};
            v.uv = {float(i) / segments * 4, float(k) / 3};
            m.vertices.push_back(v);
        }
    }
    for (int i = 0; i < segments; ++i)
        for (int k = 0; k < 4; ++k) {
            const uint16_t a = uint16_t(4 * i + k), b = uint16_t(4 * i + (k + 1) % 4);
            const uint16_t c = uint16_t(a + 4), d = uint16_t(b + 4);
            m.faces.push_back({a, c, d, 0});
            m.faces.push_back({a, d, b, 0});
            m.faces.push_back({a, d, c, 0});
            m.faces.push_back({a, b, d, 0});
        }
    return m;
}

// The mesh shrunk about its centre: models are placed by their box size, so a part that must
// stand smaller than a neighbour placed at the same size is made smaller here.
Mesh scaled(Mesh m, float f)
{
    for (Vertex& v : m.vertices)
        for (float& c : v.position) c *= f;
    return m;
}

// A sphere whose radius wobbles with the direction: a rock.
Mesh rock_mesh(unsigned seed)
{
    Mesh m = sphere_mesh(14, 9, "rock");
    for (Vertex& v : m.vertices) {
        const double x = v.position[0], y = v.position[1], z = v.position[2];
        const double f = 0.8 + 0.12 * std::sin(3 * x + seed) * std::cos(2 * y) + 0.08 * std::sin(5 * z + 2 * x);
        v.position = {float(x * f), float(y * f * 0.8), float(z * f)};
    }
    return m;
}

// ---- textures ----

void write_particle_textures(const mkdata::Output& out)
{
    glow(32, 200, 215, 255, 2.5).write(out, "textures/main/n2.bmp");
    glow(64, 60, 70, 110, 1.6).write(out, "textures/main/felho2.bmp");
    glow(64, 150, 120, 90, 1.2).write(out, "textures/main/texcsor.bmp");
    glow(32, 255, 190, 120, 4).write(out, "textures/main/torpedo.bmp");
    // A small spiral galaxy seen from above.
    Picture far(64, 64);
    far.fill([](int x, int y) {
        const double dx = (x + 0.5) / 32 - 1, dy = (y + 0.5) / 32 - 1, r = std::sqrt(dx * dx + dy * dy);
        const double arm = 0.5 + 0.5 * std::cos(2 * std::atan2(dy, dx) - 9 * r);
        const double f = std::fmax(0, 1 - r) * (0.35 + 0.65 * arm) + std::pow(std::fmax(0, 1 - 4 * r), 2);
        return colour(220 * f, 200 * f, 255 * f);
    });
    far.write(out, "textures/main/galaxy_1.bmp");
}

void write_model_textures(const mkdata::Output& out)
{
    Picture ring(64, 64);
    ring.fill([](int x, int y) {
        const double band = 0.6 + 0.4 * std::sin(y * PI / 16) * std::sin(y * PI / 16);
        const double ridge = (x % 16 < 2) ? 1.3 : 1.0;
        return colour(120 * band * ridge, 190 * band * ridge, 255 * band * ridge);
    });
    ring.write(out, "textures/main/korke.bmp");
    Picture rock(64, 64);
    rock.fill([](int x, int y) {
        const double f = 0.55 + 0.2 * std::sin(x * 0.7) * std::cos(y * 0.5) + 0.15 * std::sin((x + y) * 1.9);
        return colour(120 * f, 105 * f, 90 * f);
    });
    rock.write(out, "textures/main/meteor.bmp");
    Picture disc(128, 128);
    disc.fill([](int x, int y) {
        const double dx = (x + 0.5) / 64 - 1, dy = (y + 0.5) / 64 - 1, r = std::sqrt(dx * dx + dy * dy);
        const double arm = 0.5 + 0.5 * std::cos(2 * std::atan2(dy, dx) - 11 * r);
        const double f = std::fmax(0, 1 - r) * (0.2 + 0.8 * arm * arm) + std::pow(std::fmax(0, 1 - 5 * r), 2);
        return colour(170 * f, 170 * f, 230 * f);
    });
    disc.write(out, "textures/main/galaxy.bmp");
    // Loading plates: one per campaign race colour, with a band of lights.
    const double tint[3][3] = {{60, 130, 230}, {60, 200, 120}, {230, 90, 60}};
    for (int i = 0; i < 3; ++i) {
        Picture p(128, 64);
        const double* t = tint[i];
        p.fill([t](int x, int y) {
            const bool edge = x < 3 || y < 3 || x > 124 || y > 60;
            const double lights = (y > 28 && y < 36 && x % 12 < 6) ? 1.6 : 0.5 + 0.3 * double(y) / 64;
            return edge ? colour(200, 220, 255) : colour(t[0] * lights, t[1] * lights, t[2] * lights);
        });
        p.text("LOADING", 64, 16, 2, colour(230, 240, 255));
        p.write(out, "textures/main/load" + std::to_string(i + 1) + ".bmp");
    }
    // The campaign object: a hull plate and one emblem per campaign race.
    Picture hull(64, 64);
    hull.fill([](int x, int y) {
        const bool seam = x % 32 < 1 || y % 16 < 1;
        const double f = seam ? 0.4 : 0.75 + 0.1 * std::sin(x * 0.3);
        return colour(110 * f, 120 * f, 140 * f);
    });
    hull.write(out, "textures/main/kezdo_hull.bmp");
    for (int i = 0; i < 3; ++i) {
        Picture p(64, 64);
        const double* t = tint[i];
        p.fill([t, i](int x, int y) {
            const double dx = (x + 0.5) / 32 - 1, dy = (y + 0.5) / 32 - 1, r = std::sqrt(dx * dx + dy * dy);
            const double spokes = 0.5 + 0.5 * std::cos((3 + 2 * i) * std::atan2(dy, dx));
            const double f = r > 1 ? 0.1 : (r > 0.85 ? 1.2 : 0.35 + 0.65 * spokes * (1 - r));
            return colour(t[0] * f, t[1] * f, t[2] * f);
        });
        p.write(out, "textures/main/kezdo_" + std::to_string(i + 1) + ".bmp");
    }
}

// Item labels: a dark plate with the word, dim blue unselected, bright when selected.
void write_label(const mkdata::Output& out, const std::string& file, const std::string& word)
{
    for (int selected = 0; selected < 2; ++selected) {
        Picture p(128, 128);
        p.fill([selected](int x, int y) {
            const double r = radius(x, y, 128, 128);
            if (r > 1) return 0u;
            const double f = (selected ? 0.5 : 0.25) * (1 - r * 0.6) + (r > 0.9 ? 0.5 : 0);
            return selected ? colour(150 * f, 120 * f, 40 * f) : colour(30 * f, 80 * f, 150 * f);
        });
        // Long words take two lines at the word break, else one.
        const size_t gap = word.find(' ');
        const int scale = word.size() > 7 ? 2 : 3;
        const uint32_t ink = selected ? colour(255, 240, 170) : colour(150, 200, 255);
        if (gap != std::string::npos && word.size() > 9) {
            p.text(word.substr(0, gap), 64, 52, scale, ink);
            p.text(word.substr(gap + 1), 64, 76, scale, ink);
        } else {
            p.text(word, 64, 64, scale, ink);
        }
        p.write(out, std::string("textures/main/eng/") + (selected ? "selected/" : "unselected/") + file);
    }
}

void write_labels(const mkdata::Output& out)
{
    // clang-format off
    const char* const labels[][2] = {
        {"_credits.bmp", "Credits"},      {"_exitus!.bmp", "Exit"},          {"_loadgam.bmp", "Load game"},
        {"_multipl.bmp", "Multiplayer"},  {"_singlep.bmp", "Single player"}, {"_tutoria.bmp", "Tutorial"},
        {"__camp.bmp", "Campaign"},       {"__scenar.bmp", "Scenario"},      {"__back.bmp", "Back"},
        {"___irc.bmp", "IRC"},            {"___local.bmp", "Local network"}, {"___inet.bmp", "Internet"},
        {"tutorial/part1.bmp", "Part 1"}, {"tutorial/part2.bmp", "Part 2"},  {"tutorial/part3.bmp", "Part 3"},
        {"tutorial/part4.bmp", "Part 4"}, {"tutorial/part5.bmp", "Part 5"},
        {"fokozatok/easy.bmp", "Easy"},   {"fokozatok/hard.bmp", "Hard"},    {"fokozatok/normal.bmp", "Normal"}};
    // clang-format on
    for (const auto& l : labels) write_label(out, l[0], l[1]);
}

// Leader heads of empires 1 to 8: a face in the race's colour on a dark frame.
void write_heads(const mkdata::Output& out)
{
    for (int e = 1; e <= 8; ++e) {
        const double hue = (e - 1) * 2 * PI / 8;
        const double r = 140 + 100 * std::cos(hue), g = 140 + 100 * std::cos(hue - 2.1),
                     b = 140 + 100 * std::cos(hue + 2.1);
        Picture p(64, 64);
        p.fill([&](int x, int y) {
            if (x < 2 || y < 2 || x > 61 || y > 61) return colour(90, 150, 200);
            const double dx = (x - 32) / 17.0, dy = (y - 28) / 22.0;
            if (dx * dx + dy * dy < 1) {
                const bool eye = (y > 22 && y < 27) && (std::abs(x - 25) < 3 || std::abs(x - 39) < 3);
                const bool mouth = y > 38 && y < 41 && std::abs(x - 32) < 6;
                return eye || mouth ? colour(20, 20, 30) : colour(r * 0.8, g * 0.8, b * 0.8);
            }
            if (y > 48) return colour(r * 0.4, g * 0.4, b * 0.4); // shoulders
            return colour(15, 20, 35);
        });
        p.write(out, "textures/main/fejek3/" + std::to_string(e) + "A.bmp");
    }
}

// The logo: the game's name on black (black is clear where the logo is copied).
void write_logo(const mkdata::Output& out)
{
    Picture p(640, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (radius(x, y, 640, 480) < 0.55) {
                const double f = (0.55 - radius(x, y, 640, 480)) / 0.55;
                p.set(x, y, colour(10 + 40 * f, 20 + 60 * f, 40 + 110 * f));
            }
    p.text("ORVANDEL", 320, 200, 8, colour(200, 220, 255));
    p.text("TESSARYNE 2", 320, 270, 5, colour(255, 210, 120));
    p.write(out, "logo.bmp");
}

// ---- models ----

void write_ring_items(const mkdata::Output& out)
{
    // The ring turns on a thin spindle that points at the viewer; the spindle is the ring's
    // longest extent, so the ring stands a little wider than the label plate placed with it.
    write_package(out, "korke1.xv",
                  {{"korke1.xvb", encode(container({box("rim"), box("axle", {0, 0, 0}, diagonal(0.012f, 0.012f, 1))}))},
                   {"korke1-rim.xvo", encode(scaled(ring_mesh(32, 0.88f, 0.05f, "metal"), 0.5f))},
                   {"korke1-axle.xvo", encode(cube_mesh("metal"))},
                   material("korke1-metal.xvm", "korke.bmp")});
    for (int i = 0; i < 10; ++i) {
        const std::string n = "szrke" + std::to_string(i);
        write_package(out, n + ".xv",
                      {{n + ".xvb", encode(container({box("face")}))},
                       {n + "-face.xvo", encode(screen_plate_mesh("label"))},
                       material(n + "-label.xvm", "korke.bmp")});
    }
    for (int i = 1; i <= 2; ++i) {
        const std::string n = "loadi" + std::to_string(i);
        write_package(out, n + ".xv",
                      {{n + ".xvb", encode(container({box("plate", {0, 0, 0}, diagonal(1, 0.5f, 1))}))},
                       {n + "-plate.xvo", encode(screen_plate_mesh("load"))},
                       material(n + "-load.xvm", "load1.bmp")});
    }
    write_package(out, "galaxy.xv",
                  {{"galaxy.xvb", encode(container({box("disc")}))},
                   {"galaxy-disc.xvo", encode(disc_mesh(32, "stars"))},
                   material("galaxy-stars.xvm", "galaxy.bmp", 0.5f)});
    // Sized by its own units (half the asteroid sizes' unit), so that a near asteroid passes
    // the ring instead of filling the window.
    write_package(out, "meteor.xv",
                  {{"meteor.xvb", encode(container({box("rock", {0, 0, 0}, mkdata::diagonal(0.5f, 0.5f, 0.5f))},
                                                   {1024, 1024, 1024}))},
                   {"meteor-rock.xvo", encode(rock_mesh(3))},
                   material("meteor-rock.xvm", "meteor.bmp")});
}

// The campaign object: pieces 0 to 2 the item cores, 3 to 8 the closed shell around them,
// 9 to 14 two rings per item. Keys 0 to 90 open the shell: its six plates slide apart.
void write_campaign_object(const mkdata::Output& out)
{
    constexpr int KEYS = 91;
    const float item_y[3] = {-0.00085f, 0.3269f, -0.3290f}; // items 1, 2, 0 on pieces 0, 1, 2
    std::vector<Box> boxes;
    for (int i = 0; i < 3; ++i)
        boxes.push_back(box("core" + std::to_string(i), {0, item_y[i], -0.0367f}, diagonal(0.1f, 0.1f, 0.1f)));
    // The shell: six plates, two per item row, front and back.
    for (int i = 0; i < 6; ++i)
        boxes.push_back(box("shell" + std::to_string(i), {0, (i / 2 - 1) * 0.33f, i % 2 ? -0.16f : 0.09f},
                            diagonal(0.2f, 0.17f, 0.02f)));
    const int core_of_item[3] = {2, 0, 1};
    for (int item = 0; item < 3; ++item)
        for (int k = 0; k < 2; ++k) {
            const float s = k ? 0.14f : 0.17f;
            boxes.push_back(box("ring" + std::to_string(item) + std::to_string(k),
                                boxes[size_t(core_of_item[item])].position, diagonal(s, s, s)));
        }
    Container c = container(boxes, {0.25f, 0.5f, 0.25f});
    c.hanyframe = KEYS;
    for (int f = 0; f < KEYS; ++f)
        for (size_t b = 0; b < boxes.size(); ++b) {
            Key k;
            k.first = boxes[b].base;
            k.position = boxes[b].position;
            if (b >= 3 && b <= 8) {
                const double open = std::sin(std::fmin(1.0, f / 90.0) * PI / 2);
                k.position[0] += float(((b % 2) ? 1 : -1) * 0.35 * open);
                k.position[2] += float(((b % 2) ? -1 : 1) * 0.2 * open);
            }
            c.keys.push_back(k);
        }
    std::vector<Item> items = {{"kezdo_.xvb", encode(c)}};
    for (int i = 0; i < 3; ++i) {
        const std::string core = "kezdo_-core" + std::to_string(i);
        const int race = i == 0 ? 2 : i == 1 ? 3 : 1; // piece 0 is item 1, piece 1 item 2, piece 2 item 0
        items.push_back({core + ".xvo", encode(sphere_mesh(16, 10, "emblem" + std::to_string(race)))});
        items.push_back(
            material("kezdo_-emblem" + std::to_string(race) + ".xvm", "kezdo_" + std::to_string(race) + ".bmp"));
    }
    for (int i = 0; i < 6; ++i)
        items.push_back({"kezdo_-shell" + std::to_string(i) + ".xvo", encode(cube_mesh("hull"))});
    for (int item = 0; item < 3; ++item)
        for (int k = 0; k < 2; ++k)
            items.push_back({"kezdo_-ring" + std::to_string(item) + std::to_string(k) + ".xvo",
                             encode(ring_mesh(24, 0.88f, 0.04f, "hull"))});
    items.push_back(material("kezdo_-hull.xvm", "kezdo_hull.bmp"));
    write_package(out, "kezdo_.xv", items);
}

// ---- ambient sounds ----

// A rumbling pass: filtered noise that swells and fades, pitched by the variant.
std::vector<int16_t> rumble(double seconds, double low, unsigned seed)
{
    const int rate = 22050, n = int(seconds * rate);
    std::vector<int16_t> s(static_cast<size_t>(n), 0);
    uint32_t x = seed;
    double a = 0, b = 0;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        const double noise = double((x >> 16) & 0x7FFF) / 16384.0 - 1;
        a += (noise - a) * low;
        b += (a - b) * low;
        const double t = double(i) / n, env = std::sin(PI * t) * std::sin(PI * t);
        s[size_t(i)] = mkdata::clip_sample(b * 6 * env);
    }
    return s;
}

void write_sounds(const mkdata::Output& out)
{
    for (int v = 0; v < 3; ++v) {
        const std::string a = mkdata::wave_file(1, 22050, rumble(2.0 - 0.4 * v, 0.02 + 0.01 * v, 7u + unsigned(v)));
        out.write_file("sounds/screens/start/Asteroid" + std::to_string(v + 1) + ".wav", a.data(), a.size());
        // A ship passing: a falling whine over a soft rumble.
        std::vector<int16_t> ship = mkdata::blip(22050, 1.6 - 0.3 * v, 520 - 80 * v, -0.5, 0.3, 0.45);
        const std::string s = mkdata::wave_file(1, 22050, ship);
        out.write_file("sounds/screens/start/Shipout" + std::to_string(v + 1) + ".wav", s.data(), s.size());
    }
}

} // namespace

MKDATA_WRITER("main menu scene", 150)
{
    write_particle_textures(out);
    write_model_textures(out);
    write_labels(out);
    write_heads(out);
    write_logo(out);
    write_ring_items(out);
    write_campaign_object(out);
    write_sounds(out);
}
