// The battle screen's own data: its sound cues (short tones) and its texts.
#include "archives.h"
#include "mkdata.h"

#include "battlescreen/battle_cues.h"
#include "engine3d/xvwrite.h"
#include "model_parts.h"
#include "spacebattle/spacewar.h"

#include <cmath>
#include <string>

MKDATA_WRITER("battle screen cues", 55)
{
    const int rate = 22050;
    int n = 0;
    for (const std::string& file : battle_cue_files()) {
        // Explosions low and long, weapons higher and short.
        bool blast = file.find("Destructions") != std::string::npos;
        double hz = blast ? 90 + 12 * n : 400 + 35 * n;
        std::string bytes =
            mkdata::wave_file(1, rate, mkdata::blip(rate, blast ? 0.6 : 0.18, hz, blast ? -0.6 : 0.3, blast ? 0.7 : 0.1, 0.5));
        out.write_file("sounds/" + file, bytes.data(), bytes.size());
        ++n;
    }
}

MKDATA_WRITER("battle screen texts", 104)
{
    // The summary's lines are 19 characters long: the selection's worth and rank go in short.
    const char* labels[29] = {
        "Retreat?", "Your fleet retreats", "The enemy retreats", "Auto battle", "%d units selected",
        "Recruit", "Regular", "Veteran", "Elite", "Legend", "$%d, %s", "Hull", "%d guns selected",
        "Value %d", "Hull", "Battle", "Value", "Units", "Fighters", "Fighter aggression", "Design",
        "Class", "Owner", "Fleet", "Hull", "Shield", "Value", "Rank", "JAMMED",
    };
    for (int i = 0; i < 29; ++i) mkdata::add_game_text(11, 1, i + 1, labels[i]);
    const char* tips[11] = {
        "Radar", "", "", "Fighter aggression", "Ship view", "Overview from above", "Turn left", "Turn right",
        "Angled overview", "Zoom", "Tilt",
    };
    for (int i = 0; i < 11; ++i)
        if (tips[i][0]) mkdata::add_game_text(11, 2, i + 1, tips[i]);
    for (int g = 0; g < WEAPON_GROUPS; ++g) mkdata::add_game_text(11, 3, g + 1, WeaponGroups[g].name);
    for (int f = 1; f <= 9; ++f) mkdata::add_game_text(11, 3, 10 + f, "formation " + std::to_string(f));
    mkdata::add_game_text(11, 3, 20, "Start battle");
    // The answers of every yes/no prompt (retreat here, demolish and repair on the colony screen).
    mkdata::add_game_text(3, 4, 2, "Yes");
    mkdata::add_game_text(3, 4, 3, "No");
}

// The battle's planet models "b02" to "b72" in "vector/starmap/": a globe wearing the star
// map's surface picture of the same kind. The battle draws the model at 1.16 times the planet's
// radius and stands the planet's guns on the radius, so the globe fills 1/1.16 of the model's
// 1024-unit extent.
MKDATA_WRITER("battle planets", 171)
{
    constexpr float GLOBE = 1 / 1.16f;
    for (int k = 0; k < 8; ++k) {
        const std::string name = "b" + std::to_string(k) + "2";
        const std::vector<uint8_t> bytes = xvwrite::package(
            {{name + ".xvb", xvwrite::encode(mkdata::container({mkdata::box("globe", {0, 0, 0}, mkdata::diagonal(GLOBE, GLOBE, GLOBE))},
                                                               {1024, 1024, 1024}))},
             {name + "-globe.xvo", xvwrite::encode(xvwrite::sphere_mesh(24, 12, "surface"))},
             mkdata::material(name + "-surface.xvm", "p" + std::to_string(k + 1) + ".bmp")});
        out.write_file("vector/starmap/" + name + ".xv", bytes.data(), bytes.size());
    }
}

