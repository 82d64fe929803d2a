// What the attach builds of a battle's scene that does not depend on the 3D engine.
#pragma once
#include "spacebattle/spacewar.h"

#include <cstring>
#include <string>
#include <vector>

// A model name kept in a fixed field: up to its first zero, or the whole field.
template <size_t N>
std::string field_name(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// ---- battle_scene.cpp -----------------------------------------------------------------------

struct BattleStar {
    Vec3 position;
    uint32_t colour; // grey in each colour byte
    float size;
};
constexpr int BATTLE_STARS = 1000;
// The star field behind every battle: the C library generator seeded with 102, so every battle
// shows the same sky.
std::vector<BattleStar> make_battle_star_field();

// The ship-info panel's model: the largest (model row + 12 model group) of the selected
// entities; else 50000 + the building slot of the last selected live gun; else 5000.
constexpr int PREVIEW_NONE_SELECTED = 5000;
constexpr int PREVIEW_GUN_BASE = 50000;
int selection_model_key(const SpaceBattle& battle);
// The model file of a key and whether it lies in the space battle's folders (else the
// inventions'); "" when nothing is to be loaded: a key outside the model table, or a building
// slot that the battle's planet does not hold.
std::string preview_model_name(const SpaceBattle& battle, int key, bool& battle_folders);

// The turn of a space base about its axis per battle step, by its model row (0 for others).
float space_base_turn_rate(int model_row);

// A hit mark's animation frame t ticks after it appeared; the mark is freed once it passes 30.
constexpr float HIT_MARK_LAST_FRAME = 30;
float hit_mark_frame(int ticks);

// The radar window (virtual pixels) and its mapping of battle-plane points (Y, Z): turned by
// the fly-in's yaw snapped to quarter turns, spread by f while the radar opens. The radar
// click maps back the same way, so a click lands the view on what the radar shows there.
constexpr int RADAR_LEFT = 274, RADAR_TOP = 388, RADAR_WIDTH = 94, RADAR_HEIGHT = 67;
constexpr int RADAR_CENTRE_X = 321, RADAR_CENTRE_Y = 421;
struct RadarMap {
    float s = 0, c = 1, ey = 1, ez = 1;
};
RadarMap radar_map(const SpaceBattle& battle, float yaw_snap);
void radar_from_plane(const RadarMap& map, float y, float z, float spread, float& rx, float& ry);
void plane_from_radar(const RadarMap& map, float rx, float ry, float& y, float& z);
float snap_yaw(float yaw);
// Cuts the segment to the rectangle; false when none of it lies inside.
bool clip_segment(float& x0, float& y0, float& x1, float& y1, float left, float top, float right, float bottom);
