// The invention models the research screen puts on its ball (and the designer and trade
// screens show): every name of the invention model table in "vector/talalmanyok/" that no
// other part writes, the hulls with a race digit in "vector/spacewar/" (races 1 to 9), the
// satellites, and the ground units the mine category falls back on in "vector/colony/". Each
// is a small procedural shape of its kind of invention.
#include "mkdata.h"
#include "model_parts.h"

#include "colony/invention_models.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace xvwrite;
using mkdata::box;
using mkdata::container;
using mkdata::diagonal;

// Turns model names into packaged 3D models and paints the textures they wear. A name from the
// invention table is sorted into a shape, and that shape picks both a texture and a short list of
// boxes and spheres. write_model then packs the container, one mesh per part and a single skin
// material into one .xv package. Hulls, satellites and ground units skip the name test and pass
// their shape and texture directly. The textures are painted last, under the same bare file names
// that the materials refer to, so the two sets of names must stay in step.
enum class Shape { beam, sensor, shield, torpedo, building, mine, hull, part };

using mkdata::rgb;

// rfind with position 0 can match at the very start alone, so this is a case-sensitive prefix test
// that doesn't search the rest of the string.
bool starts(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

// The first matching test wins, so the order matters. A name starting with "ha_pajzs" has to meet
// the shield test before the general "ha_" test, or it would become a building. Likewise "mine"
// anywhere in a name counts only after the prefixes have failed. Hull is never returned here;
// callers ask for it themselves.
Shape shape_of(const std::string& n)
{
    if (starts(n, "fe_")) return Shape::beam;
    if (starts(n, "ko_") || n.find("jamm") != std::string::npos || starts(n, "Advancedrad")) return Shape::sensor;
    if (starts(n, "pa_") || starts(n, "Deflectors") || starts(n, "ha_pajzs") || starts(n, "suspensor")) return Shape::shield;
    if (starts(n, "to_") || starts(n, "tf_") || n.find("strikepod") != std::string::npos) return Shape::torpedo;
    if (starts(n, "po_") || starts(n, "ga_") || starts(n, "ke_") || starts(n, "ha_") || starts(n, "bar")) return Shape::building;
    if (n.find("mine") != std::string::npos) return Shape::mine;
    return Shape::part;
}

// Hull shares the default with part, but the hull caller passes its own race texture and doesn't
// come through here.
const char* texture_of(Shape s)
{
    switch (s) {
    case Shape::beam: return "inv_beam.bmp";
    case Shape::sensor: return "inv_sensor.bmp";
    case Shape::shield: return "inv_shield.bmp";
    case Shape::torpedo: return "inv_torpedo.bmp";
    case Shape::building: return "inv_build.bmp";
    case Shape::mine: return "inv_mine.bmp";
    default: return "inv_part.bmp";
    }
}

// The parts of a shape: {box name suffix, position, scale, sphere?}.
struct Part {
    // Must be unique within a shape, because it names both the box and the mesh file in the
    // package.
    const char* name;
    std::array<float, 3> at, size;
    bool round;
};

std::vector<Part> parts_of(Shape s)
{
    switch (s) {
    case Shape::beam: return {{"body", {-0.4f, 0, 0}, {0.5f, 0.35f, 0.35f}, false}, {"barrel", {0.5f, 0, 0}, {0.8f, 0.1f, 0.1f}, false}};
    case Shape::sensor: return {{"mast", {0, -0.4f, 0}, {0.08f, 0.5f, 0.08f}, false}, {"dish", {0, 0.2f, 0}, {0.8f, 0.15f, 0.8f}, true}};
    case Shape::shield: return {{"core", {0, 0, 0}, {0.35f, 0.35f, 0.35f}, false}, {"shell", {0, 0, 0}, {0.9f, 0.9f, 0.9f}, true}};
    case Shape::torpedo: return {{"body", {0, 0, 0}, {0.9f, 0.18f, 0.18f}, false}, {"nose", {0.9f, 0, 0}, {0.22f, 0.22f, 0.22f}, true}};
    case Shape::building: return {{"base", {0, -0.3f, 0}, {0.8f, 0.4f, 0.8f}, false}, {"tower", {0.3f, 0.4f, 0.3f}, {0.25f, 0.5f, 0.25f}, false}};
    case Shape::mine: return {{"core", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, true}, {"spike", {0, 0, 0}, {0.9f, 0.08f, 0.08f}, false}};
    case Shape::hull:
        // As every hull: nose along +y, top along +z.
        return {{"hull", {0, 0, 0}, {0.4f, 1, 0.3f}, false}, {"wing", {0, -0.2f, 0}, {0.9f, 0.4f, 0.06f}, false},
                {"bridge", {0, 0.4f, 0.3f}, {0.2f, 0.3f, 0.2f}, false}};
    default: return {{"body", {0, 0, 0}, {0.6f, 0.6f, 0.6f}, false}, {"top", {0, 0.7f, 0}, {0.3f, 0.3f, 0.3f}, true}};
    }
}

void write_model(const mkdata::Output& out, const std::string& folder, const std::string& file, Shape s,
                 const std::string& texture)
{
    // The name is cut at its first dot, so "vad5.xvb" would give "vad5"; a name without a dot is
    // kept whole, since substr accepts npos as a length.
    const std::string base = file.substr(0, file.find('.'));
    std::vector<Box> boxes;
    std::vector<Item> items;
    for (const Part& p : parts_of(s)) {
        boxes.push_back(box(p.name, p.at, diagonal(p.size[0], p.size[1], p.size[2])));
        // Both kinds of mesh name the material "skin", which is stored once below as base-skin.xvm
        // and shared by all parts.
        items.push_back({base + "-" + p.name + ".xvo", encode(p.round ? sphere_mesh(12, 6, "skin") : cube_mesh("skin"))});
    }
    // The container goes in front of the meshes, although its box list is complete only after the
    // loop has run.
    items.insert(items.begin(), {base + ".xvb", encode(container(boxes, {1024, 1024, 1024}))});
    items.push_back(mkdata::material(base + "-skin.xvm", texture));
    const std::vector<uint8_t> bytes = package(items);
    out.write_file("vector/" + folder + base + ".xv", bytes.data(), bytes.size());
}

} // namespace