namespace {

// A flat ring in the x-z plane, faced both ways, whose 31 frames widen it from a small bright
// band to a wide thin one: the mark a shot leaves on a gun's armour. The battle turns the mark
// by (1.57075, 1.57075, 0) when it loads it and then along the shot, which stands the ring's
// axis (y) along the shot: the ring faces the ship that fired.
xvwrite::Mesh hit_ring_mesh()
{
    constexpr int SEGMENTS = 16, FRAMES = 31;
    xvwrite::Mesh m;
    m.materials = {"ring"};
    auto radii = [](int frame, float& inner, float& outer) {
        inner = 0.2f + 0.7f * static_cast<float>(frame) / (FRAMES - 1);
        outer = inner + 0.1f + 0.2f * static_cast<float>(frame) / (FRAMES - 1);
    };
    float inner, outer;
    radii(0, inner, outer);
    for (int i = 0; i < SEGMENTS; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / SEGMENTS;
        for (float r : {inner, outer}) {
            xvwrite::Vertex v;
            v.position = {r * std::cos(a), 0, r * std::sin(a)};
            v.normal = {0, 1, 0};
            v.uv = {static_cast<float>(i) / SEGMENTS, r == inner ? 0.0f : 1.0f};
            m.vertices.push_back(v);
        }
    }
    for (int i = 0; i < SEGMENTS; ++i) {
        const auto a = static_cast<uint16_t>(2 * i), b = static_cast<uint16_t>(2 * i + 1);
        const auto c = static_cast<uint16_t>(2 * ((i + 1) % SEGMENTS)), d = static_cast<uint16_t>(2 * ((i + 1) % SEGMENTS) + 1);
        m.faces.push_back({a, b, d, 0});
        m.faces.push_back({a, d, c, 0});
        m.faces.push_back({a, d, b, 0});
        m.faces.push_back({a, c, d, 0});
    }
    m.frames = FRAMES;
    for (int f = 0; f < FRAMES; ++f) {
        radii(f, inner, outer);
        for (int i = 0; i < SEGMENTS; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / SEGMENTS;
            for (float r : {inner, outer}) m.frame_records.push_back({r * std::cos(a), 0, r * std::sin(a), 0, 1, 0});
        }
    }
    return m;
}

} // namespace

// The ring of a hit on an armoured gun ("karika") and three shapes of hull debris ("darab1" to
// "darab3"), the empty ship panel's model ("vad11"), with their textures, in the space
// battle's folders.
MKDATA_WRITER("battle effect models", 172)
{
    const std::vector<uint8_t> ring = xvwrite::package({{"karika.xvb", xvwrite::encode(mkdata::container({mkdata::box("ring")}))},
                                                         {"karika-ring.xvo", xvwrite::encode(hit_ring_mesh())},
                                                         mkdata::material("karika-ring.xvm", "karika.bmp")});
    out.write_file("vector/spacewar/karika.xv", ring.data(), ring.size());
    const xvwrite::Matrix shapes[3] = {mkdata::diagonal(1, 0.35f, 0.6f), mkdata::diagonal(0.5f, 1, 0.25f),
                                       mkdata::diagonal(0.8f, 0.7f, 0.4f)};
    for (int k = 0; k < 3; ++k) {
        const std::string name = "darab" + std::to_string(k + 1);
        // Two plates at an angle: a torn piece of hull rather than a block.
        const std::vector<uint8_t> bytes = xvwrite::package(
            {{name + ".xvb", xvwrite::encode(mkdata::container(
                                 {mkdata::box("plate", {0, 0, 0}, shapes[k]),
                                  mkdata::box("plate", {0.4f, 0.3f, 0.1f}, mkdata::diagonal(0.4f, 0.5f, 0.15f))}))},
             {name + "-plate.xvo", xvwrite::encode(xvwrite::cube_mesh("hull"))},
             mkdata::material(name + "-hull.xvm", "darab.bmp")});
        out.write_file("vector/spacewar/" + name + ".xv", bytes.data(), bytes.size());
    }
    // The ship-info panel's model while nothing is selected: a small moon.
    const std::vector<uint8_t> moon = xvwrite::package({{"vad11.xvb", xvwrite::encode(mkdata::container({mkdata::box("body")}))},
                                                         {"vad11-body.xvo", xvwrite::encode(xvwrite::sphere_mesh(16, 8, "rock"))},
                                                         mkdata::material("vad11-rock.xvm", "darab.bmp")});
    out.write_file("vector/spacewar/vad11.xv", moon.data(), moon.size());
    mkdata::write_generated_bmp(out, "textures/spacewar/karika.bmp", 32, 32, [](int x, int y) {
        const double v = 0.5 + 0.5 * std::sin(x * 0.4) * std::cos(y * 0.2);
        return mkdata::rgb(120 + 135 * v, 200 + 55 * v, 255);
    });
    mkdata::write_generated_bmp(out, "textures/spacewar/darab.bmp", 32, 32, [](int x, int y) {
        const int s = (x * 7 + y * 13) % 17;
        return mkdata::rgb(90 + 4 * s, 85 + 3 * s, 80 + 3 * s);
    });
}

