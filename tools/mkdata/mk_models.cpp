// Procedural models in the model package format, with their textures: a cube, a sphere, a
// ship-like hull, a station of nested containers, a probe whose three packages form a
// level-of-detail chain, and a beacon whose arm turns through four animation keys. Packages
// go to "vector/", textures to "textures/".
#include <cmath>
#include <cstdint>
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

Matrix turn_y(double angle)
{
    const float c = float(std::cos(angle)), s = float(std::sin(angle));
    return {c, 0, s, 0, 1, 0, -s, 0, c};
}

void write_package(const mkdata::Output& out, const std::string& file, const std::vector<Item>& items)
{
    const std::vector<uint8_t> bytes = package(items);
    out.write_file("vector/" + file, bytes.data(), bytes.size());
}

Item material(const std::string& name, const std::string& texture, const std::string& second = "",
              float transparency = 0)
{
    return {name, encode(Material{"", mkdata::texture_name(texture), mkdata::texture_name(second), transparency})};
}

using mkdata::rgb;

void write_texture(const mkdata::Output& out, const std::string& name, int size, uint32_t (*pixel)(int, int, int))
{
    mkdata::write_generated_bmp(out, "textures/" + name, size, size, [&](int x, int y) { return pixel(x, y, size); });
}

// Grey plates with dark seams and rivet dots.
uint32_t hull_pixel(int x, int y, int size)
{
    const int plate = size / 4;
    const bool seam = x % plate == 0 || y % plate == 0;
    const bool rivet = x % plate == 3 && y % plate == 3;
    const double v = seam ? 70 : rivet ? 200 : 140 + 12 * ((x / plate + y / plate) % 3);
    return rgb(v, v * 1.02, v * 1.08);
}

// Blue-green bands with a pale cap at each pole.
uint32_t planet_pixel(int x, int y, int size)
{
    const double lat = double(y) / size, band = std::sin(lat * 19 + std::sin(x * 0.3) * 0.4);
    if (lat < 0.08 || lat > 0.92) return rgb(235, 240, 245);
    return rgb(40 + 30 * band, 110 + 40 * band, 150 - 30 * band);
}

// White core fading to black: added over engines and lights.
uint32_t glow_pixel(int x, int y, int size)
{
    const double dx = (x + 0.5) / size * 2 - 1, dy = (y + 0.5) / size * 2 - 1;
    const double f = std::fmax(0, 1 - std::sqrt(dx * dx + dy * dy));
    return rgb(255 * f * f, 220 * f * f, 160 * f);
}

void write_cube(const mkdata::Output& out)
{
    write_package(out, "cube.xv",
                  {{"cube.xvb", encode(container({box("body")}))},
                   {"cube-body.xvo", encode(cube_mesh("hull"))},
                   material("cube-hull.xvm", "hull.bmp")});
}

void write_sphere(const mkdata::Output& out)
{
    write_package(out, "sphere.xv",
                  {{"sphere.xvb", encode(container({box("body")}))},
                   {"sphere-body.xvo", encode(sphere_mesh(24, 12, "skin"))},
                   material("sphere-skin.xvm", "planet.bmp")});
}

// A long hull with a bridge, two wings and a glowing engine block; extents 1024 so the
// loader gives it a scale word.
void write_ship(const mkdata::Output& out)
{
    Mesh engine = cube_mesh("engine");
    write_package(out, "ship.xv",
                  {{"ship.xvb", encode(container({box("hull", {0, 0, 0}, diagonal(3, 0.6f, 1)),
                                                  box("bridge", {1, 0.8f, 0}, diagonal(0.8f, 0.4f, 0.5f)),
                                                  box("wing_l", {-0.5f, 0, 1.6f}, diagonal(1.2f, 0.1f, 0.8f)),
                                                  box("wing_r", {-0.5f, 0, -1.6f}, diagonal(1.2f, 0.1f, 0.8f)),
                                                  box("engine", {-3.3f, 0, 0}, diagonal(0.4f, 0.5f, 0.5f))},
                                                 {1024, 1024, 1024}))},
                   {"ship-hull.xvo", encode(cube_mesh("hull"))},
                   {"ship-bridge.xvo", encode(cube_mesh("hull"))},
                   {"ship-wing_l.xvo", encode(cube_mesh("hull"))},
                   {"ship-wing_r.xvo", encode(cube_mesh("hull"))},
                   {"ship-engine.xvo", encode(engine)},
                   material("ship-hull.xvm", "hull.bmp"),
                   material("ship-engine.xvm", "hull.bmp", "glow.bmp", 0.25f)});
}

