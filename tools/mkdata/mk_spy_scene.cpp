// The spy screen's scene in "vector/spy/": the backdrop "spybck2.xv" and the two panel frames
// "spybck2a.xv" (left) and "spybck2b.xv" (right), the ring "kor.xv" the agents stand on, the
// twelve agent squares "negyzet0.xv" to "negyzet9.xv", "negyzeta.xv", "negyzetb.xv" (box 0 the
// face, box 1 the status), and in "textures/spy/" the faces "1_a.bmp" to "16_a.bmp", the status
// pictures "spy_status_0/2/3.bmp" and the 32 mission frames "010000.bmp" to "010031.bmp".
#include "mkdata.h"
#include "model_parts.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace xvwrite;
using mkdata::box;
using mkdata::container;
using mkdata::diagonal;
using mkdata::rgb;

const std::string V = "vector/spy/", T = "textures/spy/";

using mkdata::write_model_package;
// A model of one plate of half size w x h (in the model's own units, largest extent 1).
void write_plate_model(const mkdata::Output& out, const std::string& stem, float w, float h, const std::string& texture,
                       float transparency)
{
    const float m = std::fmax(w, h);
    write_model_package(out, V + stem + ".xv",
                  {{stem + ".xvb", encode(container({box("plate", {0, 0, 0}, diagonal(w / m, h / m, 0.01f))}))},
                   {stem + "-plate.xvo", encode(mkdata::screen_plate_mesh("plate"))},
                   mkdata::material(stem + "-plate.xvm", texture, transparency)});
}

// A flat ring lying in the x-z plane, faced both ways.
Mesh flat_ring(float inner, float outer, int segments, const std::string& mat)
{
    Mesh m;
    m.materials = {mat};
    for (int i = 0; i <= segments; ++i) {
        const float a = float(i) / float(segments) * 2 * 3.14159265f;
        for (float r : {inner, outer}) {
            Vertex v;
            v.position = {r * std::sin(a), 0, r * std::cos(a)};
            v.normal = {0, -1, 0};
            v.uv = {float(i) / float(segments) * 8, r == inner ? 0.0f : 1.0f};
            m.vertices.push_back(v);
        }
    }
    mkdata::add_two_sided_ring_faces(m, segments);
    return m;
}

void write_models(const mkdata::Output& out)
{
    write_plate_model(out, "spybck2", 330, 250, "sback.bmp", 0);
    write_plate_model(out, "spybck2a", 100, 113, "spanel.bmp", 0.3f);
    write_plate_model(out, "spybck2b", 85, 105, "spanel.bmp", 0.3f);
    write_model_package(out, V + "kor.xv",
                  {{"kor.xvb", encode(container({box("ring", {0, 0, 0}, diagonal(1, 1, 0.52f))}))},
                   {"kor-ring.xvo", encode(flat_ring(0.88f, 1.0f, 48, "ring"))},
                   mkdata::material("kor-ring.xvm", "sring.bmp", 0.2f)});
    const char* names = "0123456789ab";
    for (int i = 0; i < 12; ++i) {
        const std::string stem = std::string("negyzet") + names[i];
        write_model_package(out, V + stem + ".xv",
                      {{stem + ".xvb", encode(container({box("face"), box("status", {0, 1.25f, -0.01f},
                                                                            diagonal(1, 0.22f, 1))}))},
                       {stem + "-face.xvo", encode(mkdata::screen_plate_mesh("face"))},
                       {stem + "-status.xvo", encode(mkdata::screen_plate_mesh("status"))},
                       mkdata::material(stem + "-face.xvm", "1_a.bmp"),
                       mkdata::material(stem + "-status.xvm", "010000.bmp")});
    }
}

void write_textures(const mkdata::Output& out)
{
    mkdata::write_generated_bmp(out, T + "sback.bmp", 128, 128, [](int x, int y) {
        const double d = std::hypot(x - 63.5, y - 40.0) / 90;
        const bool grid = x % 16 == 0 || y % 16 == 0;
        const double v = std::fmax(0.15, 1 - d);
        return grid ? rgb(20 * v + 8, 50 * v + 10, 40 * v + 12) : rgb(6 + 14 * v, 16 + 30 * v, 14 + 26 * v);
    });
    mkdata::write_generated_bmp(out, T + "spanel.bmp", 64, 64, [](int x, int y) {
        const bool edge = x < 2 || y < 2 || x > 61 || y > 61;
        return edge ? rgb(60, 170, 140) : rgb(10, 34, 30);
    });
    mkdata::write_generated_bmp(out, T + "sring.bmp", 32, 8, [](int x, int) {
        return x % 8 < 5 ? rgb(70, 200, 160) : rgb(20, 60, 50);
    });
    // Faces by spy race: a head in the race's hue.
    for (int race = 1; race <= 16; ++race) {
        const double hue = race * 0.61;
        mkdata::write_generated_bmp(out, T + std::to_string(race) + "_a.bmp", 32, 32, [hue, race](int x, int y) {
            const double dx = (x - 15.5) / (9 + race % 3), dy = (y - 15) / 13;
            const bool head = dx * dx + dy * dy < 1;
            const bool eye = (y == 12 || y == 13) && (x == 11 || x == 12 || x == 19 || x == 20);
            if (eye) return rgb(15, 15, 15);
            const double v = head ? 1.0 : 0.25;
            return rgb(v * (140 + 100 * std::sin(hue)), v * (140 + 100 * std::sin(hue + 2.1)),
                       v * (140 + 100 * std::sin(hue + 4.2)));
        });
    }
    const struct {
        const char* name;
        uint32_t ink;
    } status[3] = {{"spy_status_0.bmp", rgb(60, 220, 90)},
                   {"spy_status_2.bmp", rgb(230, 120, 40)},
                   {"spy_status_3.bmp", rgb(130, 130, 130)}};
    for (const auto& s : status)
        mkdata::write_generated_bmp(out, T + s.name, 32, 8, [s](int x, int y) {
            return y < 1 || y > 6 || x < 1 || x > 30 ? rgb(20, 30, 30) : s.ink;
        });
    // On a mission: a light running along the bar.
    for (int f = 0; f < 32; ++f) {
        char name[16];
        std::snprintf(name, sizeof name, "0100%02d.bmp", f);
        mkdata::write_generated_bmp(out, T + name, 32, 8, [f](int x, int y) {
            const int d = std::abs(x - f);
            const double v = d < 6 ? 1 - d / 6.0 : 0;
            return y < 1 || y > 6 ? rgb(20, 30, 30) : rgb(30 + 40 * v, 70 + 120 * v, 160 + 90 * v);
        });
    }
}

} // namespace

MKDATA_WRITER("spy scene", 100)
{
    write_models(out);
    write_textures(out);
}