// The shot models of the shot table's rows in "vector/spacewar/": a glowing core for the
// bolts, with a trail for the beam weapons and the field weapons (paral, manipul); a body and
// fins for torpedoes and missiles. Each its own colour, in a texture of its own.
MKDATA_WRITER("battle shot models", 173)
{
    // A shot is drawn at its row's size per model unit. The meson rows (the planetary guns'
    // light shots) are sized 0.5 against the lasers' 2 to 3: their model is four times as large
    // in its own units, so that a gun's shot shows like a laser bolt.
    struct ShotLook {
        const char* name;
        int r, g, b;
        bool missile;
        float units = 1;
    };
    const ShotLook looks[] = {
        {"lov1", 255, 80, 60, false},   {"lov2", 255, 160, 60, false},  {"lov3", 255, 230, 80, false},
        {"lov4", 120, 255, 90, false},  {"lov5", 90, 200, 255, false},  {"ion01", 150, 120, 255, false},
        {"mezon", 255, 120, 220, false, 4}, {"antimat", 255, 255, 255, false}, {"paral", 120, 255, 230, false},
        {"manipul", 230, 120, 255, false}, {"torpedo", 200, 220, 255, true}, {"raketa", 220, 220, 220, true},
    };
    for (const ShotLook& s : looks) {
        const std::string name = s.name;
        const float k = s.units;
        std::vector<xvwrite::Box> parts;
        if (s.missile) {
            parts = {mkdata::box("body", {0, 0, 0}, mkdata::diagonal(1, 0.18f, 0.18f)),
                     mkdata::box("fins", {-0.8f, 0, 0}, mkdata::diagonal(0.2f, 0.45f, 0.45f))};
        } else {
            parts = {mkdata::box("core", {0, 0, 0}, mkdata::diagonal(k * 0.5f, k * 0.5f, k * 0.5f)),
                     mkdata::box("trail", {-k * 0.9f, 0, 0}, mkdata::diagonal(k * 0.9f, k * 0.2f, k * 0.2f))};
        }
        std::vector<xvwrite::Item> items = {{name + ".xvb", xvwrite::encode(mkdata::container(parts))}};
        for (const xvwrite::Box& p : parts)
            items.push_back({name + "-" + p.name + ".xvo", xvwrite::encode(p.name == "core"
                                                                           ? xvwrite::sphere_mesh(10, 6, "shot")
                                                                           : xvwrite::cube_mesh("shot"))});
        items.push_back(mkdata::material(name + "-shot.xvm", name + ".bmp"));
        const std::vector<uint8_t> bytes = xvwrite::package(items);
        out.write_file("vector/spacewar/" + name + ".xv", bytes.data(), bytes.size());
        mkdata::write_generated_bmp(out, "textures/spacewar/" + name + ".bmp", 32, 32, [s](int x, int y) {
            // Bright in the middle, the weapon's colour towards the rim.
            const double d = std::sqrt((x - 15.5) * (x - 15.5) + (y - 15.5) * (y - 15.5)) / 21.9;
            const double w = d < 1 ? 1 - d : 0;
            return mkdata::rgb(s.r + (255 - s.r) * w, s.g + (255 - s.g) * w, s.b + (255 - s.b) * w);
        });
    }
}
