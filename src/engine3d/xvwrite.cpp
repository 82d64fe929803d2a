/*
 * Turns in-memory models into the byte layout of a package. Each encode overload appends the
 * fields of one item to an Out buffer in a fixed order, and package joins finished items and puts
 * the directory behind them. The fields carry no tags, so one added, dropped or resized shifts all
 * that follow it. cube_mesh and sphere_mesh build Mesh values that can go straight into encode. A
 * name too long for its field stops the encoding with std::length_error.
 */
#include "engine3d/xvwrite.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace xvwrite {
namespace {

struct Out {
    std::vector<uint8_t> bytes;
    template <class T>
    void put(T v)
    {
        // Copies the value as it lies in memory, so its bytes keep the byte order of the machine.
        // The argument's type sets the width written, hence the explicit casts on counts.
        uint8_t b[sizeof v];
        std::memcpy(b, &v, sizeof v);
        bytes.insert(bytes.end(), b, b + sizeof v);
    }
    // A name cut to its field would name another item (or none): refused.
    void name(const std::string& s, size_t width)
    {
        if (s.size() > width)
            throw std::length_error("name \"" + s + "\" is longer than " + std::to_string(width) + " bytes");
        std::vector<uint8_t> field(width, 0);
        std::memcpy(field.data(), s.data(), s.size());
        bytes.insert(bytes.end(), field.begin(), field.end());
    }
    template <size_t N>
    void floats(const std::array<float, N>& a)
    {
        for (float f : a) put(f);
    }
};

void extents(Out& o, const std::array<float, 3>& e, int16_t marker, bool integer)
{
    // The integer form has no marker: 6 bytes against 2 + 12 = 14 for the float form. The cast
    // drops fractions (2.7 becomes 2) and needs values from 0 to 65535.
    if (integer) {
        for (float f : e) o.put(uint16_t(f));
        return;
    }
    o.put(marker);
    o.floats(e);
}

} // namespace

std::vector<uint8_t> encode(const Container& c)
{
    Out o;
    extents(o, c.extents, -1, c.integer_extents);
    o.put(c.hanyframe);
    o.put(c.chain_value);
    o.name(c.chain, 16);
    o.put(uint16_t(c.boxes.size()));
    for (const Box& b : c.boxes) {
        o.floats(b.position);
        o.put(b.w);
        o.floats(b.base);
        o.name(b.name, 16);
    }
    // No key count is written or checked: keys must hold exactly hanyframe × boxes entries to
    // agree with the header.
    for (const Key& k : c.keys) {
        o.floats(k.first);
        o.floats(k.second);
        o.floats(k.position);
    }
    return o.bytes;
}

std::vector<uint8_t> encode(const Mesh& m)
{
    Out o;
    extents(o, m.extents, m.material_table ? -2 : -1, false);
    o.put(int32_t(m.vertices.size()));
    o.put(m.frames);
    o.put(int32_t(0));
    o.name(m.chain, 16);
    // Faces are counted in 16 bits, so a mesh may hold at most 65535 of them.
    o.put(uint16_t(m.faces.size()));
    if (m.material_table) {
        o.put(int32_t(m.materials.size()));
        for (const std::string& s : m.materials) o.name(s, 16);
    } else {
        o.name(m.materials.empty() ? std::string() : m.materials[0], 16);
    }
    for (const Vertex& v : m.vertices) {
        o.floats(v.position);
        o.floats(v.normal);
        o.floats(v.uv);
    }
    for (const Face& f : m.faces) {
        o.put(f.a);
        o.put(f.b);
        o.put(f.c);
        o.put(f.material);
    }
    for (const auto& r : m.frame_records) o.floats(r);
    for (size_t i = 0; i < m.faces.size(); ++i) o.put(uint8_t(i < m.face_bytes.size() ? m.face_bytes[i] : 0));
    return o.bytes;
}

std::vector<uint8_t> encode(const Material& m)
{
    Out o;
    o.name(m.label, 16);
    o.name(m.texture, 16);
    o.name(m.second, 16);
    o.put(m.transparency);
    return o.bytes;
}

std::vector<uint8_t> package(const std::vector<Item>& items)
{
    Out o;
    std::vector<int32_t> offsets;
    for (const Item& i : items) {
        // Taken before the data is appended, so it is the item's start. Items of 10 and 20 bytes
        // get offsets 0 and 10; the directory then starts at 30 with 68 bytes per entry, and the
        // count stands at 166.
        offsets.push_back(int32_t(o.bytes.size()));
        o.bytes.insert(o.bytes.end(), i.data.begin(), i.data.end());
    }
    for (size_t i = 0; i < items.size(); ++i) {
        o.put(offsets[i]);
        o.name(items[i].name, 63); // the 64th byte stays the end of the name
        o.bytes.push_back(0);
    }
    o.put(int32_t(items.size()));
    return o.bytes;
}

Mesh cube_mesh(const std::string& material)
{
    Mesh m;
    m.materials = {material};
    // Per side: its normal axis and sign; the four corners run counter-clockwise seen from outside.
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2) {
            // The cyclic choice makes u × v point along +axis, which the winding relies on.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const auto base = uint16_t(m.vertices.size());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (int c = 0; c < 4; ++c) {
                Vertex vx;
                vx.position[size_t(axis)] = float(sign);
                vx.position[size_t(u)] = corners[c][0];
                // Mirrors the corners on negative sides, which turns the winding round so that it
                // stays counter-clockwise from outside.
                vx.position[size_t(v)] = corners[c][1] * float(sign);
                vx.normal[size_t(axis)] = float(sign);
                vx.uv = {(corners[c][0] + 1) / 2, (corners[c][1] + 1) / 2};
                m.vertices.push_back(vx);
            }
            m.faces.push_back({base, uint16_t(base + 1), uint16_t(base + 2), 0});
            m.faces.push_back({base, uint16_t(base + 2), uint16_t(base + 3), 0});
        }
    m.face_bytes.assign(m.faces.size(), 3);
    return m;
}

Mesh sphere_mesh(int segments, int rings, const std::string& material)
{
    // Both counts must be at least 1, as they are divisors below.
    Mesh m;
    m.materials = {material};
    const double pi = 3.14159265358979323846;
    for (int r = 0; r <= rings; ++r) {
        const double theta = pi * r / rings;
        for (int s = 0; s <= segments; ++s) {
            const double phi = 2 * pi * s / segments;
            Vertex v;
            v.normal = {float(std::sin(theta) * std::cos(phi)), float(std::cos(theta)),
                        float(std::sin(theta) * std::sin(phi))};
            v.position = v.normal;
            v.uv = {float(s) / float(segments), float(r) / float(rings)};
            m.vertices.push_back(v);
        }
    }
    const int row = segments + 1;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // Indices are 16 bits wide, so (rings + 1) × (segments + 1) may not exceed 65536. With
            // 8 segments and 4 rings a row has 9 vertices, and the mesh 45 vertices and 64
            // triangles.
            const auto a = uint16_t(r * row + s), b = uint16_t(a + 1), c = uint16_t(a + row), d = uint16_t(c + 1);
            // Wound so that (b - a) x (c - a) points outward: the side the engine keeps faces on.
            m.faces.push_back({a, b, c, 0});
            m.faces.push_back({b, d, c, 0});
        }
    return m;
}

} // namespace xvwrite