MKDATA_WRITER("invention models", 171)
{
    // The star map's writer makes these already.
    const std::set<std::string> written = {"vad1.xvb", "vad2.xvb", "vad3.xvb", "vad4.xvb", "ur_kurbazis.xvb",
                                           "ur_urbazis.xvb", "ur_nehezur.xvb", "ur_murbazis.xvb"};
    // Names already handled, so that a model listed twice in the table is built once.
    std::set<std::string> done;
    for (std::string_view name : InventionModelNames) {
        const std::string n(name);
        // An empty name would otherwise produce a file called just ".xv". insert reports false in
        // second for a repeated name, which skips it.
        if (n.empty() || written.count(n) || !done.insert(n).second) continue;
        const Shape s = shape_of(n);
        write_model(out, "talalmanyok/", n, s, texture_of(s));
    }
    // Hulls of the first category carry the race's digit in their fifth character.
    for (const char* hull : {"romb", "freg", "cirk", "flag"})
        for (int race = 1; race <= 9; ++race)
            write_model(out, "spacewar/", std::string(hull) + std::to_string(race) + "1.xvb", Shape::hull,
                        "hullrace" + std::to_string(race) + ".bmp");
    for (const char* sat : {"muhold1.xvb", "muhold2.xvb"}) write_model(out, "spacewar/", sat, Shape::sensor, "hullrace1.bmp");
    for (const char* unit : {"gepagyuv0.xvb", "konnyuv0.xvb", "laseragyu.xvb", "nehez.xvb", "megav0.xvb",
                             "raketas1.xvb", "raketas2.xvb", "fagyaszto.xvb", "mani.xvb"})
        write_model(out, "colony/", unit, Shape::part, "inv_unit.bmp");

    // The inner lambda copies the colour by value, while path is given below the textures folder.
    auto texture = [&](const std::string& path, double r, double g, double b) {
        mkdata::write_generated_bmp(out, "textures/" + path, 32, 32, [=](int x, int y) {
            // Squares of 8 pixels alternate between full and three-quarter brightness. Pixel (8,
            // 0) gives 1 + 0, which is odd, so a red of 240 drops to 180; pixel (8, 8) gives 2 and
            // keeps 240.
            const double v = ((x / 8 + y / 8) % 2) ? 0.75 : 1.0;
            return rgb(r * v, g * v, b * v);
        });
    };
    texture("talalmanyok/inv_beam.bmp", 240, 120, 90);
    texture("talalmanyok/inv_sensor.bmp", 120, 220, 240);
    texture("talalmanyok/inv_shield.bmp", 110, 160, 255);
    texture("talalmanyok/inv_torpedo.bmp", 230, 210, 120);
    texture("talalmanyok/inv_build.bmp", 190, 190, 170);
    texture("talalmanyok/inv_mine.bmp", 200, 90, 200);
    texture("talalmanyok/inv_part.bmp", 160, 200, 140);
    texture("colony/inv_unit.bmp", 170, 170, 150);
    for (int race = 1; race <= 9; ++race) {
        // A step of 0.7 radians is about a ninth of a full turn, so the nine races spread round
        // the colour circle without repeating. The channels sit about a third of a turn apart and
        // stay between 60 and 240. Race 1 comes out near 208, 180, 62.
        const double hue = race * 0.7;
        texture("spacewar/hullrace" + std::to_string(race) + ".bmp", 150 + 90 * std::sin(hue), 150 + 90 * std::sin(hue + 2.1),
                150 + 90 * std::sin(hue + 4.2));
    }
}
