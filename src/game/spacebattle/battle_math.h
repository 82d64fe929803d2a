// Vector arithmetic of the battle space, in float as the simulation keeps it.
#pragma once
#include "gamestate/detmath.h"
#include "gamestate/random.h"
#include "spacebattle/spacewar.h"

#include <cmath>

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float length_sq(Vec3 a) { return dot(a, a); }
inline float length(Vec3 a) { return std::sqrt(length_sq(a)); }
inline float distance(Vec3 a, Vec3 b) { return length(a - b); }
inline float distance_sq(Vec3 a, Vec3 b) { return length_sq(a - b); }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A zero vector stays zero.
inline Vec3 normalised(Vec3 a)
{
    float l = length(a);
    return l > 0 ? a * (1.0f / l) : a;
}
inline bool is_zero(Vec3 a) { return a.x == 0 && a.y == 0 && a.z == 0; }
// Rotates v about the unit axis by angle (Rodrigues).
inline Vec3 rotate_about(Vec3 v, Vec3 axis, float angle)
{
    float c = static_cast<float>(det_cos(angle)), s = static_cast<float>(det_sin(angle));
    return v * c + cross(axis, v) * s + axis * (dot(axis, v) * (1 - c));
}
// Clamps a point into the battle box shrunk by two cells on every side.
inline Vec3 clamp_into_box(const SpaceBattle& b, Vec3 p)
{
    auto clampf = [](float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); };
    p.y = clampf(p.y, b.bounds[0] + 2 * b.cell_size[0], b.bounds[1] - 2 * b.cell_size[0]);
    p.z = clampf(p.z, b.bounds[2] + 2 * b.cell_size[1], b.bounds[3] - 2 * b.cell_size[1]);
    p.x = clampf(p.x, b.bounds[4] + 2 * b.cell_size[2], b.bounds[5] - 2 * b.cell_size[2]);
    return p;
}
// Every value that changes a battle comes from stream 6, logged.
#define BATTLE_RANDOM(lo, hi) RANDOM_RANGE_LOGGED(SPACE_BATTLE_STREAM, (lo), (hi))
