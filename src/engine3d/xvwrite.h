// Writer of model packages (mkdata, tests, benchmarks): items are encoded field by field in
// the package format that the reader takes, then joined with their directory.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace xvwrite {

using Matrix = std::array<float, 9>; // row-major
constexpr Matrix IDENTITY = {1, 0, 0, 0, 1, 0, 0, 0, 1};

struct Box {
    std::array<float, 3> position{0, 0, 0};
    float w = 0;
    Matrix base = IDENTITY;
    std::string name; // names the child item: prefix + name + ".xvb" or ".xvo"
};

struct Key {
    Matrix first = IDENTITY;
    Matrix second = IDENTITY;
    std::array<float, 3> position{0, 0, 0};
};

struct Container {
    std::array<float, 3> extents{1, 1, 1};
    bool integer_extents = false; // three uint16 instead of the float marker
    int32_t hanyframe = 0;
    float chain_value = 0;
    std::string chain; // package item of the next level of detail, "" for none
    std::vector<Box> boxes;
    std::vector<Key> keys; // hanyframe × boxes, frame-major
};

struct Vertex {
    std::array<float, 3> position{0, 0, 0};
    std::array<float, 3> normal{0, 0, 0};
    std::array<float, 2> uv{0, 0};
};

struct Face {
    uint16_t a = 0, b = 0, c = 0, material = 0;
};

struct Mesh {
    std::array<float, 3> extents{1, 1, 1};
    bool material_table = true;         // marker -2: a count and names follow
    std::vector<std::string> materials; // without the table, the first (or "") is written
    std::vector<Vertex> vertices;
    std::vector<Face> faces;
    int32_t frames = 0;
    std::vector<std::array<float, 6>> frame_records; // frames × vertices
    std::string chain;                               // chained mesh item, "" for none
    std::vector<uint8_t> face_bytes;                 // one per face; zeros when short
};

struct Material {
    std::string label, texture, second;
    float transparency = 0;
};

std::vector<uint8_t> encode(const Container& c);
std::vector<uint8_t> encode(const Mesh& m);
std::vector<uint8_t> encode(const Material& m);

struct Item {
    std::string name;
    std::vector<uint8_t> data;
};
// Item data, the directory and the entry count.
std::vector<uint8_t> package(const std::vector<Item>& items);

// Ready-made parts.
// A cube of half size 1: 24 vertices (4 per side, normals per side) and 12 triangles.
Mesh cube_mesh(const std::string& material);
// A sphere of radius 1 with `segments` around and `rings` from pole to pole (seam and poles
// repeated, so welding has work to do).
Mesh sphere_mesh(int segments, int rings, const std::string& material);

} // namespace xvwrite
