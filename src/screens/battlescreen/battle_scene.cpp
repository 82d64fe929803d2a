/*
 * Works out figures for drawing the battle: the star field, the model previewed for the selection,
 * radar positions, clipped lines and turn rates. selection_model_key packs the choice into one
 * number, which preview_model_name unpacks into a file name. radar_map prepares the values that
 * both radar conversions share, so a point and its way back must use the same map.
 */
#include "battlescreen/battle_scene.h"

#include "colony/colony.h"
#include "colony/invention_models.h"
#include "gamestate/buildings.h"
#include "platform/crt_random.h"

#include <algorithm>
#include <cstring>

#include <cmath>

std::vector<BattleStar> make_battle_star_field()
{
    using platform::crt_rand;
    // The fixed seed gives the same sky on every call, provided the order of draws stays
    // unchanged. It also restarts the sequence for other users of this generator.
    platform::crt_srand(102);
    std::vector<BattleStar> stars(BATTLE_STARS);
    for (BattleStar& s : stars) {
        uint32_t g = static_cast<uint32_t>(crt_rand() % 255) / 2;
        float x = static_cast<float>(crt_rand() % 100 - 50);
        float y = static_cast<float>(crt_rand() % 100 - 50);
        float z = static_cast<float>(crt_rand() % 100 - 50);
        float l = std::sqrt(x * x + y * y + z * z);
        // Puts the stars on a sphere of radius 700; a draw of three zeros stays at the centre.
        if (l > 0) x /= l, y /= l, z /= l;
        s.position = {x * 700, y * 700, z * 700};
        s.colour = g | g << 8 | g << 16;
        s.size = static_cast<float>(crt_rand() % 100) / 20 + 1;
    }
    return stars;
}

int selection_model_key(const SpaceBattle& b)
{
    int key = -1;
    const int n = std::min(b.entity_count, static_cast<int>(b.entities.size()));
    for (int i = 0; i < n; ++i) {
        const BattleEntity& e = b.entities[static_cast<size_t>(i)];
        // Row 3 of group 2 gives key 27, and 27 % 12 gives the row back. With several ships the
        // highest key wins.
        if (e.active && e.selected) key = std::max(key, e.model_row + 12 * e.model_group);
    }
    if (key >= 0) return key;
    // Guns are considered only when no ship is selected.
    for (const BattleGun& g : b.guns)
        if (g.selected && g.live && g.building > 0) key = std::max(key, PREVIEW_GUN_BASE + g.building);
    return key >= 0 ? key : PREVIEW_NONE_SELECTED;
}

std::string preview_model_name(const SpaceBattle& b, int key, bool& battle_folders)
{
    battle_folders = true;
    if (key == PREVIEW_NONE_SELECTED) return "vad11.xvb";
    if (key >= 0 && key < PREVIEW_GUN_BASE) {
        if (key >= static_cast<int>(std::size(BattleModels))) return "";
        battle_folders = key % 12 < 8;
        return field_name(BattleModels[key].name);
    }
    battle_folders = false;
    // The key names a building slot of the battle's planet: it may have been pulled down since.
    int slot = key - PREVIEW_GUN_BASE, p = b.planet;
    if (p < 1 || p > 200 || !Buildings[p] || slot < 1 || slot > BuildingCount[p]) return "";
    int kind = Buildings[p][slot].eTipus;
    if (kind < 1 || kind > BUILDING_KINDS) return "";
    int unit = BuildingType[kind].bTypeRow;
    // Swaps the two rows, since 228 - 113 is 115 and the reverse.
    if (unit == 113 || unit == 115) unit = 228 - unit;
    return std::string(invention_model_name(unit));
}

// Starts fast and slows: t 0 gives frame 0, t 20 gives 25 and t 80 gives 40, approaching 50.
float hit_mark_frame(int t) { return (40 - 800.0f / static_cast<float>(t + 20)) / 28 * 35; }

RadarMap radar_map(const SpaceBattle& b, float yaw_snap)
{
    RadarMap m;
    m.s = std::sin(yaw_snap);
    m.c = std::cos(yaw_snap);
    // The minimum extent of 1 keeps the radar conversion from dividing by zero.
    m.ey = std::max(1.0f, b.bounds[1] - b.bounds[0]);
    m.ez = std::max(1.0f, b.bounds[3] - b.bounds[2]);
    return m;
}

void radar_from_plane(const RadarMap& m, float y, float z, float f, float& rx, float& ry)
{
    rx = RADAR_CENTRE_X + f * (m.s * z - m.c * y) * RADAR_WIDTH / m.ey;
    ry = RADAR_CENTRE_Y + f * (m.c * z + m.s * y) * RADAR_HEIGHT / m.ez;
}

void plane_from_radar(const RadarMap& m, float rx, float ry, float& y, float& z)
{
    // u = s z - c y and v = c z + s y: a rotation, undone by its transpose.
    const float u = (rx - RADAR_CENTRE_X) * m.ey / RADAR_WIDTH, v = (ry - RADAR_CENTRE_Y) * m.ez / RADAR_HEIGHT;
    // Undoes radar_from_plane for f = 1 only, as no other factor is taken into account.
    y = m.s * v - m.c * u;
    z = m.s * u + m.c * v;
}

// Rounds to the nearest quarter turn: a yaw of 1.0 becomes 1.57075, and 0.7 becomes 0.
float snap_yaw(float yaw) { return std::floor(yaw / 1.57075f + 0.5f) * 1.57075f; }

bool clip_segment(float& x0, float& y0, float& x1, float& y1, float left, float top, float right, float bottom)
{
    // t0 and t1 bound the visible part as shares of the segment. From x -10 to 10 with left at 0,
    // t0 becomes 0.5. A false result leaves the end points unchanged.
    float t0 = 0, t1 = 1;
    const float dx = x1 - x0, dy = y1 - y0;
    const float p[4] = {-dx, dx, -dy, dy}, q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge: it is wholly outside or the edge does not limit
        // it, and dividing is impossible.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const float t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    // The new start is held back because the new end is still measured from the old one.
    const float ax = x0 + t0 * dx, ay = y0 + t0 * dy;
    x1 = x0 + t1 * dx, y1 = y0 + t1 * dy;
    x0 = ax, y0 = ay;
    return true;
}

float space_base_turn_rate(int row)
{
    if (row == 8) return 0.007f;
    if (row == 9) return 0.005f;
    if (row == 10) return 0.01f;
    return 0;
}
