// Small builders of model package items shared by the model writers.
#pragma once
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine3d/xvwrite.h"
#include "mkdata.h"

namespace mkdata {

// The faces of a ring strip whose vertices go inner, outer per step (segments + 1 steps),
// both sides facing out.
inline void add_two_sided_ring_faces(xvwrite::Mesh& m, int segments)
{
    for (int i = 0; i < segments; ++i) {
        const uint16_t a = uint16_t(2 * i), b = uint16_t(a + 1), c = uint16_t(a + 2), d = uint16_t(a + 3);
        m.faces.push_back({a, c, b, 0});
        m.faces.push_back({b, c, d, 0});
        m.faces.push_back({a, b, c, 0});
        m.faces.push_back({b, d, c, 0});
    }
}

// Writes the items as one model package file.
inline void write_model_package(const Output& out, const std::string& path, const std::vector<xvwrite::Item>& items)
{
    const std::vector<uint8_t> bytes = xvwrite::package(items);
    out.write_file(path, bytes.data(), bytes.size());
}

inline xvwrite::Matrix diagonal(float x, float y, float z) { return {x, 0, 0, 0, y, 0, 0, 0, z}; }

inline xvwrite::Box box(const std::string& name, std::array<float, 3> position = {0, 0, 0},
                        xvwrite::Matrix base = xvwrite::IDENTITY)
{
    xvwrite::Box b;
    b.name = name;
    b.position = position;
    b.base = base;
    return b;
}

// An animation key: the box's base turned by `rotation`, at `position`.
inline xvwrite::Key key_at(const xvwrite::Matrix& base, std::array<float, 3> position,
                           const xvwrite::Matrix& rotation = xvwrite::IDENTITY)
{
    xvwrite::Key k;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            float sum = 0;
            for (int j = 0; j < 3; ++j) sum += rotation[size_t(r * 3 + j)] * base[size_t(j * 3 + c)];
            k.first[size_t(r * 3 + c)] = sum;
        }
    k.second = rotation;
    k.position = position;
    return k;
}

inline xvwrite::Container container(std::vector<xvwrite::Box> boxes, std::array<float, 3> extents = {1, 1, 1})
{
    xvwrite::Container c;
    c.extents = extents;
    c.boxes = std::move(boxes);
    return c;
}

// A material's texture name: the reader keeps 15 characters of it, so a longer one would
// name a file that does not exist.
inline const std::string& texture_name(const std::string& name)
{
    if (name.size() > 15) {
        std::fprintf(stderr, "mkdata: texture name too long for a material: %s\n", name.c_str());
        std::exit(1);
    }
    return name;
}

inline xvwrite::Item material(const std::string& name, const std::string& texture, float transparency = 0)
{
    return {name, xvwrite::encode(xvwrite::Material{"", texture_name(texture), "", transparency})};
}

// Which plane a plate lies in, and which way its picture's rows run.
enum class PlateFace {
    ScreenXY,   // x-y, the screen's plane for models placed in view space; top row at the top
    FloorXZ,    // x-z, top row at +z
    FloorXZUp,  // x-z, top row at -z: upright once the frame turns it a quarter round x
};

// A square of half size 1, faced both ways.
inline xvwrite::Mesh plate_mesh(const std::string& mat, PlateFace face)
{
    xvwrite::Mesh m;
    m.materials = {mat};
    const float c[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& p : c) {
        xvwrite::Vertex v;
        if (face == PlateFace::ScreenXY) {
            v.position = {p[0], p[1], 0};
            v.normal = {0, 0, 1};
        } else {
            v.position = {p[0], 0, p[1]};
            v.normal = {0, 1, 0};
        }
        v.uv = {(p[0] + 1) / 2, face == PlateFace::FloorXZUp ? (1 - p[1]) / 2 : (p[1] + 1) / 2};
        m.vertices.push_back(v);
    }
    m.faces = {{0, 1, 2, 0}, {0, 2, 3, 0}, {0, 2, 1, 0}, {0, 3, 2, 0}};
    return m;
}

inline xvwrite::Mesh screen_plate_mesh(const std::string& mat) { return plate_mesh(mat, PlateFace::ScreenXY); }

} // namespace mkdata