// A core sphere, a ring container of four pods, and a docking box that names no item.
void write_station(const mkdata::Output& out)
{
    write_package(out, "station.xv",
                  {{"station.xvb", encode(container({box("core", {0, 0, 0}, diagonal(1.2f, 1.2f, 1.2f)), box("ring"),
                                                     box("dock", {0, 2, 0})}))},
                   {"station-core.xvo", encode(sphere_mesh(16, 8, "skin"))},
                   {"station-ring.xvb", encode(container({box("pod1", {3, 0, 0}, diagonal(0.5f, 0.5f, 0.5f)),
                                                          box("pod2", {-3, 0, 0}, diagonal(0.5f, 0.5f, 0.5f)),
                                                          box("pod3", {0, 0, 3}, diagonal(0.5f, 0.5f, 0.5f)),
                                                          box("pod4", {0, 0, -3}, diagonal(0.5f, 0.5f, 0.5f))}))},
                   {"station-pod1.xvo", encode(cube_mesh("hull"))},
                   {"station-pod2.xvo", encode(cube_mesh("hull"))},
                   {"station-pod3.xvo", encode(cube_mesh("hull"))},
                   {"station-pod4.xvo", encode(cube_mesh("hull"))},
                   material("station-skin.xvm", "planet.bmp"),
                   material("station-hull.xvm", "hull.bmp")});
}

// probe.xv (coarse) chains probe_2.xv, which chains probe_3.xv (fine).
void write_probe(const mkdata::Output& out)
{
    const int detail[3] = {6, 12, 24};
    const char* names[3] = {"probe", "probe_2", "probe_3"};
    const float switch_at[3] = {40, 120, 0};
    for (int level = 0; level < 3; ++level) {
        const std::string name = names[level];
        Container c = container({box("body")});
        if (level < 2) {
            c.chain = std::string(names[level + 1]) + ".xvb";
            c.chain_value = switch_at[level];
        }
        write_package(out, name + ".xv",
                      {{name + ".xvb", encode(c)},
                       {name + "-body.xvo", encode(sphere_mesh(detail[level], detail[level] / 2, "skin"))},
                       material(name + "-skin.xvm", "hull.bmp")});
    }
}

// A base and an arm on top of it that turns a quarter about y with each of its four keys.
void write_beacon(const mkdata::Output& out)
{
    Container c =
        container({box("base", {0, 0, 0}, diagonal(1, 0.3f, 1)), box("arm", {0, 1, 0}, diagonal(1.5f, 0.1f, 0.2f))});
    c.hanyframe = 4;
    const double quarter = 3.14159265358979323846 / 2;
    for (int f = 0; f < 4; ++f) {
        Key base;
        base.first = diagonal(1, 0.3f, 1);
        Key arm;
        arm.second = turn_y(quarter * f);
        const Matrix scale = diagonal(1.5f, 0.1f, 0.2f);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) {
                float sum = 0;
                for (int j = 0; j < 3; ++j) sum += arm.second[size_t(r * 3 + j)] * scale[size_t(j * 3 + k)];
                arm.first[size_t(r * 3 + k)] = sum;
            }
        arm.position = {0, 1, 0};
        c.keys.push_back(base);
        c.keys.push_back(arm);
    }
    write_package(out, "beacon.xv",
                  {{"beacon.xvb", encode(c)},
                   {"beacon-base.xvo", encode(cube_mesh("hull"))},
                   {"beacon-arm.xvo", encode(cube_mesh("hull"))},
                   material("beacon-hull.xvm", "hull.bmp")});
}

} // namespace

MKDATA_WRITER("models", 170)
{
    write_texture(out, "hull.bmp", 64, hull_pixel);
    write_texture(out, "planet.bmp", 128, planet_pixel);
    write_texture(out, "glow.bmp", 64, glow_pixel);
    write_cube(out);
    write_sphere(out);
    write_ship(out);
    write_station(out);
    write_probe(out);
    write_beacon(out);
}
